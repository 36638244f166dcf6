/*
 * Runs the self-information panel, a child dialog of the main window. OnInitDialog skins the
 * dialog and places each control from the kControls table. ShowUserInfo and ShowWallet then fill
 * in the text and move the nickname's edit button and the currency buttons to fit it. head_ owns
 * the head picture's bitmap, which SetHeadImage replaces. Clicks post messages to the parent, and
 * blinkWanted_ keeps the salary button's blink going across mouse moves.
 */
#include "selfinfo.h"

#include "dskin.h"
#include "lobby_messages.h"
#include "res/resource.h"
#include "text/ansi.h"

namespace {

// One control: its id, its rectangle in the dialog, its skin kind and its skin item name. An x of
// -1 skins the control but leaves it where the dialog resource put it.
struct Placed {
    int id;
    int x, y, w, h;
    int kind;
    const wchar_t* item;
};
constexpr Placed kControls[] = {
    {IDC_SELF_NICK, 62, 3, 115, 19, DS_KIND_STATIC, L"selfinfonicknstatic"},
    {IDC_SELF_MODIFY, 178, 4, 18, 18, DS_KIND_BUTTON, L"selfinfobtn_nickmodify"},
    {IDC_SELF_PROMOTION, 62, 23, 110, 16, DS_KIND_STATIC, L"selfinfolinkstatic"},
    {IDC_SELF_SCORE, -1, 0, 0, 0, DS_KIND_STATIC, L"selfinfolinkstatic"},
    {IDC_SELF_EXP, 62, 43, 115, 16, DS_KIND_STATIC, L"selfinfocoinstatic"},
    {IDC_SELF_EXPHELP, 178, 43, 34, 14, DS_KIND_BUTTON, L"selfinfobtn_exphelp"},
    {IDC_SELF_COIN1, 200, 3, 35, 16, DS_KIND_STATIC, L"selfinfocoinstatic"},
    {IDC_SELF_COIN2, 200, 23, 35, 16, DS_KIND_STATIC, L"selfinfocoinstatic"},
    {IDC_SELF_COIN3, 200, 43, 35, 16, DS_KIND_STATIC, L"selfinfocoinstatic"},
    {IDC_SELF_RECHARGE, 281, 3, 34, 14, DS_KIND_BUTTON, L"selfinfobtn_add"},
    {IDC_SELF_SALARY, 281, 23, 34, 14, DS_KIND_BUTTON, L"selfinfobtn_salary"},
    {IDC_SELF_EXCHANGE, 281, 43, 34, 14, DS_KIND_BUTTON, L"selfinfobtn_change"},
};

}  // namespace

using Map = afx::MessageMap<CSelfInfoFrame>;
const Map CSelfInfoFrame::messageMap{&afx::CDialog::messageMap, {
    Map::Command(IDC_SELF_MODIFY, &CSelfInfoFrame::OnModify),
    Map::Command(IDC_SELF_EXCHANGE, &CSelfInfoFrame::OnExchange),
    Map::Control(STN_CLICKED, IDC_SELF_PROMOTION, &CSelfInfoFrame::OnPromotion),
    Map::Command(IDC_SELF_SALARY, &CSelfInfoFrame::OnSalary),
    Map::Command(IDC_SELF_RECHARGE, &CSelfInfoFrame::OnRecharge),
    Map::On(WM_MOUSEMOVE, &CSelfInfoFrame::OnMouseMove),
}};

CSelfInfoFrame::CSelfInfoFrame() : CDialog(IDD_SELFINFO) {}

CSelfInfoFrame::~CSelfInfoFrame() {
    if (head_) ::DeleteObject(head_);
}

BOOL CSelfInfoFrame::OnInitDialog() {
    CDialog::OnInitDialog();
    HWND head = Item(IDC_SELF_HEAD);
    ::SetPropW(head, DS_NO_SKIN_PROP, head);  // the head picture stays unskinned
    dsSkinWindow(m_hWnd, DS_KIND_CHILD_DIALOG, L"selfinfodialog", 1);
    Item(IDC_SELF_HEAD).Move(5, 10, 42, 41);
    for (const Placed& c : kControls) {
        dsSkinWindow(Item(c.id), c.kind, c.item, 0);
        if (c.x >= 0) Item(c.id).Move(c.x, c.y, c.w, c.h);
    }
    Item(IDC_SELF_NICK).Enable(false);
    Item(IDC_SELF_MODIFY).SetText(L"");  // a picture button: the skin draws a pen
    salary_.SetDrawItemMode(true);
    ::RemovePropW(head, DS_NO_SKIN_PROP);
    return TRUE;
}

