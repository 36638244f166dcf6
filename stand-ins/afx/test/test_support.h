// Helpers of the framework's window tests.
#pragma once

#include "testkit/window_test.h"

#include <windows.h>
#include <commctrl.h>

namespace afx_test {

using testkit::PumpUntil;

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
inline const wchar_t* TestWindowClass() { return testkit::PlainWindowClass(L"AfxTestWindow"); }

}  // namespace afx_test
