// Many connections at once: churn, stopping under load, a peer that never
// reads and peers that send garbage. Counts and durations are bounded.
#include "environment.h"
#include "zorvnet_impl.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>

using namespace test;

namespace {

void echo(server& s) {
    s.events.on_frame = [](svr_handle h, int id, const std::string& f) {
        if (f == frame_of(16, 'C')) {
            svr_sock_close(h, id, true);
            return;
        }
        svr_send_packet(h, id, f.data(), static_cast<int>(f.size()));
    };
}

// Each new connection is greeted with a frame, so a client that has read it
// knows the server took its connection.
const std::string hello = frame_of(16, 'H');

void greet(server& s) {
    s.events.on_connect = [](svr_handle h, int id) {
        svr_set_nodata_timeout(h, id, 0);
        svr_send_packet(h, id, hello.data(), static_cast<int>(hello.size()));
    };
}

bool greeted(client& c) {
    std::string f;
    return c.read_frame(f) && f == hello;
}

// Waits until the server has taken every connection made so far (accepts
// are in order, so a last greeted one shows that) and all have gone.
bool all_gone(server& s) {
    {
        client marker(s.port());
        if (!greeted(marker)) return false;
    }
    return s.events.wait([&] {
        return s.events.disconnects.size() == s.events.connects.size();
    }, 60000);
}

long live_objects(server& s) { return s.handle()->live_sockets(); }

template <class Fn>
void in_threads(int threads, Fn&& fn) {
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) pool.emplace_back([&, t] { fn(t); });
    for (auto& th : pool) th.join();
}

}  // namespace

TEST(Churn, EveryConnectionGetsOneConnectAndOneDisconnect) {
    server s;
    echo(s);
    greet(s);
    s.events.keep_frames = false;
    s.start();
    constexpr int threads = 8, per_thread = 250;
    std::atomic<int> sure{0};  // connections the server is known to have taken
    in_threads(threads, [&](int t) {
        for (int i = 0; i < per_thread; ++i) {
            client c(s.port());
            if (!c.connected()) continue;
            const int kind = (t + i) % 7;
            if (kind == 0) continue;  // gone at once, perhaps before the accept
            if (kind == 1) {
                c.abort();  // a reset, perhaps before the accept
                continue;
            }
            if (!greeted(c)) continue;
            ++sure;
            std::string back;
            switch (kind) {
            case 2:  // one round trip, then an orderly close
                c.send_all(frame_of(64, 'e'));
                c.read_frame(back);
                break;
            case 3:  // a reset after a frame
                c.send_all(frame_of(64, 'e'));
                c.abort();
                break;
            case 4:  // the host closes it
                c.send_all(frame_of(16, 'C'));
                c.wait_closed();
                break;
            case 5:  // a bad length: the library closes it
                c.send_all(length_word(8) + "xxxx");
                c.wait_closed();
                break;
            case 6:  // half a frame, then gone
                c.send_all(frame_of(2000, 'h').substr(0, 999));
                break;
            }
        }
    });
    ASSERT_GT(sure.load(), threads * per_thread * 5 / 7 * 9 / 10);
    ASSERT_TRUE(all_gone(s)) << s.events.connect_count() << " connects, " << s.events.disconnect_count()
                             << " disconnects";
    EXPECT_GE(s.events.connect_count(), static_cast<std::size_t>(sure.load()));
    EXPECT_EQ(s.events.violations, 0);
    EXPECT_TRUE(s.events.live.empty());
    // Every connection object has gone back to the pool.
    EXPECT_TRUE(eventually([&] { return live_objects(s) == 0; })) << live_objects(s);
}

