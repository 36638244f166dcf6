// Merge and tree-row growth of the match data: a zone's list of n matches
// is added, added again (every add merges), closed (sign-ups pruned and
// applied, list sorted) and turned into the tree's rows. The reference is
// the same merge with the list searched front to back for each add, run
// side by side. Median of several alternating runs, in milliseconds.
#include "matchdata/match_model.h"
#include "matchdata/tree_rows.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace matchdata;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::int32_t kZone = 7;

std::vector<MatchRecord> MakeRecords(int n) {
    std::vector<MatchRecord> out;
    out.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        MatchRecord r;
        r.zoneId = kZone;
        r.matchId = 1000000 + i * 7919LL % n;  // ids in no particular order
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

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Ours: add, add again, close the list, make the tree rows.
struct Times {
    double merge = 0, rows = 0;
};
Times RunModel(const std::vector<MatchRecord>& records) {
    MatchModel model;
    model.currentZone = kZone;
    for (int i = 0; i < 50; ++i) model.AddMySignup(kZone, Low32(records[static_cast<std::size_t>(i * 13) % records.size()].plans[0].planId));
    const auto t0 = Clock::now();
    for (const MatchRecord& r : records) model.AddMatch(r);
    for (const MatchRecord& r : records) model.AddMatch(r);
    model.PruneMySignups(kZone);
    model.ApplyMySignups(kZone);
    model.ValidateMySignups(kZone);
    model.SortZone(kZone);
    const auto t1 = Clock::now();
    std::size_t rows = 0;
    const LocalTime today{2026, 3, 10, 8, 0, 0};
    for (const TreeGroup& g : GroupRecords(*model.ZoneList(kZone)))
        for (const MatchRecord* r : g.records) rows += RowsOfRecord(*r, today).rows.size();
    const auto t2 = Clock::now();
    if (rows == 0) std::puts("no rows");
    return {Ms(t1 - t0), Ms(t2 - t1)};
}

// The reference: the zone's list searched front to back for every add.
double RunLinear(const std::vector<MatchRecord>& records) {
    std::vector<MatchRecord> list;
    const auto t0 = Clock::now();
    for (int pass = 0; pass < 2; ++pass) {
        for (const MatchRecord& r : records) {
            auto same = std::find_if(list.begin(), list.end(), [&](const MatchRecord& x) { return x.matchId == r.matchId; });
            if (same != list.end()) {
                *same = r;
            } else {
                list.push_back(r);
            }
        }
    }
    std::stable_sort(list.begin(), list.end(), [](const MatchRecord& a, const MatchRecord& b) { return a.orderKey < b.orderKey; });
    return Ms(Clock::now() - t0);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main() {
    const int sizes[] = {1000, 10000, 50000};
    constexpr int kRuns = 5;
    double merge[3], rows[3], linear[3];
    std::printf("%8s %12s %12s %14s %10s\n", "matches", "merge ms", "rows ms", "reference ms", "ratio");
    for (int s = 0; s < 3; ++s) {
        const auto records = MakeRecords(sizes[s]);
        std::vector<double> m, r, l;
        for (int run = 0; run < kRuns; ++run) {
            const Times t = RunModel(records);
            m.push_back(t.merge);
            r.push_back(t.rows);
            // The quadratic reference is too slow to repeat at 50,000.
            if (sizes[s] <= 10000 || run == 0) l.push_back(RunLinear(records));
        }
        merge[s] = Median(m);
        rows[s] = Median(r);
        linear[s] = Median(l);
        std::printf("%8d %12.2f %12.2f %14.2f %9.1fx\n", sizes[s], merge[s], rows[s], linear[s], linear[s] / merge[s]);
    }
    std::printf("growth 1,000 -> 10,000 (10x the matches; goal at most 12x): merge %.1fx, rows %.1fx\n",
                merge[1] / merge[0], rows[1] / rows[0]);
    std::printf("growth 10,000 -> 50,000 (5x the matches; goal at most 6x): merge %.1fx, rows %.1fx\n",
                merge[2] / merge[1], rows[2] / rows[1]);
    return 0;
}
