/*
 * Helpers the tests share: frames built from a four-byte big-endian length word, a free loopback
 * port, the log read back from the ANSI code page, a hand-driven tick source, a blocking TCP
 * client, and a server wrapper. The server constructor registers the host callbacks below with
 * &events as user data, so each library callback records into events under its lock and wakes
 * waiters through events.changed. A test builds a server, sets any hooks on events, calls start,
 * which waits for a probe connection and then clears what was recorded, and leaves stop and
 * release to the destructor.
 */
#include "support.h"

#include "text/ansi.h"
#include "zorv_mem.h"

#include <fstream>
#include <iterator>
#include <thread>

namespace test {

std::string length_word(std::uint64_t size) {
    // The word counts the bytes after it: frame_of(16) starts 00 00 00 0C, followed by twelve fill
    // bytes.
    const auto word = static_cast<std::uint32_t>(size - 4);
    return {static_cast<char>(word >> 24), static_cast<char>(word >> 16), static_cast<char>(word >> 8),
            static_cast<char>(word)};
}

std::string frame_of(std::uint32_t size, char fill) {
    std::string f = length_word(size);
    f.append(size - 4, fill);
    return f;
}

// Binding to port 0 lets the system pick an unused loopback port, read back through getsockname.
std::uint16_t free_port() {
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    int size = sizeof(a);
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &size);
    closesocket(s);
    return ntohs(a.sin_port);
}

std::string host_text(const char* utf8) { return text::to_ansi(text::from_utf8(utf8)); }

std::string log_text() {
    const std::string dir = svr_log_dir();
    std::string all;
    WIN32_FIND_DATAA data;
    // Every file matching "*.log*" in the current log folder is read whole and appended; no match
    // gives an empty string.
    HANDLE h = FindFirstFileA((dir + "\\*.log*").c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) return all;
    do {
        std::ifstream in(dir + "\\" + data.cFileName, std::ios::binary);
        all.append(std::istreambuf_iterator<char>(in), {});
    } while (FindNextFileA(h, &data));
    FindClose(h);
    return text::to_utf8(text::from_ansi(all));
}

// Re-reads the whole log every 20 ms until the text appears; the first check is always made, even
// with a zero timeout.
bool log_has(const std::string& needle, DWORD timeout_ms) {
    const ULONGLONG end = GetTickCount64() + timeout_ms;
    for (;;) {
        if (log_text().find(needle) != std::string::npos) return true;
        if (GetTickCount64() > end) return false;
        Sleep(20);
    }
}

// ---- manual clock -------------------------------------------------------

manual_clock::manual_clock() : m_ticks(CreateSemaphoreW(nullptr, 0, 1 << 30, nullptr)) {}

manual_clock::~manual_clock() { CloseHandle(m_ticks); }

// Returns false once stop is signalled; otherwise takes one count released by advance and moves
// m_now on by one. Stop is the first handle, so it wins when both are signalled.
bool manual_clock::wait_tick(HANDLE stop) {
    const HANDLE waits[2] = {stop, m_ticks};
    if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0 + 1) return false;
    ++m_now;
    return true;
}

// advance(6) releases six counts, which wait_tick takes as six one-second steps.
void manual_clock::advance(int seconds) { ReleaseSemaphore(m_ticks, seconds, nullptr); }

// ---- client -------------------------------------------------------------

