// The request side of the loopback web server: reading a request head,
// confining a request path to the served folder, and the response head.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

constexpr std::size_t kMaxHttpHead = 16 * 1024;

struct HttpRequest {
    std::string method;  // "GET", "HEAD", ...
    std::string target;  // as sent: path and query
    std::string path;    // the target's path, percent-decoded (UTF-8)
    std::string query;   // after '?', as sent
};

enum class HeadResult { NeedMore, Ok, Bad };

// Reads the request line of a head that ends with an empty line. NeedMore
// while the empty line has not arrived (and fewer than kMaxHttpHead bytes
// have); Bad for anything else that is not "METHOD /target HTTP/1.x".
HeadResult ParseHttpHead(std::string_view data, HttpRequest& out);

// The file a decoded request path names inside `root`, or none when the
// path tries to leave it (a ".." segment, a drive, a backslash, a zero byte)
// or is not absolute. A path ending in '/' names its "index.html".
std::optional<std::filesystem::path> ResolveUnder(const std::filesystem::path& root, std::string_view path);

std::string_view ContentTypeFor(const std::filesystem::path& file);

// "HTTP/1.1 <status> <reason>" with Content-Type, Content-Length and
// Connection: close, ending in the empty line.
std::string ResponseHead(int status, std::string_view contentType, std::size_t length);

}  // namespace platform
