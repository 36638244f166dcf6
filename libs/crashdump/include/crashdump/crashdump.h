// The crash dump of a process: its threads with their registers and stacks
// and the loaded modules. No heap and no data sections, so what a program
// keeps there (a session token, a password's cipher text) never reaches a
// file that players send in.
#pragma once

#include <windows.h>
#include <dbghelp.h>

#include <string>

namespace crashdump {

struct Outcome {
    bool created = false;  // the file could be created
    DWORD error = 0;       // 0: written; else the system error of the failed step
};

// Writes the dump of this process to `path` (replacing a file of that name)
// with the failing thread's exception pointers (may be null) and optional
// user streams. Safe on a crashing thread: no heap allocation of its own.
Outcome Write(const wchar_t* path, EXCEPTION_POINTERS* pointers,
              MINIDUMP_USER_STREAM_INFORMATION* streams = nullptr);

// The crash filters' report on standard output: "Create File <name> Failed
// <error>", "Create Dump File Success!" or "MiniDumpWriteDump Failed: <error>".
void Report(const wchar_t* name, const Outcome& outcome);

}  // namespace crashdump
