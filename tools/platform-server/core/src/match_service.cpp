/*
 * Plays a scripted match server for one player over a Link. ParseMatchScript reads an INI script
 * into a MatchScript, and MatchService answers the player's frames according to it. OnFrame, under
 * mutex_, decodes each frame, checks the login proof, handles sign-up, match queries, match and
 * table actions and chat, passes in-game messages to the hand code and then runs due timers. A
 * match starts from a sign-up, a match action or the last waiting-room poll; StartMatch sends the
 * table, seats and ranking and starts rounds, and EndRound eliminates, ranks and either starts the
 * next round or ends the match with FinishMatch. Script fault settings can close the connection
 * once, hold a round, or send out-of-range or wrongly typed data.
 */
#include "platform/match_service.h"

#include "crypto/login_cipher.h"
#include "protocol/game_messages.h"
#include "protocol/match_messages.h"
#include "protocol/notice_messages.h"
#include "protocol/session_messages.h"
#include "protocol/table_messages.h"
#include "text/ansi.h"
#include "wirepack/qwirepack.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <limits>
#include <type_traits>

namespace platform {
namespace {

using namespace protocol;

// One in-game message of the table at a time: its header serial counts up.
constexpr int kSerialOffset = 12;
// The health every player of a free game starts with.
constexpr std::int64_t kStartHealth = 1000;
// Answers to a table action and to a match action.
constexpr std::int32_t kActDone = 0;
// The answer to a sit-down on a seat that is not free.
constexpr std::int32_t kSeatTaken = 1;
// The answer to a match action while the player is out.
constexpr std::int32_t kPlayingOrOut = 5;

// "name" or "name:value" items separated by commas; false with the problem
// for an unknown name, a value where none goes or a missing one.
bool ParseEvents(const std::string& text, std::vector<MatchEvent>* out, std::string* problem) {
    using Kind = MatchEvent::Kind;
    // valued tells whether a name must be followed by ":value"; an item with a value where none
    // goes, or without one where it must, is refused.
    static const struct {
        const char* name;
        Kind kind;
        bool valued;
    } kNames[] = {{"freestep", Kind::FreeStep, true},          {"lowhealth", Kind::LowHealth, false},
                  {"castmagic", Kind::CastMagic, true},        {"noreconnect", Kind::NoReconnect, false},
                  {"webtoken", Kind::WebToken, true},          {"webtokenother", Kind::WebTokenOther, false},
                  {"anotherlogin", Kind::AnotherLogin, false}, {"speedprobe", Kind::SpeedProbe, false},
                  {"speedecho", Kind::SpeedEcho, false}};
    std::size_t at = 0;
    // Items are split on commas and empty items are skipped: "freestep:30, ,lowhealth," gives
    // FreeStep with 30, then LowHealth.
    while (at <= text.size()) {
        std::size_t end = text.find(',', at);
        if (end == std::string::npos) end = text.size();
        std::string item = text.substr(at, end - at);
        // After the last item at becomes size+1, which ends the loop.
        at = end + 1;
        item.erase(0, item.find_first_not_of(" \t"));
        // An all-blank item is cleared entirely by the first erase, and the second then erases
        // nothing.
        item.erase(item.find_last_not_of(" \t") + 1);
        if (item.empty()) continue;
        const std::size_t colon = item.find(':');
        std::string name = item.substr(0, colon);
        // Names match regardless of case; the value is not lowercased.
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const auto known = std::find_if(std::begin(kNames), std::end(kNames), [&](const auto& n) { return name == n.name; });
        if (known == std::end(kNames) || known->valued != (colon != std::string::npos)) {
            *problem = "events: \"" + item + "\" is no event" + (known == std::end(kNames) ? "" : known->valued ? " without its value" : " with a value");
            return false;
        }
        MatchEvent event{known->kind, 0};
        if (known->valued) {
            const std::string value = item.substr(colon + 1);
            char* stop = nullptr;
            const long long v = std::strtoll(value.c_str(), &stop, 10);
            // The whole value must be a decimal in 0..1000000: "12x" is refused through the
            // leftover character, "-1" by the range.
            if (value.empty() || *stop || v < 0 || v > 1000000) {
                *problem = "events: the value of \"" + item + "\" must be a number from 0 to 1000000";
                return false;
            }
            event.value = static_cast<std::int32_t>(v);
        }
        out->push_back(event);
    }
    return true;
}

}  // namespace

// Keys are matched in lowercase against "section.key", with the section's kind taken as written;
// an unknown key is ignored. *out is assigned only when the whole script passes, so a failed parse
// leaves it unchanged.
bool ParseMatchScript(std::string_view textOf, MatchScript* out, std::string* problem) {
    std::vector<scenario::Diagnostic> errors;
    const auto sections = scenario::ParseIni(textOf, errors);
    // Only the first INI diagnostic is reported.
    if (!errors.empty()) {
        *problem = scenario::FormatDiagnostic(errors.front());
        return false;
    }
    MatchScript s;
    for (const auto& section : sections) {
        for (const auto& e : section.entries) {
            // Accepts only a whole decimal value within [low, high] and stores it in the field's
            // own type; otherwise *problem names the line and the range.
            const auto number = [&](std::int64_t low, std::int64_t high, auto* into) {
                char* end = nullptr;
                const long long v = std::strtoll(e.value.c_str(), &end, 10);
                if (e.value.empty() || *end || v < low || v > high) {
                    *problem = "line " + std::to_string(e.line) + ": " + e.key + " must be a number from " +
                               std::to_string(low) + " to " + std::to_string(high);
                    return false;
                }
                *into = static_cast<std::remove_pointer_t<decltype(into)>>(v);
                return true;
            };
            std::string key = e.key;
            for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            const std::string where = section.kind + "." + key;
            bool ok = true;
            if (where == "player.id") ok = number(1, INT64_MAX, &s.me.id);
            else if (where == "player.nickname") s.me.nickname = text::from_utf8(e.value);
            else if (where == "player.password") s.password = text::from_utf8(e.value);
            else if (where == "match.mode") ok = number(0, 2, &s.matchMode);
            else if (where == "match.outhealth") ok = number(0, 1000000, &s.outHealth);
            else if (where == "match.name") s.matchName = text::from_utf8(e.value);
            else if (where == "match.id") ok = number(1, INT32_MAX, &s.matchId);
            else if (where == "match.table") ok = number(0, INT32_MAX, &s.tableNo);
            else if (where == "match.base") ok = number(1, 1000000, &s.base);
            else if (where == "match.rounds") ok = number(1, 99, &s.rounds);
            else if (where == "match.waitpolls") ok = number(0, 99, &s.waitPolls);
            else if (where == "match.needplayers") ok = number(1, 10000, &s.needPlayers);
            else if (where == "match.signedup") ok = number(0, 10000, &s.signedUp);
            else if (where == "match.playercountresult") ok = number(0, 99, &s.playerCountResult);
            else if (where == "match.prizeinforesult") ok = number(0, 99, &s.prizeInfoResult);
            else if (where == "match.hasright") ok = number(0, 1, &s.hasRight);
            else if (where == "match.actionresult") ok = number(0, 99, &s.actionResult);
            else if (where == "match.events") {
                ok = ParseEvents(e.value, &s.events, problem);
                // ParseEvents' message gets the entry's line number in front.
                if (!ok) *problem = "line " + std::to_string(e.line) + ": " + *problem;
            }
            else if (where == "hand.seed") ok = number(0, INT64_MAX, &s.seed);
            else if (where == "hand.minbet") ok = number(1, 1000000, &s.minBet);
            else if (where == "hand.maxbet") ok = number(1, 1000000, &s.maxBet);
            else if (where == "hand.betseconds") ok = number(1, 99, &s.betSeconds);
            else if (where == "hand.arrangeseconds") ok = number(1, 99, &s.arrangeSeconds);
            else if (where == "hand.botdelay") ok = number(0, 60000, &s.botDelayMs);
            else if (where == "hand.resultpause") ok = number(0, 60000, &s.resultPauseMs);
            else if (where == "faults.dropafterround") ok = number(0, 99, &s.dropAfterRound);
            else if (where == "faults.dropafterpoll") ok = number(0, 99, &s.dropAfterPoll);
            else if (where == "faults.holdbeforeround") ok = number(0, 99, &s.holdBeforeRound);
            else if (where == "faults.wrongtypes") ok = number(0, 1, &s.wrongTypes);
            else if (where == "faults.seatsoutofrange") ok = number(0, 1, &s.seatsOutOfRange);
            else if (where == "server.port") ok = number(0, 65535, &s.port);
            // The first bad entry ends parsing; later entries are not checked.
            if (!ok) return false;
        }
    }
    // Checked after all entries, so the order of the minBet and maxBet lines does not matter.
    if (s.maxBet < s.minBet) {
        *problem = "hand: maxBet is below minBet";
        return false;
    }
    *out = std::move(s);
    return true;
}

// Owns a system clock; the overload that takes a Clock& uses the caller's, which must outlive the
// service.
MatchService::MatchService(MatchScript script, Link& link, LogSink& log)
    : MatchService(std::move(script), link, log, nullptr, std::make_unique<SystemClock>()) {}

MatchService::MatchService(MatchScript script, Link& link, LogSink& log, Clock& clock)
    : MatchService(std::move(script), link, log, &clock, nullptr) {}

// clock_ binds to *ownClock_ when clock is null, which needs ownClock_ already set. points_ holds
// one entry per player, the player first; an outInRound_ entry of 0 means the player is still in;
// draws_ starts at the seed.
MatchService::MatchService(MatchScript script, Link& link, LogSink& log, Clock* clock, std::unique_ptr<Clock> own)
    : sc_(std::move(script)),
      link_(link),
      log_(log),
      ownClock_(std::move(own)),
      clock_(clock ? *clock : *ownClock_),
      points_(1 + sc_.others.size(), 0),
      outInRound_(points_.size(), 0),
      draws_(sc_.seed) {}

MatchService::~MatchService() = default;

// The script's player always comes first, so index 0 is the player everywhere below.
std::vector<MatchScript::Player> MatchService::Everyone() const {
    std::vector<MatchScript::Player> all{sc_.me};
    all.insert(all.end(), sc_.others.begin(), sc_.others.end());
    return all;
}

// At most six players are listed, seated in list order from seat 1; rank here is list order, not
// the standing SendRank computes.
std::vector<PlayerData> MatchService::Table() const {
    std::vector<PlayerData> table;
    const auto all = Everyone();
    for (size_t i = 0; i < all.size() && i < 6; ++i) {
        PlayerData p;
        p.nPlayerId = all[i].id;
        p.nickname = all[i].nickname;
        p.nSeatIndex = static_cast<std::int32_t>(i + 1);
        p.seated = Seated(i);
        p.nScore = points_[i];
        p.nHealth = Health(i);
        p.rank = static_cast<std::int32_t>(i + 1);
        table.push_back(p);
    }
    return table;
}

// Example: in a free game, points of -300 give health 700.
std::int64_t MatchService::Health(std::size_t index) const {
    return sc_.matchMode == 0 ? kStartHealth + points_[index] : points_[index];  // a tournament counts points only
}

// Seat numbers of seated players among the first kMaxSeats entries; a hand needs at least two.
std::vector<int> MatchService::PlayingSeats() const {
    std::vector<int> seats;
    for (std::size_t i = 0; i < points_.size() && i < niuniu::kMaxSeats; ++i)
        if (Seated(i)) seats.push_back(static_cast<int>(i + 1));
    return seats;
}

// A player still in ranks above any eliminated one; of two eliminated, the later one ranks higher;
// then more points rank higher. If A went out in round 2 and B in round 3, B is above A.
bool MatchService::Above(std::size_t a, std::size_t b) const {
    const auto stayed = [&](std::size_t i) { return Out(i) ? outInRound_[i] : std::numeric_limits<int>::max(); };
    if (stayed(a) != stayed(b)) return stayed(a) > stayed(b);
    return points_[a] > points_[b];
}

// One plus the players ranked above, so tied players share a place.
std::int32_t MatchService::PlaceOf(std::size_t index) const {
    std::int32_t place = 1;
    for (std::size_t j = 0; j < points_.size(); ++j)
        if (j != index && Above(j, index)) ++place;
    return place;
}

// retype is passed on to Encode; it changes only the type the frame carries.
void MatchService::Reply(ConnId conn, const CMD_base& m, int retype) {
    link_.Send(conn, Encode(m, retype));
    log_.Line("match out " + MessageName(m.id));
}

// Every in-game message gets the next serial, the first being 1, written big-endian into four
// header bytes. These sends are not logged.
void MatchService::SendGame(ConnId conn, const CMD_base& m) {
    Frame f = Encode(m);
    const std::uint32_t serial = ++gameSerial_;
    for (int i = 0; i < 4; ++i) f[kSerialOffset + i] = static_cast<std::uint8_t>(serial >> (24 - 8 * i));
    link_.Send(conn, f);
}

// The newest connection becomes the one everything is sent to; the player must log in again on it.
void MatchService::OnConnect(ConnId conn) {
    std::lock_guard<std::mutex> lock(mutex_);
    conn_ = conn;
    connected_ = true;
    loggedIn_ = false;
    ++seen_.connects;
}

void MatchService::OnDisconnect(ConnId conn) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A disconnect of an older connection changes nothing.
    if (conn == conn_) connected_ = loggedIn_ = false;
}

