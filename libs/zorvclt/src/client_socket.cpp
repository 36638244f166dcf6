#include "client_socket.h"

#include "library.h"

#include "netbase/address.h"
#include "netbase/exception.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// Milliseconds in one unit of the connect time-out: a second. A test build
// of the library shortens it.
#ifndef ZORVCLT_TIMEOUT_UNIT_MS
#define ZORVCLT_TIMEOUT_UNIT_MS 1000
#endif

namespace zorvclt {

void default_connect_cb(clt_handle, int) {}

client_socket::client_socket(pa_mgr mgr) : m_gather{}, m_mgr(mgr) {
    m_reader.attach(m_receive_storage.get(), receive_buffer_size);
    count_socket(+1);
}

client_socket::~client_socket() {
    {
        netbase::scoped_lock state(&m_state_lock);
        m_releasing = true;  // from here on a connect starts nothing
    }
    close(false, true);
    {
        netbase::scoped_lock queue(&m_queue_lock);
        m_queue.clear([this](unsigned char* f) { release_packet(f); });
    }
    count_socket(-1);
}

bool client_socket::delivering_here() {
    std::lock_guard<std::mutex> g(m_notice_mutex);
    return m_deliverer == GetCurrentThreadId();
}

void client_socket::set_connect_cb(clt_connect_cb cb, void* user) {
    std::lock_guard<std::mutex> g(m_notice_mutex);
    m_callbacks.connect = {cb, user};
}

void client_socket::set_disconnect_cb(clt_disconnect_cb cb, void* user) {
    std::lock_guard<std::mutex> g(m_notice_mutex);
    m_callbacks.disconnect = {cb, user};
}

void client_socket::set_io_error_cb(clt_io_error_cb cb, void* user) {
    std::lock_guard<std::mutex> g(m_notice_mutex);
    m_callbacks.io_error = {cb, user};
}

void client_socket::set_handle_pack_cb(clt_handle_pack_cb cb, void* user) {
    std::lock_guard<std::mutex> g(m_notice_mutex);
    m_callbacks.packet = {cb, user};
}

bool client_socket::on_io_thread() const {
    // A thread id can be reused once its thread is gone, so the thread must be alive too.
    return m_thread.id() == GetCurrentThreadId() && m_thread.is_alive();
}

// ---- connect -------------------------------------------------------------

void client_socket::connect(const char* host, std::uint16_t port, int timeout_seconds) {
    attempt(host, port, timeout_seconds);
    deliver();
}

void client_socket::attempt(const char* host, std::uint16_t port, int timeout_seconds) {
    for (;;) {
        {
            netbase::scoped_lock state(&m_state_lock);
            if (m_releasing) {
                write_log(16, "clt_connect refused: the socket is being released");
                return;
            }
            m_timeout = timeout_seconds < 0 ? 0 : timeout_seconds;
            if (m_open && m_connected) return;  // connected already
            const bool alive = m_thread.is_alive();
            if ((m_open && m_connecting && alive) || m_pending) return;  // the attempt under way answers
            // The I/O thread cannot wait for itself: a connect from one of its
            // callbacks is answered at once.
            if (alive && on_io_thread()) {
                call_connect(WSAEALREADY);
                return;
            }
            if (!alive || !m_io_ending || m_waiting_closes > 0) {
                std::uint32_t address = 0;
                if (!netbase::lookup_ipv4(host, &address)) {
                    call_connect(WSAHOST_NOT_FOUND);
                    return;
                }
                if (alive || m_waiting_closes > 0) {
                    // The last connection's I/O thread is still ending, perhaps
                    // in a callback that waits for this caller, or a close waits
                    // for it: whichever ends last starts this attempt.
                    m_pending = true;
                    m_pending_address = address;
                    m_pending_port = port;
                    return;
                }
                close_socket();  // whatever a thread that ended left open
                start_attempt(address, port, true);
                return;
            }
        }
        // Past its last callback the I/O thread is only ending: let it end, then start.
        m_thread.wait(INFINITE);
    }
}

bool client_socket::start_attempt(std::uint32_t address, std::uint16_t port, bool start_thread) {
    m_io_socket = INVALID_SOCKET;
    try {
        open_attempt(address, port, start_thread);
        return m_io_socket != INVALID_SOCKET;
    } catch (const netbase::my_exception& e) {
        write_log(16, netbase::exception_text(e));
        const auto* win = dynamic_cast<const netbase::win_exception*>(&e);
        m_connecting = false;
        close_socket();
        call_connect(win != nullptr ? win->code() : WSAENOBUFS);
    } catch (const std::exception& e) {
        write_log(16, netbase::exception_text(netbase::my_exception("client_socket::connect()", e.what())));
        m_connecting = false;
        close_socket();
        call_connect(WSAENOBUFS);
    }
    return false;
}

void client_socket::open_attempt(std::uint32_t address, std::uint16_t port, bool start_thread) {
    const SOCKET s = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, 0);
    if (s == INVALID_SOCKET)
        throw netbase::win_exception("client_socket::connect()::WSASocket()", WSAGetLastError());
    m_socket = s;
    m_socket_users = 1;
    m_open = true;
    const DWORD io_timeout_ms = 20;
    setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&io_timeout_ms), sizeof io_timeout_ms);
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&io_timeout_ms), sizeof io_timeout_ms);
    if (WSAEventSelect(s, m_thread.m_net_event.handle(), FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE) == SOCKET_ERROR)
        throw netbase::win_exception("client_socket::connect()::WSAEventSelect()", WSAGetLastError());

    m_connecting = true;
    m_deadline = m_timeout > 0 ? GetTickCount64() + std::uint64_t(m_timeout) * ZORVCLT_TIMEOUT_UNIT_MS : 0;
    m_thread.m_stop_event.reset();  // here, not on the thread: a close before it runs must not be lost
    m_reader.reset();
    m_io_socket = s;
    m_socket_users = 2;
    if (start_thread) {
        m_io_ending = false;
        try {
            m_thread.start(true);
        } catch (...) {
            m_socket_users = 1;
            throw;
        }
    }

    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = address;
    if (::connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to) == SOCKET_ERROR) {
        const int error = WSAGetLastError();
        if (error == WSAEWOULDBLOCK) return;  // the outcome comes as FD_CONNECT
        m_connecting = false;
        if (error == WSAEALREADY || error == WSAEISCONN) return;
        call_connect(error);
        close_socket();
    }
}

