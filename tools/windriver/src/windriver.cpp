/*
 * The driver's work under the declared calls. Window lookups enumerate the system's top-level
 * windows and filter by process, visibility, class and title. Every wait polls a condition until a
 * bound passes. Posted input (ClickAt, Click, PressKey) goes straight into the target's message
 * queue. Real input (MovePointer, HoverUntil, RealClick, RealKey) first brings the top-level
 * window to the front and waits until the point belongs to it, then goes through SendInput. The
 * skin queries wrap dsTestGetDrawItem and turn its output into plain fields.
 */
#include "windriver/windriver.h"

#include "dskin.h"

#include <algorithm>
#include <vector>

namespace wd {

namespace {

// The pause between checks in WaitUntil, and so in every wait built on it.
constexpr DWORD kPollMs = 10;

// Passed to Visit through EnumWindows' LPARAM; found stays null unless some window matches.
struct Search {
    DWORD processId;
    const WindowMatch* match;
    HWND found;
};

// Names are read into 256 characters; a failed GetClassNameW (0) gives an empty string, which
// never equals a non-empty class filter.
std::wstring ClassOf(HWND window) {
    wchar_t name[256] = {};
    const int length = ::GetClassNameW(window, name, 256);
    return std::wstring(name, length > 0 ? static_cast<size_t>(length) : 0);
}

// Returning FALSE stops the enumeration, so the first match in EnumWindows' order is the one
// found.
BOOL CALLBACK Visit(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<Search*>(param);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    // Other processes' windows and hidden ones are skipped before the class and text are read.
    if (owner != search->processId || !::IsWindowVisible(window)) return TRUE;
    if (!search->match->className.empty() && ClassOf(window) != search->match->className) return TRUE;
    // Text uses time-outs, so a hung window reads as empty and fails any non-empty title.
    if (!search->match->title.empty() && Text(window) != search->match->title) return TRUE;
    search->found = window;
    return FALSE;
}

// Packs x into the low word and y into the high word, as mouse messages carry a client point.
LPARAM PointParam(POINT p) { return MAKELPARAM(p.x, p.y); }

}  // namespace

HWND FindWindowOf(DWORD processId, const WindowMatch& match) {
    Search search{processId, &match, nullptr};
    ::EnumWindows(&Visit, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

bool WaitUntil(const std::function<bool()>& condition, DWORD boundMs) {
    const ULONGLONG start = ::GetTickCount64();
    for (;;) {
        // The condition is checked before the clock, so it runs at least once even with a zero
        // bound.
        if (condition()) return true;
        if (::GetTickCount64() - start >= boundMs) return false;
        ::Sleep(kPollMs);
    }
}

HWND WaitForWindow(DWORD processId, const WindowMatch& match, DWORD boundMs) {
    HWND found = nullptr;
    // found keeps the last lookup's result, which is null when the bound passed first.
    WaitUntil([&] { return (found = FindWindowOf(processId, match)) != nullptr; }, boundMs);
    return found;
}

bool WaitForClose(HWND window, DWORD boundMs) {
    return WaitUntil([&] { return !::IsWindow(window); }, boundMs);
}

// A null parent gives null without calling GetDlgItem.
HWND Control(HWND parent, int id) { return parent ? ::GetDlgItem(parent, id) : nullptr; }

std::wstring Text(HWND window) {
    // Asked with a time-out, so a hung window cannot hang the driver.
    DWORD_PTR length = 0;
    // A window that does not answer within 5 s, or reports no text, gives an empty string.
    if (!::SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length) || length == 0) return {};
    // Caps the buffer at 1 Mi characters whatever length the window reports.
    if (length > 1 << 20) length = 1 << 20;
    // One more slot than the length, since WM_GETTEXT's size counts the terminating null.
    std::vector<wchar_t> buffer(length + 1, L'\0');
    DWORD_PTR copied = 0;
    if (!::SendMessageTimeoutW(window, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()),
                               SMTO_ABORTIFHUNG, 5000, &copied)) {
        return {};
    }
    // The copied count is clamped so the string never takes in the terminator, even if a window
    // reports more than fits.
    return std::wstring(buffer.data(), copied < buffer.size() ? copied : buffer.size() - 1);
}

bool SetText(HWND window, const std::wstring& text) {
    DWORD_PTR result = 0;
    // True only when the message was delivered in time and the window returned non-zero.
    return ::SendMessageTimeoutW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_ABORTIFHUNG, 5000,
                                 &result) != 0 && result != 0;
}

bool IsShown(HWND window) { return window && (::GetWindowLongPtrW(window, GWL_STYLE) & WS_VISIBLE) != 0; }

RECT Place(HWND window) {
    RECT r{};
    ::GetWindowRect(window, &r);
    // Only child windows are mapped into the parent's client coordinates; any other window keeps
    // screen coordinates.
    if (::GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD) {
        ::MapWindowPoints(HWND_DESKTOP, ::GetParent(window), reinterpret_cast<POINT*>(&r), 2);
    }
    return r;
}

