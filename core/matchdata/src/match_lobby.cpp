/*
 * Runs the match lobby. It loads the game list, rank tables and server pairs at start-up, decodes
 * server messages into model_ updates and view refreshes, turns view actions into requests to the
 * server, and starts game processes. model_ holds the zones, match lists, the user's sign-ups and
 * the wallet, and is shared by all handlers. serverPairs_, returnMatchId_ and processes_ carry
 * state between calls. Callbacks of queued questions keep record keys rather than pointers and
 * look records up again, because lists may change before the user answers.
 */
#include "matchdata/match_lobby.h"

#include "matchdata/game_list.h"
#include "protocol/lobby_messages.h"
#include "text/ansi.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <fstream>

namespace matchdata {

using namespace protocol;

namespace {

// Converts a UTF-8 literal to the UTF-16 text the host and views take.
std::u16string U(const char* utf8) { return text::from_utf8(utf8); }

// Output longer than 255 bytes is cut short by snprintf rather than overflowing the buffer.
template <class... Values>
std::u16string Printf(const char* format, Values... values) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, values...);
    return text::from_utf8(buffer);
}

// The plain notice: its layout shows the second line only.
TipRequest Notice(std::u16string line) {
    // line1 and the other fields keep their defaults.
    TipRequest t;
    t.line2 = std::move(line);
    return t;
}

// A skinned dialog of fixed size with no text lines; it is used when beans are short.
TipRequest NoMoneyTip() {
    TipRequest t;
    t.skin = u"nomoneytipsdialog";
    t.width = 469;
    t.height = 323;
    return t;
}

// A mode-2 question whose answer callers compare with kTipOk before re-entering a game.
TipRequest ReenterQuestion() {
    TipRequest t;
    t.mode = 2;
    t.line1 = U("您已经在比赛中，");
    t.line2 = U("是否重新进入游戏参加比赛？");
    return t;
}

constexpr std::int32_t kBeans = 2;

// Reads at most limit bytes; a file that can't be opened gives an empty string.
std::string ReadFile(const std::filesystem::path& file, std::size_t limit) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    std::string bytes(limit, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(limit));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

}  // namespace

// Only references are stored, so the host, views and process starter must outlive the lobby.
MatchLobby::MatchLobby(ILobbyHost& host, IMatchViews& views, IProcessStarter& processes)
    : host_(host), views_(views), starter_(processes) {}

MatchLobby::~MatchLobby() = default;

// Shows a tip at once and returns its result, unlike QueueTip, which defers it.
int MatchLobby::Tip(const TipRequest& tip) { return host_.ShowTip(tip); }

// ---------------------------------------------------------------------------
// Start-up.

void MatchLobby::LoadGames() {
    // Example: gameId 12 reads resource/Rank/Rank12.ini. A game whose rank file is missing or
    // empty gets no rankTables entry, and a repeated game id overwrites the earlier table.
    const std::filesystem::path root(host_.ProgramFolder());
    model_.games = LoadGameList(root / u"LobbyDate" / u"gamelist.xml");
    for (const GameInfo& g : model_.games) {
        auto steps = LoadRankFile(root / u"resource" / u"Rank" / ("Rank" + std::to_string(g.gameId) + ".ini"));
        if (!steps.empty()) model_.rankTables[g.gameId] = std::move(steps);
    }
}

void MatchLobby::LoadGameServerList() {
    const std::filesystem::path file = std::filesystem::path(host_.ProgramFolder()) / u"LobbyDate" / u"gamesvrlist.cfg";
    // A missing file gives no pairs, and MapServerAddress then leaves every address unchanged.
    serverPairs_ = ParseGameServerPairs(ReadFile(file, 1 << 20));
}

// ---------------------------------------------------------------------------
// Received messages.

namespace {

// The handler runs only when decoding succeeds, but true is returned in both cases, so a known id
// counts as handled even when it fails to decode.
template <class Msg, class Handler>
bool Handle(wirepack::IMsgReader* reader, Handler&& handler) {
    Msg m;
    if (m.FromReader(reader)) handler(m);
    return true;
}

}  // namespace

