/*
 * Puts the wish service on TCP: Open binds and listens on the service's address and starts an
 * acceptor thread, which registers each connection in open_ and gives it a Serve thread. Serve
 * cuts length-prefixed frames, hands each to the WishService and sends back that service's frames.
 * An attached HostilePeer sees traffic in both directions and may hold a connection. Stop closes
 * sockets so that blocked calls return, then joins every thread.
 */
#include "wish_listener.h"

#include "sockets.h"

namespace platform {
namespace {

constexpr std::uint32_t kMaxFrame = 65535;

// recv may deliver fewer bytes than asked, so it loops; a return of 0 (peer closed) or an error
// ends with false, and whatever arrived so far is left partial.
bool ReceiveAll(SOCKET s, std::uint8_t* at, std::size_t n) {
    while (n > 0) {
        const int got = recv(s, reinterpret_cast<char*>(at), int(n), 0);
        if (got <= 0) return false;
        at += got;
        n -= std::size_t(got);
    }
    return true;
}

bool SendAll(SOCKET s, const Frame& f) {
    std::size_t done = 0;
    while (done < f.size()) {
        const int n = send(s, reinterpret_cast<const char*>(f.data()) + done, int(f.size() - done), 0);
        if (n <= 0) return false;
        done += std::size_t(n);
    }
    return true;
}

}  // namespace

WishListener::~WishListener() { Stop(); }

bool WishListener::Open(WishService& service, std::string* error) {
    service_ = &service;
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) {
        *error = "Winsock could not start";
        return false;
    }
    winsock_ = true;
    const auto& at = service.Listen();
    listener_ = BoundSocket(at.host, at.port);
    if (listener_ == INVALID_SOCKET || listen(listener_, SOMAXCONN) != 0) {
        *error = "the wish service could not listen on " + at.host + ":" + std::to_string(at.port);
        Stop();
        return false;
    }
    port_ = LocalPort(listener_);
    acceptor_ = std::thread([this] { Accept(); });
    return true;
}

void WishListener::Stop() {
    // Closing the listener makes the blocked accept fail, which ends Accept so that the join can
    // finish.
    if (listener_ != INVALID_SOCKET) closesocket(listener_);
    if (acceptor_.joinable()) acceptor_.join();
    listener_ = INVALID_SOCKET;
    std::map<ConnId, std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& [id, s] : open_) shutdown(s, SD_BOTH), closesocket(s);
        open_.clear();
        // Threads are joined outside the lock because each Serve takes mutex_ as its last step, so
        // joining while holding it would never return.
        threads.swap(threads_);
    }
    for (auto& [id, t] : threads)
        if (t.joinable()) t.join();
    if (winsock_) WSACleanup();
    winsock_ = false;
}

bool WishListener::SendBytes(ConnId conn, const Frame& bytes) {
    std::lock_guard<std::mutex> lock(mutex_);  // the socket stays open meanwhile
    const auto it = open_.find(conn);
    if (it == open_.end()) return false;
    std::lock_guard<std::mutex> sending(sendMutex_);
    return SendAll(it->second, bytes);
}

void WishListener::Accept() {
    for (;;) {
        sockaddr_in peer{};
        int len = sizeof peer;
        const SOCKET s = accept(listener_, reinterpret_cast<sockaddr*>(&peer), &len);
        if (s == INVALID_SOCKET) {
            const int e = WSAGetLastError();
            // These errors mean the listener was closed; any other failed accept is retried.
            if (e == WSAEINTR || e == WSAENOTSOCK || e == WSAEINVAL || e == ERROR_OPERATION_ABORTED) return;
            continue;
        }
        // The connection is registered, announced and given its thread under mutex_, so Stop's
        // closing pass cannot miss it and Serve's final erase waits until it is in open_.
        std::lock_guard<std::mutex> lock(mutex_);
        const ConnId id = next_++;
        open_[id] = s;
        service_->OnConnect(id, Dotted(peer));
        threads_[id] = std::thread([this, s, id, who = Dotted(peer)] { Serve(s, id, who); });
    }
}

void WishListener::Serve(SOCKET s, ConnId conn, std::string peer) {
    for (;;) {
        std::uint8_t head[4];
        if (!ReceiveAll(s, head, 4)) break;
        const std::uint32_t length = (std::uint32_t(head[0]) << 24) | (head[1] << 16) | (head[2] << 8) | head[3];
        // The length word counts the bytes after itself: 00 00 00 0C gives 12, a 16-byte frame,
        // the smallest one taken.
        if (length < 12 || length > kMaxFrame) {
            log_.Line("wish " + peer + ": a frame of " + std::to_string(length) + " bytes; closing");
            break;
        }
        Frame frame(4 + length);
        std::copy(head, head + 4, frame.begin());
        if (!ReceiveAll(s, frame.data() + 4, length)) break;
        const WishService::Output out = service_->OnFrame(conn, frame.data(), frame.size());
        HostilePeer* peer = hostile_;
        if (peer) peer->OnReceived(conn, frame.data(), frame.size());
        for (const Frame& f : out.frames) {
            // Once the peer holds the connection, the rest of the service's frames stay unsent.
            if (peer && peer->Holds(conn)) break;
            {
                std::lock_guard<std::mutex> lock(sendMutex_);
                SendAll(s, f);
            }
            if (peer) peer->OnSent(conn, f.data(), f.size());
        }
        if (out.close) break;
    }
    service_->OnDisconnect(conn);
    if (HostilePeer* peer = hostile_) peer->OnClosed(conn);
    std::lock_guard<std::mutex> lock(mutex_);
    // The socket is closed only when it is still registered, since Stop may already have closed it
    // and cleared open_.
    if (open_.erase(conn)) {
        shutdown(s, SD_BOTH);
        closesocket(s);
    }
}

}  // namespace platform
