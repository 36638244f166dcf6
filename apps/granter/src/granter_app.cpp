// Granter.exe: the wish and award-centre program beside the lobby.
#include "granter.h"

#include "../res/resource.h"
#include "dskin.h"
#include "granter_log.h"
#include "link_logic.h"
#include "lobby/cipher_config.h"
#include "main_dlg.h"
#include "system_paths.h"
#include "text/ansi.h"
#include "tipsdlg.h"
#include "wishlink/launch_marker.h"
#include "wishlink/wish_window.h"

#include <commctrl.h>
#include <objbase.h>
#include <objidl.h>
#include <gdiplus.h>


#include <algorithm>
#include <cstdlib>
#include <ctime>

namespace {

// The command line: only the last argument decides, and it must be the marker.
class CMyCommandLineInfo : public afx::CCommandLineInfo {
public:
    // Starting true refuses a command line with no arguments; each argument overwrites the flag,
    // so only the last one decides: "/x MARKER" passes, "MARKER /x" fails.
    bool error = true;
    void ParseParam(const wchar_t* param, bool isSwitch, bool isLast) override {
        CCommandLineInfo::ParseParam(param, isSwitch, isLast);
        error = std::wcscmp(param, WISH_LAUNCH_MARKER) != 0;
    }
};

// The lobby's tip box with the wish program's bold first line.
class CWishTipsDlg : public CTipsDlg {
public:
    bool boldLine1 = false;

protected:
    BOOL OnInitDialog() override {
        CTipsDlg::OnInitDialog();
        // Applied only after CTipsDlg::OnInitDialog has run, so this skin replaces whatever the
        // base setup gave the first line.
        if (boldLine1) dsSkinWindow(Item(IDC_TIPS_LINE1), 106, L"tipdlgboldcenterstatic", 0);
        return TRUE;
    }
};

std::wstring ReadText(const wchar_t* section, const wchar_t* key, const wchar_t* fallback, const std::wstring& file) {
    // The buffer holds 256 characters, so longer values come back truncated; a missing key or file
    // yields the fallback.
    wchar_t value[256] = {};
    ::GetPrivateProfileStringW(section, key, fallback, value, 256, file.c_str());
    return value;
}

}  // namespace

// The single application object; GrApp and WishSocket reach it, and WishSocket is usable only
// between the socket's creation in InitInstance and its reset in ExitInstance.
CGranterApp theApp;

CGranterApp& GrApp() { return theApp; }
wish_socket& WishSocket() { return *theApp.socket; }

// The packet manager lives as long as the application object and is released last in ExitInstance.
CGranterApp::CGranterApp() { packetMgr = pa_create_mgr(); }

bool CGranterApp::InitInstance() {
    INITCOMMONCONTROLSEX controls{sizeof(controls), 0xFF};
    ::InitCommonControlsEx(&controls);
    folder = GetModuleDir();
    Gdiplus::GdiplusStartupInput gdiplusInput;
    // A failed start leaves the token at 0, so ExitInstance skips the GDI+ shutdown.
    if (Gdiplus::GdiplusStartup(&gdiplusToken, &gdiplusInput, nullptr) != Gdiplus::Ok) gdiplusToken = 0;
    // skinLoaded records success so that dsExitSkin is called only when a skin was loaded.
    skinLoaded = dsLoadSkin((folder + L"\\resource\\skin").c_str(), 0) != 0;

    log = log_create();
    const std::string logPath = text::to_ansi(ToU16(folder + L"\\Granter.log"));
    logDevice = log_create_dev_file(logPath.c_str(), 127);
    // Without a log device, the log is created and started but writes go nowhere.
    if (logDevice) log_bind_dev(log, logDevice);
    init_zorvclt(log);
    log_start(log);
    SetGranterLog(log);
    lobby::LoadCipherSettings(folder + L"\\LobbyDate\\lobby.cfg", GranterLog);

    CMyCommandLineInfo cmd;
    ParseCommandLine(cmd);
    // The log is set up before this check so that the refusal is recorded; returning false ends
    // the program before any window or socket exists.
    if (cmd.error) {
        GranterLog("started without the launch marker");
        ShowTipsMessage(L"命令行参数错误");
        return false;
    }

    const std::wstring ini = WishIniPath();
    exchangeRecordUrl = ReadText(L"server", L"ExchangeRecordURL", L"", ini);
    urlJump = NormalizeUrlJump(ReadText(L"Lobby", L"UrlJump", L"about:blank", folder + L"\\LobbyDate\\lobby.cfg"));
    // The tick count is reduced modulo 1000, so only 1000 different seeds are possible.
    std::srand(unsigned(::GetTickCount() % 1000));
    pointerCursor = ::LoadCursorW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDC_POINTER));

    // The socket reads its server settings from wish.ini and needs the packet manager; it gets the
    // main dialog's window and UI only after Create succeeds.
    socket = std::make_unique<wish_socket>(packetMgr, ini);
    mainDlg = std::make_unique<CLobbyDlg>();
    if (!mainDlg->Create(nullptr)) return false;
    afx::SetMainWnd(mainDlg.get());
    mainDlg->SetText(kWishWindowTitle);
    // SW_SHOWNA shows the main window without taking activation from the lobby.
    mainDlg->ShowWindow(SW_SHOWNA);
    socket->set_window(mainDlg->m_hWnd);
    socket->set_ui(mainDlg.get());
    GranterLog("started; wish server " + text::to_utf8(ToU16(socket->host())) + ":" + std::to_string(socket->port()));
    return true;
}

int CGranterApp::ExitInstance() {
    // Teardown order: the main dialog goes first, then the skin, GDI+ and the socket; the log
    // stays alive until after the exit line is written, and the packet manager is released last.
    mainDlg.reset();  // said goodbye to the lobby as it closed
    if (skinLoaded) dsExitSkin();
    if (gdiplusToken) Gdiplus::GdiplusShutdown(gdiplusToken);
    socket.reset();
    GranterLog("exit state " + std::to_string(exitState));
    SetGranterLog(nullptr);
    uninit_zorvclt();
    log_release(log);
    if (logDevice) logDevice->Release();
    pa_release_mgr(packetMgr);
    return CWinApp::ExitInstance();
}

int ShowTipBox(int layout, const std::wstring& line1, const std::wstring& line2, const std::wstring& okCaption,
               bool boldLine1) {
    CWishTipsDlg tip;
    tip.mode = layout;
    tip.SetLine1(line1);
    tip.SetLine2(line2);
    tip.okCaption = okCaption;
    tip.boldLine1 = boldLine1;
    // The log shows the first line, or the second when the first is empty.
    GranterLog("tip: " + text::to_utf8(ToU16(line1.empty() ? line2 : line1)));
    return int(tip.DoModal());
}

void ShowTipsMessage(const std::wstring& text) { ShowTipBox(0, {}, text); }

bool SendToLobby(std::uint32_t code, const wishlink::Bytes& payload, UINT timeoutMs) {
    // Sending needs both the lobby's window and this program's main window as the sender; without
    // either the call returns false and sends nothing.
    HWND main = theApp.mainDlg ? theApp.mainDlg->m_hWnd : nullptr;
    if (!theApp.lobbyWindow || !main) return false;
    return SendWishRecord(theApp.lobbyWindow, main, code, payload, timeoutMs);
}

bool SendArgsToLobby(std::uint32_t code, std::uint32_t word0, UINT timeoutMs) {
    // The argument record carries four words: word0 first and the other three zero.
    return SendToLobby(code, wishlink::EncodeArgs({{word0, 0, 0, 0}}), timeoutMs);
}
