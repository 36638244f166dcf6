// Match and sign-up messages: zones, match lists, free rooms, plans, the
// player's sign-ups, sign-up and withdrawal, match start, and the short
// exchanges with the wealth and match servers.
#pragma once

#include "protocol/cmd_base.h"

namespace protocol {

// One scheduled start of a match.
struct MatchPlan {
    std::int64_t planId = 0;
    std::int64_t startTime = 0;  // YYYYMMDDhhmmss, local time
    std::int32_t count = 0;      // players signed up
    bool active = false;         // true exactly when its value is 1
    std::int32_t state = 0;      // 0 preparing, 1 open, 2 sign-up closed, 3 running, 4 ended
    static auto Values() {
        using R = MatchPlan;
        return std::tuple{&R::planId, &R::startTime, &R::count, &R::active, &R::state};
    }
};

// One zone of the left-hand game list.
struct ZoneInfo {
    std::int32_t zoneId = 0;
    std::u16string name;
    std::int32_t orderKey = 0;
    std::int32_t expCurrency = 0;  // currency type of the zone's experience
    std::int32_t rankGame = 0;     // game id of the zone's rank table
    static auto Values() {
        using R = ZoneInfo;
        return std::tuple{&R::zoneId, &R::name, &R::orderKey, &R::expCurrency, &R::rankGame};
    }
};

// One table of a running match.
struct MatchTableEntry {
    std::int64_t tableId = 0;
    std::int32_t value2 = 0;
    std::int32_t value3 = 0;
    std::int32_t value4 = 0;
    static auto Values() {
        using R = MatchTableEntry;
        return std::tuple{&R::tableId, &R::value2, &R::value3, &R::value4};
    }
};

// Flag words of the match list and the free-room list (field 0).
constexpr std::int32_t kMatchListAdd = 0x4000000;
constexpr std::int32_t kMatchListRemove = 0x8000000;
constexpr std::int32_t kMatchListEnd = 0;

// A flag word below 0x1000000 (taken as unsigned) marks a header-only
// record: only fields 0 to 5 and 16 travel.
constexpr bool IsHeaderOnly(std::int32_t flag) { return static_cast<std::uint32_t>(flag) < 0x1000000u; }

// The port a match server announces; a value above 39999 stands for that
// value minus 20000.
constexpr std::int32_t MatchServerPort(std::int32_t announced) {
    return announced > 39999 ? announced - 20000 : announced;
}

struct CMD_AllMatchInfoReq : Message<CMD_AllMatchInfoReq, 0x0507> {
    std::int32_t nZoneId = 0;    // 0
    std::int32_t nListFlag = 0;  // 1: sent first with 1, then with 0
    std::int32_t nValue2 = 0;    // 2
    static auto Fields() {
        using M = CMD_AllMatchInfoReq;
        return fields(field(0, &M::nZoneId), field(1, &M::nListFlag), field(2, &M::nValue2));
    }
};

struct CMD_AllMatchInfoRsp : Message<CMD_AllMatchInfoRsp, 0x0508> {
    std::int32_t nFlag = 0;          // 0: kMatchListAdd, kMatchListRemove or kMatchListEnd
    std::int32_t nValue1 = 0;        // 1
    std::int32_t nValue2 = 0;        // 2
    std::int32_t nServerIp = 0;      // 3: IPv4 address word
    std::int32_t nServerPort = 0;    // 4: as announced (see MatchServerPort)
    std::int32_t nGameId = 0;        // 5
    std::int64_t nMatchId = 0;       // 16
    std::u16string strName;          // 17
    std::int32_t nOrderKey = 0;      // 18
    std::int32_t nZoneId = 0;        // 19
    std::int32_t nNodeKey = 0;       // 21: key of the match's node in the tree
    std::u16string strCategory;      // 22
    std::int32_t nValue23 = 0;       // 23
    std::int32_t nTag = 0;           // 24: 1 free, 2 hot, 3 new
    std::int32_t nValue25 = 0;       // 25
    std::u16string strText26;        // 26
    std::int32_t nValue27 = 0;       // 27
    std::u16string strDescriptionUrl;  // 28
    std::int32_t nMatchKind = 0;     // 29: 2 timed plans, 3 starts when full, 4 room
    std::vector<MatchPlan> plans;    // 30: if present; written when not empty
    std::int32_t nPlayerCount = 0;   // 31
    std::int32_t nValue32 = 0;       // 32
    std::int32_t nFeeCurrency = 0;   // 33
    std::int32_t nFeeAmount = 0;     // 34
    std::int32_t nMinPlayers = 0;    // 35
    std::int32_t nMaxPlayers = 0;    // 36
    std::u16string strRules;         // 38
    std::int32_t nFee2Currency = 0;  // 40: optional
    std::int32_t nFee2Amount = 0;    // 41: optional
    std::int32_t nConditionCurrency = 0;  // 48: optional
    std::int32_t nConditionAmount = 0;    // 49: optional
    std::int32_t nValue50 = 0;       // 50: optional
    std::int32_t nValue51 = 0;       // 51: optional
    std::u16string strText52;        // 52: optional
    static auto Fields() {
        using M = CMD_AllMatchInfoRsp;
        return fields(
            field(0, &M::nFlag), field(1, &M::nValue1), field(2, &M::nValue2), field(3, &M::nServerIp),
            field(4, &M::nServerPort), field(5, &M::nGameId), field(16, &M::nMatchId),
            only_if([](const M& m) { return !IsHeaderOnly(m.nFlag); },
                    field(17, &M::strName), field(18, &M::nOrderKey), field(19, &M::nZoneId),
                    field(21, &M::nNodeKey), field(22, &M::strCategory), field(23, &M::nValue23),
                    field(24, &M::nTag), field(25, &M::nValue25), field(26, &M::strText26),
                    field(27, &M::nValue27), field(28, &M::strDescriptionUrl), field(29, &M::nMatchKind),
                    list(30, &M::plans).if_present(), field(31, &M::nPlayerCount), field(32, &M::nValue32),
                    field(33, &M::nFeeCurrency), field(34, &M::nFeeAmount), field(35, &M::nMinPlayers),
                    field(36, &M::nMaxPlayers), field(38, &M::strRules), field(40, &M::nFee2Currency).optional(),
                    field(41, &M::nFee2Amount).optional(), field(48, &M::nConditionCurrency).optional(),
                    field(49, &M::nConditionAmount).optional(), field(50, &M::nValue50).optional(),
                    field(51, &M::nValue51).optional(), field(52, &M::strText52).optional()));
    }
};

struct CMD_AllFreeMatch : Message<CMD_AllFreeMatch, 0x050F> {
    std::int32_t nFlag = 0;          // 0: kMatchListAdd, kMatchListRemove or kMatchListEnd
    std::int32_t nValue2 = 0;        // 2
    std::int32_t nServerIp = 0;      // 3: IPv4 address word
    std::int32_t nServerPort = 0;    // 4: as announced (see MatchServerPort)
    std::int32_t nGameId = 0;        // 5: optional
    std::int64_t nMatchId = 0;       // 16
    std::u16string strName;          // 17
    std::int32_t nOrderKey = 0;      // 18
    std::int32_t nZoneId = 0;        // 19
    std::int32_t nLevel = 0;         // 24: room level
    std::u16string strDescriptionUrl;  // 28
    std::int32_t nPlayerCount = 0;   // 31
    std::int32_t nValue32 = 0;       // 32
    std::int32_t nFeeCurrency = 0;   // 33
    std::int32_t nFeeAmount = 0;     // 34: entry amount
    std::int32_t nMinPlayers = 0;    // 35
    std::int32_t nMaxPlayers = 0;    // 36
    std::int32_t nBaseAmount = 0;    // 37: base stake
    std::u16string strRules;         // 38
    std::int32_t nInitialLife = 0;   // 39: optional
    std::int32_t nExchangePercent = 10;  // 40: optional
    std::int32_t nValue41 = 0;       // 41: optional
    static auto Fields() {
        using M = CMD_AllFreeMatch;
        return fields(
            field(0, &M::nFlag), field(2, &M::nValue2), field(3, &M::nServerIp), field(4, &M::nServerPort),
            field(5, &M::nGameId).optional(), field(16, &M::nMatchId),
            only_if([](const M& m) { return !IsHeaderOnly(m.nFlag); },
                    field(17, &M::strName), field(18, &M::nOrderKey), field(19, &M::nZoneId), field(24, &M::nLevel),
                    field(28, &M::strDescriptionUrl), field(31, &M::nPlayerCount), field(32, &M::nValue32),
                    field(33, &M::nFeeCurrency), field(34, &M::nFeeAmount), field(35, &M::nMinPlayers),
                    field(36, &M::nMaxPlayers), field(37, &M::nBaseAmount), field(38, &M::strRules),
                    field(39, &M::nInitialLife).optional(), field(40, &M::nExchangePercent).optional(),
                    field(41, &M::nValue41).optional()));
    }
};

struct CMD_PlanCountChanged : Message<CMD_PlanCountChanged, 0x0509> {
    std::int32_t nValue2 = 0;      // 2
    std::int64_t nMatchId = 0;     // 16
    std::vector<MatchPlan> plans;  // 30: optional; always written
    std::int32_t nPlayerCount = 0; // 31
    std::int32_t nValue32 = 0;     // 32
    std::int64_t nServerTime = 0;  // 33: if present; the plans' countdown clock
    static auto Fields() {
        using M = CMD_PlanCountChanged;
        return fields(field(2, &M::nValue2), field(16, &M::nMatchId), list(30, &M::plans).optional().write_always(),
                      field(31, &M::nPlayerCount), field(32, &M::nValue32), field(33, &M::nServerTime).if_present());
    }
};

struct CMD_LeftZoneIdList : Message<CMD_LeftZoneIdList, 0x051C> {
    std::int32_t nCount = 0;       // 0: written as the number of zones
    std::vector<ZoneInfo> zones;   // 1: read only when the count is not 0
    static auto Fields() {
        using M = CMD_LeftZoneIdList;
        return fields(count_of(0, &M::nCount, &M::zones), list(1, &M::zones).gated_by(&M::nCount));
    }
};

struct CMD_PlayerChangeGame : Message<CMD_PlayerChangeGame, 0x0518> {
    std::int64_t nUserId = 0;  // 0
    std::int32_t nZoneId = 0;  // 1
    static auto Fields() {
        using M = CMD_PlayerChangeGame;
        return fields(field(0, &M::nUserId), field(1, &M::nZoneId));
    }
};

// The reader requires field 10 while the writer leaves it out when it is 0:
// the lobby only writes this message.
struct CMD_MyMatchReq : Message<CMD_MyMatchReq, 0x0503> {
    std::int64_t nUserId = 0;   // 0: if present, checked; written only when non-zero
    std::int64_t nValue10 = 0;  // 10: written only when non-zero
    static auto Fields() {
        using M = CMD_MyMatchReq;
        return fields(field(0, &M::nUserId).if_present_checked().nonzero(), field(10, &M::nValue10).nonzero());
    }
};

struct CMD_MyMatchRsp : Message<CMD_MyMatchRsp, 0x0504> {
    std::int64_t nUserId = 0;   // 0
    std::int32_t nFlag = 0;     // 1: below 0x1000000 (unsigned) it ends the list
    std::int64_t nPlanId = 0;   // 2
    std::u16string strText3;    // 3: little-endian text only
    std::int32_t nValue4 = 0;   // 4
    std::int64_t nValue5 = 0;   // 5
    std::int32_t nValue6 = 0;   // 6
    std::int32_t nValue7 = 0;   // 7
    std::int64_t nValue10 = 0;  // 10: optional
    bool EndsList() const { return IsHeaderOnly(nFlag); }
    static auto Fields() {
        using M = CMD_MyMatchRsp;
        return fields(present(0, 7), field(0, &M::nUserId), field(1, &M::nFlag), field(2, &M::nPlanId),
                      field(3, &M::strText3).le_only(), field(4, &M::nValue4), field(5, &M::nValue5),
                      field(6, &M::nValue6), field(7, &M::nValue7), field(10, &M::nValue10).optional());
    }
};

struct CMD_SignUpRsp : Message<CMD_SignUpRsp, 0x0502> {
    static constexpr std::int32_t kSignUp = 0;
    static constexpr std::int32_t kWithdraw = 1;

