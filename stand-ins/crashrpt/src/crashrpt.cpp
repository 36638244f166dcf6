#include "crashrpt.h"

#include "crashdump/crashdump.h"
#include "text/ansi.h"

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <mutex>
#include <string>

namespace {

struct installation {
    unsigned int handle = 0;
    std::wstring dump_dir;
    std::string comment;
    LPTOP_LEVEL_EXCEPTION_FILTER previous = nullptr;
};

std::mutex g_lock;
installation g_installed;
unsigned int g_next_handle = 1;

std::wstring exe_path() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return L"";
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

// "<folder>\<exe name>_YYYY-MM-DD-HH-MM-SS-<process id>.dmp"
std::wstring dump_path(const std::wstring& dir) {
    const std::wstring exe = exe_path();
    std::wstring base = exe.substr(exe.find_last_of(L"\\/") + 1);
    const std::size_t dot = base.find_last_of(L'.');
    if (dot != std::wstring::npos) base.resize(dot);
    SYSTEMTIME t{};
    GetLocalTime(&t);
    wchar_t stamp[64];
    std::swprintf(stamp, 64, L"_%04u-%02u-%02u-%02u-%02u-%02u-%lu.dmp", t.wYear, t.wMonth, t.wDay, t.wHour,
                  t.wMinute, t.wSecond, GetCurrentProcessId());
    return dir + L"\\" + base + stamp;
}

LONG WINAPI write_dump(EXCEPTION_POINTERS* info) {
    // Runs on the crashing thread: no lock (the crash may be inside one),
    // only the settings fixed at installation.
    const installation& inst = g_installed;
    CreateDirectoryW(inst.dump_dir.c_str(), nullptr);
    const std::wstring path = dump_path(inst.dump_dir);
    MINIDUMP_USER_STREAM comment{};
    comment.Type = CommentStreamA;
    comment.BufferSize = static_cast<ULONG>(inst.comment.size() + 1);
    comment.Buffer = const_cast<char*>(inst.comment.c_str());
    MINIDUMP_USER_STREAM_INFORMATION streams{1, &comment};
    crashdump::Write(path.c_str(), info, &streams);
    return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

unsigned int CR_Install2(int version, bool full_memory_asked, const char* dump_dir, unsigned int a, unsigned int b) {
    try {
        if (version != CR_VERSION) return 0;
        std::lock_guard<std::mutex> guard(g_lock);
        if (g_installed.handle != 0) return 0;
        installation inst;
        // A whole-memory dump would carry the host's secrets (its peers'
        // frames, passwords, tokens): the dump is always the one without heap.
        static_cast<void>(full_memory_asked);
        if (dump_dir != nullptr && *dump_dir != '\0') {
            const std::u16string dir = text::from_ansi(dump_dir);
            inst.dump_dir.assign(dir.begin(), dir.end());
        } else {
            const std::wstring exe = exe_path();
            inst.dump_dir = exe.substr(0, exe.find_last_of(L"\\/")) + L"\\log";
        }
        while (inst.dump_dir.size() > 3 && (inst.dump_dir.back() == L'\\' || inst.dump_dir.back() == L'/'))
            inst.dump_dir.pop_back();
        inst.comment = "host values: a=" + std::to_string(a) + ", b=" + std::to_string(b);
        inst.handle = g_next_handle++;
        g_installed = std::move(inst);
        g_installed.previous = SetUnhandledExceptionFilter(&write_dump);
        return g_installed.handle;
    } catch (...) {
        return 0;
    }
}

int CR_Uninstall(unsigned int handle) {
    std::lock_guard<std::mutex> guard(g_lock);
    if (handle == 0 || handle != g_installed.handle) return -1;
    SetUnhandledExceptionFilter(g_installed.previous);
    g_installed = installation{};
    return 0;
}
