#include "socket.h"

#include "frame_length.h"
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
        if (bytes == 0) {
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

void iocpss_socket::start_recv() {
    add_ref();
    WSABUF buf;
    buf.buf = m_recv_buffer + m_data_begin + m_held;
    buf.len = static_cast<ULONG>(recv_buffer_size - m_data_begin - m_held);
    DWORD flags = 0;
    DWORD received = 0;
    if (WSARecv(m_handle, &buf, 1, &received, &flags, &m_recv_record, nullptr) == SOCKET_ERROR) {
        const int code = WSAGetLastError();
        if (code != WSA_IO_PENDING) io_failed(code);
    }
}

bool iocpss_socket::begin_delivery() {
    scoped_lock h(&m_lock_handle);
    if (m_disconnected) return false;
    m_delivering = true;
    return true;
}

void iocpss_socket::finish_delivery() {
    enum { receive, repost, report_end } next;
    {
        scoped_lock h(&m_lock_handle);
        m_delivering = false;
        if (m_deferred_disconnect) {
            m_deferred_disconnect = false;
            next = repost;
        } else {
            next = m_aborted ? report_end : receive;
        }
    }
    switch (next) {
    case receive:
        start_recv();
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
    if (!begin_delivery()) return;
    char* data = m_recv_buffer + m_data_begin;
    std::size_t available = m_held + bytes;
    while (m_close_state.load() == state_open) {
        const frame::scan_result r = frame::scan(data, available);
        if (r.result == frame::status::need_more) break;
        if (r.result != frame::status::complete) {
            const bool short_frame = r.result == frame::status::too_short;
            log_line(zorvnet::level_error,
                     "[" + peer_text() + "]" +
                         (short_frame ? " 数据包长度小于最小值, pack_len=" + std::to_string(r.length) +
                                            ", min_pack_len=" + std::to_string(frame::min_length)
                                      : "数据包长度大于最大值, pack_len=" + std::to_string(r.length) +
                                            ", max_pack_len=" + std::to_string(frame::max_length)));
            close(false);
            break;
        }
        const auto length = static_cast<std::uint32_t>(r.length);
        if (!m_server->on_packet(static_cast<zorvnet_sock_impl*>(this), data, length)) close(false);
        data += length;
        available -= length;
    }
    if (m_close_state.load() != state_open) available = 0;  // nothing more goes to the host
    // Keep the rest; start over at the buffer's beginning when nothing is
    // left, or when too little room would remain behind the rest.
    std::size_t begin = static_cast<std::size_t>(data - m_recv_buffer);
    if (available == 0) {
        begin = 0;
    } else if (begin != 0 && recv_buffer_size - (begin + available) < compact_room) {
        std::memmove(m_recv_buffer, data, available);
        begin = 0;
    }
    m_data_begin = begin;
    m_held = available;
    finish_delivery();
}

// ---- sending ------------------------------------------------------------

void zorvnet_sock_impl::send_packet(char* packet, std::uint32_t length) {
    if (packet == nullptr) {
        log_line(zorvnet::level_fault, "发送包为NULL,  len=" + std::to_string(length));
        return;
    }
    std::string refusal;
    if (length < frame::min_length)
        refusal = "要发送的数据超过协议最小长度, len=" + std::to_string(length) +
                  ", min_len=" + std::to_string(frame::min_length);
    else if (length > frame::max_length)
        refusal = "要发送的数据超过协议最大长度, len=" + std::to_string(length) +
                  ", max_len=" + std::to_string(frame::max_length);
    if (!refusal.empty()) {
        log_line(zorvnet::level_fault, refusal);
        release_packet(packet);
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
            if (start && m_in_flight == 0) error = start_send(0);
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

int iocpss_socket::start_send(std::size_t offset) {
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
        if (code != WSA_IO_PENDING) {
            m_in_flight = 0;
            return code;  // io_failed (outside lock_send) drops the reference
        }
    }
    return 0;
}

void iocpss_socket::on_send_done(DWORD bytes) {
    int error = 0;
    bool stalled = false;
    bool drained = false;
    {
        scoped_lock s(&m_lock_send);
        std::size_t left = bytes;
        int done = 0;
        while (done < m_in_flight && left >= m_send_bufs[done].len) {
            left -= m_send_bufs[done].len;
            release_packet(m_queue.front().packet);
            m_queued_bytes -= m_queue.front().length;
            m_queue.pop_front();
            ++done;
        }
        if (bytes == 0) {
            m_in_flight = 0;
            stalled = true;  // a send that moved nothing will never finish
        } else if (!m_queue.empty()) {
            // Resume the front frame after the bytes of it already sent.
            error = start_send(left + (done == 0 ? m_send_offset : 0));
        } else {
            m_in_flight = 0;
            drained = true;
        }
    }
    if (stalled) {
        close(false);
        post_disconnect();
        return;
    }
    if (error != 0) {
        io_failed(error);  // drops the reference start_send took
        return;
    }
    if (drained) {
        // A graceful close waits for the queue to drain before shutting down.
        scoped_lock h(&m_lock_handle);
        scoped_lock s(&m_lock_send);
        if (m_close_state.load() == state_closing && m_queue.empty() && m_in_flight == 0) {
            m_close_state = state_shut;
            shutdown(m_handle, SD_SEND);
        }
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
