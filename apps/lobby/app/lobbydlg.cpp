/*
 * Builds the lobby's main window and handles its own messages: creation, skin and layout, closing
 * and logout, the window timers, the navigation buttons and the commands sent by web pages and
 * companions. OnInitDialog sets the sockets' owner and message ids, then SkinMainWindow creates
 * the panes once and marks the layout ready; LayoutMainWindow does nothing before that. The views'
 * match requests are caught in WindowProc ahead of the message map and go to matches_, which
 * exists only after CreateViewPanes. Closing runs through OnClose, LogOut and OnCancel, and queued
 * socket frames are released when the window is destroyed.
 */
#include "lobbydlg.h"

#include "dskin.h"
#include "lobby/views.h"
#include "lobby/web_links.h"
#include "lobby_app.h"
#include "lobby_messages.h"
#include "lobby_sockets.h"
#include "match_dialogs.h"
#include "protocol/match_messages.h"
#include "protocol/session_messages.h"
#include "res/resource.h"
#include "system.h"
#include "tipsdlg.h"
#include "win_profile.h"

namespace {

// The window's starting size, set in OnInitDialog before it is centred.
constexpr int kMainWidth = 1024;
constexpr int kMainHeight = 738;

// One control skinned by SkinMainWindow: its dialog id, the skin kind and the skin item name.
struct SkinnedControl {
    int id;
    int kind;
    const wchar_t* item;
};
// The logo is not in this table because its skin item depends on the configured logo index.
constexpr SkinnedControl kMainControls[] = {
    {IDC_MAIN_LOGIN, DS_KIND_BUTTON, L"maindlgBtnLogin"},   {IDC_MAIN_REGISTER, DS_KIND_BUTTON, L"maindlgBtnRegister"},
    {IDC_MAIN_GUEST, DS_KIND_STATIC, L"gueststatic"},       {IDC_NAV_MYQN, DS_KIND_BUTTON, L"maindlgBtnMyQN"},
    {IDC_NAV_HOME, DS_KIND_BUTTON, L"maindlgBtnHome"},      {IDC_NAV_MYGAME, DS_KIND_BUTTON, L"maindlgBtnMyGame"},
    {IDC_NAV_ADDMONEY, DS_KIND_BUTTON, L"maindlgBtnAddMoney"}, {IDC_NAV_FORUM, DS_KIND_BUTTON, L"maindlgBtnForum"},
    {IDC_NAV_MAGICHOUSE, DS_KIND_BUTTON, L"maindlgBtnMagicHouse"}, {IDC_NAV_GM, DS_KIND_BUTTON, L"maindlgBtnGM"},
    {IDC_NAV_FHTG, DS_KIND_BUTTON, L"maindlgBtnFhtg"},
};

// The app owns the lobby socket; this only borrows the pointer.
lobby_socket* LobbySocket() { return App().lobbySocket.get(); }

}  // namespace

