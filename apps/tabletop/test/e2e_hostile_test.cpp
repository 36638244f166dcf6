// Tabletop.exe against a hostile match server: once the frame is logged in,
// the server sends every message id the frame and its plug-in dispatch with
// fields of random types and values, frames that fail to parse and a flood
// of speed probes; the session goes on (the next heartbeat arrives), then a
// length word above the client library's maximum ends the connection, which
// the frame reports and makes again. HOSTILE_SEED replays another seed;
// HOSTILE_SHOTS pauses for a picture.
#include "frame_e2e.h"

#include "platform/hostile.h"
#include "testkit/local_platform.h"
#include "text/ansi.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>

namespace {

using namespace frame_e2e;
using testkit::frame_panel::ChatOutput;
using testkit::frame_panel::Contains;
using testkit::frame_panel::Panel;

constexpr DWORD kBurstBound = 90000;      // about a thousand frames under Wine
constexpr DWORD kHeartbeatBound = 20000;  // the frame beats every 5 s

std::uint64_t Seed() {
    const char* text = std::getenv("HOSTILE_SEED");
    const std::uint64_t seed = text ? std::strtoull(text, nullptr, 10) : 20261215;
    std::printf("hostile seed %llu\n", static_cast<unsigned long long>(seed));
    std::fflush(stdout);
    return seed;
}

bool Answers(HWND window) {
    DWORD_PTR result = 0;
    return ::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &result) != 0;
}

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

}  // namespace

TEST(TabletopHostile, BadMessagesAreDroppedAndAnOverlongFrameIsALostConnection) {
    PlayerFolder folder("hostile");
    MatchScript script;
    script.holdBeforeRound = 1;  // the player sits at the table while the peer sends
    testkit::LockedLog log;
    platform::MatchServer server(script, log);
    platform::HostileSettings hostility;
    hostility.seed = Seed();
    hostility.heartbeatWaitMs = kHeartbeatBound;
    hostility.values = {10001, 7001, 88};
    hostility.ending = platform::HostileEnding::Overlong;
    server.SetHostile(hostility, log);
    std::string error;
    ASSERT_TRUE(server.Start("127.0.0.1", 0, &error)) << error;
    Frame frame(folder, server.Port());
    ASSERT_TRUE(frame.Started());
    HWND main = frame.Main();
    ASSERT_TRUE(main);

    ASSERT_TRUE(wd::WaitUntil([&] { return log.Has("burst sent"); }, kBurstBound)) << log.All();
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
    const std::string frameLog = folder.Log();
    const bool closing = frameLog.find("关闭客户端") != std::string::npos || frameLog.find("退赛成功") != std::string::npos;
    EXPECT_TRUE(told || (closing && !::IsWindowVisible(main)))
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
