#include "matchdata/tree_rows.h"

#include "text/ansi.h"

#include <unordered_map>

namespace matchdata {

const char16_t* const kStateButtonItems[6] = {u"baoming", u"baomingend", u"tuisai", u"zhunbei", u"matching", u"matchend"};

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

std::u16string StateButtonLook(const char16_t* item, bool hot) {
    if (!item) return {};
    std::u16string name = item;
    if (name == u"zhunbei") name = u"ready";
    std::u16string look = u"match.tree.btn." + name;
    if (hot) look += u".hot";
    return look;
}

const char16_t* HoverButtonItem(const MatchRecord& r, std::int32_t planId) {
    if (r.SignedUpTo(planId)) return u"tuisai";
    if (r.plans.empty()) return u"baoming";
    const MatchPlan* p = r.PlanByLow(planId);
    return p ? StateButtonItem(p->state, false) : nullptr;
}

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

TreeRow MatchRow(const MatchRecord& r, const MatchPlan& shown, bool signedUp) {
    TreeRow row;
    row.level = TreeLevel::Match;
    row.matchId = Low32(r.matchId);
    row.planId = Low32(shown.planId);
    row.text = r.name;
    row.tagMark = TagMark(r.tag);
    row.hasButton = true;
    row.state = shown.state;
    row.signedUp = signedUp;
    return row;
}

}  // namespace

RecordRows RowsOfRecord(const MatchRecord& r, const LocalTime& today) {
    RecordRows out;
    const std::size_t n = r.plans.size();
    if (n == 0) {
        out.noPlans = true;
        return out;
    }
    if (r.kind == kTimedMatch && n == 1) {
        const MatchPlan& p = r.plans[0];
        TreeRow row = MatchRow(r, p, r.SignedUpTo(Low32(p.planId)));
        row.matchnum = Dec(r.playerCount);
        row.matchtime = FormatPlanTime(p.startTime, today);
        out.rows.push_back(std::move(row));
    } else if (r.kind == kTimedMatch) {
        const MatchPlan* shown = nullptr;
        bool signedUp = false;
        if (r.signedUp) shown = r.PlanByLow(r.myPlanId);
        if (shown) {
            signedUp = true;
        } else {
            for (const MatchPlan& p : r.plans) {
                if (p.state == kPlanOpen) {
                    shown = &p;
                    break;
                }
            }
            if (!shown) shown = &r.plans.back();
            signedUp = r.signedUp;
        }
        TreeRow row = MatchRow(r, *shown, signedUp);
        row.matchnum = Dec(shown->count);
        row.matchnum2 = u"/" + Dec(r.playerCount);
        row.matchtime = FormatPlanTime(shown->startTime, today);
        out.rows.push_back(std::move(row));
        bool alternate = false;
        for (const MatchPlan& p : r.plans) {
            TreeRow plan;
            plan.level = TreeLevel::Plan;
            plan.matchId = Low32(r.matchId);
            plan.planId = Low32(p.planId);
            plan.text = text::from_utf8("开赛点");
            plan.matchnum = Dec(p.count);
            plan.matchtime = FormatPlanTime(p.startTime, today);
            plan.hasButton = true;
            plan.state = p.state;
            plan.signedUp = r.SignedUpTo(plan.planId);
            plan.itembg = alternate;
            alternate = !alternate;
            out.rows.push_back(std::move(plan));
        }
    } else if (r.kind == kFullMatch) {
        const MatchPlan& last = r.plans.back();
        TreeRow row = MatchRow(r, last, r.SignedUpTo(Low32(last.planId)));
        row.matchnum = Dec(last.count);
        row.matchnum2 = u"/" + Dec(r.playerCount);
        row.matchtime = text::from_utf8("满") + Dec(r.minPlayers) + text::from_utf8("人开赛");
        out.rows.push_back(std::move(row));
    }
    return out;
}

std::vector<TreeGroup> GroupRecords(const MatchModel::RecordList& list) {
    std::vector<TreeGroup> groups;
    std::unordered_map<std::u16string, std::size_t> index;
    for (const auto& r : list) {
        if (!r || r->IsRoom()) continue;
        const auto [it, fresh] = index.emplace(r->category, groups.size());
        if (fresh) groups.push_back({r->category, {}});
        groups[it->second].records.push_back(r.get());
    }
    return groups;
}

}  // namespace matchdata
