/*
 * Checks how a redirect sidecar's text and the request query give a Location target, and the 302
 * response built for that target.
 */
#include "platform/http_redirect.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(HttpRedirect, Targets) {
    struct Case {
        const char* sidecar;
        const char* query;
        const char* target;  // null: refused
    } cases[] = {
        {"/web/right.html\r\n", "", "/web/right.html"},
        {"http://127.0.0.1:9180/a.html", "", "http://127.0.0.1:9180/a.html"},
        {"{gourl}", "userid=1&token=2&pwd=ab&flag=1&gourl=http://127.0.0.1:9180/web/add.html?addtype=3",
         "http://127.0.0.1:9180/web/add.html?addtype=3"},
        {"{gourl}", "flag=0&gourl=/web/home.html", "/web/home.html"},
        {"{gourl}", "flag=0", nullptr},                    // nothing asked for
        {"{gourl}", "gourl=http://example.com/", nullptr},  // not a loopback address
        {"{gourl}", "gourl=file:///c:/x.exe", nullptr},
        {"{gourl}", "gourl=//example.com/", nullptr},
        {"/a\r\n/b", "", nullptr},
        {"/a b", "", nullptr},
        {"", "", nullptr},
    };
    // A {gourl} sidecar takes the query's gourl value, which is accepted here as a loopback http
    // URL or a root path and refused as another host, a file: URL or a // path. A literal target
    // loses its trailing CRLF, and a line break, a space or an empty sidecar refuses it.
    for (const auto& c : cases) {
        const auto target = RedirectTarget(c.sidecar, c.query);
        if (!c.target) EXPECT_FALSE(target) << c.sidecar << " " << c.query;
        else EXPECT_EQ(target.value_or("(refused)"), c.target);
    }
}

TEST(HttpRedirect, Response) {
    const std::string r = RedirectResponse("/web/right.html");
    EXPECT_EQ(r.rfind("HTTP/1.1 302 Found\r\n", 0), 0u);
    EXPECT_NE(r.find("\r\nLocation: /web/right.html\r\n"), std::string::npos);
    // The body is the 6 bytes moved\n, so the last 10 characters are the header's closing CRLF
    // pair followed by the body.
    EXPECT_NE(r.find("\r\nContent-Length: 6\r\n"), std::string::npos);
    EXPECT_EQ(r.substr(r.size() - 10), "\r\n\r\nmoved\n");
}

}  // namespace
}  // namespace platform
