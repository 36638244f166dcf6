// A stand-in for the wish program in the link's tests: its hidden main window
// "GranterMainWnd" takes WM_COPYDATA records and appends each code as a line
// to "<its name>.codes.txt" beside itself; it ends on the lobby's exit
// record (code 4) or after a minute.
#include <windows.h>

#include <string>

namespace {

constexpr UINT_PTR kLifeTimer = 1;
constexpr UINT kLifeMs = 60000;
constexpr ULONG_PTR kLobbyExit = 4;

std::wstring g_codes;

LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COPYDATA) {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        const std::string line = std::to_string(data->dwData) + "\r\n";
        HANDLE file = ::CreateFileW(g_codes.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            DWORD written = 0;
            ::WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
            ::CloseHandle(file);
        }
        if (data->dwData == kLobbyExit) ::PostQuitMessage(0);
        return TRUE;
    }
    if (message == WM_TIMER && wParam == kLifeTimer) ::PostQuitMessage(0);
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    wchar_t path[MAX_PATH] = {};
    const DWORD n = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return 1;
    g_codes = path;
    g_codes = g_codes.substr(0, g_codes.rfind(L'.')) + L".codes.txt";
    WNDCLASSW wc{};
    wc.lpfnWndProc = &Proc;
    wc.hInstance = instance;
    wc.lpszClassName = L"WishWindowStub";
    ::RegisterClassW(&wc);
    HWND window = ::CreateWindowExW(0, wc.lpszClassName, L"GranterMainWnd", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                    instance, nullptr);
    if (!window) return 1;
    ::SetTimer(window, kLifeTimer, kLifeMs, nullptr);
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) ::DispatchMessageW(&msg);
    return 0;
}
