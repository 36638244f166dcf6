/*
 * Ties C++ window objects to system windows and routes their messages. Each object is stored in a
 * window property, and the window procedure is replaced by Router::WndProc. That procedure finds
 * the object, records the current message for the thread and calls its WindowProc, which offers
 * the message to its map and then to the previous procedure. During creation a thread-local CBT
 * hook attaches the waiting object at HCBT_CREATEWND, so the object sees the window's first
 * messages. At WM_NCDESTROY the object is detached, the end of the main window posts quit, and
 * PostNcDestroy runs last.
 */
#include "afx/wnd.h"

#include "afx/app.h"
#include "afx/str.h"

namespace afx {

namespace {

HINSTANCE g_resourceModule = nullptr;
CWnd* g_mainWnd = nullptr;

// Property names carry this module's address, so that two modules (a
// program and a library that also links the framework) never take each
// other's window objects.
const wchar_t* ObjectProp() {
    static const std::wstring name = Format(L"afx.wnd.%p", static_cast<void*>(&g_mainWnd));
    return name.c_str();
}
const wchar_t* PreviousProcProp() {
    static const std::wstring name = Format(L"afx.prev.%p", static_cast<void*>(&g_mainWnd));
    return name.c_str();
}

// Creation: the next window created on this thread gets routed through the
// object waiting here, from its first message on.
thread_local CWnd* t_creating = nullptr;
// Installed by the outermost CreationScope on the thread and removed when the last one closes.
thread_local HHOOK t_hook = nullptr;
thread_local int t_creationDepth = 0;

// The message the innermost handler on this thread is handling (for
// Default); kept per thread, not per object, as a handler may delete its
// window object.
thread_local const MSG* t_current = nullptr;

// The control that sent a parent notice, when the message is one.
HWND NoticeSender(HWND parent, UINT message, WPARAM, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        return reinterpret_cast<HWND>(lParam);
    case WM_NOTIFY:
        // WM_NOTIFY carries the sender in its NMHDR, and a null lParam gives no sender.
        return lParam ? reinterpret_cast<const NMHDR*>(lParam)->hwndFrom : nullptr;
    case WM_DRAWITEM: {
        auto* d = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        // Owner-drawn menus have no control window, so they give no sender.
        return d && d->CtlType != ODT_MENU ? d->hwndItem : nullptr;
    }
    case WM_MEASUREITEM: {
        auto* m = reinterpret_cast<const MEASUREITEMSTRUCT*>(lParam);
        // MEASUREITEMSTRUCT carries no window handle, so the control is found by its id in the
        // parent.
        return m && m->CtlType != ODT_MENU ? ::GetDlgItem(parent, static_cast<int>(m->CtlID)) : nullptr;
    }
    case WM_DELETEITEM: {
        auto* d = reinterpret_cast<const DELETEITEMSTRUCT*>(lParam);
        return d ? d->hwndItem : nullptr;
    }
    case WM_COMPAREITEM: {
        auto* c = reinterpret_cast<const COMPAREITEMSTRUCT*>(lParam);
        return c ? c->hwndItem : nullptr;
    }
    default:
        return nullptr;
    }
}

}  // namespace

// While unset, resources come from the program's own module.
HINSTANCE ResourceModule() { return g_resourceModule ? g_resourceModule : ::GetModuleHandleW(nullptr); }
void SetResourceModule(HINSTANCE module) { g_resourceModule = module; }

CWnd* MainWnd() { return g_mainWnd; }
HWND MainWindow() { return g_mainWnd ? g_mainWnd->Handle() : nullptr; }
void SetMainWnd(CWnd* wnd) { g_mainWnd = wnd; }

// ---- CWindow

std::wstring CWindow::Text() const {
    const int length = ::GetWindowTextLengthW(m_hWnd);
    if (length <= 0) return {};
    // The length is an upper bound: the buffer takes one more for the terminator and is cut to
    // what was copied.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const int copied = ::GetWindowTextW(m_hWnd, text.data(), length + 1);
    text.resize(copied > 0 ? static_cast<size_t>(copied) : 0);
    return text;
}

void CWindow::SetText(std::wstring_view text) const {
    // A view need not end in a null, so it is copied into a string first.
    const std::wstring terminated(text);
    ::SetWindowTextW(m_hWnd, terminated.c_str());
}

