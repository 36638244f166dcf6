// Test support: a loopback client, frames, and a host that records what the
// server reports through its callbacks. Every wait is bounded.
#pragma once

#include "iocpss.h"
#include "zorvnet/zorvnet.h"

#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace test {

constexpr DWORD wait_ms = 20000;  // a bound for anything that should happen soon

// A frame of `size` bytes in all: the big-endian length word, then `fill`.
std::string frame_of(std::uint32_t size, char fill = 'x');
// A frame whose length word announces `size` bytes in all (the body may be absent).
std::string length_word(std::uint64_t size);

// Polls pred until it holds or the time runs out.
template <class Pred>
bool eventually(Pred pred, DWORD timeout_ms = wait_ms) {
    const ULONGLONG end = GetTickCount64() + timeout_ms;
    while (!pred()) {
        if (GetTickCount64() > end) return false;
        Sleep(5);
    }
    return true;
}

// A free loopback port at this moment.
std::uint16_t free_port();

// A narrow text of the interface (ANSI code page) made from UTF-8.
std::string host_text(const char* utf8);

// The text of every log file the library has written so far, read in the
// ANSI code page (the log's one encoding) and given as UTF-8.
std::string log_text();
// Waits until the log holds `needle`.
bool log_has(const std::string& needle, DWORD timeout_ms = wait_ms);

class client {
public:
    explicit client(std::uint16_t port);
    ~client();
    client(const client&) = delete;
    client& operator=(const client&) = delete;

    bool connected() const { return m_socket != INVALID_SOCKET; }
    bool send_all(const std::string& bytes);
    // Exactly n bytes, or false when the connection ends or the time runs out.
    bool read_exact(std::string& out, std::size_t n, DWORD timeout_ms = wait_ms);
    bool read_frame(std::string& out, DWORD timeout_ms = wait_ms);
    // True when the server ends the connection within the time.
    bool wait_closed(DWORD timeout_ms = wait_ms);
    void close();
    void abort();  // a reset instead of an orderly close

private:
    SOCKET m_socket = INVALID_SOCKET;
};

// Records the server's callbacks. Violations of the callback contract (a
// second connect for a live id, a frame or disconnect for an id that is not
// live) are counted.
struct host {
    std::mutex lock;
    std::condition_variable changed;
    std::set<int> live;
    std::vector<int> connects;
    std::vector<int> disconnects;
    std::map<int, std::vector<std::string>> frames;
    std::vector<int> timers;
    int violations = 0;
    int stops = 0;
    std::atomic<int> frame_count{0};

    // Optional extra behaviour, run on the worker inside the callback.
    std::function<void(svr_handle, int)> on_connect;
    std::function<void(svr_handle, int, const std::string&)> on_frame;
    std::function<void(svr_handle, int)> on_disconnect;
    bool keep_frames = true;

    template <class Pred>
    bool wait(Pred pred, DWORD timeout_ms = wait_ms) {
        std::unique_lock<std::mutex> g(lock);
        return changed.wait_for(g, std::chrono::milliseconds(timeout_ms), [&] { return pred(); });
    }
    std::size_t connect_count() {
        std::lock_guard<std::mutex> g(lock);
        return connects.size();
    }
    std::size_t disconnect_count() {
        std::lock_guard<std::mutex> g(lock);
        return disconnects.size();
    }
    int last_connect() {
        std::lock_guard<std::mutex> g(lock);
        return connects.empty() ? 0 : connects.back();
    }
};

// A clock the test drives: each advance releases ticks to the timer thread,
// and the server's seconds count the ticks the timer thread has taken.
class manual_clock : public iocpss::tick_source {
public:
    manual_clock();
    ~manual_clock() override;
    manual_clock(const manual_clock&) = delete;
    manual_clock& operator=(const manual_clock&) = delete;

    bool wait_tick(HANDLE stop) override;
    std::int64_t now_seconds() override { return m_now.load(); }
    void advance(int seconds);

private:
    HANDLE m_ticks;
    std::atomic<std::int64_t> m_now{1000000};
};

// A stop callback that counts into the host given as its user pointer.
void count_stop(void* user, svr_handle server);

// A server on a free loopback port whose callbacks go to a host. The
// connect callback turns the no-data time-out off unless told otherwise.
class server {
public:
    explicit server(int workers = 0, bool set_connect_cb = true);
    ~server();
    server(const server&) = delete;
    server& operator=(const server&) = delete;

    void start();
    void stop();
    svr_handle handle() const { return m_handle; }
    std::uint16_t port() const { return m_port; }
    host events;

private:
    svr_handle m_handle = nullptr;
    std::uint16_t m_port = 0;
    bool m_stopped = false;
};

// The packet-memory manager every test server uses.
svr_pamgr_t mgr();

}  // namespace test
