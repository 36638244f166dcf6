// The lobby's main window: its layout and skin, the connections to the
// lobby server (speed test, connect with retries, token, login, heartbeat,
// logout), the dispatcher of every server message, the session timers and
// closing through the close dialog. Children: the login window, the
// self-information panel, the clock, the information window and the
// play-time tip. The games, match and companion views of the lobby join
// through CreateViewPanes and the handlers marked as theirs.
//
// UI thread only; the socket threads reach it by posted messages.
#pragma once

#include "afx/afx.h"
#include "games_dlg.h"
#include "lobby_match_host.h"
#include "lobby_wish_host.h"
#include "lobby_salary.h"
#include "lobby/session.h"
#include "logindlg.h"
#include "process_starter.h"
#include "rightframe.h"
#include "selfinfo.h"
#include "small_dialogs.h"
#include "timedlg.h"

#include <cstdint>
#include <memory>
#include <string>

namespace protocol {
struct CMD_TokenRsp;
struct CMD_Login_Rsp;
struct CMD_SpeedRsp;
struct CMD_PlayerInfoRsp;
struct CMD_OSSTokenRsp;
struct CMD_TextMessage;
struct CMD_SysBroadcast;
}  // namespace protocol

class CLobbyDlg : public afx::CDialog {
    friend class LobbyWishHost;  // asks for web tokens

public:
    // Window timers.
    static constexpr UINT_PTR kHeartbeatTimer = 1;
    static constexpr UINT_PTR kPlayTimeTimer = 2;
    static constexpr UINT_PTR kSpeedTimer = 3;
    static constexpr UINT_PTR kRetryTimer = 4;
    static constexpr UINT_PTR kMatchListTimer = 5;
    static constexpr UINT_PTR kMatchStatusTimer = 6;
    static constexpr UINT_PTR kReplyTimer = 8;  // token and login replies
    static constexpr UINT kHeartbeatMs = 10000;
    static constexpr UINT kReplyWaitMs = 10000;

    CLobbyDlg();
    ~CLobbyDlg() override;

    void StartSpeedTest();
    void ShowLoginWindow();
    void ResetSession();
    void ShowInfoText(const std::wstring& text);
    void HideInfoText();
    void ShowIndulgeTip();
    // Takes each message only from the connection that may send it.
    void DispatchServerMessage(wirepack::IMsgReader* reader, lobby::Connection from);

    CLoginDlg& Login() { return login_; }
    CSelfInfoFrame& SelfInfo() { return selfInfo_; }
    CTimeDlg& Clock() { return clock_; }
    CGamesDlg& Games() { return games_; }
    LobbyWishHost& Wish() { return wish_; }
    // A logout the lobby makes: the logout request, the session's timers
    // stopped, the connection closed without a lost-connection report.
    void LogOut();
    // A guest asks for an account: log out, end the session, then the registration page.
    void LogOutGuest();
    CRightFrame& Right() { return right_; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool PreTranslateMessage(MSG& msg) override;
    const afx::MessageMapBase& GetMessageMap() const override { return messageMap; }
    static const afx::MessageMap<CLobbyDlg> messageMap;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}  // Enter: nothing
    // Ends the program; called only by closing (Esc and Enter do nothing).
    void OnCancel() override;

private:
    // Window and session
    void SkinMainWindow();
    void CreateViewPanes();
    void LayoutMainWindow(int width, int height);
    // The guest text and the login and register buttons of a logged-out window.
    void ShowGuestControls(bool show);
    LRESULT OnSize(WPARAM, LPARAM);
    LRESULT OnMove(WPARAM, LPARAM);
    LRESULT OnPaint(WPARAM, LPARAM);
    LRESULT OnQueryDragIcon(WPARAM, LPARAM);
    LRESULT OnClose(WPARAM, LPARAM);
    LRESULT OnNcDestroy(WPARAM, LPARAM);
    void OnTimer(UINT_PTR id);
    void OnPlayTimeTick();

    // Connections
    void ConnectSpeedLine(int line);
    void SendSpeedReq();
    void RunSpeedStep(lobby::SpeedTest::Step step);
    void StartUpdateCheck();
    void ConnectLobby();
    void SendTokenReq();
    void SendLoginReq();
    void SendLogoutReq();
    void FailLogin(int result);
    LRESULT OnLobbyConnect(WPARAM, LPARAM);
    LRESULT OnLobbyDisconnect(WPARAM, LPARAM);
    LRESULT OnLobbyPacket(WPARAM, LPARAM);
    LRESULT OnWealthSockConnect(WPARAM, LPARAM);
    LRESULT OnMatchSockConnect(WPARAM, LPARAM);
    LRESULT OnStartLogin(WPARAM, LPARAM);
    bool MatchRequest(UINT message, WPARAM wParam, LPARAM lParam);

    // Handlers of server messages
    void OnTokenRsp(const protocol::CMD_TokenRsp& m);
    void LoginReplyArrived();
    void OnLoginRsp(const protocol::CMD_Login_Rsp& m);
    void OnSpeedRsp(const protocol::CMD_SpeedRsp& m);
    void OnPlayerInfoRsp(const protocol::CMD_PlayerInfoRsp& m);
    void OnTaskFinished(wirepack::IMsgReader* reader);

    // Requests of the views and the companions (their own work joins here)
    LRESULT OnWebCommand(WPARAM, LPARAM);
    LRESULT OnSalary(WPARAM, LPARAM);
    LRESULT OnGuideFinished(WPARAM, LPARAM);
    LRESULT OnCopyData(HWND sender, const COPYDATASTRUCT& data);
    LRESULT OnWishShowAward(WPARAM, LPARAM);
    void OnNavigate(UINT id);
    void OnEscape(UINT);
    void OnLoginButton(UINT);

    // Web pages, account actions and notices (lobbydlg_web.cpp)
    void CreateRightFrame();
    LRESULT OnOpenWebLink(WPARAM kind, LPARAM);
    LRESULT OnShowWebLogin(WPARAM, LPARAM);
    LRESULT OnPartnerLogin(WPARAM, LPARAM);
    LRESULT OnRecharge(WPARAM, LPARAM);
    LRESULT OnGuestLimit(WPARAM, LPARAM);
    void ShowGuestLimit();
    void AskForLogin();
    void OpenPageDialog(int pageKind, const std::wstring& url);
    void SendOssTokenReq(int kind);
    bool DispatchWebMessage(wirepack::IMsgReader* reader);
    void OnOssTokenRsp(const protocol::CMD_OSSTokenRsp& m);
    void OnTextMessage(const protocol::CMD_TextMessage& m);
    void OnSysBroadcast(const protocol::CMD_SysBroadcast& m);
    void AppendWelcome();

    lobby::SpeedTest speed_;
    bool speedTimerArmed_ = false;
    lobby::ConnectAttempts attempts_;
    std::wstring connectionMac_;  // of the adapter that holds the lobby connection
    bool layoutReady_ = false;
    int playSeconds_ = 0;
    HICON icon_ = nullptr;
    CLoginDlg login_;
    CSelfInfoFrame selfInfo_;
    LobbySalary salary_{*this};
    CTimeDlg clock_;
    CDlgInfo info_;
    CIndulgeTipDlg indulge_;
    CGamesDlg games_;
    CRightFrame right_;
    WinProcessStarter starter_;
    LobbyMatchHost matchHost_{*this};
    LobbyWishHost wish_{*this};
    std::unique_ptr<matchdata::MatchLobby> matches_;
};
