/*
 * Checks the HTTP request-head parser, the mapping of request paths to files under a root, and the
 * response head and content types.
 */
#include "platform/http_request.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(HttpHead, RequestLines) {
    struct Case {
        std::string data;
        HeadResult result;
        const char* method;
        const char* path;
        const char* query;
    };
    const Case cases[] = {
        {"GET / HTTP/1.1\r\nHost: x\r\n\r\n", HeadResult::Ok, "GET", "/", ""},
        {"HEAD /a/b.png?x=1&y=%20 HTTP/1.0\r\n\r\n", HeadResult::Ok, "HEAD", "/a/b.png", "x=1&y=%20"},
        {"GET /%E7%89%9B.txt HTTP/1.1\r\n\r\n", HeadResult::Ok, "GET", "/\xE7\x89\x9B.txt", ""},
        {"GET / HTTP/1.1\r\nHost: x\r\n", HeadResult::NeedMore, nullptr, nullptr, nullptr},
        {"", HeadResult::NeedMore, nullptr, nullptr, nullptr},
        {"GET /%zz HTTP/1.1\r\n\r\n", HeadResult::Bad, nullptr, nullptr, nullptr},
        {"GET /%4 HTTP/1.1\r\n\r\n", HeadResult::Bad, nullptr, nullptr, nullptr},
        {"GET x HTTP/1.1\r\n\r\n", HeadResult::Bad, nullptr, nullptr, nullptr},
        {"get / HTTP/1.1\r\n\r\n", HeadResult::Bad, nullptr, nullptr, nullptr},
        {"GET / HTTP/2\r\n\r\n", HeadResult::Bad, nullptr, nullptr, nullptr},
        {"GET  / HTTP/1.1\r\n\r\n", HeadResult::Bad, nullptr, nullptr, nullptr},
        {"GET / HTTP/1.1 x\r\n\r\n", HeadResult::Bad, nullptr, nullptr, nullptr},
        {std::string(kMaxHttpHead, 'a'), HeadResult::Bad, nullptr, nullptr, nullptr},
    };
    // A head is complete only at its blank line, otherwise the result is NeedMore. The path is
    // percent-decoded and the query kept raw. The method's case, single spaces, an HTTP/1.0 or 1.1
    // version and valid escapes are required, and kMaxHttpHead bytes without an end are Bad.
    for (const auto& c : cases) {
        HttpRequest r;
        EXPECT_EQ(ParseHttpHead(c.data, r), c.result) << c.data.substr(0, 40);
        if (c.result != HeadResult::Ok) continue;
        EXPECT_EQ(r.method, c.method);
        EXPECT_EQ(r.path, c.path);
        EXPECT_EQ(r.query, c.query);
    }
}

TEST(HttpPath, StaysInsideTheRoot) {
    const std::filesystem::path root = "root";
    struct Case {
        const char* path;
        const char* file;  // relative to root; null: refused
    };
    const Case cases[] = {
        {"/", "index.html"},
        {"/a/b.png", "a/b.png"},
        {"/a//./b.png", "a/b.png"},
        {"/dir/", "dir/index.html"},
        {"/../secret", nullptr},
        {"/a/../../secret", nullptr},
        {"/a/..", nullptr},
        {"/a\\b", nullptr},
        {"/C:/windows", nullptr},
        {"relative", nullptr},
        {"", nullptr},
    };
    // A path ending in a slash gets index.html, and ./ or empty segments collapse. Any .. is
    // refused, even one that would only reach the root, as are backslashes, drive letters,
    // relative paths and empty paths.
    for (const auto& c : cases) {
        const auto file = ResolveUnder(root, c.path);
        if (!c.file) {
            EXPECT_FALSE(file) << c.path;
            continue;
        }
        ASSERT_TRUE(file) << c.path;
        // Both sides are normalised, so separators and dot segments do not affect the comparison.
        EXPECT_EQ(file->lexically_normal(), (root / c.file).lexically_normal()) << c.path;
    }
    // The length argument keeps the embedded NUL, where a plain C string would end.
    EXPECT_FALSE(ResolveUnder(root, std::string("/a\0b", 4)));
}

TEST(HttpResponse, HeadAndTypes) {
    EXPECT_EQ(ResponseHead(404, "text/plain", 9),
              "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\nContent-Length: 9\r\nConnection: close\r\n\r\n");
    // Extensions match regardless of case; unknown or missing extensions give
    // application/octet-stream.
    EXPECT_EQ(ContentTypeFor("x/Y.PNG"), "image/png");
    EXPECT_EQ(ContentTypeFor("index.html"), "text/html; charset=utf-8");
    EXPECT_EQ(ContentTypeFor("update.bin"), "application/octet-stream");
    EXPECT_EQ(ContentTypeFor("noext"), "application/octet-stream");
}
