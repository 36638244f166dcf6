// A program a test starts; one still running when the test lets it go is
// ended with exit code 99.
#pragma once

#include <windows.h>

#include <string>

namespace testkit {

class ChildProcess {
public:
    // Starts the command line (program path first) in the folder.
    ChildProcess(std::wstring commandLine, const std::wstring& dir);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return started_; }
    DWORD Pid() const { return info_.dwProcessId; }
    HANDLE Process() const { return info_.hProcess; }
    // The exit code once the program has ended; STILL_ACTIVE past the bound.
    DWORD ExitCode(DWORD boundMs) const;

private:
    PROCESS_INFORMATION info_{};
    bool started_ = false;
};

}  // namespace testkit
