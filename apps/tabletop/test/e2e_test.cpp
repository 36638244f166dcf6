// Tabletop.exe end to end under Wine: a player's folder with the frame, its
// libraries, its configuration and the test plug-in; the match service on a
// loopback port plays a whole match; the frame is started with the lobby's
// command line and driven through the window driver.
#include "frame_e2e.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <shlobj.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace frame_e2e;
using testkit::frame_panel::ChatOutput;
using testkit::frame_panel::Contains;
using testkit::frame_panel::Panel;

// A child's rectangle in its parent's client coordinates.
RECT RectInParent(HWND child) {
    RECT r{};
    ::GetWindowRect(child, &r);
    ::MapWindowPoints(nullptr, ::GetParent(child), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// On a 1024 x 738 window the game area the plug-in gets is its scene's
// 794 x 704, below the caption, and the match panel lies one pixel right of it.
void ExpectSceneSizedGameArea(HWND main) {
    HWND view = nullptr;
    ASSERT_TRUE(wd::WaitUntil([&] { return (view = ::FindWindowExW(main, nullptr, L"TestPluginView", nullptr)); }));
    const SIZE client = wd::ClientSize(main);
    ASSERT_EQ(client.cx, 1024);
    ASSERT_EQ(client.cy, 738);
    struct Case {
        const char* what;
        HWND window;
        RECT want;
    };
    for (const Case& c : {Case{"game area", view, {-1, 36, 793, 740}}, Case{"match panel", Panel(main), {794, 36, 1025, 740}}}) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.window);
        const RECT got = RectInParent(c.window);
        EXPECT_EQ(got.left, c.want.left);
        EXPECT_EQ(got.top, c.want.top);
        EXPECT_EQ(got.right, c.want.right);
        EXPECT_EQ(got.bottom, c.want.bottom);
    }
}

TEST(TabletopEndToEnd, PlaysAWholeMatchAndLeavesByTheCloseBox) {
    PlayerFolder folder("match");
    LoopbackServer server{MatchScript{}};
    Frame frame(folder, server.Port());
    ASSERT_TRUE(frame.Started());
    HWND main = frame.Main();
    ASSERT_TRUE(main);
    ASSERT_TRUE(wd::WaitUntil([&] { return server.Service().Observed().prizeSent; }, 20000));
    HWND panel = Panel(main);
    ASSERT_TRUE(panel);
    ExpectSceneSizedGameArea(main);
    EXPECT_TRUE(wd::WaitUntil([&] { return Contains(ChatOutput(panel), L"冠军奖杯"); }));

    const auto seen = server.Service().Observed();
    EXPECT_EQ(seen.logins, 1);
    EXPECT_EQ(seen.badProofs, 0);
    EXPECT_EQ(seen.roundsPlayed, 3);
    EXPECT_EQ(seen.betSerials, (std::vector<std::uint32_t>{1, 3, 5}));  // in-game sends count from 1
    EXPECT_EQ(seen.spellSerials, (std::vector<std::uint32_t>{2, 4, 6}));
    // The login's version text: the program's name and file version, its
    // file time, the game's update version.
    ASSERT_EQ(seen.versions.size(), 1u);
    const std::wstring version(seen.versions[0].begin(), seen.versions[0].end());
    EXPECT_EQ(version.rfind(L"(Tabletop)|exeVer:1.0.0.1|modify:", 0), 0u) << version;
    EXPECT_TRUE(version.ends_with(L"|updVer:1.0.3.7"));
    // The panel reaches a pixel past the window's client area (the layout that gives
    // the plug-in its 794 pixels): its full-width name line is read as shown.
    EXPECT_TRUE(::IsWindowVisible(wd::Control(panel, 1003)));
    EXPECT_EQ(wd::Text(wd::Control(panel, 1003)), L"周末牛牛锦标赛");
    EXPECT_EQ(wd::Text(main), L" - 牛牛 - 周末牛牛锦标赛 - 第[12]桌");
    const std::wstring chat = ChatOutput(panel);
    EXPECT_TRUE(Contains(chat, L"欢迎来到[周末牛牛锦标赛]比赛场"));
    EXPECT_TRUE(Contains(chat, L"第1阶段:预赛现在开始了"));
    EXPECT_TRUE(Contains(chat, L"[牛仔小王]恭喜您在Corvalo[周末牛牛锦标赛]比赛中所向披靡"));
    EXPECT_TRUE(Contains(chat, L"▲ 500  晶豆"));
    // The plug-in's lines and the frame's own read back alike.
    const std::string log = folder.Log();
    EXPECT_NE(log.find("测试插件：开始"), std::string::npos);
    EXPECT_NE(log.find("尝试连接服务器次数:第1次"), std::string::npos);
    EXPECT_NE(log.find("----------赛事详细数据打印开始 begin----------"), std::string::npos);

    // Chat both ways, with the flood control in between.
    SendChat(panel, L"大家好");
    EXPECT_TRUE(wd::WaitUntil([&] { return Contains(ChatOutput(panel), L"说：大家好"); }));
    SendChat(panel, L"再来一局");
    EXPECT_TRUE(wd::WaitUntil([&] { return Contains(ChatOutput(panel), L"您说话太快，请稍做休息!"); }));
    EXPECT_EQ(server.Service().Observed().chats.size(), 1u);

    // The close box asks the plug-in, which ends the game: logout, exit 0.
    ::PostMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(frame.WaitExit(), 0u);
    EXPECT_TRUE(wd::WaitUntil([&] { return server.Service().Observed().logouts == 1; }));
    const std::string trace = folder.Trace();
    EXPECT_NE(trace.find("sound 0 1"), std::string::npos);
    const size_t exitAt = trace.find("game exit"), shutdownAt = trace.find("shutdown"), returnAt = trace.find("init returns");
    ASSERT_NE(exitAt, std::string::npos);
    EXPECT_LT(exitAt, shutdownAt);
    EXPECT_LT(shutdownAt, returnAt);  // shut down first, deleted after Init returned
}

}  // namespace

