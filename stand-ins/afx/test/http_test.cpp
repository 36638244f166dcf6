// The HTTP client against a small server of the test's own on the loopback
// address.
#include "afx/http.h"

#include "testkit/loopback_http.h"

#include <winhttp.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Answers by the whole request target:
//   /ok       200 "hello"        /missing  404
//   /big      200 with 64 KiB    /moved    302 to /ok
//   /silent   no answer until the server stops
class LoopbackServer : public testkit::LoopbackHttpServer {
public:
    // Reply is called with each request target and picks the answer.
    LoopbackServer() : LoopbackHttpServer(&Reply) {}
    static const std::string& BigBody() {
        // Built once on first use. Letters cycle a to z, so any lost or shifted chunk changes the
        // compared string.
        static const std::string body = [] {
            std::string b(64 * 1024, 'x');
            for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<char>('a' + i % 26);
            return b;
        }();
        return body;
    }

private:
    // Matches on the whole target, query included, so "/ok?x=1" gets the 404.
    static testkit::HttpReply Reply(const std::string& target) {
        if (target == "/ok") return testkit::HttpReply::Ok("hello");
        if (target == "/big") return testkit::HttpReply::Ok(BigBody());
        if (target == "/moved") return testkit::HttpReply::Redirect("/ok");
        if (target == "/silent") return testkit::HttpReply::Hold();
        return testkit::HttpReply::NotFound();
    }
};

// A missing file reads as an empty string.
std::string ReadFile(const std::wstring& path) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::wstring TempFile(const wchar_t* name) {
    wchar_t folder[MAX_PATH];
    ::GetTempPathW(MAX_PATH, folder);
    // The process ID keeps runs in parallel processes from sharing a file.
    return std::wstring(folder) + L"afx_http_" + std::to_wstring(::GetCurrentProcessId()) + L"_" + name;
}

TEST(Http, SplitsAddresses) {
    struct Case {
        const wchar_t* url;
        bool ok;
        const wchar_t* host;
        unsigned short port;
        const wchar_t* path;
        const wchar_t* query;
    };
    // Ports default to 80 for http and 443 for https, an empty path becomes "/", and the query
    // keeps its leading '?'. Only the http and https schemes are accepted.
    const Case cases[] = {
        {L"http://example.test/pics/a.png", true, L"example.test", 80, L"/pics/a.png", L""},
        {L"http://example.test:8080/a.png?v=2", true, L"example.test", 8080, L"/a.png", L"?v=2"},
        {L"https://secure.test", true, L"secure.test", 443, L"/", L""},
        {L"ftp://example.test/a", false, L"", 0, L"", L""},
        {L"a.png", false, L"", 0, L"", L""},
        {L"", false, L"", 0, L"", L""},
    };
    for (const Case& c : cases) {
        // Several cases share a port, so the trace only narrows down the failure.
        SCOPED_TRACE(testing::Message() << c.port);
        afx::UrlParts parts;
        ASSERT_EQ(afx::SplitUrl(c.url, parts), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(parts.host, c.host);
        EXPECT_EQ(parts.port, c.port);
        EXPECT_EQ(parts.path, c.path);
        EXPECT_EQ(parts.query, c.query);
    }
}

TEST(Http, GetReportsStatusAndBody) {
    LoopbackServer server;
    struct Case {
        const wchar_t* path;
        int status;
        std::string body;
    };
    const Case cases[] = {
        {L"/ok", 200, "hello"},
        {L"/ok?x=1", 404, "none"},  // the server matches the whole target
        {L"/missing", 404, "none"},
        {L"/moved", 200, "hello"},
        {L"/big", 200, LoopbackServer::BigBody()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.status);
        const afx::HttpResponse r = afx::HttpGet(server.Url(c.path));
        ASSERT_TRUE(r.ok()) << r.error;
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.body, c.body);
    }
    // The response's path field holds the path without its query.
    EXPECT_EQ(afx::HttpGet(server.Url(L"/ok?x=1")).path, L"/ok");
}

