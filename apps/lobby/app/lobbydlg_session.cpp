// The main window's side of the lobby server connection: speed test,
// connecting for a login, token and login, the login reply, the loss of the
// connection, and the dispatcher of every server message.
#include "lobbydlg.h"

#include "cltsock/adapter.h"
#include "crypto/login_cipher.h"
#include "htmlctrl.h"
#include "lobby/login_data.h"
#include "lobby/web_links.h"
#include "lobby_app.h"
#include "lobby_messages.h"
#include "lobby_sockets.h"
#include "machine_report.h"
#include "protocol/match_messages.h"
#include "protocol/notice_messages.h"
#include "protocol/salary_messages.h"
#include "protocol/session_messages.h"
#include "res/resource.h"
#include "system.h"
#include "tipsdlg.h"
#include "win_profile.h"

#include <cstdio>

namespace {

using Step = lobby::SpeedTest::Step;

// Callers use the app's lobby socket pointer directly, so the socket must exist before any of
// these handlers runs.
lobby_socket* LobbySocket() { return App().lobbySocket.get(); }

// The probe's stamp and the reading at the echo's arrival both come from this counter, so a round
// trip is measured on one clock.
std::uint64_t PerformanceCounter() {
    LARGE_INTEGER v;
    ::QueryPerformanceCounter(&v);
    return static_cast<std::uint64_t>(v.QuadPart);
}

// Ticks per second of the same counter, which turns a tick difference into milliseconds.
std::uint64_t PerformanceFrequency() {
    LARGE_INTEGER v;
    ::QueryPerformanceFrequency(&v);
    return static_cast<std::uint64_t>(v.QuadPart);
}

// vsnprintf cuts longer output to fit the 512-byte buffer and ends it with a null, so a log line
// keeps at most 511 bytes.
std::string Printf(const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}


// A false return means the reader's bytes did not decode as M; every caller then drops the
// message.
template <class M>
bool Read(M& message, wirepack::IMsgReader* reader) {
    return message.FromReader(reader);
}

}  // namespace

// ---- speed test -------------------------------------------------------------------

void CLobbyDlg::StartSpeedTest() { RunSpeedStep(speed_.Start()); }

void CLobbyDlg::ConnectSpeedLine(int line) {
    login_.EnableLoginControls(false);
    const std::string& host = line == 1 ? login_.server.first : login_.server.second;
    LobbySocket()->connect(host, login_.server.port, lobby::SpeedTest::kConnectTimeoutSeconds);
}

void CLobbyDlg::SendSpeedReq() {
    protocol::CMD_SpeedReq probe;
    // OnSpeedRsp reads the reply's nCounter as this stamp and subtracts it from the counter at
    // arrival.
    probe.nCounter = static_cast<std::int64_t>(PerformanceCounter());
    send_cmd(probe, LobbySocket());
    // Every probe has its time-out: a line that stops answering cannot
    // keep the login waiting.
    SetTimer(kSpeedTimer, lobby::SpeedTest::kProbeTimeoutMs);
    // The flag lets OnSpeedRsp kill the probe timer only while it is live.
    speedTimerArmed_ = true;
}

void CLobbyDlg::OnSpeedRsp(const protocol::CMD_SpeedRsp& m) {
    if (speedTimerArmed_) {
        KillTimer(kSpeedTimer);
        speedTimerArmed_ = false;
    }
    // Phase 0 means no test is running: a late echo is ignored, though its timer was still
    // cancelled above.
    const int phase = speed_.phase();
    if (phase == 0) return;
    const double ms = lobby::RoundTripMs(static_cast<std::uint64_t>(m.nCounter), PerformanceCounter(), PerformanceFrequency());
    // SpeedTest takes the sample and names the next step: another probe, the next line, the end,
    // or no line reachable.
    const Step step = speed_.OnAnswer(ms);
    // Phases count from 1 and line() from 0, so phase - 1 selects the line just measured; it is
    // read after OnAnswer, so its statistics already hold this sample.
    const lobby::SpeedSample& s = speed_.line(phase - 1);
    // A count of 0 logs a mean of 0 instead of dividing by zero.
    const int count = s.count;
    LogLine(Printf(phase == 1 ? " 电信测速 speed = %lf, 总延迟:%lf,均值:%lf,最小值:%lf,最大值:%lf, 测试次数:%d"
                              : " ---网通测速 speed = %lf, 总延迟:%lf,均值:%lf, 最小值:%lf,最大值:%lf, 测试次数:%d",
                   ms, s.sum, count ? s.sum / count : 0.0, s.minimum, s.maximum, count));
    RunSpeedStep(step);
}