SIZE ClientSize(HWND window) {
    RECT r{};
    ::GetClientRect(window, &r);
    return {r.right - r.left, r.bottom - r.top};
}

bool ClickAt(HWND window, POINT client) {
    if (!::IsWindow(window)) return false;
    // The posts stop at the first that fails.
    return ::PostMessageW(window, WM_MOUSEMOVE, 0, PointParam(client)) &&
           ::PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, PointParam(client)) &&
           ::PostMessageW(window, WM_LBUTTONUP, 0, PointParam(client));
}

bool Click(HWND window) {
    const SIZE size = ClientSize(window);
    // A button takes its press in one go (BM_CLICK: down and up with no
    // message between them): with posted down and up, a window of another
    // program shown in between takes the focus and the button's capture,
    // and the click is lost.
    if (_wcsicmp(ClassOf(window).c_str(), L"Button") == 0) {
        return ::PostMessageW(window, WM_MOUSEMOVE, 0, PointParam({size.cx / 2, size.cy / 2})) &&
               ::PostMessageW(window, BM_CLICK, 0, 0);
    }
    return ClickAt(window, {size.cx / 2, size.cy / 2});
}

bool PressKey(HWND window, UINT virtualKey) {
    if (!::IsWindow(window)) return false;
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    HWND target = window;
    // The focus window of the target's GUI thread, when the system reports one, takes the key.
    if (::GetGUIThreadInfo(::GetWindowThreadProcessId(window, nullptr), &info) && info.hwndFocus) target = info.hwndFocus;
    const UINT scan = ::MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC);
    // Repeat count 1 in the low bits, scan code from bit 16.
    const LPARAM down = 1 | (static_cast<LPARAM>(scan) << 16);
    // Bit 30 marks the key as down before and bit 31 as being released, as a real key-up carries.
    const LPARAM up = down | (1LL << 30) | (1LL << 31);
    return ::PostMessageW(target, WM_KEYDOWN, virtualKey, down) && ::PostMessageW(target, WM_KEYUP, virtualKey, up);
}

