/*
 * Runs the tip dialog from its own TipsSettings fields. OnInitDialog turns them into a TipsLayout,
 * and ApplyLayout sizes, places, shows and skins the controls, sets the OK caption and starts the
 * countdown. While the dialog runs, link buttons post their TipsLinkFor message to the main
 * window, and the one-second ticks count down until the dialog cancels itself.
 */
#include "tipsdlg.h"

#include "../res/resource.h"
#include "dskin.h"
#include "matchdata/lobby_host.h"

namespace {
// Id 0 is the id the header promises to a test that replaces StartCountdownTimer.
constexpr UINT_PTR kCountdownTimer = 0;
constexpr UINT kCountdownPeriodMs = 1000;
constexpr int kDialogKind = 100;
}  // namespace

using Map = afx::MessageMap<CTipsDlg>;
const Map CTipsDlg::messageMap{&afx::CDialog::messageMap, {
    Map::CommandRange(IDC_TIPS_RECHARGE, IDC_TIPS_MAGIC_HOUSE, &CTipsDlg::OnLinkButton),
    Map::CommandRange(IDC_TIPS_MY_ACCOUNT, IDC_TIPS_HOME, &CTipsDlg::OnLinkButton),
    Map::Timer(kCountdownTimer, &CTipsDlg::OnCountdownTick),
}};

CTipsDlg::CTipsDlg(HWND parent) : CDialog(IDD_TIPS_DIALOG, parent) {}

void CTipsDlg::DoDataExchange(afx::DataExchange& dx) {
    dx.Text(IDC_TIPS_LINE1, line1_);
    dx.Text(IDC_TIPS_LINE2, line2_);
}

BOOL CTipsDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // *this goes in as its TipsSettings base, so the fields set before DoModal decide the layout.
    ApplyLayout(LayoutTips(*this));
    return TRUE;
}

void CTipsDlg::ApplyLayout(const TipsLayout& layout) {
    Resize(layout.width, layout.height);

    for (const TipsControl& c : layout.controls) {
        afx::CWindow control = Item(c.id);
        if (c.placed) control.Move(c.x, c.y, c.width, c.height);
        control.Show(c.visible);
    }
    dsSkinWindow(m_hWnd, kDialogKind, layout.dialogSkin.c_str(), 1);
    for (const TipsControl& c : layout.controls) {
        if (c.skinKind != 0) dsSkinWindow(Item(c.id), c.skinKind, c.skinItem.c_str(), 0);
    }

    // The count starts from the countdown field; ticks arrive only when the layout says the
    // countdown runs.
    timer_ = TipsCountdown(countdown);
    if (layout.countdownRuns) {
        Item(IDC_TIPS_COUNTDOWN).SetText(layout.countdownText);
        StartCountdownTimer();
    }
    if (!layout.okCaption.empty()) Item(IDOK).SetText(layout.okCaption);
}

void CTipsDlg::StartCountdownTimer() {
    SetTimer(kCountdownTimer, kCountdownPeriodMs);
}

void CTipsDlg::OnLinkButton(UINT id) {
    const auto link = TipsLinkFor(static_cast<int>(id));
    HWND main = afx::MainWindow();
    // An id that TipsLinkFor does not know, or a missing main window, posts nothing.
    if (link && main) ::PostMessageW(main, link->message, link->kind, 0);
}

void CTipsDlg::OnCountdownTick(UINT_PTR) {
    // Tick lowers the count first: a start of 3 shows 2, then 1, then 0, and cancels on the third
    // tick.
    const bool over = timer_.Tick();
    Item(IDC_TIPS_COUNTDOWN).SetText(timer_.Text());
    if (over) {
        KillTimer(kCountdownTimer);
        OnCancel();
    }
}

void ApplyTipRequest(CTipsDlg& dialog, const matchdata::TipRequest& tip) {
    // Each UTF-16 unit is widened to one wchar_t as it stands.
    const auto wide = [](const std::u16string& s) { return std::wstring(s.begin(), s.end()); };
    dialog.mode = tip.mode;
    dialog.countdown = tip.countdown;
    if (!tip.skin.empty()) dialog.SetSkin(wide(tip.skin));
    if (tip.width > 0) dialog.width = tip.width;
    if (tip.height > 0) dialog.height = tip.height;
    dialog.SetLine1(wide(tip.line1));
    dialog.SetLine2(wide(tip.line2));
}
