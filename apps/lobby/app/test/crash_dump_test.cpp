// The lobby's crash filter: its dump lands beside the log, whatever the
// current folder, carries none of the secrets the heap keeps, and is written
// without the crashing thread allocating (its heap may be broken or locked).
#include "dump_probe.h"
#include "system.h"

#include <gtest/gtest.h>

using namespace crashdump::testing;

TEST(LobbyCrashDump, BesideTheLogWithoutTheHeapsSecrets) {
    const HeapSecrets secrets = MakeHeapSecrets();
    InstallCrashDumpFilter();
    const std::wstring logFolder = GetModuleDir();
    const std::vector<std::wstring> before = DumpsIn(logFolder);
    wchar_t elsewhere[MAX_PATH], current[MAX_PATH];
    ::GetTempPathW(MAX_PATH, elsewhere);
    ::GetCurrentDirectoryW(MAX_PATH, current);
    ASSERT_TRUE(::SetCurrentDirectoryW(elsewhere));
    const std::vector<std::wstring> strayBefore = DumpsIn(elsewhere);

    long allocations = 0;
    {
        AllocationWatch watch;
        EXPECT_EQ(CallFilter(&CrashDumpFilter), EXCEPTION_EXECUTE_HANDLER);
        allocations = watch.Count();
    }

    ::SetCurrentDirectoryW(current);
    ::SetUnhandledExceptionFilter(nullptr);
    EXPECT_EQ(allocations, 0) << "the crashing thread allocated";
    EXPECT_TRUE(TakeNewDumps(elsewhere, strayBefore).empty()) << "a dump in the current folder";
    const std::vector<std::string> dumps = TakeNewDumps(logFolder, before);
    ASSERT_EQ(dumps.size(), 1u) << "no dump beside the log";
    EXPECT_EQ(dumps[0].substr(0, 4), "MDMP");
    EXPECT_EQ(SecretsIn(dumps[0], secrets), std::vector<std::string>{});
}
