// Stand-in programs for the updater's process tests.
//   renewer_test_helper.exe             records how it was started into the
//                                       file RENEWER_HELPER_RECORD names
//   renewer_test_helper.exe spawn EVENT starts RENEWER_HELPER_CHILD as its
//                                       child, writes the child's process id
//                                       to RENEWER_HELPER_PID, and ends when
//                                       the named event is set
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

// The variable's value, or empty when it is unset or 4096 characters or longer, since
// GetEnvironmentVariableW then returns the size it needs.
std::wstring Env(const wchar_t* name) {
    wchar_t value[4096];
    const DWORD n = GetEnvironmentVariableW(name, value, 4096);
    return n > 0 && n < 4096 ? std::wstring(value, n) : std::wstring();
}

void WriteUtf8(const std::wstring& file, const std::wstring& text) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), bytes.data(), n, nullptr, nullptr);
    const std::wstring part = file + L".part";
    if (FILE* f = _wfopen(part.c_str(), L"wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        MoveFileExW(part.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING);
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc >= 3 && std::wcscmp(argv[1], L"spawn") == 0) {
        // A manual-reset event of that name, opened when the test has already created it; the wait
        // below ends once the test sets it.
        const HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, argv[2]);
        std::wstring commandLine = Env(L"RENEWER_HELPER_CHILD");
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION child{};
        // CreateProcessW may write into the command line, so the string's own buffer is passed.
        if (!stop || !CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                     &startup, &child))
            return 2;
        WriteUtf8(Env(L"RENEWER_HELPER_PID"), std::to_wstring(child.dwProcessId));
        CloseHandle(child.hThread);
        CloseHandle(child.hProcess);
        // The child's id is written first, so the test can open it while this parent still runs;
        // the wait is bounded at 60 seconds.
        WaitForSingleObject(stop, 60000);
        return 0;
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    GetStartupInfoW(&startup);
    // Counts as hidden only when the starter asked for SW_HIDE through STARTF_USESHOWWINDOW.
    const bool hidden = (startup.dwFlags & STARTF_USESHOWWINDOW) && startup.wShowWindow == SW_HIDE;
    WriteUtf8(Env(L"RENEWER_HELPER_RECORD"), std::wstring(GetCommandLineW()) + (hidden ? L"\nhidden" : L"\nshown"));
    return 0;
}
