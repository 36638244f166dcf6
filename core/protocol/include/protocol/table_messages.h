// Table-service messages between the table frame and the match server
// (kind 0x0101). The game plug-in decodes some of them with the same
// classes.
#pragma once

#include "protocol/cmd_base.h"
#include "protocol/player_records.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace protocol {

struct CMD_CastMagic_Rsp : Message<CMD_CastMagic_Rsp, 270> {
    std::int32_t u32Result = 0;  // 0: 0 done, 99 server busy, else not enough currency
    std::int64_t nHealth = 0;    // 1: the player's health after the request
    std::int32_t nAdded = 0;     // 3: optional; the amount added
    static auto Fields() {
        using M = CMD_CastMagic_Rsp;
        return fields(field(0, &M::u32Result), field(1, &M::nHealth), field(3, &M::nAdded).optional());
    }
};

// The account has logged in elsewhere; no fields.
struct CMD_AnontherLogin : Message<CMD_AnontherLogin, 277> {
    static auto Fields() { return fields(); }
};

struct CMD_RegularActRsp : Message<CMD_RegularActRsp, 1090> {
    std::int32_t nActType = 0;    // 0: the action answered (codes of CMD_RegularAct)
    std::int32_t nValue2 = 0;     // 2: optional
    std::int32_t act_result = 0;  // 3: optional
    static auto Fields() {
        using M = CMD_RegularActRsp;
        return fields(field(0, &M::nActType), field(2, &M::nValue2).optional(), field(3, &M::act_result).optional());
    }
};

// Match definition at the table. Every field but 18 is optional; the
// writer writes all of them, 13 and 19 as the sizes of their lists.
struct CMD_MatchInfo : Message<CMD_MatchInfo, 1094> {
    static constexpr std::int32_t kModeFree = 0;        // players have health
    static constexpr std::int32_t kModeTournament = 1;  // players have points
    static constexpr std::int32_t kModeTournament2 = 2; // points, second panel layout

    std::int64_t nMatchId = 0;            // 0
    std::int64_t nPlanId = 0;             // 1
    std::u16string strMatchName;          // 2
    std::u16string strText3;              // 3
    std::int32_t nClockSeconds = 0;       // 4: seconds of the panel's match clock
    std::int32_t nBase = 0;               // 5: base in force at the table
    std::u16string strMatchDetail;        // 6
    std::u16string strPrizeScheme;        // 7
    std::u16string strText8;              // 8
    std::int32_t nTurnAndRound = 0;       // 9: turn in bits 24-31, round in bits 16-19
    std::int32_t nValue10 = 0;            // 10
    std::int32_t nValue11 = 0;            // 11
    std::int32_t nTablesPlaying = 0;      // 12
    std::int32_t nPlayerCount = 0;        // 13
    std::vector<PlayerData> arrPlayers;   // 14: read when field 13 is not 0
    std::u16string strText15;             // 15
    std::int32_t nValue16 = 0;            // 16
    std::int32_t nMatchMode = 0;          // 17: kModeFree, kModeTournament, kModeTournament2
    std::int32_t nValue18 = 0;            // 18: required
    std::int32_t nPairCount = 0;          // 19
    std::vector<IntPair> arrPairs;        // 20: read when field 19 is not 0
    std::int32_t nOutHealth = 0;          // 21: free game: health below which a player is out
    std::int32_t nCarryPercent = 25;      // 22: if present
    std::int32_t nValue23 = 0;            // 23
    std::int32_t nTableNo = 0;            // 24

    std::int32_t TurnNo() const { return static_cast<std::int32_t>(static_cast<std::uint32_t>(nTurnAndRound) >> 24); }
    std::int32_t RoundNo() const { return (nTurnAndRound >> 16) & 0x0F; }

