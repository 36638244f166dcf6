/*
 * The login window: it places and skins its controls, fills the saved-account list, the partner
 * combo, the rotating ad and the server list, checks what the player entered and asks the main
 * window to log in by posting WM_START_LOGIN, WM_PARTNER_LOGIN or WM_SHOW_WEB_LOGIN to it. The
 * account book is the shared state: DoDataExchange moves it between the fields and the members,
 * and the lobby helpers load, save, select and delete its entries in userlist.ini. A login starts
 * from typed values (OnOK), the guest button or text a page posts (OnWebLoginText), and webLogin
 * with loginAccount and loginPassword record which. It also runs the self-update check that
 * follows the speed test, and while it is up the main window is kept disabled.
 */
#include "logindlg.h"

#include "dskin.h"
#include "lobby/startup.h"
#include "lobby/web_links.h"
#include "lobby_app.h"
#include "lobby_messages.h"
#include "res/resource.h"
#include "system.h"
#include "win_profile.h"

#include <shellapi.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// The ad image changes every kAdPeriodMs (5000 ms) on this timer.
constexpr UINT_PTR kAdTimer = 0;
// The partner combo box: its list drops 80 pixels below the 25-pixel field,
// whose text and rows are 19 pixels high.
constexpr int kPartnerFieldHeight = 25;
constexpr int kPartnerDropDownHeight = 80;
constexpr int kPartnerItemHeight = 19;
// Longest account and password: userlist.ini gives back at most 255
// characters of LastUser, and the password proof and the page check value
// take at most 255 characters of the password.
constexpr int kAccountChars = 255;
constexpr int kPasswordChars = 255;
constexpr UINT kAdPeriodMs = 5000;
constexpr int kRowHeight = 30;
// The same rectangle as the ad button: x 2 + width 465 = 467, y 8 + height 141 = 149.
constexpr RECT kPageRect{2, 8, 467, 149};

// A control's place in the dialog, its skin kind and the skin item it uses.
struct Placed {
    int id, x, y, w, h;
    int kind;  // 0: not skinned here
    const wchar_t* item;
};
// OnInitDialog moves every entry and skins those with a kind; the two line radios stay unskinned.
constexpr Placed kControls[] = {
    {IDOK, 359, 197, 84, 59, DS_KIND_BUTTON, L"loginbtnlog"},
    {IDC_LOGIN_REGISTER, 280, 222, 54, 16, DS_KIND_BUTTON, L"loginbtnreg"},
    {IDC_LOGIN_GETPWD, 280, 255, 54, 16, DS_KIND_BUTTON, L"loginbtngetpwd"},
    {IDC_LOGIN_PASSWORD, 90, 252, 178, 21, DS_KIND_EDIT, L"pwdedit"},
    {IDC_LOGIN_REMEMBER, 88, 275, 80, 18, DS_KIND_CHECKBOX, L"loginbtnsavepwd"},
    {IDC_LOGIN_STATUS, 0, 300, 469, 20, DS_KIND_STATIC, L"loginupdatestatic"},
    {IDC_LOGIN_PROGRESS, 1, 150, 466, 15, DS_KIND_PROGRESS, L"loginBar"},
    {IDC_LOGIN_ACCOUNT, 90, 221, 160, 21, DS_KIND_EDIT, L"accedit"},
    {IDC_LOGIN_DROPDOWN, 250, 223, 18, 18, DS_KIND_BUTTON, L"loginbtnacc"},
    {IDC_LOGIN_ACCLIST, 88, 245, 182, 65, DS_KIND_LISTBOX, L"login_listbox_acc"},
    {IDC_LOGIN_AD, 2, 8, 465, 141, DS_KIND_BUTTON, L"loginbtn_ad"},
    {IDC_LOGIN_GUEST, 359, 261, 84, 28, DS_KIND_BUTTON, L"logindlgBtnGuestLogin"},
    {IDC_LOGIN_TITLE, 0, 300, 469, 20, DS_KIND_STATIC, L"loginstatic"},
    {IDC_LOGIN_LINE1, 90, 193, 70, 25, 0, nullptr},
    {IDC_LOGIN_LINE2, 180, 193, 90, 25, 0, nullptr},
    {IDC_LOGIN_TAB_OWN, 50, 188, 74, 27, DS_KIND_RADIO, L"logintabbtn"},
    {IDC_LOGIN_TAB_PARTNER, 125, 188, 74, 27, DS_KIND_RADIO, L"logintabbtn"},
    {IDC_LOGIN_PARTNER, 90, 265, 182, 25, DS_KIND_COMBOBOX, L"logincombobox"},
    {IDC_LOGIN_LINE_LABEL, 20, 197, 68, 18, DS_KIND_STATIC, L"static"},
    {IDC_LOGIN_ACCOUNT_LABEL, 20, 223, 68, 18, DS_KIND_STATIC, L"static"},
    {IDC_LOGIN_PASSWORD_LABEL, 20, 254, 68, 18, DS_KIND_STATIC, L"static"},
    {IDC_LOGIN_PARTNER_LABEL, 20, 268, 68, 18, DS_KIND_STATIC, L"static"},
};

