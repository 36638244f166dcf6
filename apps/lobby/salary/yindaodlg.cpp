/*
 * Runs a stepped guide dialog. OnInitDialog sizes and skins the window and every button in
 * kButtons, centres the window, then calls ShowStep. ShowStep hides all of those buttons, picks
 * the background named after step, and moves and shows only the buttons ButtonsOfStep lists for
 * that step. Forward buttons raise step and the back button lowers it (not below 0), and both
 * redraw through ShowStep. The close, start and IDOK paths end the dialog; the second start button
 * first tells the parent window.
 */
#include "yindaodlg.h"

#include "dskin.h"
#include "lobby_messages.h"
#include "res/salary_resource.h"

#include <cwchar>

namespace {

constexpr int kWidth = 1024, kHeight = 739;

struct GuideButton {
    int id, width, height;
    const wchar_t* skin;
};
// ShowStep hides every id listed here, so a button left out of a step's list stays hidden on that
// step.
constexpr GuideButton kButtons[] = {
    {IDC_YINDAO_SKIP, 121, 70, L"yindaodlgBtnClose"},     {IDC_YINDAO_BAOMING, 48, 27, L"yindaodlgBtnBaoming"},
    {IDC_YINDAO_ADD, 53, 33, L"yindaodlgBtnAdd"},         {IDC_YINDAO_TUTORIAL, 313, 52, L"yindaodlgBtnJiaocheng"},
    {IDC_YINDAO_SIGNUP, 119, 44, L"yindaodlgBtnSignup"},  {IDC_YINDAO_START, 235, 40, L"yindaodlgBtnStart"},
    {IDC_YINDAO_NEXT, 145, 70, L"yindaodlgBtnNext"},      {IDC_YINDAO_START2, 313, 52, L"yindaodlgBtnStart2"},
    {IDC_YINDAO_BACK, 145, 70, L"yindaodlgBtnForword"},   {IDC_YINDAO_CLOSE, 36, 23, L"commondlgBtnExit"},
};

}  // namespace

using Map = afx::MessageMap<CYindaoDlg>;
// Five ids share OnForward, so any of them advances exactly one step; IDC_YINDAO_BACK is the only
// way back.
const Map CYindaoDlg::messageMap{&afx::CDialogEx::messageMap, {
    Map::Command(IDC_YINDAO_NEXT, &CYindaoDlg::OnForward),
    Map::Command(IDC_YINDAO_TUTORIAL, &CYindaoDlg::OnForward),
    Map::Command(IDC_YINDAO_BAOMING, &CYindaoDlg::OnForward),
    Map::Command(IDC_YINDAO_ADD, &CYindaoDlg::OnForward),
    Map::Command(IDC_YINDAO_SIGNUP, &CYindaoDlg::OnForward),
    Map::Command(IDC_YINDAO_BACK, &CYindaoDlg::OnBack),
    Map::Command(IDC_YINDAO_START, &CYindaoDlg::OnClose),
    Map::Command(IDC_YINDAO_CLOSE, &CYindaoDlg::OnClose),
    Map::Command(IDC_YINDAO_START2, &CYindaoDlg::OnStartNow),
}};

CYindaoDlg::CYindaoDlg(HWND parent) : afx::CDialogEx(IDD_YINDAO, parent) {}

CYindaoDlg::~CYindaoDlg() = default;

// Starting at 1, step stays within 1 to 9: step 1 offers no BACK and step 9 no forward id. Steps 4
// and 5 share positions, and step 9 puts BACK at 836,650, where SKIP sits on steps 2 to 8.
std::vector<CYindaoDlg::Placed> CYindaoDlg::ButtonsOfStep(int step) {
    switch (step) {
    case 1: return {{IDC_YINDAO_TUTORIAL, 300, 336}, {IDC_YINDAO_START, 342, 400}, {IDC_YINDAO_CLOSE, 649, 156}};
    case 2: return {{IDC_YINDAO_SKIP, 836, 650}, {IDC_YINDAO_NEXT, 566, 511}, {IDC_YINDAO_BACK, 421, 511}};
    case 3: return {{IDC_YINDAO_SKIP, 836, 650}, {IDC_YINDAO_NEXT, 566, 600}, {IDC_YINDAO_BACK, 423, 600}};
    case 4:
    case 5: return {{IDC_YINDAO_SKIP, 836, 650}, {IDC_YINDAO_NEXT, 544, 616}, {IDC_YINDAO_BACK, 403, 616}};
    case 6:
        return {{IDC_YINDAO_BAOMING, 518, 298}, {IDC_YINDAO_ADD, 670, 308}, {IDC_YINDAO_SKIP, 836, 650},
                {IDC_YINDAO_NEXT, 539, 627},    {IDC_YINDAO_BACK, 398, 627}};
    case 7:
        return {{IDC_YINDAO_SIGNUP, 390, 481}, {IDC_YINDAO_SKIP, 836, 650}, {IDC_YINDAO_NEXT, 524, 627},
                {IDC_YINDAO_BACK, 383, 627}};
    case 8: return {{IDC_YINDAO_SKIP, 836, 650}, {IDC_YINDAO_BACK, 414, 518}, {IDC_YINDAO_NEXT, 555, 518}};
    case 9: return {{IDC_YINDAO_START2, 299, 337}, {IDC_YINDAO_BACK, 836, 650}, {IDC_YINDAO_CLOSE, 649, 202}};
    default: return {};
    }
}

BOOL CYindaoDlg::OnInitDialog() {
    afx::CDialogEx::OnInitDialog();
    Resize(kWidth, kHeight);
    // Sizes are set before skinning.
    for (const GuideButton& b : kButtons) Item(b.id).Resize(b.width, b.height);
    dsSkinWindow(m_hWnd, DS_KIND_DIALOG, L"yindaodialog", 1);
    for (const GuideButton& b : kButtons) dsSkinWindow(Item(b.id), DS_KIND_BUTTON, b.skin, 0);
    CenterWindow();
    ShowStep();
    return TRUE;
}

void CYindaoDlg::ShowStep() {
    // Hiding everything first keeps the previous step's buttons from lingering.
    for (const GuideButton& b : kButtons) Item(b.id).Show(false);
    wchar_t background[32];
    // For example, step 3 gives "yindao.bg.step3". The 14-character prefix plus any int fits the
    // 32-character buffer.
    std::swprintf(background, 32, L"yindao.bg.step%d", step);
    dsSetDrawItemValue(m_hWnd, L"bg.step", background, 1);
    for (const Placed& p : ButtonsOfStep(step)) {
        afx::CWindow button = Item(p.id);
        button.MoveTo(p.x, p.y);
        button.Show(true);
    }
    Invalidate();
}

void CYindaoDlg::OnForward(UINT) {
    ++step;
    ShowStep();
}

void CYindaoDlg::OnBack(UINT) {
    // Step 0 would show no buttons.
    if (step > 0) --step;
    ShowStep();
}

// Button 1 (IDOK) is "跳过": it ends the guide like the close buttons.
void CYindaoDlg::OnOK() { EndDialog(IDOK); }
void CYindaoDlg::OnClose(UINT) { EndDialog(IDOK); }

void CYindaoDlg::OnStartNow(UINT) {
    // SendMessageW returns only after the parent has handled the message, so the parent reacts
    // before the dialog ends.
    if (HWND parent = ::GetParent(m_hWnd)) ::SendMessageW(parent, WM_GUIDE_FINISHED, 0, 0);
    EndDialog(IDOK);
}
