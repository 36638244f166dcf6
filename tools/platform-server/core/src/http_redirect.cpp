/*
 * Turns a redirect sidecar into a 302 answer. HttpRedirectFile names the sidecar by appending
 * ".redirect" to the file's name; RedirectTarget takes its single line, fills a {gourl} slot from
 * the request's query and keeps the result only if it is a path of this server or an http address
 * on a loopback host; RedirectResponse then writes the whole response with that Location.
 */
#include "platform/http_redirect.h"

namespace platform {
namespace {

// Unlike the fault parser's trim, this also strips '\n', so a sidecar ending in a newline still
// counts as one line.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// A path of this server or an http address on a loopback host.
bool Sendable(std::string_view location) {
    if (location.empty() || location.size() > 2048) return false;
    for (char c : location)
        if (static_cast<unsigned char>(c) < 0x21 || c == 0x7F) return false;  // no blanks or line breaks
    // "/" or "/a/b" passes; "//host/x" is refused because a browser reads a leading "//" as
    // another host.
    if (location.front() == '/') return location.size() == 1 || location[1] != '/';
    if (!StartsWith(location, "http://")) return false;
    const std::string_view host = location.substr(7);
    return StartsWith(host, "127.") || StartsWith(host, "localhost:") || StartsWith(host, "localhost/");
}

}  // namespace

std::filesystem::path HttpRedirectFile(const std::filesystem::path& file) {
    std::filesystem::path sidecar = file;
    sidecar += ".redirect";
    return sidecar;
}

std::optional<std::string> RedirectTarget(std::string_view sidecar, std::string_view query) {
    std::string_view line = Trim(sidecar);
    // Only an inner line break is left after trimming, and it makes the sidecar unusable.
    if (line.find('\n') != std::string_view::npos) return std::nullopt;
    std::string location(line);
    constexpr std::string_view kSlot = "{gourl}";
    // Only the first {gourl} is filled; further slots stay as text and then fail nothing but the
    // checks below.
    if (const std::size_t at = location.find(kSlot); at != std::string::npos) {
        std::string_view gourl;
        for (std::size_t from = 0; from < query.size();) {
            const std::size_t amp = query.find('&', from);
            // "gourl=" counts only at the start of a query item and takes everything after it:
            // "a=1&gourl=/x?y=2&z" gives "/x?y=2&z"; with no such item the slot becomes empty.
            // Nothing is percent-decoded.
            if (StartsWith(query.substr(from), "gourl=")) {
                gourl = query.substr(from + 6);  // the rest: a jump address may hold its own query
                break;
            }
            from = amp == std::string_view::npos ? query.size() : amp + 1;
        }
        location.replace(at, kSlot.size(), gourl);
    }
    // The check runs after the substitution, so an address taken from the query must pass it too.
    if (!Sendable(location)) return std::nullopt;
    return location;
}

// The body is fixed, so Content-Length is always 6.
std::string RedirectResponse(std::string_view location) {
    const std::string body = "moved\n";
    std::string head = "HTTP/1.1 302 Found\r\n";
    head += "Location: " + std::string(location) + "\r\n";
    head += "Content-Type: text/plain; charset=utf-8\r\n";
    head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    return head + body;
}

}  // namespace platform
