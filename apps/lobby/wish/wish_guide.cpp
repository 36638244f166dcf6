/*
 * Runs a first-use walkthrough over the lobby window: a dialog covering the lobby's rectangle
 * shows one background picture per step and, of the table's buttons, the one that leads on.
 * OnInitDialog builds the close button and the six buttons from kButtons, with only the change
 * button shown, and then shows step 1. Clicking a step's button, or at steps 1 and 2 a hot spot
 * beside it, raises step_, and ShowStep then loads that step's picture and swaps the previous
 * button for the next. The exit and close commands end the dialog with IDOK. Two free functions
 * read and set a flag in a settings ini file given by the caller.
 */
#include "wish_guide.h"

#include "dskin.h"
#include "res/wish_resource.h"
#include "wishlink/award_pic_loader.h"

#include <windowsx.h>

namespace {

constexpr wchar_t kSection[] = L"Lobby";
constexpr wchar_t kKey[] = L"WishYindao";
constexpr wchar_t kGuideFolder[] = L"\\resource\\skin\\main\\WishGuide\\";

enum class Blink { Value, DrawItem, ShowHide };

struct GuideButton {
    int id;
    const wchar_t* normal;
    const wchar_t* alternate;
    Blink mode;
    bool blinkAtStart;
    int x, y, w, h;
    const wchar_t* skin;
    bool visible;
};
// Only the change button starts visible, flag and OK do not start blinking, and the flag alone has
// no skin name because it draws flagPicture_.
constexpr GuideButton kButtons[] = {
    {IDC_GUIDE_REFRESH, L"#mywish.guide.btn.refresh", L"#mywish.guide.btn.refresh.over", Blink::Value, true, 613, 569, 94, 30,
     L"mywishguiderefreshbtn", false},
    {IDC_GUIDE_RECEIVE, L"#mywish.guide.btn.receive", L"#mywish.guide.btn.receive.over", Blink::Value, true, 636, 397, 53, 21,
     L"mywishguidereceivebtn", false},
    {IDC_GUIDE_EXIT, L"", L"", Blink::DrawItem, true, 671, 130, 32, 18, L"wishcommondlgBtnExit", false},
    {IDC_GUIDE_CHANGE, L"", L"", Blink::ShowHide, true, 575, 171, 96, 96, L"mywishguidechangewishbtn", true},
    {IDC_GUIDE_FLAG, L"", L"", Blink::ShowHide, false, 559, 358, 96, 96, nullptr, false},
    {IDC_GUIDE_OK, L"#mywish.guide.btn.ok1", L"#mywish.guide.btn.ok2", Blink::Value, false, 350, 594, 94, 30,
     L"mywishguideokbtn", false},
};

// The hot spots of steps 1 and 2 (right and bottom edges excluded).
constexpr RECT kHot1{579, 173, 674, 269};
constexpr RECT kHot2{555, 351, 663, 459};

}  // namespace

// An empty path or a missing key reads as not shown; any nonzero value counts as shown.
bool IsWishGuideShown(const std::wstring& settingIni) {
    return !settingIni.empty() && ::GetPrivateProfileIntW(kSection, kKey, 0, settingIni.c_str()) != 0;
}

void SetWishGuideShown(const std::wstring& settingIni) {
    if (!settingIni.empty()) ::WritePrivateProfileStringW(kSection, kKey, L"1", settingIni.c_str());
}

using Map = afx::MessageMap<CWishNewManDlg>;
// Every step button runs OnAdvance, so which one was clicked makes no difference; only the step
// count moves.
const Map CWishNewManDlg::messageMap{&CWishBaseDialog::messageMap, {
    Map::Command(IDC_GUIDE_CHANGE, &CWishNewManDlg::OnAdvance),
    Map::Command(IDC_GUIDE_FLAG, &CWishNewManDlg::OnAdvance),
    Map::Command(IDC_GUIDE_REFRESH, &CWishNewManDlg::OnAdvance),
    Map::Command(IDC_GUIDE_RECEIVE, &CWishNewManDlg::OnAdvance),
    Map::Command(IDC_GUIDE_OK, &CWishNewManDlg::OnAdvance),
    Map::Command(IDC_GUIDE_CLOSE, &CWishNewManDlg::OnFinish),
    Map::Command(IDC_GUIDE_EXIT, &CWishNewManDlg::OnFinish),
    Map::On(WM_MOUSEMOVE, &CWishNewManDlg::OnMouseMove),
    Map::On(WM_SETCURSOR, &CWishNewManDlg::OnSetCursor),
    Map::On(WM_LBUTTONDOWN, &CWishNewManDlg::OnLButtonDown),
}};

CWishNewManDlg::CWishNewManDlg(HWND lobbyWindow, std::wstring programFolder)
    : CWishBaseDialog(IDD_WISH_GUIDE, lobbyWindow), lobby_(lobbyWindow), folder_(std::move(programFolder)) {}

// Returns a member for each id in kButtons, so the unchecked dereferences in the loops below hold
// only for table ids.
CWishFlickerBtn* CWishNewManDlg::Button(int id) {
    switch (id) {
    case IDC_GUIDE_CHANGE: return &change_;
    case IDC_GUIDE_EXIT: return &exit_;
    case IDC_GUIDE_FLAG: return &flag_;
    case IDC_GUIDE_REFRESH: return &refresh_;
    case IDC_GUIDE_RECEIVE: return &receive_;
    case IDC_GUIDE_OK: return &ok_;
    default: return nullptr;
    }
}

