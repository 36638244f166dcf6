// What the lobby's wish tests share: a window that keeps the WM_COPYDATA
// records it is sent.
#pragma once

#include "testkit/window_test.h"
#include "wishlink/link_records.h"
#include "wishlink/wish_window.h"

#include <windows.h>

#include <string>
#include <vector>

namespace wishtest {

// One received WM_COPYDATA: its code from dwData, the sending window from wParam, and a copy of
// its bytes.
struct Record {
    std::uint32_t code;
    HWND sender;
    wishlink::Bytes payload;
};

// A top-level window of this thread standing in for one side of the link.
class RecordingWindow {
public:
    // The class is registered once per process; the object's address is passed as the creation
    // parameter, so the object has to outlive its window.
    explicit RecordingWindow(const wchar_t* title = L"GranterMainWnd") {
        static const wchar_t* cls = [] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = &Proc;
            wc.hInstance = ::GetModuleHandleW(nullptr);
            wc.lpszClassName = L"WishRecordingWindow";
            ::RegisterClassW(&wc);
            return L"WishRecordingWindow";
        }();
        hwnd = ::CreateWindowExW(0, cls, title, WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, this);
    }
    ~RecordingWindow() {
        if (hwnd) ::DestroyWindow(hwnd);
    }
    std::vector<std::uint32_t> Codes() const {
        std::vector<std::uint32_t> codes;
        for (const Record& r : records) codes.push_back(r.code);
        return codes;
    }
    HWND hwnd = nullptr;
    std::vector<Record> records;

private:
    static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
        // WM_NCCREATE carries the creation parameter; messages that come before it find no object
        // and only get default handling.
        if (m == WM_NCCREATE)
            ::SetWindowLongPtrW(h, GWLP_USERDATA, LONG_PTR(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams));
        auto* self = reinterpret_cast<RecordingWindow*>(::GetWindowLongPtrW(h, GWLP_USERDATA));
        if (m == WM_COPYDATA && self) {
            const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(l);
            Record r{std::uint32_t(cds->dwData), reinterpret_cast<HWND>(w), {}};
            // The payload stays empty when CopyDataBytes yields nothing.
            if (const auto bytes = ::CopyDataBytes(*cds)) r.payload.assign(bytes->begin(), bytes->end());
            self->records.push_back(std::move(r));
            // TRUE answers the sender that the record was taken.
            return TRUE;
        }
        return ::DefWindowProcW(h, m, w, l);
    }
};

using testkit::ModuleDir;
using testkit::PumpUntil;

}  // namespace wishtest