// Releases a hold set by StartRound and clears holdBeforeRound so that the same round does not
// hold again; the round starts only if the player is still connected and logged in.
void MatchService::Resume() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!held_) return;
    held_ = false;
    sc_.holdBeforeRound = 0;
    if (connected_ && loggedIn_) StartRound(conn_);
    RunDueLocked();
}

// Sets waitPolls so that the next plain poll, once counted, reaches it and starts the match.
void MatchService::StartAtNextPoll() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!matchStarted_) sc_.waitPolls = polls_ + 1;
}

// Copied under the lock so that the caller gets a consistent snapshot, with standing_ added.
MatchService::Seen MatchService::Observed() const {
    std::lock_guard<std::mutex> lock(mutex_);
    Seen seen = seen_;
    seen.standing = standing_;
    return seen;
}

void MatchService::OnFrame(ConnId conn, const void* frame, std::size_t length) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A frame of the wrong length or one that fails to parse is dropped without an answer or log
    // line.
    if (!FrameLengthOk(frame, length)) return;
    wirepack::QWirepack r;
    if (!r.Parse(frame)) return;
    const std::uint16_t id = r.GetId();
    log_.Line("match in " + MessageName(id));
    if (r.GetKind() == MSG_KIND_GAME) {
        OnGameMessage(conn, &r);
        RunDueLocked();
        return;
    }
    switch (id) {
    case CMD_TokenReq::kId: {
        CMD_TokenRsp rsp;
        rsp.nServerToken = sc_.token;
        Reply(conn, rsp);
        break;
    }
    case CMD_LoginReq::kId: {
        CMD_LoginReq req;
        CMD_Login_Rsp rsp;
        crypto::CipherSettings cipher;
        cipher.proof_constant = sc_.proofConstant;
        const bool ok = req.FromReader(&r) && req.nUserId == sc_.me.id &&
                        req.strPassword == crypto::MakePasswordProof(sc_.password, std::uint32_t(sc_.token), cipher);
        ++seen_.logins;
        seen_.macs.push_back(req.strMac);
        seen_.versions.push_back(req.strVersion);
        rsp.nResult = ok ? 0 : 1;
        if (!ok) ++seen_.badProofs;
        rsp.info.userId = sc_.me.id;
        rsp.info.nickname = sc_.me.nickname;
        rsp.info.account = u"player";
        Reply(conn, rsp);
        // Each attempt sets the login state anew, so a failed retry logs the player out.
        loggedIn_ = ok;
        break;
    }
    case CMD_HeartBeat::kId:
        ++seen_.heartbeats;
        break;
    case CMD_Logout_Req::kId:
        ++seen_.logouts;
        break;
    case CMD_SignUpReq::kId: {
        CMD_SignUpReq req;
        if (!req.FromReader(&r)) break;
        CMD_SignUpRsp rsp;
        rsp.nWho = req.nWho;
        rsp.nPlanId = sc_.planId;
        rsp.nOper = req.nOper;
        rsp.nMatchId = sc_.matchId;
        if (req.nOper == 1) ++seen_.withdrawals;
        Reply(conn, rsp);
        // A waiting room starts its match after its polls.
        if (req.nOper == 0 && loggedIn_ && !Out(0) && (sc_.waitPolls == 0 || matchStarted_)) StartMatch(conn);
        break;
    }
    case CMDMS_MatchInfoReq::kId: {
        CMDMS_MatchInfoReq req;
        if (req.FromReader(&r) && loggedIn_) OnMatchQuery(conn, req.nQuery);
        break;
    }
    case CMD_SpeedReq::kId:
        ++seen_.speedProbes;
        break;
    case CMD_SpeedRsp::kId:
        ++seen_.speedEchoes;
        break;
    case CMD_MatchActionReq::kId: {
        CMD_MatchActionReq req;
        if (!req.FromReader(&r)) break;
        CMD_MatchActionRsp rsp;
        rsp.nAction = req.nAction;
        rsp.nMatchId = sc_.matchId;
        rsp.u32ActResult = sc_.actionResult;
        if (Out(0)) rsp.u32ActResult = kPlayingOrOut;  // the player is out of this match
        Reply(conn, rsp);
        // Only a done answer, as set by the script, starts the match.
        if (loggedIn_ && rsp.u32ActResult == kActDone) StartMatch(conn);
        break;
    }
    case CMDMS_ChatAct::kId: {
        CMDMS_ChatAct chat;
        if (!chat.FromReader(&r)) break;
        seen_.chats.push_back(chat.strChat);
        chat.nPlayerId = sc_.me.id;  // relayed to the table as the sender's
        Reply(conn, chat);
        break;
    }
    case CMD_RegularAct::kId: {
        CMD_RegularAct act;
        if (act.FromReader(&r)) OnTableAction(conn, act);
        break;
    }
    }
    // Due timers also run after every frame, so they fire even when nothing calls RunDue.
    RunDueLocked();
}