// The controls disabled as one group during a connect and the update check.
constexpr int kLoginControls[] = {IDC_LOGIN_ACCOUNT, IDC_LOGIN_DROPDOWN, IDC_LOGIN_PASSWORD, IDOK,
                                  IDC_LOGIN_GUEST, IDC_LOGIN_REGISTER, IDC_LOGIN_GETPWD};

std::wstring UserListPath() { return GetModuleDir() + L"\\LobbyDate\\userlist.ini"; }

std::u16string U16(const std::wstring& s) { return U(s); }

}  // namespace

using Map = afx::MessageMap<CLoginDlg>;
const Map CLoginDlg::messageMap{&afx::CDialog::messageMap, {
    Map::Command(IDC_LOGIN_GUEST, &CLoginDlg::OnGuest),
    Map::Command(IDC_LOGIN_REGISTER, &CLoginDlg::OnRegister),
    Map::Command(IDC_LOGIN_GETPWD, &CLoginDlg::OnGetPassword),
    Map::Command(IDC_LOGIN_DROPDOWN, &CLoginDlg::OnDropDown),
    Map::CommandRange(IDC_LOGIN_TAB_OWN, IDC_LOGIN_TAB_PARTNER, &CLoginDlg::OnTab),
    Map::Control(EN_SETFOCUS, IDC_LOGIN_ACCOUNT, &CLoginDlg::OnAccountFocus),
    Map::Control(EN_KILLFOCUS, IDC_LOGIN_ACCOUNT, &CLoginDlg::OnAccountBlur),
    Map::Command(IDC_LOGIN_AD, &CLoginDlg::OnAdClick),
    Map::Timer(kAdTimer, &CLoginDlg::OnAdTimer),
    Map::On(WM_ACCOUNT_DELETE, &CLoginDlg::OnAccountDelete),
    Map::On(WM_ACCOUNT_SELECT, &CLoginDlg::OnAccountSelect),
    Map::On(WM_WEB_LOGIN_TEXT, &CLoginDlg::OnWebLoginText),
    Map::On(WM_ENABLE, &CLoginDlg::OnEnable),
    Map::On(WM_UPDATE_PROGRESS, &CLoginDlg::OnUpdateProgress),
    Map::On(WM_UPDATE_RESULT, &CLoginDlg::OnUpdateResult),
}};

// main_ is the window that gets the posted login requests and is disabled while this window is up.
CLoginDlg::CLoginDlg(HWND mainWindow) : CDialog(IDD_LOGIN_DIALOG, mainWindow), main_(mainWindow) {}