using Map = afx::MessageMap<CLobbyDlg>;
// Every window timer goes to OnTimer, which tells them apart by id. Unmapped messages fall back to
// the CDialog map.
const Map CLobbyDlg::messageMap{&afx::CDialog::messageMap, {
    Map::On(WM_PAINT, &CLobbyDlg::OnPaint),
    Map::On(WM_QUERYDRAGICON, &CLobbyDlg::OnQueryDragIcon),
    Map::On(WM_SIZE, &CLobbyDlg::OnSize),
    Map::On(WM_MOVE, &CLobbyDlg::OnMove),
    Map::Timer(kHeartbeatTimer, &CLobbyDlg::OnTimer),
    Map::Timer(kPlayTimeTimer, &CLobbyDlg::OnTimer),
    Map::Timer(kSpeedTimer, &CLobbyDlg::OnTimer),
    Map::Timer(kRetryTimer, &CLobbyDlg::OnTimer),
    Map::Timer(kMatchListTimer, &CLobbyDlg::OnTimer),
    Map::Timer(kMatchStatusTimer, &CLobbyDlg::OnTimer),
    Map::Timer(kReplyTimer, &CLobbyDlg::OnTimer),
    Map::On(WM_CLOSE, &CLobbyDlg::OnClose),
    Map::On(WM_DESTROY, &CLobbyDlg::OnNcDestroy),
    Map::CopyData(&CLobbyDlg::OnCopyData),
    Map::On(WM_WISH_SHOW_AWARD, &CLobbyDlg::OnWishShowAward),
    Map::On(WM_SOCKET_CONNECTED, &CLobbyDlg::OnLobbyConnect),
    Map::On(WM_SOCKET_DISCONNECTED, &CLobbyDlg::OnLobbyDisconnect),
    Map::On(WM_SOCKET_MESSAGE, &CLobbyDlg::OnLobbyPacket),
    Map::On(WM_WEALTH_SOCK_CONNECTED, &CLobbyDlg::OnWealthSockConnect),
    Map::On(WM_MATCH_SOCK_CONNECTED, &CLobbyDlg::OnMatchSockConnect),
    Map::On(WM_START_LOGIN, &CLobbyDlg::OnStartLogin),
    Map::On(WM_WEB_COMMAND, &CLobbyDlg::OnWebCommand),
    Map::On(WM_OPEN_WEB_LINK, &CLobbyDlg::OnOpenWebLink),
    Map::On(WM_SHOW_WEB_LOGIN, &CLobbyDlg::OnShowWebLogin),
    Map::On(WM_PARTNER_LOGIN, &CLobbyDlg::OnPartnerLogin),
    Map::On(WM_RECHARGE, &CLobbyDlg::OnRecharge),
    Map::On(WM_GUEST_LIMIT, &CLobbyDlg::OnGuestLimit),
    Map::On(WM_SALARY, &CLobbyDlg::OnSalary),
    Map::On(WM_GUIDE_FINISHED, &CLobbyDlg::OnGuideFinished),
    Map::Command(IDCANCEL, &CLobbyDlg::OnEscape),
    Map::Command(IDC_MAIN_LOGIN, &CLobbyDlg::OnLoginButton),
    Map::Command(IDC_MAIN_LOGO, &CLobbyDlg::OnNavigate),
    Map::Command(IDC_MAIN_REGISTER, &CLobbyDlg::OnNavigate),
    Map::Command(IDC_NAV_MYQN, &CLobbyDlg::OnNavigate),
    Map::Command(IDC_NAV_HOME, &CLobbyDlg::OnNavigate),
    Map::Command(IDC_NAV_MYGAME, &CLobbyDlg::OnNavigate),
    Map::Command(IDC_NAV_ADDMONEY, &CLobbyDlg::OnNavigate),
    Map::Command(IDC_NAV_FORUM, &CLobbyDlg::OnNavigate),
    Map::Command(IDC_NAV_MAGICHOUSE, &CLobbyDlg::OnNavigate),
    Map::Command(IDC_NAV_GM, &CLobbyDlg::OnNavigate),
    Map::Command(IDC_NAV_FHTG, &CLobbyDlg::OnNavigate),
    Map::Command(IDC_MAIN_EXCHANGE, &CLobbyDlg::OnNavigate),
}};

// The clock takes a predicate that reads the session's login flag when it is called.
CLobbyDlg::CLobbyDlg()
    : CDialog(IDD_LOBBY_DIALOG), login_(nullptr), clock_([] { return App().session.loggedIn; }) {}

CLobbyDlg::~CLobbyDlg() = default;

LRESULT CLobbyDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Match requests end here with 0 and never reach the message map.
    if (MatchRequest(message, wParam, lParam)) return 0;
    return CDialog::WindowProc(message, wParam, lParam);
}

