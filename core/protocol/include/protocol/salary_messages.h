// Wallet (fund-agent money) and weekly salary messages.
#pragma once

#include "protocol/cmd_base.h"

namespace protocol {

// One currency of a wallet, as it travels.
struct WalletEntry {
    std::int32_t currency = 0;
    std::int64_t amount = 0;
    static auto Values() {
        using R = WalletEntry;
        return std::tuple{&R::currency, &R::amount};
    }
};

// Each list is read to at most as many records as its count says.
struct CMD_FundAgentMoneyInfoRsp : Message<CMD_FundAgentMoneyInfoRsp, 0x0804> {
    static constexpr std::int32_t kWallet = 0;
    static constexpr std::int32_t kWalletWithSubsidy = 2;

    std::int64_t nValue0 = 0;            // 0
    std::int64_t nUserId = 0;            // 1
    std::int32_t nCount = 0;             // 2: written as the size of the first list
    std::vector<WalletEntry> wallet;     // 3: the user's wallet
    std::int32_t nResult = 0;            // 4: 0 wallet, 2 wallet after a subsidy
    std::u16string strText5;             // 5: optional
    std::int32_t nCount2 = 0;            // 6: if present; written as the size of the second list
    std::vector<WalletEntry> wallet2;    // 7: second list, for the wish program
    static auto Fields() {
        using M = CMD_FundAgentMoneyInfoRsp;
        return fields(field(0, &M::nValue0), field(1, &M::nUserId), count_of(2, &M::nCount, &M::wallet),
                      list(3, &M::wallet).at_most(&M::nCount), field(4, &M::nResult),
                      field(5, &M::strText5).optional(), count_of(6, &M::nCount2, &M::wallet2).if_present(),
                      list(7, &M::wallet2).at_most(&M::nCount2));
    }
};

struct CMD_FundAgentMoneyInfoReq : Message<CMD_FundAgentMoneyInfoReq, 0x0803> {
    std::int64_t nValue0 = 0;       // 0
    std::int64_t nUserId = 0;       // 1
    CMD_FundAgentMoneyInfoRsp rsp;  // never read, written or filled
    static auto Fields() {
        using M = CMD_FundAgentMoneyInfoReq;
        return fields(field(0, &M::nValue0), field(1, &M::nUserId));
    }
};

struct CMD_SalaryInfoReq : Message<CMD_SalaryInfoReq, 0x0814> {
    std::int64_t nUserId = 0;  // 0
    static auto Fields() { return fields(field(0, &CMD_SalaryInfoReq::nUserId)); }
};

struct CMD_SalaryInfoRsp : Message<CMD_SalaryInfoRsp, 0x0815> {
    static constexpr std::int32_t kClaimed = 2;

    std::int64_t nLastWeek1 = 0;     // 0: last week's row, first place
    std::int64_t nLastWeek2 = 0;     // 1: last week's row, second place
    std::int64_t nWeek = 0;          // 2: salary week value; 0 no claimable week
    std::int64_t nLastSalary = 0;    // 3: last week's salary; 0 nothing to claim
    std::int32_t nClaimState = 0;    // 4: kClaimed when already claimed
    std::int64_t nTotalExp = 0;      // 5: total experience
    std::int64_t nWeekExp = 0;       // 6: experience gained this week
    std::int64_t nValue7 = 0;        // 7
    static auto Fields() {
        using M = CMD_SalaryInfoRsp;
        return fields(field(0, &M::nLastWeek1), field(1, &M::nLastWeek2), field(2, &M::nWeek),
                      field(3, &M::nLastSalary), field(4, &M::nClaimState), field(5, &M::nTotalExp),
                      field(6, &M::nWeekExp), field(7, &M::nValue7));
    }
};

struct CMD_SalaryGetReq : Message<CMD_SalaryGetReq, 0x0816> {
    std::int64_t nUserId = 0;  // 0
    std::int64_t nWeek = 0;    // 1: field 2 of the last salary reply
    static auto Fields() {
        using M = CMD_SalaryGetReq;
        return fields(field(0, &M::nUserId), field(1, &M::nWeek));
    }
};

struct CMD_SalaryGetRsp : Message<CMD_SalaryGetRsp, 0x0817> {
    static constexpr std::int32_t kDone = 0;
    static constexpr std::int32_t kNothing = 3;
    static constexpr std::int32_t kAlreadyClaimed = 4;

    std::int64_t nValue0 = 0;  // 0
    std::int32_t nResult = 0;  // 1: 0 claimed, 3 nothing to claim, 4 already claimed
    static auto Fields() {
        using M = CMD_SalaryGetRsp;
        return fields(field(0, &M::nValue0), field(1, &M::nResult));
    }
};

}  // namespace protocol
