// The lobby's skinned message box: notice, two-line notice, question,
// countdown notice, not-enough-money notice and the account menu. Callers
// build it on the stack, set its fields, run it with DoModal and read the
// result (IDOK for OK; IDCANCEL for Cancel, the countdown's end, Escape and
// the close box).
#pragma once

#include "afx/afx.h"
#include "tips_layout.h"

#include <string>

namespace matchdata {
struct TipRequest;
}

// The layout mode, countdown, width, height and OK caption are its
// TipsSettings fields, set directly.
class CTipsDlg : public afx::CDialog, public TipsSettings {
public:
    explicit CTipsDlg(HWND parent = nullptr);

    void SetSkin(const std::wstring& item) { skin = item; }
    void SetLine1(const std::wstring& text) { line1_ = text; }
    void SetLine2(const std::wstring& text) { line2_ = text; }

    const afx::MessageMapBase& GetMessageMap() const override { return messageMap; }
    static const afx::MessageMap<CTipsDlg> messageMap;

protected:
    void DoDataExchange(afx::DataExchange& dx) override;
    BOOL OnInitDialog() override;
    // Starts the countdown's one-second timer, whose ticks arrive as WM_TIMER
    // with id 0; a test replaces it and sends the ticks itself.
    virtual void StartCountdownTimer();

private:
    void ApplyLayout(const TipsLayout& layout);
    void OnLinkButton(UINT id);
    void OnCountdownTick(UINT_PTR);

    std::wstring line1_;
    std::wstring line2_;
    TipsCountdown timer_{0};
};

// Sets the dialog's fields as the match logic's tip asks (its skin and size
// when given, else the dialog's own).
void ApplyTipRequest(CTipsDlg& dialog, const matchdata::TipRequest& tip);
