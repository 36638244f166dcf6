/*
 * Checks the match-service messages. A catalogue of field rows runs each class through CheckClass,
 * and the later tests pin the rules a row cannot express. List records whose flag marks a list end
 * carry only their header, plan lists read as far as whole plans go, and counted lists read every
 * record their binary field holds. Some fields need exact values or byte orders, and announced
 * ports map to other ports. TwoPlans, OneZone and TwoTables lay out list records field by field,
 * and MatchHeader with MatchBody build a zone-list match packet in two parts so a case can drop
 * the plan list.
 */
#include "class_table.h"

#include "protocol/match_messages.h"

using namespace protocol;
using namespace wiretest;

namespace {

// Two plans: the first active, the second not.
Bytes TwoPlans() {
    // Each plan is a 64-bit id and start time, then a count, an active flag and a state. The
    // catalogue expects the first plan active with state 1 and the second inactive with state 3.
    return Stream().i64(11).i64(20240102030405).i32(7).i32(1).i32(1)
                   .i64(12).i64(20240102040000).i32(0).i32(0).i32(3);
}

// Zone id, wide name, orderKey, expCurrency and rankGame, in the order the catalogue checks them.
Bytes OneZone() { return Stream().i32(3).wtext(u"斗地主").i32(5).i32(6).i32(4105); }

// Each table is a 64-bit table id followed by three 32-bit values; the second table has id 78 and
// values 4, 5 and 6.
Bytes TwoTables() { return Stream().i64(77).i32(1).i32(2).i32(3).i64(78).i32(4).i32(5).i32(6); }

// A free-room header: the fields that always travel.
Packet FreeHeader(std::int32_t flag) {
    // Fields 0, 2 to 5 and 16 only: the free-room row has no field 1, and field 16 is the last
    // field a header-only record carries.
    return Packet(0x0101, 0x050F).i32(0, flag).i32(2, 0).i32(3, 0x0100007F).i32(4, 40001).i32(5, 4105).i64(16, 9);
}

// The match header adds field 1 to the free-room one and uses id 0x0508 instead of 0x050F.
Packet MatchHeader(std::int32_t flag) {
    return Packet(0x0101, 0x0508).i32(0, flag).i32(1, 0).i32(2, 0).i32(3, 0x0100007F).i32(4, 40001).i32(5, 4105)
        .i64(16, 9);
}

// The rest of a match of the zone list, after its header.
Packet& MatchBody(Packet& p, const Bytes* plans) {
    // Fields 17 to 29 in the catalogue's order, with 20 left out.
    p.wtext(17, u"赛").i32(18, 1).i32(19, 2).i32(21, 3).wtext(22, u"c").i32(23, 0).i32(24, 2).i32(25, 0)
        .wtext(26, u"").i32(27, 0).wtext(28, u"http://x").i32(29, 2);
    // A null plans pointer leaves field 30 out; PlanLists expects the match still taken, with no
    // plans.
    if (plans) p.bin(30, *plans);
    // Then fields 31 to 38 with 37 left out; none of the optional fields from 40 up are sent.
    return p.i32(31, 0).i32(32, 0).i32(33, 1).i32(34, 100).i32(35, 2).i32(36, 6).wtext(38, u"r");
}

}  // namespace

