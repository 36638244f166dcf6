#include "netbase/netbase.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

using namespace netbase;

namespace {

// Deriving from thread<counting_thread> lets thread_proc cast to this type and call run. runs
// counts how many bodies ran, and result becomes the exit code.
struct counting_thread : thread<counting_thread> {
    counting_thread() : thread("counting_thread") {}
    // Atomic because the worker writes it while the test thread reads it.
    std::atomic<int> runs{0};
    std::uint32_t result = 42;
    std::uint32_t run() {
        ++runs;
        return result;
    }
};

}  // namespace

TEST(VersionString, TakesTheTopParts) {
    // v holds 1, 2, 3 and 4 in its four 16-bit parts, most significant first.
    const std::uint64_t v = (1ull << 48) | (2ull << 32) | (3ull << 16) | 4ull;
    struct { int parts; const char* want; } cases[] = {
        {4, "1.2.3.4"}, {3, "1.2.3"}, {2, "1.2"}, {1, "1"}, {0, "1"}, {9, "1.2.3.4"},
    };
    // Out-of-range part counts are clamped: 0 prints "1" and 9 prints all four parts.
    for (const auto& c : cases) EXPECT_EQ(version_string(v, c.parts), c.want) << c.parts;
    EXPECT_EQ(version_string(0xFFFF000000000000ull, 4), "65535.0.0.0");
    EXPECT_EQ(version_string(0, 4), "0.0.0.0");
}

TEST(ModuleVersion, ReadsTheVersionResource) {
    const std::uint64_t want = (1ull << 48) | (2ull << 32) | (3ull << 16) | 4ull;
    EXPECT_EQ(module_version(static_cast<const char*>(nullptr)), want);  // this test program
    wchar_t own[MAX_PATH];
    ASSERT_GT(GetModuleFileNameW(nullptr, own, MAX_PATH), 0u);
    EXPECT_EQ(module_version(own), want);
}

