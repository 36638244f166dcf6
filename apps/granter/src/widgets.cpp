/*
 * Paints and drives four skinned controls. CColorStatic draws one centred line of grey prefix,
 * orange number taken from the window text and grey suffix on a background chosen by style, and
 * leaves style 0 to the default static painting. CResizePicStatic stretches its bitmap over the
 * client area, centres an optional overlay on top and posts click or move messages to reportTo.
 * CScrollWindow keeps a vertical position between 0 and content minus visible height and passes
 * each change to onScroll as a delta. CWishMoveDlg tells a click from a drag and hands each drag
 * to the system's caption move.
 */
#include "widgets.h"

#include "dskin.h"
#include "granter.h"

#include <windowsx.h>

#include <algorithm>

namespace {
constexpr COLORREF kGreyWords = RGB(99, 99, 99);
constexpr COLORREF kNumber = RGB(228, 164, 90);
}  // namespace

// Uses the application's pointer cursor when one is loaded, otherwise the system hand cursor.
HCURSOR HandCursor() {
    HCURSOR pointer = GrApp().pointerCursor;
    return pointer ? pointer : ::LoadCursorW(nullptr, IDC_HAND);
}

// ---------------------------------------------------------------------------

using ColorMap = afx::MessageMap<CColorStatic>;
const ColorMap CColorStatic::messageMap{&afx::CWnd::messageMap, {
    ColorMap::On(WM_PAINT, &CColorStatic::OnPaint),
    ColorMap::On(WM_ERASEBKGND, &CColorStatic::OnEraseBkgnd),
}};

void CColorStatic::SetStyle(int style) {
    // Styles outside 0 to 5 are pinned to the nearest end; a style without a case in Prefix or
    // Suffix gets empty words but is still custom-painted.
    style_ = std::clamp(style, 0, 5);
    Invalidate();
}

const wchar_t* CColorStatic::Prefix(int style) {
    switch (style) {
    case 1: return L"碎片: ";
    case 4: return L"我的晶券: ";
    default: return L"";
    }
}

const wchar_t* CColorStatic::Suffix(int style) {
    switch (style) {
    case 2: return L"晶券合成";
    case 3: return L"碎片";
    case 4: return L"张";
    default: return L"";
    }
}

COLORREF CColorStatic::Background(int style) {
    return style == 1 || style == 4 ? RGB(253, 254, 254) : RGB(247, 252, 255);
}

// Returning 1 for the painted styles skips the erase, because OnPaint fills the whole client area
// itself.
LRESULT CColorStatic::OnEraseBkgnd(WPARAM, LPARAM) { return style_ == 0 ? Default() : 1; }

