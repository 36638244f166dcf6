/*
 * Tests for the task and goal message classes, using payloads built with Stream and packets built
 * with Packet. Catalogue hands each message type a table of field rows plus a check of the decoded
 * members, and CheckClass runs each row. The other tests cover default construction, which packets
 * a read accepts or refuses, which lists a read fills, and what the writers emit. The list fields
 * are governed by count fields and kind fields: a list is read or written only when its count and
 * kind call for it, and this holds even when valid list bytes are present.
 */
#include "class_table.h"
#include "read_cases.h"

#include "protocol/task_messages.h"

using namespace protocol;
using namespace wiretest;

namespace {

// Message kinds passed as the first Packet argument and compared against `kind` on new objects;
// task messages use kTask, and goal, refresh and goods messages use kGoal.
constexpr std::uint16_t kTask = 0x010D;
constexpr std::uint16_t kGoal = 0x010E;

// Appends one goal record of fifteen values to `s` and returns it so calls can chain. Catalogue
// reads the id, then name, big picture and small picture from the three wide texts, fragments and
// couponPrice from the second and third i32 after them, flag from the ninth value and value14 from
// the closing i64.
Stream& Goal(Stream& s, std::int32_t id, std::int32_t flag) {
    return s.i32(id).wtext(u"奖").wtext(u"http://b").wtext(u"http://s").i32(5).i32(6).i32(7).i32(8).i32(flag)
        .i64(10).i32(11).i32(12).i32(13).i64(14);
}

// Concatenates goal records in the order given, with no count in front, because the count travels
// in its own field; an empty list gives empty bytes.
Bytes Goals(std::initializer_list<std::pair<std::int32_t, std::int32_t>> goals) {
    Stream s;
    for (const auto& [id, flag] : goals) Goal(s, id, flag);
    return s;
}

// Two task records, each an i64 followed by two i32: {0x1122334455, 7, 70} and {-1, 8, 80}. The
// first i64 needs more than 32 bits, so the check at 64 only passes if all eight bytes are read.
Bytes TaskItems() { return Stream().i64(0x1122334455).i32(7).i32(70).i64(-1).i32(8).i32(80); }

// One detail record: taskId 70 first, the name second, text13 as the fourteenth value and value15
// (15) last, as Catalogue checks.
Bytes DetailRecord() {
    return Stream().i32(70).wtext(u"任务").wtext(u"c").wtext(u"d").i32(5).i32(6).i32(7).i32(8).wtext(u"i").i32(10)
        .wtext(u"k").wtext(u"l").wtext(u"m").i32(14).i32(15);
}
// One text entry whose last i32 (10) is read as target; DetailValue is one value entry whose third
// value (6) is progress and whose closing text is text4.
Bytes DetailText() { return Stream().wtext(u"a").wtext(u"b").i32(3).i32(4).i32(10); }
Bytes DetailValue() { return Stream().i64(1).i32(2).i32(6).wtext(u"d"); }

// Plain run of i32 values with no length prefix; readers take the length from the message's count
// field.
Bytes I32s(std::initializer_list<std::int32_t> values) {
    Stream s;
    for (std::int32_t v : values) s.i32(v);
    return s;
}

// Fields 0 and 1, then `rest`.
std::vector<FieldRow> Wish(std::vector<FieldRow> rest) {
    // Each Catalogue row list starts with these two i64 fields, which the checks read back as
    // nToken and nUserId.
    rest.insert(rest.begin(), {I64(0), I64(1)});
    return rest;
}

// Packet with fields 0 and 1 set to 5 and 6. The refresh-count case drops field 0 and expects a
// refusal, so these fields are needed for a read to succeed.
Packet WishPacket(std::uint16_t kind, std::uint16_t id) { return Packet(kind, id).i64(0, 5).i64(1, 6); }

}  // namespace

