// The lobby classes against packets worked out by hand (vectors.h).
#include "vectors.h"
#include "wire.h"

#include "protocol/lobby_messages.h"

#include <gtest/gtest.h>

using namespace protocol;
using namespace wiretest;

// Each case writes the message and compares its hex with the hand-worked vector, so a mismatch
// shows the differing bytes.
TEST(LobbyVectors, WrittenAsWorkedOut) {
    CMD_SignUpReq signup;
    signup.nWho = 0x1234;
    // The plan id does not fit in 32 bits; the vector matches only if all of it is written.
    signup.nPlanId = 0x100000002;
    signup.nOper = 1;
    signup.nMatchId = 1001;
    signup.nFeeType = 3;
    signup.nFeeCount = 50;

    CMD_LeftZoneIdList zones;
    // One zone record with a non-ASCII wide name, so the vector also fixes how wide text is
    // encoded.
    zones.zones = {{3, u"牛", 5, 6, 4105}};

    CMD_SysBroadcast broadcast;
    broadcast.strText = u"hi";
    broadcast.nValue1 = 7;

    CMDMS_HasRight right;
    right.nUserId = 1;
    right.nMatchId = 2;
    right.bRight = true;

    CMD_FundAgentMoneyInfoRsp wallet;
    wallet.nUserId = 0x10;
    wallet.wallet = {{3, 100}};

    CMD_Login_Rsp login;
    login.nSessionToken = 0x0102030405060708;
    login.nOnlineSeconds = 60;
    login.info.userId = 42;
    login.info.account = u"a";
    login.info.nickname = u"b";
    login.info.birthDate = 20000101;
    // The real-name flag is the only flag set. headImage is left as a new PlayerInfo has it, and
    // the vector's value for it reads back as 1 below.
    login.info.flags = PlayerInfo::kRealNameFlag;

    const struct {
        const char* name;
        const CMD_base& msg;
        const char* hex;
    } cases[] = {
        {"CMD_HeartBeat", CMD_HeartBeat{}, vectors::kHeartBeat},
        {"CMD_TokenReq", CMD_TokenReq{}, vectors::kTokenReq},
        {"CMD_SignUpReq", signup, vectors::kSignUpReq},
        {"CMD_LeftZoneIdList", zones, vectors::kLeftZoneIdList},
        {"CMD_SysBroadcast", broadcast, vectors::kSysBroadcast},
        {"CMDMS_HasRight", right, vectors::kHasRight},
        {"CMD_FundAgentMoneyInfoRsp", wallet, vectors::kFundAgentMoneyInfoRsp},
        {"CMD_Login_Rsp", login, vectors::kLoginRsp},
    };
    for (const auto& c : cases) EXPECT_EQ(ToHex(Written(c.msg)), ToHex(hex(c.hex))) << c.name;
}

// The same vectors, read back into the classes, give the values written above.
TEST(LobbyVectors, ReadAsWorkedOut) {
    CMD_HeartBeat beat;
    EXPECT_TRUE(Read(beat, hex(vectors::kHeartBeat)));

    CMD_SignUpReq signup;
    ASSERT_TRUE(Read(signup, hex(vectors::kSignUpReq)));
    EXPECT_EQ(signup.nWho, 0x1234);
    EXPECT_EQ(signup.nPlanId, 0x100000002);
    EXPECT_EQ(signup.nOper, 1);
    EXPECT_EQ(signup.nMatchId, 1001);
    EXPECT_EQ(signup.nFeeCount, 50);

    CMD_LeftZoneIdList zones;
    ASSERT_TRUE(Read(zones, hex(vectors::kLeftZoneIdList)));
    ASSERT_EQ(zones.zones.size(), 1u);
    EXPECT_EQ(zones.zones[0].name, u"牛");
    EXPECT_EQ(zones.zones[0].rankGame, 4105);

    CMD_FundAgentMoneyInfoRsp wallet;
    ASSERT_TRUE(Read(wallet, hex(vectors::kFundAgentMoneyInfoRsp)));
    ASSERT_EQ(wallet.wallet.size(), 1u);
    EXPECT_EQ(wallet.wallet[0].currency, 3);
    EXPECT_EQ(wallet.wallet[0].amount, 100);
    // The vector holds only the first wallet list, so the second reads back empty.
    EXPECT_TRUE(wallet.wallet2.empty());

    CMD_Login_Rsp login;
    ASSERT_TRUE(Read(login, hex(vectors::kLoginRsp)));
    EXPECT_EQ(login.nSessionToken, 0x0102030405060708);
    EXPECT_EQ(login.nOnlineSeconds, 60);
    EXPECT_EQ(login.info.userId, 42);
    EXPECT_EQ(login.info.account, u"a");
    EXPECT_EQ(login.info.nickname, u"b");
    EXPECT_EQ(login.info.headImage, 1);
    EXPECT_EQ(login.info.birthDate, 20000101);
    EXPECT_TRUE(login.info.flags & PlayerInfo::kRealNameFlag);

    // Another class does not take a vector of another id.
    CMD_TokenRsp token;
    EXPECT_FALSE(Read(token, hex(vectors::kTokenReq)));
}
