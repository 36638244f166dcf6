/*
 * Sets up three small dialogs of the main window. Each OnInitDialog fixes the dialog's size,
 * places its controls and applies their skin items. DoDataExchange moves the public fields, or
 * text_, between the object and its controls. CIndulgeTipDlg::Layout uses CenterChild and
 * lobby::IndulgeTextHeight to stack the tip's text and link.
 */
#include "small_dialogs.h"

#include "dskin.h"
#include "lobby/views.h"
#include "lobby_messages.h"
#include "res/resource.h"

namespace {

// Keeps the child's size and centres it in the parent's client area, which starts at 0,0: a 200 by
// 20 child in a 240 by 80 client goes to 20,30.
void CenterChild(afx::CWindow parent, afx::CWindow child) {
    const RECT pr = parent.ClientRect();
    const RECT cr = child.RectInParent();
    const int w = cr.right - cr.left, h = cr.bottom - cr.top;
    child.Move((pr.right - w) / 2, (pr.bottom - h) / 2, w, h);
}

}  // namespace

// ---- close dialog ------------------------------------------------------------

CCloseDlg::CCloseDlg(HWND parent) : CDialog(IDD_CLOSE, parent) {}

void CCloseDlg::DoDataExchange(afx::DataExchange& dx) {
    // The radio group starts at 1088 "退出大厅"; the choice counts from "更换账号" (1089).
    int index = choice == kExit ? 0 : 1;
    dx.Radio(IDC_CLOSE_EXIT, index);
    // choice is set only when saving, from the selected radio index; when loading, the index comes
    // from choice, where any value other than kExit shows as switch.
    if (dx.Saving()) choice = index == 1 ? kSwitchAccount : kExit;
    dx.Text(IDC_CLOSE_LINE1, line1);
    dx.Text(IDC_CLOSE_LINE2, line2);
}

BOOL CCloseDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    Resize(397, 278);
    Item(IDC_CLOSE_SWITCH).Move(87, 163, 113, 25);
    Item(IDC_CLOSE_EXIT).Move(207, 163, 113, 25);
    Item(IDOK).Move(86, 210, 109, 36);
    Item(IDCANCEL).Move(198, 210, 109, 36);
    Item(IDC_CLOSE_LINE1).Move(170, 66, 200, 18);
    Item(IDC_CLOSE_LINE2).Move(170, 90, 200, 18);
    Item(IDC_CLOSE_PROMPT).Move(170, 130, 200, 18);
    Item(IDC_CLOSE_PROMPT).SetText(L"请选择操作:");
    dsSkinWindow(m_hWnd, DS_KIND_DIALOG, L"closedialog", 1);
    dsSkinWindow(Item(IDC_CLOSE_EXIT), DS_KIND_RADIO, L"radiobutton", 0);
    dsSkinWindow(Item(IDC_CLOSE_SWITCH), DS_KIND_RADIO, L"radiobutton", 0);
    dsSkinWindow(Item(IDOK), DS_KIND_BUTTON, L"commonbutton", 0);
    dsSkinWindow(Item(IDCANCEL), DS_KIND_BUTTON, L"commonbutton", 0);
    dsSkinWindow(Item(IDC_CLOSE_LINE1), DS_KIND_STATIC, L"tipdlgstaticred", 0);
    dsSkinWindow(Item(IDC_CLOSE_LINE2), DS_KIND_STATIC, L"tipdlgstaticred", 0);
    dsSkinWindow(Item(IDC_CLOSE_PROMPT), DS_KIND_STATIC, L"tipdlgboldstatic", 0);
    CenterWindow();
    return TRUE;
}

// ---- information window ----------------------------------------------------------

CDlgInfo::CDlgInfo() : CDialog(IDD_INFO) {}

void CDlgInfo::SetInfo(const std::wstring& text) {
    // Stored first, so text set before the window exists still appears when DoDataExchange loads
    // it at creation.
    text_ = text;
    if (IsWindow()) Item(IDC_INFO_TEXT).SetText(text_);
}

