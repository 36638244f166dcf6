// One server, a few loopback clients: framing, sending, closing, ids,
// time-outs and the server's own start and stop.
#include "environment.h"
#include "zorvnet_impl.h"

#include <gtest/gtest.h>

#include <ws2tcpip.h>

#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

using namespace test;

namespace {

void echo(server& s) {
    s.events.on_frame = [](svr_handle h, int id, const std::string& f) {
        svr_send_packet(h, id, f.data(), static_cast<int>(f.size()));
    };
}

std::vector<std::string> frames_of(server& s, int id) {
    std::lock_guard<std::mutex> g(s.events.lock);
    return s.events.frames[id];
}

// How often the log holds `needle` so far.
std::size_t log_count(const std::string& needle) {
    const std::string all = log_text();
    std::size_t n = 0;
    for (std::size_t at = all.find(needle); at != std::string::npos; at = all.find(needle, at + 1)) ++n;
    return n;
}

}  // namespace

TEST(Framing, SplitAndCoalescedFramesArriveWholeAndInOrder) {
    server s;
    s.start();
    client c(s.port());
    ASSERT_TRUE(s.events.wait([&] { return s.events.connects.size() == 1; }));
    const int id = s.events.last_connect();

    // Two frames in one write.
    const std::string a = frame_of(16, 'a'), b = frame_of(300, 'b');
    ASSERT_TRUE(c.send_all(a + b));
    ASSERT_TRUE(s.events.wait([&] { return s.events.frames[id].size() == 2; }));
    EXPECT_EQ(frames_of(s, id), (std::vector<std::string>{a, b}));

    // One frame in three writes, the first shorter than the length word.
    const std::string big = frame_of(40000, 'c');
    zorvnet_sock_impl* sock = s.handle()->find_sock(id);
    ASSERT_NE(sock, nullptr);
    // The count moves once the frames' callbacks have returned.
    ASSERT_TRUE(eventually([&] { return sock->bytes_handled() == a.size() + b.size(); }));
    const std::uint64_t before = sock->bytes_handled();
    const auto handled = [&](std::uint64_t n) { return eventually([&] { return sock->bytes_handled() == before + n; }); };
    ASSERT_TRUE(c.send_all(big.substr(0, 3)));
    EXPECT_TRUE(handled(3));
    ASSERT_TRUE(c.send_all(big.substr(3, 20000)));
    EXPECT_TRUE(handled(20003));
    sock->release();
    EXPECT_EQ(frames_of(s, id).size(), 2u);  // nothing before the frame is whole
    ASSERT_TRUE(c.send_all(big.substr(20003)));
    ASSERT_TRUE(s.events.wait([&] { return s.events.frames[id].size() == 3; }));
    EXPECT_EQ(frames_of(s, id)[2], big);

    // The tail of one frame and the head of the next together, many times over.
    std::string stream;
    std::vector<std::string> sent;
    for (std::uint32_t i = 0; i < 200; ++i) {
        sent.push_back(frame_of(16 + (i * 977) % 5000, static_cast<char>('A' + i % 26)));
        stream += sent.back();
    }
    for (std::size_t at = 0; at < stream.size(); at += 7919) ASSERT_TRUE(c.send_all(stream.substr(at, 7919)));
    ASSERT_TRUE(s.events.wait([&] { return s.events.frames[id].size() == 203; }));
    const auto got = frames_of(s, id);
    EXPECT_TRUE(std::equal(sent.begin(), sent.end(), got.begin() + 3));
    EXPECT_EQ(s.events.violations, 0);
}

