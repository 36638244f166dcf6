// Client library throughput against a loopback echo peer, beside a plain
// blocking Winsock client doing the same work in the same run.
//   zorvclt_bench [round_trips] [bulk_frames]
#include "zorvclt.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using clock_type = std::chrono::steady_clock;

// Converts the steady-clock time elapsed since t into fractional seconds, so the rate and MB/s
// figures below are per second.
double seconds_since(clock_type::time_point t) {
    return std::chrono::duration<double>(clock_type::now() - t).count();
}

// Builds a frame of size bytes filled with 'z' whose first 4 bytes hold size - 4, most significant
// byte first; for 64 the word is 60, stored as 00 00 00 3C, matching the length-word rule the
// library checks on send.
std::string frame(std::uint32_t size) {
    std::string f(size, 'z');
    const std::uint32_t word = size - 4;
    for (int i = 0; i < 4; ++i) f[i] = static_cast<char>(word >> (24 - 8 * i));
    return f;
}

// send may take fewer bytes than asked, so it loops until all n are gone; an error or a zero
// return gives false.
bool send_all(SOCKET s, const char* p, std::size_t n) {
    while (n > 0) {
        const int k = send(s, p, static_cast<int>(n), 0);
        if (k <= 0) return false;
        p += k;
        n -= static_cast<std::size_t>(k);
    }
    return true;
}

// recv may return a partial chunk, so it loops until n bytes arrive; 0 (peer closed) or an error
// gives false.
bool recv_all(SOCKET s, char* p, std::size_t n) {
    while (n > 0) {
        const int k = recv(s, p, static_cast<int>(n), 0);
        if (k <= 0) return false;
        p += k;
        n -= static_cast<std::size_t>(k);
    }
    return true;
}

// Turns off Nagle batching so small 64-byte frames leave at once instead of waiting for an
// acknowledgement, which would otherwise dominate round-trip timing.
void no_delay(SOCKET s) {
    const BOOL on = TRUE;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
}

// Echoes every byte of each accepted connection back until it closes.
class echo_peer {
public:
    // sin_port stays 0 from value-initialisation, so the system picks a free loopback port, which
    // getsockname reads back into m_port.
    echo_peer() {
        m_listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(m_listener, 16);
        int size = sizeof a;
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&a), &size);
        m_port = ntohs(a.sin_port);
        m_acceptor = std::thread([this] {
            for (;;) {
                // Closing the listener in the destructor makes accept fail, which ends this loop.
                SOCKET s = accept(m_listener, nullptr, nullptr);
                if (s == INVALID_SOCKET) return;
                no_delay(s);
                m_echoes.emplace_back([s] {
                    // Echoes whatever chunk recv returns, not whole frames, so clients must
                    // reassemble frames themselves.
                    std::vector<char> buf(256 * 1024);
                    for (;;) {
                        const int n = recv(s, buf.data(), static_cast<int>(buf.size()), 0);
                        if (n <= 0 || !send_all(s, buf.data(), static_cast<std::size_t>(n))) break;
                    }
                    closesocket(s);
                });
            }
        });
    }
    // The acceptor must be joined before m_echoes is walked, since only it adds threads; each echo
    // thread ends only when its client closes, so every client must be closed first.
    ~echo_peer() {
        closesocket(m_listener);
        m_acceptor.join();
        for (auto& t : m_echoes) t.join();
    }
    std::uint16_t port() const { return m_port; }

private:
    SOCKET m_listener;
    std::uint16_t m_port = 0;
    std::thread m_acceptor;
    std::vector<std::thread> m_echoes;
};

// Any connect failure ends the whole process, as every measurement needs the peer.
SOCKET plain_connect(std::uint16_t port) {
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        std::fprintf(stderr, "plain connect failed: %d\n", WSAGetLastError());
        std::exit(1);
    }
    no_delay(s);
    return s;
}

// ---- the plain blocking client -------------------------------------------

double plain_round_trips(std::uint16_t port, int count, std::uint32_t size) {
    SOCKET s = plain_connect(port);
    const std::string f = frame(size);
    std::string back(size, '\0');
    const auto t = clock_type::now();
    // Each frame's echo is read completely before the next send, so the result is strictly
    // sequential round trips per second.
    for (int i = 0; i < count; ++i) {
        // Read as a framed client does: the length word, then the rest.
        if (!send_all(s, f.data(), size) || !recv_all(s, back.data(), 4) || !recv_all(s, back.data() + 4, size - 4))
            std::exit(1);
    }
    const double rate = count / seconds_since(t);
    closesocket(s);
    return rate;
}