// A null reader or an unknown id gives false. The user id is read once; several handlers run only
// when the message names this user.
bool MatchLobby::OnMessage(wirepack::IMsgReader* reader) {
    if (!reader) return false;
    const std::int64_t me = host_.UserId();
    switch (reader->GetId()) {
    case CMD_LeftZoneIdList::kId:
        return Handle<CMD_LeftZoneIdList>(reader, [&](auto& m) { OnLeftZoneIdList(m); });
    case CMD_AllMatchInfoRsp::kId:
        return Handle<CMD_AllMatchInfoRsp>(reader, [&](auto& m) { OnAllMatchInfoRsp(m); });
    case CMD_AllFreeMatch::kId:
        return Handle<CMD_AllFreeMatch>(reader, [&](auto& m) { OnAllFreeMatch(m); });
    case CMD_MyMatchRsp::kId:
        return Handle<CMD_MyMatchRsp>(reader, [&](auto& m) { if (m.nUserId == me) OnMyMatchRsp(m); });
    case CMD_PlanCountChanged::kId:
        return Handle<CMD_PlanCountChanged>(reader, [&](auto& m) { OnPlanCountChanged(m); });
    case CMD_SignUpRsp::kId:
        return Handle<CMD_SignUpRsp>(reader, [&](auto& m) { if (m.nWho == me) OnSignUpRsp(m); });
    case CMD_SignUpUserNumRsp::kId:
        return Handle<CMD_SignUpUserNumRsp>(reader, [&](auto& m) { if (m.nUserId == me) OnSignUpUserNumRsp(m); });
    case CMD_PlayerHaveMatchStart::kId:
        // This log line is written before decoding, so it appears even for messages that fail to
        // decode.
        host_.Log(U("收到CMD_PlayerHaveMatchStart"));
        return Handle<CMD_PlayerHaveMatchStart>(reader, [&](auto& m) { if (m.nUserId == me) OnPlayerHaveMatchStart(m); });
    case CMDMS_HasRight::kId:
        return Handle<CMDMS_HasRight>(reader, [&](auto& m) { OnHasRight(m); });
    case CMD_MatchListRsp::kId:
        return Handle<CMD_MatchListRsp>(reader, [&](auto& m) { OnMatchListRsp(m); });
    case CMD_FundAgentMoneyInfoRsp::kId:
        return Handle<CMD_FundAgentMoneyInfoRsp>(reader, [&](auto& m) { if (m.nUserId == me) OnFundAgentMoneyInfoRsp(m); });
    default:
        return false;
    }
}

// Rebuilds the zone list from scratch. Zones whose orderKey, read as unsigned, is 10000 or more
// are skipped, and negative keys fall under that too. The stable sort keeps server order among
// equal keys. The last-used zone is then selected, its matches requested and its rank shown.
void MatchLobby::OnLeftZoneIdList(const CMD_LeftZoneIdList& m) {
    views_.ClearZoneRows();
    model_.zoneExpCurrency.clear();
    model_.zoneRankGame.clear();
    model_.zones.clear();
    for (const protocol::ZoneInfo& z : m.zones) {
        if (static_cast<std::uint32_t>(z.orderKey) >= 10000u) continue;
        model_.zones.push_back({z.zoneId, z.orderKey, z.name});
        model_.zoneExpCurrency[z.zoneId] = z.expCurrency;
        model_.zoneRankGame[z.zoneId] = z.rankGame;
    }
    std::stable_sort(model_.zones.begin(), model_.zones.end(),
                     [](const ZoneEntry& a, const ZoneEntry& b) { return a.orderKey < b.orderKey; });
    for (const ZoneEntry& z : model_.zones) {
        if (!host_.ZoneHasImage(z.zoneId))
            host_.Log(Printf(" -------未找到配置文件里的赛区图片:Groupid=%u", static_cast<unsigned>(z.zoneId)));
        views_.AddZoneRow(z);
    }
    views_.LayoutLists();
    // RequestMatches falls back to the first zone when this stored zone is absent from the list.
    model_.currentZone = host_.ReadLastZone();
    RequestMatches();
    ShowZoneRank();
}

