// The table-service, in-game, task and goal classes against packets worked
// out by hand (vectors.h).
#include "vectors.h"
#include "wire.h"

#include "protocol/game_messages.h"
#include "protocol/table_messages.h"
#include "protocol/task_messages.h"

#include <gtest/gtest.h>

using namespace protocol;
using namespace wiretest;

// Each message is filled by hand, written and compared with its vector from vectors.h. Comparing
// hex strings makes gtest print both byte sequences when they differ.
TEST(ServiceVectors, WrittenAsWorkedOut) {
    CMDMS_ChatAct chat;
    chat.nPlayerId = 42;
    chat.strChat = "ok";

    CMDMS_TakeSeatInfo seats;
    // Both seat vectors hold one entry per seat, matching seat_count 2: seat 0 holds id 7 and
    // plays, seat 1 is empty.
    seats.seat_count = 2;
    seats.uid_in_seats = {7, 0};
    seats.playing_in_seats = {true, false};

    CMD_UpdatePlayerData update;
    // nCount is written as set rather than counted from playerData. The empty-list writer check in
    // table_messages_test.cpp shows this with count 1 and no records.
    update.nCount = 1;
    PlayerData p;
    // Only some PlayerData members are set. The rest go out at their constructor values, which are
    // therefore part of kUpdatePlayerData.
    p.nSeatIndex = 3;
    p.seated = true;
    p.flag3 = true;
    p.nPlayerId = 0x10;
    p.nScore = 100;
    p.rank = 2;
    p.nickname = u"A";
    p.tail1 = 1;
    p.tail2 = 2;
    p.tail3 = 3;
    p.tail4 = 4;
    update.playerData = {p};

    CMDMS_Rank rank;
    rank.u32TotalPalyerNum = 5;
    rank.u32PalyerNum = 1;
    rank.arrPalyerId = {7};
    rank.arrScore = {9};
    // The state and the playing flag are written from two vectors. Reading kRank back below yields
    // state 1 and playing true.
    rank.arrPromoptStat = {CMDMS_Rank::kPromoted};
    rank.arrPlaying = {true};

    pro_spell_cards spell;
    spell.handType = 1;

    pro_bet_money bet;
    bet.amount = 500;

    pro_send_card deal;
    deal.count = 5;
    deal.cards = {1, 14, 27, 40, 52};

    pro_game_end end;
    end.count = 1;
    // One end record with a score of -10 and five card bytes. The read test below checks that the
    // negative score and the cards come back.
    end.records = {{2, -10, {1, 2, 3, 4, 5}, 3, 0, 0}};

    CMDTK_TaskActionReq action;
    action.nToken = 0x0102030405060708;
    action.nUserId = 1000;
    action.nAction = kTaskAccept;
    action.nTaskId = 70;
    action.nGoalId = 7;
    action.nTaskValue = 0x1122334455;

    CMDGA_interest_act_Req interest;
    interest.nToken = 5;
    interest.nUserId = 6;
    interest.nOperation = kUnfollow;
    interest.nGoalId = 9;

    CMD_IDtaskgoodsReq goods;
    goods.nUserId = 6;
    goods.nCount = 2;
    goods.arrGoalIds = {3, 4};

    CMD_RreshCountReq refresh;
    refresh.nToken = 5;
    refresh.nUserId = 6;

    const struct {
        const char* name;
        const CMD_base& msg;
        const char* hex;
    } cases[] = {
        {"CMDMS_ChatAct", chat, vectors::kChatAct},
        {"CMDMS_TakeSeatInfo", seats, vectors::kTakeSeatInfo},
        {"CMD_UpdatePlayerData", update, vectors::kUpdatePlayerData},
        {"CMDMS_Rank", rank, vectors::kRank},
        {"pro_spell_cards", spell, vectors::kSpellCards},
        {"pro_bet_money", bet, vectors::kBetMoney},
        {"pro_send_card", deal, vectors::kSendCard},
        {"pro_game_end", end, vectors::kGameEnd},
        {"CMD_CastMagic_Req", CMD_CastMagic_Req{}, vectors::kCastMagicReq},
        {"CMDTK_TaskActionReq", action, vectors::kTaskActionReq},
        {"CMDGA_interest_act_Req", interest, vectors::kInterestActReq},
        {"CMD_IDtaskgoodsReq", goods, vectors::kIDtaskgoodsReq},
        {"CMD_RreshCountReq", refresh, vectors::kRreshCountReq},
    };
    // The same gtest line serves every row, so the streamed name says which message differs.
    for (const auto& c : cases) EXPECT_EQ(ToHex(Written(c.msg)), ToHex(hex(c.hex))) << c.name;
}

// Reading the vectors back checks members that the writer test cannot show. flag2 stays false.
// headImage reads as 1 although it was never set above. strNote reads as empty.
TEST(ServiceVectors, ReadAsWorkedOut) {
    CMD_UpdatePlayerData update;
    ASSERT_TRUE(Read(update, hex(vectors::kUpdatePlayerData)));
    ASSERT_EQ(update.playerData.size(), 1u);
    const PlayerData& p = update.playerData[0];
    EXPECT_TRUE(p.seated);
    EXPECT_FALSE(p.flag2);
    EXPECT_TRUE(p.flag3);
    EXPECT_EQ(p.nSeatIndex, 3);
    EXPECT_EQ(p.nPlayerId, 0x10);
    EXPECT_EQ(p.nScore, 100);
    EXPECT_EQ(p.headImage, 1);
    EXPECT_EQ(p.nickname, u"A");
    EXPECT_EQ(p.tail2, 2);
    EXPECT_EQ(p.tail3, 3);

    CMDMS_Rank rank;
    ASSERT_TRUE(Read(rank, hex(vectors::kRank)));
    EXPECT_EQ(rank.arrBlood, (std::vector<std::int64_t>{9}));  // the points stand in
    EXPECT_EQ(rank.arrPromoptStat, (std::vector<std::uint8_t>{1}));
    EXPECT_EQ(rank.arrPlaying, (std::vector<bool>{true}));

    CMDMS_TakeSeatInfo seats;
    ASSERT_TRUE(Read(seats, hex(vectors::kTakeSeatInfo)));
    // The flags come from the mask in field 3 together with seat_count 2, giving one flag per
    // seat.
    EXPECT_EQ(seats.playing_in_seats, (std::vector<bool>{true, false}));

    pro_game_end end;
    ASSERT_TRUE(Read(end, hex(vectors::kGameEnd)));
    ASSERT_EQ(end.records.size(), 1u);
    EXPECT_EQ(end.records[0].score, -10);
    EXPECT_EQ(end.records[0].cards, (CardBytes{1, 2, 3, 4, 5}));

    CMDTK_TaskActionReq action;
    ASSERT_TRUE(Read(action, hex(vectors::kTaskActionReq)));
    // Both values need more than 32 bits, so they must come back whole through their 64-bit
    // fields.
    EXPECT_EQ(action.nToken, 0x0102030405060708);
    EXPECT_EQ(action.nTaskValue, 0x1122334455);
    EXPECT_EQ(action.strNote, u"");

    CMD_IDtaskgoodsReq goods;
    ASSERT_TRUE(Read(goods, hex(vectors::kIDtaskgoodsReq)));
    EXPECT_EQ(goods.arrGoalIds, (std::vector<std::int32_t>{3, 4}));
}