// ---- the I/O thread ------------------------------------------------------

std::uint32_t client_socket::run_io() {
    std::srand(GetTickCount() % 1000);
    SOCKET s = m_io_socket;
    for (;;) {
        serve(s);
        // A connect asked for while this thread was ending starts here.
        for (;;) {
            bool started = false;
            {
                netbase::scoped_lock state(&m_state_lock);
                if (!m_pending || m_waiting_closes > 0) {  // a waiting close starts it
                    m_io_ending = true;
                    return 0;
                }
                m_pending = false;
                started = start_attempt(m_pending_address, m_pending_port, false);
            }
            deliver();  // the result of an attempt that failed at once
            if (started) break;
        }
        s = m_io_socket;
    }
}

void client_socket::serve(SOCKET s) {
    const HANDLE waits[2] = {m_thread.m_net_event.handle(), m_thread.m_stop_event.handle()};
    try {
        for (;;) {
            DWORD limit = INFINITE;
            if (m_connecting && m_deadline != 0) {
                const std::uint64_t now = GetTickCount64();
                limit = now >= m_deadline ? 0 : static_cast<DWORD>(std::min<std::uint64_t>(m_deadline - now, INFINITE - 1));
            }
            const DWORD woke = WaitForMultipleObjects(2, waits, FALSE, limit);
            bool go_on = false;
            if (woke == WAIT_OBJECT_0)
                go_on = on_network_event(s);
            else if (woke == WAIT_TIMEOUT)
                go_on = !on_connect_timeout();
            else
                break;  // stopped by a close, whose thread delivers what it posted; or the wait failed
            deliver();
            if (!go_on) break;
        }
    } catch (...) {
        // Only an allocation can fail here; the connection cannot go on without its thread.
        try {
            {
                netbase::scoped_lock state(&m_state_lock);
                close_socket();
            }
            deliver();
        } catch (...) {
        }
    }
    let_go_of(s);
}

