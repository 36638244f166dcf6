/*
 * Runs one wish transaction at a time over a client socket. The socket's callbacks do not handle
 * their events; they post them to the window, tagged with the attempt number current at posting,
 * and the UI-thread handlers drop any event whose attempt is over. begin stores the reply, arms a
 * time-out timer and connects; a good connect sends the login, and each decoded answer goes
 * through route to the running reply's handler. When the reply's status leaves 0, or the
 * connection fails, drops or times out, end_transaction closes the socket and finish either posts
 * a chain notice or shows the error text.
 */
#include "wish_socket.h"

#include "cltsock/adapter.h"
#include "crypto/login_cipher.h"
#include "granter_log.h"
#include "system_paths.h"
#include "wirepack/exports.h"

#include <ws2tcpip.h>

#include <cstdio>
#include <cstring>
#include <string>

using namespace protocol;

namespace {

wish_socket* g_socket = nullptr;  // the one connection; its thread timers find it here

// Prints the bits as unsigned hex, so a negative id such as -1 shows as 0xffffffff; 16 bytes hold
// "0x", at most eight digits and the terminator.
std::u16string Hex(std::int32_t v) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%x", unsigned(v));
    // The text is ASCII only, so widening each char to char16_t is enough.
    return std::u16string(buffer, buffer + std::strlen(buffer));
}

// Keeps the sign, so -3 becomes "-3".
std::u16string Dec(std::int32_t v) {
    const std::string s = std::to_string(v);
    return std::u16string(s.begin(), s.end());
}

}  // namespace

// Status 2 shows the message id in hex and its result code in decimal. Status 3 returns its text
// without the common prefix. Any status not listed, including 0 and 1, gets the default text.
std::u16string WishErrorText(std::int32_t status, std::int32_t messageId, std::int32_t resultCode) {
    std::u16string what;
    switch (status) {
    case kWishResultCode: what = u"错误代码" + Hex(messageId) + u" " + Dec(resultCode); break;
    case kWishTimeout: return u"请求超时，请稍后再试";
    case kWishIoError: what = u"心愿IO错误"; break;
    case kWishLost: what = u"心愿断线"; break;
    case kWishConnectFailed: what = u"心愿连接失败"; break;
    case kWishMismatch: what = u"心愿客户端解析失败"; break;
    case kWishImpossible: what = u"心愿客户端失败"; break;
    default: what = u"未知错误"; break;
    }
    return u"请求失败: " + what;
}

// ---------------------------------------------------------------------------
// The connection and its callbacks.

wish_socket_base::wish_socket_base(pa_mgr mgr, const std::wstring& wishIni) {
    // All four callbacks get this object as their user pointer, so it must outlive the socket's
    // events; the destructor releases the socket.
    sock_ = clt_create_sock(mgr);
    clt_set_connect_cb(sock_, &OnConnectCb, this);
    clt_set_handle_pack_cb(sock_, &OnPacketCb, this);
    clt_set_disconnect_cb(sock_, &OnDisconnectCb, this);
    clt_set_io_error_cb(sock_, &OnIoErrorCb, this);
    wchar_t host[128] = {};
    ::GetPrivateProfileStringW(L"server", L"ip", L"", host, 128, wishIni.c_str());
    host_ = host;
    const UINT port = ::GetPrivateProfileIntW(L"server", L"port", 0, wishIni.c_str());
    // An out-of-range value becomes 0 rather than being truncated (70000 would otherwise become
    // 4464); a missing key also gives 0.
    port_ = port <= 65535 ? std::uint16_t(port) : 0;
}

wish_socket_base::~wish_socket_base() {
    if (clt_is_connected(sock_)) clt_sock_close(sock_, false);
    clt_release_sock(sock_);
}

// The counter is raised before posting so the timer already sees the event as queued. If the post
// fails, the count is undone, and a packet's reader is released here because no handler will ever
// own it. WPARAM carries the attempt number that the handlers compare.
void wish_socket_base::Post(UINT message, LPARAM lParam, std::atomic<int>* counter) {
    if (counter) ++*counter;
    if (::PostMessageW(window_, message, WPARAM(attempt_.load()), lParam)) return;
    if (counter) --*counter;
    if (message == WM_WISH_PACKET) reinterpret_cast<wirepack::IMsgReader*>(lParam)->Release();
}

void __cdecl wish_socket_base::OnConnectCb(void* user, clt_handle, int result) {
    auto* self = static_cast<wish_socket_base*>(user);
    self->Post(WM_WISH_CONNECTED, result, &self->connects_);
}

