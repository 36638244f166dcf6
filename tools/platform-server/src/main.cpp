// platform-server.exe --scenario FILE
// Plays the platform's servers from a scenario file: prints the addresses it
// listens on, then "ready", then logs every message in and out until it is
// stopped (Ctrl+C, or the console closing).
#include "console_log.h"
#include "platform_server.h"
#include "text/ansi.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cwchar>

namespace {

HANDLE g_stop = nullptr;

BOOL WINAPI OnConsoleEvent(DWORD) {
    SetEvent(g_stop);
    return TRUE;
}

int Usage(const char* why) {
    std::fprintf(stderr, "%s\nusage: platform-server.exe --scenario FILE\n", why);
    return 2;
}

}  // namespace

int main() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv) return Usage("cannot read the command line");
    std::wstring file;
    for (int i = 1; i < argc; ++i) {
        if (std::wcscmp(argv[i], L"--scenario") == 0 && i + 1 < argc && file.empty()) {
            file = argv[++i];
        } else {
            LocalFree(argv);
            return Usage("unknown or repeated argument");
        }
    }
    LocalFree(argv);
    if (file.empty()) return Usage("no scenario given");

    platform::ConsoleLog log;
    const std::filesystem::path path(file);
    scenario::Scenario sc;
    std::vector<std::string> problems;
    platform::PlatformServer server(log);
    if (!platform::LoadScenarioFile(path, &sc, &problems) ||
        !server.Start(std::move(sc), std::filesystem::absolute(path).parent_path(), &problems)) {
        for (const auto& p : problems) std::fprintf(stderr, "%s\n", p.c_str());
        uninit_zorvnet();
        return 2;
    }

    g_stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(&OnConsoleEvent, TRUE);
    for (const auto& line : server.Addresses()) log.Plain(line);
    log.Plain("ready");
    WaitForSingleObject(g_stop, INFINITE);

    log.Line("stopping");
    server.Stop();
    uninit_zorvnet();
    CloseHandle(g_stop);
    return 0;
}
