/*
 * Runs a program from a command line in a given folder; the destructor kills it if it is still
 * running and closes both handles, and ExitCode waits a bounded time for its code.
 */
#include "testkit/child_process.h"

namespace testkit {

ChildProcess::ChildProcess(std::wstring commandLine, const std::wstring& dir) {
    STARTUPINFOW si{};
    si.cb = sizeof si;
    // CreateProcessW may write into its command line, hence the buffer of the by-value copy.
    started_ = ::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(), &si,
                                &info_) != FALSE;
}

ChildProcess::~ChildProcess() {
    if (!started_) return;
    if (::WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT) ::TerminateProcess(info_.hProcess, 99);
    ::CloseHandle(info_.hThread);
    ::CloseHandle(info_.hProcess);
}

DWORD ChildProcess::ExitCode(DWORD boundMs) const {
    // STILL_ACTIVE comes back when the start failed or the process did not end within boundMs.
    DWORD code = STILL_ACTIVE;
    if (started_ && ::WaitForSingleObject(info_.hProcess, boundMs) == WAIT_OBJECT_0)
        ::GetExitCodeProcess(info_.hProcess, &code);
    return code;
}

}  // namespace testkit
