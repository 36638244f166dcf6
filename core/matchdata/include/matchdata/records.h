// The match data the lobby keeps for the logged-in player: one record per
// match or room, the player's sign-ups, the zones, the installed games, the
// rank titles and the wallet. Plain values; the model (match_model.h) owns
// the records.
#pragma once

#include "protocol/match_messages.h"
#include "protocol/salary_messages.h"

#include <cstdint>
#include <string>
#include <vector>

namespace matchdata {

using protocol::MatchPlan;
using protocol::WalletEntry;
using Wallet = std::vector<WalletEntry>;

// Match kinds.
constexpr std::int32_t kTimedMatch = 2;
constexpr std::int32_t kFullMatch = 3;  // starts when full
constexpr std::int32_t kRoom = 4;

// Plan states.
constexpr std::int32_t kPlanPreparing = 0;
constexpr std::int32_t kPlanOpen = 1;
constexpr std::int32_t kPlanClosed = 2;
constexpr std::int32_t kPlanRunning = 3;
constexpr std::int32_t kPlanEnded = 4;

// The game whose matches the table frame in the lobby's own folder plays.
constexpr std::int32_t kTableFrameGame = 4105;

// Ids travel in window messages and sign-up entries as their low 32 bits;
// compared with a 64-bit id they are sign-extended first.
constexpr std::int32_t Low32(std::int64_t id) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(id)); }
constexpr bool SameId(std::int64_t id, std::int32_t low) { return id == static_cast<std::int64_t>(low); }

struct MatchRecord {
    std::int32_t gameId = 0;
    std::int64_t matchId = 0;
    std::u16string name;
    std::int32_t orderKey = 0;
    std::int32_t zoneId = 0;
    std::u16string category;
    std::int32_t tag = 0;  // matches: 1 free, 2 hot, 3 new; rooms: the level
    std::u16string descriptionUrl;
    std::int32_t kind = 0;
    std::vector<MatchPlan> plans;  // active plans only, in list order
    std::int32_t playerCount = 0;
    std::int32_t feeCurrency = 0, feeAmount = 0;
    std::int32_t fee2Currency = 0, fee2Amount = 0;
    std::int32_t conditionCurrency = 0, conditionAmount = 0;
    std::int32_t chosenFeeCurrency = 0, chosenFeeAmount = 0;
    std::int32_t minPlayers = 0, maxPlayers = 0;
    std::int32_t baseAmount = 0;
    std::u16string rulesText;
    std::int32_t initialLife = 0;
    bool signedUp = false;
    std::int32_t myPlanId = 0;  // low 32 bits
    std::uint32_t serverAddress = 0;
    std::int32_t serverPort = 0;
    std::int32_t exchangePercent = 0;
    // Given by the model when the record joins it; kept by a merge. Windows
    // and messages hold this, never the record's address.
    std::uint32_t key = 0;

    bool IsRoom() const { return kind == kRoom; }
    bool HasFee() const { return feeAmount > 0 || fee2Amount != 0; }
    // The first plan whose id equals the 32-bit id (sign-extended), or null.
    const MatchPlan* PlanByLow(std::int32_t planId) const;
    const MatchPlan* Plan(std::int64_t planId) const;
    // Signed up to exactly this plan.
    bool SignedUpTo(std::int32_t planId) const { return signedUp && myPlanId == planId; }
};

MatchRecord RecordFromMatchList(const protocol::CMD_AllMatchInfoRsp& m);
MatchRecord RecordFromRoomList(const protocol::CMD_AllFreeMatch& m);

struct MySignup {
    std::int32_t zoneId = 0;
    std::int32_t reserved = 0;
    std::int32_t planId = 0;  // low 32 bits
};

struct ZoneEntry {
    std::int32_t zoneId = 0;
    std::int32_t orderKey = 0;
    std::u16string name;
};

struct GameInfo {
    std::int32_t gameId = 0;
    std::u16string gameName;
    std::u16string engName;  // a plain folder name, or empty when the list's was unsafe
    std::u16string version;
};

struct RankStep {
    std::int32_t threshold = 0;
    std::u16string title;
};

// The wallet amount of a currency: its first entry's, 0 without one.
std::int64_t WalletAmount(const Wallet& wallet, std::int32_t currency);
bool WalletHas(const Wallet& wallet, std::int32_t currency);

}  // namespace matchdata
