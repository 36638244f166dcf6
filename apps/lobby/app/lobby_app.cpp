/*
 * Starts and stops the lobby process and holds the helpers the rest of the lobby calls into.
 * InitInstance reads the command line, custom.ini, platform.ini and lobby.cfg, and runs the
 * updater steps. It then takes a per-portal mutex, so only one lobby runs per portal, before it
 * opens the log, skin, three sockets and main dialog. ExitInstance tears these down, main dialog
 * and sockets before the skin and the log. The folder functions build their paths under the local
 * app data folder and create the folders. Per-user settings go through setting.ini in the
 * signed-in user's profile folder.
 */
#include "lobby_app.h"

#include "dskin.h"
#include "flicker_btn.h"
#include "lobby/cipher_config.h"
#include "lobby/startup.h"
#include "lobby_sockets.h"
#include "lobbydlg.h"
#include "machine_report.h"
#include "res/resource.h"
#include "system.h"
#include "text/ansi.h"
#include "tipsdlg.h"
#include "update_check.h"
#include "win_profile.h"
#include "wishlink/wish_window.h"
#include "zorvclt.h"

#include <commctrl.h>
#include <gdiplus.h>
#include <shlobj.h>

#include <cstdlib>

namespace {

// The code ExitInstance sends to the wish program, with four zeroed words.
constexpr std::uint32_t kWishLobbyExit = 4;

// Turns command-line switches into the app's restart and renewNow flags; plain arguments are
// ignored.
class CMyCommandLineInfo : public afx::CCommandLineInfo {
public:
    explicit CMyCommandLineInfo(CLobbyApp& app) : app_(app) {}
    void ParseParam(const wchar_t* param, bool isSwitch, bool) override {
        if (!isSwitch) return;
        switch (lobby::ParseLobbySwitch(U(param))) {
        case lobby::LobbySwitch::Restart: app_.restart = true; break;
        case lobby::LobbySwitch::RenewNow: app_.renewNow = true; break;
        case lobby::LobbySwitch::None: break;
        }
    }

private:
    CLobbyApp& app_;
};

// All three files sit in or under the executable's folder.
WinProfile CustomIni() { return WinProfile(GetModuleDir() + L"\\custom.ini"); }
WinProfile PlatformIni() { return WinProfile(GetModuleDir() + L"\\platform.ini"); }
WinProfile LobbyCfgFile() { return WinProfile(GetModuleDir() + L"\\LobbyDate\\lobby.cfg"); }

// Empty without a signed-in user (user id 0 or below) or without the app data folder; each
// setting.ini helper below then does nothing.
std::wstring SettingIni() {
    const std::wstring dir = GetUserProfileDir(App().session.userId);
    return dir.empty() ? std::wstring() : dir + L"\\setting.ini";
}

}  // namespace

CLobbyApp::CLobbyApp() {
    // One manager per connection: InitInstance hands managers[0], [1] and [2] to the lobby, wealth
    // and match sockets.
    for (pa_mgr& m : managers) m = pa_create_mgr();
}

CLobbyApp::~CLobbyApp() = default;

CLobbyApp& App() { return *static_cast<CLobbyApp*>(afx::App()); }

void CLobbyApp::ReadCustomIni() { installerName = lobby::ReadCustomIni(CustomIni()); }

void CLobbyApp::ReadLobbyCfg() {
    lobby::ReadLobbyCfg(LobbyCfgFile(), platforms, sourceId, cfg, [](const std::string& line) {
        // The first reading runs before the log exists: the line is then dropped.
        // It is in the ANSI code page already, as the log.
        if (App().log) log_write(App().log, line.c_str(), 2, LOG_STAMP);
    });
}

void CLobbyApp::WritePlatIdx() { PlatformIni().Write(u"platform", u"PlatIdx", lobby::IntToText(sourceId)); }

std::wstring CLobbyApp::Title() const {
    // The same text is what a second copy searches for to find this window.
    return cfg.mainFrameName.empty() ? LoadText(IDS_TITLE) : W(cfg.mainFrameName);
}

