/*
 * Tests for the table and match message classes, many of which carry PlayerData records packed
 * into binary fields. Helpers build those records, check them, and build i64 and ranking streams.
 * A catalogue runs CheckClass over every class. TakesOrRefuses feeds whole packets through
 * CheckReads from read_cases.h. The later tests each pin one rule. They cover the carry-over
 * default, CMD_TableSetup's entry bound and texts, how ranking and new-player streams are trimmed,
 * the seat bit mask, the waiting-room writers, and PlayerData list reading and flag words.
 */
#include "class_table.h"
#include "read_cases.h"

#include "protocol/table_messages.h"

using namespace protocol;
using namespace wiretest;

namespace {

// The 17 stream values of one PlayerData record: tail 1 to 4 are 11 to 14,
// so tail 3 (13) comes before tail 2 (12) on the wire.
Stream& Player(Stream& s, std::int64_t id, std::int32_t seat, std::int32_t flags = PlayerData::kSeatedBit) {
    // The values go out in this order: 1, seat, flags, id, id*10, id*100, 3, 4, 5, 6, "t",
    // nickname, 11, 13, 12, 14, 15. ExpectPlayer maps them to value1, nSeatIndex, the flag bits,
    // nPlayerId, nScore, nHealth, rank, value2, value3, headImage, text1, nickname, tail1, tail3,
    // tail2, tail4 and value4.
    return s.i32(1).i32(seat).i32(flags).i64(id).i64(id * 10).i64(id * 100).i32(3).i64(4).i32(5).i32(6)
        .wtext(u"t").wtext(u"牛" + std::u16string(1, char16_t(u'0' + seat))).i32(11).i32(13).i32(12).i32(14).i64(15);
}

// Seats are numbered from 1 in list order, so Players({70, 71}) gives id 70 in seat 1 and id 71 in
// seat 2.
Bytes Players(std::initializer_list<std::int64_t> ids) {
    Stream s;
    std::int32_t seat = 1;
    for (std::int64_t id : ids) Player(s, id, seat++);
    return s;
}

// ExpectPlayer expects the default flag word, only seated set, so it suits only records built
// without a flags argument.
void ExpectPlayer(const PlayerData& p, std::int64_t id, std::int32_t seat) {
    EXPECT_EQ(p.value1, 1);
    EXPECT_EQ(p.nSeatIndex, seat);
    EXPECT_TRUE(p.seated);
    EXPECT_FALSE(p.flag2);
    EXPECT_FALSE(p.flag3);
    EXPECT_EQ(p.nPlayerId, id);
    EXPECT_EQ(p.nScore, id * 10);
    EXPECT_EQ(p.nHealth, id * 100);
    EXPECT_EQ(p.rank, 3);
    EXPECT_EQ(p.value2, 4);
    EXPECT_EQ(p.value3, 5);
    EXPECT_EQ(p.headImage, 6);
    EXPECT_EQ(p.text1, u"t");
    EXPECT_EQ(p.nickname, u"牛" + std::u16string(1, char16_t(u'0' + seat)));
    EXPECT_EQ(p.tail1, 11);
    EXPECT_EQ(p.tail2, 12);
    EXPECT_EQ(p.tail3, 13);
    EXPECT_EQ(p.tail4, 14);
    EXPECT_EQ(p.value4, 15);
}

// Two ranking records of (i32 rank, i64 score, i64 player id): (1, 500, 7) and (2, 300, 8). The
// rank checks look for the second of these.
Bytes Ranks() { return Stream().i32(1).i64(500).i64(7).i32(2).i64(300).i64(8); }

Bytes I64s(std::initializer_list<std::int64_t> values) {
    Stream s;
    for (std::int64_t v : values) s.i64(v);
    return s;
}

}  // namespace

