// lobby.exe end to end with its web side: the system message pane gets the
// server's broadcasts with their links, a click on a link opens only web
// addresses, the right-hand page and the other token pages open from the
// web token replies, and the record page opens in the page dialog. The
// shell's "open" of http addresses goes to a recording stand-in browser
// (the http protocol's command in the registry), so no browser starts.
#include "lobby_install.h"

#include <richedit.h>

#include <algorithm>
#include <memory>

#include <gtest/gtest.h>

namespace {

using namespace lobbytest;

constexpr int kMessagePane = 1140, kNavHome = 1104, kNavMyGame = 1105;

// While it lives, the shell opens http addresses with `program "%1"` (the
// machine's protocol command: Wine reads no per-user one); the command in
// place before comes back after.
class BrowserStandIn {
public:
    explicit BrowserStandIn(const fs::path& program) {
        const std::wstring command = L"\"" + program.wstring() + L"\" \"%1\"";
        for (Scheme& s : schemes_) {
            HKEY k = nullptr;
            if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, s.key, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &k,
                                  nullptr) != ERROR_SUCCESS)
                continue;
            wchar_t before[1024] = {};
            DWORD size = sizeof before - sizeof(wchar_t);
            s.had = ::RegQueryValueExW(k, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(before), &size) == ERROR_SUCCESS;
            s.before = before;
            // One left by a run that never ended gives way to Wine's own.
            if (s.before.find(L"\\lobby-e2e-") != std::wstring::npos) s.before = kWineBrowser;
            Set(k, command);
            ::RegCloseKey(k);
        }
    }
    ~BrowserStandIn() {
        for (const Scheme& s : schemes_) {
            HKEY k = nullptr;
            if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, s.key, 0, KEY_SET_VALUE, &k) != ERROR_SUCCESS) continue;
            if (s.had) Set(k, s.before);
            else ::RegDeleteValueW(k, nullptr);
            ::RegCloseKey(k);
        }
    }

private:
    static void Set(HKEY k, const std::wstring& value) {
        ::RegSetValueExW(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                         static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    }
    static constexpr wchar_t kWineBrowser[] = L"\"C:\\windows\\system32\\winebrowser.exe\" \"%1\"";
    struct Scheme {
        const wchar_t* key;
        bool had = false;
        std::wstring before;
    };
    Scheme schemes_[2] = {{L"Software\\Classes\\http\\shell\\open\\command", false, {}},
                          {L"Software\\Classes\\https\\shell\\open\\command", false, {}}};
};

// A player's installation whose lobby.cfg leads to the web folder's pages.
class WebInstall : public LobbyInstall {
public:
    explicit WebInstall(const std::string& scenarioExtra) : LobbyInstall(scenarioExtra) {
        fs::create_directories(dir() / "www" / "web");
        CopyTree(fs::path("Z:" SCENARIO_DIR).make_preferred() / "www" / "web", dir() / "www" / "web");
        fs::copy_file(fs::current_path() / "fakes" / "Granter.exe", dir() / "browser.exe");
        const std::string web = "http://127.0.0.1:" + std::to_string(HttpPort()) + "/";
        std::string cfg = Read("LobbyDate/lobby.cfg");
        cfg += "UrlJump=" + web + "web/jump.html\r\nUrlRight=" + web + "web/right.html\r\nUrlMyMatch=" + web +
               "web/record.html\r\nUrlHome=" + web + "index.html\r\nUrlRegister=" + web +
               "web/register.html\r\nMsgWelcome=Welcome\r\n";
        Write("LobbyDate/lobby.cfg", cfg);
    }
    int HttpPort() {
        // The web server's port is the one the lobby's update address names.
        const std::string cfg = Read("LobbyDate/lobby.cfg");
        const std::size_t at = cfg.find("UrlUpdate=http://127.0.0.1:");
        return at == std::string::npos ? 0 : std::atoi(cfg.c_str() + at + 27);
    }
    // What the stand-in browser was asked to open, one line per address.
    std::string Opened() const { return Read("browser.cmdline.txt"); }
    // Starts the lobby and logs the test account in; its main window, or
    // null when the player never showed.
    HWND StartLoggedIn(bool guest = false) {
        browser_ = std::make_unique<BrowserStandIn>(dir() / "browser.exe");
        if (!guest) return StartAndLogIn(L"test", L"test123", L"测试玩家");
        Start();
        HWND login = ReadyLogin();
        if (!login) return nullptr;
        wd::Click(wd::Control(login, kGuest));
        return ShowsPlayer(L"游客甲") ? Main() : nullptr;
    }

private:
    std::unique_ptr<BrowserStandIn> browser_;
};