double plain_bulk(std::uint16_t port, int count, std::uint32_t size) {
    SOCKET s = plain_connect(port);
    const std::string f = frame(size);
    const auto t = clock_type::now();
    // Sending runs on its own thread while this thread reads; sending everything first would fill
    // both sides' buffers and stall the echo peer's send.
    std::thread sender([&] {
        for (int i = 0; i < count; ++i)
            if (!send_all(s, f.data(), size)) return;
    });
    std::string back(size, '\0');
    for (int i = 0; i < count; ++i)
        if (!recv_all(s, back.data(), 4) || !recv_all(s, back.data() + 4, size - 4)) std::exit(1);
    // Divides by MiB: 2000 frames of 65536 bytes is 125 MiB over the elapsed time.
    const double mbps = double(count) * size / (1024.0 * 1024.0) / seconds_since(t);
    sender.join();
    closesocket(s);
    return mbps;
}

// ---- the library ---------------------------------------------------------

struct lib_client {
    // Auto-reset events: each successful wait consumes the signal, so the next wait needs a new
    // SetEvent.
    HANDLE connected = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE got = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    // Incremented on the library's I/O thread through InterlockedIncrement while the benchmark
    // thread resets it in expect.
    volatile long frames = 0;
    long wanted = 1;
    clt_handle h = nullptr;

    static void __cdecl on_connect(void* user, clt_handle, int result) {
        if (result != 0) {
            std::fprintf(stderr, "connect failed: %d\n", result);
            std::exit(1);
        }
        SetEvent(static_cast<lib_client*>(user)->connected);
    }
    static void __cdecl on_packet(void* user, clt_handle, const void*, std::uint32_t) {
        auto* c = static_cast<lib_client*>(user);
        // Signals once the count reaches wanted, so one wait covers a whole batch.
        if (InterlockedIncrement(&c->frames) >= c->wanted) SetEvent(c->got);
    }

    explicit lib_client(std::uint16_t port) {
        h = clt_create_sock(pa_create_mgr());
        clt_set_connect_cb(h, &on_connect, this);
        clt_set_handle_pack_cb(h, &on_packet, this);
        // The library gives up after 10 seconds and reports through on_connect; the 20-second wait
        // below is a further backstop.
        clt_connect(h, "127.0.0.1", port, 10);
        if (WaitForSingleObject(connected, 20000) != WAIT_OBJECT_0) std::exit(1);
    }
    // clt_release_sock waits for the I/O thread, so no callback can touch this object once it is
    // destroyed.
    ~lib_client() {
        clt_release_sock(h);
        CloseHandle(connected);
        CloseHandle(got);
    }
    // Must run before the matching sends, otherwise an early echo would be counted against the old
    // target.
    void expect(long n) {
        frames = 0;
        wanted = n;
    }
    void wait() {
        if (WaitForSingleObject(got, 60000) != WAIT_OBJECT_0) {
            std::fprintf(stderr, "no echo\n");
            std::exit(1);
        }
    }
};

double lib_round_trips(std::uint16_t port, int count, std::uint32_t size) {
    lib_client c(port);
    const std::string f = frame(size);
    const auto t = clock_type::now();
    for (int i = 0; i < count; ++i) {
        c.expect(1);
        clt_send_packet(c.h, f.data(), size);
        c.wait();
    }
    return count / seconds_since(t);
}

double lib_bulk(std::uint16_t port, int count, std::uint32_t size) {
    lib_client c(port);
    const std::string f = frame(size);
    c.expect(count);
    const auto t = clock_type::now();
    // clt_send_packet copies each frame, so f may be reused; the timing ends only when the last
    // echo arrives.
    for (int i = 0; i < count; ++i) clt_send_packet(c.h, f.data(), size);
    c.wait();
    return double(count) * size / (1024.0 * 1024.0) / seconds_since(t);
}

}  // namespace

int main(int argc, char** argv) {
    const int round_trips = argc > 1 ? std::atoi(argv[1]) : 5000;
    const int bulk_frames = argc > 2 ? std::atoi(argv[2]) : 2000;
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    // Kept alive until after uninit_zorvclt, since the library writes through it.
    log_handle log = log_create();  // no devices: the library's lines go nowhere
    if (!init_zorvclt(log)) return 1;
    {
        // Scoped so every client, and then the peer with its threads, is gone before
        // uninit_zorvclt, which refuses while sockets exist.
        echo_peer peer;
        // Warm up both paths once, then measure.
        plain_round_trips(peer.port(), 200, 64);
        lib_round_trips(peer.port(), 200, 64);
        const double plain_rt = plain_round_trips(peer.port(), round_trips, 64);
        const double lib_rt = lib_round_trips(peer.port(), round_trips, 64);
        const double plain_mb = plain_bulk(peer.port(), bulk_frames, 65536);
        const double lib_mb = lib_bulk(peer.port(), bulk_frames, 65536);
        // A ratio above 1 means the library beat the plain blocking client.
        std::printf("64-byte round trips/s : zorvclt %10.0f   plain blocking %10.0f   ratio %.2f\n", lib_rt, plain_rt,
                    lib_rt / plain_rt);
        std::printf("64 KiB frames MB/s    : zorvclt %10.1f   plain blocking %10.1f   ratio %.2f\n", lib_mb, plain_mb,
                    lib_mb / plain_mb);
    }
    uninit_zorvclt();
    log_release(log);
    WSACleanup();
    return 0;
}
