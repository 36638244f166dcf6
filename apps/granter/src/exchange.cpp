/*
 * Exchanges a goal's award. StartExchange turns guest logins away with an offer to register, then
 * reads the coupon balance, the owned fragments and the goal record. It asks through the modal buy
 * dialog how to pay, checks that the chosen payment is covered, and only then begins a buy
 * transaction on the wish socket. CWishBuyDlg places and skins its controls and hands the checked
 * radio button back as choice through DoDataExchange.
 */
#include "../res/resource.h"
#include "dialogs.h"
#include "dskin.h"
#include "granter.h"
#include "main_dlg.h"

// A price of 0 hides the coupon radio, so any choice then means fragments: price 0, choice 0 gives
// false; price 50, choice 0 gives true; price 50, choice 1 gives false.
bool PaysWithCoupons(std::int32_t price, int choice) { return price != 0 && choice == 0; }

using Map = afx::MessageMap<CWishBuyDlg>;
const Map CWishBuyDlg::messageMap{&afx::CDialog::messageMap, {
    Map::Command(IDC_CLOSE, &CWishBuyDlg::OnClose),
}};

BOOL CWishBuyDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    Resize(431, 230);
    afx::CWindow text = Item(IDC_BUY_TEXT), coupons = Item(IDC_BUY_COUPONS), fragments = Item(IDC_BUY_FRAGMENTS);
    text.Move(150, 79, 122, 20);
    coupons.Move(90, 111, 114, 27);
    fragments.Move(216, 111, 114, 27);
    Item(IDOK).Move(82, 157, 106, 34);
    Item(IDCANCEL).Move(221, 157, 106, 34);
    Item(IDC_CLOSE).Move(368, 22, 36, 23);
    dsSkinWindow(m_hWnd, 100, L"wishbuydlg", 1);
    dsSkinWindow(text, 106, L"wishbuytip", 0);
    dsSkinWindow(coupons, 105, L"radiobutton", 0);
    dsSkinWindow(fragments, 105, L"radiobutton", 0);
    dsSkinWindow(Item(IDOK), 103, L"commonbutton", 0);
    dsSkinWindow(Item(IDCANCEL), 103, L"commonbutton", 0);
    dsSkinWindow(Item(IDC_CLOSE), 103, L"commondlgBtnExit", 0);
    coupons.SetText(afx::Format(L"%d晶券", price_));
    fragments.SetText(afx::Format(L"%d碎片", needed_));
    // An award with no coupon price can only be made from fragments, so both radios are hidden and
    // the tip is moved down and widened to state the fragment cost alone.
    if (price_ == 0) {
        coupons.Show(false);
        fragments.Show(false);
        text.SetText(afx::Format(L"合成方式: %d碎片", needed_));
        text.Move(150, 99, 222, 20);
    }
    CenterWindow();
    return TRUE;
}

// Radio stores the index of the checked button in the group that starts at IDC_BUY_COUPONS, so the
// coupons button gives 0 and the fragments button gives 1.
void CWishBuyDlg::DoDataExchange(afx::DataExchange& dx) { dx.Radio(IDC_BUY_COUPONS, choice); }

void StartExchange(std::int32_t goalId, bool fromWishDialog) {
    wish_socket& s = WishSocket();
    CLobbyDlg* main = MainDlg();
    // Accounts of login type 1 get a tip with a register caption; confirming it sends the guest
    // logout record to the lobby and hides the wish windows, and either answer ends the exchange.
    if (s.account().loginType == 1) {
        if (ShowTipBox(0, {}, L"您还不是正式用户，部分功能受限!", L"立即注册") == IDOK) {
            SendArgsToLobby(wishlink::WISH_CD_GUEST_LOGOUT);
            if (main) main->HideWishWindows(false);
        }
        return;
    }
    // Balances are read before the modal dialog runs, so the checks below compare against these
    // values, not ones refreshed while the dialog was open.
    const std::int64_t coupons = s.data.CouponBalance();
    const std::int32_t owned = s.data.OwnedFragments(goalId);
    const GoalRecord* goal = s.data.FindGoal(goalId);
    // An unknown goal ends the exchange silently, with no dialog shown.
    if (!goal) return;
    const std::int32_t price = goal->couponPrice, needed = goal->fragments;
    // The name is copied here so the record pointer is not used after the modal loop.
    const std::u16string name = goal->name;
    CWishBuyDlg buy(main ? main->m_hWnd : nullptr, price, needed);
    if (buy.DoModal() != IDOK) return;
    const bool payCoupons = PaysWithCoupons(price, buy.choice);
    // Fragments are checked first; each failure shows a tip and sends nothing.
    if (!payCoupons && owned < needed) {
        ShowTipsMessage(L"碎片数量不足, 不能合成");
        return;
    }
    if (payCoupons && coupons < price) {
        ShowTipsMessage(L"晶券数量不足, 不能合成");
        return;
    }
    // The result of the exchange is handled by the reply object once the socket delivers it, not
    // here.
    s.begin(std::make_unique<CWishBuyReply>(goalId, 1, payCoupons, fromWishDialog, name));
}
