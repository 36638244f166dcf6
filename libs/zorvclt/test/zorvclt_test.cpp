#include "peer.h"
#include "zorvclt.h"

#include "text/ansi.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

using peer::event;

namespace {

const char* const log_file = "zorvclt_test.log";
log_handle g_log = nullptr;

struct log_line {
    int level;  // 0: the continuation of a line that held "\r\n"
    std::string text;
};

// Every line written to the test log so far, without its time stamp.
std::vector<log_line> log_lines() {
    std::ifstream in(log_file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string all = text::to_utf8(text::from_ansi(ss.str()));  // the log holds the ANSI code page
    std::vector<log_line> out;
    std::size_t at = 0;
    while (at < all.size()) {
        std::size_t end = all.find("\r\n", at);
        if (end == std::string::npos) end = all.size();
        const std::string l = all.substr(at, end - at);
        // "YYYY-MM-DD hh:mm:ss.mmm [L] text"
        const std::size_t close = l.find("] ", 24);
        if (l.size() > 25 && l[24] == '[' && close != std::string::npos)
            out.push_back({std::stoi(l.substr(25, close - 25)), l.substr(close + 2)});
        else
            out.push_back({0, l});
        at = end + 2;
    }
    return out;
}

std::vector<log_line> log_since(std::size_t mark) {
    auto all = log_lines();
    return std::vector<log_line>(all.begin() + std::min(mark, all.size()), all.end());
}

class environment : public ::testing::Environment {
public:
    void SetUp() override {
        DeleteFileA(log_file);
        g_log = log_create();
        m_file = log_create_dev_file(log_file, 127);
        log_bind_dev(g_log, m_file);
        ASSERT_TRUE(init_zorvclt(g_log));
        log_start(g_log);
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);  // the scripted peers' own use of Winsock
    }
    void TearDown() override {
        WSACleanup();
        uninit_zorvclt();
        log_stop(g_log);
        log_release(g_log);
        m_file->Release();
    }

private:
    log_device* m_file = nullptr;
};

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new environment);

std::vector<std::string> packets(const std::vector<event>& es) {
    std::vector<std::string> out;
    for (const auto& e : es)
        if (e.what == event::packet) out.push_back(e.frame);
    return out;
}

std::vector<event::kind> kinds(const std::vector<event>& es) {
    std::vector<event::kind> out;
    for (const auto& e : es) out.push_back(e.what);
    return out;
}

// One client socket with its recorder.
struct client {
    client() : h(clt_create_sock(pa_create_mgr())) { rec.attach(h); }
    ~client() { clt_release_sock(h); }

    // Connects to l; the peer's end of the connection.
    SOCKET connect_to(peer::listener& l) {
        const std::size_t before = rec.count(event::connect);
        clt_connect(h, "127.0.0.1", l.port(), 10);
        SOCKET s = l.accept();
        EXPECT_NE(s, INVALID_SOCKET);
        EXPECT_TRUE(rec.wait_count(event::connect, before + 1));
        const auto es = rec.events();
        for (auto it = es.rbegin(); it != es.rend(); ++it)
            if (it->what == event::connect) {
                EXPECT_EQ(it->value, 0);
                io_thread = it->thread;
                break;
            }
        EXPECT_TRUE(clt_is_connected(h));
        return s;
    }

    // Connects to a listener of its own, sends a frame of 16 bytes (tag 2)
    // and gives what the peer received first.
    std::string first_frame_of_a_connection() {
        peer::listener l;
        SOCKET p = connect_to(l);
        const std::string f = peer::frame(16, 2);
        clt_send_packet(h, f.data(), 16);
        std::string got;
        EXPECT_TRUE(peer::recv_exact(p, got, 16));
        closesocket(p);
        return got;
    }

    // The client's own port, as the peer sees it.
    static std::uint16_t port_seen_by(SOCKET peer_end) {
        sockaddr_in a{};
        int size = sizeof a;
        getpeername(peer_end, reinterpret_cast<sockaddr*>(&a), &size);
        return ntohs(a.sin_port);
    }

    peer::recorder rec;
    clt_handle h;
    DWORD io_thread = 0;
};

bool all_on(const std::vector<event>& es, DWORD thread) {
    for (const auto& e : es)
        if (e.thread != thread) return false;
    return true;
}

}  // namespace

// ---- the library interface -------------------------------------------------

TEST(Library, NullHandlesDoNothing) {
    clt_release_sock(nullptr);
    EXPECT_EQ(clt_pamgr(nullptr), 0u);
    clt_set_connect_cb(nullptr, nullptr, nullptr);
    clt_set_disconnect_cb(nullptr, nullptr, nullptr);
    clt_set_io_error_cb(nullptr, nullptr, nullptr);
    clt_set_handle_pack_cb(nullptr, nullptr, nullptr);
    clt_def_connect_cb(nullptr, 0);
    clt_connect(nullptr, "127.0.0.1", 1, 1);
    EXPECT_FALSE(clt_is_connected(nullptr));
    EXPECT_EQ(clt_sock_handle(nullptr), INVALID_SOCKET);
    clt_sock_close(nullptr, true);
    clt_sock_close(nullptr, false);
    clt_send_packet(nullptr, "x", 1);
}