// The views' match requests: wParam a record's key, lParam a plan or table id.
bool CLobbyDlg::MatchRequest(UINT message, WPARAM wParam, LPARAM lParam) {
    // Before CreateViewPanes there is no matches_, so every message goes on to the dialog.
    if (!matches_) return false;
    const auto key = static_cast<std::uint32_t>(wParam);
    const auto id = static_cast<std::int32_t>(lParam);
    switch (message) {
    case WM_MATCH_SIGNUP: matches_->MatchSignUp(key, id); return true;
    case WM_MATCH_DETAILS: matches_->MatchDetails(key, id); return true;
    case WM_MATCH_OPER: matches_->MatchOper(key, id); return true;
    case WM_QUICK_SIGNUP: matches_->QuickSignUp(key, id); return true;
    default: return false;
    }
}

// ---- creation and layout -------------------------------------------------------

BOOL CLobbyDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // Makes the cache folder that LobbyWishHost's picture loader writes to.
    MakeFolders(GetModuleDir() + L"\\wishAward");
    icon_ = ::LoadIconW(afx::ResourceModule(), MAKEINTRESOURCEW(IDI_LOBBY));
    SetIcon(icon_, true);
    SetIcon(icon_, false);
    Resize(kMainWidth, kMainHeight);
    CenterWindow();
    // The mouse drives the lobby: focus marks show only once keys are used.
    Send(WM_CHANGEUISTATE, MAKEWPARAM(UIS_SET, UISF_HIDEFOCUS | UISF_HIDEACCEL));

    CLobbyApp& app = App();
    // The sockets post to their owner, which is null until these lines run. The wealth and match
    // sockets get their own connected and disconnected ids; the lobby socket's ids are fixed in
    // its class.
    app.lobbySocket->set_owner(m_hWnd);
    app.wealthSocket->set_owner(m_hWnd);
    app.wealthSocket->set_messages(WM_WEALTH_SOCK_CONNECTED, WM_WEALTH_SOCK_DISCONNECTED);
    app.matchSocket->set_owner(m_hWnd);
    app.matchSocket->set_messages(WM_MATCH_SOCK_CONNECTED, WM_MATCH_SOCK_DISCONNECTED);

    // Must come before LayoutMainWindow, which returns at once until SkinMainWindow has set
    // layoutReady_.
    SkinMainWindow();
    ShowLoginWindow();
    const RECT client = ClientRect();
    LayoutMainWindow(client.right, client.bottom);
    selfInfo_.Show(false);
    ShowGuestControls(true);
    // The logo's draw item is the logo index plus 10; index 2 shows item 12.
    const int logo = app.cfg.logoIdx + 10;
    dsSetDrawItemVisible(m_hWnd, logo, logo, 1, 1);
    return TRUE;
}

void CLobbyDlg::SkinMainWindow() {
    // Runs only once, because the panes it creates must not be created twice.
    if (layoutReady_) return;
    const CLobbyApp& app = App();
    dsSkinWindow(m_hWnd, DS_KIND_DIALOG, L"maindlg", 1);
    for (const SkinnedControl& c : kMainControls) dsSkinWindow(Item(c.id), c.kind, c.item, 0);
    // Index 3 gives "maindlgBtnLogo3"; zero or a negative index gives the plain "maindlgBtnLogo".
    const std::wstring logo = app.cfg.logoIdx > 0 ? L"maindlgBtnLogo" + std::to_wstring(app.cfg.logoIdx) : L"maindlgBtnLogo";
    dsSkinWindow(Item(IDC_MAIN_LOGO), DS_KIND_BUTTON, logo.c_str(), 0);
    Item(IDC_MAIN_LOGO).SetText(L"");  // a picture button: the skin draws the logo
    CreateViewPanes();
    layoutReady_ = true;
}