    static auto Fields() {
        using M = CMD_MatchInfo;
        return fields(field(0, &M::nMatchId).optional(), field(1, &M::nPlanId).optional(),
                      field(2, &M::strMatchName).optional(), field(3, &M::strText3).optional(),
                      field(4, &M::nClockSeconds).optional(), field(5, &M::nBase).optional(),
                      field(6, &M::strMatchDetail).optional(), field(7, &M::strPrizeScheme).optional(),
                      field(8, &M::strText8).optional(), field(9, &M::nTurnAndRound).optional(),
                      field(10, &M::nValue10).optional(), field(11, &M::nValue11).optional(),
                      field(12, &M::nTablesPlaying).optional(),
                      count_of(13, &M::nPlayerCount, &M::arrPlayers).optional(),
                      list(14, &M::arrPlayers).gated_by(&M::nPlayerCount), field(15, &M::strText15).optional(),
                      field(16, &M::nValue16).optional(), field(17, &M::nMatchMode).optional(),
                      field(18, &M::nValue18), count_of(19, &M::nPairCount, &M::arrPairs).optional(),
                      list(20, &M::arrPairs).gated_by(&M::nPairCount), field(21, &M::nOutHealth).optional(),
                      field(22, &M::nCarryPercent).if_present(), field(23, &M::nValue23).optional(),
                      field(24, &M::nTableNo).optional());
    }
};

struct CMD_BaseChanged : Message<CMD_BaseChanged, 1096> {
    std::int32_t nBase = 0;    // 0: the base now in force
    std::int32_t nValue1 = 0;  // 1: optional
    std::int32_t nValue2 = 0;  // 2: optional
    bool bFlag = false;        // 3: optional
    static auto Fields() {
        using M = CMD_BaseChanged;
        return fields(field(0, &M::nBase), field(1, &M::nValue1).optional(), field(2, &M::nValue2).optional(),
                      field(3, &M::bFlag).optional());
    }
};

// Seating of the table: entry k is one PlayerData record in binary field
// 2+2k and a text in field 3+2k. Field ids are one byte and field 48 is a
// field of its own, so a message holds at most kMaxEntries entries; a
// count beyond that, or below 0, refuses the message. The writer writes
// field 1 as the number of entries it writes (at most kMaxEntries).
struct CMD_TableSetup : Message<CMD_TableSetup, 1098> {
    static constexpr std::int32_t kMaxEntries = 23;
    static constexpr std::int32_t kBrokenUp = 0;  // setup kind, low byte
    static constexpr std::int32_t kSeated = 1;

    std::int32_t nSetupKind = 0;           // 0
    std::int32_t nCount = 0;               // 1: n, number of entries
    std::vector<PlayerData> arrPlayers;    // 2+2k
    std::vector<std::u16string> arrTexts;  // 3+2k: optional; empty when absent
    std::int32_t nValue48 = 0;             // 48: optional

    static bool ReadEntries(CMD_TableSetup& m, IMsgReader* r);
    static void WriteEntries(const CMD_TableSetup& m, IMsgWriter* w);
    static auto Fields() {
        using M = CMD_TableSetup;
        return fields(field(0, &M::nSetupKind), custom(&M::ReadEntries, &M::WriteEntries),
                      field(48, &M::nValue48).optional());
    }
};

struct CMD_FreeGameStep : Message<CMD_FreeGameStep, 1102> {
    std::int32_t nSecondsForEnd = 0;  // 0: seconds left in the time slot
    std::int32_t nValue1 = 0;         // 1
    std::int32_t nValue2 = 0;         // 2
    std::int32_t nValue3 = 0;         // 3
    std::int32_t nValue4 = 0;         // 4
    std::int32_t nValue12 = 0;        // 12
    static auto Fields() {
        using M = CMD_FreeGameStep;
        return fields(field(0, &M::nSecondsForEnd).optional(), field(1, &M::nValue1).optional(),
                      field(2, &M::nValue2).optional(), field(3, &M::nValue3).optional(),
                      field(4, &M::nValue4).optional(), field(12, &M::nValue12).optional());
    }
};

struct CMD_Prize : Message<CMD_Prize, 1106> {
    std::int64_t nValue0 = 0;            // 0
    std::int64_t nValue1 = 0;            // 1
    std::int32_t nRank = 0;              // 2: final rank, 1 = winner
    std::int64_t nValue3 = 0;            // 3
    std::u16string strAward;             // 4
    std::int32_t nPrizeCount = 0;        // 5
    std::vector<PrizeItem> arrPrizes;    // 6: read when field 5 is not 0
    std::int32_t nValue7 = 0;            // 7: optional
    static auto Fields() {
        using M = CMD_Prize;
        return fields(field(0, &M::nValue0), field(1, &M::nValue1), field(2, &M::nRank), field(3, &M::nValue3),
                      field(4, &M::strAward), field(5, &M::nPrizeCount),
                      list(6, &M::arrPrizes).gated_by(&M::nPrizeCount), field(7, &M::nValue7).optional());
    }
};