TEST(Framing, LengthsOutsideTheBoundsCloseTheConnection) {
    struct row {
        std::uint64_t announced;
        const char* log_line;
    };
    const row rows[] = {
        {15, " 数据包长度小于最小值, pack_len=15, min_pack_len=16"},
        {4, " 数据包长度小于最小值, pack_len=4, min_pack_len=16"},
        {65536, "数据包长度大于最大值, pack_len=65536, max_pack_len=65535"},
        {0x100000003ull, "数据包长度大于最大值, pack_len=4294967299, max_pack_len=65535"},
    };
    server s;
    s.start();
    for (const auto& r : rows) {
        client c(s.port());
        ASSERT_TRUE(c.send_all(frame_of(16, 'g') + length_word(r.announced) + std::string(100, 'z')));
        EXPECT_TRUE(c.wait_closed()) << r.log_line;
        EXPECT_TRUE(log_has(r.log_line)) << r.log_line;
    }
    ASSERT_TRUE(s.events.wait([&] { return s.events.disconnects.size() == std::size(rows); }));
    std::lock_guard<std::mutex> g(s.events.lock);
    for (const auto& [id, frames] : s.events.frames) EXPECT_EQ(frames, std::vector<std::string>{frame_of(16, 'g')});
    EXPECT_EQ(s.events.violations, 0);
}

TEST(Framing, LargestFrameIsDeliveredAndEchoed) {
    server s;
    echo(s);
    s.start();
    client c(s.port());
    const std::string f = frame_of(65535, 'L');
    ASSERT_TRUE(c.send_all(f + frame_of(16)));
    std::string back;
    ASSERT_TRUE(c.read_frame(back));
    EXPECT_EQ(back, f);
    ASSERT_TRUE(c.read_frame(back));
    EXPECT_EQ(back, frame_of(16));
}

TEST(Sending, RefusedFramesAreLoggedAndNotSent) {
    server s;
    s.start();
    client c(s.port());
    ASSERT_TRUE(s.events.wait([&] { return s.events.connects.size() == 1; }));
    const int id = s.events.last_connect();
    struct row {
        std::string frame;
        int length;
        const char* log_line;
    };
    std::string wrong = frame_of(24);
    wrong[3] = 16;  // announces 20 bytes
    const row rows[] = {
        {frame_of(16).substr(0, 15), 15, "要发送的数据超过协议最小长度, len=15, min_len=16"},
        {wrong, 24, "要发送的数据长度不对, pack_len=20, len =24"},
        {frame_of(65536), 65536, "要发送的数据超过协议最大长度, len=65536, max_len=65535"},
        {std::string(), 16, "发送包为NULL,  len=16"},
    };
    for (const auto& r : rows) {
        svr_send_packet(s.handle(), id, r.frame.empty() ? nullptr : r.frame.data(), r.length);
        EXPECT_TRUE(log_has(r.log_line)) << r.log_line;
    }
    const std::string good = frame_of(20, 'k');
    svr_send_packet(s.handle(), id, good.data(), 20);
    std::string back;
    ASSERT_TRUE(c.read_frame(back));
    EXPECT_EQ(back, good);  // nothing of the refused frames came first
}

// A frame for no connection (a null server, an id that names none) is given
// back without a line whatever its length: the upper bound is the
// connection's to refuse.
TEST(Sending, FramesForNoConnectionGoWithoutALine) {
    server s;
    s.start();
    const std::string too_long = frame_of(65536);
    const std::string line = "要发送的数据超过协议最大长度, len=65536, max_len=65535";
    const std::size_t before = log_count(line);
    for (svr_handle h : {s.handle(), static_cast<svr_handle>(nullptr)})
        for (int id : {0, -1, 99999}) svr_send_packet(h, id, too_long.data(), 65536);
    std::string marker = frame_of(40);
    marker[3] = 33;  // announces 37 bytes: refused with a line of its own, after the others
    svr_send_packet(nullptr, 1, marker.data(), 40);
    ASSERT_TRUE(log_has("要发送的数据长度不对, pack_len=37, len =40"));
    EXPECT_EQ(log_count(line), before);
}

TEST(Sending, ManyFramesGoOutWholeAndInOrder) {
    server s;
    echo(s);
    s.start();
    client c(s.port());
    std::string burst;
    std::vector<std::string> sent;
    for (std::uint32_t i = 0; i < 500; ++i) {
        sent.push_back(frame_of(16 + (i * 7331) % 9000, static_cast<char>('a' + i % 26)));
        burst += sent.back();
    }
    std::thread writer([&] { c.send_all(burst); });
    for (const auto& f : sent) {
        std::string back;
        ASSERT_TRUE(c.read_frame(back));
        ASSERT_EQ(back, f);
    }
    writer.join();
}