void CDlgInfo::DoDataExchange(afx::DataExchange& dx) { dx.Text(IDC_INFO_TEXT, text_); }

BOOL CDlgInfo::OnInitDialog() {
    CDialog::OnInitDialog();
    Resize(280, 92);
    Item(IDC_INFO_TEXT).Resize(280, 20);
    // Centred over the owner by window rectangles: a 400-wide owner at x 100 and a 280-wide dialog
    // give x 160. Without an owner the position is left as it is.
    if (HWND owner = ::GetWindow(m_hWnd, GW_OWNER)) {
        const RECT o = afx::CWindow(owner).WindowRect();
        const RECT me = WindowRect();
        MoveTo(o.left + ((o.right - o.left) - (me.right - me.left)) / 2,
               o.top + ((o.bottom - o.top) - (me.bottom - me.top)) / 2);
    }
    // The text box was widened to 280 first; centring then places it in the client, which may be
    // narrower than the window.
    CenterChild(*this, Item(IDC_INFO_TEXT));
    dsSkinWindow(m_hWnd, DS_KIND_CHILD_DIALOG, L"infodialog", 1);
    dsSkinWindow(Item(IDC_INFO_TEXT), DS_KIND_STATIC, L"infostatic", 0);
    return TRUE;
}

// ---- play-time tip ------------------------------------------------------------------

using IndulgeMap = afx::MessageMap<CIndulgeTipDlg>;
const IndulgeMap CIndulgeTipDlg::messageMap{&afx::CDialog::messageMap, {
    IndulgeMap::Control(STN_CLICKED, IDC_INDULGE_LINK, &CIndulgeTipDlg::OnLink),
}};

CIndulgeTipDlg::CIndulgeTipDlg() : CDialog(IDD_INDULGE) {}

void CIndulgeTipDlg::DoDataExchange(afx::DataExchange& dx) {
    dx.Text(IDC_INDULGE_TEXT, text);
    dx.Text(IDC_INDULGE_LINK, linkText);
}

BOOL CIndulgeTipDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    Resize(246, 184);
    // A static wider than the window would lose its first letters when centred.
    const int width = ClientRect().right;
    for (int id : {IDC_INDULGE_TEXT, IDC_INDULGE_LINK}) {
        afx::CWindow line = Item(id);
        const RECT r = line.RectInParent();
        // Only a line wider than the client is narrowed, and it keeps its height.
        if (r.right - r.left > width) line.Resize(width, r.bottom - r.top);
    }
    dsSkinWindow(m_hWnd, DS_KIND_DIALOG, L"indulgetipdialog", 1);
    dsSkinWindow(Item(IDC_INDULGE_TEXT), DS_KIND_STATIC, L"indulgestatic", 0);
    dsSkinWindow(Item(IDC_INDULGE_LINK), DS_KIND_STATIC, L"indulgelinkstatic", 0);
    return TRUE;
}

void CIndulgeTipDlg::Layout() {
    // Needs the window to exist; the fields are loaded into the controls before any measuring.
    UpdateData(false);
    afx::CWindow textBox = Item(IDC_INDULGE_TEXT), link = Item(IDC_INDULGE_LINK);
    CenterChild(*this, textBox);
    CenterChild(*this, link);
    RECT r = textBox.RectInParent();
    const int height = lobby::IndulgeTextHeight(text.size());
    textBox.Move(r.left, r.top, r.right - r.left, height);
    // The link sits one pixel under the text box, at its left edge. With no link text, the link is
    // hidden and the text box is centred again at its new height.
    if (!linkText.empty()) {
        const RECT l = link.RectInParent();
        link.Move(r.left, r.top + height + 1, l.right - l.left, l.bottom - l.top);
        link.Show(true);
    } else {
        link.Show(false);
        CenterChild(*this, textBox);
    }
}

void CIndulgeTipDlg::OnLink(UINT) {
    // Posted, so the tip does not wait for the parent; the 13 picks the web link.
    if (HWND parent = ::GetParent(m_hWnd)) ::PostMessageW(parent, WM_OPEN_WEB_LINK, 13, 0);
}
