/*
 * Waits for the process that started the renewer to end. The parent id comes from a Toolhelp
 * process snapshot, and the parent counts only if it was created no later than this process, so a
 * reused id is ignored. The wait uses the handle when SYNCHRONIZE was granted and otherwise polls
 * the exit code every 100 ms. When the snapshot or both opens fail, it pauses 500 ms instead.
 */
#include "parent_wait.h"

#include <tlhelp32.h>

namespace renewer {
namespace {

constexpr DWORD kPauseMs = 500;
constexpr DWORD kPollMs = 100;

// A FILETIME as one 64-bit count, so two times compare as numbers.
ULONGLONG Ticks(const FILETIME& t) { return (ULONGLONG(t.dwHighDateTime) << 32) | t.dwLowDateTime; }

bool CreationTime(HANDLE process, FILETIME& created) {
    FILETIME exited, kernel, user;
    return GetProcessTimes(process, &created, &exited, &kernel, &user) != FALSE;
}

// The parent's process id; 0 when the snapshot has no entry of ours.
DWORD ParentId(bool& snapshotFailed) {
    snapshotFailed = false;
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        snapshotFailed = true;
        return 0;
    }
    const DWORD self = GetCurrentProcessId();
    DWORD parent = 0;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        if (entry.th32ProcessID == self) {
            parent = entry.th32ParentProcessID;
            break;
        }
    }
    CloseHandle(snapshot);
    return parent;
}

void PollUntilEnded(HANDLE process) {
    DWORD code = 0;
    while (GetExitCodeProcess(process, &code) && code == STILL_ACTIVE) Sleep(kPollMs);
}

}  // namespace

bool CreatedBefore(const FILETIME& parentCreated, const FILETIME& ownCreated) {
    // Equal creation times count as before.
    return Ticks(parentCreated) <= Ticks(ownCreated);
}

void WaitForParentExit() {
    bool snapshotFailed = false;
    const DWORD parent = ParentId(snapshotFailed);
    if (snapshotFailed) {
        Sleep(kPauseMs);
        return;
    }
    // Without an entry of ours there is nothing to wait for.
    if (parent == 0) return;

    bool canWait = true;
    // WaitForSingleObject needs SYNCHRONIZE; the query-only handle of the second try can still be
    // polled with GetExitCodeProcess.
    HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, parent);
    if (!process) {
        canWait = false;
        process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, parent);
    }
    if (!process) {
        Sleep(kPauseMs);
        return;
    }
    FILETIME parentCreated{}, ownCreated{};
    if (!CreationTime(process, parentCreated) || !CreationTime(GetCurrentProcess(), ownCreated) ||
        !CreatedBefore(parentCreated, ownCreated)) {
        // Not the process that started us: its id was reused.
        CloseHandle(process);
        return;
    }
    // A failed wait falls back to polling.
    if (!canWait || WaitForSingleObject(process, INFINITE) == WAIT_FAILED) PollUntilEnded(process);
    CloseHandle(process);
}

}  // namespace renewer
