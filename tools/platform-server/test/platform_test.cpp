/*
 * Exercises the platform server end to end through the Harness fake: login and every login result
 * code, session messages, wallet and salary, match and room lists, sign-up, scheduled pushes, the
 * match-server line with its table hand-off, scripted faults, and broken frames. Most tests build
 * a Harness from kBase with extra scenario sections appended, which add accounts, pushes, faults
 * or server settings. A test opens connections, sends requests, reads queued replies in order with
 * Next, inspects the queued message ids with Ids, and drops queued replies with Clear. Timed
 * behaviour is checked by stepping the Harness clock with Advance, so delays and pushes are
 * observed at exact millisecond boundaries.
 */
#include "fakes.h"

#include "protocol/match_messages.h"
#include "protocol/notice_messages.h"
#include "protocol/salary_messages.h"
#include "protocol/session_messages.h"

using namespace platform;
using namespace platform::testing;
using namespace protocol;

namespace {

// The shared scenario has three accounts. alice holds the wallets and a salary row, bob is locked,
// and carol is plain. Match 5001 is a timed match with a server and two tables. 5002 is a room,
// and 5003 sits in zone 2 with a condition of 9000 in currency 1, which alice's 1:5000 does not
// reach. Plan 7001 starts 600 s from now with 2 signed, 7002 has a fixed start and state 2, 7003
// has state 0, and 7004 belongs to 5003.
const std::string kBase = R"(
[account alice]
password = alice-pw
user_id = 10001
nickname = 爱丽丝
head = 3
flags = 4
birth = 19900102
value19 = 77
wallet = 1:5000, 2:100
wallet2 = 7:1
salary = 1, 2, 202401, 800, 0, 12000, 1600, 9

[account bob]
password = bob-pw
user_id = 10002
locked = yes

[account carol]
password = carol-pw
user_id = 10003

[zone 1]
name = 牛牛赛区
order = 5
rank_game = 4105

[zone 2]
name = 其他

[match 5001]
zone = 1
name = 定时赛
kind = 2
server = 127.0.0.1:0
fee_currency = 2
fee = 50
status = 4, 5, 6
seats = 6
tables = 11:0:3:0, 12:1:6:2

[match 5002]
zone = 1
name = 房间
kind = 4
fee = 10

[match 5003]
zone = 2
name = 满人赛
kind = 3
condition_currency = 1
condition = 9000

[plan 7001]
match = 5001
start = +600
signed = 2

[plan 7002]
match = 5001
start = 20300101120000
state = 2

[plan 7003]
match = 5001
state = 0

[plan 7004]
match = 5003
)";

// Builds a request on behalf of alice (user 10001). The sign-up operation and room 0 are defaults,
// and callers override plan, match, operation or room as a case needs.
CMD_SignUpReq SignUp(std::int64_t plan, std::int64_t match, std::int32_t oper = CMD_SignUpRsp::kSignUp,
                     std::int32_t room = 0) {
    CMD_SignUpReq req;
    req.nWho = 10001;
    req.nPlanId = plan;
    req.nMatchId = match;
    req.nOper = oper;
    req.nRoom = room;
    return req;
}

}  // namespace

TEST(Login, RightPasswordGivesTheUserRecordAndTheZones) {
    Harness h(kBase);
    const ConnId c = h.Connect();
    ASSERT_EQ(h.Login(c, u"alice", u"alice-pw"), 0);
    // The login reply was taken by Login(); ask for a fresh look at the record.
    ASSERT_EQ(h.Ids(c), (std::vector<std::uint16_t>{CMD_LeftZoneIdList::kId}));
    // The zone list arrives after login without being asked for. It lists zone 1 first, then zone
    // 2.
    CMD_LeftZoneIdList zones;
    ASSERT_TRUE(h.Next(c, zones));
    ASSERT_EQ(zones.zones.size(), 2u);
    EXPECT_EQ(zones.zones[0].zoneId, 1);
    EXPECT_EQ(zones.zones[0].name, u"牛牛赛区");
    EXPECT_EQ(zones.zones[0].orderKey, 5);
    EXPECT_EQ(zones.zones[0].rankGame, 4105);
    // Zone 2 sets no order in the scenario, and its order key comes out as 2, the same as its zone
    // id.
    EXPECT_EQ(zones.zones[1].orderKey, 2);
}

TEST(Login, ReplyCarriesTheAccountRecord) {
    Harness h(kBase);
    const ConnId c = h.Connect();
    h.Request(c, CMD_TokenReq{});
    CMD_TokenRsp token;
    ASSERT_TRUE(h.Next(c, token));
    // Tokens count up from 1000, and the login proof is made from the password and the token just
    // handed out. A proof built for another token or password fails with result 1.
    EXPECT_EQ(token.nServerToken, 1000);
    CMD_LoginReq req;
    req.strAccount = u"alice";
    req.strPassword = crypto::MakePasswordProof(u"alice-pw", 1000);
    h.Request(c, req);
    CMD_Login_Rsp rsp;
    ASSERT_TRUE(h.Next(c, rsp));
    EXPECT_EQ(rsp.nResult, 0);
    EXPECT_NE(rsp.nSessionToken, 0);
    EXPECT_EQ(rsp.info.userId, 10001);
    EXPECT_EQ(rsp.info.account, u"alice");
    EXPECT_EQ(rsp.info.nickname, u"爱丽丝");
    EXPECT_EQ(rsp.info.headImage, 3);
    EXPECT_EQ(rsp.info.flags, 4);
    EXPECT_EQ(rsp.info.birthDate, 19900102);
    EXPECT_EQ(rsp.info.value5, 77);  // field 19
    EXPECT_TRUE(rsp.info.guestPassword.empty());

    // The next token request hands out the next token.
    const ConnId d = h.Connect();
    h.Request(d, CMD_TokenReq{});
    ASSERT_TRUE(h.Next(d, token));
    EXPECT_EQ(token.nServerToken, 1001);
}

