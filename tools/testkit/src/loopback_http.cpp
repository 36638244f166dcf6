#include "testkit/loopback_http.h"

#include <sstream>

namespace testkit {

namespace {

// A connection's backstop: no read or write of a request waits longer.
constexpr DWORD kPatienceMs = 10000;
constexpr std::size_t kMaxRequest = 16384;

sockaddr_in Loopback(unsigned short port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

}  // namespace

HttpReply HttpReply::Ok(std::string body) {
    HttpReply r;
    r.body = std::move(body);
    return r;
}

HttpReply HttpReply::NotFound() {
    HttpReply r;
    r.status = "404 Not Found";
    r.body = "none";
    return r;
}

HttpReply HttpReply::Redirect(const std::string& location) {
    HttpReply r;
    r.status = "302 Found";
    r.headers = "Location: " + location + "\r\n";
    return r;
}

HttpReply HttpReply::Hold() {
    HttpReply r;
    r.hold = true;
    return r;
}

LoopbackHttpServer::LoopbackHttpServer(std::map<std::string, std::string> files)
    : LoopbackHttpServer([files = std::move(files)](const std::string& target) {
          const auto it = files.find(target);
          return it == files.end() ? HttpReply::NotFound() : HttpReply::Ok(it->second);
      }) {}

LoopbackHttpServer::LoopbackHttpServer(Handler handler) : handler_(std::move(handler)) {
    WSADATA data;
    ::WSAStartup(MAKEWORD(2, 2), &data);
    stopped_ = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    listener_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = Loopback(0);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    int length = sizeof(address);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    ::listen(listener_, 16);
    acceptor_ = std::thread([this] { Accept(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
    stopping_ = true;
    ::SetEvent(stopped_);
    // A connection of our own wakes the accept; closing the listener would
    // not when the thread has not reached accept yet.
    SOCKET wake = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    const sockaddr_in address = Loopback(port_);
    ::connect(wake, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    acceptor_.join();
    ::closesocket(wake);
    // Connections end on the stop event, even one sending to a client that
    // stopped reading (one that refused a long body, say).
    for (auto& t : connections_) t.join();
    ::closesocket(listener_);
    ::CloseHandle(stopped_);
    ::WSACleanup();
}

std::wstring LoopbackHttpServer::Url(std::wstring_view target) const {
    return L"http://127.0.0.1:" + std::to_wstring(port_) + std::wstring(target);
}

std::wstring LoopbackHttpServer::Url(std::string_view target) const {
    return Url(std::wstring(target.begin(), target.end()));
}

void LoopbackHttpServer::Accept() {
    for (;;) {
        SOCKET client = ::accept(listener_, nullptr, nullptr);
        if (client == INVALID_SOCKET) return;
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_) {
            ::closesocket(client);
            return;
        }
        connections_.emplace_back([this, client] { Answer(client); });
    }
}

// A connection's socket, non-blocking, with an event for when it can go on.
// Wine's blocking send to a client that stopped reading wakes neither on
// shutdown nor on close from another thread, so no call here blocks: each
// waits for its socket or for the server to stop.
class LoopbackHttpServer::Connection {
public:
    Connection(SOCKET s, HANDLE stopped) : s_(s), stopped_(stopped), ready_(::WSACreateEvent()) {
        ::WSAEventSelect(s_, ready_, FD_READ | FD_WRITE | FD_CLOSE);
    }
    ~Connection() {
        ::WSAEventSelect(s_, nullptr, 0);
        ::WSACloseEvent(ready_);
    }

    // The request head (up to its blank line), or what came before the client
    // closed, stopped or took too long.
    std::string ReadHead() {
        std::string head;
        char buffer[1024];
        while (head.find("\r\n\r\n") == std::string::npos && head.size() < kMaxRequest) {
            const int got = ::recv(s_, buffer, sizeof(buffer), 0);
            if (got > 0) head.append(buffer, static_cast<std::size_t>(got));
            else if (got == 0 || !Wait()) break;
        }
        return head;
    }

    bool SendAll(const std::string& bytes) {
        for (std::size_t sent = 0; sent < bytes.size();) {
            const int n = ::send(s_, bytes.data() + sent, static_cast<int>(bytes.size() - sent), 0);
            if (n > 0) sent += static_cast<std::size_t>(n);
            else if (!Wait()) return false;
        }
        return true;
    }

private:
    // After a call that would block: true once the socket may go on.
    bool Wait() {
        if (::WSAGetLastError() != WSAEWOULDBLOCK) return false;
        HANDLE both[2] = {stopped_, ready_};
        if (::WaitForMultipleObjects(2, both, FALSE, kPatienceMs) != WAIT_OBJECT_0 + 1) return false;
        WSANETWORKEVENTS events{};
        ::WSAEnumNetworkEvents(s_, ready_, &events);  // resets the event
        return true;
    }

    SOCKET s_;
    HANDLE stopped_;
    WSAEVENT ready_;
};

void LoopbackHttpServer::Answer(SOCKET client) {
    {
        Connection connection(client, stopped_);
        std::istringstream line(connection.ReadHead());
        std::string method, target;
        line >> method >> target;
        if (!target.empty()) {
            ++requests_;
            const HttpReply reply = handler_(target);
            if (reply.hold) {
                ::WaitForSingleObject(stopped_, INFINITE);
            } else {
                connection.SendAll("HTTP/1.1 " + reply.status + "\r\nContent-Length: " +
                                   std::to_string(reply.body.size()) + "\r\n" + reply.headers +
                                   "Connection: close\r\n\r\n" + reply.body);
            }
        }
    }
    ::shutdown(client, SD_SEND);
    ::closesocket(client);
}

}  // namespace testkit
