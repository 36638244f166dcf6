// One accepted connection: its socket, receive buffer (shared, see
// buffer_pool.h), send queue, locks and reference count. Life: accepted (id given) -> connected (connect callback
// done, a receive outstanding) -> closing (queued frames still going out) ->
// shut (nothing more to the host, nothing more queued) -> disconnected
// (disconnect callback done, id freed) -> given back to the pool when the
// last reference goes; only then is the socket handle closed, so a handle
// value is never used after it could have been reused.
//
// Threads: completions and work items run on the server's workers, one
// receive and one send at a time; send, close and look-ups come from any
// thread. Where the platform skips the completion packet of an operation
// that finishes at once, the thread that started it finishes it in place;
// a receive that brought frames is followed by the next one only at the
// connection's turn in the server's turn queue. The host's connect, frame
// and disconnect callbacks for one connection never overlap, and no frame
// follows the disconnect.
#pragma once

#include "netbase/framing.h"
#include "netbase/lock.h"
#include "buffer_pool.h"

#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

struct zorvnet_impl;

class iocpss_socket {
public:
    enum : int { state_open = 0, state_closing = 1, state_shut = 2 };
    static constexpr std::size_t recv_buffer_size = 65536;
    static constexpr std::uint32_t max_frame = 65535;
    static constexpr int max_send_buffers = 64;
    static constexpr std::size_t compact_room = 2048;

    // send_limit: bytes that may wait in the send queue; 0: no limit.
    iocpss_socket(zorvnet_impl* server, SOCKET s, std::uint32_t send_limit);
    ~iocpss_socket();
    iocpss_socket(const iocpss_socket&) = delete;
    iocpss_socket& operator=(const iocpss_socket&) = delete;

    void add_ref() { m_refs.fetch_add(1, std::memory_order_relaxed); }
    // Drops a reference; the last one gives the object back to the pool.
    void release();

    // One completion or work item of this connection; drops its reference.
    void handle_io_status(DWORD bytes, OVERLAPPED* record);
    // A failed receive or send: close at once, disconnect, drop the
    // reference of the failed operation.
    void io_failed(int code);

    // Queues a frame (a packet-memory pointer P, the frame at P - 16) and
    // starts sending. Throws my_exception for a null frame or an overflowing
    // queue (the connection is then closed at once).
    void send(char* packet, std::uint32_t length, bool start);
    void close(bool graceful);
    void post_disconnect();

    // After the connect callback: start receiving, or report the end of a
    // connection that was closed meanwhile.
    void finish_delivery();
    // Its turn in the server's turn queue: the next receive, or the end of
    // a connection closed meanwhile; drops the queue's reference.
    void take_turn();
    // The disconnect work item: false when it must wait for the frame in hand
    // (it is posted again when that is done, keeping its reference).
    bool begin_disconnect();

    int id() const { return m_id; }
    void set_id(int id) { m_id = id; }
    SOCKET handle() const { return m_handle; }
    std::string peer_text() const;  // "address:port"
    std::int64_t accepted_time() const { return m_accepted_time.load(std::memory_order_relaxed); }
    std::int64_t nodata_timeout() const { return m_nodata_timeout.load(std::memory_order_relaxed); }
    void set_accepted_time(std::int64_t t) { m_accepted_time.store(t, std::memory_order_relaxed); }
    void set_nodata_timeout(std::int64_t s) { m_nodata_timeout.store(s, std::memory_order_relaxed); }

    // Operations that finish at once queue no completion packet.
    void skip_completions() { m_skips = true; }
    // Bytes received whose frames, if any were whole, have gone to the host.
    std::uint64_t bytes_handled() const { return m_bytes_handled.load(std::memory_order_acquire); }

    // Before the object goes back to the pool: closes the handle and gives
    // the frames still queued and the receive buffer back.
    void dispose();
    // The socket is not this object's to close (its accept went wrong).
    void forget_handle() { m_handle = INVALID_SOCKET; }

protected:
    void release_packet(char* packet);

private:
    struct queued_frame {
        std::uint32_t length;
        char* packet;  // packet-memory pointer; the frame starts 16 bytes before it
    };

    enum class started { pending, data, ended };
    // Starts the next receive: a zero-byte one when nothing is held and the
    // server's buffer budget is spent, else one into the buffer. `data` when
    // it finished at once with *bytes received (no completion follows).
    started start_recv(DWORD* bytes);
    void on_recv_done(DWORD bytes);
    void on_send_done(DWORD bytes);
    // lock_send held: sends from the queue, again while sends finish at once.
    // 0 or the platform error; *drained when the queue emptied.
    int start_send(std::size_t offset, bool* drained);
    // lock_send held: takes away what `bytes` sent; false when the queue
    // emptied, else *offset is where the front frame resumes.
    bool consume_sent(DWORD bytes, std::size_t* offset);
    void shut_after_drain();
    bool begin_delivery();
    // Starts the next receive (or reports the end); true when it finished
    // at once with *more bytes to cut. After frames went to the host
    // (wait_turn) the receive waits for the connection's turn instead.
    bool finish_delivery(DWORD* more, bool wait_turn);

    SOCKET m_handle;
    zorvnet_impl* m_server;
    std::deque<queued_frame> m_queue;
    WSABUF m_send_bufs[max_send_buffers];
    int m_in_flight = 0;        // descriptors of the send in flight; 0: none
    std::size_t m_send_offset = 0;  // where descriptor 0 began in the front frame
    std::uint64_t m_queued_bytes = 0;
    std::uint32_t m_send_limit;
    netbase::frame_buffer m_frames{max_frame, compact_room};
    bool m_zero_recv = false;     // the receive outstanding is a zero-byte one
    bool m_data_waiting = false;  // a zero-byte receive finished: read into a buffer
    bool m_skips = false;         // no completion packet for what finishes at once
    unsigned m_in_place = 0;      // receives with frames served in place in a row
    OVERLAPPED m_send_record{};
    OVERLAPPED m_recv_record{};
    netbase::lock m_lock_send;    // queue, descriptors, in-flight count
    netbase::lock m_lock_handle;  // close state and the delivery flags
    std::atomic<long> m_refs{0};
    std::atomic<int> m_close_state{state_open};
    bool m_aborted = false;        // closed at once: no further receive
    bool m_delivering = true;      // the connect callback or a frame is with the host
    bool m_deferred_disconnect = false;
    bool m_disconnected = false;
    std::atomic<long> m_disconnect_posted{0};
    std::atomic<std::int64_t> m_accepted_time{0};
    std::atomic<std::int64_t> m_nodata_timeout{0};
    std::atomic<std::uint64_t> m_bytes_handled{0};
    int m_id = -1;
};

class zorvnet_sock_impl : public iocpss_socket {
public:
    using iocpss_socket::iocpss_socket;
    // The connection's send entry: checks the frame, then queues it; a
    // refused frame is logged and given back.
    void send_packet(char* packet, std::uint32_t length);
};
