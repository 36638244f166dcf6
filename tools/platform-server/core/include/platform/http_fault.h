// Injected answers of the loopback web server: a file "NAME.fault" beside a
// served file NAME makes every request for NAME answer as it says, whether
// NAME exists or not. Lines "key = value", "#" comments:
//   status = 500     answer with this status (100..599) and a short body
//   delay = 2000     wait this many milliseconds first (at most 60000)
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace platform {

inline constexpr int kMaxHttpFaultDelayMs = 60000;

struct HttpFault {
    int status = 0;   // 0: serve the file as usual
    int delayMs = 0;
};

// The sidecar's name for a served file.
std::filesystem::path HttpFaultFile(const std::filesystem::path& file);
// Reads a sidecar's text; none when a line is not understood.
std::optional<HttpFault> ParseHttpFault(std::string_view text);

}  // namespace platform
