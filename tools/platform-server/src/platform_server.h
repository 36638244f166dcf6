// The whole local platform server: the Platform on its scenario, its
// listeners on ZorvNet, the web server and the clock that drives the timed
// replies and pushes. Start and Stop are called from one thread.
#pragma once

#include "http_server.h"
#include "net_server.h"
#include "platform/hostile.h"
#include "platform/match_service.h"
#include "platform/platform.h"
#include "platform/ticker.h"
#include "platform/wish_service.h"
#include "wish_listener.h"
#include "scenario/scenario.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// Reads and checks a scenario file; false with the problems, one per entry
// ("FILE: line N: ...").
bool LoadScenarioFile(const std::filesystem::path& file, scenario::Scenario* out, std::vector<std::string>* problems);

class PlatformServer {
public:
    // Timed replies and pushes follow `clock`, the system's when none is
    // given; a test that moves its own clock calls Wake afterwards.
    explicit PlatformServer(LogSink& log, Clock* clock = nullptr);
    ~PlatformServer();
    PlatformServer(const PlatformServer&) = delete;
    PlatformServer& operator=(const PlatformServer&) = delete;

    // `folder` is the scenario file's folder: the web root is relative to it.
    bool Start(scenario::Scenario sc, const std::filesystem::path& folder, std::vector<std::string>* problems);
    void Stop();
    // Runs the timed tasks that are due now (after a given clock moved).
    void Wake();

    // One line per listener, "NAME HOST:PORT" (with " refused" when a fault
    // keeps it closed), then "http HOST:PORT FOLDER" when a web server runs.
    std::vector<std::string> Addresses() const;
    const std::vector<ListenerSetup>& Listeners() const { return platform_->Listeners(); }
    std::uint16_t HttpPort() const { return http_.Port(); }

    // Plays a match script behind the match's own listener, where the table
    // frame that the lobby starts for the match logs in; its hands keep
    // `clock`, the server's when none is given (Wake runs what it made
    // due). Call after Start; the service lives until Stop. Null when the
    // match has no listener.
    MatchService* AddTable(std::int64_t matchId, MatchScript script, Clock* clock = nullptr);

    // The lobby lines (role Lobby) or the wish service (role Wish) meet a
    // hostile peer on their logged-in connections from now on. Call after
    // Start, once per role; false for a role this server does not play.
    bool SetHostile(HostileRole role, HostileSettings settings);

private:
    struct Table;

    bool StartWish(WishSettings settings, std::uint32_t proofConstant, std::vector<std::string>* problems);

    LogSink& log_;
    SystemClock systemClock_;
    Clock& clock_;
    NetServer net_;
    HttpServer http_;
    std::unique_ptr<Platform> platform_;
    std::unique_ptr<scenario::Scenario> wishScenario_;
    std::unique_ptr<WishService> wish_;
    std::unique_ptr<WishListener> wishListener_;
    std::unique_ptr<Ticker> ticker_;
    std::string httpLine_;
    std::vector<std::unique_ptr<Table>> tables_;
    std::unique_ptr<HostilePeer> hostileLobby_;
    std::unique_ptr<HostilePeer> hostileWish_;
};

}  // namespace platform
