// Web token and notice messages of the lobby server connection.
#pragma once

#include "protocol/cmd_base.h"

namespace protocol {

struct CMD_OSSTokenRsp : Message<CMD_OSSTokenRsp, 0x0110> {
    std::int64_t nValue0 = 0;       // 0
    std::int64_t nUserId = 0;       // 1
    std::int32_t nValue2 = 0;       // 2
    std::int32_t nServerToken = 0;  // 3: the one-time token
    std::int32_t nLinkKind = 0;     // 4: the page asked for
    std::int32_t nRet = 0;          // 5: 0 success
    static auto Fields() {
        using M = CMD_OSSTokenRsp;
        return fields(field(0, &M::nValue0), field(1, &M::nUserId), field(2, &M::nValue2), field(3, &M::nServerToken),
                      field(4, &M::nLinkKind), field(5, &M::nRet));
    }
};

struct CMD_OSSTokenReq : Message<CMD_OSSTokenReq, 0x010F> {
    std::int64_t nValue0 = 0;    // 0
    std::int64_t nUserId = 0;    // 1
    std::int32_t nValue2 = 0;    // 2
    std::int32_t nLinkKind = 0;  // 4: which page the token is for
    CMD_OSSTokenRsp rsp;         // never read, written or filled
    static auto Fields() {
        using M = CMD_OSSTokenReq;
        return fields(field(0, &M::nValue0), field(1, &M::nUserId),
                      field(2, &M::nValue2), field(4, &M::nLinkKind));
    }
};

struct CMD_TextMessage : Message<CMD_TextMessage, 0x0807> {
    std::int64_t nUserId = 0;  // 0
    std::u16string strText;    // 1
    static auto Fields() {
        using M = CMD_TextMessage;
        return fields(field(0, &M::nUserId), field(1, &M::strText));
    }
};

struct CMD_SysBroadcast : Message<CMD_SysBroadcast, 0x8880> {
    std::u16string strText;    // 0
    std::int32_t nValue1 = 0;  // 1
    static auto Fields() {
        using M = CMD_SysBroadcast;
        return fields(field(0, &M::strText), field(1, &M::nValue1));
    }
};

// A task of the wish program was finished; the five values go on to it.
struct CMD_TaskFinshRsp : Message<CMD_TaskFinshRsp, 0x0840> {
    std::int64_t nUserId = 0;    // 0
    std::int32_t nTaskId = 0;    // 1
    std::int32_t nGoalId = 0;    // 2
    std::int32_t nFinished = 0;  // 3
    std::int32_t nProgress = 0;  // 4
    std::int32_t nFinal = 0;     // 5: progress at the finish
    static auto Fields() {
        using M = CMD_TaskFinshRsp;
        return fields(field(0, &M::nUserId), field(1, &M::nTaskId), field(2, &M::nGoalId), field(3, &M::nFinished),
                      field(4, &M::nProgress), field(5, &M::nFinal));
    }
};

}  // namespace protocol