// The test's start, every echo and every connect result during the test end here, so this switch
// is the only place steps become actions.
void CLobbyDlg::RunSpeedStep(Step step) {
    switch (step) {
    case Step::SendProbe:
        SendSpeedReq();
        break;
    case Step::ConnectLine1:
        ConnectSpeedLine(1);
        break;
    case Step::ConnectLine2:
        ConnectSpeedLine(2);
        break;
    case Step::Finished:
        StartUpdateCheck();
        break;
    // No line answered: the main window is shown if hidden, the login controls come back, and the
    // no-network tip appears only when the network check fails.
    case Step::Unreachable:
        if (!IsVisible()) Show(true);
        if (login_.IsVisible()) login_.EnableLoginControls(true);
        if (!IsNetworkAliveDelayed()) ShowTipsString(IDS_NO_NETWORK);
        break;
    case Step::None:
        break;
    }
}

void CLobbyDlg::StartUpdateCheck() {
    const lobby::SpeedSample& one = speed_.line(0);
    const lobby::SpeedSample& two = speed_.line(1);
    const int choice = speed_.choice();
    // A test that timed out keeps the line shown (the player may have picked one meanwhile).
    if (speed_.decided()) {
        LogLine(Printf(choice == 1 ? " ---选择网通线路 电信最小延迟=%lf, 网通最小延迟=%lf, 电信延迟均值(去除最大最小值)=%lf, 网通延迟均值(去除最大最小值)=%lf"
                                   : "选择电信线路 电信最小延迟=%lf, 网通最小延迟=%lf, 电信延迟均值(去除最大最小值)=%lf, 网通延迟均值(去除最大最小值)=%lf",
                       one.minimum, two.minimum, one.mean, two.mean));
        // CLoginDlg::OnOK compares the player's radio choice with this value when it logs the
        // line.
        App().lineChosen = choice;
        login_.SetLineChoice(choice);
    }
    // The test connection closes before the update check; the login later opens its own connection
    // in ConnectLobby.
    LobbySocket()->close_by_lobby(false);
    login_.StartUpdateCheck();
}

// ---- connecting for a login ---------------------------------------------------------

LRESULT CLobbyDlg::OnStartLogin(WPARAM, LPARAM) {
    App().ReadCustomIni();
    if (login_.IsVisible()) login_.EnableLoginControls(false);
    ShowInfoText(L"正在登陆.....");
    ConnectLobby();
    return 0;
}

void CLobbyDlg::ConnectLobby() {
    // Each try is numbered and logged, and a retry after a failed connect comes back here.
    const int attempt = attempts_.Begin();
    LogLine(Printf(" -------尝试连接服务器次数:第 %d 次", attempt));
    App().session.line = login_.line;
    const std::string& host = login_.line == 1 ? login_.server.second : login_.server.first;
    LobbySocket()->connect(host, login_.server.port, lobby::ConnectAttempts::kTimeoutSeconds);
}

LRESULT CLobbyDlg::OnLobbyConnect(WPARAM, LPARAM lParam) {
    const int result = static_cast<int>(lParam);
    // A speed test that is running owns every connect result; only with phase 0 does a result
    // belong to a login.
    if (speed_.phase() != 0) {
        RunSpeedStep(speed_.OnConnected(result));
        return 0;
    }
    if (result == 0) {
        attempts_.OnConnected();
        // The MAC is looked up from the local address of this socket, so it names the adapter that
        // carries the lobby connection; SendLoginReq sends it.
        connectionMac_ = cltsock::GetMacByIp(cltsock::LocalAddress(clt_sock_handle(LobbySocket()->handle())));
        // A guest logs in without the token, which only the account's password proof needs.
        if (App().session.guest == 1) {
            SendLoginReq();
        } else {
            SendTokenReq();
            ReportInstallGuid(connectionMac_);
        }
        return 0;
    }
    // While ConnectAttempts answers Retry a new try is scheduled after kRetryMs; otherwise the
    // login fails with this result code.
    if (attempts_.OnFailed() == lobby::ConnectAttempts::Failure::Retry) {
        SetTimer(kRetryTimer, lobby::ConnectAttempts::kRetryMs);
        return 0;
    }
    // Killing the retry timer here keeps a pending retry from opening a connection after the login
    // has been given up.
    KillTimer(kRetryTimer);
    FailLogin(result);
    return 0;
}