// The pane's text as the rich edit keeps it (one character per line end).
std::wstring PaneText(HWND pane) {
    std::wstring text = wd::SeenText(pane);
    for (std::size_t at = text.find(L"\r\n"); at != std::wstring::npos; at = text.find(L"\r\n", at))
        text.erase(at + 1, 1);
    return text;
}

void ClickCharacter(HWND pane, std::size_t index) {
    const LRESULT place = ::SendMessageW(pane, EM_POSFROMCHAR, index, 0);
    wd::ClickAt(pane, {static_cast<short>(LOWORD(place)) + 3, static_cast<short>(HIWORD(place)) + 6});
}

TEST(LobbyWebEndToEnd, BroadcastLinksAndTextMessage) {
    WebInstall lobby(
        "[push link-notice]\nkind = broadcast\nfrom = login\nafter = 300\n"
        "text = 活动[sign:详情|http://127.0.0.1/act?id=1]和[sign:程序|file:///c:/windows/notepad.exe]结束\n"
        "[push note]\nkind = text\nfrom = login\nafter = 100\ntext = 您有一条新消息\n");
    ASSERT_TRUE(lobby.started()) << lobby.problems();
    HWND main = lobby.StartLoggedIn();
    ASSERT_TRUE(main);
    EXPECT_EQ(lobby.TakeTip(), L"您有一条新消息");

    HWND pane = Descendant(main, kMessagePane);
    ASSERT_TRUE(pane);
    ASSERT_TRUE(wd::WaitUntil([&] { return PaneText(pane).find(L"结束") != std::wstring::npos; }, kBound))
        << PaneText(pane);
    const std::wstring text = PaneText(pane);
    EXPECT_EQ(text.find(L"Welcome"), 0u) << text;  // the welcome text, then the broadcast on a line of its own
    EXPECT_NE(text.find(L"活动详情和程序结束"), std::wstring::npos) << text;

    ClickCharacter(pane, text.find(L"详情"));
    ASSERT_TRUE(wd::WaitUntil([&] { return !lobby.Opened().empty(); }, kBound));
    EXPECT_NE(lobby.Opened().find("http://127.0.0.1/act?id=1"), std::string::npos) << lobby.Opened();

    ClickCharacter(pane, text.find(L"程序"));
    EXPECT_TRUE(wd::WaitUntil([&] { return lobby.Read("playvane.log").find("refused to open a message link") != std::string::npos; }, kBound));
    const std::string opened = lobby.Opened();
    EXPECT_EQ(opened.find("notepad"), std::string::npos);
    EXPECT_EQ(std::count(opened.begin(), opened.end(), '\n'), 1) << opened;
}

