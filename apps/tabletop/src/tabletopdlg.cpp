/*
 * Runs the main table window. It creates the log and the game socket, lays out the buttons, the
 * right panel and the game area, loads the game-logic plug-in, and speaks to the server. The
 * plug-in's Init call lasts as long as the game does; once it returns, the plug-in is shut down,
 * its library is freed and the dialog ends. Socket events arrive as window messages and the
 * plug-in's requests as WM_LOGIC_REQUEST. Timers retry connects, send heartbeats, poll match info
 * and hold the login until the plug-in is ready. Frame events for the plug-in are heap objects
 * that HandToPlugin deletes after delivery.
 */
#include "tabletopdlg.h"

#include "../res/resource.h"
#include "chat.h"
#include "cltsock/adapter.h"
#include "crypto/login_cipher.h"
#include "dskin.h"
#include "protocol/match_messages.h"
#include "protocol/notice_messages.h"
#include "protocol/session_messages.h"
#include "protocol/table_messages.h"
#include "tabletop_app.h"
#include "text/ansi.h"
#include "zorvclt.h"

#include <shellapi.h>

namespace tabletop {
namespace {

using Map = afx::MessageMap<CTabletopDlg>;
constexpr COLORREF kSystemColour = RGB(220, 200, 190);
constexpr UINT_PTR kHeartbeatTimer = 50, kConnectTimer = 51, kPollTimer = 52, kReconnectTimer = 53,
                   kLoginTimer = 60;
constexpr int kPanelWidth = 231;
// A lost connection is made again after this; a failed attempt is
// retried after kRetryMs.
constexpr UINT kReconnectMs = 2000, kRetryMs = 500;

// Copies each UTF-16 unit into a wchar_t one by one; on Windows both are 16 bits wide, so the text
// is unchanged.
std::wstring W(const std::u16string& s) { return std::wstring(s.begin(), s.end()); }

// With a buffer length of 0, LoadStringW stores a read-only pointer to the resource text and
// returns its length. That text is not nul-terminated, hence the (p, n) constructor. An unknown id
// gives an empty string.
std::wstring LoadStr(UINT id) {
    const wchar_t* p = nullptr;
    const int n = ::LoadStringW(::GetModuleHandleW(nullptr), id, reinterpret_cast<LPWSTR>(&p), 0);
    return n > 0 ? std::wstring(p, n) : std::wstring();
}

HWND MainWindowHook() { return afx::MainWindow(); }
bool PreTranslateHook(MSG* msg) { return msg && afx::PreTranslate(*msg); }
// Gives the plug-in host, linked below, the main window and the frame's message pre-translation.
const GameHostHooks g_hooks{MainWindowHook, PreTranslateHook};

}  // namespace
}  // namespace tabletop

GAME_HOST_LINK(tabletop::g_hooks)