// Also re-entered when a player comes back; the greeting and the scripted events go out only on
// the first start, when round_ is 0.
void MatchService::StartMatch(ConnId conn) {
    const auto all = Everyone();
    const auto table = Table();
    CMD_MatchInfo info;
    info.nMatchId = sc_.matchId;
    info.nPlanId = sc_.planId;
    info.strMatchName = sc_.matchName;
    info.nClockSeconds = sc_.matchMode == 0 ? 1800 : 0;
    info.nBase = sc_.base;
    info.strMatchDetail = u"六人一桌，三局定胜负";
    info.strPrizeScheme = u"冠军: 500 晶豆";
    info.nTurnAndRound = (1 << 24) | (1 << 16);
    info.nTablesPlaying = 1;
    info.arrPlayers = table;
    info.nMatchMode = sc_.matchMode;
    info.nValue18 = 1;
    info.nOutHealth = sc_.outHealth;
    info.nTableNo = sc_.tableNo;
    Reply(conn, info);

    CMD_StageStart stage;
    stage.u32TurnInfoData = (1 << 8) | sc_.rounds;
    stage.nPromoted = 3;
    stage.nCutOff = 3;
    stage.nStageNo = 1;
    stage.strStageName = u"预赛";
    stage.nOutScorePercent = 50;
    Reply(conn, stage);

    CMDMS_NewPlayer news;
    news.u32TotalPalyerNum = static_cast<std::int32_t>(all.size());
    for (const auto& p : all) {
        news.arrPlayerId.push_back(p.id);
        news.arrNickName.push_back(p.nickname);
    }
    Reply(conn, news);

    CMD_UpdatePlayerData data;
    data.playerData = table;
    data.nCount = static_cast<std::int32_t>(table.size());
    Reply(conn, data);  // player data before the seats
    SendSeats(conn);

    CMD_TableSetup setup;
    setup.nSetupKind = CMD_TableSetup::kSeated;
    setup.arrPlayers = table;
    // The script's fault setting adds an entry at seat 9.
    if (sc_.seatsOutOfRange) {
        PlayerData stray;
        stray.nPlayerId = 99999;
        stray.nickname = u"越界";
        stray.nSeatIndex = 9;
        setup.arrPlayers.push_back(stray);
    }
    Reply(conn, setup);
    SendRank(conn);
    if (round_ == 0 && !sc_.others.empty()) {  // a greeting from the table
        CMDMS_ChatAct hello;
        hello.nPlayerId = sc_.others.front().id;
        hello.strChat = text::to_ansi(u"各位好，祝大家好运！");
        Reply(conn, hello);
    }
    if (round_ == 0) {
        SendEvents(conn);
        round_ = 1;
    }
    if (phase_ != Phase::None) {
        SendSnapshot(conn);  // back in the middle of a hand
        return;
    }
    StartRound(conn);
}

