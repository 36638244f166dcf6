// The lobby's connections and its self-update check without the lobby's
// windows: a connection against a loopback peer of the test's own, the
// check with a stand-in update client and thread start.
#include "lobby_messages.h"
#include "lobby_sockets.h"
#include "machine_report.h"
#include "testkit/child_process.h"
#include "testkit/window_test.h"
#include "update_check.h"

#include "log.h"
#include "zorv_mem.h"

#include <winsock2.h>

#include <gtest/gtest.h>

#include <chrono>
#include <system_error>
#include <thread>

namespace {

class Environment : public ::testing::Environment {
public:
    void SetUp() override {
        log_ = log_create();
        ASSERT_TRUE(init_zorvclt(log_));
        WSADATA data;
        ::WSAStartup(MAKEWORD(2, 2), &data);
    }
    void TearDown() override {
        ::WSACleanup();
        uninit_zorvclt();
        log_release(log_);
    }

private:
    log_handle log_ = nullptr;
};
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new Environment);

// A message-only window of this thread; what was posted to it.
struct PostBox {
    HWND window = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ~PostBox() { ::DestroyWindow(window); }
    // The first message of that id posted within the bound.
    bool Take(UINT message, MSG* taken, DWORD boundMs = 10000) {
        return testkit::TakePosted(window, message, taken, boundMs);
    }
};

// A loopback peer that takes one connection and keeps it.
class Peer {
public:
    Peer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int size = sizeof at;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&at), sizeof at);
        ::listen(listener_, 1);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&at), &size);
        port_ = ntohs(at.sin_port);
    }
    ~Peer() {
        if (accepted_ != INVALID_SOCKET) ::closesocket(accepted_);
        ::closesocket(listener_);
    }
    int port() const { return port_; }
    bool Accept() { return (accepted_ = ::accept(listener_, nullptr, nullptr)) != INVALID_SOCKET; }

private:
    SOCKET listener_ = INVALID_SOCKET;
    SOCKET accepted_ = INVALID_SOCKET;
    int port_ = 0;
};

// A connection that goes away while open ends through its own handlers:
// its window hears of the end as of any close.
TEST(LobbyConnection, DestroyedWhileOpenReportsItsEnd) {
    constexpr UINT kConnected = WM_MATCH_SOCK_CONNECTED, kDisconnected = WM_MATCH_SOCK_DISCONNECTED;
    for (const bool lobbyLine : {true, false}) {
        SCOPED_TRACE(lobbyLine ? "lobby connection" : "match connection");
        PostBox box;
        Peer peer;
        const pa_mgr manager = pa_create_mgr();
        std::unique_ptr<lobby_connection> connection;
        if (lobbyLine) {
            connection = std::make_unique<lobby_socket>(manager);
        } else {
            auto custom = std::make_unique<custom_socket>(manager, lobby::Connection::Match);
            custom->set_messages(kConnected, kDisconnected);
            connection = std::move(custom);
        }
        connection->set_owner(box.window);
        connection->connect("127.0.0.1", peer.port(), 5);
        ASSERT_TRUE(peer.Accept());
        MSG msg{};
        ASSERT_TRUE(box.Take(lobbyLine ? WM_SOCKET_CONNECTED : kConnected, &msg)) << "the connect's report";
        ASSERT_EQ(msg.lParam, 0);
        connection.reset();
        EXPECT_TRUE(box.Take(lobbyLine ? WM_SOCKET_DISCONNECTED : kDisconnected, &msg, 2000)) << "the end's report";
        pa_release_mgr(manager);
    }
}

int UpdateNever(const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*, UpdateProgressFn, void*, int) {
    ADD_FAILURE() << "the update client ran without its thread";
    return 0;
}

// The system cannot start the check's thread: the login window hears of a
// failed check (it then asks whether to skip the update); the lobby runs on.
TEST(LobbyUpdateCheck, ThreadThatCannotStartIsAFailedCheck) {
    PostBox box;
    LobbyUpdateCheck check(&UpdateNever, [](std::function<void()>) {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    });
    EXPECT_NO_THROW(check.Start(box.window, UpdateRequest{}));
    EXPECT_FALSE(check.Running());
    MSG msg{};
    ASSERT_TRUE(box.Take(WM_UPDATE_RESULT, &msg, 2000));
    EXPECT_NE(static_cast<int>(msg.wParam), 0);
    EXPECT_NE(static_cast<int>(msg.wParam), -2);
}

// Under Wine, DirectDraw's start-up (it loads wined3d and sets up OpenGL
// over the X connection the window thread shares) never runs on the probes'
// own thread, where libX11 could deadlock it with the window thread: the
// thread that starts the probes runs it from its message loop, while the
// login window still waits for the speed test, so a report waits for nothing.
HANDLE g_probesThreadDone = nullptr;

TEST(MachineProbes, TheDisplayDriverIsProbedFromTheStartingThreadsLoopUnderWine) {
    HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    if (!::GetProcAddress(ntdll, "wine_get_version")) GTEST_SKIP() << "not under Wine";
    ASSERT_EQ(::GetModuleHandleW(L"wined3d.dll"), nullptr) << "DirectDraw was set up before the probes";
    g_probesThreadDone = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetExtraMachineProbe([] { ::SetEvent(g_probesThreadDone); });
    StartMachineProbes();
    ASSERT_EQ(::WaitForSingleObject(g_probesThreadDone, 30000), WAIT_OBJECT_0) << "the probes' thread did not end within 30 s";
    EXPECT_EQ(::GetModuleHandleW(L"wined3d.dll"), nullptr) << "the probes' thread set up DirectDraw";
    EXPECT_TRUE(testkit::PumpUntil([] { return MachineProbesEnded(); }, 30000)) << "the report would still wait";
    EXPECT_NE(::GetModuleHandleW(L"wined3d.dll"), nullptr) << "the message loop did not probe DirectDraw";
    const lobby::MachineProbes& probes = WaitForMachineProbes();
    EXPECT_FALSE(probes.display.empty());
    EXPECT_FALSE(probes.openGl.empty());
    EXPECT_FALSE(probes.memory.empty());
    EXPECT_EQ(&WaitForMachineProbes(), &probes);  // probed once
    SetExtraMachineProbe(nullptr);
}

// Run alone in a process of its own by the test below: a probe that never
// returns, a report, and the test ends.
TEST(MachineProbes, DISABLED_ProcessWithAHangingProbe) {
    static HANDLE entered = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetExtraMachineProbe([] {
        ::SetEvent(entered);
        ::Sleep(INFINITE);
    });
    StartMachineProbes();
    ASSERT_EQ(::WaitForSingleObject(entered, 30000), WAIT_OBJECT_0);
    const lobby::MachineProbes& probes = WaitForMachineProbes();
    EXPECT_TRUE(probes.memory.empty()) << "the hanging thread's texts are not there";
}

// A probe that hangs must hold neither a report (the login would freeze)
// nor the process at its exit: a lobby without windows would keep the
// single-instance mutex, and every later start would end without a word.
TEST(MachineProbes, AProbeThatHangsHoldsNeitherTheReportNorTheExit) {
    wchar_t self[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    testkit::ChildProcess child(std::wstring(L"\"") + self +
                                    L"\" --gtest_also_run_disabled_tests"
                                    L" --gtest_filter=MachineProbes.DISABLED_ProcessWithAHangingProbe",
                                testkit::ModuleDir());
    ASSERT_TRUE(child.Started());
    EXPECT_EQ(child.ExitCode(60000), 0u) << "the process did not end (STILL_ACTIVE is 259)";
}

}  // namespace
