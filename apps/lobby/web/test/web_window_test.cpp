// The right-hand frame and its message pane, and the page dialog's kinds,
// as real windows under the skin kit: what the pane holds (text, colours,
// link ranges, the system icon), what a click on a link opens, and which
// page commands each kind of page may give.
#include "htmldlg.h"
#include "lobby/web_links.h"
#include "lobby_messages.h"
#include "page_site.h"
#include "res/web_resource.h"
#include "rightframe.h"
#include "skinned_suite.h"
#include "test_support.h"
#include "window_census.h"
#include "windriver/windriver.h"

#include "dskin.h"

#include <richedit.h>
#include <richole.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <functional>
#include <thread>

namespace {

using afx_test::PumpUntil;
using testkit::ModuleDir;
using testkit::PumpPending;

// Stands in for the lobby main window: keeps the web commands it is sent.
class HostWindow : public afx::CWnd {
public:
    bool Create() {
        return CreateEx(0, afx_test::TestWindowClass(), L"大厅", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, RECT{0, 0, 800, 740}, nullptr, 0);
    }
    std::vector<std::wstring> webCommands;

    const afx::MessageMapBase& GetMessageMap() const override { return messageMap; }
    static const afx::MessageMap<HostWindow> messageMap;

private:
    LRESULT OnWebCommand(WPARAM wParam, LPARAM) {
        webCommands.emplace_back(reinterpret_cast<const wchar_t*>(wParam));
        return 0;
    }
};
using HostMap = afx::MessageMap<HostWindow>;
const HostMap HostWindow::messageMap{&afx::CWnd::messageMap, {
    HostMap::On(WM_WEB_COMMAND, &HostWindow::OnWebCommand),
}};

class WebWindowTest : public SkinnedSuite<HostWindow> {
protected:
    void SetUp() override { main_->webCommands.clear(); }
};

// ---- the message pane --------------------------------------------------------------

struct PaneReader {
    HWND pane;
    LONG Length() const {
        GETTEXTLENGTHEX how{GTL_NUMCHARS | GTL_PRECISE, 1200};
        return static_cast<LONG>(::SendMessageW(pane, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&how), 0));
    }
    std::wstring Text(LONG from = 0, LONG to = -1) const {
        if (to < 0) to = Length();
        std::wstring text(static_cast<std::size_t>(to - from) + 1, L'\0');
        TEXTRANGEW range{{from, to}, text.data()};
        text.resize(static_cast<std::size_t>(::SendMessageW(pane, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range))));
        return text;
    }
    // The format of one character.
    CHARFORMAT2W Format(LONG at) const {
        CHARRANGE keep{};
        ::SendMessageW(pane, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&keep));
        CHARRANGE one{at, at + 1};
        ::SendMessageW(pane, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&one));
        CHARFORMAT2W cf{};
        cf.cbSize = sizeof cf;
        ::SendMessageW(pane, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
        ::SendMessageW(pane, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&keep));
        return cf;
    }
    bool IsLink(LONG at) const { return (Format(at).dwEffects & CFE_LINK) != 0; }
    COLORREF Colour(LONG at) const { return Format(at).crTextColor; }
    LONG Find(const std::wstring& what) const { return static_cast<LONG>(Text().find(what)); }
    int Objects() const {
        IRichEditOle* ole = nullptr;
        ::SendMessageW(pane, EM_GETOLEINTERFACE, 0, reinterpret_cast<LPARAM>(&ole));
        if (!ole) return -1;
        const int n = static_cast<int>(ole->GetObjectCount());
        ole->Release();
        return n;
    }
    // Clicks the middle of the character at `at` as a person would.
    void Click(LONG at) const {
        POINTL p{};
        ::SendMessageW(pane, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&p), at);
        wd::ClickAt(pane, {p.x + 3, p.y + 6});
        PumpPending();
    }
    // Clicks the right edge of the character at `at` (on one line with the next).
    void ClickRightEdge(LONG at) const {
        POINTL p{}, next{};
        ::SendMessageW(pane, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&p), at);
        ::SendMessageW(pane, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&next), at + 1);
        wd::ClickAt(pane, {next.x - 2, p.y + 6});
        PumpPending();
    }
};

