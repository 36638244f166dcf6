#include "platform/http_fault.h"

#include <charconv>

namespace platform {
namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

std::optional<int> Number(std::string_view s, int low, int high) {
    int n = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    if (ec != std::errc() || end != s.data() + s.size() || n < low || n > high) return std::nullopt;
    return n;
}

// A path of this server or an http address, printable, no blanks.
bool PlainLocation(std::string_view v) {
    if (v.empty() || v.size() > 1024 || (v.front() != '/' && v.rfind("http://", 0) != 0)) return false;
    for (const char c : v)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) return false;
    return true;
}

}  // namespace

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
        if (key == "status" && (n = Number(value, 100, 599))) fault.status = *n;
        else if (key == "delay" && (n = Number(value, 0, kMaxHttpFaultDelayMs))) fault.delayMs = *n;
        else if (key == "location" && PlainLocation(value)) fault.location = std::string(value);
        else return std::nullopt;
    }
    if (fault.location.empty()) return fault;
    if (fault.status == 0) fault.status = 302;
    const int s = fault.status;
    if (s != 301 && s != 302 && s != 303 && s != 307 && s != 308) return std::nullopt;
    return fault;
}

std::string WithLocation(std::string_view head, std::string_view location) {
    // Before the blank line that ends the head.
    std::string out(head.substr(0, head.size() >= 2 ? head.size() - 2 : 0));
    out += "Location: " + std::string(location) + "\r\n\r\n";
    return out;
}

}  // namespace platform
