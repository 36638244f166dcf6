// The main window's panels as real windows under the skin kit, read through
// the kit's draw-item queries: the clock's digits and online light, the
// self-information panel's wallet layout and head picture, the play-time
// tip's layout, and the page control's navigations and "app:" commands in
// its two views (the browser control, the text view).
#include "browser_host.h"
#include "htmlctrl.h"
#include "lobby_messages.h"
#include "page_site.h"
#include "res/resource.h"
#include "selfinfo.h"
#include "small_dialogs.h"
#include "timedlg.h"
#include "skinned_suite.h"
#include "window_census.h"
#include "windriver/windriver.h"

#include "dskin.h"

#include <mshtmhst.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

// Stands in for the lobby main window: the parent of the panels, keeping
// the web commands and the commands its children post.
class HostWindow : public afx::CWnd {
public:
    bool Create() {
        return CreateEx(0, testkit::PlainWindowClass(L"LobbyPanelsHost"), L"大厅", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, RECT{0, 0, 800, 600}, nullptr, 0);
    }
    static constexpr UINT kPageText = WM_APP + 5;
    std::vector<std::wstring> webCommands;
    std::vector<std::wstring> pageTexts;
    std::vector<UINT> commands;
    std::vector<std::pair<UINT, WPARAM>> posted;

    const afx::MessageMapBase& GetMessageMap() const override { return messageMap; }
    static const afx::MessageMap<HostWindow> messageMap;

private:
    LRESULT OnWebCommand(WPARAM wParam, LPARAM) {
        webCommands.emplace_back(reinterpret_cast<const wchar_t*>(wParam));
        return 0;
    }
    LRESULT OnPageText(WPARAM, LPARAM lParam) {
        pageTexts.push_back(*reinterpret_cast<const std::wstring*>(lParam));
        return 0;
    }
    void OnAnyCommand(UINT id) { commands.push_back(id); }
    LRESULT OnWebLink(WPARAM wParam, LPARAM) {
        posted.emplace_back(WM_OPEN_WEB_LINK, wParam);
        return 0;
    }
};
using HostMap = afx::MessageMap<HostWindow>;
const HostMap HostWindow::messageMap{&afx::CWnd::messageMap, {
    HostMap::On(WM_WEB_COMMAND, &HostWindow::OnWebCommand),
    HostMap::On(WM_OPEN_WEB_LINK, &HostWindow::OnWebLink),
    HostMap::On(HostWindow::kPageText, &HostWindow::OnPageText),
    HostMap::CommandRange(1, 2, &HostWindow::OnAnyCommand),
}};

using PanelsTest = SkinnedSuite<HostWindow>;

std::int64_t LocalSeconds(int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 14;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&t));
}

// Which of the numbered items first..last of a control is visible (-1: none, -2: more than one).
int ShownItem(HWND control, int first, int last) {
    int shown = -1;
    for (int n = first; n <= last; ++n)
        if (wd::NumberedDrawItem(control, n).visible) shown = shown == -1 ? n : -2;
    return shown;
}

