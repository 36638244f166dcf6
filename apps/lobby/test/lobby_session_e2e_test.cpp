// lobby.exe end to end: what a session meets from the player's keys, the
// servers' messages and the lobby's own logouts, with real keys where their
// road matters. Beside the local platform server, a match server of the
// test's own plays a server that sends what is not its to send.
#include "lobby_games_driver.h"
#include "lobby_install.h"

#include "platform/wire.h"
#include "protocol/match_messages.h"
#include "protocol/session_messages.h"

#include <winsock2.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

namespace {

using namespace lobbytest;


// A server of the test's own on a free loopback port: it takes one
// connection, waits for its first frame, answers with the frames given and
// keeps the connection until it goes.
class ScriptedServer {
public:
    explicit ScriptedServer(std::vector<platform::Frame> answer) : answer_(std::move(answer)) {
        WSADATA wsa;
        ::WSAStartup(MAKEWORD(2, 2), &wsa);
        listener_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int size = sizeof at;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || ::listen(listener_, 1) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&at), &size) != 0)
            return;
        port_ = ntohs(at.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~ScriptedServer() {
        ::closesocket(listener_);  // wakes a waiting accept
        if (thread_.joinable()) thread_.join();
        if (peer_ != INVALID_SOCKET) ::closesocket(peer_);
        ::WSACleanup();
    }
    std::uint16_t port() const { return port_; }
    bool answered() const { return answered_; }

private:
    void Serve() {
        peer_ = ::accept(listener_, nullptr, nullptr);
        if (peer_ == INVALID_SOCKET) return;
        char buffer[4096];
        if (::recv(peer_, buffer, sizeof buffer, 0) <= 0) return;
        for (const platform::Frame& f : answer_)
            ::send(peer_, reinterpret_cast<const char*>(f.data()), static_cast<int>(f.size()), 0);
        answered_ = true;
    }

    std::vector<platform::Frame> answer_;
    SOCKET listener_ = INVALID_SOCKET;
    SOCKET peer_ = INVALID_SOCKET;
    std::uint16_t port_ = 0;
    std::thread thread_;
    std::atomic<bool> answered_{false};
};

// With LOBBY_SESSION_HOLD_MS set the test stops there that long and says
// so, for a picture of the screen (import -window root on its DISPLAY).
void HoldForPicture(const char* what) {
    const char* ms = std::getenv("LOBBY_SESSION_HOLD_MS");
    if (!ms) return;
    std::printf("hold: %s\n", what);
    std::fflush(stdout);
    ::Sleep(static_cast<DWORD>(std::atoi(ms)));
}

// No tip box or close dialog of the lobby shows.
bool NoBoxShows(LobbyInstall& lobby) { return wd::FindWindowOf(lobby.pid(), {kTipTitle, L""}) == nullptr; }

}  // namespace

// Esc and Enter in the logged-in main window close nothing: no close
// dialog, no logout, the lobby runs on.
TEST(LobbySession, EscAndEnterKeepTheMainWindow) {
    LobbyInstall lobby;
    ASSERT_TRUE(lobby.started()) << lobby.problems();
    HWND main = lobby.StartAndLogIn(L"test", L"test123", L"测试玩家");
    ASSERT_TRUE(main);
    for (UINT key : {VK_ESCAPE, VK_RETURN}) {
        ASSERT_TRUE(wd::RealKey(main, key)) << key;
        ::Sleep(1000);
        EXPECT_TRUE(::IsWindow(main) && wd::IsSeen(main)) << key;
        EXPECT_TRUE(NoBoxShows(lobby)) << key;
        EXPECT_EQ(::WaitForSingleObject(lobby.process(), 0), WAIT_TIMEOUT) << key;
    }
    EXPECT_FALSE(lobby.log.Has("<- CMD_Logout_Req"));
    EXPECT_TRUE(wd::ShowsText(Descendant(main, kNick), L"测试玩家"));
}

