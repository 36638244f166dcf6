/*
 * Runs a scripted lobby and match server from a scenario: listeners, accounts, matches, plans and
 * pushes all come from the scenario, and a fault table can alter chosen requests. Connections
 * arrive through OnConnect, OnFrame and OnDisconnect. Each frame is parsed, logged and passed to a
 * handler table chosen by its listener's kind, or handed whole to an attached table service.
 * Handlers answer through Reply, which applies the request's fault, and timed work (delayed
 * replies, pushes) sits in a task queue drained by RunDue. Public entry points take mutex_; the
 * helpers they call assume it is held.
 */
#include "platform/platform.h"

#include "crypto/login_cipher.h"

#include <algorithm>

namespace platform {

using namespace protocol;
using scenario::Account;
using scenario::Fault;
using scenario::FaultAction;
using scenario::Match;
using scenario::Push;
using scenario::PushFrom;
using scenario::PushKind;

// Per-connection state, created in OnConnect and erased in OnDisconnect; serial stays unique even
// when a ConnId is reused, so delayed work looks sessions up by serial.
struct Platform::Session {
    std::uint64_t serial = 0;
    ConnId conn = 0;
    std::size_t listener = 0;
    std::uint32_t peerAddress = 0;
    std::string label;  // "#serial listener" in log lines
    // Set by OnToken; LoginResult needs it to check the password proof, so a login before any
    // token request always gets a bad-password result.
    std::optional<std::int32_t> token;
    bool loggedIn = false;
    bool guest = false;
    const Account* account = nullptr;  // account logins
    // Filled by CompleteLogin and kept after logout, so handlers that read info.userId still see
    // the last user.
    PlayerInfo info;
    // Written by OnChangeZone and OnMatchList; nothing shown reads it back.
    std::int32_t zone = 0;
    TableService* table = nullptr;  // a table frame's connection
};

// One request being answered.
struct Platform::Exchange {
    // The session outlives the exchange; an Exchange lives only for one handler call in OnFrame.
    Session& session;
    // The fault TakeFault picked for this request, or null; Reply and ForcedResult read it.
    const Fault* fault = nullptr;