TEST(Library, StartsOnceAndCreatesSocketsOnlyWhenStarted) {
    EXPECT_EQ(clt_log(), g_log);
    EXPECT_EQ(clt_create_sock(0), nullptr);  // no manager

    uninit_zorvclt();
    EXPECT_EQ(clt_log(), nullptr);
    EXPECT_EQ(clt_create_sock(pa_create_mgr()), nullptr);

    const std::size_t mark = log_lines().size();
    EXPECT_TRUE(init_zorvclt(g_log));
    EXPECT_TRUE(init_zorvclt(g_log));  // at once, no second load line
    const auto lines = log_since(mark);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, 2);
    EXPECT_EQ(lines[0].text, "已载入zorvclt.dll[1.0.0.1][调试版]");

    clt_handle s = clt_create_sock(77);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(clt_pamgr(s), 77u);
    EXPECT_FALSE(clt_is_connected(s));
    EXPECT_EQ(clt_sock_handle(s), INVALID_SOCKET);
    clt_release_sock(s);
}

TEST(Library, UninitWithSocketsLeftIsRefused) {
    clt_handle s = clt_create_sock(pa_create_mgr());
    ASSERT_NE(s, nullptr);
    const std::size_t mark = log_lines().size();
    uninit_zorvclt();
    const auto lines = log_since(mark);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, 16);
    EXPECT_EQ(lines[0].text, "uninit_zorvclt refused: 1 sockets not released");
    EXPECT_EQ(clt_log(), g_log);  // still started: Winsock stays under the socket
    clt_handle other = clt_create_sock(pa_create_mgr());
    EXPECT_NE(other, nullptr);
    clt_release_sock(other);
    clt_release_sock(s);
}

TEST(Library, WithoutAConnectCallbackTheDefaultRuns) {
    clt_handle s = clt_create_sock(pa_create_mgr());
    clt_connect(s, "", 80, 1);  // fails at once, through clt_def_connect_cb
    EXPECT_FALSE(clt_is_connected(s));
    clt_release_sock(s);
}

// ---- receiving frames ------------------------------------------------------

TEST(Receive, FramesWhateverTheSegments) {
    peer::listener l;
    client c;
    SOCKET p = c.connect_to(l);
    std::vector<std::string> sent;

    // One byte per send.
    for (std::uint32_t size : {16u, 17u, 100u, 300u}) {
        sent.push_back(peer::frame(size, static_cast<std::uint32_t>(sent.size())));
        for (char b : sent.back()) ASSERT_TRUE(peer::send_all(p, std::string(1, b)));
    }
    // Many frames in one send.
    std::string many;
    for (std::uint32_t i = 0; i < 500; ++i) {
        sent.push_back(peer::frame(16 + (i * 7) % 300, static_cast<std::uint32_t>(sent.size())));
        many += sent.back();
    }
    ASSERT_TRUE(peer::send_all(p, many));
    // The largest frames, and a frame split across them.
    std::string big;
    for (std::uint32_t size : {262143u, 65536u, 262143u, 16u}) {
        sent.push_back(peer::frame(size, static_cast<std::uint32_t>(sent.size())));
        big += sent.back();
    }
    for (std::size_t at = 0; at < big.size(); at += 40000) ASSERT_TRUE(peer::send_all(p, big.substr(at, 40000)));

    ASSERT_TRUE(c.rec.wait_count(event::packet, sent.size()));
    const auto es = c.rec.events();
    EXPECT_EQ(packets(es), sent);
    EXPECT_NE(c.io_thread, GetCurrentThreadId());
    EXPECT_TRUE(all_on(es, c.io_thread));  // connect and every frame on the I/O thread
    EXPECT_EQ(c.rec.count(event::disconnect), 0u);
    closesocket(p);
}