TEST(MatchMessages, Catalogue) {
    // Field 0 is fixed to kMatchListAdd so the full body is required, field 30 carries TwoPlans,
    // and the fields from 40 up are optional.
    const std::vector<FieldRow> match_fields = {
        I32(0, Rule::Req, kMatchListAdd), I32(1), I32(2), I32(3), I32(4), I32(5), I64(16), WT(17), I32(18), I32(19),
        I32(21), WT(22), I32(23), I32(24), I32(25), WT(26), I32(27), WT(28), I32(29),
        BIN(30, Rule::OptTyped, TwoPlans()), I32(31), I32(32), I32(33), I32(34), I32(35), I32(36), WT(38),
        I32(40, Rule::Opt), I32(41, Rule::Opt), I32(48, Rule::Opt), I32(49, Rule::Opt), I32(50, Rule::Opt),
        I32(51, Rule::Opt), WT(52, Rule::Opt)};
    // Each row gives a class its fields by number, type and rule, with fixed values where a count
    // or flag must agree with its list, plus a check on the object read.
    const ClassRow classes[] = {
        Class<CMD_AllMatchInfoReq>("CMD_AllMatchInfoReq", {I32(0), I32(1), I32(2)},
                                   [](const CMD_AllMatchInfoReq& m) {
                                       EXPECT_EQ(m.nZoneId, v32(0));
                                       EXPECT_EQ(m.nListFlag, v32(1));
                                   }),
        Class<CMD_AllMatchInfoRsp>("CMD_AllMatchInfoRsp", match_fields, [](const CMD_AllMatchInfoRsp& m) {
            EXPECT_EQ(m.nFlag, kMatchListAdd);
            EXPECT_EQ(m.nServerIp, v32(3));
            EXPECT_EQ(m.nServerPort, v32(4));
            EXPECT_EQ(m.nGameId, v32(5));
            EXPECT_EQ(m.nMatchId, v64(16));
            EXPECT_EQ(m.strName, vtext(17));
            EXPECT_EQ(m.nOrderKey, v32(18));
            EXPECT_EQ(m.nZoneId, v32(19));
            EXPECT_EQ(m.strCategory, vtext(22));
            EXPECT_EQ(m.nTag, v32(24));
            EXPECT_EQ(m.strDescriptionUrl, vtext(28));
            EXPECT_EQ(m.nMatchKind, v32(29));
            EXPECT_EQ(m.nPlayerCount, v32(31));
            EXPECT_EQ(m.nFeeCurrency, v32(33));
            EXPECT_EQ(m.nFeeAmount, v32(34));
            EXPECT_EQ(m.nMinPlayers, v32(35));
            EXPECT_EQ(m.nMaxPlayers, v32(36));
            EXPECT_EQ(m.strRules, vtext(38));
            EXPECT_EQ(m.nFee2Currency, v32(40));
            EXPECT_EQ(m.nFee2Amount, v32(41));
            EXPECT_EQ(m.nConditionCurrency, v32(48));
            EXPECT_EQ(m.nConditionAmount, v32(49));
            // Field 30 gives both plans, with active set only on the plan whose flag is 1.
            ASSERT_EQ(m.plans.size(), 2u);
            EXPECT_EQ(m.plans[0].planId, 11);
            EXPECT_EQ(m.plans[0].startTime, 20240102030405);
            EXPECT_EQ(m.plans[0].count, 7);
            EXPECT_TRUE(m.plans[0].active);
            EXPECT_EQ(m.plans[0].state, 1);
            EXPECT_FALSE(m.plans[1].active);
            EXPECT_EQ(m.plans[1].state, 3);
        }),
        Class<CMD_AllFreeMatch>(
            "CMD_AllFreeMatch",
            {I32(0, Rule::Req, kMatchListAdd), I32(2), I32(3), I32(4), I32(5, Rule::Opt), I64(16), WT(17), I32(18),
             I32(19), I32(24), WT(28), I32(31), I32(32), I32(33), I32(34), I32(35), I32(36), I32(37), WT(38),
             I32(39, Rule::Opt), I32(40, Rule::Opt), I32(41, Rule::Opt)},
            [](const CMD_AllFreeMatch& m) {
                // The free-room row differs from the match row: it has no field 1, field 5 is
                // optional, and field 37 is read as nBaseAmount.
                EXPECT_EQ(m.nMatchId, v64(16));
                EXPECT_EQ(m.strName, vtext(17));
                EXPECT_EQ(m.nLevel, v32(24));
                EXPECT_EQ(m.nBaseAmount, v32(37));
                EXPECT_EQ(m.nInitialLife, v32(39));
                EXPECT_EQ(m.nExchangePercent, v32(40));
            }),
        Class<CMD_PlanCountChanged>("CMD_PlanCountChanged",
                                    {I32(2), I64(16), BIN(30, Rule::OptTyped, TwoPlans()), I32(31), I32(32),
                                     I64(33, Rule::Opt)},
                                    [](const CMD_PlanCountChanged& m) {
                                        EXPECT_EQ(m.nMatchId, v64(16));
                                        EXPECT_EQ(m.plans.size(), 2u);
                                        EXPECT_EQ(m.nPlayerCount, v32(31));
                                        // Field 33 holds the 64-bit server time and may be absent.
                                        EXPECT_EQ(m.nServerTime, v64(33));
                                    }),
        Class<CMD_LeftZoneIdList>("CMD_LeftZoneIdList", {I32(0, Rule::Req, 1), BIN(1, Rule::Req, OneZone())},
                                  [](const CMD_LeftZoneIdList& m) {
                                      // Field 0 is 1 and the binary in field 1 holds one zone
                                      // record.
                                      ASSERT_EQ(m.zones.size(), 1u);
                                      EXPECT_EQ(m.zones[0].zoneId, 3);
                                      EXPECT_EQ(m.zones[0].name, u"斗地主");
                                      EXPECT_EQ(m.zones[0].orderKey, 5);
                                      EXPECT_EQ(m.zones[0].expCurrency, 6);
                                      EXPECT_EQ(m.zones[0].rankGame, 4105);
                                  }),
        Class<CMD_PlayerChangeGame>("CMD_PlayerChangeGame", {I64(0), I32(1)},
                                    [](const CMD_PlayerChangeGame& m) {
                                        EXPECT_EQ(m.nUserId, v64(0));
                                        EXPECT_EQ(m.nZoneId, v32(1));
                                    }),
        Class<CMD_MyMatchReq>("CMD_MyMatchReq", {I64(0, Rule::OptTyped), I64(10)}),
        Class<CMD_MyMatchRsp>("CMD_MyMatchRsp",
                              {I64(0), I32(1), I64(2), WT(3), I32(4), I64(5), I32(6), I32(7), I64(10, Rule::Opt)},
                              [](const CMD_MyMatchRsp& m) {
                                  // Field 10 may be absent from this reply, while the request
                                  // refuses a packet without it in SpecialFieldRules.
                                  EXPECT_EQ(m.nUserId, v64(0));
                                  EXPECT_EQ(m.nFlag, v32(1));
                                  EXPECT_EQ(m.nPlanId, v64(2));
                              }),
        Class<CMD_SignUpReq>("CMD_SignUpReq",
                             {I64(0), I64(1), I32(2), I32(3), I64(4), I64(6), I32(7, Rule::Opt), I64(8, Rule::Opt),
                              I32(9, Rule::Opt), I64(10, Rule::Opt), I32(12, Rule::Opt), I32(13, Rule::Opt),
                              I32(14, Rule::Opt)},
                             [](const CMD_SignUpReq& m) {
                                 EXPECT_EQ(m.nWho, v64(0));
                                 EXPECT_EQ(m.nPlanId, v64(1));
                                 EXPECT_EQ(m.nRoom, v32(2));
                                 EXPECT_EQ(m.nOper, v32(3));
                                 EXPECT_EQ(m.nMatchId, v64(6));
                                 EXPECT_EQ(m.nFeeType, v32(7));
                                 EXPECT_EQ(m.nFeeCount, v64(8));
                             }),
        Class<CMD_SignUpRsp>("CMD_SignUpRsp", {I64(0), I64(1), I32(2), I32(3), I64(4), I32(5), I64(6)},
                             [](const CMD_SignUpRsp& m) {
                                 EXPECT_EQ(m.nWho, v64(0));
                                 EXPECT_EQ(m.nPlanId, v64(1));
                                 EXPECT_EQ(m.nMatchType, v32(2));
                                 EXPECT_EQ(m.nOper, v32(3));
                                 EXPECT_EQ(m.nResult, v32(5));
                                 EXPECT_EQ(m.nMatchId, v64(6));
                             }),
        Class<CMD_SignUpUserNumReq>("CMD_SignUpUserNumReq", {I64(0), I64(1), I64(2)}),
        Class<CMD_SignUpUserNumRsp>("CMD_SignUpUserNumRsp", {I64(0), I64(1), I64(2), I32(3), I32(4)},
                                    [](const CMD_SignUpUserNumRsp& m) {
                                        EXPECT_EQ(m.nPlanId, v64(1));
                                        EXPECT_EQ(m.nCount3, v32(3));
                                        EXPECT_EQ(m.nCount4, v32(4));
                                    }),
        Class<CMD_PlayerHaveMatchStart>("CMD_PlayerHaveMatchStart",
                                        {I32(0), I64(1), I32(2), I64(3), I64(4), I32(5), I32(6), I32(7), I32(8),
                                         I32(9), I32(10, Rule::Opt)},
                                        [](const CMD_PlayerHaveMatchStart& m) {
                                            EXPECT_EQ(m.nUserId, v64(1));
                                            EXPECT_EQ(m.nMatchType, v32(2));
                                            EXPECT_EQ(m.nPlanId, v64(3));
                                            EXPECT_EQ(m.nMatchId, v64(4));
                                            EXPECT_EQ(m.nGameId, v32(6));
                                            EXPECT_EQ(m.nOpType, v32(7));
                                            EXPECT_EQ(m.nServerIp, v32(8));
                                            EXPECT_EQ(m.nServerPort, v32(9));
                                        }),
        Class<CMD_ClientMatchStartRsp>("CMD_ClientMatchStartRsp", {I64(0), I64(1), I64(2)},
                                       [](const CMD_ClientMatchStartRsp& m) {
                                           EXPECT_EQ(m.nUserId, v64(0));
                                           EXPECT_EQ(m.nPlanId, v64(1));
                                           EXPECT_EQ(m.nMatchId, v64(2));
                                       }),
        Class<CMD_MatchStatusQuery>("CMD_MatchStatusQuery", {I64(0), I32(1)}),
        Class<CMD_MatchListRsp>("CMD_MatchListRsp",
                                {I32(0), I32(1), I32(2), I32(3, Rule::Req, 2), I32(4), I32(5, Rule::Opt),
                                 BIN(10, Rule::Req, TwoTables())},
                                [](const CMD_MatchListRsp& m) {
                                    // Field 4 is read as the seat count and the optional field 5
                                    // as the time; the count of 2 in field 3 matches the two
                                    // tables in field 10.
                                    EXPECT_EQ(m.nSeats, v32(4));
                                    EXPECT_EQ(m.nTime, v32(5));
                                    ASSERT_EQ(m.tables.size(), 2u);
                                    EXPECT_EQ(m.tables[1].tableId, 78);
                                    EXPECT_EQ(m.tables[1].value2, 4);
                                    EXPECT_EQ(m.tables[1].value3, 5);
                                    EXPECT_EQ(m.tables[1].value4, 6);
                                }),
        Class<CMDMS_HasRight>("CMDMS_HasRight", {I64(0), I64(1), I32(2, Rule::Req, 1)},
                              [](const CMDMS_HasRight& m) {
                                  // Field 2 is fixed to 1, the only value that sets bRight in
                                  // SpecialFieldRules.
                                  EXPECT_EQ(m.nMatchId, v64(1));
                                  EXPECT_TRUE(m.bRight);
                              }),
    };
    for (const ClassRow& c : classes) CheckClass(c);
}

