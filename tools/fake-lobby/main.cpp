// fake-lobby.exe PORT ACCOUNT PASSWORD [STEP...]
// Logs in to the platform server's lobby line at 127.0.0.1:PORT, starts
// Granter.exe beside this program, docks it, sends the handshake and the
// wallet, then runs the steps: show-award (code 10), query-award (16),
// click-icon (a click on the floating wish icon), wait-MS. Keeps running until its window is closed.
#include "fake_lobby.h"
#include "wishlink/launch_marker.h"

#include <shellapi.h>

#include <cstdio>
#include <string>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    int argc = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    if (argc < 4) return 2;
    FakeLobby lobby;
    const std::u16string account(argv[2], argv[2] + wcslen(argv[2]));
    const std::u16string password(argv[3], argv[3] + wcslen(argv[3]));
    if (!lobby.LobbyLogin(std::uint16_t(_wtoi(argv[1])), account, password)) return 3;
    wchar_t self[MAX_PATH];
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring exe = self;
    exe = exe.substr(0, exe.find_last_of(L"\\/")) + L"\\Granter.exe";
    if (!lobby.Launch(exe, WISH_LAUNCH_MARKER) || !lobby.Dock() || !lobby.SendHandshake()) return 4;
    lobby.RequestWallet();
    for (int i = 4; i < argc; ++i) {
        const std::wstring step = argv[i];
        if (step == L"show-award") lobby.SendArgs(wishlink::WISH_CD_SHOW_AWARD);
        else if (step == L"query-award") lobby.SendArgs(wishlink::WISH_CD_QUERY_AWARD);
        else if (step == L"click-icon") lobby.ClickWishWindow(111, 111);
        else if (step.rfind(L"wait-", 0) == 0) lobby.WaitFor([] { return false; }, DWORD(_wtoi(step.c_str() + 5)));
    }
    ::LocalFree(argv);
    lobby.WaitFor([&] { return lobby.Window() == nullptr; }, INFINITE);
    return 0;
}