// The tip shows over an enabled main window, which is disabled again afterwards if the login
// window is up, the same rule OpenPageDialog and OnLobbyDisconnect keep.
void CLobbyDlg::FailLogin(int result) {
    KillTimer(kReplyTimer);
    HideInfoText();
    Enable(true);
    if (login_.IsVisible()) login_.EnableLoginControls(true);
    if (IsNetworkAliveDelayed())
        ShowTipsMessage(afx::Format(LoadText(IDS_CONNECT_FAILED).c_str(), result));
    else
        ShowTipsString(IDS_NO_NETWORK);
    if (login_.IsVisible()) Enable(false);
}

void CLobbyDlg::SendTokenReq() {
    // The token request and the login request share kReplyTimer; LoginReplyArrived, FailLogin and
    // OnLobbyDisconnect kill it.
    send_cmd(protocol::CMD_TokenReq{}, LobbySocket());
    SetTimer(kReplyTimer, kReplyWaitMs);
}

void CLobbyDlg::OnTokenRsp(const protocol::CMD_TokenRsp& m) {
    // The server token salts the password proof and goes back as nToken in the login request.
    App().session.token = static_cast<std::uint32_t>(m.nServerToken);
    SendLoginReq();
}

void CLobbyDlg::SendLoginReq() {
    CLobbyApp& app = App();
    protocol::CMD_LoginReq req;
    if (app.session.guest == 1) {
        req.nLoginType = protocol::CMD_LoginReq::kGuest;
    } else {
        // Fills loginAccount and loginPassword from the fields, or keeps the values a page sent.
        login_.TakeLoginValues();
        req.nLoginType = protocol::CMD_LoginReq::kAccount;
        req.strAccount = U(login_.loginAccount);
        // Only the first 255 characters count, the same limit the password edit has.
        const std::wstring password = login_.loginPassword.substr(0, 255);
        // The plain password is not sent: the proof combines it with the server token.
        req.strPassword = crypto::MakePasswordProof(U(password), static_cast<std::uint32_t>(app.session.token));
        req.nToken = static_cast<std::int32_t>(app.session.token);
    }
    req.strMac = U(connectionMac_);
    req.nSourceId = app.sourceId;
    req.nNetLine = app.session.line == 0 ? 1 : 2;
    req.nPlatform = login_.platformValue;
    send_cmd(req, LobbySocket());
    SetTimer(kReplyTimer, kReplyWaitMs);
}

void CLobbyDlg::SendLogoutReq() {
    protocol::CMD_Logout_Req req;
    req.nUserId = App().session.userId;
    send_cmd(req, LobbySocket());
}

// ---- the login reply -------------------------------------------------------------------

void CLobbyDlg::LoginReplyArrived() {
    // Runs for each login reply before it is decoded, undoing the waiting state: the reply timer,
    // the disabled main window and the info text.
    KillTimer(kReplyTimer);
    Enable(true);
    CenterWindow();  // on the screen: the main window has no owner
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
    HideInfoText();
    if (login_.IsVisible()) login_.EnableLoginControls(true);
}

