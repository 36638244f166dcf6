// Time as the platform server sees it: a monotonic clock for timed replies
// and pushes, and the wall clock for plan start times and server times.
#pragma once

#include <cstdint>

namespace platform {

struct Clock {
    virtual ~Clock() = default;
    virtual std::int64_t NowMs() = 0;        // monotonic milliseconds
    virtual std::int64_t UnixSeconds() = 0;  // seconds since 1970
};

class SystemClock final : public Clock {
public:
    std::int64_t NowMs() override;
    std::int64_t UnixSeconds() override;
};

// Local time of a moment as the decimal number YYYYMMDDhhmmss.
std::int64_t LocalStamp(std::int64_t unixSeconds);

}  // namespace platform
