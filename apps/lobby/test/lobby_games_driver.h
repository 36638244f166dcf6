// What lobby tests drive of the games pane: the scenario of the games pane
// on free loopback ports, the match tree of another process, a running
// game program found by its file.
#pragma once

#include "lobby_install.h"

#include <commctrl.h>
#include <tlhelp32.h>

#include <cstring>

namespace lobbytest {

// matches.ini on free loopback ports.
inline std::string MatchesScenario() {
    std::ifstream f(fs::path("Z:" SCENARIO_DIR).make_preferred() / "matches.ini", std::ios::binary);
    std::string text(std::istreambuf_iterator<char>(f), {});
    for (const char* fixed : {"127.0.0.1:9100", "127.0.0.2:9100", "127.0.0.1:9180"}) {
        const std::string host = std::string(fixed).substr(0, std::string(fixed).find(':'));
        for (std::size_t at = text.find(fixed); at != std::string::npos; at = text.find(fixed, at))
            text.replace(at, std::strlen(fixed), host + ":0");
    }
    return text;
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
    explicit RunningProgram(const fs::path& program) {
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
};

constexpr int kZoneList = 1093, kMatchTree = 1094;

// After login: chooses the zone (its row in the zone list) and presses the
// sign-up button of the tree row with that text; false when the row never
// comes.
inline bool PressTreeSignUp(LobbyInstall& lobby, HWND main, int zoneRow, const std::wstring& rowText) {
    HWND zones = Descendant(main, kZoneList), tree = Descendant(main, kMatchTree);
    if (!zones || !tree) return false;
    if (!wd::WaitUntil([&] { return ::SendMessageW(zones, LB_GETCOUNT, 0, 0) > zoneRow; }, kBound)) return false;
    RECT row{};
    if (::SendMessageW(zones, LB_GETITEMRECT, zoneRow, reinterpret_cast<LPARAM>(&row)) == LB_ERR) return false;
    wd::ClickAt(zones, POINT{row.left + 20, row.top + 20});
    RemoteTree remote(tree, lobby.pid());
    HTREEITEM item = nullptr;
    if (!wd::WaitUntil([&] { return (item = remote.Find(rowText)) != nullptr; }, kBound)) return false;
    const RECT r = remote.Rect(item);
    return wd::ClickAt(tree, POINT{r.left + 380, r.top + 15});
}


}  // namespace lobbytest
