// The wish program's skinned building blocks: a static that shows a number
// between grey words, a picture static that stretches its bitmap and can
// carry an overlay and report clicks, the scroll bar window of the award
// grid, and the floating wish icon.
#pragma once

#include "afx/afx.h"
#include "img_dialog.h"

#include <functional>
#include <string>

constexpr UINT WM_WISH_PIC_CLICK = 0x1795;  // wParam: the picture's window (or a row index)
constexpr UINT WM_WISH_PIC_MOVE = 0x1796;
constexpr UINT WM_WISH_ROW_IGNORED = 0x1797;

// A number between a prefix and a suffix in grey, the number orange; style 0
// is a plain static.
class CColorStatic : public afx::CStatic {
public:
    void SetStyle(int style);
    int Style() const { return style_; }
    int widthHint = 0;
    // The words around the number, by style.
    static const wchar_t* Prefix(int style);
    static const wchar_t* Suffix(int style);
    static COLORREF Background(int style);

    const afx::MessageMapBase& GetMessageMap() const override { return messageMap; }
    static const afx::MessageMap<CColorStatic> messageMap;

private:
    LRESULT OnPaint(WPARAM, LPARAM);
    LRESULT OnEraseBkgnd(WPARAM, LPARAM);
    int style_ = 0;
};

// A picture stretched over the static, an overlay picture centred on top.
class CResizePicStatic : public afx::CStatic {
public:
    const afx::CImage* overlay = nullptr;
    bool showOverlay = false;
    bool handCursor = false;
    bool reportClicks = false;
    bool reportMoves = false;
    HWND reportTo = nullptr;

    const afx::MessageMapBase& GetMessageMap() const override { return messageMap; }
    static const afx::MessageMap<CResizePicStatic> messageMap;

private:
    LRESULT OnPaint(WPARAM, LPARAM);
    LRESULT OnSetCursor(WPARAM, LPARAM);
    LRESULT OnLButtonDown(WPARAM, LPARAM);
    LRESULT OnMouseMove(WPARAM, LPARAM);
};

// The scroll bar of the award grid: position 0 to content - visible, a
// step of a tenth of that; every move is reported as a delta.
class CScrollWindow : public afx::CDialog {
public:
    CScrollWindow() : CDialog(154) {}
    bool CreateFor(HWND parent, int contentHeight, const RECT& place);
    void SetVisibleHeight(int height);
    void ScrollTo(int position);
    int Position() const { return position_; }
    int Range() const { return range_; }
    int Step() const { return range_ / 10; }
    // Lines or pages (+1 down, -1 up) as the bar and the wheel ask.
    void ScrollBy(int direction);
    std::function<void(int delta)> onScroll;
    // After each wheel turn (at the ends too): the pointer's screen point.
    std::function<void(POINT screen)> onWheel;

    const afx::MessageMapBase& GetMessageMap() const override { return messageMap; }
    static const afx::MessageMap<CScrollWindow> messageMap;

private:
    LRESULT OnVScroll(WPARAM, LPARAM);
    LRESULT OnMouseWheel(WPARAM, LPARAM);
    LRESULT OnSize(WPARAM, LPARAM);
    void Apply(int position);
    int content_ = 0;
    int visible_ = 0;
    int range_ = 0;
    int position_ = 0;
};

// The floating wish icon: a picture with a soft edge that fades in, can be
// dragged, and reports a click that was not a drag. It never takes the
// activation from the lobby.
class CWishMoveDlg : public CImgDialogBase {
public:
    explicit CWishMoveDlg(const std::wstring& picture) : CImgDialogBase(180, picture) {}
    std::function<void()> onClick;
    void Show(bool show) { ::ShowWindow(m_hWnd, show ? SW_SHOWNA : SW_HIDE); }

    const afx::MessageMapBase& GetMessageMap() const override { return messageMap; }
    static const afx::MessageMap<CWishMoveDlg> messageMap;

protected:
    BOOL OnInitDialog() override;

private:
    LRESULT OnLButtonDown(WPARAM, LPARAM);
    LRESULT OnLButtonUp(WPARAM, LPARAM);
    LRESULT OnMouseMove(WPARAM, LPARAM);
    LRESULT OnSetCursor(WPARAM, LPARAM);
    LRESULT OnMouseActivate(WPARAM, LPARAM);

    bool pressed_ = false;
    bool dragging_ = false;
    POINT down_{};
};

HCURSOR HandCursor();