    // A Result fault replaces the computed result code; handlers apply it with value_or(computed),
    // so any other action leaves the result alone.
    std::optional<std::int32_t> ForcedResult() const {
        if (fault && fault->action == FaultAction::Result) return std::int32_t(fault->argument);
        return std::nullopt;
    }
};

// Mutable per-plan state kept beside the read-only scenario plan: the start stamp Start may
// rewrite and the live sign-up count.
struct Platform::PlanState {
    const scenario::Plan* plan = nullptr;
    std::int64_t start = 0;  // YYYYMMDDhhmmss
    std::int32_t count = 0;
};

namespace {

// The account a request is made for: the logged-in one, or the one a login
// names.
template <class Msg>
const std::u16string* RequestAccount(const Platform::Session& s, const Msg&) {
    // Most requests carry no account name, so only a logged-in account session can match an
    // account-bound fault; guests and sessions not logged in give null.
    return s.loggedIn && s.account ? &s.account->name : nullptr;
}

// A login before logging in is matched by the account it names, so a fault can target one
// account's login; guest logins give null and match only faults without an account.
const std::u16string* RequestAccount(const Platform::Session& s, const CMD_LoginReq& req) {
    if (s.loggedIn && s.account) return &s.account->name;
    return req.nLoginType == CMD_LoginReq::kGuest ? nullptr : &req.strAccount;
}

// Requests whose reply carries a result code that a fault may replace.
constexpr std::uint16_t kResultRequests[] = {
    CMD_LoginReq::kId, CMD_SignUpReq::kId, CMD_OSSTokenReq::kId, CMD_FundAgentMoneyInfoReq::kId,
    CMD_SalaryGetReq::kId,
};

// Sign-up refusals.
constexpr std::int32_t kSignUpNoMoney = 1;
constexpr std::int32_t kSignUpOver = 2;
constexpr std::int32_t kSignUpAlready = 3;
constexpr std::int32_t kSignUpError = 4;
constexpr std::int32_t kSignUpInMatch = 5;
constexpr std::int32_t kSignUpStopped = 6;

// Login refusals (the lobby's table of login results).
constexpr std::int32_t kLoginBadPassword = 1;
constexpr std::int32_t kLoginNoAccount = 2;
constexpr std::int32_t kLoginLocked = 3;
constexpr std::int32_t kLoginTooManyFromAddress = 4;
constexpr std::int32_t kLoginServerFull = 6;
constexpr std::int32_t kLoginNoGuests = 7;
constexpr std::int32_t kLoginInitialising = 8;
constexpr std::int32_t kLoginElsewhere = 9;
constexpr std::int32_t kLoginAlready = 10;

// Values of a plan's state field: open allows sign-up, closed refuses it as over, and any other
// value refuses it as stopped.
constexpr std::int32_t kPlanOpen = 1;
constexpr std::int32_t kPlanClosed = 2;

// Puts each line of text on its own line indented by four spaces, for log output; "a\nb" becomes
// "\n    a\n    b", empty text gives an empty string and a trailing newline adds no blank line.
std::string Indented(const std::string& text) {
    std::string out;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        out += "\n    " + text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return out;
}

// Gives the first entry's amount for the currency, or 0 when the wallet holds none of it.
std::int64_t AmountOf(const std::vector<scenario::WalletEntry>& wallet, std::int32_t currency) {
    for (const auto& e : wallet)
        if (e.currency == currency) return e.amount;
    return 0;
}

// Tells an absent currency apart from one held at 0, which AmountOf cannot.
bool HasCurrency(const std::vector<scenario::WalletEntry>& wallet, std::int32_t currency) {
    return std::any_of(wallet.begin(), wallet.end(), [&](const auto& e) { return e.currency == currency; });
}

// Copies scenario wallet entries into the wire form, keeping their order.
std::vector<WalletEntry> WireWallet(const std::vector<scenario::WalletEntry>& wallet) {
    std::vector<WalletEntry> out;
    for (const auto& e : wallet) out.push_back({e.currency, e.amount});
    return out;
}

// Names a fault action for log lines; "?" covers a value outside the listed cases.
const char* ActionName(FaultAction a) {
    switch (a) {
    case FaultAction::Delay: return "delay";
    case FaultAction::Drop: return "drop";
    case FaultAction::Silent: return "silent";
    case FaultAction::WrongType: return "wrong-type";
    case FaultAction::Result: return "result";
    case FaultAction::Refuse: return "refuse";
    }
    return "?";
}

}  // namespace

std::int32_t AddressWord(const std::string& dotted) {
    std::uint32_t word = 0;
    std::size_t at = 0;
    for (int i = 0; i < 4; ++i) {
        std::uint32_t octet = 0;
        while (at < dotted.size() && dotted[at] >= '0' && dotted[at] <= '9') octet = octet * 10 + (dotted[at++] - '0');
        ++at;  // the dot
        word |= (octet & 0xFF) << (8 * i);
    }
    return std::int32_t(word);
}

// Ports above 39999 are announced 20000 higher, so 40000 is announced as 60000; the sum is an
// int32, so it does not wrap.
std::int32_t AnnouncedPort(std::uint16_t port) { return port > 39999 ? std::int32_t(port) + 20000 : port; }

// proofConstant_ falls back to the cipher library's default when the scenario gives none, and
// token and guest-id counters start from scenario values.
Platform::Platform(scenario::Scenario sc, Clock& clock, Link& link, LogSink& log)
    : sc_(std::move(sc)),
      clock_(clock),
      link_(link),
      log_(log),
      proofConstant_(sc_.server.proofConstant.value_or(crypto::CipherSettings{}.proof_constant)),
      nextToken_(sc_.server.firstToken),
      nextGuest_(sc_.guest.firstUserId) {
    // Each Serve call keys a handler by the message type's id, so registering the same id twice
    // keeps only the later handler.
    Serve(lobbyHandlers_, &Platform::OnToken);
    Serve(lobbyHandlers_, &Platform::OnLogin);
    Serve(lobbyHandlers_, &Platform::OnLogout);
    Serve(lobbyHandlers_, &Platform::OnHeartBeat);
    Serve(lobbyHandlers_, &Platform::OnSpeed);
    Serve(lobbyHandlers_, &Platform::OnWebToken);
    Serve(lobbyHandlers_, &Platform::OnMachineReport);
    Serve(lobbyHandlers_, &Platform::OnInstallId);
    Serve(lobbyHandlers_, &Platform::OnMatchList);
    // Its reader requires field 10, which the lobby's writer leaves out; the
    // answer needs none of its fields.
    Serve(lobbyHandlers_, &Platform::OnMyMatches, true);
    Serve(lobbyHandlers_, &Platform::OnChangeZone);
    Serve(lobbyHandlers_, &Platform::OnSignUp);
    Serve(lobbyHandlers_, &Platform::OnSignUpCount);
    Serve(lobbyHandlers_, &Platform::OnMatchStarted);
    Serve(lobbyHandlers_, &Platform::OnWallet);
    Serve(lobbyHandlers_, &Platform::OnSalaryInfo);
    Serve(lobbyHandlers_, &Platform::OnSalaryGet);
    Serve(matchHandlers_, &Platform::OnMatchStatus);
    Serve(matchHandlers_, &Platform::OnHasRight);
    Serve(matchHandlers_, &Platform::OnHeartBeat);

    // Listeners must exist before CheckFaults, which checks accept faults against listener names,
    // and CheckFaults must follow handler registration, which it checks request ids against.
    BuildListeners();
    CheckFaults();
    // One use counter per fault, indexed like sc_.faults; TakeFault compares it with the fault's
    // times limit.
    faultUses_.assign(sc_.faults.size(), 0);

    // PlanState holds a pointer into sc_.plans, which stays valid while that vector is not
    // resized; the plan's own sign-up figure seeds the live count.
    for (const auto& p : sc_.plans) {
        auto state = std::make_unique<PlanState>();
        state->plan = &p;
        state->count = p.signedUp;
        state->start = p.start;
        plans_[p.id] = std::move(state);
    }
    // Sign-ups and salary claim state are copied out of the accounts because handlers change them
    // while the scenario stays read-only.
    for (const auto& a : sc_.accounts) {
        signups_[a.userId].insert(a.signups.begin(), a.signups.end());
        claimStates_[a.userId] = a.salary.claimState;
    }
}

Platform::~Platform() = default;

// Wraps a typed handler into one that takes a raw reader: it decodes the message, looks up a fault
// and either acts on the fault or calls the handler.
template <class Msg>
void Platform::Serve(std::map<std::uint16_t, Handler>& table, void (Platform::*fn)(Exchange&, const Msg&),
                     bool lenient) {
    // The lambda captures this and the member pointer, so the handler tables must not outlive the
    // Platform.
    table[Msg::kId] = [this, fn, lenient](Exchange& ex, wirepack::IMsgReader* reader) {
        Msg msg;
        // A lenient handler runs even when decoding failed, with whatever fields were read; a
        // strict one logs and sends nothing.
        if (!msg.FromReader(reader) && !lenient) {
            Log(&ex.session, "refused " + MessageName(Msg::kId) + ": a field is missing or of the wrong type");
            return;
        }
        // The fault is chosen after decoding so a login's account name can match it; each match
        // uses up one of the fault's allowed times.
        const Fault* fault = TakeFault(Msg::kId, RequestAccount(ex.session, msg), ex.session.listener);
        if (fault) {
            Log(&ex.session, "fault " + fault->name + ": " + ActionName(fault->action) +
                                 (fault->action == FaultAction::Drop || fault->action == FaultAction::Silent
                                      ? std::string()
                                      : " " + std::to_string(fault->argument)));
            // Drop closes the connection without a reply; the session itself is removed later
            // through OnDisconnect.
            if (fault->action == FaultAction::Drop) {
                link_.Close(ex.session.conn);
                return;
            }
            // Silent swallows the request: the handler never runs, so no state changes and no
            // reply goes out.
            if (fault->action == FaultAction::Silent) return;
        }
        // Other actions (delay, wrong-type, result) still run the handler, and Reply or
        // ForcedResult apply them.
        ex.fault = fault;
        (this->*fn)(ex, msg);
    };
}

// Listener indices matter: 0 and 1 are the two lobby lines, and match listeners follow in scenario
// order.
void Platform::BuildListeners() {
    listeners_.push_back({"line1", ListenerKind::Lobby, sc_.server.line1, false});
    listeners_.push_back({"line2", ListenerKind::Lobby, sc_.server.line2, false});
    // Matches that name the same address and a fixed port share one listener.
    std::map<std::string, std::size_t> byEndpoint;
    // A match without a server gets no listener, so ListenerAddress reports address and port 0 for
    // it.
    for (const auto& m : sc_.matches) {
        if (!m.server) continue;
        const std::string key = m.server->host + ":" + std::to_string(m.server->port);
        // Port 0 never shares: each such match gets its own listener, and SetListenerPort can
        // later store the port actually bound.
        if (m.server->port != 0) {
            const auto it = byEndpoint.find(key);
            if (it != byEndpoint.end()) {
                // A later match on the same host and port reuses the first one's listener and adds
                // no entry.
                matchListener_[m.id] = it->second;
                continue;
            }
            byEndpoint[key] = listeners_.size();
        }
        matchListener_[m.id] = listeners_.size();
        listeners_.push_back({"match " + std::to_string(m.id), ListenerKind::Match, *m.server, false});
    }
    // A refuse-on-accept fault marks every listener with its name; a name that matches none is
    // left to CheckFaults to report.
    for (const auto& f : sc_.faults) {
        if (f.on != scenario::kOnAccept || f.action != FaultAction::Refuse) continue;
        for (auto& l : listeners_)
            if (l.name == f.listener) l.refused = true;
    }
}

// Collects scenario problems with their line numbers into problems_ instead of failing; nothing
// here stops the server from running.
void Platform::CheckFaults() {
    for (const auto& f : sc_.faults) {
        if (f.on == scenario::kOnAccept) {
            const bool known = std::any_of(listeners_.begin(), listeners_.end(),
                                           [&](const ListenerSetup& l) { return l.name == f.listener; });
            if (!known) problems_.push_back({f.line, "listener '" + f.listener + "' is not opened by this scenario"});
            continue;
        }
        // Request faults use their on value as a message id; it must be served by one of the two
        // handler tables.
        const auto id = std::uint16_t(f.on);
        if (!lobbyHandlers_.count(id) && !matchHandlers_.count(id))
            problems_.push_back({f.line, "on = " + std::to_string(f.on) + ": " + MessageName(id) +
                                             " is not a request this server answers"});
        // A result fault only makes sense on requests whose handler reads ForcedResult, which
        // kResultRequests lists.
        if (f.action == FaultAction::Result &&
            std::find(std::begin(kResultRequests), std::end(kResultRequests), id) == std::end(kResultRequests))
            problems_.push_back({f.line, "result: the reply to " + MessageName(id) + " carries no result code"});
    }
}

// An out-of-range index is ignored.
void Platform::SetListenerPort(std::size_t listener, std::uint16_t port) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (listener < listeners_.size()) listeners_[listener].endpoint.port = port;
}

