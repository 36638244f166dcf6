/*
 * Checks the wire layer's frame helpers. Encode takes a field index that changes that field's
 * type, or adds the field when it is absent. TextForm renders frames for the logs with the login
 * proof masked. The length check, message names and ids are tried on bad input. Frames are read
 * back through a wirepack reader, the way the clients read them.
 */
#include "platform/wire.h"

#include "protocol/match_messages.h"
#include "protocol/session_messages.h"

#include <gtest/gtest.h>

using namespace platform;
using namespace protocol;

namespace {

// The type and presence of one field of a frame.
std::uint8_t TypeOf(const Frame& f, std::uint8_t field) {
    wirepack::MsgRef<wirepack::IMsgReader> r(wirepack::NewMsgReader());
    // 0 both for a frame that does not parse and for an absent field, which the last case relies
    // on.
    if (!r->Parse(f.data()) || !r->HasField(field)) return 0;
    return r->GetFieldType(field);
}

}  // namespace

TEST(Wire, RetypedFieldsTakeAnotherType) {
    CMD_LeftZoneIdList zones;
    zones.zones.push_back({1, u"区", 1, 4, 0});
    CMD_Login_Rsp login;
    CMD_TokenReq token;
    CMD_SpeedReq speed;
    struct Case {
        const CMD_base* msg;
        std::uint8_t field;
        std::uint8_t before, after;
    };
    // Each case gives the field's type in a plain frame, then in a bent one: int32 and int64 swap,
    // text and binary become int32, and an absent field appears as int32.
    const Case cases[] = {
        {&token, 0, wirepack::FT_INT32, wirepack::FT_INT64},
        {&speed, 0, wirepack::FT_INT64, wirepack::FT_INT32},
        {&login, 13, wirepack::FT_UTF16LE, wirepack::FT_INT32},
        {&zones, 1, wirepack::FT_BINARY, wirepack::FT_INT32},
        {&token, 9, 0, wirepack::FT_INT32},  // absent: added
    };
    for (const auto& c : cases) {
        const Frame plain = Encode(*c.msg);
        const Frame bent = Encode(*c.msg, c.field);
        EXPECT_EQ(TypeOf(plain, c.field), c.before) << int(c.field);
        EXPECT_EQ(TypeOf(bent, c.field), c.after) << int(c.field);
        // Bending a field never changes the frame's message id.
        EXPECT_EQ(FrameId(bent), c.msg->id);
    }
    // The other fields are kept as they were.
    CMD_Login_Rsp back;
    login.info.nickname = u"昵称";
    const Frame bent = Encode(login, 0);
    wirepack::MsgRef<wirepack::IMsgReader> r(wirepack::NewMsgReader());
    ASSERT_TRUE(r->Parse(bent.data()));
    // With field 0 retyped, the login reply no longer reads as a whole, yet field 14, the
    // nickname, still reads as text.
    EXPECT_FALSE(back.FromReader(r.get()));
    EXPECT_EQ(std::u16string(r->GetWText(14)), u"昵称");
    // -1 names no field, so the frame equals a plain encoding.
    EXPECT_EQ(Encode(login, -1), Encode(login));
}

TEST(Wire, TextFormMasksOnlyTheSecrets) {
    CMD_LoginReq req;
    req.strAccount = u"alice";
    req.strPassword = u"0123456789abcdef";
    const Frame f = Encode(req);
    const std::string text = TextForm(f.data(), f.size());
    EXPECT_NE(text.find("id=259"), std::string::npos);
    EXPECT_NE(text.find("fdata_2=alice"), std::string::npos);
    EXPECT_NE(text.find("fdata_3=***"), std::string::npos);
    EXPECT_EQ(text.find("0123456789abcdef"), std::string::npos);

    // Field 3 of another message is no secret.
    CMD_AllMatchInfoRsp m;
    m.nServerIp = 12345;
    const Frame g = Encode(m);
    EXPECT_NE(TextForm(g.data(), g.size()).find("fdata_3=12345"), std::string::npos);
}

TEST(Wire, FrameChecksAndNames) {
    const Frame f = Encode(CMD_HeartBeat{});
    EXPECT_TRUE(FrameLengthOk(f.data(), f.size()));
    // One byte short fails the length check, and a null buffer fails whatever length is claimed.
    EXPECT_FALSE(FrameLengthOk(f.data(), f.size() - 1));
    EXPECT_FALSE(FrameLengthOk(nullptr, 16));
    // TextForm gives nothing for a frame that fails the length check.
    EXPECT_TRUE(TextForm(f.data(), f.size() - 1).empty());
    EXPECT_EQ(MessageName(CMD_LoginReq::kId), "CMD_LoginReq");
    EXPECT_EQ(MessageName(65000), "id 65000");
    // A frame too short to hold an id reads as id 0.
    EXPECT_EQ(FrameId(Frame(3)), 0);
}