// Clearing listRequested and setting listArrived makes OnListTimer stop the retries. Added records
// are not drawn until the end marker comes. At the end, sign-ups are pruned, applied, checked and
// the zone sorted, in that order, before the tree is filled.
void MatchLobby::OnAllMatchInfoRsp(const CMD_AllMatchInfoRsp& m) {
    model_.listRequested = false;
    model_.listArrived = true;
    host_.StopListTimer();
    switch (m.nFlag) {
    case kMatchListAdd:
        model_.AddMatch(RecordFromMatchList(m));
        break;
    case kMatchListRemove:
        model_.RemoveMatch(m.nZoneId, Low32(m.nMatchId));
        views_.FillMatchTree();
        break;
    case kMatchListEnd: {
        host_.HideInfoText();
        const std::int32_t zone = model_.currentZone;
        model_.PruneMySignups(zone);
        model_.ApplyMySignups(zone);
        model_.ValidateMySignups(zone);
        model_.SortZone(zone);
        views_.FillMatchTree();
        ShowZoneRank();
        break;
    }
    default:
        break;
    }
}

// The room-list counterpart of OnAllMatchInfoRsp; it leaves the list timer and its flags alone.
void MatchLobby::OnAllFreeMatch(const CMD_AllFreeMatch& m) {
    switch (m.nFlag) {
    case kMatchListAdd:
        model_.AddMatch(RecordFromRoomList(m));
        break;
    case kMatchListRemove:
        model_.RemoveMatch(m.nZoneId, Low32(m.nMatchId));
        views_.FillRoomList();
        break;
    case kMatchListEnd:
        model_.SortZone(model_.currentZone);
        views_.FillRoomList();
        break;
    default:
        break;
    }
}

// Before the end marker, each entry records a sign-up in every zone the plan index gives for its
// plan. Entries are dropped while the plan index is empty.
void MatchLobby::OnMyMatchRsp(const CMD_MyMatchRsp& m) {
    if (!m.EndsList()) {
        if (model_.PlanIndexEmpty()) return;
        const auto zones = model_.PlanZones(m.nPlanId);
        for (const std::int32_t zone : std::vector<std::int32_t>(zones.begin(), zones.end()))
            model_.AddMySignup(zone, Low32(m.nPlanId));
        return;
    }
    model_.PruneMySignups(model_.currentZone);
    model_.ApplyMySignups(model_.currentZone);
    views_.FillMatchTree();
}

// A server time of zero or less falls back to the local clock. Timed and full matches refresh in
// the tree, rooms refresh in the room list, and an unknown record changes nothing on screen.
void MatchLobby::OnPlanCountChanged(const CMD_PlanCountChanged& m) {
    host_.SetClockPanel(m.nServerTime > 0 ? m.nServerTime : host_.NowSeconds());
    const MatchRecord* r = model_.UpdatePlanCount(m).record;
    if (!r) return;
    if (r->kind == kTimedMatch || r->kind == kFullMatch) {
        views_.RefreshMatchItem(model_.currentZone, Low32(m.nMatchId));
    } else if (r->IsRoom()) {
        views_.UpdateRoomItem(model_.currentZone, Low32(m.nMatchId));
    }
}

