// The HTTP client against a small server of the test's own on the loopback
// address.
#include "afx/http.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <winhttp.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Answers each connection by the path of its request line:
//   /ok       200 "hello"        /missing  404
//   /big      200 with 64 KiB    /moved    302 to /ok
//   /silent   no answer until the server stops
class LoopbackServer {
public:
    LoopbackServer() {
        WSADATA data;
        ::WSAStartup(MAKEWORD(2, 2), &data);
        listener_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        int length = sizeof(address);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        ::listen(listener_, 8);
        stop_ = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        thread_ = std::thread([this] { Serve(); });
    }
    ~LoopbackServer() {
        ::SetEvent(stop_);
        ::closesocket(listener_);
        thread_.join();
        for (auto& t : workers_) t.join();
        ::CloseHandle(stop_);
        ::WSACleanup();
    }
    std::wstring Url(const wchar_t* path) const { return L"http://127.0.0.1:" + std::to_wstring(port_) + path; }
    unsigned short Port() const { return port_; }
    static const std::string& BigBody() {
        static const std::string body = [] {
            std::string b(64 * 1024, 'x');
            for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<char>('a' + i % 26);
            return b;
        }();
        return body;
    }

private:
    void Serve() {
        for (;;) {
            SOCKET client = ::accept(listener_, nullptr, nullptr);
            if (client == INVALID_SOCKET) return;  // the listener was closed
            workers_.emplace_back([this, client] { Answer(client); });
        }
    }
    void Answer(SOCKET client) {
        std::string request;
        char buffer[1024];
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 16384) {
            const int got = ::recv(client, buffer, sizeof(buffer), 0);
            if (got <= 0) break;
            request.append(buffer, static_cast<size_t>(got));
        }
        std::istringstream line(request);
        std::string method, path;
        line >> method >> path;
        std::string reply;
        if (path == "/ok") {
            reply = Response("200 OK", "hello");
        } else if (path == "/big") {
            reply = Response("200 OK", BigBody());
        } else if (path == "/moved") {
            reply = "HTTP/1.1 302 Found\r\nLocation: /ok\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        } else if (path == "/silent") {
            ::WaitForSingleObject(stop_, 20000);
        } else {
            reply = Response("404 Not Found", "none");
        }
        if (!reply.empty()) ::send(client, reply.data(), static_cast<int>(reply.size()), 0);
        ::shutdown(client, SD_SEND);
        ::closesocket(client);
    }
    static std::string Response(const char* status, const std::string& body) {
        return std::string("HTTP/1.1 ") + status + "\r\nContent-Length: " + std::to_string(body.size()) +
               "\r\nConnection: close\r\n\r\n" + body;
    }

    SOCKET listener_;
    unsigned short port_ = 0;
    HANDLE stop_;
    std::thread thread_;
    std::vector<std::thread> workers_;
};

std::string ReadFile(const std::wstring& path) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::wstring TempFile(const wchar_t* name) {
    wchar_t folder[MAX_PATH];
    ::GetTempPathW(MAX_PATH, folder);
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
    const Case cases[] = {
        {L"http://example.test/pics/a.png", true, L"example.test", 80, L"/pics/a.png", L""},
        {L"http://example.test:8080/a.png?v=2", true, L"example.test", 8080, L"/a.png", L"?v=2"},
        {L"https://secure.test", true, L"secure.test", 443, L"/", L""},
        {L"ftp://example.test/a", false, L"", 0, L"", L""},
        {L"a.png", false, L"", 0, L"", L""},
        {L"", false, L"", 0, L"", L""},
    };
    for (const Case& c : cases) {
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
    EXPECT_EQ(afx::HttpGet(server.Url(L"/ok?x=1")).path, L"/ok");
}

TEST(Http, FailuresAreReportedNotHidden) {
    LoopbackServer server;
    afx::HttpOptions quick;
    quick.timeoutMs = 300;
    const afx::HttpResponse silent = afx::HttpGet(server.Url(L"/silent"), quick);
    EXPECT_EQ(silent.error, static_cast<DWORD>(ERROR_WINHTTP_TIMEOUT));
    EXPECT_EQ(silent.status, 0);

    afx::HttpOptions small;
    small.maxBodyBytes = 1000;
    const afx::HttpResponse big = afx::HttpGet(server.Url(L"/big"), small);
    EXPECT_FALSE(big.ok());
    EXPECT_TRUE(big.body.empty());

    EXPECT_EQ(afx::HttpGet(L"ftp://127.0.0.1/x").error, static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    // A port nobody listens on: the server's own port once it is gone.
    unsigned short closedPort;
    {
        LoopbackServer gone;
        closedPort = gone.Port();
    }
    const afx::HttpResponse refused = afx::HttpGet(L"http://127.0.0.1:" + std::to_wstring(closedPort) + L"/ok", quick);
    EXPECT_FALSE(refused.ok());
}

TEST(Http, BodyToFileOnlyOnSuccess) {
    LoopbackServer server;
    const std::wstring file = TempFile(L"body.bin");
    {
        std::ofstream(std::filesystem::path(file), std::ios::binary) << "old";
    }
    // 404 and a time-out leave the old file as it was, and nothing beside it.
    EXPECT_EQ(afx::HttpGetToFile(server.Url(L"/missing"), file).status, 404);
    afx::HttpOptions quick;
    quick.timeoutMs = 300;
    EXPECT_FALSE(afx::HttpGetToFile(server.Url(L"/silent"), file, quick).ok());
    EXPECT_EQ(ReadFile(file), "old");
    EXPECT_EQ(::GetFileAttributesW((file + L".part").c_str()), INVALID_FILE_ATTRIBUTES);

    const afx::HttpResponse r = afx::HttpGetToFile(server.Url(L"/big"), file);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.status, 200);
    EXPECT_TRUE(r.body.empty());
    EXPECT_EQ(ReadFile(file), LoopbackServer::BigBody());

    // A body over the limit leaves no partial file.
    afx::HttpOptions small;
    small.maxBodyBytes = 1000;
    ::DeleteFileW(file.c_str());
    EXPECT_FALSE(afx::HttpGetToFile(server.Url(L"/big"), file, small).ok());
    EXPECT_EQ(::GetFileAttributesW(file.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(::GetFileAttributesW((file + L".part").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(afx::HttpGetToFile(server.Url(L"/ok"), L"").error, static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