// Rows given without a value are compared in the checks against v64(n), v32(n) or vtext(n) for
// their field number n; rows given with Rule::Req carry the exact value the check expects.
TEST(TaskMessages, Catalogue) {
    const ClassRow classes[] = {
        Class<CMDTK_TaskListReq>("CMDTK_TaskListReq", Wish({I32(2, Rule::Req, kTasksAvailable)}),
                                 [](const CMDTK_TaskListReq& m) {
                                     EXPECT_EQ(m.nToken, v64(0));
                                     EXPECT_EQ(m.nUserId, v64(1));
                                     EXPECT_EQ(m.nListKind, kTasksAvailable);
                                 }),
        Class<CMDTK_TaskListRsp>("CMDTK_TaskListRsp of tasks",
                                 Wish({I32(2, Rule::Req, kTasksAccepted), I32(3, Rule::Req, 2),
                                       BIN(5, Rule::Req, TaskItems())}),
                                 [](const CMDTK_TaskListRsp& m) {
                                     // With kind kTasksAccepted and count 2, field 5 fills
                                     // arrTasks; each record maps to taskValue, goalId and taskId
                                     // in that order.
                                     ASSERT_EQ(m.arrTasks.size(), 2u);
                                     EXPECT_EQ(m.arrTasks[0].taskValue, 0x1122334455);
                                     EXPECT_EQ(m.arrTasks[0].goalId, 7);
                                     EXPECT_EQ(m.arrTasks[0].taskId, 70);
                                     EXPECT_EQ(m.arrTasks[1].taskValue, -1);
                                 }),
        Class<CMDTK_TaskListRsp>("CMDTK_TaskListRsp of values",
                                 Wish({I32(2, Rule::Req, 3), I32(3, Rule::Req, 2), BIN(4, Rule::Req, I32s({4, 5}))}),
                                 [](const CMDTK_TaskListRsp& m) {
                                     // With list kind 3, the list comes from field 4 as plain i32
                                     // values into arrValues, and field 5 is left out of the rows.
                                     EXPECT_EQ(m.arrValues, (std::vector<std::int32_t>{4, 5}));
                                 }),
        Class<CMDTK_TaskFullInfoReq>("CMDTK_TaskFullInfoReq", Wish({I32(2), I32(3, Rule::Req, kDetailFinished)})),
        Class<CMDTK_TaskFullInfoRsp>(
            "CMDTK_TaskFullInfoRsp",
            Wish({I32(2, Rule::Req, 70), I32(3, Rule::Req, kDetailAccepted), I32(4, Rule::Req, 1),
                  I32(5, Rule::Req, 1), BIN(6, Rule::Req, DetailRecord()), BIN(7, Rule::Req, DetailText()),
                  BIN(8, Rule::Req, DetailValue())}),
            [](const CMDTK_TaskFullInfoRsp& m) {
                // With kind kDetailAccepted, record count 1 and value count 1, field 6 fills
                // arrRecords, field 7 fills arrTexts with one entry per record, and field 8 fills
                // arrValues.
                ASSERT_EQ(m.arrRecords.size(), 1u);
                EXPECT_EQ(m.arrRecords[0].taskId, 70);
                EXPECT_EQ(m.arrRecords[0].name, u"任务");
                EXPECT_EQ(m.arrRecords[0].text13, u"m");
                EXPECT_EQ(m.arrRecords[0].value15, 15);
                ASSERT_EQ(m.arrTexts.size(), 1u);
                EXPECT_EQ(m.arrTexts[0].target, 10);
                ASSERT_EQ(m.arrValues.size(), 1u);
                EXPECT_EQ(m.arrValues[0].progress, 6);
                EXPECT_EQ(m.arrValues[0].text4, u"d");
            }),
        Class<CMDTK_TaskActionReq>("CMDTK_TaskActionReq", Wish({I32(2), I32(3), I32(4), I64(5), WT(6)}),
                                   [](const CMDTK_TaskActionReq& m) {
                                       // Field 5 (i64) decodes into nTaskValue and field 6 (wide
                                       // text) into strNote.
                                       EXPECT_EQ(m.nTaskValue, v64(5));
                                       EXPECT_EQ(m.strNote, vtext(6));
                                   }),
        Class<CMDTK_TaskActionRsp>("CMDTK_TaskActionRsp",
                                   Wish({I32(2), I32(3), I32(4), I32(5), I32(6), I64(7), I32(8), WT(9)}),
                                   [](const CMDTK_TaskActionRsp& m) {
                                       // Fields 4, 6, 7 and 9 decode into nResult, nGoalId,
                                       // nTaskValue and strText9; the check leaves fields 2, 3, 5
                                       // and 8 alone.
                                       EXPECT_EQ(m.nResult, v32(4));
                                       EXPECT_EQ(m.nGoalId, v32(6));
                                       EXPECT_EQ(m.nTaskValue, v64(7));
                                       EXPECT_EQ(m.strText9, vtext(9));
                                   }),
        Class<CMDGA_Goals_Full_Req>("CMDGA_Goals_Full_Req", Wish({I32(2)})),
        Class<CMDGA__Goals_full_Rsp>("CMDGA__Goals_full_Rsp",
                                     Wish({I32(2, Rule::Req, 0), I32(3, Rule::Req, 2),
                                           BIN(4, Rule::Req, Goals({{1, 1}, {2, 0}}))}),
                                     [](const CMDGA__Goals_full_Rsp& m) {
                                         // The pairs {1,1} and {2,0} set id and flag, so record 0
                                         // has flag true and record 1 has flag false; every other
                                         // member comes from the fixed values in Goal.
                                         ASSERT_EQ(m.arrGoals.size(), 2u);
                                         const GoalRecord& g = m.arrGoals[0];
                                         EXPECT_EQ(g.goalId, 1);
                                         EXPECT_EQ(g.name, u"奖");
                                         EXPECT_EQ(g.bigPicture, u"http://b");
                                         EXPECT_EQ(g.smallPicture, u"http://s");
                                         EXPECT_EQ(g.fragments, 6);
                                         EXPECT_EQ(g.couponPrice, 7);
                                         EXPECT_TRUE(g.flag);
                                         EXPECT_EQ(g.value14, 14);
                                         EXPECT_FALSE(m.arrGoals[1].flag);
                                     }),
        Class<CMDGA_list_goals_Req>("CMDGA_list_goals_Req", Wish({I32(2)})),
        Class<CMDGA_list_goals_Rsp>("CMDGA_list_goals_Rsp",
                                    Wish({I32(2, Rule::Req, 1), I32(3, Rule::Req, 2),
                                          BIN(4, Rule::Req, Stream().i64(1).i64(2)), BIN(5, Rule::Req, I32s({9, 8}))}),
                                    [](const CMDGA_list_goals_Rsp& m) {
                                        // Count 2 governs both lists: field 4 holds i64 values and
                                        // field 5 holds i32 goal ids.
                                        EXPECT_EQ(m.arrValues, (std::vector<std::int64_t>{1, 2}));
                                        EXPECT_EQ(m.arrGoalIds, (std::vector<std::int32_t>{9, 8}));
                                    }),
        Class<CMDGA_exchange_goal_Req>("CMDGA_exchange_goal_Req",
                                       Wish({I32(2), I32(3), I32(4), I32(5, Rule::Req, 1)}),
                                       [](const CMDGA_exchange_goal_Req& m) {
                                           // The value 1 in field 5 is expected to decode as
                                           // kPayCoupons.
                                           EXPECT_EQ(m.nPayment, CMDGA_exchange_goal_Req::kPayCoupons);
                                       }),
        Class<CMDGA_exchange_goals_Rsp>("CMDGA_exchange_goals_Rsp", Wish({I32(2)})),
        Class<CMDGA_interest_act_Req>("CMDGA_interest_act_Req", Wish({I32(2), I32(3)})),
        Class<CMDGA_interest_act_Rsp>("CMDGA_interest_act_Rsp", Wish({I32(2), I32(3), I32(4), WT(5)}),
                                      [](const CMDGA_interest_act_Rsp& m) { EXPECT_EQ(m.nGoalId, v32(4)); }),
        Class<CMD_RreshCountReq>("CMD_RreshCountReq", Wish({})),
        Class<CMD_RreshCountRsp>("CMD_RreshCountRsp", Wish({I32(2), I32(3)}),
                                 [](const CMD_RreshCountRsp& m) { EXPECT_EQ(m.nUsed, v32(2)); }),
        Class<CMD_IDtaskgoodsReq>("CMD_IDtaskgoodsReq", Wish({I32(2, Rule::Req, 2), BIN(3, Rule::Req, I32s({3, 4}))}),
                                  [](const CMD_IDtaskgoodsReq& m) {
                                      // The count in field 2 matches the two ids in field 3.
                                      EXPECT_EQ(m.arrGoalIds, (std::vector<std::int32_t>{3, 4}));
                                  }),
        Class<CMD_IDtaskgoodsRsp>("CMD_IDtaskgoodsRsp",
                                  Wish({I32(2, Rule::Req, 1), BIN(3, Rule::Req, I32s({3, 70, 2}))}),
                                  [](const CMD_IDtaskgoodsRsp& m) {
                                      // Three i32 with count 1 make a single goods record, read as
                                      // goalId, taskId and fragments in that order.
                                      ASSERT_EQ(m.arrGoods.size(), 1u);
                                      EXPECT_EQ(m.arrGoods[0].goalId, 3);
                                      EXPECT_EQ(m.arrGoods[0].taskId, 70);
                                      EXPECT_EQ(m.arrGoods[0].fragments, 2);
                                  }),
    };
    // Runs every row, so a failing type is reported by the name string given in its row.
    for (const ClassRow& c : classes) CheckClass(c);
}

