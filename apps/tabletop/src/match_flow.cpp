/*
 * Handles the match-server messages that the session dispatcher passes on. DispatchMatch looks the
 * id up in a fixed table and calls one handler. Each handler parses its message through Read,
 * updates the shared CTabletopApp state and drives the dialog and its right panel. The handlers
 * share the seat table (seats 1 to 6), the player list, the id-to-nickname map, myseatid and
 * healthByView, so a later handler reads what earlier ones stored. OnTableSetup and OnTakeSeatInfo
 * fill the seats, OnRank and OnUpdatePlayerData refresh the records, and the own value sits at
 * view seat 0. Flags such as awardReceived, stageStarted, tableState and endingCounter carry the
 * match phase from one message to the next.
 */
#include "match_flow.h"

#include "chat.h"
#include "gbk.h"
#include "protocol/match_messages.h"
#include "protocol/table_messages.h"
#include "tabletop_app.h"
#include "tabletopdlg.h"
#include "text/ansi.h"

#include <algorithm>
#include <cstdarg>

namespace tabletop {
namespace {

using namespace protocol;

// Widens unit by unit. wchar_t is 16 bits on Windows, so UTF-16 text passes unchanged.
std::wstring W(const std::u16string& s) { return std::wstring(s.begin(), s.end()); }
// A text for a "%s" of a log line (the log lines are built in UTF-8).
std::string U8(const std::u16string& s) { return text::to_utf8(s); }

// Formats into a 512-unit stack buffer, so a message must stay shorter than that.
std::wstring Fmt(const wchar_t* format, ...) {
    wchar_t buf[512];
    va_list ap;
    va_start(ap, format);
    vswprintf(buf, 512, format, ap);
    va_end(ap);
    return buf;
}

// Reads the message; logs the begin line, or the refusal.
template <class Msg>
bool Read(Msg& m, wirepack::IMsgReader* r, const char* begin, const char* name) {
    CTabletopApp& app = theApp();
    app.Logf(false, "----------%s begin----------", begin);
    // On failure the caller returns at once, so a failed read logs no end line.
    if (m.FromReader(r)) return true;
    app.Logf(false, "----------%s FromReader error----------", name);
    return false;
}
void End(const char* end) { theApp().Logf(false, "----------%s end----------", end); }

// Keeps one record per id as long as the list is only filled through here. The first match is
// overwritten in place; otherwise the record goes to the end.
void ReplaceOrAppend(std::vector<PlayerData>& list, const PlayerData& rec) {
    for (auto& p : list)
        if (p.nPlayerId == rec.nPlayerId) {
            p = rec;
            return;
        }
    list.push_back(rec);
}

// Returns the first record with the id, or nullptr. The pointer stays valid only until the vector
// is changed.
const PlayerData* FindPlayer(const std::vector<PlayerData>& list, std::int64_t id) {
    for (const auto& p : list)
        if (p.nPlayerId == id) return &p;
    return nullptr;
}

std::u16string NameOf(std::int64_t id) { return theApp().m_matchplayer_info[id]; }

// layout picks where the panel shows the value. The value shown is always view seat 0's.
void SetOwnValue(CTabletopDlg& dlg, int layout) {
    dlg.Panel().SetInfoPos(layout, theApp().healthByView[0]);
}

// A seat's health at its view seat. Without an own seat view seat 0 is
// another player's: the own value is then left to the own records.
void StoreSeatHealth(int seat, std::int64_t health) {
    CTabletopApp& app = theApp();
    const int v = ViewSeat(seat, app.myseatid);
    if (v > 0 || (v == 0 && ValidSeat(app.myseatid))) app.healthByView[v] = health;
}

// With no own seat the own record of the player list gives the own value.
void OwnValueWithoutSeat(CTabletopDlg& dlg) {
    CTabletopApp& app = theApp();
    if (app.myseatid != 0) return;
    if (const PlayerData* own = FindPlayer(app.m_player_list, app.args.myID)) {
        app.healthByView[0] = own->nHealth;
        dlg.Panel().SetInfoPos(0, own->nHealth);
    }
}

// Every entry of the id-to-nickname map, each line ending with the place.
#define LOG_NICKNAMES(prefix)                                                                                   \
    for (const auto& [id, nick] : theApp().m_matchplayer_info)                                                \
    theApp().Logf(false, prefix "玩家id=%lld, 昵称:%s 【%s %d】", static_cast<long long>(id), U8(nick).c_str(), \
                  TABLETOP_HERE)

// Rows of the seats going round the table, for players with no row yet
// (and, with `carried`, only for the players it holds); with `logRows`, a
// line for each row added.
void AddSeatRows(CTabletopDlg& dlg, bool logRows, const std::vector<PlayerData>* carried = nullptr) {
    CTabletopApp& app = theApp();
    // fromOwn only chooses which log text is written.
    const bool fromOwn = ValidSeat(app.myseatid);
    for (int seat : SeatsFromOwn(app.myseatid)) {
        const PlayerData& p = app.seats[seat];
        // Empty seats (id 0) and players who already have a row are skipped, so a repeated call
        // adds no duplicate rows.
        if (p.nPlayerId == 0 || dlg.HasRow(p.nPlayerId)) continue;
        if (carried && !FindPlayer(*carried, p.nPlayerId)) continue;
        dlg.AddRow({p.nPlayerId, p.rank, p.nScore, NameOf(p.nPlayerId)});
        if (!logRows) continue;
        const std::string name = U8(NameOf(p.nPlayerId));
        app.Logf(false,
                 fromOwn ? " Add_UserToList 22222 m_matchplayer_info[name]=%s, i+1=%d, id=%llu, idname=%s"
                         : " Add_UserToList 11 m_matchplayer_info[name]=%s, seat=%d, id=%llu, idname=%s",
                 name.c_str(), seat, static_cast<unsigned long long>(p.nPlayerId), U8(p.nickname).c_str());
    }
}

void OnSignUpRsp(CTabletopDlg& dlg, wirepack::IMsgReader* r) {
    CTabletopApp& app = theApp();
    CMD_SignUpRsp m;
    if (!Read(m, r, "报名结果返回", "CMD_SignUpRsp")) return;
    // A successful withdrawal posts the frame exit and returns before signedUp is set.
    if (m.nResult == 0 && m.nOper == CMD_SignUpRsp::kWithdraw) {
        app.Log(" 退赛成功 ");
        dlg.Post(WM_FRAME_EXIT, 1, 0);
        return;
    }
    if (m.nResult == 0) {
        // The success log is written only for nOper 0. Every successful operation still shows the
        // line, clears awardReceived and takes the reply's match id.
        if (m.nOper == 0) app.Log(" 报名成功 ");
        dlg.SystemLine(L"您已成功报名比赛！");
        app.awardReceived = false;
        app.args.matchId = m.nMatchId;
        // In a full-table match (matchType 1), match info is asked for at once. Its reply is
        // handled by OnMatchInfoRsp.
        if (app.args.matchType == 1) {
            app.Log(" 游戏客户端报名成功后: 人满开赛时申请查询赛事信息");
            CMDMS_MatchInfoReq q;
            q.nQuery = CMDMS_MatchInfoReq::kAfterSignUp;
            app.send_game_cmd(q);
        }
        if (app.install.newprocess == 1) {
            app.Logf(false, " ++++新流程++++ setting.ini中配置了newprocess=1 【%s %d】", TABLETOP_HERE);
            if (app.args.signUp) {
                dlg.SendMatchAction(CMD_MatchActionReq::kTakePart, 0);
                app.Logf(false, " 报名成功后发送赛事动作请求的比赛ID: u64MatchId= %lld", static_cast<long long>(app.args.matchId));
            }
        }
    } else {
        // Indexed by nResult 1 to 5. Code 6 gets an information box instead; other codes are only
        // logged.
        static const wchar_t* const kTexts[] = {nullptr, L"报名所需费用（经验）不足，报名失败！", L"报名已结束，报名失败！",
                                                L"您已经报名本场比赛，无需再报名！", L"系统错误，请稍后重试！",
                                                L"您已经在比赛中，无需再报名！"};
        app.Logf(false, " 报名失败: nResult=%d", m.nResult);
        if (m.nResult >= 1 && m.nResult <= 5) dlg.ShowFatalBox(kTexts[m.nResult]);
        if (m.nResult == 6) dlg.ShowInfoBox(L"本场比赛已经停止报名，您可以选择其他场次比赛");
    }
    // Set from this reply alone, so a failed reply clears an earlier success.
    dlg.signedUp = m.nResult == 0;
    End("报名结果返回");
}

void OnMatchInfoRsp(CTabletopDlg& dlg, wirepack::IMsgReader* r) {
    CTabletopApp& app = theApp();
    CMDMS_MatchInfoRsp m;
    if (!Read(m, r, "查询赛事相关数据返回", "CMDMS_MatchInfoRsp")) return;
    // kDataFollow is the only success value. Any other result ends the frame with a fatal box and
    // changes no state.
    if (m.nResult != kDataFollow) {
        dlg.ShowFatalBox(L"查询赛事信息数据失败！");
        return;
    }
    app.planId = m.plan_id;
    app.matchName = m.strMatchName;
    app.Logf(false, " 查询赛事相关数据返回成功: plan_id=%lld, need_player_count=%d, current_player_count=%d",
             static_cast<long long>(m.plan_id), m.need_player_count, m.current_player_count);
    dlg.Panel().SetText(1003, W(m.strMatchName));
    dlg.SystemLine(L"欢迎来到[" + W(m.strMatchName) + L"]比赛场");
    dlg.SetMatchTitle();
    // One answer per plan and connection: a server that repeats the reply
    // cannot make the frame loop with it, and a room joined again after a
    // lost connection is asked again.
    if (dlg.answeredPlan != m.plan_id) {
        dlg.answeredPlan = m.plan_id;
        CMDMS_MatchInfoReq q;
        q.nQuery = CMDMS_MatchInfoReq::kAfterReply;
        app.send_game_cmd(q);
    }
    // Polling runs only while no stage has started. OnStageStart sets stageStarted and stops it.
    if (app.stageStarted) dlg.StopPoll();
    else dlg.StartPoll();
    End("查询赛事相关数据返回");
}

void OnMatchStart(CTabletopDlg& dlg, wirepack::IMsgReader* r) {
    CTabletopApp& app = theApp();
    CMDMS_MatchStart m;
    if (!Read(m, r, "赛事开始通知", "CMDMS_MatchStart")) return;
    // largestCount restarts at the match start, so the count OnRank shows is the largest seen in
    // this match.
    dlg.largestCount = 0;
    dlg.StopPoll();
    app.args.matchId = m.match_id;
    app.Logf(false, " 赛事开始通知CMDMS_MatchStart: m_planid=%lld, match_id=%lld, has_right=%d",
             static_cast<long long>(app.planId), static_cast<long long>(m.match_id), m.has_right ? 1 : 0);
    // Without the right, the exit is posted, but the end line is still logged.
    if (!m.has_right) {
        app.Log(" 赛事开始通知：无权限，关闭客户端 ");
        dlg.Post(WM_FRAME_EXIT, 1, 0);
    }
    End("赛事开始通知");
}

void OnMatchInfo(CTabletopDlg& dlg, wirepack::IMsgReader* r) {
    CTabletopApp& app = theApp();
    CRightFrame& panel = dlg.Panel();
    CMD_MatchInfo m;
    if (!Read(m, r, "赛事详细数据打印开始", "CMD_MatchInfo")) return;
    app.args.matchId = m.nMatchId;
    app.planId = m.nPlanId;
    app.Logf(false, " -------赛事详细数据CMD_MatchInfo nPlanId=%lld, nMatchId=%lld", static_cast<long long>(m.nPlanId),
             static_cast<long long>(m.nMatchId));
    app.matchName = m.strMatchName;
    panel.SetText(1003, W(m.strMatchName));
    panel.matchDetail = W(m.strMatchDetail);
    panel.prizeScheme = W(m.strPrizeScheme);
    app.carryPercent = m.nCarryPercent;
    app.matchMode = m.nMatchMode;
    std::wstring welcome;
    // Mode 0 is a free match. In other modes the welcome is built only when matchType is 0;
    // otherwise an empty text is passed.
    if (m.nMatchMode == 0) welcome = L"欢迎来到自由赛[" + W(m.strMatchName) + L"]";
    else if (app.args.matchType == 0) welcome = L"欢迎来到[" + W(m.strMatchName) + L"]比赛场";
    dlg.SystemLine(welcome);
    app.tableNo = m.nTableNo;
    dlg.SetMatchTitle();
    // The clock is hidden while clockSeconds changes and is then shown again. A negative count
    // becomes 0.
    panel.ShowClock(false);
    panel.clockSeconds = static_cast<std::uint32_t>(std::max(0, m.nClockSeconds));
    panel.ShowClock(true);
    // Timer 502 runs for modes other than 0. Mode 0 starts timer 501 in the switch below.
    if (m.nMatchMode != 0) panel.StartTimer(502);
    panel.elimination = m.nOutHealth;
    // If the record lacks our id, view seat 0 keeps the value it held before.
    if (const PlayerData* own = FindPlayer(m.arrPlayers, app.args.myID)) app.healthByView[0] = own->nHealth;
    panel.SetupPlayerColumns();
    // Mode 2 puts the own value at layout 1, and modes 0 and 1 at layout 0. Other modes leave the
    // panel as it was.
    switch (m.nMatchMode) {
    case 0: panel.StartTimer(501); panel.SetInfoPos(0, app.healthByView[0]); break;
    case 1: panel.SetInfoPos(0, app.healthByView[0]); break;
    case 2: panel.SetInfoPos(1, app.healthByView[0]); break;
    }
    app.baseInForce = m.nBase;
    // Turn and round are both derived from nTurnAndRound, which is logged below in decimal and
    // hex.
    panel.SetText(1047, std::to_wstring(m.TurnNo()));
    panel.SetText(1048, std::to_wstring(m.RoundNo()));
    app.Logf(false, " 轮局定义nTurnAndRound = %u(16进制:%x)", static_cast<unsigned>(m.nTurnAndRound),
             static_cast<unsigned>(m.nTurnAndRound));
    app.Logf(false, " 剩余桌子数:%s  【%s %d】", std::to_string(m.nTablesPlaying).c_str(), TABLETOP_HERE);
    LOG_NICKNAMES(" 赛事详细信息CMD_MatchInfo ");
    End("赛事详细数据打印开始");
}

void OnStageStart(CTabletopDlg& dlg, wirepack::IMsgReader* r) {
    CTabletopApp& app = theApp();
    CMD_StageStart m;
    if (!Read(m, r, "一个阶段开始", "CMD_StageStart")) return;
    if (dlg.Detail().IsVisible()) dlg.Detail().Show(false);
    dlg.StopPoll();
    app.tableState = -1;
    // After a prize, the stage start returns early. The detail is hidden, polling is stopped and
    // tableState is -1, but no stage field changes and no end line is logged. awardReceived is
    // cleared again by a successful sign-up or a game start.
    if (app.awardReceived) {
        app.Log(" 一个阶段开始报文:已经收到比赛奖状了，阶段开始返回 ");
        return;
    }
    dlg.Panel().outScorePercent = static_cast<std::uint32_t>(m.nOutScorePercent);
    app.Logf(false, " 出局分数与当前基数的百分比 mOutScorePercent=%u ", dlg.Panel().outScorePercent);
    app.stageName = m.strStageName;
    // endingCounter restarts with each stage, so OnEndingStage writes its first-ending line once
    // per stage.
    app.endingCounter = 0;
    app.stageStarted = true;
    app.stageCutOff = m.nCutOff;
    dlg.Panel().SetText(1052, std::to_wstring(m.Turns()));
    dlg.Panel().SetText(1053, std::to_wstring(m.RoundsPerTurn()));
    dlg.Separator();
    // Stage 1 gets a plain start line. A later stage also congratulates the player on promotion.
    if (m.nStageNo == 1)
        dlg.SystemLine(Fmt(L"第%u阶段:%ls现在开始了", 1u, W(m.strStageName).c_str()));
    else
        dlg.SystemLine(Fmt(L"恭喜您晋级成功\n请稍候，比赛马上开始\n\n第%u阶段:%ls现在开始了", unsigned(m.nStageNo),
                           W(m.strStageName).c_str()));
    // preliminary holds only when this is not a reconnect and the stage carries no turn data.
    // OnTurnRoundStart and OnEndingStage read it.
    app.preliminary = !dlg.reconnect && m.u32TurnInfoData == 0;
    app.Logf(false, " 阶段开始: 是否断线续连=%d, u32TurnInfoData=%d(16进制:%x)", dlg.reconnect ? 1 : 0, m.u32TurnInfoData,
             static_cast<unsigned>(m.u32TurnInfoData));
    app.Logf(false, " 阶段开始:晋级人数:%d, 截止人数:%d ", m.nPromoted, m.nCutOff);
    End("一个阶段开始");
}

void OnTableSetup(CTabletopDlg& dlg, wirepack::IMsgReader* r) {
    CTabletopApp& app = theApp();
    CMD_TableSetup m;
    if (!Read(m, r, "配桌指示打印开始", "CMD_TableSetup")) return;
    if (app.args.matchType != 0) app.Logf(false, " 人满----------界面隐藏 【%s %d】", TABLETOP_HERE);
    // Only the low byte of nSetupKind selects the kind.
    const std::int32_t kind = m.nSetupKind & 0xFF;
    // A broken-up table stops here, and no seat or player is touched.
    if (kind == CMD_TableSetup::kBrokenUp) {
        app.tableState = 1;
        app.Log(" 配桌指示: 拆桌###");
        app.runType = 2;
        return;
    }
    // Kinds other than kSeated and kBrokenUp leave tableState as it was.
    if (kind == CMD_TableSetup::kSeated) {
        app.Log(" 配桌指示: 配桌完成#");
        app.tableState = 0;
    }
    dlg.SetMatchTitle();
    app.Logf(false, " 配桌指示: arrPlayers.size()=%d", static_cast<int>(m.arrPlayers.size()));
    // A watcher's seats are laid out around the watched player.
    const std::int64_t who = app.args.lookOn ? app.args.lookOnId : app.args.myID;
    // This first pass finds our seat before any view seat is worked out, so records listed ahead
    // of ours are placed around the new seat. For example, with our record at index 3 and our seat
    // moved from 2 to 5, records 0 to 2 would otherwise be placed around seat 2. If we are not
    // listed, myseatid keeps its previous value.
    for (size_t i = 0; i < m.arrPlayers.size() && i < 6; ++i) {
        app.Logf(false, " 配桌指示: arrPlayers[%d].nPlayerId=%lld, nSeatIndex=%d", static_cast<int>(i),
                 static_cast<long long>(m.arrPlayers[i].nPlayerId), m.arrPlayers[i].nSeatIndex);
        if (m.arrPlayers[i].nPlayerId == who && ValidSeat(m.arrPlayers[i].nSeatIndex)) app.myseatid = m.arrPlayers[i].nSeatIndex;
    }
    // Every record goes into the nickname map and the player list, whatever its seat.
    for (const PlayerData& p : m.arrPlayers) {
        app.m_matchplayer_info[p.nPlayerId] = p.nickname;
        ReplaceOrAppend(app.m_player_list, p);
    }
    for (const PlayerData& p : m.arrPlayers) {
        // Seats outside 1 to 6 index nothing.
        if (!ValidSeat(p.nSeatIndex)) {
            app.Logf(false, " 配桌指示: 座位号无效 nPlayerId=%lld, nSeatIndex=%d", static_cast<long long>(p.nPlayerId),
                     p.nSeatIndex);
            continue;
        }
        if (p.nPlayerId == who) {
            app.runType = 2;
            app.myseatid = p.nSeatIndex;
            dlg.Panel().ShowOwnRank(false);
            dlg.Panel().ownRank = static_cast<std::uint32_t>(std::max(0, p.rank));
            dlg.Panel().ShowOwnRank(true);
        }
        const int v = ViewSeat(p.nSeatIndex, app.myseatid);
        // Works from the same view seat as v. A negative view seat stores nothing.
        StoreSeatHealth(p.nSeatIndex, p.nHealth);
        app.seats[p.nSeatIndex] = p;  // seated or not, as the record says
        app.Logf(false, " 配桌指示CMD_TableSetup: arrPlayers[i].nPlayerId=%lld, nScore=%d, nSeatIndex = %d, seat=%d ",
                 static_cast<long long>(p.nPlayerId), static_cast<int>(p.nScore), p.nSeatIndex, v);
    }
    SetOwnValue(dlg, 0);
    dlg.BeginListUpdate();
    // Only this message's players can gain a row, so seats kept from earlier setups get none here.
    AddSeatRows(dlg, false, &m.arrPlayers);
    dlg.sortPlayerList();
    dlg.EndListUpdate();
    End("配桌指示打印开始");
}

void OnTakeSeatInfo(CTabletopDlg& dlg, wirepack::IMsgReader* r) {
    CTabletopApp& app = theApp();
    CMDMS_TakeSeatInfo m;
    if (!Read(m, r, "当桌入座情况", "CMDMS_TakeSeatInfo")) return;
    dlg.SetMatchTitle();
    // Only id and seated are cleared. The other fields of a seat stay until a record below or a
    // later message replaces them.
    for (int s = 1; s <= kSeats; ++s) {
        app.seats[s].nPlayerId = 0;
        app.seats[s].seated = false;
    }
    // Reset so that myseatid is non-zero only when our own id is among the seated players below.
    app.myseatid = 0;
    // Bounded by every list read, and by the six seats.
    const size_t n = std::min({static_cast<size_t>(std::max(0, m.seat_count)), m.uid_in_seats.size(),
                               m.playing_in_seats.size(), static_cast<size_t>(kSeats)});
    // List entry k is seat k + 1. For example, seat_count 6 with four ids gives n = 4, so seats 5
    // and 6 stay empty.
    for (size_t k = 0; k < n; ++k) {
        if (!m.playing_in_seats[k]) continue;
        PlayerData& seat = app.seats[k + 1];
        const std::int64_t id = m.uid_in_seats[k];
        seat.nPlayerId = id;
        seat.seated = true;
        seat.nickname = NameOf(id);
        // Rank, score and health are copied from the player list when it holds the id.
        if (const PlayerData* p = FindPlayer(app.m_player_list, id)) {
            seat.rank = p->rank;
            seat.nScore = p->nScore;
            seat.nHealth = p->nHealth;
        }
        if (id == app.args.myID) app.myseatid = static_cast<int>(k + 1);
    }
    // Runs after the seats are filled, so it acts only when our id was not seated.
    OwnValueWithoutSeat(dlg);
    app.Logf(false, " seat_count=%d, uid_in_seats.size()=%d, playing_in_seats.size()=%d", m.seat_count,
             int(m.uid_in_seats.size()), int(m.playing_in_seats.size()));
    dlg.BeginListUpdate();
    AddSeatRows(dlg, true);
    dlg.sortPlayerList();
    dlg.EndListUpdate();
    End("当桌入座情况");
}

void OnNewPlayer(CTabletopDlg& dlg, wirepack::IMsgReader* r) {
    CTabletopApp& app = theApp();
    CMDMS_NewPlayer m;
    if (!Read(m, r, "玩家出入场报文", "CMDMS_NewPlayer")) return;
    // Keeps the largest total seen since the match start; a smaller total never lowers it.
    dlg.largestCount = std::max(dlg.largestCount, m.u32TotalPalyerNum);
    app.Logf(false, " 111111 on_pro_CMD_MsNewPlayer pro.u32TotalPalyerNum=%d", m.u32TotalPalyerNum);
    // Pairs ids with nicknames up to the length of the shorter array.
    for (size_t i = 0; i < m.arrPlayerId.size() && i < m.arrNickName.size(); ++i) {
        app.m_matchplayer_info[m.arrPlayerId[i]] = m.arrNickName[i];
        app.Logf(false, " on_pro_CMD_MsNewPlayer pro.u32PalyerNum=%d, 玩家id=%lld, 昵称:%s", m.u32PalyerNum,
                 static_cast<long long>(m.arrPlayerId[i]), U8(m.arrNickName[i]).c_str());
    }
    LOG_NICKNAMES(" ");
    End("玩家出入场报文");
}

void OnUpdatePlayerData(CTabletopDlg& dlg, wirepack::IMsgReader* r) {
    CTabletopApp& app = theApp();
    CMD_UpdatePlayerData m;
    if (!Read(m, r, "玩家数据更新", "CMD_UpdatePlayerData")) return;
    // Points into m.playerData, which outlives its use below.
    const PlayerData* own = nullptr;
    app.Logf(false, " 玩家数据更新 pro.playerData.size=%d", static_cast<int>(m.playerData.size()));
    for (const PlayerData& p : m.playerData) {
        app.Logf(false, " 玩家数据更新 nPlayerId = %llu, theApp.myID=%lld, name=%s, health=%lld, score=%lld",
                 static_cast<unsigned long long>(p.nPlayerId), static_cast<long long>(app.args.myID),
                 U8(p.nickname).c_str(), static_cast<long long>(p.nHealth), static_cast<long long>(p.nScore));
        app.m_matchplayer_info[p.nPlayerId] = p.nickname;
        if (p.nPlayerId == app.args.myID) own = &p;
        ReplaceOrAppend(app.m_player_list, p);
        // Any seat holding the id takes the whole record.
        for (int s = 1; s <= kSeats; ++s)
            if (app.seats[s].nPlayerId == p.nPlayerId) app.seats[s] = p;
    }
    if (own) {
        // Mode 0 shows health; other modes show the score.
        const std::int64_t value = app.matchMode == 0 ? own->nHealth : own->nScore;
        app.healthByView[0] = value;
        dlg.Panel().SetInfoPos(0, value);
    }
    End("玩家数据更新");
}

void OnFreeGameStep(CTabletopDlg& dlg, wirepack::IMsgReader* r) {
    CTabletopApp& app = theApp();
    CMD_FreeGameStep m;
    if (!Read(m, r, "自由赛进程指示打印开始", "CMD_FreeGameStep")) return;
    // A negative count changes nothing.
    if (m.nSecondsForEnd < 0) {
        app.Logf(false, " 自由赛进程: nSecondsForEnd无效:%d，不处理", m.nSecondsForEnd);
        End("自由赛进程指示打印开始");
        return;
    }
    const std::uint32_t s = static_cast<std::uint32_t>(m.nSecondsForEnd);
    // The clock follows the count only in mode 0. The reminders below are written in every mode.
    if (app.matchMode == 0) {
        dlg.Panel().ShowClock(false);
        dlg.Panel().clockSeconds = s;
        dlg.Panel().ShowClock(true);
        dlg.Panel().StartTimer(501);
        app.Logf(false, " 自由赛进程: nSecondsForEnd:%d", m.nSecondsForEnd);
    }
    if (s == 0) {
        dlg.Separator();
        dlg.SystemLine(Fmt(L"本时段的比赛结束了，您在本时段获得积分的%d%%将累计入下一时段", app.carryPercent));
    }
    // A reminder needs hour 0, at most 5 minutes, a seconds part of at most 30, and not the last
    // 25 seconds. For example, 330 s gives 5 min 30 s, 300 s gives 5 min and 30 s gives 30 s; 331
    // s and 25 s give nothing. At 0 only the end-of-period line is written.
    const std::uint32_t h = s / 3600, mi = (s % 3600) / 60, x = s % 60;
    if (h == 0 && mi <= 5 && x <= 30 && !(mi == 0 && x <= 25)) {
        dlg.Separator();
        if (x == 0) dlg.SystemLine(Fmt(L"离颁奖还有%u分钟，加油哦！", mi));
        else if (mi == 0) dlg.SystemLine(Fmt(L"离颁奖还有%u秒钟，加油哦！", x));
        else dlg.SystemLine(Fmt(L"离颁奖还有%u分%u秒钟，加油哦！", mi, x));
    }
    End("自由赛进程指示打印开始");
}

void OnTurnRoundStart(CTabletopDlg& dlg, wirepack::IMsgReader* r) {
    CTabletopApp& app = theApp();
    CMD_TurnRoundStart m;
    if (!Read(m, r, "某轮某局开始打印开始", "CMD_TurnRoundStart")) return;
    if (dlg.Detail().IsVisible()) dlg.Detail().Show(false);
    dlg.StopPoll();
    app.awardReceived = false;
    app.runType = 2;
    app.Logf(false, " 某轮某局开始: 本局游戏中当前基数=%u, 比赛当前基数pro.base=%u, nTurnNo=%u, nRoundNo=%u",
             static_cast<unsigned>(app.baseInForce), static_cast<unsigned>(m.base), static_cast<unsigned>(m.nTurnNo),
             static_cast<unsigned>(m.nRoundNo));
    // A base change is announced only from round 2 on. baseInForce is updated either way, after
    // the comparison. For example, with base 100 in force, a round-1 start with base 200 shows
    // nothing, and a later round-2 start with 200 then matches.
    const bool changed = m.base != app.baseInForce && m.nRoundNo > 1;
    app.baseInForce = m.base;
    // Only with a seat: layout 0 for turn 0 or a preliminary stage, else layout 1.
    if (app.myseatid != 0) SetOwnValue(dlg, (m.nTurnNo == 0 || app.preliminary) ? 0 : 1);
    dlg.Panel().SetText(1047, std::to_wstring(static_cast<unsigned>(m.nTurnNo)));
    dlg.Panel().SetText(1048, std::to_wstring(static_cast<unsigned>(m.nRoundNo)));
    if (changed) {
        dlg.Separator();
        dlg.SystemLine(Fmt(L"当前基数已变化为:%u", static_cast<unsigned>(m.base)));
        // tableState is 0 after a completed seating. A value of -1 (stage start or prize) or 1
        // (broken-up table) adds the separator and the re-seated text.
        if (app.tableState != 0) dlg.Separator();
        dlg.SystemLine(L"比赛继续进行");
    } else if (app.tableState != 0) {
        dlg.Separator();
        dlg.SystemLine(L"系统配桌完毕，比赛继续进行");
    }
    // Logged directly rather than through End.
    theApp().Log("----------某轮某局开始打印结束 end----------");
}

void OnTurnRoundEnd(CTabletopDlg& dlg, wirepack::IMsgReader* r) {
    CTabletopApp& app = theApp();
    CMD_TurnRoundEnd m;
    if (!Read(m, r, "某轮某局结束", "CMD_TurnRoundEnd")) return;
    app.Log("----------showReslt begin----------");
    // The list takes whole records, but seat entries change only in health and score.
    for (const PlayerData& p : m.arrTablePlayers) {
        ReplaceOrAppend(app.m_player_list, p);
        for (int s = 1; s <= kSeats; ++s)
            if (app.seats[s].nPlayerId == p.nPlayerId) {
                app.seats[s].nHealth = p.nHealth;
                app.seats[s].nScore = p.nScore;
            }
    }
    // At most six results are read. The seat is the last one holding the id, or 0 if none does.
    for (size_t k = 0; k < m.arrResults.size() && k < 6; ++k) {
        int seat = 0;
        for (int s = 1; s <= kSeats; ++s)
            if (app.seats[s].nPlayerId == m.arrResults[k].nPlayerId) seat = s;
        const int v = ViewSeat(seat, app.myseatid);
        if (v < 0) {
            app.Logf(false, " !!!!!!!!!!玩家被忽略掉 游戏结果  玩家的方向=%d, 玩家座位号=%d ", v, seat);
            continue;
        }
        StoreSeatHealth(seat, app.seats[seat].nHealth);
        if (m.arrResults[k].nPlayerId == app.args.myID) SetOwnValue(dlg, 0);
    }
    app.Log("----------showReslt end----------");
    // Logs tableRank before it is recomputed below, so this shows the previous rank.
    app.Logf(false, " 某轮某局结束: arrTablePlayers.size()=%d, 本桌第几名：%d", static_cast<int>(m.arrTablePlayers.size()),
             app.tableRank);
    // The own place at the table.
    std::vector<std::int64_t> points;
    bool haveOwn = false;
    std::int64_t own = 0;
    for (const PlayerData& p : m.arrTablePlayers) {
        points.push_back(p.nScore);
        if (p.nPlayerId == app.args.myID) {
            haveOwn = true;
            own = p.nScore;
        }
    }
    // TableRank is given every table player's score, whether our record was found, and our score.
    app.tableRank = TableRank(points, haveOwn, own);
    End("某轮某局结束");
}

void OnEndingStage(CTabletopDlg& dlg, wirepack::IMsgReader* r) {
    CTabletopApp& app = theApp();
    CMD_EndingStage m;
    if (!Read(m, r, "一个淘汰阶段结束", "CMD_EndingStage")) return;
    dlg.Panel().ShowOwnRank(false);
    // A negative rank shows as 0.
    dlg.Panel().ownRank = static_cast<std::uint32_t>(std::max(0, m.nRank));
    dlg.Panel().ShowOwnRank(true);
    ++app.endingCounter;
    app.Logf(false, "一个淘汰阶段结束：pro.nDieCount=%u, 本阶段需要淘汰的人数=%u, 是否是海选=%d, 是否在游戏中=%d",
             static_cast<unsigned>(m.nDieCount), static_cast<unsigned>(app.stageCutOff), app.preliminary ? 1 : 0,
             app.runType == 2 ? 1 : 0);
    // Only the first ending of a preliminary stage writes the line.
    if (app.endingCounter == 1 && app.preliminary) {
        dlg.Separator();
        dlg.SystemLine(L"出局人数已满，本局结束后将等待其他桌比赛结束并确定晋级者");
    }
    app.Logf(false, " 比赛是否马上结束match_ending=%d ", m.match_ending ? 1 : 0);
    app.Logf(false, " match_ending = %d, matchtype=%d, nLeftTable=%d", m.match_ending ? 1 : 0, app.matchMode, m.nLeftTable);
    if (app.matchMode != 0) app.Logf(false, " 剩余桌子数:%s  【%s %d】", std::to_string(m.nLeftTable).c_str(), TABLETOP_HERE);
    End("一个淘汰阶段结束");
}

void OnRank(CTabletopDlg& dlg, wirepack::IMsgReader* r) {
    CTabletopApp& app = theApp();
    CRightFrame& panel = dlg.Panel();
    CMDMS_Rank m;
    if (!Read(m, r, "玩家排名报文", "CMDMS_Rank")) return;
    dlg.largestCount = std::max(dlg.largestCount, m.u32TotalPalyerNum);
    // Modes other than 0 show the largest total seen in this match; mode 0 shows the reported
    // total.
    panel.SetText(1005, std::to_wstring(app.matchMode != 0 ? dlg.largestCount : m.u32TotalPalyerNum));
    dlg.BeginListUpdate();
    // The list is rebuilt from scratch inside one update bracket.
    dlg.ClearRows();
    app.Logf(false, " 玩家排名报文 pro.arrRanks.size() = %d, (游戏运行状态)theApp.runType=%d, 玩家总数u32TotalPalyerNum=%d",
             static_cast<int>(m.arrRanks.size()), app.runType, m.u32TotalPalyerNum);
    const std::uint32_t total = static_cast<std::uint32_t>(std::max(0, m.u32TotalPalyerNum));
    panel.ShowOwnRank(false);
    panel.total = total;
    panel.ShowOwnRank(true);
    // Rows: bounded by every list read.
    const size_t n = std::min({static_cast<size_t>(std::max(0, m.u32PalyerNum)), m.arrPalyerId.size(), m.arrScore.size()});
    const auto setOwnRank = [&](std::int32_t rank) {
        panel.ShowOwnRank(false);
        panel.ownRank = static_cast<std::uint32_t>(std::max(0, rank));
        panel.total = total;
        panel.ShowOwnRank(true);
    };
    const RankEntry* ownEntry = nullptr;
    // Keeps the first entry that has our id.
    for (const RankEntry& e : m.arrRanks)
        if (e.nPlayerId == app.args.myID) ownEntry = ownEntry ? ownEntry : &e;
    // At a table (runType 2), seated players come first, in seat order, with rank and score from
    // arrRanks. Our place is then set from arrRanks, and overwritten by our position in the arrays
    // if we appear there.
    if (app.runType == 2) {
        for (int seat : SeatsFromOwn(app.myseatid)) {
            const std::int64_t id = app.seats[seat].nPlayerId;
            for (const RankEntry& e : m.arrRanks) {
                if (e.nPlayerId != id || id == 0) continue;
                if (!dlg.HasRow(id)) dlg.AddRow({id, e.nRank, e.nScore, NameOf(id)});
                app.Logf(false, " 玩家ID=%lld 当前名次：%d", static_cast<long long>(id), e.nRank);
                break;
            }
        }
        for (const RankEntry& e : m.arrRanks) {
            if (e.nPlayerId != app.args.myID) continue;
            setOwnRank(e.nRank);
            app.Logf(false, " 玩家自身排名/名次总数 = %d/%d 【%s %d】", static_cast<int>(panel.ownRank),
                     static_cast<int>(panel.total), TABLETOP_HERE);
        }
        for (size_t i = 0; i < n; ++i) {
            const std::int64_t id = m.arrPalyerId[i];
            // Array order is the rank: our id at index 2 gives place 3.
            if (id == app.args.myID) setOwnRank(static_cast<std::int32_t>(i + 1));
            if (!dlg.HasRow(id)) dlg.AddRow({id, static_cast<std::int32_t>(i + 1), m.arrScore[i], NameOf(id)});
        }
    } else {
        // Not at a table: the own place from the arrays, else from the ranking
        // list, which then also gives the own row.
        const auto inArrays = std::find(m.arrPalyerId.begin(), m.arrPalyerId.begin() + n, app.args.myID);
        if (inArrays != m.arrPalyerId.begin() + n) {
            setOwnRank(static_cast<std::int32_t>(inArrays - m.arrPalyerId.begin() + 1));
        } else if (ownEntry) {
            setOwnRank(ownEntry->nRank);
            if (!dlg.HasRow(app.args.myID))
                dlg.AddRow({app.args.myID, ownEntry->nRank, ownEntry->nScore, NameOf(app.args.myID)});
        }
        for (size_t i = 0; i < n; ++i) {
            const std::int64_t id = m.arrPalyerId[i];
            if (dlg.HasRow(id)) continue;
            const PlayerRow row{id, static_cast<std::int32_t>(i + 1), m.arrScore[i], NameOf(id)};
            // Our own row goes through StoreRow rather than AddRow.
            if (id == app.args.myID) dlg.StoreRow(row);
            else dlg.AddRow(row);
        }
    }
    dlg.sortPlayerList();
    dlg.EndListUpdate();
    app.Logf(false, " 排名报文 arrRanks个数: %u, arrPromoptStat个数:%u", static_cast<unsigned>(m.arrRanks.size()),
             static_cast<unsigned>(m.arrPromoptStat.size()));
    OwnValueWithoutSeat(dlg);
    // The match detail list.
    dlg.Detail().Clear();
    for (size_t i = 0; i < n && i < m.arrPromoptStat.size(); ++i) {
        const std::uint8_t st = m.arrPromoptStat[i];
        const bool playing = i < m.arrPlaying.size() && m.arrPlaying[i];
        // Codes 1, 2 and 4 mean promoted, pending and eliminated; any other code is unknown. A
        // player still playing gets a suffix.
        std::u16string state = st == 1 ? u"晋级" : st == 2 ? u"待定" : st == 4 ? u"被淘汰" : u"状态未知";
        if (playing) state += u" (比赛中)";
        dlg.Detail().AddRow({m.arrPalyerId[i], static_cast<std::int32_t>(i + 1), m.arrScore[i], NameOf(m.arrPalyerId[i]),
                             state, false});
        app.Logf(false, " 晋级状态(1-晋级 2-待定 4-淘汰): %u, 是否在比赛中:%d", static_cast<unsigned>(st), playing ? 1 : 0);
    }
    // Only in mode 0 does arrBlood update health in the list, the seats and the view seats.
    if (app.matchMode == 0) {
        for (size_t i = 0; i < n && i < m.arrBlood.size(); ++i) {
            for (auto& p : app.m_player_list)
                if (p.nPlayerId == m.arrPalyerId[i]) p.nHealth = m.arrBlood[i];
            for (int s = 1; s <= kSeats; ++s) {
                if (app.seats[s].nPlayerId != m.arrPalyerId[i] || m.arrPalyerId[i] == 0) continue;
                app.seats[s].nHealth = m.arrBlood[i];
                StoreSeatHealth(s, m.arrBlood[i]);
                app.Logf(false, " 排名报文更新玩家血量:MsRank seat=%d, nHealth= %lld", s, static_cast<long long>(m.arrBlood[i]));
                if (app.myseatid != 0) SetOwnValue(dlg, 0);
            }
        }
    }
    End("玩家排名报文");
}

void OnPrize(CTabletopDlg& dlg, wirepack::IMsgReader* r) {
    CTabletopApp& app = theApp();
    CMD_Prize m;
    if (!Read(m, r, "奖励指示开始", "CMD_Prize")) return;
    // The own nickname is decoded back from the GBK bytes stored at login.
    const std::wstring head =
        L"[" + FromGbk(app.myNickAnsi) + L"]恭喜您在Corvalo[" + W(app.matchName) + L"]比赛中";
    const bool champion = m.nRank == 1;
    const auto lines = [&] {
        for (const PrizeItem& p : m.arrPrizes) dlg.SystemLine(Fmt(L"  ▲ %d  ", p.amount) + W(p.name));
    };
    // Mode 0 writes only when there are prizes and does not set awardReceived. Other modes always
    // write the line, mark the award (so OnStageStart returns early) and set tableState to -1.
    if (app.matchMode == 0) {
        if (!m.arrPrizes.empty()) {
            dlg.Separator();
            dlg.SystemLine(head + (champion ? L"所向披靡，勇夺冠军，牌技超群，问鼎Corvalo！奖励如下："
                                            : Fmt(L"获得了第%d名，颁奖如下：", m.nRank)));
            lines();
        }
    } else {
        app.awardReceived = true;
        dlg.Separator();
        if (!m.arrPrizes.empty()) {
            dlg.SystemLine(head + (champion ? L"所向披靡，勇夺冠军，牌技超群，问鼎Corvalo！颁奖如下："
                                            : Fmt(L"获得了第%d名，牌技尚可修炼，少侠请再接再厉！颁奖如下：", m.nRank)));
            lines();
        } else {
            dlg.SystemLine(head + (champion ? L"所向披靡，勇夺冠军，牌技超群，问鼎Corvalo！"
                                            : Fmt(L"获得了第%d名，牌技尚可修炼，少侠请再接再厉！", m.nRank)));
        }
        app.tableState = -1;
    }
    End("奖励指示开始");
}

void OnChatAct(CTabletopDlg& dlg, wirepack::IMsgReader* r) {
    CMDMS_ChatAct m;
    if (!Read(m, r, "接收聊天报文", "CMDMS_ChatAct")) return;
    // The field is read within its length, whether or not it holds a zero.
    const std::string chat = m.strChat.substr(0, m.strChat.find('\0'));
    // An empty text, or one that starts with a zero, writes nothing. The text is decoded from GBK.
    if (!chat.empty()) {
        dlg.Panel().Output(L"[" + W(NameOf(m.nPlayerId)) + L"]", false, RGB(160, 122, 78));
        dlg.Panel().Output(L"说：" + FromGbk(chat), true, RGB(212, 185, 160));
    }
    End("接收聊天报文");
}

void OnMatchActionRsp(CTabletopDlg& dlg, wirepack::IMsgReader* r) {
    CTabletopApp& app = theApp();
    CMD_MatchActionRsp m;
    if (!Read(m, r, "玩家赛事动作回复", "CMD_MatchActionRsp")) return;
    app.Logf(false, " 玩家赛事动作回复u32ActResult=%d", m.u32ActResult);
    switch (m.u32ActResult) {
    // Success sets runType 2 for any action other than watching. Codes above 5 are only logged.
    case 0: if (m.nAction != CMD_MatchActionReq::kWatch) app.runType = 2; break;
    case 1: dlg.ShowInfoBox(L"您还没有报名"); break;
    case 2: dlg.ShowInfoBox(L"您使用道具复活次数已过"); break;
    case 3: dlg.ShowInfoBox(L"赛事不存在"); break;
    case 4: dlg.ShowFatalBox(L"您已经在游戏中"); break;
    case 5: dlg.ShowFatalBox(L"您正在游戏中或被淘汰，您可以尝试继续报名比赛！"); break;
    }
    End("玩家赛事动作回复");
}

void OnPromptNotify(CTabletopDlg&, wirepack::IMsgReader* r) {
    CMDMS_PromptNotify m;
    if (!Read(m, r, "牌桌信息提示", "CMDMS_PromptNotify")) return;
    // Only clears requestconnect; nothing here sets it back.
    if (m.bNoReconnect) theApp().install.requestconnect = 0;
    End("牌桌信息提示");
}

void OnRegularActRsp(CTabletopDlg& dlg, wirepack::IMsgReader* r) {
    CMD_RegularActRsp m;
    if (!Read(m, r, "接收常规动作回复报文", "CMD_RegularActRsp")) return;
    // Only action type 5 with result 1 writes the red warning.
    if (m.nActType == 5 && m.act_result == 1) dlg.Panel().Output(L"您血量不足，请及时补血!", true, RGB(255, 0, 0));
    theApp().Logf(false, " 常规动作回复报文，act_result = %d, pro.nActType = %d", m.act_result, m.nActType);
    End("接收常规动作回复报文");
}

void OnCastMagicRsp(CTabletopDlg& dlg, wirepack::IMsgReader* r) {
    CTabletopApp& app = theApp();
    CMD_CastMagic_Rsp m;
    if (!Read(m, r, "加血打印开始", "CMD_CastMagic_Rsp")) return;
    app.Logf(false, " 补血返回结果: u32Result = %d", m.u32Result);
    // Success writes the new health to our seat, our list record and view seat 0.
    if (m.u32Result == 0) {
        app.Logf(false, " 补血成功，当前血量:%lld", static_cast<long long>(m.nHealth));
        for (int s = 1; s <= kSeats; ++s)
            if (app.seats[s].nPlayerId == app.args.myID) app.seats[s].nHealth = m.nHealth;
        for (auto& p : app.m_player_list)
            if (p.nPlayerId == app.args.myID) p.nHealth = m.nHealth;
        app.healthByView[0] = m.nHealth;
        dlg.Panel().SetInfoPos(0, m.nHealth);
    } else if (m.u32Result == 1 || m.u32Result == 99) {
        dlg.Separator();
        dlg.SystemLine(m.u32Result == 1 ? L"您晶豆余额不足" : L"系统忙，暂时不可用");
        return;
    }
    End("加血打印开始");
}

void OnBaseChanged(CTabletopDlg&, wirepack::IMsgReader* r) {
    CMD_BaseChanged m;
    if (!Read(m, r, "基数变化指示", "CMD_BaseChanged")) return;
    // The next game start compares the base it carries.
    theApp().Logf(false, " 基数发生变化，当前的基数为%u", static_cast<unsigned>(m.nBase));
    End("基数变化指示");
}

void OnTurnEnd(CTabletopDlg&, wirepack::IMsgReader* r) {
    CTabletopApp& app = theApp();
    CMD_OnTurnEnd m;
    if (!Read(m, r, "一轮结束报文", "CMD_OnTurnEnd")) return;
    // Logs only. The remaining-table lines are written in modes other than 0.
    if (app.matchMode != 0) {
        app.Logf(false, " 剩余桌子数:%s  【%s %d】", std::to_string(m.nstilltablecount).c_str(), TABLETOP_HERE);
        app.Logf(false, " 一轮结束报文: 还有%u桌未完成比赛, 晋级人数%u,截至人数%u", static_cast<unsigned>(m.nstilltablecount),
                 static_cast<unsigned>(m.nPromoted), static_cast<unsigned>(m.nCutOff));
    }
    app.Logf(false, " match_ending = %d, matchtype=%d, nstilltablecount=%d 【%s %d】", m.match_ending ? 1 : 0,
             app.matchMode, m.nstilltablecount, TABLETOP_HERE);
    End("一轮结束报文");
}

void OnRankTable(CTabletopDlg&, wirepack::IMsgReader* r) {
    CMDMS_Rank_Table m;
    if (!Read(m, r, "当桌积分排名", "on_pro_CMD_MSRankTable")) return;
    theApp().Logf(false, " ------当桌积分排名 pro.arrRanks.size=%d", static_cast<int>(m.arrRanks.size()));
    End("当桌积分排名");
}

void OnPlayerCountRsp(CTabletopDlg&, wirepack::IMsgReader* r) {
    CMDMS_PlayerCountRsp m;
    if (!Read(m, r, "查询回复：当前报名人数", "CMDMS_PlayerCountRsp")) return;
    // Only a failure is acted on, by a log. The count itself is not used.
    if (m.nResult != kDataFollow) theApp().Log("-------####---查询当前报名人数失败---------------");
    End("查询回复：当前报名人数");
}

void OnPrizeInfo(CTabletopDlg& dlg, wirepack::IMsgReader* r) {
    CTabletopApp& app = theApp();
    CMDMS_PrizeInfo m;
    if (!Read(m, r, "查询回复：奖励与流程", "CMDMS_PrizeInfo")) return;
    app.Logf(false, "process_detail = %s", U8(m.process_detail).c_str());
    for (const std::u16string& line : m.prize_arr) app.Logf(false, " prize_arr = %s", U8(line).c_str());
    // The fields are logged even on failure. Only a failure writes a line to the panel.
    if (m.nResult != kDataFollow) dlg.SystemLine(L"查询奖励与流程信息失败！");
    End("查询回复：奖励与流程");
}

}  // namespace

// A linear search of a fixed table of 25 distinct ids. An id the table lacks is dropped without a
// log, after the game logic has already seen it in on_pro_dispatch.
void DispatchMatch(wirepack::IMsgReader* r, CTabletopDlg& dlg) {
    using Handler = void (*)(CTabletopDlg&, wirepack::IMsgReader*);
    static const struct {
        std::uint16_t id;
        Handler handler;
    } kHandlers[] = {
        {270, OnCastMagicRsp},      {1090, OnRegularActRsp},
        {1094, OnMatchInfo},        {1096, OnBaseChanged},
        {1098, OnTableSetup},       {1102, OnFreeGameStep},
        {1106, OnPrize},            {1108, OnTurnRoundEnd},
        {1110, OnEndingStage},      {1112, OnTurnRoundStart},
        {1114, OnTurnEnd}, {1116, OnMatchActionRsp},
        {1118, OnPromptNotify},     {1122, OnNewPlayer},
        {1124, OnRank},             {1125, OnRankTable},
        {1126, OnUpdatePlayerData}, {1128, OnStageStart},
        {1130, OnMatchInfoRsp},     {1132, OnPlayerCountRsp},
        {1134, OnPrizeInfo}, {1135, OnMatchStart},
        {1146, OnTakeSeatInfo},     {1147, OnChatAct},
        {1282, OnSignUpRsp},
    };
    for (const auto& h : kHandlers)
        if (h.id == r->GetId()) return h.handler(dlg, r);
}

}  // namespace tabletop