TEST(Closing, GracefulCloseSendsWhatIsQueuedFirst) {
    server s;
    const std::string f = frame_of(1000, 'q');
    s.events.on_frame = [&](svr_handle h, int id, const std::string&) {
        for (int i = 0; i < 300; ++i) svr_send_packet(h, id, f.data(), 1000);
        svr_sock_close(h, id, true);
        svr_send_packet(h, id, frame_of(16, 'X').data(), 16);  // after the close: dropped
    };
    s.start();
    client c(s.port());
    ASSERT_TRUE(c.send_all(frame_of(16)));
    for (int i = 0; i < 300; ++i) {
        std::string back;
        ASSERT_TRUE(c.read_frame(back)) << i;
        ASSERT_EQ(back, f);
    }
    EXPECT_TRUE(c.wait_closed());
    c.close();
    ASSERT_TRUE(s.events.wait([&] { return s.events.disconnects.size() == 1; }));
}

TEST(Closing, CloseAtOnceFromTheHostAndTheIdsLifetime) {
    server s;
    std::atomic<SOCKET> during{INVALID_SOCKET};
    s.events.on_frame = [](svr_handle h, int id, const std::string&) { svr_sock_close(h, id, false); };
    s.events.on_disconnect = [&](svr_handle h, int id) { during = svr_sock_handle(h, id); };
    s.start();
    client c(s.port());
    ASSERT_TRUE(s.events.wait([&] { return s.events.connects.size() == 1; }));
    const int id = s.events.last_connect();
    EXPECT_NE(svr_sock_handle(s.handle(), id), INVALID_SOCKET);
    ASSERT_TRUE(c.send_all(frame_of(16) + frame_of(16)));
    EXPECT_TRUE(c.wait_closed());
    ASSERT_TRUE(s.events.wait([&] { return s.events.disconnects.size() == 1; }));
    EXPECT_NE(during.load(), INVALID_SOCKET);  // the id still names the connection in its callback
    // and no longer once the callback has returned.
    EXPECT_TRUE(eventually([&] { return svr_sock_handle(s.handle(), id) == INVALID_SOCKET; }));
    EXPECT_EQ(frames_of(s, id).size(), 1u);  // nothing after the close reaches the host
    EXPECT_EQ(s.events.violations, 0);

    // A gone id, and ids never used, are ignored everywhere.
    for (int gone : {id, 0, -1, 99999}) {
        svr_send_packet(s.handle(), gone, frame_of(16).data(), 16);
        svr_sock_close(s.handle(), gone, true);
        svr_sock_close(s.handle(), gone, false);
        svr_set_nodata_timeout(s.handle(), gone, 1);
        EXPECT_EQ(svr_sock_handle(s.handle(), gone), INVALID_SOCKET) << gone;
    }
}

TEST(Ids, FreedIdsComeBackOldestFirstAfterAHundredWait) {
    server s;
    s.start();
    // The start-up probe's id 1 already waits. 150 more connections take 2..151.
    std::vector<std::unique_ptr<client>> clients;
    for (int i = 0; i < 150; ++i) clients.push_back(std::make_unique<client>(s.port()));
    ASSERT_TRUE(s.events.wait([&] { return s.events.connects.size() == 150; }));
    {
        std::lock_guard<std::mutex> g(s.events.lock);
        std::vector<int> ids = s.events.connects;
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids.front(), 2);
        EXPECT_EQ(ids.back(), 151);
    }
    // Close the connections of ids 2..100 in id order: 100 ids wait.
    for (int id = 2; id <= 100; ++id) {
        svr_sock_close(s.handle(), id, false);
        ASSERT_TRUE(s.events.wait([&] { return s.events.disconnects.size() == static_cast<std::size_t>(id - 1); }));
    }
    client fresh(s.port());
    ASSERT_TRUE(s.events.wait([&] { return s.events.connects.size() == 151; }));
    EXPECT_EQ(s.events.last_connect(), 152);
    svr_sock_close(s.handle(), 101, false);  // 101 wait now
    ASSERT_TRUE(s.events.wait([&] { return s.events.disconnects.size() == 100; }));
    client reused(s.port());
    ASSERT_TRUE(s.events.wait([&] { return s.events.connects.size() == 152; }));
    EXPECT_EQ(s.events.last_connect(), 1);
    EXPECT_EQ(s.events.violations, 0);
}

