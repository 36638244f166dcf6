// Granter.exe against a hostile wish server: once its start-up chain is
// logged in, the server sends every reply id the program routes with fields
// of random types and values, frames that fail to parse, a flood of
// messages routed nowhere and a length word above the client library's
// maximum. The transaction ends with a failure status, the program lives
// on, and its next login runs normally. HOSTILE_SEED replays another seed;
// HOSTILE_SHOTS pauses for a picture.
#include "granter_e2e_kit.h"

#include "platform/hostile.h"
#include "testkit/hostile.h"
#include "testkit/window_test.h"
#include "text/ansi.h"

#include <cstdio>
#include <cstdlib>

using namespace granter_e2e;
using testkit::hostile::Answers;
using testkit::hostile::Seed;

namespace {

// The program's log (ANSI code page) as UTF-8.
std::string Utf8(const std::string& ansi) { return text::to_utf8(text::from_ansi(ansi)); }

using GranterHostile = GranterFixture;

}  // namespace

// Frames that do not parse and replies routed nowhere leave the start-up
// chain's transaction running (the server holds its task list back); the
// random replies then end it (with the status of whatever ended it), and
// the next login meets a sound server.
TEST_F(GranterHostile, BrokenFramesAreDroppedARandomReplyEndsTheTransaction) {
    Server server("", "[wishuser third]\nfollow = 104\nsilent = 4097\n");
    platform::HostileSettings hostility;
    hostility.seed = Seed();
    hostility.afterMs = 0;  // into the chain's own requests
    hostility.values = {10003, 104, 205};
    hostility.brokenFirst = true;
    ASSERT_TRUE(server.SetHostile(hostility));
    Install install(server.WishPort());
    ASSERT_TRUE(lobby.LobbyLogin(server.LobbyPort(), u"third", u"test123"));
    ASSERT_TRUE(lobby.Launch(install.Exe(), WISH_LAUNCH_MARKER));
    ASSERT_TRUE(lobby.Dock());
    ASSERT_TRUE(lobby.SendHandshake());

    ASSERT_TRUE(WaitLog(install, "transaction ends, chain 1, status ", 60000)) << install.Log();
    ASSERT_TRUE(lobby.WaitFor([&] { return server.LogHas("the connection closed"); }, 20000)) << server.Log();
    const std::string log = install.Log(), served = server.Log();
    const std::size_t at = log.find("transaction ends, chain 1, status ");
    std::printf("%s\n", log.substr(at, log.find('\n', at) - at).c_str());
    EXPECT_EQ(log.find("transaction ends, chain 1, status 1"), std::string::npos) << log;
    // Everything before the random replies reached the program while its transaction ran.
    const int before = hostility.unparsable + hostility.flood;
    EXPECT_NE(served.find("random fields in"), std::string::npos) << served;
    const std::size_t went = served.find("the connection went before step ");
    if (went != std::string::npos)
        EXPECT_GT(std::atoi(served.c_str() + went + 32), before) << served.substr(went, 80);
    ASSERT_TRUE(lobby.WishWindow());
    EXPECT_TRUE(Answers(lobby.WishWindow()));

    // The next login (its chain is chain 1 again) runs, and the wishes come.
    ASSERT_TRUE(lobby.LobbyLogin(server.LobbyPort(), u"test", u"test123"));
    ASSERT_TRUE(lobby.SendHandshake());
    ASSERT_TRUE(lobby.WaitFor([&] { return CountIn(install.Log(), "transaction ends, chain 1, status 1") == 1; }, 30000))
        << install.Log() << server.Log();
    ASSERT_TRUE(lobby.WaitFor([&] { return lobby.CountOf(WISH_CD_WISH_ITEMS) > 0; }, 15000));
    EXPECT_EQ(LastWishes(lobby), (std::vector<std::uint32_t>{101, 103}));
    EXPECT_TRUE(lobby.SendArgs(WISH_CD_SHOW_AWARD));
    HWND wish = nullptr;
    ASSERT_TRUE(lobby.WaitFor([&] { return (wish = lobby.VisibleWishWindow(527, 527)) != nullptr; }, 5000));
    EXPECT_EQ(TextOf(::GetDlgItem(wish, 1192)), L"1");  // refreshes used
    testkit::PauseForShot("HOSTILE_SHOTS", "wish");
    EXPECT_TRUE(Answers(lobby.WishWindow()));
}

// A length word outside the client library's limits right after the login:
// the library closes the connection, and the transaction ends as a lost
// one. A frame cut off and never finished holds the transaction until its
// time-out. (The server holds its task list back, so that the transaction
// cannot end well before the peer's frame.)
TEST_F(GranterHostile, AFrameOutOfLimitsEndsTheTransaction) {
    struct Case {
        platform::HostileEnding ending;
        const char* status;
        const char* line;  // the library's log line
    };
    const Case cases[] = {
        {platform::HostileEnding::Overlong, "status 5", "数据包长度大于最大值, pack_len=262144, max_pack_len=262143"},
        {platform::HostileEnding::Short, "status 5", "数据包长度小于最小值, pack_len=15, min_pack_len=16"},
        {platform::HostileEnding::Cut, "status 3", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::HostileEndingName(c.ending));
        Server server("", "[wishuser third]\nfollow = 104\nsilent = 4097\n");
        platform::HostileSettings hostility;
        hostility.afterMs = 0;
        hostility.rounds = hostility.unparsable = hostility.flood = 0;
        hostility.ending = c.ending;
        ASSERT_TRUE(server.SetHostile(hostility));
        Install install(server.WishPort());
        FakeLobby one;
        ASSERT_TRUE(one.LobbyLogin(server.LobbyPort(), u"third", u"test123"));
        ASSERT_TRUE(one.Launch(install.Exe(), WISH_LAUNCH_MARKER));
        ASSERT_TRUE(one.Dock());
        ASSERT_TRUE(one.SendHandshake());
        const std::string end = std::string("transaction ends, chain 1, ") + c.status;
        EXPECT_TRUE(one.WaitFor([&] { return install.Log().find(end) != std::string::npos; }, 20000))
            << install.Log() << server.Log();
        EXPECT_NE(Utf8(install.Log()).find(c.line), std::string::npos) << Utf8(install.Log());
        EXPECT_TRUE(server.LogHas(std::string("sent the ending: ") + platform::HostileEndingName(c.ending)));
        EXPECT_EQ(one.CountOf(WISH_CD_WISH_ITEMS), 0u);
        EXPECT_TRUE(Answers(one.WishWindow()));
    }
}
