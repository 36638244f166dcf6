// The wish program's connection to the wish server: one transaction at a
// time (connect, log in with the lobby's token, the reply's requests and
// answers, close), its time-out, the routing of answers to the running
// reply, and the wish data it fills.
//
// Life cycle of a transaction: none -> running (status 0) -> status set ->
// closed -> finished. The client library's callbacks run on its I/O thread
// and only post window messages tagged with the connection attempt they
// belong to; everything else runs on the UI thread, where events of an
// earlier attempt are dropped (their readers released).
#pragma once

#include "connect_attempts.h"
#include "wish_data.h"
#include "wish_reply.h"
#include "zorvclt.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

constexpr UINT WM_WISH_CONNECTED = 0x1815;
constexpr UINT WM_WISH_DISCONNECTED = 0x1816;
constexpr UINT WM_WISH_PACKET = 0x1817;
constexpr UINT WM_WISH_IO_ERROR = 0x1818;
constexpr UINT WM_WISH_CHAIN_DONE = 0x1819;

constexpr UINT kWishTimeoutMs = 6000;
constexpr UINT kWishRecheckMs = 100;
constexpr int kWishConnectTimeoutS = 10;

// The text a failed transaction shows ("请求失败: ..." around most).
std::u16string WishErrorText(std::int32_t status, std::int32_t messageId, std::int32_t resultCode);

// Who the program logs in as (from the lobby's login text).
struct WishAccount {
    std::int64_t userId = 0;
    std::u16string password;  // plain; never logged
    std::int64_t token = 0;   // never logged
    std::u16string account;
    std::int32_t netValue = 0;  // 2 when the login text's net type was non-zero, else 1
    std::int32_t platform = 0;
    std::int32_t loginType = 0;
};

class wish_socket_base {
public:
    wish_socket_base(pa_mgr mgr, const std::wstring& wishIni);
    ~wish_socket_base();
    wish_socket_base(const wish_socket_base&) = delete;
    wish_socket_base& operator=(const wish_socket_base&) = delete;

    void set_window(HWND window) { window_ = window; }
    const std::wstring& host() const { return host_; }
    std::uint16_t port() const { return port_; }

    WishDataCache data;

protected:
    static void __cdecl OnConnectCb(void* user, clt_handle, int result);
    static void __cdecl OnPacketCb(void* user, clt_handle, const void* frame, std::uint32_t length);
    static void __cdecl OnDisconnectCb(void* user, clt_handle);
    static void __cdecl OnIoErrorCb(void* user, clt_handle, int error);
    void Post(UINT message, LPARAM lParam, std::atomic<int>* counter);

    clt_handle sock_ = nullptr;
    HWND window_ = nullptr;
    std::int64_t sessionToken_ = 0;
    ConnectAttempts tries_;  // of the running transaction
    // Events posted by the I/O thread and not yet handled.
    std::atomic<int> connects_{0}, packets_{0}, disconnects_{0};
    // The connection attempt the I/O thread's events belong to.
    std::atomic<std::uint32_t> attempt_{0};
    std::wstring host_;
    std::uint16_t port_ = 0;
};

class wish_socket final : public wish_socket_base, public IWishSender {
public:
    wish_socket(pa_mgr mgr, const std::wstring& wishIni);
    ~wish_socket();

    void set_account(const WishAccount& account) { account_ = account; }
    const WishAccount& account() const { return account_; }
    void set_ui(IWishUi* ui) { ui_ = ui; }

    // Starts a transaction with the reply (owned from now on); false (and
    // the reply freed) while another runs.
    bool begin(std::unique_ptr<IWishReply> reply);
    bool running() const { return running_ != nullptr; }
    bool running_chain(std::int32_t kind) const { return running_ && running_->chain == kind; }
    // A new login replaces the account: the running transaction ends at once
    // with nothing of it applied or reported any more, and a chain end it
    // already posted is dropped (take_chain_notice).
    void end_for_new_account();
    // For each WM_WISH_CHAIN_DONE in turn: true when it belongs to the
    // account that is logged in now.
    bool take_chain_notice();
    void clear_wish_data();

    // Window message handlers (UI thread); each returns 0.
    LRESULT OnConnected(WPARAM attempt, LPARAM result);
    LRESULT OnDisconnected(WPARAM attempt, LPARAM);
    LRESULT OnPacket(WPARAM attempt, LPARAM reader);
    LRESULT OnIoError(WPARAM attempt, LPARAM error);

    // IWishSender
    void send_goals_full(std::int32_t goalId) override;
    void send_list_goals() override;
    void send_exchange_goal(std::int32_t goalId, std::int32_t n, bool coupons) override;
    void send_interest_act(bool follow, std::int32_t goalId) override;
    void send_refresh_count() override;
    void send_id_task_goods(const std::vector<std::int32_t>& goalIds) override;
    void send_task_list(int which) override;
    void send_task_full_info(std::int32_t state, std::int32_t taskId) override;
    void send_task_action(std::int32_t action, std::int32_t taskId, std::int32_t goalId,
                          std::int64_t taskValue) override;

private:
    static void CALLBACK WishTimerProc(HWND, UINT, UINT_PTR id, DWORD);
    void on_timer(UINT_PTR id);
    void connect(bool first);
    void send_login();
    void send(const protocol::CMD_base& message);
    void route(wirepack::IMsgReader* reader);
    void end_transaction();
    void finish();
    std::unique_ptr<IWishReply> release_running();
    bool current(WPARAM attempt) const { return attempt == attempt_.load(); }
    WishContext context();

    WishAccount account_;
    IWishUi* ui_ = nullptr;
    std::unique_ptr<IWishReply> running_;
    std::uint32_t session_ = 0;           // one a login record
    std::deque<std::uint32_t> notices_;   // the session of each posted chain end
};
