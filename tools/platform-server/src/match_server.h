// The match service on a TCP listener of its own: one thread accepts, one
// reads each connection and cuts its frames by their length word; sends and
// closes come from the service. On the system's clock one more thread runs
// the service's timed steps; with a clock of the caller's, the caller runs
// them (Service().RunDue()). Start and the destructor are called from one
// thread.
#pragma once

#include "platform/hostile.h"
#include "platform/match_service.h"
#include "platform/ticker.h"

#include <winsock2.h>

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform {

// Reads a match script file (ParseMatchScript).
bool LoadMatchScript(const std::filesystem::path& file, MatchScript* out, std::string* problem);

class MatchServer final : public Link, public HostilePeer::Wire {
public:
    MatchServer(MatchScript script, LogSink& log);
    MatchServer(MatchScript script, LogSink& log, Clock& clock);
    ~MatchServer() override;
    MatchServer(const MatchServer&) = delete;
    MatchServer& operator=(const MatchServer&) = delete;

    // Listens on host:port (0: a free port); false with the reason.
    bool Start(const std::string& host, std::uint16_t port, std::string* error);
    std::uint16_t Port() const { return port_; }
    MatchService& Service() { return service_; }

    void Send(ConnId conn, const Frame& frame) override;
    void Close(ConnId conn) override;

    // Logged-in connections meet a hostile peer from now on (call before
    // the first connection; the peer logs to `log`).
    void SetHostile(HostileSettings settings, LogSink& log);
    bool SendBytes(ConnId conn, const Frame& bytes) override;

private:
    void AcceptLoop();
    void ReadLoop(SOCKET s, ConnId conn);

    MatchService service_;
    SOCKET listener_ = INVALID_SOCKET;
    std::uint16_t port_ = 0;
    std::thread acceptor_;
    std::vector<std::thread> readers_;
    std::mutex mutex_;
    std::map<ConnId, SOCKET> conns_;
    std::unique_ptr<Ticker> ticker_;  // on the system's clock only
    std::unique_ptr<HostilePeer> hostile_;
};

}  // namespace platform