// End of a game at the table; fields 4 and 5 are parallel lists of n
// entries, and the writer writes n as the size of the result list.
struct CMD_TurnRoundEnd : Message<CMD_TurnRoundEnd, 1108> {
    std::int32_t nValue0 = 0;                 // 0
    std::int32_t nValue1 = 0;                 // 1
    std::int32_t nValue2 = 0;                 // 2
    std::int32_t nCount = 0;                  // 3
    std::vector<PlayerData> arrTablePlayers;  // 4: read when field 3 is not 0
    std::vector<Int64Triple> arrResults;      // 5: read when field 3 is not 0
    Bytes rawBytes;                           // 6: optional, kept as they are
    std::int64_t nValue7 = 0;                 // 7: optional
    static auto Fields() {
        using M = CMD_TurnRoundEnd;
        return fields(field(0, &M::nValue0), field(1, &M::nValue1), field(2, &M::nValue2),
                      count_of(3, &M::nCount, &M::arrResults), list(4, &M::arrTablePlayers).gated_by(&M::nCount),
                      list(5, &M::arrResults).gated_by(&M::nCount), field(6, &M::rawBytes).if_present_checked(),
                      field(7, &M::nValue7).optional());
    }
};

struct CMD_EndingStage : Message<CMD_EndingStage, 1110> {
    std::int32_t nValue0 = 0;   // 0
    std::int32_t nLeftTable = 0;  // 1: tables still playing
    std::int32_t nDieCount = 0;   // 2: players eliminated
    std::int32_t nRank = 0;       // 3: the player's rank
    AnyFlag match_ending;         // 4: optional; true for any non-zero value
    static auto Fields() {
        using M = CMD_EndingStage;
        return fields(field(0, &M::nValue0), field(1, &M::nLeftTable), field(2, &M::nDieCount), field(3, &M::nRank),
                      field(4, &M::match_ending).optional());
    }
};

// Start of a game: fields 2 to 4 must be present; their types are not checked.
struct CMD_TurnRoundStart : Message<CMD_TurnRoundStart, 1112> {
    std::int32_t nTurnNo = 0;   // 2
    std::int32_t nRoundNo = 0;  // 3: round within the turn
    std::int32_t base = 0;      // 4: the base now in force
    static auto Fields() {
        using M = CMD_TurnRoundStart;
        return fields(present(2, 4), field(2, &M::nTurnNo).optional(), field(3, &M::nRoundNo).optional(),
                      field(4, &M::base).optional());
    }
};

struct CMD_OnTurnEnd : Message<CMD_OnTurnEnd, 1114> {
    std::int32_t nstilltablecount = 0;  // 0: tables still playing the turn
    bool match_ending = false;          // 1
    std::int32_t nPromoted = 0;         // 2: players promoted
    std::int32_t nCutOff = 0;           // 3: cut-off number of players
    bool bFlag9 = false;                // 9
    std::int32_t nValue10 = 0;          // 10
    std::int32_t nValue11 = 0;          // 11
    static auto Fields() {
        using M = CMD_OnTurnEnd;
        return fields(field(0, &M::nstilltablecount).optional(), field(1, &M::match_ending).optional(),
                      field(2, &M::nPromoted).optional(), field(3, &M::nCutOff).optional(),
                      field(9, &M::bFlag9).optional(), field(10, &M::nValue10).optional(),
                      field(11, &M::nValue11).optional());
    }
};

struct CMD_MatchActionReq : Message<CMD_MatchActionReq, 1115> {
    static constexpr std::int32_t kTakePart = 0;
    static constexpr std::int32_t kWatch = 1;

    std::int32_t nAction = kTakePart;  // 0
    std::int64_t nMatchId = 0;         // 1
    std::int32_t nValue2 = 0;          // 2
    std::int32_t nValue3 = 0;          // 3
    std::int64_t nWatchedId = 0;       // 4: optional; the watched player (action kWatch)
    static auto Fields() {
        using M = CMD_MatchActionReq;
        return fields(field(0, &M::nAction), field(1, &M::nMatchId), field(2, &M::nValue2), field(3, &M::nValue3),
                      field(4, &M::nWatchedId).optional());
    }
};

