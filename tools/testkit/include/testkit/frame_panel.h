// Reading the table frame's match panel from another process, for the end-
// to-end tests and the tour: the panel among the main window's children,
// the chat pane's output, and the rows of the player list (rank, nickname,
// points).
#pragma once

#include "windriver/windriver.h"

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

namespace testkit::frame_panel {

// The panel: the child of the main window that holds the match name (1003).
inline HWND Panel(HWND main) {
    for (HWND child = ::GetWindow(main, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        if (::GetDlgItem(child, 1003)) return child;
    return nullptr;
}

inline std::wstring ChatOutput(HWND panel) {
    HWND pane = wd::Control(panel, 101);
    return pane ? wd::SeenText(wd::Control(pane, 3001)) : L"";
}

inline bool Contains(const std::wstring& text, const std::wstring& part) { return text.find(part) != std::wstring::npos; }

// The player list's rows, read through memory in the frame's process
// (`process` needs VM operation, read and write rights): a list view's
// items live there.
inline std::vector<std::vector<std::wstring>> PlayerRows(HWND panel, HANDLE process) {
    HWND list = wd::Control(panel, 1000);
    std::vector<std::vector<std::wstring>> rows;
    const int n = static_cast<int>(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    constexpr int kChars = 64;
    auto* remote = static_cast<char*>(::VirtualAllocEx(process, nullptr, sizeof(LVITEMW) + kChars * sizeof(wchar_t),
                                                       MEM_COMMIT, PAGE_READWRITE));
    if (!remote) return rows;
    for (int i = 0; i < n; ++i) {
        std::vector<std::wstring> row;
        for (int c = 0; c < 3; ++c) {
            LVITEMW item{};
            item.iSubItem = c;
            item.cchTextMax = kChars;
            item.pszText = reinterpret_cast<wchar_t*>(remote + sizeof(LVITEMW));
            ::WriteProcessMemory(process, remote, &item, sizeof item, nullptr);
            ::SendMessageW(list, LVM_GETITEMTEXTW, i, reinterpret_cast<LPARAM>(remote));
            wchar_t text[kChars] = {};
            ::ReadProcessMemory(process, remote + sizeof(LVITEMW), text, sizeof text - sizeof(wchar_t), nullptr);
            row.push_back(text);
        }
        rows.push_back(row);
    }
    ::VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    return rows;
}

}  // namespace testkit::frame_panel
