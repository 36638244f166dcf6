/*
 * Implements the three match dialogs that the games pane opens: a sign-up dialog, a match progress
 * dialog with an embedded page, and a match display dialog with a tables panel and a rules page.
 * Each dialog keeps only a record key and looks the record up in the MatchLobby model on every use
 * through Record(). Each dialog fills its controls from the record with matchdata helpers. The
 * user's choices are posted to the main window as lobby messages, with the key as wParam and a
 * plan or table id as lParam. The tables panel builds its tile windows in timed slices, continued
 * by messages it posts to itself, and the display dialog scrolls it.
 */
#include "match_dialogs.h"

#include "dskin.h"
#include "htmldlg.h"
#include "lobby_messages.h"
#include "protocol/lobby_messages.h"
#include "res/games_resource.h"
#include "text/ansi.h"
#include "wide.h"

#include <algorithm>

using matchdata::MatchRecord;

namespace {

// Place sets both position and size. PlaceAt below only moves the control, keeping its size and
// z-order and not activating it.
void Place(HWND dialog, int id, int x, int y, int w, int h) { ::MoveWindow(::GetDlgItem(dialog, id), x, y, w, h, TRUE); }
void PlaceAt(HWND dialog, int id, int x, int y) {
    ::SetWindowPos(::GetDlgItem(dialog, id), nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
void ShowItem(HWND dialog, int id, bool show) { ::ShowWindow(::GetDlgItem(dialog, id), show ? SW_SHOW : SW_HIDE); }
void SkinItem(HWND dialog, int id, int kind, const wchar_t* item) {
    dsSkinWindow(::GetDlgItem(dialog, id), kind, item, 0);
}
// The message is posted rather than sent, so the main window handles it after the current handler
// returns and the dialog never waits for a result.
void PostToMain(UINT message, WPARAM wParam, LPARAM lParam) { ::PostMessageW(afx::MainWindow(), message, wParam, lParam); }

}  // namespace

// Writes one stake view into a dialog. The two radio buttons and the two fee texts each get text,
// enabled state and visibility. The condition control gets text and enabled state, and the action
// button only its enabled state. The control ids are parameters, so the sign-up and display
// dialogs share this code with their own controls.
void ApplyStake(HWND dialog, const matchdata::StakeView& v, int r1, int r2, int t1, int t2, int condition, int action) {
    // Each entry holds a reference into v, so the array is valid only for the duration of this
    // call.
    struct One { int id; const matchdata::StakeControl& c; bool radio; } controls[] = {
        {r1, v.r1, true}, {r2, v.r2, true}, {t1, v.t1, false}, {t2, v.t2, false}};
    for (const One& o : controls) {
        HWND w = ::GetDlgItem(dialog, o.id);
        ::SetWindowTextW(w, Wide(o.c.text).c_str());
        ::EnableWindow(w, o.c.enabled);
        // Only the radio buttons get a check state. The fee texts have none, so they skip
        // BM_SETCHECK.
        if (o.radio) ::SendMessageW(w, BM_SETCHECK, o.c.checked ? BST_CHECKED : BST_UNCHECKED, 0);
        ::ShowWindow(w, o.c.visible ? SW_SHOW : SW_HIDE);
    }
    HWND c = ::GetDlgItem(dialog, condition);
    ::SetWindowTextW(c, Wide(v.condition.text).c_str());
    ::EnableWindow(c, v.condition.enabled);
    ::EnableWindow(::GetDlgItem(dialog, action), v.actionEnabled);
}

// Looks the record up by key each time instead of keeping a pointer, since the model can drop
// records between messages. Callers must handle null. When the record is gone while the dialog is
// still visible, the dialog also hides itself.
MatchRecord* CMatchDialogBase::Record() {
    MatchRecord* r = logic_.Model().ByKey(key_);
    if (!r && IsWindow() && IsVisible()) Show(false);  // the record is gone: so is its dialog
    return r;
}

// The returned function captures this, so it must not outlive the dialog. It converts the page's
// UTF-8 lines for the host's log.
std::function<void(const std::string&)> CMatchDialogBase::PageLog() {
    return [this](const std::string& line) { logic_.Host().Log(text::from_utf8(line)); };
}

// The log is attached before the page window is created, and the host flag is set after Create.
void CMatchDialogBase::CreatePage(CPageCtrl& page, const RECT& place) {
    page.log = PageLog();
    page.Create(m_hWnd, place);
    page.hostFlag = 1;
}

// A missing record gives a blank page. Otherwise the address is built from the record's
// description URL and the host's current time in seconds.
std::wstring CMatchDialogBase::PageOf(const MatchRecord* r) {
    return r ? Wide(matchdata::PageAddress(r->descriptionUrl, logic_.Host().NowSeconds())) : L"about:blank";
}

// ---------------------------------------------------------------------------
// Sign-up dialog.

namespace {
constexpr UINT_PTR kCountTimer = 0;      // polls the sign-up count of a start-when-full match
constexpr UINT_PTR kCountdownTimer = 1;  // the timed match's countdown
}  // namespace

using SignupMap = afx::MessageMap<CSignupDlg>;
// Command, both timers, close and resize go to the handlers below. Every other message falls
// through to the base dialog's map.
const SignupMap CSignupDlg::messageMap{&afx::CDialog::messageMap, {
    SignupMap::Command(IDC_SIGNUP_MATCH_INFO, &CSignupDlg::OnMatchInfo),
    SignupMap::Timer(kCountTimer, &CSignupDlg::OnCountTimer),
    SignupMap::Timer(kCountdownTimer, &CSignupDlg::OnCountdownTimer),
    SignupMap::On(WM_CLOSE, &CSignupDlg::OnClose),
    SignupMap::On(WM_SIZE, &CSignupDlg::OnSize),
}};

// Binds the progress control, and binds the fee radio group to feeChoice_, which OnOK reads back
// through UpdateData(true).
void CSignupDlg::DoDataExchange(afx::DataExchange& dx) {
    dx.Control(IDC_SIGNUP_PROGRESS, progress_);
    dx.Radio(IDC_SIGNUP_FEE_RADIO1, feeChoice_);
}

void CSignupDlg::ShowSectionMarks() { dsSetDrawItemVisible(m_hWnd, 100, 103, 1, 0); }

void CSignupDlg::SetItem(int id, const std::u16string& text) { Item(id).SetText(Wide(text)); }

// Sets size, title and skins once. The match fields are filled by ShowMatch.
BOOL CSignupDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    Resize(483, 400);
    SetText(L"快捷报名");
    ShowSectionMarks();
    dsSkinWindow(m_hWnd, DS_KIND_DIALOG, L"signupdialog", 1);
    SkinItem(m_hWnd, IDOK, DS_KIND_BUTTON, L"commonbutton");
    SkinItem(m_hWnd, IDCANCEL, DS_KIND_BUTTON, L"commonbutton");
    SkinItem(m_hWnd, IDC_SIGNUP_MATCH_INFO, DS_KIND_BUTTON, L"signupdlgBtnMatchInfo");
    for (int id : {1126, 1066, 1061, 1154, 1058, 1060}) SkinItem(m_hWnd, id, DS_KIND_STATIC, L"signupstatic");
    for (int id : {1057, 1059, 1069, 1070, 1071, 1072, 1077, 1078, 1079, 1080, 1067, 1156, 1155})
        SkinItem(m_hWnd, id, DS_KIND_STATIC, L"signupboldstatic");
    for (int id : {1073, 1075, 1074, 1076}) SkinItem(m_hWnd, id, DS_KIND_STATIC, L"signupstatic1");
    SkinItem(m_hWnd, IDC_SIGNUP_FEE_RADIO1, DS_KIND_RADIO, L"signupradiobutton");
    SkinItem(m_hWnd, IDC_SIGNUP_FEE_RADIO2, DS_KIND_RADIO, L"signupradiobutton");
    SkinItem(m_hWnd, IDC_SIGNUP_TITLE, DS_KIND_STATIC, L"signuptitlestatic");
    SkinItem(m_hWnd, IDC_SIGNUP_PROGRESS, DS_KIND_PROGRESS, L"signupBar");
    // The bar always shows a percentage from 0 to 100, whatever the player count.
    progress_.SetRange(0, 100);
    Item(IDC_SIGNUP_HIDDEN3).Enable(false);
    CenterWindow();
    return TRUE;
}

void CSignupDlg::StopTimers() {
    KillTimer(kCountTimer);
    KillTimer(kCountdownTimer);
}

// Fills the dialog from the record under key: the title, four label and value pairs whose meaning
// depends on the match kind, the stake controls and four prize lines, then lays everything out.
// With no record, LayoutControls still runs with null and hides every kind-specific row.
void CSignupDlg::ShowMatch(std::uint32_t key) {
    key_ = key;
    StopTimers();  // a new match: the old one's timers end here
    MatchRecord* r = logic_.Model().ByKey(key_);
    if (r) {
        auto& host = logic_.Host();
        SetItem(IDC_SIGNUP_TITLE, r->name);
        Item(IDC_SIGNUP_FEE_LABEL).SetText(L"[报名费用]:");
        // The percentage converts room amounts into the second figures shown in parentheses,
        // through PercentOf.
        const std::int64_t p = r->exchangePercent;
        switch (r->kind) {
        case matchdata::kRoom:
            Item(1073).SetText(L"游戏人数:");
            Item(1075).SetText(L"回兑规则:");
            Item(1074).SetText(L"初始生命:");
            Item(1076).SetText(L"基    数:");
            Item(IDC_SIGNUP_FEE_LABEL).SetText(L"[入场本金]:");
            Item(1077).SetText(afx::Format(L"%d", r->playerCount));
            SetItem(1078, matchdata::FormatExchangeRatio(r->feeAmount, r->exchangePercent));
            Item(1079).SetText(afx::Format(L"%d(%I64d晶豆)", r->initialLife, matchdata::PercentOf(r->initialLife, p)));
            Item(1080).SetText(afx::Format(L"%d(%I64d晶豆)", r->baseAmount, matchdata::PercentOf(r->baseAmount, p)));
            break;
        case matchdata::kTimedMatch:
            Item(1073).SetText(L"人数限制:");
            Item(1075).SetText(L"报名人数:");
            Item(1074).SetText(L"开赛时间:");
            Item(1076).SetText(L"倒计时:");
            Item(1077).SetText(afx::Format(L"%d—%d", r->minPlayers, r->maxPlayers));
            // The plan is found by the low part of planId_. With no matching plan, the count and
            // times keep their earlier text.
            if (const matchdata::MatchPlan* plan = r->PlanByLow(planId_)) {
                Item(1078).SetText(afx::Format(L"%d", plan->count));
                SetItem(1079, matchdata::FormatStartTime(plan->startTime, host.LocalNow()));
                SetItem(1080, matchdata::FormatCountdown(plan->startTime, host.LocalNow()));
            }
            // The countdown is refreshed every second by OnCountdownTimer.
            SetTimer(kCountdownTimer, 1000);
            break;
        case matchdata::kFullMatch: {
            const int needed = r->minPlayers;
            Item(1077).SetText(afx::Format(L"满%d人开赛", needed));
            // Guards against a zero minimum and an empty plan list. Example: 7 of 10 needed gives
            // 7*100/10 = 70, while 15 of 10 gives 150, capped at 100.
            if (needed > 0 && !r->plans.empty()) {
                const std::int64_t count = r->plans.front().count;
                progress_.SetPos(static_cast<int>(std::min<std::int64_t>(100, count * 100 / needed)));
                Item(1078).SetText(afx::Format(L"%I64d/%d", count, needed));
            } else {
                progress_.SetPos(0);
                Item(1078).SetText(L"0 / 0");
            }
            // Polls every three seconds. The replies come back through UpdateSignupCount.
            SetTimer(kCountTimer, 3000);
            break;
        }
        default:
            break;
        }
        // OK is the action button here, so the stake enables or disables signing up. This call
        // passes true as the last argument of ChooseStake, unlike the display dialog's call.
        ApplyStake(m_hWnd, matchdata::ChooseStake(*r, logic_.Model().wallet, true), IDC_SIGNUP_FEE_RADIO1,
                   IDC_SIGNUP_FEE_RADIO2, IDC_SIGNUP_FEE_TEXT1, IDC_SIGNUP_FEE_TEXT2, IDC_SIGNUP_CONDITION, IDOK);
        // PrizeLines must return at least four lines, since indexes 0 to 3 are read.
        const auto lines = matchdata::PrizeLines(r->rulesText);
        const int prizeIds[] = {IDC_SIGNUP_PRIZE1, IDC_SIGNUP_PRIZE2, IDC_SIGNUP_PRIZE3, IDC_SIGNUP_PRIZE4};
        for (int i = 0; i < 4; ++i) SetItem(prizeIds[i], lines[static_cast<std::size_t>(i)]);
        // Rooms use only the first and third prize lines, overwritten with fixed texts.
        // LayoutControls hides the other two.
        if (r->IsRoom()) {
            Item(IDC_SIGNUP_PRIZE1).SetText(L"根据本金结算输赢，每局结束后换桌");
            Item(IDC_SIGNUP_PRIZE3).SetText(L"每固定时段颁发系统额外奖励");
        }
    }
    LayoutControls(r);
    ShowSectionMarks();
}

// Uses fixed pixel positions within the 483 by 400 dialog. Common controls are placed first. Then
// all kind-specific pairs (1073 to 1080) and the progress bar are hidden, and only the current
// kind's set is shown again, so a previous match's rows never remain.
void CSignupDlg::LayoutControls(const MatchRecord* r) {
    const HWND d = m_hWnd;
    Place(d, IDOK, 118, 350, 109, 36);
    Place(d, IDCANCEL, 236, 350, 109, 36);
    PlaceAt(d, IDC_SIGNUP_TITLE, 28, 56);
    Place(d, IDC_SIGNUP_MATCH_INFO, 349, 52, 92, 27);
    const int labels[] = {IDC_SIGNUP_START_LABEL, IDC_SIGNUP_FEE_LABEL, IDC_SIGNUP_COND_LABEL, IDC_SIGNUP_PRIZE_LABEL};
    const int labelY[] = {90, 186, 225, 264};
    for (int i = 0; i < 4; ++i) PlaceAt(d, labels[i], 37, labelY[i]);
    PlaceAt(d, IDC_SIGNUP_FEE_TEXT1, 140, 188);
    PlaceAt(d, IDC_SIGNUP_FEE_TEXT2, 220, 188);
    PlaceAt(d, IDC_SIGNUP_CONDITION, 140, 226);
    const bool room = r && r->IsRoom();
    // For a room with a fee, the first fee text is widened to 300 pixels. The radio buttons are
    // placed afterwards either way.
    if (r && r->HasFee() && room) Place(d, IDC_SIGNUP_FEE_TEXT1, 140, 188, 300, 25);
    Place(d, IDC_SIGNUP_FEE_RADIO1, 140, 183, 120, 25);
    Place(d, IDC_SIGNUP_FEE_RADIO2, 260, 183, 120, 25);
    if (room) {
        Place(d, IDC_SIGNUP_PRIZE1, 140, 266, 300, 20);
        Place(d, IDC_SIGNUP_PRIZE3, 140, 286, 300, 20);
        ShowItem(d, IDC_SIGNUP_PRIZE2, false);
        ShowItem(d, IDC_SIGNUP_PRIZE4, false);
    } else {
        Place(d, IDC_SIGNUP_PRIZE1, 38, 293, 200, 20);
        Place(d, IDC_SIGNUP_PRIZE2, 238, 293, 200, 20);
        Place(d, IDC_SIGNUP_PRIZE3, 38, 313, 200, 20);
        Place(d, IDC_SIGNUP_PRIZE4, 238, 313, 200, 20);
        ShowItem(d, IDC_SIGNUP_PRIZE2, true);
        ShowItem(d, IDC_SIGNUP_PRIZE4, true);
    }
    for (int id = 1073; id <= 1080; ++id) ShowItem(d, id, false);
    ShowItem(d, IDC_SIGNUP_PROGRESS, false);
    ShowItem(d, IDC_SIGNUP_START_LABEL, true);
    if (!r) return;
    const int labelIds[] = {1073, 1075, 1074, 1076};
    const int valueIds[] = {1077, 1078, 1079, 1080};
    // Rooms stack four rows 20 pixels apart from y 90 and hide the start label. Example: row i=2
    // sits at y 130.
    if (r->kind == matchdata::kRoom) {
        ShowItem(d, IDC_SIGNUP_START_LABEL, false);
        const int widths[] = {120, 140, 120, 120};
        for (int i = 0; i < 4; ++i) {
            Place(d, labelIds[i], 36, 90 + 20 * i, 74, 20);
            Place(d, valueIds[i], 121, 90 + 20 * i, widths[i], 20);
            ShowItem(d, labelIds[i], true);
            ShowItem(d, valueIds[i], true);
        }
    } else if (r->kind == matchdata::kTimedMatch) {
        // Timed matches use a two-by-two grid: label columns at x 47 and 258, value columns at x
        // 125 and 342, rows at y 118 and 152.
        const POINT labelAt[] = {{47, 118}, {258, 118}, {47, 152}, {258, 152}};
        const POINT valueAt[] = {{125, 118}, {342, 118}, {125, 152}, {342, 152}};
        for (int i = 0; i < 4; ++i) {
            Place(d, labelIds[i], labelAt[i].x, labelAt[i].y, 74, 20);
            Place(d, valueIds[i], valueAt[i].x, valueAt[i].y, 120, 20);
            ShowItem(d, labelIds[i], true);
            ShowItem(d, valueIds[i], true);
        }
    } else if (r->kind == matchdata::kFullMatch) {
        // Start-when-full matches show only the needed-players text, the count and the progress
        // bar.
        Place(d, 1077, 150, 90, 150, 25);
        Place(d, 1078, 380, 122, 75, 25);
        PlaceAt(d, IDC_SIGNUP_PROGRESS, 33, 120);
        ShowItem(d, 1077, true);
        ShowItem(d, 1078, true);
        ShowItem(d, IDC_SIGNUP_PROGRESS, true);
    }
}

// Handles the reply to the count poll. A reply for another match id, or one arriving after the
// record is gone, is dropped. The percentage is clamped to 0..100, and a non-positive minimum
// shows 0.
void CSignupDlg::UpdateSignupCount(const protocol::CMD_SignUpUserNumRsp& reply) {
    const MatchRecord* r = Record();
    if (!r || reply.nMatchId != r->matchId) return;
    const int needed = r->minPlayers;
    const std::int64_t count = reply.nCount4;
    progress_.SetRange(0, 100);
    progress_.SetPos(needed <= 0 ? 0 : static_cast<int>(std::clamp<std::int64_t>(count * 100 / needed, 0, 100)));
    Item(1078).SetText(afx::Format(L"%I64d / %d", count, needed));
}

// Each tick sends one count request for the current plan and match. A missing record stops both
// timers, so polling ends with the match.
void CSignupDlg::OnCountTimer(UINT_PTR) {
    const MatchRecord* r = Record();
    if (!r) {
        StopTimers();
        return;
    }
    protocol::CMD_SignUpUserNumReq req;
    req.nUserId = logic_.Host().UserId();
    req.nPlanId = planId_;
    req.nMatchId = r->matchId;
    logic_.Host().Send(req);
}

// Recomputes the text from the plan's start time and the host's local time on each tick instead of
// counting down, so a late tick causes no drift.
void CSignupDlg::OnCountdownTimer(UINT_PTR) {
    const MatchRecord* r = Record();
    if (!r) {
        StopTimers();
        return;
    }
    if (r->kind != matchdata::kTimedMatch) return;
    if (const matchdata::MatchPlan* plan = r->PlanByLow(planId_))
        SetItem(1080, matchdata::FormatCountdown(plan->startTime, logic_.Host().LocalNow()));
}

// Stops the timers first. Then it reads the radio group and writes the chosen fee into the record
// before posting WM_MATCH_OPER, so the record carries the choice when the main window handles the
// message. Without a record, the dialog just closes.
void CSignupDlg::OnOK() {
    StopTimers();
    MatchRecord* r = Record();
    if (r) {
        UpdateData(true);
        matchdata::ApplyChosenFee(*r, feeChoice_);
        PostToMain(WM_MATCH_OPER, key_, static_cast<LPARAM>(planId_));
    }
    EndDialog(IDOK);
}

void CSignupDlg::OnCancel() {
    StopTimers();
    EndDialog(IDCANCEL);
}

// Closing from the caption also stops both timers before default handling.
LRESULT CSignupDlg::OnClose(WPARAM, LPARAM) {
    StopTimers();
    return Default();
}

// After every resize the bar gets the same fixed place that LayoutControls gives it.
LRESULT CSignupDlg::OnSize(WPARAM, LPARAM) {
    Default();
    if (progress_.IsWindow()) progress_.Move(33, 120, 340, 22);
    return 0;
}

// Opens a modal page of the match details. With no record the page is blank.
void CSignupDlg::OnMatchInfo(UINT) {
    CHtmlDlg details(m_hWnd);
    details.pageKind = lobby::kPageMatchDetails;
    details.SetUrl(PageOf(Record()));
    details.log = PageLog();
    details.DoModal();
}

// ---------------------------------------------------------------------------
// Match progress dialog.

using ProcessMap = afx::MessageMap<CMatchProcess>;
const ProcessMap CMatchProcess::messageMap{&afx::CDialog::messageMap, {
    ProcessMap::Command(IDC_PROCESS_SIGNUP, &CMatchProcess::OnSignUp),
    ProcessMap::Command(IDC_PROCESS_WITHDRAW, &CMatchProcess::OnWithdraw),
}};

// Sign-up and withdraw share one place, and UpdateButtons shows only one of them.
BOOL CMatchProcess::OnInitDialog() {
    CDialog::OnInitDialog();
    Resize(582, 620);
    CenterWindow();
    Place(m_hWnd, IDC_PROCESS_SIGNUP, 170, 540, 106, 34);
    Place(m_hWnd, IDC_PROCESS_WITHDRAW, 170, 540, 106, 34);
    Place(m_hWnd, IDCANCEL, 330, 540, 106, 34);
    dsSkinWindow(m_hWnd, DS_KIND_DIALOG, L"commondialog", 1);
    for (int id : {IDC_PROCESS_SIGNUP, IDC_PROCESS_WITHDRAW, IDCANCEL}) SkinItem(m_hWnd, id, DS_KIND_BUTTON, L"commonbutton");
    // The page starts below the skin's caption when that is taller.
    RECT inside{};
    dsGetClientRect(m_hWnd, &inside);
    // Example: a skin whose client top is 30 starts the page at 30, and one with a client top of 0
    // starts it at 15.
    CreatePage(page_, RECT{5, std::max<LONG>(15, inside.top), 575, 515});
    // ShowMatch may run before the window exists. It stores pageAddress_ and skips navigation
    // while the page has no window, and the Navigate call below catches up.
    if (const MatchRecord* r = logic_.Model().ByKey(key_)) {
        SetText(Wide(r->name));
        UpdateButtons();
    }
    page_.Navigate(pageAddress_);
    return TRUE;
}

// When signed up to the plan, only withdraw shows. Otherwise sign-up shows and is enabled only
// when the plan is open, or when no plan matches planId_.
void CMatchProcess::UpdateButtons() {
    const MatchRecord* r = Record();
    if (!r) return;
    if (r->SignedUpTo(planId_)) {
        ShowItem(m_hWnd, IDC_PROCESS_SIGNUP, false);
        ShowItem(m_hWnd, IDC_PROCESS_WITHDRAW, true);
        return;
    }
    ShowItem(m_hWnd, IDC_PROCESS_SIGNUP, true);
    ShowItem(m_hWnd, IDC_PROCESS_WITHDRAW, false);
    const matchdata::MatchPlan* plan = r->PlanByLow(planId_);
    Item(IDC_PROCESS_SIGNUP).Enable(!plan || plan->state == matchdata::kPlanOpen);
}

void CMatchProcess::ShowMatch() {
    const MatchRecord* r = Record();
    if (!r) return;
    SetText(Wide(r->name));
    UpdateButtons();
    pageAddress_ = PageOf(r);
    if (page_.IsWindow()) page_.Navigate(pageAddress_);
}

// A paid match goes through the sign-up dialog via WM_MATCH_SIGNUP, and this dialog hides. A free
// match checks the game version first, and the record is looked up again after that check before
// posting.
void CMatchProcess::OnSignUp(UINT) {
    const MatchRecord* r = Record();
    if (!r) return;
    if (r->feeAmount > 0) {
        // A fee is chosen in the sign-up dialog: the main window opens it.
        PostToMain(WM_MATCH_SIGNUP, key_, static_cast<LPARAM>(planId_));
        Show(false);
        return;
    }
    if (!logic_.CheckGameVersion(r->gameId)) return;
    if (!Record()) return;
    PostToMain(WM_MATCH_OPER, key_, static_cast<LPARAM>(planId_));
}

// Posts the same message, key and plan as a free sign-up.
void CMatchProcess::OnWithdraw(UINT) {
    if (Record()) PostToMain(WM_MATCH_OPER, key_, static_cast<LPARAM>(planId_));
}

// ---------------------------------------------------------------------------
// Tables panel.

namespace {
// Tiles sit on a three-column grid of 185 by 110 pixel cells, starting at x 15 and y 30 of the
// panel.
constexpr int kTileWidth = 185, kTileHeight = 110, kTileLeft = 15, kTileTop = 30;
}

using TablesMap = afx::MessageMap<CTableWnd>;
// One handler covers the whole join-button id range and maps each id back to a tile index. WM_APP
// + 177 is the panel's own continue-building message, named just below.
const TablesMap CTableWnd::messageMap{&afx::CDialog::messageMap, {
    TablesMap::On(WM_MOUSEMOVE, &CTableWnd::OnMouseMove),
    TablesMap::On(WM_CTLCOLORSTATIC, &CTableWnd::OnCtlColor),
    TablesMap::CommandRange(3024, 4024, &CTableWnd::OnJoinTable),
    TablesMap::On(WM_APP + 177, &CTableWnd::OnBuildMore),
}};

namespace {
constexpr UINT WM_BUILD_MORE = WM_APP + 177;  // to the panel itself: wParam the build's serial
}

// The font is created on first use in OnCtlColor and belongs to the panel.
CTableWnd::~CTableWnd() {
    if (numberFont_) ::DeleteObject(numberFont_);
}

BOOL CTableWnd::OnInitDialog() {
    CDialog::OnInitDialog();
    dsSkinWindow(m_hWnd, DS_KIND_CHILD_DIALOG, L"tableinfodlg", 1);
    return TRUE;
}

namespace {

// Takes left, top, right and bottom and converts them to width and height. The control id goes in
// the menu parameter, as child windows require.
HWND Child(HWND parent, const wchar_t* cls, const wchar_t* text, DWORD style, int id, int l, int t, int r, int b) {
    return ::CreateWindowExW(0, cls, text, WS_CHILD | style, l, t, r - l, b - t, parent,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
}

}  // namespace

// Destroys the old tiles, keeps at most kMaxTiles tables, and bumps buildSerial_ so that continue
// messages of an earlier build are ignored. The first slice is built now. If tiles remain, a
// message to itself continues the build later, so other messages run between slices.
void CTableWnd::BuildTiles(const std::vector<matchdata::IMatchViews::Table>& tables) {
    DestroyTiles();
    planned_.assign(tables.begin(), tables.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(tables.size(), kMaxTiles)));
    tiles_.reserve(planned_.size());
    ++buildSerial_;
    AddTiles();
    if (Building()) Post(WM_BUILD_MORE, buildSerial_);
}

LRESULT CTableWnd::OnBuildMore(WPARAM serial, LPARAM) {
    if (serial != buildSerial_ || !Building()) return 0;  // a later list replaced this one
    AddTiles();
    if (Building()) Post(WM_BUILD_MORE, buildSerial_);
    return 0;
}

// Creates tiles in order until all planned tiles exist or kSliceMs has passed. Tile i owns ids
// kFirstTileId + 5*i up to + 4 (background, number, progress, players, separator), and its join
// button gets kFirstJoinId + i.
void CTableWnd::AddTiles() {
    const std::size_t n = planned_.size();
    // Tiles come at their place in the unscrolled panel, moved by the scrolling so far.
    const int scrolled = owner_.ScrollPos();
    // Turning redrawing back on shows a window: a panel hidden behind the
    // rules tab is built without it and stays hidden.
    const bool shown = (Style() & WS_VISIBLE) != 0;
    if (shown) Send(WM_SETREDRAW, FALSE);
    const ULONGLONG start = ::GetTickCount64();
    while (tiles_.size() < n && ::GetTickCount64() - start < kSliceMs) {
        const std::size_t i = tiles_.size();
        // Example: tile i=4 is in column 1 of row 1, so x = 15 + 185 = 200 and y = 30 + 110 -
        // scrolled.
        const int x = kTileLeft + static_cast<int>(i % 3) * kTileWidth;
        const int y = kTileTop + static_cast<int>(i / 3) * kTileHeight - scrolled;
        TableTile t;
        t.tableNumber = static_cast<int>(i) + 1;
        t.current = planned_[i].players;
        t.seats = planned_[i].seats;
        t.tableId = planned_[i].tableId;
        const int base = kFirstTileId + static_cast<int>(i) * 5;
        // The background starts 20 pixels above y and is disabled so it takes no clicks.
        t.background = Child(m_hWnd, L"BUTTON", L"游戏背景", WS_VISIBLE, base, x, y - 20, x + 124, y + 48);
        ::EnableWindow(t.background, FALSE);
        dsSkinWindow(t.background, DS_KIND_BUTTON, L"matchshowtableimg", 0);
        // The join button is created hidden. OnMouseMove swaps it in for the number of the tile
        // under the cursor.
        t.join = Child(m_hWnd, L"BUTTON", L"加入游戏", 0, kFirstJoinId + static_cast<int>(i), x + 38, y, x + 85, y + 21);
        dsSkinWindow(t.join, DS_KIND_BUTTON, L"matchshowtableenter", 0);
        // Numbers below 100 use two digits. Larger ones use three and sit 7 pixels further left.
        if (t.tableNumber < 100) {
            t.number = Child(m_hWnd, L"STATIC", afx::Format(L"%02d", t.tableNumber).c_str(), WS_VISIBLE, base + 1, x + 47,
                             y, x + 94, y + 25);
        } else {
            t.number = Child(m_hWnd, L"STATIC", afx::Format(L"%03d", t.tableNumber).c_str(), WS_VISIBLE, base + 1,
                             x + 40, y, x + 87, y + 25);
        }
        t.progressId = base + 2;
        t.progress = Child(m_hWnd, PROGRESS_CLASSW, L"", WS_VISIBLE | PBS_SMOOTH, t.progressId, x + 13, y + 50, x + 93,
                           y + 61);
        dsSkinWindow(t.progress, DS_KIND_PROGRESS, L"curplayerprogress", 0);
        t.playersId = base + 3;
        t.players = Child(m_hWnd, L"STATIC", afx::Format(L"%d/%d", t.current, t.seats).c_str(), WS_VISIBLE, t.playersId,
                          x + 98, y + 50, x + 148, y + 65);
        dsSkinWindow(t.players, DS_KIND_STATIC, L"matchshowstaticplayernum", 0);
        ::SendMessageW(t.progress, PBM_SETRANGE, 0, MAKELPARAM(0, static_cast<WORD>(t.seats)));
        ::SendMessageW(t.progress, PBM_SETPOS, static_cast<WPARAM>(t.current), 0);
        // A line under each full row of three that is not the last.
        if (i % 3 == 2 && i + 1 < n) {
            // Here line = y + 110, and the separator spans the panel 29 to 33 pixels above it.
            const int line = y + kTileHeight;
            t.separator = Child(m_hWnd, L"BUTTON", L"分隔线", WS_VISIBLE, base + 4, 2, line - 33, 532, line - 29);
            ::EnableWindow(t.separator, FALSE);
            dsSkinWindow(t.separator, DS_KIND_BUTTON, L"matchshowtablesepimg", 0);
        }
        tiles_.push_back(t);
    }
    // A hidden panel skips the redraw, because turning redrawing back on would show it.
    if (!shown) return;
    Send(WM_SETREDRAW, TRUE);
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

// Indexes past the built tiles are ignored, so counts for tiles a slice has not yet created are
// dropped.
void CTableWnd::UpdateTile(std::size_t index, int current, int seats) {
    if (index >= tiles_.size()) return;
    TableTile& t = tiles_[index];
    t.current = current;
    t.seats = seats;
    ::SetWindowTextW(t.players, afx::Format(L"%d/%d", current, seats).c_str());
    ::SendMessageW(t.progress, PBM_SETRANGE, 0, MAKELPARAM(0, static_cast<WORD>(seats)));
    ::SendMessageW(t.progress, PBM_SETPOS, static_cast<WPARAM>(current), 0);
}

// Also clears planned_ and bumps the serial, which ends any build in progress. The separator is
// null for most tiles and is skipped.
void CTableWnd::DestroyTiles() {
    for (TableTile& t : tiles_) {
        for (HWND w : {t.background, t.join, t.number, t.progress, t.players, t.separator})
            if (w) ::DestroyWindow(w);
    }
    tiles_.clear();
    planned_.clear();
    ++buildSerial_;
    hovered_ = 0;
}

// Coordinates are read as signed 16-bit values, so positions left of or above the panel stay
// negative. Only the first tile under the cursor shows its join button, and every other tile shows
// its number.
LRESULT CTableWnd::OnMouseMove(WPARAM, LPARAM lParam) {
    const POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    bool found = false;
    for (std::size_t i = 0; i < tiles_.size(); ++i) {
        const TableTile& t = tiles_[i];
        const RECT r = afx::CWindow(t.background).RectInParent();
        if (!found && ::PtInRect(&r, p)) {
            hovered_ = static_cast<int>(i);
            ::ShowWindow(t.join, SW_SHOW);
            ::ShowWindow(t.number, SW_HIDE);
            found = true;
        } else {
            ::ShowWindow(t.join, SW_HIDE);
            ::ShowWindow(t.number, SW_SHOW);
        }
    }
    return Default();
}

// The panel's statics draw with a transparent background, a light text colour and a bold 25-pixel
// font. The null brush paints no background behind them.
LRESULT CTableWnd::OnCtlColor(WPARAM wParam, LPARAM) {
    HDC dc = reinterpret_cast<HDC>(wParam);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, RGB(225, 245, 250));
    if (!numberFont_)
        numberFont_ = ::CreateFontW(25, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, GB2312_CHARSET, OUT_DEFAULT_PRECIS,
                                    CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, L"黑体");
    ::SelectObject(dc, numberFont_);
    return reinterpret_cast<LRESULT>(::GetStockObject(NULL_BRUSH));
}

// Writes the display dialog's fee choice into the record, then posts WM_QUICK_SIGNUP with the low
// 32 bits of the tile's table id, then hides the display dialog.
void CTableWnd::OnJoinTable(UINT id) {
    // The clicked button's own id names its table.
    if (id < static_cast<UINT>(kFirstJoinId)) return;
    const std::size_t index = id - static_cast<UINT>(kFirstJoinId);
    if (index >= tiles_.size()) return;
    MatchRecord* r = owner_.Record();
    if (!r) return;
    owner_.ChooseFee(*r);
    PostToMain(WM_QUICK_SIGNUP, owner_.Key(), static_cast<LPARAM>(matchdata::Low32(tiles_[index].tableId)));
    owner_.Show(false);
}

// ---------------------------------------------------------------------------
// Match display.

using ShowMap = afx::MessageMap<CMatchShowDlg>;
const ShowMap CMatchShowDlg::messageMap{&afx::CDialog::messageMap, {
    ShowMap::Command(IDC_SHOW_TAB_TABLES, &CMatchShowDlg::OnBtnTables),
    ShowMap::Command(IDC_SHOW_TAB_RULES, &CMatchShowDlg::OnBtnRules),
    ShowMap::On(WM_VSCROLL, &CMatchShowDlg::OnVScroll),
    ShowMap::On(WM_MOUSEWHEEL, &CMatchShowDlg::OnMouseWheel),
    ShowMap::Command(IDC_SHOW_QUICK_SIGNUP, &CMatchShowDlg::OnQuickSignUp),
}};

// The tables panel gets the dialog as its owner, which supplies the scroll position, the record
// and the fee choice.
CMatchShowDlg::CMatchShowDlg(matchdata::MatchLobby& logic) : CMatchDialogBase(176, logic), tables_(*this) {}

CMatchShowDlg::~CMatchShowDlg() = default;

// The values are read on UpdateData(true). stakeChoice_ is the one ChooseFee applies.
void CMatchShowDlg::DoDataExchange(afx::DataExchange& dx) {
    dx.Radio(IDC_SHOW_TAB_TABLES, tabRadio_);
    dx.Radio(IDC_SHOW_FEE_RADIO1, stakeChoice_);
    dx.Control(IDC_SHOW_SCROLL, scroll_);
}

// Fixed layout of a 579 by 616 dialog, with three info rows 31 pixels apart. The rules page is
// created only once. The tables panel is created after the tab is set, then placed beside the
// scroll bar, which takes the 16 pixels at the panel's right edge.
BOOL CMatchShowDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    Resize(579, 616);
    const HWND d = m_hWnd;
    Place(d, IDC_SHOW_QUICK_SIGNUP, 415, 55, 106, 57);
    SkinItem(d, IDC_SHOW_QUICK_SIGNUP, DS_KIND_BUTTON, L"matchshowBtnQuickSignup");
    for (int i = 0; i < 3; ++i) {
        Place(d, 1179 + i, 60, 89 + 31 * i, 66, 20);
        Place(d, 1182 + i, 230, 89 + 31 * i, 66, 20);
        Place(d, 1185 + i, 126, 89 + 31 * i, 90, 20);
        Place(d, 1188 + i, 296, 89 + 31 * i, 90, 20);
        SkinItem(d, 1179 + i, DS_KIND_STATIC, L"matchshowstaticinfo");
        SkinItem(d, 1182 + i, DS_KIND_STATIC, L"matchshowstaticinfo");
        SkinItem(d, 1185 + i, DS_KIND_STATIC, L"matchshowstaticinfo2");
    }
    SkinItem(d, IDC_SHOW_EXCHANGE, DS_KIND_STATIC, L"matchshowstaticinfo2");
    SkinItem(d, IDC_SHOW_CONDITION, DS_KIND_STATIC, L"matchshowstaticinfo3");
    SkinItem(d, IDC_SHOW_FEE_TEXT1, DS_KIND_STATIC, L"matchshowstaticinfo3");
    Place(d, IDC_SHOW_FEE_TEXT2, 416, 151, 90, 20);
    SkinItem(d, IDC_SHOW_FEE_TEXT2, DS_KIND_STATIC, L"matchshowstaticinfo3");
    Place(d, IDC_SHOW_TAB_TABLES, 10, 43, 139, 41);
    Place(d, IDC_SHOW_TAB_RULES, 150, 43, 139, 41);
    SkinItem(d, IDC_SHOW_TAB_TABLES, DS_KIND_RADIO, L"matchshowtabbtn1");
    SkinItem(d, IDC_SHOW_TAB_RULES, DS_KIND_RADIO, L"matchshowtabbtn2");
    Place(d, IDC_SHOW_FEE_RADIO1, 296, 193, 120, 25);
    Place(d, IDC_SHOW_FEE_RADIO2, 416, 193, 120, 25);
    SkinItem(d, IDC_SHOW_FEE_RADIO1, DS_KIND_RADIO, L"matchshowradiobutton");
    SkinItem(d, IDC_SHOW_FEE_RADIO2, DS_KIND_RADIO, L"matchshowradiobutton");
    SkinItem(d, IDC_SHOW_SCROLL, DS_KIND_SCROLLBAR, L"tablescrollbar");
    dsSkinWindow(d, DS_KIND_DIALOG, L"matchshowdlg", 1);
    if (!rules_.IsWindow()) {
        CreatePage(rules_, RECT{12, 84, 568, 602});
        rules_.Navigate(L"about:blank");
    }
    ShowTab(false);
    tables_.Create(d);
    PlaceTables(true);
    scroll_.Move(tableArea_.right, tableArea_.top, 16, tableArea_.bottom - tableArea_.top);
    return TRUE;
}