    std::int64_t nWho = 0;        // 0: user id
    std::int64_t nPlanId = 0;     // 1
    std::int32_t nMatchType = 0;  // 2
    std::int32_t nOper = 0;       // 3: 0 sign up, 1 withdraw
    std::int64_t nValue4 = 0;     // 4
    std::int32_t nResult = 0;     // 5: 0 success, else a refusal code
    std::int64_t nMatchId = 0;    // 6
    static auto Fields() {
        using M = CMD_SignUpRsp;
        return fields(present(0, 5), field(0, &M::nWho), field(1, &M::nPlanId), field(2, &M::nMatchType),
                      field(3, &M::nOper), field(4, &M::nValue4), field(5, &M::nResult), field(6, &M::nMatchId));
    }
};

struct CMD_SignUpReq : Message<CMD_SignUpReq, 0x0501> {
    std::int64_t nWho = 0;        // 0: user id
    std::int64_t nPlanId = 0;     // 1: plan id, or for a room the room list's value
    std::int32_t nRoom = 0;       // 2: 1 for a room, else 0
    std::int32_t nOper = 0;       // 3: 0 sign up, 1 withdraw
    std::int64_t nValue4 = 0;     // 4
    std::int64_t nMatchId = 0;    // 6
    std::int32_t nFeeType = 0;    // 7: optional
    std::int64_t nFeeCount = 0;   // 8: optional
    std::int32_t nValue9 = 0;     // 9: optional
    std::int64_t nValue10 = 0;    // 10: optional
    std::int32_t nValue12 = 0;    // 12: optional
    std::int32_t nValue13 = 0;    // 13: optional
    std::int32_t nValue14 = 0;    // 14: optional
    CMD_SignUpRsp rsp;            // never read, written or filled
    static auto Fields() {
        using M = CMD_SignUpReq;
        return fields(present(0, 4), field(0, &M::nWho), field(1, &M::nPlanId), field(2, &M::nRoom),
                      field(3, &M::nOper), field(4, &M::nValue4), field(6, &M::nMatchId),
                      field(7, &M::nFeeType).optional(), field(8, &M::nFeeCount).optional(),
                      field(9, &M::nValue9).optional(), field(10, &M::nValue10).optional(),
                      field(12, &M::nValue12).optional(), field(13, &M::nValue13).optional(),
                      field(14, &M::nValue14).optional());
    }
};

struct CMD_SignUpUserNumReq : Message<CMD_SignUpUserNumReq, 0x0515> {
    std::int64_t nUserId = 0;   // 0
    std::int64_t nPlanId = 0;   // 1
    std::int64_t nMatchId = 0;  // 2
    static auto Fields() {
        using M = CMD_SignUpUserNumReq;
        return fields(present(0, 2), field(0, &M::nUserId), field(1, &M::nPlanId), field(2, &M::nMatchId));
    }
};

struct CMD_SignUpUserNumRsp : Message<CMD_SignUpUserNumRsp, 0x0516> {
    std::int64_t nUserId = 0;   // 0
    std::int64_t nPlanId = 0;   // 1
    std::int64_t nMatchId = 0;  // 2
    std::int32_t nCount3 = 0;   // 3: shown by the sign-up window
    std::int32_t nCount4 = 0;   // 4: shown by the sign-up window
    static auto Fields() {
        using M = CMD_SignUpUserNumRsp;
        return fields(present(0, 4), field(0, &M::nUserId), field(1, &M::nPlanId), field(2, &M::nMatchId),
                      field(3, &M::nCount3), field(4, &M::nCount4));
    }
};

struct CMD_PlayerHaveMatchStart : Message<CMD_PlayerHaveMatchStart, 0x050E> {
    static constexpr std::int32_t kLaunch = 1;

