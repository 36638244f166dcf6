// A small web server of a test's own on 127.0.0.1 and a free port: one
// thread per connection, each answering one request from the test's handler
// and closing. Its destructor ends every connection at once, even one whose
// client stopped reading, so a test never waits on a peer.
#pragma once

#include <winsock2.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace testkit {

struct HttpReply {
    std::string status = "200 OK";
    std::string body;
    std::string headers;  // extra header lines, each ending in "\r\n"
    bool hold = false;    // no answer at all until the server stops

    static HttpReply Ok(std::string body);
    static HttpReply NotFound();  // 404 "none"
    static HttpReply Redirect(const std::string& location);
    static HttpReply Hold();
};

class LoopbackHttpServer {
public:
    // Called on a connection's thread with the request target ("/a?b=1").
    using Handler = std::function<HttpReply(const std::string& target)>;

    explicit LoopbackHttpServer(Handler handler);
    // Fixed bodies by whole target; anything else is 404.
    explicit LoopbackHttpServer(std::map<std::string, std::string> files);
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    unsigned short Port() const { return port_; }
    std::wstring Url(std::wstring_view target) const;
    std::wstring Url(std::string_view target) const;
    // Requests read so far.
    int Requests() const { return requests_; }

private:
    class Connection;
    void Accept();
    void Answer(SOCKET client);

    Handler handler_;
    SOCKET listener_ = INVALID_SOCKET;
    unsigned short port_ = 0;
    HANDLE stopped_ = nullptr;  // manual-reset: set when the server stops
    std::atomic<bool> stopping_{false};
    std::atomic<int> requests_{0};
    std::thread acceptor_;
    std::mutex mutex_;  // guards connections_
    std::vector<std::thread> connections_;
};

}  // namespace testkit