// The frame is parsed here. A reader that cannot be created or does not parse is dropped without
// posting anything. A parsed reader's ownership passes to the posted message.
void __cdecl wish_socket_base::OnPacketCb(void* user, clt_handle, const void* frame, std::uint32_t) {
    auto* self = static_cast<wish_socket_base*>(user);
    wirepack::IMsgReader* reader = CreateMsgReader();
    if (!reader) return;
    if (!reader->Parse(frame)) {
        reader->Release();
        return;
    }
    self->Post(WM_WISH_PACKET, reinterpret_cast<LPARAM>(reader), &self->packets_);
}

void __cdecl wish_socket_base::OnDisconnectCb(void* user, clt_handle) {
    auto* self = static_cast<wish_socket_base*>(user);
    self->Post(WM_WISH_DISCONNECTED, 0, &self->disconnects_);
}

// I/O errors are posted uncounted, so the timer never waits for them.
void __cdecl wish_socket_base::OnIoErrorCb(void* user, clt_handle, int error) {
    static_cast<wish_socket_base*>(user)->Post(WM_WISH_IO_ERROR, error, nullptr);
}

// ---------------------------------------------------------------------------
// Transactions.

wish_socket::wish_socket(pa_mgr mgr, const std::wstring& wishIni) : wish_socket_base(mgr, wishIni) { g_socket = this; }

// The running reply is dropped without OnEnd. g_socket is cleared only if it still points here,
// after which WishTimerProc kills any stray timer itself.
wish_socket::~wish_socket() {
    if (running_ && running_->timerId) ::KillTimer(nullptr, running_->timerId);
    running_.reset();
    if (g_socket == this) g_socket = nullptr;
}

// Without a UI the handlers get a static do-nothing UI, so they can call it unconditionally. The
// context holds references and is valid only while this object lives.
WishContext wish_socket::context() {
    static struct NoUi final : IWishUi {
        void UpdateView(unsigned) override {}
        void EnableWindow(WishWindow, bool) override {}
        void ShowExchangeDone(bool, const std::u16string&) override {}
        void ResetHover() override {}
        void ShowMessage(const std::u16string&) override {}
    } noUi;
    return WishContext{data, *this, ui_ ? *ui_ : noUi};
}

bool wish_socket::begin(std::unique_ptr<IWishReply> reply) {
    // A rejected reply is destroyed with the argument.
    if (!reply || running_) return false;
    running_ = std::move(reply);
    GranterLog("transaction begins, chain " + std::to_string(running_->chain));
    WishContext c = context();
    // OnBegin runs before the timer and the connection, so its screen changes come before any
    // event.
    running_->OnBegin(c);
    // The timer is a thread timer with no window; WishTimerProc finds this object through
    // g_socket.
    running_->timerId = ::SetTimer(nullptr, 0, kWishTimeoutMs, &WishTimerProc);
    connect(true);
    return true;
}

void wish_socket::connect(bool first) {
    // Only a fresh transaction resets the attempt count; retries from OnConnected pass false so
    // tries_ keeps counting.
    if (first) tries_.First();
    clt_sock_close(sock_, false);
    // The attempt is bumped after the close so that events already posted for the closed
    // connection fail current().
    ++attempt_;  // whatever the close reported belongs to the old attempt
    if (host_.size() >= 64) return;  // no attempt: the time-out ends the transaction
    std::string narrow;
    // Only the low byte of each wchar_t is kept, so only ASCII host text passes unchanged.
    for (wchar_t c : host_) narrow.push_back(char(c & 0xFF));
    clt_connect(sock_, narrow.c_str(), port_, kWishConnectTimeoutS);
}

void CALLBACK wish_socket::WishTimerProc(HWND, UINT, UINT_PTR id, DWORD) {
    if (g_socket) g_socket->on_timer(id);
    else ::KillTimer(nullptr, id);
}

void wish_socket::on_timer(UINT_PTR id) {
    ::KillTimer(nullptr, id);
    if (!running_ || running_->status != kWishRunning || id != running_->timerId) return;
    if (connects_ > 0 || packets_ > 0 || disconnects_ > 0) {
        // Events still queued: look again once they have been handled.
        running_->timerId = ::SetTimer(nullptr, 0, kWishRecheckMs, &WishTimerProc);
        return;
    }
    // A time-out then ends the transaction the same way as any other failure.
    running_->status = kWishTimeout;
    end_transaction();
}

