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

// Takes the first message of that id posted to the window (of this thread)
// within the bound, dispatching nothing: a pump of the whole queue would
// hand the very message looked for to the window, where it is lost.
bool TakePosted(HWND window, UINT message, MSG* taken, DWORD boundMs = 10000);

// Runs drive() on a thread of its own while this (the windows') thread
// dispatches its messages, each one offered to preTranslate first (true:
// taken), as a program's own loop does; returns once drive() has returned.
// Past the bound this thread stops dispatching and waits for the driver.
void DriveWhilePumping(const std::function<void()>& drive, const std::function<bool(MSG&)>& preTranslate,
                       DWORD boundMs = 30000);

// The folder of the running program, without a trailing backslash.
std::wstring ModuleDir();

// Saves what the screen shows of a window as a 32-bit BMP file (for people
// to look at; never compared). False when the file cannot be written.
bool SaveWindowShot(HWND window, const std::wstring& file);

// With the environment variable `variable` naming a folder, saves the
// window there as NAME.bmp; nothing without it.
void SaveShotIfAsked(const char* variable, HWND window, const char* name);

// For other processes' windows, which only the X screen shows whole: with
// the environment variable `variable` naming a folder (as Windows sees it),
// writes "ready-NAME" there and goes on once "go-NAME" appears (or after a
// minute), so that a person can take the screen (import -window root)
// meanwhile. Nothing without it.
void PauseForShot(const char* variable, const char* name);

// Registers, once, a window class of that name with the default window
// procedure and an arrow cursor; the name again, for CreateWindow.
const wchar_t* PlainWindowClass(const wchar_t* name);

}  // namespace testkit