// Checks defaults set without any read: the message kind, kDetailAccepted as the detail kind, a
// zero exchange count and a false goal flag.
TEST(TaskMessages, NewObjects) {
    const CMDTK_TaskFullInfoReq info;
    EXPECT_EQ(info.kind, kTask);
    EXPECT_EQ(info.nDetailKind, kDetailAccepted);
    const CMDGA_exchange_goal_Req exchange;
    EXPECT_EQ(exchange.kind, kGoal);
    EXPECT_EQ(exchange.nCount, 0);
    EXPECT_FALSE(GoalRecord{}.flag);
}

// Lists gated by their counts and the list rules.
TEST(TaskMessages, TakesOrRefuses) {
    // Two whole goal records followed by an i32 and a wide text, which start a third record but do
    // not finish it; the case announcing three records is expected to be accepted.
    Bytes cut_goals = Goals({{1, 0}, {2, 0}});
    const Bytes two_values = Stream().i32(3).wtext(u"奖");
    cut_goals.insert(cut_goals.end(), two_values.begin(), two_values.end());
    // A lone wide text that matches none of the record layouts; cases put it only in fields that
    // their counts or kinds tell the reader to skip, and expect success.
    const Bytes garbage = Stream().wtext(u"x");
    // Builds a task-details reply with taskId 70 and the given detail kind, record count and value
    // count; callers append fields 6 to 8 as each case needs.
    const auto full_info = [](std::int32_t detail_kind, std::int32_t records, std::int32_t values) {
        return WishPacket(kTask, 4100).i32(2, 70).i32(3, detail_kind).i32(4, records).i32(5, values);
    };
    // Each case gives a description, a factory, a packet and whether the read should succeed.
    // Count 0 skips a list even when one is present. Kind 3 reads field 4 and ignores field 5.
    // Value lists are needed only for detail kind 1. Texts are needed whenever there are records.
    // A goal list refuses message id 4. Field 5 of the interest reply must be a wide text, though
    // either byte order passes.
    const ReadCase cases[] = {
        {"task list of count 0 with a list present", MakeMessage<CMDTK_TaskListRsp>,
         WishPacket(kTask, 4098).i32(2, 4).i32(3, 0).bin(5, TaskItems()), true},
        {"task list of kind 3 ignores field 5", MakeMessage<CMDTK_TaskListRsp>,
         WishPacket(kTask, 4098).i32(2, 3).i32(3, 2).bin(4, I32s({1, 2})).bin(5, garbage), true},
        {"task list of kind 3 without field 4", MakeMessage<CMDTK_TaskListRsp>,
         WishPacket(kTask, 4098).i32(2, 3).i32(3, 2).bin(5, TaskItems()), false},
        {"task list with an i64 where an i32 goes", MakeMessage<CMDTK_TaskListRsp>,
         WishPacket(kTask, 4098).i32(2, 4).i32(3, 1).bin(5, Stream().i64(1).i64(2).i32(3)), false},
        {"task details of no records", MakeMessage<CMDTK_TaskFullInfoRsp>, full_info(1, 0, 1).bin(6, garbage), true},
        {"task details of kind 1 and no values", MakeMessage<CMDTK_TaskFullInfoRsp>,
         full_info(1, 1, 0).bin(6, DetailRecord()).bin(7, DetailText()).bin(8, garbage), true},
        {"task details of kind 0 with values announced", MakeMessage<CMDTK_TaskFullInfoRsp>,
         full_info(0, 1, 2).bin(6, DetailRecord()).bin(7, DetailText()).bin(8, garbage), true},
        {"task details of kind 1 with values missing", MakeMessage<CMDTK_TaskFullInfoRsp>,
         full_info(1, 1, 2).bin(6, DetailRecord()).bin(7, DetailText()), false},
        {"task details without texts", MakeMessage<CMDTK_TaskFullInfoRsp>,
         full_info(3, 1, 0).bin(6, DetailRecord()), false},
        {"goal list whose third record is cut", MakeMessage<CMDGA__Goals_full_Rsp>,
         WishPacket(kGoal, 2).i32(2, 0).i32(3, 3).bin(4, cut_goals), true},
        {"goal list handed a message of id 4", MakeMessage<CMDGA__Goals_full_Rsp>,
         WishPacket(kGoal, 4).i32(2, 0).i32(3, 0), false},
        {"followed goals without the value list", MakeMessage<CMDGA_list_goals_Rsp>,
         WishPacket(kGoal, 4).i32(2, 1).i32(3, 1).bin(5, I32s({1})), false},
        {"followed goals of count 0", MakeMessage<CMDGA_list_goals_Rsp>, WishPacket(kGoal, 4).i32(2, 1).i32(3, 0),
         true},
        {"goods request of count 0 without a list", MakeMessage<CMD_IDtaskgoodsReq>,
         WishPacket(kGoal, 13).i32(2, 0), true},
        {"goods reply with a text in its list", MakeMessage<CMD_IDtaskgoodsRsp>,
         WishPacket(kGoal, 14).i32(2, 1).bin(3, Stream().i32(1).wtext(u"x")), false},
        {"interest reply with a big-endian text", MakeMessage<CMDGA_interest_act_Rsp>,
         WishPacket(kGoal, 10).i32(2, 0).i32(3, 0).i32(4, 9).wtext(5, u"好", true), true},
        {"interest reply with a narrow text", MakeMessage<CMDGA_interest_act_Rsp>,
         WishPacket(kGoal, 10).i32(2, 0).i32(3, 0).i32(4, 9).text(5, "x"), false},
        {"refresh count without the token", MakeMessage<CMD_RreshCountRsp>,
         Packet(kGoal, 12).i64(1, 6).i32(2, 0).i32(3, 0), false},
    };
    // Reads each case's packet into a fresh message and compares success with the expected result.
    CheckReads(cases);
}

