// A stand-in for a companion program the lobby starts (the updater, the
// table frame, the wish program) in tests: it appends its command line as
// one UTF-8 line to "<its name>.cmdline.txt" beside itself and ends with 0,
// or with the decimal number that "<its name>.exitcode.txt" beside it holds.
#include <windows.h>

#include <cstdlib>
#include <string>

namespace {

int ExitCodeFrom(const std::wstring& file) {
    HANDLE f = ::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return 0;
    char digits[16] = {};
    DWORD read = 0;
    ::ReadFile(f, digits, sizeof digits - 1, &read, nullptr);
    ::CloseHandle(f);
    return std::atoi(digits);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    wchar_t path[MAX_PATH] = {};
    const DWORD n = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return 1;
    std::wstring record = path;
    const std::wstring stem = record.substr(0, record.rfind(L'.'));
    record = stem + L".cmdline.txt";
    const wchar_t* line = ::GetCommandLineW();
    const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, line, -1, nullptr, 0, nullptr, nullptr);
    std::string text(bytes > 0 ? bytes - 1 : 0, '\0');
    if (bytes > 1) ::WideCharToMultiByte(CP_UTF8, 0, line, -1, text.data(), bytes, nullptr, nullptr);
    text += "\r\n";
    HANDLE file = ::CreateFileW(record.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 1;
    DWORD written = 0;
    ::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    ::CloseHandle(file);
    return ExitCodeFrom(stem + L".exitcode.txt");
}
