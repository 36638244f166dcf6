// lobby.exe against a hostile lobby server: once the player is logged in,
// the server sends every message id the lobby dispatches with fields of
// random types and values, frames that fail to parse and a flood of valid
// messages; the session goes on (the next heartbeat arrives), and then a
// frame the client library must refuse ends it as a lost connection, while
// half a frame never finished holds nothing up.
// HOSTILE_SEED replays another seed; HOSTILE_SHOTS pauses for a picture.
#include "lobby_install.h"

#include "platform/hostile.h"
#include "testkit/hostile.h"
#include "testkit/window_test.h"

#include <cstdio>

#include <gtest/gtest.h>

namespace {

using namespace lobbytest;
using testkit::hostile::Answers;
using testkit::hostile::Seed;

constexpr DWORD kBurstBound = 90000;      // a burst of about a thousand frames under Wine
constexpr DWORD kHeartbeatBound = 30000;  // the lobby beats every 10 s

// Closes the lobby's tip boxes one by one until one shows `text`; the texts
// of the boxes closed before it, or "(not shown)" at the end when it never came.
std::vector<std::wstring> TipsUntil(LobbyInstall& lobby, const std::wstring& text) {
    std::vector<std::wstring> before;
    for (int i = 0; i < 40; ++i) {
        const std::wstring tip = lobby.TakeTip();
        if (tip == text) return before;
        before.push_back(tip);
        if (tip == L"(no tip)") break;
    }
    before.push_back(L"(not shown)");
    return before;
}

// No tip box of the lobby shows.
bool NoTip(LobbyInstall& lobby) { return wd::FindWindowOf(lobby.pid(), {kTipTitle, L""}) == nullptr; }

}  // namespace

TEST(LobbyHostile, BadMessagesAreDroppedAndAnOverlongFrameEndsTheSession) {
    LobbyInstall lobby;
    ASSERT_TRUE(lobby.started()) << lobby.problems();
    platform::HostileSettings hostility;
    hostility.seed = Seed();
    hostility.heartbeatWaitMs = kHeartbeatBound;
    hostility.values = {10001};
    hostility.ending = platform::HostileEnding::Overlong;
    ASSERT_TRUE(lobby.server().SetHostile(platform::HostileRole::Lobby, hostility));
    HWND main = lobby.StartAndLogIn(L"test", L"test123", L"测试玩家");
    ASSERT_TRUE(main);

    ASSERT_TRUE(wd::WaitUntil([&] { return lobby.log.Has("burst sent"); }, kBurstBound)) << lobby.log.All();
    // The session stayed: the lobby's next heartbeat came on the same connection.
    ASSERT_TRUE(wd::WaitUntil([&] { return lobby.log.Has("heartbeat after the burst"); }, kHeartbeatBound + 5000))
        << lobby.log.All();
    EXPECT_FALSE(lobby.log.Has("the connection went")) << lobby.log.All();
    EXPECT_EQ(::WaitForSingleObject(lobby.process(), 0), WAIT_TIMEOUT);
    EXPECT_TRUE(Answers(main));

    // The length word above the library's maximum: the lobby closes the
    // connection and the player is told it was lost.
    ASSERT_TRUE(wd::WaitUntil([&] { return lobby.log.Has("sent the ending: overlong"); }, kBound));
    ASSERT_TRUE(wd::WaitUntil([&] { return lobby.log.Has("the connection closed"); }, kBound)) << lobby.log.All();
    testkit::PauseForShot("HOSTILE_SHOTS", "lobby");
    const auto before = TipsUntil(lobby, L"与服务器的连接中断");
    for (const auto& tip : before) std::printf("tip before: %s\n", text::to_utf8(std::u16string(tip.begin(), tip.end())).c_str());
    ASSERT_TRUE(before.empty() || before.back() != L"(not shown)");
    EXPECT_NE(lobby.Log().find("数据包长度大于最大值, pack_len=262144, max_pack_len=262143"), std::string::npos)
        << lobby.Log();
    // Logged out: the main window offers the login again, and the lobby runs on.
    EXPECT_TRUE(wd::WaitUntil([&] { return wd::IsSeen(wd::Control(main, kMainLogin)); }, kBound));
    EXPECT_EQ(::WaitForSingleObject(lobby.process(), 0), WAIT_TIMEOUT);
    EXPECT_TRUE(Answers(main));
}

// A frame cut off mid-way and never finished holds nothing up: the lobby
// goes on beating on the same connection, and the player is told nothing.
TEST(LobbyHostile, ACutFrameLeavesTheSessionGoing) {
    LobbyInstall lobby;
    ASSERT_TRUE(lobby.started()) << lobby.problems();
    ASSERT_TRUE(lobby.server().SetHostile(platform::HostileRole::Lobby, testkit::hostile::CutFrame(kHeartbeatBound)));
    HWND main = lobby.StartAndLogIn(L"test", L"test123", L"测试玩家");
    ASSERT_TRUE(main);
    ASSERT_TRUE(wd::WaitUntil([&] { return lobby.log.Has("heartbeat after the cut frame"); }, 2 * kHeartbeatBound + 5000))
        << lobby.log.All();
    EXPECT_FALSE(lobby.log.Has("the connection closed")) << lobby.log.All();
    EXPECT_TRUE(NoTip(lobby));
    EXPECT_TRUE(lobby.ShowsPlayer(L"测试玩家"));
    EXPECT_FALSE(wd::IsSeen(wd::Control(main, kMainLogin)));
    EXPECT_TRUE(Answers(main));
}