TEST(Receive, LengthsOutsideTheLimitsCloseTheConnection) {
    struct {
        std::uint32_t word;
        std::string line;
    } cases[] = {
        {11, "数据包长度小于最小值, pack_len=15, min_pack_len=16"},
        {0, "数据包长度小于最小值, pack_len=4, min_pack_len=16"},
        {262140, "数据包长度大于最大值, pack_len=262144, max_pack_len=262143"},
        {0xFFFFFFFF, "数据包长度大于最大值, pack_len=4294967299, max_pack_len=262143"},
    };
    for (const auto& k : cases) {
        peer::listener l;
        client c;
        SOCKET p = c.connect_to(l);
        const std::size_t mark = log_lines().size();
        std::string bytes = peer::frame(16, 1);
        for (int i = 0; i < 4; ++i) bytes += static_cast<char>(k.word >> (24 - 8 * i));
        bytes += std::string(12, 'x') + peer::frame(20, 2);  // nothing after the bad length is delivered
        ASSERT_TRUE(peer::send_all(p, bytes));

        ASSERT_TRUE(c.rec.wait_count(event::disconnect, 1)) << k.word;
        const auto es = c.rec.events();
        EXPECT_EQ(kinds(es), (std::vector<event::kind>{event::connect, event::packet, event::disconnect})) << k.word;
        EXPECT_TRUE(all_on(es, c.io_thread));
        EXPECT_FALSE(clt_is_connected(c.h));
        std::string rest;
        EXPECT_TRUE(peer::recv_until_closed(p, rest)) << k.word;  // the peer sees the close

        const auto lines = log_since(mark);
        ASSERT_EQ(lines.size(), 1u) << k.word;
        EXPECT_EQ(lines[0].level, 8);
        EXPECT_EQ(lines[0].text, "[127.0.0.1:" + std::to_string(client::port_seen_by(p)) + "][c]" + k.line);
        closesocket(p);
    }
}

TEST(Receive, ACallbackThatClosesStopsTheDelivery) {
    peer::listener l;
    client c;
    SOCKET p = c.connect_to(l);
    c.rec.hook = [](clt_handle h, const event& e) {
        if (e.what == event::packet) clt_sock_close(h, false);  // on the I/O thread: no wait
    };
    ASSERT_TRUE(peer::send_all(p, peer::frame(16, 1) + peer::frame(16, 2) + peer::frame(16, 3)));
    ASSERT_TRUE(c.rec.wait_count(event::disconnect, 1));
    const auto es = c.rec.events();
    EXPECT_EQ(kinds(es), (std::vector<event::kind>{event::connect, event::packet, event::disconnect}));
    EXPECT_TRUE(all_on(es, c.io_thread));
    closesocket(p);
}

TEST(Receive, EverythingSentBeforeThePeerClosesArrives) {
    for (int round = 0; round < 5; ++round) {
        peer::listener l;
        client c;
        SOCKET p = c.connect_to(l);
        std::string bytes;
        for (std::uint32_t i = 0; i < 300; ++i) bytes += peer::frame(1000, i);
        ASSERT_TRUE(peer::send_all(p, bytes));
        closesocket(p);
        ASSERT_TRUE(c.rec.wait_count(event::disconnect, 1));
        const auto es = c.rec.events();
        ASSERT_EQ(es.size(), 302u) << round;
        EXPECT_EQ(es.back().what, event::disconnect);
        EXPECT_EQ(packets(es).size(), 300u);
        EXPECT_TRUE(all_on(es, c.io_thread));
    }
}

// ---- sending ---------------------------------------------------------------

TEST(Send, RefusedFramesAreLoggedAndTheConnectionStays) {
    peer::listener l;
    client c;
    SOCKET p = c.connect_to(l);

    // An oversized frame lies at the end of a page, with no access behind it:
    // it must be refused before a byte of it is copied.
    SYSTEM_INFO si;
    GetSystemInfo(&si);
    auto* pages = static_cast<unsigned char*>(VirtualAlloc(nullptr, 2 * si.dwPageSize, MEM_COMMIT, PAGE_READWRITE));
    ASSERT_NE(pages, nullptr);
    DWORD old = 0;
    VirtualProtect(pages + si.dwPageSize, si.dwPageSize, PAGE_NOACCESS, &old);
    auto oversized = [&](std::uint32_t length) {
        unsigned char* f = pages + si.dwPageSize - 16;
        const std::uint32_t word = length - 4;
        for (int i = 0; i < 4; ++i) f[i] = static_cast<unsigned char>(word >> (24 - 8 * i));
        return f;
    };
    const std::string good = peer::frame(40, 9);
    std::string mismatch = peer::frame(40, 9);
    mismatch[3] = 37;

    struct {
        const void* frame;
        std::uint32_t length;
        std::string line;
    } cases[] = {
        {nullptr, 40, "发送包为NULL,  len=40"},
        {good.data(), 15, "要发送的数据超过协议最小长度, len=15, min_len=16"},
        {good.data(), 0, "要发送的数据超过协议最小长度, len=0, min_len=16"},
        {mismatch.data(), 40, "要发送的数据长度不对, pack_len=40, len =41"},
        {good.data(), 39, "要发送的数据长度不对, pack_len=39, len =40"},
        {nullptr, 262144, "要发送的数据超过协议最大长度, len=262144, max_len=262143"},
        {nullptr, 0xFFFFFFF0u, "要发送的数据超过协议最大长度, len=4294967280, max_len=262143"},
    };
    for (const auto& k : cases) {
        const std::size_t mark = log_lines().size();
        const bool too_long = k.length > 262143;
        clt_send_packet(c.h, too_long ? oversized(k.length) : k.frame, k.length);
        const auto lines = log_since(mark);
        ASSERT_EQ(lines.size(), 1u) << k.line;
        EXPECT_EQ(lines[0].level, 16);
        EXPECT_EQ(lines[0].text, k.line);
    }
    VirtualFree(pages, 0, MEM_RELEASE);

    EXPECT_TRUE(clt_is_connected(c.h));
    clt_send_packet(c.h, good.data(), 40);
    std::string got;
    ASSERT_TRUE(peer::recv_exact(p, got, 40));
    EXPECT_EQ(got, good);
    closesocket(p);
}

