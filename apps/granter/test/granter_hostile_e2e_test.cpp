// Granter.exe against a hostile wish server: once its start-up chain is
// logged in, the server sends every reply id the program routes with fields
// of random types and values, frames that fail to parse, a flood of
// messages routed nowhere and a length word above the client library's
// maximum. The transaction ends with a failure status, the program lives
// on, and its next login runs normally. HOSTILE_SEED replays another seed;
// HOSTILE_SHOTS pauses for a picture.
#include "granter_e2e_kit.h"

#include "platform/hostile.h"
#include "testkit/window_test.h"

#include <cstdio>
#include <cstdlib>

using namespace granter_e2e;

namespace {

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

using GranterHostile = GranterFixture;

}  // namespace

TEST_F(GranterHostile, ABadServerEndsItsTransactionAndTheNextLoginRuns) {
    Server server;
    platform::HostileSettings hostility;
    hostility.seed = Seed();
    hostility.afterMs = 0;  // into the chain's own requests
    hostility.values = {10001, 101, 103, 202};
    hostility.ending = platform::HostileEnding::Overlong;
    ASSERT_TRUE(server.SetHostile(hostility));
    Install install(server.WishPort());
    StartDocked(server, install);

    // The peer's frames end the start-up chain's transaction, whatever ends it.
    ASSERT_TRUE(lobby.WaitFor([&] { return server.LogHas("hostile #"); }, 20000)) << server.Log();
    ASSERT_TRUE(WaitLog(install, "transaction ends, chain 1, status ", 60000)) << install.Log();
    ASSERT_TRUE(lobby.WaitFor([&] { return server.LogHas("the connection closed"); }, 20000)) << server.Log();
    const std::string log = install.Log();
    const std::size_t at = log.find("transaction ends, chain 1, status ");
    std::printf("%s\n", log.substr(at, log.find('\n', at) - at).c_str());
    EXPECT_EQ(log.find("transaction ends, chain 1, status 1"), std::string::npos) << log;
    ASSERT_TRUE(lobby.WishWindow());
    EXPECT_TRUE(Answers(lobby.WishWindow()));

    // The next login meets a sound server: its chain runs and the wishes come.
    ASSERT_TRUE(lobby.SendHandshake());
    ASSERT_TRUE(WaitLog(install, "transaction ends, chain 2, status 1", 30000)) << install.Log() << server.Log();
    ASSERT_TRUE(lobby.WaitFor([&] { return lobby.CountOf(WISH_CD_WISH_ITEMS) > 0; }, 15000));
    EXPECT_EQ(LastWishes(lobby), (std::vector<std::uint32_t>{101, 103}));
    EXPECT_TRUE(lobby.SendArgs(WISH_CD_SHOW_AWARD));
    HWND wish = nullptr;
    ASSERT_TRUE(lobby.WaitFor([&] { return (wish = lobby.VisibleWishWindow(527, 527)) != nullptr; }, 5000));
    EXPECT_EQ(TextOf(::GetDlgItem(wish, 1192)), L"1");  // refreshes used
    testkit::PauseForShot("HOSTILE_SHOTS", "wish");
    EXPECT_TRUE(Answers(lobby.WishWindow()));
}
