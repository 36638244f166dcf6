// The platform server's time moved on by a test: a push or time-out that
// waits for minutes comes at once. Portable: the platform server's native
// tests use it too.
#pragma once

#include "platform/clock.h"

#include <atomic>
#include <cstdint>

namespace testkit {

class SteppedClock final : public platform::Clock {
public:
    // A clock that stands still between steps: its first milliseconds, and
    // its wall clock at 0 ms.
    struct Held {
        std::int64_t ms = 1000;
        std::int64_t unixAtZero = 1700000000;
    };

    // Runs with the system's time, plus the steps.
    SteppedClock() = default;
    explicit SteppedClock(Held start) : held_(true), unixAtZero_(start.unixAtZero), ms_(start.ms) {}

    std::int64_t NowMs() override { return (held_ ? 0 : system_.NowMs()) + ms_.load(); }
    std::int64_t UnixSeconds() override { return (held_ ? unixAtZero_ : system_.UnixSeconds()) + ms_.load() / 1000; }
    void Advance(std::int64_t ms) { ms_ += ms; }

private:
    platform::SystemClock system_;
    bool held_ = false;
    std::int64_t unixAtZero_ = 0;
    std::atomic<std::int64_t> ms_{0};
};

}  // namespace testkit