struct Frame {
    CRightFrame frame;
    std::vector<std::wstring> opened;
    std::vector<std::string> logged;
    explicit Frame(HWND parent, const std::wstring& icon = ModuleDir() + L"\\resource\\skin\\main\\LobbyInfo\\xtxx.bmp") {
        frame.iconPath = icon;
        frame.openLink = [this](const std::wstring& url) { opened.push_back(url); };
        frame.log = [this](const std::string& line) { logged.push_back(line); };
        frame.Create(parent);
        frame.Move(0, 0, 240, 634);
        frame.Show(true);
    }
    PaneReader Pane() { return {frame.Pane()}; }
};

TEST_F(WebWindowTest, RightFramePlacesItsPageAndPane) {
    Frame f(*main_);
    ASSERT_TRUE(f.frame.IsWindow());
    EXPECT_EQ(wd::SkinOf(f.frame).item, L"transdialog");
    const RECT page = f.frame.Page().RectInParent();
    EXPECT_EQ(page.left, 0);
    EXPECT_EQ(page.right, 234);
    EXPECT_EQ(page.bottom, 475);
    const RECT pane = f.frame.Pane().RectInParent();
    EXPECT_EQ(pane.left, 1);
    EXPECT_EQ(pane.top, 510);
    EXPECT_EQ(pane.right - pane.left, 232);
    EXPECT_EQ(pane.bottom - pane.top, 105);
    EXPECT_EQ(f.frame.Pane().Id(), IDC_MESSAGE_PANE);
    EXPECT_TRUE(f.frame.Pane().Style() & ES_READONLY);
    EXPECT_NE(f.frame.SystemIcon(), nullptr);
    EXPECT_EQ(f.frame.Page().Url(), L"about:blank");
    EXPECT_TRUE(wd::IsSeen(f.frame.Page()));
    EXPECT_TRUE(wd::IsSeen(f.frame.Pane()));
}

// Lines, colours and link ranges of the welcome text and two broadcasts.
TEST_F(WebWindowTest, MessagesKeepTheirLinesColoursAndLinks) {
    Frame f(*main_);
    CMyRichEdit& pane = f.frame.Pane();
    const PaneReader r = f.Pane();

    pane.AppendMessage(L"欢迎光临\n", CMyRichEdit::kUseDefault, true);  // the first message gets no break
    EXPECT_EQ(r.Text(), L"欢迎光临\r");
    pane.AppendMessage(L"请看[sign:活动|http://127.0.0.1/act]详情", RGB(200, 0, 0), true, false, L"", true);
    pane.AppendMessage(L"官网url:http://127.0.0.1/home|见", CMyRichEdit::kUseDefault, true, false, L"", true);
    EXPECT_EQ(r.Objects(), 2);

    const std::wstring text = r.Text();
    // Each broadcast begins with its icon (one object character) where the
    // pane ends, no line break before it: the welcome text has ended its line
    // itself, the second broadcast follows the first on its line.
    const LONG act = r.Find(L"活动"), home = r.Find(L"http://127.0.0.1/home");
    ASSERT_GT(act, 0);
    ASSERT_GT(home, 0);
    EXPECT_EQ(text.substr(0, act), std::wstring(L"欢迎光临\r") + text[5] + L"请看") << text;
    EXPECT_EQ(text.substr(act, 4), L"活动详情");
    EXPECT_EQ(text.substr(act + 5), L"官网http://127.0.0.1/home见");

    EXPECT_EQ(r.Colour(0), RGB(90, 90, 90));
    EXPECT_FALSE(r.IsLink(0));
    EXPECT_EQ(r.Colour(act - 1), RGB(200, 0, 0));
    EXPECT_FALSE(r.IsLink(act - 1));
    EXPECT_TRUE(r.IsLink(act));
    EXPECT_TRUE(r.IsLink(act + 1));
    EXPECT_FALSE(r.IsLink(act + 2));  // plain text after a link is no link
    EXPECT_EQ(r.Colour(act + 2), RGB(200, 0, 0));
    EXPECT_TRUE(r.IsLink(home));
    EXPECT_TRUE(r.IsLink(home + 20));
    EXPECT_FALSE(r.IsLink(home + 21));
    EXPECT_EQ(pane.LinkUrl(L"活动"), L"http://127.0.0.1/act");
    EXPECT_EQ(pane.LinkUrl(L"http://127.0.0.1/home"), L"http://127.0.0.1/home");
}

