// The award tip in the games pane: up to three of the player's wishes, each
// with its picture, name and progress, or a plus button for an empty slot.
// A click anywhere on it opens the wish program's award window. UI thread only.
#pragma once

#include "afx/afx.h"
#include "wishlink/award_pic_loader.h"
#include "wishlink/wish_widgets.h"

#include <array>
#include <functional>
#include <vector>

// done x 100 / total, capped at 100; 0 when total is 0 or below.
int AwardProgressPercent(std::int32_t done, std::int32_t total);

// A bitmap static that shows the hand cursor and paints its bitmap
// stretched over itself.
class CHandedPicStatic : public afx::CStatic {
public:
    const afx::MessageMapBase& GetMessageMap() const override { return messageMap; }
    static const afx::MessageMap<CHandedPicStatic> messageMap;

private:
    LRESULT OnSetCursor(WPARAM, LPARAM);
    LRESULT OnPaint(WPARAM, LPARAM);
};

// A control that opens the award window when pressed, then does its
// default handling.
template <class Base>
class CPressOpensAward : public Base {
public:
    std::function<void()> onPress;
    const afx::MessageMapBase& GetMessageMap() const override { return messageMap; }
    static const afx::MessageMap<CPressOpensAward> messageMap;

private:
    LRESULT OnLButtonDown(WPARAM, LPARAM) {
        if (onPress) onPress();
        return this->Default();
    }
};

template <class Base>
const afx::MessageMap<CPressOpensAward<Base>> CPressOpensAward<Base>::messageMap{
    &Base::messageMap, {afx::MessageMap<CPressOpensAward>::On(WM_LBUTTONDOWN, &CPressOpensAward::OnLButtonDown)}};

class CWishClickedStatic : public CPressOpensAward<afx::CStatic> {};
class CClickProgressCtrl : public CPressOpensAward<afx::CProgressCtrl> {};

struct AwardTipRow {
    CHandedPicStatic icon;
    CWishClickedStatic name;
    CClickProgressCtrl progress;
    afx::CButton plus;
};

class CAwardTipDlg : public CWishBaseDialog, public IWishPicOwner {
public:
    static constexpr int kRows = 3;
    // Where the lobby places it in the games pane.
    static constexpr RECT kPlace{7, 329, 7 + 140, 329 + 174};

    // showAwardWindow: what a click on the tip does; loader fills the icons.
    CAwardTipDlg(std::function<void()> showAwardWindow, AwardPicLoader* loader);
    ~CAwardTipDlg() override = default;

    void ShowAwards(const std::vector<AwardItem>& awards);
    void UpdateAwardProgress(const std::vector<AwardItem>& awards);
    void ShowAwardRows(bool show);
    // The games pane's side of the hover: the plain background again.
    void ResetHover();

    bool IsPicWnd(HWND window) const override;
    int ShownCount() const { return shownCount_; }
    bool RowsShown() const { return rowsShown_ != 0; }
    const AwardTipRow& Row(int r) const { return rows_[std::size_t(r)]; }

    const afx::MessageMapBase& GetMessageMap() const override { return messageMap; }
    static const afx::MessageMap<CAwardTipDlg> messageMap;

protected:
    BOOL OnInitDialog() override;

private:
    void OnRowClicked(UINT);
    LRESULT OnMouseMove(WPARAM, LPARAM);
    LRESULT OnMouseLeave(WPARAM, LPARAM);
    LRESULT OnLButtonDown(WPARAM, LPARAM);
    void ShowAwardWindow();

    std::array<AwardTipRow, kRows> rows_;
    int shownCount_ = 0;
    int hoverPending_ = 1;
    int rowsShown_ = 0;
    std::function<void()> showAwardWindow_;
    AwardPicLoader* loader_;
};
