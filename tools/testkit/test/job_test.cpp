// A test program that is killed takes what it started with it.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

std::wstring HelperPath() {
    wchar_t self[MAX_PATH];
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    return (fs::path(self).parent_path() / L"job_helper.exe").wstring();
}

// The helper runs outside this program's own job, as ctest runs a test
// program; it starts a child, and is then killed as a run's time-out kills.
TEST(TestJob, AKilledTestProgramTakesTheProcessesItStartedWithIt) {
    const fs::path pidFile = fs::temp_directory_path() / ("job-test-" + std::to_string(::GetCurrentProcessId()));
    fs::remove(pidFile);
    std::wstring line = L"\"" + HelperPath() + L"\" \"" + pidFile.wstring() + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION helper{};
    ASSERT_TRUE(::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_BREAKAWAY_FROM_JOB, nullptr,
                                 nullptr, &si, &helper))
        << ::GetLastError();
    DWORD childId = 0;
    for (int i = 0; i < 1000 && !childId; ++i) {
        std::ifstream in(pidFile);
        if (!(in >> childId)) childId = 0;
        if (!childId) ::Sleep(10);
    }
    ASSERT_NE(childId, 0u) << "the helper did not start its child";
    HANDLE child = ::OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, childId);
    ASSERT_TRUE(child);

    ::TerminateProcess(helper.hProcess, 9);
    EXPECT_EQ(::WaitForSingleObject(child, 10000), WAIT_OBJECT_0) << "the child outlived the killed helper";
    ::TerminateProcess(child, 9);  // when it did
    ::CloseHandle(child);
    ::CloseHandle(helper.hThread);
    ::CloseHandle(helper.hProcess);
    fs::remove(pidFile);
}

}  // namespace