// The rows fix count fields to the entries their lists hold. Field 13 is 2 for the two players of
// field 14, field 1 of CMD_TableSetup is 2 for entries in fields 2 and 4, and field 5 of the
// rankings is 2 for Ranks().
TEST(TableMessages, Catalogue) {
    const ClassRow classes[] = {
        Class<CMD_CastMagic_Rsp>("CMD_CastMagic_Rsp", {I32(0), I64(1), I32(3, Rule::Opt)},
                                 [](const CMD_CastMagic_Rsp& m) {
                                     EXPECT_EQ(m.u32Result, v32(0));
                                     EXPECT_EQ(m.nHealth, v64(1));
                                     EXPECT_EQ(m.nAdded, v32(3));
                                 }),
        Class<CMD_AnontherLogin>("CMD_AnontherLogin", {}),
        Class<CMD_RegularActRsp>("CMD_RegularActRsp", {I32(0), I32(2, Rule::Opt), I32(3, Rule::Opt)},
                                 [](const CMD_RegularActRsp& m) {
                                     EXPECT_EQ(m.nActType, v32(0));
                                     EXPECT_EQ(m.act_result, v32(3));
                                 }),
        Class<CMD_MatchInfo>(
            "CMD_MatchInfo",
            {I64(0, Rule::Opt), I64(1, Rule::Opt), WT(2, Rule::Opt), WT(3, Rule::Opt), I32(4, Rule::Opt),
             I32(5, Rule::Opt), WT(6, Rule::Opt), WT(7, Rule::Opt), WT(8, Rule::Opt), I32(9, Rule::Opt, 0x05030000),
             I32(10, Rule::Opt), I32(11, Rule::Opt), I32(12, Rule::Opt), I32(13, Rule::Opt, 2),
             BIN(14, Rule::Req, Players({70, 71})), WT(15, Rule::Opt), I32(16, Rule::Opt), I32(17, Rule::Opt, 0),
             I32(18), I32(19, Rule::Opt, 1), BIN(20, Rule::Req, Stream().i32(8).i32(9)), I32(21, Rule::Opt),
             I32(22, Rule::Opt, 40), I32(23, Rule::Opt), I32(24, Rule::Opt)},
            [](const CMD_MatchInfo& m) {
                EXPECT_EQ(m.nMatchId, v64(0));
                EXPECT_EQ(m.nPlanId, v64(1));
                EXPECT_EQ(m.strMatchName, vtext(2));
                EXPECT_EQ(m.nClockSeconds, v32(4));
                EXPECT_EQ(m.nBase, v32(5));
                EXPECT_EQ(m.strMatchDetail, vtext(6));
                EXPECT_EQ(m.strPrizeScheme, vtext(7));
                // Both come from field 9, fixed at 0x05030000. TurnNo() returns its top byte, 5,
                // and RoundNo() the next byte, 3.
                EXPECT_EQ(m.TurnNo(), 5);
                EXPECT_EQ(m.RoundNo(), 3);
                EXPECT_EQ(m.nTablesPlaying, v32(12));
                ASSERT_EQ(m.arrPlayers.size(), 2u);
                ExpectPlayer(m.arrPlayers[0], 70, 1);
                ExpectPlayer(m.arrPlayers[1], 71, 2);
                EXPECT_EQ(m.nMatchMode, CMD_MatchInfo::kModeFree);
                ASSERT_EQ(m.arrPairs.size(), 1u);
                // Field 20 holds one pair as two i32 values, 8 then 9.
                EXPECT_EQ(m.arrPairs[0].first, 8);
                EXPECT_EQ(m.arrPairs[0].second, 9);
                EXPECT_EQ(m.nOutHealth, v32(21));
                // nCarryPercent is 40 here because field 22 carries it. Without field 22 it stays
                // at 25, as CarryOverPercentStaysAtItsDefault checks.
                EXPECT_EQ(m.nCarryPercent, 40);
                EXPECT_EQ(m.nTableNo, v32(24));
            }),
        Class<CMD_BaseChanged>("CMD_BaseChanged", {I32(0), I32(1, Rule::Opt), I32(2, Rule::Opt), I32(3, Rule::Opt, 1)},
                               [](const CMD_BaseChanged& m) {
                                   EXPECT_EQ(m.nBase, v32(0));
                                   // bFlag is true because field 3 is fixed at 1.
                                   EXPECT_TRUE(m.bFlag);
                               }),
        Class<CMD_TableSetup>("CMD_TableSetup",
                              {I32(0, Rule::Req, CMD_TableSetup::kSeated), I32(1, Rule::Req, 2),
                               BIN(2, Rule::Req, Players({5})), WT(3, Rule::Opt), BIN(4, Rule::Req, Players({6})),
                               WT(5, Rule::Opt), I32(48, Rule::Opt)},
                              [](const CMD_TableSetup& m) {
                                  // Entry k sits in field 2 + 2k, with an optional text in field 3
                                  // + 2k. Both players show seat 1 because each list was built
                                  // alone by Players. The two texts land in arrTexts in entry
                                  // order.
                                  EXPECT_EQ(m.nCount, 2);
                                  ASSERT_EQ(m.arrPlayers.size(), 2u);
                                  ExpectPlayer(m.arrPlayers[0], 5, 1);
                                  ExpectPlayer(m.arrPlayers[1], 6, 1);
                                  EXPECT_EQ(m.arrTexts, (std::vector<std::u16string>{vtext(3), vtext(5)}));
                                  EXPECT_EQ(m.nValue48, v32(48));
                              }),
        Class<CMD_FreeGameStep>("CMD_FreeGameStep",
                                {I32(0, Rule::Opt), I32(1, Rule::Opt), I32(2, Rule::Opt), I32(3, Rule::Opt),
                                 I32(4, Rule::Opt), I32(12, Rule::Opt)},
                                [](const CMD_FreeGameStep& m) { EXPECT_EQ(m.nSecondsForEnd, v32(0)); }),
        Class<CMD_Prize>("CMD_Prize",
                         {I64(0), I64(1), I32(2), I64(3), WT(4), I32(5, Rule::Req, 2),
                          BIN(6, Rule::Req, Stream().i32(100).wtext(u"金").i32(5).wtext(u"")), I32(7, Rule::Opt)},
                         [](const CMD_Prize& m) {
                             // Field 5 counts two prize records of (i32 amount, text name) in
                             // field 6. The second record's name is empty and must still read.
                             EXPECT_EQ(m.nRank, v32(2));
                             EXPECT_EQ(m.strAward, vtext(4));
                             ASSERT_EQ(m.arrPrizes.size(), 2u);
                             EXPECT_EQ(m.arrPrizes[0].amount, 100);
                             EXPECT_EQ(m.arrPrizes[0].name, u"金");
                             EXPECT_EQ(m.arrPrizes[1].name, u"");
                         }),
        Class<CMD_TurnRoundEnd>("CMD_TurnRoundEnd",
                                {I32(0), I32(1), I32(2), I32(3, Rule::Req, 1), BIN(4, Rule::Req, Players({9})),
                                 BIN(5, Rule::Req, I64s({9, -20, 30})), BIN(6, Rule::OptTyped, {1, 2, 3}),
                                 I64(7, Rule::Opt)},
                                [](const CMD_TurnRoundEnd& m) {
                                    // Field 4 holds the table players. The three i64 values of
                                    // field 5 form one result of player id, value1 and value2.
                                    // Field 6 is copied whole into rawBytes.
                                    ASSERT_EQ(m.arrTablePlayers.size(), 1u);
                                    ExpectPlayer(m.arrTablePlayers[0], 9, 1);
                                    ASSERT_EQ(m.arrResults.size(), 1u);
                                    EXPECT_EQ(m.arrResults[0].nPlayerId, 9);
                                    EXPECT_EQ(m.arrResults[0].value1, -20);
                                    EXPECT_EQ(m.arrResults[0].value2, 30);
                                    EXPECT_EQ(m.rawBytes, (Bytes{1, 2, 3}));
                                    EXPECT_EQ(m.nValue7, v64(7));
                                }),
        Class<CMD_EndingStage>("CMD_EndingStage", {I32(0), I32(1), I32(2), I32(3), I32(4, Rule::Opt, 1)},
                               [](const CMD_EndingStage& m) {
                                   EXPECT_EQ(m.nLeftTable, v32(1));
                                   EXPECT_EQ(m.nDieCount, v32(2));
                                   EXPECT_EQ(m.nRank, v32(3));
                                   // match_ending is true because field 4 is fixed at 1.
                                   EXPECT_TRUE(m.match_ending);
                               }),
        Class<CMD_TurnRoundStart>("CMD_TurnRoundStart",
                                  {I32(2, Rule::PresOnly), I32(3, Rule::PresOnly), I32(4, Rule::PresOnly)},
                                  [](const CMD_TurnRoundStart& m) {
                                      // Fields 2 to 4 use Rule::PresOnly. TakesOrRefuses shows
                                      // that texts there are accepted, while a missing field 3 is
                                      // refused.
                                      EXPECT_EQ(m.nTurnNo, v32(2));
                                      EXPECT_EQ(m.nRoundNo, v32(3));
                                      EXPECT_EQ(m.base, v32(4));
                                  }),
        Class<CMD_OnTurnEnd>("CMD_OnTurnEnd",
                             {I32(0, Rule::Opt), I32(1, Rule::Opt, 1), I32(2, Rule::Opt), I32(3, Rule::Opt),
                              I32(9, Rule::Opt, 0), I32(10, Rule::Opt), I32(11, Rule::Opt)},
                             [](const CMD_OnTurnEnd& m) {
                                 // match_ending is true and bFlag9 false because fields 1 and 9
                                 // are fixed at 1 and 0.
                                 EXPECT_EQ(m.nstilltablecount, v32(0));
                                 EXPECT_TRUE(m.match_ending);
                                 EXPECT_EQ(m.nCutOff, v32(3));
                                 EXPECT_FALSE(m.bFlag9);
                             }),
        Class<CMD_MatchActionReq>("CMD_MatchActionReq", {I32(0), I64(1), I32(2), I32(3), I64(4, Rule::Opt)},
                                  [](const CMD_MatchActionReq& m) {
                                      EXPECT_EQ(m.nMatchId, v64(1));
                                      EXPECT_EQ(m.nWatchedId, v64(4));
                                  }),
        Class<CMD_MatchActionRsp>("CMD_MatchActionRsp", {I32(0), I64(1), I32(2), I32(3), I32(4)},
                                  [](const CMD_MatchActionRsp& m) { EXPECT_EQ(m.u32ActResult, v32(4)); }),
        Class<CMDMS_PromptNotify>("CMDMS_PromptNotify", {I32(0, Rule::Req, 1), I32(1), WT(2), I32(3, Rule::Opt)},
                                  [](const CMDMS_PromptNotify& m) {
                                      // Field 0 is fixed at 1, which reads as bNoReconnect true.
                                      EXPECT_TRUE(m.bNoReconnect);
                                      EXPECT_EQ(m.strPrompt, vtext(2));
                                  }),
        Class<CMDMS_NewPlayer>("CMDMS_NewPlayer",
                               {I32(0, Rule::Req, 0), I32(1), I32(2, Rule::Req, 2), BIN(3, Rule::OptTyped, I64s({4, 5})),
                                BIN(4, Rule::OptTyped, Stream().wtext(u"甲").wtext(u"乙"))},
                               [](const CMDMS_NewPlayer& m) {
                                   // Field 0 is fixed at 0, the kind that reads nicknames. Field 2
                                   // counts two entries, with ids in field 3 and nicknames in
                                   // field 4.
                                   EXPECT_EQ(m.u32TotalPalyerNum, v32(1));
                                   EXPECT_EQ(m.arrPlayerId, (std::vector<std::int64_t>{4, 5}));
                                   EXPECT_EQ(m.arrNickName, (std::vector<std::u16string>{u"甲", u"乙"}));
                               }),
        Class<CMDMS_Rank>("CMDMS_Rank",
                          {I32(0), I32(1, Rule::Req, 2), BIN(2, Rule::OptTyped, I64s({7, 8})),
                           BIN(3, Rule::OptTyped, I64s({500, 300})), BIN(4, Rule::OptTyped, I64s({90, 80})),
                           I32(5, Rule::Req, 2), BIN(6, Rule::Opt, Ranks()), BIN(7, Rule::OptTyped, {0x81, 0x04})},
                          [](const CMDMS_Rank& m) {
                              // Field 1 gives 2 rows, with ids in field 2, points in field 3 and
                              // health values (arrBlood) in field 4. Field 5 counts the two
                              // ranking records of field 6.
                              EXPECT_EQ(m.Rows(), 2u);
                              EXPECT_EQ(m.arrBlood, (std::vector<std::int64_t>{90, 80}));
                              ASSERT_EQ(m.arrRanks.size(), 2u);
                              EXPECT_EQ(m.arrRanks[1].nRank, 2);
                              EXPECT_EQ(m.arrRanks[1].nScore, 300);
                              EXPECT_EQ(m.arrRanks[1].nPlayerId, 8);
                              // Each byte of field 7 holds a state in its low seven bits and the
                              // playing flag in its top bit. 0x81 is kPromoted and playing, and
                              // 0x04 is kEliminated and not playing.
                              EXPECT_EQ(m.arrPromoptStat, (std::vector<std::uint8_t>{CMDMS_Rank::kPromoted,
                                                                                      CMDMS_Rank::kEliminated}));
                              EXPECT_EQ(m.arrPlaying, (std::vector<bool>{true, false}));
                          }),
        Class<CMDMS_Rank_Table>("CMDMS_Rank_Table", {I32(5, Rule::Req, 2), BIN(6, Rule::Opt, Ranks())},
                                [](const CMDMS_Rank_Table& m) { EXPECT_EQ(m.arrRanks.size(), 2u); }),
        Class<CMD_UpdatePlayerData>("CMD_UpdatePlayerData", {I32(0, Rule::Req, 1), BIN(1, Rule::Req, Players({3}))},
                                    [](const CMD_UpdatePlayerData& m) {
                                        // Field 0 counts one record, and field 1 holds it.
                                        ASSERT_EQ(m.playerData.size(), 1u);
                                        ExpectPlayer(m.playerData[0], 3, 1);
                                    }),
        Class<CMD_StageStart>("CMD_StageStart",
                              {I32(0, Rule::Req, 0x0304), I32(1), I32(2), I32(3), WT(4, Rule::Opt), WT(5, Rule::Opt),
                               I32(6, Rule::Opt)},
                              [](const CMD_StageStart& m) {
                                  // Both come from field 0: 0x0304 gives Turns() 3 from its high
                                  // byte and RoundsPerTurn() 4 from its low byte.
                                  EXPECT_EQ(m.Turns(), 3);
                                  EXPECT_EQ(m.RoundsPerTurn(), 4);
                                  EXPECT_EQ(m.nStageNo, v32(3));
                                  EXPECT_EQ(m.strStageName, vtext(5));
                                  EXPECT_EQ(m.nOutScorePercent, v32(6));
                              }),
        Class<CMDMS_MatchInfoReq>("CMDMS_MatchInfoReq", {I32(0), I64(1)}),
        Class<CMDMS_MatchInfoRsp>("CMDMS_MatchInfoRsp", {I32(0, Rule::Req, 1), I64(1), WT(2), I32(3), I32(4), WT(5)},
                                  [](const CMDMS_MatchInfoRsp& m) {
                                      // Field 0 is fixed at 1, so the data fields 2 to 5 are read.
                                      // With 0, fields 0 and 1 alone are taken, as TakesOrRefuses
                                      // shows.
                                      EXPECT_EQ(m.plan_id, v64(1));
                                      EXPECT_EQ(m.strMatchName, vtext(2));
                                      EXPECT_EQ(m.need_player_count, v32(3));
                                      EXPECT_EQ(m.current_player_count, v32(4));
                                  }),
        Class<CMDMS_PlayerCountRsp>("CMDMS_PlayerCountRsp", {I32(0, Rule::Req, 1), I64(1), I32(2), I32(3), I32(4)},
                                    [](const CMDMS_PlayerCountRsp& m) {
                                        // As with the match data reply, field 0 at 1 brings in
                                        // fields 2 to 4.
                                        EXPECT_EQ(m.nSignedUp, v32(2));
                                        EXPECT_EQ(m.nSecondsToStart, v32(4));
                                    }),
        Class<CMDMS_PrizeInfo>("CMDMS_PrizeInfo",
                               {I32(0, Rule::Req, 1), I64(1), WT(2), I32(3, Rule::Req, 2), WT(4), WT(5)},
                               [](const CMDMS_PrizeInfo& m) {
                                   // Field 3 counts two lines, which are read from fields 4 and 5
                                   // in order.
                                   EXPECT_EQ(m.process_detail, vtext(2));
                                   EXPECT_EQ(m.prize_arr, (std::vector<std::u16string>{vtext(4), vtext(5)}));
                               }),
        Class<CMDMS_MatchStart>("CMDMS_MatchStart", {I32(0, Rule::Req, 1), I64(1), I64(2)},
                                [](const CMDMS_MatchStart& m) {
                                    // Field 0 fixed at 1 reads as has_right true, and the match id
                                    // comes from field 2.
                                    EXPECT_TRUE(m.has_right);
                                    EXPECT_EQ(m.match_id, v64(2));
                                }),
        Class<CMDMS_TakeSeatInfo>("CMDMS_TakeSeatInfo",
                                  {I64(0), I32(1, Rule::Req, 3), BIN(2, Rule::Req, I64s({11, 0, 13})),
                                   I32(3, Rule::Req, 0b1010), I32(4, Rule::Opt)},
                                  [](const CMDMS_TakeSeatInfo& m) {
                                      // Field 1 gives 3 seats. Seat i reads bit i + 1 of mask
                                      // 0b1010, so seats 0 and 2 play and seat 1 does not.
                                      EXPECT_EQ(m.uid_in_seats, (std::vector<std::int64_t>{11, 0, 13}));
                                      EXPECT_EQ(m.playing_in_seats, (std::vector<bool>{true, false, true}));
                                      EXPECT_EQ(m.nValue4, v32(4));
                                  }),
        Class<CMDMS_ChatAct>("CMDMS_ChatAct",
                             {I32(0), I64(1), I64(2), I32(3), I32(4), {5, wirepack::FT_TEXT, Rule::Opt, {'h', 'i', 0}}},
                             [](const CMDMS_ChatAct& m) {
                                 // Field 5 is a row entry given by hand: a narrow text holding
                                 // 'h', 'i' and a 0 byte, which reads into the std::string strChat
                                 // as "hi".
                                 EXPECT_EQ(m.nPlayerId, v64(1));
                                 EXPECT_EQ(m.strChat, "hi");
                             }),
    };
    for (const ClassRow& c : classes) CheckClass(c);
}

