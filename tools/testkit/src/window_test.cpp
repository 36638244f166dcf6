/*
 * Pumps this thread's messages in bounded loops, takes one posted message without dispatching, or
 * pumps while a driver thread works; also gives the program's folder, BMP shots of windows, a
 * pause gated by an environment variable, and a plain window class registered once.
 */
#include "testkit/window_test.h"

#include <fstream>
#include <thread>

namespace testkit {

bool PumpUntil(const std::function<bool()>& done, DWORD boundMs) {
    const ULONGLONG start = ::GetTickCount64();
    while (!done()) {
        // The bound is checked only between pumps, so a handler that runs long can overrun it.
        if (::GetTickCount64() - start > boundMs) return false;
        PumpPending();
        // Wakes at once on new input; the time-out only rechecks conditions
        // that no message announces.
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    return true;
}

void PumpPending() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

bool TakePosted(HWND window, UINT message, MSG* taken, DWORD boundMs) {
    const ULONGLONG start = ::GetTickCount64();
    // Filtering on window and message id leaves every other message queued and undispatched.
    while (!::PeekMessageW(taken, window, message, message, PM_REMOVE)) {
        if (::GetTickCount64() - start >= boundMs) return false;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_POSTMESSAGE);
    }
    return true;
}

void DriveWhilePumping(const std::function<void()>& drive, const std::function<bool(MSG&)>& preTranslate,
                       DWORD boundMs) {
    // One loop takes every message: a second pump beside it (PumpUntil's)
    // would dispatch some without their pre-translation.
    const auto pump = [&] {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (preTranslate(msg)) continue;
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    };
    HANDLE done = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // drive and done are captured by reference; the join below keeps both alive while the thread
    // runs.
    std::thread driver([&] {
        drive();
        ::SetEvent(done);
    });
    while (::MsgWaitForMultipleObjects(1, &done, FALSE, boundMs, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) pump();
    // The loop ends once done is set or once boundMs pass with no input, since each wait starts
    // its own bound; join then waits for drive() however long it takes.
    driver.join();
    ::CloseHandle(done);
    // A last pump takes what was posted after the loop stopped.
    pump();
}

std::wstring ModuleDir() {
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring dir(path);
    // Cuts at the last backslash; a path without one comes back whole.
    return dir.substr(0, dir.find_last_of(L'\\'));
}

bool SaveWindowShot(HWND window, const std::wstring& file) {
    RECT r{};
    if (!::GetWindowRect(window, &r) || r.right <= r.left || r.bottom <= r.top) return false;
    const int w = r.right - r.left, h = r.bottom - r.top;
    HDC screen = ::GetDC(nullptr);
    HDC mem = ::CreateCompatibleDC(screen);
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof bmi.bmiHeader;
    bmi.bmiHeader.biWidth = w;
    // A positive height makes the DIB bottom-up, the row order a BMP file stores.
    bmi.bmiHeader.biHeight = h;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP dib = ::CreateDIBSection(screen, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool saved = false;
    if (dib) {
        HGDIOBJ old = ::SelectObject(mem, dib);
        ::BitBlt(mem, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
        ::SelectObject(mem, old);
        BITMAPFILEHEADER head{};
        head.bfType = 0x4D42;
        head.bfOffBits = sizeof head + sizeof bmi.bmiHeader;
        // 32-bit rows need no padding, so the pixels take w*h*4 bytes: a 100x50 window gives 20000
        // bytes after the 54-byte head.
        head.bfSize = head.bfOffBits + static_cast<DWORD>(w * h * 4);
        std::ofstream out(file.c_str(), std::ios::binary);
        out.write(reinterpret_cast<const char*>(&head), sizeof head);
        out.write(reinterpret_cast<const char*>(&bmi.bmiHeader), sizeof bmi.bmiHeader);
        out.write(static_cast<const char*>(bits), static_cast<std::streamsize>(w) * h * 4);
        // good() after the writes reads false for a file that did not open or a write that failed.
        saved = out.good();
        ::DeleteObject(dib);
    }
    ::DeleteDC(mem);
    ::ReleaseDC(nullptr, screen);
    return saved;
}

void SaveShotIfAsked(const char* variable, HWND window, const char* name) {
    wchar_t folder[MAX_PATH] = {};
    const std::wstring wide(variable, variable + std::char_traits<char>::length(variable));
    // A zero return means the variable is unset, and nothing is saved.
    if (!::GetEnvironmentVariableW(wide.c_str(), folder, MAX_PATH)) return;
    SaveWindowShot(window, std::wstring(folder) + L"\\" + std::wstring(name, name + std::char_traits<char>::length(name)) + L".bmp");
}

void PauseForShot(const char* variable, const char* name) {
    wchar_t folder[MAX_PATH] = {};
    const std::wstring wide(variable, variable + std::char_traits<char>::length(variable));
    if (!::GetEnvironmentVariableW(wide.c_str(), folder, MAX_PATH)) return;
    const std::wstring stem(name, name + std::char_traits<char>::length(name));
    // A one-byte marker file; the temporary stream closes at the end of the statement.
    std::ofstream((std::wstring(folder) + L"\\ready-" + stem).c_str()).put('1');
    const std::wstring go = std::wstring(folder) + L"\\go-" + stem;
    // Polls every 100 ms for the go file, giving up after 60 s.
    const ULONGLONG end = ::GetTickCount64() + 60000;
    while (::GetFileAttributesW(go.c_str()) == INVALID_FILE_ATTRIBUTES && ::GetTickCount64() < end) ::Sleep(100);
}

const wchar_t* PlainWindowClass(const wchar_t* name) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    // A class already registered under this name in the module is reused with its settings as they
    // are.
    if (!::GetClassInfoExW(::GetModuleHandleW(nullptr), name, &wc)) {
        wc = WNDCLASSEXW{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = ::DefWindowProcW;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = name;
        ::RegisterClassExW(&wc);
    }
    return name;
}

}  // namespace testkit
