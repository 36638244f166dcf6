/*
 * Tests for the login-session message classes. A catalogue checks each class's field layout and
 * decoded members through CheckClass. Further tests pin down rules that a row cannot show. They
 * cover which login fields a guest may omit, which fields the login writer leaves out when zero,
 * and how absent optional fields overwrite constructor values while if-present ones keep them.
 * They also check that big-endian text decodes, that a refused read keeps members already stored,
 * that the reply member inside a request is neither read nor written, and how
 * PlayerInfo::TakeReceived differs from a plain copy.
 */
#include "class_table.h"

#include "protocol/match_messages.h"
#include "protocol/session_messages.h"

#include <ctime>

using namespace protocol;
using namespace wiretest;

TEST(SessionMessages, Catalogue) {
    const ClassRow classes[] = {
        Class<CMD_TokenReq>("CMD_TokenReq", {I32(0)},
                            [](const CMD_TokenReq& m) { EXPECT_EQ(m.nRequest, v32(0)); }),
        Class<CMD_TokenRsp>("CMD_TokenRsp", {I32(0), I32(1, Rule::Opt)},
                            [](const CMD_TokenRsp& m) {
                                EXPECT_EQ(m.nServerToken, v32(0));
                                EXPECT_EQ(m.nTime, v32(1));
                            }),
        Class<CMD_LoginReq>(
            "CMD_LoginReq",
            {I32(0, Rule::Req, 0), I64(1), WT(2), WT(3), I32(4, Rule::Opt), WT(5, Rule::Opt), I32(6, Rule::Opt),
             WT(7, Rule::Opt), I64(8, Rule::Opt), I64(9, Rule::Opt), I32(10, Rule::Opt), I32(11, Rule::Opt),
             I32(12, Rule::Opt), I32(13, Rule::Opt), I32(14, Rule::Opt), I32(15, Rule::Opt), WT(16, Rule::Opt),
             I32(17, Rule::Opt), I32(18, Rule::Opt), I32(19, Rule::OptTypeOnly), WT(20, Rule::OptTyped)},
            [](const CMD_LoginReq& m) {
                // nLoginType reads 0 because the row fixes field 0 at 0. With that value fields 1
                // to 3 must be present, as GuestLoginNeedsNoAccountFields shows.
                EXPECT_EQ(m.nLoginType, 0);
                EXPECT_EQ(m.nUserId, v64(1));
                EXPECT_EQ(m.strAccount, vtext(2));
                EXPECT_EQ(m.strPassword, vtext(3));
                EXPECT_EQ(m.strMac, vtext(5));
                EXPECT_EQ(m.nToken, v32(10));
                EXPECT_EQ(m.nSourceId, v32(15));
                EXPECT_EQ(m.nClientVersion, v32(17));
                EXPECT_EQ(m.nNetLine, v32(18));
                EXPECT_EQ(m.nPlatform, v32(19));
            }),
        Class<CMD_Login_Rsp>(
            "CMD_Login_Rsp",
            {I32(0), I64(1), I32(2, Rule::Opt), I64(11), I64(12), WT(13), WT(14), I32(15), I32(16), I32(17), I32(18),
             I64(19), I32(20), WT(21, Rule::Opt), I32(22, Rule::OptTyped), I32(23, Rule::OptTyped), I32(26), WT(43),
             I32(46)},
            [](const CMD_Login_Rsp& m) {
                EXPECT_EQ(m.nResult, v32(0));
                EXPECT_EQ(m.nSessionToken, v64(1));
                EXPECT_EQ(m.nOnlineSeconds, v32(2));
                EXPECT_EQ(m.nServiceToken, v64(11));
                // The PlayerInfo members come from fields 12 to 46, not in member order: value3
                // comes from field 15, value1 from 16, value2 from 18 and value4 from 20.
                const PlayerInfo& p = m.info;
                EXPECT_EQ(p.userId, v64(12));
                EXPECT_EQ(p.account, vtext(13));
                EXPECT_EQ(p.nickname, vtext(14));
                EXPECT_EQ(p.value3, v32(15));
                EXPECT_EQ(p.value1, v32(16));
                EXPECT_EQ(p.headImage, v32(17));
                EXPECT_EQ(p.value2, v32(18));
                EXPECT_EQ(p.value5, v64(19));
                EXPECT_EQ(p.value4, v32(20));
                EXPECT_EQ(p.guestPassword, vtext(21));
                EXPECT_EQ(p.value7, v32(22));
                EXPECT_EQ(p.value8, v32(23));
                EXPECT_EQ(p.birthDate, v32(26));
                EXPECT_EQ(p.text2, vtext(43));
                EXPECT_EQ(p.flags, v32(46));
                // No field feeds value6, so it keeps its value of 0 after the read.
                EXPECT_EQ(p.value6, 0);
            }),
        Class<CMD_Logout_Req>("CMD_Logout_Req", {I64(0), I32(11, Rule::Opt), I32(13, Rule::Opt)},
                              [](const CMD_Logout_Req& m) { EXPECT_EQ(m.nUserId, v64(0)); }),
        Class<CMD_Lonout_Rsp>("CMD_Lonout_Rsp", {I64(0), I32(1, Rule::Opt)},
                              [](const CMD_Lonout_Rsp& m) {
                                  EXPECT_EQ(m.nUserId, v64(0));
                                  EXPECT_EQ(m.nResult, v32(1));
                              }),
        Class<CMD_HeartBeat>("CMD_HeartBeat", {}),
        Class<CMD_SpeedReq>("CMD_SpeedReq", {I64(0)}, [](const CMD_SpeedReq& m) { EXPECT_EQ(m.nCounter, v64(0)); }),
        Class<CMD_SpeedRsp>("CMD_SpeedRsp", {I64(0)}, [](const CMD_SpeedRsp& m) { EXPECT_EQ(m.nCounter, v64(0)); }),
        Class<CMD_PlayerInfoRsp>(
            "CMD_PlayerInfoRsp",
            {I64(12), WT(13), WT(14), I32(15), I32(16), I32(17), I32(18), I64(19), I32(20), WT(21, Rule::Opt), I32(26),
             WT(43), I32(46)},
            [](const CMD_PlayerInfoRsp& m) {
                EXPECT_EQ(m.info.userId, v64(12));
                EXPECT_EQ(m.info.nickname, vtext(14));
                // Fields 22 and 23 are not part of this message, so value7 and value8 keep 0 and 1
                // through the read.
                EXPECT_EQ(m.info.value7, 0);
                EXPECT_EQ(m.info.value8, 1);
            }),
        Class<CMD_ClientSoftAndHardWareInfo>(
            "CMD_ClientSoftAndHardWareInfo", {WT(0), WT(1), WT(2), WT(3), WT(4), WT(5), WT(6), I64(7)},
            [](const CMD_ClientSoftAndHardWareInfo& m) {
                EXPECT_EQ(m.strWindows, vtext(0));
                EXPECT_EQ(m.strNetwork, vtext(6));
                EXPECT_EQ(m.nUserId, v64(7));
            }),
        Class<CMD_GuidInfo>("CMD_GuidInfo",
                            {WT(0, Rule::PresOnly), WT(1, Rule::PresOnly), I32(2), WT(3, Rule::PresOnly),
                             WT(4, Rule::PresOnly)},
                            [](const CMD_GuidInfo& m) {
                                // Fields 0, 1, 3 and 4 use Rule::PresOnly, while field 2 is plain.
                                // The check covers one text from each end and the number between.
                                EXPECT_EQ(m.strInstallId, vtext(0));
                                EXPECT_EQ(m.nSourceId, v32(2));
                                EXPECT_EQ(m.strMachine, vtext(4));
                            }),
    };
    for (const ClassRow& c : classes) CheckClass(c);
}

