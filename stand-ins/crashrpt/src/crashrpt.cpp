/*
 * Keeps one process-wide installation under g_lock. CR_Install2 prepares everything the filter
 * needs (the dump folder, the executable's bare name and a started crashdump::Writer) and only
 * then makes write_dump the unhandled-exception filter. write_dump reads g_installed without the
 * lock, builds the file name in a crashdump::Name and hands it to the writer. CR_Uninstall puts
 * the previous filter back and resets the installation, which destroys the writer.
 */
#include "crashrpt.h"

#include "crashdump/crashdump.h"
#include "text/ansi.h"

#include <windows.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>

namespace {

// A handle of 0 means nothing is installed.
struct installation {
    unsigned int handle = 0;
    std::wstring exe_name;  // without folder and extension
    std::unique_ptr<crashdump::Writer> writer;
    LPTOP_LEVEL_EXCEPTION_FILTER previous = nullptr;
};

std::mutex g_lock;
installation g_installed;
// Handles start at 1 and only grow, so a handle that was uninstalled never matches again.
unsigned int g_next_handle = 1;

// While the name fills the whole buffer (truncated), the buffer doubles, for example from 260 to
// 520 characters. Returns empty on failure.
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

LONG WINAPI write_dump(EXCEPTION_POINTERS* info) {
    // Runs on the crashing thread: no lock and no allocation (the crash may
    // be inside either), only what the installation prepared.
    const installation& inst = g_installed;
    SYSTEMTIME t{};
    GetLocalTime(&t);
    // "<exe name>_YYYY-MM-DD-HH-MM-SS-<process id>.dmp"
    crashdump::Name name;
    // Month 3, formatted with width 2 and fill '0', gives "03".
    name.Text(inst.exe_name.c_str()).Text(L"_").Number(t.wYear, 4, L'0').Text(L"-").Number(t.wMonth, 2, L'0');
    name.Text(L"-").Number(t.wDay, 2, L'0').Text(L"-").Number(t.wHour, 2, L'0').Text(L"-").Number(t.wMinute, 2, L'0');
    name.Text(L"-").Number(t.wSecond, 2, L'0').Text(L"-").Number(GetCurrentProcessId()).Text(L".dmp");
    // With no writer, nothing is written, but the process is still let end.
    if (inst.writer) inst.writer->Write(name.c_str(), info);
    return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

unsigned int CR_Install2(int version, bool full_memory_asked, const char* dump_dir, unsigned int a, unsigned int b) {
    // Conversions and allocations may throw; any throw refuses with 0 instead of crossing the C
    // boundary.
    try {
        if (version != CR_VERSION) return 0;
        std::lock_guard<std::mutex> guard(g_lock);
        if (g_installed.handle != 0) return 0;
        installation inst;
        // A whole-memory dump would carry the host's secrets (its peers'
        // frames, passwords, tokens): the dump is always the one without heap.
        static_cast<void>(full_memory_asked);
        const std::wstring exe = exe_path();
        std::wstring dump_dir_text;
        if (dump_dir != nullptr && *dump_dir != '\0') {
            const std::u16string dir = text::from_ansi(dump_dir);
            dump_dir_text.assign(dir.begin(), dir.end());
        } else {
            dump_dir_text = exe.substr(0, exe.find_last_of(L"\\/")) + L"\\log";
        }
        // Trailing separators are dropped, while anything of three characters or fewer is left, so
        // "C:\" survives and "D:\dumps\\" becomes "D:\dumps".
        while (dump_dir_text.size() > 3 && (dump_dir_text.back() == L'\\' || dump_dir_text.back() == L'/'))
            dump_dir_text.pop_back();
        inst.exe_name = exe.substr(exe.find_last_of(L"\\/") + 1);
        // Cuts at the last dot; with no dot, npos is larger than size and the whole name stays.
        inst.exe_name.resize(std::min(inst.exe_name.find_last_of(L'.'), inst.exe_name.size()));
        inst.writer = std::make_unique<crashdump::Writer>();
        inst.writer->Start(dump_dir_text, "host values: a=" + std::to_string(a) + ", b=" + std::to_string(b));
        inst.handle = g_next_handle++;
        // The filter is set only after g_installed is complete, so a crash during setup never sees
        // half an installation.
        g_installed = std::move(inst);
        g_installed.previous = SetUnhandledExceptionFilter(&write_dump);
        return g_installed.handle;
    } catch (...) {
        return 0;
    }
}

int CR_Uninstall(unsigned int handle) {
    std::lock_guard<std::mutex> guard(g_lock);
    // Handle 0 and any handle other than the live one are refused.
    if (handle == 0 || handle != g_installed.handle) return -1;
    SetUnhandledExceptionFilter(g_installed.previous);
    g_installed = installation{};
    return 0;
}
