// Session messages of the lobby server connection: token, login, user
// record, logout, keep-alive, line speed probe and the machine reports.
#pragma once

#include "protocol/cmd_base.h"
#include "protocol/player_info.h"

namespace protocol {

struct CMD_TokenRsp : Message<CMD_TokenRsp, 0x0102> {
    std::int32_t nServerToken = 0;           // 0: the token of the password proof
    std::int32_t nTime = CurrentTime32();    // 1: optional
    static auto Fields() {
        using M = CMD_TokenRsp;
        return fields(field(0, &M::nServerToken), field(1, &M::nTime).optional());
    }
};

struct CMD_TokenReq : Message<CMD_TokenReq, 0x0101> {
    std::int32_t nRequest = 0;  // 0: the lobby sends 0
    CMD_TokenRsp rsp;           // never read, written or filled
    static auto Fields() { return fields(field(0, &CMD_TokenReq::nRequest)); }
};

struct CMD_Login_Rsp : Message<CMD_Login_Rsp, 0x0104> {
    static constexpr std::int32_t kVersionTooOld = 11;

    std::int32_t nResult = 0;         // 0: 0 success, 11 version too old, else a refusal code
    std::int64_t nSessionToken = 0;   // 1: replaces the token after an account login
    std::int32_t nOnlineSeconds = 0;  // 2: optional
    std::int64_t nServiceToken = 0;   // 11: a service's own session token (the wish server's)
    PlayerInfo info;                  // 12 to 46
    static auto Fields() {
        using M = CMD_Login_Rsp;
        return fields(field(0, &M::nResult), field(1, &M::nSessionToken), field(2, &M::nOnlineSeconds).optional(),
                      field(11, &M::nServiceToken), embed(&M::info, PlayerInfo::HeadFields()),
                      embed(&M::info, PlayerInfo::LoginFields()), embed(&M::info, PlayerInfo::TailFields()));
    }
};

struct CMD_LoginReq : Message<CMD_LoginReq, 0x0103> {
    static constexpr std::int32_t kGuest = 1;
    static constexpr std::int32_t kAccount = 0;
    static constexpr std::int32_t kClientVersion = 20130308;