// Runs both ways between the fields and book; on saving, a negative radio index for line or tab
// becomes 0.
void CLoginDlg::DoDataExchange(afx::DataExchange& dx) {
    std::wstring account = W(book.typedAccount), password = W(book.typedPassword);
    int remember = book.remember ? BST_CHECKED : BST_UNCHECKED;
    dx.Text(IDC_LOGIN_ACCOUNT, account);
    dx.Text(IDC_LOGIN_PASSWORD, password);
    dx.Check(IDC_LOGIN_REMEMBER, remember);
    dx.Radio(IDC_LOGIN_LINE1, line);
    dx.Radio(IDC_LOGIN_TAB_OWN, tab);
    if (dx.Saving()) {
        book.typedAccount = U16(account);
        book.typedPassword = U16(password);
        book.remember = remember == BST_CHECKED;
        if (line < 0) line = 0;
        if (tab < 0) tab = 0;
    }
}

BOOL CLoginDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    LoadAdConfig();
    Resize(469, 347);
    Send(WM_CHANGEUISTATE, MAKEWPARAM(UIS_SET, UISF_HIDEFOCUS | UISF_HIDEACCEL));
    if (!page_.IsWindow()) {
        page_.log = [](const std::string& line) { LogLine(line); };
        page_.Create(m_hWnd, kPageRect);
    }
    // The line radios carry the no-skin property while the dialog is skinned, and it is removed
    // afterwards.
    HWND radios[2] = {Item(IDC_LOGIN_LINE1), Item(IDC_LOGIN_LINE2)};
    for (HWND r : radios) ::SetPropW(r, DS_NO_SKIN_PROP, r);
    list_.SubclassDlgItem(IDC_LOGIN_ACCLIST, m_hWnd);
    list_.SetHandCursor(App().linkCursor);
    // Controls are placed before skinning.
    for (const Placed& c : kControls) Item(c.id).Move(c.x, c.y, c.w, c.h);
    afx::CProgressCtrl bar;
    Item(IDC_LOGIN_PROGRESS).Send(PBM_SETRANGE32, 0, 100);
    Item(IDC_LOGIN_PROGRESS).Send(PBM_SETPOS, 0);
    Item(IDC_LOGIN_PROGRESS).Show(false);
    Item(IDC_LOGIN_STATUS).Show(false);
    Item(IDC_LOGIN_STATUS).SetText(LoadText(App().restart ? IDS_UPDATE_DONE : IDS_UPDATE_CHECKING));

    dsSkinWindow(m_hWnd, DS_KIND_DIALOG, L"logindialog", 1);
    for (const Placed& c : kControls)
        if (c.kind) dsSkinWindow(Item(c.id), c.kind, c.item, 0);
    for (HWND& r : radios) RemoveNoSkinProp(r);
    Item(IDC_LOGIN_ACCOUNT).Send(EM_LIMITTEXT, kAccountChars);
    Item(IDC_LOGIN_PASSWORD).Send(EM_LIMITTEXT, kPasswordChars);

    const CLobbyApp& app = App();
    // With one platform the tabs are hidden, the title shows the platform's name and the status
    // line moves up into their place.
    if (app.platforms.platCnt <= 1) {
        Item(IDC_LOGIN_TAB_OWN).Show(false);
        Item(IDC_LOGIN_TAB_PARTNER).Show(false);
        Item(IDC_LOGIN_TITLE).SetText(W(app.cfg.platformTitle));
        Item(IDC_LOGIN_TITLE).Show(true);
        Item(IDC_LOGIN_STATUS).Move(18, 190, 469 - 36, 20);
    }
    afx::CWindow combo = Item(IDC_LOGIN_PARTNER);
    // Index -1 sets the selection field's height, 0 the rows' height.
    combo.Send(CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), kPartnerItemHeight);
    combo.Send(CB_SETITEMHEIGHT, 0, kPartnerItemHeight);
    // Some systems take the rows' height only from the list itself.
    COMBOBOXINFO parts{};
    parts.cbSize = sizeof parts;
    if (::GetComboBoxInfo(combo, &parts) && parts.hwndList)
        ::SendMessageW(parts.hwndList, LB_SETITEMHEIGHT, 0, kPartnerItemHeight);
    const RECT field = combo.RectInParent();
    // The window height covers field and list: 25 + 80 = 105 pixels, so the list drops 80 pixels.
    combo.Resize(field.right - field.left, kPartnerFieldHeight + kPartnerDropDownHeight);
    combo.Send(CB_RESETCONTENT);
    const std::int32_t mine = app.platforms.PlatformOf(app.sourceId);
    // An installer of a partner's own source shows only its platform and opens on the partner tab.
    const bool partnerOnly = app.sourceId != 1 && app.sourceId != 7 && app.platforms.ownSource;
    // Indices start at 2 and stop below both platCnt and kMaxPlatforms: with platCnt 5, platforms
    // 2, 3 and 4; a platform without a name is skipped.
    for (std::int32_t i = 2; i < std::min(app.platforms.platCnt, lobby::kMaxPlatforms); ++i) {
        if (partnerOnly && i != mine) continue;
        const auto name = lobby::PartnerName(app.cfg, i);
        if (!name) continue;
        combo.Send(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(W(*name).c_str()));
    }
    if (partnerOnly) tab = 1;
    combo.Send(CB_SETCURSEL, 0);

    UpdateData(false);
    ShowAccountTab();
    page_.Navigate(W(app.cfg.urlLoginAd));
    LoadAccounts();
    // The server list is read once; a random entry becomes the server, for example rand() % 3 with
    // three entries.
    if (servers_.empty()) LoadServerList();
    if (!servers_.empty()) {
        server = servers_[static_cast<std::size_t>(std::rand()) % servers_.size()];
        hasServer = true;
    }
    // OnCancel enables the main window again.
    if (main_) ::EnableWindow(main_, FALSE);
    SetTimer(kAdTimer, kAdPeriodMs);
    return TRUE;
}