void CWindow::MoveTo(int x, int y) const {
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CWindow::Resize(int width, int height) const {
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// A child is centered in its parent's client area, any other window on a visible, non-minimized
// owner, and otherwise on the work area; an area 1000 wide and a window 200 wide give x = 400.
void CWindow::CenterWindow() const {
    HWND around = ::GetWindow(m_hWnd, GW_OWNER);
    RECT area{};
    if ((Style() & WS_CHILD) != 0) {
        ::GetClientRect(::GetParent(m_hWnd), &area);
    } else if (around && ::IsWindowVisible(around) && !::IsIconic(around)) {
        ::GetWindowRect(around, &area);
    } else {
        ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    }
    // For a child both rectangles are in the parent's client coordinates, otherwise both are in
    // screen coordinates.
    const RECT own = RectInParent();
    const int x = area.left + (area.right - area.left - (own.right - own.left)) / 2;
    const int y = area.top + (area.bottom - area.top - (own.bottom - own.top)) / 2;
    // A move makes a skinned window paint itself whole again: none when it is there.
    if (own.left != x || own.top != y) MoveTo(x, y);
}

RECT CWindow::ClientRect() const {
    RECT r{};
    ::GetClientRect(m_hWnd, &r);
    return r;
}

RECT CWindow::WindowRect() const {
    RECT r{};
    ::GetWindowRect(m_hWnd, &r);
    return r;
}

RECT CWindow::RectInParent() const {
    RECT r = WindowRect();
    HWND parent = (Style() & WS_CHILD) ? ::GetParent(m_hWnd) : nullptr;
    // Both corners are mapped in one call by reading the RECT as two POINTs.
    if (parent) ::MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

void CWindow::ModifyStyle(LONG_PTR remove, LONG_PTR add) const {
    ::SetWindowLongPtrW(m_hWnd, GWL_STYLE, (Style() & ~remove) | add);
}

void CWindow::ModifyExStyle(LONG_PTR remove, LONG_PTR add) const {
    ::SetWindowLongPtrW(m_hWnd, GWL_EXSTYLE, (ExStyle() & ~remove) | add);
}

// ---- routing

struct Router {
    static LRESULT CALLBACK WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        CWnd* wnd = CWnd::FromHandle(hwnd);
        if (!wnd) {
            // Unrouted while another procedure still calls ours: pass it on.
            auto previous = reinterpret_cast<WNDPROC>(::GetPropW(hwnd, PreviousProcProp()));
            return previous ? ::CallWindowProcW(previous, hwnd, message, wParam, lParam)
                            : ::DefWindowProcW(hwnd, message, wParam, lParam);
        }
        // Time and point stay zero; Default uses only the window, message and parameters.
        const MSG current{hwnd, message, wParam, lParam, 0, {}};
        const MSG* outer = t_current;
        // The outer message is restored afterwards, so after a nested send Default still works for
        // the outer handler.
        t_current = &current;
        const LRESULT result = wnd->WindowProc(message, wParam, lParam);
        t_current = outer;
        // The object is detached only after the handler of the last message, so that handler still
        // runs routed.
        if (message == WM_NCDESTROY) {
            const bool wasMain = g_mainWnd == wnd;
            wnd->Unhook();
            if (wasMain) {
                g_mainWnd = nullptr;
                ::PostQuitMessage(0);
            }
            // result was saved beforehand, so nothing of wnd is read after this call.
            wnd->PostNcDestroy();  // may delete wnd
        }
        return result;
    }

    static LRESULT CALLBACK CbtProc(int code, WPARAM wParam, LPARAM lParam) {
        // t_creating is cleared at once, so only the first window created inside the scope gets
        // the object, before its WM_NCCREATE.
        if (code == HCBT_CREATEWND && t_creating) {
            CWnd* wnd = t_creating;
            t_creating = nullptr;
            wnd->Hook(reinterpret_cast<HWND>(wParam));
        }
        return ::CallNextHookEx(nullptr, code, wParam, lParam);
    }
};

// Scopes nest: the outer waiting object is saved and restored, and only the outermost one installs
// the hook.
CreationScope::CreationScope(CWnd* wnd) : outer_(t_creating) {
    t_creating = wnd;
    if (t_creationDepth++ == 0) t_hook = ::SetWindowsHookExW(WH_CBT, &Router::CbtProc, nullptr, ::GetCurrentThreadId());
}

CreationScope::~CreationScope() {
    t_creating = outer_;
    if (--t_creationDepth == 0 && t_hook) {
        ::UnhookWindowsHookEx(t_hook);
        t_hook = nullptr;
    }
}

// ---- CWnd

const MessageMap<CWnd> CWnd::messageMap{nullptr, {}};

CWnd::~CWnd() {
    // The window is destroyed only while it still belongs to this object; unhooking first keeps
    // its last messages away from an object being destroyed.
    if (m_hWnd && FromHandle(m_hWnd) == this) {
        HWND hwnd = m_hWnd;
        Unhook();
        ::DestroyWindow(hwnd);
    }
    if (g_mainWnd == this) g_mainWnd = nullptr;
}

CWnd* CWnd::FromHandle(HWND hwnd) {
    return hwnd ? static_cast<CWnd*>(::GetPropW(hwnd, ObjectProp())) : nullptr;
}

bool CWnd::Hook(HWND hwnd) {
    // Refuses a null handle, an object already attached, and a window already held by another
    // object of this module.
    if (!hwnd || m_hWnd || FromHandle(hwnd)) return false;
    // The property is set before the procedure is swapped, so the first message through
    // Router::WndProc finds the object.
    if (!::SetPropW(hwnd, ObjectProp(), this)) return false;
    m_hWnd = hwnd;
    previousProc_ = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Router::WndProc)));
    return true;
}

