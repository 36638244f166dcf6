/*
 * Gathers the server's log lines under a lock, and wraps a platform server started from scenario
 * text: scenario diagnostics and start problems collect in one text, and listener names resolve to
 * setups or ports only after a start.
 */
#include "testkit/local_platform.h"

#include "scenario/scenario.h"

#include <stdexcept>
#include <vector>

namespace testkit {

void LockedLog::Line(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    all_ += text + "\n";
}

std::string LockedLog::All() {
    std::lock_guard<std::mutex> lock(mutex_);
    return all_;
}

bool LockedLog::Has(const std::string& text) { return All().find(text) != std::string::npos; }

std::size_t LockedLog::Count(const std::string& text) {
    const std::string all = All();
    std::size_t n = 0;
    // Each search resumes one past the last hit, so overlapping hits count: "aa" in "aaa" counts
    // 2.
    for (std::size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++n;
    return n;
}

// log is declared before server_, so it already exists when the server is given it.
LocalPlatform::LocalPlatform(platform::Clock* clock) : server_(log, clock) {}

bool LocalPlatform::Start(const std::string& scenarioText, const std::filesystem::path& folder) {
    auto loaded = scenario::LoadScenario(scenarioText);
    // The server still starts after scenario errors, but Started() then reads false.
    for (const auto& e : loaded.errors) problems_ += scenario::FormatDiagnostic(e) + "\n";
    std::vector<std::string> problems;
    started_ = server_.Start(std::move(loaded.scenario), folder, &problems);
    for (const auto& p : problems) problems_ += p + "\n";
    return Started();
}

const platform::ListenerSetup& LocalPlatform::Listener(const std::string& name) const {
    if (!started_) throw std::runtime_error("the server did not start");
    for (const auto& l : server_.Listeners())
        if (l.name == name) return l;
    throw std::runtime_error("no listener " + name);
}

std::uint16_t LocalPlatform::Port(const std::string& name) const {
    if (!started_) return 0;
    for (const auto& l : server_.Listeners())
        if (l.name == name) return l.endpoint.port;
    // Address lines read "<name> <host>:<port>".
    for (const auto& line : server_.Addresses()) {
        // Only a line that begins with the name and a space matches, so "http" skips an "https
        // ..." line.
        if (line.compare(0, name.size() + 1, name + " ") != 0) continue;
        const std::size_t colon = line.rfind(':');
        if (colon == std::string::npos) continue;
        try {
            // A port text that does not begin with a number makes stoi throw, and that gives 0.
            return static_cast<std::uint16_t>(std::stoi(line.substr(colon + 1)));
        } catch (const std::exception&) {
            return 0;
        }
    }
    return 0;
}

}  // namespace testkit