    std::int32_t nValue0 = 0;     // 0
    std::int64_t nUserId = 0;     // 1
    std::int32_t nMatchType = 0;  // 2
    std::int64_t nPlanId = 0;     // 3
    std::int64_t nMatchId = 0;    // 4
    std::int32_t nValue5 = 0;     // 5
    std::int32_t nGameId = 0;     // 6
    std::int32_t nOpType = 0;     // 7: only kLaunch starts the table frame
    std::int32_t nServerIp = 0;   // 8: IPv4 address word
    std::int32_t nServerPort = 0; // 9
    std::int32_t nValue10 = 0;    // 10: optional
    static auto Fields() {
        using M = CMD_PlayerHaveMatchStart;
        return fields(field(0, &M::nValue0), field(1, &M::nUserId), field(2, &M::nMatchType), field(3, &M::nPlanId),
                      field(4, &M::nMatchId), field(5, &M::nValue5), field(6, &M::nGameId), field(7, &M::nOpType),
                      field(8, &M::nServerIp), field(9, &M::nServerPort), field(10, &M::nValue10).optional());
    }
};

struct CMD_ClientMatchStartRsp : Message<CMD_ClientMatchStartRsp, 0x0510> {
    std::int64_t nUserId = 0;   // 0
    std::int64_t nPlanId = 0;   // 1
    std::int64_t nMatchId = 0;  // 2
    static auto Fields() {
        using M = CMD_ClientMatchStartRsp;
        return fields(field(0, &M::nUserId), field(1, &M::nPlanId), field(2, &M::nMatchId));
    }
};

struct CMD_MatchStatusQuery : Message<CMD_MatchStatusQuery, 0x0473> {
    std::int64_t nValue0 = 0;  // 0
    std::int32_t nValue1 = 0;  // 1
    static auto Fields() {
        using M = CMD_MatchStatusQuery;
        return fields(field(0, &M::nValue0), field(1, &M::nValue1));
    }
};

struct CMD_MatchListRsp : Message<CMD_MatchListRsp, 0x0474> {
    std::int32_t nValue0 = 0;             // 0
    std::int32_t nValue1 = 0;             // 1
    std::int32_t nValue2 = 0;             // 2
    std::int32_t nCount = 0;              // 3: written as the number of tables
    std::int32_t nSeats = 0;              // 4
    std::int32_t nTime = CurrentTime32(); // 5: optional
    std::vector<MatchTableEntry> tables;  // 10: read only when the count is not 0
    static auto Fields() {
        using M = CMD_MatchListRsp;
        return fields(field(0, &M::nValue0), field(1, &M::nValue1), field(2, &M::nValue2),
                      count_of(3, &M::nCount, &M::tables), field(4, &M::nSeats), field(5, &M::nTime).optional(),
                      list(10, &M::tables).gated_by(&M::nCount));
    }
};

struct CMDMS_HasRight : Message<CMDMS_HasRight, 0x047D> {
    std::int64_t nUserId = 0;   // 0
    std::int64_t nMatchId = 0;  // 1
    bool bRight = false;        // 2: true exactly when 1
    static auto Fields() {
        using M = CMDMS_HasRight;
        return fields(field(0, &M::nUserId), field(1, &M::nMatchId), field(2, &M::bRight));
    }
};

}  // namespace protocol
