// Tabletop.exe end to end under Wine: a player's folder with the frame, its
// libraries, its configuration and the test plug-in; the match service on a
// loopback port plays a whole match; the frame is started with the lobby's
// command line and driven through the window driver.
#include "crypto/login_cipher.h"
#include "text/ansi.h"
#include "frame_panel.h"
#include "platform/match_service.h"
#include "platform/platform.h"
#include "match_server.h"
#include "testkit/child_process.h"
#include "testkit/window_test.h"
#include "windriver/windriver.h"

#include <gtest/gtest.h>
#include <winsock2.h>
#include <ws2tcpip.h>
#include <commctrl.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using platform::MatchScript;
using platform::MatchService;

fs::path BinDir() { return testkit::ModuleDir(); }

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The match service on a free loopback port, its lines kept quiet.
class LoopbackServer final : public platform::LogSink {
public:
    explicit LoopbackServer(MatchScript script) : server_(std::move(script), *this) {
        std::string error;
        started_ = server_.Start("127.0.0.1", 0, &error);
    }
    bool Started() const { return started_; }
    std::uint16_t Port() const { return server_.Port(); }
    MatchService& Service() { return server_.Service(); }
    void Line(const std::string&) override {}

private:
    platform::MatchServer server_;
    bool started_ = false;
};

// A player's folder: the frame, its libraries, the test plug-in and the
// game's configuration, made fresh for each test.
class PlayerFolder {
public:
    explicit PlayerFolder(const std::string& name) : dir_(BinDir() / ("tabletop-e2e-" + name)) {
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        const fs::path bin = BinDir();
        for (const char* f : {"Tabletop.exe", "chat.dll", "skin.dll", "log.dll", "zorvclt.dll", "zorv_mem.dll",
                              "veleng2d.dll"})
            fs::copy_file(bin / f, dir_ / f);
        fs::copy_file(bin / "test-plugin" / "GameLogicBRDLL.dll", dir_ / "GameLogicBRDLL.dll");
        const fs::path res = bin / "tabletop-resources";
        for (const auto& e : fs::recursive_directory_iterator(res)) {
            const fs::path to = dir_ / fs::relative(e.path(), res);
            if (e.is_directory()) fs::create_directories(to);
            else fs::copy_file(e.path(), to, fs::copy_options::overwrite_existing);
        }
        Setting("logwrite", "1");
    }
    const fs::path& Dir() const { return dir_; }
    void Setting(const char* key, const char* value) {
        WritePrivateProfileStringA("Setting", key, value, (dir_ / "bullrush" / "setting.ini").string().c_str());
    }
    std::string Trace() const { return ReadFile(dir_ / "testplugin.trace"); }
    // The frame's log (its lines in the ANSI code page) as UTF-8.
    std::string Log() const {
        std::string all;
        if (fs::exists(dir_ / "bullrush" / "tabletoplog"))
            for (const auto& e : fs::directory_iterator(dir_ / "bullrush" / "tabletoplog")) all += ReadFile(e.path());
        return text::to_utf8(text::from_ansi(all));
    }

private:
    fs::path dir_;
};

// The frame, started as the lobby starts it.
class Frame {
public:
    Frame(const PlayerFolder& folder, std::uint16_t port, const std::u16string& password = u"secret",
          const std::wstring& extra = L"")
        : process_(CommandLine(folder, port, password, extra), folder.Dir().wstring()) {}
    bool Started() const { return process_.Started(); }
    DWORD Pid() const { return process_.Pid(); }
    // The exit code, or STILL_ACTIVE when it did not end within the bound.
    DWORD WaitExit(DWORD boundMs = 15000) { return process_.ExitCode(boundMs); }
    HWND Main() { return wd::WaitForWindow(process_.Pid(), {}, 15000); }

private:
    static std::wstring CommandLine(const PlayerFolder& folder, std::uint16_t port, const std::u16string& password,
                                    const std::wstring& extra) {
        const std::u16string hex = *crypto::EncryptToHex(password);
        const std::int32_t ip = platform::AddressWord("127.0.0.1");
        return L"\"" + (folder.Dir() / "Tabletop.exe").wstring() + L"\" /uid:10001/pwd:" +
               std::wstring(hex.begin(), hex.end()) + L"/ip:" + std::to_wstring(ip) + L"/port:" + std::to_wstring(port) +
               L"/nettype:1/matchid:7001" + extra + L"/feetype:0/feecnt:0";
    }

    testkit::ChildProcess process_;
};

using frame_panel::ChatOutput;
using frame_panel::Contains;
using frame_panel::Panel;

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
    HWND pane = wd::Control(panel, 101);
    ASSERT_TRUE(pane);
    wd::SetText(wd::Control(pane, 3002), L"大家好");
    wd::Click(wd::Control(pane, 3000));
    EXPECT_TRUE(wd::WaitUntil([&] { return Contains(ChatOutput(panel), L"说：大家好"); }));
    wd::SetText(wd::Control(pane, 3002), L"再来一局");
    wd::Click(wd::Control(pane, 3000));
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

// Confirms a message box of the frame by its caption.
bool Confirm(DWORD pid, const wchar_t* caption) {
    HWND box = wd::WaitForWindow(pid, {caption, L""}, 20000);
    // The box is found once it has its caption: Enter until it has gone.
    return box && wd::WaitUntil([&] {
        wd::PressKey(box, VK_RETURN);
        return wd::WaitUntil([&] { return !::IsWindow(box); }, 500);
    }, 20000);
}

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
    WritePrivateProfileStringW(L"plugin", L"linger", L"3000", (folder.Dir() / "testplugin.ini").c_str());
    LoopbackServer server{MatchScript{}};
    Frame frame(folder, server.Port());
    ASSERT_TRUE(frame.Started());
    HWND main = frame.Main();
    ASSERT_TRUE(main);
    ASSERT_TRUE(wd::WaitUntil([&] { return server.Service().Observed().bets > 0; }, 20000));
    HWND panel = Panel(main);
    ASSERT_TRUE(panel);
    ::PostMessageW(main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(wd::WaitUntil([&] { return folder.Trace().find("shutdown") != std::string::npos; }));
    HWND pane = wd::Control(panel, 101);
    wd::SetText(wd::Control(pane, 3002), L"再见");
    wd::Click(wd::Control(pane, 3000));
    EXPECT_TRUE(wd::WaitUntil([&] { return Contains(ChatOutput(panel), L"说：再见"); }));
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
    ASSERT_TRUE(Confirm(frame.Pid(), L"错误"));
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
    EXPECT_EQ(wd::Text(wd::Control(panel, 1039)), L"当前血量:");
    EXPECT_EQ(wd::Text(wd::Control(panel, 1042)), L"血量出局");
    ::PostMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(frame.WaitExit(), 0u);
}

}  // namespace
