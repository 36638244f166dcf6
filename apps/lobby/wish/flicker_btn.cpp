/*
 * Drives the blinking button: StartBlink arms one timer, each tick flips the look by the mode
 * chosen beforehand (show-hide over draw-item over value), and the first mouse move over the
 * button stops the timer and restores the resting look. Centred painting, the link cursor and
 * hiding on click act only when their flags are set. The link cursor is loaded once per process
 * and shared by every button.
 */
#include "flicker_btn.h"

#include "dskin.h"
#include "res/resource.h"

namespace {

constexpr wchar_t kStateItem[] = L"normal_state";

}  // namespace

HCURSOR LobbyLinkCursor() {
    // Loaded on first use and kept for the rest of the process; when the program's own cursor is
    // missing, the system hand is used instead.
    static const HCURSOR link = [] {
        const HCURSOR own = ::LoadCursorW(afx::ResourceModule(), MAKEINTRESOURCEW(IDC_LINK_CURSOR));
        return own ? own : ::LoadCursorW(nullptr, IDC_HAND);
    }();
    return link;
}

using Map = afx::MessageMap<CWishFlickerBtn>;
const Map CWishFlickerBtn::messageMap{&afx::CButton::messageMap, {
    Map::Timer(kBlinkTimer, &CWishFlickerBtn::OnBlinkTick),
    Map::On(WM_MOUSEMOVE, &CWishFlickerBtn::OnMouseMove),
    Map::On(WM_DESTROY, &CWishFlickerBtn::OnDestroy),
    Map::On(WM_PAINT, &CWishFlickerBtn::OnPaint),
    Map::On(WM_SETCURSOR, &CWishFlickerBtn::OnSetCursor),
    Map::On(WM_LBUTTONDOWN, &CWishFlickerBtn::OnLButtonDown),
}};

void CWishFlickerBtn::SetValues(std::wstring normal, std::wstring alternate) {
    normal_ = std::move(normal);
    alternate_ = std::move(alternate);
}

void CWishFlickerBtn::StartBlink() {
    // Keeps a second start from re-arming the timer, and a button without a window from arming
    // one; blinkMs_ is read only here, so a new interval takes effect at the next start.
    if (blinking_ || !IsWindow()) return;
    SetTimer(kBlinkTimer, blinkMs_);
    blinking_ = 1;
}

void CWishFlickerBtn::StopBlink() {
    if (!blinking_) return;
    KillTimer(kBlinkTimer);
    blinking_ = 0;
}

void CWishFlickerBtn::ShowRestingLook() {
    // Checked in the same order as the tick, so show-hide mode wins over draw-item mode, which
    // wins over value mode.
    if (showHideMode_) {
        Show(true);
    } else if (drawItemMode_) {
        dsSetDrawItemVisible(m_hWnd, 11, 11, 1, 1);
        dsSetDrawItemVisible(m_hWnd, 10, 10, 0, 1);
    } else {
        dsSetDrawItemValue(m_hWnd, kStateItem, normal_.c_str(), 1);
    }
}

void CWishFlickerBtn::OnBlinkTick(UINT_PTR) {
    if (showHideMode_) {
        Show(!IsVisible());
        return;
    }
    // In phase 1 item 10 or the alternate value shows; in phase 0 the resting look does.
    phase_ = phase_ ? 0 : 1;
    if (drawItemMode_) {
        dsSetDrawItemVisible(m_hWnd, 10, 10, phase_, 1);
        dsSetDrawItemVisible(m_hWnd, 11, 11, !phase_, 1);
    } else {
        dsSetDrawItemValue(m_hWnd, kStateItem, (phase_ ? alternate_ : normal_).c_str(), 1);
    }
}

LRESULT CWishFlickerBtn::OnMouseMove(WPARAM, LPARAM) {
    StopBlink();
    ShowRestingLook();
    return Default();
}

LRESULT CWishFlickerBtn::OnDestroy(WPARAM, LPARAM) {
    // The default handling runs first, and the timer and blinking_ are cleared afterwards.
    const LRESULT result = Default();
    StopBlink();
    return result;
}

LRESULT CWishFlickerBtn::OnPaint(WPARAM, LPARAM) {
    if (!image_ || image_->IsNull() || !drawImage_) return Default();
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    const RECT r = ClientRect();
    // Centred in the client area: with a 100x40 client and a 32x32 image it draws at (34, 4); an
    // image larger than the client gets negative offsets.
    image_->Draw(dc, ((r.right - r.left) - image_->GetWidth()) / 2, ((r.bottom - r.top) - image_->GetHeight()) / 2);
    ::EndPaint(m_hWnd, &ps);
    return 0;
}

LRESULT CWishFlickerBtn::OnSetCursor(WPARAM, LPARAM) {
    if (!handCursor_) return Default();
    ::SetCursor(LobbyLinkCursor());
    // TRUE tells the system the cursor is already set, so the class cursor does not replace it.
    return TRUE;
}

LRESULT CWishFlickerBtn::OnLButtonDown(WPARAM, LPARAM) {
    if (hideOnClick_) Show(false);
    return Default();
}