void wish_socket::end_for_new_account() {
    // session_ is bumped even without a transaction, so notices still queued from the old session
    // make take_chain_notice return false. The running reply gets OnEnd but produces no notice and
    // no message.
    ++session_;
    if (!running_) return;
    clt_sock_close(sock_, false);
    ++attempt_;  // its connection's events are dropped from now on
    const std::unique_ptr<IWishReply> reply = release_running();
    GranterLog("transaction of chain " + std::to_string(reply->chain) + " ended by a new login");
}

bool wish_socket::take_chain_notice() {
    // finish queues one notice per chain message it posts, in posting order, so popping the front
    // pairs each notice with its message. The result is false for an empty queue or a notice from
    // an earlier session.
    if (notices_.empty()) return false;
    const std::uint32_t session = notices_.front();
    notices_.pop_front();
    return session == session_;
}

// Closes the connection and finishes at once: a connection that was never
// made reports no disconnect, and one that was reports it to an attempt
// that is over.
void wish_socket::end_transaction() {
    clt_sock_close(sock_, false);
    ++attempt_;
    finish();
}

std::unique_ptr<IWishReply> wish_socket::release_running() {
    // running_ is emptied before OnEnd runs, so begin would already accept a new transaction from
    // inside OnEnd. running_ must not be empty here.
    std::unique_ptr<IWishReply> reply = std::move(running_);
    if (reply->timerId) ::KillTimer(nullptr, reply->timerId);
    WishContext c = context();
    reply->OnEnd(c);
    return reply;
}

void wish_socket::finish() {
    if (!running_) return;
    const std::unique_ptr<IWishReply> reply = release_running();
    GranterLog("transaction ends, chain " + std::to_string(reply->chain) + ", status " + std::to_string(reply->status));
    // Notifying chains post their chain in WPARAM and their status in LPARAM, and a failed post
    // queues no notice. Other chains show the error text only on failure and only when a UI is
    // set.
    if (reply->notify) {
        if (::PostMessageW(window_, WM_WISH_CHAIN_DONE, WPARAM(reply->chain), LPARAM(reply->status)))
            notices_.push_back(session_);
    } else if (reply->status != kWishDone && ui_) {
        ui_->ShowMessage(WishErrorText(reply->status, reply->messageId, reply->resultCode));
    }
}

void wish_socket::clear_wish_data() { data.Clear(); }

// ---------------------------------------------------------------------------
// Events on the UI thread.

LRESULT wish_socket::OnConnected(WPARAM attempt, LPARAM result) {
    // The decrement comes before every early return, so the count stays equal to the events still
    // queued.
    --connects_;
    if (!current(attempt) || !running_ || running_->status != kWishRunning) return 0;
    // tries_ turns the connect result into a login, a reconnect or giving up with status 6.
    switch (tries_.OnResult(int(result))) {
    case ConnectAttempts::Next::login: send_login(); break;
    case ConnectAttempts::Next::retry: connect(false); break;
    case ConnectAttempts::Next::give_up:
        GranterLog("wish server not reachable: " + std::to_string(result));
        running_->status = kWishConnectFailed;
        end_transaction();
        break;
    }
    return 0;
}

LRESULT wish_socket::OnDisconnected(WPARAM attempt, LPARAM) {
    --disconnects_;
    if (!current(attempt) || !running_) return 0;
    // A status already set is kept; only a running reply becomes 5. Either way the transaction
    // ends.
    if (running_->status == kWishRunning) running_->status = kWishLost;
    end_transaction();
    return 0;
}

LRESULT wish_socket::OnPacket(WPARAM attempt, LPARAM lParam) {
    --packets_;
    // MsgRef owns the reader posted by OnPacketCb, so it is released on every return path,
    // including stale attempts.
    wirepack::MsgRef<wirepack::IMsgReader> reader(reinterpret_cast<wirepack::IMsgReader*>(lParam));
    if (!reader || !current(attempt) || !running_ || running_->status != kWishRunning) return 0;
    route(reader.get());
    // Any status a handler set, success or failure, ends the transaction here.
    if (running_ && running_->status != kWishRunning) end_transaction();
    return 0;
}

LRESULT wish_socket::OnIoError(WPARAM attempt, LPARAM error) {
    // No counter is decremented, since I/O errors are posted uncounted.
    if (!current(attempt) || !running_ || running_->status != kWishRunning) return 0;
    GranterLog("wish connection error " + std::to_string(error));
    running_->status = kWishIoError;
    end_transaction();
    return 0;
}