void CSelfInfoFrame::ShowUserInfo(const protocol::PlayerInfo& player, const std::wstring& skinMainDir) {
    const std::wstring nick(player.nickname.begin(), player.nickname.end());
    Item(IDC_SELF_NICK).SetText(nick);
    // The edit button's x follows the nickname's length in the ANSI code page rather than in
    // UTF-16 units, so characters that take two bytes there push it further right.
    const std::size_t narrow = text::to_ansi(player.nickname).size();
    Item(IDC_SELF_MODIFY).Move(lobby::NickButtonX(narrow), 3, 18, 18);
    // The promotion number is the account's 64-bit user id, in full.
    Item(IDC_SELF_PROMOTION).SetText(L"推广号:" + std::to_wstring(player.userId));
    wchar_t file[32];
    // headImage 7 gives "\HeadImage\K007.bmp", which is then appended to skinMainDir.
    swprintf(file, 32, L"\\HeadImage\\K%03d.bmp", player.headImage);
    SetHeadImage(skinMainDir + file);
}

void CSelfInfoFrame::ShowWallet(const std::vector<lobby::WalletAmount>& wallet) {
    const lobby::WalletLayout layout = lobby::LayoutWallet(wallet);
    const int ids[3] = {IDC_SELF_COIN1, IDC_SELF_COIN2, IDC_SELF_COIN3};
    const int ys[3] = {3, 23, 43};
    // Each currency gets a fixed row (y 3, 23, 43) at x 200, with the width LayoutWallet measured;
    // all three buttons then share layout.buttonX.
    for (int i = 0; i < 3; ++i) {
        afx::CWindow coin = Item(ids[i]);
        coin.SetText(std::wstring(layout.coins[i].text.begin(), layout.coins[i].text.end()));
        coin.Move(200, ys[i], layout.coins[i].width, 16);
    }
    Item(IDC_SELF_RECHARGE).Move(layout.buttonX, 3, 34, 14);
    Item(IDC_SELF_SALARY).Move(layout.buttonX, 23, 34, 14);
    Item(IDC_SELF_EXCHANGE).Move(layout.buttonX, 43, 34, 14);
    Item(IDC_SELF_EXP).SetText(std::wstring(layout.experience.begin(), layout.experience.end()));
}

bool CSelfInfoFrame::SetHeadImage(const std::wstring& path) {
    afx::CWindow head = Item(IDC_SELF_HEAD);
    if (head_) {
        // The static lets go of the old bitmap before it is deleted, so it never draws a freed
        // handle.
        head.Send(STM_SETIMAGE, IMAGE_BITMAP, 0);
        ::DeleteObject(head_);
        head_ = nullptr;
    }
    // Loaded at 42 by 41 pixels, the size the head control is given.
    head_ = static_cast<HBITMAP>(::LoadImageW(nullptr, path.c_str(), IMAGE_BITMAP, 42, 41, LR_LOADFROMFILE));
    // On failure head_ stays null, so the destructor and the next call have nothing to delete.
    if (!head_) {
        Item(IDC_SELF_HEAD).Show(false);
        return false;
    }
    Item(IDC_SELF_HEAD).Send(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(head_));
    Item(IDC_SELF_HEAD).Move(5, 10, 42, 41);
    Item(IDC_SELF_HEAD).Show(true);
    return true;
}

// Ties salary_ to the salary button, so blinking and draw-item mode act on that control.
void CSelfInfoFrame::DoDataExchange(afx::DataExchange& dx) { dx.Control(IDC_SELF_SALARY, salary_); }

void CSelfInfoFrame::BlinkSalaryButton(bool on) {
    // Only a change of state starts or stops the blink, and stopping also puts back the resting
    // look.
    if (on != salary_.Blinking()) {
        if (on) {
            salary_.StartBlink();
        } else {
            salary_.StopBlink();
            salary_.ShowRestingLook();
        }
    }
    // Kept even when nothing changed, so OnMouseMove knows whether a salary still waits.
    blinkWanted_ = on ? 1 : 0;
}

// A pointer that rested on the button stopped its blink; leaving it starts
// the blink again while the salary still waits.
LRESULT CSelfInfoFrame::OnMouseMove(WPARAM, LPARAM) {
    // The dialog gets WM_MOUSEMOVE only while the pointer is over the dialog itself, not over the
    // button, so this restarts the blink once the pointer leaves the button.
    if (blinkWanted_ && !salary_.Blinking()) salary_.StartBlink();
    return Default();
}

void CSelfInfoFrame::PostToOwner(UINT message, WPARAM wParam) {
    HWND owner = ::GetParent(m_hWnd);
    // Posted, not sent, so the handler returns before the owner acts; with no parent the click
    // does nothing.
    if (owner) ::PostMessageW(owner, message, wParam, 0);
}

// The WPARAM tells the owner which web link to open.
void CSelfInfoFrame::OnModify(UINT) { PostToOwner(WM_OPEN_WEB_LINK, 3); }
void CSelfInfoFrame::OnExchange(UINT) { PostToOwner(WM_OPEN_WEB_LINK, 7); }
void CSelfInfoFrame::OnPromotion(UINT) { PostToOwner(WM_OPEN_WEB_LINK, 12); }
void CSelfInfoFrame::OnSalary(UINT) { PostToOwner(WM_SALARY, 0); }
void CSelfInfoFrame::OnRecharge(UINT) { PostToOwner(WM_RECHARGE, 0); }
