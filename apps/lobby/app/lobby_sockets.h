// The lobby's three connections: to the lobby server (lobby_socket) and to
// a match's own server and a match server (custom_socket). Their callbacks
// run on the connection's I/O thread and only post to the owner window.
//
// Each posts its messages tagged with its connection, so that the
// dispatcher takes from each only what that server may send.
//
// A disconnect is reported as lost (lParam 1) unless the lobby closed the
// connection itself; that mark lasts until the next connect, so a graceful
// close whose end arrives later is never taken for a lost connection.
//
// Each class releases its connection in its own destructor: the callbacks
// the release makes meet the object whole.
#pragma once

#include "cltsock/clt_socket.h"
#include "lobby/session.h"

#include <atomic>
#include <string>

class lobby_connection : public cltsock::clt_socket {
public:
    // Every message it posts carries `tag` in wParam.
    lobby_connection(pa_mgr mgr, lobby::Connection tag) : clt_socket(mgr), tag_(tag) {}
    ~lobby_connection() override { release_connection(); }

    void set_owner(HWND owner) { owner_.store(owner); }
    // Ends any earlier connection at once (quietly), then connects.
    void connect(const std::string& host, int port, int timeoutSeconds);
    // A close the lobby asks for: its disconnect is not reported as lost.
    void close_by_lobby(bool graceful);
    bool connected() const { return clt_is_connected(handle_); }
    // Counts the connects: the lobby connection's disconnect carries the
    // count of its connection, so the end of an earlier one is told apart.
    std::uint32_t generation() const { return generation_.load(); }
    void send(const protocol::CMD_base& message);

    void on_packet(clt_handle sock, const void* frame, std::uint32_t length) override;

protected:
    std::atomic<HWND> owner_{nullptr};
    std::atomic<bool> report_{true};
    std::atomic<std::uint32_t> generation_{0};
    const lobby::Connection tag_;
};

class lobby_socket : public lobby_connection {
public:
    explicit lobby_socket(pa_mgr mgr) : lobby_connection(mgr, lobby::Connection::Lobby) {}
    ~lobby_socket() override { release_connection(); }
    void on_connect(clt_handle sock, int result) override;
    void on_disconnect(clt_handle sock) override;
};

class custom_socket : public lobby_connection {
public:
    using lobby_connection::lobby_connection;
    ~custom_socket() override { release_connection(); }
    void set_messages(UINT connected, UINT disconnected) {
        connectedMessage_ = connected;
        disconnectedMessage_ = disconnected;
    }
    void set_connect_wparam(std::uint32_t value) { connectWParam_.store(value); }
    void on_connect(clt_handle sock, int result) override;
    void on_disconnect(clt_handle sock) override;

private:
    std::atomic<UINT> connectedMessage_{0};
    std::atomic<UINT> disconnectedMessage_{0};
    std::atomic<std::uint32_t> connectWParam_{0};
};

// Sends a message object on a connection (no-op for a null one).
void send_cmd(const protocol::CMD_base& message, lobby_connection* socket);

// "a.b.c.d" of an address word (network byte order read little-endian).
std::string AddressText(std::int32_t addressWord);