bool client_socket::on_network_event(SOCKET s) {
    if (!m_open) return false;  // the connection has let go of the socket
    WSANETWORKEVENTS events{};
    if (WSAEnumNetworkEvents(s, m_thread.m_net_event.handle(), &events) == SOCKET_ERROR) {
        io_error(WSAGetLastError());
        return true;
    }
    if (events.lNetworkEvents & FD_CONNECT) on_connected(events.iErrorCode[FD_CONNECT_BIT]);
    if ((events.lNetworkEvents & FD_READ) && m_open) {
        if (events.iErrorCode[FD_READ_BIT] != 0)
            io_error(events.iErrorCode[FD_READ_BIT]);
        else
            receive(s, false);
    }
    if ((events.lNetworkEvents & FD_WRITE) && m_open) {
        if (events.iErrorCode[FD_WRITE_BIT] != 0) {
            io_error(events.iErrorCode[FD_WRITE_BIT]);
        } else {
            send_outcome outcome;
            {
                netbase::scoped_lock queue(&m_queue_lock);
                if (m_open && !m_queue.empty()) outcome = send_queued();
            }
            after_send(outcome);
        }
    }
    if ((events.lNetworkEvents & FD_CLOSE) && m_open) {
        receive(s, true);  // what arrived before the close is delivered before the disconnect
        netbase::scoped_lock state(&m_state_lock);
        close_socket();
    }
    return true;
}

void client_socket::on_connected(int error) {
    netbase::scoped_lock state(&m_state_lock);
    if (!m_open || !m_connecting) return;
    m_connecting = false;
    if (error == 0) {
        m_connected = true;
        const BOOL on = TRUE;
        setsockopt(m_socket, SOL_SOCKET, SO_KEEPALIVE, reinterpret_cast<const char*>(&on), sizeof on);
        call_connect(0);
    } else {
        call_connect(error);
        close_socket();
    }
}

bool client_socket::on_connect_timeout() {
    netbase::scoped_lock state(&m_state_lock);
    if (!m_open) return true;
    if (!m_connecting) return false;  // connected meanwhile: the event is waiting
    m_connecting = false;
    call_connect(WSAETIMEDOUT);
    close_socket();
    return true;
}

// ---- receiving -----------------------------------------------------------

void client_socket::receive(SOCKET s, bool draining) {
    while (m_open) {
        WSABUF room;
        room.buf = reinterpret_cast<char*>(m_reader.room());
        room.len = m_reader.room_size();
        DWORD n = 0, flags = 0;
        if (WSARecv(s, &room, 1, &n, &flags, nullptr, nullptr) == SOCKET_ERROR) {
            const int error = WSAGetLastError();
            // While draining after FD_CLOSE, an error is the close itself.
            if (error != WSAEWOULDBLOCK && !draining) io_error(error);
            return;
        }
        if (n == 0) return;  // the peer has closed its side
        m_reader.commit(n);
        callback<clt_handle_pack_cb> cb;
        if (!begin_frames(&cb)) return;
        bool refused = false;
        while (m_open) {
            const unsigned char* frame = nullptr;
            const netbase::cut_result c = m_reader.next(&frame);
            if (c.status == netbase::cut_status::need_more) break;
            if (c.status != netbase::cut_status::frame) {
                refuse_length(s, c);
                refused = true;
                break;
            }
            if (cb.fn != nullptr) cb.fn(cb.user, as_handle(), frame, static_cast<std::uint32_t>(c.size));
        }
        end_frames();
        if (refused) return;
        m_reader.compact();
    }
}

void client_socket::refuse_length(SOCKET s, const netbase::cut_result& refused) {
    write_log(8, peer_tag(s) + netbase::cut_refusal_text(refused, max_frame));
    close(false, false);
}

// ---- sending -------------------------------------------------------------