TEST(SessionMessages, GuestLoginNeedsNoAccountFields) {
    struct Case {
        const char* name;
        Bytes packet;
        bool accepted;
    };
    // Only login type 0 needs fields 1 to 3. Type 1 passes with field 0 alone, type 2 without them
    // is refused, and for type 1 a field 1 of the wrong type is still taken.
    const Case cases[] = {
        {"guest without fields 1 to 3", Packet(0x0101, 0x0103).i32(0, 1), true},
        {"account without field 2", Packet(0x0101, 0x0103).i32(0, 0).i64(1, 0).wtext(3, u"p"), false},
        {"kind 2 without fields 1 to 3", Packet(0x0101, 0x0103).i32(0, 2), false},
        {"guest with field 1 of the wrong type", Packet(0x0101, 0x0103).i32(0, 1).i32(1, 0), true},
    };
    for (const Case& c : cases) {
        CMD_LoginReq m;
        EXPECT_EQ(Read(m, c.packet), c.accepted) << c.name;
    }
}

TEST(SessionMessages, LoginRequestDefaultsAndNonZeroFields) {
    CMD_LoginReq m;
    // These are the values a fresh CMD_LoginReq holds. The parse below shows that 17 and 19 go out
    // with these numbers.
    EXPECT_EQ(m.nClientVersion, 20130308);
    EXPECT_EQ(m.nPlatform, 1);
    EXPECT_EQ(m.nLoginType, 0);
    EXPECT_EQ(m.kind, 0x0101);
    EXPECT_EQ(m.id, 0x0103);

    // Fields 14 and 15 travel only when non-zero; everything else always.
    const Bytes unset = Written(m);
    wirepack::MsgRef<wirepack::IMsgReader> r(wirepack::NewMsgReader());
    ASSERT_TRUE(r->Parse(unset.data()));
    for (int f = 0; f <= 20; ++f) EXPECT_EQ(r->HasField(std::uint8_t(f)), f != 14 && f != 15) << f;
    EXPECT_EQ(r->GetInt32(17), 20130308);
    EXPECT_EQ(r->GetInt32(19), 1);
    EXPECT_EQ(r->GetFieldLen(2), 2u);  // an empty text still goes out

    // Setting only nSourceId makes field 15 appear while field 14 stays out, so the writer decides
    // the two fields separately.
    m.nSourceId = 1;
    const Bytes with_source = Written(m);
    wirepack::MsgRef<wirepack::IMsgReader> r2(wirepack::NewMsgReader());
    ASSERT_TRUE(r2->Parse(with_source.data()));
    EXPECT_TRUE(r2->HasField(15));
    EXPECT_FALSE(r2->HasField(14));
}

