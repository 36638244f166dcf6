/*
 * Turns match records into the rows and button choices of the match tree. Plan states map to
 * button item names, which give a look name for drawing and an action for a click; a row's button
 * follows the player's mark and the shown plan's state. RowsOfRecord builds one match row and, for
 * a timed match with several plans, one row per plan, reusing an earlier row vector when given
 * one. GroupRecords splits a zone list into category groups for the tree.
 */
#include "matchdata/tree_rows.h"

#include <unordered_map>

namespace matchdata {

const char16_t* const kStateButtonItems[6] = {u"baoming", u"baomingend", u"tuisai", u"zhunbei", u"matching", u"matchend"};

// signedUp only matters for open and closed plans; an unknown state gives null, meaning no button
// item.
const char16_t* StateButtonItem(std::int32_t state, bool signedUp) {
    switch (state) {
    case kPlanPreparing: return u"zhunbei";
    case kPlanOpen: return signedUp ? u"tuisai" : u"baoming";
    case kPlanClosed: return signedUp ? u"tuisai" : u"baomingend";
    case kPlanRunning: return u"matching";
    case kPlanEnded: return u"matchend";
    default: return nullptr;
    }
}

// A null item gives an empty look; the hot form adds a suffix to the same name.
std::u16string StateButtonLook(const char16_t* item, bool hot) {
    if (!item) return {};
    std::u16string name = item;
    if (name == u"zhunbei") name = u"ready";
    std::u16string look = u"match.tree.btn." + name;
    if (hot) look += u".hot";
    return look;
}

// The player's mark wins over any plan state, and a record with no plans offers the sign-up item;
// a plan id not on the record gives null.
const char16_t* HoverButtonItem(const MatchRecord& r, std::int32_t planId) {
    if (r.SignedUpTo(planId)) return u"tuisai";
    if (r.plans.empty()) return u"baoming";
    const MatchPlan* p = r.PlanByLow(planId);
    return p ? StateButtonItem(p->state, false) : nullptr;
}

// Follows the same order as HoverButtonItem, so the drawn button and the click agree.
ButtonAction ClickButtonAction(const MatchRecord& r, std::int32_t planId) {
    if (r.SignedUpTo(planId)) return ButtonAction::Withdraw;
    if (r.plans.empty()) return ButtonAction::SignUp;
    const MatchPlan* p = r.PlanByLow(planId);
    if (!p) return ButtonAction::None;
    switch (p->state) {
    case kPlanOpen: return ButtonAction::SignUp;
    case kPlanPreparing:
    case kPlanClosed:
    case kPlanRunning:
    case kPlanEnded: return ButtonAction::Details;
    default: return ButtonAction::None;
    }
}

namespace {

const char16_t* TagMark(std::int32_t tag) {
    switch (tag) {
    case 1: return u"free";
    case 2: return u"hot";
    case 3: return u"new";
    default: return nullptr;
    }
}

// The row's fields are assigned in place, so a row made again over an
// earlier one keeps its texts' storage.
void SetRow(TreeRow& row, TreeLevel level, const MatchRecord& r, const MatchPlan& shown, bool signedUp) {
    row.level = level;
    row.matchId = Low32(r.matchId);
    row.planId = Low32(shown.planId);
    // Plan rows never carry a tag mark.
    row.tagMark = level == TreeLevel::Match ? TagMark(r.tag) : nullptr;
    // These clears are why callers append to the number and time texts only after SetRow.
    row.matchnum.clear();
    row.matchnum2.clear();
    row.matchtime.clear();
    row.hasButton = true;
    row.state = shown.state;
    row.signedUp = signedUp;
    row.itembg = false;
}

// The plan a match row with several plans shows, and whether it shows the
// player signed up.
std::pair<const MatchPlan*, bool> ShownPlan(const MatchRecord& r) {
    if (r.signedUp) {
        if (const MatchPlan* mine = r.PlanByLow(r.myPlanId)) return {mine, true};
    }
    for (const MatchPlan& p : r.plans) {
        if (p.state == kPlanOpen) return {&p, r.signedUp};
    }
    return {&r.plans.back(), r.signedUp};
}

}  // namespace

RecordRows RowsOfRecord(const MatchRecord& r, const LocalTime& today) {
    RecordRows out;
    RowsOfRecord(r, today, out);
    return out;
}

// Rows beyond count from an earlier call are cut off by resize, and the kept ones are refilled in
// place.
void RowsOfRecord(const MatchRecord& r, const LocalTime& today, RecordRows& out) {
    const std::size_t n = r.plans.size();
    out.noPlans = n == 0;
    std::size_t count = 0;
    // A timed match with one plan is a single row; with n plans it is a match row plus n plan
    // rows, e.g. 3 plans give 4 rows. A full match always gets one row; rooms, other kinds and
    // records without plans get none.
    if (n > 0 && r.kind == kTimedMatch) count = n == 1 ? 1 : 1 + n;
    if (n > 0 && r.kind == kFullMatch) count = 1;
    out.rows.resize(count);
    if (count == 0) return;
    TreeRow& row = out.rows[0];
    // The name is set before SetRow, which leaves text alone.
    row.text.assign(r.name);
    if (r.kind == kTimedMatch && n == 1) {
        const MatchPlan& p = r.plans[0];
        SetRow(row, TreeLevel::Match, r, p, r.SignedUpTo(Low32(p.planId)));
        AppendDec(row.matchnum, r.playerCount);
        AppendPlanTime(row.matchtime, p.startTime, today);
    } else if (r.kind == kTimedMatch) {
        const auto [shown, signedUp] = ShownPlan(r);
        SetRow(row, TreeLevel::Match, r, *shown, signedUp);
        // Multi-plan rows show the shown plan's count over the record's player count.
        AppendDec(row.matchnum, shown->count);
        row.matchnum2 += u'/';
        AppendDec(row.matchnum2, r.playerCount);
        AppendPlanTime(row.matchtime, shown->startTime, today);
        for (std::size_t i = 0; i < n; ++i) {
            const MatchPlan& p = r.plans[i];
            TreeRow& plan = out.rows[1 + i];
            SetRow(plan, TreeLevel::Plan, r, p, r.SignedUpTo(Low32(p.planId)));
            plan.text.assign(u"开赛点");
            AppendDec(plan.matchnum, p.count);
            AppendPlanTime(plan.matchtime, p.startTime, today);
            // Plan rows alternate the background starting with the second, e.g. 3 plans give
            // false, true, false.
            plan.itembg = i % 2 == 1;
        }
    } else {
        // Full matches show their last plan and start on a player count, so the time text is built
        // from minPlayers instead of a start time.
        const MatchPlan& last = r.plans.back();
        SetRow(row, TreeLevel::Match, r, last, r.SignedUpTo(Low32(last.planId)));
        AppendDec(row.matchnum, last.count);
        row.matchnum2 += u'/';
        AppendDec(row.matchnum2, r.playerCount);
        row.matchtime += u"满";
        AppendDec(row.matchtime, r.minPlayers);
        row.matchtime += u"人开赛";
    }
}

// Groups appear in the order their category first occurs, and each group keeps the list order of
// its records; null entries and rooms are skipped.
std::vector<TreeGroup> GroupRecords(const MatchModel::RecordList& list) {
    std::vector<TreeGroup> groups;
    std::unordered_map<std::u16string, std::size_t> index;
    for (std::size_t i = 0; i < list.size(); ++i) {
#if defined(__GNUC__)
        // The records of a sorted list lie all over memory: ask for the
        // ones a few places ahead while this one is looked at.
        if (i + 8 < list.size() && list[i + 8]) {
            __builtin_prefetch(list[i + 8]);
            __builtin_prefetch(&list[i + 8]->category);
            __builtin_prefetch(&list[i + 8]->plans);
        }
#endif
        const MatchRecord* r = list[i];
        if (!r || r->IsRoom()) continue;
        // index maps a category to its group's position, so each record costs one hash lookup
        // rather than a scan of the groups.
        const auto [it, fresh] = index.emplace(r->category, groups.size());
        if (fresh) groups.push_back({r->category, {}});
        groups[it->second].records.push_back(r);
    }
    return groups;
}

}  // namespace matchdata
