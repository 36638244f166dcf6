/*
 * Writes a dump through an exception filter and searches it for strings that live only on the
 * heap. It also checks that a path that cannot be created reports created as false, with the
 * system error.
 */
#include "crashdump/crashdump.h"
#include "dump_probe.h"

#include <gtest/gtest.h>

using namespace crashdump::testing;

namespace {

std::wstring TempFolder(const wchar_t* name) {
    wchar_t base[MAX_PATH];
    ::GetTempPathW(MAX_PATH, base);
    // The process id in the folder name keeps concurrent test runs apart.
    const std::wstring folder = base + std::wstring(name) + std::to_wstring(::GetCurrentProcessId());
    ::CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

// The filter signature has no user pointer, so the target path reaches WriteToPath through this
// global.
std::wstring g_path;

LONG WINAPI WriteToPath(EXCEPTION_POINTERS* pointers) {
    crashdump::Write(g_path.c_str(), pointers);
    return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

// The dump shows where the process was (a minidump with the failing
// thread) and holds none of what the heap keeps.
TEST(CrashDump, HoldsNoHeapSecrets) {
    const HeapSecrets secrets = MakeHeapSecrets();
    ASSERT_FALSE(secrets.cipher->empty());
    const std::wstring folder = TempFolder(L"crashdump_");
    g_path = folder + L"\\probe.dmp";
    EXPECT_EQ(CallFilter(&WriteToPath), EXCEPTION_EXECUTE_HANDLER);
    const std::string dump = ReadFile(g_path);
    ASSERT_GE(dump.size(), 4u);
    // "MDMP" is the signature a minidump file begins with.
    EXPECT_EQ(dump.substr(0, 4), "MDMP");
    EXPECT_EQ(SecretsIn(dump, secrets), std::vector<std::string>{});
    // The search itself finds what is there.
    EXPECT_EQ(SecretsIn(*secrets.token + "|" + std::string(secrets.cipher->begin(), secrets.cipher->end()), secrets),
              (std::vector<std::string>{"cipher text", "token"}));
    ::DeleteFileW(g_path.c_str());
    ::RemoveDirectoryW(folder.c_str());
}

TEST(CrashDump, AFileThatCannotBeCreatedIsReported) {
    const crashdump::Outcome outcome = crashdump::Write(L"Z:\\no such folder\\x\\y.dmp", nullptr);
    EXPECT_FALSE(outcome.created);
    EXPECT_EQ(outcome.error, DWORD(ERROR_PATH_NOT_FOUND));
}
