// The request chains against a recording sender and view: which requests
// go out in which order, what the wish data becomes, which views refresh,
// and the statuses answers that do not fit give.
#include "wish_reply.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include <string>
#include <vector>

using namespace protocol;

namespace {

// Serves as both the sender and the UI. Each outgoing request becomes a readable string in sent,
// each view refresh mask goes into views, and each UI call goes into ui, so the tests can compare
// exact sequences.
struct Recorder : IWishSender, IWishUi {
    std::vector<std::string> sent;
    std::vector<unsigned> views;
    std::vector<std::string> ui;
    void send_goals_full(std::int32_t g) override { sent.push_back("goals " + std::to_string(g)); }
    void send_list_goals() override { sent.push_back("list goals"); }
    void send_exchange_goal(std::int32_t g, std::int32_t n, bool coupons) override {
        sent.push_back("exchange " + std::to_string(g) + " " + std::to_string(n) + (coupons ? " coupons" : " fragments"));
    }
    void send_interest_act(bool follow, std::int32_t g) override {
        sent.push_back((follow ? "follow " : "unfollow ") + std::to_string(g));
    }
    void send_refresh_count() override { sent.push_back("refresh count"); }
    void send_id_task_goods(const std::vector<std::int32_t>& ids) override {
        std::string s = "goods";
        for (auto id : ids) s += " " + std::to_string(id);
        sent.push_back(s);
    }
    void send_task_list(int which) override { sent.push_back(which == 0 ? "tasks available" : "tasks accepted"); }
    void send_task_full_info(std::int32_t state, std::int32_t task) override {
        sent.push_back("details " + std::to_string(task) + " state " + std::to_string(state));
    }
    void send_task_action(std::int32_t a, std::int32_t t, std::int32_t g, std::int64_t v) override {
        sent.push_back("action " + std::to_string(a) + " task " + std::to_string(t) + " goal " + std::to_string(g) +
                       " value " + std::to_string(v));
    }
    // Masks are recorded in call order, so an extra or missing refresh changes the compared
    // vector.
    void UpdateView(unsigned mask) override { views.push_back(mask); }
    void EnableWindow(WishWindow w, bool on) override {
        ui.push_back(std::string(on ? "enable " : "disable ") + (w == WishWindow::WishDialog ? "wish" : "chooser"));
    }
    void ShowExchangeDone(bool coupons, const std::u16string&) override {
        ui.push_back(coupons ? "done coupons" : "done fragments");
    }
    void ResetHover() override { ui.push_back("reset hover"); }
    void ShowMessage(const std::u16string&) override { ui.push_back("message"); }
};

class Chains : public testing::Test {
protected:
    WishDataCache data;
    Recorder r;
    // One context binds the shared cache with the recorder as both sender and UI, so every chain
    // in a test reads and writes the same data.
    WishContext c{data, r, r};
    CMD_Login_Rsp login;

