// The window test driver: finds windows and controls of a process, gives
// them input as a person would (text, clicks, keys), waits for windows to
// come and go, and reads what the skin kit shows on them.
//
// Call it from a thread that owns none of the windows it drives (the test's
// own driver thread, or another process): input is posted, and the windows'
// thread handles it in its message loop. Every wait has a bound.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace wd {

// What a top-level window must have; an empty field matches anything.
struct WindowMatch {
    std::wstring title;
    std::wstring className;
};

// The first visible top-level window of the process that matches, or null.
HWND FindWindowOf(DWORD processId, const WindowMatch& match);
// Polls until such a window appears; null when the bound passes first.
HWND WaitForWindow(DWORD processId, const WindowMatch& match, DWORD boundMs = 10000);
// Polls until the window is destroyed; false when the bound passes first.
bool WaitForClose(HWND window, DWORD boundMs = 10000);
// Polls until the condition holds; false when the bound passes first.
bool WaitUntil(const std::function<bool()>& condition, DWORD boundMs = 10000);

// A child control by its id, or null.
HWND Control(HWND parent, int id);
std::wstring Text(HWND window);
bool SetText(HWND window, const std::wstring& text);
// Whether the window's own visible style is set (its parent's is not looked at).
bool IsShown(HWND window);
// The window's rectangle in its parent's client coordinates (screen for top-level windows).
RECT Place(HWND window);
// The client size of a window.
SIZE ClientSize(HWND window);

// Whether a player can see the window: it and every window above it are
// visible, its top-level window is not minimised, its rectangle is not empty
// and lies wholly inside the client area of each window above it and on the
// screen, so no ancestor cuts it. Overlap by sibling controls or other
// top-level windows is not looked at. The text counts only then: a hidden
// control shows nothing.
bool IsSeen(HWND window);
// The window's text when it is seen, else empty.
std::wstring SeenText(HWND window);
// Whether the window is seen and shows exactly this text.
bool ShowsText(HWND window, const std::wstring& text);

// Real input through the system's input queue, as a player's own: the
// pointer moves to a point of the window's client area and the window under
// it there gets the move or the click (a control that lets the mouse through
// passes it to its parent, as for a person). The window's top-level window
// is brought to the front first; false when another window still covers
// the point or the input cannot be sent. Use it for hover, and for clicks
// and keys whose road (hit tests, dialog keys, focus) is what is tested.
bool MovePointer(HWND window, POINT client);
// A wait of the caller's own (one that pumps a window of the test, say).
using Waiter = std::function<bool(const std::function<bool()>&, DWORD)>;
// The pointer to the point, held there as a hand holds it, until what the
// hover shows is shown: while it is not, the pointer trembles by a pixel
// every few hundred milliseconds, so the window hears a move again. One
// synthetic move is not always heard: under Wine the X server's echo of the
// driver's previous move can arrive after it and take its place in the
// window's queue, and a window may act only from the second move it sees.
// False when the move cannot be made or nothing shows within the bound.
bool HoverUntil(HWND window, POINT client, const std::function<bool()>& shown, DWORD boundMs = 5000,
                const Waiter& wait = nullptr);
// The pointer to the screen's bottom right corner, where no window of a test
// lies, so that nothing starts in a hover state an earlier test left.
bool ParkPointer();
bool RealClick(HWND window, POINT client);
bool RealClick(HWND window);
// A key pressed and released for the window's top-level window once it is in
// front (the keyboard focus of its thread gets it, as a player's key).
bool RealKey(HWND window, UINT virtualKey);

// A left click at the centre of the window (a button takes it as one
// press), or at a point of its client area.
bool Click(HWND window);
bool ClickAt(HWND window, POINT client);
// A key press and release (a virtual-key code) for the window that has the
// keyboard focus in the window's thread, else for the window itself.
bool PressKey(HWND window, UINT virtualKey);

// What the skin kit draws a window as (windows of this process only).
struct SkinLook {
    bool known = false;   // the kit knows the window
    bool skinned = false;
    int kind = 0;
    std::wstring item;
};
SkinLook SkinOf(HWND window);

// A draw item of a window (row -1) or of one cell of a skinned list.
struct DrawItem {
    bool known = false;   // set at run time or defined by the skin
    bool visible = false;
    std::wstring value;
    std::wstring style;   // the cell's row style
};
DrawItem NamedDrawItem(HWND window, const std::wstring& name, INT_PTR row = -1, int column = 0);
DrawItem NumberedDrawItem(HWND window, int number, INT_PTR row = -1, int column = 0);

}  // namespace wd
