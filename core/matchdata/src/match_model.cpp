/*
 * Keeps the lobby's match records per zone, with several indexes over the same record pointers: a
 * per-zone map by match id, a model-wide map by a generated key, and zone indexes by match and
 * plan id. AddMatch either merges into the existing record for a match id or stores a new one in
 * the zone's block store and registers it in every index. Remove, reset and clear paths take
 * pointers out of the indexes before the store reuses or frees their slots. The player's own
 * sign-ups are kept per zone as plan ids and turned into marks on records by ApplyMySignups and
 * PruneMySignups, which UpdatePlanCount calls around its rebuild of a record's plans.
 */
#include "matchdata/match_model.h"

#include <algorithm>
#include <climits>

namespace matchdata {

namespace {

// Records in blocks: their addresses never change, no allocation per
// record, and a list that arrives in one go lies together in memory.
class RecordStore {
public:
    // Takes a slot from the free list first, so a dropped record's address is handed out again.
    // Otherwise it appends to the newest block and opens a new block of kBlock records when there
    // is none or the last one is full.
    MatchRecord* Put(MatchRecord&& record) {
        MatchRecord* slot;
        if (!free_.empty()) {
            slot = free_.back();
            free_.pop_back();
        } else {
            if (blocks_.empty() || used_ == kBlock) {
                blocks_.push_back(std::make_unique<MatchRecord[]>(kBlock));
                used_ = 0;
            }
            slot = &blocks_.back()[used_++];
        }
        *slot = std::move(record);
        return slot;
    }
    // The slot is only reset and queued for reuse, never freed, so its address stays valid memory
    // until Clear.
    void Drop(MatchRecord* record) {
        *record = MatchRecord{};  // its texts and plans go now
        free_.push_back(record);
    }
    // Frees every block at once; each pointer Put returned is dangling afterwards, so callers must
    // empty their indexes before or together with this.
    void Clear() {
        blocks_.clear();
        free_.clear();
        used_ = 0;
    }

private:
    static constexpr std::size_t kBlock = 128;
    // Whole blocks are owned here; records inside them are never moved, which lets the zone lists
    // and maps hold raw pointers.
    std::vector<std::unique_ptr<MatchRecord[]>> blocks_;
    // Records handed out from the last block; equal to kBlock means the next Put opens a new
    // block.
    std::size_t used_ = 0;
    std::vector<MatchRecord*> free_;
};

}  // namespace

// One zone's records and their index by match id (a zone holds one record
// per match id, since adds merge).
struct MatchModel::Zone {
    // List order is what SortZone arranges and what the sign-up passes walk.
    RecordList records;
    FlatMap<std::int64_t, MatchRecord*> byId;
    RecordStore store;
};

// A fresh id stores its one zone inline. A second distinct zone moves both into a vector in more_,
// and more holds that vector's index plus one so zero can mean inline. Example: Add(7,3),
// Add(7,3), Add(7,5) gives more_ entry {3,5}; Add(7,9) then makes it {3,5,9}.
void ZoneIndex::Add(std::int64_t id, std::int32_t zone) {
    const auto [entry, fresh] = entries_.Insert(id);
    if (fresh) {
        entry->zone = zone;
    } else if (entry->more != 0) {
        std::vector<std::int32_t>& zones = more_[entry->more - 1];
        if (std::find(zones.begin(), zones.end(), zone) == zones.end()) zones.push_back(zone);
    } else if (entry->zone != zone) {
        // The vector is never removed from more_, so an id keeps its index for good.
        more_.push_back({entry->zone, zone});
        entry->more = static_cast<std::uint32_t>(more_.size());
    }
}

// Yields no zones for an unknown id, the inline zone as a one-element span, or the shared vector;
// a span into more_ can be invalidated by a later Add that grows more_.
std::span<const std::int32_t> ZoneIndex::Zones(std::int64_t id) const {
    const Entry* entry = entries_.Find(id);
    if (!entry) return {};
    if (entry->more == 0) return {&entry->zone, 1};
    return more_[entry->more - 1];
}

MatchModel::MatchModel() = default;
MatchModel::~MatchModel() = default;

// Looks up without creating, unlike ZoneOf, so const queries never add empty zones.
MatchModel::Zone* MatchModel::FindZone(std::int32_t zone) const {
    const auto it = zoneMatches_.find(zone);
    return it == zoneMatches_.end() ? nullptr : it->second.get();
}

// Creates an empty zone on first use; the unique_ptr keeps the Zone's address fixed while the map
// grows.
MatchModel::Zone& MatchModel::ZoneOf(std::int32_t zone) {
    auto& slot = zoneMatches_[zone];
    if (!slot) slot = std::make_unique<Zone>();
    return *slot;
}

// Only the key map is touched; the caller still owns removing the pointer from the zone list and
// id map.
void MatchModel::Forget(const MatchRecord& r) { byKey_.Erase(r.key); }

MatchRecord* MatchModel::AddMatch(MatchRecord record) {
    Zone& z = ZoneOf(record.zoneId);
    // A long list outgrows the caches: start every slot this add may touch
    // loading at once rather than waiting for each in turn.
    z.byId.Prefetch(record.matchId);
    matchZones_.Prefetch(record.matchId);
    for (const MatchPlan& p : record.plans) planZones_.Prefetch(p.planId);
    const auto [byId, fresh] = z.byId.Insert(record.matchId);
    // A merge overwrites the kept slot in place, so every pointer to this match stays valid; the
    // key map and zone indexes are left as they were.
    if (!fresh) {
        MatchRecord& kept = **byId;
        // A sign-up mark and plan survive a refresh of the list; an unmarked kept record takes
        // whatever the incoming record carries.
        if (kept.signedUp) {
            record.signedUp = kept.signedUp;
            record.myPlanId = kept.myPlanId;
        }
        // Keeping the key lets ByKey and open dialogs that hold it still find this match.
        record.key = kept.key;
        kept = std::move(record);
        return &kept;
    }
    // Keys come from one counter for all zones and are never reused by this model.
    record.key = nextKey_++;
    MatchRecord* r = z.store.Put(std::move(record));
    *byId = r;
    z.records.push_back(r);
    *byKey_.Insert(r->key).first = r;
    // Only a first add registers the match and its plans in the zone indexes.
    matchZones_.Add(r->matchId, r->zoneId);
    for (const MatchPlan& p : r->plans) planZones_.Add(p.planId, r->zoneId);
    return r;
}

bool MatchModel::RemoveMatch(std::int32_t zone, std::int32_t matchId) {
    Zone* z = FindZone(zone);
    if (!z) return false;
    // The 32-bit id is widened to the map's 64-bit key, so only ids that fit 32 bits can be
    // removed here.
    MatchRecord* const* found = z->byId.Find(static_cast<std::int64_t>(matchId));
    if (!found) return false;
    MatchRecord* r = *found;
    z->byId.Erase(r->matchId);
    Forget(*r);
    // Linear search; the record is known to be in the list because it was found in byId.
    z->records.erase(std::find(z->records.begin(), z->records.end(), r));
    // Drop comes last, after every index has lost the pointer, because it resets the record and
    // queues the slot for reuse.
    z->store.Drop(r);
    return true;
}

MatchRecord* MatchModel::FindMatch(std::int32_t zone, std::int32_t matchType, std::int32_t matchId) const {
    // Any other match type yields null without looking at the zone.
    if (matchType != 0 && matchType != 1) return nullptr;
    return FindMatch64(zone, static_cast<std::int64_t>(matchId));
}

MatchRecord* MatchModel::FindMatch64(std::int32_t zone, std::int64_t matchId) const {
    const Zone* z = FindZone(zone);
    if (!z) return nullptr;
    MatchRecord* const* found = z->byId.Find(matchId);
    return found ? *found : nullptr;
}

const MatchModel::RecordList* MatchModel::ZoneList(std::int32_t zone) const {
    const Zone* z = FindZone(zone);
    return z ? &z->records : nullptr;
}

// Uses ZoneOf, so resetting an unknown zone leaves an empty zone behind; the zone's sign-up list
// and zone indexes are untouched.
void MatchModel::ResetZone(std::int32_t zone) {
    Zone& z = ZoneOf(zone);
    // The keys must be read from the records before store.Clear frees them.
    for (const MatchRecord* r : z.records) Forget(*r);
    z.records.clear();
    z.byId.Clear();
    z.store.Clear();
}

// Destroying the zones frees all their stores; the zone indexes and sign-up lists survive.
void MatchModel::ClearMatches() {
    byKey_.Clear();
    zoneMatches_.clear();
}

void MatchModel::SortZone(std::int32_t zone) {
    Zone* z = FindZone(zone);
    if (!z) return;
    // The keys sit beside the pointers, so comparing touches no record.
    struct Keyed {
        std::int64_t key;
        MatchRecord* record;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(z->records.size());
    for (MatchRecord* r : z->records) {
        // Rooms get bit 32 set, so every room sorts after every non-room whatever its order key.
        const std::int64_t group = r->IsRoom() ? std::int64_t{1} << 32 : 0;
        // Subtracting INT32_MIN lifts a signed 32-bit order key into 0 to 2^32-1 below that bit,
        // e.g. order key -5 becomes 2^31-5 and order key 0 of a room becomes 2^32+2^31.
        keyed.push_back({group + (std::int64_t{r->orderKey} - INT32_MIN), r});
    }
    // Stable, so records with equal keys keep their current list order.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
    for (std::size_t i = 0; i < keyed.size(); ++i) z->records[i] = keyed[i].record;
}

MatchRecord* MatchModel::ByKey(std::uint32_t key) const {
    MatchRecord* const* found = byKey_.Find(key);
    return found ? *found : nullptr;
}

// Updates a record of currentZone from the server's count message; result.record stays null when
// the match is not loaded.
MatchModel::PlanCountResult MatchModel::UpdatePlanCount(const protocol::CMD_PlanCountChanged& m) {
    PlanCountResult result;
    if (MatchRecord* r = FindMatch64(currentZone, m.nMatchId)) {
        result.record = r;
        r->playerCount = m.nPlayerCount;
        // Pruning runs before the plans are replaced, so it judges the old plan states and clears
        // marks the old plans no longer warrant.
        PruneMySignups(currentZone);
        if (r->kind == kTimedMatch || r->kind == kFullMatch) {
            r->plans.clear();
            for (const MatchPlan& p : m.plans) {
                // Inactive plans are dropped, as in RecordFromMatchList; each active plan kept
                // clears the mark, so a message with no active plans leaves the mark alone until
                // ApplyMySignups marks again.
                if (!p.active) continue;
                r->plans.push_back(p);
                r->signedUp = false;
                r->myPlanId = 0;
            }
            ApplyMySignups(currentZone);
        }
    }
    // The indexes learn the ids even when no record was found.
    matchZones_.Add(m.nMatchId, currentZone);
    for (const MatchPlan& p : m.plans) planZones_.Add(p.planId, currentZone);
    return result;
}

// A repeated plan id moves to the end of the list rather than appearing twice, so the list holds
// each plan id at most once.
void MatchModel::AddMySignup(std::int32_t zone, std::int32_t planId) {
    auto& list = zoneSignups_[zone];
    const auto same = std::find_if(list.begin(), list.end(), [&](const MySignup& s) { return s.planId == planId; });
    if (same != list.end()) list.erase(same);
    list.push_back({zone, 0, planId});
}

void MatchModel::RemoveMySignup(std::int32_t zone, std::int32_t planId) {
    const auto it = zoneSignups_.find(zone);
    if (it == zoneSignups_.end()) return;
    auto& list = it->second;
    const auto same = std::find_if(list.begin(), list.end(), [&](const MySignup& s) { return s.planId == planId; });
    if (same != list.end()) list.erase(same);
}

// Apply and prune look at the records of a zone once, not once per
// sign-up: a table of the signed-up plan ids (sign-extended) is checked
// against every plan of every record in list order. A record counts for a
// plan id by its first plan of that id, as a search for the id would find.

void MatchModel::ApplyMySignups(std::int32_t zone) {
    // Cheap exit before any zone lookup when the player has no sign-ups anywhere.
    if (zoneSignups_.empty()) return;
    const Zone* z = FindZone(zone);
    const auto signups = zoneSignups_.find(zone);
    if (!z || signups == zoneSignups_.end() || signups->second.empty()) return;
    // Each plan's first record in list order.
    FlatMap<std::int64_t, MatchRecord*> first;
    // Every slot starts null; a null slot means no record with that plan has been seen yet.
    for (const MySignup& s : signups->second) first.Insert(s.planId);
    std::size_t open = first.Size();
    // Stops as soon as every signed-up plan has found its record.
    for (auto r = z->records.begin(); open > 0 && r != z->records.end(); ++r) {
        for (const MatchPlan& p : (*r)->plans) {
            MatchRecord** slot = first.Find(p.planId);
            if (slot && !*slot) {
                *slot = *r;
                --open;
            }
        }
    }
    for (const MySignup& s : signups->second) {
        // Find cannot fail since every sign-up's id was inserted; a plan found in no record marks
        // nothing, and when two sign-ups land on one record the later one in the list sets
        // myPlanId.
        if (MatchRecord* r = *first.Find(s.planId)) {
            r->signedUp = true;
            r->myPlanId = s.planId;
        }
    }
}

// Example: sign-up for plan 42, record A with plan 42 running and marked for it, record B with
// plan 42 open: A loses its mark, B keeps the sign-up. With only A the sign-up is removed.
void MatchModel::PruneMySignups(std::int32_t zone) {
    const Zone* z = FindZone(zone);
    const auto signups = zoneSignups_.find(zone);
    if (!z || signups == zoneSignups_.end() || signups->second.empty()) return;
    auto& list = signups->second;
    // A plan keeps its sign-ups at the first record where it is neither
    // running nor over; records before that one lose their mark for it.
    FlatMap<std::int64_t, bool> kept;
    // false means no record has yet kept this plan; once true the plan is skipped for the
    // remaining records.
    for (const MySignup& s : list) kept.Insert(s.planId);
    std::size_t open = kept.Size();
    for (auto r = z->records.begin(); open > 0 && r != z->records.end(); ++r) {
        MatchRecord& record = **r;
        for (const MatchPlan& p : record.plans) {
            bool* keep = kept.Find(p.planId);
            if (!keep || *keep) continue;
            const std::int32_t planId = Low32(p.planId);
            // Only the record's first plan with this low word counts, matching what PlanByLow
            // later finds.
            if (record.PlanByLow(planId) != &p) continue;
            if (p.state != kPlanRunning && p.state != kPlanEnded) {
                *keep = true;
                --open;
            } else if (record.SignedUpTo(planId)) {
                record.signedUp = false;
                record.myPlanId = 0;
            }
        }
    }
    // Drops every sign-up whose plan never reached a record where it was neither running nor
    // ended, including plans found in no record.
    std::erase_if(list, [&](const MySignup& s) { return !*kept.Find(s.planId); });
}

// Clears the mark on any non-room record whose myPlanId no longer names one of its plans; sign-up
// lists are not changed.
void MatchModel::ValidateMySignups(std::int32_t zone) {
    const Zone* z = FindZone(zone);
    if (!z) return;
    for (const auto& r : z->records) {
        if (!r->signedUp || r->IsRoom()) continue;
        if (!r->PlanByLow(r->myPlanId)) {
            r->signedUp = false;
            r->myPlanId = 0;
        }
    }
}

// Null for a zone that never had a sign-up; an empty list for one whose sign-ups were all removed.
const std::vector<MySignup>* MatchModel::Signups(std::int32_t zone) const {
    const auto it = zoneSignups_.find(zone);
    return it == zoneSignups_.end() ? nullptr : &it->second;
}

// Linear search over games; the first entry with the id wins.
const GameInfo* MatchModel::FindGame(std::int32_t gameId) const {
    for (const GameInfo& g : games) {
        if (g.gameId == gameId) return &g;
    }
    return nullptr;
}

// Assumes each table is in ascending threshold order. Example thresholds {0,100,300}: experience
// 150 gives the second title with next 300; 500 gives the third title with 300; -5 gives the first
// title with 0. A missing or empty table returns a default RankTitle.
RankTitle MatchModel::GetRankTitle(std::int32_t gameId, std::int32_t experience) const {
    RankTitle out;
    const auto it = rankTables.find(gameId);
    if (it == rankTables.end() || it->second.empty()) return out;
    const auto& steps = it->second;
    const std::size_t n = steps.size();
    std::size_t k = 0;
    while (k < n && steps[k].threshold <= experience) ++k;
    if (k == 0) {
        out = {steps[0].title, steps[0].threshold};
    } else if (k < n) {
        out = {steps[k - 1].title, steps[k].threshold};
    } else {
        out = {steps[n - 1].title, steps[n - 1].threshold};
    }
    return out;
}

}  // namespace matchdata