void CLoginDlg::LoadAdConfig() {
    WinProfile ini(GetModuleDir() + L"\\Login\\ad\\adconfig.ini");
    // The count is kept between 0 and 100, and links Url1 to UrlN are read.
    adCount_ = std::clamp(ini.Int(u"IMAGEAD", u"Count", 0), 0, 100);
    adLinks_.clear();
    for (int i = 1; i <= adCount_; ++i)
        adLinks_.push_back(W(ini.String(u"IMAGEAD", u"Url" + lobby::IntToText(i), u"", lobby::kProfileText)));
}

void CLoginDlg::LoadServerList() {
    servers_.clear();
    std::ifstream file(std::filesystem::path(GetModuleDir() + L"\\LobbyDate\\svrlist.cfg"), std::ios::binary);
    if (!file) return;
    std::ostringstream text;
    text << file.rdbuf();
    // At most 1 MiB of the file is parsed.
    const std::string all = text.str().substr(0, 1u << 20);
    servers_ = lobby::ParseServerList(all);
}

void CLoginDlg::EnableLoginControls(bool enable) {
    for (int id : kLoginControls) Item(id).Enable(enable);
}

// One 30-pixel row per saved account; the list is disabled when there are none.
void CLoginDlg::FillAccountList() {
    list_.ResetContent();
    list_.ResetHotRow();
    for (const auto& a : book.saved) {
        const int row = list_.AddString(W(a.account));
        list_.SetItemHeight(row, kRowHeight);
        dsSetItemStyle(list_, row, 0, L"accitem", 0);
        dsSetDrawItemValueEx(list_, row, 0, L"textdefault", W(a.account).c_str(), 0);
    }
    list_.Enable(!book.saved.empty());
    list_.Invalidate();
}

void CLoginDlg::LoadAccounts(bool withPassword) {
    const WinProfile ini(UserListPath());
    lobby::LoadAccounts(ini, book, withPassword);
    FillAccountList();
    // The guest button hides once userlist.ini has any saved account.
    if (lobby::SavedAccountCount(ini) > 0) Item(IDC_LOGIN_GUEST).Show(false);
    if (IsWindow()) UpdateData(false);
}