// A click on a link opens its web address; other addresses never reach the
// opener; of two links with one text the later address wins.
TEST_F(WebWindowTest, ClickOnLinkOpensOnlyWebAddresses) {
    Frame f(*main_);
    CMyRichEdit& pane = f.frame.Pane();
    const PaneReader r = f.Pane();
    pane.AppendMessage(L"[sign:活动|http://127.0.0.1/act]", CMyRichEdit::kUseDefault, true);
    pane.AppendMessage(L"[sign:程序|file:///c:/windows/notepad.exe]", CMyRichEdit::kUseDefault, true);
    pane.AppendMessage(L"[sign:脚本|javascript:alert(1)]", CMyRichEdit::kUseDefault, true);
    pane.AppendMessage(L"整段链接", CMyRichEdit::kUseDefault, true, true, L"https://127.0.0.1/whole");

    r.Click(r.Find(L"活动"));
    ASSERT_TRUE(PumpUntil([&] { return !f.opened.empty(); }));
    EXPECT_EQ(f.opened, std::vector<std::wstring>{L"http://127.0.0.1/act"});
    r.Click(r.Find(L"程序"));
    r.Click(r.Find(L"脚本"));
    EXPECT_EQ(f.opened.size(), 1u);
    EXPECT_EQ(f.logged.size(), 2u);
    r.Click(r.Find(L"整段链接") + 1);
    EXPECT_EQ(f.opened.back(), L"https://127.0.0.1/whole");

    pane.AppendMessage(L"[sign:活动|http://127.0.0.1/later]", CMyRichEdit::kUseDefault, true);
    r.Click(r.Find(L"活动"));
    EXPECT_EQ(f.opened.back(), L"http://127.0.0.1/later");
    // A click outside the links opens nothing.
    const std::size_t count = f.opened.size();
    pane.AppendMessage(L"普通文字", CMyRichEdit::kUseDefault, true);
    r.Click(r.Find(L"普通文字") + 1);
    EXPECT_EQ(f.opened.size(), count);
}

