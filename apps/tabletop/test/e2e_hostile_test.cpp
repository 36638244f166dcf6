// Tabletop.exe against a hostile match server: once the frame is logged in,
// the server sends every message id the frame and its plug-in dispatch with
// fields of random types and values, frames that fail to parse and a flood
// of speed probes; the session goes on (the next heartbeat arrives), then a
// length word above the client library's maximum ends the connection, which
// the frame reports and makes again. HOSTILE_SEED replays another seed;
// HOSTILE_SHOTS pauses for a picture.
#include "frame_e2e.h"

#include "platform/hostile.h"
#include "testkit/hostile.h"
#include "testkit/local_platform.h"
#include "text/ansi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

using namespace frame_e2e;
using testkit::frame_panel::ChatOutput;
using testkit::frame_panel::Contains;
using testkit::frame_panel::Panel;
using testkit::hostile::Answers;
using testkit::hostile::Seed;

constexpr DWORD kBurstBound = 90000;      // about a thousand frames under Wine
constexpr DWORD kHeartbeatBound = 20000;  // the frame beats every 5 s

// The captions of the frame's shown top-level windows other than its main window.
std::vector<std::wstring> Boxes(DWORD pid, HWND main) {
    struct Search {
        DWORD pid;
        HWND main;
        std::vector<std::wstring> found;
    } s{pid, main, {}};
    ::EnumWindows([](HWND w, LPARAM p) -> BOOL {
        auto* s = reinterpret_cast<Search*>(p);
        DWORD owner = 0;
        ::GetWindowThreadProcessId(w, &owner);
        if (owner == s->pid && w != s->main && ::IsWindowVisible(w)) s->found.push_back(wd::Text(w));
        return TRUE;
    }, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

// The frame's log says a message told it to close (a match start without
// the right to play, a withdrawal taken).
bool ToldToClose(const std::string& frameLog) {
    return frameLog.find("关闭客户端") != std::string::npos || frameLog.find("退赛成功") != std::string::npos;
}

// A player's folder and the frame against a hostile match service, which
// holds its first round: the player sits at the table while the peer sends.
struct HostileTable {
    HostileTable(const std::string& name, platform::HostileSettings hostility)
        : folder(name), server(Held(), log) {
        server.SetHostile(std::move(hostility), log);
        if (server.Start("127.0.0.1", 0, &error)) frame = std::make_unique<Frame>(folder, server.Port());
    }
    static MatchScript Held() {
        MatchScript script;
        script.holdBeforeRound = 1;
        return script;
    }
    // The frame's main window once it shows; null when the server or the frame did not start.
    HWND Main() { return frame && frame->Started() ? frame->Main() : nullptr; }

    PlayerFolder folder;
    testkit::LockedLog log;
    platform::MatchServer server;
    std::string error;
    std::unique_ptr<Frame> frame;
};

}  // namespace

TEST(TabletopHostile, BadMessagesAreDroppedAndAnOverlongFrameIsALostConnection) {
    platform::HostileSettings hostility;
    hostility.seed = Seed();
    hostility.heartbeatWaitMs = kHeartbeatBound;
    hostility.values = {10001, 7001, 88};
    hostility.ending = platform::HostileEnding::Overlong;
    HostileTable table("hostile", hostility);
    HWND main = table.Main();
    ASSERT_TRUE(main) << table.error;
    PlayerFolder& folder = table.folder;
    testkit::LockedLog& log = table.log;
    Frame& frame = *table.frame;

    ASSERT_TRUE(wd::WaitUntil([&] { return log.Has("burst sent") || log.Has("the connection went"); }, kBurstBound))
        << log.All();
    // A random message may be a valid match start without the right to play:
    // the frame then closes as it is told, and the session is over.
    if (!log.Has("burst sent") && ToldToClose(folder.Log()))
        GTEST_SKIP() << "seed " << hostility.seed << ": a message told the frame to close";
    ASSERT_TRUE(wd::WaitUntil([&] { return log.Has("heartbeat after the burst"); }, kHeartbeatBound + 5000))
        << log.All();
    EXPECT_FALSE(log.Has("the connection went")) << log.All();
    EXPECT_EQ(frame.WaitExit(0), STILL_ACTIVE);
    EXPECT_TRUE(Answers(main));

    // The over-long length word: the frame's library closes the connection;
    // the frame says so in the chat pane and connects again.
    ASSERT_TRUE(wd::WaitUntil([&] { return log.Has("sent the ending: overlong"); }, 20000));
    ASSERT_TRUE(wd::WaitUntil([&] { return log.Has("the connection closed"); }, 20000)) << log.All();
    // What the player then reads: the lost connection in the chat pane,
    // unless a message before it had the frame close (a match start
    // without the right to play, a withdrawal), as random ones may.
    HWND panel = Panel(main);
    ASSERT_TRUE(panel);
    std::wstring chat;
    const bool told = wd::WaitUntil([&] {
        chat = ChatOutput(panel);
        return Contains(chat, L"您已经断开连接!") || Contains(chat, L"您已经结束比赛，谢谢参与！");
    }, 20000);
    EXPECT_TRUE(told || (ToldToClose(folder.Log()) && !::IsWindowVisible(main)))
        << chat.size() << " units, ending: "
        << text::to_utf8(std::u16string(chat.end() - std::min<std::size_t>(chat.size(), 400), chat.end()));
    EXPECT_NE(folder.Log().find("数据包长度大于最大值, pack_len=262144, max_pack_len=262143"), std::string::npos);
    RECT place{};
    ::GetWindowRect(main, &place);
    std::printf("main window: exists %d, visible %d, iconic %d, at %ld,%ld-%ld,%ld\n", ::IsWindow(main),
                ::IsWindowVisible(main), ::IsIconic(main), place.left, place.top, place.right, place.bottom);
    testkit::PauseForShot("HOSTILE_SHOTS", "table");
    for (const auto& caption : Boxes(frame.Pid(), main))
        std::printf("box shown: %s\n", text::to_utf8(std::u16string(caption.begin(), caption.end())).c_str());
    EXPECT_EQ(frame.WaitExit(0), STILL_ACTIVE);
    EXPECT_TRUE(Answers(main));
}

// A frame cut off mid-way and never finished holds nothing up: the frame
// goes on beating on the same connection, and the player is told nothing.
TEST(TabletopHostile, ACutFrameLeavesTheSessionGoing) {
    HostileTable table("hostile-cut", testkit::hostile::CutFrame(kHeartbeatBound));
    HWND main = table.Main();
    ASSERT_TRUE(main) << table.error;
    testkit::LockedLog& log = table.log;
    Frame& frame = *table.frame;
    ASSERT_TRUE(wd::WaitUntil([&] { return log.Has("heartbeat after the cut frame"); }, kBurstBound)) << log.All();
    EXPECT_FALSE(log.Has("the connection closed")) << log.All();
    HWND panel = Panel(main);
    ASSERT_TRUE(panel);
    EXPECT_TRUE(::IsWindowVisible(main));
    EXPECT_FALSE(Contains(ChatOutput(panel), L"您已经断开连接!"));
    EXPECT_EQ(frame.WaitExit(0), STILL_ACTIVE);
    EXPECT_TRUE(Answers(main));
}