void CLobbyDlg::CreateViewPanes() {
    selfInfo_.Create(m_hWnd);
    clock_.Create(m_hWnd);
    clock_.Show(true);
    indulge_.Create(m_hWnd);
    indulge_.Show(false);
    // matches_ is built before games_ is given it as its logic, and games_ gets its settings
    // before its window exists. The server list loads once the games window is there.
    matches_ = std::make_unique<matchdata::MatchLobby>(matchHost_, games_, starter_);
    games_.SetLogic(matches_.get());
    const CLobbyApp& app = App();
    games_.SetSettings({W(app.cfg.rankInfo), app.platforms.platCnt, app.platforms.PlatformOf(app.sourceId)});
    games_.Create(m_hWnd);
    games_.Show(true);
    matches_->LoadGameServerList();
    CreateRightFrame();
    salary_.Create(m_hWnd);
    // Last, because the tip's parent is the games window created above.
    wish_.CreateAwardTip(games_.m_hWnd);
}

void CLobbyDlg::LayoutMainWindow(int w, int h) {
    if (!layoutReady_) return;
    // The header controls have fixed places; only the navigation row, the clock and the two lower
    // panes follow the width.
    Item(IDC_MAIN_LOGO).Move(110, 5, 97, 19);
    Item(IDC_MAIN_GUEST).Move(60, 35, 163, 19);
    Item(IDC_MAIN_LOGIN).Move(145, 60, 76, 31);
    Item(IDC_MAIN_REGISTER).Move(60, 60, 76, 31);
    for (const lobby::NavPlace& p : lobby::NavigationLayout(App().cfg.showNavigateBtn, w)) {
        afx::CWindow button = Item(p.id);
        if (p.visible) button.Move(p.x, 12, 68, 77);
        button.Show(p.visible);
    }
    // The forum button stays hidden whatever NavigationLayout decided.
    Item(IDC_NAV_FORUM).Show(false);
    selfInfo_.Move(12, 28, 338, 60);
    clock_.Move(w - 130, 30, 121, 63);
    // The games pane takes everything left of a 240-wide right column: at width 1000 the games are
    // 752 wide and right_ starts at 758.
    games_.Move(2, 100, w - 248, h - 104);
    right_.Move(w - 242, 100, 240, h - 104);
}

LRESULT CLobbyDlg::OnSize(WPARAM wParam, LPARAM lParam) {
    Default();
    // The wish link hears the size type on every size change, minimize included.
    wish_.Link().SendArgs(wishlink::WISH_CD_MOVE_WINDOW, static_cast<std::uint32_t>(wParam));
    // Skipped on minimize, where the new size would be zero.
    if (wParam != SIZE_MINIMIZED) LayoutMainWindow(LOWORD(lParam), HIWORD(lParam));
    return 0;
}

LRESULT CLobbyDlg::OnMove(WPARAM, LPARAM) {
    Default();
    // The tip is kept in the bottom-right corner only while it shows.
    if (indulge_.IsWindow() && indulge_.IsVisible()) ShowIndulgeTip();
    return 0;
}

