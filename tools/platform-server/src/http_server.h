// The loopback web server: serves the files of one folder to GET and HEAD
// requests, one connection at a time, and logs every request. Open and Stop
// are called from one thread; requests are served on a thread of its own.
#pragma once

#include "platform/platform.h"

#include <winsock2.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

namespace platform {

class HttpServer {
public:
    explicit HttpServer(LogSink& log);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Listens on host:port (port 0: a free port) and serves `root`.
    bool Open(const scenario::Endpoint& at, const std::filesystem::path& root, std::string* error);
    void Stop();
    std::uint16_t Port() const { return port_; }

private:
    void Run();
    void Serve(SOCKET client, const std::string& peer);

    LogSink& log_;
    bool winsock_ = false;
    std::filesystem::path root_;
    SOCKET listener_ = INVALID_SOCKET;
    std::uint16_t port_ = 0;
    std::thread thread_;
};

}  // namespace platform