// On a clock the test drives, with one worker, so that a host timer of one
// second falling due shows that the sweep of the same second has run.
TEST(Timeouts, NoDataTimeOutCountsFromAcceptance) {
    manual_clock clock;
    server s(1);
    s.handle()->set_tick_source(&clock);
    svr_set_timer(s.handle(), 5, 1000);
    s.events.on_connect = [](svr_handle h, int id) { svr_set_nodata_timeout(h, id, id % 3 == 0 ? 0 : 2); };
    s.start();
    std::vector<std::unique_ptr<client>> clients;
    for (int i = 0; i < 6; ++i) clients.push_back(std::make_unique<client>(s.port()));
    ASSERT_TRUE(s.events.wait([&] { return s.events.connects.size() == 6; }));
    std::map<int, std::size_t> index_of_id;
    {
        // Ids follow the order of acceptance, which is the order of connecting.
        std::lock_guard<std::mutex> g(s.events.lock);
        std::vector<int> ids = s.events.connects;
        std::sort(ids.begin(), ids.end());
        for (std::size_t i = 0; i < ids.size(); ++i) index_of_id[ids[i]] = i;
    }
    const auto seconds_passed = [&](std::size_t n) {
        clock.advance(1);
        return s.events.wait([&] { return s.events.timers.size() == n; });
    };
    // Talking does not restart the time-out: one second on, everyone talks.
    ASSERT_TRUE(seconds_passed(1));
    for (auto& [id, at] : index_of_id) ASSERT_TRUE(clients[at]->send_all(frame_of(16)));
    ASSERT_TRUE(s.events.wait([&] { return s.events.frame_count == 6; }));
    EXPECT_EQ(s.events.disconnect_count(), 0u);
    ASSERT_TRUE(seconds_passed(2));  // two seconds after the acceptance
    for (auto& [id, at] : index_of_id)
        if (id % 3 != 0) {
            EXPECT_TRUE(clients[at]->wait_closed()) << id;
        }
    ASSERT_TRUE(s.events.wait([&] { return s.events.disconnects.size() == 4; }));
    // Time-out 0: still open and served, however long.
    ASSERT_TRUE(seconds_passed(3));
    echo(s);
    for (auto& [id, at] : index_of_id) {
        if (id % 3 != 0) continue;
        ASSERT_TRUE(clients[at]->send_all(frame_of(16, 'o')));
        std::string back;
        EXPECT_TRUE(clients[at]->read_frame(back)) << id;
    }
    EXPECT_EQ(s.events.disconnect_count(), 4u);
}

TEST(Timeouts, WithoutAConnectCallbackThirtySecondsApply) {
    server s(0, false);
    s.start();
    client c(s.port());
    ASSERT_TRUE(c.send_all(frame_of(16)));
    ASSERT_TRUE(s.events.wait([&] { return s.events.frame_count >= 1; }));
    const int id = [&] {
        std::lock_guard<std::mutex> g(s.events.lock);
        return s.events.frames.rbegin()->first;
    }();
    zorvnet_sock_impl* sock = s.handle()->find_sock(id);
    ASSERT_NE(sock, nullptr);
    EXPECT_EQ(sock->nodata_timeout(), 30);
    sock->release();
}