// A match server, whose address comes from the server's match list, cannot
// log the player in again or start a game: its login reply and match start
// are dropped and logged, and its own answer (the return right) still counts.
TEST(LobbySession, MatchServerCannotSendLobbyMessages) {
    protocol::CMD_Login_Rsp login;
    login.info.userId = 10005;
    login.info.nickname = u"冒名玩家";
    protocol::CMD_PlayerHaveMatchStart start;
    start.nUserId = 10005;
    start.nPlanId = 6103;
    start.nMatchId = 6001;
    start.nGameId = 2301;
    start.nOpType = protocol::CMD_PlayerHaveMatchStart::kLaunch;
    start.nServerIp = 0x0100007F;
    start.nServerPort = 9;
    protocol::CMDMS_HasRight right;
    right.nUserId = 10005;
    right.nMatchId = 6103;
    ScriptedServer server({platform::Encode(login), platform::Encode(start), platform::Encode(right)});
    ASSERT_NE(server.port(), 0);

    // The platform server keeps its own listener of the match closed.
    LobbyInstall lobby("[fault own-match-server]\non = accept\naction = refuse\nlistener = match 6001\n", "", "current",
                       ReturnScenario("127.0.0.1:" + std::to_string(server.port())));
    ASSERT_TRUE(lobby.started()) << lobby.problems();
    lobby.InstallGames("ddz");
    HWND main = lobby.StartAndLogIn(L"busy", L"test123", L"比赛中玩家");
    ASSERT_TRUE(main);
    ASSERT_TRUE(PressTreeButton(lobby, main, L"斗地主晚场"));
    ASSERT_TRUE(wd::WaitUntil([&] { return server.answered(); }, kBound));
    // The answer of its own comes last: once it is handled, so are the others.
    ASSERT_TRUE(wd::WaitUntil([&] { return lobby.Log().find("玩家无权限重返到比赛中!") != std::string::npos; },
                              kBound));
    const std::string log = lobby.Log();
    EXPECT_NE(log.find("ignored message 260 from the match connection"), std::string::npos) << log;
    EXPECT_NE(log.find("ignored message 1294 from the match connection"), std::string::npos) << log;
    EXPECT_EQ(log.find("CMD_PlayerHaveMatchStart"), std::string::npos) << log;
    EXPECT_EQ(log.find("InitGameProc"), std::string::npos) << log;
    EXPECT_FALSE(RunningProgram(lobby.dir() / "ddz" / "ddz.exe").handle);
    EXPECT_TRUE(wd::ShowsText(Descendant(main, kNick), L"比赛中玩家"));
}

namespace {

constexpr int kNavAddMoney = 1096;

// Logs the account in on the line of the login window's radio (0 first,
// 1 second), signs up to the second game's evening match and waits for the
// game its start push runs; the game's command line, or empty after a
// failure that names the step that did not come, with the logs.
std::string SignUpAndStartTheGame(LobbyInstall& lobby, int line) {
    const auto failed = [&](const std::string& what) {
        ADD_FAILURE() << what << "\n--- server log:\n" << lobby.log.All() << "\n--- playvane.log:\n" << lobby.Log();
        return std::string();
    };
    lobby.InstallGames("ddz");
    lobby.Start();
    HWND login = lobby.ReadyLogin();
    if (!login) return failed("the login window did not become usable");
    if (line == 0) wd::Click(wd::Control(login, kLine1));
    lobby.LogIn(login, L"test", L"test123");
    if (!lobby.ShowsPlayer(L"测试玩家")) return failed("the main window did not show the player");
    HWND main = lobby.Main();
    HWND signup = nullptr;
    // The tree may still be filling: press the row's button until the dialog comes.
    wd::WaitUntil([&] {
        PressTreeSignUp(lobby, main, 1, L"斗地主晚场");
        return (signup = wd::WaitForWindow(lobby.pid(), {L"快捷报名", L"#32770"}, 3000)) != nullptr;
    }, kBound);
    if (!signup) return failed("the quick sign-up dialog did not come");
    wd::Click(wd::Control(signup, IDOK));
    const std::wstring tip = lobby.TakeTip();
    const std::string commandLine = lobby.StartedGameCommandLine("ddz");
    if (commandLine.empty())
        return failed("the started game's command line did not come; the tip after the sign-up: " + Utf8(tip));
    return commandLine;
}

}  // namespace