TEST(TaskMessages, ListContents) {
    CMDGA__Goals_full_Rsp goals;
    // Flags 1, 0 and 5 test that the flag is read as zero versus non-zero.
    ASSERT_TRUE(Read(goals, WishPacket(kGoal, 2).i32(2, 0).i32(3, 3).bin(4, Goals({{1, 1}, {2, 0}, {3, 5}}))));
    ASSERT_EQ(goals.arrGoals.size(), 3u);
    EXPECT_TRUE(goals.arrGoals[0].flag);
    EXPECT_FALSE(goals.arrGoals[1].flag);
    EXPECT_TRUE(goals.arrGoals[2].flag);  // any non-zero value

    CMDTK_TaskListRsp tasks;
    // Field 5 holds valid TaskItems, yet kind 3 reads only field 4, so arrTasks stays empty.
    ASSERT_TRUE(Read(tasks, WishPacket(kTask, 4098).i32(2, 3).i32(3, 2).bin(4, I32s({1, 2})).bin(5, TaskItems())));
    EXPECT_EQ(tasks.arrValues, (std::vector<std::int32_t>{1, 2}));
    EXPECT_TRUE(tasks.arrTasks.empty());

    CMDTK_TaskFullInfoRsp info;
    // Detail kind 0 with value count 2 and valid values in field 8 still leaves arrValues empty,
    // while the record is read.
    ASSERT_TRUE(Read(info, WishPacket(kTask, 4100).i32(2, 70).i32(3, 0).i32(4, 1).i32(5, 2).bin(6, DetailRecord())
                               .bin(7, DetailText()).bin(8, DetailValue())));
    EXPECT_EQ(info.arrRecords.size(), 1u);
    EXPECT_TRUE(info.arrValues.empty());
}