namespace {

// The screen rectangle of a window's client area.
RECT ClientOnScreen(HWND window) {
    RECT r{};
    ::GetClientRect(window, &r);
    ::MapWindowPoints(window, HWND_DESKTOP, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

bool Contains(const RECT& outer, const RECT& inner) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// Brings the window's top-level window to the front; false when it is not.
bool BringToFront(HWND window) {
    HWND root = ::GetAncestor(window, GA_ROOT);
    if (!root) return false;
    // Tries for up to 2 s: raises the window, asks for the foreground, and judges success only by
    // GetForegroundWindow, since the system may refuse the request.
    return WaitUntil(
        [&] {
            if (::GetForegroundWindow() == root) return true;
            ::SetWindowPos(root, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
            ::SetForegroundWindow(root);
            return ::GetForegroundWindow() == root;
        },
        2000);
}

bool SendInputs(INPUT* inputs, UINT count) {
    return ::SendInput(count, inputs, sizeof(INPUT)) == count;
}

// The pointer to a screen point, in the absolute units of the input queue.
INPUT PointerAt(POINT screen) {
    const int width = ::GetSystemMetrics(SM_CXSCREEN), height = ::GetSystemMetrics(SM_CYSCREEN);
    INPUT in{};
    in.type = INPUT_MOUSE;
    // Rounded up, so the system's scaling back lands on the very pixel.
    in.mi.dx = static_cast<LONG>((static_cast<LONGLONG>(screen.x) * 65536 + width - 1) / width);
    in.mi.dy = static_cast<LONG>((static_cast<LONGLONG>(screen.y) * 65536 + height - 1) / height);
    in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    return in;
}

// The screen point of a client point once nothing of another top-level
// window covers it there; false otherwise.
bool ReachablePoint(HWND window, POINT client, POINT* screen) {
    if (!::IsWindow(window) || !BringToFront(window)) return false;
    POINT p = client;
    ::ClientToScreen(window, &p);
    HWND root = ::GetAncestor(window, GA_ROOT);
    // Passes once the window at that screen point has the same root, so a point over one of the
    // window's own controls passes and one under another program's window does not.
    if (!WaitUntil([&] { return ::GetAncestor(::WindowFromPoint(p), GA_ROOT) == root; }, 2000)) return false;
    *screen = p;
    return true;
}

}  // namespace

bool IsSeen(HWND window) {
    // IsWindowVisible is false when any ancestor is hidden; a minimised top-level window also
    // counts as not seen.
    if (!window || !::IsWindowVisible(window) || ::IsIconic(::GetAncestor(window, GA_ROOT))) return false;
    RECT own{};
    ::GetWindowRect(window, &own);
    if (own.right <= own.left || own.bottom <= own.top) return false;
    // Each ancestor below the desktop must hold the whole window rectangle in its client area, so
    // a control partly scrolled out is not seen.
    for (HWND up = ::GetAncestor(window, GA_PARENT); up && up != ::GetDesktopWindow();
         up = ::GetAncestor(up, GA_PARENT)) {
        if (!Contains(ClientOnScreen(up), own)) return false;
    }
    // The screen here is the rectangle from (0,0) to SM_CXSCREEN by SM_CYSCREEN.
    const RECT screen{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    return Contains(screen, own);
}

std::wstring SeenText(HWND window) { return IsSeen(window) ? Text(window) : std::wstring(); }

bool ShowsText(HWND window, const std::wstring& text) { return IsSeen(window) && Text(window) == text; }

bool MovePointer(HWND window, POINT client) {
    POINT screen{};
    if (!ReachablePoint(window, client, &screen)) return false;
    INPUT move = PointerAt(screen);
    return SendInputs(&move, 1);
}

bool HoverUntil(HWND window, POINT client, const std::function<bool()>& shown, DWORD boundMs, const Waiter& wait) {
    constexpr DWORD kTremorMs = 300;
    const ULONGLONG start = ::GetTickCount64();
    // tremor alternates 0, 1, 0, …, so every other move lands one pixel to the right.
    for (LONG tremor = 0;; tremor ^= 1) {
        if (!MovePointer(window, {client.x + tremor, client.y})) return false;
        const ULONGLONG spent = ::GetTickCount64() - start;
        // Each slice is at most 300 ms and shrinks to what is left of the bound; it is 0 once the
        // bound is spent, where WaitUntil still checks once.
        const DWORD slice = spent >= boundMs ? 0 : static_cast<DWORD>(std::min<ULONGLONG>(kTremorMs, boundMs - spent));
        // The caller's waiter, when given, takes the place of WaitUntil for each slice.
        if (wait ? wait(shown, slice) : WaitUntil(shown, slice)) return true;
        if (::GetTickCount64() - start >= boundMs) return false;
    }
}

bool ParkPointer() {
    INPUT move = PointerAt({::GetSystemMetrics(SM_CXSCREEN) - 1, ::GetSystemMetrics(SM_CYSCREEN) - 1});
    return SendInputs(&move, 1);
}

bool RealClick(HWND window, POINT client) {
    POINT screen{};
    if (!ReachablePoint(window, client, &screen)) return false;
    // Three absolute moves to the same point, the second adding the press and the third the
    // release, all sent in one SendInput call; false unless all three are queued.
    INPUT inputs[3] = {PointerAt(screen), PointerAt(screen), PointerAt(screen)};
    inputs[1].mi.dwFlags |= MOUSEEVENTF_LEFTDOWN;
    inputs[2].mi.dwFlags |= MOUSEEVENTF_LEFTUP;
    return SendInputs(inputs, 3);
}

bool RealClick(HWND window) {
    const SIZE size = ClientSize(window);
    return RealClick(window, {size.cx / 2, size.cy / 2});
}

bool RealKey(HWND window, UINT virtualKey) {
    // No point check here: the key goes to whatever has the focus once the window is in front.
    if (!::IsWindow(window) || !BringToFront(window)) return false;
    INPUT keys[2]{};
    for (INPUT& key : keys) {
        key.type = INPUT_KEYBOARD;
        key.ki.wVk = static_cast<WORD>(virtualKey);
        key.ki.wScan = static_cast<WORD>(::MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC));
    }
    // The first input is the press (no flags), the second the release.
    keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
    return SendInputs(keys, 2);
}

SkinLook SkinOf(HWND window) {
    dsTestDrawItem out{};
    SkinLook look;
    // Row DS_WINDOW_ROW with an empty name asks about the window itself; when the kit does not
    // know it, the other fields keep their defaults.
    look.known = dsTestGetDrawItem(window, DS_WINDOW_ROW, 0, L"", 0, &out) != 0;
    if (!look.known) return look;
    look.skinned = out.skinned != 0;
    look.kind = out.kind;
    look.item = out.item;
    return look;
}

namespace {
DrawItem ToDrawItem(int windowKnown, const dsTestDrawItem& out) {
    DrawItem item;
    // When the kit does not know the window, every field keeps its default, whatever out holds.
    if (!windowKnown) return item;
    item.known = out.known != 0;
    item.visible = out.visible != 0;
    item.value = out.value;
    item.style = out.style;
    return item;
}
}  // namespace

DrawItem NamedDrawItem(HWND window, const std::wstring& name, INT_PTR row, int column) {
    dsTestDrawItem out{};
    const int known = dsTestGetDrawItem(window, row, column, name.c_str(), 0, &out);
    return ToDrawItem(known, out);
}

DrawItem NumberedDrawItem(HWND window, int number, INT_PTR row, int column) {
    dsTestDrawItem out{};
    // A null name makes the kit look the item up by its number.
    const int known = dsTestGetDrawItem(window, row, column, nullptr, number, &out);
    return ToDrawItem(known, out);
}

}  // namespace wd