void CLoginDlg::SaveAccounts() {
    // The fields are read into book first, so the saved entry matches what is shown.
    UpdateData(true);
    WinProfile ini(UserListPath());
    lobby::SaveAccounts(ini, ini, book);
}

void CLoginDlg::RememberAccount() { lobby::RememberAccount(book); }

// An entry with the typed account and a stored cipher fills the password and ticks remember.
void CLoginDlg::RestoreSavedPassword() {
    for (const auto& a : book.saved)
        if (a.account == book.typedAccount && !a.cipher.empty()) {
            book.typedPassword = lobby::DecipherPassword(a.cipher);
            book.remember = true;
        }
    UpdateData(false);
}

void CLoginDlg::ClearPasswords() {
    // Overwritten with zeros before clear, because clear keeps the buffer and its old characters.
    book.typedPassword.assign(book.typedPassword.size(), u'\0');
    book.typedPassword.clear();
    ForgetLoginCopies();
    if (IsWindow()) Item(IDC_LOGIN_PASSWORD).SetText(L"");
}

void CLoginDlg::ForgetLoginCopies() {
    loginPassword.assign(loginPassword.size(), L'\0');
    loginPassword.clear();
    loginAccount.clear();
    webLogin = false;
}

void CLoginDlg::SetLineChoice(int choice) {
    // Choice 1 checks the second line radio; any other value the first.
    line = choice == 1 ? 1 : 0;
    ::CheckRadioButton(m_hWnd, IDC_LOGIN_LINE1, IDC_LOGIN_LINE2, line == 1 ? IDC_LOGIN_LINE2 : IDC_LOGIN_LINE1);
}

void CLoginDlg::ShowAccountTab() {
    UpdateData(true);
    // With one platform the own-account tab is always shown.
    if (App().platforms.platCnt <= 1) tab = 0;
    const bool own = tab == 0;
    for (int id : {IDC_LOGIN_DROPDOWN, IDC_LOGIN_ACCOUNT, IDC_LOGIN_PASSWORD, IDC_LOGIN_REGISTER, IDC_LOGIN_GETPWD,
                   IDC_LOGIN_REMEMBER, IDC_LOGIN_ACCOUNT_LABEL, IDC_LOGIN_PASSWORD_LABEL})
        Item(id).Show(own);
    Item(IDC_LOGIN_PARTNER_LABEL).Show(!own);
    Item(IDC_LOGIN_PARTNER).Show(!own);
    dsSetDrawItemVisible(m_hWnd, 21, 22, own ? 1 : 0, 0);
    dsSetDrawItemVisible(m_hWnd, 23, 23, 0, 1);
}

void CLoginDlg::ShowList(bool show) {
    list_.Show(show);
    // The account list covers the password field and remember box, so they hide while it is open.
    Item(IDC_LOGIN_PASSWORD).Show(!show);
    Item(IDC_LOGIN_REMEMBER).Show(!show);
}

// Typed values become the login copies; after a page's login on the own tab, the page's values go
// into the fields instead.
void CLoginDlg::TakeLoginValues() {
    UpdateData(true);
    if (!webLogin) {
        loginAccount = W(book.typedAccount);
        loginPassword = W(book.typedPassword);
    } else if (tab == 0) {
        book.typedAccount = U16(loginAccount);
        book.typedPassword = U16(loginPassword);
        UpdateData(false);
    }
}

