// A stand-in for the lobby's side of the wish link, for tests and demos: a
// top-level window that logs in to the platform server as the lobby does,
// starts Granter.exe with the launch marker, docks its window, speaks the
// WM_COPYDATA records and keeps every record the wish program sends. The
// lobby server's wallet and task-finished messages are forwarded as the
// lobby forwards them. One thread (the caller's UI thread) uses it.
#pragma once

#include "wishlink/link_records.h"

#include <winsock2.h>
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class FakeLobby {
public:
    struct Record {
        std::uint32_t code;
        HWND sender;
        wishlink::Bytes payload;
    };

    FakeLobby();
    ~FakeLobby();
    FakeLobby(const FakeLobby&) = delete;
    FakeLobby& operator=(const FakeLobby&) = delete;

    HWND Window() const { return window_; }

    // Logs in to the lobby server at 127.0.0.1:port (token, then login with
    // the password proof). False when refused.
    bool LobbyLogin(std::uint16_t port, const std::u16string& account, const std::u16string& password);
    std::int64_t UserId() const { return userId_; }
    std::int64_t SessionToken() const { return sessionToken_; }
    // Asks the lobby server for the wallet; the answer is forwarded by Pump.
    void RequestWallet();
    // Reads what the lobby server sent and forwards wallets (code 1) and
    // finished tasks (code 2) to the wish program.
    void Pump();

    // Starts the program with the arguments (the marker by default), waits
    // for its input idle state and looks for its main window.
    bool Launch(const std::wstring& exe, const std::wstring& arguments);
    bool Dock();  // makes the found window a child of ours
    HWND WishWindow() const { return wish_; }
    HANDLE Process() const { return process_; }
    // Waits (pumping messages) for the program to end; its exit code or -1.
    int WaitExit(DWORD ms);

    // Code 3 and code 6, as the lobby sends them after docking.
    bool SendHandshake(int netType = 0, int loginType = 0);
    // True when the wish program handled the record (its answer was TRUE).
    bool Send(std::uint32_t code, const wishlink::Bytes& payload, HWND sender = nullptr);
    bool SendArgs(std::uint32_t code, std::uint32_t w0 = 0, std::uint32_t w1 = 0);
    // The same record, faked by another window as its sender.
    bool SendFrom(HWND sender, std::uint32_t code, const wishlink::Bytes& payload) { return Send(code, payload, sender); }

    const std::vector<Record>& Received() const { return received_; }
    std::size_t CountOf(std::uint32_t code) const;
    // Pumps messages until the predicate holds or the time is up.
    bool WaitFor(const std::function<bool()>& done, DWORD ms);
    // A click in the middle of the wish program's visible window of this size.
    bool ClickWishWindow(int width, int height);
    // Closes the window (the lobby is gone).
    void Vanish();

private:
    static LRESULT CALLBACK Proc(HWND, UINT, WPARAM, LPARAM);
    bool SendFrame(const wishlink::Bytes& frame);
    bool ReadFrame(wishlink::Bytes& frame, DWORD ms);
    void Forward(const wishlink::Bytes& frame);

    HWND window_ = nullptr;
    HWND child_ = nullptr;
    HWND wish_ = nullptr;
    HANDLE process_ = nullptr;
    DWORD pid_ = 0, tid_ = 0;
    SOCKET lobby_ = INVALID_SOCKET;
    wishlink::Bytes inbox_;
    std::int64_t userId_ = 0;
    std::int64_t sessionToken_ = 0;
    std::u16string account_;
    std::u16string password_;
    std::vector<Record> received_;
};