// Every query kind is recorded; the waiting-room answers follow only while a waiting room runs.
void MatchService::OnMatchQuery(ConnId conn, std::int32_t kind) {
    seen_.matchQueries.push_back(kind);
    if (sc_.waitPolls == 0 || matchStarted_) return;  // no waiting room, or no longer
    CMDMS_PlayerCountRsp count;
    count.nResult = sc_.playerCountResult;
    count.nPlanId = sc_.planId;
    // Each counted poll adds one to the reported sign-ups.
    count.nSignedUp = sc_.signedUp + polls_;
    count.nAverageWait = 60;
    count.nSecondsToStart = 30;
    switch (kind) {
    case CMDMS_MatchInfoReq::kAfterSignUp: {
        CMDMS_MatchInfoRsp room;
        room.nResult = kDataFollow;
        room.plan_id = sc_.planId;
        room.strMatchName = sc_.matchName;
        room.need_player_count = sc_.needPlayers;
        room.current_player_count = sc_.signedUp;
        room.strText5 = u"人满即开";
        Reply(conn, room);
        break;
    }
    case CMDMS_MatchInfoReq::kAfterReply: {
        Reply(conn, count);
        CMDMS_PrizeInfo prizes;
        prizes.nResult = sc_.prizeInfoResult;
        prizes.nPlanId = sc_.planId;
        prizes.process_detail = u"人满开赛，预赛三局，前三名晋级决赛";
        prizes.prize_arr = {u"冠军: 500 晶豆", u"亚军: 200 晶豆", u"季军: 100 晶豆"};
        Reply(conn, prizes);
        break;
    }
    default:  // the frame's poll
        Reply(conn, count);
        // The connection is closed once, on poll number dropAfterPoll, after the answer and before
        // the poll is counted. dropped_ is shared with dropAfterRound, so the service drops at
        // most one connection in all.
        if (sc_.dropAfterPoll == polls_ + 1 && !dropped_) {
            dropped_ = true;
            link_.Close(conn);
            connected_ = loggedIn_ = false;
            break;
        }
        // With waitPolls 3 the third plain poll sends the match start.
        if (++polls_ < sc_.waitPolls) break;
        matchStarted_ = true;
        CMDMS_MatchStart start;
        start.has_right = sc_.hasRight;
        start.nPlanId = sc_.planId;
        start.match_id = sc_.matchId;
        Reply(conn, start);
        // Without the right, the start is only announced.
        if (sc_.hasRight && !Out(0)) StartMatch(conn);
        break;
    }
}

