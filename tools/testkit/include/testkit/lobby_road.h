// The lobby as a player meets it, for the end-to-end tests and the tour:
// its windows and controls, reading them from another process, and the
// steps of the road from the login window to a match's button.
#pragma once

#include "windriver/windriver.h"

#include <windows.h>
#include <shlobj.h>
#include <commctrl.h>
#include <tlhelp32.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

namespace testkit::lobby {

constexpr wchar_t kMainTitle[] = L"Corvalo竞技";
constexpr wchar_t kLoginTitle[] = L"登录";

// Login window controls.
constexpr int kLoginOk = IDOK, kAccount = 1084, kPassword = 1002;
// Main window panels: the nickname and the wallet's first currency, the
// zone list and the match tree of the games pane.
constexpr int kNick = 1013, kCoin1 = 1036, kZoneList = 1093, kMatchTree = 1094;
// The match display's quick sign-up.
constexpr int kQuickSignUp = 1178;
// The first award's name in the main window's wish box.
constexpr int kFirstAwardName = 7833;

// A control anywhere below a window (panels are child dialogs).
struct DescendantSearch {
    int id;
    HWND found;
    static BOOL CALLBACK Visit(HWND w, LPARAM p) {
        auto* s = reinterpret_cast<DescendantSearch*>(p);
        if (::GetDlgCtrlID(w) != s->id) return TRUE;
        s->found = w;
        return FALSE;
    }
};
inline HWND Descendant(HWND top, int id) {
    DescendantSearch s{id, nullptr};
    ::EnumChildWindows(top, &DescendantSearch::Visit, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

// A tree view of another process, read through memory lent in that process.
class RemoteTree {
public:
    RemoteTree(HWND tree, DWORD pid) : tree_(tree) {
        process_ = ::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
        if (process_) memory_ = ::VirtualAllocEx(process_, nullptr, 4096, MEM_COMMIT, PAGE_READWRITE);
    }
    ~RemoteTree() {
        if (memory_) ::VirtualFreeEx(process_, memory_, 0, MEM_RELEASE);
        if (process_) ::CloseHandle(process_);
    }
    RemoteTree(const RemoteTree&) = delete;
    RemoteTree& operator=(const RemoteTree&) = delete;
    int Count() const { return static_cast<int>(::SendMessageW(tree_, TVM_GETCOUNT, 0, 0)); }
    HTREEITEM Next(HTREEITEM item, UINT how) const {
        return reinterpret_cast<HTREEITEM>(::SendMessageW(tree_, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(item)));
    }
    std::wstring Text(HTREEITEM item) const {
        auto* remote = static_cast<char*>(memory_);
        TVITEMW tv{};
        tv.mask = TVIF_TEXT | TVIF_HANDLE;
        tv.hItem = item;
        tv.pszText = reinterpret_cast<wchar_t*>(remote + 1024);
        tv.cchTextMax = 256;
        wchar_t text[256] = {};
        if (!::WriteProcessMemory(process_, remote, &tv, sizeof tv, nullptr) ||
            !::SendMessageW(tree_, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(remote)) ||
            !::ReadProcessMemory(process_, remote + 1024, text, sizeof text - sizeof(wchar_t), nullptr))
            return L"";
        return text;
    }
    // The item of that text anywhere in the tree, or null.
    HTREEITEM Find(const std::wstring& text, HTREEITEM from = TVI_ROOT) const {
        for (HTREEITEM i = Next(from == TVI_ROOT ? nullptr : from, from == TVI_ROOT ? TVGN_ROOT : TVGN_CHILD); i;
             i = Next(i, TVGN_NEXT)) {
            if (Text(i) == text) return i;
            if (HTREEITEM below = Find(text, i)) return below;
        }
        return nullptr;
    }
    RECT Rect(HTREEITEM item) const {
        RECT r{};
        std::memcpy(&r, &item, sizeof item);  // the item goes in, its rectangle comes back
        if (!::WriteProcessMemory(process_, memory_, &r, sizeof r, nullptr) ||
            !::SendMessageW(tree_, TVM_GETITEMRECT, FALSE, reinterpret_cast<LPARAM>(memory_)) ||
            !::ReadProcessMemory(process_, memory_, &r, sizeof r, nullptr))
            return RECT{};
        return r;
    }

private:
    HWND tree_;
    HANDLE process_ = nullptr;
    void* memory_ = nullptr;
};

// A running process of that program file, or null; ended with the handle.
struct RunningProgram {
    HANDLE handle = nullptr;
    explicit RunningProgram(const std::filesystem::path& program) {
        HANDLE snap = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
        PROCESSENTRY32W e{};
        e.dwSize = sizeof e;
        for (BOOL more = ::Process32FirstW(snap, &e); more && !handle; more = ::Process32NextW(snap, &e)) {
            if (_wcsicmp(e.szExeFile, program.filename().c_str()) != 0) continue;
            HANDLE p = ::OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                                     e.th32ProcessID);
            wchar_t path[MAX_PATH] = {};
            DWORD size = MAX_PATH;
            if (p && ::QueryFullProcessImageNameW(p, 0, path, &size) && _wcsicmp(path, program.c_str()) == 0)
                handle = p;
            else if (p)
                ::CloseHandle(p);
        }
        ::CloseHandle(snap);
    }
    ~RunningProgram() {
        if (!handle) return;
        if (::WaitForSingleObject(handle, 0) == WAIT_TIMEOUT) ::TerminateProcess(handle, 9);
        ::CloseHandle(handle);
    }
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;
};

// The per-user settings file of the lobby (setting.ini [Lobby] Yindao).
inline std::filesystem::path SettingIni(std::int64_t userId) {
    wchar_t base[MAX_PATH] = {};
    ::SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, base);
    return std::filesystem::path(base) / "QNTech" / "QNGame" / "Profile" / std::to_string(userId) / "setting.ini";
}

// Whether the new-player guide counts as seen by that user of the machine.
inline void SetGuideSeen(std::int64_t userId, bool seen) {
    const std::filesystem::path ini = SettingIni(userId);
    std::error_code ec;
    std::filesystem::create_directories(ini.parent_path(), ec);
    ::WritePrivateProfileStringW(L"Lobby", L"Yindao", seen ? L"1" : nullptr, ini.wstring().c_str());
}

// The lobby's login window once its controls are usable (the update check
// ended); null past the bound.
inline HWND ReadyLogin(DWORD pid, DWORD boundMs) {
    HWND login = wd::WaitForWindow(pid, {kLoginTitle, L""}, boundMs);
    if (!login) return nullptr;
    if (!wd::WaitUntil([&] { return ::IsWindowEnabled(wd::Control(login, kLoginOk)) != FALSE; }, boundMs))
        return nullptr;
    return login;
}

// Types the account and the password into the login window.
inline void EnterAccount(HWND login, const std::wstring& account, const std::wstring& password) {
    wd::SetText(wd::Control(login, kAccount), account);
    wd::SetText(wd::Control(login, kPassword), password);
}

// The main window's self-information panel shows a nickname that begins
// with `nick` (a guest's name ends in its number); false past the bound.
inline bool ShowsPlayer(DWORD pid, const std::wstring& nick, DWORD boundMs) {
    return wd::WaitUntil([&] {
        HWND main = wd::FindWindowOf(pid, {kMainTitle, L"#32770"});
        HWND n = main ? Descendant(main, kNick) : nullptr;
        return n && wd::SeenText(n).rfind(nick, 0) == 0;
    }, boundMs);
}

// Where a player clicks the zone list's row (0 the first zone); false when
// the row does not come within the bound.
inline bool ZoneRow(HWND zones, int row, POINT* at, DWORD boundMs) {
    if (!wd::WaitUntil([&] { return ::SendMessageW(zones, LB_GETCOUNT, 0, 0) > row; }, boundMs)) return false;
    RECT r{};
    if (::SendMessageW(zones, LB_GETITEMRECT, row, reinterpret_cast<LPARAM>(&r)) == LB_ERR) return false;
    *at = POINT{r.left + 20, r.top + 20};
    return true;
}

// Where the button of the match tree's row with that text lies in the
// tree's client area; false when the row does not come within the bound.
inline bool TreeRowButton(HWND tree, DWORD pid, const std::wstring& rowText, POINT* at, DWORD boundMs) {
    RemoteTree remote(tree, pid);
    HTREEITEM item = nullptr;
    if (!wd::WaitUntil([&] { return (item = remote.Find(rowText)) != nullptr; }, boundMs)) return false;
    const RECT r = remote.Rect(item);
    *at = POINT{r.left + 380, r.top + 15};
    return true;
}

}  // namespace testkit::lobby
