// What the lobby asks of the system outside its windows: folders, the
// restart wait and the updater run, leftover files, the crash-dump filter,
// the network-alive test, shell opening.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

// The program's folder, without a trailing "\".
const std::wstring& GetModuleDir();
const std::wstring& GetSkinMainDir();

// Creates every missing level of a folder; false when it cannot exist.
bool MakeFolders(const std::wstring& folder);

// Deletes the updater's leftover files (name ending ".del" and one
// character) below the folder, each only beside the file it stands for, and
// puts the file the updater's record says it set aside back where its place
// is empty.
void DeleteLeftoverFiles(const std::wstring& folder);

// Waits for the process that started this one, when it was created before
// this one (a reused process id is never waited for).
void WaitForParentExit();

// Runs the updater elevated on the staged files and waits for it; false
// (after a message) when it could not run or failed.
bool RunRenewerElevated(const std::wstring& programDir, const std::wstring& stagingDir);

// Prepares what a crash dump needs and installs CrashDumpFilter as the
// process's unhandled-exception filter.
void InstallCrashDumpFilter();
// Writes a dump (threads, stacks, modules: no heap) named after the local
// time beside the log, then lets the process end.
LONG WINAPI CrashDumpFilter(EXCEPTION_POINTERS* pointers);

// Waits 50 ms, then the system's network-alive test.
bool IsNetworkAliveDelayed();

// Opens an http or https address with the shell; anything else is refused
// and logged. True when it was handed over.
bool OpenWebAddress(const std::wstring& url);

// Today's date less 18 years, as (year - 18) * 10000 + month * 100 + day.
int CutoffToday();

// Brings a window of another instance to the front.
void BringToFront(HWND window);
