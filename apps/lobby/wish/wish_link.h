// The lobby's side of the wish program link: starting or reusing
// Granter.exe, waiting for it and finding its window without blocking the
// UI thread, docking it, the handshake, the records the lobby sends on its
// own events, and what it does with each record the wish program sends.
//
// UI thread only. Records go out with a time-out, so a hung wish program
// cannot block the lobby; only the known wish window is heard.
#pragma once

#include "protocol/notice_messages.h"
#include "protocol/salary_messages.h"
#include "wishlink/link_records.h"
#include "wishlink/thread_timer.h"
#include "wishlink/wish_window.h"
#include "wishlink/wish_widgets.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// What the link asks of the lobby.
class IWishLinkHost {
public:
    virtual HWND LobbyWindow() = 0;
    virtual HWND GamesPane() = 0;
    virtual std::wstring ProgramFolder() = 0;
    // Whether a session is logged in; the handshake waits for one.
    virtual bool LoggedIn() = 0;
    // The values of the login text (the password as cipher text only).
    virtual wishlink::WishLogin LoginValues() = 0;
    virtual void ShowStartFailed() = 0;
    virtual void RequestWebToken(std::int32_t linkKind) = 0;
    virtual void PostShowAward() = 0;      // WM_WISH_SHOW_AWARD to the main window
    virtual void OpenAwardCenter() = 0;    // WM_OPEN_WEB_LINK with link kind 10
    virtual void GuestLogout() = 0;
    virtual void ShowAwards(const std::vector<AwardItem>& awards) = 0;
    virtual void UpdateAwardProgress(const std::vector<AwardItem>& awards) = 0;
    // The signed-in user's setting.ini, empty without one.
    virtual std::wstring SettingIni() = 0;
    virtual void RunWishGuide() = 0;
    virtual void Log(const std::string& line) = 0;

protected:
    ~IWishLinkHost() = default;
};

// The records the lobby builds.
wishlink::Bytes MakeFundAgentCopyData(const protocol::CMD_FundAgentMoneyInfoRsp& reply);
wishlink::Bytes MakeTaskFinishedCopyData(const protocol::CMD_TaskFinshRsp& reply);
wishlink::Bytes MakeCopyData16(std::uint32_t first = 0, std::uint32_t second = 0);

class WishLink {
public:
    // The search for a new program's window: once at once, then this many more.
    static constexpr int kSearchRetries = 7;
    static constexpr UINT kSearchIntervalMs = 1000;
    // The wait for a new program to take input, polled on a timer.
    static constexpr UINT kIdlePollMs = 100;
    static constexpr DWORD kIdleLimitMs = 60000;

    enum class State { NoProgram, WaitingIdle, Searching, Docked };

    // `window` is where the lobby keeps the wish window's handle.
    WishLink(IWishLinkHost& host, HWND& window);
    ~WishLink();
    WishLink(const WishLink&) = delete;
    WishLink& operator=(const WishLink&) = delete;

    // After every login: reuse the running program or start it; the
    // handshake follows once its window is known.
    void Start();
    State state() const { return state_; }
    HWND Window() const { return window_; }

    // WM_COPYDATA to the lobby's main window: TRUE for the codes handled.
    LRESULT OnCopyData(HWND sender, const COPYDATASTRUCT& data);

    // Lobby to wish; dropped while no wish window is known. False when the
    // record was not delivered.
    bool Send(std::uint32_t code, const wishlink::Bytes& payload);
    bool SendArgs(std::uint32_t code, std::uint32_t first = 0, std::uint32_t second = 0);
    // How long one record may take before a hung wish program is given up on.
    void SetSendTimeout(UINT ms) { sendTimeoutMs_ = ms; }
    // Kept, and sent again after the next handshake.
    void ForwardWallet(const protocol::CMD_FundAgentMoneyInfoRsp& reply);
    void ForwardTaskFinished(const protocol::CMD_TaskFinshRsp& reply);
    // WM_SYSCOMMAND seen in the message loop: only the three exact commands go.
    void OnSysCommand(WPARAM command);
    // The award window, after the first-time guide.
    void ShowWishAwardWindow();
    void ShowWishGuideOnce();
    // End of a session: the wish program hides; its wallet is forgotten.
    void SessionEnded();
    // Lobby exit: code 4 while the lobby window still exists, then forget.
    void LobbyExit();

private:
    void Tick();
    void Arm(UINT ms);
    void Disarm();
    void Launch();
    void Found(HWND wish);
    void Fail(const char* why);
    void Handshake();
    void Forget();
    void CloseProcess();

    IWishLinkHost& host_;
    HWND& window_;
    DWORD processId_ = 0;
    DWORD threadId_ = 0;
    HANDLE process_ = nullptr;
    State state_ = State::NoProgram;
    int searches_ = 0;
    DWORD idleSince_ = 0;
    ThreadTimer timer_;
    UINT sendTimeoutMs_ = kWishSendTimeoutMs;
    wishlink::Bytes wallet_;  // the last wallet, for a program docked after it came
};
