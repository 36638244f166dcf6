/*
 * Shows a skinned tip dialog with one row per award: an icon, a name and a progress bar, and a
 * plus button in each row that has no award. OnInitDialog must run first, since it creates and
 * places every row's windows. ShowAwards then fills the first rows and shows them, and
 * UpdateAwardProgress only moves the bars of rows already shown. Clicks on row controls, or on the
 * dialog while rows are shown, all go to the one callback given to the constructor. Hovering swaps
 * the background draw item, and leaving the tip swaps it back.
 */
#include "award_tip.h"

#include "dskin.h"
#include "flicker_btn.h"
#include "res/wish_resource.h"

#include <commctrl.h>

namespace {

// Row r sits at y = 45 + 44 r; the plus button steps by 43.
constexpr int kRowTop = 45, kRowStep = 44, kPlusTop = 43, kPlusStep = 43;
// Worked example for row 2: the name is at y = 45 + 88 = 133, the icon one pixel higher at 132,
// the bar at 133 + 21 = 154, and the plus button at 43 + 86 = 129.
constexpr int kIconX = 9, kIconSize = 35, kTextX = 49, kTextW = 76, kNameH = 14, kBarDy = 21, kBarH = 9;
constexpr int kPlusX = 8, kPlusSize = 37;
constexpr int kRowItem = 10;  // numbered draw items 10..12 frame the rows that show an award
constexpr wchar_t kBackground[] = L"dlg_bg";
constexpr wchar_t kPlainBg[] = L"#mywish.awardtip.bg";
constexpr wchar_t kHoverBg[] = L"#mywish.awardtip_over.bg";

}  // namespace

// The product is taken in 64 bits so that done * 100 cannot overflow, and the result is clamped to
// 0..100 to match the bar's range. A total of zero or less gives 0. For example, done 3 of total 8
// gives 300 / 8 = 37, since division truncates.
int AwardProgressPercent(std::int32_t done, std::int32_t total) {
    if (total <= 0) return 0;
    const std::int64_t percent = std::int64_t(done) * 100 / total;
    return percent > 100 ? 100 : percent < 0 ? 0 : int(percent);
}

// ---- row controls --------------------------------------------------------------

using PicMap = afx::MessageMap<CHandedPicStatic>;
const PicMap CHandedPicStatic::messageMap{&afx::CStatic::messageMap, {
    PicMap::On(WM_SETCURSOR, &CHandedPicStatic::OnSetCursor),
    PicMap::On(WM_PAINT, &CHandedPicStatic::OnPaint),
}};

// Returning TRUE stops default handling, which would otherwise reset the cursor.
LRESULT CHandedPicStatic::OnSetCursor(WPARAM, LPARAM) {
    ::SetCursor(LobbyLinkCursor());
    return TRUE;
}

