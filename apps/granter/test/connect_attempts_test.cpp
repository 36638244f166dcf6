// The connection attempts of a transaction: which connect results lead to
// another attempt, to the login or to the end.
#include "connect_attempts.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Next = ConnectAttempts::Next;
// Any non-zero connect result counts as a failure here; the cases only need it to differ from 0,
// which means connected.
constexpr int kRefused = 10061;

}  // namespace

// Each case feeds its results in order after First() and compares the whole sequence of answers,
// so the limit shows in the last one: six refusals each still give retry, and a seventh gives
// give_up.
TEST(ConnectAttempts, RetriesAtMostSixTimes) {
    const struct {
        const char* name;
        std::vector<int> results;
        std::vector<Next> next;
    } cases[] = {
        {"connected at once", {0}, {Next::login}},
        {"refused six times, connected the seventh",
         {kRefused, kRefused, kRefused, kRefused, kRefused, kRefused, 0},
         {Next::retry, Next::retry, Next::retry, Next::retry, Next::retry, Next::retry, Next::login}},
        {"refused seven times",
         {kRefused, kRefused, kRefused, kRefused, kRefused, kRefused, kRefused},
         {Next::retry, Next::retry, Next::retry, Next::retry, Next::retry, Next::retry, Next::give_up}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ConnectAttempts attempts;
        attempts.First();
        std::vector<Next> next;
        for (int result : c.results) next.push_back(attempts.OnResult(result));
        EXPECT_EQ(next, c.next);
    }
}

TEST(ConnectAttempts, EachTransactionCountsAfresh) {
    ConnectAttempts attempts;
    attempts.First();
    for (int i = 0; i < 3; ++i) attempts.OnResult(kRefused);
    EXPECT_EQ(attempts.OnResult(0), Next::login);
    // The next transaction has its six retries again.
    attempts.First();
    // First() must reset the count: had it kept the earlier three refusals, give_up would come at
    // the fourth refusal here instead of the seventh.
    for (int i = 0; i < ConnectAttempts::kRetries; ++i) EXPECT_EQ(attempts.OnResult(kRefused), Next::retry);
    EXPECT_EQ(attempts.OnResult(kRefused), Next::give_up);
}