TEST(Send, NotConnectedDropsWithoutALogLine) {
    client c;
    const std::string f = peer::frame(40, 1);
    const std::size_t mark = log_lines().size();
    clt_send_packet(c.h, f.data(), 40);
    EXPECT_TRUE(log_since(mark).empty());
    // Dropped, not kept for a later connection.
    EXPECT_EQ(c.first_frame_of_a_connection(), peer::frame(16, 2));
}

// The peer does not read, so frames queue; from several threads at once,
// each thread's frames still arrive whole and in its order.
TEST(Send, QueuedFramesGoOutInOrder) {
    peer::listener l;
    client c;
    SOCKET p = c.connect_to(l);
    constexpr int threads = 4, each = 120;
    constexpr std::uint32_t size = 65536;
    std::vector<std::thread> senders;
    for (int t = 0; t < threads; ++t)
        senders.emplace_back([&, t] {
            for (int i = 0; i < each; ++i) {
                const std::string f = peer::frame(size, static_cast<std::uint32_t>(t << 16 | i));
                clt_send_packet(c.h, f.data(), size);
            }
        });
    for (auto& s : senders) s.join();  // ~31 MB handed over while the peer has read nothing

    std::vector<int> next(threads, 0);
    for (int n = 0; n < threads * each; ++n) {
        std::string f;
        ASSERT_TRUE(peer::recv_exact(p, f, size)) << n;
        const std::uint32_t tag = peer::tag_of(f);
        const int t = static_cast<int>(tag >> 16);
        ASSERT_LT(t, threads);
        EXPECT_EQ(static_cast<int>(tag & 0xFFFF), next[t]++);
        EXPECT_EQ(f, peer::frame(size, tag));
    }
    EXPECT_TRUE(clt_is_connected(c.h));
    closesocket(p);
}

// ---- closing ---------------------------------------------------------------

TEST(Close, GracefulSendsWhatIsQueuedThenHalfCloses) {
    peer::listener l;
    client c;
    SOCKET p = c.connect_to(l);
    constexpr int count = 400;
    constexpr std::uint32_t size = 65536;
    for (int i = 0; i < count; ++i) {
        const std::string f = peer::frame(size, static_cast<std::uint32_t>(i));
        clt_send_packet(c.h, f.data(), size);
    }
    clt_sock_close(c.h, true);
    const std::string late = peer::frame(16, 999999);
    clt_send_packet(c.h, late.data(), 16);  // after the close request: dropped

    std::string got;
    ASSERT_TRUE(peer::recv_until_closed(p, got));  // everything, then the half-close
    ASSERT_EQ(got.size(), std::size_t(count) * size);
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(got.compare(std::size_t(i) * size, size, peer::frame(size, static_cast<std::uint32_t>(i))), 0) << i;
    EXPECT_EQ(c.rec.count(event::disconnect), 0u);  // not until the peer closes too

    closesocket(p);
    ASSERT_TRUE(c.rec.wait_count(event::disconnect, 1));
    EXPECT_TRUE(all_on(c.rec.events(), c.io_thread));
    EXPECT_FALSE(clt_is_connected(c.h));
}

TEST(Close, GracefulWithNothingQueuedHalfClosesAtOnceAndStillReceives) {
    peer::listener l;
    client c;
    SOCKET p = c.connect_to(l);
    clt_sock_close(c.h, true);
    std::string got;
    ASSERT_TRUE(peer::recv_until_closed(p, got));
    EXPECT_EQ(got, "");
    ASSERT_TRUE(peer::send_all(p, peer::frame(16, 5)));  // the other direction is still open
    ASSERT_TRUE(c.rec.wait_count(event::packet, 1));
    closesocket(p);
    ASSERT_TRUE(c.rec.wait_count(event::disconnect, 1));
    EXPECT_EQ(kinds(c.rec.events()), (std::vector<event::kind>{event::connect, event::packet, event::disconnect}));
}

