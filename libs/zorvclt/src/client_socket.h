// One TCP client connection: connect with a time-out, an I/O thread that
// waits on the socket's network events and cuts received frames, a queue of
// outgoing frames sent gathered, graceful and immediate close.
//
// Any thread may call the public operations. The state lock (connect, close,
// the connection's flags) is always taken before the queue lock (the send
// queue and its offsets). No callback runs while either is held: a state
// change posts its notices (connect result, I/O error, disconnect) and the
// thread that caused it delivers them, in order, once it holds no lock of
// the socket. One thread delivers at a time; a notice posted while another
// thread (or this one, inside a callback) delivers is delivered by that
// thread right after its current callback. Frames go to the packet callback
// on the I/O thread under the same one-at-a-time rule, so a program's
// callbacks for one socket never overlap. The callback pairs are set and
// read under the notice lock, so they may change while the socket runs.
// The receive buffer belongs to the I/O thread alone. The Winsock handle is
// closed by whichever lets go of it last, the connection (at its close) or
// the I/O thread (at its end), so no thread closes it under another's feet.
#pragma once

#include "frames.h"
#include "zorvclt.h"

#include "netbase/event.h"
#include "netbase/lock.h"
#include "netbase/thread.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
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
    // This thread is inside one of the socket's callbacks (or its frame delivery).
    bool delivering_here();

    void set_connect_cb(clt_connect_cb cb, void* user);
    void set_disconnect_cb(clt_disconnect_cb cb, void* user);
    void set_io_error_cb(clt_io_error_cb cb, void* user);
    void set_handle_pack_cb(clt_handle_pack_cb cb, void* user);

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

    struct callbacks {
        callback<clt_connect_cb> connect;
        callback<clt_disconnect_cb> disconnect;
        callback<clt_io_error_cb> io_error;
        callback<clt_handle_pack_cb> packet;
    };

    // A callback owed to the program, delivered once no lock is held.
    struct notice {
        enum kind { connect, io_error, disconnect } what;
        int value;  // connect result, I/O error code
    };

    // What a send left for after the queue lock is released.
    struct send_outcome {
        int error = 0;            // an I/O error to handle
        bool half_close = false;  // the queue drained under a graceful close
    };

    void attempt(const char* host, std::uint16_t port, int timeout_seconds);
    // State lock held: opens the socket and starts connecting, on a new I/O
    // thread or (start_thread false) on the calling I/O thread. A failure is
    // logged and posted as the connect result. True when the I/O thread has
    // a socket to serve (and let go of), even one whose connect failed at once.
    bool start_attempt(std::uint32_t address, std::uint16_t port, bool start_thread);
    void open_attempt(std::uint32_t address, std::uint16_t port, bool start_thread);  // throws
    std::uint32_t run_io();
    void serve(SOCKET s);  // one connection, until it ends
    bool on_network_event(SOCKET s);
    void on_connected(int error);
    bool on_connect_timeout();
    void receive(SOCKET s, bool draining);
    void refuse_length(SOCKET s, const netbase::cut_result& refused);
    send_outcome send_queued();  // queue lock held
    void after_send(const send_outcome& outcome);
    void io_error(int code);
    // After a close's wait for the I/O thread: starts the connect parked
    // meanwhile (one asked for by the callbacks the close delivered), so the
    // close never waits for that connection.
    void start_parked();
    void close_socket();  // state lock held
    void half_close();
    void let_go_of(SOCKET s);
    void release_packet(unsigned char* frame);
    std::string peer_tag(SOCKET s) const;
    void call_connect(int result);  // posts the connect result

    void post(notice n);
    // Delivers the notices posted so far unless another thread (or this one,
    // inside a callback) delivers already. No lock of the socket may be held.
    void deliver();
    void drain(std::unique_lock<std::mutex>& held);  // this thread delivers
    // The I/O thread takes the delivery for the frames of one receive; false
    // when the socket closed meanwhile.
    bool begin_frames(callback<clt_handle_pack_cb>* packet_cb);
    void end_frames();
    void wake_frames();  // the socket closed: a begin_frames waiting gives up

    // Winsock handle and its two holders (the open connection, the I/O thread).
    SOCKET m_socket = INVALID_SOCKET;
    std::atomic<int> m_socket_users{0};
    SOCKET m_io_socket = INVALID_SOCKET;  // the handle the running I/O thread serves

    send_queue m_queue;
    WSABUF m_gather[max_gather];
    std::uint32_t m_outstanding = 0;  // buffers in the send last started; 0 = none
    std::unique_ptr<unsigned char[]> m_receive_storage{new unsigned char[receive_buffer_size]};
    netbase::frame_buffer m_reader{max_frame, min_room};

    netbase::lock m_queue_lock;
    netbase::lock m_state_lock;
    int m_shutdown = 0;  // 0 none, 1 half-close when the queue drains, 2 half-closed

    io_thread m_thread{this};
    std::atomic<bool> m_open{false};  // a connection (attempt) holds the handle
    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_connecting{false};
    int m_timeout = 0;
    std::uint64_t m_deadline = 0;  // tick count that ends the attempt; 0 = none
    // A connect asked for while the last connection's I/O thread was still
    // ending (perhaps in its last callback): that thread starts it rather
    // than the caller waiting for it. Under the state lock.
    bool m_pending = false;
    std::uint32_t m_pending_address = 0;
    std::uint16_t m_pending_port = 0;
    bool m_io_ending = false;  // the I/O thread takes no more pending connects
    int m_waiting_closes = 0;  // closes waiting for the I/O thread; the last starts what is pending
    bool m_releasing = false;  // clt_release_sock: no connect starts any more

    pa_mgr m_mgr;

    std::mutex m_notice_mutex;  // the notices, the deliverer and the callback pairs
    std::condition_variable m_delivery_free;
    std::deque<notice> m_notices;
    DWORD m_deliverer = 0;  // the thread delivering notices or frames; 0: none
    callbacks m_callbacks;
};

}  // namespace zorvclt
