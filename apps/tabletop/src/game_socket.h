// The table frame's one connection, to the match server. Its callbacks run
// on the connection's I/O thread and only post to the owner window; every
// other call comes from the UI thread.
#pragma once

#include "cltsock/clt_socket.h"
#include "protocol/cmd_base.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>

namespace tabletop {

constexpr UINT WM_SOCKET_CONNECTED = 0x180E;     // lParam: connect result
constexpr UINT WM_SOCKET_DISCONNECTED = 0x1810;  // lParam: the report flag
constexpr UINT WM_SOCKET_MESSAGE = 0x1811;       // lParam: IMsgReader*, released by the receiver

class game_socket final : public cltsock::clt_socket {
public:
    explicit game_socket(pa_mgr mgr) : clt_socket(mgr) {}
    // The connection goes first (its disconnect reported as the frame's own
    // close), then the members its callbacks use.
    ~game_socket() override {
        report_ = false;
        release_connection();
        ::CloseHandle(closed_);
    }

    void SetOwner(HWND owner) { owner_ = owner; }
    // Closes at once without reporting the disconnect, then connects.
    void Connect(const char* address, std::uint16_t port, int timeoutSeconds);
    // Half-closes after the queued frames and waits up to `waitMs` for the
    // peer's close, so that a last message is not lost.
    void CloseGracefully(DWORD waitMs);
    // Serializes the message (with the header serial when given) and queues it.
    void Send(const protocol::CMD_base& message, const std::uint32_t* serial = nullptr);

    void on_connect(clt_handle sock, int result) override;
    void on_packet(clt_handle sock, const void* frame, std::uint32_t length) override;
    void on_disconnect(clt_handle sock) override;

private:
    std::atomic<bool> report_{true};
    std::atomic<HWND> owner_{nullptr};
    HANDLE closed_ = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
};

}  // namespace tabletop