// The wake callback is called by At while mutex_ is held, so it must not call back into any
// Platform method that locks it.
void Platform::SetWakeup(std::function<void()> wake) {
    std::lock_guard<std::mutex> lock(mutex_);
    wake_ = std::move(wake);
}

void Platform::SetLoginListener(LoginListener listener) {
    std::lock_guard<std::mutex> lock(mutex_);
    loginListener_ = std::move(listener);
}

// Runs once; later calls do nothing, so relative plan starts and start pushes are set up a single
// time.
void Platform::Start() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (started_) return;
    started_ = true;
    const std::int64_t now = clock_.UnixSeconds();
    // A plan with startIn has its start fixed relative to the clock at Start, as a local
    // YYYYMMDDhhmmss stamp.
    for (auto& [id, state] : plans_)
        if (state->plan->startIn) state->start = LocalStamp(now + *state->plan->startIn);
    // Start pushes have no owning session, so serial 0 is passed and FirePush sends them to every
    // logged-in session.
    for (std::size_t i = 0; i < sc_.pushes.size(); ++i)
        if (sc_.pushes[i].from == PushFrom::Start) SchedulePush(i, clock_.NowMs() + sc_.pushes[i].afterMs, 0, 0);
}

// ---------------------------------------------------------------------------
// Connections and frames.

bool Platform::OnConnect(ConnId conn, std::size_t listener, const std::string& peer, std::uint32_t peerAddress) {
    // The serial is taken before the accept fault check, so a dropped connection still uses up a
    // serial number.
    std::lock_guard<std::mutex> lock(mutex_);
    if (listener >= listeners_.size()) return false;
    auto s = std::make_unique<Session>();
    s->serial = nextSerial_++;
    s->conn = conn;
    s->listener = listener;
    s->peerAddress = peerAddress;
    s->label = "#" + std::to_string(s->serial) + " " + listeners_[listener].name;
    Log(s.get(), "connected from " + peer);
    // A matching drop-on-accept fault returns false and keeps no session, so later frames on that
    // ConnId are ignored.
    if (const Fault* f = TakeFault(scenario::kOnAccept, nullptr, listener)) {
        Log(s.get(), "fault " + f->name + ": drop on accept");
        return false;
    }
    sessions_[conn] = std::move(s);
    return true;
}

// Binds a table service to the listener serving the match, or unbinds it when table is null;
// matches sharing a listener share the binding, and false means the match has no listener.
bool Platform::SetTableService(std::int64_t matchId, TableService* table) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = matchListener_.find(matchId);
    if (it == matchListener_.end()) return false;
    if (table) tables_[it->second] = table;
    else tables_.erase(it->second);
    // Detaching every session on that listener makes the next frame re-attach to the new table or
    // fall back to the match handlers; the old table gets no OnDisconnect for them.
    for (auto& [conn, s] : sessions_)
        if (s->listener == it->second) s->table = nullptr;  // a table that goes takes its connections along
    return true;
}

// The attached table hears about the disconnect before the session is erased.
void Platform::OnDisconnect(ConnId conn) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = sessions_.find(conn);
    if (it == sessions_.end()) return;
    Log(it->second.get(), "disconnected");
    if (TableService* table = it->second->table) table->OnDisconnect(conn);
    sessions_.erase(it);
}

// Frames from unknown connections are dropped silently; every parsed frame is logged before
// dispatch.
void Platform::OnFrame(ConnId conn, const void* frame, std::size_t length) {
    std::lock_guard<std::mutex> lock(mutex_);
    Session* s = Find(conn);
    if (!s) return;
    wirepack::MsgRef<wirepack::IMsgReader> reader(wirepack::NewMsgReader());
    // The reader checks the length first, so Parse never sees a frame shorter than it says.
    if (!reader || !FrameLengthOk(frame, length) || !reader->Parse(frame)) {
        Log(s, "refused a frame of " + std::to_string(length) + " bytes: it is no message");
        return;
    }
    const std::uint16_t id = reader->GetId();
    Log(s, "<- " + MessageName(id) + Indented(TextForm(frame, length)));
    // Lobby sessions never attach to a table; only match listeners do.
    const bool lobby = listeners_[s->listener].kind == ListenerKind::Lobby;
    // The first frame on a match listener whose id the match handlers do not serve attaches the
    // session to the listener's table, calling OnConnect once; later frames skip this step.
    if (!lobby && !s->table && !matchHandlers_.count(id)) {
        if (const auto t = tables_.find(s->listener); t != tables_.end()) {
            s->table = t->second;
            s->table->OnConnect(conn);
        }
    }
    // Once attached, all frames go to the table, even ids the match handlers would answer.
    if (s->table) {
        s->table->OnFrame(conn, frame, length);
        return;
    }
    // An id served only on the other kind of listener is logged and ignored.
    const auto& table = lobby ? lobbyHandlers_ : matchHandlers_;
    const auto handler = table.find(id);
    if (handler == table.end()) {
        Log(s, "ignored " + MessageName(id) + ": not served on " + listeners_[s->listener].name);
        return;
    }
    // The exchange starts with no fault; the handler wrapper from Serve fills it in.
    Exchange ex{*s};
    handler->second(ex, reader.get());
}