// Stretches the whole bitmap over the client area, so an image of any size fills the icon slot.
// The brush origin is set because the HALFTONE mode needs it. With no bitmap, only the background
// is left.
LRESULT CHandedPicStatic::OnPaint(WPARAM, LPARAM) {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    if (HBITMAP bitmap = GetBitmap()) {
        BITMAP info{};
        ::GetObjectW(bitmap, sizeof info, &info);
        HDC source = ::CreateCompatibleDC(dc);
        HGDIOBJ old = ::SelectObject(source, bitmap);
        const RECT r = ClientRect();
        ::SetStretchBltMode(dc, HALFTONE);
        ::SetBrushOrgEx(dc, 0, 0, nullptr);
        ::StretchBlt(dc, 0, 0, r.right, r.bottom, source, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
        ::SelectObject(source, old);
        ::DeleteDC(source);
    }
    ::EndPaint(m_hWnd, &ps);
    return 0;
}

// ---- the tip -------------------------------------------------------------------

using Map = afx::MessageMap<CAwardTipDlg>;
// Each range covers the ids ID0 through ID0 + kRows - 1, so every row's icon, name, bar and plus
// button reaches the same handler.
const Map CAwardTipDlg::messageMap{&CWishBaseDialog::messageMap, {
    Map::CommandRange(IDC_AWARD_ICON0, IDC_AWARD_ICON0 + kRows - 1, &CAwardTipDlg::OnRowClicked),
    Map::CommandRange(IDC_AWARD_NAME0, IDC_AWARD_NAME0 + kRows - 1, &CAwardTipDlg::OnRowClicked),
    Map::CommandRange(IDC_AWARD_PROGRESS0, IDC_AWARD_PROGRESS0 + kRows - 1, &CAwardTipDlg::OnRowClicked),
    Map::CommandRange(IDC_AWARD_PLUS0, IDC_AWARD_PLUS0 + kRows - 1, &CAwardTipDlg::OnRowClicked),
    Map::On(WM_MOUSEMOVE, &CAwardTipDlg::OnMouseMove),
    Map::On(WM_MOUSELEAVE, &CAwardTipDlg::OnMouseLeave),
    Map::On(WM_LBUTTONDOWN, &CAwardTipDlg::OnLButtonDown),
}};

CAwardTipDlg::CAwardTipDlg(std::function<void()> showAwardWindow, AwardPicLoader* loader)
    : CWishBaseDialog(IDD_AWARD_TIP), showAwardWindow_(std::move(showAwardWindow)), loader_(loader) {}

BOOL CAwardTipDlg::OnInitDialog() {
    CWishBaseDialog::OnInitDialog();
    dsSkinWindow(m_hWnd, DS_KIND_DIALOG, L"awardtipdlg", 0);
    shownCount_ = 0;
    const RECT none{};
    for (int r = 0; r < kRows; ++r) {
        AwardTipRow& row = rows_[std::size_t(r)];
        // The windows start with an empty rect and are placed by the Move calls at the end of the
        // loop.
        row.icon.CreateEx(0, L"STATIC", L"", WS_CHILD | SS_BITMAP | SS_NOTIFY, none, m_hWnd, IDC_AWARD_ICON0 + r);
        row.name.CreateEx(0, L"STATIC", L"", WS_CHILD | SS_CENTER, none, m_hWnd, IDC_AWARD_NAME0 + r);
        row.progress.CreateEx(0, PROGRESS_CLASSW, L"", WS_CHILD | PBS_SMOOTH, none, m_hWnd, IDC_AWARD_PROGRESS0 + r);
        row.plus.CreateEx(0, L"BUTTON", L"", WS_CHILD | BS_PUSHBUTTON, none, m_hWnd, IDC_AWARD_PLUS0 + r);
        row.progress.Resize(kTextW, kBarH);
        dsSkinWindow(row.progress, DS_KIND_PROGRESS, L"mywishprogress_small", 0);
        dsSkinWindow(row.name, DS_KIND_STATIC, L"awardtiptext", 0);
        dsSkinWindow(row.plus, DS_KIND_BUTTON, L"awardtip_plus", 0);
        row.progress.SetRange(0, 100);
        row.progress.SetPos(0);
        // The name and bar are non-notifying statics, so their clicks arrive through onPress
        // rather than as commands.
        row.name.onPress = [this] { ShowAwardWindow(); };
        row.progress.onPress = [this] { ShowAwardWindow(); };
        const int y = kRowTop + kRowStep * r;
        row.icon.Move(kIconX, y - 1, kIconSize, kIconSize);
        row.name.Move(kTextX, y, kTextW, kNameH);
        row.progress.Move(kTextX, y + kBarDy, kTextW, kBarH);
        row.plus.Move(kPlusX, kPlusTop + kPlusStep * r, kPlusSize, kPlusSize);
    }
    return TRUE;
}

void CAwardTipDlg::ShowAwards(const std::vector<AwardItem>& awards) {
    // A list longer than kRows is ignored as a whole and nothing changes. Rows past the new count
    // keep their old content, but ShowAwardRows hides them.
    if (awards.size() > std::size_t(kRows)) return;
    shownCount_ = int(awards.size());
    for (int i = 0; i < shownCount_; ++i) {
        const AwardItem& a = awards[std::size_t(i)];
        AwardTipRow& row = rows_[std::size_t(i)];
        if (loader_) loader_->Load(row.icon, a.picture);
        row.icon.Resize(kIconSize, kIconSize);
        row.progress.SetPos(AwardProgressPercent(a.done, a.total));
        row.name.SetText(a.name);
    }
    ShowAwardRows(true);
    for (AwardTipRow& row : rows_)
        for (HWND h : {row.icon.m_hWnd, row.name.m_hWnd, row.progress.m_hWnd, row.plus.m_hWnd}) ::InvalidateRect(h, nullptr, TRUE);
}

void CAwardTipDlg::UpdateAwardProgress(const std::vector<AwardItem>& awards) {
    // Only rows already filled can be updated, so an empty list or one longer than shownCount_ is
    // ignored. Entries map to rows by position.
    if (awards.empty() || awards.size() > std::size_t(shownCount_)) return;
    for (std::size_t i = 0; i < awards.size(); ++i)
        rows_[i].progress.SetPos(AwardProgressPercent(awards[i].done, awards[i].total));
}

void CAwardTipDlg::ShowAwardRows(bool show) {
    for (int r = 0; r < kRows; ++r) {
        AwardTipRow& row = rows_[std::size_t(r)];
        // For example, with shownCount_ 1, row 0 shows its award and every later row shows only
        // its plus button. Hiding leaves the row frame draw items as they were.
        const bool award = show && r < shownCount_;
        row.icon.Show(award);
        row.name.Show(award);
        row.progress.Show(award);
        row.plus.Show(show && !award);
        if (show) dsSetDrawItemVisible(m_hWnd, kRowItem + r, kRowItem + r, award ? 1 : 0, 1);
    }
    rowsShown_ = show ? 1 : 0;
}

void CAwardTipDlg::ResetHover() {
    // Arms the next mouse move to switch the tip to the hover background.
    hoverPending_ = 1;
    dsSetDrawItemValue(m_hWnd, kBackground, kPlainBg, 1);
}

bool CAwardTipDlg::IsPicWnd(HWND window) const {
    for (int r = 0; r < shownCount_ && r < kRows; ++r)
        if (rows_[std::size_t(r)].icon.m_hWnd == window) return true;
    return false;
}

void CAwardTipDlg::OnRowClicked(UINT) { ShowAwardWindow(); }

LRESULT CAwardTipDlg::OnMouseMove(WPARAM, LPARAM) {
    // TrackMouseEvent reports a leave only once, so tracking is re-requested each time ResetHover
    // re-arms the flag.
    if (hoverPending_ == 1) {
        hoverPending_ = 0;
        dsSetDrawItemValue(m_hWnd, kBackground, kHoverBg, 1);
        // The games pane has no say here: leaving the tip resets it.
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, m_hWnd, 0};
        ::TrackMouseEvent(&track);
    }
    return Default();
}

LRESULT CAwardTipDlg::OnMouseLeave(WPARAM, LPARAM) {
    ResetHover();
    return 0;
}

LRESULT CAwardTipDlg::OnLButtonDown(WPARAM, LPARAM) {
    // Default handling runs first, and the callback fires only while the award rows are shown.
    const LRESULT result = Default();
    if (rowsShown_) ShowAwardWindow();
    return result;
}

void CAwardTipDlg::ShowAwardWindow() {
    if (showAwardWindow_) showAwardWindow_();
}
