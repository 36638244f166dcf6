/*
 * Makes a dialog appear as a shaped, alpha-blended picture. The dialog is clipped to the picture's
 * opaque pixels and kept almost transparent so it still takes the mouse and keyboard. A layered
 * companion popup, owned by the dialog and placed over it, shows the composed image: the picture,
 * OnRender's drawing, snapshots of the visible child windows and a drawn caret. The dialog and its
 * children are subclassed through one shared table, so paint, colour and capture messages redraw
 * the companion after their original procedure runs. On first show, a worker thread raises the
 * companion's alpha step by step, and close, cancel, destroy and destruction all tear the
 * companion and the worker down.
 */
#include "img_dialog.h"

#include <objidl.h>
#include <gdiplus.h>

#include <algorithm>
#include <map>


namespace {

constexpr BYTE kDialogAlpha = 5;  // nearly invisible, still taking the mouse
// Starting from an alpha of 0, the steps go 30, 60 and so on up to 240, and the next step is
// capped at 255, so nine steps about 20 ms apart plus render time.
constexpr int kFadeStep = 30;
constexpr DWORD kFadeStepMs = 20;
// Each paint sent by the worker waits at most one second, so a busy UI thread only delays the
// fade.
constexpr UINT kFadeSendMs = 1000;
constexpr int kCaretHeight = 13;

// previous is the procedure the window had before, called first for every message; owner is the
// dialog whose companion is redrawn.
struct Subclassed {
    WNDPROC previous;
    CImgDialogBase* owner;
};

// Every subclassed window of every image dialog; UI thread only.
std::map<HWND, Subclassed>& Table() {
    static std::map<HWND, Subclassed> table;
    return table;
}

// Paints, the colour queries that controls send while painting (WM_CTLCOLORMSGBOX through
// WM_CTLCOLORSTATIC) and capture changes can alter what a window shows, so these trigger Render.
bool RendersAfter(UINT message) {
    return message == WM_PAINT || (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) ||
           message == WM_CAPTURECHANGED;
}

// The class name is compared without regard to case; a name longer than 15 characters is cut short
// and cannot equal "Edit".
bool IsEdit(HWND window) {
    wchar_t name[16] = {};
    ::GetClassNameW(window, name, 16);
    return ::lstrcmpiW(name, L"Edit") == 0;
}

// The window's rectangle relative to the top-left corner of `origin`'s window.
RECT RelativeRect(HWND window, HWND origin) {
    // Both rectangles are in screen coordinates, so offsetting gives dialog-relative ones: a child
    // at screen (110, 220) in a dialog at (100, 200) becomes (10, 20).
    RECT r{}, o{};
    ::GetWindowRect(window, &r);
    ::GetWindowRect(origin, &o);
    ::OffsetRect(&r, -o.left, -o.top);
    return r;
}

}  // namespace

using Map = afx::MessageMap<CImgDialogBase>;
const Map CImgDialogBase::messageMap{&afx::CDialog::messageMap, {
    Map::On(WM_WINDOWPOSCHANGED, &CImgDialogBase::OnWindowPosChanged),
    Map::On(WM_SHOWWINDOW, &CImgDialogBase::OnShowWindow),
    Map::On(WM_ERASEBKGND, &CImgDialogBase::OnEraseBkgnd),
    Map::On(WM_ACTIVATE, &CImgDialogBase::OnActivate),
    Map::On(WM_CLOSE, &CImgDialogBase::OnClose),
    Map::On(WM_DESTROY, &CImgDialogBase::OnDestroyWindow),
}};

// The class name comes from the tick count in hex. If the picture fails to load, picture_ stays
// empty, and PictureShape and Render then do nothing.
CImgDialogBase::CImgDialogBase(UINT templateId, const std::wstring& picture)
    : CWishBaseDialog(templateId), className_(afx::Format(L"FakeWnd%X", ::GetTickCount())) {
    auto bitmap = std::make_unique<Gdiplus::Bitmap>(picture.c_str());
    if (bitmap->GetLastStatus() == Gdiplus::Ok) {
        width_ = int(bitmap->GetWidth());
        height_ = int(bitmap->GetHeight());
        picture_ = std::move(bitmap);
    }
}

