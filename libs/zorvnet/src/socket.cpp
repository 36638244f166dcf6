#include "socket.h"

#include "library.h"
#include "zorvnet_impl.h"
#include "zorv_mem.h"

#include "netbase/address.h"
#include "netbase/exception.h"

#include <cstdio>
#include <cstring>

using netbase::my_exception;
using netbase::scoped_lock;
using zorvnet::log_line;

iocpss_socket::iocpss_socket(zorvnet_impl* server, SOCKET s, std::uint32_t send_limit)
    : m_handle(s), m_server(server), m_send_limit(send_limit) {}

iocpss_socket::~iocpss_socket() { dispose(); }

void iocpss_socket::dispose() {
    if (m_handle != INVALID_SOCKET) {
        closesocket(m_handle);
        m_handle = INVALID_SOCKET;
    }
    m_server->recv_buffers().give_back(m_frames.detach());
    for (const auto& f : m_queue) release_packet(f.packet);
    m_queue.clear();
    m_queued_bytes = 0;
}

void iocpss_socket::release_packet(char* packet) { pa_release_packet(m_server->pamgr(), packet); }

void iocpss_socket::release() {
    if (m_refs.fetch_sub(1, std::memory_order_acq_rel) == 1) m_server->free_sock(static_cast<zorvnet_sock_impl*>(this));
}

std::string iocpss_socket::peer_text() const {
    sockaddr_in peer{};
    int size = sizeof(peer);
    if (getpeername(m_handle, reinterpret_cast<sockaddr*>(&peer), &size) != 0 || peer.sin_family != AF_INET)
        return "0.0.0.0:0";
    return netbase::ipv4_text(peer.sin_addr.s_addr) + ":" + std::to_string(ntohs(peer.sin_port));
}

// ---- completions --------------------------------------------------------

void iocpss_socket::handle_io_status(DWORD bytes, OVERLAPPED* record) {
    // The reference of this completion or work item goes whatever happens.
    struct drop {
        iocpss_socket* s;
        ~drop() { s->release(); }
    } guard{this};
    auto* self = static_cast<zorvnet_sock_impl*>(this);
    if (record == &m_recv_record) {
        if (m_zero_recv) {
            m_zero_recv = false;
            m_data_waiting = true;  // the data goes into a buffer now
            on_recv_done(0);
        } else if (bytes == 0) {
            {
                scoped_lock h(&m_lock_handle);
                m_close_state = state_shut;  // the peer closed
            }
            post_disconnect();
        } else {
            on_recv_done(bytes);
        }
    } else if (record == &m_send_record) {
        on_send_done(bytes);
    } else if (m_server->is_posting_record(record) && bytes == iocpss::work_connect) {
        m_server->on_connect(self);
    } else if (m_server->is_posting_record(record) && bytes == iocpss::work_disconnect) {
        m_server->on_disconnect(self);
    } else {
        char address[32];
        std::snprintf(address, sizeof(address), "%p", static_cast<void*>(record));
        throw my_exception("iocpss_socket::handle_io_status()",
                           std::string("unkown io type: 0x") + address + ", bytes=" + std::to_string(bytes));
    }
}

void iocpss_socket::io_failed(int) {
    close(false);
    post_disconnect();
    release();
}

void iocpss_socket::post_disconnect() {
    if (m_disconnect_posted.fetch_add(1) != 0) return;
    add_ref();
    try {
        m_server->post(iocpss::work_disconnect, reinterpret_cast<ULONG_PTR>(this));
    } catch (const my_exception& e) {
        log_line(zorvnet::level_fault, "[" + std::to_string(m_id) + "]\r\n" + zorvnet::failure_text(e));
        release();
    }
}

// ---- receiving ----------------------------------------------------------

iocpss_socket::started iocpss_socket::start_recv(DWORD* bytes) {
    buffer_pool& buffers = m_server->recv_buffers();
    for (;;) {
        // Nothing held and the budget spent: wait without a buffer.
        const bool zero = m_frames.held() == 0 && !m_data_waiting && !buffers.may_keep();
        if (zero) {
            buffers.give_back(m_frames.detach());
        } else if (m_frames.storage() == nullptr) {
            unsigned char* b = buffers.take();
            if (b == nullptr) {
                log_line(zorvnet::level_fault, "[" + std::to_string(m_id) + "]无法分配内存");
                close(false);
                post_disconnect();
                return started::ended;
            }
            m_frames.attach(b, buffers.buffer_size());
        }
        WSABUF buf;
        buf.buf = zero ? nullptr : reinterpret_cast<char*>(m_frames.room());
        buf.len = zero ? 0 : static_cast<ULONG>(m_frames.room_size());
        m_zero_recv = zero;
        m_data_waiting = false;
        add_ref();
        DWORD flags = 0;
        DWORD received = 0;
        if (WSARecv(m_handle, &buf, 1, &received, &flags, &m_recv_record, nullptr) == SOCKET_ERROR) {
            const int code = WSAGetLastError();
            m_in_place = 0;
            if (code == WSA_IO_PENDING) return started::pending;
            m_zero_recv = false;
            io_failed(code);
            return started::ended;
        }
        if (!m_skips) return started::pending;  // the completion still comes
        // Finished at once: this thread goes on with it. The caller's own
        // reference keeps the object.
        m_zero_recv = false;
        release();
        if (zero) {
            m_data_waiting = true;
            continue;
        }
        if (received == 0) {
            {
                scoped_lock h(&m_lock_handle);
                m_close_state = state_shut;  // the peer closed
            }
            post_disconnect();
            return started::ended;
        }
        *bytes = received;
        return started::data;
    }
}