namespace tabletop {

// Anything not listed falls to CDialogEx's map. Every timer id goes to OnTimerTick, which switches
// on the id.
const Map CTabletopDlg::messageMap{&afx::CDialogEx::messageMap, {
    Map::On(WM_CREATE, &CTabletopDlg::OnCreate),
    Map::On(WM_PAINT, &CTabletopDlg::OnPaint),
    Map::On(WM_QUERYDRAGICON, &CTabletopDlg::OnQueryDragIcon),
    Map::On(WM_SIZE, &CTabletopDlg::OnSize),
    Map::On(WM_MOVE, &CTabletopDlg::OnMove),
    Map::On(WM_GETMINMAXINFO, &CTabletopDlg::OnGetMinMaxInfo),
    Map::Command(IDC_BTN_SETTING, &CTabletopDlg::OnSetting),
    Map::Command(IDC_BTN_RULE, &CTabletopDlg::OnRule),
    Map::Command(IDC_BTN_MAGIC, &CTabletopDlg::OnMagic),
    Map::On(WM_INITMENUPOPUP, &CTabletopDlg::OnInitMenuPopup),
    Map::CommandRange(ID_SOUND_ALL, ID_SOUND_EFFECTS, &CTabletopDlg::OnSound),
    Map::On(WM_FRAME_EXIT, &CTabletopDlg::OnFrameExit),
    Map::On(WM_DESTROY, &CTabletopDlg::OnDestroy),
    Map::On(WM_SOCKET_CONNECTED, &CTabletopDlg::OnGameConnect),
    Map::On(WM_SOCKET_DISCONNECTED, &CTabletopDlg::OnGameDisconnect),
    Map::On(WM_SOCKET_MESSAGE, &CTabletopDlg::OnGamePacket),
    Map::On(WM_LOGIC_REQUEST, &CTabletopDlg::OnLogicRequest),
    Map::Timer(kHeartbeatTimer, &CTabletopDlg::OnTimerTick),
    Map::Timer(kConnectTimer, &CTabletopDlg::OnTimerTick),
    Map::Timer(kPollTimer, &CTabletopDlg::OnTimerTick),
    Map::Timer(kReconnectTimer, &CTabletopDlg::OnTimerTick),
    Map::Timer(kLoginTimer, &CTabletopDlg::OnTimerTick),
}};

CTabletopDlg::CTabletopDlg() : afx::CDialogEx(IDD_TABLETOP) {}

// Only the icons loaded from the .ico file are destroyed; icon_ comes from LoadIconW, a shared
// resource icon that is not destroyed.
CTabletopDlg::~CTabletopDlg() {
    if (bigIcon_) ::DestroyIcon(bigIcon_);
    if (smallIcon_) ::DestroyIcon(smallIcon_);
}

// The log is named after the user id, with "_lookon" for watchers. With logwrite 1 it goes into a
// tabletoplog folder and the name carries the process id, so each process gets its own file.
// Otherwise there is one file per id in the base folder: id 42 gives <base>\42_games.log. The
// socket is made here because OnInitDialog needs app.socket to exist.
LRESULT CTabletopDlg::OnCreate(WPARAM, LPARAM) {
    CTabletopApp& app = theApp();
    wchar_t name[64];
    swprintf(name, 64, app.args.lookOn ? L"%lld_lookon" : L"%lld", static_cast<long long>(app.args.myID));
    std::wstring file;
    if (app.install.logwrite == 1) {
        const std::wstring folder = app.GetBaseDir() + L"\\tabletoplog";
        ::CreateDirectoryW(folder.c_str(), nullptr);
        file = folder + L"\\" + name + L"___进程ID" + std::to_wstring(::GetCurrentProcessId()) + L"_games.log";
    } else {
        file = app.GetBaseDir() + L"\\" + name + L"_games.log";
    }
    app.log = log_create();
    app.logFile = log_create_dev_file(text::to_ansi(std::u16string(file.begin(), file.end())).c_str(), 127);
    if (app.logFile) log_bind_dev(app.log, app.logFile);
    init_zorvclt(app.log);
    log_start(app.log);
    app.socket = std::make_unique<game_socket>(app.mgr);
    return Default();
}

BOOL CTabletopDlg::OnInitDialog() {
    CTabletopApp& app = theApp();
    afx::CDialogEx::OnInitDialog();
    icon_ = ::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_TABLETOP));
    SetIcon(icon_, true);
    SetIcon(icon_, false);
    app.socket->SetOwner(m_hWnd);
    setting_.SubclassDlgItem(IDC_BTN_SETTING, m_hWnd);
    rule_.SubclassDlgItem(IDC_BTN_RULE, m_hWnd);
    magic_.SubclassDlgItem(IDC_BTN_MAGIC, m_hWnd);

    dsSkinWindow(m_hWnd, DS_KIND_DIALOG, L"maindlg", 1);
    dsSkinWindow(setting_, DS_KIND_BUTTON, L"btnSetting", 0);
    dsSkinWindow(rule_, DS_KIND_BUTTON, L"btnRule", 0);
    dsSkinWindow(magic_, DS_KIND_BUTTON, L"btnMagic", 0);
    // A platform index missing from srcToPlat gives 0 for both item arguments.
    const auto src = app.platform.srcToPlat.find(app.platform.platIdx);
    const int n = src == app.platform.srcToPlat.end() ? 0 : ReadDecimal32(src->second);
    dsSetDrawItemVisible(m_hWnd, n, n, 1, 1);

    panel_.Create(m_hWnd);
    panel_.SetupPlayerColumns();
    magicDlg_.address = app.game.urlGameMagic;
    magicDlg_.Create(m_hWnd);
    detail_.Create(m_hWnd);
    detail_.Show(false);
    detail_.CenterWindow();

    // Size and place.
    RECT work{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // The window is at most 1024×738, less on a smaller work area.
    const int width = std::min<int>(work.right - work.left, 1024), height = std::min<int>(work.bottom - work.top, 738);
    Resize(width, height);
    const RECT client = ClientRect();
    const int sw = ::GetSystemMetrics(SM_CXSCREEN), sh = ::GetSystemMetrics(SM_CYSCREEN);
    // If the saved place would run past the right or bottom edge, that axis is centred less 30.
    // With a 1920-wide screen, a 1000-wide client and x = 1000, 920 < 1000 gives x = 960 − 500 −
    // 30 = 430, and the window moves to 460. A saved 0,0 (OnDestroy writes it) centres the window.
    int x = app.game.lastStartX, y = app.game.lastStartY;
    if (sw - x < client.right) x = sw / 2 - client.right / 2 - 30;
    if (sh - y < client.bottom) y = sh / 2 - client.bottom / 2 - 30;
    if (x == 0 && y == 0) CenterWindow();
    else Move(x + 30, y + 30, width, height);
    ShowWindow(app.user.maximized == 1 ? SW_SHOWMAXIMIZED : SW_SHOW);
    ::SetForegroundWindow(m_hWnd);
    ::SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // Set only after ShowWindow, so the size and move messages from showing don't overwrite the
    // saved maximised flag or position.
    initialised_ = true;
    Layout();
    panel_.Invalidate();

    sound_ = InitialSound(app.user.enableSound, app.user.playMusic, app.user.gameSnd);
    dsSkinWindow(setting_, DS_KIND_BUTTON, sound_.allOff ? L"btnSettingNo" : L"btnSetting", 0);

    // Without auto-connect, the rule button starts the connection instead (OnRule).
    if (app.install.autoConnect == 1) ConnectServer();

    CWindow area = Item(IDC_GAMEAREA);
    area.Show(false);
    const std::wstring icon = app.GetBaseDir() + L"\\" + app.args.gameName + L".ico";
    // Either icon is null when the .ico file is missing; the resource icon then stays in use.
    bigIcon_ = static_cast<HICON>(::LoadImageW(nullptr, icon.c_str(), IMAGE_ICON, 32, 32, LR_LOADFROMFILE));
    smallIcon_ = static_cast<HICON>(::LoadImageW(nullptr, icon.c_str(), IMAGE_ICON, 16, 16, LR_LOADFROMFILE));
    if (bigIcon_) SetIcon(bigIcon_, true);
    if (smallIcon_) SetIcon(smallIcon_, false);

    if (!loader_.Load(kGameLogicLibrary, kCreateGameLogicExport)) {
        std::printf("载入 GameLogicBase失败\n");
        ::MessageBoxW(m_hWnd, L"载入 GameLogicBase失败", L"Tabletop", MB_OK);
        EndDialog(IDCANCEL);
        return FALSE;
    }
    logic_ = loader_.Get();
    const RECT place = area.RectInParent();
    // The flag tells EndPlugin, when called from inside Init, to keep the library loaded while its
    // code is still running.
    insideInit_ = true;
    const bool ok = logic_->Init(&place);
    insideInit_ = false;
    // The error box appears only when Init failed and the plug-in had not already asked to end.
    if (!ok && !pluginEnded_) ShowFatalBox(L"游戏初始化失败，显卡不支持或显卡驱动版本过低!");
    // The plug-in's code has returned: now it may go.
    if (IGameLogicBase* logic = Logic()) logic->Shutdown();
    logic_ = nullptr;
    loader_.Free();
    if (IsModal()) EndDialog(IDCANCEL);
    return FALSE;
}

