// The connect time-out, on a test build of the library whose time-out unit
// is 50 ms in place of a second.
#include "peer.h"
#include "zorvclt.h"

#include <gtest/gtest.h>

#include <vector>

using peer::event;

namespace {

class environment : public ::testing::Environment {
public:
    void SetUp() override {
        m_log = log_create();
        ASSERT_TRUE(init_zorvclt(m_log));
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);  // the peers' own use of Winsock
    }
    void TearDown() override {
        WSACleanup();
        uninit_zorvclt();
        log_release(m_log);
    }

private:
    log_handle m_log = nullptr;
};

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new environment);

}  // namespace

TEST(Connect, TimeOutAgainstAFullBacklog) {
    // A listener that never accepts, its queue filled: further connections
    // get no answer. Loopback only.
    peer::listener l(0);
    std::vector<SOCKET> fillers;
    for (int i = 0; i < 8; ++i) {
        SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        u_long nb = 1;
        ioctlsocket(s, FIONBIO, &nb);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(l.port());
        connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
        fillers.push_back(s);
    }
    peer::recorder rec;
    clt_handle h = clt_create_sock(pa_create_mgr());
    rec.attach(h);
    clt_connect(h, "127.0.0.1", l.port(), 1);
    ASSERT_TRUE(rec.wait_count(event::connect, 1));
    const auto es = rec.events();
    ASSERT_EQ(es.size(), 1u);
    EXPECT_EQ(es[0].value, 10060);
    EXPECT_NE(es[0].thread, GetCurrentThreadId());
    EXPECT_FALSE(clt_is_connected(h));
    clt_release_sock(h);
    for (SOCKET s : fillers) closesocket(s);
}
