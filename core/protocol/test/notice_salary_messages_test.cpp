/*
 * Table-driven tests for the notice and salary message classes. Each catalogue row names a class
 * and lists its field ids, their types and their rules, sometimes with a fixed value. The row's
 * lambda then checks the members that were decoded, and CheckClass runs each row. The salary tests
 * go deeper into CMD_FundAgentMoneyInfoRsp, whose two wallet lists travel as packed records in
 * binary fields and are bounded by count fields. Packets with varied counts and record numbers
 * show how many records are read and when the message is refused. A last check shows the writer
 * taking its counts from the lists, not from the stored count members.
 */
#include "class_table.h"

#include "protocol/notice_messages.h"
#include "protocol/salary_messages.h"

using namespace protocol;
using namespace wiretest;

// The lambdas check only some listed fields. CMD_OSSTokenReq, for example, lists fields 0, 1, 2
// and 4 but checks only 1 and 4, and no field 3 is listed at all.
TEST(NoticeMessages, Catalogue) {
    const ClassRow classes[] = {
        Class<CMD_OSSTokenReq>("CMD_OSSTokenReq", {I64(0), I64(1), I32(2), I32(4)},
                               [](const CMD_OSSTokenReq& m) {
                                   // Each expected value is keyed by the same field id that the
                                   // row lists for that member: nUserId comes from field 1 and
                                   // nLinkKind from field 4.
                                   EXPECT_EQ(m.nUserId, v64(1));
                                   EXPECT_EQ(m.nLinkKind, v32(4));
                               }),
        Class<CMD_OSSTokenRsp>("CMD_OSSTokenRsp", {I64(0), I64(1), I32(2), I32(3), I32(4), I32(5)},
                               [](const CMD_OSSTokenRsp& m) {
                                   EXPECT_EQ(m.nUserId, v64(1));
                                   EXPECT_EQ(m.nServerToken, v32(3));
                                   EXPECT_EQ(m.nLinkKind, v32(4));
                                   EXPECT_EQ(m.nRet, v32(5));
                               }),
        Class<CMD_TextMessage>("CMD_TextMessage", {I64(0), WT(1)},
                               [](const CMD_TextMessage& m) { EXPECT_EQ(m.strText, vtext(1)); }),
        Class<CMD_SysBroadcast>("CMD_SysBroadcast", {WT(0), I32(1)},
                                [](const CMD_SysBroadcast& m) { EXPECT_EQ(m.strText, vtext(0)); }),
        Class<CMD_TaskFinshRsp>("CMD_TaskFinshRsp", {I64(0), I32(1), I32(2), I32(3), I32(4), I32(5)},
                                [](const CMD_TaskFinshRsp& m) {
                                    EXPECT_EQ(m.nTaskId, v32(1));
                                    EXPECT_EQ(m.nGoalId, v32(2));
                                    EXPECT_EQ(m.nFinished, v32(3));
                                    EXPECT_EQ(m.nProgress, v32(4));
                                    EXPECT_EQ(m.nFinal, v32(5));
                                }),
    };
    for (const ClassRow& c : classes) CheckClass(c);

    CMD_SysBroadcast empty;
    // Outside the catalogue, an empty text in field 0 with field 1 set to 0 must still be
    // accepted. It must also read back as an empty u16string.
    ASSERT_TRUE(Read(empty, Packet(0x0101, 0x8880).wtext(0, u"").i32(1, 0)));
    EXPECT_EQ(empty.strText, u"");
}

TEST(SalaryMessages, Catalogue) {
    // Each wallet record is an i32 currency followed by an i64 amount. two_entries holds (1, 500)
    // and (3, 20), and one_entry holds (1001, 4).
    const Bytes two_entries = Stream().i32(1).i64(500).i32(3).i64(20);
    const Bytes one_entry = Stream().i32(1001).i64(4);
    const ClassRow classes[] = {
        Class<CMD_FundAgentMoneyInfoReq>("CMD_FundAgentMoneyInfoReq", {I64(0), I64(1)},
                                         [](const CMD_FundAgentMoneyInfoReq& m) { EXPECT_EQ(m.nUserId, v64(1)); }),
        Class<CMD_FundAgentMoneyInfoRsp>(
            "CMD_FundAgentMoneyInfoRsp",
            {I64(0), I64(1), I32(2, Rule::Req, 2), BIN(3, Rule::Req, two_entries), I32(4), WT(5, Rule::Opt),
             I32(6, Rule::Opt, 1), BIN(7, Rule::Req, one_entry)},
            [](const CMD_FundAgentMoneyInfoRsp& m) {
                EXPECT_EQ(m.nUserId, v64(1));
                EXPECT_EQ(m.nResult, v32(4));
                // Field 2 is fixed at 2, so both records of field 3 are read, and the second is
                // (3, 20). Field 6 is fixed at 1, so the one record of field 7 fills wallet2.
                ASSERT_EQ(m.wallet.size(), 2u);
                EXPECT_EQ(m.wallet[1].currency, 3);
                EXPECT_EQ(m.wallet[1].amount, 20);
                ASSERT_EQ(m.wallet2.size(), 1u);
                EXPECT_EQ(m.wallet2[0].currency, 1001);
                EXPECT_EQ(m.wallet2[0].amount, 4);
            }),
        Class<CMD_SalaryInfoReq>("CMD_SalaryInfoReq", {I64(0)}),
        Class<CMD_SalaryInfoRsp>("CMD_SalaryInfoRsp",
                                 {I64(0), I64(1), I64(2), I64(3), I32(4), I64(5), I64(6), I64(7)},
                                 [](const CMD_SalaryInfoRsp& m) {
                                     EXPECT_EQ(m.nLastWeek1, v64(0));
                                     EXPECT_EQ(m.nWeek, v64(2));
                                     EXPECT_EQ(m.nLastSalary, v64(3));
                                     EXPECT_EQ(m.nClaimState, v32(4));
                                     EXPECT_EQ(m.nTotalExp, v64(5));
                                     EXPECT_EQ(m.nWeekExp, v64(6));
                                 }),
        Class<CMD_SalaryGetReq>("CMD_SalaryGetReq", {I64(0), I64(1)},
                                [](const CMD_SalaryGetReq& m) { EXPECT_EQ(m.nWeek, v64(1)); }),
        Class<CMD_SalaryGetRsp>("CMD_SalaryGetRsp", {I64(0), I32(1)},
                                [](const CMD_SalaryGetRsp& m) { EXPECT_EQ(m.nResult, v32(1)); }),
    };
    for (const ClassRow& c : classes) CheckClass(c);
}