// Skipped before the panel exists and while minimised. The setting button sits 142 from the right
// edge, the rule button 4 px to its right, and the hidden magic button 4 px to its left: with
// c.right 1000 and a 30-wide setting button, they go at 858 and 892. The game area ends 226 before
// the skin client's right edge, and the panel starts 225 before it.
void CTabletopDlg::Layout() {
    if (!panel_.Handle() || ::IsIconic(m_hWnd)) return;
    RECT s{};
    dsGetClientRect(m_hWnd, &s);
    ::OffsetRect(&s, -3, 0);
    const RECT c = ClientRect();
    const RECT setting = setting_.RectInParent();
    const int sw = setting.right - setting.left, shh = setting.bottom - setting.top;
    setting_.Move(c.right - 142, 7, sw, shh);
    const RECT rule = rule_.RectInParent();
    rule_.Move(c.right - 142 + sw + 4, 7, rule.right - rule.left, rule.bottom - rule.top);
    const RECT magic = magic_.RectInParent();
    magic_.Move(c.right - 142 - 4 - (magic.right - magic.left), 7, magic.right - magic.left, magic.bottom - magic.top);
    magic_.Show(false);
    panel_.Move(s.right - 225, s.top, kPanelWidth, s.bottom - s.top + 4);
    Item(IDC_GAMEAREA).Move(s.left, s.top, s.right - 226 - s.left, s.bottom - s.top + 4);
}

