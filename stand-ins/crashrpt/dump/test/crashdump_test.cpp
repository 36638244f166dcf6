#include "crashdump/crashdump.h"
#include "dump_probe.h"

#include <gtest/gtest.h>

#include <thread>

using namespace crashdump::testing;

namespace {

std::wstring TempFolder(const wchar_t* name) {
    wchar_t base[MAX_PATH];
    ::GetTempPathW(MAX_PATH, base);
    const std::wstring folder = base + std::wstring(name) + std::to_wstring(::GetCurrentProcessId());
    ::CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

crashdump::Writer g_writer;
const wchar_t* g_name = L"probe.dmp";
crashdump::Outcome g_outcome;

LONG WINAPI WriteNamed(EXCEPTION_POINTERS* pointers) {
    g_outcome = g_writer.Write(g_name, pointers);
    return EXCEPTION_EXECUTE_HANDLER;
}

LONG WINAPI WriteTimeNamed(EXCEPTION_POINTERS* pointers) {
    g_outcome = crashdump::WriteAndReport(g_writer, L"probe_", pointers);
    return EXCEPTION_EXECUTE_HANDLER;
}

// A filter that builds its name on the heap; it writes nothing, the watch
// only has to see it.
LONG WINAPI AllocateAName(EXCEPTION_POINTERS*) {
    const std::wstring name = std::wstring(L"probe") + std::wstring(40, L'_') + L".dmp";
    return name.size() > 0 ? EXCEPTION_EXECUTE_HANDLER : EXCEPTION_CONTINUE_SEARCH;
}

LONG WINAPI WriteWithTheHeapLocked(EXCEPTION_POINTERS* pointers) {
    const HANDLE heap = ::GetProcessHeap();
    ::HeapLock(heap);
    g_outcome = g_writer.Write(g_name, pointers);
    ::HeapUnlock(heap);
    return EXCEPTION_EXECUTE_HANDLER;
}

LONG WINAPI WriteFirst(EXCEPTION_POINTERS* pointers) {
    g_writer.Write(L"first.dmp", pointers);
    return EXCEPTION_EXECUTE_HANDLER;
}

// Into a folder that is not there: handled at once, no second dump to wait for.
crashdump::Outcome g_second;
LONG WINAPI WriteSecond(EXCEPTION_POINTERS* pointers) {
    g_second = g_writer.Write(L"no such folder\\second.dmp", pointers);
    return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

TEST(CrashDump, NameOfTheLocalTimePaddedWithBlanks) {
    const struct {
        const wchar_t* prefix;
        SYSTEMTIME time;
        const wchar_t* name;
    } cases[] = {
        {L"", {2013, 7, 3, 24, 10, 20, 30, 5}, L"2013- 7-24-10-20-30-5.dmp"},
        {L"", {2013, 3, 6, 2, 9, 5, 7, 42}, L"2013- 3- 2- 9- 5- 7-42.dmp"},
        {L"tabletop_", {2026, 12, 3, 16, 23, 59, 0, 999}, L"tabletop_2026-12-16-23-59- 0-999.dmp"},
    };
    for (const auto& c : cases) EXPECT_STREQ(crashdump::TimeName(c.prefix, c.time).c_str(), c.name);
}

// The dump shows where the process was (a minidump with the failing
// thread) and holds none of what the heap keeps.
TEST(CrashDump, HoldsNoHeapSecrets) {
    const HeapSecrets secrets = MakeHeapSecrets();
    ASSERT_FALSE(secrets.cipher->empty());
    const std::wstring folder = TempFolder(L"crashdump_");
    ASSERT_TRUE(g_writer.Start(folder));
    EXPECT_EQ(CallFilter(&WriteNamed), EXCEPTION_EXECUTE_HANDLER);
    g_writer.Stop();
    const std::string dump = ReadFile(folder + L"\\probe.dmp");
    ASSERT_GE(dump.size(), 4u);
    EXPECT_EQ(dump.substr(0, 4), "MDMP");
    EXPECT_EQ(SecretsIn(dump, secrets), std::vector<std::string>{});
    // The search itself finds what is there.
    EXPECT_EQ(SecretsIn(*secrets.token + "|" + std::string(secrets.cipher->begin(), secrets.cipher->end()), secrets),
              (std::vector<std::string>{"cipher text", "token"}));
    ::DeleteFileW((folder + L"\\probe.dmp").c_str());
    ::RemoveDirectoryW(folder.c_str());
}

TEST(CrashDump, AFileThatCannotBeCreatedIsReported) {
    ASSERT_TRUE(g_writer.Start(L"Z:\\no such folder\\x"));
    EXPECT_EQ(CallFilter(&WriteNamed), EXCEPTION_EXECUTE_HANDLER);
    g_writer.Stop();
    EXPECT_FALSE(g_outcome.created);
    EXPECT_EQ(g_outcome.error, DWORD(ERROR_PATH_NOT_FOUND));
}

// The crashing thread may hold the heap's lock or have broken the heap: it
// allocates nothing, and the dump is still written. The watch sees a filter
// that does allocate.
TEST(CrashDump, TheCrashingThreadAllocatesNothing) {
    const struct {
        const char* name;
        LPTOP_LEVEL_EXCEPTION_FILTER filter;
        bool allocates;
    } cases[] = {
        {"the filters' way", &WriteTimeNamed, false},
        {"a filter that allocates", &AllocateAName, true},
    };
    const std::wstring folder = TempFolder(L"crashdump_heap_");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(g_writer.Start(folder));
        long allocations = 0;
        {
            AllocationWatch watch;
            EXPECT_EQ(CallFilter(c.filter), EXCEPTION_EXECUTE_HANDLER);
            allocations = watch.Count();
        }
        g_writer.Stop();
        EXPECT_EQ(allocations > 0, c.allocates) << allocations << " allocations";
        if (c.allocates) continue;
        EXPECT_EQ(g_outcome.error, 0u);
        const std::vector<std::string> dumps = TakeNewDumps(folder, {});
        ASSERT_EQ(dumps.size(), 1u);
        EXPECT_EQ(dumps[0].substr(0, 4), "MDMP");
    }
    ::RemoveDirectoryW(folder.c_str());
}

// A crash inside the heap leaves its lock held, and the writing thread
// needs it: the filter gives up at its bound rather than hang the process.
TEST(CrashDump, AHeapHeldLockedEndsTheWaitAtItsBound) {
    // A folder that cannot be made: once the heap is free the writing thread
    // ends without a dump to write.
    ASSERT_TRUE(g_writer.Start(L"Z:\\no such folder\\x", {}, 500));
    EXPECT_EQ(CallFilter(&WriteWithTheHeapLocked), EXCEPTION_EXECUTE_HANDLER);
    EXPECT_EQ(g_outcome.error, DWORD(WAIT_TIMEOUT));
    g_writer.Stop();
}

// Crashes on two threads at once are handled one after the other, neither
// lost: the first is written, the second reported.
TEST(CrashDump, TwoCrashingThreadsAreHandledInTurn) {
    const std::wstring folder = TempFolder(L"crashdump_two_");
    ASSERT_TRUE(g_writer.Start(folder));
    g_second = {};
    std::thread a([] { CallFilter(&WriteFirst); }), b([] { CallFilter(&WriteSecond); });
    a.join();
    b.join();
    g_writer.Stop();
    const std::wstring first = folder + L"\\first.dmp";
    EXPECT_EQ(ReadFile(first).substr(0, 4), "MDMP") << "no first.dmp";
    EXPECT_FALSE(g_second.created);
    EXPECT_EQ(g_second.error, DWORD(ERROR_PATH_NOT_FOUND));
    ::DeleteFileW(first.c_str());
    ::RemoveDirectoryW(folder.c_str());
}