LRESULT CColorStatic::OnPaint(WPARAM, LPARAM) {
    HFONT font = dsGetFont(L"#default");
    // Without the default font the control falls back to plain static painting even for a coloured
    // style.
    if (style_ == 0 || !font) return Default();
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    const RECT client = ClientRect();
    // The brush is made for each paint and deleted as soon as the fill is done.
    HBRUSH brush = ::CreateSolidBrush(Background(style_));
    ::FillRect(dc, &client, brush);
    ::DeleteObject(brush);
    HGDIOBJ oldFont = ::SelectObject(dc, font);
    ::SetBkMode(dc, TRANSPARENT);
    const std::wstring prefix = Prefix(style_), number = Text(), suffix = Suffix(style_);
    auto width = [&](const std::wstring& s) {
        SIZE size{};
        ::GetTextExtentPoint32W(dc, s.c_str(), int(s.size()), &size);
        return size;
    };
    // The joined text is measured once so the whole line can be centred as one block.
    const SIZE all = width(prefix + number + suffix);
    // For example, a client 200 pixels wide and a text 120 wide give a left of 40 and a right of
    // 160; a text wider than the client gives a negative offset.
    RECT r{client.left + (client.right - client.left - all.cx) / 2, client.top + (client.bottom - client.top - all.cy) / 2, 0, 0};
    r.right = r.left + all.cx;
    r.bottom = r.top + all.cy;
    // The prefix is drawn left-aligned from the block's left edge, and part then moves past it for
    // the number.
    RECT part = r;
    ::SetTextColor(dc, kGreyWords);
    ::DrawTextW(dc, prefix.c_str(), -1, &part, DT_LEFT | DT_SINGLELINE | DT_VCENTER);
    // The number gets a rect exactly its own width just right of the prefix; the suffix is drawn
    // right-aligned in the whole block, so it ends at the block's right edge.
    part.left += width(prefix).cx;
    part.right = part.left + width(number).cx;
    ::SetTextColor(dc, kNumber);
    ::DrawTextW(dc, number.c_str(), -1, &part, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
    ::SetTextColor(dc, kGreyWords);
    ::DrawTextW(dc, suffix.c_str(), -1, &r, DT_RIGHT | DT_SINGLELINE | DT_VCENTER);
    ::SelectObject(dc, oldFont);
    ::EndPaint(m_hWnd, &ps);
    return 0;
}

// ---------------------------------------------------------------------------

using PicMap = afx::MessageMap<CResizePicStatic>;
const PicMap CResizePicStatic::messageMap{&afx::CWnd::messageMap, {
    PicMap::On(WM_PAINT, &CResizePicStatic::OnPaint),
    PicMap::On(WM_SETCURSOR, &CResizePicStatic::OnSetCursor),
    PicMap::On(WM_LBUTTONDOWN, &CResizePicStatic::OnLButtonDown),
    PicMap::On(WM_MOUSEMOVE, &CResizePicStatic::OnMouseMove),
}};

LRESULT CResizePicStatic::OnPaint(WPARAM, LPARAM) {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    const RECT client = ClientRect();
    // Without a bitmap nothing is drawn under the overlay. The bitmap's full size is stretched to
    // the client's right and bottom, with HALFTONE smoothing the scaling.
    if (HBITMAP bitmap = GetBitmap()) {
        BITMAP info{};
        ::GetObjectW(bitmap, sizeof(info), &info);
        HDC memory = ::CreateCompatibleDC(dc);
        HGDIOBJ old = ::SelectObject(memory, bitmap);
        ::SetStretchBltMode(dc, HALFTONE);
        ::StretchBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
        ::SelectObject(memory, old);
        ::DeleteDC(memory);
    }
    // The overlay is drawn only when it is set, switched on and loaded, centred on the client
    // area.
    if (overlay && showOverlay && !overlay->IsNull())
        overlay->Draw(dc, (client.right - overlay->GetWidth()) / 2, (client.bottom - overlay->GetHeight()) / 2);
    ::EndPaint(m_hWnd, &ps);
    return 0;
}

LRESULT CResizePicStatic::OnSetCursor(WPARAM, LPARAM) {
    // Returning TRUE keeps the default handling from setting the cursor again.
    if (!handCursor) return Default();
    ::SetCursor(HandCursor());
    return TRUE;
}

LRESULT CResizePicStatic::OnLButtonDown(WPARAM, LPARAM) {
    // The picture's own window goes in wParam so one receiver can tell several pictures apart;
    // Default still runs afterwards.
    if (reportClicks && reportTo) ::PostMessageW(reportTo, WM_WISH_PIC_CLICK, reinterpret_cast<WPARAM>(m_hWnd), 0);
    return Default();
}

LRESULT CResizePicStatic::OnMouseMove(WPARAM, LPARAM) {
    // Moves are reported the same way, each mouse move posting one message while reportMoves is
    // on.
    if (reportMoves && reportTo) ::PostMessageW(reportTo, WM_WISH_PIC_MOVE, reinterpret_cast<WPARAM>(m_hWnd), 0);
    return Default();
}

// ---------------------------------------------------------------------------

using ScrollMap = afx::MessageMap<CScrollWindow>;
const ScrollMap CScrollWindow::messageMap{&afx::CDialog::messageMap, {
    ScrollMap::On(WM_VSCROLL, &CScrollWindow::OnVScroll),
    ScrollMap::On(WM_MOUSEWHEEL, &CScrollWindow::OnMouseWheel),
    ScrollMap::On(WM_SIZE, &CScrollWindow::OnSize),
}};

bool CScrollWindow::CreateFor(HWND parent, int contentHeight, const RECT& place) {
    // content_ is set before creation so any WM_SIZE during Create or Move already sees a content
    // height and rebuilds the range.
    content_ = contentHeight;
    if (!Create(parent)) return false;
    dsSkinWindow(m_hWnd, 111, L"acscrollwindow", 0);
    Move(place.left, place.top, place.right - place.left, place.bottom - place.top);
    // The range is rebuilt from the placed height whether or not a WM_SIZE came.
    SetVisibleHeight(place.bottom - place.top);
    Show(true);
    return true;
}

void CScrollWindow::SetVisibleHeight(int height) {
    visible_ = height;
    // For example, content 1000 and visible 400 give a range of 600 and a page and step of 60;
    // content shorter than the visible height gives a range of 0.
    range_ = std::max(0, content_ - visible_);
    // The position is zeroed here without calling onScroll; OnSize therefore reports the way back
    // with Apply(0) first.
    position_ = 0;
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    // SIF_DISABLENOSCROLL keeps the bar shown but disabled when the range is 0.
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    si.nMin = 0;
    si.nMax = range_;
    si.nPage = UINT(range_ / 10);
    si.nPos = 0;
    ::SetScrollInfo(m_hWnd, SB_VERT, &si, TRUE);
}

void CScrollWindow::Apply(int position) {
    // An unchanged position returns before touching the bar or onScroll, so every reported delta
    // is nonzero and positive for a move down.
    position = std::clamp(position, 0, range_);
    const int delta = position - position_;
    if (delta == 0) return;
    position_ = position;
    ::SetScrollPos(m_hWnd, SB_VERT, position_, TRUE);
    if (onScroll) onScroll(delta);
}

void CScrollWindow::ScrollTo(int position) { Apply(position); }

// A move is at most Step() and never past either end: at 570 of 600 with a step of 60, a move down
// goes to 600, a delta of 30. With a range under 10 the step is 0 and nothing moves.
void CScrollWindow::ScrollBy(int direction) {
    if (direction > 0)
        Apply(position_ + std::min(Step(), range_ - position_));
    else
        Apply(position_ - std::min(Step(), position_));
}

LRESULT CScrollWindow::OnVScroll(WPARAM wParam, LPARAM) {
    switch (LOWORD(wParam)) {
    // Line and page requests move by the same step.
    case SB_LINEUP:
    case SB_PAGEUP: ScrollBy(-1); break;
    case SB_LINEDOWN:
    case SB_PAGEDOWN: ScrollBy(1); break;
    case SB_THUMBTRACK:
    // The thumb position comes from the high word of wParam, so it is limited to 16 bits.
    case SB_THUMBPOSITION: Apply(HIWORD(wParam)); break;
    default: break;
    }
    return 0;
}

LRESULT CScrollWindow::OnMouseWheel(WPARAM wParam, LPARAM lParam) {
    // A negative wheel delta, the wheel turned toward the user, scrolls down.
    ScrollBy(GET_WHEEL_DELTA_WPARAM(wParam) < 0 ? 1 : -1);
    // onWheel runs after every wheel message, also when ScrollBy did not move.
    if (onWheel) onWheel(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    return 0;
}

// A new height: the content goes back to its top, then the range follows the height.
LRESULT CScrollWindow::OnSize(WPARAM, LPARAM lParam) {
    // The base dialog handles the size first; a zero content height means CreateFor has not set
    // the window up, and the range is left alone.
    Default();
    if (!content_) return 0;
    // Going back to 0 through Apply reports the delta to onScroll before SetVisibleHeight zeroes
    // the position silently.
    Apply(0);
    SetVisibleHeight(HIWORD(lParam));
    return 0;
}

// ---------------------------------------------------------------------------

using MoveMap = afx::MessageMap<CWishMoveDlg>;
const MoveMap CWishMoveDlg::messageMap{&CImgDialogBase::messageMap, {
    MoveMap::On(WM_LBUTTONDOWN, &CWishMoveDlg::OnLButtonDown),
    MoveMap::On(WM_LBUTTONUP, &CWishMoveDlg::OnLButtonUp),
    MoveMap::On(WM_MOUSEMOVE, &CWishMoveDlg::OnMouseMove),
    MoveMap::On(WM_SETCURSOR, &CWishMoveDlg::OnSetCursor),
    MoveMap::On(WM_MOUSEACTIVATE, &CWishMoveDlg::OnMouseActivate),
}};

// No focus for the icon: it would take the activation from the lobby.
BOOL CWishMoveDlg::OnInitDialog() {
    CImgDialogBase::OnInitDialog();
    return FALSE;
}

// A click on the icon never activates it, so the lobby keeps the activation.
LRESULT CWishMoveDlg::OnMouseActivate(WPARAM, LPARAM) { return MA_NOACTIVATE; }

LRESULT CWishMoveDlg::OnLButtonDown(WPARAM, LPARAM lParam) {
    // Capture keeps the moves and the release coming here even when the pointer leaves the icon.
    pressed_ = true;
    dragging_ = false;
    down_ = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ::SetCapture(m_hWnd);
    return 0;
}

LRESULT CWishMoveDlg::OnMouseMove(WPARAM, LPARAM lParam) {
    const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    // Any movement from the press point, even one pixel, counts as a drag.
    if (pressed_ && !dragging_ && (at.x != down_.x || at.y != down_.y)) {
        dragging_ = true;
        ::ReleaseCapture();
        POINT screen = at;
        ::ClientToScreen(m_hWnd, &screen);
        // Capture is released and a caption press at the pointer's screen point is sent so the
        // system runs its own window move.
        Send(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(screen.x, screen.y));
        // Both flags are cleared so the button-up after the move is not taken for a click.
        pressed_ = dragging_ = false;
    }
    return 0;
}

LRESULT CWishMoveDlg::OnLButtonUp(WPARAM, LPARAM) {
    // A click is a press and a release with no drag between them; the flags are cleared before
    // onClick runs.
    const bool click = pressed_ && !dragging_;
    pressed_ = dragging_ = false;
    ::ReleaseCapture();
    if (click && onClick) onClick();
    return 0;
}

// The hand cursor is shown over the whole icon, every time.
LRESULT CWishMoveDlg::OnSetCursor(WPARAM, LPARAM) {
    ::SetCursor(HandCursor());
    return TRUE;
}
