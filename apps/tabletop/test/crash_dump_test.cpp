// The frame's crash filter: its dump lands in the crash folder, carries none
// of the secrets the heap keeps, and is written without the crashing thread
// allocating (its heap may be broken or locked).
#include "dump_probe.h"
#include "tabletop_app.h"

#include <gtest/gtest.h>

using namespace crashdump::testing;

TEST(TabletopCrashDump, InTheCrashFolderWithoutTheHeapsSecrets) {
    const HeapSecrets secrets = MakeHeapSecrets();
    // The game's folder is there in every installation; the filter makes only its crash folder.
    ::CreateDirectoryW(tabletop::theApp().GetBaseDir().c_str(), nullptr);
    const std::wstring crashFolder = tabletop::theApp().GetBaseDir() + L"\\crash";
    const std::vector<std::wstring> before = DumpsIn(crashFolder);
    tabletop::InstallCrashDumpFilter();

    long allocations = 0;
    {
        AllocationWatch watch;
        EXPECT_EQ(CallFilter(&tabletop::CrashDumpFilter), EXCEPTION_EXECUTE_HANDLER);
        allocations = watch.Count();
    }

    ::SetUnhandledExceptionFilter(nullptr);
    EXPECT_EQ(allocations, 0) << "the crashing thread allocated";
    const std::vector<std::string> dumps = TakeNewDumps(crashFolder, before);
    ASSERT_EQ(dumps.size(), 1u) << "no dump in the crash folder";
    EXPECT_EQ(dumps[0].substr(0, 4), "MDMP");
    EXPECT_EQ(SecretsIn(dumps[0], secrets), std::vector<std::string>{});
}
