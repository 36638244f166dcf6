// Keeps the Wine desktop of a test session open until the session's
// wineserver ends. The desktop's process (explorer.exe) ends once no program
// uses the desktop, and the next program that makes a window starts it
// again with that program's standard error: while other programs then keep
// the desktop open, whoever reads that program's output (ctest) waits on
// after the program has ended. Started by the session with no pipes, this
// program is a user of the desktop for the whole session, so the desktop
// process never has a test program's output.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // A message-only window: it joins the desktop and shows nothing.
    HWND window = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    if (!window) return 1;
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) ::DispatchMessageW(&msg);
    return 0;
}