struct CMD_MatchActionRsp : Message<CMD_MatchActionRsp, 1116> {
    std::int32_t nAction = 0;       // 0: the action answered
    std::int64_t nMatchId = 0;      // 1
    std::int32_t nValue2 = 0;       // 2
    std::int32_t nValue3 = 0;       // 3
    std::int32_t u32ActResult = 0;  // 4: 0 accepted, 1 to 5 refusals
    static auto Fields() {
        using M = CMD_MatchActionRsp;
        return fields(field(0, &M::nAction), field(1, &M::nMatchId), field(2, &M::nValue2), field(3, &M::nValue3),
                      field(4, &M::u32ActResult));
    }
};

struct CMDMS_PromptNotify : Message<CMDMS_PromptNotify, 1118> {
    bool bNoReconnect = false;  // 0: the next lost connection is not re-established
    std::int32_t nKinds = 0;    // 1: bit set of prompt kinds
    std::u16string strPrompt;   // 2
    std::int32_t nValue3 = 0;   // 3: optional
    static auto Fields() {
        using M = CMDMS_PromptNotify;
        return fields(field(0, &M::bNoReconnect), field(1, &M::nKinds), field(2, &M::strPrompt),
                      field(3, &M::nValue3).optional());
    }
};

// Players entering the match: at most n ids and, for kind 0, n nicknames,
// each stream read until it ends (an absent stream is empty; a field of
// another type than binary refuses the message, as does a value of another
// type). The writer writes n as the number of ids.
struct CMDMS_NewPlayer : Message<CMDMS_NewPlayer, 1122> {
    std::int32_t nKind = 0;                   // 0: nicknames travel only for 0
    std::int32_t u32TotalPalyerNum = 0;       // 1: players in the match
    std::int32_t u32PalyerNum = 0;            // 2: n
    std::vector<std::int64_t> arrPlayerId;    // 3: stream of i64
    std::vector<std::u16string> arrNickName;  // 4: stream of texts
    static auto Fields() {
        using M = CMDMS_NewPlayer;
        return fields(field(0, &M::nKind), field(1, &M::u32TotalPalyerNum),
                      count_of(2, &M::u32PalyerNum, &M::arrPlayerId),
                      list(3, &M::arrPlayerId).if_present_checked().at_most(&M::u32PalyerNum),
                      read_if([](const M& m) { return m.nKind == 0; },
                              list(4, &M::arrNickName).if_present_checked().at_most(&M::u32PalyerNum)));
    }
};

// Ranking of the match. The three i64 streams hold at most n values each
// and may end early (read as those of CMDMS_NewPlayer); Rows() is the
// number of rows all of them hold. Field 7, when present, must be binary.
struct CMDMS_Rank : Message<CMDMS_Rank, 1124> {
    static constexpr std::uint8_t kPromoted = 1;   // promotion states
    static constexpr std::uint8_t kPending = 2;
    static constexpr std::uint8_t kEliminated = 4;
    static constexpr std::uint8_t kPlayingBit = 0x80;

    std::int32_t u32TotalPalyerNum = 0;      // 0: players in the match
    std::int32_t u32PalyerNum = 0;           // 1: n
    std::vector<std::int64_t> arrPalyerId;   // 2
    std::vector<std::int64_t> arrScore;      // 3: points
    std::vector<std::int64_t> arrBlood;      // 4: health; the points when field 4 is absent
    std::int32_t nRankCount = 0;             // 5
    std::vector<RankEntry> arrRanks;         // 6: a failure of this list does not refuse
    std::vector<std::uint8_t> arrPromoptStat;  // 7: bits 0-6 of each byte
    std::vector<bool> arrPlaying;            // 7: bit 7 of each byte

    std::size_t Rows() const;

