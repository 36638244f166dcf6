// A skinned push button that blinks on a timer until the pointer rests on
// it. Three ways to blink: swap the skin value of its "normal_state" item
// (value mode), swap its numbered draw items 10 and 11 (draw-item mode), or
// show and hide the whole button (show-hide mode). UI thread only.
#pragma once

#include "afx/afx.h"

#include <string>

// The lobby's link cursor, shown over what a click acts on: the program's
// cursor 146, or the system's hand in a program without one.
HCURSOR LobbyLinkCursor();

class CWishFlickerBtn : public afx::CButton {
public:
    static constexpr UINT_PTR kBlinkTimer = 1;
    static constexpr UINT kBlinkMs = 500;

    CWishFlickerBtn() = default;
    ~CWishFlickerBtn() override = default;

    // The two skin image names of value mode.
    void SetValues(std::wstring normal, std::wstring alternate);
    void SetDrawItemMode(bool on) { drawItemMode_ = on; }
    void SetShowHideMode(bool on) { showHideMode_ = on; }
    // A picture drawn centred at its own size (not owned).
    void SetImage(const afx::CImage* image, bool draw) {
        image_ = image;
        drawImage_ = draw;
    }
    void SetHandCursor(bool on) { handCursor_ = on; }
    void SetHideOnClick(bool on) { hideOnClick_ = on; }
    // Tests slow the timer down and tick it themselves.
    void SetBlinkInterval(UINT ms) { blinkMs_ = ms; }

    void StartBlink();
    void StopBlink();
    bool Blinking() const { return blinking_ != 0; }
    int Phase() const { return phase_; }
    // The resting look: the normal value, or item 11 shown and 10 hidden, or visible.
    void ShowRestingLook();

    const afx::MessageMapBase& GetMessageMap() const override { return messageMap; }
    static const afx::MessageMap<CWishFlickerBtn> messageMap;

private:
    void OnBlinkTick(UINT_PTR);
    LRESULT OnMouseMove(WPARAM, LPARAM);
    LRESULT OnDestroy(WPARAM, LPARAM);
    LRESULT OnPaint(WPARAM, LPARAM);
    LRESULT OnSetCursor(WPARAM, LPARAM);
    LRESULT OnLButtonDown(WPARAM, LPARAM);

    int blinking_ = 0;
    std::wstring normal_;
    std::wstring alternate_;
    int phase_ = 0;
    bool drawItemMode_ = false;
    bool showHideMode_ = false;
    const afx::CImage* image_ = nullptr;
    bool drawImage_ = false;
    bool handCursor_ = false;
    bool hideOnClick_ = false;
    UINT blinkMs_ = kBlinkMs;
};
