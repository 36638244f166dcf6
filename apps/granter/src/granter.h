// The wish program's application object and the services every window
// uses: the connection, the lobby window, the tip box and the record sender.
#pragma once

#include "afx/afx.h"
#include "log.h"
#include "wish_socket.h"
#include "wishlink/link_records.h"
#include "wishlink/wish_window.h"
#include "zorv_mem.h"

#include <memory>
#include <string>

class CLobbyDlg;

// Why the program ends.
enum ExitState : int { kRunning = 0, kClosed = 1, kLobbyExit = 2, kLobbyGone = 3 };

class CGranterApp : public afx::CWinApp {
public:
    CGranterApp();
    bool InitInstance() override;
    int ExitInstance() override;

    std::unique_ptr<CLobbyDlg> mainDlg;
    std::unique_ptr<wish_socket> socket;
    pa_mgr packetMgr = 0;
    ULONG_PTR gdiplusToken = 0;
    HWND lobbyWindow = nullptr;
    HCURSOR pointerCursor = nullptr;  // cursor 155: clickable pictures and rows
    log_handle log = nullptr;
    log_device* logDevice = nullptr;
    int exitState = kRunning;
    std::wstring exchangeRecordUrl;
    std::wstring urlJump;
    std::wstring folder;  // the program's folder
    bool skinLoaded = false;

    std::wstring WishIniPath() const { return folder + L"\\LobbyDate\\wish.ini"; }
    std::wstring SkinPath(const wchar_t* relative) const { return folder + L"\\resource\\skin\\" + relative; }
};

CGranterApp& GrApp();
wish_socket& WishSocket();

// The program's tip box: layout 0 plain, 1 two lines, 2 question; returns IDOK or IDCANCEL.
int ShowTipBox(int layout, const std::wstring& line1, const std::wstring& line2, const std::wstring& okCaption = {},
               bool boldLine1 = false);
void ShowTipsMessage(const std::wstring& text);

// Sends one record to the lobby window (nothing without one).
bool SendToLobby(std::uint32_t code, const wishlink::Bytes& payload, UINT timeoutMs = kWishSendTimeoutMs);
bool SendArgsToLobby(std::uint32_t code, std::uint32_t word0 = 0, UINT timeoutMs = kWishSendTimeoutMs);
