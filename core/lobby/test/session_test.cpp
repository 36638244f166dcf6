#include "lobby/session.h"

#include <gtest/gtest.h>

namespace lobby {
namespace {

using Step = SpeedTest::Step;

// Runs both lines with the given round trips (an empty list: the line
// cannot be connected; fewer than five: the next probe times out, which
// ends the test).
SpeedTest RunLines(const std::vector<double>& one, const std::vector<double>& two, Step* last,
                   std::vector<Step>* connects = nullptr) {
    SpeedTest t;
    Step s = t.Start();
    for (const auto* line : {&one, &two}) {
        if (s != Step::ConnectLine1 && s != Step::ConnectLine2) break;
        if (connects) connects->push_back(s);
        s = t.OnConnected(line->empty() ? 10061 : 0);
        if (line->empty()) continue;
        for (double ms : *line) {
            EXPECT_EQ(s, Step::SendProbe);
            s = t.OnAnswer(ms);
        }
        if (s == Step::SendProbe) s = t.OnTimeout();
    }
    *last = s;
    return t;
}

TEST(SpeedTest, TrimmedMeanAndChoice) {
    using C = std::vector<Step>;
    const C both{Step::ConnectLine1, Step::ConnectLine2}, first{Step::ConnectLine1};
    struct Case {
        std::vector<double> one, two;
        int choice;
        Step last;
        C connects;
    } cases[] = {
        {{10, 20, 30, 40, 1000}, {50, 50, 50, 50, 50}, 0, Step::Finished, both},
        {{50, 50, 50, 50, 50}, {10, 20, 30, 40, 1000}, 1, Step::Finished, both},
        {{30, 30, 30, 30, 30}, {30, 30, 30, 30, 30}, 0, Step::Finished, both},  // a tie keeps line 1
        {{}, {9, 9, 9, 9, 9}, 1, Step::Finished, both},                          // line 1 unreachable is never chosen
        {{}, {}, 0, Step::Unreachable, both},
        {{5, 5, 5, 5, 5}, {}, 0, Step::Unreachable, both},
        // A probe's time-out ends the whole test with the choice unchanged.
        {{5, 5}, {1, 1, 1, 1, 1}, 0, Step::Finished, first},  // line 1 went silent: line 2 is not measured
        {{9, 9, 9, 9, 9}, {1, 1}, 0, Step::Finished, both},   // line 2 went silent
    };
    for (const auto& c : cases) {
        Step last;
        std::vector<Step> connects;
        const SpeedTest t = RunLines(c.one, c.two, &last, &connects);
        EXPECT_EQ(last, c.last);
        EXPECT_EQ(t.choice(), c.choice);
        EXPECT_EQ(t.phase(), 0);
        EXPECT_EQ(connects, c.connects);
        EXPECT_EQ(t.decided(), c.last == Step::Finished && connects.size() == 2 && c.two.size() == 5);
    }
    Step last;
    const SpeedTest t = RunLines({10, 20, 30, 40, 1000}, {1, 1, 1, 1, 1}, &last);
    EXPECT_DOUBLE_EQ(t.line(0).mean, 30.0);
    EXPECT_DOUBLE_EQ(t.line(0).minimum, 10.0);
    EXPECT_DOUBLE_EQ(t.line(0).maximum, 1000.0);
}

// A time-out in phase 1 before any answer: no line 2, line 1 kept.
TEST(SpeedTest, FirstProbeTimeOutEndsTheTest) {
    SpeedTest t;
    t.Start();
    EXPECT_EQ(t.OnConnected(0), Step::SendProbe);
    EXPECT_EQ(t.OnTimeout(), Step::Finished);
    EXPECT_EQ(t.phase(), 0);
    EXPECT_EQ(t.choice(), 0);
    EXPECT_FALSE(t.decided());
    EXPECT_EQ(t.OnAnswer(5), Step::None);  // a late answer changes nothing
}

TEST(SpeedTest, EventsOutsideAPhaseAreIgnored) {
    SpeedTest t;
    EXPECT_EQ(t.OnAnswer(5), Step::None);
    EXPECT_EQ(t.OnTimeout(), Step::None);
    EXPECT_EQ(t.OnConnected(0), Step::None);
}

TEST(SpeedTest, RoundTrip) {
    EXPECT_DOUBLE_EQ(RoundTripMs(1000, 3000, 1000), 2000.0);
    EXPECT_DOUBLE_EQ(RoundTripMs(0, 0, 0), 0.0);
    EXPECT_GT(RoundTripMs(UINT64_MAX, 9, 10), 0.0);  // the counter went round
}

TEST(ConnectAttempts, SixthFailureGivesUpOnce) {
    ConnectAttempts a;
    int giveUps = 0;
    for (int i = 0; i < 6; ++i) {
        a.Begin();
        if (a.OnFailed() == ConnectAttempts::Failure::GiveUp) ++giveUps;
    }
    EXPECT_EQ(giveUps, 1);
    EXPECT_EQ(a.count(), 0);
}

TEST(ConnectAttempts, AfterAConnectionAFailureIsReportedNotRetried) {
    ConnectAttempts a;
    a.Begin();
    a.OnConnected();
    a.Begin();
    EXPECT_EQ(a.OnFailed(), ConnectAttempts::Failure::GiveUp);
}

// Each message comes from one connection only.
TEST(Connections, SenderOfEachMessage) {
    const std::pair<std::uint16_t, Connection> cases[] = {
        {1140, Connection::Wealth},  // the table list of a match's own server
        {1149, Connection::Match},   // the return right
        {260, Connection::Lobby},    // the login reply
        {1294, Connection::Lobby},   // a match start
        {2052, Connection::Lobby},   // the wallet
        {0, Connection::Lobby},
    };
    for (auto [id, connection] : cases) EXPECT_EQ(SenderOf(id), connection) << id;
    EXPECT_STREQ(ConnectionName(Connection::Match), "match");
}

}  // namespace
}  // namespace lobby
