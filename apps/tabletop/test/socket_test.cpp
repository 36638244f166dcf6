// The game connection on a loopback peer of the test's own.
#include "game_socket.h"
#include "tabletop_app.h"
#include "testkit/window_test.h"
#include "zorvclt.h"

#include <gtest/gtest.h>
#include <winsock2.h>

namespace tabletop {
namespace {

// A listening socket on a free loopback port.
class Listener {
public:
    Listener() {
        WSADATA data;
        ::WSAStartup(MAKEWORD(2, 2), &data);
        s_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
        int len = sizeof a;
        if (::bind(s_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(s_, 4) == 0 &&
            ::getsockname(s_, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            port_ = ::ntohs(a.sin_port);
    }
    ~Listener() {
        if (peer_ != INVALID_SOCKET) ::closesocket(peer_);
        ::closesocket(s_);
        ::WSACleanup();
    }
    std::uint16_t Port() const { return port_; }
    // Takes the waiting connection; false when none came within the bound.
    bool Accept(long boundSeconds = 10) {
        fd_set ready;
        FD_ZERO(&ready);
        FD_SET(s_, &ready);
        timeval bound{boundSeconds, 0};
        if (::select(0, &ready, nullptr, nullptr, &bound) != 1) return false;
        peer_ = ::accept(s_, nullptr, nullptr);
        return peer_ != INVALID_SOCKET;
    }

private:
    SOCKET s_ = INVALID_SOCKET, peer_ = INVALID_SOCKET;
    std::uint16_t port_ = 0;
};

// The first message of that id posted to the owner within the bound.
bool Take(HWND owner, UINT message, LPARAM* lParam, DWORD boundMs = 10000) {
    MSG msg;
    if (!testkit::TakePosted(owner, message, &msg, boundMs)) return false;
    *lParam = msg.lParam;
    return true;
}

// Deleting the connection of the frame releases it while the whole object
// still stands: the disconnect of that release reaches the game socket and
// is reported as the frame's own close (report flag 0).
TEST(GameSocket, ReleasedBeforeItsMembersGo) {
    ASSERT_TRUE(init_zorvclt(nullptr));
    Listener listener;
    ASSERT_NE(listener.Port(), 0);
    HWND owner = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_TRUE(owner);
    auto socket = std::make_unique<game_socket>(theApp().mgr);
    socket->SetOwner(owner);
    socket->Connect("127.0.0.1", listener.Port(), 3);
    ASSERT_TRUE(listener.Accept());
    LPARAM result = -1;
    ASSERT_TRUE(Take(owner, WM_SOCKET_CONNECTED, &result)) << "no connect reported within 10 s";
    ASSERT_EQ(result, 0);

    socket.reset();
    LPARAM report = -1;
    EXPECT_TRUE(Take(owner, WM_SOCKET_DISCONNECTED, &report, 0)) << "the release reports its disconnect at once";
    EXPECT_EQ(report, 0);
    ::DestroyWindow(owner);
    uninit_zorvclt();
}

}  // namespace
}  // namespace tabletop
