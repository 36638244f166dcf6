// The match service: plays one table of a match for the table frame, from
// the login to the final prize, in the order the frame expects: token and
// login with the password proof, match definition, stage start, players
// (data before the seating: 1126 before 1146), the seating, then rounds,
// the stage end, ranks and the prize. Chat lines are relayed back to the
// table.
//
// Each round is one Niu-Niu hand dealt for real (niuniu::Table): game
// start, the banker, the bet range, the bets (the player's plug-in and the
// bots in the other seats; the minimum for who has not bet at the time-out),
// the player's five cards, the arranging (the plug-in's picks and its
// arranged notice; the dealer arranges who has not at the time-out), the
// result with the banker's settlement, then the round's end and ranks. The
// in-game messages (kind 4105) carry serials counting from 1. Time-outs and
// the pace of the bots follow the service's Clock: RunDue runs what is due.
//
// After a hand the dealer had to arrange for the player, the player stands
// up (a seat list without them) and watches until sitting down again, from
// the next hand on. In a free game a player whose health falls below the
// elimination line, or to nothing, is out: their seat empties, the ranking
// marks them eliminated, and for the player the match ends there with the
// stage end and prize.
//
// A start-when-full script (waitPolls above 0) is a waiting room first: the
// sign-up is answered, the frame's match data query gets the room's data,
// its next query the sign-up count and the prizes and course, each poll the
// count; after the last poll the match start, and the match itself when the
// player has the right to play. A script may refuse the frame's match
// action, and send notices once after the seating: free-game time slots,
// prompts, web tokens, health top-up results, speed probes and the like.
//
// Faults of the script: a dropped connection after a round or at a
// waiting-room poll, a message with a field of the wrong type, seats and
// counts out of range.
//
// Thread-safety: every public operation may be called from any thread; one
// lock orders them, and the Link, LogSink and wake-up are called with it held.
#pragma once

#include "niuniu/table.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "protocol/game_messages.h"
#include "protocol/player_records.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A notice the match service sends once, after the seating of the match's
// first start: its kind and, for some, a value.
struct MatchEvent {
    enum class Kind {
        FreeStep,       // CMD_FreeGameStep: seconds left in the time slot
        LowHealth,      // CMD_RegularActRsp: the add-health action, health too low
        CastMagic,      // CMD_CastMagic_Rsp: the health top-up's result
        NoReconnect,    // CMDMS_PromptNotify: no reconnection after the next loss
        WebToken,       // CMD_OSSTokenRsp for the player: its result
        WebTokenOther,  // CMD_OSSTokenRsp for another user
        AnotherLogin,   // CMD_AnontherLogin
        SpeedProbe,     // CMD_SpeedReq (the frame echoes it)
        SpeedEcho,      // CMD_SpeedRsp (the frame probes back)
    };
    Kind kind = Kind::FreeStep;
    std::int32_t value = 0;
};

struct MatchScript {
    std::uint16_t port = 0;  // the service's port on 127.0.0.1, 0: a free one
    struct Player {
        std::int64_t id = 0;
        std::u16string nickname;
    };
    Player me{10001, u"牛仔小王"};
    std::u16string password = u"secret";
    std::vector<Player> others{{20001, u"东方不败"}, {20002, u"赌神高进"}, {20003, u"小李飞刀"},
                               {20004, u"风清扬"},   {20005, u"令狐冲"}};
    std::int32_t matchMode = 1;  // 0 free game (health), 1 tournament (points)
    std::int32_t outHealth = 200;  // free game: health below this is out
    std::u16string matchName = u"周末牛牛锦标赛";
    std::int64_t matchId = 7001;
    std::int64_t planId = 88;
    std::int32_t tableNo = 12;
    std::int32_t base = 10;
    std::int32_t rounds = 3;
    std::int32_t token = 4242;
    // The waiting room of a start-when-full match (0 polls: none).
    std::int32_t waitPolls = 0;
    std::int32_t needPlayers = 6, signedUp = 3;
    std::int32_t playerCountResult = 1;  // result of the sign-up count replies (1: data follow)
    std::int32_t prizeInfoResult = 1;    // result of the prizes and course reply
    bool hasRight = true;                // the match start lets the player play
    // The answer to the frame's match action: 0 accepted, 1 to 5 the refusals.
    std::int32_t actionResult = 0;
    std::vector<MatchEvent> events;
    // The hands: each shuffles with seed + its number; the bet range and
    // the countdowns (the time-outs) the table announces; the bots act
    // botDelayMs apart and the result stays resultPauseMs before the
    // round ends (0: at once).
    std::uint64_t seed = 20;
    std::int32_t minBet = 1, maxBet = 50;
    std::int32_t betSeconds = 10, arrangeSeconds = 15;
    std::int32_t botDelayMs = 0, resultPauseMs = 0;
    // Faults.
    int dropAfterRound = 0;     // close the connection once after this round
    int dropAfterPoll = 0;      // close the connection once at this waiting-room poll
    int holdBeforeRound = 0;    // wait for Resume() before starting this round
    bool wrongTypes = false;    // each round's rank goes first with a field of the wrong type
    bool seatsOutOfRange = false;  // a seating with seat 9 and a seat count of 8
    std::uint32_t proofConstant = 0x5EC2A71D;
};