// Sends each scripted event once, in the script's order.
void MatchService::SendEvents(ConnId conn) {
    using Kind = MatchEvent::Kind;
    for (const MatchEvent& e : sc_.events) {
        switch (e.kind) {
        case Kind::FreeStep: {
            CMD_FreeGameStep step;
            step.nSecondsForEnd = e.value;
            Reply(conn, step);
            break;
        }
        case Kind::LowHealth: {
            CMD_RegularActRsp act;
            act.nActType = 5;
            act.act_result = 1;
            Reply(conn, act);
            break;
        }
        case Kind::CastMagic: {
            CMD_CastMagic_Rsp magic;
            magic.u32Result = e.value;
            magic.nHealth = Health(0) + 500;
            Reply(conn, magic);
            break;
        }
        case Kind::NoReconnect: {
            CMDMS_PromptNotify prompt;
            prompt.bNoReconnect = true;
            prompt.nKinds = 1;
            prompt.strPrompt = u"本桌结束后不再重连";
            Reply(conn, prompt);
            break;
        }
        case Kind::WebToken:
        case Kind::WebTokenOther: {
            CMD_OSSTokenRsp token;
            // WebTokenOther gives a user id other than the player's.
            token.nUserId = e.kind == Kind::WebToken ? sc_.me.id : sc_.me.id + 1;
            token.nServerToken = 777;
            token.nLinkKind = 5;
            token.nRet = e.value;
            Reply(conn, token);
            break;
        }
        case Kind::AnotherLogin:
            Reply(conn, CMD_AnontherLogin{});
            break;
        case Kind::SpeedProbe: {
            CMD_SpeedReq probe;
            probe.nCounter = 1;
            Reply(conn, probe);
            break;
        }
        case Kind::SpeedEcho: {
            CMD_SpeedRsp echo;
            echo.nCounter = 1;
            Reply(conn, echo);
            break;
        }
        }
    }
}

