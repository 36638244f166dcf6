/*
 * Builds and tears down the whole local server. LoadScenarioFile reads and checks a scenario file.
 * Start builds the Platform on the scenario with NetServer as its link, optionally a wish service
 * with its own listener, opens the Platform's listeners and the web server, and only then starts
 * the Platform and its ticker. Each table added for a match runs a MatchService on a ticker of its
 * own and also sends through NetServer. Stop takes everything down in an order in which no
 * callback reaches an object already freed.
 */
#include "platform_server.h"

#include "crypto/login_cipher.h"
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
    // Reading to the end sets eof as well as fail, so only a failure before the end counts.
    if (!in && !in.eof()) {
        problems->push_back(name + ": cannot be read");
        return false;
    }
    auto loaded = scenario::LoadScenario(textOf);
    // Every diagnostic is listed, but only a failed load returns false.
    for (const auto& e : loaded.errors) problems->push_back(name + ": " + scenario::FormatDiagnostic(e));
    if (!loaded.ok()) return false;
    *out = std::move(loaded.scenario);
    return true;
}

// A match script's service as the table of a match listener, its hands'
// time-outs run on a ticker of their own.
struct PlatformServer::Table final : TableService {
    // Members are built in declaration order, so the ticker's callbacks always find a service
    // already constructed.
    Table(MatchScript script, Link& link, LogSink& log, Clock& clock)
        : service(std::move(script), link, log, clock),
          ticker([this] { return service.RunDue(); },
                 [this](std::function<void()> wake) { service.SetWakeup(std::move(wake)); }) {}
    void OnConnect(ConnId conn) override { service.OnConnect(conn); }
    void OnFrame(ConnId conn, const void* frame, std::size_t length) override { service.OnFrame(conn, frame, length); }
    void OnDisconnect(ConnId conn) override { service.OnDisconnect(conn); }
    MatchService service;
    Ticker ticker;  // stops before the service goes
};

PlatformServer::PlatformServer(LogSink& log, Clock* clock)
    : log_(log), clock_(clock ? *clock : systemClock_), http_(log) {}

PlatformServer::~PlatformServer() { Stop(); }

bool PlatformServer::Start(scenario::Scenario sc, const std::filesystem::path& folder,
                           std::vector<std::string>* problems) {
    // Stop first, so a second Start begins from nothing.
    Stop();
    // Read before sc is moved into the Platform below, as are the web root, the wish settings, the
    // proof constant and the wish scenario's copy.
    const std::optional<scenario::Endpoint> web = sc.server.http;
    const std::filesystem::path root = folder / std::filesystem::path(text::from_utf8(sc.server.httpRoot));
    std::vector<scenario::Diagnostic> wishProblems;
    auto wishSettings = ReadWishSettings(sc, wishProblems);
    for (const auto& e : wishProblems) problems->push_back(scenario::FormatDiagnostic(e));
    const std::uint32_t proofConstant = sc.server.proofConstant.value_or(crypto::CipherSettings{}.proof_constant);
    if (wishSettings) wishScenario_ = std::make_unique<scenario::Scenario>(sc);
    platform_ = std::make_unique<Platform>(std::move(sc), clock_, net_, log_);
    for (const auto& e : platform_->Problems()) problems->push_back(scenario::FormatDiagnostic(e));
    // Any problem, from the wish settings or the Platform, stops the start before a single port is
    // opened.
    if (!problems->empty()) return false;
    if (wishSettings && !StartWish(std::move(*wishSettings), proofConstant, problems)) return false;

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
    // The Platform and its ticker start last, once every listener accepts connections.
    platform_->Start();
    ticker_ = std::make_unique<Ticker>(*platform_);
    return true;
}

// The wish service: its own listener, told of every lobby login.
bool PlatformServer::StartWish(WishSettings settings, std::uint32_t proofConstant, std::vector<std::string>* problems) {
    wish_ = std::make_unique<WishService>(std::move(settings), *wishScenario_, proofConstant, log_);
    wishListener_ = std::make_unique<WishListener>(log_);
    std::string error;
    if (!wishListener_->Open(*wish_, &error)) {
        problems->push_back(error);
        Stop();
        return false;
    }
    // The lambda keeps a raw pointer to the wish service; Stop clears this listener before it
    // resets wish_.
    platform_->SetLoginListener([wish = wish_.get()](std::int64_t user, const std::u16string& password,
                                                     std::int64_t session, std::int32_t token) {
        wish->OnLobbyLogin(user, password, session, token);
    });
    return true;
}

void PlatformServer::Stop() {
    // The hostile peers send through the listeners: they stop first and go last.
    for (auto* peer : {hostileLobby_.get(), hostileWish_.get()})
        if (peer) peer->Stop();
    if (platform_) platform_->SetLoginListener(nullptr);
    wishListener_.reset();
    wish_.reset();
    wishScenario_.reset();
    // The ticker stops before the net server and the Platform it drives go.
    ticker_.reset();
    http_.Stop();
    // The net server stops before the Platform is freed, since its callbacks call into it.
    net_.Stop();
    platform_.reset();
    tables_.clear();  // no connection reaches them any more
    httpLine_.clear();
    // Cleared before hostileLobby_ is reset, so the net server never holds a freed peer.
    net_.SetHostile(nullptr);
    hostileLobby_.reset();
    hostileWish_.reset();
}

bool PlatformServer::SetHostile(HostileRole role, HostileSettings settings) {
    if (!platform_) return false;
    switch (role) {
    case HostileRole::Lobby:
        if (hostileLobby_) return false;
        hostileLobby_ = std::make_unique<HostilePeer>(role, std::move(settings), net_, log_);
        net_.SetHostile(hostileLobby_.get());
        return true;
    case HostileRole::Wish:
        // The wish role needs the wish listener that Start opened.
        if (hostileWish_ || !wishListener_) return false;
        hostileWish_ = std::make_unique<HostilePeer>(role, std::move(settings), *wishListener_, log_);
        wishListener_->SetHostile(hostileWish_.get());
        return true;
    // A table's hostile peer is not set here, so this role gives false.
    case HostileRole::Table: break;
    }
    return false;
}

MatchService* PlatformServer::AddTable(std::int64_t matchId, MatchScript script, Clock* clock) {
    if (!platform_) return nullptr;
    auto table = std::make_unique<Table>(std::move(script), net_, log_, clock ? *clock : clock_);
    // When the Platform refuses the match, the table is destroyed here and null comes back.
    if (!platform_->SetTableService(matchId, table.get())) return nullptr;
    tables_.push_back(std::move(table));
    // The pointer stays valid until Stop, since each table lives in its own unique_ptr.
    return &tables_.back()->service;
}

void PlatformServer::Wake() {
    if (ticker_) ticker_->Wake();
    // Wakes the Platform's ticker and the ticker of every table.
    for (auto& table : tables_) table->ticker.Wake();
}

std::vector<std::string> PlatformServer::Addresses() const {
    std::vector<std::string> lines;
    if (!platform_) return lines;
    for (const auto& l : platform_->Listeners())
        lines.push_back(l.name + " " + l.endpoint.host + ":" + std::to_string(l.endpoint.port) +
                        (l.refused ? " refused" : ""));
    if (wish_ && wishListener_)
        lines.push_back("wish " + wish_->Listen().host + ":" + std::to_string(wishListener_->Port()));
    if (!httpLine_.empty()) lines.push_back(httpLine_);
    return lines;
}

}  // namespace platform