void CLobbyDlg::OnLoginRsp(const protocol::CMD_Login_Rsp& m) {
    CLobbyApp& app = App();
    LobbySession& session = app.session;

    // serverBoxes.Show takes one function that shows the box and returns its result and one that
    // receives that result; on OK the jump address opens with the home address as gourl.
    if (m.nResult == lobby::kLoginVersionTooOld) {
        const HWND owner = m_hWnd;
        app.serverBoxes.Show(
            [owner] {
                CTipsDlg tips(owner);
                tips.mode = 2;
                tips.SetLine1(L"您的大厅版本过低，无法登陆，");
                tips.SetLine2(L"是否前往官网下载最新的客户端？");
                return static_cast<int>(tips.DoModal());
            },
            [](int result) {
                const CLobbyApp& a = App();
                if (result == IDOK)
                    OpenWebAddress(afx::Format(L"%s?flag=0&gourl=%s", W(a.cfg.urlJump).c_str(), W(a.cfg.urlHome).c_str()));
            });
        return;
    }
    // Any other result code is logged and shown through the text LoginResultStringId maps it to.
    if (m.nResult != lobby::kLoginOk) {
        LogLine(Printf("登录失败: %d", m.nResult));
        const std::wstring text = LoadText(lobby::LoginResultStringId(m.nResult));
        app.serverBoxes.Show(
            [text] {
                ShowTipsMessage(text);
                return IDOK;
            },
            [this](int) {
                // A close the lobby asks for: its disconnect is not a lost connection.
                LobbySocket()->close_by_lobby(true);
                // The fields keep what was typed (or what the page sent) for a retry.
                login_.ForgetLoginCopies();
            });
        return;
    }

    lobby::TakeUserRecord(session.player, m.info);
    session.userId = m.info.userId;

    // The address has the form urlCltLgn?uid=<user id>&source=<installer name>, for example
    // ...?uid=12345&source=setup.
    const std::wstring notice = afx::Format(L"%s?uid=%I64d&source=%s", W(app.cfg.urlCltLgn).c_str(),
                                            static_cast<long long>(session.userId), W(app.installerName).c_str());
    LogLine(notice);
    FetchPageText(notice);  // on a worker: its answer is not used, so nothing waits for it

    // The login window hides below: its controls change without painting first.
    const bool loginShown = login_.IsVisible();
    if (loginShown) login_.Send(WM_SETREDRAW, FALSE);
    // The guest's password comes from the server; it is kept enciphered in keptPassword, and
    // OnOssTokenRsp deciphers it for web pages.
    if (session.guest == 1) {
        session.keptPassword = W(lobby::EncipherPassword(m.info.guestPassword));
        if (!lobby::CipherCarries(m.info.guestPassword)) LogLine("the guest password is one the login cipher cannot carry");
    } else {
        // The session token from the reply replaces the token used for the proof.
        session.token = m.nSessionToken;
        session.keptPassword = W(lobby::EncipherPassword(U(login_.loginPassword)));
        // A partner login (account type other than 1 and 7, own source set, partner tab) only
        // refreshes the fields; other logins are remembered and written to userlist.ini.
        const bool partner = login_.accountType != 1 && login_.accountType != 7 && app.platforms.ownSource && login_.tab == 1;
        if (partner) {
            login_.UpdateData(false);
        } else {
            login_.RememberAccount();
            login_.SaveAccounts();
        }
        // Account type 1 takes the source from the installer name and keeps it only if it is 7: an
        // installer giving 5 ends as 1, one giving 7 stays 7.
        if (login_.accountType != 1) {
            app.sourceId = login_.accountType;
        } else {
            app.sourceId = lobby::SourceIdFrom(app.installerName);
            if (app.sourceId != 7) app.sourceId = 1;
        }
        app.ReadLobbyCfg();
        app.WritePlatIdx();
        login_.LoadAccounts(false);  // the plain password stays out of memory
    }

    // Runs after keptPassword was taken, so only the enciphered copy survives the login.
    login_.ClearPasswords();
    if (loginShown) login_.Send(WM_SETREDRAW, TRUE);
    login_.Show(false);
    selfInfo_.ShowUserInfo(session.player, GetSkinMainDir());
    selfInfo_.ShowWallet(session.wallet);
    selfInfo_.Show(true);
    ShowGuestControls(false);
    session.loggedIn = true;

    // The server's online seconds seed the play counter, the session and the clock shown in the
    // window.
    playSeconds_ = m.nOnlineSeconds;
    session.onlineSeconds = m.nOnlineSeconds;
    clock_.SetLoginTime(m.nOnlineSeconds);

    protocol::CMD_FundAgentMoneyInfoReq wallet;
    wallet.nUserId = session.userId;
    send_cmd(wallet, LobbySocket());
    // The heartbeat starts only after a login succeeds; OnLobbyDisconnect kills it.
    SetTimer(kHeartbeatTimer, kHeartbeatMs);
    SendMachineReport(session.userId);

    // Guests get no play-time hint or timer; the timer ticks each second and is killed on
    // disconnect.
    if (session.guest != 1) {
        const lobby::PlayTimeStart start = lobby::PlayTimeAtLogin(session.player.flags, session.player.birthDate, CutoffToday());
        if (start.showHint) {
            indulge_.text = LoadText(IDS_INDULGE_NOTICE);
            indulge_.linkText = LoadText(IDS_INDULGE_REGISTER);
            ShowIndulgeTip();
        }
        if (start.startTimer) SetTimer(kPlayTimeTimer, 1000);
    }
    AppendWelcome();
    salary_.RunGuideOnce(m_hWnd);
    wish_.StartWishProgram();
    SendOssTokenReq(lobby::kRightPageLink);  // the right-hand frame's page
    salary_.AfterLogin();
    LogLine(Printf("登录成功 uid=%lld", static_cast<long long>(session.userId)));
}

// ---- loss of the connection ----------------------------------------------------------