void MatchService::SendSeats(ConnId conn) {
    CMDMS_TakeSeatInfo seats;
    for (const auto& p : Table()) {  // an empty seat holds id 0
        // One entry per listed player; an empty seat holds id 0.
        seats.uid_in_seats.push_back(p.seated ? p.nPlayerId : 0);
        seats.playing_in_seats.push_back(p.seated);
    }
    seats.seat_count = static_cast<std::int32_t>(seats.uid_in_seats.size());
    // The fault setting adds two occupied entries and claims eight seats.
    if (sc_.seatsOutOfRange) {
        seats.uid_in_seats.push_back(99999);
        seats.uid_in_seats.push_back(99998);
        seats.playing_in_seats.push_back(true);
        seats.playing_in_seats.push_back(true);
        seats.seat_count = 8;
    }
    Reply(conn, seats);
}

void MatchService::OnTableAction(ConnId conn, const CMD_RegularAct& act) {
    // Staying or leaving after the hand is noted; a seat is free only when
    // the player stood up from it. A player sitting down during a hand is
    // seated after its round's end, so that the plug-in does not take the
    // hand for one the player let run out.
    CMD_RegularActRsp rsp;
    rsp.nActType = act.nActType;
    rsp.nValue2 = act.nSeat;
    rsp.act_result = kActDone;
    // Any action other than sitting down is answered as done and changes nothing.
    if (act.nActType != CMD_RegularAct::kSitDown) {
        Reply(conn, rsp);
        return;
    }
    // The seat is free only to a player who stood up, is not already coming back, is not out and
    // asks for seat 1.
    const bool free = standing_ && !returning_ && !Out(0) && act.nSeat == 1;
    rsp.act_result = free ? kActDone : kSeatTaken;
    Reply(conn, rsp);
    if (!free) return;
    // During a hand the return is only noted; TakeOutAndStandUp seats the player at the round's
    // end.
    if (phase_ != Phase::None) {
        returning_ = true;
        log_.Line("match: the player sits down after this hand");
        return;
    }
    standing_ = false;
    log_.Line("match: the player sits down again");
    SendSeats(conn);
    // A round that waited for two seated players starts now.
    if (waitingForSeats_) StartRound(conn);
}