// Links side by side run together in the control; a click on any character
// of one still opens that link's own address, and plain text beside a link
// opens nothing.
TEST_F(WebWindowTest, AdjacentLinksKeepTheirOwnAddresses) {
    const struct {
        std::vector<const wchar_t*> messages;  // appended on one line; "=" starts a whole-text link
        const wchar_t* shown;
        const wchar_t* first;  // the two links' texts and addresses
        const wchar_t* firstUrl;
        const wchar_t* second;
        const wchar_t* secondUrl;
    } cases[] = {
        {{L"[sign:甲甲|http://127.0.0.1/a][sign:乙乙|http://127.0.0.1/b]"}, L"甲甲乙乙",
         L"甲甲", L"http://127.0.0.1/a", L"乙乙", L"http://127.0.0.1/b"},
        {{L"url:http://127.0.0.1/c|url:http://127.0.0.1/d|"}, L"http://127.0.0.1/chttp://127.0.0.1/d",
         L"http://127.0.0.1/c", L"http://127.0.0.1/c", L"http://127.0.0.1/d", L"http://127.0.0.1/d"},
        {{L"[sign:丙丙|http://127.0.0.1/e]url:http://127.0.0.1/f|"}, L"丙丙http://127.0.0.1/f",
         L"丙丙", L"http://127.0.0.1/e", L"http://127.0.0.1/f", L"http://127.0.0.1/f"},
        {{L"=戊戊", L"=己己"}, L"戊戊己己", L"戊戊", L"http://127.0.0.1/g", L"己己", L"http://127.0.0.1/h"},
    };
    for (const auto& c : cases) {
        Frame f(*main_);
        CMyRichEdit& pane = f.frame.Pane();
        const PaneReader r = f.Pane();
        const std::vector<const wchar_t*> urls{c.firstUrl, c.secondUrl};
        for (std::size_t i = 0; i < c.messages.size(); ++i) {
            const std::wstring m = c.messages[i];
            if (m[0] == L'=') pane.AppendMessage(m.substr(1), CMyRichEdit::kUseDefault, false, true, urls[i]);
            else pane.AppendMessage(m, CMyRichEdit::kUseDefault, false);
        }
        ASSERT_EQ(r.Text(), c.shown);
        const LONG first = 0, second = static_cast<LONG>(std::wcslen(c.first));
        const LONG end = static_cast<LONG>(std::wcslen(c.shown));
        EXPECT_TRUE(r.IsLink(second - 1));
        EXPECT_TRUE(r.IsLink(second));
        const struct {
            std::function<void()> click;
            const wchar_t* opens;
        } clicks[] = {
            {[&] { r.Click(first); }, c.firstUrl},
            {[&] { r.ClickRightEdge(second - 1); }, c.firstUrl},
            {[&] { r.Click(second); }, c.secondUrl},
            {[&] { r.ClickRightEdge(end - 1); }, c.secondUrl},
            {[&] { r.Click(second - 1); }, c.firstUrl},
        };
        for (const auto& k : clicks) {
            const std::size_t before = f.opened.size();
            k.click();
            ASSERT_TRUE(PumpUntil([&] { return f.opened.size() > before; })) << c.shown;
            EXPECT_EQ(f.opened.back(), k.opens) << c.shown;
        }
        EXPECT_EQ(f.opened.size(), std::size(clicks));
    }

    // A link with plain text on either side: only the link's characters open it.
    Frame f(*main_);
    const PaneReader r = f.Pane();
    f.frame.Pane().AppendMessage(L"请看[sign:活动|http://127.0.0.1/act]详情", CMyRichEdit::kUseDefault, true);
    const LONG act = r.Find(L"活动");
    r.Click(act - 1);
    r.ClickRightEdge(act - 1);
    r.Click(act + 2);
    r.ClickRightEdge(act + 3);
    EXPECT_TRUE(f.opened.empty());
    r.ClickRightEdge(act + 1);
    ASSERT_TRUE(PumpUntil([&] { return !f.opened.empty(); }));
    EXPECT_EQ(f.opened, std::vector<std::wstring>{L"http://127.0.0.1/act"});
}

TEST_F(WebWindowTest, MissingIconLeavesThePaneUsable) {
    // The frame reports the file once in a message box; close it as a person would.
    std::thread closer([] {
        HWND box = wd::WaitForWindow(::GetCurrentProcessId(), {L"图片导入", L""}, 10000);
        if (box) ::PostMessageW(box, WM_COMMAND, IDOK, 0);
    });
    Frame f(*main_, ModuleDir() + L"\\no-such-icon.bmp");
    closer.join();
    EXPECT_EQ(f.frame.SystemIcon(), nullptr);
    f.frame.Pane().AppendMessage(L"公告", CMyRichEdit::kUseDefault, true, false, L"", true);
    EXPECT_EQ(f.Pane().Text(), L"公告");
    EXPECT_EQ(f.Pane().Objects(), 0);
}

// ---- the page dialog -------------------------------------------------------------------