bool iocpss_socket::begin_delivery() {
    scoped_lock h(&m_lock_handle);
    if (m_disconnected) return false;
    m_delivering = true;
    return true;
}

void iocpss_socket::finish_delivery() {
    DWORD more = 0;
    if (finish_delivery(&more, false)) on_recv_done(more);
}

void iocpss_socket::take_turn() {
    bool open;
    {
        scoped_lock h(&m_lock_handle);
        open = !m_disconnected && !m_aborted;
    }
    DWORD more = 0;
    if (!open)
        post_disconnect();  // closed at once while it waited: nothing else reports the end
    else if (start_recv(&more) == started::data)
        on_recv_done(more);
    release();  // the queue's
}

bool iocpss_socket::finish_delivery(DWORD* more, bool wait_turn) {
    enum { receive, turn, repost, report_end } next;
    {
        scoped_lock h(&m_lock_handle);
        m_delivering = false;
        if (m_deferred_disconnect) {
            m_deferred_disconnect = false;
            next = repost;
        } else {
            next = m_aborted ? report_end : wait_turn ? turn : receive;
        }
    }
    switch (next) {
    case receive:
        return start_recv(more) == started::data;
    case turn:
        m_server->queue_turn(static_cast<zorvnet_sock_impl*>(this));
        break;
    case repost:
        // The deferred disconnect item still holds its reference.
        try {
            m_server->post(iocpss::work_disconnect, reinterpret_cast<ULONG_PTR>(this));
        } catch (const my_exception& e) {
            log_line(zorvnet::level_fault, "[" + std::to_string(m_id) + "]\r\n" + zorvnet::failure_text(e));
            release();
        }
        break;
    case report_end:
        // Closed at once and no receive outstanding: nothing else reports the end.
        post_disconnect();
        break;
    }
    return false;
}

bool iocpss_socket::begin_disconnect() {
    scoped_lock h(&m_lock_handle);
    if (m_delivering) {
        m_deferred_disconnect = true;
        add_ref();  // kept for the item posted again by finish_delivery
        return false;
    }
    m_disconnected = true;
    return true;
}

void iocpss_socket::on_recv_done(DWORD bytes) {
    // Receives that finish at once continue here, not by recursion.
    for (;;) {
        if (!begin_delivery()) return;
        m_frames.commit(bytes);
        while (m_close_state.load() == state_open) {
            const unsigned char* frame = nullptr;
            const netbase::cut_result r = m_frames.next(&frame);
            if (r.status == netbase::cut_status::need_more) break;
            if (r.status != netbase::cut_status::frame) {
                // The short line has a space after the tag, the long one none.
                log_line(zorvnet::level_error, "[" + peer_text() + "]" +
                                                   (r.status == netbase::cut_status::too_short ? " " : "") +
                                                   netbase::cut_refusal_text(r, max_frame));
                close(false);
                break;
            }
            const auto length = static_cast<std::uint32_t>(r.size);
            if (!m_server->on_packet(static_cast<zorvnet_sock_impl*>(this), reinterpret_cast<const char*>(frame),
                                     length))
                close(false);
        }
        if (m_close_state.load() != state_open) m_frames.reset();  // nothing more goes to the host
        m_frames.compact();
        m_bytes_handled.fetch_add(bytes, std::memory_order_release);
        // After data the next receive waits for the connection's turn (unless
        // the server serves some in place); after a zero-byte receive's
        // wake-up it reads what is there at once.
        const bool wait_turn = bytes > 0 && ++m_in_place > m_server->in_place_receives();
        if (wait_turn) m_in_place = 0;
        bytes = 0;
        if (!finish_delivery(&bytes, wait_turn)) return;
    }
}

// ---- sending ------------------------------------------------------------

void zorvnet_sock_impl::send_packet(char* packet, std::uint32_t length) {
    const char* frame = packet != nullptr ? packet - 16 : nullptr;
    const netbase::send_refusal refusal = netbase::check_send(frame, length, max_frame);
    if (refusal != netbase::send_refusal::none) {
        log_line(zorvnet::level_fault,
                 netbase::send_refusal_text(refusal, frame, length, max_frame, netbase::pack_len_is::announced));
        if (packet != nullptr) release_packet(packet);
        return;
    }
    try {
        send(packet, length, true);
    } catch (const my_exception& e) {
        log_line(zorvnet::level_notice, "[" + std::to_string(id()) + "]发送协议时发生异常,  pack_len=" +
                                            std::to_string(length) + " " + e.location() + ": " + e.description());
    }
}

