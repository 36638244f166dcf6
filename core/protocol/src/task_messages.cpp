/*
 * Lists the task and goal message classes as registry entries for AllMessages, which appends them
 * after the lobby, table and game groups.
 */
#include "protocol/task_messages.h"
#include "protocol/registry.h"

namespace protocol {

std::span<const MessageEntry> TaskMessageEntries() {
    // As a function-local static, the array is built once; its size follows the initializer count,
    // and the returned span stays valid after the call.
    static const MessageEntry entries[] = {
        PROTOCOL_ENTRY(CMDTK_TaskListReq),
        PROTOCOL_ENTRY(CMDTK_TaskListRsp),
        PROTOCOL_ENTRY(CMDTK_TaskFullInfoReq),
        PROTOCOL_ENTRY(CMDTK_TaskFullInfoRsp),
        PROTOCOL_ENTRY(CMDTK_TaskActionReq),
        PROTOCOL_ENTRY(CMDTK_TaskActionRsp),
        PROTOCOL_ENTRY(CMDGA_Goals_Full_Req),
        PROTOCOL_ENTRY(CMDGA__Goals_full_Rsp),
        PROTOCOL_ENTRY(CMDGA_list_goals_Req),
        PROTOCOL_ENTRY(CMDGA_list_goals_Rsp),
        PROTOCOL_ENTRY(CMDGA_exchange_goal_Req),
        PROTOCOL_ENTRY(CMDGA_exchange_goals_Rsp),
        PROTOCOL_ENTRY(CMDGA_interest_act_Req),
        PROTOCOL_ENTRY(CMDGA_interest_act_Rsp),
        PROTOCOL_ENTRY(CMD_RreshCountReq),
        PROTOCOL_ENTRY(CMD_RreshCountRsp),
        PROTOCOL_ENTRY(CMD_IDtaskgoodsReq),
        PROTOCOL_ENTRY(CMD_IDtaskgoodsRsp),
    };
    return entries;
}

}  // namespace protocol