TEST(SessionMessages, AbsentFieldsTakeTheirRulesValue) {
    // Optional fields read as 0 even where the constructor put another value;
    // if-present fields keep the constructor's value.
    const auto before = std::uint32_t(std::time(nullptr));
    CMD_TokenRsp token;
    CMD_MatchListRsp tables;
    const auto after = std::uint32_t(std::time(nullptr));
    for (std::int32_t t : {token.nTime, tables.nTime}) {
        EXPECT_GE(std::uint32_t(t), before);
        EXPECT_LE(std::uint32_t(t), after);
    }
    ASSERT_TRUE(Read(token, Packet(0x0101, 0x0102).i32(0, 9)));
    EXPECT_EQ(token.nServerToken, 9);
    // Field 1 is optional and absent, so nTime drops from the construction time to 0.
    EXPECT_EQ(token.nTime, 0);

    CMD_Lonout_Rsp logout;
    // nResult starts at 1 yet reads as 0 when optional field 1 is missing.
    EXPECT_EQ(logout.nResult, 1);
    ASSERT_TRUE(Read(logout, Packet(0x0101, 0x0106).i64(0, 5)));
    EXPECT_EQ(logout.nResult, 0);

    CMD_Login_Rsp login;
    login.info.guestPassword = u"kept";
    const Bytes without_21_to_23 = Packet(0x0101, 0x0104)
                                       .i32(0, 0).i64(1, 1).i64(11, 0).i64(12, 42).wtext(13, u"a").wtext(14, u"b")
                                       .i32(15, 0).i32(16, 0).i32(17, 3).i32(18, 0).i64(19, 0).i32(20, 0)
                                       .i32(26, 0).wtext(43, u"").i32(46, 0);
    // Fields 21 to 23 are absent. guestPassword keeps the value set before the read, while field
    // 2, also absent, sets nOnlineSeconds to 0.
    ASSERT_TRUE(Read(login, without_21_to_23));
    EXPECT_EQ(login.info.guestPassword, u"kept");
    EXPECT_EQ(login.info.value7, 0);
    EXPECT_EQ(login.info.value8, 1);
    EXPECT_EQ(login.nOnlineSeconds, 0);

    CMD_Login_Rsp fresh;
    // A fresh object reads an empty guestPassword from the same bytes, so "kept" above came from
    // the earlier assignment and not from the packet.
    ASSERT_TRUE(Read(fresh, without_21_to_23));
    EXPECT_EQ(fresh.info.guestPassword, u"");
}