namespace {

Bytes Concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

constexpr std::uint16_t kPlatform = 0x0101;

}  // namespace

// Whole messages that the rules beyond single fields take or refuse.
TEST(TableMessages, TakesOrRefuses) {
    const Bytes player = Players({5});
    const Bytes text_where_seat = Stream().i32(1).wtext(u"x");
    const ReadCase cases[] = {
        {"match info with field 18 only", MakeMessage<CMD_MatchInfo>, Packet(kPlatform, 1094).i32(18, 0), true},
        {"match info list field of a text type", MakeMessage<CMD_MatchInfo>,
         Packet(kPlatform, 1094).i32(13, 1).wtext(14, u"x").i32(18, 0), false},
        {"table setup of no entries", MakeMessage<CMD_TableSetup>, Packet(kPlatform, 1098).i32(0, 0).i32(1, 0), true},
        {"table setup of 23 entries", MakeMessage<CMD_TableSetup>,
         [&] {
             Packet p(kPlatform, 1098);
             p.i32(0, 1).i32(1, 23);
             // Entry k goes in field 2 + 2k, so 23 entries fill fields 2 to 46, with their text
             // fields up to 47 left empty.
             for (int k = 0; k < 23; ++k) p.bin(std::uint8_t(2 + 2 * k), player);
             return p.bytes();
         }(),
         true},
        {"table setup of 24 entries", MakeMessage<CMD_TableSetup>,
         [&] {
             Packet p(kPlatform, 1098);
             p.i32(0, 1).i32(1, 24);
             // The 24th entry would use field 48, the field of nValue48, and this packet must be
             // refused.
             for (int k = 0; k < 24; ++k) p.bin(std::uint8_t(2 + 2 * k), player);
             return p.bytes();
         }(),
         false},
        {"table setup of a huge count", MakeMessage<CMD_TableSetup>,
         Packet(kPlatform, 1098).i32(0, 1).i32(1, 0x7FFFFFFF).bin(2, player), false},
        {"table setup of a negative count", MakeMessage<CMD_TableSetup>, Packet(kPlatform, 1098).i32(0, 1).i32(1, -1), false},
        {"table setup entry cut short", MakeMessage<CMD_TableSetup>,
         Packet(kPlatform, 1098).i32(0, 1).i32(1, 1).bin(2, Stream().raw(player).cut(1)), false},
        {"table setup entry with bytes after the record", MakeMessage<CMD_TableSetup>,
         Packet(kPlatform, 1098).i32(0, 1).i32(1, 1).bin(2, Concat(player, {9, 9, 9})), true},
        {"table setup entry with a text where a number goes", MakeMessage<CMD_TableSetup>,
         Packet(kPlatform, 1098).i32(0, 1).i32(1, 1).bin(2, text_where_seat), false},
        {"match data reply without data", MakeMessage<CMDMS_MatchInfoRsp>, Packet(kPlatform, 1130).i32(0, 0).i64(1, 7), true},
        {"match data reply with data missing", MakeMessage<CMDMS_MatchInfoRsp>,
         Packet(kPlatform, 1130).i32(0, 1).i64(1, 7), false},
        {"sign-up count reply without data", MakeMessage<CMDMS_PlayerCountRsp>,
         Packet(kPlatform, 1132).i32(0, 2).i64(1, 7), true},
        {"prize information without data", MakeMessage<CMDMS_PrizeInfo>, Packet(kPlatform, 1134).i32(0, 0).i64(1, 7), true},
        {"prize information of no lines", MakeMessage<CMDMS_PrizeInfo>,
         Packet(kPlatform, 1134).i32(0, 1).i64(1, 7).wtext(2, u"d").i32(3, 0), true},
        {"prize information of three lines with two present", MakeMessage<CMDMS_PrizeInfo>,
         Packet(kPlatform, 1134).i32(0, 1).i64(1, 7).wtext(2, u"d").i32(3, 3).wtext(4, u"a").wtext(5, u"b"), false},
        {"prize information line in narrow text", MakeMessage<CMDMS_PrizeInfo>,
         Packet(kPlatform, 1134).i32(0, 1).i64(1, 7).wtext(2, u"d").i32(3, 1).text(4, "a"), false},
        {"prize information line in big-endian text", MakeMessage<CMDMS_PrizeInfo>,
         Packet(kPlatform, 1134).i32(0, 1).i64(1, 7).wtext(2, u"d").i32(3, 1).wtext(4, u"a", true), true},
        {"prize information of more lines than field ids", MakeMessage<CMDMS_PrizeInfo>,
         Packet(kPlatform, 1134).i32(0, 1).i64(1, 7).wtext(2, u"d").i32(3, 253), false},
        {"prize information of a negative count", MakeMessage<CMDMS_PrizeInfo>,
         Packet(kPlatform, 1134).i32(0, 1).i64(1, 7).wtext(2, u"d").i32(3, -1), false},
        {"game start without field 3", MakeMessage<CMD_TurnRoundStart>, Packet(kPlatform, 1112).i32(2, 1).i32(4, 1), false},
        {"game start with texts in fields 2 to 4", MakeMessage<CMD_TurnRoundStart>,
         Packet(kPlatform, 1112).wtext(2, u"a").wtext(3, u"b").wtext(4, u"c"), true},
        {"new players with a text in the id stream", MakeMessage<CMDMS_NewPlayer>,
         Packet(kPlatform, 1122).i32(0, 1).i32(1, 9).i32(2, 2).bin(3, Stream().i64(1).wtext(u"x")), false},
        {"new players with an id in the nickname stream", MakeMessage<CMDMS_NewPlayer>,
         Packet(kPlatform, 1122).i32(0, 0).i32(1, 9).i32(2, 1).bin(4, I64s({1})), false},
        {"new players of kind 1 with an id in the nickname stream", MakeMessage<CMDMS_NewPlayer>,
         Packet(kPlatform, 1122).i32(0, 1).i32(1, 9).i32(2, 1).bin(4, I64s({1})), true},
        {"ranking with a text in the points stream", MakeMessage<CMDMS_Rank>,
         Packet(kPlatform, 1124).i32(0, 2).i32(1, 2).bin(3, Stream().wtext(u"x")).i32(5, 0), false},
        {"ranking whose ranking list holds a text", MakeMessage<CMDMS_Rank>,
         Packet(kPlatform, 1124).i32(0, 2).i32(1, 0).i32(5, 1).bin(6, Stream().wtext(u"x")), true},
        {"ranking whose announced ranking list is missing", MakeMessage<CMDMS_Rank>,
         Packet(kPlatform, 1124).i32(0, 2).i32(1, 0).i32(5, 3), true},
        {"table ranking whose ranking list holds a text", MakeMessage<CMDMS_Rank_Table>,
         Packet(kPlatform, 1125).i32(5, 1).bin(6, Stream().i32(1).wtext(u"x")), true},
        {"player update with its announced list missing", MakeMessage<CMD_UpdatePlayerData>,
         Packet(kPlatform, 1126).i32(0, 1), false},
        {"seats without ids and n = 0", MakeMessage<CMDMS_TakeSeatInfo>,
         Packet(kPlatform, 1146).i64(0, 0).i32(1, 0).i32(3, 0), true},
        {"seats without ids and n = 2", MakeMessage<CMDMS_TakeSeatInfo>,
         Packet(kPlatform, 1146).i64(0, 0).i32(1, 2).i32(3, 0), false},
        {"seats with a text in the id stream", MakeMessage<CMDMS_TakeSeatInfo>,
         Packet(kPlatform, 1146).i64(0, 0).i32(1, 2).bin(2, Stream().i64(1).wtext(u"x")).i32(3, 0), false},
    };
    // CheckReads makes a fresh message for each case through its factory, so no case sees members
    // left by an earlier one.
    CheckReads(cases);
}