TEST(MatchMessages, HeaderOnlyRecordsCarryOnlyTheirHeader) {
    const Bytes plans = TwoPlans();
    struct Case {
        const char* name;
        Bytes packet;
        bool accepted;
    };
    // The only case here with field 17 and the rest of the body, plans included.
    Packet full_match = MatchHeader(kMatchListAdd);
    MatchBody(full_match, &plans);
    const Case cases[] = {
        {"match list end, header only", MatchHeader(kMatchListEnd), true},
        {"match add without field 17", MatchHeader(kMatchListAdd), false},
        {"match remove without field 17", MatchHeader(kMatchListRemove), false},
        {"flag 0x00FFFFFF is header only", MatchHeader(0x00FFFFFF), true},
        {"flag 0x01000000 is not", MatchHeader(0x01000000), false},
        {"negative flag is not header only", MatchHeader(-1), false},
        {"full match", full_match, true},
        {"free room list end, header only", FreeHeader(kMatchListEnd), true},
        {"free room add without field 17", FreeHeader(kMatchListAdd), false},
    };
    // The flag boundaries: 0x00FFFFFF is header-only like kMatchListEnd. 0x01000000, -1,
    // kMatchListAdd and kMatchListRemove all need field 17 and the body, so their bare headers are
    // refused.
    for (const Case& c : cases) {
        CMD_AllMatchInfoRsp match;
        CMD_AllFreeMatch room;
        // Byte 11 is the low byte of the id: 0x08 picks the match id 0x0508, and anything else
        // here is the free-room id 0x050F.
        CMD_base& m = c.packet[11] == 0x08 ? static_cast<CMD_base&>(match) : room;
        EXPECT_EQ(Read(m, c.packet), c.accepted) << c.name;
    }

    // The writer of a header-only record stops after field 16.
    CMD_AllMatchInfoRsp end;
    // nFlag is left at its default, which writes as kMatchListEnd, so the set strName is never
    // sent.
    end.nServerIp = 0x0100007F;
    end.nServerPort = 40001;
    end.nGameId = 4105;
    end.nMatchId = 9;
    end.strName = u"not sent";
    EXPECT_EQ(ToHex(Written(end)), ToHex(MatchHeader(kMatchListEnd)));
    // The free-room writer also leaves out field 1, matching FreeHeader.
    CMD_AllFreeMatch room_end;
    room_end.nServerIp = 0x0100007F;
    room_end.nServerPort = 40001;
    room_end.nGameId = 4105;
    room_end.nMatchId = 9;
    EXPECT_EQ(ToHex(Written(room_end)), ToHex(FreeHeader(kMatchListEnd)));
}

