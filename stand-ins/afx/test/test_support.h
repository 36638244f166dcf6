// Helpers of the framework's window tests.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <functional>

namespace afx_test {

// Dispatches this thread's messages until done() holds; false when it did
// not within the bound (a guard against hangs, not a measurement).
inline bool PumpUntil(const std::function<bool()>& done, DWORD boundMs = 10000) {
    const ULONGLONG start = ::GetTickCount64();
    while (!done()) {
        if (::GetTickCount64() - start > boundMs) return false;
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    return true;
}

// The system controls the test dialogs use, registered once.
inline void LoadControls() {
    static const bool loaded = [] {
        INITCOMMONCONTROLSEX init{sizeof(init), ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
        ::InitCommonControlsEx(&init);
        return ::LoadLibraryW(L"riched20.dll") != nullptr;
    }();
    (void)loaded;
}

// A plain window class for test windows.
inline const wchar_t* TestWindowClass() {
    static const wchar_t* name = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = ::DefWindowProcW;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = L"AfxTestWindow";
        ::RegisterClassExW(&wc);
        return L"AfxTestWindow";
    }();
    return name;
}

}  // namespace afx_test