// Switches only the rules page, the info controls 1179 to 1191 and the quick sign-up button. The
// tab handlers below also switch the panel and the scroll bar.
void CMatchShowDlg::ShowTab(bool rules) {
    rules_.Show(rules);
    for (int id = 1179; id <= 1191; ++id) ShowItem(m_hWnd, id, !rules);
    ShowItem(m_hWnd, IDC_SHOW_QUICK_SIGNUP, !rules);
}

void CMatchShowDlg::OnBtnTables(UINT) {
    ShowTab(false);
    scroll_.Show(true);
    tables_.Show(true);
    rulesTab_ = false;
    ::CheckDlgButton(m_hWnd, IDC_SHOW_TAB_TABLES, BST_CHECKED);
    ::CheckDlgButton(m_hWnd, IDC_SHOW_TAB_RULES, BST_UNCHECKED);
}

void CMatchShowDlg::OnBtnRules(UINT) {
    ShowTab(true);
    scroll_.Show(false);
    tables_.Show(false);
    rulesTab_ = true;
    ::CheckDlgButton(m_hWnd, IDC_SHOW_TAB_TABLES, BST_UNCHECKED);
    ::CheckDlgButton(m_hWnd, IDC_SHOW_TAB_RULES, BST_CHECKED);
}

// Fills the header for the match under key. A room's refill shows five times its initial life: for
// example, life 200 shows 1000.
void CMatchShowDlg::ShowMatch(std::uint32_t key) {
    key_ = key;
    const MatchRecord* r = logic_.Model().ByKey(key_);
    if (!r) return;
    SetText(Wide(r->name));
    if (r->IsRoom()) {
        Item(IDC_SHOW_PLAYERS).SetText(afx::Format(L"%d", r->playerCount));
        Item(IDC_SHOW_LIFE).SetText(afx::Format(L"%d", r->initialLife));
        Item(IDC_SHOW_REFILL).SetText(afx::Format(L"%I64d", std::int64_t(r->initialLife) * 5));
        Item(IDC_SHOW_EXCHANGE).SetText(Wide(matchdata::FormatExchangeRatio(r->feeAmount, r->exchangePercent)));
    } else {
        // Only rooms have these values: none of an earlier room may stay.
        for (int id : {IDC_SHOW_LIFE, IDC_SHOW_REFILL, IDC_SHOW_EXCHANGE}) Item(id).SetText(L"");
    }
    // Every match has its fees and condition (a timed one of the table's
    // game too): without them its radio buttons stay up without a label.
    ApplyStake(m_hWnd, matchdata::ChooseStake(*r, logic_.Model().wallet), IDC_SHOW_FEE_RADIO1, IDC_SHOW_FEE_RADIO2,
               IDC_SHOW_FEE_TEXT1, IDC_SHOW_FEE_TEXT2, IDC_SHOW_CONDITION, IDC_SHOW_QUICK_SIGNUP);
    // The rules page follows the record, and it stays blank until the page has a window.
    if (rules_.IsWindow()) rules_.Navigate(PageOf(r));
}

