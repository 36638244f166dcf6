/*
 * Tests WaitForParent with a fake parent that answers from each case's table and records every
 * call as a word. Each case then asserts the exact call sequence. The cases cover waiting on the
 * handle and polling the exit code with 100 ms sleeps when the wait fails or only query rights
 * open. They also cover a single 1000 ms pause when nothing opens, and closing without waiting
 * when the id does not belong to our parent.
 */
#include "lobby/restart_wait.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace lobby {
namespace {

// A parent process that answers from the case's table and notes each call.
struct FakeParent final : IParentProcess {
    // Per-case answers: which open succeeds, whether the process started before us, and whether
    // Wait succeeds.
    bool waitOpens = false, queryOpens = false, ours = true, waitWorks = true;
    std::deque<std::optional<std::uint32_t>> codes;  // exit codes read in turn
    std::string calls;

    // Joins the call names with single spaces and no leading space, so the string compares
    // directly against the expected text.
    void Note(const std::string& call) { calls += (calls.empty() ? "" : " ") + call; }
    bool OpenToWait() override { Note("open-wait"); return waitOpens; }
    bool OpenToQuery() override { Note("open-query"); return queryOpens; }
    bool StartedBeforeUs() override { Note("ours?"); return ours; }
    bool Wait() override { Note("wait"); return waitWorks; }
    std::optional<std::uint32_t> ExitCode() override {
        Note("code");
        // Once the scripted codes run out, the fake answers nullopt, the same as an unreadable
        // exit code.
        if (codes.empty()) return std::nullopt;
        const auto code = codes.front();
        codes.pop_front();
        return code;
    }
    void Close() override { Note("close"); }
    void Sleep(unsigned ms) override { Note("sleep " + std::to_string(ms)); }
};

// In the polled rows, 259 is read again after a 100 ms sleep, and any other code ends the loop. A
// nullopt ends it at once without a sleep.
TEST(RestartWait, WaitsPollsOrPauses) {
    const struct {
        const char* what;
        bool waitOpens, queryOpens, ours, waitWorks;
        std::vector<std::optional<std::uint32_t>> codes;
        const char* calls;
    } cases[] = {
        {"waited on", true, true, true, true, {}, "open-wait ours? wait close"},
        {"the wait fails: polled", true, true, true, false, {259, 259, 0},
         "open-wait ours? wait code sleep 100 code sleep 100 code close"},
        {"query rights only: polled", false, true, true, true, {259, 1},
         "open-wait open-query ours? code sleep 100 code close"},
        {"query rights only, the code cannot be read", false, true, true, true, {std::nullopt},
         "open-wait open-query ours? code close"},
        {"cannot be opened at all", false, false, true, true, {}, "open-wait open-query sleep 1000"},
        {"a reused id is not waited for", true, true, false, true, {}, "open-wait ours? close"},
        {"a reused id is not polled", false, true, false, true, {259}, "open-wait open-query ours? close"},
    };
    for (const auto& c : cases) {
        FakeParent parent;
        parent.waitOpens = c.waitOpens;
        parent.queryOpens = c.queryOpens;
        parent.ours = c.ours;
        parent.waitWorks = c.waitWorks;
        parent.codes.assign(c.codes.begin(), c.codes.end());
        WaitForParent(parent);
        EXPECT_EQ(parent.calls, c.calls) << c.what;
    }
}

}  // namespace
}  // namespace lobby
