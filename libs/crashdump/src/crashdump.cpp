/*
 * Writes a minidump of the running process into a file and prints the result. Write opens the file
 * and asks dbghelp for a MiniDumpNormal dump with the current thread's exception record. It packs
 * the step that failed into an Outcome, and Report turns that Outcome into one of three lines.
 */
#include "crashdump/crashdump.h"

#include <cstdio>

namespace crashdump {

Outcome Write(const wchar_t* path, EXCEPTION_POINTERS* pointers, MINIDUMP_USER_STREAM_INFORMATION* streams) {
    const HANDLE file = ::CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {false, ::GetLastError()};
    MINIDUMP_EXCEPTION_INFORMATION exception{};
    // The exception is recorded for the calling thread, so Write is meant to run on the thread
    // that failed.
    exception.ThreadId = ::GetCurrentThreadId();
    exception.ExceptionPointers = pointers;
    exception.ClientPointers = FALSE;
    // Symbols are not needed for the dump; loading them (under Wine: parsing
    // every module's debug information) takes minutes.
    ::SymSetOptions(::SymGetOptions() | SYMOPT_DEFERRED_LOADS);
    // MiniDumpNormal: threads, stacks, modules; never the whole memory.
    const bool written = ::MiniDumpWriteDump(::GetCurrentProcess(), ::GetCurrentProcessId(), file, MiniDumpNormal,
                                             pointers ? &exception : nullptr, streams, nullptr);
    const DWORD error = written ? 0 : ::GetLastError();
    // A failed write with no last error still gets a nonzero code, ERROR_GEN_FAILURE, so an error
    // of 0 means written.
    const Outcome outcome{true, written || error != 0 ? error : DWORD(ERROR_GEN_FAILURE)};
    ::CloseHandle(file);
    return outcome;
}

void Report(const wchar_t* name, const Outcome& outcome) {
    if (!outcome.created)
        std::printf("Create File %ls Failed %lu\n", name, outcome.error);
    else if (outcome.error == 0)
        std::printf("Create Dump File Success!\n");
    else
        std::printf("MiniDumpWriteDump Failed: %lu\n", outcome.error);
    // The line is flushed at once so it is not lost if the process ends right after.
    std::fflush(stdout);
}

}  // namespace crashdump