TEST_F(WebWindowTest, PageKindsSizeTitleAndSkin) {
    const struct {
        int kind;
        const wchar_t* title;
        int width, height;
        RECT view;
        const wchar_t* skin;
    } cases[] = {
        {0, L"比赛详情", 622, 494, {6, 15, 614, 458}, L"commondialog"},
        {1, L"注册", 643, 450, {7, 15, 636, 414}, L"commondialog"},
        {3, L"魔法社", 641, 522, {7, 10, 633, 490}, L"mofashedialog"},
        {4, L"我的战绩", 503, 430, {6, 15, 495, 389}, L"commondialog"},
        {5, L"合作网站登录", 652, 458, {7, 15, 645, 422}, L"commondialog"},
    };
    for (const auto& c : cases) {
        CHtmlDlg dialog(*main_);
        dialog.pageKind = c.kind;
        ASSERT_TRUE(dialog.Create(*main_));
        dialog.Show(true);
        const RECT w = dialog.WindowRect();
        EXPECT_EQ(w.right - w.left, c.width) << c.kind;
        EXPECT_EQ(w.bottom - w.top, c.height) << c.kind;
        EXPECT_EQ(wd::SeenText(dialog), c.title);
        EXPECT_TRUE(wd::IsSeen(*dialog.Page()));
        EXPECT_EQ(wd::SkinOf(dialog).item, c.skin);
        ASSERT_NE(dialog.Page(), nullptr);
        // The page keeps its place unless the skin's caption is taller.
        RECT inside{}, expected = c.view;
        dsGetClientRect(dialog, &inside);
        expected.top = std::max(expected.top, inside.top);
        const RECT v = dialog.Page()->RectInParent();
        EXPECT_TRUE(EqualRect(&v, &expected)) << c.kind << ": " << v.left << "," << v.top << "," << v.right << "," << v.bottom;
        EXPECT_EQ(dialog.Page()->hostFlag, c.kind == 0 ? 1 : 0);
        EXPECT_FALSE(dialog.Item(IDC_HTML_PAPER).IsEnabled());
        dialog.Destroy();
    }
    // Past the table: the template as it is, no page, nothing navigated.
    CHtmlDlg dialog(*main_);
    dialog.pageKind = 6;
    dialog.SetUrl(L"app:gourl:http://127.0.0.1/x");
    ASSERT_TRUE(dialog.Create(*main_));
    dialog.Show(true);
    EXPECT_EQ(dialog.Page(), nullptr);
    EXPECT_EQ(wd::SeenText(dialog), L"网页");
    PumpPending();
    EXPECT_TRUE(main_->webCommands.empty());
    dialog.Destroy();
}