// A match script in UTF-8 INI text: [player], [match], [hand] and [faults] (see
// resources/scenario/match.ini); keys left out keep the defaults above.
// False with the problem for a malformed text or a value out of range.
bool ParseMatchScript(std::string_view text, MatchScript* out, std::string* problem);

class MatchService {
public:
    // Without a clock the service keeps time with the system's.
    MatchService(MatchScript script, Link& link, LogSink& log);
    MatchService(MatchScript script, Link& link, LogSink& log, Clock& clock);
    ~MatchService();

    void OnConnect(ConnId conn);
    void OnFrame(ConnId conn, const void* frame, std::size_t length);
    void OnDisconnect(ConnId conn);
    // Goes on past a held round.
    void Resume();
    // A waiting room's match starts at the frame's next poll (a test holds
    // it with a high waitPolls until it has seen what it waits for).
    void StartAtNextPoll();
    // Runs what the clock has made due: milliseconds until the next thing
    // is due, -1 when nothing waits.
    std::int64_t RunDue();
    // Called (lock held) when something new waits on the clock.
    void SetWakeup(std::function<void()> wake);

    // What the frame did, for tests.
    struct Seen {
        int connects = 0;
        int logins = 0;
        int badProofs = 0;
        int heartbeats = 0;
        int logouts = 0;
        int withdrawals = 0;
        std::vector<std::int32_t> matchQueries;  // the kinds of the frame's match data queries
        int speedEchoes = 0;  // the frame's answers to a speed probe
        int speedProbes = 0;  // the frame's own speed probes
        int bets = 0;
        int roundsPlayed = 0;
        bool prizeSent = false;
        int finalRank = 0;  // the player's, with the prize
        std::vector<std::uint32_t> betSerials;  // header serials of the plug-in's bets
        std::vector<std::string> chats;         // narrow (ANSI) chat lines received
        // The hands.
        std::vector<std::uint32_t> gameSerials;   // header serials of every in-game message received
        std::vector<std::uint32_t> spellSerials;  // those of the plug-in's picks and arranged notices
        std::vector<std::int32_t> betsTaken;      // the player's bets as the table took them
        int refusedBets = 0;
        int refusedPicks = 0;
        std::vector<std::vector<niuniu::Card>> picks;  // the player's picks as taken
        int arrangements = 0;                          // the player's arranged notices taken
        int handsBegun = 0;
        int phase = 0;  // of the hand: 0 none, 3 betting, 4 arranging, 5 shown
        int mySeat = 1;
        int bankerSeat = 0;
        niuniu::Hand myCards{};  // of the hand being played
        std::vector<niuniu::SeatResult> lastResults;
        std::vector<std::int64_t> myScores;  // the player's score of each hand
        std::vector<std::u16string> macs;       // the adapter text of each login request
        std::vector<std::u16string> versions;   // the version text of each login request
        bool standing = false;                  // the player stood up and watches
        std::vector<std::int64_t> eliminated;   // the players out, in order
    };
    Seen Observed() const;

private:
    MatchService(MatchScript script, Link& link, LogSink& log, Clock* clock, std::unique_ptr<Clock> own);