TEST(Workers, AHandlerThatThrowsIsLoggedAndTheWorkerGoesOn) {
    server s(1);
    s.events.on_frame = [](svr_handle h, int id, const std::string& f) {
        if (f == frame_of(16, '!')) throw std::runtime_error("handler failed");
        svr_send_packet(h, id, f.data(), static_cast<int>(f.size()));
    };
    s.start();
    client bad(s.port());
    ASSERT_TRUE(bad.send_all(frame_of(16, '!') + frame_of(16, 'n')));
    EXPECT_TRUE(bad.wait_closed());  // the connection whose frame failed is closed
    EXPECT_TRUE(log_has("数据包处理过程发生未知异常["));
    EXPECT_TRUE(log_has("description: handler failed"));
    // The only worker still serves.
    for (int i = 0; i < 3; ++i) {
        client good(s.port());
        ASSERT_TRUE(good.send_all(frame_of(32, 'y')));
        std::string back;
        ASSERT_TRUE(good.read_frame(back));
        EXPECT_EQ(back, frame_of(32, 'y'));
    }
    ASSERT_TRUE(s.events.wait([&] { return s.events.disconnects.size() >= 1; }));
    EXPECT_EQ(s.events.violations, 0);
}

TEST(Workers, ConnectionsWhoseFramesWaitAreServedInTurn) {
    // One worker and three peers that each have their next frame waiting
    // before the last one's callback returns: once all three are known,
    // the worker takes a frame of each in turn, however fast a peer is.
    constexpr int peers = 3, frames_each = 60;
    server s(1);
    std::mutex lock;
    std::map<int, client*> by_id;
    std::vector<int> order;
    std::map<int, int> served;
    s.events.keep_frames = false;
    s.events.on_frame = [&](svr_handle, int id, const std::string& f) {
        client* peer;
        int n;
        {
            std::lock_guard<std::mutex> g(lock);
            order.push_back(id);
            n = ++served[id];
            peer = by_id[id];
        }
        if (n < frames_each) peer->send_all(f);
    };
    s.start();
    std::vector<std::unique_ptr<client>> clients;
    for (int i = 0; i < peers; ++i) {
        clients.push_back(std::make_unique<client>(s.port()));
        ASSERT_TRUE(s.events.wait([&] { return s.events.connects.size() == static_cast<std::size_t>(i + 1); }));
        std::lock_guard<std::mutex> g(lock);
        by_id[s.events.last_connect()] = clients.back().get();
    }
    for (auto& c : clients) ASSERT_TRUE(c->send_all(frame_of(16, 'f')));
    ASSERT_TRUE(eventually([&] {
        std::lock_guard<std::mutex> g(lock);
        return order.size() == static_cast<std::size_t>(peers * frames_each);
    }));
    std::lock_guard<std::mutex> g(lock);
    // From the frame after all three have been served once to the first
    // peer's last frame.
    std::map<int, int> seen;
    std::size_t from = 0, to = order.size();
    for (std::size_t i = 0; i < order.size(); ++i) {
        ++seen[order[i]];
        if (from == 0 && seen.size() == static_cast<std::size_t>(peers)) from = i + 1;
        if (seen[order[i]] == frames_each) {
            to = i;
            break;
        }
    }
    ASSERT_GT(to, from + 3 * peers);
    std::string window;
    int repeats = 0;
    for (std::size_t i = from; i < to; ++i) {
        window += std::to_string(order[i]) + " ";
        if (i > from && order[i] == order[i - 1]) ++repeats;
    }
    EXPECT_EQ(repeats, 0) << "the peers served, in order: " << window;
}

// Past the cap of live connections (50,000, lowered here) a caller is
// refused with a log line; once a connection has gone, the next is taken.
TEST(Accepting, PastTheConnectionCapCallersAreRefused) {
    server s;
    s.handle()->set_max_connections(2);
    s.start();
    ASSERT_TRUE(eventually([&] { return s.handle()->live_sockets() == 0; }));  // the start's probe has gone
    const std::string line = "到达服务器连接数上限，拒绝连接";
    const std::size_t before = log_count(line);
    client a(s.port()), b(s.port());
    ASSERT_TRUE(s.events.wait([&] { return s.events.connects.size() == 2; }));
    {
        client refused(s.port());
        EXPECT_TRUE(!refused.connected() || refused.wait_closed());
        EXPECT_TRUE(log_has(line));
        EXPECT_EQ(log_count(line), before + 1);
    }
    a.close();
    ASSERT_TRUE(s.events.wait([&] { return s.events.disconnects.size() == 1; }));
    ASSERT_TRUE(eventually([&] { return s.handle()->live_sockets() == 1; }));
    client next(s.port());
    EXPECT_TRUE(s.events.wait([&] { return s.events.connects.size() == 3; }));
    EXPECT_EQ(log_count(line), before + 1);
}