// The panel's area: beside the scroll bar, or over its place when fewer
// than 9 tables need no scrolling.
void CMatchShowDlg::PlaceTables(bool besideScrollBar) {
    // Example: a client area 560 wide gives a panel from x 16 to 529 beside the scroll bar, or to
    // 544 without it.
    RECT c{};
    dsGetClientRect(m_hWnd, &c);
    tableArea_ = RECT{c.left + 16, c.top + 185, c.right - (besideScrollBar ? 31 : 16), c.bottom - 10};
    tables_.Move(tableArea_.left, tableArea_.top, tableArea_.right - tableArea_.left, tableArea_.bottom - tableArea_.top);
}

void CMatchShowDlg::SetScroll(std::size_t n) {
    // Rows round up: 10 tables need 4 rows, so 440 pixels of content. The page is the panel's
    // height, and the position resets to 0.
    const int rows = static_cast<int>(n / 3 + (n % 3 > 0 ? 1 : 0));
    const int area = tableArea_.bottom - tableArea_.top;
    SCROLLINFO info{sizeof(info), SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL, 0, rows * kTileHeight,
                    static_cast<UINT>(area), 0, 0};
    scroll_.SetScrollInfo(info);
    scrollPos_ = 0;
    contentHeight_ = rows * kTileHeight;
    pageHeight_ = area;
    // Under 9 tables the scroll bar is hidden and the panel widens over its place.
    if (n < 9) scroll_.Show(false);
    PlaceTables(n >= 9);
}

