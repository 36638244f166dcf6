/*
 * Lists the lobby message classes as registry entries, one PROTOCOL_ENTRY per class. AllMessages
 * in registry.cpp puts this group first, ahead of the table, game and task groups. Adding a lobby
 * class means adding its entry here, and its position in this array sets its position in the
 * combined list.
 */
#include "protocol/lobby_messages.h"
#include "protocol/registry.h"

namespace protocol {

std::span<const MessageEntry> LobbyMessageEntries() {
    // As a function-local static, the array is built once, so the span returned below stays valid
    // for the rest of the program.
    static const MessageEntry entries[] = {
        PROTOCOL_ENTRY(CMD_TokenReq),
        PROTOCOL_ENTRY(CMD_TokenRsp),
        PROTOCOL_ENTRY(CMD_LoginReq),
        PROTOCOL_ENTRY(CMD_Login_Rsp),
        PROTOCOL_ENTRY(CMD_Logout_Req),
        PROTOCOL_ENTRY(CMD_Lonout_Rsp),
        PROTOCOL_ENTRY(CMD_HeartBeat),
        PROTOCOL_ENTRY(CMD_SpeedReq),
        PROTOCOL_ENTRY(CMD_SpeedRsp),
        PROTOCOL_ENTRY(CMD_OSSTokenReq),
        PROTOCOL_ENTRY(CMD_OSSTokenRsp),
        PROTOCOL_ENTRY(CMD_PlayerInfoRsp),
        PROTOCOL_ENTRY(CMD_MatchStatusQuery),
        PROTOCOL_ENTRY(CMD_MatchListRsp),
        PROTOCOL_ENTRY(CMDMS_HasRight),
        PROTOCOL_ENTRY(CMD_SignUpReq),
        PROTOCOL_ENTRY(CMD_SignUpRsp),
        PROTOCOL_ENTRY(CMD_MyMatchReq),
        PROTOCOL_ENTRY(CMD_MyMatchRsp),
        PROTOCOL_ENTRY(CMD_AllMatchInfoReq),
        PROTOCOL_ENTRY(CMD_AllMatchInfoRsp),
        PROTOCOL_ENTRY(CMD_PlanCountChanged),
        PROTOCOL_ENTRY(CMD_PlayerHaveMatchStart),
        PROTOCOL_ENTRY(CMD_AllFreeMatch),
        PROTOCOL_ENTRY(CMD_ClientMatchStartRsp),
        PROTOCOL_ENTRY(CMD_SignUpUserNumReq),
        PROTOCOL_ENTRY(CMD_SignUpUserNumRsp),
        PROTOCOL_ENTRY(CMD_PlayerChangeGame),
        PROTOCOL_ENTRY(CMD_LeftZoneIdList),
        PROTOCOL_ENTRY(CMD_ClientSoftAndHardWareInfo),
        PROTOCOL_ENTRY(CMD_GuidInfo),
        PROTOCOL_ENTRY(CMD_FundAgentMoneyInfoReq),
        PROTOCOL_ENTRY(CMD_FundAgentMoneyInfoRsp),
        PROTOCOL_ENTRY(CMD_TextMessage),
        PROTOCOL_ENTRY(CMD_SalaryInfoReq),
        PROTOCOL_ENTRY(CMD_SalaryInfoRsp),
        PROTOCOL_ENTRY(CMD_SalaryGetReq),
        PROTOCOL_ENTRY(CMD_SalaryGetRsp),
        PROTOCOL_ENTRY(CMD_TaskFinshRsp),
        PROTOCOL_ENTRY(CMD_SysBroadcast),
    };
    // The span's size comes from the initializer count, so no separate count needs updating when
    // an entry is added.
    return entries;
}

}  // namespace protocol
