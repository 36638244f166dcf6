/*
 * Test-side peer and helpers for driving a client socket over loopback: a listener on a
 * system-chosen port, blocking send and receive helpers bounded by select and a deadline, a reset
 * close, a frame builder and a recorder of the socket's callbacks. frame writes a 4-byte
 * big-endian count of the bytes after it, a 4-byte big-endian tag, then filler made from tag and
 * position; tag_of reads the tag back. Each recorder callback finds its recorder through the user
 * pointer set in attach, appends an event with the calling thread's id under the mutex, wakes
 * waiters, then runs the optional hook.
 */
#include "peer.h"

#include <chrono>

namespace peer {

namespace {

sockaddr_in loopback(std::uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    return a;
}

// True when s is readable within ms.
bool readable(SOCKET s, int ms) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s, &set);
    // Splits milliseconds into seconds and microseconds: 1500 ms becomes {1, 500000}.
    timeval tv{ms / 1000, (ms % 1000) * 1000};
    // Winsock ignores the first argument; only a result of 1 means the one socket is ready, while
    // a time-out (0) or an error (-1) both give false.
    return select(0, &set, nullptr, nullptr, &tv) == 1;
}

int remaining(std::chrono::steady_clock::time_point end) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    // A deadline already past gives 0, so readable polls once instead of being handed a negative
    // time.
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

listener::listener(int backlog) {
    m_socket = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    // Port 0 lets the system choose; getsockname then reads back the port it chose.
    sockaddr_in at = loopback(0);
    bind(m_socket, reinterpret_cast<sockaddr*>(&at), sizeof at);
    listen(m_socket, backlog);
    int size = sizeof at;
    getsockname(m_socket, reinterpret_cast<sockaddr*>(&at), &size);
    m_port = ntohs(at.sin_port);
}

listener::~listener() { closesocket(m_socket); }

SOCKET listener::accept(int ms) {
    if (!readable(m_socket, ms)) return INVALID_SOCKET;
    SOCKET s = ::accept(m_socket, nullptr, nullptr);
    if (s != INVALID_SOCKET) {
        const BOOL on = TRUE;
        // Turns off Nagle on the accepted side so small replies go out at once.
        setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
    }
    return s;
}

std::uint16_t unused_port() {
    listener l;
    // The port was free when picked and is released again on return, so a later connect to it
    // finds no listener.
    return l.port();  // closed again when l goes
}

bool send_all(SOCKET s, const std::string& bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        const int n = send(s, bytes.data() + at, static_cast<int>(bytes.size() - at), 0);
        // send returning 0 or SOCKET_ERROR ends with false; partial sends loop until every byte
        // has gone.
        if (n <= 0) return false;
        at += static_cast<std::size_t>(n);
    }
    return true;
}

bool recv_exact(SOCKET s, std::string& out, std::size_t n, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    std::string buf(65536, '\0');
    while (n > 0) {
        if (!readable(s, remaining(end))) return false;
        // Asks for at most n bytes so anything after the wanted count stays in the socket for the
        // next read.
        const int got = recv(s, buf.data(), static_cast<int>(std::min<std::size_t>(n, buf.size())), 0);
        if (got <= 0) return false;
        out.append(buf.data(), static_cast<std::size_t>(got));
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

bool recv_until_closed(SOCKET s, std::string& out, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    std::string buf(65536, '\0');
    for (;;) {
        if (!readable(s, remaining(end))) return false;
        const int got = recv(s, buf.data(), static_cast<int>(buf.size()), 0);
        // An orderly close (0) or an error both end with true; only running out of time gives
        // false, and out keeps what arrived either way.
        if (got <= 0) return true;
        out.append(buf.data(), static_cast<std::size_t>(got));
    }
}

void close_with_reset(SOCKET s) {
    // Linger on with a zero time makes closesocket reset the connection instead of closing it
    // gracefully.
    linger l{1, 0};
    setsockopt(s, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&l), sizeof l);
    closesocket(s);
}

std::string frame(std::uint32_t size, std::uint32_t tag) {
    std::string f(size, '\0');
    const std::uint32_t word = size - 4;
    for (int i = 0; i < 4; ++i) {
        // For size 16 and tag 3: the word is 12, giving bytes 00 00 00 0C, then 00 00 00 03, then
        // filler starting at (3 * 31 + 8) & 0xFF = 101.
        f[i] = static_cast<char>(word >> (24 - 8 * i));
        // The tag is written only when the frame has room for it.
        if (size >= 8) f[4 + i] = static_cast<char>(tag >> (24 - 8 * i));
    }
    for (std::uint32_t i = 8; i < size; ++i) f[i] = static_cast<char>((tag * 31 + i) & 0xFF);
    return f;
}

std::uint32_t tag_of(const std::string& f) {
    std::uint32_t tag = 0;
    for (int i = 4; i < 8; ++i) tag = (tag << 8) | static_cast<unsigned char>(f[i]);
    return tag;
}

void recorder::attach(clt_handle sock) {
    clt_set_connect_cb(sock, &recorder::on_connect, this);
    clt_set_disconnect_cb(sock, &recorder::on_disconnect, this);
    clt_set_io_error_cb(sock, &recorder::on_io_error, this);
    clt_set_handle_pack_cb(sock, &recorder::on_packet, this);
}

std::vector<event> recorder::events() {
    std::lock_guard<std::mutex> g(m_mutex);
    return m_events;
}

std::size_t recorder::count(event::kind k) {
    std::lock_guard<std::mutex> g(m_mutex);
    std::size_t n = 0;
    for (const auto& e : m_events) n += e.what == k;
    return n;
}

bool recorder::wait(const std::function<bool(const std::vector<event>&)>& pred, int ms) {
    std::unique_lock<std::mutex> g(m_mutex);
    // The predicate is checked again after each notify and once more at the time-out, whose result
    // is returned.
    return m_changed.wait_for(g, std::chrono::milliseconds(ms), [&] { return pred(m_events); });
}

bool recorder::wait_count(event::kind k, std::size_t n, int ms) {
    return wait(
        [&](const std::vector<event>& es) {
            std::size_t c = 0;
            for (const auto& e : es) c += e.what == k;
            return c >= n;
        },
        ms);
}

void recorder::add(clt_handle sock, event e) {
    {
        std::lock_guard<std::mutex> g(m_mutex);
        m_events.push_back(e);
    }
    // The notify and the hook both run after the mutex is released, so a hook may call events or
    // count without deadlocking.
    m_changed.notify_all();
    if (hook) hook(sock, e);
}

void recorder::on_connect(void* user, clt_handle sock, int result) {
    // The thread id lets a test check which thread delivered each callback.
    static_cast<recorder*>(user)->add(sock, {event::connect, result, GetCurrentThreadId(), {}});
}

void recorder::on_disconnect(void* user, clt_handle sock) {
    static_cast<recorder*>(user)->add(sock, {event::disconnect, 0, GetCurrentThreadId(), {}});
}

void recorder::on_io_error(void* user, clt_handle sock, int error) {
    static_cast<recorder*>(user)->add(sock, {event::io_error, error, GetCurrentThreadId(), {}});
}

void recorder::on_packet(void* user, clt_handle sock, const void* frame, std::uint32_t length) {
    static_cast<recorder*>(user)->add(
        sock, {event::packet, 0, GetCurrentThreadId(), std::string(static_cast<const char*>(frame), length)});
}

}  // namespace peer