TEST(SessionMessages, BigEndianTextIsReadInHostOrder) {
    CMD_PlayerInfoRsp m;
    // wtext with true writes the text big-endian. Fields 13 and 43 use it and field 14 does not,
    // and all three must read in host order.
    const Bytes p = Packet(0x0101, 0x0111)
                        .i64(12, 7).wtext(13, u"账号", true).wtext(14, u"昵称")
                        .i32(15, 0).i32(16, 0).i32(17, 0).i32(18, 0).i64(19, 0).i32(20, 0)
                        .i32(26, 0).wtext(43, u"x", true).i32(46, 0);
    ASSERT_TRUE(Read(m, p));
    EXPECT_EQ(m.info.account, u"账号");
    EXPECT_EQ(m.info.nickname, u"昵称");
    EXPECT_EQ(m.info.text2, u"x");
}

TEST(SessionMessages, ARefusedReadKeepsWhatWasReadBefore) {
    CMD_ClientSoftAndHardWareInfo m;
    m.strDirectX = u"old";
    // Fields 0 to 2 are stored before the i32 in field 3 makes the read fail. strDirectX, assigned
    // before the read, still holds "old".
    ASSERT_FALSE(Read(m, Packet(0x0101, 0x051F).wtext(0, u"w").wtext(1, u"d").wtext(2, u"g").i32(3, 0)));
    EXPECT_EQ(m.strWindows, u"w");
    EXPECT_EQ(m.strOpenGL, u"g");
    EXPECT_EQ(m.strDirectX, u"old");
}

TEST(SessionMessages, ReplyMembersAreNeverTouched) {
    CMD_LoginReq req;
    // A guest request of field 0 alone is enough to read. Afterwards rsp still holds its own
    // defaults: headImage 1 and nResult 0.
    ASSERT_TRUE(Read(req, Packet(0x0101, 0x0103).i32(0, 1)));
    EXPECT_EQ(req.rsp.info.headImage, 1);
    EXPECT_EQ(req.rsp.nResult, 0);
    CMD_LoginReq changed = req;
    changed.rsp.nResult = 99;
    changed.rsp.info.account = u"x";
    // Changing the reply's result and account leaves the written bytes identical, so rsp is never
    // part of the packet.
    EXPECT_EQ(Written(changed), Written(req));
}

TEST(SessionMessages, TakingAReceivedRecordKeepsTheLocalMembers) {
    PlayerInfo own;
    own.value6 = 6;
    own.value7 = 7;
    own.value8 = 8;
    PlayerInfo received;
    received.userId = 42;
    received.account = u"acc";
    received.guestPassword = u"pw";
    received.nickname = u"nick";
    received.value1 = 1;
    received.headImage = 12;
    received.value5 = 5;
    received.text2 = u"t";
    received.flags = PlayerInfo::kRealNameFlag;
    received.birthDate = 20000101;
    received.value6 = 60;
    received.value7 = 70;
    received.value8 = 80;
    // TakeReceived takes the identity, texts, head image, flags and birth date from received. It
    // leaves value6, value7 and value8 at the local 6, 7 and 8.
    own.TakeReceived(received);
    EXPECT_EQ(own.userId, 42);
    EXPECT_EQ(own.account, u"acc");
    EXPECT_EQ(own.guestPassword, u"pw");
    EXPECT_EQ(own.nickname, u"nick");
    EXPECT_EQ(own.headImage, 12);
    EXPECT_EQ(own.value5, 5);
    EXPECT_EQ(own.text2, u"t");
    EXPECT_EQ(own.flags, 4);
    EXPECT_EQ(own.birthDate, 20000101);
    EXPECT_EQ(own.value6, 6);
    EXPECT_EQ(own.value7, 7);
    EXPECT_EQ(own.value8, 8);

    PlayerInfo copy = received;  // a plain copy takes every member
    EXPECT_EQ(copy.value6, 60);
    EXPECT_EQ(copy.value8, 80);
}
