// Tabletop.exe end to end under Wine: a player's folder with the frame, its
// libraries, its configuration and the test plug-in; the match service on a
// loopback port plays a whole match; the frame is started with the lobby's
// command line and driven through the window driver.
#include "frame_e2e.h"

#include <gtest/gtest.h>

#include <commctrl.h>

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

// The plug-in asks to end the game and its loop goes on a while (here
// until the test has seen the chat line): the messages that arrive
// meanwhile (a chat line the player sends then) reach the frame alone, no
// longer the plug-in.
TEST(TabletopEndToEnd, NothingReachesThePlugInAfterItsExitRequest) {
    PlayerFolder folder("exit");
    const std::wstring ini = (folder.Dir() / "testplugin.ini").wstring();
    WritePrivateProfileStringW(L"plugin", L"linger", L"60000", ini.c_str());
    WritePrivateProfileStringW(L"plugin", L"lingeruntil", L"linger-ends", ini.c_str());
    LoopbackServer server{MatchScript{}};
    Frame frame(folder, server.Port());
    HWND main = frame.Main();
    ASSERT_TRUE(main);
    ASSERT_TRUE(wd::WaitUntil([&] { return server.Service().Observed().bets > 0; }, 20000));
    HWND panel = Panel(main);
    ::PostMessageW(main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(wd::WaitUntil([&] { return folder.Trace().find("shutdown") != std::string::npos; }));
    SendChat(panel, L"再见");
    EXPECT_TRUE(wd::WaitUntil([&] { return Contains(ChatOutput(panel), L"说：再见"); }))
        << "the chat line sent while the plug-in's loop went on";
    std::ofstream(folder.Dir() / "linger-ends") << "";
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
