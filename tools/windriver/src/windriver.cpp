#include "windriver/windriver.h"

#include "dskin.h"

#include <vector>

namespace wd {

namespace {

constexpr DWORD kPollMs = 10;

struct Search {
    DWORD processId;
    const WindowMatch* match;
    HWND found;
};

std::wstring ClassOf(HWND window) {
    wchar_t name[256] = {};
    const int length = ::GetClassNameW(window, name, 256);
    return std::wstring(name, length > 0 ? static_cast<size_t>(length) : 0);
}

BOOL CALLBACK Visit(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<Search*>(param);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    if (owner != search->processId || !::IsWindowVisible(window)) return TRUE;
    if (!search->match->className.empty() && ClassOf(window) != search->match->className) return TRUE;
    if (!search->match->title.empty() && Text(window) != search->match->title) return TRUE;
    search->found = window;
    return FALSE;
}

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
        if (condition()) return true;
        if (::GetTickCount64() - start >= boundMs) return false;
        ::Sleep(kPollMs);
    }
}

HWND WaitForWindow(DWORD processId, const WindowMatch& match, DWORD boundMs) {
    HWND found = nullptr;
    WaitUntil([&] { return (found = FindWindowOf(processId, match)) != nullptr; }, boundMs);
    return found;
}

bool WaitForClose(HWND window, DWORD boundMs) {
    return WaitUntil([&] { return !::IsWindow(window); }, boundMs);
}

HWND Control(HWND parent, int id) { return parent ? ::GetDlgItem(parent, id) : nullptr; }

std::wstring Text(HWND window) {
    // Asked with a time-out, so a hung window cannot hang the driver.
    DWORD_PTR length = 0;
    if (!::SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length) || length == 0) return {};
    if (length > 1 << 20) length = 1 << 20;
    std::vector<wchar_t> buffer(length + 1, L'\0');
    DWORD_PTR copied = 0;
    if (!::SendMessageTimeoutW(window, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()),
                               SMTO_ABORTIFHUNG, 5000, &copied)) {
        return {};
    }
    return std::wstring(buffer.data(), copied < buffer.size() ? copied : buffer.size() - 1);
}

bool SetText(HWND window, const std::wstring& text) {
    DWORD_PTR result = 0;
    return ::SendMessageTimeoutW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_ABORTIFHUNG, 5000,
                                 &result) != 0 && result != 0;
}

bool IsShown(HWND window) { return window && (::GetWindowLongPtrW(window, GWL_STYLE) & WS_VISIBLE) != 0; }

RECT Place(HWND window) {
    RECT r{};
    ::GetWindowRect(window, &r);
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
    if (::GetGUIThreadInfo(::GetWindowThreadProcessId(window, nullptr), &info) && info.hwndFocus) target = info.hwndFocus;
    const UINT scan = ::MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC);
    const LPARAM down = 1 | (static_cast<LPARAM>(scan) << 16);
    const LPARAM up = down | (1LL << 30) | (1LL << 31);
    return ::PostMessageW(target, WM_KEYDOWN, virtualKey, down) && ::PostMessageW(target, WM_KEYUP, virtualKey, up);
}

SkinLook SkinOf(HWND window) {
    dsTestDrawItem out{};
    SkinLook look;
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
    const int known = dsTestGetDrawItem(window, row, column, nullptr, number, &out);
    return ToDrawItem(known, out);
}

}  // namespace wd
