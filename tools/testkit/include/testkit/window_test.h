// What window tests share: waiting on a condition while this thread's
// messages run, the program's folder, and plain window classes.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace testkit {

// Dispatches this thread's messages until done() holds; false when it did
// not within the bound (a guard against hangs, not a measurement).
bool PumpUntil(const std::function<bool()>& done, DWORD boundMs = 10000);

// Dispatches what is queued for this thread now.
void PumpPending();

// The folder of the running program, without a trailing backslash.
std::wstring ModuleDir();

// Registers, once, a window class of that name with the default window
// procedure and an arrow cursor; the name again, for CreateWindow.
const wchar_t* PlainWindowClass(const wchar_t* name);

}  // namespace testkit