void CWnd::Unhook() {
    if (!m_hWnd) return;
    const auto ours = reinterpret_cast<LONG_PTR>(&Router::WndProc);
    // The earlier procedure can be put back only while ours is still current; otherwise
    // Router::WndProc stays in the chain and forwards through the property.
    if (::GetWindowLongPtrW(m_hWnd, GWLP_WNDPROC) == ours) {
        ::SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previousProc_));
    } else {
        // Someone subclassed on top of us: keep forwarding to the old procedure.
        ::SetPropW(m_hWnd, PreviousProcProp(), reinterpret_cast<HANDLE>(previousProc_));
    }
    ::RemovePropW(m_hWnd, ObjectProp());
    m_hWnd = nullptr;
    previousProc_ = nullptr;
}

bool CWnd::CreateEx(DWORD exStyle, const wchar_t* className, const wchar_t* title, DWORD style,
                    const RECT& rect, HWND parent, UINT_PTR idOrMenu) {
    if (m_hWnd) return false;
    CreationScope scope(this);
    HWND hwnd = ::CreateWindowExW(exStyle, className, title, style, rect.left, rect.top, rect.right - rect.left,
                                  rect.bottom - rect.top, parent, reinterpret_cast<HMENU>(idOrMenu),
                                  ResourceModule(), nullptr);
    if (hwnd && !m_hWnd) Hook(hwnd);  // created without the hook seeing it
    // Fails when no window was made or the object could not be attached to it.
    return hwnd != nullptr && m_hWnd == hwnd;
}

bool CWnd::SubclassWindow(HWND hwnd) { return Hook(hwnd); }

HWND CWnd::UnsubclassWindow() {
    HWND hwnd = m_hWnd;
    Unhook();
    return hwnd;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    Message m{message, wParam, lParam, false, 0};
    // A parent notice goes first to the sending child's map, marked reflected; only if the child
    // leaves it unhandled do the parent's map and then the previous procedure see it.
    if (HWND sender = NoticeSender(m_hWnd, message, wParam, lParam)) {
        CWnd* child = FromHandle(sender);
        if (child && child != this) {
            Message reflected = m;
            reflected.reflected = true;
            if (child->DispatchToMap(reflected)) return reflected.result;
        }
    }
    if (DispatchToMap(m)) return m.result;
    return DefWindowProc(message, wParam, lParam);
}

bool CWnd::PreTranslateMessage(MSG&) { return false; }

LRESULT CWnd::Default() {
    // Returns 0 when not called from a handler of this window's current message.
    if (!t_current || t_current->hwnd != m_hWnd) return 0;
    return DefWindowProc(t_current->message, t_current->wParam, t_current->lParam);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // previousProc_ is what Hook replaced, so default handling is the window's earlier procedure;
    // DefWindowProcW is used only when there is none.
    return previousProc_ ? ::CallWindowProcW(previousProc_, m_hWnd, message, wParam, lParam)
                         : ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

bool WalkPreTranslate(MSG& msg) {
    // Walks up from the message's window through its parents, and the first framework object whose
    // PreTranslateMessage returns true consumes the message.
    for (HWND hwnd = msg.hwnd; hwnd; hwnd = ::GetParent(hwnd)) {
        if (CWnd* wnd = CWnd::FromHandle(hwnd); wnd && wnd->PreTranslateMessage(msg)) return true;
        if ((::GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CHILD) == 0) break;  // top-level: its owner is not asked
    }
    return false;
}

}  // namespace afx
