// One TCP client connection: connect with a time-out, an I/O thread that
// waits on the socket's network events and cuts received frames, a queue of
// outgoing frames sent gathered, graceful and immediate close.
//
// Any thread may call the public operations. The state lock (connect, close,
// the connection's flags) is always taken before the queue lock (the send
// queue and its offsets); both are re-entrant, so callbacks may send. The
// receive buffer belongs to the I/O thread alone. The Winsock handle is
// closed by whichever lets go of it last, the connection (at its close) or
// the I/O thread (at its end), so no thread closes it under another's feet.
#pragma once

#include "frames.h"
#include "zorvclt.h"

#include "netbase/event.h"
#include "netbase/lock.h"
#include "netbase/thread.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace zorvclt {

void default_connect_cb(clt_handle sock, int result);

class client_socket {
public:
    explicit client_socket(pa_mgr mgr);  // throws netbase::win_exception (events)
    // Closes at once, waits for the I/O thread, frees what is queued. Never
    // on the socket's own I/O thread.
    ~client_socket();
    client_socket(const client_socket&) = delete;
    client_socket& operator=(const client_socket&) = delete;

    void connect(const char* host, std::uint16_t port, int timeout_seconds);
    void send(const void* frame, std::uint32_t length);
    void close(bool graceful, bool wait);
    bool is_connected() const { return m_open && m_connected; }
    SOCKET handle() const { return m_open ? m_socket : INVALID_SOCKET; }
    pa_mgr manager() const { return m_mgr; }
    bool on_io_thread() const;

    void set_connect_cb(clt_connect_cb cb, void* user) { m_connect_cb = {cb, user}; }
    void set_disconnect_cb(clt_disconnect_cb cb, void* user) { m_disconnect_cb = {cb, user}; }
    void set_io_error_cb(clt_io_error_cb cb, void* user) { m_io_error_cb = {cb, user}; }
    void set_handle_pack_cb(clt_handle_pack_cb cb, void* user) { m_packet_cb = {cb, user}; }

    clt_handle as_handle() { return reinterpret_cast<clt_handle>(this); }
    static client_socket* from_handle(clt_handle h) { return reinterpret_cast<client_socket*>(h); }

private:
    class io_thread : public netbase::thread<io_thread> {
    public:
        explicit io_thread(client_socket* owner) : thread("client_socket::io_thread"), m_owner(owner) {}
        std::uint32_t run() { return m_owner->run_io(); }

        netbase::event m_net_event;  // unnamed, automatic reset, not signalled
        client_socket* m_owner;
        netbase::event m_stop_event;
    };

    template <class Fn>
    struct callback {
        Fn fn = nullptr;
        void* user = nullptr;
    };

    // What a send left for after the queue lock is released.
    struct send_outcome {
        int error = 0;            // an I/O error to handle
        bool half_close = false;  // the queue drained under a graceful close
    };

    void start_attempt(const char* host, std::uint16_t port);  // state lock held; throws
    std::uint32_t run_io();
    bool on_network_event(SOCKET s);
    void on_connected(int error);
    bool on_connect_timeout();
    void receive(SOCKET s, bool draining);
    void refuse_length(SOCKET s, std::uint64_t size, bool too_long);
    send_outcome send_queued();  // queue lock held
    void after_send(const send_outcome& outcome);
    void io_error(int code);
    void close_socket();  // state lock held
    void half_close();
    void let_go_of(SOCKET s);
    void release_packet(unsigned char* frame);
    std::string peer_tag(SOCKET s) const;
    void call_connect(int result);

    // Winsock handle and its two holders (the open connection, the I/O thread).
    SOCKET m_socket = INVALID_SOCKET;
    std::atomic<int> m_socket_users{0};
    SOCKET m_io_socket = INVALID_SOCKET;  // the handle the running I/O thread serves

    send_queue m_queue;
    WSABUF m_gather[max_gather];
    std::uint32_t m_outstanding = 0;  // buffers in the send last started; 0 = none
    frame_reader m_reader;

    netbase::lock m_queue_lock;
    netbase::lock m_state_lock;
    int m_shutdown = 0;  // 0 none, 1 half-close when the queue drains, 2 half-closed

    io_thread m_thread{this};
    std::atomic<bool> m_open{false};  // a connection (attempt) holds the handle
    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_connecting{false};
    int m_timeout = 0;
    std::uint64_t m_deadline = 0;  // tick count that ends the attempt; 0 = none

    pa_mgr m_mgr;
    callback<clt_connect_cb> m_connect_cb;
    callback<clt_disconnect_cb> m_disconnect_cb;
    callback<clt_io_error_cb> m_io_error_cb;
    callback<clt_handle_pack_cb> m_packet_cb;
};

}  // namespace zorvclt