// Minimised, the window shows its icon.
LRESULT CTabletopDlg::OnPaint(WPARAM, LPARAM) {
    if (!::IsIconic(m_hWnd)) return Default();
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    const RECT client = ClientRect();
    ::FillRect(dc, &client, ::GetSysColorBrush(COLOR_WINDOW));
    const HICON icon = bigIcon_ ? bigIcon_ : icon_;
    const int cx = ::GetSystemMetrics(SM_CXICON), cy = ::GetSystemMetrics(SM_CYICON);
    // Centres the icon in the client area; the +1 rounds odd differences up.
    if (icon) ::DrawIcon(dc, (client.right - cx + 1) / 2, (client.bottom - cy + 1) / 2, icon);
    ::EndPaint(m_hWnd, &ps);
    return 0;
}

LRESULT CTabletopDlg::OnQueryDragIcon(WPARAM, LPARAM) {
    return reinterpret_cast<LRESULT>(bigIcon_ ? bigIcon_ : icon_);
}

LRESULT CTabletopDlg::OnSize(WPARAM type, LPARAM) {
    // Minimising leaves the maximised flag as it was; only maximising or restoring after start-up
    // changes it.
    if (type != SIZE_MINIMIZED) Layout();
    if (initialised_) {
        if (type == SIZE_MAXIMIZED) theApp().user.maximized = 1;
        if (type == SIZE_RESTORED) theApp().user.maximized = 0;
    }
    return Default();
}

LRESULT CTabletopDlg::OnMove(WPARAM, LPARAM) {
    // A minimised window's position is not its normal place, so it is not saved. Negative
    // coordinates are clamped to 0 so the next start isn't off the left or top.
    if (initialised_ && !::IsIconic(m_hWnd)) {
        const RECT r = WindowRect();
        theApp().SaveLastStart(std::max(0L, r.left), std::max(0L, r.top));
    }
    return Default();
}

LRESULT CTabletopDlg::OnGetMinMaxInfo(WPARAM, LPARAM lParam) {
    auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
    info->ptMaxSize = {::GetSystemMetrics(SM_CXMAXIMIZED), ::GetSystemMetrics(SM_CYMAXIMIZED)};
    info->ptMaxTrackSize = {::GetSystemMetrics(SM_CXMAXTRACK), ::GetSystemMetrics(SM_CYMAXTRACK)};
    return Default();
}

// popup_ is set only while TrackPopupMenu blocks, so Check answers only for this menu's
// WM_INITMENUPOPUP; afterwards it is cleared and the loaded menu is destroyed.
void SoundMenu::Track(HWND owner, POINT screen) {
    HMENU menu = ::LoadMenuW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_SOUNDMENU));
    if (!menu) return;
    popup_ = ::GetSubMenu(menu, 0);
    ::TrackPopupMenu(popup_, TPM_LEFTALIGN, screen.x, screen.y, 0, owner, nullptr);
    popup_ = nullptr;
    ::DestroyMenu(menu);
}