LRESULT CLobbyDlg::OnLobbyDisconnect(WPARAM wParam, LPARAM lParam) {
    // The end of a connection that a later connect replaced: that attempt runs on.
    if (static_cast<std::uint32_t>(wParam) != LobbySocket()->generation()) return 0;
    // lParam non-zero is a lost connection; zero is a close.
    const bool lost = lParam != 0;
    const bool pending = info_.IsWindow() && info_.IsVisible();
    if (!lost && !App().session.loggedIn && !pending) return 0;  // a close of our own between logins
    KillTimer(kReplyTimer);
    HideInfoText();
    // Only a lost connection resets the attempt count, enables the main window and tells the
    // player.
    if (lost) {
        attempts_.Reset();
        Enable(true);
        ShowTipsString(IDS_CONNECTION_LOST);
    }
    if (login_.IsVisible()) login_.EnableLoginControls(true);
    // Read before ResetSession so the log below knows whether a logged-in session ended.
    const bool wasLoggedIn = App().session.loggedIn;
    ResetSession();
    KillTimer(kHeartbeatTimer);
    KillTimer(kPlayTimeTimer);
    if (lost && wasLoggedIn) LogLine("与服务器的连接中断");
    if (login_.IsVisible()) Enable(false);
    return 0;
}

LRESULT CLobbyDlg::OnLobbyPacket(WPARAM wParam, LPARAM lParam) {
    // wParam names the connection the packet came on; a reader that does not rebuild from lParam
    // is skipped.
    cltsock::PostedReader reader(lParam);
    if (reader) DispatchServerMessage(reader.get(), static_cast<lobby::Connection>(wParam));
    return 0;
}

LRESULT CLobbyDlg::OnWealthSockConnect(WPARAM, LPARAM lParam) {
    // lParam 0 means the wealth connection is up; it then asks for the match status.
    if (lParam != 0) return 0;
    send_cmd(protocol::CMD_MatchStatusQuery{}, App().wealthSocket.get());
    return 0;
}

LRESULT CLobbyDlg::OnMatchSockConnect(WPARAM wParam, LPARAM lParam) {
    if (lParam != 0) return 0;
    protocol::CMDMS_HasRight ask;
    ask.nUserId = App().session.userId;
    // The match id comes as 32 unsigned bits and is widened without sign: 0xFFFFFFFF becomes
    // 4294967295, not -1.
    ask.nMatchId = static_cast<std::int64_t>(static_cast<std::uint32_t>(wParam));
    send_cmd(ask, App().matchSocket.get());
    return 0;
}

// ---- the dispatcher -----------------------------------------------------------------

void CLobbyDlg::DispatchServerMessage(wirepack::IMsgReader* reader, lobby::Connection from) {
    const std::uint16_t id = reader->GetId();
    // Each id belongs to one connection; an id arriving on another one is logged and dropped.
    if (lobby::SenderOf(id) != from) {
        LogLine(Printf("ignored message %u from the %s connection", id, lobby::ConnectionName(from)));
        return;
    }
    switch (id) {
    case protocol::CMD_TokenRsp::kId: {
        protocol::CMD_TokenRsp m;
        if (Read(m, reader)) OnTokenRsp(m);
        return;
    }
    case protocol::CMD_Login_Rsp::kId: {
        protocol::CMD_Login_Rsp m;
        LoginReplyArrived();  // a reply that does not read is dropped, the window usable again
        if (Read(m, reader)) OnLoginRsp(m);
        return;
    }
    case protocol::CMD_SpeedRsp::kId: {
        protocol::CMD_SpeedRsp m;
        if (Read(m, reader)) OnSpeedRsp(m);
        return;
    }
    case protocol::CMD_PlayerInfoRsp::kId: {
        protocol::CMD_PlayerInfoRsp m;
        // Player info for any user other than this session's is dropped.
        if (Read(m, reader) && m.info.userId == App().session.userId) OnPlayerInfoRsp(m);
        return;
    }
    case protocol::CMD_TaskFinshRsp::kId:
        // Decoded inside OnTaskFinished so that a reply that fails to read shows a tip.
        OnTaskFinished(reader);
        return;
    default:
        break;
    }
    // Ids not handled above go to the web handlers, then salary, then the match view if it exists;
    // the first that claims one stops the chain.
    if (DispatchWebMessage(reader)) return;
    if (salary_.OnMessage(reader)) return;
    if (matches_) matches_->OnMessage(reader);
}

void CLobbyDlg::OnPlayerInfoRsp(const protocol::CMD_PlayerInfoRsp& m) {
    lobby::TakeUserRecord(App().session.player, m.info);
    selfInfo_.ShowUserInfo(App().session.player, GetSkinMainDir());
}

void CLobbyDlg::OnTaskFinished(wirepack::IMsgReader* reader) {
    protocol::CMD_TaskFinshRsp m;
    if (!Read(m, reader)) {
        ShowServerTip(L"任务完成回复错误");
        return;
    }
    // The decoded reply goes on to the wish program through its link.
    wish_.Link().ForwardTaskFinished(m);
}
