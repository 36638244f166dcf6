/*
 * Gives the lobby the Win32 side of jobs that lobby:: and checklist:: functions decide: those
 * functions choose what happens to an updater leftover or a set-aside file, and how to wait for
 * the parent process, while this code does the finding, deleting, renaming, opening and waiting.
 * The folder paths are computed once and cached in function statics. The crash filter writes
 * through g_dumps, which only InstallCrashDumpFilter starts, so that call comes before any crash
 * the filter is meant to catch. The other functions stand alone and keep no state between calls.
 */
#include "system.h"

#include "checklist/aside.h"
#include "crashdump/crashdump.h"
#include "lobby/restart_wait.h"
#include "lobby/startup.h"
#include "lobby/views.h"
#include "lobby/web.h"
#include "lobby_app.h"
#include "win_profile.h"

#include <shellapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

const std::wstring& GetModuleDir() {
    // Runs once, on first use. It cuts the executable's path at its last backslash, so
    // "C:\Games\Lobby\lobby.exe" gives "C:\Games\Lobby". If the name cannot be read, the buffer
    // stays empty, rfind gives npos, and the result is empty.
    static const std::wstring dir = [] {
        wchar_t path[MAX_PATH] = {};
        ::GetModuleFileNameW(nullptr, path, MAX_PATH);
        std::wstring p = path;
        return p.substr(0, p.rfind(L'\\'));
    }();
    return dir;
}

const std::wstring& GetSkinMainDir() {
    static const std::wstring dir = GetModuleDir() + L"\\resource\\skin\\main";
    return dir;
}

