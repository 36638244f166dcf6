/*
 * Runs the task tip panel: a short list of accepted and finished tasks, with the award of the
 * selected task shown below it. CMyWishDlg::UpdateView passes it the rebuilt rows. Each list item
 * stores that row's index, and ShowTaskDetails reads the rows back through wish_->TaskRows(), so
 * both must refer to the same vector. With no such tasks, a button and a background take the
 * list's place. Closing the panel may show the move window again.
 */
#include "dialogs.h"

#include "../res/resource.h"
#include "dskin.h"
#include "granter.h"
#include "main_dlg.h"

namespace {
constexpr int kRowHeight = 26;
constexpr int kPicture = 55;
}  // namespace

using Map = afx::MessageMap<CTaskTipDlg>;
const Map CTaskTipDlg::messageMap{&afx::CDialog::messageMap, {
    Map::Command(IDC_CLOSE, &CTaskTipDlg::OnClose),
    Map::Command(IDC_TIP_TAB_HEART, &CTaskTipDlg::OnTab),
    Map::Command(IDC_TIP_TAB_NEWHAND, &CTaskTipDlg::OnTab),
    Map::Command(IDC_TIP_DETAILS, &CTaskTipDlg::OnDetails),
    Map::Command(IDC_TIP_EMPTY, &CTaskTipDlg::OnEmpty),
    Map::Control(LBN_SELCHANGE, IDC_TIP_LIST, &CTaskTipDlg::OnSelChange),
}};

BOOL CTaskTipDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    Resize(272, 391);
    dsSkinWindow(m_hWnd, 100, L"taskdlg", 1);
    Item(IDC_CLOSE).Move(209, 22, 36, 23);
    dsSkinWindow(Item(IDC_CLOSE), 103, L"commondlgBtnExit", 0);

    afx::CWindow heart = Item(IDC_TIP_TAB_HEART), newhand = Item(IDC_TIP_TAB_NEWHAND);
    heart.Move(64, 71, 72, 25);
    newhand.Move(140, 71, 72, 25);
    dsSkinWindow(heart, 103, L"taskheatbtn", 0);
    dsSkinWindow(newhand, 103, L"tasknewhandbtn", 0);
    // The heart tab is moved and both tabs end up hidden. Only their images are still set, for
    // OnTab to switch.
    newhand.Show(false);
    heart.Move(100, 71, 72, 25);
    heart.Show(false);
    dsSetDrawItemValue(heart, L"id_normal", L"#task.btn.heart", 0);
    dsSetDrawItemValue(newhand, L"id_normal", L"#task.btn.newhand.disable", 0);

    list_.SubclassDlgItem(IDC_TIP_LIST, m_hWnd);
    list_.Move(25, 97, 221, 162);
    dsSkinWindow(list_, 108, L"tasklistbox_simple", 0);

    picture_.CreateEx(0, L"STATIC", L"", WS_CHILD | SS_BITMAP, RECT{50, 305, 50 + kPicture, 305 + kPicture}, m_hWnd, 0);
    Item(IDC_TIP_AWARD_TEXT).Move(115, 301, 150, 18);
    dsSkinWindow(Item(IDC_TIP_AWARD_TEXT), 106, L"todayconststatic", 0);
    Item(IDC_TIP_STATE).Move(133, 319, 50, 14);
    dsSkinWindow(Item(IDC_TIP_STATE), 106, L"taskstatestatic", 0);
    Item(IDC_TIP_DETAILS).Move(115, 335, 98, 24);
    dsSkinWindow(Item(IDC_TIP_DETAILS), 103, L"taskdetailbtn", 0);

    // The background and the empty-state button share the space of the award area. The button is
    // raised so it stays on top of the background.
    bottom_.CreateEx(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | WS_DISABLED | SS_BITMAP, RECT{21, 269, 252, 373}, m_hWnd, 0);
    dsSkinWindow(bottom_, 106, L"taskbottombg", 0);
    empty_.CreateEx(0, L"BUTTON", L"去许个心愿吧", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, RECT{66, 301, 207, 341}, m_hWnd,
                    IDC_TIP_EMPTY);
    dsSkinWindow(empty_, 103, L"taskemptytipbtn", 0);
    ::SetWindowPos(empty_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);

    // The details widgets start hidden. ShowTaskRows shows them once rows exist.
    for (HWND w : {Item(IDC_TIP_AWARD_TEXT).m_hWnd, Item(IDC_TIP_STATE).m_hWnd, picture_.m_hWnd, list_.m_hWnd,
                   Item(IDC_TIP_DETAILS).m_hWnd})
        ::ShowWindow(w, SW_HIDE);
    return TRUE;
}