// Handles every zone that lists the match and stops at the first zone where the record is missing.
// Only the first tip is kept. A result of 5 on a sign-up, with no tip yet, asks the re-entry
// question instead, and that question is queued after any tip.
void MatchLobby::OnSignUpRsp(const CMD_SignUpRsp& m) {
    if (model_.MatchIndexEmpty()) return;
    const auto listed = model_.MatchZones(m.nMatchId);
    if (listed.empty()) return;
    const std::vector<std::int32_t> zones(listed.begin(), listed.end());
    const std::int32_t planId = Low32(m.nPlanId);
    std::optional<TipRequest> tip;
    std::uint32_t reenter = 0;  // the record of a re-entry question
    for (const std::int32_t zone : zones) {
        MatchRecord* r = model_.FindMatch(zone, m.nMatchType, Low32(m.nMatchId));
        if (!r) break;
        if (m.nResult == 0) {
            views_.HideMatchProcess();
            if (m.nOper == CMD_SignUpRsp::kSignUp) {
                r->signedUp = true;
                r->myPlanId = planId;
                if (r->IsRoom()) continue;
                model_.AddMySignup(r->zoneId, planId);
                // The success tip, with a 5-second countdown, appears only for a timed match whose
                // plan the record holds.
                if (r->kind == kTimedMatch && !tip && r->Plan(m.nPlanId)) {
                    TipRequest t;
                    t.mode = 1;
                    t.countdown = 5;
                    t.line1 = U("恭喜您报名成功!");
                    t.line2 = U("请在赛前5分钟开启游戏，预祝您取得佳绩.");
                    tip = t;
                }
                views_.RefreshMatchItem(model_.currentZone, Low32(m.nMatchId));
            } else if (m.nOper == CMD_SignUpRsp::kWithdraw) {
                model_.RemoveMySignup(r->zoneId, planId);
                r->signedUp = false;
                r->myPlanId = 0;
                // The withdrawal notice wording depends on whether the record's fee amount is
                // zero.
                if (!tip) tip = Notice(U(r->feeAmount == 0 ? "退赛成功。" : "退赛成功，报名费已返还！"));
                if (!r->IsRoom()) views_.RefreshMatchItem(model_.currentZone, Low32(m.nMatchId));
            } else if (!r->IsRoom()) {
                views_.RefreshMatchItem(model_.currentZone, Low32(m.nMatchId));
            }
        } else if (m.nOper == CMD_SignUpRsp::kSignUp) {
            // reenter holds the record's key, and 0 means no question.
            if (m.nResult == 5 && !tip) {
                reenter = r->key;
                break;
            }
            if (tip) continue;
            std::u16string text;
            switch (m.nResult) {
            case 1: text = host_.String(LobbyString::SignUpNoMoney); break;
            case 2: text = host_.String(LobbyString::SignUpOver); break;
            case 3: text = host_.String(LobbyString::SignUpAlready); break;
            case 4: text = host_.String(LobbyString::SystemError); break;
            case 5: text = host_.String(LobbyString::InMatch); break;
            case 6: text = host_.String(LobbyString::SignUpStopped); break;
            default: text = U("您报名 ") + r->name + U(" 失败"); break;
            }
            // A shortage of money with beans as the fee or condition currency shows the skinned
            // dialog instead of the text notice.
            if (m.nResult == 1 && (r->chosenFeeCurrency == kBeans || r->conditionCurrency == kBeans)) {
                tip = NoMoneyTip();
            } else {
                tip = Notice(text);
            }
        } else if (!tip) {
            tip = Notice(U("您退赛 ") + r->name + U(" 失败"));
        }
    }
    if (tip) host_.QueueTip(*tip);
    if (reenter == 0) return;
    // The callback finds the record again by key and re-enters only on kTipOk, as a local start
    // with match type 0. It launches in local mode only for full matches.
    host_.QueueTip(ReenterQuestion(), [this, reenter, planId](int result) {
        if (result != kTipOk) return;
        const MatchRecord* r = model_.ByKey(reenter);
        if (!r) return;
        host_.Log(U("玩家在游戏中,申请重新进入游戏"));
        InitGameProc(LocalStart(*r, planId, 0), r->kind == kFullMatch);
    });
}

// Counts that arrive while the sign-up dialog is hidden are dropped.
void MatchLobby::OnSignUpUserNumRsp(const CMD_SignUpUserNumRsp& m) {
    if (views_.SignupDialogVisible()) views_.UpdateSignupCount(m);
}

// A start sent by the server runs with localStart false, so InitGameProc answers the server with
// CMD_ClientMatchStartRsp.
void MatchLobby::OnPlayerHaveMatchStart(const CMD_PlayerHaveMatchStart& m) {
    host_.Log(U("CMD_PlayerHaveMatchStart接收并解析正确"));
    InitGameProc(m, false);
}

// The callback reads returnMatchId_ at the moment the user answers; that value is the one
// MatchDetails last stored. It looks the match up with match type 0 in each zone and launches the
// first record it finds.
void MatchLobby::OnHasRight(const CMDMS_HasRight& m) {
    if (!m.bRight) {
        host_.Log(U("玩家无权限重返到比赛中!"));
        return;
    }
    const std::int32_t plan = Low32(m.nMatchId);  // field 1 of this answer: the plan to return to
    host_.QueueTip(ReenterQuestion(), [this, plan](int result) {
        if (result != kTipOk) return;
        if (!model_.MatchIndexEmpty()) {
            if (const auto zones = model_.MatchZones(returnMatchId_); !zones.empty()) {
                for (const std::int32_t zone : std::vector<std::int32_t>(zones.begin(), zones.end())) {
                    const MatchRecord* r = model_.FindMatch(zone, 0, Low32(returnMatchId_));
                    if (!r) continue;
                    host_.Log(U("玩家在游戏中, 有权限回到比赛中, 申请重新进入游戏!"));
                    InitGameProc(LocalStart(*r, plan, 0), r->kind == kFullMatch);
                    return;
                }
            }
        }
        host_.Log(U(" 未找到相关的游戏!"));
    });
}