    // Builds the answer messages. Each list's count field is set with ListCount so that it matches
    // the list it comes with.
    static CMDTK_TaskListRsp TaskList(std::int32_t kind, std::vector<TaskItem> items) {
        CMDTK_TaskListRsp m;
        m.nListKind = kind;
        m.arrTasks = std::move(items);
        m.nCount = ListCount(m.arrTasks);
        return m;
    }
    static CMDTK_TaskFullInfoRsp Details(std::int32_t task, std::int32_t progress = -1) {
        CMDTK_TaskFullInfoRsp m;
        m.nTaskId = task;
        TaskDetailRecord d;
        d.taskId = task;
        d.name = u"task";
        m.arrRecords.push_back(d);
        m.arrTexts.push_back({});
        // Progress is attached only when a value of 0 or more is given. It is the third field of a
        // single value entry.
        if (progress >= 0) m.arrValues.push_back({0, 0, progress, u""});
        m.nRecordCount = 1;
        return m;
    }
    // asked is the goal the request named, and ids are the goal records returned for it.
    static CMDGA__Goals_full_Rsp Goals(std::int32_t asked, std::vector<std::int32_t> ids) {
        CMDGA__Goals_full_Rsp m;
        m.nGoalId = asked;
        for (auto id : ids) {
            GoalRecord g;
            g.goalId = id;
            m.arrGoals.push_back(g);
        }
        m.nCount = ListCount(m.arrGoals);
        return m;
    }
    static CMD_RreshCountRsp Count(std::int32_t used, std::int32_t mode = 0) {
        CMD_RreshCountRsp m;
        m.nUsed = used;
        m.nMode = mode;
        return m;
    }
    // result defaults to 0, which the tests below treat as success. Action(kTaskAccept, 201, 101,
    // 1) is refused.
    static CMDTK_TaskActionRsp Action(std::int32_t action, std::int32_t task, std::int32_t goal, std::int32_t result = 0,
                                      std::int64_t value = 0) {
        CMDTK_TaskActionRsp m;
        m.nAction = action;
        m.nTaskId = task;
        m.nGoalId = goal;
        m.nResult = result;
        m.nTaskValue = value;
        return m;
    }
};

TEST_F(Chains, StartUpChainAsksInOrderAndLoadsTheData) {
    CWishInitReply reply;
    reply.OnLoginRsp(c, login);
    // The login answer starts four requests at once, in this order.
    EXPECT_EQ(r.sent, (std::vector<std::string>{"list goals", "tasks available", "tasks accepted", "refresh count"}));
    r.sent.clear();

    CMDGA_list_goals_Rsp goals;
    goals.nStatus = 1;
    goals.arrGoalIds = {101, 103};
    goals.nCount = 2;
    reply.OnListGoalsRsp(c, goals);
    // One goal-details request goes out per followed id, then a single goods request carrying all
    // the ids.
    EXPECT_EQ(r.sent, (std::vector<std::string>{"goals 101", "goals 103", "goods 101 103"}));
    r.sent.clear();

    // The accepted list first: details wait for both lists.
    reply.OnTaskListRsp(c, TaskList(kTasksAccepted, {{77, 101, 202}}));
    // With only the accepted list in, no details are asked for yet.
    EXPECT_TRUE(r.sent.empty());
    reply.OnTaskListRsp(c, TaskList(kTasksAvailable, {{70, 101, 201}, {71, 103, 203}}));
    // Once both lists are in, details are asked for one task at a time, starting with the accepted
    // task (state 2). Each later request, for available tasks with state 1, goes out only after
    // the previous answer arrives, as the next check shows.
    EXPECT_EQ(r.sent, (std::vector<std::string>{"details 202 state 2"}));
    reply.OnTaskFullInfoRsp(c, Details(202, 1));
    reply.OnTaskFullInfoRsp(c, Details(201));
    reply.OnTaskFullInfoRsp(c, Details(203));
    EXPECT_EQ(r.sent, (std::vector<std::string>{"details 202 state 2", "details 201 state 1", "details 203 state 1"}));
    reply.OnGoalsFullRsp(c, Goals(101, {101}));
    reply.OnGoalsFullRsp(c, Goals(103, {103}));
    reply.OnRefreshCountRsp(c, Count(2));
    EXPECT_EQ(reply.status, kWishRunning);
    CMD_IDtaskgoodsRsp goods;
    goods.arrGoods = {{101, 201, 2}, {103, 203, 1}};
    goods.nCount = 2;
    // Set by hand so the check below can see that the goods answer clears it.
    data.moneyPending = true;
    reply.OnIDTaskGoodsRsp(c, goods);

    // The goods answer is the last one missing, so it ends the chain.
    EXPECT_EQ(reply.status, kWishDone);
    EXPECT_TRUE(data.dataLoaded);
    EXPECT_FALSE(data.moneyPending);
    // Exactly two refreshes are made, with these masks, in this order.
    EXPECT_EQ(r.views, (std::vector<unsigned>{0x17, 0x40}));
    ASSERT_EQ(data.slots.size(), 2u);
    // Slot 0 is goal 101. Its first task is the accepted 202, whose progress 1 came from its
    // details answer.
    EXPECT_EQ(data.slots[0].tasks[0].taskId, 202);
    EXPECT_EQ(data.slots[0].tasks[0].progress, 1);
    // Of the two goods entries, only the one whose first field is 101 lands in this slot.
    EXPECT_EQ(data.slots[0].goods.size(), 1u);
    EXPECT_EQ(data.refreshesUsed, 2);
}

// With no followed goals and empty task lists, no details or goods are asked for, and refresh mode
// 1 is accepted, so the chain ends after the count answer.
TEST_F(Chains, StartUpChainForSomeoneWithoutWishes) {
    CWishInitReply reply;
    reply.OnLoginRsp(c, login);
    CMDGA_list_goals_Rsp goals;
    goals.nStatus = 1;
    reply.OnListGoalsRsp(c, goals);
    reply.OnTaskListRsp(c, TaskList(kTasksAvailable, {}));
    reply.OnTaskListRsp(c, TaskList(kTasksAccepted, {}));
    reply.OnRefreshCountRsp(c, Count(0, 1));
    EXPECT_EQ(reply.status, kWishDone);
    EXPECT_TRUE(data.dataLoaded);
}

// A task of a goal the player does not follow (the server's lists disagree):
// the chain still ends on its own, and that goal is no wish.
TEST_F(Chains, StartUpChainEndsWhenATaskNamesAGoalNotFollowed) {
    // Runs twice, with the goal list arriving before or after both task lists, so that the ending
    // does not depend on the answer order.
    for (const bool listFirst : {true, false}) {
        data = WishDataCache{};
        r.sent.clear();
        CWishInitReply reply;
        reply.OnLoginRsp(c, login);
        CMDGA_list_goals_Rsp goals;
        goals.nStatus = 1;
        goals.arrGoalIds = {101};
        goals.nCount = 1;
        if (listFirst) reply.OnListGoalsRsp(c, goals);
        // Task 209 names goal 555, which is not in the followed list.
        reply.OnTaskListRsp(c, TaskList(kTasksAvailable, {{70, 101, 201}, {71, 555, 209}}));
        reply.OnTaskListRsp(c, TaskList(kTasksAccepted, {}));
        if (!listFirst) reply.OnListGoalsRsp(c, goals);
        reply.OnTaskFullInfoRsp(c, Details(201));
        reply.OnTaskFullInfoRsp(c, Details(209));
        reply.OnGoalsFullRsp(c, Goals(101, {101}));
        reply.OnRefreshCountRsp(c, Count(0));
        CMD_IDtaskgoodsRsp goods;
        goods.arrGoods = {{101, 201, 2}};
        goods.nCount = 1;
        reply.OnIDTaskGoodsRsp(c, goods);
        EXPECT_EQ(reply.status, kWishDone) << listFirst;
        // No goal details are requested for the goal that is not followed, and it gets no slot.
        EXPECT_EQ(std::count(r.sent.begin(), r.sent.end(), "goals 555"), 0) << listFirst;
        ASSERT_EQ(data.slots.size(), 1u) << listFirst;
        EXPECT_EQ(data.slots[0].goalId, 101);
        EXPECT_EQ(data.slots[0].tasks.size(), 1u);
    }
}

// Each case uses a fresh cache and a fresh chain without a login answer. It gives one answer that
// does not fit, and the status must become kWishMismatch.
TEST_F(Chains, AnswersThatDoNotFitFailWithStatus8) {
    struct Case {
        const char* what;
        std::function<void(CWishInitReply&)> answer;
    };
    const Case cases[] = {
        {"goal list not valid", [&](CWishInitReply& x) { CMDGA_list_goals_Rsp m; x.OnListGoalsRsp(c, m); }},
        {"task list of kind 3", [&](CWishInitReply& x) { x.OnTaskListRsp(c, TaskList(3, {})); }},
        {"refresh count mode 2", [&](CWishInitReply& x) { x.OnRefreshCountRsp(c, Count(1, 2)); }},
        {"goal details of goal 0", [&](CWishInitReply& x) { x.OnGoalsFullRsp(c, Goals(0, {5})); }},
        {"details without a task at the cursor", [&](CWishInitReply& x) { x.OnTaskFullInfoRsp(c, Details(9)); }},
        {"goods without slots", [&](CWishInitReply& x) {
             CMD_IDtaskgoodsRsp m;
             m.arrGoods = {{1, 2, 3}};
             x.OnIDTaskGoodsRsp(c, m);
         }},
    };
    for (const Case& k : cases) {
        data = WishDataCache{};
        CWishInitReply reply;
        k.answer(reply);
        // The case name in the message tells which answer failed to be refused.
        EXPECT_EQ(reply.status, kWishMismatch) << k.what;
    }
}

// Task entries read {task, value, state, progress}. Only 201 and 203 are accepted, and 201 already
// has a cached record.
TEST_F(Chains, UserRefreshGivesUpAcceptedTasksThenMergesTheNewSet) {
    WishSlot& a = data.GetSlot(101);
    a.tasks = {{201, 70, kTaskAccepted, 2}, {202, 71, kTaskAvailable, 0}};
    data.GetSlot(103).tasks = {{203, 72, kTaskAccepted, 1}};
    data.GetTaskRecord(201);
    CWishRefreshReplyEx reply;
    reply.OnBegin(c);
    reply.OnLoginRsp(c, login);
    // A give-up (action 1) goes out only for accepted tasks, carrying each task's own value and
    // goal. Available task 202 gets none.
    EXPECT_EQ(r.sent, (std::vector<std::string>{"action 1 task 201 goal 101 value 70", "action 1 task 203 goal 103 value 72"}));
    r.sent.clear();
    reply.OnTaskActionRsp(c, Action(kTaskGiveUp, 201, 101));
    // Nothing further is sent until every give-up has been answered.
    EXPECT_TRUE(r.sent.empty());
    reply.OnTaskActionRsp(c, Action(kTaskGiveUp, 203, 103));
    // The last give-up answer triggers action 3 with all other fields zero.
    EXPECT_EQ(r.sent, (std::vector<std::string>{"action 3 task 0 goal 0 value 0"}));
    r.sent.clear();
    // Task 204 appears twice and 201 already has a record, so a single details request for 204
    // goes out, followed by a count request.
    reply.OnTaskListRsp(c, TaskList(kTasksRefreshed, {{90, 101, 201}, {91, 103, 204}, {92, 103, 204}}));
    EXPECT_EQ(r.sent, (std::vector<std::string>{"details 204 state 1", "refresh count"}));
    reply.OnRefreshCountRsp(c, Count(3));
    // The chain stays running while the details for 204 are still pending.
    EXPECT_EQ(reply.status, kWishRunning);
    reply.OnTaskFullInfoRsp(c, Details(204));
    EXPECT_EQ(reply.status, kWishDone);
    reply.OnEnd(c);
    // OnBegin and OnEnd disable and then enable the wish window around a single refresh.
    EXPECT_EQ(r.views, (std::vector<unsigned>{0x06}));
    EXPECT_EQ(r.ui, (std::vector<std::string>{"disable wish", "enable wish"}));
    // Slot 101 keeps one task, with value 90 from the new list and the available state.
    ASSERT_EQ(data.FindSlot(101)->tasks.size(), 1u);
    EXPECT_EQ(data.FindSlot(101)->tasks[0].taskValue, 90);
    EXPECT_EQ(data.FindSlot(101)->tasks[0].state, kTaskAvailable);
    EXPECT_EQ(data.refreshesUsed, 3);
}

TEST_F(Chains, RefreshNamingAGoalWithoutSlotChangesNothing) {
    data.GetSlot(101).tasks = {{201, 70, kTaskAvailable, 0}};
    std::size_t requested = 0;
    // Returns false both for a goal without a slot and for a list kind other than refreshed.
    // requested is passed by reference, and nothing is sent either way.
    EXPECT_FALSE(MergeRefreshedTaskList(c, TaskList(kTasksRefreshed, {{1, 999, 5}}), requested));
    EXPECT_FALSE(MergeRefreshedTaskList(c, TaskList(kTasksAvailable, {}), requested));
    EXPECT_EQ(data.FindSlot(101)->tasks.size(), 1u);
    EXPECT_TRUE(r.sent.empty());
}

// Details whose field 2 names another task than their record: refused, and
// the cache keeps one record per task id.
TEST_F(Chains, RefreshDetailsNamingAnotherTaskThanTheirRecordFail) {
    // Covers both refresh chains through their common base.
    const auto refreshes = [](int i) -> std::unique_ptr<CWishRefreshBase> {
        if (i == 0) return std::make_unique<CWishAutoRefreshReply>();
        return std::make_unique<CWishRefreshReplyEx>();
    };
    for (int i = 0; i < 2; ++i) {
        data = WishDataCache{};
        data.GetSlot(101);
        // A record for 204 exists beforehand, so a wrong merge would show up as a second one.
        data.GetTaskRecord(204).detail.taskId = 204;
        auto reply = refreshes(i);
        reply->OnLoginRsp(c, login);
        reply->OnTaskListRsp(c, TaskList(kTasksRefreshed, {{90, 101, 205}}));
        CMDTK_TaskFullInfoRsp wrong = Details(204);
        // The record inside is for 204, but the message names 205.
        wrong.nTaskId = 205;
        reply->OnTaskFullInfoRsp(c, wrong);
        EXPECT_EQ(reply->status, kWishMismatch) << i;
        // The refused answer neither duplicates the record for 204 nor creates one for 205.
        const auto of204 = std::count_if(data.taskRecords.begin(), data.taskRecords.end(),
                                         [](const TaskRecord& t) { return t.TaskId() == 204; });
        EXPECT_EQ(of204, 1) << i;
        EXPECT_EQ(data.FindTaskRecord(205), nullptr) << i;
    }
}

TEST_F(Chains, TaskActionsChangeTheSlotTask) {
    struct Case {
        std::int32_t action;
        std::int32_t stateBefore;
        std::int32_t stateAfter;  // 0: removed
        std::int32_t status;
    };
    const Case cases[] = {
        {kTaskAccept, kTaskAvailable, kTaskAccepted, kWishDone},
        {kTaskGiveUp, kTaskAccepted, 0, kWishDone},
        {kTaskFinish, kTaskAccepted, kTaskFinished, kWishDone},
        {kTaskAccept, kTaskAccepted, kTaskAccepted, kWishMismatch},
        {kTaskGiveUp, kTaskAvailable, kTaskAvailable, kWishMismatch},
    };
    for (const Case& k : cases) {
        data = WishDataCache{};
        // Each case starts from a fresh cache with task 201 of goal 101 in the given state.
        data.GetSlot(101).tasks = {{201, 70, k.stateBefore, 0}};
        CWishActReply reply(k.action, 201, 101, 70);
        reply.OnLoginRsp(c, login);
        reply.OnTaskActionRsp(c, Action(k.action, 201, 101, 0, 555));
        // Accepting an already accepted task, or giving up an available one, is refused and leaves
        // the state unchanged.
        EXPECT_EQ(reply.status, k.status) << k.action;
        SlotTask* t = WishDataCache::FindSlotTask(*data.FindSlot(101), 201);
        if (k.stateAfter == 0)
            EXPECT_EQ(t, nullptr);
        else
            EXPECT_EQ(t ? t->state : -1, k.stateAfter) << k.action;
    }
    // A nonzero result is refused even without the login step.
    CWishActReply refused(kTaskAccept, 201, 101, 70);
    data.GetSlot(101).tasks = {{201, 70, kTaskAvailable, 0}};
    refused.OnTaskActionRsp(c, Action(kTaskAccept, 201, 101, 1));
    EXPECT_EQ(refused.status, kWishMismatch);
}

TEST_F(Chains, AwardListIsSortedByIdLargestFirstAsUnsigned) {
    // The chain asks for goal 0 and fills the goal list, not the slots.
    CWishQueryAwardReply reply(true);
    reply.OnLoginRsp(c, login);
    EXPECT_EQ(r.sent, (std::vector<std::string>{"goals 0"}));
    // Sorting compares ids as unsigned, so -1 ranks above 70000.
    reply.OnGoalsFullRsp(c, Goals(0, {5, 70000, 12, -1}));
    ASSERT_EQ(data.goals.size(), 4u);
    EXPECT_EQ(data.goals[0].goalId, -1);  // 0xFFFFFFFF as unsigned
    EXPECT_EQ(data.goals[1].goalId, 70000);
    EXPECT_EQ(data.goals[3].goalId, 5);
    EXPECT_TRUE(data.awardListLoaded);
    // One refresh, with this mask, follows the award list.
    EXPECT_EQ(r.views, (std::vector<unsigned>{0x100}));
}

TEST_F(Chains, AwardListKeepsOneEntryAnId) {
    CWishQueryAwardReply reply(false);
    reply.OnLoginRsp(c, login);
    // Ids 5 and 12 each appear twice. Only the first occurrence of each stays, which the name
    // check below proves.
    CMDGA__Goals_full_Rsp answer = Goals(0, {5, 12, 5, 70000, 12});
    answer.arrGoals[0].name = u"first";
    answer.arrGoals[2].name = u"second";
    reply.OnGoalsFullRsp(c, answer);
    ASSERT_EQ(data.goals.size(), 3u);
    EXPECT_EQ(data.goals[0].goalId, 70000);
    EXPECT_EQ(data.goals[1].goalId, 12);
    EXPECT_EQ(data.goals[2].goalId, 5);
    EXPECT_EQ(data.goals[2].name, u"first");
}

TEST_F(Chains, ExchangePaymentTravelsAsItsOwnFlag) {
    // A goal whose id equals the coupon currency, paid with fragments.
    CWishBuyReply fragments(3, 1, false, true, u"杯");
    // The third constructor argument picks coupons or fragments. It goes out as its own flag, even
    // though goal 3 could be read as the coupon currency.
    fragments.OnLoginRsp(c, login);
    CWishBuyReply coupons(3, 1, true, false, u"杯");
    coupons.OnLoginRsp(c, login);
    EXPECT_EQ(r.sent, (std::vector<std::string>{"exchange 3 1 fragments", "exchange 3 1 coupons"}));
    CMDGA_exchange_goals_Rsp ok;
    // A default answer counts as success and shows the coupon completion.
    coupons.OnExchangeGoalsRsp(c, ok);
    EXPECT_EQ(coupons.status, kWishDone);
    EXPECT_EQ(r.ui.back(), "done coupons");
    CMDGA_exchange_goals_Rsp refused;
    refused.nResult = 1;
    // nResult 1 refuses the exchange and ends the chain with kWishMismatch.
    fragments.OnExchangeGoalsRsp(c, refused);
    EXPECT_EQ(fragments.status, kWishMismatch);
}

TEST_F(Chains, ReplacingAWishGivesUpItsTasksUnfollowsThenFollows) {
    data.GetSlot(101).tasks = {{201, 70, kTaskAccepted, 0}, {202, 71, kTaskAvailable, 0}};
    CWishAttentionReplyEx reply({{false, 101}, {true, 104}});
    reply.OnLoginRsp(c, login);
    // Only the accepted task of the goal being replaced is given up.
    EXPECT_EQ(r.sent, (std::vector<std::string>{"action 1 task 201 goal 101 value 70"}));
    reply.OnTaskActionRsp(c, Action(kTaskGiveUp, 201, 101));
    // The unfollow goes out only after the give-up is answered.
    EXPECT_EQ(r.sent.back(), "unfollow 101");
    CMDGA_interest_act_Rsp unfollowed;
    unfollowed.nOperation = kUnfollow;
    unfollowed.nGoalId = 101;
    reply.OnInterestActRsp(c, unfollowed);
    // After the unfollow answer, the follow and the goods request for the new goal go out
    // together.
    EXPECT_EQ(r.sent, (std::vector<std::string>{"action 1 task 201 goal 101 value 70", "unfollow 101", "follow 104",
                                                "goods 104"}));
    CMD_IDtaskgoodsRsp goods;
    goods.arrGoods = {{104, 205, 1}};
    reply.OnIDTaskGoodsRsp(c, goods);
    // The goods alone do not end the chain. It also waits for the follow answer.
    EXPECT_EQ(reply.status, kWishRunning);
    CMDGA_interest_act_Rsp followed;
    followed.nOperation = kFollow;
    followed.nGoalId = 104;
    reply.OnInterestActRsp(c, followed);
    EXPECT_EQ(reply.status, kWishDone);
    // The unfollowed goal's slot is removed, and the new goal gets a slot holding its goods.
    EXPECT_EQ(data.FindSlot(101), nullptr);
    ASSERT_NE(data.FindSlot(104), nullptr);
    EXPECT_EQ(data.FindSlot(104)->goods.size(), 1u);
    EXPECT_EQ(r.views, (std::vector<unsigned>{0x13, 0x200}));
}

TEST_F(Chains, AutomaticFirstWishesOnlyForSomeoneWithoutWishes) {
    // With no slots, each of the three goals gets a follow, a goods request and a goal-details
    // request, nine in all. The goals are handled in list order, as the first three show.
    CWishAutoAttenReply reply({104, 105, 106});
    reply.OnLoginRsp(c, login);
    EXPECT_EQ(r.sent.size(), 9u);
    EXPECT_EQ(r.sent[0], "follow 104");
    EXPECT_EQ(r.sent[1], "goods 104");
    EXPECT_EQ(r.sent[2], "goals 104");
    for (std::int32_t g : {104, 105, 106}) {
        CMDGA_interest_act_Rsp f;
        f.nGoalId = g;
        reply.OnInterestActRsp(c, f);
        CMD_IDtaskgoodsRsp goods;
        goods.arrGoods = {{g, 1, 1}};
        reply.OnIDTaskGoodsRsp(c, goods);
        reply.OnGoalsFullRsp(c, Goals(g, {g}));
    }
    EXPECT_EQ(reply.status, kWishDone);
    EXPECT_EQ(data.slots.size(), 3u);

    // The slots now exist, so a second automatic chain refuses at once with kWishImpossible and
    // answers nothing.
    CWishAutoAttenReply again({1, 2, 3});
    again.OnLoginRsp(c, login);
    EXPECT_EQ(again.status, kWishImpossible);
}

TEST(WishData, SlotsAndMoney) {
    WishDataCache d;
    d.GetSlot(1);
    d.GetSlot(2);
    d.GetSlot(3);
    // GetSlot returns a reference into slots, which keep creation order.
    EXPECT_EQ(&d.GetSlot(2), &d.slots[1]);
    // Removing a middle slot keeps the order of the rest.
    d.RemoveSlot(2);
    ASSERT_EQ(d.slots.size(), 2u);
    EXPECT_EQ(d.slots[1].goalId, 3);
    // Only goods whose first field equals the slot's goal (1) are kept. An empty list clears the
    // goods.
    WishDataCache::SetSlotGoods(d.slots[0], {{1, 10, 2}, {9, 11, 3}});
    EXPECT_EQ(d.slots[0].goods.size(), 1u);
    WishDataCache::SetSlotGoods(d.slots[0], {});
    EXPECT_TRUE(d.slots[0].goods.empty());
    d.money1 = {{kCouponCurrency, 77, u""}};
    d.Clear();
    // The coupon balance still reads 77 after Clear, while a currency with no entry reads 0.
    EXPECT_EQ(d.CouponBalance(), 77);
    EXPECT_EQ(d.OwnedFragments(5), 0);
}

}  // namespace
