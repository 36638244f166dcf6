// The lobby's crash filter: its dump lands beside the log, whatever the
// current folder, and carries none of the secrets the heap keeps.
#include "dump_probe.h"
#include "system.h"

#include <gtest/gtest.h>

using namespace crashdump::testing;

TEST(LobbyCrashDump, BesideTheLogWithoutTheHeapsSecrets) {
    const HeapSecrets secrets = MakeHeapSecrets();
    const std::wstring logFolder = GetModuleDir();
    const std::vector<std::wstring> before = DumpsIn(logFolder);
    wchar_t elsewhere[MAX_PATH], current[MAX_PATH];
    ::GetTempPathW(MAX_PATH, elsewhere);
    ::GetCurrentDirectoryW(MAX_PATH, current);
    ASSERT_TRUE(::SetCurrentDirectoryW(elsewhere));
    const std::vector<std::wstring> strayBefore = DumpsIn(elsewhere);

    EXPECT_EQ(CallFilter(&CrashDumpFilter), EXCEPTION_EXECUTE_HANDLER);

    ::SetCurrentDirectoryW(current);
    EXPECT_TRUE(TakeNewDumps(elsewhere, strayBefore).empty()) << "a dump in the current folder";
    const std::vector<std::string> dumps = TakeNewDumps(logFolder, before);
    ASSERT_EQ(dumps.size(), 1u) << "no dump beside the log";
    EXPECT_EQ(dumps[0].substr(0, 4), "MDMP");
    EXPECT_EQ(SecretsIn(dumps[0], secrets), std::vector<std::string>{});
}
