// The wish service on the network: one listening socket, a thread per
// connection that cuts frames (4-byte big-endian length) and hands them to
// the WishService, whose answers it sends back. Open and Stop from one thread.
#pragma once

#include "platform/wish_service.h"

#include <winsock2.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace platform {

class WishListener {
public:
    explicit WishListener(LogSink& log) : log_(log) {}
    ~WishListener();
    WishListener(const WishListener&) = delete;
    WishListener& operator=(const WishListener&) = delete;

    bool Open(WishService& service, std::string* error);
    void Stop();
    std::uint16_t Port() const { return port_; }

private:
    void Accept();
    void Serve(SOCKET s, ConnId conn, std::string peer);

    LogSink& log_;
    WishService* service_ = nullptr;
    bool winsock_ = false;
    SOCKET listener_ = INVALID_SOCKET;
    std::uint16_t port_ = 0;
    std::thread acceptor_;
    std::mutex mutex_;
    std::map<ConnId, SOCKET> open_;
    std::map<ConnId, std::thread> threads_;
    ConnId next_ = 1;
};

}  // namespace platform