void iocpss_socket::send(char* packet, std::uint32_t length, bool start) {
    if (packet == nullptr) {
        close(false);
        throw my_exception("iocpss_socket::send()", "send null packet");
    }
    bool overflow = false;
    int error = 0;
    {
        scoped_lock h(&m_lock_handle);
        if (m_close_state.load() != state_open || length == 0) {
            release_packet(packet);
            return;
        }
        scoped_lock s(&m_lock_send);
        if (m_send_limit != 0 && m_queued_bytes + length > m_send_limit) {
            overflow = true;
        } else {
            m_queue.push_back({length, packet});
            m_queued_bytes += length;
            bool drained = false;  // the connection is open: nothing waits for the drain
            if (start && m_in_flight == 0) error = start_send(0, &drained);
        }
    }
    if (overflow) {
        release_packet(packet);
        close(false);
        throw my_exception("iocpss_socket::send()",
                           "exceed send queue limit(" + std::to_string(m_send_limit) + ")");
    }
    if (error != 0) io_failed(error);
}

int iocpss_socket::start_send(std::size_t offset, bool* drained) {
    for (;;) {
        if (m_close_state.load() == state_shut) {
            m_in_flight = 0;  // closed at once: what is queued stays unsent
            return 0;
        }
        int n = 0;
        for (const auto& f : m_queue) {
            if (n == max_send_buffers) break;
            const std::size_t skip = n == 0 ? offset : 0;
            m_send_bufs[n].buf = f.packet - 16 + skip;
            m_send_bufs[n].len = static_cast<ULONG>(f.length - skip);
            ++n;
        }
        m_in_flight = n;
        m_send_offset = offset;
        add_ref();
        DWORD sent = 0;
        if (WSASend(m_handle, m_send_bufs, static_cast<DWORD>(n), &sent, 0, &m_send_record, nullptr) ==
            SOCKET_ERROR) {
            const int code = WSAGetLastError();
            if (code == WSA_IO_PENDING) return 0;
            m_in_flight = 0;
            return code;  // io_failed (outside lock_send) drops the reference
        }
        if (!m_skips) return 0;  // the completion still comes
        if (sent == 0) {
            m_in_flight = 0;
            return WSAECONNRESET;  // a send that moved nothing will never finish
        }
        release();  // finished at once; the caller's own reference keeps the object
        if (!consume_sent(sent, &offset)) {
            *drained = true;
            return 0;
        }
    }
}

bool iocpss_socket::consume_sent(DWORD bytes, std::size_t* offset) {
    std::size_t left = bytes;
    int done = 0;
    while (done < m_in_flight && left >= m_send_bufs[done].len) {
        left -= m_send_bufs[done].len;
        release_packet(m_queue.front().packet);
        m_queued_bytes -= m_queue.front().length;
        m_queue.pop_front();
        ++done;
    }
    if (m_queue.empty()) {
        m_in_flight = 0;
        return false;
    }
    // Resume the front frame after the bytes of it already sent.
    *offset = left + (done == 0 ? m_send_offset : 0);
    return true;
}

void iocpss_socket::on_send_done(DWORD bytes) {
    int error = 0;
    bool drained = false;
    {
        scoped_lock s(&m_lock_send);
        std::size_t offset = 0;
        if (bytes == 0) {
            m_in_flight = 0;
            error = WSAECONNRESET;  // a send that moved nothing will never finish
            add_ref();              // for io_failed to drop: the completion's goes with handle_io_status
        } else if (consume_sent(bytes, &offset)) {
            error = start_send(offset, &drained);
        } else {
            drained = true;
        }
    }
    if (error != 0) {
        io_failed(error);  // drops the reference of the failed send
        return;
    }
    if (drained) shut_after_drain();
}

void iocpss_socket::shut_after_drain() {
    // A graceful close waits for the queue to drain before shutting down.
    scoped_lock h(&m_lock_handle);
    scoped_lock s(&m_lock_send);
    if (m_close_state.load() == state_closing && m_queue.empty() && m_in_flight == 0) {
        m_close_state = state_shut;
        shutdown(m_handle, SD_SEND);
    }
}

// ---- closing ------------------------------------------------------------

void iocpss_socket::close(bool graceful) {
    scoped_lock h(&m_lock_handle);
    if (graceful) {
        scoped_lock s(&m_lock_send);
        if (m_close_state.load() != state_open) return;
        if (!m_queue.empty()) {
            m_close_state = state_closing;  // the send completion that empties the queue shuts down
        } else {
            m_close_state = state_shut;
            shutdown(m_handle, SD_SEND);
        }
        return;
    }
    BOOL dont_linger = TRUE;
    setsockopt(m_handle, SOL_SOCKET, SO_DONTLINGER, reinterpret_cast<const char*>(&dont_linger),
               sizeof(dont_linger));
    m_close_state = state_shut;
    m_aborted = true;
    shutdown(m_handle, SD_BOTH);
    // Whatever is outstanding completes now, so the disconnect follows even
    // from a peer that neither reads nor closes.
    CancelIoEx(reinterpret_cast<HANDLE>(m_handle), nullptr);
}
