/*
 * Tests the crash reporter's C interface, both in this process and through a child process. They
 * check that other versions and a second install are refused, that uninstall puts back a host's
 * filter, and that the installed filter writes exactly one minidump with the host values in its
 * comment while the calling thread allocates nothing. They also check that asking for whole memory
 * still leaves the heap secrets out, and that a real crash in crashrpt_crasher.exe leaves a dump
 * and ends with the raised code. Each test uninstalls what it installs, because a second install
 * is refused.
 */
#include "crashrpt.h"
#include "dump_probe.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The process id in the name keeps concurrent runs apart. A failed creation, such as a folder that
// already exists, is ignored.
std::string make_temp_dir(const char* name) {
    char base[MAX_PATH];
    GetTempPathA(MAX_PATH, base);
    std::string dir = std::string(base) + name + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(dir.c_str(), nullptr);
    return dir;
}

std::vector<std::string> dumps_in(const std::string& dir) {
    std::vector<std::string> found;
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA((dir + "\\*.dmp").c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) return found;
    do found.push_back(dir + "\\" + data.cFileName);
    while (FindNextFileA(h, &data));
    FindClose(h);
    return found;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Only .dmp files are deleted, so the folder stays if anything else is in it.
void remove_dir(const std::string& dir) {
    for (const auto& f : dumps_in(dir)) DeleteFileA(f.c_str());
    RemoveDirectoryA(dir.c_str());
}

// The filter the process has now, without changing it.
LPTOP_LEVEL_EXCEPTION_FILTER current_filter() {
    // Setting a filter returns the previous one, so clearing it briefly and putting it back reads
    // the filter without changing it.
    LPTOP_LEVEL_EXCEPTION_FILTER f = SetUnhandledExceptionFilter(nullptr);
    SetUnhandledExceptionFilter(f);
    return f;
}

// Never handles anything; its address is what UninstallPutsBackThePreviousFilter compares.
LONG WINAPI host_filter(EXCEPTION_POINTERS*) { return EXCEPTION_CONTINUE_SEARCH; }

}  // namespace

TEST(CrashReporter, RefusesOtherVersionsAndSecondInstall) {
    EXPECT_EQ(CR_Install2(1, false, nullptr, 0, 0), 0u);
    EXPECT_EQ(CR_Install2(3, false, nullptr, 0, 0), 0u);
    const unsigned h = CR_Install2(CR_VERSION, false, nullptr, 0, 0);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(CR_Install2(CR_VERSION, false, nullptr, 0, 0), 0u);
    // h + 1 was never given out, and h is refused once it is uninstalled.
    EXPECT_EQ(CR_Uninstall(h + 1), -1);
    EXPECT_EQ(CR_Uninstall(h), 0);
    EXPECT_EQ(CR_Uninstall(h), -1);
    EXPECT_EQ(CR_Uninstall(0), -1);
}

TEST(CrashReporter, UninstallPutsBackThePreviousFilter) {
    SetUnhandledExceptionFilter(&host_filter);
    const unsigned h = CR_Install2(CR_VERSION, false, nullptr, 0, 0);
    ASSERT_NE(h, 0u);
    EXPECT_NE(current_filter(), &host_filter);
    EXPECT_EQ(CR_Uninstall(h), 0);
    EXPECT_EQ(current_filter(), &host_filter);
    // Clears the host filter so later tests start without it.
    SetUnhandledExceptionFilter(nullptr);
}

// The crashing thread allocates nothing (its heap may be broken or locked).
TEST(CrashReporter, FilterWritesAMinidumpIntoTheFolder) {
    const std::string dir = make_temp_dir("crashrpt_filter_");
    // The writer must now create the folder, and the trailing backslash passed below checks that
    // it is trimmed.
    remove_dir(dir);  // the filter creates the folder itself
    const unsigned h = CR_Install2(CR_VERSION, false, (dir + "\\").c_str(), 11, 22);
    ASSERT_NE(h, 0u);
    const LPTOP_LEVEL_EXCEPTION_FILTER filter = current_filter();
    long allocations = 0;
    {
        // Watches this thread, the one calling the filter, as a crashing thread would.
        crashdump::testing::AllocationWatch watch;
        EXPECT_EQ(crashdump::testing::CallFilter(filter), EXCEPTION_EXECUTE_HANDLER);
        allocations = watch.Count();
    }
    EXPECT_EQ(CR_Uninstall(h), 0);
    EXPECT_EQ(allocations, 0) << "the crashing thread allocated";

    const auto dumps = dumps_in(dir);
    ASSERT_EQ(dumps.size(), 1u);
    // The name begins with the executable's bare name followed by "_".
    EXPECT_NE(dumps[0].find("crashrpt_test_"), std::string::npos);
    const std::string content = read_file(dumps[0]);
    ASSERT_GE(content.size(), 4u);
    EXPECT_EQ(content.substr(0, 4), "MDMP");
    // The comment text CR_Install2 built from a = 11 and b = 22.
    EXPECT_NE(content.find("host values: a=11, b=22"), std::string::npos);
    remove_dir(dir);
}

// A host that asks for the whole memory still gets the dump without the
// heap: a server's heap holds its peers' frames (passwords, tokens).
TEST(CrashReporter, DumpHoldsNoHeapSecretsEvenWhenWholeMemoryIsAsked) {
    // Made before the install, so the secrets are on the heap while the filter writes.
    const crashdump::testing::HeapSecrets secrets = crashdump::testing::MakeHeapSecrets();
    const std::string dir = make_temp_dir("crashrpt_secrets_");
    const unsigned h = CR_Install2(CR_VERSION, true, dir.c_str(), 0, 0);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(crashdump::testing::CallFilter(current_filter()), EXCEPTION_EXECUTE_HANDLER);
    EXPECT_EQ(CR_Uninstall(h), 0);
    const auto dumps = dumps_in(dir);
    ASSERT_EQ(dumps.size(), 1u);
    const std::string content = read_file(dumps[0]);
    EXPECT_EQ(content.substr(0, 4), "MDMP");
    EXPECT_EQ(crashdump::testing::SecretsIn(content, secrets), std::vector<std::string>{});
    remove_dir(dir);
}

TEST(CrashReporter, CrashingProcessLeavesADump) {
    const std::string dir = make_temp_dir("crashrpt_child_");
    remove_dir(dir);
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string exe(self);
    // The crasher is expected beside this test's executable.
    exe = exe.substr(0, exe.find_last_of('\\')) + "\\crashrpt_crasher.exe";
    // Both paths are quoted so spaces survive. CreateProcessA needs a writable command buffer,
    // which command.data() provides.
    std::string command = "\"" + exe + "\" \"" + dir + "\"";
    STARTUPINFOA si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessA(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    const DWORD waited = WaitForSingleObject(pi.hProcess, 60000);
    // After 60 seconds the child is ended, so it cannot outlive the test. The assertion follows
    // only after both handles are closed.
    if (waited != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    ASSERT_EQ(waited, WAIT_OBJECT_0);
    // The code crasher.cpp raises, which the process ends with once the filter returns
    // EXCEPTION_EXECUTE_HANDLER.
    EXPECT_EQ(code, 0xE0000001u);  // the process ends with its exception
    const auto dumps = dumps_in(dir);
    ASSERT_EQ(dumps.size(), 1u);
    EXPECT_EQ(read_file(dumps[0]).substr(0, 4), "MDMP");
    remove_dir(dir);
}
