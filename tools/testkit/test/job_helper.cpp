// "job_helper PIDFILE": starts a copy of itself that waits for ever, writes
// that copy's process id to PIDFILE and waits for ever too.
// "job_helper": waits for ever.
#include <windows.h>

#include <cstdio>
#include <string>

int wmain(int argc, wchar_t** argv) {
    if (argc > 1) {
        wchar_t self[MAX_PATH];
        ::GetModuleFileNameW(nullptr, self, MAX_PATH);
        std::wstring line = L"\"" + std::wstring(self) + L"\"";
        STARTUPINFOW si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        if (!::CreateProcessW(self, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return 1;
        FILE* out = _wfopen(argv[1], L"w");
        if (!out) return 2;
        std::fprintf(out, "%lu", pi.dwProcessId);
        std::fclose(out);
    }
    ::Sleep(INFINITE);
    return 0;
}
