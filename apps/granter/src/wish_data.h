// WishDataCache: everything the wish program knows of the player's wishes.
// Written by the request chains and the lobby link, read by the dialogs;
// used on the UI thread only.
#pragma once

#include "protocol/task_messages.h"

#include <cstdint>
#include <string>
#include <vector>

using protocol::GoalRecord;

// A task's details: one TaskDetailRecord and its TaskDetailText.
struct TaskRecord {
    protocol::TaskDetailRecord detail;
    protocol::TaskDetailText text;
    std::int32_t TaskId() const { return detail.taskId; }
};

enum TaskState : std::int32_t { kTaskAvailable = 1, kTaskAccepted = 2, kTaskFinished = 3 };

struct SlotTask {
    std::int32_t taskId = 0;
    std::int64_t taskValue = 0;
    std::int32_t state = 0;
    std::int32_t progress = 0;
};

struct GoodsPair {
    std::int32_t taskId = 0;
    std::int32_t fragments = 0;
};

// One followed goal.
struct WishSlot {
    std::int32_t goalId = 0;
    std::vector<SlotTask> tasks;
    std::vector<GoodsPair> goods;
};

struct WalletEntry {
    std::int32_t currency = 0;
    std::int64_t amount = 0;
    std::u16string name;
};

constexpr std::int32_t kCouponCurrency = 3;

class WishDataCache {
public:
    bool dataLoaded = false;
    std::vector<GoalRecord> goals;
    std::vector<TaskRecord> taskRecords;
    std::vector<WishSlot> slots;
    std::int32_t refreshesUsed = 0;
    bool awardListLoaded = false;
    std::vector<WalletEntry> money1;  // platform currencies
    std::vector<WalletEntry> money2;  // fragments: currency = goal id
    bool moneyPending = false;

    GoalRecord* FindGoal(std::int32_t goalId);
    GoalRecord& GetGoal(std::int32_t goalId);
    TaskRecord* FindTaskRecord(std::int32_t taskId);
    TaskRecord& GetTaskRecord(std::int32_t taskId);
    WishSlot* FindSlot(std::int32_t goalId);
    WishSlot& GetSlot(std::int32_t goalId);
    void RemoveSlot(std::int32_t goalId);
    static SlotTask* FindSlotTask(WishSlot& slot, std::int32_t taskId);
    static SlotTask& GetSlotTask(WishSlot& slot, std::int32_t taskId);
    static void RemoveSlotTask(WishSlot& slot, std::int32_t taskId);
    static void SetSlotGoods(WishSlot& slot, const std::vector<protocol::TaskGoodsItem>& goods);

    // The reset of a new login: the money lists and the pending flag stay.
    void Clear();
    // Goals by id, largest first (ids compared as unsigned 32-bit).
    void SortGoals();

    bool IsFollowed(std::int32_t goalId) const;
    bool AnyAcceptedTask() const;
    bool SlotHasAcceptedTask(std::int32_t goalId) const;
    std::int32_t OwnedFragments(std::int32_t goalId) const;
    std::int64_t CouponBalance() const;
};