TEST(TableMessages, CarryOverPercentStaysAtItsDefault) {
    // The default of 25 survives a packet without field 22. The catalogue's 40 appears only when
    // field 22 is present.
    EXPECT_EQ(CMD_MatchInfo{}.nCarryPercent, 25);
    EXPECT_EQ(Taken<CMD_MatchInfo>(Packet(kPlatform, 1094).i32(18, 0)).nCarryPercent, 25);
}

TEST(TableMessages, TableSetupTextsAndWriterBound) {
    const auto m = Taken<CMD_TableSetup>(Packet(kPlatform, 1098).i32(0, 1).i32(1, 2).bin(2, Players({5}))
                                             .wtext(3, u"a").bin(4, Players({6})));
    // Only entry 1 has a text, in field 3. Field 5 is absent, yet arrTexts still gets one entry
    // per player, empty for the missing text.
    EXPECT_EQ(m.arrTexts, (std::vector<std::u16string>{u"a", u""}));

    // A writer holding more entries than the message can carry writes the
    // first 23 and says so in field 1; the result reads back.
    CMD_TableSetup many;
    many.arrPlayers.resize(30);
    // Index 22 is the last entry that fits. Its id 22 shows that entries 0 to 22 are written, and
    // 23 to 29 are not.
    many.arrPlayers[22].nPlayerId = 22;
    const Bytes packet = Written(many);
    CMD_TableSetup back;
    ASSERT_TRUE(Read(back, packet));
    EXPECT_EQ(back.nCount, CMD_TableSetup::kMaxEntries);
    ASSERT_EQ(back.arrPlayers.size(), 23u);
    EXPECT_EQ(back.arrPlayers[22].nPlayerId, 22);
}