// A hidden dialog gets a fresh scroll range and a full rebuild. A visible one only updates the
// counts of existing tiles, keeping its layout and scroll position. An empty list destroys all
// tiles in both cases.
void CMatchShowDlg::SetTables(const std::vector<matchdata::IMatchViews::Table>& list, std::int32_t playersValue) {
    Item(IDC_SHOW_PLAYERS).SetText(afx::Format(L"%d", playersValue));
    const bool visible = IsVisible();
    const std::size_t n = std::min<std::size_t>(list.size(), CTableWnd::kMaxTiles);
    // A new list starts unscrolled, before its tiles are placed.
    if (!visible) SetScroll(n);
    if (n == 0) {
        tables_.DestroyTiles();  // an empty list leaves no tiles of an earlier one
    } else if (visible) {
        for (std::size_t i = 0; i < n && i < tables_.TileCount(); ++i)
            tables_.UpdateTile(i, list[i].players, list[i].seats);
    } else {
        tables_.BuildTiles(list);
    }
}

// Reads the radio group into stakeChoice_ and applies it to the record. Both quick sign-up and the
// panel's join buttons use it.
void CMatchShowDlg::ChooseFee(MatchRecord& r) {
    UpdateData(true);
    matchdata::ApplyChosenFee(r, stakeChoice_);
}