// Every row takes the message's seat count; the refresh timer restarts after each list.
void MatchLobby::OnMatchListRsp(const CMD_MatchListRsp& m) {
    std::vector<IMatchViews::Table> tables;
    tables.reserve(m.tables.size());
    for (const MatchTableEntry& t : m.tables) tables.push_back({t.value3, m.nSeats, Low32(t.tableId)});
    views_.ShowMatchTables(tables, m.nValue2);
    host_.StartTableRefreshTimer();
}

// Only the two wallet results go on. The rank is shown again because experience is read from the
// wallet.
void MatchLobby::OnFundAgentMoneyInfoRsp(const CMD_FundAgentMoneyInfoRsp& m) {
    if (m.nResult != CMD_FundAgentMoneyInfoRsp::kWallet && m.nResult != CMD_FundAgentMoneyInfoRsp::kWalletWithSubsidy)
        return;
    model_.wallet = m.wallet;
    ShowZoneRank();
    host_.ShowWallet(model_.wallet);
    host_.ForwardWalletToWish(m);
    if (m.nResult == CMD_FundAgentMoneyInfoRsp::kWalletWithSubsidy) {
        TipRequest t = Notice(U("您晶豆余额不足1000,系统赠送补助金500(每日限3次)"));
        t.countdown = 3;
        host_.QueueTip(t);
    }
}

// ---------------------------------------------------------------------------
// The games pane.

void MatchLobby::SendMatchListRequests(std::int32_t zone) {
    // The same request is sent twice, first with list flag 1 and then with 0.
    CMD_AllMatchInfoReq req;
    req.nZoneId = zone;
    req.nListFlag = 1;
    host_.Send(req);
    req.nListFlag = 0;
    host_.Send(req);
}

void MatchLobby::SendMyMatchRequest() {
    CMD_MyMatchReq req;
    req.nUserId = host_.UserId();
    host_.Send(req);
}

// Does nothing for the current zone or when logged out. A zone counts as stale when it was last
// requested more than 10 seconds ago: requested at 100, it is stale at 111 but not at 110. A zone
// with no list, or a stale one, is emptied and asked for again; otherwise the server is only told
// about the change. The rank is shown here only for zones seen before. Zones at or below 0 are not
// saved as the last zone.
void MatchLobby::OnZoneSelected(std::int32_t zone) {
    if (zone == model_.currentZone || !host_.LoggedIn()) return;
    model_.currentZone = zone;
    const std::int64_t now = host_.NowSeconds();
    bool stale = false;
    if (const auto seen = model_.zoneRequestTimes.find(zone); seen != model_.zoneRequestTimes.end()) {
        stale = now - seen->second > 10;
        ShowZoneRank();
    }
    model_.zoneRequestTimes[zone] = now;
    const bool request = !model_.ZoneList(zone) || stale;
    // A list asked for anew is emptied first, so the views never show
    // records that are about to go.
    if (request) model_.ResetZone(zone);
    views_.FillRoomList();
    views_.FillMatchTree();
    if (request) {
        host_.ShowInfoText(U("正在取比赛信息....."));
        SendMatchListRequests(zone);
        model_.listRequested = true;
        model_.listArrived = false;
        // listRequested stays true until a list message arrives, so OnListTimer neither retries
        // nor stops during this wait.
        host_.StartListTimer(5000);
    } else {
        CMD_PlayerChangeGame change;
        change.nUserId = host_.UserId();
        change.nZoneId = zone;
        host_.Send(change);
    }
    model_.ClearMySignups();
    SendMyMatchRequest();
    if (zone > 0) host_.WriteLastZone(zone);
}