TEST(TableMessages, RankStreams) {
    // Without field 4 the points stand for the health values.
    auto m = Taken<CMDMS_Rank>(Packet(kPlatform, 1124).i32(0, 9).i32(1, 2).bin(2, I64s({7, 8}))
                                   .bin(3, I64s({500, 300})).i32(5, 0));
    EXPECT_EQ(m.arrBlood, (std::vector<std::int64_t>{500, 300}));
    EXPECT_EQ(m.Rows(), 2u);

    // Streams of unequal length: every row index below Rows() is in all three.
    m = Taken<CMDMS_Rank>(Packet(kPlatform, 1124).i32(0, 9).i32(1, 4).bin(2, I64s({7, 8, 9, 10, 11}))
                              .bin(3, I64s({500})).bin(4, I64s({1, 2, 3})).i32(5, 0));
    EXPECT_EQ(m.arrPalyerId.size(), 4u);  // at most n
    EXPECT_EQ(m.arrBlood.size(), 3u);
    // Rows() is the smallest stream: min(4 ids, 1 point, 3 health values) = 1.
    EXPECT_EQ(m.Rows(), 1u);

    // More states than players; 0x84 is eliminated and still playing.
    m = Taken<CMDMS_Rank>(Packet(kPlatform, 1124).i32(0, 9).i32(1, 1).bin(2, I64s({7})).bin(3, I64s({1}))
                              .i32(5, 0).bin(7, {0x02, 0x84, 0x7F}));
    // 0x02 is state 2 and not playing, 0x84 is state 4 and playing, and 0x7F is state 0x7F and not
    // playing.
    EXPECT_EQ(m.arrPromoptStat, (std::vector<std::uint8_t>{2, 4, 0x7F}));
    EXPECT_EQ(m.arrPlaying, (std::vector<bool>{false, true, false}));
    EXPECT_EQ(m.Rows(), 1u);
    // The writer sends the health values read from the points as field 4, here {1}. It writes all
    // three state bytes rebuilt unchanged from state and flag, even though Rows() is 1.
    EXPECT_EQ(ToHex(Written(m)), ToHex(Packet(kPlatform, 1124).i32(0, 9).i32(1, 1).bin(2, I64s({7}))
                                           .bin(3, I64s({1})).bin(4, I64s({1})).i32(5, 0)
                                           .bin(7, {0x02, 0x84, 0x7F})));

    // A negative count reads no row.
    m = Taken<CMDMS_Rank>(Packet(kPlatform, 1124).i32(0, 9).i32(1, -1).bin(2, I64s({7})).i32(5, 0));
    // With n = -1 not even the one id sent is kept, so Rows() is 0.
    EXPECT_TRUE(m.arrPalyerId.empty());
    EXPECT_EQ(m.Rows(), 0u);
}

