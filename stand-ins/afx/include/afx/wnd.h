// Windows: CWindow, a copyable handle with the everyday calls; CWnd, a window
// object that owns the routing of its messages through a message map.
//
// A message map is a table beside the class, one line per message, command
// or notification, each naming its handler. Handlers have one signature per
// kind of line:
//   Message, Reflected          LRESULT OnX(WPARAM, LPARAM)
//   Command, CommandRange,
//   Control, ReflectedCommand   void OnX(UINT id)
//   Notify, NotifyRange,
//   ReflectedNotify             LRESULT OnX(NMHDR& header)
//   Timer                       void OnX(UINT_PTR timerId)
//   CopyData                    LRESULT OnX(HWND sender, const COPYDATASTRUCT&)
// A message no line takes goes to the base class's map, then to the window's
// default processing. Notices a control sends its parent (commands,
// notifications, owner drawing, colours, scrolling) are first offered to the
// control's own map as reflected messages when the control is a CWnd of this
// module. All of it runs on the window's thread.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace afx {

// Module-wide settings of the framework (each module has its own copy).
HINSTANCE ResourceModule();
void SetResourceModule(HINSTANCE module);

class CWnd;
CWnd* MainWnd();
HWND MainWindow();  // the main window's handle, or null
void SetMainWnd(CWnd* wnd);

// A window handle and the calls programs make on any window. Not an owner:
// copying or dropping it does nothing to the window.
class CWindow {
public:
    CWindow(HWND hwnd = nullptr) : m_hWnd(hwnd) {}

    HWND Handle() const { return m_hWnd; }
    operator HWND() const { return m_hWnd; }
    bool IsWindow() const { return m_hWnd && ::IsWindow(m_hWnd); }

    int Id() const { return ::GetDlgCtrlID(m_hWnd); }
    CWindow Parent() const { return ::GetParent(m_hWnd); }
    CWindow Item(int id) const { return ::GetDlgItem(m_hWnd, id); }

    std::wstring Text() const;
    void SetText(std::wstring_view text) const;

    bool IsVisible() const { return ::IsWindowVisible(m_hWnd) != FALSE; }
    void Show(bool show) const { ::ShowWindow(m_hWnd, show ? SW_SHOW : SW_HIDE); }
    void ShowWindow(int command) const { ::ShowWindow(m_hWnd, command); }
    bool IsEnabled() const { return ::IsWindowEnabled(m_hWnd) != FALSE; }
    void Enable(bool enable) const { ::EnableWindow(m_hWnd, enable); }

    // Places in the parent's client coordinates (screen for top-level windows).
    void Move(int x, int y, int width, int height, bool repaint = true) const {
        ::MoveWindow(m_hWnd, x, y, width, height, repaint);
    }
    void MoveTo(int x, int y) const;
    void Resize(int width, int height) const;
    void SetPos(HWND after, int x, int y, int width, int height, UINT flags) const {
        ::SetWindowPos(m_hWnd, after, x, y, width, height, flags);
    }
    void CenterWindow() const;
    RECT ClientRect() const;
    RECT WindowRect() const;   // screen coordinates
    RECT RectInParent() const; // the window's rectangle in its parent's client coordinates

    void Invalidate(bool erase = true) const { ::InvalidateRect(m_hWnd, nullptr, erase); }
    void InvalidateRect(const RECT& r, bool erase = true) const { ::InvalidateRect(m_hWnd, &r, erase); }
    void Update() const { ::UpdateWindow(m_hWnd); }

    LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
        return ::SendMessageW(m_hWnd, message, wParam, lParam);
    }
    bool Post(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
        return ::PostMessageW(m_hWnd, message, wParam, lParam) != FALSE;
    }

    UINT_PTR SetTimer(UINT_PTR id, UINT milliseconds) const { return ::SetTimer(m_hWnd, id, milliseconds, nullptr); }
    bool KillTimer(UINT_PTR id) const { return ::KillTimer(m_hWnd, id) != FALSE; }

    LONG_PTR Style() const { return ::GetWindowLongPtrW(m_hWnd, GWL_STYLE); }
    LONG_PTR ExStyle() const { return ::GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE); }
    void ModifyStyle(LONG_PTR remove, LONG_PTR add) const;
    void ModifyExStyle(LONG_PTR remove, LONG_PTR add) const;

    void SetFont(HFONT font, bool redraw = true) const { Send(WM_SETFONT, reinterpret_cast<WPARAM>(font), redraw); }
    HFONT Font() const { return reinterpret_cast<HFONT>(Send(WM_GETFONT)); }
    void SetIcon(HICON icon, bool big) const { Send(WM_SETICON, big ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon)); }
    void SetFocus() const { ::SetFocus(m_hWnd); }
    bool Destroy() const { return ::DestroyWindow(m_hWnd) != FALSE; }

    HWND m_hWnd;
};

