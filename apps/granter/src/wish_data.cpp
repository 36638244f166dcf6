/*
 * Finds, creates and removes goals, task records, followed slots and their tasks in
 * WishDataCache's vectors by linear search on id. The Get methods return the existing entry or
 * append a default one carrying only the id, so they never fail. Their pointers and references
 * point into the vectors and hold only until the next insert or erase there. The queries answer
 * from the slots and the two wallet lists.
 */
#include "wish_data.h"

#include <algorithm>

namespace {

// Returns a pointer to the first element that satisfies pred, or nullptr when none does.
template <class Vec, class Pred>
auto* FindIn(Vec& v, Pred pred) {
    const auto it = std::find_if(v.begin(), v.end(), pred);
    return it == v.end() ? nullptr : &*it;
}

// The first entry of the currency wins; a currency missing from the list counts as 0.
std::int64_t AmountOf(const std::vector<WalletEntry>& list, std::int32_t currency) {
    for (const WalletEntry& e : list)
        if (e.currency == currency) return e.amount;
    return 0;
}

}  // namespace

GoalRecord* WishDataCache::FindGoal(std::int32_t goalId) {
    return FindIn(goals, [&](const GoalRecord& g) { return g.goalId == goalId; });
}

// On a miss a default record holding just goalId is appended and returned.
GoalRecord& WishDataCache::GetGoal(std::int32_t goalId) {
    if (GoalRecord* g = FindGoal(goalId)) return *g;
    goals.emplace_back().goalId = goalId;
    return goals.back();
}

TaskRecord* WishDataCache::FindTaskRecord(std::int32_t taskId) {
    return FindIn(taskRecords, [&](const TaskRecord& t) { return t.TaskId() == taskId; });
}

TaskRecord& WishDataCache::GetTaskRecord(std::int32_t taskId) {
    if (TaskRecord* t = FindTaskRecord(taskId)) return *t;
    // A new TaskRecord is keyed by its detail's taskId, which is what TaskId reads.
    taskRecords.emplace_back().detail.taskId = taskId;
    return taskRecords.back();
}

WishSlot* WishDataCache::FindSlot(std::int32_t goalId) {
    return FindIn(slots, [&](const WishSlot& s) { return s.goalId == goalId; });
}

WishSlot& WishDataCache::GetSlot(std::int32_t goalId) {
    if (WishSlot* s = FindSlot(goalId)) return *s;
    slots.emplace_back().goalId = goalId;
    return slots.back();
}

// Only the first slot with the id is removed; an id not found does nothing.
void WishDataCache::RemoveSlot(std::int32_t goalId) {
    const auto it = std::find_if(slots.begin(), slots.end(), [&](const WishSlot& s) { return s.goalId == goalId; });
    if (it != slots.end()) slots.erase(it);
}

SlotTask* WishDataCache::FindSlotTask(WishSlot& slot, std::int32_t taskId) {
    return FindIn(slot.tasks, [&](const SlotTask& t) { return t.taskId == taskId; });
}

SlotTask& WishDataCache::GetSlotTask(WishSlot& slot, std::int32_t taskId) {
    if (SlotTask* t = FindSlotTask(slot, taskId)) return *t;
    slot.tasks.emplace_back().taskId = taskId;
    return slot.tasks.back();
}

void WishDataCache::RemoveSlotTask(WishSlot& slot, std::int32_t taskId) {
    const auto it =
        std::find_if(slot.tasks.begin(), slot.tasks.end(), [&](const SlotTask& t) { return t.taskId == taskId; });
    if (it != slot.tasks.end()) slot.tasks.erase(it);
}

void WishDataCache::SetSlotGoods(WishSlot& slot, const std::vector<protocol::TaskGoodsItem>& goods) {
    // Replaces the slot's goods with the list's entries for this slot's goal, in their order; a
    // list only for other goals leaves the slot with none.
    slot.goods.clear();
    for (const auto& g : goods)
        if (g.goalId == slot.goalId) slot.goods.push_back({g.taskId, g.fragments});
}

void WishDataCache::Clear() {
    dataLoaded = false;
    goals.clear();
    taskRecords.clear();
    slots.clear();
    awardListLoaded = false;
    refreshesUsed = 0;
}

void WishDataCache::SortGoals() {
    // Ids are compared as unsigned, so a negative id such as -1 counts as 4294967295 and sorts
    // first; stable_sort keeps equal ids in their former order.
    std::stable_sort(goals.begin(), goals.end(), [](const GoalRecord& a, const GoalRecord& b) {
        return std::uint32_t(a.goalId) > std::uint32_t(b.goalId);
    });
}

bool WishDataCache::IsFollowed(std::int32_t goalId) const {
    return std::any_of(slots.begin(), slots.end(), [&](const WishSlot& s) { return s.goalId == goalId; });
}

bool WishDataCache::AnyAcceptedTask() const {
    return std::any_of(slots.begin(), slots.end(), [&](const WishSlot& s) { return SlotHasAcceptedTask(s.goalId); });
}

// Only the first slot with the id is checked; a goal not followed gives false.
bool WishDataCache::SlotHasAcceptedTask(std::int32_t goalId) const {
    for (const WishSlot& s : slots)
        if (s.goalId == goalId)
            return std::any_of(s.tasks.begin(), s.tasks.end(), [](const SlotTask& t) { return t.state == kTaskAccepted; });
    return false;
}

// Fragments live in money2 with the goal id used as the currency.
std::int32_t WishDataCache::OwnedFragments(std::int32_t goalId) const { return std::int32_t(AmountOf(money2, goalId)); }

std::int64_t WishDataCache::CouponBalance() const { return AmountOf(money1, kCouponCurrency); }
