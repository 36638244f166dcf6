#include "matchdata/match_model.h"

#include <algorithm>

namespace matchdata {

// One zone's records and their index by match id (a zone holds one record
// per match id, since adds merge).
struct MatchModel::Zone {
    RecordList records;
    std::unordered_map<std::int64_t, MatchRecord*> byId;
};

namespace {

void AddOnce(std::vector<std::int32_t>& zones, std::int32_t zone) {
    if (std::find(zones.begin(), zones.end(), zone) == zones.end()) zones.push_back(zone);
}

}  // namespace

MatchModel::MatchModel() = default;
MatchModel::~MatchModel() = default;

MatchModel::Zone* MatchModel::FindZone(std::int32_t zone) const {
    const auto it = zoneMatches_.find(zone);
    return it == zoneMatches_.end() ? nullptr : it->second.get();
}

MatchModel::Zone& MatchModel::ZoneOf(std::int32_t zone) {
    auto& slot = zoneMatches_[zone];
    if (!slot) slot = std::make_unique<Zone>();
    return *slot;
}

void MatchModel::Forget(const MatchRecord& r) { byKey_.erase(r.key); }

MatchRecord* MatchModel::AddMatch(MatchRecord record) {
    Zone& z = ZoneOf(record.zoneId);
    if (const auto found = z.byId.find(record.matchId); found != z.byId.end()) {
        MatchRecord& kept = *found->second;
        if (kept.signedUp) {
            record.signedUp = kept.signedUp;
            record.myPlanId = kept.myPlanId;
        }
        record.key = kept.key;
        kept = std::move(record);
        return &kept;
    }
    record.key = nextKey_++;
    auto owned = std::make_unique<MatchRecord>(std::move(record));
    MatchRecord* r = owned.get();
    z.records.push_back(std::move(owned));
    z.byId.emplace(r->matchId, r);
    byKey_.emplace(r->key, r);
    AddOnce(matchZones_[r->matchId], r->zoneId);
    for (const MatchPlan& p : r->plans) AddOnce(planZones_[p.planId], r->zoneId);
    return r;
}

bool MatchModel::RemoveMatch(std::int32_t zone, std::int32_t matchId) {
    Zone* z = FindZone(zone);
    if (!z) return false;
    const auto found = z->byId.find(static_cast<std::int64_t>(matchId));
    if (found == z->byId.end()) return false;
    MatchRecord* r = found->second;
    z->byId.erase(found);
    Forget(*r);
    std::erase_if(z->records, [r](const std::unique_ptr<MatchRecord>& p) { return p.get() == r; });
    return true;
}

MatchRecord* MatchModel::FindMatch(std::int32_t zone, std::int32_t matchType, std::int32_t matchId) const {
    if (matchType != 0 && matchType != 1) return nullptr;
    return FindMatch64(zone, static_cast<std::int64_t>(matchId));
}

MatchRecord* MatchModel::FindMatch64(std::int32_t zone, std::int64_t matchId) const {
    const Zone* z = FindZone(zone);
    if (!z) return nullptr;
    const auto found = z->byId.find(matchId);
    return found == z->byId.end() ? nullptr : found->second;
}

const MatchModel::RecordList* MatchModel::ZoneList(std::int32_t zone) const {
    const Zone* z = FindZone(zone);
    return z ? &z->records : nullptr;
}

void MatchModel::ResetZone(std::int32_t zone) {
    Zone& z = ZoneOf(zone);
    for (const auto& r : z.records) Forget(*r);
    z.records.clear();
    z.byId.clear();
}

void MatchModel::ClearMatches() {
    byKey_.clear();
    zoneMatches_.clear();
}

void MatchModel::SortZone(std::int32_t zone) {
    Zone* z = FindZone(zone);
    if (!z) return;
    std::stable_sort(z->records.begin(), z->records.end(), [](const auto& a, const auto& b) {
        if (a->IsRoom() != b->IsRoom()) return !a->IsRoom();
        return a->orderKey < b->orderKey;
    });
}

MatchRecord* MatchModel::ByKey(std::uint32_t key) const {
    const auto found = byKey_.find(key);
    return found == byKey_.end() ? nullptr : found->second;
}

MatchModel::PlanCountResult MatchModel::UpdatePlanCount(const protocol::CMD_PlanCountChanged& m) {
    PlanCountResult result;
    if (MatchRecord* r = FindMatch64(currentZone, m.nMatchId)) {
        result.record = r;
        r->playerCount = m.nPlayerCount;
        PruneMySignups(currentZone);
        if (r->kind == kTimedMatch || r->kind == kFullMatch) {
            r->plans.clear();
            for (const MatchPlan& p : m.plans) {
                if (!p.active) continue;
                r->plans.push_back(p);
                r->signedUp = false;
                r->myPlanId = 0;
            }
            ApplyMySignups(currentZone);
        }
    }
    AddOnce(matchZones_[m.nMatchId], currentZone);
    for (const MatchPlan& p : m.plans) AddOnce(planZones_[p.planId], currentZone);
    return result;
}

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

void MatchModel::ApplyMySignups(std::int32_t zone) {
    if (zoneSignups_.empty()) return;
    const Zone* z = FindZone(zone);
    const auto signups = zoneSignups_.find(zone);
    if (!z || signups == zoneSignups_.end()) return;
    for (const MySignup& s : signups->second) {
        for (const auto& r : z->records) {
            if (r->PlanByLow(s.planId)) {
                r->signedUp = true;
                r->myPlanId = s.planId;
                break;
            }
        }
    }
}

void MatchModel::PruneMySignups(std::int32_t zone) {
    const Zone* z = FindZone(zone);
    const auto signups = zoneSignups_.find(zone);
    if (!z || signups == zoneSignups_.end()) return;
    auto& list = signups->second;
    for (std::size_t i = 0; i < list.size();) {
        const std::int32_t planId = list[i].planId;
        bool keep = false;
        for (const auto& r : z->records) {
            const MatchPlan* p = r->PlanByLow(planId);
            if (!p) continue;
            if (p->state != kPlanRunning && p->state != kPlanEnded) {
                keep = true;
                break;
            }
            if (r->SignedUpTo(planId)) {
                r->signedUp = false;
                r->myPlanId = 0;
            }
        }
        if (keep) {
            ++i;
        } else {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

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

const std::vector<MySignup>* MatchModel::Signups(std::int32_t zone) const {
    const auto it = zoneSignups_.find(zone);
    return it == zoneSignups_.end() ? nullptr : &it->second;
}

const std::vector<std::int32_t>* MatchModel::PlanZones(std::int64_t planId) const {
    const auto it = planZones_.find(planId);
    return it == planZones_.end() ? nullptr : &it->second;
}

const std::vector<std::int32_t>* MatchModel::MatchZones(std::int64_t matchId) const {
    const auto it = matchZones_.find(matchId);
    return it == matchZones_.end() ? nullptr : &it->second;
}

const GameInfo* MatchModel::FindGame(std::int32_t gameId) const {
    for (const GameInfo& g : games) {
        if (g.gameId == gameId) return &g;
    }
    return nullptr;
}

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