TEST(Close, AbortiveReportsOnTheCallingThreadAndAllowsAReconnect) {
    peer::listener l;
    client c;
    SOCKET p = c.connect_to(l);
    for (int i = 0; i < 200; ++i) {  // frames still queued are dropped
        const std::string f = peer::frame(65536, static_cast<std::uint32_t>(i));
        clt_send_packet(c.h, f.data(), 65536);
    }
    clt_sock_close(c.h, false);
    // Reported before the call returns, on this thread.
    auto es = c.rec.events();
    ASSERT_EQ(es.back().what, event::disconnect);
    EXPECT_EQ(es.back().thread, GetCurrentThreadId());
    EXPECT_EQ(c.rec.count(event::disconnect), 1u);
    EXPECT_FALSE(clt_is_connected(c.h));
    EXPECT_EQ(clt_sock_handle(c.h), INVALID_SOCKET);
    std::string got;
    EXPECT_TRUE(peer::recv_until_closed(p, got));
    EXPECT_LT(got.size(), 200u * 65536u);
    closesocket(p);

    clt_sock_close(c.h, false);  // closed already: nothing more
    EXPECT_EQ(c.rec.count(event::disconnect), 1u);

    SOCKET p2 = c.connect_to(l);
    EXPECT_NE(clt_sock_handle(c.h), INVALID_SOCKET);
    closesocket(p2);
    ASSERT_TRUE(c.rec.wait_count(event::disconnect, 2));
}

// Closing from the program's thread while the I/O thread is busy receiving:
// the I/O thread never meets a closed handle, so no I/O error is reported.
TEST(Close, WhileTheIOThreadReceives) {
    peer::listener l;
    for (int round = 0; round < 40; ++round) {
        client c;
        SOCKET p = c.connect_to(l);
        std::atomic<bool> stop{false};
        std::thread streamer([&] {
            const std::string f = peer::frame(4000, 7);
            std::string burst;
            for (int i = 0; i < 16; ++i) burst += f;
            while (!stop && peer::send_all(p, burst)) {
            }
        });
        ASSERT_TRUE(c.rec.wait_count(event::packet, std::size_t(1 + round % 7)));
        const std::size_t mark = log_lines().size();
        clt_sock_close(c.h, false);
        stop = true;
        closesocket(p);
        streamer.join();
        EXPECT_EQ(c.rec.count(event::io_error), 0u) << round;
        EXPECT_EQ(c.rec.count(event::disconnect), 1u) << round;
        EXPECT_TRUE(log_since(mark).empty()) << round;
    }
}

// A disconnect callback that reconnects, as programs do when the line drops,
// run by an abortive close on the closing thread: the close returns without
// waiting for that connection, which the peer keeps. A close goes on to
// connect as asked; a release starts nothing and says so.
TEST(Close, NeverWaitsForAConnectAskedForInsideIt) {
    struct closing {
        const char* name;
        bool release;
    };
    for (const closing& k : {closing{"clt_sock_close", false}, closing{"clt_release_sock", true}}) {
        peer::listener l;
        client c;
        SOCKET p = c.connect_to(l);
        std::atomic<int> reconnects{0};
        const std::uint16_t port = l.port();
        c.rec.hook = [&reconnects, port](clt_handle h, const event& e) {
            if (e.what == event::disconnect && reconnects++ == 0) clt_connect(h, "127.0.0.1", port, 10);
        };
        const std::size_t mark = log_lines().size();
        const clt_handle h = c.h;
        if (k.release) c.h = nullptr;  // released here
        HANDLE returned = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        std::thread closer([&] {
            if (k.release)
                clt_release_sock(h);
            else
                clt_sock_close(h, false);
            SetEvent(returned);
        });
        EXPECT_EQ(WaitForSingleObject(returned, peer::bound_ms), DWORD(WAIT_OBJECT_0)) << k.name;
        SOCKET p2 = l.accept(k.release ? 0 : peer::bound_ms);
        if (k.release) {
            EXPECT_EQ(p2, INVALID_SOCKET) << k.name;
            EXPECT_EQ(c.rec.count(event::connect), 1u) << k.name;
            const auto lines = log_since(mark);
            EXPECT_EQ(lines.size(), 1u) << k.name;
            if (!lines.empty()) {
                EXPECT_EQ(lines[0].level, 16);
                EXPECT_EQ(lines[0].text, "clt_connect refused: the socket is being released");
            }
        } else {
            EXPECT_NE(p2, INVALID_SOCKET) << k.name;
            EXPECT_TRUE(c.rec.wait_count(event::connect, 2)) << k.name;
            EXPECT_EQ(c.rec.events().back().value, 0) << k.name;
            EXPECT_TRUE(clt_is_connected(h));
        }
        if (p2 != INVALID_SOCKET) closesocket(p2);  // lets a close that still waits end
        closer.join();
        CloseHandle(returned);
        closesocket(p);
    }
}