namespace {

// Decodes a message into `msg`; status 7 when it does not decode, status 2
// when `accepted` says no.
template <class Msg, class Accept>
bool Decode(IWishReply& reply, wirepack::IMsgReader* reader, Msg& msg, Accept accepted) {
    if (!msg.FromReader(reader)) {
        reply.status = kWishUndecodable;
        GranterLog("undecodable answer, id " + std::to_string(Msg::kId));
        return false;
    }
    // code starts at 0 and holds whatever the check wrote. For example, a login answer with
    // nResult 5 yields status 2 with resultCode 5 and that answer's id as messageId.
    std::int32_t code = 0;
    if (!accepted(msg, code)) {
        reply.status = kWishResultCode;
        reply.messageId = Msg::kId;
        reply.resultCode = code;
        return false;
    }
    return true;
}

// Accepts every decoded message, leaving code at 0.
constexpr auto kAny = [](const auto&, std::int32_t&) { return true; };

}  // namespace

void wish_socket::route(wirepack::IMsgReader* reader) {
    IWishReply& r = *running_;
    WishContext c = context();
    switch (reader->GetId()) {
    case CMD_Login_Rsp::kId: {
        CMD_Login_Rsp m;
        if (Decode(r, reader, m, [](const CMD_Login_Rsp& x, std::int32_t& code) { return (code = x.nResult) == 0; })) {
            // The token is stored before the handler runs, because the requests the handler sends
            // are stamped with it.
            sessionToken_ = m.nServiceToken;
            r.OnLoginRsp(c, m);
        }
        break;
    }
    case CMDGA__Goals_full_Rsp::kId: {
        CMDGA__Goals_full_Rsp m;
        if (Decode(r, reader, m, kAny)) r.OnGoalsFullRsp(c, m);
        break;
    }
    case CMDGA_list_goals_Rsp::kId: {
        CMDGA_list_goals_Rsp m;
        if (Decode(r, reader, m, kAny)) r.OnListGoalsRsp(c, m);
        break;
    }
    case CMDGA_exchange_goals_Rsp::kId: {
        CMDGA_exchange_goals_Rsp m;
        if (Decode(r, reader, m, kAny)) r.OnExchangeGoalsRsp(c, m);
        break;
    }
    case CMDGA_interest_act_Rsp::kId: {
        CMDGA_interest_act_Rsp m;
        if (Decode(r, reader, m, [](const auto& x, std::int32_t& code) { return (code = x.nResult) == 0; }))
            r.OnInterestActRsp(c, m);
        break;
    }
    case CMDTK_TaskListRsp::kId: {
        CMDTK_TaskListRsp m;
        if (Decode(r, reader, m, kAny)) r.OnTaskListRsp(c, m);
        break;
    }
    case CMDTK_TaskFullInfoRsp::kId: {
        CMDTK_TaskFullInfoRsp m;
        // Exactly one record is required; an nRecordCount of 0 gives status 2 with code 0.
        if (Decode(r, reader, m, [](const auto& x, std::int32_t& code) { return (code = x.nRecordCount) == 1; }))
            r.OnTaskFullInfoRsp(c, m);
        break;
    }
    case CMDTK_TaskActionRsp::kId: {
        CMDTK_TaskActionRsp m;
        if (Decode(r, reader, m, [](const auto& x, std::int32_t& code) { return (code = x.nResult) == 0; }))
            r.OnTaskActionRsp(c, m);
        break;
    }
    case CMD_RreshCountRsp::kId: {
        CMD_RreshCountRsp m;
        // Only modes 0 and 1 pass; mode 2, for instance, gives status 2 with code 2.
        if (Decode(r, reader, m, [](const auto& x, std::int32_t& code) {
                code = x.nMode;
                return x.nMode == 0 || x.nMode == 1;
            }))
            r.OnRefreshCountRsp(c, m);
        break;
    }
    case CMD_IDtaskgoodsRsp::kId: {
        CMD_IDtaskgoodsRsp m;
        if (Decode(r, reader, m, kAny)) r.OnIDTaskGoodsRsp(c, m);
        break;
    }
    default:
        break;  // another service's message: the transaction goes on
    }
}

// ---------------------------------------------------------------------------
// Requests.

void wish_socket::send(const CMD_base& message) {
    wirepack::MsgRef<wirepack::IMsgWriter> writer(CreateMsgWriter());
    // A missing writer, an empty buffer or zero length sends nothing and leaves the reply's status
    // unchanged.
    if (!writer) return;
    message.ToWriter(writer.get());
    writer->Serialize();
    const std::uint32_t length = writer->GetLength();
    if (const void* frame = writer->GetBuffer(); frame && length) clt_send_packet(sock_, frame, length);
}

