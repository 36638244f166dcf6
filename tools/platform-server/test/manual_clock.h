// A clock that moves only when a test moves it; the server's threads may
// read it meanwhile.
#pragma once

#include "platform/clock.h"

#include <atomic>
#include <cstdint>

namespace platform::testing {

class ManualClock final : public Clock {
public:
    std::int64_t NowMs() override { return ms; }
    std::int64_t UnixSeconds() override { return 1700000000 + ms / 1000; }
    std::atomic<std::int64_t> ms{1000};
};

}  // namespace platform::testing