TEST(Login, EveryResultCodeIsReachable) {
    // Says what happens before the login under test: nothing, carol logged in on another
    // connection, alice logged in on another connection, or alice already logged in on this same
    // connection.
    enum Before { kNothing, kCarolElsewhere, kAliceElsewhere, kAliceHere };
    struct Case {
        const char* what;
        std::string extra;
        const char16_t* account;  // null: guest
        const char16_t* password;
        Before before;
        std::int32_t expected;
    };
    // Each case appends its extra sections to kBase. A fault on the login request forces result 3
    // only when its account filter matches, which is why the carol-filtered fault leaves alice's
    // login at 0. Changing the server's proof constant makes the client's proof mismatch, which
    // gives result 1.
    const Case cases[] = {
        {"right password", "", u"alice", u"alice-pw", kNothing, 0},
        {"wrong password", "", u"alice", u"nope", kNothing, 1},
        {"password of another account", "", u"alice", u"carol-pw", kNothing, 1},
        {"no such account", "", u"zed", u"x", kNothing, 2},
        {"locked account", "", u"bob", u"bob-pw", kNothing, 3},
        {"too many from one address", "[server]\nmax_per_address = 1\n", u"alice", u"alice-pw", kCarolElsewhere, 4},
        {"forced code 5", "[account dan]\npassword = d\nuser_id = 5\nlogin_result = 5\n", u"dan", u"d", kNothing, 5},
        {"server full", "[server]\nmax_players = 1\n", u"alice", u"alice-pw", kCarolElsewhere, 6},
        {"guests forbidden", "[guest]\nallowed = no\n", nullptr, nullptr, kNothing, 7},
        {"initialising", "[server]\ninitialising = yes\n", u"alice", u"alice-pw", kNothing, 8},
        {"logged in elsewhere", "", u"alice", u"alice-pw", kAliceElsewhere, 9},
        {"logged in on this connection", "", u"carol", u"carol-pw", kAliceHere, 10},
        {"client too old", "[server]\nmin_version = 20990101\n", u"alice", u"alice-pw", kNothing, 11},
        {"forced code 12", "[account dan]\npassword = d\nuser_id = 5\nlogin_result = 12\n", u"dan", u"d", kNothing,
         12},
        {"fault result", "[fault f]\non = 259\naction = result 3\n", u"alice", u"alice-pw", kNothing, 3},
        {"fault result for alice", "[fault f]\non = 259\naction = result 3\naccount = alice\n", u"alice",
         u"alice-pw", kNothing, 3},
        {"fault result for carol", "[fault f]\non = 259\naction = result 3\naccount = carol\n", u"alice",
         u"alice-pw", kNothing, 0},
        {"guest", "", nullptr, nullptr, kNothing, 0},
        {"other proof constant", "[server]\nproof_constant = 7\n", u"alice", u"alice-pw", kNothing, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h(kBase + c.extra);
        const ConnId conn = h.Connect();
        if (c.before == kCarolElsewhere) {
            // A fresh connection is used so that conn stays unused for the login being tested.
            ASSERT_EQ(h.Login(h.Connect(), u"carol", u"carol-pw"), 0);
        } else if (c.before == kAliceElsewhere) {
            ASSERT_EQ(h.Login(h.Connect(), u"alice", u"alice-pw"), 0);
        } else if (c.before == kAliceHere) {
            ASSERT_EQ(h.Login(conn, u"alice", u"alice-pw"), 0);
        }
        // A null account selects the guest login path.
        const std::int32_t result = c.account ? h.Login(conn, c.account, c.password) : h.LoginGuest(conn);
        EXPECT_EQ(result, c.expected);
    }
}

TEST(Login, GuestGetsANewIdAndItsPassword) {
    Harness h(kBase + "[guest]\npassword = 游客密码\nfirst_user_id = 900\n");
    const ConnId a = h.Connect();
    const ConnId b = h.Connect();
    CMD_LoginReq req;
    req.nLoginType = CMD_LoginReq::kGuest;
    h.Request(a, req);
    h.Request(b, req);
    CMD_Login_Rsp ra, rb;
    ASSERT_TRUE(h.Next(a, ra));
    ASSERT_TRUE(h.Next(b, rb));
    // Guest ids count up from first_user_id, 900 then 901, one per guest login. The guest nickname
    // ends with that id.
    EXPECT_EQ(ra.info.userId, 900);
    EXPECT_EQ(rb.info.userId, 901);
    EXPECT_EQ(ra.info.guestPassword, u"游客密码");
    EXPECT_EQ(ra.info.nickname, u"游客900");
}

TEST(Login, LogNeverShowsPasswordsOrProofs) {
    Harness h(kBase + "[guest]\npassword = guest-secret\n");
    const ConnId c = h.Connect();
    ASSERT_EQ(h.Login(c, u"alice", u"alice-pw"), 0);
    ASSERT_EQ(h.LoginGuest(h.Connect()), 0);
    const std::string log = h.log.All();
    const std::u16string proof = crypto::MakePasswordProof(u"alice-pw", 1000);
    // The char16_t proof is narrowed unit by unit into a std::string so it can be searched for in
    // the byte log.
    EXPECT_EQ(log.find(std::string(proof.begin(), proof.end())), std::string::npos);
    EXPECT_EQ(log.find("guest-secret"), std::string::npos);
    EXPECT_EQ(log.find("alice-pw"), std::string::npos);
    // Both password-bearing fields, fdata_3 and fdata_21, are logged masked as ***.
    EXPECT_NE(log.find("fdata_3=***"), std::string::npos);
    EXPECT_NE(log.find("fdata_21=***"), std::string::npos);
    // The rest of the message is logged as it is.
    EXPECT_NE(log.find("<- CMD_LoginReq"), std::string::npos);
    EXPECT_NE(log.find("fdata_2=alice"), std::string::npos);
}

TEST(Session, SpeedProbeHeartbeatAndLogout) {
    Harness h(kBase);
    const ConnId c = h.Connect("line2");
    CMD_SpeedReq probe;
    // A counter wider than 32 bits must come back unchanged, and the probe is answered before any
    // login.
    probe.nCounter = 0x123456789AB;
    h.Request(c, probe);
    CMD_SpeedRsp echo;
    ASSERT_TRUE(h.Next(c, echo));
    EXPECT_EQ(echo.nCounter, 0x123456789AB);

    ASSERT_EQ(h.Login(c, u"alice", u"alice-pw"), 0);
    h.Clear(c);
    h.Request(c, CMD_HeartBeat{});
    // A heartbeat is accepted without any reply.
    EXPECT_TRUE(h.Ids(c).empty());
    CMD_Logout_Req out;
    out.nUserId = 10001;
    h.Request(c, out);
    CMD_Lonout_Rsp bye;
    ASSERT_TRUE(h.Next(c, bye));
    EXPECT_EQ(bye.nUserId, 10001);
    // Logged out: the account may log in again elsewhere.
    EXPECT_EQ(h.Login(h.Connect(), u"alice", u"alice-pw"), 0);
}

TEST(Session, WebTokenWalletAndSalary) {
    Harness h(kBase);
    const ConnId c = h.Connect();
    CMD_OSSTokenReq web;
    web.nLinkKind = 3001;
    h.Request(c, web);
    CMD_OSSTokenRsp token;
    ASSERT_TRUE(h.Next(c, token));
    // With no one logged in, the web token request is refused with nRet 1.
    EXPECT_EQ(token.nRet, 1);  // not logged in

    ASSERT_EQ(h.Login(c, u"alice", u"alice-pw"), 0);
    h.Request(c, web);
    ASSERT_TRUE(h.Next(c, token));
    EXPECT_EQ(token.nRet, 0);
    EXPECT_EQ(token.nUserId, 10001);
    EXPECT_EQ(token.nLinkKind, 3001);

    CMD_FundAgentMoneyInfoReq walletReq;
    walletReq.nUserId = 10001;
    h.Request(c, walletReq);
    CMD_FundAgentMoneyInfoRsp wallet;
    ASSERT_TRUE(h.Next(c, wallet));
    EXPECT_EQ(wallet.nUserId, 10001);
    EXPECT_EQ(wallet.nResult, 0);
    // The wallet line "1:5000, 2:100" becomes two currency:amount entries, and wallet2 "7:1"
    // becomes one entry.
    ASSERT_EQ(wallet.wallet.size(), 2u);
    EXPECT_EQ(wallet.wallet[0].currency, 1);
    EXPECT_EQ(wallet.wallet[0].amount, 5000);
    ASSERT_EQ(wallet.wallet2.size(), 1u);
    EXPECT_EQ(wallet.wallet2[0].currency, 7);

    h.Request(c, CMD_SalaryInfoReq{});
    CMD_SalaryInfoRsp salary;
    ASSERT_TRUE(h.Next(c, salary));
    // Salary values map by position: the third is the week (202401), the fourth the last salary
    // (800), the fifth the claim state (0), and the last is nValue7 (9).
    EXPECT_EQ(salary.nWeek, 202401);
    EXPECT_EQ(salary.nLastSalary, 800);
    EXPECT_EQ(salary.nClaimState, 0);
    EXPECT_EQ(salary.nValue7, 9);

    // Claims: a wrong week has nothing; the right one is paid once.
    const struct {
        std::int64_t week;
        std::int32_t result;
    } claims[] = {{1, CMD_SalaryGetRsp::kNothing},
                  {202401, CMD_SalaryGetRsp::kDone},
                  {202401, CMD_SalaryGetRsp::kAlreadyClaimed}};
    for (const auto& claim : claims) {
        CMD_SalaryGetReq get;
        get.nWeek = claim.week;
        h.Request(c, get);
        CMD_SalaryGetRsp got;
        ASSERT_TRUE(h.Next(c, got));
        EXPECT_EQ(got.nResult, claim.result) << claim.week;
    }
    h.Request(c, CMD_SalaryInfoReq{});
    ASSERT_TRUE(h.Next(c, salary));
    EXPECT_EQ(salary.nClaimState, CMD_SalaryInfoRsp::kClaimed);
}

TEST(Matches, ListsTheZonesMatchesThenItsRooms) {
    Harness h(kBase);
    const ConnId c = h.Connect();
    ASSERT_EQ(h.Login(c, u"alice", u"alice-pw"), 0);
    h.Clear(c);

    CMD_AllMatchInfoReq req;
    req.nZoneId = 1;
    req.nListFlag = 1;
    h.Request(c, req);
    // For zone 1 the match list holds one add (5001) and the end marker. 5002 is a room and only
    // appears in the room list, and 5003 belongs to zone 2.
    EXPECT_EQ(h.Ids(c), (std::vector<std::uint16_t>{CMD_AllMatchInfoRsp::kId, CMD_AllMatchInfoRsp::kId}));
    CMD_AllMatchInfoRsp m, end;
    ASSERT_TRUE(h.Next(c, m));
    ASSERT_TRUE(h.Next(c, end));
    EXPECT_EQ(m.nFlag, kMatchListAdd);
    EXPECT_EQ(m.nMatchId, 5001);
    EXPECT_EQ(m.strName, u"定时赛");
    EXPECT_EQ(m.nMatchKind, 2);
    EXPECT_EQ(m.nFeeCurrency, 2);
    EXPECT_EQ(m.nFeeAmount, 50);
    EXPECT_EQ(m.nServerIp, 0x0100007F);
    const std::uint16_t port = h.platform->Listeners()[h.ListenerIndex("match 5001")].endpoint.port;
    // nServerPort carries the port in announced form, and MatchServerPort must turn it back into
    // the listener's real port.
    EXPECT_EQ(MatchServerPort(m.nServerPort), port);
    // Match 5001 owns plans 7001 to 7003. 7004 belongs to 5003 and is not listed here.
    ASSERT_EQ(m.plans.size(), 3u);
    EXPECT_EQ(m.plans[0].planId, 7001);
    EXPECT_EQ(m.plans[0].count, 2);
    // A start of "+600" means 600 s after the clock's current time, sent as a LocalStamp.
    EXPECT_EQ(m.plans[0].startTime, LocalStamp(h.clock.UnixSeconds() + 600));
    EXPECT_TRUE(m.plans[0].active);
    EXPECT_EQ(m.plans[1].startTime, 20300101120000);
    EXPECT_EQ(m.plans[1].state, 2);
    EXPECT_EQ(end.nFlag, kMatchListEnd);

    req.nListFlag = 0;
    h.Request(c, req);
    EXPECT_EQ(h.Ids(c), (std::vector<std::uint16_t>{CMD_AllFreeMatch::kId, CMD_AllFreeMatch::kId}));
    CMD_AllFreeMatch room, roomEnd;
    ASSERT_TRUE(h.Next(c, room));
    ASSERT_TRUE(h.Next(c, roomEnd));
    EXPECT_EQ(room.nMatchId, 5002);
    EXPECT_EQ(room.nFeeAmount, 10);
    EXPECT_EQ(room.nExchangePercent, 10);
    // The room list also ends with an end-flag message, so two messages are queued.
    EXPECT_EQ(room.nServerIp, 0);  // no server of its own
    EXPECT_EQ(roomEnd.nFlag, kMatchListEnd);

    req.nZoneId = 9;  // no such zone: just the end
    req.nListFlag = 1;
    h.Request(c, req);
    EXPECT_EQ(h.Ids(c), (std::vector<std::uint16_t>{CMD_AllMatchInfoRsp::kId}));
}

TEST(Matches, AnnouncedPortsSurviveTheLobbysReduction) {
    // Ports at both ends of the range and on each side of 20000 and 40000 must round-trip through
    // the announced form unchanged.
    for (const std::uint16_t port : {std::uint16_t(1), std::uint16_t(19999), std::uint16_t(20000),
                                     std::uint16_t(39999), std::uint16_t(40000), std::uint16_t(65535)})
        EXPECT_EQ(MatchServerPort(AnnouncedPort(port)), port) << port;
    EXPECT_EQ(AddressWord("127.0.0.1"), 0x0100007F);
    EXPECT_EQ(AddressWord("127.0.0.2"), 0x0200007F);
    EXPECT_EQ(AddressWord("127.1.2.200"), std::int32_t(0xC802017Fu));
}

TEST(SignUp, ResultsFollowThePlanTheWalletAndTheState) {
    struct Case {
        const char* what;
        std::string extra;
        CMD_SignUpReq req;
        bool loggedIn;
        std::int32_t expected;
    };
    // cheap offers 100 of currency 2, exactly alice's 2:100, and succeeds. dear offers 101, one
    // more than she holds, and fails with 1.
    CMD_SignUpReq cheap = SignUp(7001, 5001);
    cheap.nFeeType = 2;
    cheap.nFeeCount = 100;
    CMD_SignUpReq dear = cheap;
    dear.nFeeCount = 101;
    // The result codes here are 0 for success, 1 for too little money, 2 for a closed plan, 4 for
    // a plan or match that doesn't fit the request, and 6 for a plan not yet open. The fault case
    // forces 6 on the sign-up request.
    const Case cases[] = {
        {"open plan", "", SignUp(7001, 5001), true, 0},
        {"fee the wallet holds", "", cheap, true, 0},
        {"fee above the wallet", "", dear, true, 1},
        {"condition above the wallet", "", SignUp(7004, 5003), true, 1},
        {"closed plan", "", SignUp(7002, 5001), true, 2},
        {"plan not open yet", "", SignUp(7003, 5001), true, 6},
        {"plan of another match", "", SignUp(7004, 5001), true, 4},
        {"no such plan", "", SignUp(9999, 5001), true, 4},
        {"room", "", SignUp(5002, 5002, CMD_SignUpRsp::kSignUp, 1), true, 0},
        {"room flag on a match", "", SignUp(7001, 5001, CMD_SignUpRsp::kSignUp, 1), true, 4},
        {"withdraw unsigned", "", SignUp(7001, 5001, CMD_SignUpRsp::kWithdraw), true, 4},
        {"not logged in", "", SignUp(7001, 5001), false, 4},
        {"fault result", "[fault f]\non = 1281\naction = result 6\n", SignUp(7001, 5001), true, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h(kBase + c.extra);
        const ConnId conn = h.Connect();
        if (c.loggedIn) {
            ASSERT_EQ(h.Login(conn, u"alice", u"alice-pw"), 0);
        }
        h.Request(conn, c.req);
        CMD_SignUpRsp rsp;
        ASSERT_TRUE(h.Next(conn, rsp));
        EXPECT_EQ(rsp.nResult, c.expected);
        // The reply echoes plan, match and operation even when the sign-up fails, and it returns
        // the request's room flag as nMatchType.
        EXPECT_EQ(rsp.nPlanId, c.req.nPlanId);
        EXPECT_EQ(rsp.nMatchId, c.req.nMatchId);
        EXPECT_EQ(rsp.nOper, c.req.nOper);
        EXPECT_EQ(rsp.nMatchType, c.req.nRoom);
    }
}

TEST(SignUp, StateCountsAndOwnSignups) {
    // dave starts with a return plan of 7001 and a sign-up to 7004 already recorded by the
    // scenario.
    Harness h(kBase + "[account dave]\npassword = d\nuser_id = 20\nreturn_plan = 7001\nsignups = 7004\n");
    const ConnId alice = h.Connect();
    const ConnId carol = h.Connect();
    ASSERT_EQ(h.Login(alice, u"alice", u"alice-pw"), 0);
    ASSERT_EQ(h.Login(carol, u"carol", u"carol-pw"), 0);
    h.Clear(alice);
    h.Clear(carol);

    h.Request(alice, SignUp(7001, 5001));
    CMD_SignUpRsp rsp;
    ASSERT_TRUE(h.Next(alice, rsp));
    EXPECT_EQ(rsp.nResult, 0);
    EXPECT_EQ(rsp.nWho, 10001);
    // Every logged-in player hears of the new count.
    for (const ConnId c : {alice, carol}) {
        CMD_PlanCountChanged count;
        ASSERT_TRUE(h.Next(c, count));
        EXPECT_EQ(count.nMatchId, 5001);
        ASSERT_FALSE(count.plans.empty());
        // Plan 7001 starts with signed = 2, and alice's sign-up raises it to 3.
        EXPECT_EQ(count.plans[0].count, 3);
        // Count pushes are stamped with the clock's current Unix seconds.
        EXPECT_EQ(count.nServerTime, h.clock.UnixSeconds());
    }
    h.Request(alice, SignUp(7001, 5001));
    ASSERT_TRUE(h.Next(alice, rsp));
    EXPECT_EQ(rsp.nResult, 3);  // already signed up

    CMD_SignUpUserNumReq num;
    num.nPlanId = 7001;
    num.nMatchId = 5001;
    h.Request(carol, num);
    CMD_SignUpUserNumRsp n;
    ASSERT_TRUE(h.Next(carol, n));
    // The reply names the player who asked (carol, 10003), not a player who signed up.
    EXPECT_EQ(n.nUserId, 10003);
    EXPECT_EQ(n.nCount4, 3);

    h.Request(alice, CMD_MyMatchReq{});
    CMD_MyMatchRsp mine, mineEnd;
    ASSERT_TRUE(h.Next(alice, mine));
    ASSERT_TRUE(h.Next(alice, mineEnd));
    EXPECT_EQ(mine.nUserId, 10001);
    EXPECT_EQ(mine.nFlag, kMatchListAdd);
    EXPECT_EQ(mine.nPlanId, 7001);
    EXPECT_TRUE(mineEnd.EndsList());

    h.Request(alice, SignUp(7001, 5001, CMD_SignUpRsp::kWithdraw));
    ASSERT_TRUE(h.Next(alice, rsp));
    EXPECT_EQ(rsp.nResult, 0);
    h.Request(alice, num);
    ASSERT_TRUE(h.Next(alice, n));
    // The withdrawal undoes alice's sign-up, so the count falls back to the scenario's 2.
    EXPECT_EQ(n.nCount4, 2);

    // A player still in a running match may not sign up again: result 5.
    const ConnId dave = h.Connect();
    ASSERT_EQ(h.Login(dave, u"dave", u"d"), 0);
    h.Request(dave, CMD_MyMatchReq{});
    ASSERT_TRUE(h.Next(dave, mine));
    EXPECT_EQ(mine.nPlanId, 7004);  // the scenario's own sign-up
    CMD_SignUpReq req = SignUp(7001, 5001);
    req.nWho = 20;
    h.Request(dave, req);
    ASSERT_TRUE(h.Next(dave, rsp));
    EXPECT_EQ(rsp.nResult, 5);
}

TEST(Pushes, MatchStartFollowsTheSignUp) {
    // The push fires 1500 ms after a sign-up to plan 7001 and for no other plan.
    Harness h(kBase + "[push go]\nkind = match-start\nfrom = signup\nplan = 7001\nafter = 1500\n");
    const ConnId c = h.Connect();
    ASSERT_EQ(h.Login(c, u"alice", u"alice-pw"), 0);
    h.Request(c, SignUp(7001, 5001));
    h.Clear(c);
    // At 1499 ms nothing has arrived, and one more millisecond delivers it, so the push is due at
    // exactly 1500.
    h.Advance(1499);
    EXPECT_TRUE(h.Ids(c).empty());
    h.Advance(1);
    CMD_PlayerHaveMatchStart start;
    ASSERT_TRUE(h.Next(c, start));
    EXPECT_EQ(start.nUserId, 10001);
    EXPECT_EQ(start.nPlanId, 7001);
    EXPECT_EQ(start.nMatchId, 5001);
    // The game id comes from zone 1's rank_game, 4105.
    EXPECT_EQ(start.nGameId, 4105);
    EXPECT_EQ(start.nOpType, CMD_PlayerHaveMatchStart::kLaunch);
    EXPECT_EQ(start.nServerIp, 0x0100007F);
    EXPECT_EQ(start.nServerPort, h.platform->Listeners()[h.ListenerIndex("match 5001")].endpoint.port);

    // A sign-up to another plan starts nothing; neither does a closed session.
    h.Request(c, SignUp(7004, 5003));
    h.Clear(c);
    h.Advance(5000);
    EXPECT_TRUE(h.Ids(c).empty());
}

TEST(Pushes, BroadcastsTextsAndTasksByTheirClock) {
    Harness h(kBase + R"(
[push news]
kind = broadcast
text = 系统公告
after = 1000
every = 1000
[push hello]
kind = text
from = login
account = alice
text = 你好
after = 200
[push task]
kind = task-finished
from = login
values = 1, 2, 3, 4, 5
[push info]
kind = player-info
from = login
after = 300
)");
    const ConnId alice = h.Connect();
    const ConnId carol = h.Connect();
    ASSERT_EQ(h.Login(alice, u"alice", u"alice-pw"), 0);
    ASSERT_EQ(h.Login(carol, u"carol", u"carol-pw"), 0);
    h.Clear(alice);
    h.Clear(carol);
    // Advancing by 0 runs only the pushes due right now, which is the undelayed task push for both
    // logins.
    h.Advance(0);
    CMD_TaskFinshRsp task;
    ASSERT_TRUE(h.Next(alice, task));
    EXPECT_EQ(task.nUserId, 10001);
    EXPECT_EQ(task.nFinal, 5);
    ASSERT_TRUE(h.Next(carol, task));

    h.Advance(200);
    CMD_TextMessage text;
    ASSERT_TRUE(h.Next(alice, text));
    EXPECT_EQ(text.strText, u"你好");
    EXPECT_FALSE(h.Next(carol, text));  // for alice only

    // Now 300 ms have passed since login, so carol receives her own record (10003).
    h.Advance(100);
    CMD_PlayerInfoRsp info;
    ASSERT_TRUE(h.Next(carol, info));
    EXPECT_EQ(info.info.userId, 10003);

    h.Advance(700);  // one second after the start
    for (const ConnId c : {alice, carol}) {
        CMD_SysBroadcast b;
        ASSERT_TRUE(h.Next(c, b));
        EXPECT_EQ(b.strText, u"系统公告");
    }
    h.Advance(1000);
    CMD_SysBroadcast again;
    // The every = 1000 setting repeats the broadcast one second later.
    EXPECT_TRUE(h.Next(alice, again));
}

TEST(MatchServer, StatusAndReturnRight) {
    Harness h(kBase + "[account dave]\npassword = d\nuser_id = 20\nreturn_plan = 7001\n");
    const ConnId c = h.Connect("match 5001");
    h.Request(c, CMD_MatchStatusQuery{});
    CMD_MatchListRsp tables;
    ASSERT_TRUE(h.Next(c, tables));
    // Both nValue2 and nSeats come out as the scenario's seats = 6.
    EXPECT_EQ(tables.nValue2, 6);
    EXPECT_EQ(tables.nSeats, 6);
    ASSERT_EQ(tables.tables.size(), 2u);
    EXPECT_EQ(tables.tables[1].tableId, 12);
    // The table entry "12:1:6:2" gives table id 12 and a value3 of 6 from its third part.
    EXPECT_EQ(tables.tables[1].value3, 6);

    const struct {
        std::int64_t user;
        bool right;
        std::int64_t field1;
    } asks[] = {{20, true, 7001}, {10001, false, 77}, {999, false, 77}};
    for (const auto& a : asks) {
        CMDMS_HasRight ask;
        ask.nUserId = a.user;
        ask.nMatchId = 77;
        h.Request(c, ask);
        CMDMS_HasRight answer;
        ASSERT_TRUE(h.Next(c, answer));
        EXPECT_EQ(answer.nUserId, a.user);
        EXPECT_EQ(answer.bRight, a.right) << a.user;
        EXPECT_EQ(answer.nMatchId, a.field1) << a.user;
    }
    // Lobby requests are not served here, nor match requests on a lobby line.
    h.Request(c, CMD_TokenReq{});
    EXPECT_TRUE(h.Ids(c).empty());
    const ConnId lobby = h.Connect();
    h.Request(lobby, CMD_MatchStatusQuery{});
    EXPECT_TRUE(h.Ids(lobby).empty());
    // Connect() with no listener name lands on line1, and the log names the line that refused the
    // query.
    EXPECT_NE(h.log.All().find("not served on line1"), std::string::npos);
}

// A table behind a match's own listener takes the table frame's
// connections (their first frame is one the match server does not serve)
// whole, heartbeats included; the lobby's connections stay with the server.
TEST(MatchServer, TableTakesTheFramesConnections) {
    // Records each connect, frame and disconnect as text in arrival order, so the test can compare
    // the whole sequence at once.
    struct RecordingTable final : TableService {
        void OnConnect(ConnId conn) override { events.push_back("connect " + std::to_string(conn)); }
        void OnFrame(ConnId conn, const void* frame, std::size_t length) override {
            events.push_back(std::to_string(conn) + " " + MessageName(FrameId(Frame(
                static_cast<const std::uint8_t*>(frame), static_cast<const std::uint8_t*>(frame) + length))));
        }
        void OnDisconnect(ConnId conn) override { events.push_back("disconnect " + std::to_string(conn)); }
        std::vector<std::string> events;
    } table;
    Harness h(kBase);
    // No listener exists for match 424242, so attaching a table there fails.
    EXPECT_FALSE(h.platform->SetTableService(424242, &table));  // no such match listener
    ASSERT_TRUE(h.platform->SetTableService(5001, &table));
    // Both connections use the same listener, and each one's first frame decides its owner. lobby
    // opens with a status query, which the match server serves. frame opens with a token request,
    // which it does not serve, so the table takes frame.
    const ConnId lobby = h.Connect("match 5001"), frame = h.Connect("match 5001");
    h.Request(lobby, CMD_MatchStatusQuery{});
    h.Request(lobby, CMD_HeartBeat{});
    h.Request(frame, CMD_TokenReq{});
    h.Request(frame, CMD_HeartBeat{});
    h.Request(frame, CMD_MatchStatusQuery{});
    h.platform->OnDisconnect(lobby);
    h.platform->OnDisconnect(frame);
    const std::string f = std::to_string(frame);
    // The table receives every later frame on frame, the heartbeat and status query included, and
    // nothing from lobby.
    EXPECT_EQ(table.events, (std::vector<std::string>{"connect " + f, f + " CMD_TokenReq", f + " CMD_HeartBeat",
                                                      f + " CMD_MatchStatusQuery", "disconnect " + f}));
    EXPECT_TRUE(h.Ids(frame).empty());  // the table answers, not the server
    EXPECT_FALSE(h.Ids(lobby).empty());
    // Without its table the listener is the match server's alone again.
    ASSERT_TRUE(h.platform->SetTableService(5001, nullptr));
    const ConnId later = h.Connect("match 5001");
    h.Request(later, CMD_TokenReq{});
    // After detaching, the new connection's frames never reach the table, so the event count stays
    // at 5.
    EXPECT_EQ(table.events.size(), 5u);
}

TEST(Faults, EachIsObservedOnItsRequest) {
    // The times = 1 setting limits slow and bent to their first hit. cut drops only alice's
    // connection, and rooms alters the 1288 reply to the 1287 request.
    Harness h(kBase + R"(
[fault slow]
on = 265
action = delay 500
times = 1
[fault mute]
on = 2068
action = silent
[fault cut]
on = 1301
action = drop
account = alice
[fault bent]
on = 257
action = wrong-type 0
times = 1
[fault rooms]
on = 1287
action = wrong-type 17
reply = 1288
times = 1
)");
    const ConnId c = h.Connect();
    // The first probe answers after 500 ms; the second at once.
    CMD_SpeedReq probe;
    h.Request(c, probe);
    EXPECT_TRUE(h.Ids(c).empty());
    h.Advance(499);
    EXPECT_TRUE(h.Ids(c).empty());
    h.Advance(1);
    EXPECT_EQ(h.Ids(c), (std::vector<std::uint16_t>{CMD_SpeedRsp::kId}));
    h.Clear(c);
    h.Request(c, probe);
    EXPECT_EQ(h.Ids(c), (std::vector<std::uint16_t>{CMD_SpeedRsp::kId}));
    h.Clear(c);

    // The token reply's field 0 goes out as a 64-bit number: the reader refuses it.
    h.Request(c, CMD_TokenReq{});
    CMD_TokenRsp token;
    ASSERT_EQ(h.Ids(c), (std::vector<std::uint16_t>{CMD_TokenRsp::kId}));
    EXPECT_FALSE(h.Next(c, token));
    ASSERT_EQ(h.Login(c, u"alice", u"alice-pw"), 0);  // only once
    h.Clear(c);

    h.Request(c, CMD_SalaryInfoReq{});
    // The mute fault swallows the salary info request, so no reply is queued.
    EXPECT_TRUE(h.Ids(c).empty());

    CMD_AllMatchInfoReq list;
    list.nZoneId = 1;
    list.nListFlag = 1;
    h.Request(c, list);
    CMD_AllMatchInfoRsp add, end;
    EXPECT_FALSE(h.Next(c, add));  // the name is no text
    EXPECT_TRUE(h.Next(c, end));   // the end carries no field 17: untouched
    EXPECT_EQ(end.nFlag, kMatchListEnd);

    // Carol's count request is answered; alice's drops her connection.
    const ConnId carol = h.Connect();
    ASSERT_EQ(h.Login(carol, u"carol", u"carol-pw"), 0);
    h.Clear(carol);
    h.Request(carol, CMD_SignUpUserNumReq{});
    EXPECT_EQ(h.Ids(carol), (std::vector<std::uint16_t>{CMD_SignUpUserNumRsp::kId}));
    EXPECT_TRUE(h.link.closed.empty());
    h.Request(c, CMD_SignUpUserNumReq{});
    EXPECT_TRUE(h.Ids(c).empty());
    // Only alice's connection is closed, and carol's identical request was answered normally.
    EXPECT_EQ(h.link.closed, (std::set<ConnId>{c}));
    EXPECT_NE(h.log.All().find("fault cut: drop"), std::string::npos);
}

TEST(Faults, DelayedReplyToAClosedConnectionIsDropped) {
    Harness h(kBase + "[fault slow]\non = 265\naction = delay 100\n");
    const ConnId c = h.Connect();
    h.Request(c, CMD_SpeedReq{});
    // The connection closes before the 100 ms delay ends, so the reply that falls due has nowhere
    // to go.
    h.platform->OnDisconnect(c);
    h.Advance(200);
    EXPECT_TRUE(h.link.sent[c].empty());
}

TEST(Faults, RequestFaultOfOneListener) {
    // The fault is limited to line1, so the same request on line2 is still answered.
    Harness h(kBase + "[fault quiet]\non = 265\naction = silent\nlistener = line1\n");
    const ConnId one = h.Connect("line1");
    const ConnId two = h.Connect("line2");
    h.Request(one, CMD_SpeedReq{});
    h.Request(two, CMD_SpeedReq{});
    EXPECT_TRUE(h.Ids(one).empty());
    EXPECT_EQ(h.Ids(two), (std::vector<std::uint16_t>{CMD_SpeedRsp::kId}));
}

TEST(Faults, OnAccept) {
    Harness h(kBase + R"(
[fault door]
on = accept
listener = line2
action = drop
times = 2
[fault wall]
on = accept
listener = match 5001
action = refuse
)");
    // A refuse fault on accept marks its listener refused at startup, while a drop fault leaves
    // the listener open.
    EXPECT_FALSE(h.platform->Listeners()[h.ListenerIndex("line2")].refused);
    EXPECT_TRUE(h.platform->Listeners()[h.ListenerIndex("match 5001")].refused);
    EXPECT_NE(h.Connect("line1"), 0u);
    // The first two line2 connections are dropped (times = 2), so Connect returns 0. The third
    // succeeds.
    EXPECT_EQ(h.Connect("line2"), 0u);
    EXPECT_EQ(h.Connect("line2"), 0u);
    EXPECT_NE(h.Connect("line2"), 0u);
}

TEST(Faults, ScenarioProblemsTheServerSees) {
    const struct {
        const char* text;
        const char* problem;
    } cases[] = {
        {"[fault f]\non = 262\naction = drop\n", "not a request this server answers"},
        {"[fault f]\non = 265\naction = result 1\n", "carries no result code"},
        {"[fault f]\non = accept\nlistener = line1\naction = refuse\n", nullptr},
    };
    for (const auto& c : cases) {
        auto loaded = scenario::LoadScenario(c.text);
        ASSERT_TRUE(loaded.ok()) << c.text;
        // The Platform is built directly with a held clock and recording fakes, so its Problems()
        // can be read without a Harness.
        testkit::SteppedClock clock{testkit::SteppedClock::Held{}};
        RecordingLink link;
        CaptureLog log;
        Platform p(std::move(loaded.scenario), clock, link, log);
        if (!c.problem) {
            EXPECT_TRUE(p.Problems().empty()) << c.text;
            continue;
        }
        ASSERT_EQ(p.Problems().size(), 1u) << c.text;
        EXPECT_NE(p.Problems()[0].message.find(c.problem), std::string::npos) << p.Problems()[0].message;
    }
}

TEST(Frames, BrokenFramesAreRefusedWithALogLine) {
    Harness h(kBase);
    const ConnId c = h.Connect();
    // Eight bytes fall short of a frame and are refused and logged with their length.
    const std::uint8_t shortFrame[8] = {0, 0, 0, 4};
    h.platform->OnFrame(c, shortFrame, sizeof shortFrame);
    Frame bad = Encode(CMD_TokenReq{});
    // Overwriting this field-type byte with 99 makes the encoded token request unreadable.
    bad[16 + 1] = 99;  // field type
    h.platform->OnFrame(c, bad.data(), bad.size());
    CMD_TokenReq wrongField;
    Frame mistyped = Encode(wrongField, 0);
    h.platform->OnFrame(c, mistyped.data(), mistyped.size());
    // None of the three frames gets a reply; each is refused with a log line instead.
    EXPECT_TRUE(h.Ids(c).empty());
    const std::string log = h.log.All();
    EXPECT_NE(log.find("refused a frame of 8 bytes"), std::string::npos);
    EXPECT_NE(log.find("refused CMD_TokenReq"), std::string::npos);
}