TEST(StopUnderLoad, OpenConnectionsAreClosedAndReported) {
    server s;
    echo(s);
    s.events.keep_frames = false;
    s.start();
    constexpr int clients = 40;
    std::atomic<int> closed_seen{0};
    std::atomic<int> ready{0};
    std::thread load([&] {
        in_threads(clients, [&](int) {
            client c(s.port());
            ++ready;
            std::string back;
            // Echo until the server goes away (bounded by the count).
            for (int i = 0; i < 100000; ++i) {
                if (!c.send_all(frame_of(1024, 'u')) || !c.read_frame(back, 30000)) break;
            }
            if (c.wait_closed(30000)) ++closed_seen;
        });
    });
    while (ready < clients) Sleep(10);
    ASSERT_TRUE(s.events.wait([&] { return s.events.frame_count > 2000; }, 60000));
    s.stop();  // returns after the server thread has ended
    const std::size_t connects = s.events.connect_count();
    EXPECT_EQ(s.events.disconnect_count(), connects);
    EXPECT_TRUE(s.events.live.empty());
    EXPECT_EQ(s.events.violations, 0);
    EXPECT_EQ(live_objects(s), 0);
    EXPECT_EQ(s.events.stops, 1);
    load.join();
    EXPECT_EQ(closed_seen.load(), clients);
}

TEST(SlowPeer, APeerThatNeverReadsIsClosedWhenItsQueueOverflows) {
    server s;
    s.start();
    client c(s.port());  // never reads
    ASSERT_TRUE(s.events.wait([&] { return s.events.connects.size() == 1; }));
    const int id = s.events.last_connect();
    const std::string big = frame_of(60000, 'm');
    // The kernel's buffers fill first, then the queue; the limit is 1 MiB.
    int sent = 0;
    for (; sent < 4000 && s.events.disconnect_count() == 0; ++sent) {
        svr_send_packet(s.handle(), id, big.data(), static_cast<int>(big.size()));
        if (sent % 50 == 49) Sleep(10);
    }
    EXPECT_TRUE(log_has("[" + std::to_string(id) + "]发送协议时发生异常,  pack_len=60000 iocpss_socket::send(): "
                        "exceed send queue limit(" + std::to_string(test_send_queue_bytes) + ")"));
    ASSERT_TRUE(s.events.wait([&] { return s.events.disconnects.size() == 1; }));
    EXPECT_LT(sent, 4000);
    EXPECT_TRUE(eventually([&] { return live_objects(s) == 0; })) << live_objects(s);
}

TEST(Garbage, RandomStreamsNeverReachTheHostAsBadFrames) {
    server s;
    std::atomic<int> bad_frames{0};
    s.events.keep_frames = false;
    greet(s);
    s.events.on_frame = [&](svr_handle, int, const std::string& f) {
        const std::uint64_t announced = (std::uint64_t{static_cast<unsigned char>(f[0])} << 24 |
                                         std::uint64_t{static_cast<unsigned char>(f[1])} << 16 |
                                         std::uint64_t{static_cast<unsigned char>(f[2])} << 8 |
                                         static_cast<unsigned char>(f[3])) + 4;
        if (f.size() < 16 || f.size() > 65535 || announced != f.size()) ++bad_frames;
    };
    s.start();
    constexpr int peers = 32;
    in_threads(8, [&](int t) {
        std::mt19937 random(1234u + static_cast<unsigned>(t));
        for (int p = 0; p < peers / 8; ++p) {
            client c(s.port());
            if (!greeted(c)) continue;
            std::string stream;
            // Some valid frames, some with small length words, then noise.
            for (int i = 0; i < 20; ++i) stream += frame_of(16 + random() % 3000, static_cast<char>(random()));
            for (int i = 0; i < 5; ++i) stream += length_word(16 + random() % 100) + std::string(random() % 200, 'r');
            for (int i = 0; i < 65536; ++i) stream += static_cast<char>(random());
            for (std::size_t at = 0; at < stream.size();) {
                const std::size_t n = 1 + random() % 4096;
                if (!c.send_all(stream.substr(at, n))) break;
                at += n;
            }
            if (p % 2 == 0) c.abort();
        }
    });
    ASSERT_TRUE(all_gone(s));
    EXPECT_EQ(s.events.connect_count(), peers + 1u);  // and the marker
    EXPECT_EQ(bad_frames.load(), 0);
    EXPECT_GT(s.events.frame_count.load(), peers * 20 - 1);
    EXPECT_EQ(s.events.violations, 0);
    // Still serving.
    echo(s);
    client good(s.port());
    ASSERT_TRUE(greeted(good));
    ASSERT_TRUE(good.send_all(frame_of(100, 'g')));
    std::string back;
    ASSERT_TRUE(good.read_frame(back));
    EXPECT_EQ(back, frame_of(100, 'g'));
}