TEST_F(PanelsTest, ClockDigitsDateAndOnlineLight) {
    bool loggedIn = false;
    CTimeDlg clock([&] { return loggedIn; });
    ASSERT_TRUE(clock.Create(*main_));
    clock.Show(true);
    EXPECT_EQ(wd::SkinOf(clock).item, L"timedialog");
    EXPECT_EQ(wd::SkinOf(clock.Item(IDC_TIME_H1)).item, L"timestatic2");

    clock.SetClock(LocalSeconds(9, 59, 59));
    clock.Tick();  // 10:00:00: both hour digits and both minute digits change in one tick
    EXPECT_EQ(ShownItem(clock.Item(IDC_TIME_H1), 100, 109), 101);
    EXPECT_EQ(ShownItem(clock.Item(IDC_TIME_H2), 100, 109), 100);
    EXPECT_EQ(ShownItem(clock.Item(IDC_TIME_M1), 100, 109), 100);
    EXPECT_EQ(ShownItem(clock.Item(IDC_TIME_M2), 100, 109), 100);
    EXPECT_EQ(wd::SeenText(clock.Item(IDC_TIME_DATE)), L"2026-12-14");
    EXPECT_EQ(wd::SeenText(clock.Item(IDC_TIME_WEEKDAY)), L"星期一");
    EXPECT_FALSE(wd::IsSeen(clock.Item(IDC_TIME_ONLINE)));

    loggedIn = true;
    clock.SetLoginTime(10799);
    EXPECT_TRUE(wd::IsSeen(clock.Item(IDC_TIME_ONLINE)));
    EXPECT_FALSE(wd::IsSeen(clock.Item(IDC_TIME_DATE)));
    clock.Tick();
    EXPECT_EQ(wd::SeenText(clock.Item(IDC_TIME_ONLINE)), L"已在线  03:00");
    EXPECT_EQ(ShownItem(clock.Item(IDC_TIME_LIGHT), 100, 102), 101);

    loggedIn = false;  // logging out stops the count
    clock.SetLoginTime(0);
    clock.Tick();
    EXPECT_EQ(clock.OnlineSeconds(), 0);
    clock.Destroy();
}

// Setting the clock (the server's time) starts the second anew: a tick that
// was due is not counted on top of the time set.
TEST_F(PanelsTest, SettingTheClockRestartsItsSecond) {
    CTimeDlg clock([] { return false; });
    ASSERT_TRUE(clock.Create(*main_));
    ::KillTimer(clock, 1);  // the colon's blink, out of the way
    const auto tickDue = [&] {
        MSG msg;
        return ::PeekMessageW(&msg, clock, WM_TIMER, WM_TIMER, PM_NOREMOVE) != FALSE;
    };
    ASSERT_TRUE(wd::WaitUntil(tickDue, 5000)) << "the clock's tick never came due";
    clock.SetClock(LocalSeconds(9, 59, 59));
    EXPECT_FALSE(tickDue());
    clock.Destroy();
}

TEST_F(PanelsTest, SelfInformationWalletAndHead) {
    CSelfInfoFrame panel;
    ASSERT_TRUE(panel.Create(*main_));
    panel.Show(true);
    EXPECT_EQ(wd::SkinOf(panel).item, L"selfinfodialog");
    EXPECT_FALSE(wd::SkinOf(panel.Item(IDC_SELF_HEAD)).skinned);  // the head picture stays plain
    EXPECT_EQ(wd::SkinOf(panel.Item(IDC_SELF_SALARY)).item, L"selfinfobtn_salary");

    panel.ShowWallet({{1, 5000}, {2, 3000000000LL}, {4, 1200}});
    EXPECT_EQ(wd::SeenText(panel.Item(IDC_SELF_COIN2)), L"晶豆:3000000000");
    EXPECT_EQ(wd::SeenText(panel.Item(IDC_SELF_COIN3)), L"晶券:0");
    EXPECT_EQ(wd::SeenText(panel.Item(IDC_SELF_EXP)), L"总经验:1200");
    EXPECT_EQ(wd::Place(panel.Item(IDC_SELF_RECHARGE)).left, 7 * 13 + 212);
    EXPECT_EQ(wd::Place(panel.Item(IDC_SELF_EXCHANGE)).top, 43);

    protocol::PlayerInfo player;
    player.nickname = u"四个汉字";
    player.userId = 10000000001;  // the promotion number: the 64-bit user id, never field 16
    player.value1 = 77;
    player.headImage = 3;
    panel.ShowUserInfo(player, testkit::ModuleDir() + L"\\resource\\skin\\main");
    EXPECT_EQ(wd::SeenText(panel.Item(IDC_SELF_NICK)), L"四个汉字");
    EXPECT_EQ(wd::Place(panel.Item(IDC_SELF_MODIFY)).left, 122);
    EXPECT_EQ(wd::SeenText(panel.Item(IDC_SELF_PROMOTION)), L"推广号:10000000001");
    EXPECT_TRUE(wd::IsSeen(panel.Item(IDC_SELF_HEAD)));
    EXPECT_FALSE(panel.SetHeadImage(testkit::ModuleDir() + L"\\resource\\skin\\main\\HeadImage\\K999.bmp"));
    EXPECT_FALSE(wd::IsSeen(panel.Item(IDC_SELF_HEAD)));  // never the previous picture

    ::SendMessageW(panel, WM_COMMAND, MAKEWPARAM(IDC_SELF_MODIFY, BN_CLICKED),
                   reinterpret_cast<LPARAM>(static_cast<HWND>(panel.Item(IDC_SELF_MODIFY))));
    testkit::PumpUntil([&] { return !main_->posted.empty(); });
    ASSERT_EQ(main_->posted.size(), 1u);
    EXPECT_EQ(main_->posted[0], std::make_pair(WM_OPEN_WEB_LINK, WPARAM(3)));
    main_->posted.clear();
    panel.Destroy();
}