CImgDialogBase::~CImgDialogBase() {
    StopFade();
    DestroyCompanion();
    // Entries of this dialog are dropped so that SubclassProc cannot reach a destroyed owner
    // through a window that outlives it.
    std::erase_if(Table(), [this](const auto& e) { return e.second.owner == this; });
}

BOOL CImgDialogBase::OnInitDialog() {
    CWishBaseDialog::OnInitDialog();
    // The window is sized to the picture without moving or reordering it.
    if (width_ > 0 && height_ > 0) SetPos(nullptr, 0, 0, width_, height_, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The window takes the picture's shape: its clear parts let the mouse through.
    if (HRGN shape = PictureShape()) ::SetWindowRgn(m_hWnd, shape, TRUE);
    CreateCompanion();
    // The companion is created first so it exists before the dialog turns layered and nearly
    // invisible.
    ModifyExStyle(0, WS_EX_LAYERED);
    ::SetLayeredWindowAttributes(m_hWnd, 0, kDialogAlpha, LWA_ALPHA);
    // EnumChildWindows also visits nested descendants, so every control below the dialog is
    // subclassed.
    Subclass(m_hWnd);
    ::EnumChildWindows(m_hWnd, &SubclassChild, reinterpret_cast<LPARAM>(this));
    return TRUE;
}

// Scans the picture row by row and ORs each run of pixels with nonzero alpha in as a rectangle one
// pixel high: a row with alphas 0, 0, 255, 255, 0 at y adds (2, y, 4, y + 1). A fully clear
// picture gives an empty region.
HRGN CImgDialogBase::PictureShape() const {
    if (!picture_) return nullptr;
    Gdiplus::Rect all(0, 0, width_, height_);
    Gdiplus::BitmapData data{};
    // Locking as 32bpp ARGB puts the alpha in the top byte of each pixel, whatever the file's
    // format.
    if (picture_->LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data) != Gdiplus::Ok) return nullptr;
    HRGN shape = ::CreateRectRgn(0, 0, 0, 0);
    for (int y = 0; y < height_; ++y) {
        // Stride is the byte length of a row, so rows are stepped in bytes before being read as
        // pixels.
        const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const BYTE*>(data.Scan0) + y * data.Stride);
        for (int x = 0; x < width_;) {
            while (x < width_ && (row[x] >> 24) == 0) ++x;
            const int start = x;
            while (x < width_ && (row[x] >> 24) != 0) ++x;
            if (x > start) {
                HRGN run = ::CreateRectRgn(start, y, x, y + 1);
                ::CombineRgn(shape, shape, run, RGN_OR);
                ::DeleteObject(run);
            }
        }
    }
    picture_->UnlockBits(&data);
    return shape;
}

void CImgDialogBase::Subclass(HWND window) {
    // Subclassing twice would record SubclassProc as its own previous procedure and loop forever.
    if (Table().count(window)) return;
    const auto previous = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SubclassProc)));
    Table()[window] = {previous, this};
}

BOOL CALLBACK CImgDialogBase::SubclassChild(HWND window, LPARAM self) {
    reinterpret_cast<CImgDialogBase*>(self)->Subclass(window);
    return TRUE;
}

LRESULT CALLBACK CImgDialogBase::SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const auto it = Table().find(window);
    // A window no longer in the table only gets default handling.
    if (it == Table().end()) return ::DefWindowProcW(window, message, wParam, lParam);
    // The entry is copied because erasing it below would leave a reference dangling.
    const Subclassed entry = it->second;
    // The original procedure runs first, so Render captures what it has just drawn.
    const LRESULT result = ::CallWindowProcW(entry.previous, window, message, wParam, lParam);
    // WM_NCDESTROY is a window's last message; when the dialog itself goes, the entries of all its
    // children are dropped too.
    if (message == WM_NCDESTROY) {
        Table().erase(window);
        if (window == entry.owner->m_hWnd)
            std::erase_if(Table(), [&](const auto& e) { return e.second.owner == entry.owner; });
    } else if (RendersAfter(message)) {
        entry.owner->Render();
    }
    return result;
}