void client_socket::send(const void* frame, std::uint32_t length) {
    // Refused before anything is allocated or copied.
    const netbase::send_refusal refusal = netbase::check_send(frame, length, max_frame);
    if (refusal != netbase::send_refusal::none) {
        write_log(16, netbase::send_refusal_text(refusal, frame, length, max_frame, netbase::pack_len_is::given));
        return;
    }
    if (!is_connected()) return;

    void* packet = pa_alloc_packet(m_mgr, length);
    if (packet == nullptr) {
        write_log(16, "无法分配内存");
        close(true, false);  // graceful: posts nothing
        return;
    }
    unsigned char* first = static_cast<unsigned char*>(packet) - 16;
    std::memcpy(first, frame, length);

    send_outcome outcome;
    try {
        netbase::scoped_lock queue(&m_queue_lock);
        if (!m_open || !m_connected || m_shutdown != 0) {
            release_packet(first);
            return;
        }
        try {
            m_queue.push({length, first});
        } catch (...) {
            release_packet(first);
            throw;
        }
        if (m_outstanding == 0) outcome = send_queued();
    } catch (const netbase::my_exception& e) {
        write_log(4, "]发送协议时发生异常,  pack_len=" + std::to_string(length) + " " + e.location() + ": " +
                         e.description());
    } catch (const std::exception& e) {
        write_log(4, "]发送协议时发生异常,  pack_len=" + std::to_string(length) + " client_socket::send(): " +
                         e.what());
    }
    after_send(outcome);
    deliver();
}

client_socket::send_outcome client_socket::send_queued() {
    send_outcome outcome;
    while (!m_queue.empty()) {
        m_outstanding = m_queue.describe(m_gather, max_gather);
        DWORD sent = 0;
        if (WSASend(m_socket, m_gather, m_outstanding, &sent, 0, nullptr, nullptr) == SOCKET_ERROR) {
            const int error = WSAGetLastError();
            if (error == WSAEWOULDBLOCK) return outcome;  // FD_WRITE goes on from the front offset
            m_outstanding = 0;
            outcome.error = error;
            return outcome;
        }
        if (sent == 0) return outcome;  // nothing taken: wait for FD_WRITE
        m_queue.consume(sent, [this](unsigned char* f) { release_packet(f); });
    }
    m_outstanding = 0;
    if (m_shutdown == 1) {
        m_shutdown = 2;
        outcome.half_close = true;
    }
    return outcome;
}

void client_socket::after_send(const send_outcome& outcome) {
    if (outcome.error != 0)
        io_error(outcome.error);
    else if (outcome.half_close)
        half_close();
}

void client_socket::half_close() {
    netbase::scoped_lock state(&m_state_lock);
    if (m_open && m_connected) shutdown(m_socket, SD_SEND);
}

// ---- errors and closing --------------------------------------------------

void client_socket::io_error(int code) {
    netbase::scoped_lock state(&m_state_lock);
    if (!m_open) return;  // closed meanwhile: nothing more to report
    write_log(4, peer_tag(m_socket) + "socket io错误, error=" + std::to_string(code));
    post({notice::io_error, code});
    close_socket();
}

void client_socket::close(bool graceful, bool wait) {
    const bool waits = wait && !on_io_thread();
    {
        netbase::scoped_lock state(&m_state_lock);
        m_pending = false;  // a connect not started yet is dropped, as one under way would be
        if (graceful && m_open && m_connected) {
            bool now = false;
            {
                netbase::scoped_lock queue(&m_queue_lock);
                if (m_shutdown == 0) {
                    now = m_queue.empty();
                    m_shutdown = now ? 2 : 1;
                }
            }
            if (now) shutdown(m_socket, SD_SEND);
            return;  // the connection ends when the peer closes
        }
        if (m_open) {
            const BOOL on = TRUE;
            setsockopt(m_socket, SOL_SOCKET, SO_DONTLINGER, reinterpret_cast<const char*>(&on), sizeof on);
        }
        close_socket();
        if (waits) ++m_waiting_closes;
    }
    deliver();
    if (!waits) return;
    m_thread.wait(INFINITE);
    start_parked();
}