// The salary button blinks its draw items 10 and 11 while a salary waits; a
// pointer resting on it stops the blink, moving on over the panel starts it
// again, and switching it off leaves the plain look.
TEST_F(PanelsTest, SalaryButtonBlinksUntilThePointerRests) {
    CSelfInfoFrame panel;
    ASSERT_TRUE(panel.Create(*main_));
    HWND salary = panel.Item(IDC_SELF_SALARY);
    panel.BlinkSalaryButton(true);
    ::SendMessageW(salary, WM_TIMER, 1, 0);
    EXPECT_TRUE(wd::NumberedDrawItem(salary, 10).visible);
    EXPECT_FALSE(wd::NumberedDrawItem(salary, 11).visible);
    ::SendMessageW(salary, WM_TIMER, 1, 0);
    EXPECT_FALSE(wd::NumberedDrawItem(salary, 10).visible);
    EXPECT_TRUE(wd::NumberedDrawItem(salary, 11).visible);
    ::SendMessageW(salary, WM_TIMER, 1, 0);
    ::SendMessageW(salary, WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
    EXPECT_FALSE(wd::NumberedDrawItem(salary, 10).visible);
    EXPECT_FALSE(::KillTimer(salary, 1));  // stopped
    ::SendMessageW(panel, WM_MOUSEMOVE, 0, MAKELPARAM(100, 50));
    EXPECT_TRUE(::KillTimer(salary, 1));   // running again
    panel.BlinkSalaryButton(false);
    ::SendMessageW(panel, WM_MOUSEMOVE, 0, MAKELPARAM(100, 50));
    EXPECT_FALSE(::KillTimer(salary, 1));  // not wanted any more
    EXPECT_FALSE(wd::NumberedDrawItem(salary, 10).visible);
    panel.Destroy();
}

TEST_F(PanelsTest, PlayTimeTipLayout) {
    CIndulgeTipDlg tip;
    ASSERT_TRUE(tip.Create(*main_));
    tip.MoveTo(500, 380);  // in the main window's bottom right corner, as the lobby places it
    tip.Show(true);
    EXPECT_EQ(wd::SkinOf(tip).item, L"indulgetipdialog");
    const struct {
        std::wstring text, link;
        int height;
        bool linkShown;
    } cases[] = {
        {std::wstring(17, L'时'), L"", 14, false},
        {std::wstring(18, L'时'), L"请尽快完成实名注册。", 28, true},
    };
    for (const auto& c : cases) {
        tip.text = c.text;
        tip.linkText = c.link;
        tip.Layout();
        const RECT text = wd::Place(tip.Item(IDC_INDULGE_TEXT));
        EXPECT_EQ(text.bottom - text.top, c.height);
        EXPECT_EQ(wd::IsSeen(tip.Item(IDC_INDULGE_LINK)), c.linkShown);
        if (c.linkShown) {
            const RECT link = wd::Place(tip.Item(IDC_INDULGE_LINK));
            EXPECT_EQ(link.left, text.left);
            EXPECT_EQ(link.top, text.bottom + 1);
        }
    }
    tip.Destroy();
}

TEST_F(PanelsTest, PageControlShowsPagesAndTurnsAppAddressesIntoCommands) {
    PageSite site("lobby-pages");
    site.Write("page.html",
               "<html><head><title>比赛详情</title></head><body><p>第一名 1000晶豆</p>"
               "<a href=\"next.html\">下一页</a><a href=\"app:gourl:http://127.0.0.1/x\">官网</a>"
               "<a href=\"APP:CANCLE\">关闭</a><a href=\"app:Login\">登录</a></body></html>");
    site.Write("next.html", "<title>第二页</title>");
    ASSERT_EQ(site.Open(), "");
    const std::wstring base = site.Url(L"");

    CHtmlCtrl page;
    ASSERT_TRUE(page.Create(*main_, RECT{0, 0, 400, 300}));
    page.Navigate(base + L"page.html");
    ASSERT_TRUE(testkit::PumpUntil([&] { return !page.Loading(); }));
    EXPECT_TRUE(wd::IsSeen(page));
    EXPECT_EQ(page.Page().title, u"比赛详情");
    ASSERT_EQ(page.Page().links.size(), 4u);

    page.ClickLink(1);  // app:gourl: reaches the main window; the page stays
    EXPECT_EQ(main_->webCommands, std::vector<std::wstring>{L"gourl:http://127.0.0.1/x"});
    EXPECT_EQ(page.Url(), base + L"page.html");
    page.ClickLink(2);  // "cancle" in any case closes the hosting dialog
    testkit::PumpUntil([&] { return !main_->commands.empty(); });
    EXPECT_EQ(main_->commands, std::vector<UINT>{IDCANCEL});
    page.ClickLink(3);  // "login" is compared with its case: "Login" does nothing
    EXPECT_EQ(main_->webCommands.size(), 1u);

    page.ClickLink(0);  // an ordinary link loads through the same path
    ASSERT_TRUE(testkit::PumpUntil([&] { return !page.Loading() && page.Page().title == u"第二页"; }));
    EXPECT_EQ(page.Url(), base + L"next.html");

    page.Navigate(L"about:blank");
    EXPECT_TRUE(page.Page().title.empty());
    main_->pageTexts.clear();
    FetchPageText(base + L"next.html", *main_, HostWindow::kPageText);
    ASSERT_TRUE(testkit::PumpUntil([&] { return main_->pageTexts.size() == 1; }));
    FetchPageText(L"file:///c:/windows/win.ini", *main_, HostWindow::kPageText);
    ASSERT_TRUE(testkit::PumpUntil([&] { return main_->pageTexts.size() == 2; }));
    EXPECT_EQ(main_->pageTexts, (std::vector<std::wstring>{L"<title>第二页</title>\r\n", L""}));
    page.Destroy();
}

// A page that comes back after its window has gone is freed, whether the
// window went while it was fetched or while it was on its way to it.
TEST_F(PanelsTest, PageOfAWindowThatIsGoneIsFreed) {
    PageSite site("lobby-gone");
    site.Write("page.html", "<title>比赛详情</title>");
    site.Write("slow.html", "<title>慢</title>");
    site.Write("slow.html.fault", "delay = 300\n");
    ASSERT_EQ(site.Open(), "");
    const std::wstring base = site.Url(L"");
    // Something posted or sent to this thread is waiting for it.
    const auto arrived = [] { return HIWORD(::GetQueueStatus(QS_POSTMESSAGE | QS_SENDMESSAGE)) != 0; };

    const struct {
        const char* what;
        const wchar_t* file;
        bool plainText;  // FetchPageText's text rather than the page control's page
        bool waitForArrival;
    } cases[] = {
        {"page gone while on its way", L"page.html", false, true},
        {"page gone while fetched", L"slow.html", false, false},
        {"text gone while on its way", L"page.html", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testkit::PumpPending();
        {
            CHtmlCtrl page;
            ASSERT_TRUE(page.Create(*main_, RECT{0, 0, 400, 300}));
            if (c.plainText) FetchPageText(base + c.file, page, HostWindow::kPageText);
            else page.Navigate(base + c.file);
            if (c.waitForArrival) {
                ASSERT_TRUE(wd::WaitUntil(arrived));
            }
            page.Destroy();
        }
        testkit::PumpPending();
        EXPECT_TRUE(wd::WaitUntil([] { return PageFetchesInFlight() == 0; }, 5000));
    }
    // A text nobody reads (the client-login notice): the caller goes on at
    // once while the page is still on its way, and it is dropped after.
    FetchPageText(base + L"slow.html");
    EXPECT_EQ(PageFetchesInFlight(), 1);
    EXPECT_TRUE(wd::WaitUntil([] { return PageFetchesInFlight() == 0; }, 5000));
}

// ---- the page control's two views ------------------------------------------------

// The pixels of the window's client area as the screen shows them that are
// dark enough to be text on the page's light background.
int InkPixels(HWND window) {
    ::UpdateWindow(window);
    const SIZE size = wd::ClientSize(window);
    HDC screen = ::GetDC(window);
    HDC memory = ::CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = size.cx;
    info.bmiHeader.biHeight = -size.cy;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    ::BitBlt(memory, 0, 0, size.cx, size.cy, screen, 0, 0, SRCCOPY);
    int ink = 0;
    const auto* p = static_cast<const std::uint8_t*>(bits);
    for (LONG i = 0; i < size.cx * size.cy; ++i, p += 4)
        if (p[0] < 0xA0 && p[1] < 0x90 && p[2] < 0x80) ++ink;  // blue, green, red
    ::SelectObject(memory, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    ::ReleaseDC(window, screen);
    return ink;
}

// Set for the run of this test with Wine's HTML engine library switched on
// (the library without its engine: asking it for a page would start the
// engine's installer).
bool EngineLibraryRun() { return std::getenv("LOBBY_TEST_ENGINE_LIBRARY") != nullptr; }

// Where no HTML engine renders (Wine here), the page control is the text
// view: the page's text shows, the choice is logged once, and no window
// but the test's own comes up.
TEST_F(PanelsTest, WithoutAnEngineTheTextViewShowsThePage) {
    if (EngineLibraryRun()) {
        HMODULE library = ::LoadLibraryW(L"mshtml.dll");
        ASSERT_NE(library, nullptr) << "the engine's library is switched off";
        ::FreeLibrary(library);
    }
    PageSite site("lobby-text-view");
    site.Write("page.html", "<html><head><title>比赛规则</title></head><body><p>前三名有奖</p></body></html>");
    ASSERT_EQ(site.Open(), "");
    const WindowCensus census;
    std::vector<std::string> logged;
    CHtmlCtrl first, second;
    first.log = second.log = [&](const std::string& line) { logged.push_back(line); };
    ASSERT_TRUE(first.Create(*main_, RECT{0, 0, 400, 300}));
    ASSERT_TRUE(second.Create(*main_, RECT{400, 0, 800, 300}));
    std::string why;
    EXPECT_FALSE(HtmlEngineAvailable(&why));
    ASSERT_FALSE(first.ShowsBrowser());
    ASSERT_FALSE(second.ShowsBrowser());
    EXPECT_EQ(logged, std::vector<std::string>{"网页以文字显示: " + why});

    first.Navigate(L"about:blank");
    EXPECT_EQ(InkPixels(first), 0);
    first.Navigate(site.Url(L"page.html"));
    ASSERT_TRUE(testkit::PumpUntil([&] { return !first.Loading(); }));
    EXPECT_TRUE(wd::IsSeen(first));
    EXPECT_GT(InkPixels(first), 100) << "the page's title and text";
    first.Navigate(L"app:gourl:http://127.0.0.1/x");  // its commands still act
    EXPECT_EQ(main_->webCommands.back(), L"gourl:http://127.0.0.1/x");
    EXPECT_EQ(census.NewWindows(), std::vector<std::wstring>{});
    first.Destroy();
    second.Destroy();
    main_->webCommands.clear();
}

// The browser control hosted where it has no engine (Wine here): it fills
// the page control, and its navigation events turn "app:" addresses into
// commands for the lobby and cancel them, so the browser stays at its page.
TEST_F(PanelsTest, BrowserControlTurnsAppAddressesIntoCommands) {
    PageSite site("lobby-browser");
    site.Write("page.html", "<title>比赛详情</title>");
    ASSERT_EQ(site.Open(), "");
    const WindowCensus census;
    CHtmlCtrl page;
    page.view = CHtmlCtrl::View::Browser;
    ASSERT_TRUE(page.Create(*main_, RECT{10, 10, 410, 310}));
    ASSERT_TRUE(page.ShowsBrowser());
    HWND browser = ::GetWindow(page, GW_CHILD);
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(wd::IsSeen(browser));
    const auto placed = [&](LONG w, LONG h) {
        const RECT r = wd::Place(browser);
        return r.left == 0 && r.top == 0 && r.right == w && r.bottom == h;
    };
    EXPECT_TRUE(placed(400, 300));
    page.Move(10, 10, 300, 200);
    EXPECT_TRUE(placed(300, 200));
    MSG press{};
    press.hwnd = browser;
    press.message = WM_RBUTTONDOWN;
    press.wParam = MK_RBUTTON;
    press.lParam = MAKELPARAM(5, 5);
    EXPECT_TRUE(afx::PreTranslate(press)) << "a right-button press is swallowed: no context menu";

    const std::wstring start = site.Url(L"page.html");
    page.Navigate(start);
    ASSERT_TRUE(testkit::PumpUntil([&] { return page.Url() == start; })) << "the browser's navigation to its page";
    const struct {
        const wchar_t* url;
        std::vector<std::wstring> webCommands;
        std::vector<UINT> commands;  // posted to the parent
    } cases[] = {
        {L"app:gourl:http://127.0.0.1/x", {L"gourl:http://127.0.0.1/x"}, {}},
        {L"APP:add25", {L"add25"}, {}},
        {L"app:CANCLE", {}, {IDCANCEL}},
        {L"app:login账号a密码b", {L"login账号a密码b"}, {IDCANCEL}},
        {L"app:Login账号a", {}, {}},
        {L"app:other", {}, {}},
    };
    const std::wstring end = L"gourl:http://127.0.0.1/end";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        main_->webCommands.clear();
        main_->commands.clear();
        page.Navigate(c.url);
        // A command of its own marks the end of the case's events.
        page.Navigate(L"app:" + end);
        ASSERT_TRUE(testkit::PumpUntil([&] { return !main_->webCommands.empty() && main_->webCommands.back() == end; }))
            << "the browser's event for the closing command";
        testkit::PumpPending();
        main_->webCommands.pop_back();
        EXPECT_EQ(main_->webCommands, c.webCommands);
        EXPECT_EQ(main_->commands, c.commands);
        EXPECT_EQ(page.Url(), start);
    }
    EXPECT_EQ(census.NewWindows(), std::vector<std::wstring>{});
    page.Destroy();
    main_->webCommands.clear();
    main_->commands.clear();
}

// The document host flags the browser gets: never a border, scroll bars
// only with the host flag.
TEST_F(PanelsTest, PageHostFlags) {
    CHtmlCtrl page;
    EXPECT_EQ(page.HostInfoFlags(), DWORD(DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_SCROLL_NO));
    page.hostFlag = 1;
    EXPECT_EQ(page.HostInfoFlags(), DWORD(DOCHOSTUIFLAG_NO3DBORDER));
}

TEST_F(PanelsTest, CloseDialogSkin) {
    CCloseDlg dialog(*main_);
    dialog.line1 = L"更换账号或退出大厅会关闭";
    ASSERT_TRUE(dialog.Create(*main_));
    dialog.Show(true);
    EXPECT_EQ(wd::SkinOf(dialog).item, L"closedialog");
    EXPECT_EQ(wd::SkinOf(dialog.Item(IDC_CLOSE_EXIT)).item, L"radiobutton");
    EXPECT_EQ(wd::SkinOf(dialog.Item(IDC_CLOSE_LINE1)).item, L"tipdlgstaticred");
    EXPECT_EQ(wd::SeenText(dialog.Item(IDC_CLOSE_PROMPT)), L"请选择操作:");
    EXPECT_EQ(wd::ClientSize(dialog).cx > 0, true);
    dialog.Destroy();
}

}  // namespace
