// The match service: plays one table of a match for the table frame, from
// the login to the final prize, in the order the frame expects: token and
// login with the password proof, match definition, stage start, players
// (data before the seating: 1126 before 1146), the seating, then rounds
// (game start, the bet of the player's plug-in, game end and ranks), the
// stage end, ranks and the prize. Chat lines are relayed back to the table.
// Faults of the script: a dropped connection after a round, a message with
// a field of the wrong type, seats and counts out of range.
//
// Thread-safety: every public operation may be called from any thread; one
// lock orders them, and the Link and LogSink are called with it held.
#pragma once

#include "platform/platform.h"
#include "protocol/player_records.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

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
    std::u16string matchName = u"周末牛牛锦标赛";
    std::int64_t matchId = 7001;
    std::int64_t planId = 88;
    std::int32_t tableNo = 12;
    std::int32_t base = 10;
    std::int32_t rounds = 3;
    std::int32_t token = 4242;
    // Faults.
    int dropAfterRound = 0;     // close the connection once after this round
    int holdBeforeRound = 0;    // wait for Resume() before starting this round
    bool wrongTypes = false;    // each round's rank goes first with a field of the wrong type
    bool seatsOutOfRange = false;  // a seating with seat 9 and a seat count of 8
    std::uint32_t proofConstant = 0x5EC2A71D;
};

// A match script in UTF-8 INI text: [player], [match] and [faults] (see
// resources/scenario/match.ini); keys left out keep the defaults above.
// False with the problem for a malformed text or a value out of range.
bool ParseMatchScript(std::string_view text, MatchScript* out, std::string* problem);

class MatchService {
public:
    MatchService(MatchScript script, Link& link, LogSink& log);

    void OnConnect(ConnId conn);
    void OnFrame(ConnId conn, const void* frame, std::size_t length);
    void OnDisconnect(ConnId conn);
    // Goes on past a held round.
    void Resume();

    // What the frame did, for tests.
    struct Seen {
        int connects = 0;
        int logins = 0;
        int badProofs = 0;
        int heartbeats = 0;
        int logouts = 0;
        int withdrawals = 0;
        int bets = 0;
        int roundsPlayed = 0;
        bool prizeSent = false;
        std::vector<std::uint32_t> betSerials;  // header serials of the plug-in's bets
        std::vector<std::string> chats;         // narrow (ANSI) chat lines received
        std::vector<std::u16string> macs;       // the adapter text of each login request
    };
    Seen Observed() const;

private:
    void Reply(ConnId conn, const protocol::CMD_base& m, int retype = -1);
    void SendGame(ConnId conn, const protocol::CMD_base& m);
    void StartMatch(ConnId conn);
    void StartRound(ConnId conn);
    void EndRound(ConnId conn);
    void SendRank(ConnId conn);
    std::vector<protocol::PlayerData> Table() const;
    std::vector<MatchScript::Player> Everyone() const;

    MatchScript sc_;
    Link& link_;
    LogSink& log_;
    mutable std::mutex mutex_;
    Seen seen_;
    ConnId conn_ = 0;
    bool connected_ = false;
    bool loggedIn_ = false;
    bool dropped_ = false;
    bool held_ = false;
    int round_ = 0;  // the round being played, 0 before the first
    std::uint32_t gameSerial_ = 0;
    std::vector<std::int64_t> points_;  // by table index: me, then the others
};

}  // namespace platform