client::client(std::uint16_t port) {
    m_socket = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    // On a failed connect the socket is closed and left INVALID_SOCKET, so later sends and
    // receives fail.
    if (connect(m_socket, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) close();
}

client::~client() { close(); }

bool client::send_all(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const int n = send(m_socket, bytes.data() + done, static_cast<int>(bytes.size() - done), 0);
        // A zero or error result ends the send as failed; partial sends loop on the rest.
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool client::read_exact(std::string& out, std::size_t n, DWORD timeout_ms) {
    out.assign(n, '\0');
    // SO_RCVTIMEO limits each recv, not the read as a whole.
    setsockopt(m_socket, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout_ms), sizeof(timeout_ms));
    std::size_t done = 0;
    while (done < n) {
        const int got = recv(m_socket, out.data() + done, static_cast<int>(n - done), 0);
        // A close by the peer (0) or a timeout or error fails the read, leaving out only partly
        // filled.
        if (got <= 0) return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

bool client::read_frame(std::string& out, DWORD timeout_ms) {
    std::string head;
    if (!read_exact(head, 4, timeout_ms)) return false;
    // For a head of 00 00 00 0C, twelve body bytes are read; out keeps the head, so it compares
    // equal to frame_of's result.
    const std::uint32_t word = (std::uint32_t{static_cast<unsigned char>(head[0])} << 24) |
                               (std::uint32_t{static_cast<unsigned char>(head[1])} << 16) |
                               (std::uint32_t{static_cast<unsigned char>(head[2])} << 8) |
                               static_cast<unsigned char>(head[3]);
    std::string body;
    if (!read_exact(body, word, timeout_ms)) return false;
    out = head + body;
    return true;
}

bool client::wait_closed(DWORD timeout_ms) {
    setsockopt(m_socket, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout_ms), sizeof(timeout_ms));
    char buf[4096];
    for (;;) {
        const int got = recv(m_socket, buf, sizeof(buf), 0);
        // Data is read and dropped until an orderly close (0), which counts as closed; an error
        // other than a timeout, such as a reset, also counts, while a timeout returns false.
        if (got == 0) return true;
        if (got < 0) return WSAGetLastError() != WSAETIMEDOUT;
    }
}

void client::close() {
    if (m_socket != INVALID_SOCKET) closesocket(m_socket);
    m_socket = INVALID_SOCKET;
}

void client::abort() {
    // Linger on with a zero timeout makes closesocket reset the connection instead of closing it
    // in order.
    linger l{1, 0};
    setsockopt(m_socket, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&l), sizeof(l));
    close();
}

// ---- host callbacks -----------------------------------------------------

namespace {

int on_connect(void* user, svr_handle s, int id) {
    auto* h = static_cast<host*>(user);
    {
        std::lock_guard<std::mutex> g(h->lock);
        // violations counts ids connected twice without a disconnect, frames for ids not live, and
        // disconnects of ids not live.
        if (!h->live.insert(id).second) ++h->violations;
        h->connects.push_back(id);
    }
    // Hooks run outside the lock, so they may call back into the library, which may call these
    // callbacks again.
    if (h->on_connect) h->on_connect(s, id);
    h->changed.notify_all();
    return 0;
}

int on_frame(void* user, svr_handle s, int id, const char* data, int length) {
    auto* h = static_cast<host*>(user);
    const std::string frame(data, static_cast<std::size_t>(length));
    {
        std::lock_guard<std::mutex> g(h->lock);
        if (h->live.count(id) == 0) ++h->violations;
        if (h->keep_frames) h->frames[id].push_back(frame);
    }
    ++h->frame_count;
    if (h->on_frame) h->on_frame(s, id, frame);
    h->changed.notify_all();
    return 0;
}

void on_disconnect(void* user, svr_handle s, int id) {
    auto* h = static_cast<host*>(user);
    // The hook runs before the id leaves live, so inside it the connection still counts as live.
    if (h->on_disconnect) h->on_disconnect(s, id);
    {
        std::lock_guard<std::mutex> g(h->lock);
        if (h->live.erase(id) != 1) ++h->violations;
        h->disconnects.push_back(id);
    }
    h->changed.notify_all();
}

int on_timer(void* user, svr_handle, int id) {
    auto* h = static_cast<host*>(user);
    {
        std::lock_guard<std::mutex> g(h->lock);
        h->timers.push_back(id);
    }
    h->changed.notify_all();
    return 0;
}

}  // namespace

void count_stop(void* user, svr_handle) {
    auto* h = static_cast<host*>(user);
    {
        std::lock_guard<std::mutex> g(h->lock);
        ++h->stops;
    }
    h->changed.notify_all();
}

svr_pamgr_t mgr() { return pa_create_mgr(); }

server::server(int workers, bool set_connect_cb) {
    m_port = free_port();
    // On failure m_handle stays null and no callbacks are registered; stop skips a null handle.
    m_handle = svr_create(mgr(), host_text("测试服务器").c_str(), "127.0.0.1", m_port, workers);
    if (m_handle == nullptr) return;
    if (set_connect_cb) {
        svr_set_connect_cb(m_handle, &test::on_connect, &events);
        // Hooks that replace this one, such as greet in the stress tests, set the no-data timeout
        // themselves.
        auto keep_open = [](svr_handle s, int id) { svr_set_nodata_timeout(s, id, 0); };
        events.on_connect = keep_open;
    }
    svr_set_handle_pack_cb(m_handle, &test::on_frame, &events);
    svr_set_disconnect_cb(m_handle, &test::on_disconnect, &events);
    svr_set_timer_cb(m_handle, &test::on_timer, &events);
    svr_set_stop_cb(m_handle, &count_stop, &events);
}

void server::start() {
    svr_start(m_handle);
    // Listening has begun once a connection goes through.
    for (int i = 0; i < 400; ++i) {
        client probe(m_port);
        if (probe.connected()) {
            probe.close();
            events.wait([&] { return !events.disconnects.empty(); }, 5000);
            std::lock_guard<std::mutex> g(events.lock);
            events.live.clear();
            events.connects.clear();
            events.disconnects.clear();
            events.frames.clear();
            events.violations = 0;
            return;
        }
        Sleep(25);
    }
}

void server::stop() {
    // m_stopped lets a test call stop and still have the destructor call it without stopping
    // twice.
    if (!m_stopped && m_handle != nullptr) svr_stop(m_handle, true);
    m_stopped = true;
}

server::~server() {
    stop();
    svr_release(m_handle);
}

}  // namespace test
