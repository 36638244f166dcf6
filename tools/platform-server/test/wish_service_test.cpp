// The wish service as plain state: logins against the lobby's tokens, the
// goal and task services and their refusals.
#include "crypto/login_cipher.h"
#include "platform/wish_service.h"

#include <gtest/gtest.h>

using namespace platform;
using namespace protocol;

namespace {

struct NoLog final : LogSink {
    // Discards every line; the service needs a sink, but the tests check only replies.
    void Line(const std::string&) override {}
};

// Account test follows goal 101 and holds the wallet entries the exchange costs are set against.
// Goals 103 to 105 have no fragments or price. Task 203 belongs to both 104 and 105. The wishuser
// entry of quiet makes its requests go unanswered.
const char kScenario[] = R"(
[account test]
password = test123
user_id = 10001
wallet = 3:25
wallet2 = 101:10
[wish]
refresh_limit = 2
[goal 101]
name = 熊
fragments = 10
price = 30
[goal 102]
name = 杯
fragments = 5
price = 20
[goal 103]
name = 星
[goal 104]
name = 卡
[wishtask 201]
name = 任务
goal = 101
[wishtask 202]
name = 任务二
goal = 102
[goal 105]
name = 球
[wishtask 203]
name = 任务三
goal = 104, 105
[wishuser test]
follow = 101
[account quiet]
password = test123
user_id = 10002
[wishuser quiet]
silent = 11
)";

class WishServiceTest : public testing::Test {
protected:
    // Every test starts with connection 1 open for account test and the lobby login of user 10001
    // recorded with the tokens 0x10000 and 1000, which the wish logins then prove.
    WishServiceTest() : sc(scenario::LoadScenario(kScenario).scenario) {
        std::vector<scenario::Diagnostic> problems;
        auto settings = ReadWishSettings(sc, problems);
        EXPECT_TRUE(problems.empty());
        service = std::make_unique<WishService>(*settings, sc, crypto::CipherSettings{}.proof_constant, log);
        service->OnConnect(1, "test");
        service->OnLobbyLogin(10001, u"test123", 0x10000, 1000);
    }

    template <class Reply>
    Reply Ask(const CMD_base& request, bool* closed = nullptr) {
        // Feeds the request on connection 1 and returns the first answer that reads as Reply. When
        // none does, the test fails and a default-built Reply comes back.
        const Frame f = Encode(request);
        const auto out = service->OnFrame(1, f.data(), f.size());
        if (closed) *closed = out.close;
        Reply reply;
        for (const Frame& answer : out.frames) {
            wirepack::MsgRef<wirepack::IMsgReader> r(wirepack::NewMsgReader());
            if (r->Parse(answer.data()) && reply.FromReader(r.get())) return reply;
        }
        ADD_FAILURE() << "no " << MessageName(Reply::kId);
        return reply;
    }

    CMD_Login_Rsp Login(std::int64_t token, std::u16string password = u"test123") {
        CMD_LoginReq req;
        req.nUserId = 10001;
        req.strAccount = u"test";
        req.nToken64 = token;
        // The 32-bit field gets the token cut down, and the proof is made from that same cut
        // token. The reply's session token is kept for Stamped even when the login failed.
        req.nToken = std::int32_t(token);
        req.strPassword = crypto::MakePasswordProof(password, std::uint32_t(token));
        auto rsp = Ask<CMD_Login_Rsp>(req);
        session = rsp.nServiceToken;
        return rsp;
    }

    template <class Msg>
    Msg Stamped() {
        // Fills the session token and user id that requests after the login carry.
        Msg m;
        m.nToken = session;
        m.nUserId = 10001;
        return m;
    }

    scenario::Scenario sc;
    NoLog log;
    std::unique_ptr<WishService> service;
    std::int64_t session = 0;
};

TEST_F(WishServiceTest, LoginProvesATokenTheLobbyIssued) {
    EXPECT_EQ(Login(424242).nResult, 2);          // never issued
    EXPECT_EQ(Login(0x10000, u"wrong").nResult, 1); // wrong proof
    EXPECT_EQ(Login(1000).nResult, 0);            // the token of the lobby login's proof
    EXPECT_EQ(Login(0x10000).nResult, 0);         // its session token
    EXPECT_NE(session, 0);
}

