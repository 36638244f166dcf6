// The games pane's match data: the records of every zone (merged by match
// id), the player's sign-ups, the plan and match indexes, the zones, the
// installed games and the rank tables. UI thread only; nothing is locked.
//
// Records are owned here. Windows and window messages never keep a record
// pointer across a message: they keep the record's key and look it up
// again (ByKey), which answers null once the record is gone.
#pragma once

#include "matchdata/flat_map.h"
#include "matchdata/records.h"

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <vector>

namespace matchdata {

// Rank title of an experience amount, and the next threshold.
struct RankTitle {
    std::u16string title;
    std::int32_t next = 0;
};

// Zone ids listed for an id, each once, in the order they were listed.
// Nearly every id is in one zone: that one is kept in the entry itself.
class ZoneIndex {
public:
    void Add(std::int64_t id, std::int32_t zone);
    // Empty when the id is not listed; valid until the next Add.
    std::span<const std::int32_t> Zones(std::int64_t id) const;
    bool Empty() const { return entries_.Empty(); }
    void Prefetch(std::int64_t id) const { entries_.Prefetch(id); }

private:
    struct Entry {
        std::int32_t zone = 0;   // the first zone
        std::uint32_t more = 0;  // 0, or 1 + the index of all zones in more_
    };
    FlatMap<std::int64_t, Entry> entries_;
    std::vector<std::vector<std::int32_t>> more_;
};

class MatchModel {
public:
    // The records of a zone in list order; the model owns them.
    using RecordList = std::vector<MatchRecord*>;

    MatchModel();
    ~MatchModel();
    MatchModel(const MatchModel&) = delete;
    MatchModel& operator=(const MatchModel&) = delete;

    // ---- records ----
    // Adds the record to its zone, or merges it into the zone's record with
    // the same match id (which keeps its identity, key and sign-up mark).
    // Returns the record that stays.
    MatchRecord* AddMatch(MatchRecord record);
    // Removes the zone's record with that match id; false when absent.
    bool RemoveMatch(std::int32_t zone, std::int32_t matchId);
    // The zone's record with that match id, for match type 0 or 1 only.
    MatchRecord* FindMatch(std::int32_t zone, std::int32_t matchType, std::int32_t matchId) const;
    // The zone's record with exactly this 64-bit match id.
    MatchRecord* FindMatch64(std::int32_t zone, std::int64_t matchId) const;
    // The zone's records in list order; null when the zone has no list.
    const RecordList* ZoneList(std::int32_t zone) const;
    // Empties one zone's list (creating it when absent), or every list.
    void ResetZone(std::int32_t zone);
    void ClearMatches();
    // Non-rooms before rooms, then ascending order key.
    void SortZone(std::int32_t zone);

    // The record of a key (MatchRecord::key), or null once it is gone.
    MatchRecord* ByKey(std::uint32_t key) const;

    // ---- plan counts ----
    struct PlanCountResult {
        MatchRecord* record = nullptr;  // the current zone's record, if any
    };
    PlanCountResult UpdatePlanCount(const protocol::CMD_PlanCountChanged& m);

    // ---- the player's sign-ups ----
    void AddMySignup(std::int32_t zone, std::int32_t planId);
    void RemoveMySignup(std::int32_t zone, std::int32_t planId);
    void ApplyMySignups(std::int32_t zone);
    void PruneMySignups(std::int32_t zone);
    void ValidateMySignups(std::int32_t zone);
    void ClearMySignups() { zoneSignups_.clear(); }
    const std::vector<MySignup>* Signups(std::int32_t zone) const;

    // ---- indexes (they only grow) ----
    // The zones of an id, empty when none; valid until the next add.
    std::span<const std::int32_t> PlanZones(std::int64_t planId) const { return planZones_.Zones(planId); }
    std::span<const std::int32_t> MatchZones(std::int64_t matchId) const { return matchZones_.Zones(matchId); }
    bool PlanIndexEmpty() const { return planZones_.Empty(); }
    bool MatchIndexEmpty() const { return matchZones_.Empty(); }

    // ---- zones ----
    std::vector<ZoneEntry> zones;                      // sorted by order key
    std::map<std::int32_t, std::int32_t> zoneExpCurrency;
    std::map<std::int32_t, std::int32_t> zoneRankGame;
    std::map<std::int32_t, std::int64_t> zoneRequestTimes;  // seconds since 1970
    std::int32_t currentZone = 0;
    bool listRequested = false;
    bool listArrived = false;

    // ---- games and ranks ----
    std::vector<GameInfo> games;  // file order
    std::map<std::int32_t, std::vector<RankStep>> rankTables;
    const GameInfo* FindGame(std::int32_t gameId) const;
    RankTitle GetRankTitle(std::int32_t gameId, std::int32_t experience) const;

    // ---- wallet ----
    Wallet wallet;

private:
    struct Zone;
    Zone* FindZone(std::int32_t zone) const;
    Zone& ZoneOf(std::int32_t zone);
    void Forget(const MatchRecord& r);

    std::map<std::int32_t, std::unique_ptr<Zone>> zoneMatches_;
    std::map<std::int32_t, std::vector<MySignup>> zoneSignups_;
    ZoneIndex planZones_;
    ZoneIndex matchZones_;
    FlatMap<std::uint32_t, MatchRecord*, true> byKey_;  // keys are handed out in sequence
    std::uint32_t nextKey_ = 1;
};

}  // namespace matchdata
