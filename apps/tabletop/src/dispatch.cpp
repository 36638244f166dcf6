// The dispatcher of received messages and the session handlers (token,
// login, speed probes, web token, another login).
#include "gbk.h"
#include "match_flow.h"
#include "protocol/notice_messages.h"
#include "protocol/session_messages.h"
#include "protocol/table_messages.h"
#include "tabletop_app.h"
#include "tabletopdlg.h"
#include "text/ansi.h"
#include "crypto/login_cipher.h"

#include <shellapi.h>

namespace tabletop {

// Every message is logged, given to the game logic when one is attached, and then routed by id, so
// the logic also sees session messages before the dialog handles them. Only game-kind messages
// take part in the serial check: FollowReceiveSerial gets app.recvSerial and the message's serial,
// and a true result is logged as a mismatch. The line before it logs recvSerial + 1 as the serial
// expected.
void on_pro_dispatch(wirepack::IMsgReader* r, CTabletopDlg& dlg) {
    if (!r) return;
    CTabletopApp& app = theApp();
    app.Logf(false, " 线程ID=%lu  --- 报文ID = %lld", ::GetCurrentThreadId(), static_cast<long long>(r->GetId()));
    if (r->GetKind() == protocol::MSG_KIND_GAME) {
        app.Logf(false, " 客户端记录的报文序列 = %u", app.recvSerial + 1);
        if (FollowReceiveSerial(app.recvSerial, r->MessageSerial()))
            app.Logf(true, " 客户端记录的报文序列与服务器发送的序列不一致!!!! rr->MessageSerial() = %u", app.recvSerial);
    }
    if (IGameLogicBase* logic = dlg.Logic()) logic->OnMessage(r);
    // Ids 258 to 277 are session messages handled in this file. Any other id goes to
    // DispatchMatch.
    switch (r->GetId()) {
    case 258: dlg.on_CMD_Token_Rsp(r); break;
    case 260: dlg.on_CMD_Login_Rsp(r); break;
    case 265: dlg.on_CMD_SpeedReq(r); break;
    case 266: dlg.on_CMD_SpeedRsp(r); break;
    case 272: dlg.on_CMD_OSSToken_Rsp(r); break;
    case 277: dlg.on_CMD_AnontherLogin(r); break;
    default: DispatchMatch(r, dlg); break;
    }
}

void CTabletopDlg::on_CMD_Token_Rsp(wirepack::IMsgReader* r) {
    CTabletopApp& app = theApp();
    app.Log("----------Token begin----------");
    protocol::CMD_TokenRsp m;
    if (!m.FromReader(r)) {
        app.Log("----------CMD_TokenRsp FromReader error----------");
        return;
    }
    // The token is kept for the login. A malformed message leaves the stored token as it was.
    app.loginToken = m.nServerToken;
    app.Logf(false, " CMD_TokenRsp 参数:myId=%u, nServerToken=%u", static_cast<unsigned>(app.args.myID),
             static_cast<unsigned>(m.nServerToken));
    // When the plugin is not ready, no login is sent here. Timer 60 is armed with a 200 ms period
    // instead.
    if (app.pluginReady) SendLogin();
    else SetTimer(60, 200);
    app.Log("----------Token end----------");
}

// Takes the login reply's record as our own. myID comes from its userId. The nickname is kept as
// GBK bytes (read back by the prize line) and in the id-to-nickname map. The player list is then
// repainted.
void CTabletopDlg::StoreOwnRecord(const protocol::PlayerInfo& info) {
    CTabletopApp& app = theApp();
    app.me.TakeReceived(info);
    app.args.myID = info.userId;
    app.myNickAnsi = ToGbk(std::wstring(info.nickname.begin(), info.nickname.end()));
    app.m_matchplayer_info[info.userId] = info.nickname;
    panel_.List().Invalidate();
    app.Log("----------登录报文 end----------");
}

void CTabletopDlg::on_CMD_Login_Rsp(wirepack::IMsgReader* r) {
    CTabletopApp& app = theApp();
    app.Log("----------登录报文 begin----------");
    protocol::CMD_Login_Rsp m;
    if (!m.FromReader(r)) {
        app.Log("----------CMD_Login_Rsp FromReader error----------");
        return;
    }
    // Set on any readable reply, whether it succeeds or is refused.
    loginAnswered = true;
    // Indexed by nResult from 2 to 8. Slots 0 and 1 are never read, since 0 is success and 1 is
    // handled as a wrong password.
    static const wchar_t* const kRefusals[] = {nullptr,          nullptr,          L"账号不存在",
                                               L"账号已经锁定",  L"你所在的IP登陆过多", L"您不能参加比赛",
                                               L"服务器人数已满", L"禁止游客登陆",  L"系统初始化，请稍后再试"};
    if (m.nResult != 0) {
        app.Logf(false, " 登录失败: nResult=%d", m.nResult);
        // Code 1 retries while loginAttempts is at most 5, by the same path as the token reply.
        // Past that, the counter is cleared before the password box, so a later login counts from
        // 0. Codes below 1 or above 8 are only logged.
        if (m.nResult == 1) {
            if (loginAttempts <= 5) {
                if (app.pluginReady) SendLogin();
                else SetTimer(60, 200);
            } else {
                loginAttempts = 0;
                ShowFatalBox(L"密码错误");
            }
        } else if (m.nResult >= 2 && m.nResult <= 8) {
            ShowFatalBox(kRefusals[m.nResult]);
        }
        // A refusal carries no record of ours: the stored one stays.
        return;
    }
    // Success stops the retry timer that the token or refusal path may have armed.
    KillTimer(60);
    app.Logf(false, " 登录成功: 是否是续连=%d, 是否是旁观=%d, 是否是申请完善资料=%d, 是否是人满开赛=%d", reconnect,
             app.args.lookOn, 0, app.args.matchType);
    app.runType = 2;
    // A watcher only asks to watch lookOnId and returns here, before StoreOwnRecord, so no own
    // record is stored on this path.
    if (app.args.lookOn) {
        SendMatchAction(protocol::CMD_MatchActionReq::kWatch, app.args.lookOnId);
        app.Logf(false, " 登录完成后，请求旁观[id:%lld]玩家", static_cast<long long>(app.args.lookOnId));
        return;
    }
    // Sends first and then logs. The myID in the log is the one held before StoreOwnRecord below
    // replaces it.
    const auto signUp = [&](const char* line) {
        SendSignUp();
        app.Logf(false, line, static_cast<long long>(app.planId), static_cast<long long>(app.args.matchId),
                 static_cast<long long>(app.args.myID));
    };
    // With newprocess=1, any non-zero signUp signs up. Otherwise only signUp == 1 does. Every
    // other case asks to take part with kTakePart and id 0.
    if (app.install.newprocess == 1) {
        app.Logf(false, " ++++新流程++++ setting.ini中配置了newprocess=1 【%s %d】", TABLETOP_HERE);
        if (app.args.signUp != 0) {
            signUp(" 登录后申请报名: nPlanId=%lld, nMatchId=%lld, nWho=%lld");
        } else {
            SendMatchAction(protocol::CMD_MatchActionReq::kTakePart, 0);
            app.Logf(false, " 登录后发送赛事动作请求的比赛ID: u64MatchId= %lld", static_cast<long long>(app.args.matchId));
        }
    } else if (app.args.signUp == 1) {
        app.Log(" #### 人满开赛 #### ");
        signUp(" (非断线续连)登录后申请报名: nPlanId=%lld, nMatchId=%lld, nWho=%lld");
    } else {
        app.Log(" #### 非人满开赛 #### ");
        SendMatchAction(protocol::CMD_MatchActionReq::kTakePart, 0);
        app.Logf(false, " 登录后发送赛事动作请求的比赛ID: u64MatchId= %lld", static_cast<long long>(app.args.matchId));
    }
    StoreOwnRecord(m.info);
}

void CTabletopDlg::on_CMD_SpeedReq(wirepack::IMsgReader* r) {
    CTabletopApp& app = theApp();
    app.Log("----------CMD_SpeedReq收到测速报文 begin----------");
    protocol::CMD_SpeedReq m;
    if (!m.FromReader(r)) {
        app.Log("----------CMD_SpeedReq FromReader error----------");
        return;
    }
    // The reply carries this machine's tick count in milliseconds, not the request's counter. With
    // heartbeat other than 1, the request gets no reply.
    if (app.install.heartbeat == 1) {
        protocol::CMD_SpeedRsp rsp;
        rsp.nCounter = static_cast<std::int64_t>(::GetTickCount64());
        app.send_game_cmd(rsp);
        app.Logf(true, " -------发送测速CMD_SpeedRsp: nTimeParameters = %lld ---------", static_cast<long long>(rsp.nCounter));
    }
    app.Log("----------CMD_SpeedReq收到测速报文 end----------");
}

void CTabletopDlg::on_CMD_SpeedRsp(wirepack::IMsgReader* r) {
    CTabletopApp& app = theApp();
    app.Log("----------### CMD_SpeedRsp收到测速报文 begin----------");
    protocol::CMD_SpeedRsp m;
    if (!m.FromReader(r)) {
        app.Log("----------CMD_SpeedRsp FromReader error----------");
        return;
    }
    // Probed back once per connection, so that two sides cannot echo for ever.
    if (!speedProbed) {
        speedProbed = true;
        protocol::CMD_SpeedReq req;
        req.nCounter = static_cast<std::int64_t>(::GetTickCount64());
        app.send_game_cmd(req);
        app.Logf(true, " -------发送测速CMD_SpeedReq: nTimeParameters = %lld ---------", static_cast<long long>(req.nCounter));
    }
    app.Log("----------### CMD_SpeedRsp收到测速报文 end----------");
}

void CTabletopDlg::on_CMD_OSSToken_Rsp(wirepack::IMsgReader* r) {
    CTabletopApp& app = theApp();
    app.Log("----------CMD_OSSTokenRsp begin----------");
    protocol::CMD_OSSTokenRsp m;
    if (!m.FromReader(r)) {
        app.Log("----------CMD_OSSTokenRsp FromReader error----------");
        return;
    }
    app.Logf(false, " on_CMD_OSSToken_Rsp nUserId=%lld, nRet=%d, nServerToken=%u", static_cast<long long>(m.nUserId),
             m.nRet, static_cast<unsigned>(m.nServerToken));
    // A reply for another user is dropped before the connection is closed. Every reply for us,
    // failed or not, ends in the close below.
    if (m.nUserId != app.args.myID) {
        app.Logf(false, " 被返回: nUserId(%lld) != myid(%lld)", static_cast<long long>(m.nUserId),
                 static_cast<long long>(app.args.myID));
        return;
    }
    if (m.nRet != 0) {
        ShowFatalBox(L"申请完善资料链接失败，请登录官网更新资料！");
    } else if (IsWebAddress(app.game.urlJump)) {
        // gourl is the own-profile address only for link kind 5, else empty. pwd is the proof
        // built from the deciphered password and this reply's server token, so it differs with
        // each token.
        const std::wstring back = m.nLinkKind == 5 ? app.game.urlMyInfo : L"";
        const std::u16string proof = crypto::MakePasswordProof(app.DecipherPassword(), static_cast<std::uint32_t>(m.nServerToken));
        wchar_t url[2048];
        swprintf(url, 2048, L"%ls?userid=%lld&token=%d&pwd=%ls&flag=1&gourl=%ls", app.game.urlJump.c_str(),
                 static_cast<long long>(m.nUserId), m.nServerToken, std::wstring(proof.begin(), proof.end()).c_str(),
                 back.c_str());
        ::ShellExecuteW(nullptr, L"open", url, nullptr, nullptr, SW_SHOWNORMAL);
    }
    // A wait of 0 ms: the close is started and the call returns at once.
    app.socket->CloseGracefully(0);
    app.Log("----------CMD_OSSTokenRsp end----------");
}

void CTabletopDlg::on_CMD_AnontherLogin(wirepack::IMsgReader* r) {
    CTabletopApp& app = theApp();
    app.Log("----------收到登录被顶替的报文 begin----------");
    // From on_pro_dispatch this is reached only with id 277, so the check holds there. No body is
    // read for this message.
    if (r->GetId() != 277) {
        app.Log("----------CMD_AnontherLogin FromReader error----------");
        return;
    }
    ShowFatalBox(L"您的帐号已经在其他地方登录!");
    app.Log("----------收到登录被顶替的报文 end----------");
}

}  // namespace tabletop