bool SoundMenu::Check(HMENU popup, const SoundState& sound) const {
    if (!popup_ || popup != popup_) return false;
    // Positions 0, 2 and 3 follow allOff, music and effects; position 1 is left untouched.
    const bool checks[4] = {sound.allOff, false, sound.music, sound.effects};
    for (UINT i = 0; i < 4; ++i)
        if (i != 1) ::CheckMenuItem(popup, i, MF_BYPOSITION | (checks[i] ? MF_CHECKED : MF_UNCHECKED));
    return true;
}

void CTabletopDlg::OnSetting(UINT) {
    const RECT r = setting_.WindowRect();
    // The menu opens 10 px inside the button's top-right corner.
    soundMenu_.Track(m_hWnd, {r.right - 10, r.top + 10});
}

LRESULT CTabletopDlg::OnInitMenuPopup(WPARAM wParam, LPARAM) {
    if (!soundMenu_.Check(reinterpret_cast<HMENU>(wParam), sound_)) return Default();
    return 0;
}

void CTabletopDlg::OnSound(UINT id) {
    CTabletopApp& app = theApp();
    // ToggleSound updates sound_ for the command id and returns the event for the plug-in; the new
    // state is saved at once.
    const SoundEvent e = ToggleSound(sound_, static_cast<int>(id));
    dsSkinWindow(setting_, DS_KIND_BUTTON, sound_.allOff ? L"btnSettingNo" : L"btnSetting", 0);
    app.user.enableSound = !sound_.allOff;
    app.user.playMusic = sound_.music;
    app.user.gameSnd = sound_.effects;
    app.WriteUserSettings();
    auto* event = new CMD_Gamesound;
    event->nSoundType = e.type;
    event->bOpen = e.open;
    HandToPlugin(event);
}

void CTabletopDlg::OnRule(UINT) {
    CTabletopApp& app = theApp();
    // With auto-connect off, this button connects and opens nothing.
    if (app.install.autoConnect == 0) {
        ConnectServer();
        return;
    }
    if (IsWebAddress(app.game.urlGameRule))
        ::ShellExecuteW(nullptr, L"open", app.game.urlGameRule.c_str(), nullptr, nullptr, SW_SHOW);
    else
        app.Log(" 规则页面不是网页地址, 不打开");
}

void CTabletopDlg::OnMagic(UINT) {
    if (magicDlg_.IsVisible()) {
        magicDlg_.Show(false);
    } else {
        magicDlg_.Show(true);
        magicDlg_.CenterWindow();
    }
}

// Takes ownership: the event is deleted right after the plug-in's OnFrameEvent returns, or at once
// when there is no plug-in, so the plug-in can't use it after the call.
void CTabletopDlg::HandToPlugin(protocol::CMD_base* event) {
    if (IGameLogicBase* logic = Logic()) logic->OnFrameEvent(event);
    delete event;
}

void CTabletopDlg::ShowFatalBox(const std::wstring& text) {
    if (m_hWnd) {
        if (::IsIconic(m_hWnd)) ShowWindow(SW_RESTORE);
        ::SetForegroundWindow(m_hWnd);
    }
    theApp().Log(" 错误框: " + text::to_utf8(std::u16string(text.begin(), text.end())));
    // Posted rather than handled here, so EndPlugin runs after this call stack has unwound; wParam
    // 1 is the value OnFrameExit acts on.
    if (dsMessageBox(nullptr, text.c_str(), LoadStr(IDS_ERROR).c_str(), MB_ICONERROR | MB_OK) == IDOK && m_hWnd)
        Post(WM_FRAME_EXIT, 1, 0);
}

void CTabletopDlg::ShowInfoBox(const std::wstring& text) {
    if (m_hWnd) {
        if (::IsIconic(m_hWnd)) ShowWindow(SW_RESTORE);
        ::SetForegroundWindow(m_hWnd);
    }
    dsMessageBox(nullptr, text.c_str(), LoadStr(IDS_INFO).c_str(), MB_ICONINFORMATION | MB_OK);
}

