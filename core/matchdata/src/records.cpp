/*
 * Builds match records from the server's match-list and room-list messages and answers simple
 * lookups on records and wallets. A shared template copies the members both messages carry, and
 * each builder then adds its own: match entries keep only their active plans, while room entries
 * get the room kind and no plans. Plan and wallet lookups are linear scans that return the first
 * hit.
 */
#include "matchdata/records.h"

namespace matchdata {

// Compares through SameId rather than equality, so it can find a plan that Plan with the same
// value would not; the first matching plan wins.
const MatchPlan* MatchRecord::PlanByLow(std::int32_t planId) const {
    for (const MatchPlan& p : plans) {
        if (SameId(p.planId, planId)) return &p;
    }
    return nullptr;
}

const MatchPlan* MatchRecord::Plan(std::int64_t planId) const {
    for (const MatchPlan& p : plans) {
        if (p.planId == planId) return &p;
    }
    return nullptr;
}

namespace {

// The members both lists fill the same way.
template <class Listed>
MatchRecord Common(const Listed& m) {
    MatchRecord r;
    r.gameId = m.nGameId;
    r.matchId = m.nMatchId;
    r.name = m.strName;
    r.orderKey = m.nOrderKey;
    r.zoneId = m.nZoneId;
    r.descriptionUrl = m.strDescriptionUrl;
    r.playerCount = m.nPlayerCount;
    r.feeCurrency = m.nFeeCurrency;
    r.feeAmount = m.nFeeAmount;
    r.minPlayers = m.nMinPlayers;
    r.maxPlayers = m.nMaxPlayers;
    r.rulesText = m.strRules;
    r.serverAddress = static_cast<std::uint32_t>(m.nServerIp);
    r.serverPort = protocol::MatchServerPort(m.nServerPort);
    return r;
}

}  // namespace

MatchRecord RecordFromMatchList(const protocol::CMD_AllMatchInfoRsp& m) {
    MatchRecord r = Common(m);
    r.category = m.strCategory;
    r.tag = m.nTag;
    r.kind = m.nMatchKind;
    for (const MatchPlan& p : m.plans) {
        // Inactive plans never enter the record, so every later plan lookup sees only active ones.
        if (p.active) r.plans.push_back(p);
    }
    r.fee2Currency = m.nFee2Currency;
    r.fee2Amount = m.nFee2Amount;
    r.conditionCurrency = m.nConditionCurrency;
    r.conditionAmount = m.nConditionAmount;
    return r;
}

MatchRecord RecordFromRoomList(const protocol::CMD_AllFreeMatch& m) {
    MatchRecord r = Common(m);
    r.tag = m.nLevel;
    // Room records carry the level in tag and have no plans, so tree rows and sign-up passes leave
    // them alone.
    r.kind = kRoom;
    r.baseAmount = m.nBaseAmount;
    r.initialLife = m.nInitialLife;
    r.exchangePercent = m.nExchangePercent;
    return r;
}

// A missing currency reads as 0, the same as an entry holding zero; WalletHas tells the two apart.
std::int64_t WalletAmount(const Wallet& wallet, std::int32_t currency) {
    for (const WalletEntry& e : wallet) {
        if (e.currency == currency) return e.amount;
    }
    return 0;
}

bool WalletHas(const Wallet& wallet, std::int32_t currency) {
    for (const WalletEntry& e : wallet) {
        if (e.currency == currency) return true;
    }
    return false;
}

}  // namespace matchdata