TEST(TableMessages, NewPlayerStreams) {
    // Fewer ids than announced: the ids present.
    auto m = Taken<CMDMS_NewPlayer>(Packet(kPlatform, 1122).i32(0, 0).i32(1, 9).i32(2, 3).bin(3, I64s({4, 5}))
                                        .bin(4, Stream().wtext(u"a").wtext(u"b").wtext(u"c").wtext(u"d")));
    // Only two ids are present, so two are kept. The nicknames stop at the count of 3 although
    // four are sent.
    EXPECT_EQ(m.arrPlayerId, (std::vector<std::int64_t>{4, 5}));
    EXPECT_EQ(m.arrNickName, (std::vector<std::u16string>{u"a", u"b", u"c"}));

    // Kind 1 carries no nicknames.
    m = Taken<CMDMS_NewPlayer>(Packet(kPlatform, 1122).i32(0, 1).i32(1, 9).i32(2, 1).bin(3, I64s({4}))
                                   .bin(4, Stream().wtext(u"a")));
    // With field 0 at 1, the nickname in field 4 is ignored rather than refused.
    EXPECT_TRUE(m.arrNickName.empty());
}

TEST(TableMessages, SeatFlags) {
    const struct {
        std::int32_t seat_count;
        std::int32_t mask;
        std::vector<bool> flags;
    } cases[] = {
        {6, 0b1111110, {true, true, true, true, true, true}},
        {6, 0b0000001, {false, false, false, false, false, false}},  // bit 0 belongs to no seat
        {3, 0b1000100, {false, true, false}},
        {-2, -1, {}},
        {31, -1, std::vector<bool>(31, true)},
        {40, -1, std::vector<bool>(31, true)},  // an i32 holds 31 seat bits
    };
    // Seat i reads bit i + 1, so bit 0 is never a seat. Mask 0b1000100 with three seats sets only
    // seat 1, through bit 2, and bit 6 is past seat 2. A negative seat count gives no flags, and
    // any count above 31 is capped to the 31 seats of bits 1 to 31.
    for (const auto& c : cases) {
        CMDMS_TakeSeatInfo m;
        ASSERT_TRUE(Read(m, Packet(kPlatform, 1146).i64(0, 0).i32(1, c.seat_count).bin(2, I64s({1}))
                                .i32(3, c.mask)))
            << c.seat_count;
        EXPECT_EQ(m.playing_in_seats, c.flags) << c.seat_count;
    }

    // The writer builds the mask the same way; flags past bit 31 are dropped.
    CMDMS_TakeSeatInfo w;
    w.playing_in_seats = std::vector<bool>(40, true);
    w.playing_in_seats[0] = false;
    wirepack::MsgRef<wirepack::IMsgReader> r(wirepack::NewMsgReader());
    const Bytes packet = Written(w);
    ASSERT_TRUE(r->Parse(packet.data()));
    // Seat 0 is clear, so bits 0 and 1 are zero. Seats 1 to 30 set bits 2 to 31, giving
    // 0xFFFFFFFC, and seats 31 to 39 have no bit.
    EXPECT_EQ(static_cast<std::uint32_t>(r->GetInt32(3)), 0xFFFFFFFCu);

    // A second read replaces the seats of the first.
    CMDMS_TakeSeatInfo seats;
    ASSERT_TRUE(Read(seats, Packet(kPlatform, 1146).i64(0, 0).i32(1, 2).bin(2, I64s({1, 2})).i32(3, 0b110)));
    ASSERT_TRUE(Read(seats, Packet(kPlatform, 1146).i64(0, 0).i32(1, 1).bin(2, I64s({3})).i32(3, 0)));
    // The second read holds one seat, and nothing of the first read's two seats or its mask
    // remains.
    EXPECT_EQ(seats.uid_in_seats, (std::vector<std::int64_t>{3}));
    EXPECT_EQ(seats.playing_in_seats, (std::vector<bool>{false}));
}