namespace {

TEST(TabletopEndToEnd, SurvivesFaultsAndReconnects) {
    PlayerFolder folder("faults");
    MatchScript script;
    script.dropAfterRound = 1;
    script.seatsOutOfRange = true;
    script.wrongTypes = true;
    LoopbackServer server{script};
    Frame frame(folder, server.Port());
    ASSERT_TRUE(frame.Started());
    HWND main = frame.Main();
    ASSERT_TRUE(main);
    ASSERT_TRUE(wd::WaitUntil([&] { return server.Service().Observed().prizeSent; }, 30000));
    const auto seen = server.Service().Observed();
    EXPECT_EQ(seen.connects, 2);  // the dropped connection came back
    EXPECT_EQ(seen.logins, 2);
    EXPECT_EQ(seen.betSerials, (std::vector<std::uint32_t>{1, 3, 5}));  // not restarted by the reconnect
    HWND panel = Panel(main);
    ASSERT_TRUE(panel);
    EXPECT_TRUE(wd::WaitUntil([&] { return Contains(ChatOutput(panel), L"冠军奖杯"); }));
    const std::wstring chat = ChatOutput(panel);
    EXPECT_TRUE(Contains(chat, L"插件: 您已经断开连接!"));  // the plug-in was told, and wrote it
    EXPECT_TRUE(Contains(chat, L"正在连接服务器..."));
    // Seat 9 and the eighth seat were left out: six rows, one per seat.
    EXPECT_EQ(::SendMessageW(wd::Control(panel, 1000), LVM_GETITEMCOUNT, 0, 0), 6);
    const std::string log = folder.Log();
    EXPECT_NE(log.find("CMDMS_Rank FromReader error"), std::string::npos);
    EXPECT_NE(log.find("座位号无效"), std::string::npos);
    ::PostMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(frame.WaitExit(), 0u);
}

// The plug-in asks to end the game and its loop goes on a while: the
// messages that arrive meanwhile (a chat line the player sends then) reach
// the frame alone, no longer the plug-in.
TEST(TabletopEndToEnd, NothingReachesThePlugInAfterItsExitRequest) {
    PlayerFolder folder("exit");
    // The loop goes on until the test releases it, at most a minute.
    WritePrivateProfileStringW(L"plugin", L"linger", L"60000", (folder.Dir() / "testplugin.ini").c_str());
    LoopbackServer server{MatchScript{}};
    Frame frame(folder, server.Port());
    HWND main = frame.Main();
    ASSERT_TRUE(main);
    ASSERT_TRUE(wd::WaitUntil([&] { return server.Service().Observed().bets > 0; }, 20000));
    HWND panel = Panel(main);
    ::PostMessageW(main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(wd::WaitUntil([&] { return folder.Trace().find("shutdown") != std::string::npos; }));
    SendChat(panel, L"再见");
    EXPECT_TRUE(wd::WaitUntil([&] { return Contains(ChatOutput(panel), L"说：再见"); }));
    std::ofstream(folder.Dir() / "testplugin.release").put('\n');
    EXPECT_EQ(frame.WaitExit(), 0u);
    const std::string trace = folder.Trace();
    EXPECT_EQ(trace.find("after shutdown"), std::string::npos) << trace.substr(trace.find("shutdown"));
}

TEST(TabletopEndToEnd, WrongPasswordEndsWithTheFatalBox) {
    PlayerFolder folder("password");
    LoopbackServer server{MatchScript{}};
    Frame frame(folder, server.Port(), u"wrong");
    ASSERT_TRUE(frame.Started());
    ASSERT_TRUE(Confirm(frame.Pid(), L"错误"));
    EXPECT_EQ(frame.WaitExit(), 0u);
    const auto seen = server.Service().Observed();
    EXPECT_EQ(seen.logins, 6);  // the sixth refusal brings the box; no seventh request
    EXPECT_EQ(seen.badProofs, 6);
    EXPECT_EQ(seen.logouts, 1);
    EXPECT_NE(folder.Trace().find("shutdown"), std::string::npos);
}

// The cipher key of the installation's lobby.cfg deciphers the password
// the lobby enciphered with it.
TEST(TabletopEndToEnd, PasswordDecipheredWithTheConfiguredKey) {
    PlayerFolder folder("cipherkey");
    fs::create_directories(folder.Dir() / "LobbyDate");
    std::ofstream(folder.Dir() / "LobbyDate" / "lobby.cfg") << "[Lobby]\nPortalId=2000\n[Cipher]\nKey=Other!23\n";
    LoopbackServer server{MatchScript{}};
    Frame frame(folder, server.Port(), u"secret", L"", MatchScript{}.me.id, {"Other!23"});
    ASSERT_TRUE(frame.Started());
    ASSERT_TRUE(wd::WaitUntil([&] { return server.Service().Observed().logins > 0; }));
    EXPECT_EQ(server.Service().Observed().badProofs, 0);
}

TEST(TabletopEndToEnd, MissingPlugInIsReportedAndTheFrameCloses) {
    PlayerFolder folder("noplugin");
    fs::remove(folder.Dir() / "GameLogicBRDLL.dll");
    LoopbackServer server{MatchScript{}};
    Frame frame(folder, server.Port());
    ASSERT_TRUE(frame.Started());
    ASSERT_TRUE(Confirm(frame.Pid(), L"Tabletop"));
    EXPECT_EQ(frame.WaitExit(), 0u);
}

TEST(TabletopEndToEnd, FailedInitShowsTheGraphicsBox) {
    PlayerFolder folder("initfail");
    WritePrivateProfileStringW(L"plugin", L"initfail", L"1", (folder.Dir() / "testplugin.ini").c_str());
    LoopbackServer server{MatchScript{}};
    Frame frame(folder, server.Port());
    ASSERT_TRUE(frame.Started());
    EXPECT_EQ(ConfirmBox(frame.Pid(), L"错误"), L"游戏初始化失败，显卡不支持或显卡驱动版本过低!");
    EXPECT_EQ(frame.WaitExit(), 0u);
    EXPECT_NE(folder.Log().find("游戏初始化失败"), std::string::npos);
}

}  // namespace

namespace {

TEST(TabletopEndToEnd, StartWhenFullSignsUpAndWithdrawsOnClose) {
    PlayerFolder folder("full");
    LoopbackServer server{MatchScript{}};
    Frame frame(folder, server.Port(), u"secret", L"/matchtype:1/signup:1");
    ASSERT_TRUE(frame.Started());
    HWND main = frame.Main();
    ASSERT_TRUE(main);
    ASSERT_TRUE(wd::WaitUntil([&] { return server.Service().Observed().prizeSent; }, 20000));
    HWND panel = Panel(main);
    EXPECT_TRUE(wd::WaitUntil([&] { return Contains(ChatOutput(panel), L"您已成功报名比赛！"); }));
    // The welcome came with the waiting room's data: the match definition adds none.
    EXPECT_FALSE(Contains(ChatOutput(panel), L"欢迎来到[周末牛牛锦标赛]比赛场"));
    ::PostMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(frame.WaitExit(), 0u);
    EXPECT_TRUE(wd::WaitUntil([&] { return server.Service().Observed().withdrawals == 1; }));
    EXPECT_EQ(server.Service().Observed().logouts, 1);
}

TEST(TabletopEndToEnd, FreeGameShowsHealth) {
    PlayerFolder folder("free");
    MatchScript script;
    script.matchMode = 0;
    script.matchName = u"欢乐自由赛";
    LoopbackServer server{script};
    Frame frame(folder, server.Port());
    ASSERT_TRUE(frame.Started());
    HWND main = frame.Main();
    ASSERT_TRUE(main);
    ASSERT_TRUE(wd::WaitUntil([&] { return server.Service().Observed().prizeSent; }, 20000));
    HWND panel = Panel(main);
    EXPECT_TRUE(wd::WaitUntil([&] { return Contains(ChatOutput(panel), L"欢迎来到自由赛[欢乐自由赛]"); }));
    EXPECT_TRUE(wd::WaitUntil([&] { return Contains(ChatOutput(panel), L"获得了第1名") ||
                                           Contains(ChatOutput(panel), L"奖励如下："); }));
    EXPECT_TRUE(wd::ShowsText(wd::Control(panel, 1039), L"当前血量:"));
    EXPECT_TRUE(wd::ShowsText(wd::Control(panel, 1042), L"血量出局"));
    ::PostMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(frame.WaitExit(), 0u);
}

}  // namespace

namespace {

// The saved start of the window in the game's configuration.
POINT SavedStart(const PlayerFolder& folder) {
    const std::wstring cfg = (folder.Dir() / "bullrush" / "bullrush.cfg").wstring();
    return {static_cast<LONG>(::GetPrivateProfileIntW(L"bullrush", L"LastStartX", -1, cfg.c_str())),
            static_cast<LONG>(::GetPrivateProfileIntW(L"bullrush", L"LastStartY", -1, cfg.c_str()))};
}

// Where the window opens: centred on the screen without a saved start;
// 30 px right of and below a saved start; centred along each edge that the
// saved start would put the client area past. Closing saves (0, 0).
TEST(TabletopEndToEnd, WindowOpensWhereTheSavedStartSays) {
    const int sw = ::GetSystemMetrics(SM_CXSCREEN), sh = ::GetSystemMetrics(SM_CYSCREEN);
    const struct Case {
        const char* what;
        int x, y;
    } cases[] = {
        {"no saved start", 0, 0},
        {"a saved start", 100, 50},
        {"past the right edge", sw - 80, 50},
        {"past the right and bottom edges", sw - 80, sh - 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayerFolder folder("place");
        const std::wstring cfg = (folder.Dir() / "bullrush" / "bullrush.cfg").wstring();
        ::WritePrivateProfileStringW(L"bullrush", L"LastStartX", std::to_wstring(c.x).c_str(), cfg.c_str());
        ::WritePrivateProfileStringW(L"bullrush", L"LastStartY", std::to_wstring(c.y).c_str(), cfg.c_str());
        LoopbackServer server{MatchScript{}};
        Frame frame(folder, server.Port());
        HWND main = frame.Main();
        ASSERT_TRUE(main);
        ASSERT_TRUE(wd::WaitUntil([&] { return ::IsWindowVisible(main) != FALSE; }));
        RECT r{};
        ::GetWindowRect(main, &r);
        const SIZE client = wd::ClientSize(main);
        POINT want{};
        if (c.x == 0 && c.y == 0) {
            want = {(sw - (r.right - r.left)) / 2, (sh - (r.bottom - r.top)) / 2};
        } else {
            want.x = sw - c.x < client.cx ? sw / 2 - client.cx / 2 : c.x + 30;
            want.y = sh - c.y < client.cy ? sh / 2 - client.cy / 2 : c.y + 30;
        }
        EXPECT_NEAR(r.left, want.x, 1);
        EXPECT_NEAR(r.top, want.y, 1);
        ::PostMessageW(main, WM_CLOSE, 0, 0);
        EXPECT_EQ(frame.WaitExit(), 0u);
        const POINT saved = SavedStart(folder);
        EXPECT_EQ(saved.x, 0);
        EXPECT_EQ(saved.y, 0);
    }
}

// A player's own settings file of the frame, put back as it was. Frames of
// other tests run beside this one as player 10001: a player of its own keeps
// them from opening maximised.
class UserSettingsFile {
public:
    explicit UserSettingsFile(std::int64_t uid) {
        wchar_t local[MAX_PATH] = {};
        ::SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, local);
        path_ = fs::path(local) / "QNTech" / "QNGame" / "Profile" / std::to_wstring(uid) / "bullrush" / "setting.ini";
        had_ = fs::exists(path_);
        if (had_) before_ = ReadFile(path_);
        fs::create_directories(path_.parent_path());
    }
    ~UserSettingsFile() {
        if (had_) std::ofstream(path_, std::ios::binary) << before_;
        else fs::remove(path_);
    }
    int Maximized() const { return static_cast<int>(::GetPrivateProfileIntW(L"Setting", L"Maximized", -1, path_.c_str())); }
    void SetMaximized(int value) const {
        ::WritePrivateProfileStringW(L"Setting", L"Maximized", std::to_wstring(value).c_str(), path_.c_str());
    }

private:
    fs::path path_;
    bool had_ = false;
    std::string before_;
};

// "Maximized" opens the window maximised; restoring and maximising it are
// written back with the next settings write (here a sound switch).
TEST(TabletopEndToEnd, MaximizedIsReadAndWrittenBack) {
    constexpr WPARAM kMusicSwitch = 161;
    MatchScript script;
    script.me.id = 10091;
    UserSettingsFile settings(script.me.id);
    settings.SetMaximized(1);
    PlayerFolder folder("maximized");
    LoopbackServer server{script};
    Frame frame(folder, server.Port(), u"secret", L"", script.me.id);
    HWND main = frame.Main();
    ASSERT_TRUE(main);
    EXPECT_TRUE(wd::WaitUntil([&] { return ::IsWindowVisible(main) && ::IsZoomed(main); }));
    const struct Step {
        WPARAM command;
        bool zoomed;
        int written;
    } steps[] = {{SC_RESTORE, false, 0}, {SC_MAXIMIZE, true, 1}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.written);
        ::PostMessageW(main, WM_SYSCOMMAND, step.command, 0);
        ASSERT_TRUE(wd::WaitUntil([&] { return (::IsZoomed(main) != FALSE) == step.zoomed; }));
        ::PostMessageW(main, WM_COMMAND, kMusicSwitch, 0);
        EXPECT_TRUE(wd::WaitUntil([&] { return settings.Maximized() == step.written; }));
    }
    ::PostMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(frame.WaitExit(), 0u);
}

}  // namespace