    static bool ReadBlood(CMDMS_Rank& m, IMsgReader* r);
    static bool ReadRanks(CMDMS_Rank& m, IMsgReader* r);
    static void WriteRanks(const CMDMS_Rank& m, IMsgWriter* w);
    static bool ReadStates(CMDMS_Rank& m, IMsgReader* r);
    static void WriteStates(const CMDMS_Rank& m, IMsgWriter* w);
    static auto Fields() {
        using M = CMDMS_Rank;
        return fields(field(0, &M::u32TotalPalyerNum), field(1, &M::u32PalyerNum),
                      list(2, &M::arrPalyerId).if_present_checked().at_most(&M::u32PalyerNum),
                      list(3, &M::arrScore).if_present_checked().at_most(&M::u32PalyerNum),
                      list(4, &M::arrBlood).if_present_checked().at_most(&M::u32PalyerNum), custom<M>(&M::ReadBlood, nullptr),
                      field(5, &M::nRankCount), custom(&M::ReadRanks, &M::WriteRanks),
                      custom(&M::ReadStates, &M::WriteStates));
    }
};

struct CMDMS_Rank_Table : Message<CMDMS_Rank_Table, 1125> {
    std::int32_t nRankCount = 0;      // 5
    std::vector<RankEntry> arrRanks;  // 6: a failure of this list does not refuse
    static bool ReadRanks(CMDMS_Rank_Table& m, IMsgReader* r);
    static void WriteRanks(const CMDMS_Rank_Table& m, IMsgWriter* w);
    static auto Fields() {
        using M = CMDMS_Rank_Table;
        return fields(field(5, &M::nRankCount), custom(&M::ReadRanks, &M::WriteRanks));
    }
};

struct CMD_UpdatePlayerData : Message<CMD_UpdatePlayerData, 1126> {
    std::int32_t nCount = 0;              // 0
    std::vector<PlayerData> playerData;   // 1: read when field 0 is not 0
    static auto Fields() {
        using M = CMD_UpdatePlayerData;
        return fields(field(0, &M::nCount), list(1, &M::playerData).gated_by(&M::nCount));
    }
};

struct CMD_StageStart : Message<CMD_StageStart, 1128> {
    std::int32_t u32TurnInfoData = 0;   // 0: turns in bits 8-15, rounds per turn in bits 0-7
    std::int32_t nPromoted = 0;         // 1: players promoted at the end of the stage
    std::int32_t nCutOff = 0;           // 2: cut-off number of players
    std::int32_t nStageNo = 0;          // 3: 1 = first stage
    std::u16string strText4;            // 4: optional
    std::u16string strStageName;        // 5: optional
    std::int32_t nOutScorePercent = 0;  // 6: optional; out score in percent of the base
    std::int32_t Turns() const { return (u32TurnInfoData >> 8) & 0xFF; }
    std::int32_t RoundsPerTurn() const { return u32TurnInfoData & 0xFF; }
    static auto Fields() {
        using M = CMD_StageStart;
        return fields(field(0, &M::u32TurnInfoData), field(1, &M::nPromoted), field(2, &M::nCutOff),
                      field(3, &M::nStageNo), field(4, &M::strText4).optional(),
                      field(5, &M::strStageName).optional(), field(6, &M::nOutScorePercent).optional());
    }
};

struct CMDMS_MatchInfoReq : Message<CMDMS_MatchInfoReq, 1129> {
    static constexpr std::int32_t kPoll = 0;
    static constexpr std::int32_t kAfterSignUp = 1;
    static constexpr std::int32_t kAfterReply = 2;

    std::int32_t nQuery = kPoll;  // 0
    std::int64_t nValue1 = 0;     // 1
    static auto Fields() {
        using M = CMDMS_MatchInfoReq;
        return fields(field(0, &M::nQuery), field(1, &M::nValue1));
    }
};

// The three waiting-room replies: result 1 means data follow; any other
// result ends the reading with success.
constexpr std::int32_t kDataFollow = 1;

struct CMDMS_MatchInfoRsp : Message<CMDMS_MatchInfoRsp, 1130> {
    std::int32_t nResult = 0;               // 0
    std::int64_t plan_id = 0;               // 1
    std::u16string strMatchName;            // 2
    std::int32_t need_player_count = 0;     // 3
    std::int32_t current_player_count = 0;  // 4
    std::u16string strText5;                // 5
    static auto Fields() {
        using M = CMDMS_MatchInfoRsp;
        return fields(field(0, &M::nResult), field(1, &M::plan_id),
                      read_if([](const M& m) { return m.nResult == kDataFollow; }, field(2, &M::strMatchName),
                              field(3, &M::need_player_count), field(4, &M::current_player_count),
                              field(5, &M::strText5)));
    }
};