TEST(MatchMessages, PlanLists) {
    struct Case {
        const char* name;
        const Bytes* plans;
        bool accepted;
        std::size_t count;
    };
    const Bytes two = TwoPlans();
    const Bytes cut = Stream(two).cut(3);  // the second plan's state cut short
    // A wide text sits where the plan's count belongs, which refuses the whole message rather than
    // ending the list.
    const Bytes wrong = Stream().i64(11).i64(1).wtext(u"7").i32(1).i32(1);
    const Case cases[] = {
        {"no plan field", nullptr, true, 0},
        {"two plans", &two, true, 2},
        {"cut inside the second plan", &cut, true, 1},
        {"a text where a count belongs", &wrong, false, 0},
    };
    for (const Case& c : cases) {
        Packet p = MatchHeader(kMatchListAdd);
        MatchBody(p, c.plans);
        CMD_AllMatchInfoRsp m;
        EXPECT_EQ(Read(m, p), c.accepted) << c.name;
        if (c.accepted) EXPECT_EQ(m.plans.size(), c.count) << c.name;
    }

    // Only 1 makes a plan active.
    const struct {
        std::int32_t value;
        bool active;
    } flags[] = {{1, true}, {0, false}, {2, false}, {-1, false}, {0x101, false}};
    // 0x101 is not active either, so the flag is compared whole rather than by its low byte.
    for (const auto& f : flags) {
        CMD_PlanCountChanged m;
        // Fields 2, 16, 30, 31 and 32 only; the optional field 33 is absent.
        ASSERT_TRUE(Read(m, Packet(0x0101, 0x0509).i32(2, 0).i64(16, 1)
                                .bin(30, Stream().i64(1).i64(2).i32(3).i32(f.value).i32(4)).i32(31, 0).i32(32, 0)));
        ASSERT_EQ(m.plans.size(), 1u);
        EXPECT_EQ(m.plans[0].active, f.active) << f.value;
    }

    // Plan counts: an empty list is not on the wire, and reads back empty.
    CMD_PlanCountChanged changed;
    changed.nMatchId = 5;
    // Field 33 still goes out as 0, while the empty plan list is left out.
    const Bytes written = Written(changed);
    EXPECT_EQ(written, Packet(0x0101, 0x0509).i32(2, 0).i64(16, 5).i32(31, 0).i32(32, 0).i64(33, 0).bytes());
    CMD_PlanCountChanged back;
    ASSERT_TRUE(Read(back, written));
    EXPECT_TRUE(back.plans.empty());
}