void CTabletopDlg::SetMatchTitle() {
    CTabletopApp& app = theApp();
    wchar_t title[256];
    swprintf(title, 256, L" - 牛牛 - %ls - 第[%d]桌", W(app.matchName).c_str(), app.tableNo);
    SetText(title);
}

void CTabletopDlg::OnCancel() {
    // Closing does not end the dialog directly: the plug-in gets an exit event and may answer with
    // LOGIC_REQ_EXIT.
    auto* event = new CMD_GameExit;
    HandToPlugin(event);
}

bool CTabletopDlg::PreTranslateMessage(MSG& msg) {
    // Escape key-downs skip the base class's pre-translation and go on to normal dispatch.
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) return false;
    return afx::CDialogEx::PreTranslateMessage(msg);
}

void CTabletopDlg::EndPlugin() {
    if (IGameLogicBase* logic = Logic()) {
        // Set before Shutdown so anything reached during it sees the plug-in as ended, and set
        // again when there is no plug-in.
        pluginEnded_ = true;
        logic->Shutdown();
    }
    pluginEnded_ = true;
    // The object and its library go once Init has returned (OnInitDialog).
    if (!insideInit_) {
        logic_ = nullptr;
        loader_.Free();
    }
    if (IsModal()) EndDialog(IDCANCEL);
}

LRESULT CTabletopDlg::OnFrameExit(WPARAM wParam, LPARAM) {
    // Only wParam 1 ends the plug-in; other values are ignored.
    if (wParam == 1) EndPlugin();
    return 0;
}

// What data points to depends on the code. Unknown codes are ignored, and a null pointer skips the
// send, log and chat cases.
LRESULT CTabletopDlg::OnLogicRequest(WPARAM code, LPARAM data) {
    CTabletopApp& app = theApp();
    switch (code) {
    case LOGIC_REQ_SEND:
        if (data) app.send_game_cmd(*reinterpret_cast<const protocol::CMD_base*>(data));
        break;
    case LOGIC_REQ_READY: {
        // Login waits on this flag through the login timer; the saved sound state is then handed
        // to the plug-in.
        app.pluginReady = true;
        const SoundEvent e = ReadySoundEvent(app.user.enableSound, app.user.playMusic, app.user.gameSnd);
        auto* event = new CMD_Gamesound;
        event->nSoundType = e.type;
        event->bOpen = e.open;
        HandToPlugin(event);
        break;
    }
    case LOGIC_REQ_LOG:
        if (data && app.Logging()) app.LogAnsi(reinterpret_cast<const char*>(data));
        break;
    case LOGIC_REQ_CHAT:
        if (data) {
            const auto* line = reinterpret_cast<const ChatLine*>(data);
            if (line->text) chat_output(ChatPane(), line->text, line->newLine != 0, line->colour, nullptr);
        }
        break;
    case LOGIC_REQ_EXIT:
        EndPlugin();
        break;
    }
    return 0;
}

LRESULT CTabletopDlg::OnDestroy(WPARAM, LPARAM) {
    CTabletopApp& app = theApp();
    // The saved place is reset to 0,0, so the next start is centred.
    app.SaveLastStart(0, 0);
    Default();
    // The withdraw is sent only for match type 1 after sign-up. The logout follows, and the
    // graceful close (1000) gives the queued messages time to leave before the socket is
    // destroyed.
    if (app.args.matchType == 1 && signedUp) SendWithdraw();
    SendLogout();
    // Let the last messages leave before the connection goes.
    if (app.socket) app.socket->CloseGracefully(1000);
    log_stop(app.log);
    app.socket.reset();
    uninit_zorvclt();
    log_release(app.log);
    if (app.logFile) app.logFile->Release();
    ::ExitProcess(0);
    return 0;
}

// ---- connection and login