TEST_F(WishServiceTest, RequestsBeforeTheLoginAreRefused) {
    // Stamped while session is still 0, before any login.
    const Frame f = Encode(Stamped<CMD_RreshCountReq>());
    const auto out = service->OnFrame(1, f.data(), f.size());
    EXPECT_TRUE(out.frames.empty());
    // A request before the login gets no answer, and the connection is closed.
    EXPECT_TRUE(out.close);
}

TEST_F(WishServiceTest, AnAccountsSilentRequestsGoUnansweredForItAlone) {
    // A second connection, 2, for quiet, with its own lobby tokens.
    service->OnConnect(2, "quiet");
    service->OnLobbyLogin(10002, u"test123", 0x20000, 2000);
    CMD_LoginReq req;
    req.nUserId = 10002;
    req.strAccount = u"quiet";
    req.nToken64 = 0x20000;
    req.strPassword = crypto::MakePasswordProof(u"test123", 0x20000);
    Frame f = Encode(req);
    auto out = service->OnFrame(2, f.data(), f.size());
    // The login itself is still answered.
    ASSERT_EQ(out.frames.size(), 1u);
    wirepack::MsgRef<wirepack::IMsgReader> r(wirepack::NewMsgReader());
    CMD_Login_Rsp rsp;
    ASSERT_TRUE(r->Parse(out.frames[0].data()) && rsp.FromReader(r.get()));
    CMD_RreshCountReq count;
    count.nToken = rsp.nServiceToken;
    count.nUserId = 10002;
    f = Encode(count);
    out = service->OnFrame(2, f.data(), f.size());
    // The request goes unanswered, yet the connection stays open.
    EXPECT_TRUE(out.frames.empty());
    EXPECT_FALSE(out.close);
    Login(0x10000);
    // The same request from test on connection 1 is answered, since Ask fails the test otherwise.
    Ask<CMD_RreshCountRsp>(Stamped<CMD_RreshCountReq>());
}

TEST_F(WishServiceTest, GoalListTakesEitherValueOfItsField2) {
    Login(0x10000);
    // Both values give the same list: test's followed goal 101, with status 1.
    for (std::int32_t v : {0, 1}) {
        auto req = Stamped<CMDGA_list_goals_Req>();
        req.nValue2 = v;
        const auto rsp = Ask<CMDGA_list_goals_Rsp>(req);
        EXPECT_EQ(rsp.nStatus, 1);
        EXPECT_EQ(rsp.arrGoalIds, (std::vector<std::int32_t>{101}));
    }
}

TEST_F(WishServiceTest, FollowAtMostThreeAndUnfollowDropsTheTasks) {
    Login(0x10000);
    auto follow = [&](std::int32_t goal, bool on) {
        auto req = Stamped<CMDGA_interest_act_Req>();
        req.nOperation = on ? kFollow : kUnfollow;
        req.nGoalId = goal;
        return Ask<CMDGA_interest_act_Rsp>(req).nResult;
    };
    // At most three goals are followed. With 101 already in, 102 and 103 fill the list and 104 is
    // refused.
    EXPECT_EQ(follow(101, true), 1);  // already followed
    EXPECT_EQ(follow(999, true), 1);  // no such goal
    EXPECT_EQ(follow(102, true), 0);
    EXPECT_EQ(follow(103, true), 0);
    EXPECT_EQ(follow(104, true), 1);  // a fourth
    auto tasks = Stamped<CMDTK_TaskListReq>();
    tasks.nListKind = kTasksAvailable;
    // Available tasks follow the followed goals: 201 for 101 and 202 for 102, while 103 has no
    // task.
    EXPECT_EQ(Ask<CMDTK_TaskListRsp>(tasks).arrTasks.size(), 2u);
    EXPECT_EQ(follow(102, false), 0);
    EXPECT_EQ(Ask<CMDTK_TaskListRsp>(tasks).arrTasks.size(), 1u);
    // Unfollowing a goal that is not followed fails.
    EXPECT_EQ(follow(102, false), 1);
}