TEST(TaskMessages, Writers) {
    // Counts travel as set; lists only as their gates allow.
    CMDTK_TaskFullInfoRsp info;
    // The list sizes match the counts, and arrTexts is sized like arrRecords because texts follow
    // the record count.
    info.nDetailKind = kDetailAccepted;
    info.nRecordCount = 3;
    info.nValueCount = 1;
    info.arrRecords.resize(3);
    info.arrTexts.resize(3);
    info.arrValues.resize(1);
    CMDTK_TaskFullInfoRsp back;
    ASSERT_TRUE(Read(back, Written(info)));
    EXPECT_EQ(back.nRecordCount, 3);
    EXPECT_EQ(back.nValueCount, 1);
    EXPECT_EQ(back.arrRecords.size(), 3u);
    EXPECT_EQ(back.arrTexts.size(), 3u);
    EXPECT_EQ(back.arrValues.size(), 1u);

    info.nDetailKind = kDetailFinished;  // no field 8
    // Parses the written bytes directly so the test checks which fields exist, not just what a
    // read recovers.
    wirepack::MsgRef<wirepack::IMsgReader> r(wirepack::NewMsgReader());
    Bytes packet = Written(info);
    ASSERT_TRUE(r->Parse(packet.data()));
    EXPECT_TRUE(r->HasField(7));
    EXPECT_FALSE(r->HasField(8));

    CMDGA__Goals_full_Rsp goals;  // count 0: no list, whatever the records
    goals.arrGoals.resize(1);
    // Expected bytes: fields 0 and 1 as zero, kind 0 and count 0 in fields 2 and 3, and no field 4
    // even though one record is set.
    EXPECT_EQ(ToHex(Written(goals)), ToHex(Packet(kGoal, 2).i64(0, 0).i64(1, 0).i32(2, 0).i32(3, 0)));

    CMD_IDtaskgoodsReq goods;  // the ids travel whatever the count says
    goods.arrGoalIds = {9};
    // Field 2 stays 0 while field 3 carries the single id.
    EXPECT_EQ(ToHex(Written(goods)), ToHex(Packet(kGoal, 13).i64(0, 0).i64(1, 0).i32(2, 0).bin(3, I32s({9}))));

    CMDTK_TaskListRsp tasks;  // kind 4: the tasks in field 5
    tasks.nListKind = kTasksAvailable;
    tasks.nCount = 1;
    tasks.arrValues = {1};
    tasks.arrTasks = {{5, 6, 7}};
    // arrValues {1} is not written; the one task goes in field 5 as i64 5, i32 6, i32 7, following
    // the member order of the brace initializer.
    EXPECT_EQ(ToHex(Written(tasks)), ToHex(Packet(kTask, 4098).i64(0, 0).i64(1, 0).i32(2, 4).i32(3, 1)
                                              .bin(5, Stream().i64(5).i32(6).i32(7))));
}