// The row stays 0 when the current zone is 0 or not listed, so the first zone is chosen. An empty
// zone list sends nothing. listRequested false lets OnListTimer retry every second until a list
// message arrives.
void MatchLobby::RequestMatches() {
    int row = 0;
    if (model_.currentZone > 0) {
        for (std::size_t i = 0; i < model_.zones.size(); ++i) {
            if (model_.zones[i].zoneId == model_.currentZone) {
                row = static_cast<int>(i);
                break;
            }
        }
    }
    if (model_.zones.empty()) return;
    model_.currentZone = model_.zones[static_cast<std::size_t>(row)].zoneId;
    views_.SelectZoneRow(row);
    SendMatchListRequests(model_.currentZone);
    model_.listRequested = false;
    model_.listArrived = false;
    host_.StartListTimer(1000);
    model_.ClearMySignups();
    SendMyMatchRequest();
}

// Stops the timer once a list has arrived. Otherwise, unless a user-chosen request is pending, it
// re-reads the last zone and asks again.
void MatchLobby::OnListTimer() {
    host_.Log(U("重新申请发送比赛列表!"));
    if (model_.listArrived) {
        host_.StopListTimer();
    } else if (!model_.listRequested) {
        model_.currentZone = host_.ReadLastZone();
        RequestMatches();
    }
}

// A zone missing from either map uses 0 for the rank game or the currency. Experience is the low
// 32 bits of the wallet amount in that currency.
void MatchLobby::ShowZoneRank() {
    const std::int32_t zone = model_.currentZone;
    const auto currency = model_.zoneExpCurrency.find(zone);
    const auto game = model_.zoneRankGame.find(zone);
    const std::int32_t rankGame = game == model_.zoneRankGame.end() ? 0 : game->second;
    const std::int32_t expCurrency = currency == model_.zoneExpCurrency.end() ? 0 : currency->second;
    const std::int32_t experience = Low32(WalletAmount(model_.wallet, expCurrency));
    const RankTitle t = model_.GetRankTitle(rankGame, experience);
    views_.ShowRank(t.title, experience, t.next);
}

// Returns the key of the first fee-free room in the current zone's list order, or 0 when there is
// none or the zone has no list.
std::uint32_t MatchLobby::FreeRoomToJoin() const {
    const auto* list = model_.ZoneList(model_.currentZone);
    if (!list) return 0;
    for (const auto& r : *list) {
        if (r->IsRoom() && r->feeAmount == 0) return r->key;
    }
    return 0;
}

// With currentZone at 0 and the request times cleared, the next selected zone always goes through
// and is requested afresh.
void MatchLobby::Logout() {
    model_.currentZone = 0;
    model_.ClearMySignups();
    model_.ClearMatches();
    model_.zoneRequestTimes.clear();
    views_.FillRoomList();
    views_.FillMatchTree();
    views_.HideRank();
}

// ---------------------------------------------------------------------------
// The views' requests.

void MatchLobby::MatchSignUp(std::uint32_t key, std::int32_t planId) {
    // The version check may run an update dialog, so the record is fetched again afterward.
    // Table-frame games connect to the wealth server; others open the sign-up dialog.
    const MatchRecord* r = model_.ByKey(key);
    if (!r || !CheckGameVersion(r->gameId)) return;
    r = model_.ByKey(key);  // the update dialog may have let a list change in
    if (!r) return;
    if (r->gameId == kTableFrameGame) {
        host_.ConnectWealthServer(r->serverAddress, r->serverPort, planId);
        views_.PrepareMatchDisplay(key, false);
    } else {
        views_.ShowSignupDialog(key, planId);
    }
}

// The server is contacted only when no plan has a state equal to its active flag as 0 or 1. A plan
// that is active with state 1 counts as open, so no connection is made. returnMatchId_ is set only
// on that path and is what OnHasRight's callback looks up.
void MatchLobby::MatchDetails(std::uint32_t key, std::int32_t planId) {
    const MatchRecord* r = model_.ByKey(key);
    if (!r) return;
    if (r->gameId == kTableFrameGame) {
        host_.ConnectWealthServer(r->serverAddress, r->serverPort, planId);
        views_.PrepareMatchDisplay(key, true);
        return;
    }
    views_.ShowMatchProcess(key, planId);
    const bool open = std::any_of(r->plans.begin(), r->plans.end(),
                                  [](const MatchPlan& p) { return (p.active ? 1 : 0) == p.state; });
    if (!open) {
        host_.ConnectMatchServer(r->serverAddress, r->serverPort, planId);
        returnMatchId_ = r->matchId;
    }
}