bool MakeFolders(const std::wstring& folder) {
    if (folder.empty()) return false;
    // The search starts at index 3, past a drive root such as "C:\", so "C:\a\b" tries "C:\a" and
    // then the whole "C:\a\b". The last pass, where i is npos, takes the full string.
    for (std::size_t i = folder.find(L'\\', 3); ; i = folder.find(L'\\', i + 1)) {
        const std::wstring part = folder.substr(0, i);
        // A failure other than "already exists", such as a refused create on a drive root, still
        // counts as success when the path turns out to be an existing directory.
        if (!::CreateDirectoryW(part.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) {
            const DWORD attributes = ::GetFileAttributesW(part.c_str());
            if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
        }
        // The loop ends only after the full path has been made or found as a folder.
        if (i == std::wstring::npos) return true;
    }
}

namespace {

// Walks the folder tree recursively. For each file name, LeftoverOriginal gives the name the file
// stands for, or empty when it is no leftover. StepForLeftover then decides from that and from
// whether the original is present. For example, "a.dll.del0" is deleted beside "a.dll".
void RemoveLeftovers(const std::wstring& folder) {
    std::wstring base = folder;
    // The backslash lets both the "*.*" pattern and base + name form paths inside the folder.
    if (base.empty() || base.back() != L'\\') base += L'\\';
    WIN32_FIND_DATAW found;
    HANDLE find = ::FindFirstFileW((base + L"*.*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        const std::wstring name = found.cFileName;
        // Skipping the self and parent entries keeps the recursion from looping on itself.
        if (name == L"." || name == L"..") continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // Reparse points, such as junctions, are not followed, so the sweep stays inside this
            // tree.
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) RemoveLeftovers(base + name);
        } else if (const std::u16string original = lobby::LeftoverOriginal(U(name)); !original.empty()) {
            const std::wstring path = base + name, originalPath = base + W(original);
            const bool originalExists = ::GetFileAttributesW(originalPath.c_str()) != INVALID_FILE_ATTRIBUTES;
            if (lobby::StepForLeftover(U(name), originalExists) == lobby::LeftoverStep::remove)
                ::DeleteFileW(path.c_str());
        }
    } while (::FindNextFileW(find, &found));
    ::FindClose(find);
}

bool Exists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The one file the updater's record names goes back to an empty place, or
// is an old copy beside a present one; the record goes.
void PutBackSetAside(const std::wstring& folder) {
    const std::wstring record = folder + L"\\" + W(std::u16string(checklist::kAsideRecordName));
    const HANDLE file = ::CreateFileW(record.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    char bytes[4096];
    DWORD read = 0;
    // A record is parsed only if it arrives in one read shorter than the buffer. Any record that
    // is not acted on is still deleted at the end.
    const bool whole = ::ReadFile(file, bytes, sizeof bytes, &read, nullptr) && read < sizeof bytes;
    ::CloseHandle(file);
    if (const auto entry = whole ? checklist::ParseAsideRecord(std::string_view(bytes, read)) : std::nullopt) {
        const std::wstring original = folder + L"\\" + W(entry->original), aside = folder + L"\\" + W(entry->aside);
        // The arguments are whether the aside copy exists and whether the original exists. With
        // only the aside present, it is renamed back. With both present, the aside is deleted.
        switch (checklist::StepForSetAside(Exists(aside), Exists(original))) {
        case checklist::AsideStep::none: break;
        case checklist::AsideStep::discard: ::DeleteFileW(aside.c_str()); break;
        case checklist::AsideStep::put_back:
            // Flags of 0 mean the move never replaces an existing file.
            if (!::MoveFileExW(aside.c_str(), original.c_str(), 0)) return;  // the record stays for the updater
            break;
        }
    }
    ::DeleteFileW(record.c_str());
}

}  // namespace

// The recorded file is settled before the leftover sweep runs.
void DeleteLeftoverFiles(const std::wstring& folder) {
    PutBackSetAside(folder);
    RemoveLeftovers(folder);
}

namespace {

// Joins the two FILETIME halves into one count of 100 ns ticks. It returns 0 when the query fails.
std::uint64_t CreationTime(HANDLE process) {
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!::GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
    return (std::uint64_t(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

// The parent process by its id, through one handle at a time.
class WinParentProcess final : public lobby::IParentProcess {
public:
    explicit WinParentProcess(DWORD id) : id_(id) {}
    ~WinParentProcess() { Close(); }

    // SYNCHRONIZE is the right WaitForSingleObject needs on the handle.
    bool OpenToWait() override { return Open(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION); }
    // The limited right is all the queries need, and whoever may have the
    // full one has it too.
    bool OpenToQuery() override { return Open(PROCESS_QUERY_LIMITED_INFORMATION); }
    // Only a process created before this one can be our parent.
    bool StartedBeforeUs() override {
        const std::uint64_t parent = CreationTime(handle_);
        const std::uint64_t own = CreationTime(::GetCurrentProcess());
        // If either time is unknown (0), or the times are equal, the process counts as started
        // first.
        return parent == 0 || own == 0 || parent <= own;
    }
    bool Wait() override { return ::WaitForSingleObject(handle_, INFINITE) != WAIT_FAILED; }
    std::optional<std::uint32_t> ExitCode() override {
        DWORD code = 0;
        if (!::GetExitCodeProcess(handle_, &code)) return std::nullopt;
        return code;
    }
    void Close() override {
        if (handle_) ::CloseHandle(handle_);
        handle_ = nullptr;
    }
    void Sleep(unsigned milliseconds) override { ::Sleep(milliseconds); }

private:
    // handle_ stays null when the process can no longer be opened with these rights.
    bool Open(DWORD rights) {
        handle_ = ::OpenProcess(rights, FALSE, id_);
        return handle_ != nullptr;
    }

    DWORD id_;
    HANDLE handle_ = nullptr;
};

}  // namespace

void WaitForParentExit() {
    HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    // Without a process list, a fixed one-second pause stands in for the wait.
    if (snapshot == INVALID_HANDLE_VALUE) {
        ::Sleep(1000);
        return;
    }
    DWORD parent = 0;
    bool found = false;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL ok = ::Process32FirstW(snapshot, &entry); ok; ok = ::Process32NextW(snapshot, &entry)) {
        if (entry.th32ProcessID == ::GetCurrentProcessId()) {
            parent = entry.th32ParentProcessID;
            found = true;
            break;
        }
    }
    ::CloseHandle(snapshot);
    // If this process does not appear in the snapshot, there is no parent to wait for.
    if (!found) return;
    WinParentProcess process(parent);
    lobby::WaitForParent(process);
}

bool RunRenewerElevated(const std::wstring& programDir, const std::wstring& stagingDir) {
    const std::wstring file = programDir + L"\\renewer.exe";
    const std::wstring parameters = W(lobby::RenewerParameters(U(programDir), U(stagingDir)));
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // The lobby says itself why the updater did not start: no box of the system's first.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    // The "runas" verb asks for elevation, so the user may see a consent prompt.
    info.lpVerb = L"runas";
    info.lpFile = file.c_str();
    info.lpParameters = parameters.c_str();
    info.lpDirectory = programDir.c_str();
    info.nShow = SW_HIDE;
    // A launch that reports success but gives no process handle is handled as a failure too.
    if (!::ShellExecuteExW(&info) || !info.hProcess) {
        const DWORD error = ::GetLastError();
        // ERROR_CANCELLED is what the shell reports when the elevation prompt is declined.
        if (error == ERROR_CANCELLED)
            ::MessageBoxW(nullptr, L"用户拒绝提升权限！", L"提示", MB_OK | MB_ICONINFORMATION);
        else if (error == ERROR_FILE_NOT_FOUND)
            ::MessageBoxW(nullptr, L"文件没有找到！", L"提示", MB_OK | MB_ICONINFORMATION);
        else
            ::MessageBoxW(nullptr, LoadText(102).c_str(), L"", MB_OK | MB_ICONERROR);
        return false;
    }
    ::WaitForSingleObject(info.hProcess, INFINITE);
    // This preset stays in place if the exit code cannot be read, and it is neither 0 nor -2, so
    // it counts as a failure.
    DWORD code = static_cast<DWORD>(-3);
    ::GetExitCodeProcess(info.hProcess, &code);
    ::CloseHandle(info.hProcess);
    const int result = static_cast<int>(code);
    // Read as signed, an exit code of 0xFFFFFFFE is -2, which is accepted alongside 0.
    if (result == 0 || result == -2) return true;
    ::MessageBoxW(nullptr, LoadText(102).c_str(), L"", MB_OK | MB_ICONERROR);
    return false;
}

namespace {

crashdump::Writer g_dumps;

}  // namespace

void InstallCrashDumpFilter() {
    // Beside the log, whatever the current folder.
    g_dumps.Start(GetModuleDir());
    ::SetUnhandledExceptionFilter(&CrashDumpFilter);
}

LONG WINAPI CrashDumpFilter(EXCEPTION_POINTERS* pointers) {
    crashdump::WriteAndReport(g_dumps, L"", pointers);
    // Returning this value ends the process after the dump instead of passing the exception on.
    return EXCEPTION_EXECUTE_HANDLER;
}

bool IsNetworkAliveDelayed() {
    ::Sleep(50);
    // Not every tool chain has sensapi's import library: take it at run time.
    using IsNetworkAliveFn = BOOL(WINAPI*)(LPDWORD);
    // The static means the lookup happens once per process.
    static const auto isAlive = reinterpret_cast<IsNetworkAliveFn>(
        reinterpret_cast<void*>(::GetProcAddress(::LoadLibraryW(L"sensapi.dll"), "IsNetworkAlive")));
    DWORD flags = 0;
    // When the function is unavailable, the network counts as alive. The flags output is not used.
    return !isAlive || isAlive(&flags) != FALSE;
}

bool OpenWebAddress(const std::wstring& url) {
    if (!lobby::IsWebAddress(U(url))) {
        LogLine("refused to open a non-web address");
        return false;
    }
    // ShellExecuteW signals success with a value above 32.
    return reinterpret_cast<INT_PTR>(::ShellExecuteW(nullptr, L"open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL)) > 32;
}

void BringToFront(HWND window) {
    const DWORD foreground = ::GetWindowThreadProcessId(::GetForegroundWindow(), nullptr);
    const DWORD own = ::GetCurrentThreadId();
    // No attach is done when there is no foreground window (thread id 0) or when it already
    // belongs to this thread.
    const bool attached = foreground && foreground != own && ::AttachThreadInput(own, foreground, TRUE);
    ::ShowWindow(window, SW_SHOWNORMAL);
    ::SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ::SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ::SetForegroundWindow(window);
    // Only an attach that succeeded is undone.
    if (attached) ::AttachThreadInput(own, foreground, FALSE);
}

int CutoffToday() {
    SYSTEMTIME t;
    ::GetLocalTime(&t);
    return lobby::AdultCutoff(t.wYear, t.wMonth, t.wDay);
}