TEST(MatchMessages, CountedListsReadWhatTheFieldHolds) {
    struct Case {
        const char* name;
        Bytes packet;
        bool accepted;
        std::size_t records;
    };
    const Bytes zone = OneZone();
    // Two zone records back to back in one binary.
    const Bytes two_zones = Stream(OneZone()).raw(OneZone());
    const Case zone_cases[] = {
        {"count 0 without a list", Packet(0x0101, 0x051C).i32(0, 0), true, 0},
        {"count 0 with a full list", Packet(0x0101, 0x051C).i32(0, 0).bin(1, two_zones), true, 0},
        {"count 3 with two records", Packet(0x0101, 0x051C).i32(0, 3).bin(1, two_zones), true, 2},
        {"count 1 with two records", Packet(0x0101, 0x051C).i32(0, 1).bin(1, two_zones), true, 2},
        {"count 1 without a list", Packet(0x0101, 0x051C).i32(0, 1), false, 0},
        {"count 1 with a text list", Packet(0x0101, 0x051C).i32(0, 1).wtext(1, u"x"), false, 0},
        {"huge count with one record", Packet(0x0101, 0x051C).i32(0, 0x7FFFFFFF).bin(1, zone), true, 1},
    };
    // Count 0 yields no records even with a list present. Any other count needs a binary field 1,
    // and then every record it holds is taken: two for counts 1 and 3, one for 0x7FFFFFFF. The
    // count never caps or pads the list.
    for (const Case& c : zone_cases) {
        CMD_LeftZoneIdList m;
        EXPECT_EQ(Read(m, c.packet), c.accepted) << c.name;
        if (c.accepted) EXPECT_EQ(m.zones.size(), c.records) << c.name;
    }

    // Zeros in fields 0 to 2, the count in field 3 and six seats in field 4; field 5 is never
    // sent, and field 10 carries the list only when one is given.
    auto tables = [](std::int32_t count, const Bytes* list) {
        Packet p(0x0101, 0x0474);
        p.i32(0, 0).i32(1, 0).i32(2, 0).i32(3, count).i32(4, 6);
        if (list) p.bin(10, *list);
        return p.bytes();
    };
    const Bytes two = TwoTables();
    const Case table_cases[] = {
        {"count 5, two tables", tables(5, &two), true, 2},
        {"count 1, two tables", tables(1, &two), true, 2},
        {"count 0, two tables", tables(0, &two), true, 0},
        {"count 0, no list, no time", tables(0, nullptr), true, 0},
        {"count 2, no list", tables(2, nullptr), false, 0},
    };
    // The tables follow the zone rules: count 0 drops the list, counts 1 and 5 take both tables,
    // and count 2 without a list is refused.
    for (const Case& c : table_cases) {
        CMD_MatchListRsp m;
        EXPECT_EQ(Read(m, c.packet), c.accepted) << c.name;
        if (c.accepted) EXPECT_EQ(m.tables.size(), c.records) << c.name;
    }

    // The writers put the number of records into the count field.
    CMD_LeftZoneIdList zones;
    // The count written is the number of records, not nCount: 7 with two zones reads back as 2,
    // and 9 with no tables reads back as 0.
    zones.nCount = 7;
    zones.zones.resize(2);
    CMD_LeftZoneIdList zones_back;
    ASSERT_TRUE(Read(zones_back, Written(zones)));
    EXPECT_EQ(zones_back.nCount, 2);
    CMD_MatchListRsp list;
    list.nCount = 9;
    CMD_MatchListRsp list_back;
    ASSERT_TRUE(Read(list_back, Written(list)));
    EXPECT_EQ(list_back.nCount, 0);
}