void CLoginDlg::OnOK() {
    UpdateData(true);
    const int tested = App().lineChosen;
    // The log compares the radio with the line the speed test chose.
    if (line == 1) LogLine(tested == 0 ? "Attention!    原选择电信线路，玩家改为选择网通线路" : "网通:测速与玩家选择一致，网通线路");
    else LogLine(tested == 1 ? "    Attention!原选择网通线路，玩家改为选择电信线路" : "电信:测速与玩家选择一致，电信线路");
    // The partner tab logs in through the main window's partner page, not through this form.
    if (tab == 1) {
        ::PostMessageW(main_, WM_PARTNER_LOGIN, 0, 0);
        return;
    }
    platformValue = 1;
    accountType = 1;
    book.typedAccount = lobby::TrimBlanks(book.typedAccount);
    const std::wstring typed = W(book.typedAccount);
    Item(IDC_LOGIN_ACCOUNT).SetText(typed);  // later reads of the edit (the login, the save) get it trimmed
    const std::wstring hint = LoadText(IDS_ACCOUNT_HINT);
    // The hint text left in the field counts as no account.
    if (typed.empty() || typed == hint) {
        Item(IDC_LOGIN_ACCOUNT).SetFocus();
        ShowTipsString(IDS_ENTER_ACCOUNT);
        return;
    }
    if (book.typedPassword.empty()) {
        Item(IDC_LOGIN_PASSWORD).SetFocus();
        ShowTipsString(IDS_ENTER_PASSWORD);
        return;
    }
    // A password the login cipher cannot carry is refused here, with a tip.
    if (!PasswordCarried(book.typedPassword)) return;
    webLogin = false;  // what the player typed, not what a page sent
    App().session.guest = 0;
    ::PostMessageW(main_, WM_START_LOGIN, 0, 0);
}

bool CLoginDlg::PasswordCarried(const std::u16string& password) {
    if (lobby::CipherCarries(password)) return true;
    LogLine("refused a password the login cipher cannot carry");
    Item(IDC_LOGIN_PASSWORD).SetFocus();
    ShowTipsString(IDS_PASSWORD_NOT_CARRIED);
    return false;
}

void CLoginDlg::OnGuest(UINT) {
    // The guest flag tells ConnectLobby's connect handler to skip the token.
    App().session.guest = 1;
    ::PostMessageW(main_, WM_START_LOGIN, 0, 0);
}

void CLoginDlg::OnRegister(UINT) { ::PostMessageW(main_, WM_SHOW_WEB_LOGIN, 0, 0); }

void CLoginDlg::OnGetPassword(UINT) {
    const std::wstring url = W(App().cfg.urlGetPwd);
    if (!url.empty()) OpenWebAddress(url);
}

void CLoginDlg::OnDropDown(UINT) { ShowList(!list_.IsVisible()); }

void CLoginDlg::OnTab(UINT) { ShowAccountTab(); }

void CLoginDlg::OnAccountFocus(UINT) {
    // The hint clears when the field gets focus and, in OnAccountBlur, comes back only when no
    // account is saved and the field is empty.
    if (Item(IDC_LOGIN_ACCOUNT).Text() == LoadText(IDS_ACCOUNT_HINT)) Item(IDC_LOGIN_ACCOUNT).SetText(L"");
}

void CLoginDlg::OnAccountBlur(UINT) {
    if (book.saved.empty() && Item(IDC_LOGIN_ACCOUNT).Text().empty())
        Item(IDC_LOGIN_ACCOUNT).SetText(LoadText(IDS_ACCOUNT_HINT));
}

void CLoginDlg::OnAdClick(UINT) {
    // Clicks before the first ad change, or beyond the loaded links, open nothing.
    if (adCurrent_ >= 0 && static_cast<std::size_t>(adCurrent_) < adLinks_.size()) OpenWebAddress(adLinks_[adCurrent_]);
}

void CLoginDlg::OnAdTimer(UINT_PTR) {
    if (adCount_ <= 0) return;
    // The index cycles through 0 to adCount_ - 1: with 3 ads it goes 0, 1, 2, 0, showing ad2, ad3,
    // ad1.
    adCurrent_ = (adCurrent_ + 1) % adCount_;
    const std::wstring value = L"logindlg.ad" + std::to_wstring(adCurrent_ + 1);
    dsSetDrawItemValue(Item(IDC_LOGIN_AD), L"adimage", value.c_str(), 1);
}