TEST(Close, GracefulWhenNotConnectedActsAtOnce) {
    client c;
    clt_sock_close(c.h, true);
    clt_sock_close(c.h, false);
    EXPECT_TRUE(c.rec.events().empty());
    // Nothing of the close is left for the next connection: its frames go out.
    EXPECT_EQ(c.first_frame_of_a_connection(), peer::frame(16, 2));
}

// ---- connecting ------------------------------------------------------------

TEST(Connect, RefusedComesFromTheIOThread) {
    client c;
    clt_connect(c.h, "127.0.0.1", peer::unused_port(), 5);
    ASSERT_TRUE(c.rec.wait_count(event::connect, 1));
    const auto es = c.rec.events();
    ASSERT_EQ(es.size(), 1u);
    EXPECT_EQ(es[0].value, WSAECONNREFUSED);
    EXPECT_NE(es[0].thread, GetCurrentThreadId());
    EXPECT_FALSE(clt_is_connected(c.h));
}

// The connect time-out: timeout_test.cpp, on a build whose time-out unit is short.

TEST(Connect, AHostThatDoesNotResolveFailsAtOnce) {
    client c;
    const std::string no_such_host(70, 'q');  // no DNS name: refused without a query
    for (const char* host : {no_such_host.c_str(), "", static_cast<const char*>(nullptr)}) {
        clt_connect(c.h, host, 80, 5);
        const auto es = c.rec.events();
        ASSERT_FALSE(es.empty());
        EXPECT_EQ(es.back().what, event::connect);
        EXPECT_EQ(es.back().value, WSAHOST_NOT_FOUND);
        EXPECT_EQ(es.back().thread, GetCurrentThreadId());  // before clt_connect returned
    }
    EXPECT_EQ(c.rec.count(event::connect), 3u);
}

// Reconnecting right after an attempt failed (its I/O thread may still be
// ending) is answered every time.
TEST(Connect, EveryAttemptIsAnswered) {
    client c;
    const std::uint16_t port = peer::unused_port();
    for (std::size_t i = 1; i <= 30; ++i) {
        clt_connect(c.h, "127.0.0.1", port, 5);
        ASSERT_TRUE(c.rec.wait_count(event::connect, i)) << i;
    }
    for (const auto& e : c.rec.events()) EXPECT_EQ(e.value, WSAECONNREFUSED);

    // And right after the peer ended a connection.
    peer::listener l;
    for (int i = 0; i < 10; ++i) {
        SOCKET p = c.connect_to(l);
        closesocket(p);
        ASSERT_TRUE(c.rec.wait_count(event::disconnect, std::size_t(i + 1)));
    }
}

// A connect asked for while the last connection's I/O thread is still in
// its last callback does not wait for that callback, which may be waiting
// for the caller (here: for the connect call to return).
TEST(Connect, RightAfterADisconnectDoesNotWaitForItsCallback) {
    peer::listener l;
    client c;
    HANDLE inside = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE returned = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<bool> saw_return{false};
    c.rec.hook = [&](clt_handle, const event& e) {
        if (e.what != event::disconnect || WaitForSingleObject(returned, 0) == WAIT_OBJECT_0) return;
        SetEvent(inside);
        saw_return = WaitForSingleObject(returned, 5000) == WAIT_OBJECT_0;
    };
    SOCKET p = c.connect_to(l);
    closesocket(p);  // the disconnect comes on the I/O thread, which then ends
    ASSERT_EQ(WaitForSingleObject(inside, peer::bound_ms), WAIT_OBJECT_0);
    clt_connect(c.h, "127.0.0.1", l.port(), 10);
    clt_connect(c.h, "127.0.0.1", l.port(), 10);  // the attempt asked for answers
    SetEvent(returned);
    SOCKET p2 = l.accept();
    ASSERT_NE(p2, INVALID_SOCKET);
    ASSERT_TRUE(c.rec.wait_count(event::connect, 2));
    EXPECT_TRUE(saw_return.load());
    EXPECT_EQ(c.rec.events().back().value, 0);
    EXPECT_TRUE(clt_is_connected(c.h));
    closesocket(p2);
    ASSERT_TRUE(c.rec.wait_count(event::disconnect, 2));
    CloseHandle(inside);
    CloseHandle(returned);
}

TEST(Connect, FromItsOwnCallbackIsAnsweredAtOnce) {
    client c;
    std::atomic<int> depth{0};
    c.rec.hook = [&](clt_handle h, const event& e) {
        if (e.what == event::connect && depth++ == 0) clt_connect(h, "127.0.0.1", 1, 5);
    };
    clt_connect(c.h, "127.0.0.1", peer::unused_port(), 5);
    ASSERT_TRUE(c.rec.wait_count(event::connect, 2));
    const auto es = c.rec.events();
    EXPECT_EQ(es[0].value, WSAECONNREFUSED);
    EXPECT_EQ(es[1].value, WSAEALREADY);
    EXPECT_EQ(es[0].thread, es[1].thread);
}

