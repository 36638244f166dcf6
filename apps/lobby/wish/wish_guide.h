// The first-time wish guide: pictures of the wish window over the whole
// lobby window, each step with one blinking button or hot spot that leads to
// the next. Whether it has run is kept per user in setting.ini. UI thread only.
#pragma once

#include "afx/afx.h"
#include "flicker_btn.h"
#include "wishlink/wish_widgets.h"

#include <string>

// setting.ini [Lobby] WishYindao; an empty path (no user) reads as not shown
// and writes nothing.
bool IsWishGuideShown(const std::wstring& settingIni);
void SetWishGuideShown(const std::wstring& settingIni);

class CWishNewManDlg : public CWishBaseDialog {
public:
    static constexpr int kLastStep = 6;

    // programFolder holds resource\skin\main\WishGuide; the guide covers lobbyWindow.
    CWishNewManDlg(HWND lobbyWindow, std::wstring programFolder);
    ~CWishNewManDlg() override = default;

    int Step() const { return step_; }
    void ShowStep();
    bool Hot() const { return hot_ != 0; }
    // The guide's blinking buttons, by control id (2..7).
    CWishFlickerBtn* Button(int id);
    // Tests tick the blink themselves.
    void SetBlinkInterval(UINT ms) { blinkMs_ = ms; }

    const afx::MessageMapBase& GetMessageMap() const override { return messageMap; }
    static const afx::MessageMap<CWishNewManDlg> messageMap;

protected:
    BOOL OnInitDialog() override;

private:
    void OnAdvance(UINT);
    void OnFinish(UINT);
    LRESULT OnMouseMove(WPARAM, LPARAM);
    LRESULT OnSetCursor(WPARAM, LPARAM);
    LRESULT OnLButtonDown(WPARAM, LPARAM);
    void Swap(CWishFlickerBtn& off, CWishFlickerBtn& on, bool blink);

    HWND lobby_;
    std::wstring folder_;
    int step_ = 0;
    afx::CButton close_;
    CWishFlickerBtn exit_;
    CWishFlickerBtn refresh_;
    CWishFlickerBtn receive_;
    afx::CStatic picture_;
    CWishFlickerBtn change_;
    CWishFlickerBtn flag_;
    CWishFlickerBtn ok_;
    afx::CImage flagPicture_;
    int hot_ = 0;
    UINT blinkMs_ = CWishFlickerBtn::kBlinkMs;
};