TEST(TableMessages, WaitingRoomWriters) {
    CMDMS_MatchInfoRsp info;  // result 0: all six fields all the same
    info.plan_id = 3;
    // Unlike the two replies below, result 0 still writes all six fields, with empty texts for the
    // names that were never set.
    EXPECT_EQ(ToHex(Written(info)), ToHex(Packet(kPlatform, 1130).i32(0, 0).i64(1, 3).wtext(2, u"").i32(3, 0)
                                              .i32(4, 0).wtext(5, u"")));
    CMDMS_PlayerCountRsp count;
    count.nSignedUp = 5;
    // With nResult 0 only fields 0 and 1 go out, so nSignedUp 5 is not written.
    EXPECT_EQ(ToHex(Written(count)), ToHex(Packet(kPlatform, 1132).i32(0, 0).i64(1, 0)));
    count.nResult = 1;
    // Result 1 adds fields 2 to 4: 5 signed up, then two zeros.
    EXPECT_EQ(ToHex(Written(count)),
              ToHex(Packet(kPlatform, 1132).i32(0, 1).i64(1, 0).i32(2, 5).i32(3, 0).i32(4, 0)));
    CMDMS_PrizeInfo prizes;
    prizes.nPrizeCount = 9;  // the writer counts the lines it holds
    prizes.prize_arr = {u"a"};
    EXPECT_EQ(ToHex(Written(prizes)), ToHex(Packet(kPlatform, 1134).i32(0, 0).i64(1, 0)));
    prizes.nResult = 1;
    // Result 1 writes field 3 as 1, the single line held rather than the 9 stored in nPrizeCount,
    // followed by that line in field 4.
    EXPECT_EQ(ToHex(Written(prizes)),
              ToHex(Packet(kPlatform, 1134).i32(0, 1).i64(1, 0).wtext(2, u"").i32(3, 1).wtext(4, u"a")));
}