// Callers that are not IPv4 are refused, without a line; no listening
// socket of the server can meet one, so the condition is asked directly.
TEST(Accepting, OnlyIPv4CallersAreTaken) {
    server s;
    const std::size_t before = log_count("到达服务器连接数上限");
    sockaddr_in v4{};
    v4.sin_family = AF_INET;
    sockaddr_in6 v6{};
    v6.sin6_family = AF_INET6;
    struct row {
        const char* caller;
        void* address;
        ULONG length;
        int expected;
    };
    const row rows[] = {
        {"IPv4", &v4, sizeof v4, CF_ACCEPT},
        {"IPv6", &v6, sizeof v6, CF_REJECT},
        {"IPv4 cut short", &v4, sizeof v4 - 1, CF_REJECT},
        {"no address", nullptr, 0, CF_REJECT},
    };
    const auto context = reinterpret_cast<DWORD_PTR>(static_cast<iocpss*>(s.handle()));
    for (const row& r : rows) {
        WSABUF id{r.length, static_cast<char*>(r.address)};
        EXPECT_EQ(iocpss::accept_condition(&id, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, context),
                  r.expected)
            << r.caller;
    }
    EXPECT_EQ(iocpss::accept_condition(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, context),
              CF_REJECT);
    EXPECT_EQ(log_count("到达服务器连接数上限"), before);
}

TEST(ServerLife, AFailedListenIsLoggedAndEndsInTheStopCallback) {
    // Another socket holds the port exclusively.
    SOCKET holder = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    BOOL exclusive = TRUE;
    setsockopt(holder, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive), sizeof(exclusive));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
    int size = sizeof(a);
    getsockname(holder, reinterpret_cast<sockaddr*>(&a), &size);
    listen(holder, 5);

    svr_handle h = svr_create(mgr(), host_text("占用端口").c_str(), "127.0.0.1", ntohs(a.sin_port), 2);
    host events;
    svr_set_stop_cb(h, &count_stop, &events);
    svr_start(h);
    EXPECT_TRUE(events.wait([&] { return events.stops == 1; }));  // without svr_stop
    EXPECT_TRUE(log_has("exception at: iocpss::start_listen()::bind()\r\ncode: 10048"));
    EXPECT_TRUE(log_has("占用端口已停止"));
    svr_stop(h, true);
    svr_release(h);
    closesocket(holder);
}

TEST(ServerLife, StartCallbackRefusingMeansNoListening) {
    const std::uint16_t port = free_port();
    svr_handle h = svr_create(mgr(), host_text("不启动").c_str(), "127.0.0.1", port, 2);
    host events;
    svr_set_start_cb(h, [](void*, svr_handle) { return false; }, nullptr);
    svr_set_stop_cb(h, &count_stop, &events);
    svr_start(h);
    EXPECT_TRUE(events.wait([&] { return events.stops == 1; }));
    client c(port);
    EXPECT_FALSE(c.connected());
    svr_stop(h, true);
    svr_release(h);
}

TEST(ServerLife, StopWaitsOrNotAndASecondStartIsRefused) {
    svr_handle idle = svr_create(mgr(), "idle", "127.0.0.1", free_port(), 1);
    svr_stop(idle, true);  // never started: nothing
    svr_release(idle);

    server s;
    s.start();
    svr_stop(s.handle(), false);
    svr_stop(s.handle(), false);
    svr_stop(s.handle(), true);
    EXPECT_EQ(s.events.stops, 1);
    EXPECT_FALSE(client(s.port()).connected());
    svr_start(s.handle());  // refused before it returns: no thread starts
    EXPECT_TRUE(log_has("服务器已经启动过，不能再次启动"));
    EXPECT_EQ(s.events.stops, 1);
}

