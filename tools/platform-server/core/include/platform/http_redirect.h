// Redirects of the loopback web server: a file "NAME.redirect" beside a
// served file NAME makes every request for NAME answer "302 Found" with the
// address its one line gives. "{gourl}" in that line stands for the
// request's gourl query value (everything after "gourl=", as a jump page
// reads it), so a jump page can lead to the page it is asked for. Only
// paths of this server ("/...") and loopback http addresses are sent. A
// fault file beside NAME acts first (its delay, or its status instead).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The sidecar's name for a served file.
std::filesystem::path HttpRedirectFile(const std::filesystem::path& file);

// The address a request with `query` is sent to; none when the sidecar's
// text or the address it makes is not one this server sends.
std::optional<std::string> RedirectTarget(std::string_view sidecar, std::string_view query);

// A whole "302 Found" answer to `location`, with a short body.
std::string RedirectResponse(std::string_view location);

}  // namespace platform