LRESULT CLobbyDlg::OnPaint(WPARAM, LPARAM) {
    // Only a minimized window paints its icon here; otherwise default painting runs.
    if (!::IsIconic(m_hWnd)) return Default();
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    const RECT r = ClientRect();
    ::SendMessageW(m_hWnd, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    ::DrawIcon(dc, (r.right - ::GetSystemMetrics(SM_CXICON) + 1) / 2, (r.bottom - ::GetSystemMetrics(SM_CYICON) + 1) / 2, icon_);
    ::EndPaint(m_hWnd, &ps);
    return 0;
}

LRESULT CLobbyDlg::OnQueryDragIcon(WPARAM, LPARAM) { return reinterpret_cast<LRESULT>(icon_); }

void CLobbyDlg::ShowLoginWindow() {
    // Created once; later calls only reset and show it again.
    if (!login_.IsWindow()) {
        login_.SetMainWindow(m_hWnd);
        login_.Create(m_hWnd);
        // The line speed test that follows start-up enables them at its end:
        // a login started during it would take its connection.
        login_.EnableLoginControls(false);
    }
    login_.webLogin = false;
    login_.RestoreSavedPassword();
    // The main window is disabled while the login window shows, so the lobby behaves as if it were
    // modal.
    Enable(false);
    login_.SetPos(HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    login_.CenterWindow();
    login_.Show(true);
}

void CLobbyDlg::ShowGuestControls(bool show) {
    // On a shown window, one repaint for the three, later: each change alone
    // would erase the skinned background at once. (Redrawing on again marks
    // a window visible, so a hidden one is left as it is.)
    const bool shown = IsVisible();
    if (shown) Send(WM_SETREDRAW, FALSE);
    for (int id : {IDC_MAIN_GUEST, IDC_MAIN_LOGIN, IDC_MAIN_REGISTER}) Item(id).Show(show);
    if (!shown) return;
    Send(WM_SETREDRAW, TRUE);
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void CLobbyDlg::ShowInfoText(const std::wstring& text) {
    // Created on first use and kept for later texts.
    if (!info_.IsWindow()) info_.Create(m_hWnd);
    info_.SetInfo(text);
    info_.Show(true);
    info_.Update();
}

void CLobbyDlg::HideInfoText() {
    if (info_.IsWindow() && info_.IsVisible()) info_.Show(false);
}

void CLobbyDlg::ShowIndulgeTip() {
    const RECT client = ClientRect();
    const RECT tip = indulge_.RectInParent();
    // Bottom-right with a 3-pixel margin: client 1000×700 and tip 200×80 give (797, 617).
    indulge_.Move(client.right - (tip.right - tip.left) - 3, client.bottom - (tip.bottom - tip.top) - 3,
                  tip.right - tip.left, tip.bottom - tip.top);
    indulge_.Layout();
    indulge_.Show(true);
    indulge_.SetPos(HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // Focus goes back to the main window rather than the tip.
    SetFocus();
}

void CLobbyDlg::ResetSession() {
    LobbySession& s = App().session;
    // The session values are cleared before the views log out, so they read a logged-out session.
    s.loggedIn = false;
    s.userId = 0;
    s.wallet.clear();
    salary_.Logout();
    if (matches_) matches_->Logout();
    wish_.ResetAwardTip();
    wish_.Link().SessionEnded();
    if (indulge_.IsWindow() && indulge_.IsVisible()) indulge_.Show(false);
    selfInfo_.Show(false);
    clock_.SetLoginTime(0);
    // Back to the logged-out header: guest text, login and register buttons.
    ShowGuestControls(true);
}

// ---- closing ---------------------------------------------------------------------

LRESULT CLobbyDlg::OnClose(WPARAM, LPARAM) {
    // Only a logged-in user is asked; otherwise the lobby closes at once.
    if (App().session.loggedIn) {
        CCloseDlg dlg(m_hWnd);
        dlg.line1 = L"更换账号或退出大厅会关闭";
        dlg.line2 = L"正在进行中的游戏！";
        dlg.choice = CCloseDlg::kExit;
        // Any answer but OK keeps the lobby open and logged in.
        if (dlg.DoModal() != IDOK) return 0;
        LogOut();
        // Switching accounts ends the games and the session but keeps the window, and shows the
        // login window again.
        if (dlg.choice == CCloseDlg::kSwitchAccount) {
            matches_->TerminateGameProcesses();
            ResetSession();
            ShowLoginWindow();
            return 0;
        }
    }
    // Games started in an earlier session end with the lobby too.
    matches_->TerminateGameProcesses();
    OnCancel();
    return 0;
}

void CLobbyDlg::LogOut() {
    // The logout request goes out before the graceful close. The heartbeat stops so nothing more
    // is sent on the closing connection, and close_by_lobby keeps the disconnect from being
    // reported as lost.
    SendLogoutReq();
    KillTimer(kHeartbeatTimer);
    KillTimer(kPlayTimeTimer);
    LobbySocket()->close_by_lobby(true);
}

void CLobbyDlg::OnCancel() {
    // The wish program hears of the exit while its docking window still exists.
    wish_.Close();
    login_.Show(false);
    // The window is destroyed directly; CDialog's own cancel handling does not run.
    DestroyWindow(m_hWnd);
}

LRESULT CLobbyDlg::OnNcDestroy(WPARAM, LPARAM) {
    // Readers still queued for this window would never be dispatched.
    const int dropped = cltsock::ReleaseQueuedReaders(m_hWnd, WM_SOCKET_MESSAGE);
    // Logged only when frames were actually dropped.
    if (dropped > 0) LogLine("released " + std::to_string(dropped) + " undelivered messages");
    return Default();
}

// ---- timers ----------------------------------------------------------------------

void CLobbyDlg::OnTimer(UINT_PTR id) {
    switch (id) {
    case kHeartbeatTimer:
        send_cmd(protocol::CMD_HeartBeat{}, LobbySocket());
        break;
    case kPlayTimeTimer:
        OnPlayTimeTick();
        break;
    case kSpeedTimer: {
        // A tick that comes after the speed test has disarmed the timer is ignored.
        if (!speedTimerArmed_) break;
        KillTimer(kSpeedTimer);
        speedTimerArmed_ = false;
        LogLine("测速超时");
        // The timeout is handed to the speed test, which decides the next step.
        RunSpeedStep(speed_.OnTimeout());
        break;
    }
    case kRetryTimer:
        KillTimer(kRetryTimer);
        // Retries only while no connect has yet succeeded; once one has, the retry tick does
        // nothing.
        if (!attempts_.connectedOnce()) ConnectLobby();
        break;
    case kReplyTimer:
        KillTimer(kReplyTimer);
        LogLine("登录应答超时");
        // Closed quietly first, so the failure is reported as a timeout and not also as a lost
        // connection.
        LobbySocket()->close_by_lobby(false);
        FailLogin(WSAETIMEDOUT);
        break;
    case kMatchListTimer:
        matches_->OnListTimer();
        break;
    case kMatchStatusTimer: {
        // The match display's tables, while it shows.
        const CMatchShowDlg* show = games_.ShowDialog();
        // Queries repeat only while the match display is visible; once it is hidden, the timer
        // stops and the wealth connection is closed quietly.
        if (show && show->IsWindow() && show->IsVisible()) {
            send_cmd(protocol::CMD_MatchStatusQuery{}, App().wealthSocket.get());
        } else {
            KillTimer(kMatchStatusTimer);
            App().wealthSocket->close_by_lobby(false);
        }
        break;
    }
    default:
        break;
    }
}

void CLobbyDlg::OnPlayTimeTick() {
    const LobbySession& s = App().session;
    // Counted per tick of kPlayTimeTimer.
    ++playSeconds_;
    // The tip text is chosen from the same count that decides the action below.
    const int tip = lobby::PlayTimeTipString(playSeconds_);
    switch (lobby::PlayTimeTick(playSeconds_, s.player.flags, s.player.birthDate, CutoffToday())) {
    case lobby::PlayTimeAction::None:
        break;
    case lobby::PlayTimeAction::StopTimer:
        KillTimer(kPlayTimeTimer);
        break;
    case lobby::PlayTimeAction::Tip:
        indulge_.text = LoadText(tip);
        // A plain tip clears any register link left by an earlier tip.
        indulge_.linkText.clear();
        ShowIndulgeTip();
        break;
    case lobby::PlayTimeAction::TipWithRegisterHint:
        indulge_.text = LoadText(tip);
        indulge_.linkText = LoadText(IDS_INDULGE_REGISTER);
        ShowIndulgeTip();
        break;
    }
}

// ---- commands of the main window ----------------------------------------------------

// Esc: the main window stays; only closing it ends the lobby (OnCancel).
void CLobbyDlg::OnEscape(UINT) {}

void CLobbyDlg::OnLoginButton(UINT) { ShowLoginWindow(); }

void CLobbyDlg::OnNavigate(UINT id) {
    switch (id) {
    case IDC_MAIN_LOGO:
    // The logo and the home button open the same link.
    case IDC_NAV_HOME: Post(WM_OPEN_WEB_LINK, 4); break;
    case IDC_NAV_MYGAME: Post(WM_OPEN_WEB_LINK, 11); break;
    case IDC_MAIN_EXCHANGE: Post(WM_OPEN_WEB_LINK, 7); break;
    case IDC_NAV_FORUM: Post(WM_OPEN_WEB_LINK, 9); break;
    case IDC_NAV_FHTG: Post(WM_OPEN_WEB_LINK, 14); break;
    // Navigation posts instead of acting, so the work runs after this command handler returns.
    case IDC_NAV_ADDMONEY: Post(WM_RECHARGE); break;
    case IDC_MAIN_REGISTER: Post(WM_SHOW_WEB_LOGIN); break;
    case IDC_NAV_MYQN: {
        // A modal tips dialog with the "myqndialog" skin, 469×300.
        CTipsDlg tips(m_hWnd);
        tips.mode = 3;
        tips.SetSkin(L"myqndialog");
        tips.width = 469;
        tips.height = 300;
        tips.DoModal();
        break;
    }
    case IDC_NAV_MAGICHOUSE:
        wish_.Link().SendArgs(wishlink::WISH_CD_QUERY_AWARD);
        break;
    case IDC_NAV_GM:
        OpenWebAddress(W(App().cfg.urlGM));
        break;
    default:
        break;
    }
}

LRESULT CLobbyDlg::OnWebCommand(WPARAM wParam, LPARAM) {
    // wParam points to the command text; null is ignored.
    const auto* text = reinterpret_cast<const wchar_t*>(wParam);
    if (!text) return 0;
    // At most 255 characters are read, so an unterminated buffer is cut there.
    const std::wstring command(text, ::wcsnlen(text, 255));
    // Matched by prefix in this order: "login", "add", then "gourl:". For "gourl:abc" the address
    // opened is "abc".
    if (command.rfind(L"login", 0) == 0) {
        ShowLoginWindow();
        // The whole command, prefix included, goes to the login window.
        if (login_.IsWindow()) login_.Send(WM_WEB_LOGIN_TEXT, reinterpret_cast<WPARAM>(command.c_str()));
    } else if (command.rfind(L"add", 0) == 0) {
        // The add type is stored on the app before the link is opened.
        App().webAddType = lobby::AddTypeOf(U(command));
        Post(WM_OPEN_WEB_LINK, 6);
    } else if (command.rfind(L"gourl:", 0) == 0) {
        OpenWebAddress(command.substr(6));
    } else {
        LogLine("未处理的网页命令");
    }
    return 0;
}

LRESULT CLobbyDlg::OnSalary(WPARAM, LPARAM) {
    salary_.OnSalaryButton();
    return 0;
}

// The guide's last step: sign up and start at once.
LRESULT CLobbyDlg::OnGuideFinished(WPARAM, LPARAM) {
    games_.JoinFreeRoom();
    return 0;
}

// Copy-data messages belong to the wish link and its result is returned as is.
LRESULT CLobbyDlg::OnCopyData(HWND sender, const COPYDATASTRUCT& data) { return wish_.Link().OnCopyData(sender, data); }

LRESULT CLobbyDlg::OnWishShowAward(WPARAM, LPARAM) {
    wish_.Link().ShowWishAwardWindow();
    return 0;
}

// Sent system commands never come this way, only those of the message loop.
bool CLobbyDlg::PreTranslateMessage(MSG& msg) {
    // Only the main window's own system commands are forwarded, and normal handling still follows.
    if (msg.message == WM_SYSCOMMAND && msg.hwnd == m_hWnd) wish_.Link().OnSysCommand(msg.wParam);
    return CDialog::PreTranslateMessage(msg);
}

void CLobbyDlg::LogOutGuest() {
    LogOut();
    // The session is reset after the logout request, then the registration page is posted.
    ResetSession();
    Post(WM_SHOW_WEB_LOGIN);
}
