// The top-level windows that appear while a test runs, of this process and
// of every process it started (an installer's prompt, a browser's box):
// taken when made, compared on asking. Windows of other programs on the
// same desktop (tests running beside this one) are not looked at.
#pragma once

#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

class WindowCensus {
public:
    WindowCensus() : before_(All()) {}

    // "pid class title" of each such window that was not there at the
    // start, leaving out the test's own.
    std::vector<std::wstring> NewWindows(const std::vector<HWND>& ours = {}) const {
        const std::set<DWORD> family = Family();
        std::vector<std::wstring> found;
        for (HWND w : All()) {
            if (before_.count(w) || std::find(ours.begin(), ours.end(), w) != ours.end()) continue;
            DWORD pid = 0;
            ::GetWindowThreadProcessId(w, &pid);
            if (!family.count(pid)) continue;
            wchar_t cls[128] = L"", title[128] = L"";
            ::GetClassNameW(w, cls, 128);
            ::GetWindowTextW(w, title, 128);
            found.push_back(std::to_wstring(pid) + L" " + cls + L" " + title);
        }
        return found;
    }

private:
    static std::set<HWND> All() {
        std::set<HWND> all;
        ::EnumWindows(
            [](HWND w, LPARAM p) -> BOOL {
                reinterpret_cast<std::set<HWND>*>(p)->insert(w);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&all));
        return all;
    }

    // This process and its descendants.
    static std::set<DWORD> Family() {
        std::map<DWORD, DWORD> parentOf;
        HANDLE snap = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
        if (snap != INVALID_HANDLE_VALUE) {
            PROCESSENTRY32W e{};
            e.dwSize = sizeof e;
            for (BOOL ok = ::Process32FirstW(snap, &e); ok; ok = ::Process32NextW(snap, &e))
                parentOf[e.th32ProcessID] = e.th32ParentProcessID;
            ::CloseHandle(snap);
        }
        std::set<DWORD> family{::GetCurrentProcessId()};
        for (bool grew = true; grew;) {
            grew = false;
            for (const auto& [pid, parent] : parentOf)
                if (family.count(parent) && family.insert(pid).second) grew = true;
        }
        return family;
    }

    std::set<HWND> before_;
};