// Returns whether seats changed, so the caller resends them. Only a free game eliminates: a seat
// of the last hand whose health is 0 or less, or below outHealth, is marked out in this round.
// With outHealth 500, a health of 450 is out and 500 stays.
bool MatchService::TakeOutAndStandUp() {
    bool changed = false;
    if (sc_.matchMode == 0) {
        for (const niuniu::SeatResult& r : seen_.lastResults) {
            const std::size_t i = static_cast<std::size_t>(r.seat - 1);
            if (i >= points_.size() || Out(i) || (Health(i) > 0 && Health(i) >= sc_.outHealth)) continue;
            outInRound_[i] = round_;
            seen_.eliminated.push_back(Everyone()[i].id);
            log_.Line("match: seat " + std::to_string(r.seat) + " is out of health");
            changed = true;
        }
    }
    // A lapse wins over a pending return; both flags are cleared either way.
    if (arrangeLapsed_ && !Out(0)) {
        standing_ = true;
        log_.Line("match: the player let the arranging time run out and stands up");
        changed = true;
    } else if (returning_) {
        standing_ = false;
        log_.Line("match: the player sits down again");
        changed = true;
    }
    arrangeLapsed_ = returning_ = false;
    return changed;
}

void MatchService::StartRound(ConnId conn) {
    waitingForSeats_ = false;
    // round_ past the last round marks the match as over.
    if (round_ > sc_.rounds) return;  // the match is over
    if (sc_.holdBeforeRound != 0 && round_ == sc_.holdBeforeRound) {
        held_ = true;
        return;
    }
    // With fewer than two seated players, the round waits until OnTableAction seats someone.
    if (PlayingSeats().size() < 2) {
        waitingForSeats_ = true;
        log_.Line("match: too few seated for a hand, waiting");
        return;
    }
    CMD_TurnRoundStart start;
    start.nTurnNo = 1;
    start.nRoundNo = round_;
    // The base doubles from round 3 on: with base 10, rounds 1 and 2 use 10 and round 3 uses 20.
    start.base = sc_.base * (round_ >= 3 ? 2 : 1);
    Reply(conn, start);
    BeginHand();
}