struct CMDMS_PlayerCountRsp : Message<CMDMS_PlayerCountRsp, 1132> {
    std::int32_t nResult = 0;        // 0
    std::int64_t nPlanId = 0;        // 1
    std::int32_t nSignedUp = 0;      // 2
    std::int32_t nAverageWait = 0;   // 3: seconds
    std::int32_t nSecondsToStart = 0;  // 4
    static auto Fields() {
        using M = CMDMS_PlayerCountRsp;
        return fields(field(0, &M::nResult), field(1, &M::nPlanId),
                      only_if([](const M& m) { return m.nResult == kDataFollow; }, field(2, &M::nSignedUp),
                              field(3, &M::nAverageWait), field(4, &M::nSecondsToStart)));
    }
};

// Prizes and course of the match: prize line k in field 4+k. Field ids are
// one byte, so a count beyond kMaxLines, or below 0, refuses the message.
// The writer writes field 3 as the number of lines it writes.
struct CMDMS_PrizeInfo : Message<CMDMS_PrizeInfo, 1134> {
    static constexpr std::int32_t kMaxLines = 252;

    std::int32_t nResult = 0;              // 0
    std::int64_t nPlanId = 0;              // 1
    std::u16string process_detail;         // 2
    std::int32_t nPrizeCount = 0;          // 3
    std::vector<std::u16string> prize_arr; // 4 .. 3+n
    static bool ReadLines(CMDMS_PrizeInfo& m, IMsgReader* r);
    static void WriteLines(const CMDMS_PrizeInfo& m, IMsgWriter* w);
    static auto Fields() {
        using M = CMDMS_PrizeInfo;
        return fields(field(0, &M::nResult), field(1, &M::nPlanId),
                      only_if([](const M& m) { return m.nResult == kDataFollow; }, field(2, &M::process_detail),
                              custom(&M::ReadLines, &M::WriteLines)));
    }
};

struct CMDMS_MatchStart : Message<CMDMS_MatchStart, 1135> {
    bool has_right = false;     // 0: the player may take part
    std::int64_t nPlanId = 0;   // 1
    std::int64_t match_id = 0;  // 2: the match that starts
    static auto Fields() {
        using M = CMDMS_MatchStart;
        return fields(field(0, &M::has_right), field(1, &M::nPlanId), field(2, &M::match_id));
    }
};

// Who sits where: flag k of playing_in_seats is bit k+1 of field 3, so an
// i32 carries at most kMaxSeats flags; a larger seat_count yields kMaxSeats.
struct CMDMS_TakeSeatInfo : Message<CMDMS_TakeSeatInfo, 1146> {
    static constexpr std::int32_t kMaxSeats = 31;

    std::int64_t nValue0 = 0;                // 0
    std::int32_t seat_count = 0;             // 1: n
    std::vector<std::int64_t> uid_in_seats;  // 2: read when n is not 0
    std::vector<bool> playing_in_seats;      // 3: seat k taken
    std::int32_t nValue4 = 1;                // 4: optional
    // Fields 2 and 3; reading replaces both lists (an object may be read
    // into again).
    static bool ReadSeats(CMDMS_TakeSeatInfo& m, IMsgReader* r);
    static void WriteSeats(const CMDMS_TakeSeatInfo& m, IMsgWriter* w);
    static auto Fields() {
        using M = CMDMS_TakeSeatInfo;
        return fields(field(0, &M::nValue0), field(1, &M::seat_count), custom(&M::ReadSeats, &M::WriteSeats),
                      field(4, &M::nValue4).optional());
    }
};

struct CMDMS_ChatAct : Message<CMDMS_ChatAct, 1147> {
    std::int32_t nValue0 = 0;   // 0
    std::int64_t nPlayerId = 0; // 1: the sender
    std::int64_t nValue2 = 0;   // 2
    std::int32_t nValue3 = 0;   // 3
    std::int32_t nValue4 = 0;   // 4
    std::string strChat;        // 5: optional; narrow text in the simplified-Chinese code page
    static auto Fields() {
        using M = CMDMS_ChatAct;
        return fields(field(0, &M::nValue0), field(1, &M::nPlayerId), field(2, &M::nValue2), field(3, &M::nValue3),
                      field(4, &M::nValue4), field(5, &M::strChat).optional());
    }
};

}  // namespace protocol