TEST(MatchMessages, SpecialFieldRules) {
    struct Case {
        const char* name;
        CMD_base* msg;
        Bytes packet;
        bool accepted;
    };
    CMDMS_HasRight right2, right1;
    CMD_MyMatchRsp mine_be, mine_le;
    CMD_MyMatchReq req_without_10, req_user_only;
    // A CMD_MyMatchRsp packet whose wide text in field 3 is in the chosen byte order; only
    // little-endian is taken.
    auto mine = [](bool big_endian) {
        return Packet(0x0101, 0x0504).i64(0, 1).i32(1, 0x4000000).i64(2, 3).wtext(3, u"x", big_endian).i32(4, 0)
            .i64(5, 0).i32(6, 0).i32(7, 0).bytes();
    };
    const Case cases[] = {
        {"right 2", &right2, Packet(0x0101, 0x047D).i64(0, 1).i64(1, 2).i32(2, 2), true},
        {"right 1", &right1, Packet(0x0101, 0x047D).i64(0, 1).i64(1, 2).i32(2, 1), true},
        {"my match with big-endian text", &mine_be, mine(true), false},
        {"my match with little-endian text", &mine_le, mine(false), true},
        {"my match request without field 10", &req_without_10, Packet(0x0101, 0x0503).i64(0, 1), false},
        {"my match request with user and field 10", &req_user_only, Packet(0x0101, 0x0503).i64(0, 1).i64(10, 2), true},
    };
    // Both right packets are taken, but bRight is true only for 1 and stays false for 2. A request
    // is refused without field 10.
    for (const Case& c : cases) EXPECT_EQ(Read(*c.msg, c.packet), c.accepted) << c.name;
    EXPECT_FALSE(right2.bRight);
    EXPECT_TRUE(right1.bRight);

    // A request as the lobby builds it carries only field 0.
    CMD_MyMatchReq req;
    req.nUserId = 0x77;
    EXPECT_EQ(ToHex(Written(req)), ToHex(Packet(0x0101, 0x0503).i64(0, 0x77)));

    // A right of false goes out as 0, true as 1.
    CMDMS_HasRight ask;
    // A new CMDMS_HasRight writes zeros in all three fields, bRight included.
    EXPECT_EQ(ToHex(Written(ask)), ToHex(Packet(0x0101, 0x047D).i64(0, 0).i64(1, 0).i32(2, 0)));

    // The room's exchange-back percentage starts at 10 and is sent so.
    CMD_AllFreeMatch room;
    // kMatchListAdd makes the writer send the full body, so the percentage in field 40 travels.
    room.nFlag = kMatchListAdd;
    CMD_AllFreeMatch room_back;
    ASSERT_TRUE(Read(room_back, Written(room)));
    EXPECT_EQ(room_back.nExchangePercent, 10);

    // The own sign-up reply checks the presence of fields 0 to 7 before any type.
    CMD_MyMatchRsp partial;
    // Fields 5 to 7 are missing. The read fails before storing anything, so nUserId keeps 0 though
    // field 0 was there.
    EXPECT_FALSE(Read(partial, Packet(0x0101, 0x0504).i64(0, 1).i32(1, 2).i64(2, 3).wtext(3, u"x").i32(4, 0)));
    EXPECT_EQ(partial.nUserId, 0);
}

TEST(MatchMessages, AnnouncedPortsAndListEnds) {
    const struct {
        std::int32_t announced, port;
    } ports[] = {{39999, 39999}, {40000, 20000}, {45000, 25000}, {8000, 8000}, {-1, -1}};
    // Announced ports 40000 and 45000 lose 20000, while 39999, 8000 and -1 come back unchanged.
    for (const auto& p : ports) EXPECT_EQ(MatchServerPort(p.announced), p.port) << p.announced;

    CMD_MyMatchRsp m;
    // EndsList draws the same line as the header-only records: 0x00FFFFFF ends a list and
    // 0x01000000 does not.
    m.nFlag = 0x00FFFFFF;
    EXPECT_TRUE(m.EndsList());
    m.nFlag = 0x01000000;
    EXPECT_FALSE(m.EndsList());
}
