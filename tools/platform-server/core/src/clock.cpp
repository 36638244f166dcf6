#include "platform/clock.h"

#include <chrono>
#include <ctime>

namespace platform {

std::int64_t SystemClock::NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::int64_t SystemClock::UnixSeconds() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

std::int64_t LocalStamp(std::int64_t unixSeconds) {
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm tm{};
#ifdef _WIN32
    if (localtime_s(&tm, &t) != 0) return 0;
#else
    if (!localtime_r(&t, &tm)) return 0;
#endif
    return (tm.tm_year + 1900) * 10000000000ll + (tm.tm_mon + 1) * 100000000ll + tm.tm_mday * 1000000ll +
           tm.tm_hour * 10000ll + tm.tm_min * 100ll + tm.tm_sec;
}

}  // namespace platform