void CTaskTipDlg::ShowTaskRows(const std::vector<TaskRow>& rows) {
    list_.ResetContent();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const TaskRow& row = rows[i];
        // Rows that are neither accepted nor finished are left out, so list positions do not match
        // row indexes. The row index is therefore kept as item data.
        if (row.state != kTaskAccepted && row.state != kTaskFinished) continue;
        const int at = list_.InsertItem(-1, DWORD_PTR(i));
        list_.SetItemHeight(at, kRowHeight);
        dsSetDrawItemValueEx(list_, at, 0, L"taskname", row.name.c_str(), 0);
        dsSetDrawItemValueEx(list_, at, 0, L"taskcount", afx::Format(L"%d/%d", row.progress, row.target).c_str(), 0);
        // Accepted rows show their count, and finished rows show draw item 7 instead.
        dsSetDrawItemVisibleEx(list_, at, 0, L"taskcount", row.state == kTaskAccepted, 0);
        dsSetDrawItemVisibleEx2(list_, at, 0, 7, 7, row.state == kTaskFinished, 0);
    }
    list_.Invalidate();
    for (HWND w : {Item(IDC_TIP_AWARD_TEXT).m_hWnd, Item(IDC_TIP_STATE).m_hWnd, picture_.m_hWnd}) ::ShowWindow(w, SW_HIDE);
    const bool any = list_.GetCount() > 0;
    list_.Show(any);
    Item(IDC_TIP_DETAILS).Show(any);
    empty_.Show(!any);
    bottom_.Show(!any);
    if (any) {
        // The first row is selected and detailed at once, because selecting in code does not send
        // LBN_SELCHANGE.
        list_.SetCurSel(0);
        ShowTaskDetails(0);
    }
}

void CTaskTipDlg::ShowTaskDetails(int item) {
    // Each lookup is bounds-checked: the list item, the stored row index and the goal record. A
    // miss leaves the details as they were.
    if (!wish_ || item < 0 || item >= list_.GetCount()) return;
    const std::size_t index = std::size_t(list_.GetItemData(item));
    const auto& rows = wish_->TaskRows();
    if (index >= rows.size()) return;
    const TaskRow& row = rows[index];
    const GoalRecord* goal = WishSocket().data.FindGoal(row.goalId);
    if (!goal) return;
    Item(IDC_TIP_AWARD_TEXT).SetText(afx::Format(L"%s碎片×%d", ToWide(goal->name).c_str(), row.fragments));
    dsSetDrawItemValue(Item(IDC_TIP_STATE), L"pic",
                       row.state == kTaskFinished ? L"#mywish.btn.finish" : L"#mywish.btn.continue", 1);
    if (CLobbyDlg* main = MainDlg()) main->RequestAwardPicture(picture_, ToWide(goal->smallPicture));
    picture_.Resize(kPicture, kPicture);
    Item(IDC_TIP_AWARD_TEXT).Show(true);
    Item(IDC_TIP_STATE).Show(true);
    picture_.Show(true);
    picture_.Invalidate();
}

void CTaskTipDlg::OnSelChange(UINT) { ShowTaskDetails(list_.GetCurSel()); }

// The move window reappears only when the main dialog allows the floating icon and the move window
// exists.
void CTaskTipDlg::OnClose(UINT) {
    Show(false);
    CLobbyDlg* main = MainDlg();
    if (main && main->FloatingIconAllowed() && main->MoveDlg()) main->MoveDlg()->Show(true);
}

// Only the images swap. The chosen tab makes its own image active and the other's disabled.
void CTaskTipDlg::OnTab(UINT id) {
    const bool heart = id == IDC_TIP_TAB_HEART;
    dsSetDrawItemValue(Item(IDC_TIP_TAB_HEART), L"id_normal", heart ? L"#task.btn.heart" : L"#task.btn.heart.disable", 1);
    dsSetDrawItemValue(Item(IDC_TIP_TAB_NEWHAND), L"id_normal",
                       heart ? L"#task.btn.newhand.disable" : L"#task.btn.newhand", 1);
}

void CTaskTipDlg::OnDetails(UINT) { SendArgsToLobby(wishlink::WISH_CD_TASK_DETAILS); }

void CTaskTipDlg::OnEmpty(UINT) {
    // The request goes to the lobby only once the wish data has loaded; before that, the click
    // does nothing.
    if (WishSocket().data.dataLoaded) SendArgsToLobby(wishlink::WISH_CD_TASK_DETAILS);
}
