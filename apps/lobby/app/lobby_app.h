// The lobby's application object: start-up and shutdown in their order, and
// the state every part of the lobby shares (log, sockets, configuration,
// the session of the signed-in user). UI thread only.
#pragma once

#include "afx/afx.h"
#include "lobby/config.h"
#include "lobby/views.h"
#include "log.h"
#include "protocol/player_info.h"
#include "zorv_mem.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class lobby_socket;
class custom_socket;
class CLobbyDlg;

// The signed-in user's session.
struct LobbySession {
    int guest = 0;              // 1: guest login
    std::int64_t token = 0;     // server token, replaced after an account login
    std::int64_t userId = 0;
    // The password only as EncryptToHex gives it (for the table frame and
    // the wish program); the plain text is never kept after the login.
    std::wstring keptPassword;
    protocol::PlayerInfo player;
    bool loggedIn = false;
    int line = 0;               // the server line of the connection: 0 first, 1 second
    std::vector<lobby::WalletAmount> wallet;
    std::int32_t onlineSeconds = 0;
};

// The boxes that the server's messages cause, one at a time: a box asked for
// while one shows (its modal loop dispatches the next message) waits until
// that one has ended, then shows; `then` gets its result. Boxes still
// waiting when the main window is gone are dropped. UI thread only.
class ServerBoxQueue {
public:
    void Show(std::function<int()> box, std::function<void(int)> then = {});

private:
    struct Box {
        std::function<int()> show;
        std::function<void(int)> then;
    };
    std::deque<Box> waiting_;
    bool showing_ = false;
};

class CLobbyApp : public afx::CWinApp {
public:
    CLobbyApp();
    ~CLobbyApp() override;

    bool InitInstance() override;
    int ExitInstance() override;

    // Re-reads lobby.cfg (at start-up, after the updater, after a login).
    void ReadLobbyCfg();
    void ReadCustomIni();
    void WritePlatIdx();
    std::wstring Title() const;

    bool restart = false;
    bool renewNow = false;
    log_handle log = nullptr;
    pa_mgr managers[3] = {};
    std::unique_ptr<lobby_socket> lobbySocket;
    std::unique_ptr<custom_socket> wealthSocket;
    std::unique_ptr<custom_socket> matchSocket;
    LobbySession session;
    ULONG_PTR gdiplusToken = 0;
    HWND wishWindow = nullptr;
    lobby::LobbyCfg cfg;
    lobby::PlatformInfo platforms;
    HCURSOR linkCursor = nullptr;
    std::int32_t lastGameId = 0;
    std::int32_t webAddType = 0;
    std::int32_t lineChosen = 0;  // the speed test's choice
    std::int32_t sourceId = 1;
    std::u16string installerName;
    HANDLE instanceMutex = nullptr;
    log_device* logDevice = nullptr;
    std::unique_ptr<CLobbyDlg> mainDlg;
    ServerBoxQueue serverBoxes;
};

CLobbyApp& App();

// Folders under the local application data ("\QNTech\QNGame"); created
// when first formed, without a trailing "\".
std::wstring GetAppDataDir();
std::wstring GetPlatformDataDir();
std::wstring GetCacheDir();
std::wstring GetUpdateDir(const std::wstring& name);
// Empty for a user id of 0 or below.
std::wstring GetUserProfileDir(std::int64_t userId);

// Per-user setting.ini; nothing happens without a signed-in user.
void ReadLastGameId();
void SaveLastGameId();
bool IsGuideShown();
void SetGuideShown();

// A string-table text.
std::wstring LoadText(UINT id);
// One log line (UTF-8) at level 2; never pass a secret.
void LogLine(const std::string& text);
void LogLine(const std::wstring& text);

// The lobby's modal tip box shortcuts.
void ShowTipsMessage(const std::wstring& text);
void ShowTipsString(UINT id);
void ShowTipsText(const std::wstring& text, int countdown);
void ShowTipsTextId(UINT id);
// The tip box for a text a server message brings, through the server boxes' queue.
void ShowServerTip(const std::wstring& text);

// A WM_COPYDATA record to the wish program when its window is known.
void SendToWishProgram(std::uint32_t code, const void* data, std::uint32_t size, HWND from);

// Takes the skin kit's opt-out property off a window and clears the handle.
void RemoveNoSkinProp(HWND& window);
