// Log lines on the standard output, each behind the local time, UTF-8.
#pragma once

#include "platform/platform.h"

#include <mutex>

namespace platform {

class ConsoleLog final : public LogSink {
public:
    ConsoleLog();
    void Line(const std::string& text) override;
    // A line without the time (the addresses, "ready").
    void Plain(const std::string& text);

private:
    std::mutex mutex_;
};

}  // namespace platform