void CMatchShowDlg::OnQuickSignUp(UINT) {
    MatchRecord* r = Record();
    if (!r) return;
    ChooseFee(*r);
    // lParam is 0 here, while a table's join button passes that table's id.
    PostToMain(WM_QUICK_SIGNUP, key_, 0);
    Show(false);
}

// Moves by 8-pixel lines or by tenths of a page. The panel's children move with ScrollWindowEx, so
// AddTiles subtracts ScrollPos to place later tiles. Example: with page 400 and content 1100, page
// down moves 40, and the clamp caps the position at 700.
LRESULT CMatchShowDlg::OnVScroll(WPARAM wParam, LPARAM lParam) {
    int change = 0;
    switch (LOWORD(wParam)) {
    case SB_LINEUP:
        if (scrollPos_ <= 0) {
            scrollPos_ = 0;
            return 0;
        }
        change = -8;
        break;
    case SB_LINEDOWN:
        if (scrollPos_ + pageHeight_ >= contentHeight_) return 0;
        change = 8;
        break;
    case SB_PAGEUP:
        if (scrollPos_ <= 0) {
            scrollPos_ = 0;
            return 0;
        }
        change = -(pageHeight_ / 10);
        break;
    case SB_PAGEDOWN:
        if (scrollPos_ + pageHeight_ >= contentHeight_) return 0;
        change = pageHeight_ / 10;
        break;
    case SB_THUMBPOSITION:
        change = static_cast<int>(HIWORD(wParam)) - scrollPos_;  // up to 65535: a thousand tables' rows
        break;
    default:
        break;
    }
    // Never above the first row nor below the last page.
    const int target = std::clamp(scrollPos_ + change, 0, std::max(0, contentHeight_ - pageHeight_));
    change = target - scrollPos_;
    scrollPos_ = target;
    scroll_.SetScrollPos(scrollPos_);
    ::ScrollWindowEx(tables_, 0, -change, nullptr, nullptr, nullptr, nullptr, SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
    tables_.Invalidate();
    Invalidate();
    (void)lParam;
    return Default();
}

LRESULT CMatchShowDlg::OnMouseWheel(WPARAM wParam, LPARAM) {
    // Each wheel message becomes one line step: a negative delta scrolls down, any other scrolls
    // up.
    Send(WM_VSCROLL, static_cast<short>(HIWORD(wParam)) < 0 ? SB_LINEDOWN : SB_LINEUP, 0);
    return Default();
}