// One message as a map sees it.
struct Message {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool reflected;   // a notice from this control to its parent, offered back to the control
    LRESULT result;   // set by the handler that takes it
};

class MessageMapBase {
public:
    // True when a line of this map (or of a base map) took the message.
    virtual bool Dispatch(CWnd& wnd, Message& m) const = 0;

protected:
    ~MessageMapBase() = default;
};

namespace detail {
enum class Line { Message, Reflected, Command, Control, ReflectedCommand, Notify, ReflectedNotify, Timer, CopyData };
// Code of a WM_COMMAND: 0 for menus, accelerators and button clicks.
inline UINT CommandCode(WPARAM wParam, LPARAM lParam) { return lParam == 0 ? 0 : HIWORD(wParam); }
}  // namespace detail

template <class T>
class MessageMap final : public MessageMapBase {
public:
    using MessageHandler = LRESULT (T::*)(WPARAM, LPARAM);
    using CommandHandler = void (T::*)(UINT);
    using NotifyHandler = LRESULT (T::*)(NMHDR&);
    using TimerHandler = void (T::*)(UINT_PTR);
    using CopyDataHandler = LRESULT (T::*)(HWND, const COPYDATASTRUCT&);

    // On 32-bit Windows UINT_PTR is UINT, so handler kinds are told apart by
    // their place in the variant, not by their type.
    using Handler = std::variant<MessageHandler, CommandHandler, NotifyHandler, TimerHandler, CopyDataHandler>;
    static constexpr size_t kMessage = 0, kCommand = 1, kNotify = 2, kTimer = 3, kCopyData = 4;

    struct Entry {
        detail::Line line;
        UINT message;    // window message (Message, Reflected)
        UINT code;       // notification code (Control, ReflectedCommand, Notify, ReflectedNotify)
        UINT_PTR first;  // id range (Command, Control, Notify, Timer)
        UINT_PTR last;
        Handler handler;
    };

    MessageMap(const MessageMapBase* base, std::vector<Entry> entries)
        : base_(base), entries_(std::move(entries)) {}

    // The lines of a map.
    static Entry On(UINT message, MessageHandler h) { return Line(detail::Line::Message, message, 0, 0, 0, Of<kMessage>(h)); }
    static Entry Reflected(UINT message, MessageHandler h) {
        return Line(detail::Line::Reflected, message, 0, 0, 0, Of<kMessage>(h));
    }
    // A click of button id, a menu item or an accelerator.
    static Entry Command(UINT id, CommandHandler h) { return CommandRange(id, id, h); }
    static Entry CommandRange(UINT first, UINT last, CommandHandler h) {
        return Line(detail::Line::Command, WM_COMMAND, 0, first, last, Of<kCommand>(h));
    }
    // A control notification sent with WM_COMMAND (LBN_SELCHANGE, EN_CHANGE, ...).
    static Entry Control(UINT code, UINT id, CommandHandler h) {
        return Line(detail::Line::Control, WM_COMMAND, code, id, id, Of<kCommand>(h));
    }
    static Entry ReflectedCommand(UINT code, CommandHandler h) {
        return Line(detail::Line::ReflectedCommand, WM_COMMAND, code, 0, 0, Of<kCommand>(h));
    }
    static Entry Notify(UINT code, UINT id, NotifyHandler h) { return NotifyRange(code, id, id, h); }
    static Entry NotifyRange(UINT code, UINT first, UINT last, NotifyHandler h) {
        return Line(detail::Line::Notify, WM_NOTIFY, code, first, last, Of<kNotify>(h));
    }
    static Entry ReflectedNotify(UINT code, NotifyHandler h) {
        return Line(detail::Line::ReflectedNotify, WM_NOTIFY, code, 0, 0, Of<kNotify>(h));
    }
    static Entry Timer(UINT_PTR id, TimerHandler h) { return Line(detail::Line::Timer, WM_TIMER, 0, id, id, Of<kTimer>(h)); }
    static Entry CopyData(CopyDataHandler h) { return Line(detail::Line::CopyData, WM_COPYDATA, 0, 0, 0, Of<kCopyData>(h)); }

    bool Dispatch(CWnd& wnd, Message& m) const override {
        T& self = static_cast<T&>(wnd);
        for (const Entry& e : entries_) {
            if (Take(self, e, m)) return true;
        }
        return base_ && base_->Dispatch(wnd, m);
    }

private:
    template <size_t Kind, class H>
    static Handler Of(H h) { return Handler(std::in_place_index<Kind>, h); }
    static Entry Line(detail::Line line, UINT message, UINT code, UINT_PTR first, UINT_PTR last, Handler h) {
        return Entry{line, message, code, first, last, std::move(h)};
    }