TEST(ModuleVersion, ZeroWithoutAResourceOrFile) {
    const wchar_t* plain = L"netbase_test_plain.bin";  // a file with no version resource
    // A two-byte file with no version resource, so the size query finds nothing.
    HANDLE f = CreateFileW(plain, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(f, "MZ", 2, &written, nullptr);
    CloseHandle(f);
    EXPECT_EQ(module_version(plain), 0u);
    EXPECT_EQ(module_version("netbase_test_plain.bin"), 0u);
    DeleteFileW(plain);
    EXPECT_EQ(module_version("no such file.dll"), 0u);
    // Empty text converts to empty and returns 0 before any query is made.
    EXPECT_EQ(module_version(""), 0u);
}

TEST(WinException, CarriesCodeAndSystemText) {
    // ERROR_FILE_NOT_FOUND has a system message, so the description is not empty.
    const win_exception known("a::b()::C()", ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(known.code(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(known.location(), "a::b()::C()");
    EXPECT_FALSE(known.description().empty());

    // A code the system has no message for gives an empty description. exception_text still prints
    // both labels.
    const win_exception unknown("x", 0x3FFF1234);
    EXPECT_EQ(unknown.description(), "");

    const my_exception& base = unknown;
    EXPECT_EQ(exception_text(base), "exception at: x\r\ndescription: ");
    EXPECT_EQ(exception_text(my_exception("loc", "why")), "exception at: loc\r\ndescription: why");
}

TEST(WinException, CaughtAsMyException) {
    try {
        throw win_exception("event::set()::SetEvent()", ERROR_INVALID_HANDLE);
    } catch (const my_exception& e) {
        EXPECT_EQ(e.location(), "event::set()::SetEvent()");
        // Catching by reference keeps the derived object, so the cast to win_exception succeeds.
        EXPECT_NE(dynamic_cast<const win_exception*>(&e), nullptr);
    }
}

TEST(Thread, RunsAndReportsItsExitCode) {
    counting_thread t;
    EXPECT_EQ(t.handle(), INVALID_HANDLE_VALUE);
    // Before any start the handle is INVALID_HANDLE_VALUE, so wait returns 0 without calling the
    // system.
    EXPECT_EQ(t.wait(INFINITE), 0u);  // no thread: nothing to wait for
    EXPECT_FALSE(t.is_alive());
    EXPECT_EQ(t.name(), "counting_thread");

    t.start(true);
    // Once the wait succeeds, the thread has ended: is_alive is false and the exit code is run's
    // result.
    EXPECT_EQ(t.wait(INFINITE), WAIT_OBJECT_0);
    EXPECT_FALSE(t.is_alive());
    EXPECT_EQ(t.exit_code(), 42u);

    // Started again after it ended: the old handle goes, the body runs anew.
    t.result = 7;
    // start closes the finished thread's handle and creates a new thread with the new result.
    t.start(true);
    EXPECT_EQ(t.wait(INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(t.exit_code(), 7u);
    EXPECT_EQ(t.runs, 2);
}

TEST(Thread, SuspendedStartWaitsForResume) {
    counting_thread t;
    // A suspended thread is alive and already has an id, but its body has not run.
    t.start(false);
    EXPECT_TRUE(t.is_alive());
    EXPECT_EQ(t.runs, 0);
    EXPECT_NE(t.id(), 0u);
    // ResumeThread returns the previous suspend count, which is 1 for a thread created suspended.
    EXPECT_EQ(ResumeThread(t.handle()), 1u);  // it was suspended
    EXPECT_EQ(t.wait(INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(t.runs, 1);
}

TEST(Event, SetAndReset) {
    for (bool manual : {false, true}) {
        event e(nullptr, nullptr, manual);
        // A 0-millisecond wait only polls the state: WAIT_TIMEOUT while the event is unsignalled.
        EXPECT_EQ(WaitForSingleObject(e.handle(), 0), WAIT_TIMEOUT);
        e.set();
        EXPECT_EQ(WaitForSingleObject(e.handle(), 0), WAIT_OBJECT_0);
        // An automatic event resets itself on the wait; a manual one stays set.
        EXPECT_EQ(WaitForSingleObject(e.handle(), 0), manual ? WAIT_OBJECT_0 : WAIT_TIMEOUT);
        e.reset();
        EXPECT_EQ(WaitForSingleObject(e.handle(), 0), WAIT_TIMEOUT);
    }
}

TEST(Event, NamedEventsAreShared) {
    // The second creation with the same name opens the same event, so setting a is seen through b.
    event a("netbase_test_event", nullptr, true);
    event b("netbase_test_event", nullptr, true);
    a.set();
    EXPECT_EQ(WaitForSingleObject(b.handle(), 0), WAIT_OBJECT_0);
}

TEST(Lock, ReentrantAndExclusive) {
    lock l;
    {
        scoped_lock outer(&l);
        // A second entry on the same thread does not block, because critical sections are
        // re-entrant.
        scoped_lock inner(&l);  // the owning thread enters again
    }
    long counter = 0;
    struct adder : thread<adder> {
        adder(lock* l, long* c) : thread("adder"), l(l), c(c) {}
        lock* l;
        long* c;
        std::uint32_t run() {
            for (int i = 0; i < 20000; ++i) {
                scoped_lock g(l);
                // The read and the write are separate steps. Only the lock keeps increments from
                // being lost: 4 threads times 20000 gives 80000.
                long v = *c;
                *c = v + 1;
            }
            return 0;
        }
    };
    std::vector<std::unique_ptr<adder>> threads;
    for (int i = 0; i < 4; ++i) threads.push_back(std::make_unique<adder>(&l, &counter));
    for (auto& t : threads) t->start(true);
    // Every thread is waited on before the counter is read, so all increments are done.
    for (auto& t : threads) t->wait(INFINITE);
    EXPECT_EQ(counter, 80000);
}

TEST(Address, DottedTextAndLookUp) {
    use_winsock ws;
    struct { const char* host; const char* want; } cases[] = {
        {"127.0.0.1", "127.0.0.1"},
        {"10.1.2.3", "10.1.2.3"},          // parsed, never looked up
        {"255.255.255.254", "255.255.255.254"},
        {"localhost", "127.0.0.1"},        // from the hosts file
    };
    for (const auto& c : cases) {
        std::uint32_t a = 0;
        // Each host must resolve, and resolve_ipv4 must agree with lookup_ipv4.
        ASSERT_TRUE(lookup_ipv4(c.host, &a)) << c.host;
        EXPECT_EQ(ipv4_text(a), c.want) << c.host;
        EXPECT_EQ(resolve_ipv4(c.host), a) << c.host;
    }
}

TEST(Address, NothingFoundIsAllOnes) {
    use_winsock ws;
    // A label longer than 63 characters is no DNS name: refused before any query is sent.
    const std::string too_long(70, 'a');
    for (const char* host : {"", too_long.c_str()}) {
        std::uint32_t a = 0;
        // An empty host returns false before any parse or look-up.
        EXPECT_FALSE(lookup_ipv4(host, &a)) << host;
        EXPECT_EQ(resolve_ipv4(host), INADDR_NONE) << host;
    }
    // A null host returns false before address is written, so the null output pointer is never
    // touched.
    EXPECT_FALSE(lookup_ipv4(nullptr, nullptr));
    EXPECT_EQ(resolve_ipv4(nullptr), INADDR_NONE);
}

TEST(Address, SocketEnds) {
    use_winsock ws;
    EXPECT_EQ(peer_ip(INVALID_SOCKET), "0.0.0.0");
    EXPECT_EQ(local_port(INVALID_SOCKET), 0);
    SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose one. local_port reads it back in host order.
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof(at)), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    const std::uint16_t port = local_port(listener);
    EXPECT_NE(port, 0);
    // A listening socket has no peer, so getpeername fails and the fallback text comes back.
    EXPECT_EQ(peer_ip(listener), "0.0.0.0");  // not connected
    SOCKET client = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    at.sin_port = htons(port);
    // A blocking connect to the loopback listener completes from the backlog, without accept being
    // called.
    ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&at), sizeof(at)), 0);
    EXPECT_EQ(peer_ip(client), "127.0.0.1");
    closesocket(client);
    closesocket(listener);
}

TEST(UseWinsock, NestsAndCleansUp) {
    {
        use_winsock a;
        // Nested starts are counted, and each destructor's WSACleanup undoes one of them.
        use_winsock b;
        SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        EXPECT_NE(s, INVALID_SOCKET);
        closesocket(s);
    }
    // Both ended: Winsock is no longer started for this process.
    EXPECT_EQ(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP), INVALID_SOCKET);
    // socket fails with WSANOTINITIALISED once every start has been cleaned up.
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
}
