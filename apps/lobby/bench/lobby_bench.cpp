// scripts/bench lobby: the lobby's start (to the login window shown, and
// usable after the speed test and update check) beside a minimal dialog
// program built and started the same way, login OK to the main window
// shown, and the working set of the logged-in lobby. Runs alternate; the
// medians are printed.
//   lobby_bench.exe [runs]
#include "lobby_install.h"

#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

using namespace lobbytest;

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds since from, as a fraction, on the steady clock.
double Ms(Clock::time_point from) {
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

// Polls done about once a millisecond until it holds. It returns false once boundMs (30 s by
// default) pass, so a window that never comes ends the wait, not the program.
template <class F>
bool Spin(F done, DWORD boundMs = 30000) {
    const auto start = Clock::now();
    while (!done()) {
        if (Ms(start) > boundMs) return false;
        ::Sleep(1);
    }
    return true;
}

// Takes a copy, so sorting leaves the caller's list as it was. For an even count it returns the
// upper middle value, e.g. {4, 1, 3, 2} gives 3; an empty list gives 0.
double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Start of the minimal program to its window shown.
double MinimalStart(const fs::path& folder) {
    const std::wstring exe = (folder / "bench_minimal_dialog.exe").wstring();
    std::wstring command = L"\"" + exe + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // Timing starts before CreateProcessW, so process creation counts toward the start time.
    const auto start = Clock::now();
    if (!::CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.wstring().c_str(),
                          &si, &pi))
        return -1;
    const bool shown = Spin([&] { return wd::FindWindowOf(pi.dwProcessId, {L"最小对话框", L""}) != nullptr; });
    const double ms = Ms(start);
    ::TerminateProcess(pi.hProcess, 0);
    ::WaitForSingleObject(pi.hProcess, 10000);
    ::CloseHandle(pi.hProcess);
    ::CloseHandle(pi.hThread);
    // -1 marks a start that failed or a window not seen within Spin's bound.
    return shown ? ms : -1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    // A missing argument gives five runs. _wtoi gives 0 for text it cannot read, so such text,
    // like any value below 1, becomes one run.
    const int runs = argc > 1 ? std::max(1, _wtoi(argv[1])) : 5;
    const fs::path bin = fs::current_path();
    std::vector<double> minimal, shown, usable, loggedIn, workingSet;
    for (int i = 0; i < runs; ++i) {
        minimal.push_back(MinimalStart(bin));

        // A fresh install each run; if it cannot be set up, its problems are printed and the
        // program exits with 1.
        LobbyInstall lobby;
        if (!lobby.started()) {
            std::fprintf(stderr, "%s", lobby.problems().c_str());
            return 1;
        }
        const auto start = Clock::now();
        lobby.Start();
        HWND login = nullptr;
        // Keeps the login window's handle as it polls, so the steps below can reach its controls.
        Spin([&] { return (login = wd::FindWindowOf(lobby.pid(), {kLoginTitle, L""})) != nullptr; });
        shown.push_back(Ms(start));
        // Usable is timed from the same start as shown, so it includes the time to show the
        // window.
        Spin([&] { return ::IsWindowEnabled(wd::Control(login, kLoginOk)) != FALSE; });
        usable.push_back(Ms(start));

        wd::SetText(wd::Control(login, kAccount), L"test");
        wd::SetText(wd::Control(login, kPassword), L"test123");
        const auto click = Clock::now();
        wd::Click(wd::Control(login, kLoginOk));
        // The main window counts as shown only once its nickname control, searched among its
        // descendants, is visible.
        Spin([&] {
            HWND main = wd::FindWindowOf(lobby.pid(), {kMainTitle, L"#32770"});
            HWND nick = main ? Descendant(main, kNick) : nullptr;
            return nick && ::IsWindowVisible(nick);
        });
        loggedIn.push_back(Ms(click));
        ::Sleep(500);  // the wallet and the first clock ticks have arrived
        PROCESS_MEMORY_COUNTERS memory{};
        // The working set is read in bytes and kept in MiB. A process that cannot be opened or
        // queried adds no sample, so this list can be shorter than the others.
        HANDLE process = ::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, lobby.pid());
        if (process && ::GetProcessMemoryInfo(process, &memory, sizeof memory))
            workingSet.push_back(memory.WorkingSetSize / 1024.0 / 1024.0);
        if (process) ::CloseHandle(process);
    }
    // The minimal program's median is the ratio's divisor; a reference of 0 or -1 prints ratio 0
    // instead of dividing.
    const double reference = Median(minimal);
    std::printf("runs: %d (medians)\n", runs);
    std::printf("minimal dialog program, start to window shown: %8.1f ms\n", reference);
    std::printf("lobby, start to login window shown:            %8.1f ms  ratio %.2f (goal <= 3)\n", Median(shown),
                reference > 0 ? Median(shown) / reference : 0);
    std::printf("lobby, start to login usable (speed test, update check): %8.1f ms\n", Median(usable));
    std::printf("lobby, login OK to main window shown:          %8.1f ms  (goal <= 300)\n", Median(loggedIn));
    std::printf("lobby, working set logged in:                  %8.1f MiB\n", Median(workingSet));
    return 0;
}