// The speed test chose line 2, the player logs in on line 1: the game gets
// line 1's number and the match server's address of line 1.
TEST(LobbySession, TableFrameGetsTheLineOfTheSession) {
    LobbyInstall lobby("[fault slow-line1]\non = 265\naction = delay 150\nlistener = line1\n", "", "current",
                       MatchesScenario());
    ASSERT_TRUE(lobby.started()) << lobby.problems();
    const std::string line = SignUpAndStartTheGame(lobby, 0);
    EXPECT_TRUE(lobby.log.Has("line1 <- CMD_LoginReq"));
    EXPECT_NE(line.find("/ip:16777343/"), std::string::npos) << line;  // 127.0.0.1
    EXPECT_NE(line.find("/nettype:0/"), std::string::npos) << line;
}

// A started game ends with the lobby also when the lobby is closed while
// logged out (here after the server dropped the connection).
TEST(LobbySession, ClosingLoggedOutEndsTheStartedGames) {
    LobbyInstall lobby("[fault cut]\non = 1296\naction = drop\ntimes = 1\n", "", "current", MatchesScenario());
    ASSERT_TRUE(lobby.started()) << lobby.problems();
    ASSERT_FALSE(SignUpAndStartTheGame(lobby, 1).empty());
    const RunningProgram game(lobby.dir() / "ddz" / "ddz.exe");
    ASSERT_TRUE(game.handle);
    EXPECT_EQ(lobby.TakeTip(), L"与服务器的连接中断");
    HWND main = lobby.Main();
    ASSERT_TRUE(wd::WaitUntil([&] { return wd::IsSeen(wd::Control(main, kMainLogin)); }, kBound));
    ::PostMessageW(main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(lobby.Exited());
    EXPECT_EQ(::WaitForSingleObject(game.handle, kBound), WAIT_OBJECT_0);
}

// A guest's first heartbeat goes out within 11 s of the login reply. The
// guest restriction's logout stops the heartbeat: the next connection sends
// none before its login. That connection waits 9 s for its token and is
// opened 5 s before the old session's heartbeat would tick again, so such a
// heartbeat would fall into it.
TEST(LobbySession, GuestRestrictionLogoutStopsTheHeartbeat) {
    LobbyInstall lobby("[fault slow-token]\non = 257\naction = delay 9000\ntimes = 1\n");
    ASSERT_TRUE(lobby.started()) << lobby.problems();
    lobby.Start();
    HWND login = lobby.ReadyLogin();
    ASSERT_TRUE(login);
    wd::Click(wd::Control(login, kGuest));
    ASSERT_TRUE(wd::WaitUntil([&] { return lobby.log.Has("-> CMD_Login_Rsp"); }, kBound));
    const DWORD reply = ::GetTickCount();
    ASSERT_TRUE(wd::WaitUntil([&] { return lobby.log.Has("<- CMD_HeartBeat"); }, 15000));
    const DWORD firstBeat = ::GetTickCount();
    EXPECT_LE(firstBeat - reply, 11000u);
    ASSERT_TRUE(lobby.ShowsPlayer(L"游客甲"));

    // The recharge button is for registered players: the restriction's "立即注册" logs the guest out.
    HWND main = lobby.Main();
    ASSERT_TRUE(wd::Click(wd::Control(main, kNavAddMoney)));
    EXPECT_EQ(lobby.TakeTip(), L"您还不是正式用户，部分功能受限!");
    ASSERT_TRUE(wd::WaitUntil([&] { return lobby.log.Has("<- CMD_Logout_Req"); }, kBound));
    const std::size_t beats = lobby.log.Count("<- CMD_HeartBeat");
    HWND page = wd::WaitForWindow(lobby.pid(), {L"注册", L""}, kBound);
    ASSERT_TRUE(page);
    wd::Click(wd::Control(page, IDCANCEL));
    ASSERT_TRUE(wd::WaitForClose(page, kBound));

    // Log in again, 5 s before a tick of the old heartbeat (every 10 s from the first).
    const DWORD phase = (::GetTickCount() - firstBeat) % 10000;
    ::Sleep(phase < 5000 ? 5000 - phase : 15000 - phase);
    ASSERT_TRUE(wd::Click(wd::Control(main, kMainLogin)));
    ASSERT_TRUE(wd::WaitUntil([&] { return wd::IsSeen(login); }, kBound));
    lobby.LogIn(login, L"test", L"test123");
    ASSERT_TRUE(wd::WaitUntil([&] { return lobby.log.Count("-> CMD_Login_Rsp") == 2; }, 20000));
    EXPECT_EQ(lobby.log.Count("<- CMD_HeartBeat"), beats) << lobby.log.All();
    EXPECT_TRUE(lobby.ShowsPlayer(L"测试玩家"));
}

// The wallet reply that brings the subsidy updates the panels before its
// tip box shows.
TEST(LobbySession, SubsidyTipComesAfterTheWallet) {
    LobbyInstall lobby("[account poor]\npassword = test123\nuser_id = 10007\nnickname = 补助玩家\n"
                       "wallet = 1:5000, 2:800\nwallet_result = 2\n");
    ASSERT_TRUE(lobby.started()) << lobby.problems();
    lobby.Start();
    HWND login = lobby.ReadyLogin();
    ASSERT_TRUE(login);
    lobby.LogIn(login, L"poor", L"test123");
    ASSERT_TRUE(wd::WaitUntil([&] { return TipBoxes(lobby.pid()) > 0; }, kBound));
    HWND main = lobby.Main();
    EXPECT_TRUE(wd::ShowsText(Descendant(main, kCoin1), L"晶币:5000"));
    EXPECT_TRUE(wd::WaitUntil([&] { return TipBoxes(lobby.pid()) == 0; }, kBound));  // it closes by itself
}

// Texts the server sends while a tip box shows wait for it: one box at a
// time, each text in turn.
TEST(LobbySession, ServerTextsShowOneBoxAtATime) {
    LobbyInstall lobby("[push first]\nkind = text\nfrom = login\nafter = 1500\ntext = 第一条消息\n"
                       "[push second]\nkind = text\nfrom = login\nafter = 1700\ntext = 第二条消息\n");
    ASSERT_TRUE(lobby.started()) << lobby.problems();
    ASSERT_TRUE(lobby.StartAndLogIn(L"test", L"test123", L"测试玩家"));
    ASSERT_TRUE(wd::WaitUntil([&] { return lobby.log.Count("-> CMD_TextMessage") == 2; }, kBound));
    ::Sleep(1000);
    EXPECT_EQ(TipBoxes(lobby.pid()), 1);
    EXPECT_EQ(lobby.TakeTip(), L"第一条消息");
    EXPECT_EQ(lobby.TakeTip(), L"第二条消息");
    ::Sleep(500);
    EXPECT_EQ(TipBoxes(lobby.pid()), 0);
}

// A task-finished push that does not read (its goal id of the wrong type)
// shows its own tip.
TEST(LobbySession, MalformedTaskFinishedShowsItsTip) {
    LobbyInstall lobby("[push task]\nkind = task-finished\nfrom = login\nafter = 500\nvalues = 201, 101, 0, 2, 3\n"
                       "wrong_type = 2\n");
    ASSERT_TRUE(lobby.started()) << lobby.problems();
    ASSERT_TRUE(lobby.StartAndLogIn(L"test", L"test123", L"测试玩家"));
    EXPECT_EQ(lobby.TakeTip(), L"任务完成回复错误");
}

namespace {

constexpr int kTabPartner = 1170, kPartner = 1174;

// Whether the screen shows the colour somewhere in a short column of the
// window's client area (x, from y0 to y1).
bool ShowsColourInColumn(HWND window, int x, int y0, int y1, COLORREF colour) {
    HDC screen = ::GetDC(nullptr);
    bool found = false;
    for (int y = y0; y <= y1 && !found; ++y) {
        POINT p{x, y};
        ::ClientToScreen(window, &p);
        found = ::GetPixel(screen, p.x, p.y) == colour;
    }
    ::ReleaseDC(nullptr, screen);
    return found;
}

// The shown drop-down list of a combo box of the process, or null.
HWND ShownComboList(DWORD pid) {
    struct Search {
        DWORD pid;
        HWND found;
    } s{pid, nullptr};
    ::EnumWindows([](HWND w, LPARAM p) -> BOOL {
        auto* s = reinterpret_cast<Search*>(p);
        DWORD owner = 0;
        ::GetWindowThreadProcessId(w, &owner);
        wchar_t name[32] = {};
        ::GetClassNameW(w, name, 32);
        if (owner != s->pid || !::IsWindowVisible(w) || std::wstring(name) != L"ComboLBox") return TRUE;
        s->found = w;
        return FALSE;
    }, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

int Height(HWND window) {
    RECT r{};
    ::GetWindowRect(window, &r);
    return r.bottom - r.top;
}

}  // namespace

// With more than one platform the partner tab lists the partner sites, each
// name formatted with its number; the partner box's field is 25 pixels high,
// its rows 19 and its list drops 80. The account and the password take up
// to 255 characters.
TEST(LoginWindow, PartnerTabAndEditLimits) {
    LobbyInstall lobby;
    ASSERT_TRUE(lobby.started()) << lobby.problems();
    // Six partners, more than the list shows at once.
    lobby.Write("platform.ini", "[platform]\r\nPlatCnt=8\r\n");
    std::string partners;
    for (int n = 2; n < 8; ++n) partners += "[Lobby" + std::to_string(n) + "]\r\nNetNameShow=Partner%d\r\n";
    lobby.Write("LobbyDate/lobby.cfg", lobby.Read("LobbyDate/lobby.cfg") + partners);
    lobby.Start();
    HWND login = lobby.ReadyLogin();
    ASSERT_TRUE(login);
    for (int id : {kAccount, kPassword}) EXPECT_EQ(::SendMessageW(wd::Control(login, id), EM_GETLIMITTEXT, 0, 0), 255) << id;

    ASSERT_TRUE(wd::RealClick(wd::Control(login, kTabPartner)));
    HWND partner = wd::Control(login, kPartner);
    EXPECT_TRUE(wd::WaitUntil([&] { return wd::ShowsText(partner, L"Partner2"); }, kBound));
    EXPECT_EQ(Height(partner), 25);
    EXPECT_EQ(::SendMessageW(partner, CB_GETITEMHEIGHT, 0, 0), 19);
    EXPECT_EQ(::SendMessageW(partner, CB_GETCOUNT, 0, 0), 6);
    ::SendMessageW(partner, CB_SHOWDROPDOWN, TRUE, 0);
    HWND list = nullptr;
    ASSERT_TRUE(wd::WaitUntil([&] { return (list = ShownComboList(lobby.pid())) != nullptr; }, kBound));
    EXPECT_EQ(Height(list), 80);
    HoldForPicture("partner list");
    ::SendMessageW(partner, CB_SHOWDROPDOWN, FALSE, 0);
}

// A userlist.ini that counts one account whose row is empty: the guest
// button hides by the count, not by the rows loaded. With one platform the
// own account's tab marks (the skin's draw items 21 and 22) show.
TEST(LoginWindow, SavedCountHidesTheGuestButtonAndTabMarksShow) {
    LobbyInstall lobby;
    ASSERT_TRUE(lobby.started()) << lobby.problems();
    lobby.Write("LobbyDate/userlist.ini", "[UserList]\r\nCount=1\r\nUser0=\r\n");
    lobby.Start();
    HWND login = lobby.ReadyLogin();
    ASSERT_TRUE(login);
    EXPECT_FALSE(wd::IsSeen(wd::Control(login, kGuest)));
    EXPECT_TRUE(wd::WaitUntil([&] { return wd::IsSeen(wd::Control(login, kLoginOk)); }, kBound));
    EXPECT_TRUE(ShowsColourInColumn(login, 88, 208, 222, RGB(0xff, 0xb5, 0x45)));   // 21, gold
    EXPECT_TRUE(ShowsColourInColumn(login, 170, 208, 222, RGB(0x2b, 0x6c, 0xc4)));  // 22, blue
    HoldForPicture("login window, one platform");
}

// After the login reply the main window is centred again at once; the steps
// after the new player's guide (the wish program, the right-hand page's
// token, the salary) wait for the guide, in that order.
TEST(LobbySession, StepsAfterTheLoginInTheirOrder) {
    constexpr std::int64_t kNewcomer = 10009;
    LobbyInstall lobby("[account newcomer]\npassword = test123\nuser_id = 10009\nnickname = 新手玩家\n");
    ASSERT_TRUE(lobby.started()) << lobby.problems();
    LobbyInstall::SetGuideSeen(kNewcomer, false);
    lobby.Start();
    HWND login = lobby.ReadyLogin();
    ASSERT_TRUE(login);
    HWND main = lobby.Main();
    ASSERT_TRUE(main);
    const RECT centred = wd::Place(main);
    ::SetWindowPos(main, nullptr, centred.left - 100, centred.top - 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_TRUE(wd::WaitUntil([&] { return wd::Place(main).left == centred.left - 100; }, kBound));

    lobby.LogIn(login, L"newcomer", L"test123");
    HWND guide = wd::WaitForWindow(lobby.pid(), {L"新手引导", L"#32770"}, kBound);
    ASSERT_TRUE(guide);
    const RECT now = wd::Place(main);
    EXPECT_EQ(now.left, centred.left);
    EXPECT_EQ(now.top, centred.top);
    EXPECT_TRUE(lobby.log.Has("<- CMD_FundAgentMoneyInfoReq"));
    EXPECT_FALSE(lobby.log.Has("<- CMD_OSSTokenReq"));
    EXPECT_FALSE(lobby.log.Has("<- CMD_SalaryInfoReq"));
    EXPECT_EQ(lobby.Log().find("Granter started"), std::string::npos);

    ::PostMessageW(guide, WM_CLOSE, 0, 0);
    ASSERT_TRUE(wd::WaitForClose(guide, kBound));
    ASSERT_TRUE(wd::WaitUntil([&] { return lobby.log.Has("<- CMD_SalaryInfoReq"); }, kBound));
    const std::string server = lobby.log.All();
    EXPECT_LT(server.find("<- CMD_OSSTokenReq"), server.find("<- CMD_SalaryInfoReq"));
    EXPECT_NE(lobby.Log().find("Granter started"), std::string::npos);
}

namespace {

constexpr int kRegister = 1000;

}  // namespace

// The registration page logs in with what it sends; the server refuses it.
// The login fields keep what the page sent, and the player's own retry
// sends what they typed.
TEST(LoginWindow, TypedRetryAfterARefusedPageLogin) {
    LobbyInstall lobby;
    ASSERT_TRUE(lobby.started()) << lobby.problems();
    lobby.Write("www/web/join.html", "<html><head><meta charset=\"utf-8\"><title>注册</title></head><body>"
                                     "<a href=\"app:login账号test密码wrong平台1源1\">注册完成，立即登录</a></body></html>");
    const std::string cfg = lobby.Read("LobbyDate/lobby.cfg");
    const std::size_t from = cfg.find("UrlLoginAd="), to = cfg.find("/index.html");
    ASSERT_TRUE(from != std::string::npos && to != std::string::npos);
    lobby.Write("LobbyDate/lobby.cfg", cfg + "UrlRegister=" + cfg.substr(from + 11, to - from - 11) + "/web/join.html\r\n");
    lobby.Start();
    HWND login = lobby.ReadyLogin();
    ASSERT_TRUE(login);
    wd::Click(wd::Control(login, kRegister));
    HWND dialog = wd::WaitForWindow(lobby.pid(), {L"注册", L""}, kBound);
    ASSERT_TRUE(dialog);
    HWND page = ::FindWindowExW(dialog, nullptr, L"LobbyPageControl", nullptr);
    ASSERT_TRUE(page);
    std::optional<POINT> link;
    ASSERT_TRUE(wd::WaitUntil([&] { return (link = FindColour(page, kPageLink)).has_value(); }, kBound))
        << "the page's link never showed";
    ASSERT_TRUE(wd::RealClick(page, *link));
    EXPECT_EQ(lobby.TakeTip(), L"密码不正确");
    ASSERT_TRUE(wd::WaitUntil([&] { return ::IsWindowEnabled(wd::Control(login, kLoginOk)) != FALSE; }, kBound));
    EXPECT_EQ(wd::SeenText(wd::Control(login, kAccount)), L"test");
    EXPECT_EQ(wd::SeenText(wd::Control(login, kPassword)), L"wrong");

    lobby.LogIn(login, L"test", L"test123");
    EXPECT_TRUE(lobby.ShowsPlayer(L"测试玩家")) << lobby.log.All();
}

// A password the login cipher cannot carry to the table frame and the wish
// program (longer than 127 bytes in the ANSI code page, or with a character
// that code page lacks) is refused with its reason before any login starts.
TEST(LoginWindow, PasswordTheCipherCannotCarryIsRefused) {
    LobbyInstall lobby;
    ASSERT_TRUE(lobby.started()) << lobby.problems();
    lobby.Start();
    HWND login = lobby.ReadyLogin();
    ASSERT_TRUE(login);
    const std::wstring cases[] = {std::wstring(128, L'a'), L"test\u0e01123"};
    for (const std::wstring& password : cases) {
        lobby.LogIn(login, L"test", password);
        EXPECT_EQ(lobby.TakeTip(), L"密码过长或含有大厅不支持的字符，无法登录")
            << password.size() << (lobby.Exited(0) ? " (the lobby has ended)" : "") << "\n" << lobby.Log();
        EXPECT_EQ(wd::SeenText(wd::Control(login, kPassword)), password);
    }
    EXPECT_FALSE(lobby.log.Has("<- CMD_TokenReq"));
    EXPECT_NE(lobby.Log().find("password the login cipher cannot carry"), std::string::npos) << lobby.Log();
    lobby.LogIn(login, L"test", std::wstring(127, L'b'));  // the longest it carries goes to the server
    EXPECT_EQ(lobby.TakeTip(), L"密码不正确");
}

// A login right after a refusal that left the connection open: the close of
// the old connection does not end the new attempt's wait ("正在登陆....."
// with the login controls disabled) before its reply.
TEST(LoginWindow, QuickLoginAgainWaitsForItsReply) {
    LobbyInstall lobby("[account old]\npassword = test123\nuser_id = 10011\nnickname = 旧版玩家\nlogin_result = 11\n"
                       "[fault slow-token]\non = 257\naction = delay 4000\ntimes = 0\n");
    ASSERT_TRUE(lobby.started()) << lobby.problems();
    lobby.Start();
    HWND login = lobby.ReadyLogin();
    ASSERT_TRUE(login);
    lobby.LogIn(login, L"old", L"test123");
    HWND tip = wd::WaitForWindow(lobby.pid(), {kTipTitle, L""}, kBound);
    ASSERT_TRUE(tip);
    wd::Click(wd::Control(tip, IDCANCEL));  // the old client's box: not to the download page
    ASSERT_TRUE(wd::WaitForClose(tip, kBound));
    ASSERT_TRUE(wd::WaitUntil([&] { return ::IsWindowEnabled(wd::Control(login, kLoginOk)) != FALSE; }, kBound));

    lobby.LogIn(login, L"test", L"test123");
    ASSERT_TRUE(wd::WaitUntil([&] { return lobby.log.Count("<- CMD_TokenReq") == 2; }, kBound));
    EXPECT_FALSE(::IsWindowEnabled(wd::Control(login, kLoginOk))) << "the login controls while the token is awaited";
    EXPECT_TRUE(lobby.ShowsPlayer(L"测试玩家")) << lobby.log.All();
}

// A partner-site login: the partner tab's login button opens the partner's
// page, whose login link logs the account in; the login window is only
// refreshed from it (the account is not saved in userlist.ini), and the
// source becomes the link's account type.
TEST(LoginWindow, PartnerSiteLoginIsNotSaved) {
    LobbyInstall lobby;
    ASSERT_TRUE(lobby.started()) << lobby.problems();
    const std::string cfg = lobby.Read("LobbyDate/lobby.cfg");
    const std::size_t port = cfg.find("UrlUpdate=http://127.0.0.1:");
    ASSERT_NE(port, std::string::npos);
    const std::string web = "http://127.0.0.1:" + std::to_string(std::atoi(cfg.c_str() + port + 27)) + "/";
    // The profile files are read in the ANSI code page: their names are ASCII here.
    lobby.Write("platform.ini", "[platform]\r\nPlatCnt=3\r\nSrcToPlat0=1,1own\r\nSrcToPlat1=3,2partner\r\n");
    lobby.Write("LobbyDate/lobby.cfg", cfg + "[Lobby2]\r\nNetNameShow=PartnerA\r\nUrlNetLogin=" + web + "partner-login.html\r\n");
    lobby.Write("www/partner-login.html",
                "<html><head><meta charset=\"utf-8\"></head><body>"
                "<a href=\"app:login账号test密码test123平台2源3\">甲站账号登录</a></body></html>");
    lobby.Start();
    HWND login = lobby.ReadyLogin();
    ASSERT_TRUE(login);
    ASSERT_TRUE(wd::RealClick(wd::Control(login, kTabPartner)));
    ASSERT_TRUE(wd::WaitUntil([&] { return wd::ShowsText(wd::Control(login, kPartner), L"PartnerA"); }, kBound));
    wd::Click(wd::Control(login, kLoginOk));

    HWND page = wd::WaitForWindow(lobby.pid(), {L"合作网站登录", L""}, kBound);
    ASSERT_TRUE(page);
    HWND view = ::FindWindowExW(page, nullptr, L"LobbyPageControl", nullptr);
    ASSERT_TRUE(view);
    std::optional<POINT> link;
    ASSERT_TRUE(wd::WaitUntil([&] { return (link = FindColour(view, kPageLink)).has_value(); }, kBound))
        << "the page's login link never showed";
    ASSERT_TRUE(wd::RealClick(view, *link));

    ASSERT_TRUE(lobby.ShowsPlayer(L"测试玩家"));
    EXPECT_TRUE(wd::WaitForClose(page, kBound));
    EXPECT_EQ(lobby.UserList().find(L"User0=test"), std::wstring::npos) << lobby.UserList();
    EXPECT_NE(lobby.Read("platform.ini").find("PlatIdx=3"), std::string::npos) << lobby.Read("platform.ini");
}