// A page is fetched and shown; its commands reach the main window only from
// the kinds of page that may give them.
TEST_F(WebWindowTest, PageCommandsByKind) {
    PageSite site("lobby-web");
    site.Write("register.html", "<html><head><title>注册账号</title></head><body><p>欢迎注册</p></body></html>");
    ASSERT_EQ(site.Open(), "");
    const std::wstring base = site.Url(L"");

    CHtmlDlg dialog(*main_);
    dialog.pageKind = 1;
    dialog.SetUrl(base + L"register.html");
    ASSERT_TRUE(dialog.Create(*main_));
    ASSERT_TRUE(PumpUntil([&] { return !dialog.Page()->Loading(); }));
    EXPECT_EQ(dialog.Page()->Page().title, u"注册账号");
    dialog.Page()->Navigate(L"app:add5");
    dialog.Page()->Navigate(L"app:gourl:http://127.0.0.1/x");
    PumpPending();
    EXPECT_EQ(main_->webCommands, (std::vector<std::wstring>{L"add5", L"gourl:http://127.0.0.1/x"}));
    EXPECT_EQ(dialog.Page()->Url(), base + L"register.html");  // an "app:" address never loads
    dialog.Page()->Navigate(L"app:login账号a密码b");  // a login goes to the main window and closes the page
    EXPECT_EQ(main_->webCommands.back(), L"login账号a密码b");
    EXPECT_TRUE(PumpUntil([&] { return !dialog.IsVisible(); }));
    dialog.Destroy();

    const struct {
        int kind;
        const wchar_t* url;
        bool forwarded;
    } cases[] = {
        {2, L"app:add25", true}, {3, L"app:add25", true}, {0, L"app:add25", true},
        {2, L"app:login账号a", false}, {0, L"app:login账号a", false}, {5, L"app:login账号a", true},
        {4, L"app:gourl:http://h/", true},
    };
    for (const auto& c : cases) {
        main_->webCommands.clear();
        CHtmlDlg page(*main_);
        page.pageKind = c.kind;
        ASSERT_TRUE(page.Create(*main_));
        page.Page()->Navigate(c.url);
        PumpPending();
        EXPECT_EQ(main_->webCommands.size(), c.forwarded ? 1u : 0u) << c.kind << " " << std::string(c.url, c.url + 4);
        page.Destroy();
    }
    // The right-hand frame's page closes nothing and fills no login; it asks
    // for pages.
    Frame f(*main_);
    main_->webCommands.clear();
    f.frame.Page().Navigate(L"app:cancle");
    f.frame.Page().Navigate(L"app:login账号a密码b");
    PumpPending();
    EXPECT_TRUE(f.frame.IsVisible());
    EXPECT_TRUE(main_->webCommands.empty());
    f.frame.Page().Navigate(L"app:add3");
    f.frame.Page().Navigate(L"app:gourl:http://127.0.0.1/y");
    EXPECT_EQ(main_->webCommands, (std::vector<std::wstring>{L"add3", L"gourl:http://127.0.0.1/y"}));
}

// The page dialog with the browser control (hosted here, where it has no
// engine): the control fills the page's place, and the page's commands pass
// the browser's navigation events under the rules of the page's kind.
TEST_F(WebWindowTest, PageDialogHostsTheBrowser) {
    struct BrowserByDefault {
        BrowserByDefault() { CHtmlCtrl::defaultView = CHtmlCtrl::View::Browser; }
        ~BrowserByDefault() { CHtmlCtrl::defaultView = CHtmlCtrl::View::Auto; }
    } browserByDefault;
    const WindowCensus census;
    CHtmlDlg dialog(*main_);
    dialog.pageKind = lobby::kPagePartnerLogin;
    std::vector<std::string> logged;
    dialog.log = [&](const std::string& line) { logged.push_back(line); };
    ASSERT_TRUE(dialog.Create(*main_));
    dialog.Show(true);
    CPageCtrl& page = *dialog.Page();
    ASSERT_TRUE(page.ShowsBrowser());
    EXPECT_TRUE(page.IsSilent());
    HWND browser = ::GetWindow(page, GW_CHILD);
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(wd::IsSeen(browser));
    const SIZE shown = wd::ClientSize(page), place = wd::ClientSize(browser);
    EXPECT_EQ(place.cx, shown.cx);
    EXPECT_EQ(place.cy, shown.cy);

    main_->webCommands.clear();
    page.Navigate(L"app:add5");
    page.Navigate(L"app:gourl:http://127.0.0.1/x");
    ASSERT_TRUE(PumpUntil([&] { return main_->webCommands.size() == 2; })) << "the browser's events for add and gourl:";
    EXPECT_EQ(main_->webCommands, (std::vector<std::wstring>{L"add5", L"gourl:http://127.0.0.1/x"}));
    EXPECT_EQ(logged, std::vector<std::string>{});
    page.Navigate(L"app:login账号a密码b");  // a login goes to the main window and closes the page
    ASSERT_TRUE(PumpUntil([&] { return main_->webCommands.size() == 3; })) << "the browser's event for login";
    EXPECT_EQ(main_->webCommands.back(), L"login账号a密码b");
    EXPECT_TRUE(PumpUntil([&] { return !dialog.IsVisible(); })) << "the page dialog's end";
    EXPECT_EQ(census.NewWindows({dialog}), std::vector<std::wstring>{});
    dialog.Destroy();
}

}  // namespace
