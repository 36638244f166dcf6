// The wish service on the network: one listening socket, a thread per
// connection that cuts frames (4-byte big-endian length) and hands them to
// the WishService, whose answers it sends back. Open and Stop from one thread.
#pragma once

#include "platform/hostile.h"
#include "platform/wish_service.h"

#include <winsock2.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace platform {

class WishListener final : public HostilePeer::Wire {
public:
    explicit WishListener(LogSink& log) : log_(log) {}
    ~WishListener() override;
    WishListener(const WishListener&) = delete;
    WishListener& operator=(const WishListener&) = delete;

    bool Open(WishService& service, std::string* error);
    void Stop();
    std::uint16_t Port() const { return port_; }
    // Its connections meet `peer` (null: none) from now on.
    void SetHostile(HostilePeer* peer) { hostile_ = peer; }
    bool SendBytes(ConnId conn, const Frame& bytes) override;

private:
    void Accept();
    void Serve(SOCKET s, ConnId conn, std::string peer);

    LogSink& log_;
    WishService* service_ = nullptr;
    bool winsock_ = false;
    SOCKET listener_ = INVALID_SOCKET;
    std::uint16_t port_ = 0;
    std::thread acceptor_;
    std::mutex mutex_;      // before sendMutex_ where both are held
    std::mutex sendMutex_;  // one sender at a time on any connection
    std::atomic<HostilePeer*> hostile_{nullptr};
    std::map<ConnId, SOCKET> open_;
    std::map<ConnId, std::thread> threads_;
    ConnId next_ = 1;
};

}  // namespace platform