void CTabletopDlg::ConnectServer() {
    CTabletopApp& app = theApp();
    ++connectAttempts;
    if (connectAttempts == 1)
        app.Logf(true, "尝试连接服务器次数:第%d次, ip=%s, port=%d", connectAttempts, app.args.serverAddress.c_str(),
                 app.args.port);
    else
        app.Logf(true, "尝试连接服务器次数:第%d次", connectAttempts);
    // The attempt counter rises before each try and is reset on success of the login, a lost
    // connection, or the failure box.
    app.socket->Connect(app.args.serverAddress.c_str(), static_cast<std::uint16_t>(app.args.port), 3);
}

LRESULT CTabletopDlg::OnGameConnect(WPARAM, LPARAM result) {
    CTabletopApp& app = theApp();
    app.Logf(true, " -------连接状态:%d ---------", static_cast<int>(result));
    // On success, login state is reset and a token request is sent first; with heartbeats on, the
    // heartbeat timer fires every 5 s.
    if (result == 0) {
        loginAnswered = false;
        loginAttempts = 0;
        speedProbed = false;
        answeredPlan = -1;
        protocol::CMD_TokenReq req;
        app.send_game_cmd(req);
        if (app.install.heartbeat == 1) SetTimer(kHeartbeatTimer, 5000);
        return 0;
    }
    if (loginAnswered) return 0;
    // With requestconnect 0, a reconnect is treated like a start-up attempt, so the attempt limit
    // applies.
    if (app.install.requestconnect == 0) reconnecting = false;
    if (connectAttempts > 5 && !reconnecting) {
        KillTimer(kConnectTimer);
        connectAttempts = loginAttempts = 0;
        wchar_t text[128];
        // The resource string is used as the format for the failure code.
        swprintf(text, 128, LoadStr(IDS_CONNECT_FAILED).c_str(), static_cast<int>(result));
        ShowFatalBox(text);
        return 0;
    }
    // At start-up six attempts in all; a lost connection is retried without limit.
    SetTimer(kConnectTimer, kRetryMs);
    return 0;
}

LRESULT CTabletopDlg::OnGameDisconnect(WPARAM, LPARAM report) {
    CTabletopApp& app = theApp();
    // Report 0 is ignored entirely.
    if (report == 0) return 0;
    auto* event = new CMD_MsgStr;
    event->text = u"您已经断开连接!";
    HandToPlugin(event);
    app.disconnected = true;
    panel_.StopTimer(502);
    panel_.StopTimer(501);
    app.runType = 0;
    loginAnswered = false;
    connectAttempts = loginAttempts = 0;
    reconnecting = reconnect = false;
    KillTimer(kLoginTimer);
    SystemLine(L" ");
    if (app.awardReceived) {
        SystemLine(L"您已经结束比赛，谢谢参与！");
    } else if (app.matchMode != 0 || app.healthByView[0] >= panel_.elimination) {
        SystemLine(L"您已经断开连接!");
        if (app.install.requestconnect == 1) SetTimer(kReconnectTimer, kReconnectMs);
        if (app.install.heartbeat == 0) {
            app.Log(" 断开连接 setting.ini配置文件里设置不发送心跳 ");
            return 0;
        }
    }
    app.Logf(false,
             " 玩家已断开连接____ 是否接收到奖状:%d,比赛类型(0-自由赛 非0-锦标赛):%d, 玩家血量:%lld, 出局血量:%d, "
             "是否请求不断连接服务器:%d  【%s %d】",
             app.awardReceived, app.matchMode, static_cast<long long>(app.healthByView[0]), panel_.elimination,
             app.install.requestconnect, TABLETOP_HERE);
    return 0;
}

LRESULT CTabletopDlg::OnGamePacket(WPARAM, LPARAM lParam) {
    // The reader is released once dispatch has routed it to this dialog's handlers.
    auto* reader = reinterpret_cast<wirepack::IMsgReader*>(lParam);
    if (!reader) return 0;
    on_pro_dispatch(reader, *this);
    reader->Release();
    return 0;
}