void wish_socket::send_login() {
    const std::wstring mac = cltsock::GetMacByIp(cltsock::LocalAddress(clt_sock_handle(sock_)));

    CMD_LoginReq req;
    req.nLoginType = CMD_LoginReq::kAccount;
    req.nUserId = account_.userId;
    req.strAccount = account_.account;
    // At most 255 UTF-16 units of the password enter the proof, which is keyed with the token's
    // low 32 bits.
    const std::u16string password = account_.password.substr(0, 255);
    req.strPassword = crypto::MakePasswordProof(password, std::uint32_t(account_.token));
    req.strMac.assign(mac.begin(), mac.end());
    req.nToken64 = account_.token;
    // The low 32 bits are read as signed, so token 0x1FFFFFFFF gives nToken -1.
    req.nToken = std::int32_t(std::uint32_t(account_.token));
    req.nSourceId = account_.platform;
    req.nClientVersion = CMD_LoginReq::kClientVersion;
    req.nNetLine = account_.netValue;
    send(req);
}

// Every request after the login carries the token from the last accepted login answer and the
// account's user id.
template <class Msg>
static Msg Stamped(std::int64_t token, std::int64_t userId) {
    Msg m;
    m.nToken = token;
    m.nUserId = userId;
    return m;
}

void wish_socket::send_goals_full(std::int32_t goalId) {
    auto m = Stamped<CMDGA_Goals_Full_Req>(sessionToken_, account_.userId);
    m.nGoalId = goalId;
    send(m);
}

void wish_socket::send_list_goals() {
    auto m = Stamped<CMDGA_list_goals_Req>(sessionToken_, account_.userId);
    m.nValue2 = 1;
    send(m);
}

void wish_socket::send_exchange_goal(std::int32_t goalId, std::int32_t n, bool coupons) {
    auto m = Stamped<CMDGA_exchange_goal_Req>(sessionToken_, account_.userId);
    m.nGoalId = goalId;
    m.nCount = n;
    m.nValue4 = 0;
    m.nPayment = coupons ? CMDGA_exchange_goal_Req::kPayCoupons : CMDGA_exchange_goal_Req::kPayFragments;
    send(m);
}

void wish_socket::send_interest_act(bool follow, std::int32_t goalId) {
    auto m = Stamped<CMDGA_interest_act_Req>(sessionToken_, account_.userId);
    m.nOperation = follow ? kFollow : kUnfollow;
    m.nGoalId = goalId;
    send(m);
}

void wish_socket::send_refresh_count() { send(Stamped<CMD_RreshCountReq>(sessionToken_, account_.userId)); }

void wish_socket::send_id_task_goods(const std::vector<std::int32_t>& goalIds) {
    auto m = Stamped<CMD_IDtaskgoodsReq>(sessionToken_, account_.userId);
    m.nCount = ListCount(goalIds);
    m.arrGoalIds = goalIds;
    send(m);
}

void wish_socket::send_task_list(int which) {
    auto m = Stamped<CMDTK_TaskListReq>(sessionToken_, account_.userId);
    // 0 asks for available tasks; any other value asks for accepted ones.
    m.nListKind = which == 0 ? kTasksAvailable : kTasksAccepted;
    send(m);
}

void wish_socket::send_task_full_info(std::int32_t state, std::int32_t taskId) {
    std::int32_t kind;
    // Only the three known task states map to a detail kind. Any other state sends nothing, so no
    // answer comes for it.
    switch (state) {
    case kTaskAvailable: kind = kDetailAvailable; break;
    case kTaskAccepted: kind = kDetailAccepted; break;
    case kTaskFinished: kind = kDetailFinished; break;
    default: return;
    }
    auto m = Stamped<CMDTK_TaskFullInfoReq>(sessionToken_, account_.userId);
    m.nTaskId = taskId;
    m.nDetailKind = kind;
    send(m);
}

void wish_socket::send_task_action(std::int32_t action, std::int32_t taskId, std::int32_t goalId,
                                   std::int64_t taskValue) {
    auto m = Stamped<CMDTK_TaskActionReq>(sessionToken_, account_.userId);
    m.nAction = action;
    m.nTaskId = taskId;
    m.nGoalId = goalId;
    m.nTaskValue = taskValue;
    send(m);
}
