/*
 * Parses an HTTP request head and maps its path onto files below a root. ParseHttpHead checks the
 * request line and fills an HttpRequest with the method, the raw target, the percent-decoded path
 * and the raw query. ResolveUnder then walks that decoded path segment by segment below the root,
 * ContentTypeFor picks a media type from the file's extension, and ResponseHead writes the status
 * line and headers of the answer.
 */
#include "platform/http_request.h"

#include <algorithm>
#include <cctype>

namespace platform {
namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Percent-decoding; none for a broken escape.
std::optional<std::string> PercentDecode(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        // An escape needs two hex digits after '%': "%41" gives 'A', while "%4" at the end or
        // "%zz" refuses the whole string. "%00" yields a NUL byte, which ResolveUnder refuses
        // later.
        const int hi = i + 1 < s.size() ? HexValue(s[i + 1]) : -1;
        const int lo = i + 2 < s.size() ? HexValue(s[i + 2]) : -1;
        if (hi < 0 || lo < 0) return std::nullopt;
        out += char(hi * 16 + lo);
        i += 2;
    }
    return out;
}

// A method is one or more uppercase ASCII letters only; "get" or "M-SEARCH" is refused.
bool IsToken(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

}  // namespace

HeadResult ParseHttpHead(std::string_view data, HttpRequest& out) {
    // The head, through its blank line, must fit in kMaxHttpHead bytes; without the blank line the
    // caller is asked for more data until the buffer reaches that limit.
    const std::size_t end = data.find("\r\n\r\n");
    if (end == std::string_view::npos) return data.size() >= kMaxHttpHead ? HeadResult::Bad : HeadResult::NeedMore;
    if (end + 4 > kMaxHttpHead) return HeadResult::Bad;

    // Only the request line is examined; header lines are neither parsed nor checked.
    const std::string_view line = data.substr(0, data.find("\r\n"));
    const std::size_t sp1 = line.find(' ');
    const std::size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
    // The line needs exactly two spaces, so a target that contains a raw blank is refused.
    if (sp2 == std::string_view::npos || line.find(' ', sp2 + 1) != std::string_view::npos) return HeadResult::Bad;
    const std::string_view method = line.substr(0, sp1);
    const std::string_view target = line.substr(sp1 + 1, sp2 - sp1 - 1);
    const std::string_view version = line.substr(sp2 + 1);
    if (!IsToken(method) || target.empty() || target.front() != '/') return HeadResult::Bad;
    if (version != "HTTP/1.0" && version != "HTTP/1.1") return HeadResult::Bad;

    // Only the path part is decoded; the query is kept as sent, so "%26" in it is not read as a
    // separator.
    const std::size_t q = target.find('?');
    const auto path = PercentDecode(target.substr(0, q));
    if (!path) return HeadResult::Bad;
    // Fields of out are written only once every check has passed, so a Bad or NeedMore result
    // leaves them as they were.
    out.method = std::string(method);
    out.target = std::string(target);
    out.path = *path;
    out.query = q == std::string_view::npos ? std::string() : std::string(target.substr(q + 1));
    return HeadResult::Ok;
}

std::optional<std::filesystem::path> ResolveUnder(const std::filesystem::path& root, std::string_view path) {
    if (path.empty() || path.front() != '/') return std::nullopt;
    // NUL, backslash and colon are refused so that no segment can hold another separator or a
    // drive name.
    if (path.find('\0') != std::string_view::npos || path.find('\\') != std::string_view::npos ||
        path.find(':') != std::string_view::npos)
        return std::nullopt;
    std::filesystem::path file = root;
    std::string_view rest = path.substr(1);
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string_view segment = rest.substr(0, slash);
        rest.remove_prefix(slash == std::string_view::npos ? rest.size() : slash + 1);
        // Empty and "." segments are skipped and ".." refuses the whole path instead of climbing:
        // "/a//./b" gives root/a/b, "/a/../b" gives none.
        if (segment.empty() || segment == ".") continue;
        if (segment == "..") return std::nullopt;
        // The segment's bytes are taken as UTF-8 when building the path.
        file /= std::filesystem::path(std::u8string(segment.begin(), segment.end()));
    }
    // A trailing slash names the directory's index page: "/" gives root/index.html.
    if (path.back() == '/') file /= "index.html";
    return file;
}

std::string_view ContentTypeFor(const std::filesystem::path& file) {
    std::string ext = file.extension().string();
    // The extension is compared in lowercase, so "PHOTO.JPG" gets image/jpeg.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    static const struct {
        const char* ext;
        const char* type;
    } types[] = {
        {".html", "text/html; charset=utf-8"}, {".htm", "text/html; charset=utf-8"},
        {".txt", "text/plain; charset=utf-8"}, {".css", "text/css"},
        {".js", "application/javascript"},     {".json", "application/json"},
        {".xml", "text/xml"},                  {".png", "image/png"},
        {".jpg", "image/jpeg"},                {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},                 {".bmp", "image/bmp"},
        {".ico", "image/x-icon"},
    };
    for (const auto& t : types)
        if (ext == t.ext) return t.type;
    // An unknown or missing extension is served as plain bytes.
    return "application/octet-stream";
}

std::string ResponseHead(int status, std::string_view contentType, std::size_t length) {
    // Any status not listed below, such as 302 or 503, gets the reason text "Error".
    const char* reason = "Error";
    switch (status) {
    case 200: reason = "OK"; break;
    case 400: reason = "Bad Request"; break;
    case 403: reason = "Forbidden"; break;
    case 404: reason = "Not Found"; break;
    case 405: reason = "Method Not Allowed"; break;
    case 500: reason = "Internal Server Error"; break;
    }
    std::string head = "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n";
    head += "Content-Type: " + std::string(contentType) + "\r\n";
    head += "Content-Length: " + std::to_string(length) + "\r\n";
    // Every answer closes the connection, so the body's end is also the connection's end.
    head += "Connection: close\r\n\r\n";
    return head;
}

}  // namespace platform