void CTabletopDlg::OnTimerTick(UINT_PTR id) {
    CTabletopApp& app = theApp();
    switch (id) {
    case kHeartbeatTimer:
        if (app.install.heartbeat == 1) app.send_game_cmd(protocol::CMD_HeartBeat{});
        break;
    case kConnectTimer:
        // Connect and reconnect timers are one-shot: they are killed before acting, and only if no
        // login answer has come.
        KillTimer(kConnectTimer);
        if (!loginAnswered) ConnectServer();
        break;
    case kPollTimer: {
        app.Log("定时器:轮询人满开赛的数据信息, 每2秒一次");
        protocol::CMDMS_MatchInfoReq req;
        app.send_game_cmd(req);
        break;
    }
    case kReconnectTimer:
        KillTimer(kReconnectTimer);
        if (!loginAnswered) {
            // Marks the attempt as a reconnect so OnGameConnect keeps retrying past the start-up
            // limit.
            reconnecting = reconnect = true;
            ConnectServer();
            SystemLine(L"正在连接服务器...");
        }
        break;
    case kLoginTimer:
        // Once per connection: the timer only waits for the plug-in.
        if (app.pluginReady) {
            KillTimer(kLoginTimer);
            SendLogin();
        }
        break;
    }
}

void CTabletopDlg::SendLogin() {
    CTabletopApp& app = theApp();
    app.Logf(true, "登录连接网络类型:%d", app.args.netType);
    protocol::CMD_LoginReq req;
    req.nLoginType = protocol::CMD_LoginReq::kAccount;
    req.nUserId = app.args.myID;
    // The password is deciphered only for this call and sent as a proof bound to the token
    // received from the server.
    req.strPassword = crypto::MakePasswordProof(app.DecipherPassword(), static_cast<std::uint32_t>(app.loginToken));
    // The MAC is that of the socket's local address.
    const std::wstring mac = cltsock::GetMacByIp(cltsock::LocalAddress(clt_sock_handle(app.socket->handle())));
    req.strMac.assign(mac.begin(), mac.end());
    req.nToken = app.loginToken;
    req.nSourceId = app.platform.platIdx;
    const std::wstring version = app.BuildVersionText();
    req.strVersion.assign(version.begin(), version.end());
    req.nClientVersion = protocol::CMD_LoginReq::kClientVersion;
    req.nNetLine = app.args.netType != 0 ? 2 : 1;
    req.nPlatform = 1;
    app.send_game_cmd(req);
    ++loginAttempts;
    app.Logf(true, " -------尝试登录次数:%d ---------参数:myId=%u, token=%u", loginAttempts,
             static_cast<unsigned>(app.args.myID), static_cast<unsigned>(app.loginToken));
}

// Signs up for args.matchId under the current planId, paying with the launch fee type and count.
void CTabletopDlg::SendSignUp() {
    CTabletopApp& app = theApp();
    protocol::CMD_SignUpReq req;
    req.nWho = app.args.myID;
    req.nMatchId = app.args.matchId;
    req.nPlanId = app.planId;
    req.nFeeType = app.args.feeType;
    req.nFeeCount = app.args.feeCount;
    app.send_game_cmd(req);
}

void CTabletopDlg::SendMatchAction(std::int32_t action, std::int64_t watched) {
    protocol::CMD_MatchActionReq req;
    req.nAction = action;
    req.nMatchId = theApp().args.matchId;
    req.nWatchedId = watched;
    theApp().send_game_cmd(req);
}

// The same request as a sign-up, with nOper 1 and no fee fields.
void CTabletopDlg::SendWithdraw() {
    CTabletopApp& app = theApp();
    protocol::CMD_SignUpReq req;
    req.nWho = app.args.myID;
    req.nMatchId = app.args.matchId;
    req.nOper = 1;
    req.nPlanId = app.planId;
    app.send_game_cmd(req);
    app.Logf(false, "发送退赛报文 nPlanId=%lld, nMatchId=%lld, nWho=%lld", static_cast<long long>(app.planId),
             static_cast<long long>(app.args.matchId), static_cast<long long>(app.args.myID));
}

void CTabletopDlg::SendLogout() {
    protocol::CMD_Logout_Req req;
    req.nUserId = theApp().args.myID;
    theApp().send_game_cmd(req);
}

}  // namespace tabletop