bool CLobbyApp::InitInstance() {
    ::LoadLibraryW(L"riched20.dll");
    InstallCrashDumpFilter();
    INITCOMMONCONTROLSEX controls{sizeof controls, 0xFF};
    ::InitCommonControlsEx(&controls);
    Gdiplus::GdiplusStartupInput gdiplus;
    Gdiplus::GdiplusStartup(&gdiplusToken, &gdiplus, nullptr);

    CMyCommandLineInfo commandLine(*this);
    // Parsed first, because restart and renewNow decide the updater steps below.
    ParseCommandLine(commandLine);

    ReadCustomIni();
    // sourceId is derived from the installer name and passed to ReadPlatformIni, so custom.ini
    // must be read before platform.ini.
    sourceId = lobby::SourceIdFrom(installerName);
    lobby::ReadPlatformIni(PlatformIni(), sourceId, platforms);
    ReadLobbyCfg();

    if (restart) WaitForParentExit();
    // A failed elevated renewer run ends start-up, since InitInstance then returns false.
    if (renewNow && !RunRenewerElevated(GetModuleDir(), GetUpdateDir(L"Lobby"))) return false;
    // After the updater steps, leftover files are removed and lobby.cfg is read again before its
    // values are used.
    if (restart || renewNow) {
        DeleteLeftoverFiles(GetModuleDir());
        ReadLobbyCfg();
    }

    const std::wstring title = Title();
    // The name carries cfg.portalId, so lobbies of different portals can run side by side while a
    // second copy for the same portal stops; "Global\\" makes the name visible across sessions.
    const std::wstring mutexName = L"Global\\QNGame" + std::to_wstring(cfg.portalId);
    HANDLE mutex = ::CreateMutexW(nullptr, FALSE, mutexName.c_str());
    // When another copy already holds the mutex, its dialog, found by the "#32770" dialog class
    // and the title, is brought to the front and this copy quits before opening the log.
    if (!mutex || ::GetLastError() == ERROR_ALREADY_EXISTS) {
        if (mutex) ::CloseHandle(mutex);
        if (HWND first = ::FindWindowW(L"#32770", title.c_str())) BringToFront(first);
        return false;
    }
    ::WaitForSingleObject(mutex, INFINITE);
    instanceMutex = mutex;

    // The log opens only after the mutex check, so a second copy never touches playvane.log;
    // LogLine calls made before this point are dropped.
    log = log_create();
    const std::string logPath = text::to_ansi(U(GetModuleDir() + L"\\playvane.log"));
    logDevice = log_create_dev_file(logPath.c_str(), 127);
    log_bind_dev(log, logDevice);
    init_zorvclt(log);
    log_start(log);
    crypto::SetProcessCipherSettings(
        lobby::ReadCipherSettings(LobbyCfgFile(), [](const std::string& line) { LogLine(line); }));
    InitUpdateClient();
    dsLoadSkin((GetModuleDir() + L"\\resource\\skin").c_str(), 0);
    std::srand(::GetTickCount() % 1000);
    linkCursor = LobbyLinkCursor();

    lobbySocket = std::make_unique<lobby_socket>(managers[0]);
    wealthSocket = std::make_unique<custom_socket>(managers[1], lobby::Connection::Wealth);
    matchSocket = std::make_unique<custom_socket>(managers[2], lobby::Connection::Match);

    mainDlg = std::make_unique<CLobbyDlg>();
    // A main dialog that fails to create ends start-up.
    if (!mainDlg->Create(nullptr)) return false;
    mainDlg->SetText(title);
    afx::SetMainWnd(mainDlg.get());
    LogLine("大厅启动");
    mainDlg->StartSpeedTest();
    StartMachineProbes();
    return true;
}

int CLobbyApp::ExitInstance() {
    if (wishWindow) {
        const std::uint32_t args[4] = {};
        // Sent only when the wish window is known; the sender handle is null if the main dialog is
        // already gone.
        SendToWishProgram(kWishLobbyExit, args, sizeof args, mainDlg && mainDlg->IsWindow() ? mainDlg->Handle() : nullptr);
    }
    if (gdiplusToken) {
        Gdiplus::GdiplusShutdown(gdiplusToken);
        gdiplusToken = 0;
    }
    // Connected sockets are closed before they are destroyed, and all sockets go before the main
    // dialog.
    for (lobby_connection* s : {static_cast<lobby_connection*>(lobbySocket.get()),
                                static_cast<lobby_connection*>(wealthSocket.get()),
                                static_cast<lobby_connection*>(matchSocket.get())})
        if (s && s->connected()) s->close_by_lobby(true);
    lobbySocket.reset();
    wealthSocket.reset();
    matchSocket.reset();
    mainDlg.reset();
    // The skin is unloaded only after the main dialog is destroyed.
    dsExitSkin();
    UninitUpdateClient();
    uninit_zorvclt();
    if (log) {
        // The exit line is written before log_release; the file device is released only after the
        // log bound to it.
        LogLine("大厅退出");
        log_release(log);
        log = nullptr;
    }
    if (logDevice) {
        logDevice->Release();
        logDevice = nullptr;
    }
    return CWinApp::ExitInstance();
}

// ---- folders ------------------------------------------------------------------

std::wstring GetAppDataDir() {
    // Cached only when MakeFolders succeeds, so a failed call is tried again next time; an empty
    // result means the folder is unavailable.
    static std::wstring dir;
    if (!dir.empty()) return dir;
    wchar_t base[MAX_PATH] = {};
    if (FAILED(::SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, base))) return {};
    const std::wstring d = std::wstring(base) + L"\\QNTech\\QNGame";
    if (MakeFolders(d)) dir = d;
    return dir;
}