// Only currencies present in the wallet are checked; a fee or condition in a currency the wallet
// lacks passes. Example: an amount of 500 against a need of 1000 is below, so enough becomes
// false. noMoneyTip follows the fee currency in both checks.
bool MatchLobby::WalletAllows(const MatchRecord& r, bool& noMoneyTip) const {
    bool enough = true;
    noMoneyTip = false;
    // Counts are unsigned 32-bit: a fee of 2^31 or more is no negative number.
    const auto below = [](std::int64_t amount, std::int32_t need) {
        return static_cast<std::uint64_t>(amount) < static_cast<std::uint32_t>(need);
    };
    for (const WalletEntry& e : model_.wallet) {
        if (e.currency == r.chosenFeeCurrency && below(e.amount, r.chosenFeeAmount)) {
            enough = false;
            if (r.chosenFeeCurrency == kBeans) noMoneyTip = true;
        }
        if (e.currency == r.conditionCurrency && below(e.amount, r.conditionAmount)) {
            enough = false;
            if (r.chosenFeeCurrency == kBeans) noMoneyTip = true;
        }
    }
    return enough;
}

// Runs as a blocking Tip rather than a queued one.
void MatchLobby::ShowNoMoney(bool noMoneyTip) {
    Tip(noMoneyTip ? NoMoneyTip() : Notice(host_.String(LobbyString::SignUpNoMoney)));
}

// Builds the start message a server would send, with op type kLaunch so InitGameProc accepts it.
// The server address keeps its bit pattern as a signed value, and nUserId keeps its default.
CMD_PlayerHaveMatchStart MatchLobby::LocalStart(const MatchRecord& r, std::int32_t planId,
                                                std::int32_t matchType) const {
    CMD_PlayerHaveMatchStart m;
    m.nMatchType = matchType;
    m.nPlanId = planId;
    m.nMatchId = r.matchId;
    m.nGameId = r.gameId;
    m.nOpType = CMD_PlayerHaveMatchStart::kLaunch;
    m.nServerIp = static_cast<std::int32_t>(r.serverAddress);
    m.nServerPort = r.serverPort;
    return m;
}

// A full match already signed up to this plan sends a withdrawal. Otherwise, after the wallet
// check, it launches the game directly without any sign-up request. Other kinds always send a
// request; rooms are always signed up and never withdrawn, paying the chosen fee.
void MatchLobby::MatchOper(std::uint32_t key, std::int32_t planId) {
    const MatchRecord* r = model_.ByKey(key);
    if (!r) return;
    CMD_SignUpReq req;
    req.nWho = host_.UserId();
    req.nPlanId = planId;
    req.nMatchId = r->matchId;
    if (r->kind == kFullMatch) {
        if (r->SignedUpTo(planId)) {
            req.nOper = CMD_SignUpRsp::kWithdraw;
            host_.Send(req);
            return;
        }
        bool noMoneyTip = false;
        if (!WalletAllows(*r, noMoneyTip)) {
            ShowNoMoney(noMoneyTip);
            return;
        }
        host_.Log(U(" On_Match_Oper matchstart ---"));
        InitGameProc(LocalStart(*r, planId, 0), true);
        return;
    }
    req.nRoom = r->IsRoom() ? 1 : 0;
    req.nOper = r->SignedUpTo(planId) && !r->IsRoom() ? CMD_SignUpRsp::kWithdraw : CMD_SignUpRsp::kSignUp;
    req.nFeeType = r->chosenFeeCurrency;
    req.nFeeCount = r->chosenFeeAmount;
    host_.Send(req);
}

// The table id fills the plan id slot. Rooms start with match type 1 and others with 0, always in
// local mode.
void MatchLobby::QuickSignUp(std::uint32_t key, std::int32_t tableId) {
    const MatchRecord* r = model_.ByKey(key);
    if (!r) return;
    bool noMoneyTip = false;
    if (!WalletAllows(*r, noMoneyTip)) {
        ShowNoMoney(noMoneyTip);
        return;
    }
    InitGameProc(LocalStart(*r, tableId, r->IsRoom() ? 1 : 0), true);
}

// ---------------------------------------------------------------------------
// Game launch.