void CImgDialogBase::CreateCompanion() {
    DestroyCompanion();
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_HREDRAW | CS_VREDRAW;
    // The companion has no behaviour of its own; its content arrives only through
    // UpdateLayeredWindow.
    wc.lpfnWndProc = &::DefWindowProcW;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = className_.c_str();
    ::RegisterClassExW(&wc);
    const RECT r = WindowRect();
    // Layered and transparent, it lets the mouse through to the dialog beneath, and it never takes
    // activation.
    companion_ = ::CreateWindowExW(WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW,
                                   className_.c_str(), L"", WS_POPUP, r.left, r.top, r.right - r.left,
                                   r.bottom - r.top, m_hWnd, nullptr, wc.hInstance, nullptr);
    // It shows only while the dialog does, and never takes the activation.
    if (companion_ && IsVisible()) ::ShowWindow(companion_, SW_SHOWNA);
}

void CImgDialogBase::DestroyCompanion() {
    if (!companion_) return;
    ::DestroyWindow(companion_);
    companion_ = nullptr;
    ::UnregisterClassW(className_.c_str(), ::GetModuleHandleW(nullptr));
}

void CImgDialogBase::PlaceCompanion() {
    if (!companion_) return;
    const RECT r = WindowRect();
    ::SetWindowPos(companion_, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
}

void CImgDialogBase::Render() {
    // The guard stops reentry: printing the children sends them messages that pass through
    // SubclassProc and would call Render again.
    if (rendering_ || !companion_ || !picture_) return;
    rendering_ = true;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width_;
    // A negative height makes the section top-down, so its rows are in the order GDI+ writes them.
    info.bmiHeader.biHeight = -height_;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    void* bits = nullptr;
    HBITMAP dib = ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (dib && bits) {
        // Cleared to fully transparent, so pixels the picture leaves clear stay clear.
        std::fill_n(static_cast<std::uint32_t*>(bits), std::size_t(width_) * std::size_t(height_), 0u);
        HGDIOBJ old = ::SelectObject(memory, dib);
        {
            // The GDI+ bitmap writes straight into the section's bits with a stride of width × 4;
            // the inner scope releases it and the Graphics before the bits go to
            // UpdateLayeredWindow.
            Gdiplus::Bitmap canvas(width_, height_, width_ * 4, PixelFormat32bppPARGB, static_cast<BYTE*>(bits));
            Gdiplus::Graphics g(&canvas);
            g.SetSmoothingMode(Gdiplus::SmoothingModeNone);
            g.DrawImage(picture_.get(), 0, 0, width_, height_);
            OnRender(g);
            // The child windows, as they paint themselves.
            for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
                if (!::IsWindowVisible(child)) continue;
                const RECT r = RelativeRect(child, m_hWnd);
                const int w = r.right - r.left, h = r.bottom - r.top;
                // Hidden or empty children are skipped.
                if (w <= 0 || h <= 0) continue;
                HDC childDc = ::CreateCompatibleDC(screen);
                HBITMAP shot = ::CreateCompatibleBitmap(screen, w, h);
                HGDIOBJ before = ::SelectObject(childDc, shot);
                ::SendMessageW(child, WM_PRINT, reinterpret_cast<WPARAM>(childDc),
                               PRF_CLIENT | PRF_NONCLIENT | PRF_ERASEBKGND | PRF_CHILDREN | PRF_OWNED |
                                   PRF_CHECKVISIBLE);
                ::SelectObject(childDc, before);
                Gdiplus::Bitmap picture(shot, nullptr);
                g.DrawImage(&picture, int(r.left), int(r.top), w, h);
                ::DeleteObject(shot);
                ::DeleteDC(childDc);
            }
            // The layered picture hides the real caret: draw it.
            HWND focus = ::GetFocus();
            if (focus && ::IsChild(m_hWnd, focus) && IsEdit(focus)) {
                POINT caret{};
                ::GetCaretPos(&caret);
                const RECT r = RelativeRect(focus, m_hWnd);
                RECT client{};
                ::GetClientRect(focus, &client);
                POINT origin{0, 0};
                ::ClientToScreen(focus, &origin);
                RECT w{};
                ::GetWindowRect(focus, &w);
                // The caret position is in the edit's client coordinates, so the client origin's
                // offset within the edit's window and the edit's offset within the dialog are
                // added: edit at (40, 60), 2-pixel border, caret x 15 gives x = 57.
                const int x = int(r.left) + (origin.x - w.left) + caret.x;
                const int y = int(r.top) + (origin.y - w.top) + caret.y;
                Gdiplus::SolidBrush black(Gdiplus::Color(255, 0, 0, 0));
                g.FillRectangle(&black, x, y, 1, kCaretHeight);
            }
        }
        const RECT place = WindowRect();
        POINT to{place.left, place.top};
        SIZE size{width_, height_};
        POINT from{0, 0};
        // The fade's alpha is clamped to the 0–255 range the blend function takes.
        BLENDFUNCTION blend{AC_SRC_OVER, 0, BYTE(std::clamp(alpha_.load(), 0, 255)), AC_SRC_ALPHA};
        ::UpdateLayeredWindow(companion_, screen, &to, &size, memory, &from, 0, &blend, ULW_ALPHA);
        ::SelectObject(memory, old);
    }
    // The cleanup also runs when the section could not be created.
    if (dib) ::DeleteObject(dib);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
    rendering_ = false;
}