void MatchService::SendRank(ConnId conn) {
    const auto table = Table();
    CMDMS_Rank rank;
    std::vector<std::size_t> order(table.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // stable_sort keeps list order among equals. Players still in sort first, so places 1 to 3 are
    // marked promoted unless out.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return Above(a, b); });
    rank.u32TotalPalyerNum = static_cast<std::int32_t>(order.size());
    rank.u32PalyerNum = rank.u32TotalPalyerNum;
    for (size_t k = 0; k < order.size(); ++k) {
        const PlayerData& p = table[order[k]];
        rank.arrPalyerId.push_back(p.nPlayerId);
        rank.arrScore.push_back(p.nScore);
        rank.arrBlood.push_back(p.nHealth);
        rank.arrRanks.push_back({static_cast<std::int32_t>(k + 1), p.nScore, p.nPlayerId});
        const bool out = Out(order[k]);
        rank.arrPromoptStat.push_back(out ? CMDMS_Rank::kEliminated : k < 3 ? CMDMS_Rank::kPromoted : CMDMS_Rank::kPending);
        rank.arrPlaying.push_back(!out);
    }
    rank.nRankCount = static_cast<std::int32_t>(rank.arrRanks.size());
    if (sc_.wrongTypes) Reply(conn, rank, 0);  // refused by the frame, changes nothing
    Reply(conn, rank);
}

void MatchService::EndRound(ConnId conn) {
    // Nothing happens before the first round or after the match.
    if (round_ == 0 || round_ > sc_.rounds) return;
    const int played = round_;
    CMD_TurnRoundEnd end;
    end.nValue2 = round_;
    // Only players who have a result in the last hand are reported.
    for (const auto& p : Table()) {  // the players of this hand
        const auto r = std::find_if(seen_.lastResults.begin(), seen_.lastResults.end(),
                                    [&](const niuniu::SeatResult& r) { return r.seat == p.nSeatIndex; });
        if (r == seen_.lastResults.end()) continue;
        end.arrTablePlayers.push_back(p);
        end.arrResults.push_back({p.nPlayerId, r->score, p.nScore});
    }
    Reply(conn, end);
    if (TakeOutAndStandUp()) SendSeats(conn);  // after the round's end: the plug-in's time-out tip needs the seat
    SendRank(conn);
    ++seen_.roundsPlayed;
    // The match ends after the last round, when the player is out, or when fewer than two players
    // are still in.
    const bool over = round_ >= sc_.rounds || Out(0) ||
                      std::count(outInRound_.begin(), outInRound_.end(), 0) < 2;
    if (over) {
        // Moving round_ past the last round stops StartRound and EndRound from doing anything
        // more.
        round_ = sc_.rounds + 1;
        FinishMatch(conn);
    } else {
        ++round_;
    }
    // The scripted drop comes after the round's messages, and after the match's end if that round
    // was the last; the next round is then not started.
    if (sc_.dropAfterRound == played && !dropped_) {
        dropped_ = true;
        link_.Close(conn);
        connected_ = loggedIn_ = false;
        return;
    }
    if (!over) StartRound(conn);
}

// The player's place decides the prize: places 1 to 3 get one, and any other place gets an empty
// prize list.
void MatchService::FinishMatch(ConnId conn) {
    const std::int32_t rank = PlaceOf(0);
    CMD_EndingStage ending;
    ending.nLeftTable = 0;
    ending.nDieCount = sc_.matchMode == 0 ? static_cast<std::int32_t>(seen_.eliminated.size()) : 3;
    ending.nRank = rank;
    ending.match_ending = true;
    Reply(conn, ending);
    SendRank(conn);
    CMD_Prize prize;
    prize.nRank = rank;
    if (rank == 1) {
        prize.strAward = u"冠军";
        prize.arrPrizes = {{500, u"晶豆"}, {1, u"冠军奖杯"}};
    } else if (rank <= 3) {
        prize.strAward = rank == 2 ? u"亚军" : u"季军";
        prize.arrPrizes = {{rank == 2 ? 200 : 100, u"晶豆"}};
    }
    prize.nPrizeCount = static_cast<std::int32_t>(prize.arrPrizes.size());
    Reply(conn, prize);
    seen_.prizeSent = true;
    seen_.finalRank = rank;
}

}  // namespace platform