    static bool Take(T& self, const Entry& e, Message& m) {
        using detail::Line;
        if (e.message != m.message) return false;
        const bool forReflection = e.line == Line::Reflected || e.line == Line::ReflectedCommand || e.line == Line::ReflectedNotify;
        if (forReflection != m.reflected) return false;
        switch (e.line) {
        case Line::Message:
        case Line::Reflected:
            m.result = (self.*std::get<kMessage>(e.handler))(m.wParam, m.lParam);
            return true;
        case Line::Command:
        case Line::Control: {
            const UINT id = LOWORD(m.wParam);
            const UINT code = detail::CommandCode(m.wParam, m.lParam);
            if (id < e.first || id > e.last || code != e.code) return false;
            (self.*std::get<kCommand>(e.handler))(id);
            m.result = 0;
            return true;
        }
        case Line::ReflectedCommand:
            if (HIWORD(m.wParam) != e.code) return false;
            (self.*std::get<kCommand>(e.handler))(LOWORD(m.wParam));
            m.result = 0;
            return true;
        case Line::Notify:
        case Line::ReflectedNotify: {
            auto* header = reinterpret_cast<NMHDR*>(m.lParam);
            if (!header || header->code != e.code) return false;
            if (e.line == Line::Notify && (header->idFrom < e.first || header->idFrom > e.last)) return false;
            m.result = (self.*std::get<kNotify>(e.handler))(*header);
            return true;
        }
        case Line::Timer:
            if (m.wParam < e.first || m.wParam > e.last) return false;
            (self.*std::get<kTimer>(e.handler))(m.wParam);
            m.result = 0;
            return true;
        case Line::CopyData: {
            auto* data = reinterpret_cast<const COPYDATASTRUCT*>(m.lParam);
            if (!data) return false;
            m.result = (self.*std::get<kCopyData>(e.handler))(reinterpret_cast<HWND>(m.wParam), *data);
            return true;
        }
        }
        return false;
    }

    const MessageMapBase* base_;
    std::vector<Entry> entries_;
};

// A window whose messages this module routes: created by it (CreateEx, a
// dialog) or subclassed. The object must outlive its window or be destroyed
// first; its destructor unhooks and destroys a window still attached.
class CWnd : public CWindow {
public:
    CWnd() = default;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;
    virtual ~CWnd();

    // The object routing this window's messages, or null.
    static CWnd* FromHandle(HWND hwnd);

    // A new window of a registered class, routed from its first message on.
    bool CreateEx(DWORD exStyle, const wchar_t* className, const wchar_t* title, DWORD style,
                  const RECT& rect, HWND parent, UINT_PTR idOrMenu);
    // Routes an existing window (a control of a dialog) through this object.
    bool SubclassWindow(HWND hwnd);
    bool SubclassDlgItem(int id, HWND parent) { return SubclassWindow(::GetDlgItem(parent, id)); }
    // Gives the window back its own procedure; returns it.
    HWND UnsubclassWindow();

    // Routing: offers the message to the map, else to the default processing.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // A queued message for this window or one of its children, before it is
    // dispatched; true when it was handled here.
    virtual bool PreTranslateMessage(MSG& msg);
    // Called after the window is gone (WM_NCDESTROY); objects that own
    // themselves delete themselves here.
    virtual void PostNcDestroy() {}

    // The default processing of the message being handled, or of another.
    LRESULT Default();
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);

    virtual const MessageMapBase& GetMessageMap() const { return messageMap; }
    static const MessageMap<CWnd> messageMap;

protected:
    // True when a map line took it (with m.result set).
    bool DispatchToMap(Message& m) { return GetMessageMap().Dispatch(*this, m); }

private:
    friend struct Router;
    bool Hook(HWND hwnd);
    void Unhook();

    WNDPROC previousProc_ = nullptr;
};

// While it lives, the next window created on this thread (by CreateWindowEx
// or a dialog function) is routed through wnd from its first message on.
class CreationScope {
public:
    explicit CreationScope(CWnd* wnd);
    ~CreationScope();
    CreationScope(const CreationScope&) = delete;
    CreationScope& operator=(const CreationScope&) = delete;

private:
    CWnd* outer_;
};

// Asks the windows from msg.hwnd up to its top-level window, innermost first,
// to pre-translate a queued message; true when one handled it.
bool WalkPreTranslate(MSG& msg);

}  // namespace afx
