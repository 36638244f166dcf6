/*
 * Starts a program with CreateProcessW after widening the UTF-16 path, command line and folder,
 * and keeps both returned handles and both ids in a ProcessEntry. TerminateAll later ends each
 * entry's process that is still running through its kept handle, then closes both handles.
 */
#include "process_starter.h"

#include "wide.h"

#include <windows.h>

bool WinProcessStarter::Start(const std::u16string& program, const std::u16string& commandLine,
                              const std::u16string& folder, matchdata::ProcessEntry& started, std::uint32_t& error) {
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    ::GetStartupInfoW(&si);
    PROCESS_INFORMATION pi{};
    std::wstring line = Wide(commandLine);  // CreateProcessW may write into it
    const std::wstring exe = Wide(program), dir = Wide(folder);
    if (!::CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(), &si, &pi)) {
        // On failure the system error code goes to error, and started is left untouched.
        error = ::GetLastError();
        return false;
    }
    started.process = pi.hProcess;
    started.thread = pi.hThread;
    started.processId = pi.dwProcessId;
    started.threadId = pi.dwThreadId;
    return true;
}

void WinProcessStarter::TerminateAll(std::vector<matchdata::ProcessEntry>& entries) {
    for (matchdata::ProcessEntry& e : entries) {
        if (e.process) {
            // A zero wait only polls: a process that has already ended is not terminated, but its
            // handle is still closed.
            if (::WaitForSingleObject(e.process, 0) == WAIT_TIMEOUT) ::TerminateProcess(e.process, 0);
            ::CloseHandle(e.process);
        }
        if (e.thread) ::CloseHandle(e.thread);
        // The entry is reset so that its closed handles are not used again.
        e = {};
    }
    entries.clear();
}
