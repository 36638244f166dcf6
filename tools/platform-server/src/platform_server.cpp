#include "platform_server.h"

#include "text/ansi.h"

#include <fstream>
#include <iterator>
#include <system_error>

namespace platform {

bool LoadScenarioFile(const std::filesystem::path& file, scenario::Scenario* out, std::vector<std::string>* problems) {
    const std::string name = text::to_utf8(file.u16string());
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec) {
        problems->push_back(name + ": cannot be read");
        return false;
    }
    if (size > scenario::kMaxIniText) {
        problems->push_back(name + ": larger than " + std::to_string(scenario::kMaxIniText) + " bytes");
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    const std::string textOf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in && !in.eof()) {
        problems->push_back(name + ": cannot be read");
        return false;
    }
    auto loaded = scenario::LoadScenario(textOf);
    for (const auto& e : loaded.errors) problems->push_back(name + ": " + scenario::FormatDiagnostic(e));
    if (!loaded.ok()) return false;
    *out = std::move(loaded.scenario);
    return true;
}

PlatformServer::PlatformServer(LogSink& log, Clock* clock)
    : log_(log), clock_(clock ? *clock : systemClock_), http_(log) {}

PlatformServer::~PlatformServer() { Stop(); }

bool PlatformServer::Start(scenario::Scenario sc, const std::filesystem::path& folder,
                           std::vector<std::string>* problems) {
    Stop();
    const std::optional<scenario::Endpoint> web = sc.server.http;
    const std::filesystem::path root = folder / std::filesystem::path(text::from_utf8(sc.server.httpRoot));
    platform_ = std::make_unique<Platform>(std::move(sc), clock_, net_, log_);
    for (const auto& e : platform_->Problems()) problems->push_back(scenario::FormatDiagnostic(e));
    if (!problems->empty()) return false;

    std::string error;
    if (!net_.Open(*platform_, &error)) {
        problems->push_back(error);
        return false;
    }
    if (web) {
        if (!http_.Open(*web, root, &error)) {
            problems->push_back(error);
            Stop();
            return false;
        }
        httpLine_ = "http " + web->host + ":" + std::to_string(http_.Port()) + " " + text::to_utf8(root.u16string());
    }
    platform_->Start();
    ticker_ = std::make_unique<Ticker>(*platform_);
    return true;
}

void PlatformServer::Stop() {
    ticker_.reset();
    http_.Stop();
    net_.Stop();
    platform_.reset();
    httpLine_.clear();
}

void PlatformServer::Wake() {
    if (ticker_) ticker_->Wake();
}

std::vector<std::string> PlatformServer::Addresses() const {
    std::vector<std::string> lines;
    if (!platform_) return lines;
    for (const auto& l : platform_->Listeners())
        lines.push_back(l.name + " " + l.endpoint.host + ":" + std::to_string(l.endpoint.port) +
                        (l.refused ? " refused" : ""));
    if (!httpLine_.empty()) lines.push_back(httpLine_);
    return lines;
}

}  // namespace platform
