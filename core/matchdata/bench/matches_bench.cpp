// Merge and tree-row growth of the match data: a zone's list of n matches
// is added, added again (every add merges), closed (sign-ups pruned and
// applied, list sorted) and turned into the tree's rows. The reference is
// the same two passes of adds into a list of owned records searched front
// to back, and the same sort, without indexes.
//
// Every size does the same work per match: the same record mix, the
// player's sign-ups spread evenly over the list, and every size is run in
// every round, in an order that turns from round to round, with the
// reference beside it. Memory freed by one run stays with the process for
// the next (as it does in a lobby that refills its lists), so no size pays
// the system for fresh pages that another size gets from the heap, and a
// first round warms everything up untimed. Times are the thread's own CPU
// time, so a busy machine shows less in them. Medians of the rounds, in
// milliseconds.
#include "matchdata/match_model.h"
#include "matchdata/tree_rows.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

using namespace matchdata;

namespace {

constexpr std::int32_t kZone = 7;
constexpr int kSignups = 50;
constexpr int kRounds = 7;
const int kSizes[] = {1000, 10000, 50000};
constexpr int kSizeCount = 3;

std::vector<MatchRecord> MakeRecords(int n) {
    std::vector<MatchRecord> out;
    out.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        MatchRecord r;
        r.zoneId = kZone;
        r.matchId = 1000000 + (i * 7919LL) % n;  // every id once, in no particular order
        r.kind = i % 5 == 0 ? kFullMatch : kTimedMatch;
        r.name = u"比赛";
        r.category = i % 20 == 0 ? u"满人赛" : u"定时赛" + std::u16string(1, char16_t(u'A' + i % 12));
        r.orderKey = (i * 31) % 1000;
        r.playerCount = 60;
        for (int p = 0; p < 3; ++p)
            r.plans.push_back(MatchPlan{r.matchId * 4 + p, 20260310090000 + p * 10000, p, true, p + 1});
        out.push_back(std::move(r));
    }
    return out;
}

// CPU time of this thread, in milliseconds.
double Now() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct Times {
    double merge = 0, rows = 0;
};

// Ours: add, add again, close the list, make the tree rows.
Times RunModel(const std::vector<MatchRecord>& records) {
    MatchModel model;
    model.currentZone = kZone;
    const std::size_t n = records.size();
    for (int i = 0; i < kSignups; ++i)
        model.AddMySignup(kZone, Low32(records[n * static_cast<std::size_t>(i) / kSignups].plans[0].planId));
    const double t0 = Now();
    for (const MatchRecord& r : records) model.AddMatch(r);
    for (const MatchRecord& r : records) model.AddMatch(r);
    model.PruneMySignups(kZone);
    model.ApplyMySignups(kZone);
    model.ValidateMySignups(kZone);
    model.SortZone(kZone);
    const double t1 = Now();
    std::size_t rows = 0;
    const LocalTime today{2026, 3, 10, 8, 0, 0};
    RecordRows made;
    for (const TreeGroup& g : GroupRecords(*model.ZoneList(kZone))) {
        for (const MatchRecord* r : g.records) {
            RowsOfRecord(*r, today, made);
            rows += made.rows.size();
        }
    }
    const double t2 = Now();
    if (rows == 0) std::puts("no rows");
    return {t1 - t0, t2 - t1};
}

// The reference: the zone's list searched front to back for every add.
double RunReference(const std::vector<MatchRecord>& records) {
    std::vector<std::unique_ptr<MatchRecord>> list;
    const double t0 = Now();
    for (int pass = 0; pass < 2; ++pass) {
        for (const MatchRecord& r : records) {
            MatchRecord added = r;
            const auto same = std::find_if(list.begin(), list.end(), [&](const auto& x) { return x->matchId == added.matchId; });
            if (same == list.end()) {
                list.push_back(std::make_unique<MatchRecord>(std::move(added)));
                continue;
            }
            if ((*same)->signedUp) {
                added.signedUp = true;
                added.myPlanId = (*same)->myPlanId;
            }
            **same = std::move(added);
        }
    }
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
        if (a->IsRoom() != b->IsRoom()) return !a->IsRoom();
        return a->orderKey < b->orderKey;
    });
    return Now() - t0;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
#endif
    std::vector<MatchRecord> records[kSizeCount];
    for (int s = 0; s < kSizeCount; ++s) records[s] = MakeRecords(kSizes[s]);
    std::vector<double> merges[kSizeCount], rowTimes[kSizeCount], references[kSizeCount];
    for (int s = 0; s < kSizeCount; ++s) RunModel(records[s]);
    for (int round = 0; round < kRounds; ++round) {
        for (int k = 0; k < kSizeCount; ++k) {
            const int s = (round + k) % kSizeCount;
            const Times t = RunModel(records[s]);
            merges[s].push_back(t.merge);
            rowTimes[s].push_back(t.rows);
            references[s].push_back(RunReference(records[s]));
        }
    }
    double merge[kSizeCount], rows[kSizeCount];
    std::printf("%8s %12s %12s %14s %10s\n", "matches", "merge ms", "rows ms", "reference ms", "ratio");
    for (int s = 0; s < kSizeCount; ++s) {
        merge[s] = Median(merges[s]);
        rows[s] = Median(rowTimes[s]);
        const double reference = Median(references[s]);
        std::printf("%8d %12.2f %12.2f %14.2f %9.1fx\n", kSizes[s], merge[s], rows[s], reference, reference / merge[s]);
    }
    std::printf("growth 1,000 -> 10,000 (10x the matches; goal at most 12x): merge %.1fx, rows %.1fx\n",
                merge[1] / merge[0], rows[1] / rows[0]);
    std::printf("growth 10,000 -> 50,000 (5x the matches; goal at most 6x): merge %.1fx, rows %.1fx\n",
                merge[2] / merge[1], rows[2] / rows[1]);
    return 0;
}
