// Types an account into a running lobby's login window and logs in, for
// screenshots of the logged-in lobby (not a test, not installed).
//   lobby_login_driver ACCOUNT PASSWORD     (guest when ACCOUNT is "-")
#include "windriver/windriver.h"

#include <windows.h>
#include <shellapi.h>

int wmain() {
    int argc = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    if (!argv || argc != 3) return 2;
    HWND login = nullptr;
    wd::WaitUntil([&] {
        login = ::FindWindowW(L"#32770", L"登录");
        return login && ::IsWindowVisible(login) && ::IsWindowEnabled(wd::Control(login, IDOK));
    }, 30000);
    if (!login) return 1;
    if (std::wstring(argv[1]) == L"-") {
        wd::Click(wd::Control(login, 1116));
    } else {
        wd::SetText(wd::Control(login, 1084), argv[1]);
        wd::SetText(wd::Control(login, 1002), argv[2]);
        wd::Click(wd::Control(login, IDOK));
    }
    ::LocalFree(argv);
    return wd::WaitUntil([&] { return !::IsWindowVisible(login); }, 30000) ? 0 : 1;
}