TEST(Connect, WhileConnectedIsIgnored) {
    peer::listener l;
    client c;
    SOCKET p = c.connect_to(l);
    clt_connect(c.h, "127.0.0.1", l.port(), 5);
    EXPECT_EQ(l.accept(200), INVALID_SOCKET);  // no second connection
    EXPECT_EQ(c.rec.count(event::connect), 1u);
    EXPECT_TRUE(clt_is_connected(c.h));
    closesocket(p);
}

// A Winsock failure inside clt_connect comes back through the connect
// callback, never as an exception through the C interface.
TEST(Connect, WinsockFailureIsReportedThroughTheCallback) {
    client c;
    int started = 0;
    while (WSACleanup() == 0) ++started;  // Winsock is now unusable for this process
    const std::size_t mark = log_lines().size();
    clt_connect(c.h, "127.0.0.1", 80, 5);
    for (int i = 0; i < started; ++i) {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
    }
    const auto es = c.rec.events();
    ASSERT_EQ(es.size(), 1u);
    EXPECT_EQ(es[0].value, WSANOTINITIALISED);
    EXPECT_EQ(es[0].thread, GetCurrentThreadId());
    const auto lines = log_since(mark);
    ASSERT_GE(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, 16);
    EXPECT_EQ(lines[0].text, "exception at: client_socket::connect()::WSASocket()");
    EXPECT_EQ(lines[1].text.rfind("description: ", 0), 0u);
}

TEST(Release, FromItsOwnCallbackIsRefused) {
    peer::listener l;
    client c;
    SOCKET p = c.connect_to(l);
    const std::size_t mark = log_lines().size();
    HANDLE returned = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    c.rec.hook = [returned](clt_handle h, const event& e) {
        if (e.what != event::packet) return;
        clt_release_sock(h);
        SetEvent(returned);
    };
    ASSERT_TRUE(peer::send_all(p, peer::frame(16, 1)));
    ASSERT_EQ(WaitForSingleObject(returned, peer::bound_ms), WAIT_OBJECT_0);
    CloseHandle(returned);
    const auto lines = log_since(mark);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "clt_release_sock refused: called on the socket's own I/O thread");
    EXPECT_TRUE(clt_is_connected(c.h));  // still there, still working
    closesocket(p);
}

// ---- the callback contract -------------------------------------------------

// A program that takes its own lock in a callback and around its calls into
// the library: the callback runs with no lock of the library held, so the
// other thread's calls go through while the callback waits for the program's lock.
TEST(Callbacks, RunWithNoLibraryLockHeld) {
    client c;
    std::mutex program;
    HANDLE entered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE holding = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    c.rec.hook = [&](clt_handle, const event&) {
        SetEvent(entered);
        std::lock_guard<std::mutex> g(program);
    };
    std::atomic<bool> through{false};
    std::thread other([&] {
        std::lock_guard<std::mutex> g(program);
        SetEvent(holding);
        ASSERT_EQ(WaitForSingleObject(entered, peer::bound_ms), WAIT_OBJECT_0);
        clt_sock_close(c.h, true);
        clt_connect(c.h, "", 80, 1);  // answered after the callback in progress, on its thread
        const std::string f = peer::frame(16, 1);
        clt_send_packet(c.h, f.data(), 16);
        through = true;
    });
    ASSERT_EQ(WaitForSingleObject(holding, peer::bound_ms), WAIT_OBJECT_0);
    clt_connect(c.h, "", 80, 1);  // fails at once: its callback runs inside this call
    other.join();
    CloseHandle(entered);
    CloseHandle(holding);
    EXPECT_TRUE(through);
    const auto es = c.rec.events();
    ASSERT_EQ(es.size(), 2u);
    EXPECT_TRUE(all_on(es, GetCurrentThreadId()));
    EXPECT_EQ(es[1].value, WSAHOST_NOT_FOUND);
}

namespace {

// Counts the frames each of two callbacks got and any two callbacks of the
// socket that ran at once.
struct overlap_probe {
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    std::atomic<int> frames[2] = {0, 0};
    std::atomic<int> disconnects{0};
    std::mutex order_lock;
    std::vector<std::uint32_t> tags;

    void enter() {
        if (inside.fetch_add(1) != 0) ++overlaps;
        Sleep(0);  // widen the window for a callback that would overlap
    }
    void leave() { --inside; }

    template <int Which>
    static void __cdecl on_packet(void* user, clt_handle, const void* frame, std::uint32_t length) {
        auto* p = static_cast<overlap_probe*>(user);
        p->enter();
        ++p->frames[Which];
        std::lock_guard<std::mutex> g(p->order_lock);
        p->tags.push_back(peer::tag_of(std::string(static_cast<const char*>(frame), length)));
        p->leave();
    }
    static void __cdecl on_disconnect(void* user, clt_handle) {
        auto* p = static_cast<overlap_probe*>(user);
        p->enter();
        ++p->disconnects;
        p->leave();
    }
};

}  // namespace