    std::int32_t nLoginType = kAccount;  // 0: 1 guest, 0 account
    std::int64_t nUserId = 0;            // 1: not read for a guest
    std::u16string strAccount;           // 2: not read for a guest
    std::u16string strPassword;          // 3: the password proof; not read for a guest
    std::int32_t nValue4 = 0;            // 4
    std::u16string strMac;               // 5: MAC address, 12 lower-case hex digits
    std::int32_t nValue6 = 0;            // 6
    std::u16string strText7;             // 7
    std::int64_t nValue8 = 0;            // 8
    std::int64_t nToken64 = 0;           // 9: a service login's 64-bit token
    std::int32_t nToken = 0;             // 10: the server token of an account login
    std::int32_t nValue11 = 0;           // 11
    std::int32_t nValue12 = 0;           // 12
    std::int32_t nValue13 = 0;           // 13
    std::int32_t nValue14 = 0;           // 14: written only when non-zero
    std::int32_t nSourceId = 0;          // 15: written only when non-zero
    std::u16string strVersion;           // 16: version text
    std::int32_t nClientVersion = kClientVersion;  // 17: if present
    std::int32_t nNetLine = 0;           // 18: if present; server line 1 or 2
    std::int32_t nPlatform = 1;          // 19: if present; login platform number
    std::u16string strText20;            // 20: if present
    CMD_Login_Rsp rsp;                   // never read, written or filled
    static auto Fields() {
        using M = CMD_LoginReq;
        return fields(
            field(0, &M::nLoginType),
            read_if([](const M& m) { return m.nLoginType != kGuest; },
                    field(1, &M::nUserId), field(2, &M::strAccount), field(3, &M::strPassword)),
            field(4, &M::nValue4).optional(), field(5, &M::strMac).optional(), field(6, &M::nValue6).optional(),
            field(7, &M::strText7).optional(), field(8, &M::nValue8).optional(), field(9, &M::nToken64).optional(),
            field(10, &M::nToken).optional(), field(11, &M::nValue11).optional(),
            field(12, &M::nValue12).optional(), field(13, &M::nValue13).optional(),
            field(14, &M::nValue14).optional().nonzero(), field(15, &M::nSourceId).optional().nonzero(),
            field(16, &M::strVersion).optional(), field(17, &M::nClientVersion).if_present(),
            field(18, &M::nNetLine).if_present(), field(19, &M::nPlatform).if_present_checked().type_only(),
            field(20, &M::strText20).if_present_checked());
    }
};

struct CMD_Lonout_Rsp : Message<CMD_Lonout_Rsp, 0x0106> {
    std::int64_t nUserId = 0;  // 0
    std::int32_t nResult = 1;  // 1: optional
    static auto Fields() {
        using M = CMD_Lonout_Rsp;
        return fields(field(0, &M::nUserId), field(1, &M::nResult).optional());
    }
};

struct CMD_Logout_Req : Message<CMD_Logout_Req, 0x0105> {
    std::int64_t nUserId = 0;   // 0
    std::int32_t nValue11 = 0;  // 11: optional
    std::int32_t nValue13 = 0;  // 13: optional
    CMD_Lonout_Rsp rsp;         // never read, written or filled
    static auto Fields() {
        using M = CMD_Logout_Req;
        return fields(field(0, &M::nUserId), field(11, &M::nValue11).optional(), field(13, &M::nValue13).optional());
    }
};

// No fields: the reader checks the id, the writer writes kind and id.
struct CMD_HeartBeat : Message<CMD_HeartBeat, 0x0107> {
    static auto Fields() { return fields(); }
};

// The speed probe and its echo share one layout.
template <class Derived, std::uint16_t Id>
struct SpeedProbe : Message<Derived, Id> {
    std::int64_t nCounter = 0;  // 0: the sender's performance counter at sending
    static auto Fields() { return fields(field(0, &SpeedProbe::nCounter)); }
};

struct CMD_SpeedReq : SpeedProbe<CMD_SpeedReq, 0x0109> {};
struct CMD_SpeedRsp : SpeedProbe<CMD_SpeedRsp, 0x010A> {};

struct CMD_PlayerInfoRsp : Message<CMD_PlayerInfoRsp, 0x0111> {
    PlayerInfo info;  // 12 to 46, without 22 and 23
    static auto Fields() {
        using M = CMD_PlayerInfoRsp;
        return fields(embed(&M::info, PlayerInfo::HeadFields()), embed(&M::info, PlayerInfo::TailFields()));
    }
};

struct CMD_ClientSoftAndHardWareInfo : Message<CMD_ClientSoftAndHardWareInfo, 0x051F> {
    std::u16string strWindows;    // 0
    std::u16string strDisplay;    // 1
    std::u16string strOpenGL;     // 2
    std::u16string strDirectX;    // 3
    std::u16string strMemory;     // 4
    std::u16string strProcessor;  // 5
    std::u16string strNetwork;    // 6
    std::int64_t nUserId = 0;     // 7
    static auto Fields() {
        using M = CMD_ClientSoftAndHardWareInfo;
        return fields(field(0, &M::strWindows), field(1, &M::strDisplay), field(2, &M::strOpenGL),
                      field(3, &M::strDirectX), field(4, &M::strMemory), field(5, &M::strProcessor),
                      field(6, &M::strNetwork), field(7, &M::nUserId));
    }
};

struct CMD_GuidInfo : Message<CMD_GuidInfo, 0x0520> {
    std::u16string strInstallId;   // 0: "{GUID}[check]"
    std::u16string strText1;       // 1: empty
    std::int32_t nSourceId = 0;    // 2
    std::u16string strSetupName;   // 3: the installer's file name
    std::u16string strMachine;     // 4: MAC text followed by the machine text
    static auto Fields() {
        using M = CMD_GuidInfo;
        // The texts need only be present.
        return fields(field(0, &M::strInstallId).present_only(), field(1, &M::strText1).present_only(),
                      field(2, &M::nSourceId), field(3, &M::strSetupName).present_only(),
                      field(4, &M::strMachine).present_only());
    }
};

}  // namespace protocol