bool MatchLobby::InitGameProc(const CMD_PlayerHaveMatchStart& m, bool localStart) {
    // The record comes from the first zone the match index lists for the match. Missing records,
    // an op type other than kLaunch, an unusable folder name or a failed process start all return
    // false. The last two also queue a failure notice. Each started process is kept for
    // TerminateGameProcesses, and only starts sent by the server are answered.
    host_.Log(U(" InitGameProc ---"));
    const MatchRecord* r = nullptr;
    if (const auto zones = model_.MatchZones(m.nMatchId); !zones.empty())
        r = model_.FindMatch(zones.front(), m.nMatchType, Low32(m.nMatchId));
    const GameInfo* game = model_.FindGame(m.nGameId);
    if (!r || !game) {
        host_.Log(Printf("######################### InitGameProc pmif = %p or pgd = %p null---",
                         static_cast<const void*>(r), static_cast<const void*>(game)));
        host_.Log(Printf("######################### InitGameProc nGameId=%d, nMatchType=%d, nPlanId=%" PRId64,
                         m.nGameId, m.nMatchType, m.nMatchId));
        return false;
    }
    if (m.nOpType != CMD_PlayerHaveMatchStart::kLaunch) {
        host_.Log(Printf(" -------InitGameProc 错误 matchStart.nOpType = %d ", m.nOpType));
        return false;
    }
    const auto program = GameProgram(std::filesystem::path(host_.ProgramFolder()), *game);
    if (!program) {
        host_.Log(U(" -------InitGameProc 游戏目录名无效: ") + game->engName);
        host_.QueueTip(Notice(host_.String(LobbyString::InitGameFailed)));
        return false;
    }
    LaunchArgs a;
    a.program = program->u16string();
    a.userId = host_.UserId();
    a.passwordHex = host_.PasswordCipher();
    // The server address is swapped through the pair list for the user's line before it goes on
    // the command line.
    a.address = static_cast<std::int32_t>(
        MapServerAddress(static_cast<std::uint32_t>(m.nServerIp), serverPairs_, host_.LineChoice()));
    a.port = m.nServerPort;
    a.lineChoice = host_.LineChoice();
    a.planId = m.nPlanId;
    a.fullMatch = r->kind == kFullMatch;
    a.localStart = localStart;
    a.feeType = r->chosenFeeCurrency;
    a.feeCount = r->chosenFeeAmount;
    const std::u16string commandLine = LaunchCommandLine(a);
    ProcessEntry started;
    std::uint32_t error = 0;
    if (!starter_.Start(a.program, commandLine, host_.ProgramFolder(), started, error)) {
        host_.Log(Printf(" -------GetLastError:%d", static_cast<int>(error)));
        host_.Log(U(" InitGameProc 进程创建失败 ---"));
        host_.QueueTip(Notice(host_.String(LobbyString::InitGameFailed)));
        return false;
    }
    processes_.push_back(started);
    if (!localStart) {
        CMD_ClientMatchStartRsp rsp;
        rsp.nUserId = m.nUserId;
        rsp.nPlanId = m.nPlanId;
        rsp.nMatchId = m.nMatchId;
        host_.Send(rsp);
    }
    host_.Log(U(" InitGameProc 成功 ---"));
    return true;
}

// An unknown game fails the check. A game with no engine name counts as installed version 0.
// Example: listed "1.2" gives 0x0001000200000000 and installed "1.1.9" gives 0x0001000100090000,
// which is lower, so the update dialog runs and its result is returned.
bool MatchLobby::CheckGameVersion(std::int32_t gameId) {
    const GameInfo* game = model_.FindGame(gameId);
    if (!game) return false;
    const std::uint64_t listed = ParseVersion(text::to_utf8(game->version));
    const std::string engine = text::to_utf8(game->engName);
    const std::uint64_t installed =
        engine.empty() ? 0 : ParseVersion(ReadInstalledVersion(host_.ReadGameConfig(game->engName), engine));
    if (installed >= listed) return true;
    const GameInfo copy = *game;  // the dialog may run while the list is read again
    return host_.RunGameUpdateDialog(copy);
}

void MatchLobby::TerminateGameProcesses() {
    // Ends every process InitGameProc started and then forgets them all.
    starter_.TerminateAll(processes_);
    processes_.clear();
}

}  // namespace matchdata