// A task offered for two goals is one task of each: listed, paid and
// accepted apart.
TEST_F(WishServiceTest, ATaskOfTwoGoalsIsOneTaskOfEach) {
    Login(0x10000);
    // With 101 already followed, 104 and 105 make three.
    for (std::int32_t goal : {104, 105}) {
        auto req = Stamped<CMDGA_interest_act_Req>();
        req.nOperation = kFollow;
        req.nGoalId = goal;
        ASSERT_EQ(Ask<CMDGA_interest_act_Rsp>(req).nResult, 0) << goal;
    }
    auto goods = Stamped<CMD_IDtaskgoodsReq>();
    goods.arrGoalIds = {104, 105};
    goods.nCount = 2;
    // Task 203 is paid once for each goal, in the order the goals were asked.
    const auto paid = Ask<CMD_IDtaskgoodsRsp>(goods).arrGoods;
    ASSERT_EQ(paid.size(), 2u);
    EXPECT_EQ(paid[0].goalId, 104);
    EXPECT_EQ(paid[1].goalId, 105);
    EXPECT_EQ(paid[1].taskId, 203);

    auto act = Stamped<CMDTK_TaskActionReq>();
    act.nAction = kTaskAccept;
    act.nTaskId = 203;
    act.nGoalId = 104;
    // Accepted for goal 104 only, so its entry for 105 stays available.
    EXPECT_EQ(Ask<CMDTK_TaskActionRsp>(act).nResult, 0);
    auto tasks = Stamped<CMDTK_TaskListReq>();
    tasks.nListKind = kTasksAvailable;
    const auto available = Ask<CMDTK_TaskListRsp>(tasks).arrTasks;
    ASSERT_EQ(available.size(), 2u);  // 201 of 101, 203 of 105
    EXPECT_EQ(available[1].taskId, 203);
    EXPECT_EQ(available[1].goalId, 105);
}

TEST_F(WishServiceTest, TaskActionsAndTheDailyRefreshLimit) {
    Login(0x10000);
    auto act = Stamped<CMDTK_TaskActionReq>();
    act.nAction = kTaskAccept;
    act.nTaskId = 201;
    act.nGoalId = 101;
    EXPECT_EQ(Ask<CMDTK_TaskActionRsp>(act).nResult, 0);
    EXPECT_EQ(Ask<CMDTK_TaskActionRsp>(act).nResult, 1);  // accepted already
    act.nAction = kTaskGiveUp;
    EXPECT_EQ(Ask<CMDTK_TaskActionRsp>(act).nResult, 0);

    auto refresh = Stamped<CMDTK_TaskActionReq>();
    refresh.nAction = kTaskReplaceAll;
    // With refresh_limit = 2, the first two replace-all requests are answered with a refreshed
    // task list rather than a TaskActionRsp.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(Ask<CMDTK_TaskListRsp>(refresh).nListKind, kTasksRefreshed);
    // The third replace-all gets a TaskActionRsp with result 1 instead.
    EXPECT_EQ(Ask<CMDTK_TaskActionRsp>(refresh).nResult, 1);  // the limit
    EXPECT_EQ(Ask<CMD_RreshCountRsp>(Stamped<CMD_RreshCountReq>()).nUsed, 2);
}

TEST_F(WishServiceTest, ExchangeChecksTheWayOfPayment) {
    Login(0x10000);
    struct Case {
        std::int32_t goal;
        std::int32_t payment;
        std::int32_t result;
    };
    const Case cases[] = {
        {101, CMDGA_exchange_goal_Req::kPayFragments, 0},  // 10 of 10 fragments
        {101, CMDGA_exchange_goal_Req::kPayCoupons, 1},    // 25 of 30 coupons
        {102, CMDGA_exchange_goal_Req::kPayCoupons, 0},    // 25 of 20
        {102, CMDGA_exchange_goal_Req::kPayFragments, 1},  // no fragments
        {103, CMDGA_exchange_goal_Req::kPayCoupons, 1},    // no price
    };
    // All cases run on one login, one after another, each asking for a single item.
    for (const Case& c : cases) {
        auto req = Stamped<CMDGA_exchange_goal_Req>();
        req.nGoalId = c.goal;
        req.nCount = 1;
        req.nPayment = c.payment;
        EXPECT_EQ(Ask<CMDGA_exchange_goals_Rsp>(req).nResult, c.result) << c.goal << " " << c.payment;
    }
}

}  // namespace
