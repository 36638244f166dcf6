/*
 * Handles the server answers of the wish request chains: each reply object sends its requests on
 * the login answer, writes the answers it gets into the shared WishDataCache, and fails on the
 * first answer it cannot use. The start-up chain loads followed goals, both task lists, each
 * task's details one at a time, the refresh count and the goods before marking the data loaded.
 * The other chains follow first wishes, refresh tasks, act on one task, load the award list,
 * exchange a goal, and follow or unfollow goals in turn. Several chains disable a window for their
 * run through OnBegin and OnEnd, and finished chains redraw the views they changed through
 * UpdateView.
 */
#include "wish_reply.h"

#include <algorithm>

using namespace protocol;

namespace {

// Refresh count answer into the data; false for an unknown mode.
bool ApplyRefreshCount(WishContext& c, const CMD_RreshCountRsp& rsp) {
    // Both known modes are accepted; any other mode returns false, and callers then fail their
    // chain.
    if (rsp.nMode == CMD_RreshCountRsp::kModeCount) {
        c.data.refreshesUsed = rsp.nUsed;
        return true;
    }
    if (rsp.nMode == CMD_RreshCountRsp::kModeZero) {
        c.data.refreshesUsed = 0;
        return true;
    }
    return false;
}

// The first record and text of a details answer into the task's record;
// false when the answer names another task than its record (stored under
// the answer's id, that record would be a second one of its own id).
bool StoreTaskDetails(WishContext& c, const CMDTK_TaskFullInfoRsp& rsp) {
    // Only the first record and text are kept; an answer missing either one fails.
    if (rsp.arrRecords.empty() || rsp.arrTexts.empty() || rsp.nTaskId != rsp.arrRecords.front().taskId) return false;
    TaskRecord& record = c.data.GetTaskRecord(rsp.nTaskId);
    record.detail = rsp.arrRecords.front();
    record.text = rsp.arrTexts.front();
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Start-up chain.

void CWishInitReply::OnLoginRsp(WishContext& c, const CMD_Login_Rsp&) {
    // All progress flags are reset so a chain run again starts afresh; the four requests go out
    // together and their answers may come in any order.
    listFlags_ = 0;
    listsReady_ = goalListReceived_ = refreshCountReceived_ = goodsReceived_ = false;
    c.send.send_list_goals();
    c.send.send_task_list(0);
    c.send.send_task_list(1);
    c.send.send_refresh_count();
}

void CWishInitReply::OnListGoalsRsp(WishContext& c, const CMDGA_list_goals_Rsp& rsp) {
    if (rsp.nStatus != 1) return Fail();
    // followed_ collects the listed ids without duplicates, while each id gets a slot and a
    // details request.
    followed_.clear();
    for (std::int32_t goalId : rsp.arrGoalIds) {
        c.data.GetSlot(goalId);
        c.send.send_goals_full(goalId);
        if (std::find(followed_.begin(), followed_.end(), goalId) == followed_.end()) followed_.push_back(goalId);
    }
    goalListReceived_ = true;
    goalDetails_ = 0;
    // With no followed goal no goods request is sent, so no goods answer could come and the flag
    // is set here instead.
    if (rsp.arrGoalIds.empty())
        goodsReceived_ = true;
    else
        c.send.send_id_task_goods(rsp.arrGoalIds);
    CheckDone(c);
}

void CWishInitReply::OnGoalsFullRsp(WishContext& c, const CMDGA__Goals_full_Rsp& rsp) {
    // A zero nGoalId is the award-list form of this answer and fails the start-up chain.
    if (rsp.nGoalId == 0 || rsp.arrGoals.empty()) return Fail();
    const GoalRecord& first = rsp.arrGoals.front();
    c.data.GetGoal(first.goalId) = first;
    // Only details of followed goals count toward the goalDetails_ total that CheckDone waits for.
    if (IsFollowed(first.goalId)) ++goalDetails_;
    CheckDone(c);
}

void CWishInitReply::OnTaskListRsp(WishContext& c, const CMDTK_TaskListRsp& rsp) {
    // The bit doubles as the task state: 1 matches kTaskAvailable and 2 matches kTaskAccepted.
    unsigned bit;
    if (rsp.nListKind == kTasksAvailable)
        bit = 1;
    else if (rsp.nListKind == kTasksAccepted)
        bit = 2;
    else
        return Fail();
    listFlags_ |= bit;
    for (const TaskItem& item : rsp.arrTasks) {
        // A task may name a goal with no slot yet; GetSlot adds one, and CheckDone later drops
        // slots of goals not followed.
        SlotTask& task = WishDataCache::GetSlotTask(c.data.GetSlot(item.goalId), item.taskId);
        task.taskValue = item.taskValue;
        task.state = std::int32_t(bit);
        task.progress = 0;
    }
    // Both lists must arrive, bits 1 and 2 making 3, before details are fetched, so the task walk
    // sees every task.
    if (listFlags_ != 3) return;
    listsReady_ = true;
    // Details are asked one task at a time in slot order; with no task at all the chain goes
    // straight to CheckDone.
    FirstTask(c);
    if (SlotTask* t = CurrentTask(c))
        c.send.send_task_full_info(t->state, t->taskId);
    else
        CheckDone(c);
}

void CWishInitReply::OnTaskFullInfoRsp(WishContext& c, const CMDTK_TaskFullInfoRsp& rsp) {
    if (!StoreTaskDetails(c, rsp)) return Fail();
    // The answer is applied to the task the walk currently stands on.
    SlotTask* t = CurrentTask(c);
    if (!t) return Fail();
    // An accepted task takes its progress from the answer's first value and fails without one;
    // other tasks start at 0.
    if (t->state == kTaskAccepted) {
        if (rsp.arrValues.empty()) return Fail();
        t->progress = rsp.arrValues.front().progress;
    } else {
        t->progress = 0;
    }
    NextTask(c);
    if (SlotTask* next = CurrentTask(c))
        c.send.send_task_full_info(next->state, next->taskId);
    else
        CheckDone(c);
}

void CWishInitReply::OnRefreshCountRsp(WishContext& c, const CMD_RreshCountRsp& rsp) {
    if (!ApplyRefreshCount(c, rsp)) return Fail();
    refreshCountReceived_ = true;
    CheckDone(c);
}

void CWishInitReply::OnIDTaskGoodsRsp(WishContext& c, const CMD_IDtaskgoodsRsp& rsp) {
    // An empty goods list, or no slot at all, fails the chain.
    if (rsp.arrGoods.empty() || c.data.slots.empty()) return Fail();
    for (WishSlot& slot : c.data.slots) WishDataCache::SetSlotGoods(slot, rsp.arrGoods);
    goodsReceived_ = true;
    CheckDone(c);
}

bool CWishInitReply::IsFollowed(std::int32_t goalId) const {
    return std::find(followed_.begin(), followed_.end(), goalId) != followed_.end();
}

// Starts at the first slot with tasks; with none, slot_ goes back to 0, where CurrentTask finds no
// task and returns nullptr.
void CWishInitReply::FirstTask(WishContext& c) {
    slot_ = task_ = 0;
    while (slot_ < c.data.slots.size() && c.data.slots[slot_].tasks.empty()) ++slot_;
    if (slot_ == c.data.slots.size()) slot_ = 0;
}

void CWishInitReply::NextTask(WishContext& c) {
    if (slot_ >= c.data.slots.size()) return;
    // Steps within the slot first, then on to the next slot that has tasks; past the last slot
    // CurrentTask returns nullptr.
    if (++task_ < c.data.slots[slot_].tasks.size()) return;
    task_ = 0;
    do ++slot_;
    while (slot_ < c.data.slots.size() && c.data.slots[slot_].tasks.empty());
}

SlotTask* CWishInitReply::CurrentTask(WishContext& c) {
    if (slot_ >= c.data.slots.size() || task_ >= c.data.slots[slot_].tasks.size()) return nullptr;
    return &c.data.slots[slot_].tasks[task_];
}

void CWishInitReply::CheckDone(WishContext& c) {
    // Waits until both lists are in, the task walk has ended, and every followed goal's details,
    // the refresh count and the goods have arrived.
    if (!listsReady_ || CurrentTask(c)) return;
    if (!goalListReceived_ || goalDetails_ < followed_.size() || !refreshCountReceived_ || !goodsReceived_) return;
    // A task list may name a goal the player does not follow: no wish of his.
    std::erase_if(c.data.slots, [&](const WishSlot& s) { return !IsFollowed(s.goalId); });
    c.data.dataLoaded = true;
    c.ui.UpdateView(kViewSlots | kViewTasks | kViewCounters | kViewHoverFrame);
    // A money update held back while loading is shown now, then the flag is cleared.
    if (c.data.moneyPending) {
        c.ui.UpdateView(kViewMoney);
        c.data.moneyPending = false;
    }
    Done();
}

// ---------------------------------------------------------------------------
// Automatic first wishes.

void CWishAutoAttenReply::OnLoginRsp(WishContext& c, const CMD_Login_Rsp&) {
    // The automatic first wishes are only for a player with no slots; otherwise the chain fails as
    // impossible.
    if (!c.data.slots.empty()) return Fail(kWishImpossible);
    // Three requests go out per goal, and CheckDone counts each kind of answer against the number
    // of goals.
    for (std::int32_t goalId : goalIds_) {
        c.send.send_interest_act(true, goalId);
        c.send.send_id_task_goods({goalId});
        c.send.send_goals_full(goalId);
    }
}

void CWishAutoAttenReply::OnInterestActRsp(WishContext& c, const CMDGA_interest_act_Rsp& rsp) {
    // Only a successful follow answer counts toward follows_.
    if (rsp.nResult != 0 || rsp.nOperation != kFollow) return Fail();
    c.data.GetSlot(rsp.nGoalId);
    ++follows_;
    CheckDone();
}

void CWishAutoAttenReply::OnIDTaskGoodsRsp(WishContext& c, const CMD_IDtaskgoodsRsp& rsp) {
    if (rsp.arrGoods.empty()) return Fail();
    // The goods go to the slot of the first entry's goal.
    WishDataCache::SetSlotGoods(c.data.GetSlot(rsp.arrGoods.front().goalId), rsp.arrGoods);
    ++goods_;
    CheckDone();
}

void CWishAutoAttenReply::OnGoalsFullRsp(WishContext& c, const CMDGA__Goals_full_Rsp& rsp) {
    if (rsp.nGoalId == 0 || rsp.arrGoals.empty()) return Fail();
    c.data.GetGoal(rsp.arrGoals.front().goalId) = rsp.arrGoals.front();
    ++details_;
    CheckDone();
}

void CWishAutoAttenReply::CheckDone() {
    if (follows_ >= goalIds_.size() && goods_ >= goalIds_.size() && details_ >= goalIds_.size()) Done();
}

// ---------------------------------------------------------------------------
// Task refreshes.

bool MergeRefreshedTaskList(WishContext& c, const CMDTK_TaskListRsp& rsp, std::size_t& requested) {
    // Every listed task must belong to an existing slot before anything changes, so a rejected
    // list leaves the tasks as they were.
    if (rsp.nListKind != kTasksRefreshed) return false;
    for (const TaskItem& item : rsp.arrTasks)
        if (!c.data.FindSlot(item.goalId)) return false;
    // Every slot loses all its tasks, accepted ones too, and takes the new ones as available.
    for (WishSlot& slot : c.data.slots) slot.tasks.clear();
    for (const TaskItem& item : rsp.arrTasks) {
        SlotTask& task = WishDataCache::GetSlotTask(*c.data.FindSlot(item.goalId), item.taskId);
        task.taskValue = item.taskValue;
        task.state = kTaskAvailable;
    }
    std::vector<std::int32_t> asked;
    // Details are asked only for tasks without a record, each id once; requested counts them so
    // the caller knows how many answers to await.
    for (const TaskItem& item : rsp.arrTasks) {
        if (c.data.FindTaskRecord(item.taskId) || std::find(asked.begin(), asked.end(), item.taskId) != asked.end())
            continue;
        asked.push_back(item.taskId);
        c.send.send_task_full_info(kTaskAvailable, item.taskId);
        ++requested;
    }
    c.send.send_refresh_count();
    return true;
}

void CWishRefreshBase::OnTaskListRsp(WishContext& c, const CMDTK_TaskListRsp& rsp) {
    if (!MergeRefreshedTaskList(c, rsp, detailsRequested_)) return Fail();
    CompleteWhenAllArrived(c);
}

void CWishRefreshBase::OnTaskFullInfoRsp(WishContext& c, const CMDTK_TaskFullInfoRsp& rsp) {
    if (!StoreTaskDetails(c, rsp)) return Fail();
    ++detailsReceived_;
    CompleteWhenAllArrived(c);
}

void CWishRefreshBase::OnRefreshCountRsp(WishContext& c, const CMD_RreshCountRsp& rsp) {
    if (!ApplyRefreshCount(c, rsp)) return Fail();
    refreshCountReceived_ = true;
    CompleteWhenAllArrived(c);
}

void CWishRefreshBase::CompleteWhenAllArrived(WishContext& c) {
    // Complete runs once the count and all requested details are in; with no details requested
    // only the count is awaited.
    if (refreshCountReceived_ && detailsReceived_ >= detailsRequested_) Complete(c);
}

void CWishAutoRefreshReply::OnLoginRsp(WishContext& c, const CMD_Login_Rsp&) {
    // The automatic refresh only asks to replace every task.
    c.send.send_task_action(kTaskReplaceAll, 0, 0, 0);
}

void CWishRefreshReplyEx::OnBegin(WishContext& c) { c.ui.EnableWindow(WishWindow::WishDialog, false); }
void CWishRefreshReplyEx::OnEnd(WishContext& c) { c.ui.EnableWindow(WishWindow::WishDialog, true); }

void CWishRefreshReplyEx::OnLoginRsp(WishContext& c, const CMD_Login_Rsp&) {
    // Accepted tasks are given up first; the replace-all request goes out right away only when
    // none was sent, otherwise after the last give-up answer.
    for (const WishSlot& slot : c.data.slots)
        for (const SlotTask& t : slot.tasks)
            if (t.state == kTaskAccepted) {
                c.send.send_task_action(kTaskGiveUp, t.taskId, slot.goalId, t.taskValue);
                ++giveUpsSent_;
            }
    if (giveUpsSent_ == 0) c.send.send_task_action(kTaskReplaceAll, 0, 0, 0);
}

void CWishRefreshReplyEx::OnTaskActionRsp(WishContext& c, const CMDTK_TaskActionRsp& rsp) {
    WishSlot* slot = c.data.FindSlot(rsp.nGoalId);
    SlotTask* task = slot ? WishDataCache::FindSlotTask(*slot, rsp.nTaskId) : nullptr;
    // Each answer must be a successful give-up of a task still accepted in its slot.
    if (rsp.nResult != 0 || rsp.nAction != kTaskGiveUp || !task || task->state != kTaskAccepted) return Fail();
    WishDataCache::RemoveSlotTask(*slot, rsp.nTaskId);
    if (++giveUpsAnswered_ == giveUpsSent_) c.send.send_task_action(kTaskReplaceAll, 0, 0, 0);
}

void CWishRefreshReplyEx::Complete(WishContext& c) {
    c.ui.UpdateView(kViewTasks | kViewCounters);
    Done();
}

// ---------------------------------------------------------------------------
// One task action.

void CWishActReply::OnBegin(WishContext& c) { c.ui.EnableWindow(WishWindow::WishDialog, false); }
void CWishActReply::OnEnd(WishContext& c) { c.ui.EnableWindow(WishWindow::WishDialog, true); }

void CWishActReply::OnLoginRsp(WishContext& c, const CMD_Login_Rsp&) {
    // Only accept, give up and finish are sent; any other action fails before a request.
    if (action_ != kTaskAccept && action_ != kTaskGiveUp && action_ != kTaskFinish) return Fail();
    c.send.send_task_action(action_, taskId_, goalId_, taskValue_);
}

void CWishActReply::OnTaskActionRsp(WishContext& c, const CMDTK_TaskActionRsp& rsp) {
    WishSlot* slot = c.data.FindSlot(goalId_);
    SlotTask* task = slot ? WishDataCache::FindSlotTask(*slot, taskId_) : nullptr;
    if (rsp.nResult != 0 || !task) return Fail();
    // The state rules are checked against the cache: accept needs an available task and takes the
    // server's task value; give up and finish need an accepted one, and a given-up task leaves its
    // slot.
    switch (rsp.nAction) {
    case kTaskAccept:
        if (task->state != kTaskAvailable) return Fail();
        task->state = kTaskAccepted;
        task->taskValue = rsp.nTaskValue;
        break;
    case kTaskGiveUp:
        if (task->state != kTaskAccepted) return Fail();
        WishDataCache::RemoveSlotTask(*slot, taskId_);
        break;
    case kTaskFinish:
        if (task->state != kTaskAccepted) return Fail();
        task->state = kTaskFinished;
        break;
    default:
        return Fail();
    }
    c.ui.UpdateView(kViewTasks);
    Done();
}

// ---------------------------------------------------------------------------
// Award list.

void CWishQueryAwardReply::OnLoginRsp(WishContext& c, const CMD_Login_Rsp&) { c.send.send_goals_full(0); }

void CWishQueryAwardReply::OnGoalsFullRsp(WishContext& c, const CMDGA__Goals_full_Rsp& rsp) {
    // The award list is the answer for goal id 0, as asked on login.
    if (rsp.nGoalId != 0) return Fail();
    // The goal list is rebuilt from the answer, keeping the first record of each id, then sorted
    // largest id first.
    c.data.goals.clear();
    for (const GoalRecord& g : rsp.arrGoals)
        if (!c.data.FindGoal(g.goalId)) c.data.goals.push_back(g);  // the first of an id counts
    c.data.SortGoals();
    c.data.awardListLoaded = true;
    c.ui.UpdateView(fromQueryAward_ ? kViewBrowseCenter : kViewChooseCenter | 0x20);
    Done();
}

// ---------------------------------------------------------------------------
// Exchange.

void CWishBuyReply::OnBegin(WishContext& c) {
    c.ui.EnableWindow(fromWishDialog_ ? WishWindow::WishDialog : WishWindow::ChooseCenter, false);
}

void CWishBuyReply::OnEnd(WishContext& c) {
    c.ui.EnableWindow(fromWishDialog_ ? WishWindow::WishDialog : WishWindow::ChooseCenter, true);
}

void CWishBuyReply::OnLoginRsp(WishContext& c, const CMD_Login_Rsp&) { c.send.send_exchange_goal(goalId_, n_, coupons_); }

void CWishBuyReply::OnExchangeGoalsRsp(WishContext& c, const CMDGA_exchange_goals_Rsp& rsp) {
    if (rsp.nResult != 0) return Fail();
    Done();
    c.ui.ShowExchangeDone(coupons_, name_);
}

// ---------------------------------------------------------------------------
// Following and stopping to follow.

void CWishAttentionReplyEx::OnBegin(WishContext& c) { c.ui.EnableWindow(WishWindow::ChooseCenter, false); }
void CWishAttentionReplyEx::OnEnd(WishContext& c) { c.ui.EnableWindow(WishWindow::ChooseCenter, true); }

void CWishAttentionReplyEx::OnLoginRsp(WishContext& c, const CMD_Login_Rsp&) {
    // Current gives the attention operation at index_; with none the chain fails as impossible.
    const AttentionOp* op = Current();
    if (!op) return Fail(kWishImpossible);
    // Before an unfollow every accepted task of the goal is given up, and the interest request
    // waits for all of those answers.
    if (!op->follow) {
        const WishSlot* slot = c.data.FindSlot(op->goalId);
        if (!slot) return Fail();
        for (const SlotTask& t : slot->tasks)
            if (t.state == kTaskAccepted) {
                c.send.send_task_action(kTaskGiveUp, t.taskId, op->goalId, t.taskValue);
                ++giveUpsSent_;
            }
    }
    if (giveUpsSent_ == 0) SendCurrentInterest(c);
}

void CWishAttentionReplyEx::OnTaskActionRsp(WishContext& c, const CMDTK_TaskActionRsp& rsp) {
    const AttentionOp* op = Current();
    if (!op) return Fail(kWishImpossible);
    WishSlot* slot = c.data.FindSlot(op->goalId);
    SlotTask* task = slot ? WishDataCache::FindSlotTask(*slot, rsp.nTaskId) : nullptr;
    if (rsp.nResult != 0 || rsp.nAction != kTaskGiveUp || !task || task->state != kTaskAccepted) return Fail();
    WishDataCache::RemoveSlotTask(*slot, rsp.nTaskId);
    if (++giveUpsAnswered_ == giveUpsSent_) SendCurrentInterest(c);
}

void CWishAttentionReplyEx::SendCurrentInterest(WishContext& c) {
    const AttentionOp* op = Current();
    if (!op) return Fail(kWishImpossible);
    // followOutstanding_ and, for a follow, goodsOutstanding_ mark the answers still awaited
    // before the next operation.
    followOutstanding_ = true;
    c.send.send_interest_act(op->follow, op->goalId);
    if (op->follow) {
        c.send.send_id_task_goods({op->goalId});
        goodsOutstanding_ = true;
    }
}

void CWishAttentionReplyEx::OnInterestActRsp(WishContext& c, const CMDGA_interest_act_Rsp& rsp) {
    const AttentionOp* op = Current();
    if (!op) return Fail(kWishImpossible);
    // The answer must be of the same kind as the current operation.
    if (rsp.nOperation != (op->follow ? kFollow : kUnfollow)) return Fail();
    if (op->follow)
        c.data.GetSlot(rsp.nGoalId);
    else
        c.data.RemoveSlot(rsp.nGoalId);
    followOutstanding_ = false;
    // The next operation starts only when no interest, goods or give-up answer is pending,
    // whichever of them arrives last.
    if (!goodsOutstanding_ && giveUpsAnswered_ == giveUpsSent_) NextOperation(c);
}

void CWishAttentionReplyEx::OnIDTaskGoodsRsp(WishContext& c, const CMD_IDtaskgoodsRsp& rsp) {
    const AttentionOp* op = Current();
    if (!op) return Fail(kWishImpossible);
    if (!op->follow) return Fail();
    WishDataCache::SetSlotGoods(c.data.GetSlot(op->goalId), rsp.arrGoods);
    goodsOutstanding_ = false;
    if (!followOutstanding_ && giveUpsAnswered_ == giveUpsSent_) NextOperation(c);
}

void CWishAttentionReplyEx::NextOperation(WishContext& c) {
    // For a following operation the counters are cleared and its interest request goes out at
    // once.
    ++index_;
    if (Current()) {
        followOutstanding_ = goodsOutstanding_ = false;
        giveUpsSent_ = giveUpsAnswered_ = 0;
        SendCurrentInterest(c);
        return;
    }
    // After the last operation the chain ends, then the hover state and the views are reset and
    // the chooser is closed.
    Done();
    c.ui.ResetHover();
    c.ui.UpdateView(kViewSlots | kViewTasks | kViewHoverFrame);
    c.ui.UpdateView(kViewCloseChooser);
}
