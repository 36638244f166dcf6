// Messages of the wish server's task service (kind 0x010D) and goal service
// (kind 0x010E), and the records of their lists. Every field is required:
// numbers of their exact width, texts in either UTF-16 order; lists are
// read only when their count is not 0.
#pragma once

#include "protocol/cmd_base.h"
#include "protocol/player_records.h"

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

namespace protocol {

// A task of a task list.
struct TaskItem {
    std::int64_t taskValue = 0;  // issued by the server, returned with every action on the task
    std::int32_t goalId = 0;
    std::int32_t taskId = 0;
    static auto Values() { return std::tuple{&TaskItem::taskValue, &TaskItem::goalId, &TaskItem::taskId}; }
};

// Task details: the client uses the id and the name.
struct TaskDetailRecord {
    std::int32_t taskId = 0;
    std::u16string name;
    std::u16string text3;
    std::u16string text4;
    std::int32_t value5 = 0;
    std::int32_t value6 = 0;
    std::int32_t value7 = 0;
    std::int32_t value8 = 0;
    std::u16string text9;
    std::int32_t value10 = 0;
    std::u16string text11;
    std::u16string text12;
    std::u16string text13;
    std::int32_t value14 = 0;
    std::int32_t value15 = 0;
    static auto Values() {
        using R = TaskDetailRecord;
        return std::tuple{&R::taskId,  &R::name,    &R::text3,  &R::text4,  &R::value5,
                          &R::value6,  &R::value7,  &R::value8, &R::text9,  &R::value10,
                          &R::text11,  &R::text12,  &R::text13, &R::value14, &R::value15};
    }
};

// Record k belongs to TaskDetailRecord k.
struct TaskDetailText {
    std::u16string text1;
    std::u16string text2;
    std::int32_t value3 = 0;
    std::int32_t value4 = 0;
    std::int32_t target = 0;  // the count the task's progress runs up to
    static auto Values() {
        using R = TaskDetailText;
        return std::tuple{&R::text1, &R::text2, &R::value3, &R::value4, &R::target};
    }
};

struct TaskDetailValue {
    std::int64_t value1 = 0;
    std::int32_t value2 = 0;
    std::int32_t progress = 0;  // current progress of an accepted task
    std::u16string text4;
    static auto Values() {
        using R = TaskDetailValue;
        return std::tuple{&R::value1, &R::value2, &R::progress, &R::text4};
    }
};

// An award the player can wish for.
struct GoalRecord {
    std::int32_t goalId = 0;
    std::u16string name;
    std::u16string bigPicture;    // picture address
    std::u16string smallPicture;  // picture address
    std::int32_t value5 = 0;
    std::int32_t fragments = 0;   // fragments needed for one exchange
    std::int32_t couponPrice = 0; // 0 = not to be had for coupons
    std::int32_t value8 = 0;
    AnyFlag flag;
    std::int64_t value10 = 0;
    std::int32_t value11 = 0;
    std::int32_t value12 = 0;
    std::int32_t value13 = 0;
    std::int64_t value14 = 0;
    static auto Values() {
        using R = GoalRecord;
        return std::tuple{&R::goalId,      &R::name,   &R::bigPicture, &R::smallPicture, &R::value5,
                          &R::fragments,   &R::couponPrice, &R::value8, &R::flag,        &R::value10,
                          &R::value11,     &R::value12, &R::value13,   &R::value14};
    }
};

struct TaskGoodsItem {
    std::int32_t goalId = 0;
    std::int32_t taskId = 0;
    std::int32_t fragments = 0;  // fragments the task earns
    static auto Values() { return std::tuple{&TaskGoodsItem::goalId, &TaskGoodsItem::taskId, &TaskGoodsItem::fragments}; }
};

// Fields 0 and 1 of every class of both services.
template <class Derived, std::uint16_t Id, std::uint16_t Kind>
struct WishMessage : Message<Derived, Id, Kind> {
    std::int64_t nToken = 0;   // 0: the session token of the wish server's login reply
    std::int64_t nUserId = 0;  // 1
    // The class's table: fields 0 and 1, then `rest`.
    template <class... Steps>
    static auto With(Steps... rest) {
        return fields(field(0, &WishMessage::nToken), field(1, &WishMessage::nUserId), rest...);
    }
};

template <class Derived, std::uint16_t Id>
using TaskMessage = WishMessage<Derived, Id, MSG_KIND_TASK>;
template <class Derived, std::uint16_t Id>
using GoalMessage = WishMessage<Derived, Id, MSG_KIND_GOAL>;

// ---------------------------------------------------------------------------
// Task service.

// Task list kinds.
constexpr std::int32_t kTasksAccepted = 2;
constexpr std::int32_t kTasksAvailable = 4;
constexpr std::int32_t kTasksRefreshed = 100;

struct CMDTK_TaskListReq : TaskMessage<CMDTK_TaskListReq, 4097> {
    std::int32_t nListKind = 0;  // 2: kTasksAccepted or kTasksAvailable
    static auto Fields() { return With(field(2, &CMDTK_TaskListReq::nListKind)); }
};

// List kinds 0 and 3 carry int32 values in field 4, the others tasks in field 5.
struct CMDTK_TaskListRsp : TaskMessage<CMDTK_TaskListRsp, 4098> {
    std::int32_t nListKind = 0;          // 2
    std::int32_t nCount = 0;             // 3
    std::vector<std::int32_t> arrValues; // 4
    std::vector<TaskItem> arrTasks;      // 5
    bool HoldsValues() const { return nListKind == 0 || nListKind == 3; }
    static auto Fields() {
        using M = CMDTK_TaskListRsp;
        return With(field(2, &M::nListKind), field(3, &M::nCount),
                    only_if([](const M& m) { return m.nCount != 0 && m.HoldsValues(); }, list(4, &M::arrValues)),
                    only_if([](const M& m) { return m.nCount != 0 && !m.HoldsValues(); }, list(5, &M::arrTasks)));
    }
};

// Detail kinds, from the task's state in the client.
constexpr std::int32_t kDetailAvailable = 0;
constexpr std::int32_t kDetailAccepted = 1;
constexpr std::int32_t kDetailFinished = 3;

struct CMDTK_TaskFullInfoReq : TaskMessage<CMDTK_TaskFullInfoReq, 4099> {
    std::int32_t nTaskId = 0;                    // 2
    std::int32_t nDetailKind = kDetailAccepted;  // 3
    static auto Fields() {
        using M = CMDTK_TaskFullInfoReq;
        return With(field(2, &M::nTaskId), field(3, &M::nDetailKind));
    }
};

// Fields 6 and 7 travel when the record count is not 0; field 8 besides
// when the detail kind is kDetailAccepted (and is read when the value
// count is not 0).
struct CMDTK_TaskFullInfoRsp : TaskMessage<CMDTK_TaskFullInfoRsp, 4100> {
    std::int32_t nTaskId = 0;                    // 2: the id of the first record
    std::int32_t nDetailKind = 0;                // 3
    std::int32_t nRecordCount = 0;               // 4
    std::int32_t nValueCount = 0;                // 5
    std::vector<TaskDetailRecord> arrRecords;    // 6
    std::vector<TaskDetailText> arrTexts;        // 7
    std::vector<TaskDetailValue> arrValues;      // 8
    static auto Fields() {
        using M = CMDTK_TaskFullInfoRsp;
        return With(field(2, &M::nTaskId), field(3, &M::nDetailKind), field(4, &M::nRecordCount),
                    field(5, &M::nValueCount),
                    only_if([](const M& m) { return m.nRecordCount != 0; }, list(6, &M::arrRecords),
                            list(7, &M::arrTexts)),
                    only_if([](const M& m) { return m.nRecordCount != 0 && m.nDetailKind == kDetailAccepted; },
                            list(8, &M::arrValues).gated_by(&M::nValueCount)));
    }
};

// Task actions.
constexpr std::int32_t kTaskAccept = 0;
constexpr std::int32_t kTaskGiveUp = 1;
constexpr std::int32_t kTaskFinish = 2;
constexpr std::int32_t kTaskReplaceAll = 3;  // fields 3 to 5 are 0

struct CMDTK_TaskActionReq : TaskMessage<CMDTK_TaskActionReq, 4101> {
    std::int32_t nAction = 0;     // 2
    std::int32_t nTaskId = 0;     // 3
    std::int32_t nGoalId = 0;     // 4
    std::int64_t nTaskValue = 0;  // 5
    std::u16string strNote;       // 6: sent empty
    static auto Fields() {
        using M = CMDTK_TaskActionReq;
        return With(field(2, &M::nAction), field(3, &M::nTaskId), field(4, &M::nGoalId), field(5, &M::nTaskValue),
                    field(6, &M::strNote));
    }
};

struct CMDTK_TaskActionRsp : TaskMessage<CMDTK_TaskActionRsp, 4102> {
    std::int32_t nAction = 0;     // 2
    std::int32_t nTaskId = 0;     // 3
    std::int32_t nResult = 0;     // 4: 0 = done
    std::int32_t nValue5 = 0;     // 5
    std::int32_t nGoalId = 0;     // 6
    std::int64_t nTaskValue = 0;  // 7: the task value after the action
    std::int32_t nValue8 = 0;     // 8
    std::u16string strText9;      // 9
    static auto Fields() {
        using M = CMDTK_TaskActionRsp;
        return With(field(2, &M::nAction), field(3, &M::nTaskId), field(4, &M::nResult), field(5, &M::nValue5),
                    field(6, &M::nGoalId), field(7, &M::nTaskValue), field(8, &M::nValue8), field(9, &M::strText9));
    }
};

// ---------------------------------------------------------------------------
// Goal service.

struct CMDGA_Goals_Full_Req : GoalMessage<CMDGA_Goals_Full_Req, 1> {
    std::int32_t nGoalId = 0;  // 2: 0 asks for every goal
    static auto Fields() { return With(field(2, &CMDGA_Goals_Full_Req::nGoalId)); }
};

struct CMDGA__Goals_full_Rsp : GoalMessage<CMDGA__Goals_full_Rsp, 2> {
    std::int32_t nGoalId = 0;          // 2: the goal asked for, 0 = the whole list
    std::int32_t nCount = 0;           // 3
    std::vector<GoalRecord> arrGoals;  // 4
    static auto Fields() {
        using M = CMDGA__Goals_full_Rsp;
        return With(field(2, &M::nGoalId), field(3, &M::nCount),
                    only_if([](const M& m) { return m.nCount != 0; }, list(4, &M::arrGoals)));
    }
};

struct CMDGA_list_goals_Req : GoalMessage<CMDGA_list_goals_Req, 3> {
    std::int32_t nValue2 = 0;  // 2
    static auto Fields() { return With(field(2, &CMDGA_list_goals_Req::nValue2)); }
};

struct CMDGA_list_goals_Rsp : GoalMessage<CMDGA_list_goals_Rsp, 4> {
    std::int32_t nStatus = 0;                // 2: 1 = the list is valid
    std::int32_t nCount = 0;                 // 3
    std::vector<std::int64_t> arrValues;     // 4
    std::vector<std::int32_t> arrGoalIds;    // 5: the goals the player follows
    static auto Fields() {
        using M = CMDGA_list_goals_Rsp;
        return With(field(2, &M::nStatus), field(3, &M::nCount),
                    only_if([](const M& m) { return m.nCount != 0; }, list(4, &M::arrValues),
                            list(5, &M::arrGoalIds)));
    }
};

struct CMDGA_exchange_goal_Req : GoalMessage<CMDGA_exchange_goal_Req, 5> {
    static constexpr std::int32_t kPayFragments = 0;
    static constexpr std::int32_t kPayCoupons = 1;