void client_socket::start_parked() {
    {
        netbase::scoped_lock state(&m_state_lock);
        if (--m_waiting_closes > 0 || !m_pending || m_releasing) return;
        m_pending = false;
        close_socket();  // nothing is open; as in attempt
        start_attempt(m_pending_address, m_pending_port, true);
    }
    deliver();  // the result of an attempt that failed at once
}

void client_socket::close_socket() {
    if (!m_open) return;
    const bool was_connected = m_connected;
    const SOCKET s = m_socket;
    // Closed from here on: the disconnect callback sees a closed socket, and
    // a send from it is dropped rather than queued.
    m_open = false;
    m_connected = false;
    m_connecting = false;
    if (was_connected) shutdown(s, SD_BOTH);
    {
        netbase::scoped_lock queue(&m_queue_lock);
        m_queue.clear([this](unsigned char* f) { release_packet(f); });
        m_outstanding = 0;
        m_shutdown = 0;
    }
    try {
        m_thread.m_stop_event.set();
    } catch (const netbase::my_exception& e) {
        write_log(4, netbase::exception_text(e));
    }
    if (was_connected) post({notice::disconnect, 0});
    m_socket = INVALID_SOCKET;
    wake_frames();
    let_go_of(s);
}

void client_socket::let_go_of(SOCKET s) {
    if (m_socket_users.fetch_sub(1) == 1) closesocket(s);
}

void client_socket::release_packet(unsigned char* frame) { pa_release_packet(m_mgr, frame + 16); }

std::string client_socket::peer_tag(SOCKET s) const {
    return "[" + netbase::peer_ip(s) + ":" + std::to_string(netbase::local_port(s)) + "][c]";
}

void client_socket::call_connect(int result) { post({notice::connect, result}); }

// ---- delivering callbacks --------------------------------------------------

void client_socket::post(notice n) {
    std::lock_guard<std::mutex> g(m_notice_mutex);
    m_notices.push_back(n);
}

void client_socket::deliver() {
    std::unique_lock<std::mutex> g(m_notice_mutex);
    if (m_deliverer != 0 || m_notices.empty()) return;
    m_deliverer = GetCurrentThreadId();
    drain(g);
}

void client_socket::drain(std::unique_lock<std::mutex>& held) {
    while (!m_notices.empty()) {
        const notice n = m_notices.front();
        m_notices.pop_front();
        const callbacks cbs = m_callbacks;
        held.unlock();
        switch (n.what) {
        case notice::connect:
            if (cbs.connect.fn != nullptr)
                cbs.connect.fn(cbs.connect.user, as_handle(), n.value);
            else
                default_connect_cb(as_handle(), n.value);
            break;
        case notice::io_error:
            if (cbs.io_error.fn != nullptr) cbs.io_error.fn(cbs.io_error.user, as_handle(), n.value);
            break;
        case notice::disconnect:
            if (cbs.disconnect.fn != nullptr) cbs.disconnect.fn(cbs.disconnect.user, as_handle());
            break;
        }
        held.lock();
    }
    m_deliverer = 0;
    m_delivery_free.notify_all();
}

bool client_socket::begin_frames(callback<clt_handle_pack_cb>* packet_cb) {
    std::unique_lock<std::mutex> g(m_notice_mutex);
    // Another thread delivers only what a close it caused posted, or hands
    // over what this thread posted; wait for it rather than overlap it.
    m_delivery_free.wait(g, [this] { return m_deliverer == 0 || !m_open; });
    if (!m_open) return false;
    m_deliverer = GetCurrentThreadId();
    *packet_cb = m_callbacks.packet;
    return true;
}

void client_socket::end_frames() {
    std::unique_lock<std::mutex> g(m_notice_mutex);
    drain(g);  // what the frame callbacks caused (a close, an I/O error)
}

void client_socket::wake_frames() {
    { std::lock_guard<std::mutex> g(m_notice_mutex); }
    m_delivery_free.notify_all();
}

}  // namespace zorvclt