// The packet callback changes while frames arrive; the close from this
// thread races the I/O thread's deliveries. Every frame goes to exactly one
// of the two callbacks, in order, and no two callbacks overlap.
TEST(Callbacks, SettersWhileRunningAndNoTwoAtOnce) {
    peer::listener l;
    client c;
    SOCKET p = c.connect_to(l);
    overlap_probe probe;
    clt_set_handle_pack_cb(c.h, &overlap_probe::on_packet<0>, &probe);
    clt_set_disconnect_cb(c.h, &overlap_probe::on_disconnect, &probe);
    constexpr std::uint32_t count = 3000;
    std::thread streamer([&] {
        std::string burst;
        for (std::uint32_t i = 0; i < count; ++i) burst += peer::frame(16 + i % 40, i);
        peer::send_all(p, burst);
    });
    for (int i = 0; probe.frames[0] + probe.frames[1] < static_cast<int>(count) / 2; ++i) {
        if (i % 2 == 0)
            clt_set_handle_pack_cb(c.h, &overlap_probe::on_packet<1>, &probe);
        else
            clt_set_handle_pack_cb(c.h, &overlap_probe::on_packet<0>, &probe);
        SwitchToThread();
    }
    clt_sock_close(c.h, false);
    streamer.join();
    closesocket(p);
    EXPECT_EQ(probe.overlaps.load(), 0);
    EXPECT_EQ(probe.disconnects.load(), 1);
    std::lock_guard<std::mutex> g(probe.order_lock);
    EXPECT_EQ(static_cast<std::size_t>(probe.frames[0] + probe.frames[1]), probe.tags.size());
    for (std::size_t i = 0; i < probe.tags.size(); ++i) ASSERT_EQ(probe.tags[i], i);
}

TEST(Release, FromACallbackOnTheCallingThreadIsRefused) {
    client c;
    c.rec.hook = [](clt_handle h, const event& e) {
        if (e.what == event::connect) clt_release_sock(h);
    };
    const std::size_t mark = log_lines().size();
    // A host that does not resolve: the connect result comes on this thread,
    // and no I/O thread exists that could be delivering instead.
    clt_connect(c.h, "", 80, 5);
    ASSERT_EQ(c.rec.count(event::connect), 1u);
    const auto lines = log_since(mark);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "clt_release_sock refused: called from one of the socket's callbacks");
}

// ---- many at once ----------------------------------------------------------

TEST(Many, SocketsAtOnceEachWithItsOwnThread) {
    constexpr int sockets = 32, frames = 40;
    peer::listener l;
    std::vector<std::unique_ptr<client>> clients;
    std::vector<std::thread> echoes;
    for (int i = 0; i < sockets; ++i) {
        clients.push_back(std::make_unique<client>());
        clt_connect(clients.back()->h, "127.0.0.1", l.port(), 10);
        SOCKET p = l.accept();
        ASSERT_NE(p, INVALID_SOCKET);
        echoes.emplace_back([p] {  // echoes every byte until the client closes
            std::string buf(65536, '\0');
            for (;;) {
                const int n = recv(p, buf.data(), static_cast<int>(buf.size()), 0);
                if (n <= 0 || !peer::send_all(p, buf.substr(0, static_cast<std::size_t>(n)))) break;
            }
            closesocket(p);
        });
    }
    for (auto& c : clients) ASSERT_TRUE(c->rec.wait_count(event::connect, 1));
    for (int f = 0; f < frames; ++f)
        for (int i = 0; i < sockets; ++i) {
            const std::string fr = peer::frame(16 + static_cast<std::uint32_t>(f * 50), static_cast<std::uint32_t>(i << 16 | f));
            clt_send_packet(clients[static_cast<std::size_t>(i)]->h, fr.data(), static_cast<std::uint32_t>(fr.size()));
        }
    std::vector<DWORD> threads;
    for (int i = 0; i < sockets; ++i) {
        auto& c = *clients[static_cast<std::size_t>(i)];
        ASSERT_TRUE(c.rec.wait_count(event::packet, frames)) << i;
        const auto es = c.rec.events();
        const auto got = packets(es);
        for (int f = 0; f < frames; ++f)
            EXPECT_EQ(got[static_cast<std::size_t>(f)],
                      peer::frame(16 + static_cast<std::uint32_t>(f * 50), static_cast<std::uint32_t>(i << 16 | f)));
        EXPECT_TRUE(all_on(es, es[0].thread));
        threads.push_back(es[0].thread);
    }
    std::sort(threads.begin(), threads.end());
    EXPECT_EQ(std::unique(threads.begin(), threads.end()), threads.end());  // one I/O thread each
    clients.clear();  // released: closed, so the echoes end
    for (auto& e : echoes) e.join();
}