LRESULT CImgDialogBase::OnWindowPosChanged(WPARAM, LPARAM lParam) {
    const LRESULT result = Default();
    const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
    // The companion is moved only when the dialog moved or resized, not on z-order-only changes.
    if (!(pos->flags & SWP_NOMOVE) || !(pos->flags & SWP_NOSIZE)) PlaceCompanion();
    return result;
}

// The companion shows and hides with the dialog; the first of these fades it in.
LRESULT CImgDialogBase::OnShowWindow(WPARAM wParam, LPARAM) {
    const LRESULT result = Default();
    if (companion_) ::ShowWindow(companion_, wParam ? SW_SHOWNA : SW_HIDE);
    // The fade runs once per dialog object, since fadeStarted_ is never reset.
    if (!fadeStarted_) {
        fadeStarted_ = true;
        stopFade_ = false;
        fade_ = ::CreateThread(nullptr, 0, &FadeWorker, this, 0, nullptr);
    }
    // Each showing redraws the companion at once, so it never shows stale content.
    if (wParam) Render();
    return result;
}

DWORD WINAPI CImgDialogBase::FadeWorker(void* param) {
    auto* self = static_cast<CImgDialogBase*>(param);
    while (!self->stopFade_) {
        const int alpha = std::min(255, self->alpha_.load() + kFadeStep);
        self->alpha_ = alpha;
        DWORD_PTR ignored = 0;
        // Sent, so the render runs on the dialog's own thread.
        ::SendMessageTimeoutW(self->m_hWnd, WM_PAINT, 0, 0, SMTO_NORMAL, kFadeSendMs, &ignored);
        // The loop ends on full opacity or when stopFade_ is set.
        if (alpha >= 255) break;
        ::Sleep(kFadeStepMs);
    }
    return 0;
}

// Waits for the fade worker, handling the paint messages it sends meanwhile.
void CImgDialogBase::StopFade() {
    stopFade_ = true;
    if (!fade_) return;
    // A return of WAIT_OBJECT_0 + 1 means a sent message arrived, and peeking dispatches it, so
    // the worker blocked in SendMessageTimeoutW can finish; WAIT_OBJECT_0 means the thread has
    // ended.
    while (::MsgWaitForMultipleObjects(1, &fade_, FALSE, INFINITE, QS_SENDMESSAGE) == WAIT_OBJECT_0 + 1) {
        MSG msg;
        ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    ::CloseHandle(fade_);
    fade_ = nullptr;
}

// Returning 1 skips erasing, since the visible look comes from the companion, not the dialog's own
// background.
LRESULT CImgDialogBase::OnEraseBkgnd(WPARAM, LPARAM) { return 1; }

LRESULT CImgDialogBase::OnActivate(WPARAM, LPARAM) {
    const LRESULT result = Default();
    // Invalidating produces a WM_PAINT, which through SubclassProc redraws the companion with the
    // new focus and caret.
    Invalidate();
    return result;
}

// The companion goes before the base class ends the dialog, as in OnCancel and OnClose below.
void CImgDialogBase::OnOK() {
    DestroyCompanion();
    CWishBaseDialog::OnOK();
}

void CImgDialogBase::OnCancel() {
    DestroyCompanion();
    CWishBaseDialog::OnCancel();
}

LRESULT CImgDialogBase::OnClose(WPARAM, LPARAM) {
    DestroyCompanion();
    return Default();
}

// However the dialog goes, its fade ends and its companion with it.
LRESULT CImgDialogBase::OnDestroyWindow(WPARAM, LPARAM) {
    // The fade is stopped first, so the worker no longer sends paints to a window being destroyed.
    StopFade();
    DestroyCompanion();
    return Default();
}