TEST(Http, FailuresAreReportedNotHidden) {
    LoopbackServer server;
    afx::HttpOptions quick;
    // 300 ms lets the /silent request time out quickly; with no answer, the status stays 0.
    quick.timeoutMs = 300;
    const afx::HttpResponse silent = afx::HttpGet(server.Url(L"/silent"), quick);
    EXPECT_EQ(silent.error, static_cast<DWORD>(ERROR_WINHTTP_TIMEOUT));
    EXPECT_EQ(silent.status, 0);

    afx::HttpOptions small;
    // A limit below the 64 KiB body makes the request fail, with the partial body dropped.
    small.maxBodyBytes = 1000;
    const afx::HttpResponse big = afx::HttpGet(server.Url(L"/big"), small);
    EXPECT_FALSE(big.ok());
    EXPECT_TRUE(big.body.empty());

    // An unsupported scheme is refused with ERROR_INVALID_PARAMETER before anything is sent.
    EXPECT_EQ(afx::HttpGet(L"ftp://127.0.0.1/x").error, static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    // A port nobody listens on: the server's own port once it is gone.
    unsigned short closedPort;
    {
        LoopbackServer gone;
        // Destroying the server leaves its port closed, so the request is refused instead of
        // hanging.
        closedPort = gone.Port();
    }
    const afx::HttpResponse refused = afx::HttpGet(L"http://127.0.0.1:" + std::to_wstring(closedPort) + L"/ok", quick);
    EXPECT_FALSE(refused.ok());
}

TEST(Http, BodyToFileOnlyOnSuccess) {
    LoopbackServer server;
    const std::wstring file = TempFile(L"body.bin");
    {
        // An existing file shows that failed downloads leave it untouched.
        std::ofstream(std::filesystem::path(file), std::ios::binary) << "old";
    }
    // 404 and a time-out leave the old file as it was, and nothing beside it.
    EXPECT_EQ(afx::HttpGetToFile(server.Url(L"/missing"), file).status, 404);
    afx::HttpOptions quick;
    quick.timeoutMs = 300;
    EXPECT_FALSE(afx::HttpGetToFile(server.Url(L"/silent"), file, quick).ok());
    EXPECT_EQ(ReadFile(file), "old");
    // The file name with ".part" appended must not remain after a failure.
    EXPECT_EQ(::GetFileAttributesW((file + L".part").c_str()), INVALID_FILE_ATTRIBUTES);

    const afx::HttpResponse r = afx::HttpGetToFile(server.Url(L"/big"), file);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.status, 200);
    // When writing to a file, the body is not also kept in the response.
    EXPECT_TRUE(r.body.empty());
    EXPECT_EQ(ReadFile(file), LoopbackServer::BigBody());

    // A body over the limit leaves no partial file.
    afx::HttpOptions small;
    small.maxBodyBytes = 1000;
    ::DeleteFileW(file.c_str());
    EXPECT_FALSE(afx::HttpGetToFile(server.Url(L"/big"), file, small).ok());
    EXPECT_EQ(::GetFileAttributesW(file.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(::GetFileAttributesW((file + L".part").c_str()), INVALID_FILE_ATTRIBUTES);
    // An empty file path is refused with ERROR_INVALID_PARAMETER.
    EXPECT_EQ(afx::HttpGetToFile(server.Url(L"/ok"), L"").error, static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// A cancel set before the request, or while it waits for the answer: it
// fails as cancelled and leaves the file as it was.
TEST(Http, CancelledRequestsPutNoFileInPlace) {
    afx::HttpCancel cancel;
    testkit::LoopbackHttpServer server([&](const std::string&) {
        // The cancel is set while the request waits for its answer.
        cancel.Cancel();  // the answer comes after the cancel
        return testkit::HttpReply::Ok("picture");
    });
    afx::HttpOptions options;
    options.cancel = &cancel;
    const std::wstring file = TempFile(L"cancelled.bin");
    ::DeleteFileW(file.c_str());
    const afx::HttpResponse late = afx::HttpGetToFile(server.Url(L"/pic"), file, options);
    EXPECT_EQ(late.error, static_cast<DWORD>(ERROR_WINHTTP_OPERATION_CANCELLED));
    EXPECT_EQ(server.Requests(), 1);
    // The cancel is still set, so this request fails at once and never reaches the server.
    const afx::HttpResponse early = afx::HttpGetToFile(server.Url(L"/pic"), file, options);
    EXPECT_EQ(early.error, static_cast<DWORD>(ERROR_WINHTTP_OPERATION_CANCELLED));
    EXPECT_EQ(server.Requests(), 1);  // never sent
    EXPECT_EQ(::GetFileAttributesW(file.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(::GetFileAttributesW((file + L".part").c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
