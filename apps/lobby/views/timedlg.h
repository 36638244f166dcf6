// The clock panel of the main window: four skinned digits with a blinking
// colon, date and weekday, and the time online with its light.
#pragma once

#include "afx/afx.h"

#include <cstdint>
#include <ctime>
#include <functional>

class CTimeDlg : public afx::CDialog {
public:
    // loggedIn tells whether the online time counts.
    explicit CTimeDlg(std::function<bool()> loggedIn);

    void SetLoginTime(std::int32_t seconds);
    std::int32_t OnlineSeconds() const { return online_; }
    // One clock tick (timer 0), also for tests.
    void Tick();
    // Sets the panel's clock (seconds since 1970); it then counts ticks,
    // the first a whole second later.
    void SetClock(std::int64_t seconds);

    bool PreTranslateMessage(MSG& msg) override;
    const afx::MessageMapBase& GetMessageMap() const override { return messageMap; }
    static const afx::MessageMap<CTimeDlg> messageMap;

protected:
    BOOL OnInitDialog() override;

private:
    void OnTimer(UINT_PTR id);

    std::int32_t online_ = 0;
    afx::CToolTipCtrl tip_;
    std::int64_t clock_ = 0;  // seconds since 1970, counted by ticks
    bool colon_ = false;
    int shown_[4] = {-1, -1, -1, -1};  // the digits shown last
    std::function<bool()> loggedIn_;
};