// Lists of PlayerData as every table message carries them.
TEST(PlayerRecords, Lists) {
    const auto update = [](std::int32_t count, const Bytes& list) {
        return Packet(kPlatform, 1126).i32(0, count).bin(1, list).bytes();
    };
    Stream cut_after_five;
    Player(cut_after_five, 1, 1);
    // One full record, then a second cut after five values: 1, 2, 2, 9, 9. The message is still
    // taken, and only the full record is kept.
    cut_after_five.i32(1).i32(2).i32(2).i64(9).i64(9);
    Stream text_third;
    Player(text_third, 1, 1);
    // The second record has a text where its flag word goes. The message is refused, yet the first
    // record has already been stored.
    text_third.i32(1).i32(2).wtext(u"x");

    const struct {
        const char* what;
        Bytes packet;
        bool taken;
        std::size_t records;
    } cases[] = {
        {"two records", update(2, Players({1, 2})), true, 2},
        {"last record cut after its fifth value", update(2, cut_after_five), true, 1},
        {"a record whose third value is a text", update(2, text_third), false, 1},
        {"count 0 with a full list field", update(0, Players({1, 2})), true, 0},
        {"count above the records held", update(9, Players({1})), true, 1},
        {"count 0 without a list field", Packet(kPlatform, 1126).i32(0, 0), true, 0},
    };
    // The sizes are checked for refused reads too, because records stored before the failure stay
    // in playerData.
    for (const auto& c : cases) {
        CMD_UpdatePlayerData m;
        EXPECT_EQ(Read(m, c.packet), c.taken) << c.what;
        EXPECT_EQ(m.playerData.size(), c.records) << c.what;
    }

    // An empty list adds no field; read back with count 1 it is refused.
    CMD_UpdatePlayerData empty;
    empty.nCount = 1;
    // nCount is written as set, 1, with no list field after it.
    EXPECT_EQ(ToHex(Written(empty)), ToHex(Packet(kPlatform, 1126).i32(0, 1)));
    CMD_UpdatePlayerData back;
    EXPECT_FALSE(Read(back, Written(empty)));
}

TEST(PlayerRecords, FlagWordAndTails) {
    const struct {
        std::int32_t word;
        bool seated, flag2, flag3;
        std::int32_t written;
    } cases[] = {
        {0x103, true, true, true, 0x103},
        {0x002, true, false, false, 0x002},
        {0x001, false, true, false, 0x001},
        {0x100, false, false, true, 0x100},
        {-1, true, true, true, 0x103},        // other bits are ignored
        {0x0FC, false, false, false, 0x000},
    };
    // Bit 1 is seated, bit 0 is flag2 and bit 8 is flag3. The writer rebuilds the word from these
    // three bits alone, so -1 writes back as 0x103 and 0x0FC as 0.
    for (const auto& c : cases) {
        Stream s;
        Player(s, 4, 2, c.word);
        CMD_UpdatePlayerData m;
        ASSERT_TRUE(Read(m, Packet(kPlatform, 1126).i32(0, 1).bin(1, s))) << c.word;
        ASSERT_EQ(m.playerData.size(), 1u);
        const PlayerData& p = m.playerData[0];
        EXPECT_EQ(p.seated, c.seated) << c.word;
        EXPECT_EQ(p.flag2, c.flag2) << c.word;
        EXPECT_EQ(p.flag3, c.flag3) << c.word;
        // For every flag word, tail2 and tail3 come from the crossed wire positions, 12 after 13.
        EXPECT_EQ(p.tail2, 12);
        EXPECT_EQ(p.tail3, 13);
        Stream expected;
        Player(expected, 4, 2, c.written);
        EXPECT_EQ(ToHex(Written(m)), ToHex(Packet(kPlatform, 1126).i32(0, 1).bin(1, expected))) << c.word;
    }
}