TEST(ServerLife, StopFromACallbackDoesNotWaitForItself) {
    server s;
    s.events.on_frame = [](svr_handle h, int, const std::string&) { svr_stop(h, true); };
    s.start();
    client c(s.port());
    ASSERT_TRUE(c.send_all(frame_of(16)));
    EXPECT_TRUE(s.events.wait([&] { return s.events.stops == 1; }));
    EXPECT_TRUE(c.wait_closed());
    EXPECT_EQ(s.events.connect_count(), s.events.disconnect_count());
}

TEST(ServerLife, ReleaseFromACallbackIsRefused) {
    server s;
    s.events.on_frame = [](svr_handle h, int id, const std::string& f) {
        svr_release(h);  // would destroy the worker it runs on
        svr_send_packet(h, id, f.data(), static_cast<int>(f.size()));
    };
    s.start();
    client c(s.port());
    ASSERT_TRUE(c.send_all(frame_of(20, 'r')));
    std::string back;
    ASSERT_TRUE(c.read_frame(back));  // still serving
    EXPECT_EQ(back, frame_of(20, 'r'));
    EXPECT_TRUE(log_has("测试服务器: svr_release refused: called on one of the server's own threads"));
}

// A frame callback that does not return keeps its worker past a stop: the
// stop still ends after its bounds, the server object is kept while the
// worker lives, and a release after the worker ended frees it.
TEST(ServerLife, AStopIsBoundedWhileACallbackKeepsItsWorker) {
    HANDLE go_on = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<bool> inside{false};
    server s(1);
    s.handle()->set_stop_wait(100);
    s.start();
    s.events.on_frame = [&](svr_handle, int, const std::string&) {
        inside = true;
        WaitForSingleObject(go_on, wait_ms);
    };
    client c(s.port());
    ASSERT_TRUE(c.send_all(frame_of(16)));
    ASSERT_TRUE(eventually([&] { return inside.load(); }));

    svr_stop(s.handle(), true);
    EXPECT_EQ(s.events.stops, 1);
    EXPECT_TRUE(log_has("测试服务器: 停止时工作线程未结束"));
    svr_release(s.handle());  // the worker still runs on it: kept
    EXPECT_TRUE(log_has("测试服务器: svr_release: 工作线程未结束, 服务器对象未释放"));
    EXPECT_TRUE(s.handle()->workers_alive());

    SetEvent(go_on);
    EXPECT_TRUE(eventually([&] { return !s.handle()->workers_alive(); }));
    CloseHandle(go_on);
}  // the fixture's release frees it now

// Past the budget of kept buffers (none here), an idle connection waits
// with a zero-byte receive and holds no buffer; one with part of a frame
// keeps its buffer until the frame is whole.
TEST(ReceiveBuffers, IdleConnectionsHoldNoneAndFramesStillArriveWhole) {
    server s;
    s.handle()->recv_buffers().set_budget(0);
    echo(s);
    s.start();
    std::vector<std::unique_ptr<client>> clients;
    for (int i = 0; i < 8; ++i) clients.push_back(std::make_unique<client>(s.port()));
    for (int round = 0; round < 3; ++round)
        for (auto& c : clients) {
            const std::string f = frame_of(16 + static_cast<std::uint32_t>(round) * 3000, static_cast<char>('a' + round));
            ASSERT_TRUE(c->send_all(f));
            std::string back;
            ASSERT_TRUE(c->read_frame(back));
            EXPECT_EQ(back, f);
        }
    EXPECT_TRUE(eventually([&] { return s.handle()->recv_buffers().out() == 0; }));

    const std::string big = frame_of(40000, 'h');
    ASSERT_TRUE(clients[0]->send_all(big.substr(0, 30000)));
    EXPECT_TRUE(eventually([&] { return s.handle()->recv_buffers().out() == 1; }));
    ASSERT_TRUE(clients[0]->send_all(big.substr(30000)));
    std::string back;
    ASSERT_TRUE(clients[0]->read_frame(back));
    EXPECT_EQ(back, big);
    EXPECT_TRUE(eventually([&] { return s.handle()->recv_buffers().out() == 0; }));

    clients[1]->close();  // a zero-byte receive also ends with the peer's close
    ASSERT_TRUE(s.events.wait([&] { return s.events.disconnects.size() == 1; }));
    EXPECT_EQ(s.events.violations, 0);
}