std::wstring GetPlatformDataDir() {
    static std::wstring dir;
    if (dir.empty()) {
        const std::wstring base = GetAppDataDir();
        if (!base.empty()) {
            // The portal id of the first successful call is kept for the rest of the process;
            // portal 7 gives <app data>\\7.
            dir = base + L"\\" + std::to_wstring(App().cfg.portalId);
            MakeFolders(dir);
        }
    }
    return dir;
}

std::wstring GetCacheDir() {
    static std::wstring dir;
    if (dir.empty()) {
        const std::wstring base = GetPlatformDataDir();
        if (!base.empty()) {
            dir = base + L"\\Cache";
            MakeFolders(dir);
        }
    }
    return dir;
}

std::wstring GetUpdateDir(const std::wstring& name) {
    const std::wstring cache = GetCacheDir();
    if (cache.empty()) return {};
    // Not cached: formed and created on each call; "Lobby" gives <cache>\\Update\\Lobby.
    const std::wstring dir = cache + L"\\Update\\" + name;
    MakeFolders(dir);
    return dir;
}

std::wstring GetUserProfileDir(std::int64_t userId) {
    if (userId <= 0) return {};
    const std::wstring base = GetAppDataDir();
    if (base.empty()) return {};
    const std::wstring dir = base + L"\\Profile\\" + std::to_wstring(userId);
    MakeFolders(dir);
    return dir;
}

void ReadLastGameId() {
    const std::wstring ini = SettingIni();
    // lastGameId is left unchanged without a signed-in user, and set to 0 when the key is missing.
    if (!ini.empty()) App().lastGameId = WinProfile(ini).Int(u"Game", u"LastGameId", 0);
}

void SaveLastGameId() {
    const std::wstring ini = SettingIni();
    // A game id of 0 or below is never written, so the id saved last is kept.
    if (!ini.empty() && App().lastGameId > 0) WinProfile(ini).Write(u"Game", u"LastGameId", lobby::IntToText(App().lastGameId));
}

bool IsGuideShown() {
    const std::wstring ini = SettingIni();
    // Any non-zero value counts as shown.
    return !ini.empty() && WinProfile(ini).Int(u"Lobby", u"Yindao", 0) != 0;
}

void SetGuideShown() {
    const std::wstring ini = SettingIni();
    if (!ini.empty()) WinProfile(ini).Write(u"Lobby", u"Yindao", u"1");
}

// ---- texts, log, tips ------------------------------------------------------------

std::wstring LoadText(UINT id) { return afx::LoadStr(id); }

// The lines are UTF-8 here; the log holds the ANSI code page.
void LogLine(const std::string& line) {
    // Converted from UTF-8 to UTF-16 and then to the ANSI code page; dropped while no log exists.
    if (App().log) log_write(App().log, text::to_ansi(text::from_utf8(line)).c_str(), 2, LOG_STAMP);
}

void LogLine(const std::wstring& line) { LogLine(text::to_utf8(U(line))); }

void ShowTipsText(const std::wstring& text, int countdown) {
    // Modal over the main window; returns when the box closes.
    CTipsDlg tips(afx::MainWindow());
    tips.mode = 0;
    tips.countdown = countdown;
    tips.SetLine2(text);
    tips.DoModal();
}

void ShowTipsMessage(const std::wstring& text) { ShowTipsText(text, 0); }
void ShowTipsString(UINT id) { ShowTipsMessage(LoadText(id)); }
void ShowTipsTextId(UINT id) { ShowTipsText(LoadText(id), 0); }

void ServerBoxQueue::Show(std::function<int()> box, std::function<void(int)> then) {
    waiting_.push_back({std::move(box), std::move(then)});
    if (showing_) return;  // the shown box's loop below takes it next
    showing_ = true;
    // Example: box A shows, a server message during its modal loop calls Show with B, which is
    // queued and returns at once; when A closes, A's then runs and this loop shows B.
    while (!waiting_.empty()) {
        // Once the main window is gone, the remaining boxes are dropped without being shown and
        // without calling then.
        if (!::IsWindow(afx::MainWindow())) {
            waiting_.clear();
            break;
        }
        Box next = std::move(waiting_.front());
        waiting_.pop_front();
        const int result = next.show();
        // then is skipped when the main window closed while the box was showing.
        if (next.then && ::IsWindow(afx::MainWindow())) next.then(result);
    }
    showing_ = false;
}

void ShowServerTip(const std::wstring& text) {
    App().serverBoxes.Show([text] {
        ShowTipsMessage(text);
        // Always IDOK, and no then is given.
        return IDOK;
    });
}

// A null data pointer sends a zero-length record, whatever size says.
void SendToWishProgram(std::uint32_t code, const void* data, std::uint32_t size, HWND from) {
    // With a time-out: a hung wish program cannot block the lobby.
    SendWishRecord(App().wishWindow, from, code, {static_cast<const std::uint8_t*>(data), data ? size : 0});
}

void RemoveNoSkinProp(HWND& window) {
    // The handle is cleared even when it was already null.
    if (window) ::RemovePropW(window, DS_NO_SKIN_PROP);
    window = nullptr;
}