LRESULT CLoginDlg::OnAccountDelete(WPARAM wParam, LPARAM) {
    UpdateData(true);
    // wParam is the list row; the list is rebuilt and closed even if the delete fails.
    const std::size_t row = static_cast<std::size_t>(wParam);
    if (lobby::DeleteAccount(book, row)) {
        list_.DeleteString(static_cast<int>(row));
        UpdateData(false);
        SaveAccounts();
    }
    FillAccountList();
    ShowList(false);
    return 0;
}

LRESULT CLoginDlg::OnAccountSelect(WPARAM wParam, LPARAM) {
    // A row beyond the saved accounts only closes the list.
    if (wParam < book.saved.size()) {
        lobby::SelectAccount(book, static_cast<std::size_t>(wParam));
        UpdateData(false);
    }
    ShowList(false);
    return 0;
}

LRESULT CLoginDlg::OnWebLoginText(WPARAM wParam, LPARAM) {
    const auto* text = reinterpret_cast<const wchar_t*>(wParam);
    if (!text) return 0;
    // wParam points to the page's text, read up to 1024 characters; text that does not parse is
    // ignored.
    const auto parsed = lobby::ParseWebLoginText(U16(std::wstring(text, ::wcsnlen(text, 1024))));
    if (!parsed) return 0;
    platformValue = parsed->platform;
    accountType = parsed->accountType;
    book.typedAccount = parsed->account;
    book.typedPassword = parsed->password;
    UpdateData(false);
    // Account and password together start the login at once; otherwise the page's values only fill
    // the fields.
    if (!parsed->account.empty() && !parsed->password.empty()) {
        if (!PasswordCarried(parsed->password)) return 0;
        loginAccount = W(parsed->account);
        loginPassword = W(parsed->password);
        webLogin = true;
        App().session.guest = 0;
        ::PostMessageW(main_, WM_START_LOGIN, 0, 0);
    }
    return 0;
}

LRESULT CLoginDlg::OnEnable(WPARAM wParam, LPARAM) {
    // Default processing runs first, then the main login controls follow the window's enable
    // state.
    Default();
    for (int id : {IDOK, IDC_LOGIN_GUEST, IDC_LOGIN_ACCOUNT, IDC_LOGIN_PASSWORD, IDC_LOGIN_DROPDOWN})
        Item(id).Enable(wParam != 0);
    return 0;
}

bool CLoginDlg::PreTranslateMessage(MSG& msg) {
    // A click outside the list and its drop-down button closes the list; hovering over it gives it
    // focus.
    if (msg.message == WM_LBUTTONDOWN && list_.IsVisible() && msg.hwnd != list_.m_hWnd &&
        msg.hwnd != Item(IDC_LOGIN_DROPDOWN).Handle())
        ShowList(false);
    if (msg.message == WM_MOUSEMOVE && msg.hwnd == list_.m_hWnd && list_.IsVisible() && ::GetFocus() != list_.m_hWnd)
        list_.SetFocus();
    return CDialog::PreTranslateMessage(msg);
}

void CLoginDlg::OnCancel() {
    // The update check is cancelled first; a visible main window takes over, otherwise the whole
    // lobby closes.
    update_.Cancel();
    if (main_ && ::IsWindowVisible(main_)) {
        ::EnableWindow(main_, TRUE);
        Show(false);
    } else if (main_) {
        ::PostMessageW(main_, WM_CLOSE, 0, 0);
    }
}

// ---- the self-update check ------------------------------------------------------

void CLoginDlg::StartUpdateCheck() {
    EnableLoginControls(false);
    Item(IDC_LOGIN_PROGRESS).Show(true);
    Item(IDC_LOGIN_STATUS).Show(true);
    const CLobbyApp& app = App();
    UpdateRequest request;
    request.localDir = GetModuleDir();
    // Both sources point to the lobby folder; the update is staged in the Lobby update folder.
    request.primaryUrl = W(app.cfg.urlUpdate) + L"lobby/";
    request.alternativeUrl = W(app.cfg.urlUpdateFtp) + L"lobby/";
    request.stagingDir = GetUpdateDir(L"Lobby");
    update_.Start(m_hWnd, request);
}