TEST(SalaryMessages, WalletListsReadAtMostTheirCount) {
    // Builds one packet. The count goes in field 2, and the records, if any, in field 3. Field 4
    // is written as 0. count2 goes in field 6 only when it is given, and the second list's
    // records, if any, in field 7.
    auto wallet = [](std::int32_t count, int records, std::optional<std::int32_t> count2, int records2) {
        Stream s, s2;
        // First-list record i is (i + 1, 100 * (i + 1)), so four records run from (1, 100) to (4,
        // 400). Second-list records are (i + 1, i).
        for (int i = 0; i < records; ++i) s.i32(i + 1).i64(100 * (i + 1));
        for (int i = 0; i < records2; ++i) s2.i32(i + 1).i64(i);
        Packet p(0x0101, 0x0804);
        p.i64(0, 0).i64(1, 7).i32(2, count);
        if (records) p.bin(3, s);
        p.i32(4, 0);
        if (count2) p.i32(6, *count2);
        if (records2) p.bin(7, s2);
        return p.bytes();
    };
    struct Case {
        const char* name;
        Bytes packet;
        bool accepted;
        std::size_t first, second;
    };
    // Together the rows give the rule. A list reads min(count, records held): count 3 with four
    // records gives 3, and the huge count with two gives 2. A count of 0 or below reads none. A
    // positive count with no list field refuses the message. The second list is read only when
    // field 6 is present and positive.
    const Case cases[] = {
        {"count 3, two records", wallet(3, 2, {}, 0), true, 2, 0},
        {"count 3, four records", wallet(3, 4, {}, 0), true, 3, 0},
        {"count 0, no list", wallet(0, 0, {}, 0), true, 0, 0},
        {"count 0, a full list", wallet(0, 2, {}, 0), true, 0, 0},
        {"count 2, no list", wallet(2, 0, {}, 0), false, 0, 0},
        {"huge count, two records", wallet(0x7FFFFFFF, 2, {}, 0), true, 2, 0},
        {"negative count, two records", wallet(-1, 2, {}, 0), true, 0, 0},
        {"second list: count 2, no list", wallet(1, 1, 2, 0), false, 1, 0},
        {"second list: count 2, three records", wallet(1, 1, 2, 3), true, 1, 2},
        {"second list: count 0, a list", wallet(1, 1, 0, 3), true, 1, 0},
        {"second list: no count, a list", wallet(1, 1, {}, 3), true, 1, 0},
    };
    for (const Case& c : cases) {
        CMD_FundAgentMoneyInfoRsp m;
        // The list sizes are compared only for accepted packets, so refused rows carry 0 there as
        // filler.
        EXPECT_EQ(Read(m, c.packet), c.accepted) << c.name;
        if (!c.accepted) continue;
        EXPECT_EQ(m.wallet.size(), c.first) << c.name;
        EXPECT_EQ(m.wallet2.size(), c.second) << c.name;
    }

    // A value of another type inside the counted part refuses the message.
    CMD_FundAgentMoneyInfoRsp wrong;
    // Field 2 counts one record, but the counted part opens with an i64 where the record's i32
    // currency belongs.
    EXPECT_FALSE(Read(wrong, Packet(0x0101, 0x0804).i64(0, 0).i64(1, 7).i32(2, 1)
                                  .bin(3, Stream().i64(1).i64(2)).i32(4, 0)));
    // The writer counts its lists and leaves an empty second list out.
    CMD_FundAgentMoneyInfoRsp rsp;
    // Both counts are 5 here, yet the expected packet carries 1 in field 2 and 0 in field 6. Field
    // 5 still goes out as an empty text, and field 1 as 0 because nUserId is left at its default.
    rsp.nCount = 5;
    rsp.nCount2 = 5;
    rsp.wallet = {{1, 10}};
    EXPECT_EQ(ToHex(Written(rsp)), ToHex(Packet(0x0101, 0x0804).i64(0, 0).i64(1, 0).i32(2, 1).bin(3, Stream().i32(1).i64(10))
                                .i32(4, 0).wtext(5, u"").i32(6, 0)));
}
