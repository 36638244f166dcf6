/*
 * Reads a fault sidecar, a small text of key=value lines kept next to a served file, into an
 * HttpFault holding a status to answer with and a delay in milliseconds. HttpFaultFile names the
 * sidecar, and ParseHttpFault turns its text into those settings or refuses the whole text on any
 * bad line.
 */
#include "platform/http_fault.h"

#include <charconv>

namespace platform {
namespace {

// Strips blanks, tabs and carriage returns but not line feeds, since ParseHttpFault splits on '\n'
// first; a CRLF line loses only its '\r'.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// The whole string must be a decimal int within [low, high]: with 100..599, "600", "", "4x" and
// "+404" all give none.
std::optional<int> Number(std::string_view s, int low, int high) {
    int n = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    if (ec != std::errc() || end != s.data() + s.size() || n < low || n > high) return std::nullopt;
    return n;
}

}  // namespace

// The suffix is appended to the full name, so "index.html" gives "index.html.fault" rather than
// replacing the extension.
std::filesystem::path HttpFaultFile(const std::filesystem::path& file) {
    std::filesystem::path sidecar = file;
    sidecar += ".fault";
    return sidecar;
}

std::optional<HttpFault> ParseHttpFault(std::string_view text) {
    HttpFault fault;
    while (!text.empty()) {
        const std::size_t eol = text.find('\n');
        const std::string_view line = Trim(text.substr(0, eol));
        text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
        if (line.empty() || line.front() == '#') continue;
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) return std::nullopt;
        const std::string_view key = Trim(line.substr(0, eq));
        const std::string_view value = Trim(line.substr(eq + 1));
        std::optional<int> n;
        // A repeated key overwrites the earlier value; an unknown key or an out-of-range value
        // refuses the whole text, so nothing is partly applied.
        if (key == "status" && (n = Number(value, 100, 599))) fault.status = *n;
        else if (key == "delay" && (n = Number(value, 0, kMaxHttpFaultDelayMs))) fault.delayMs = *n;
        else return std::nullopt;
    }
    // Empty or comment-only text gives the fault as HttpFault constructs it.
    return fault;
}

}  // namespace platform