    std::int32_t nGoalId = 0;  // 2
    std::int32_t nCount = 0;   // 3
    std::int32_t nValue4 = 0;  // 4
    std::int32_t nPayment = kPayFragments;  // 5
    static auto Fields() {
        using M = CMDGA_exchange_goal_Req;
        return With(field(2, &M::nGoalId), field(3, &M::nCount), field(4, &M::nValue4), field(5, &M::nPayment));
    }
};

struct CMDGA_exchange_goals_Rsp : GoalMessage<CMDGA_exchange_goals_Rsp, 6> {
    std::int32_t nResult = 0;  // 2: 0 = exchanged
    static auto Fields() { return With(field(2, &CMDGA_exchange_goals_Rsp::nResult)); }
};

constexpr std::int32_t kFollow = 0;
constexpr std::int32_t kUnfollow = 1;

struct CMDGA_interest_act_Req : GoalMessage<CMDGA_interest_act_Req, 9> {
    std::int32_t nOperation = kFollow;  // 2
    std::int32_t nGoalId = 0;           // 3
    static auto Fields() {
        using M = CMDGA_interest_act_Req;
        return With(field(2, &M::nOperation), field(3, &M::nGoalId));
    }
};

struct CMDGA_interest_act_Rsp : GoalMessage<CMDGA_interest_act_Rsp, 10> {
    std::int32_t nOperation = 0;  // 2
    std::int32_t nResult = 0;     // 3: 0 = done
    std::int32_t nGoalId = 0;     // 4
    std::u16string strText5;      // 5
    static auto Fields() {
        using M = CMDGA_interest_act_Rsp;
        return With(field(2, &M::nOperation), field(3, &M::nResult), field(4, &M::nGoalId), field(5, &M::strText5));
    }
};

struct CMD_RreshCountReq : GoalMessage<CMD_RreshCountReq, 11> {
    static auto Fields() { return With(); }
};

struct CMD_RreshCountRsp : GoalMessage<CMD_RreshCountRsp, 12> {
    static constexpr std::int32_t kModeCount = 0;  // field 2 holds the count
    static constexpr std::int32_t kModeZero = 1;   // the count is 0

    std::int32_t nUsed = 0;  // 2: task refreshes used today
    std::int32_t nMode = 0;  // 3
    static auto Fields() {
        using M = CMD_RreshCountRsp;
        return With(field(2, &M::nUsed), field(3, &M::nMode));
    }
};

// Field 3 is written whenever the list holds ids, whatever the count says.
struct CMD_IDtaskgoodsReq : GoalMessage<CMD_IDtaskgoodsReq, 13> {
    std::int32_t nCount = 0;               // 2
    std::vector<std::int32_t> arrGoalIds;  // 3
    static auto Fields() {
        using M = CMD_IDtaskgoodsReq;
        return With(field(2, &M::nCount), list(3, &M::arrGoalIds).gated_by(&M::nCount));
    }
};

struct CMD_IDtaskgoodsRsp : GoalMessage<CMD_IDtaskgoodsRsp, 14> {
    std::int32_t nCount = 0;              // 2
    std::vector<TaskGoodsItem> arrGoods;  // 3
    static auto Fields() {
        using M = CMD_IDtaskgoodsRsp;
        return With(field(2, &M::nCount), list(3, &M::arrGoods).gated_by(&M::nCount));
    }
};

}  // namespace protocol
