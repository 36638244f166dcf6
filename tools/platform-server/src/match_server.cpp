/*
 * Runs one MatchService behind its own Winsock TCP listener. Start binds and listens, then an
 * accept thread gives each connection the next id, records its socket in conns_ and starts a
 * reader thread that cuts length-prefixed frames and hands them to the service. The service
 * answers through Send and Close, which find the socket under mutex_, the lock the accept thread
 * takes to register it. An optional HostilePeer sees every frame in both directions, can hold a
 * connection back from the service's sends, and writes its own bytes through SendBytes.
 */
#include "match_server.h"

#include "sockets.h"
#include "text/ansi.h"

#include <windows.h>

#include <fstream>
#include <iterator>

namespace platform {
namespace {

constexpr std::uint32_t kMaxFrame = 0x3FFFF;

}  // namespace

bool LoadMatchScript(const std::filesystem::path& path, MatchScript* out, std::string* problem) {
    const std::string name = text::to_utf8(path.u16string());
    std::error_code ec;
    // A size that cannot be read and one above scenario::kMaxIniText both give the same message.
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || size > scenario::kMaxIniText) {
        *problem = name + ": cannot be read";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    const std::string textOf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!ParseMatchScript(textOf, out, problem)) {
        *problem = name + ": " + *problem;
        return false;
    }
    return true;
}

// The ticker calls RunDue for due timed steps and gives the service a wake callback; the
// constructor that takes a Clock builds no ticker, so its caller runs RunDue.
MatchServer::MatchServer(MatchScript script, LogSink& log) : service_(std::move(script), *this, log) {
    ticker_ = std::make_unique<Ticker>([this] { return service_.RunDue(); },
                                       [this](std::function<void()> wake) { service_.SetWakeup(std::move(wake)); });
}

MatchServer::MatchServer(MatchScript script, LogSink& log, Clock& clock)
    : service_(std::move(script), *this, log, clock) {}

// Order matters: the hostile peer and the ticker stop before any socket goes. Closing the listener
// makes accept fail so the acceptor returns, and shutting each connection down makes its reader's
// recv return so the joins below finish.
MatchServer::~MatchServer() {
    if (hostile_) hostile_->Stop();
    ticker_.reset();
    if (listener_ != INVALID_SOCKET) closesocket(listener_);
    if (acceptor_.joinable()) acceptor_.join();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& [id, s] : conns_) shutdown(s, SD_BOTH);
    }
    for (auto& t : readers_) t.join();
    for (auto& [id, s] : conns_) closesocket(s);
}

bool MatchServer::Start(const std::string& host, std::uint16_t port, std::string* error) {
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    listener_ = BoundSocket(host, port);
    if (listener_ == INVALID_SOCKET || listen(listener_, SOMAXCONN) != 0) {
        *error = "match: cannot listen on " + host + ":" + std::to_string(port);
        return false;
    }
    // Read back from the socket, so a requested port of 0 reports the one the system chose.
    port_ = LocalPort(listener_);
    acceptor_ = std::thread([this] { AcceptLoop(); });
    return true;
}

void MatchServer::Send(ConnId conn, const Frame& frame) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = conns_.find(conn);
    // Unknown ids, and connections the hostile peer holds, get nothing.
    if (it == conns_.end() || (hostile_ && hostile_->Holds(conn))) return;
    ::send(it->second, reinterpret_cast<const char*>(frame.data()), int(frame.size()), 0);
    if (hostile_) hostile_->OnSent(conn, frame.data(), frame.size());
}

void MatchServer::SetHostile(HostileSettings settings, LogSink& log) {
    hostile_ = std::make_unique<HostilePeer>(HostileRole::Table, std::move(settings), *this, log);
}

bool MatchServer::SendBytes(ConnId conn, const Frame& bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = conns_.find(conn);
    if (it == conns_.end()) return false;
    // send may take only part of the buffer, so this loops until every byte is out; a send error
    // gives false.
    for (std::size_t done = 0; done < bytes.size();) {
        const int n = ::send(it->second, reinterpret_cast<const char*>(bytes.data()) + done, int(bytes.size() - done), 0);
        if (n <= 0) return false;
        done += std::size_t(n);
    }
    return true;
}

void MatchServer::Close(ConnId conn) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = conns_.find(conn);
    // Only shuts the socket down: its reader then ends and reports the disconnect, and the
    // destructor closes the socket.
    if (it != conns_.end()) shutdown(it->second, SD_BOTH);
}

void MatchServer::AcceptLoop() {
    // Ids start at 1 and are not reused while the server lives.
    for (ConnId next = 1;; ++next) {
        SOCKET s = accept(listener_, nullptr, nullptr);
        if (s == INVALID_SOCKET) return;  // the listener was closed
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // The socket is registered before OnConnect, so a send the service makes while
            // handling the connect finds it.
            conns_[next] = s;
            readers_.emplace_back([this, s, next] { ReadLoop(s, next); });
        }
        service_.OnConnect(next);
    }
}

void MatchServer::ReadLoop(SOCKET s, ConnId conn) {
    std::vector<std::uint8_t> buf;
    char chunk[4096];
    for (;;) {
        const int n = recv(s, chunk, sizeof chunk, 0);
        if (n <= 0) break;
        buf.insert(buf.end(), chunk, chunk + n);
        bool bad = false;
        // A frame is a 4-byte big-endian length word followed by that many bytes, and the service
        // gets word and body together. With 00 00 00 0C the length is 12, and 16 bytes must be
        // buffered before the frame is handed on.
        while (buf.size() >= 4) {
            const std::uint32_t len =
                (std::uint32_t(buf[0]) << 24) | (std::uint32_t(buf[1]) << 16) | (std::uint32_t(buf[2]) << 8) | buf[3];
            if (len < 12 || len > kMaxFrame) {
                bad = true;  // no frame: the connection cannot be read on
                break;
            }
            if (buf.size() < len + 4) break;
            service_.OnFrame(conn, buf.data(), len + 4);
            if (hostile_) hostile_->OnReceived(conn, buf.data(), len + 4);
            buf.erase(buf.begin(), buf.begin() + len + 4);
        }
        if (bad) break;
    }
    // Reported once per connection, whether the peer closed, recv failed or a length word was out
    // of range.
    service_.OnDisconnect(conn);
    if (hostile_) hostile_->OnClosed(conn);
    std::lock_guard<std::mutex> lock(mutex_);
    shutdown(s, SD_BOTH);
}

}  // namespace platform