// The first fault in scenario order that matches wins, so an earlier fault hides a later one until
// its times run out.
const Fault* Platform::TakeFault(int on, const std::u16string* account, std::size_t listener) {
    for (std::size_t i = 0; i < sc_.faults.size(); ++i) {
        const Fault& f = sc_.faults[i];
        if (f.on != on) continue;
        // Accept faults match only Drop actions on the named listener; refuse faults were already
        // turned into listener flags.
        if (on == scenario::kOnAccept) {
            if (f.action != FaultAction::Drop || f.listener != listeners_[listener].name) continue;
        } else {
            // An account-bound fault needs a matching account name, so a null account never
            // matches it.
            if (f.account && (!account || *account != *f.account)) continue;
            // A request fault may be limited to the connections of one listener.
            if (!f.listener.empty() && f.listener != listeners_[listener].name) continue;
        }
        // times 0 means unlimited; with times 2 the third matching request skips to the next
        // fault.
        if (f.times != 0 && faultUses_[i] >= f.times) continue;
        ++faultUses_[i];
        return &f;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Output.

void Platform::Log(const Session* s, const std::string& text) { log_.Line(s ? s->label + " " + text : text); }

// Encode signals failure with an empty frame; that is logged and nothing is sent.
void Platform::SendFrame(Session& s, const Frame& frame) {
    if (frame.empty()) {
        Log(&s, "could not encode a message");
        return;
    }
    Log(&s, "-> " + MessageName(FrameId(frame)) + Indented(TextForm(frame.data(), frame.size())));
    link_.Send(s.conn, frame);
}

void Platform::Send(Session& s, const CMD_base& message) { SendFrame(s, Encode(message)); }

// Every reply in one exchange passes through here, so one fault can touch several replies.
void Platform::Reply(Exchange& ex, const CMD_base& message) {
    const Fault* f = ex.fault;
    // A fault with reply 0 applies to every reply of the exchange; otherwise only to replies of
    // that message id.
    const bool applies = f && (f->reply == 0 || f->reply == message.id);
    // retype -1 asks Encode for a normal frame; the fault's argument selects the field type to
    // corrupt.
    const int retype = applies && f->action == FaultAction::WrongType ? int(f->argument) : -1;
    // A delay of zero or less sends at once; the argument is in milliseconds.
    const std::int64_t delay = applies && f->action == FaultAction::Delay ? f->argument : 0;
    Frame frame = Encode(message, retype);
    if (delay <= 0) {
        SendFrame(ex.session, frame);
        return;
    }
    // The delayed send finds its session by serial, so a session closed meanwhile gets nothing,
    // even if its ConnId has been reused.
    const std::uint64_t serial = ex.session.serial;
    At(clock_.NowMs() + delay, [this, serial, frame = std::move(frame)] {
        if (Session* s = FindSerial(serial)) SendFrame(*s, frame);
    });
}

// ---------------------------------------------------------------------------
// Tasks.

void Platform::At(std::int64_t dueMs, std::function<void()> task) {
    // The waker is only called when the new task becomes the earliest, since only that shortens
    // the waiting time.
    const bool earliest = tasks_.empty() || dueMs < tasks_.begin()->first;
    tasks_.emplace(dueMs, std::move(task));
    if (earliest && wake_) wake_();
}

// Runs every task due by now and returns the milliseconds until the next one, 0 if it is overdue,
// or -1 when the queue is empty.
std::int64_t Platform::RunDue() {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::int64_t now = clock_.NowMs();
    while (!tasks_.empty() && tasks_.begin()->first <= now) {
        // The task leaves the queue before it runs, so a task may schedule new tasks (repeating
        // pushes do) without touching the entry being run.
        auto task = std::move(tasks_.begin()->second);
        tasks_.erase(tasks_.begin());
        task();
    }
    return tasks_.empty() ? -1 : std::max<std::int64_t>(0, tasks_.begin()->first - now);
}

// ---------------------------------------------------------------------------
// Look-ups.

Platform::Session* Platform::Find(ConnId conn) {
    const auto it = sessions_.find(conn);
    return it == sessions_.end() ? nullptr : it->second.get();
}

// A linear scan; sessions are keyed by ConnId, not serial.
Platform::Session* Platform::FindSerial(std::uint64_t serial) {
    for (auto& [conn, s] : sessions_)
        if (s->serial == serial) return s.get();
    return nullptr;
}

// Null for guests and for sessions not logged in, which handlers treat alike.
const Account* Platform::AccountOf(const Session& s) const { return s.loggedIn ? s.account : nullptr; }

std::vector<Platform::Session*> Platform::LoggedIn() {
    std::vector<Session*> out;
    for (auto& [conn, s] : sessions_)
        if (s->loggedIn) out.push_back(s.get());
    return out;
}

// Both outputs are 0 when the match has no listener; the port is the listener's current one,
// updated by SetListenerPort.
void Platform::ListenerAddress(const Match& m, std::int32_t* address, std::uint16_t* port) const {
    const auto it = matchListener_.find(m.id);
    if (it == matchListener_.end()) {
        *address = 0;
        *port = 0;
        return;
    }
    const auto& endpoint = listeners_[it->second].endpoint;
    *address = AddressWord(endpoint.host);
    *port = endpoint.port;
}

// ---------------------------------------------------------------------------
// Session handlers.

void Platform::OnToken(Exchange& ex, const CMD_TokenReq&) {
    CMD_TokenRsp rsp;
    // Each token request gets a new server token, replacing the session's earlier one.
    rsp.nServerToken = nextToken_++;
    ex.session.token = rsp.nServerToken;
    Reply(ex, rsp);
}

// Checks run in a fixed order and the first failure wins: server initialising, client version,
// already logged in, guest or account checks, then the online-player and per-address caps. who is
// set only for an account that passes the account checks.
std::int32_t Platform::LoginResult(const Session& s, const CMD_LoginReq& req, const Account** who) {
    *who = nullptr;
    const auto& server = sc_.server;
    if (server.initialising) return kLoginInitialising;
    if (req.nClientVersion < server.minVersion) return CMD_Login_Rsp::kVersionTooOld;
    if (s.loggedIn) return kLoginAlready;
    if (req.nLoginType == CMD_LoginReq::kGuest) {
        if (!sc_.guest.allowed) return kLoginNoGuests;
    } else {
        const Account* a = sc_.FindAccount(req.strAccount);
        if (!a) return kLoginNoAccount;
        crypto::CipherSettings settings;
        settings.proof_constant = proofConstant_;
        // The proof depends on the session's current server token, so a token request after the
        // client made its proof makes it fail.
        if (!s.token || req.strPassword != crypto::MakePasswordProof(a->password, std::uint32_t(*s.token), settings))
            return kLoginBadPassword;
        if (a->locked) return kLoginLocked;
        // A nonzero loginResult on the account forces that refusal after the password and lock
        // checks.
        if (a->loginResult != 0) return a->loginResult;
        // The same account logged in on another session is refused here instead of replacing the
        // first login.
        for (const auto& [conn, other] : sessions_)
            if (other->loggedIn && other->account == a) return kLoginElsewhere;
        *who = a;
    }
    // The session itself is not logged in yet, so it is not counted: with maxPlayers 10 and 10
    // online, the 11th gets server full.
    const auto online = std::count_if(sessions_.begin(), sessions_.end(), [](const auto& e) { return e.second->loggedIn; });
    if (server.maxPlayers > 0 && online >= server.maxPlayers) return kLoginServerFull;
    // With maxPerAddress 2 and two logged-in sessions from one address, a third login from it gets
    // too many from address.
    const auto fromHere = std::count_if(sessions_.begin(), sessions_.end(), [&](const auto& e) {
        return e.second->loggedIn && e.second->peerAddress == s.peerAddress;
    });
    if (server.maxPerAddress > 0 && fromHere >= server.maxPerAddress) return kLoginTooManyFromAddress;
    return 0;
}

// A null account makes a guest login; earlier player info is cleared so nothing carries over from
// a previous login.
void Platform::CompleteLogin(Session& s, const Account* a) {
    s.loggedIn = true;
    s.account = a;
    s.guest = a == nullptr;
    PlayerInfo& info = s.info;
    info = PlayerInfo{};
    if (a) {
        info.userId = a->userId;
        info.account = a->name;
        info.nickname = a->nickname;
        info.headImage = a->head;
        info.flags = a->flags;
        info.birthDate = a->birth;
        info.value3 = a->value15;
        info.value1 = a->value16;
        info.value2 = a->value18;
        info.value5 = a->value19;
        info.value4 = a->value20;
        info.value7 = a->value22;
        info.value8 = a->value23;
        info.text2 = a->text43;
    } else {
        // Guests take ids from a running counter and get names built from it, such as "guest"
        // followed by the id.
        info.userId = nextGuest_++;
        const std::string id = std::to_string(info.userId);
        info.account = u"guest" + std::u16string(id.begin(), id.end());
        info.nickname = sc_.guest.nickname + std::u16string(id.begin(), id.end());
        info.headImage = sc_.guest.head;
        info.guestPassword = sc_.guest.password;
    }
}

// Replies with the login result, then the zone list, and schedules the scenario's login pushes for
// this session.
void Platform::OnLogin(Exchange& ex, const CMD_LoginReq& req) {
    Session& s = ex.session;
    const Account* account = nullptr;
    const std::int32_t computed = LoginResult(s, req, &account);
    CMD_Login_Rsp rsp;
    // A forced result only changes the reported code; the session logs in only when both the
    // forced and the computed result are 0.
    rsp.nResult = ex.ForcedResult().value_or(computed);
    if (rsp.nResult == 0 && computed == 0) {
        CompleteLogin(s, account);
        rsp.nSessionToken = nextSessionToken_++;
        rsp.nServiceToken = rsp.nSessionToken;
        rsp.nOnlineSeconds = account ? account->onlineSeconds : 0;
        rsp.info = s.info;
        // The listener gets the password the session used, the new session token and the server
        // token from OnToken, or 0 if none was issued.
        if (loginListener_)
            loginListener_(s.info.userId, account ? account->password : s.info.guestPassword, rsp.nSessionToken,
                           s.token.value_or(0));
    }
    Reply(ex, rsp);
    // The zone list and login pushes follow whenever the session is logged in at this point.
    if (!s.loggedIn) return;
    Reply(ex, Zones());
    for (std::size_t i = 0; i < sc_.pushes.size(); ++i) {
        const Push& p = sc_.pushes[i];
        // An account-bound push is skipped for guests and for other accounts.
        if (p.from != PushFrom::Login || (p.account && (!account || account->name != *p.account))) continue;
        SchedulePush(i, clock_.NowMs() + p.afterMs, s.serial, 0);
    }
}

// The reply echoes the user id from the request; the session's player info and guest flag are
// kept.
void Platform::OnLogout(Exchange& ex, const CMD_Logout_Req& req) {
    CMD_Lonout_Rsp rsp;
    rsp.nUserId = req.nUserId;
    Reply(ex, rsp);
    ex.session.loggedIn = false;
    ex.session.account = nullptr;
}

void Platform::OnHeartBeat(Exchange&, const CMD_HeartBeat&) {}

// Echoes the client's counter so it can measure the round trip.
void Platform::OnSpeed(Exchange& ex, const CMD_SpeedReq& req) {
    CMD_SpeedRsp rsp;
    rsp.nCounter = req.nCounter;
    Reply(ex, rsp);
}

void Platform::OnWebToken(Exchange& ex, const CMD_OSSTokenReq& req) {
    CMD_OSSTokenRsp rsp;
    rsp.nUserId = ex.session.loggedIn ? ex.session.info.userId : req.nUserId;
    rsp.nServerToken = nextWebToken_++;
    rsp.nLinkKind = req.nLinkKind;
    // Logged-in sessions get 0 and others 1, unless a result fault overrides it; a new web token
    // is issued either way.
    rsp.nRet = ex.ForcedResult().value_or(ex.session.loggedIn ? 0 : 1);
    Reply(ex, rsp);
}

void Platform::OnMachineReport(Exchange&, const CMD_ClientSoftAndHardWareInfo&) {}

void Platform::OnInstallId(Exchange&, const CMD_GuidInfo&) {}

void Platform::OnMatchStarted(Exchange&, const CMD_ClientMatchStartRsp&) {}

// Changing zone sends no reply.
void Platform::OnChangeZone(Exchange& ex, const CMD_PlayerChangeGame& req) { ex.session.zone = req.nZoneId; }

// ---------------------------------------------------------------------------
// Zones, matches and sign-ups.

CMD_LeftZoneIdList Platform::Zones() const {
    // Zones go out in scenario order.
    CMD_LeftZoneIdList msg;
    for (const auto& z : sc_.zones) msg.zones.push_back({z.id, z.name, z.order, z.expCurrency, z.rankGame});
    return msg;
}

// Lists every plan of the match, with the live start stamp and count, in the order of plans_.
std::vector<MatchPlan> Platform::PlansOf(std::int64_t match) const {
    std::vector<MatchPlan> out;
    for (const auto& [id, state] : plans_) {
        const auto& p = *state->plan;
        if (p.match == match) out.push_back({p.id, state->start, state->count, p.active, p.state});
    }
    return out;
}

// The player count and value32 come from the scenario, not from live sign-ups; the server time is
// taken when the message is built.
CMD_PlanCountChanged Platform::PlanCount(const Match& m) const {
    CMD_PlanCountChanged msg;
    msg.nMatchId = m.id;
    msg.plans = PlansOf(m.id);
    msg.nPlayerCount = m.players;
    msg.nValue32 = m.value32;
    msg.nServerTime = clock_.UnixSeconds();
    return msg;
}

// The values the match list and the room list share.
template <class Listed>
void Platform::FillListed(const Match& m, Listed& msg) const {
    // Fields here are shared by both list message types; the caller adds the fields only one of
    // them has.
    std::uint16_t port;
    ListenerAddress(m, &msg.nServerIp, &port);
    msg.nFlag = kMatchListAdd;
    // The announced port is shifted by AnnouncedPort, unlike the raw port a match-start push
    // carries.
    msg.nServerPort = AnnouncedPort(port);
    msg.nGameId = m.game;
    msg.nMatchId = m.id;
    msg.strName = m.name;
    msg.nOrderKey = m.order;
    msg.nZoneId = m.zone;
    msg.strDescriptionUrl = m.page;
    msg.nPlayerCount = m.players;
    msg.nValue32 = m.value32;
    msg.nFeeCurrency = m.feeCurrency;
    msg.nFeeAmount = m.fee;
    msg.nMinPlayers = m.minPlayers;
    msg.nMaxPlayers = m.maxPlayers;
    msg.strRules = m.rules;
}

// Lists the zone's matches or rooms, then removals (match list only), then an end marker.
void Platform::OnMatchList(Exchange& ex, const CMD_AllMatchInfoReq& req) {
    ex.session.zone = req.nZoneId;
    // The lobby asks twice in a row: with flag 1 for the matches, then with
    // flag 0 for the rooms.
    const bool rooms = req.nListFlag == 0;
    for (const auto& m : sc_.matches) {
        // Kind 4 marks a room: a match appears in exactly one of the two lists.
        if (m.zone != req.nZoneId || (m.kind == 4) != rooms) continue;
        if (rooms) {
            CMD_AllFreeMatch msg;
            FillListed(m, msg);
            msg.nLevel = m.tag;
            msg.nBaseAmount = m.base;
            msg.nInitialLife = m.life;
            msg.nExchangePercent = m.exchange;
            Reply(ex, msg);
        } else {
            CMD_AllMatchInfoRsp msg;
            FillListed(m, msg);
            msg.nNodeKey = m.node;
            msg.strCategory = m.category;
            msg.nTag = m.tag;
            msg.nMatchKind = m.kind;
            msg.plans = PlansOf(m.id);
            msg.nFee2Currency = m.fee2Currency;
            msg.nFee2Amount = m.fee2;
            msg.nConditionCurrency = m.conditionCurrency;
            msg.nConditionAmount = m.condition;
            Reply(ex, msg);
            // A repeated match is sent twice with the same contents.
            if (m.repeated) Reply(ex, msg);
        }
    }
    // Removals follow the additions, so a match listed and marked removed is added, then removed.
    if (!rooms) RemoveListed(ex, req.nZoneId);
    if (rooms) {
        CMD_AllFreeMatch end;
        end.nFlag = kMatchListEnd;
        Reply(ex, end);
    } else {
        CMD_AllMatchInfoRsp end;
        end.nFlag = kMatchListEnd;
        Reply(ex, end);
    }
}

// Only non-room matches of the zone marked removed get a removal entry.
void Platform::RemoveListed(Exchange& ex, std::int32_t zone) {
    for (const auto& m : sc_.matches) {
        if (m.zone != zone || m.kind == 4 || !m.removed) continue;
        CMD_AllMatchInfoRsp remove;
        remove.nFlag = kMatchListRemove;
        remove.nGameId = m.game;
        remove.nMatchId = m.id;
        remove.nZoneId = m.zone;
        Reply(ex, remove);
    }
}

// Always ends with an end marker; a session not logged in gets only that marker, with user 0.
void Platform::OnMyMatches(Exchange& ex, const CMD_MyMatchReq&) {
    const std::int64_t user = ex.session.loggedIn ? ex.session.info.userId : 0;
    if (ex.session.loggedIn) {
        // Indexing signups_ creates an empty set for a user without sign-ups.
        for (const std::int64_t plan : signups_[user]) {
            if (!plans_.count(plan)) continue;  // rooms have no sign-up entries
            CMD_MyMatchRsp msg;
            msg.nUserId = user;
            msg.nFlag = kMatchListAdd;
            msg.nPlanId = plan;
            Reply(ex, msg);
        }
    }
    CMD_MyMatchRsp end;
    end.nUserId = user;
    end.nFlag = kMatchListEnd;
    Reply(ex, end);
}

// The first failing check decides the refusal, so order matters: login, match, room or plan fit,
// withdraw, operation, duplicate, return plan, plan state, then fees.
std::int32_t Platform::SignUpResult(const Session& s, const CMD_SignUpReq& req) {
    if (!s.loggedIn) return kSignUpError;
    const Match* m = sc_.FindMatch(req.nMatchId);
    if (!m) return kSignUpError;
    const bool room = req.nRoom == 1;
    const auto plan = plans_.find(req.nPlanId);
    // The request's room flag must agree with the match kind, and a match sign-up must name a plan
    // belonging to that match.
    if (room != (m->kind == 4)) return kSignUpError;
    // Rooms need no plan entry, so room sign-ups store whatever plan id the request carries.
    if (!room && (plan == plans_.end() || plan->second->plan->match != m->id)) return kSignUpError;
    const auto& mine = signups_[s.info.userId];
    const bool signedUp = mine.count(req.nPlanId) != 0;
    // A withdrawal succeeds only for a plan the user has signed up to; no other checks apply.
    if (req.nOper == CMD_SignUpRsp::kWithdraw) return signedUp ? 0 : kSignUpError;
    if (req.nOper != CMD_SignUpRsp::kSignUp) return kSignUpError;
    // Signing up to a room twice is allowed; a plan refuses a second sign-up.
    if (signedUp && !room) return kSignUpAlready;
    const Account* a = AccountOf(s);
    // An account with a return plan is treated as in a match and refused.
    if (a && a->returnPlan != 0) return kSignUpInMatch;
    if (!room) {
        const auto& p = *plan->second->plan;
        if (!p.active || p.state == kPlanClosed) return kSignUpOver;
        if (p.state != kPlanOpen) return kSignUpStopped;
    }
    // Guests get an empty wallet, so any condition currency with a positive amount refuses them.
    const std::vector<scenario::WalletEntry> none;
    const auto& wallet = a ? a->wallet : none;
    // The fee is checked only when the wallet holds that currency at all; a missing currency
    // passes. Holding 50 of a currency against a fee of 100 refuses with no money.
    if (req.nFeeType != 0 && HasCurrency(wallet, req.nFeeType) && AmountOf(wallet, req.nFeeType) < req.nFeeCount)
        return kSignUpNoMoney;
    // The condition uses AmountOf, so a missing currency counts as 0 and fails any positive
    // condition.
    if (m->conditionCurrency != 0 && AmountOf(wallet, m->conditionCurrency) < m->condition) return kSignUpNoMoney;
    return 0;
}

// Replies with the result, then on success updates sign-ups and counts, broadcasts the plan count
// and schedules sign-up pushes.
void Platform::OnSignUp(Exchange& ex, const CMD_SignUpReq& req) {
    Session& s = ex.session;
    const std::int32_t computed = SignUpResult(s, req);
    CMD_SignUpRsp rsp;
    rsp.nWho = s.loggedIn ? s.info.userId : req.nWho;
    rsp.nPlanId = req.nPlanId;
    rsp.nMatchType = req.nRoom;
    rsp.nOper = req.nOper;
    rsp.nValue4 = req.nValue4;
    rsp.nResult = ex.ForcedResult().value_or(computed);
    rsp.nMatchId = req.nMatchId;
    // State changes only when both the forced and the computed result are 0, as in OnLogin.
    const bool done = rsp.nResult == 0 && computed == 0;
    if (done) {
        auto& mine = signups_[s.info.userId];
        const auto plan = plans_.find(req.nPlanId);
        if (req.nOper == CMD_SignUpRsp::kSignUp) {
            mine.insert(req.nPlanId);
            // Counts exist only for known plans; room sign-ups change the user's set but no count.
            if (plan != plans_.end()) ++plan->second->count;
        } else {
            mine.erase(req.nPlanId);
            if (plan != plans_.end()) --plan->second->count;
        }
    }
    Reply(ex, rsp);
    if (!done) return;
    // The count goes to every logged-in session after the requester's own reply.
    if (plans_.count(req.nPlanId)) PlanCountToAll(req.nMatchId);
    if (req.nOper != CMD_SignUpRsp::kSignUp) return;
    for (std::size_t i = 0; i < sc_.pushes.size(); ++i) {
        const Push& p = sc_.pushes[i];
        // A push with plan 0 follows every sign-up; otherwise only sign-ups to its plan.
        if (p.from != PushFrom::Signup || (p.plan != 0 && p.plan != req.nPlanId)) continue;
        if (p.account && (!s.account || s.account->name != *p.account)) continue;
        SchedulePush(i, clock_.NowMs() + p.afterMs, s.serial, req.nPlanId);
    }
}

// Sends through Send, not Reply, so a request fault never alters these broadcasts.
void Platform::PlanCountToAll(std::int64_t match) {
    const Match* m = sc_.FindMatch(match);
    if (!m) return;
    const CMD_PlanCountChanged msg = PlanCount(*m);
    for (Session* s : LoggedIn()) Send(*s, msg);
}

// nCount3 is the match's minimum player count and nCount4 the live sign-up count; either stays at
// its default when match or plan is unknown.
void Platform::OnSignUpCount(Exchange& ex, const CMD_SignUpUserNumReq& req) {
    CMD_SignUpUserNumRsp rsp;
    rsp.nUserId = ex.session.loggedIn ? ex.session.info.userId : req.nUserId;
    rsp.nPlanId = req.nPlanId;
    rsp.nMatchId = req.nMatchId;
    if (const Match* m = sc_.FindMatch(req.nMatchId)) rsp.nCount3 = m->minPlayers;
    const auto plan = plans_.find(req.nPlanId);
    if (plan != plans_.end()) rsp.nCount4 = plan->second->count;
    Reply(ex, rsp);
}

// ---------------------------------------------------------------------------
// Wallet and salary.

CMD_FundAgentMoneyInfoRsp Platform::WalletOf(const Session& s) const {
    // Guests and sessions not logged in get empty wallets; only account logins carry the
    // scenario's wallet result.
    CMD_FundAgentMoneyInfoRsp rsp;
    rsp.nUserId = s.info.userId;
    if (const Account* a = AccountOf(s)) {
        rsp.wallet = WireWallet(a->wallet);
        rsp.wallet2 = WireWallet(a->wallet2);
        rsp.nResult = a->walletResult;
    }
    // The counts are derived from the lists, so they always agree with what is sent.
    rsp.nCount = ListCount(rsp.wallet);
    rsp.nCount2 = ListCount(rsp.wallet2);
    // A session not logged in gets result 1 even though the account branch was skipped.
    if (!s.loggedIn) rsp.nResult = 1;
    return rsp;
}

// A result fault replaces only nResult; the wallet contents stay as computed.
void Platform::OnWallet(Exchange& ex, const CMD_FundAgentMoneyInfoReq&) {
    CMD_FundAgentMoneyInfoRsp rsp = WalletOf(ex.session);
    if (const auto forced = ex.ForcedResult()) rsp.nResult = *forced;
    Reply(ex, rsp);
}

// Guests and sessions not logged in get a default reply.
void Platform::OnSalaryInfo(Exchange& ex, const CMD_SalaryInfoReq&) {
    CMD_SalaryInfoRsp rsp;
    if (const Account* a = AccountOf(ex.session)) {
        const auto& f = a->salary;
        rsp.nLastWeek1 = f.lastFirst;
        rsp.nLastWeek2 = f.lastSecond;
        rsp.nWeek = f.week;
        rsp.nLastSalary = f.lastBeans;
        // The claim state is the live one, so it shows a claim made through OnSalaryGet.
        rsp.nClaimState = claimStates_[a->userId];
        rsp.nTotalExp = f.expTotal;
        rsp.nWeekExp = f.expWeek;
        rsp.nValue7 = f.extra;
    }
    Reply(ex, rsp);
}

// Reports nothing unless the account has a salary week and amount and the request names that week;
// then it is already claimed or done.
void Platform::OnSalaryGet(Exchange& ex, const CMD_SalaryGetReq& req) {
    CMD_SalaryGetRsp rsp;
    std::int32_t computed = CMD_SalaryGetRsp::kNothing;
    const Account* a = AccountOf(ex.session);
    // Requesting week 3 when the account's week is 4 gives nothing.
    if (a && a->salary.week != 0 && a->salary.lastBeans != 0 && req.nWeek == a->salary.week) {
        computed = claimStates_[a->userId] == CMD_SalaryInfoRsp::kClaimed ? CMD_SalaryGetRsp::kAlreadyClaimed
                                                                          : CMD_SalaryGetRsp::kDone;
    }
    rsp.nResult = ex.ForcedResult().value_or(computed);
    // A claim is recorded only when both the forced and the computed result are done; computed
    // done implies an account, so a is not null here.
    if (rsp.nResult == CMD_SalaryGetRsp::kDone && computed == CMD_SalaryGetRsp::kDone)
        claimStates_[a->userId] = CMD_SalaryInfoRsp::kClaimed;
    Reply(ex, rsp);
}

// ---------------------------------------------------------------------------
// A match's own server.

void Platform::OnMatchStatus(Exchange& ex, const CMD_MatchStatusQuery&) {
    // The first match on this listener supplies the status; a listener with none gets a default
    // reply.
    CMD_MatchListRsp rsp;
    for (const auto& m : sc_.matches) {
        const auto it = matchListener_.find(m.id);
        // Matches sharing a listener report only the first one's status.
        if (it == matchListener_.end() || it->second != ex.session.listener) continue;
        rsp.nValue0 = m.status[0];
        rsp.nValue1 = m.status[1];
        rsp.nValue2 = m.status[2];
        rsp.nSeats = m.seats;
        for (const auto& t : m.tables) rsp.tables.push_back({t.id, t.values[0], t.values[1], t.values[2]});
        rsp.nTime = std::int32_t(clock_.UnixSeconds());
        break;
    }
    Reply(ex, rsp);
}

// Grants the right only when the user's return plan belongs to a match served by this listener;
// the reply's match id then becomes the plan id.
void Platform::OnHasRight(Exchange& ex, const CMDMS_HasRight& req) {
    CMDMS_HasRight rsp;
    rsp.nUserId = req.nUserId;
    rsp.nMatchId = req.nMatchId;
    const Account* a = sc_.FindUser(req.nUserId);
    // Unknown users and users without a return plan get no right.
    const scenario::Plan* plan = a && a->returnPlan ? sc_.FindPlan(a->returnPlan) : nullptr;
    if (plan) {
        const auto it = matchListener_.find(plan->match);
        if (it != matchListener_.end() && it->second == ex.session.listener) {
            rsp.nMatchId = plan->id;
            rsp.bRight = true;
        }
    }
    Reply(ex, rsp);
}

// ---------------------------------------------------------------------------
// Pushes.

void Platform::SchedulePush(std::size_t push, std::int64_t atMs, std::uint64_t sessionSerial, std::int64_t plan) {
    // Only indices and serials are captured, so the push re-checks the session when it fires.
    At(atMs, [this, push, sessionSerial, plan] { FirePush(push, sessionSerial, plan); });
}

// Start pushes go to every logged-in session at firing time; login and sign-up pushes go only to
// the session that caused them.
void Platform::FirePush(std::size_t push, std::uint64_t sessionSerial, std::int64_t plan) {
    const Push& p = sc_.pushes[push];
    // A start push's account filter is applied per session, so a session logging in later still
    // gets its repeats.
    if (p.from == PushFrom::Start) {
        for (Session* s : LoggedIn()) {
            if (p.account && (!s->account || s->account->name != *p.account)) continue;
            PushTo(*s, p, p.plan);
        }
    } else {
        // A session not logged in or no longer present stops the push, repeats included.
        Session* s = FindSerial(sessionSerial);
        if (!s || !s->loggedIn) return;  // the session is gone: so is its push
        PushTo(*s, p, p.plan ? p.plan : plan);
    }
    // A repeating push schedules the next firing from now, so late runs push later repeats back.
    if (p.everyMs > 0) SchedulePush(push, clock_.NowMs() + p.everyMs, sessionSerial, plan);
}

// The push's plan, when set, wins over the plan from the sign-up that scheduled it.
void Platform::PushTo(Session& s, const Push& p, std::int64_t plan) {
    const std::int64_t user = s.info.userId;
    // A push may carry a field of the wrong type, as the scenario asks.
    const auto send = [this, &p](Session& to, const CMD_base& message) { SendFrame(to, Encode(message, p.wrongType)); };
    switch (p.kind) {
    case PushKind::MatchStart: {
        // Indexing signups_ creates an empty set for a user without sign-ups.
        if (!signups_[user].count(plan)) return;  // only players signed up to it
        const auto state = plans_.find(plan);
        // The match comes from the plan; when plan is not a known plan id, the value itself is
        // looked up as a match id.
        const Match* m = sc_.FindMatch(state != plans_.end() ? state->second->plan->match : plan);
        if (!m) return;
        CMD_PlayerHaveMatchStart msg;
        msg.nUserId = user;
        msg.nPlanId = plan;
        msg.nMatchId = m->id;
        msg.nGameId = m->game;
        msg.nOpType = p.op;
        std::uint16_t port;
        ListenerAddress(*m, &msg.nServerIp, &port);
        msg.nServerPort = port;
        send(s, msg);
        return;
    }
    case PushKind::Broadcast: {
        CMD_SysBroadcast msg;
        msg.strText = p.text;
        send(s, msg);
        return;
    }
    case PushKind::Text: {
        CMD_TextMessage msg;
        msg.nUserId = user;
        msg.strText = p.text;
        send(s, msg);
        return;
    }
    case PushKind::TaskFinished: {
        CMD_TaskFinshRsp msg;
        msg.nUserId = user;
        msg.nTaskId = p.values[0];
        msg.nGoalId = p.values[1];
        msg.nFinished = p.values[2];
        msg.nProgress = p.values[3];
        msg.nFinal = p.values[4];
        send(s, msg);
        return;
    }
    case PushKind::PlayerInfo: {
        CMD_PlayerInfoRsp msg;
        msg.info = s.info;
        send(s, msg);
        return;
    }
    // Builds the wallet at send time, so it reflects the session's current login.
    case PushKind::Wallet:
        send(s, WalletOf(s));
        return;
    // A plan count needs a known plan; otherwise nothing is sent.
    case PushKind::PlanCount: {
        const auto state = plans_.find(plan);
        const Match* m = state != plans_.end() ? sc_.FindMatch(state->second->plan->match) : nullptr;
        if (m) send(s, PlanCount(*m));
        return;
    }
    }
}

}  // namespace platform