LRESULT CLoginDlg::OnUpdateProgress(WPARAM wParam, LPARAM lParam) {
    afx::CWindow bar = Item(IDC_LOGIN_PROGRESS);
    bar.Send(PBM_SETPOS, wParam);
    // lParam 2 ends the progress and enables the login; 1 shows the slow text, other values the
    // plain percent text with OK disabled.
    if (lParam == 2) {
        Item(IDC_LOGIN_STATUS).SetText(LoadText(IDS_UPDATE_DONE));
        bar.Show(false);
        EnableLoginControls(true);
        return 0;
    }
    const int position = static_cast<int>(bar.Send(PBM_GETPOS));
    Item(IDC_LOGIN_STATUS).SetText(afx::Format(LoadText(lParam == 1 ? IDS_UPDATE_PERCENT_SLOW : IDS_UPDATE_PERCENT).c_str(), position));
    Item(IDOK).Enable(false);
    Item(IDC_LOGIN_STATUS).Show(true);
    return 0;
}

LRESULT CLoginDlg::OnUpdateResult(WPARAM wParam, LPARAM) {
    const int result = static_cast<int>(wParam);
    LogLine("大厅更新检查结果: " + std::to_string(result));
    const std::wstring caption = LoadText(IDS_INFO_CAPTION);
    // Result 0 means an update is ready: renewer.exe gets the folders and this program's path, and
    // the lobby quits so it can work.
    if (result == 0) {
        const std::wstring dir = GetModuleDir();
        wchar_t self[MAX_PATH] = {};
        ::GetModuleFileNameW(nullptr, self, MAX_PATH);
        const std::wstring parameters = W(lobby::RenewerParameters(U(dir), U(GetUpdateDir(L"Lobby")), U(self)));
        const std::wstring renewer = dir + L"\\renewer.exe";
        const auto started = reinterpret_cast<INT_PTR>(
            ::ShellExecuteW(nullptr, L"open", renewer.c_str(), parameters.c_str(), dir.c_str(), SW_HIDE));
        // ShellExecuteW returns a value above 32 on success.
        if (started > 32) {
            ::PostQuitMessage(0);
            return 0;
        }
        // If renewer.exe did not start, the player may go on without the update; any answer but
        // Yes quits.
        if (::MessageBoxW(m_hWnd, LoadText(IDS_UPDATE_SKIP).c_str(), caption.c_str(), MB_YESNO | MB_ICONQUESTION) != IDYES) {
            ::PostQuitMessage(0);
            return 0;
        }
    } else if (result != -2) {
        if (IsNetworkAliveDelayed()) {
            if (::MessageBoxW(m_hWnd, LoadText(IDS_UPDATE_SKIP).c_str(), caption.c_str(), MB_YESNO | MB_ICONQUESTION) != IDYES) {
                ::PostQuitMessage(0);
                return 0;
            }
        } else {
            ::MessageBoxW(m_hWnd, LoadText(IDS_UPDATE_NO_NETWORK).c_str(), caption.c_str(), MB_OK | MB_ICONQUESTION);
            ::PostQuitMessage(0);
            return 0;
        }
    }
    UpdateFinished();
    return 0;
}

void CLoginDlg::UpdateFinished() {
    Item(IDC_LOGIN_STATUS).Show(false);
    Item(IDC_LOGIN_PROGRESS).Show(false);
    EnableLoginControls(true);
    // The main window appears after the update check, and this window then comes to the top with
    // focus on the account field, or on the password field once an account is filled.
    if (main_ && !::IsWindowVisible(main_)) ::ShowWindow(main_, SW_SHOW);
    if (IsVisible()) {
        ::SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        Item(book.typedAccount.empty() ? IDC_LOGIN_ACCOUNT : IDC_LOGIN_PASSWORD).SetFocus();
    }
}
