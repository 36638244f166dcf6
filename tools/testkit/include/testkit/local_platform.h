// The local platform server in a test's own process: started from scenario
// text on the ports the scenario names (0: free ones), with its log kept for
// the test to read.
#pragma once

#include "platform_server.h"
#include "testkit/stepped_clock.h"

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>

namespace testkit {

// The server's log lines; the server's threads write while the test reads.
class LockedLog final : public platform::LogSink {
public:
    void Line(const std::string& text) override;
    std::string All();
    bool Has(const std::string& text);
    std::size_t Count(const std::string& text);

private:
    std::mutex mutex_;
    std::string all_;
};

class LocalPlatform {
public:
    // A test that moves its own clock passes it (and calls Server().Wake()).
    explicit LocalPlatform(platform::Clock* clock = nullptr);
    // Loads the scenario and starts the server with its files in `folder`;
    // true when neither had a problem.
    bool Start(const std::string& scenarioText, const std::filesystem::path& folder);
    bool Started() const { return started_ && problems_.empty(); }
    // The scenario's diagnostics and the start's problems, a line each.
    const std::string& Problems() const { return problems_; }
    // The listener of that name ("line1", "match 5001"); throws when none.
    const platform::ListenerSetup& Listener(const std::string& name) const;
    // The port of a listener or of an address line ("wish", "http"); 0 when none.
    std::uint16_t Port(const std::string& name) const;
    platform::PlatformServer& Server() { return server_; }

    LockedLog log;

private:
    platform::PlatformServer server_;
    bool started_ = false;
    std::string problems_;
};

}  // namespace testkit
