// A scripted peer for the tests: plain blocking Winsock on 127.0.0.1, every
// wait bounded, and a recorder of the client library's callbacks.
#pragma once

#include "zorvclt.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace peer {

constexpr int bound_ms = 20000;  // the longest any wait in the tests may take

class listener {
public:
    explicit listener(int backlog = SOMAXCONN);
    ~listener();
    listener(const listener&) = delete;
    listener& operator=(const listener&) = delete;
    std::uint16_t port() const { return m_port; }
    // The next connection, or INVALID_SOCKET when none comes within ms.
    SOCKET accept(int ms = bound_ms);

private:
    SOCKET m_socket = INVALID_SOCKET;
    std::uint16_t m_port = 0;
};

// A loopback port that nothing listens on.
std::uint16_t unused_port();

bool send_all(SOCKET s, const std::string& bytes);
// Exactly n more bytes within ms; false on close, error or time-out.
bool recv_exact(SOCKET s, std::string& out, std::size_t n, int ms = bound_ms);
// Reads until the other side closes (true) or ms pass (false); the bytes go to `out`.
bool recv_until_closed(SOCKET s, std::string& out, int ms = bound_ms);
// Closes with a reset instead of a FIN.
void close_with_reset(SOCKET s);

// A frame of `size` bytes: the length word, then a pattern from `tag`.
std::string frame(std::uint32_t size, std::uint32_t tag);
// A frame's tag (bytes 4 to 7).
std::uint32_t tag_of(const std::string& frame);

struct event {
    enum kind { connect, disconnect, io_error, packet } what;
    int value;        // connect result, I/O error
    DWORD thread;     // the thread that ran the callback
    std::string frame;
};

// Records every callback of the sockets attached to it.
class recorder {
public:
    void attach(clt_handle sock);
    std::vector<event> events();
    std::size_t count(event::kind k);
    // Waits (bounded) until pred holds for the events so far.
    bool wait(const std::function<bool(const std::vector<event>&)>& pred, int ms = bound_ms);
    bool wait_count(event::kind k, std::size_t n, int ms = bound_ms);
    // Runs inside every callback, after the event is recorded.
    std::function<void(clt_handle, const event&)> hook;

private:
    static void __cdecl on_connect(void* user, clt_handle sock, int result);
    static void __cdecl on_disconnect(void* user, clt_handle sock);
    static void __cdecl on_io_error(void* user, clt_handle sock, int error);
    static void __cdecl on_packet(void* user, clt_handle sock, const void* frame, std::uint32_t length);
    void add(clt_handle sock, event e);

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<event> m_events;
};

}  // namespace peer