    enum class Phase { None, Betting, Arranging, Shown };
    enum class Due { BotBet, BotArrange, BetTimeOut, ArrangeTimeOut, RoundEnd };
    struct Timer {
        std::int64_t at;
        Due what;
        int seat;
    };

    void Reply(ConnId conn, const protocol::CMD_base& m, int retype = -1);
    void SendGame(ConnId conn, const protocol::CMD_base& m);
    void StartMatch(ConnId conn);
    void OnMatchQuery(ConnId conn, std::int32_t kind);
    void SendEvents(ConnId conn);
    void StartRound(ConnId conn);
    void EndRound(ConnId conn);
    void SendRank(ConnId conn);
    void SendSeats(ConnId conn);
    // The stage end, ranking and prize of the player's last place.
    void FinishMatch(ConnId conn);
    void OnTableAction(ConnId conn, const protocol::CMD_RegularAct& act);
    // After a hand: who is out of health, and whether the player stands up.
    // True when a seat changed.
    bool TakeOutAndStandUp();
    std::vector<protocol::PlayerData> Table() const;
    std::vector<MatchScript::Player> Everyone() const;
    // By table index (the player first): health in a free game, else points.
    std::int64_t Health(std::size_t index) const;
    bool Out(std::size_t index) const { return outInRound_[index] != 0; }
    bool Seated(std::size_t index) const { return !Out(index) && !(index == 0 && standing_); }
    // The seats of the players who play the next hand.
    std::vector<int> PlayingSeats() const;
    // Whether a places above b: who stayed in longer, then more points.
    bool Above(std::size_t a, std::size_t b) const;
    std::int32_t PlaceOf(std::size_t index) const;

    // The hand (match_hand.cpp).
    void OnGameMessage(ConnId conn, wirepack::IMsgReader* r);
    void BeginHand();
    void TakeBet(int seat, std::int32_t amount);
    void DealCards();
    bool TakeArrangement(int seat);
    void ShowResult();
    void SendSnapshot(ConnId conn);
    // The phase's countdown with its time-out, and the bots among `seats`.
    void StartCountdown(std::int32_t seconds, Due timeOut, Due botAct, const std::vector<int>& seats);
    void Schedule(std::int64_t at, Due what, int seat = 0);
    void Drop(Due what);
    std::int64_t RunDueLocked();
    void RunTimer(const Timer& t);
    std::uint64_t Draw();  // the bots' and the first banker's choices

    MatchScript sc_;
    Link& link_;
    LogSink& log_;
    std::unique_ptr<Clock> ownClock_;
    Clock& clock_;
    std::function<void()> wake_;
    mutable std::mutex mutex_;
    Seen seen_;
    ConnId conn_ = 0;
    bool connected_ = false;
    bool loggedIn_ = false;
    bool dropped_ = false;
    bool held_ = false;
    int polls_ = 0;
    bool matchStarted_ = false;  // the waiting room's match start was sent
    int round_ = 0;  // the round being played, 0 before the first
    std::uint32_t gameSerial_ = 0;
    std::vector<std::int64_t> points_;  // by table index: me, then the others
    std::vector<int> outInRound_;       // by table index: the round a player went out in, 0 still in
    // The hand being played.
    std::unique_ptr<niuniu::Table> hand_;
    Phase phase_ = Phase::None;
    int banker_ = 0;  // 0: draw one for the first hand
    std::int32_t bankerReason_ = niuniu::kBankerDrawn;  // of the next hand once a result is shown
    std::int32_t handBankerReason_ = niuniu::kBankerDrawn;  // of the hand being played
    bool arrangeLapsed_ = false;  // the dealer arranged the player's hand
    bool standing_ = false;
    bool returning_ = false;  // the player sat down during a hand: seated after it
    bool waitingForSeats_ = false;  // too few seated for a hand
    std::int64_t phaseEnds_ = 0;  // the running countdown's end (clock ms)
    std::vector<Timer> timers_;
    std::uint64_t draws_;
};

}  // namespace platform