TEST(LobbyWebEndToEnd, TokenRepliesOpenTheirPages) {
    WebInstall lobby("");
    ASSERT_TRUE(lobby.started()) << lobby.problems();
    HWND main = lobby.StartLoggedIn();
    ASSERT_TRUE(main);

    // After the login the right-hand page asks for its token and goes
    // through the jump page to its own page.
    EXPECT_TRUE(wd::WaitUntil([&] { return lobby.log.Has("-> 302 http://127.0.0.1:"); }, kBound)) << lobby.log.All();
    EXPECT_TRUE(wd::WaitUntil([&] { return lobby.log.Has("/web/right.html -> 200"); }, kBound)) << lobby.log.All();
    EXPECT_TRUE(lobby.log.Has("<- CMD_OSSTokenReq"));

    // "官网" while logged in: a token, then the jump address in the browser.
    ::PostMessageW(main, WM_COMMAND, kNavHome, 0);
    ASSERT_TRUE(wd::WaitUntil([&] { return !lobby.Opened().empty(); }, kBound)) << lobby.log.All();
    const std::string opened = lobby.Opened();
    EXPECT_NE(opened.find("/web/jump.html?userid=10001&token="), std::string::npos) << opened;
    EXPECT_NE(opened.find("&flag=1&gourl=http://127.0.0.1:"), std::string::npos) << opened;
    EXPECT_EQ(opened.find("test123"), std::string::npos);  // only the proof of the password
    EXPECT_EQ(lobby.Read("playvane.log").find("token="), std::string::npos);  // the address is not logged

    // "我的战绩": the record page in the page dialog, with the user id.
    ::PostMessageW(main, WM_COMMAND, kNavMyGame, 0);
    HWND record = wd::WaitForWindow(lobby.pid(), {L"我的战绩", L""}, kBound);
    ASSERT_TRUE(record);
    EXPECT_TRUE(wd::WaitUntil([&] { return lobby.log.Has("GET /web/record.html?userid=10001 -> 200"); }, kBound))
        << lobby.log.All();
    ::PostMessageW(record, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(wd::WaitForClose(record, kBound));
}

// A guest may not open the site's pages: the restriction tip's "立即注册"
// logs out and opens the registration page. Logged out, the record page
// asks for a login first.
TEST(LobbyWebEndToEnd, GuestIsSentToRegistration) {
    WebInstall lobby("");
    ASSERT_TRUE(lobby.started()) << lobby.problems();
    HWND main = lobby.StartLoggedIn(true);
    ASSERT_TRUE(main);

    ::PostMessageW(main, WM_COMMAND, kNavHome, 0);
    HWND tip = wd::WaitForWindow(lobby.pid(), {kTipTitle, L""}, kBound);
    ASSERT_TRUE(tip);
    EXPECT_TRUE(wd::ShowsText(wd::Control(tip, IDOK), L"立即注册"));
    EXPECT_EQ(lobby.TakeTip(), L"您还不是正式用户，部分功能受限!");
    EXPECT_TRUE(wd::WaitUntil([&] { return lobby.log.Has("<- CMD_Logout_Req"); }, kBound));
    HWND page = wd::WaitForWindow(lobby.pid(), {L"注册", L""}, kBound);
    ASSERT_TRUE(page);
    EXPECT_TRUE(wd::WaitUntil([&] { return lobby.log.Has("GET /web/register.html?s=1&source=corvalo_S1D -> 200"); }, kBound))
        << lobby.log.All();
    ::PostMessageW(page, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(wd::WaitForClose(page, kBound));
    EXPECT_EQ(lobby.log.Count("<- CMD_OSSTokenReq"), 1u);  // the right-hand page's only

    ::PostMessageW(main, WM_COMMAND, kNavMyGame, 0);
    EXPECT_EQ(lobby.TakeTip(), L"您还没有登录，请先登录。");
    HWND login = wd::WaitForWindow(lobby.pid(), {kLoginTitle, L""}, kBound);
    EXPECT_TRUE(wd::WaitUntil([&] { return ::IsWindowVisible(login) != FALSE; }, kBound));
}

// A token reply with a result other than 0 opens nothing: neither the
// right-hand page after the login nor the home page of the first "官网".
TEST(LobbyWebEndToEnd, RefusedTokenOpensNothing) {
    WebInstall lobby("[fault no-token]\non = 271\naction = result 1\ntimes = 2\n");
    ASSERT_TRUE(lobby.started()) << lobby.problems();
    HWND main = lobby.StartLoggedIn();
    ASSERT_TRUE(main);
    ::PostMessageW(main, WM_COMMAND, kNavHome, 0);
    ASSERT_TRUE(wd::WaitUntil([&] { return lobby.log.Count("<- CMD_OSSTokenReq") == 2; }, kBound));
    ::PostMessageW(main, WM_COMMAND, kNavHome, 0);  // the fault has fired twice: this one opens
    ASSERT_TRUE(wd::WaitUntil([&] { return !lobby.Opened().empty(); }, kBound)) << lobby.log.All();
    const std::string opened = lobby.Opened();
    EXPECT_EQ(std::count(opened.begin(), opened.end(), '\n'), 1) << opened;
    EXPECT_FALSE(lobby.log.Has("-> 302"));  // the right-hand page kept its first page
}

}  // namespace