BOOL CWishNewManDlg::OnInitDialog() {
    CWishBaseDialog::OnInitDialog();
    flagPicture_.Load(folder_ + kGuideFolder + L"ac_select_flag.png");
    RECT lobby{0, 0, 1024, 738};
    if (lobby_ && ::IsWindow(lobby_)) ::GetWindowRect(lobby_, &lobby);
    SetPos(HWND_TOP, lobby.left, lobby.top, lobby.right - lobby.left, lobby.bottom - lobby.top, SWP_NOACTIVATE);
    SetText(L"心愿引导");  // no caption shows it; the title names the window
    dsSkinWindow(m_hWnd, DS_KIND_DIALOG, L"wishguidedlg", 0);
    const RECT client = ClientRect();
    picture_.CreateEx(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | SS_BITMAP, {0, 0, client.right, client.bottom}, m_hWnd,
                      IDC_GUIDE_PICTURE);
    close_.CreateEx(0, L"BUTTON", L"关闭", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, {842, 648, 842 + 121, 648 + 70}, m_hWnd,
                    IDC_GUIDE_CLOSE);
    dsSkinWindow(close_, DS_KIND_BUTTON, L"wishguideclose", 0);
    for (const GuideButton& b : kButtons) {
        CWishFlickerBtn& button = *Button(b.id);
        button.SetBlinkInterval(blinkMs_);
        button.CreateEx(0, L"BUTTON", L"", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, {b.x, b.y, b.x + b.w, b.y + b.h}, m_hWnd,
                        UINT_PTR(b.id));
        if (b.skin) dsSkinWindow(button, DS_KIND_BUTTON, b.skin, 0);
        button.SetValues(b.normal, b.alternate);
        button.SetDrawItemMode(b.mode == Blink::DrawItem);
        button.SetShowHideMode(b.mode == Blink::ShowHide);
        if (b.id == IDC_GUIDE_FLAG) {
            button.SetImage(&flagPicture_, true);
            button.SetHandCursor(true);
            button.SetHideOnClick(true);
        }
        if (b.blinkAtStart) button.StartBlink();
        button.Show(b.visible);
    }
    // The picture lies under the buttons.
    picture_.SetPos(HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    step_ = 1;
    ShowStep();
    return TRUE;
}

void CWishNewManDlg::Swap(CWishFlickerBtn& off, CWishFlickerBtn& on, bool blink) {
    off.StopBlink();
    off.Show(false);
    on.Show(true);
    if (blink) on.StartBlink();
}

void CWishNewManDlg::ShowStep() {
    if (step_ < 0 || step_ > kLastStep) return;
    // Step n loads stepn.jpg from the guide folder, so step 3 loads step3.jpg; step 1 only sets
    // the picture, because no case swaps buttons there.
    SetAwardPicture(folder_ + kGuideFolder + L"step" + std::to_wstring(step_) + L".jpg", picture_);
    switch (step_) {
    case 2: Swap(change_, flag_, true); break;
    case 3: Swap(flag_, ok_, true); break;
    case 4: Swap(ok_, refresh_, true); break;
    case 5: Swap(refresh_, receive_, true); break;
    // The exit button appears without blinking and blinks only once OnMouseMove restarts it.
    case 6: Swap(receive_, exit_, false); break;
    default: break;
    }
}

void CWishNewManDlg::OnAdvance(UINT) {
    ++step_;
    ShowStep();
}

void CWishNewManDlg::OnFinish(UINT) { EndDialog(IDOK); }

// Every visible button that is not blinking starts again, including a flag or OK button that began
// still and the exit button shown at step 6.
LRESULT CWishNewManDlg::OnMouseMove(WPARAM, LPARAM lParam) {
    for (const GuideButton& b : kButtons) {
        CWishFlickerBtn& button = *Button(b.id);
        if (button.IsVisible() && !button.Blinking()) button.StartBlink();
    }
    const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    // hot_ is set only at step 1 inside kHot1 or at step 2 inside kHot2, and only from moves over
    // the dialog itself, not over its buttons.
    hot_ = (step_ == 1 && ::PtInRect(&kHot1, p)) || (step_ == 2 && ::PtInRect(&kHot2, p)) ? 1 : 0;
    return Default();
}

// WM_SETCURSOR arrives before the WM_MOUSEMOVE of the same move, so the first move into a hot spot
// only sets hot_ and the next one shows the link cursor.
LRESULT CWishNewManDlg::OnSetCursor(WPARAM, LPARAM) {
    if (!hot_) return Default();
    ::SetCursor(LobbyLinkCursor());
    return TRUE;
}

// A click counts as the step's button only while the last move left hot_ set and the step is still
// 1 or 2; Default runs either way.
LRESULT CWishNewManDlg::OnLButtonDown(WPARAM, LPARAM) {
    if (hot_ && (step_ == 1 || step_ == 2)) {
        ++step_;
        ShowStep();
    }
    return Default();
}
