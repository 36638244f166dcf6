// The match tree's groups, rows and state buttons.
#include "matchdata/tree_rows.h"
#include "text/ansi.h"

#include <gtest/gtest.h>

#include <tuple>

namespace matchdata {
namespace {

// 08:00 on the test day; plans built by Timed start later that same day.
const LocalTime kToday{2026, 3, 10, 8, 0, 0};

MatchRecord Timed(std::vector<std::int32_t> states) {
    MatchRecord r;
    r.matchId = 500;
    r.kind = kTimedMatch;
    r.name = u"m";
    r.playerCount = 60;
    std::int64_t id = 70;
    // Plan ids count up from 70; each start adds 100 to the HHMMSS time, one minute per plan, and
    // each count is the plan id, so plan 71 starts at 09:01 with count 71.
    for (const std::int32_t s : states) r.plans.push_back(MatchPlan{id, 20260310090000 + (id - 70) * 100, int(id), true, s}), ++id;
    return r;
}

// StateButtonItem returns null for an unknown state; null becomes an empty string so it can be
// compared.
std::u16string Btn(const TreeRow& row) {
    const char16_t* item = StateButtonItem(row.state, row.signedUp);
    return item ? item : u"";
}

// One group per category in first-seen order: A collects its timed and full matches, and the room
// is left out, so C gets no group.
TEST(Tree, GroupsByCategoryInFirstSeenOrderWithoutRooms) {
    MatchModel m;
    for (auto [id, cat, kind] : {std::tuple{1, u"A", kTimedMatch}, {2, u"B", kTimedMatch}, {3, u"A", kFullMatch},
                                  {4, u"C", kRoom}}) {
        MatchRecord r;
        r.zoneId = 1;
        r.matchId = id;
        r.category = cat;
        r.kind = kind;
        m.AddMatch(r);
    }
    const auto groups = GroupRecords(*m.ZoneList(1));
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].category, u"A");
    EXPECT_EQ(groups[0].records.size(), 2u);
    EXPECT_EQ(groups[1].category, u"B");
}

// The match row shows the first open plan (71, after running 70): its count as matchnum, "/" plus
// playerCount as matchnum2, its start and its button. One row per plan follows, itembg alternating
// from false.
TEST(Tree, TimedMatchWithSeveralPlansShowsTheFirstOpenOne) {
    const RecordRows rows = RowsOfRecord(Timed({kPlanRunning, kPlanOpen, kPlanOpen}), kToday);
    ASSERT_EQ(rows.rows.size(), 4u);
    const TreeRow& match = rows.rows[0];
    EXPECT_EQ(match.level, TreeLevel::Match);
    EXPECT_EQ(match.planId, 71);
    EXPECT_EQ(match.matchnum, u"71");
    EXPECT_EQ(match.matchnum2, u"/60");
    EXPECT_EQ(text::to_utf8(match.matchtime), "今天 09:01");
    EXPECT_EQ(Btn(match), u"baoming");
    EXPECT_EQ(Btn(rows.rows[1]), u"matching");
    EXPECT_EQ(Btn(rows.rows[2]), u"baoming");
    EXPECT_EQ(Btn(rows.rows[3]), u"baoming");
    EXPECT_FALSE(rows.rows[1].itembg);
    EXPECT_TRUE(rows.rows[2].itembg);
    EXPECT_FALSE(rows.rows[3].itembg);
    EXPECT_EQ(text::to_utf8(rows.rows[1].text), "开赛点");
}

// A signed-up record shows its plan (72) on the match row with "tuisai", which also marks that
// plan's row while other open plans keep "baoming"; signed to running plan 70, the match row shows
// 70 with the running item.
TEST(Tree, SignedUpPlanIsShown) {
    MatchRecord r = Timed({kPlanRunning, kPlanOpen, kPlanOpen});
    r.signedUp = true;
    r.myPlanId = 72;
    RecordRows rows = RowsOfRecord(r, kToday);
    EXPECT_EQ(rows.rows[0].planId, 72);
    EXPECT_EQ(Btn(rows.rows[0]), u"tuisai");
    EXPECT_EQ(Btn(rows.rows[3]), u"tuisai");
    EXPECT_EQ(Btn(rows.rows[2]), u"baoming");
    r.myPlanId = 70;
    rows = RowsOfRecord(r, kToday);
    EXPECT_EQ(rows.rows[0].planId, 70);
    EXPECT_EQ(Btn(rows.rows[0]), u"matching");
}

// With no open plan the match row falls back to the last plan, 71.
TEST(Tree, NoOpenPlanShowsTheLast) {
    const RecordRows rows = RowsOfRecord(Timed({kPlanEnded, kPlanClosed}), kToday);
    EXPECT_EQ(rows.rows[0].planId, 71);
    EXPECT_EQ(Btn(rows.rows[0]), u"baomingend");
}

// One plan gives only the match row, with playerCount 60 alone as matchnum. A full match gives one
// row whose time text comes from minPlayers and which shows plan 71, not the first open 70. No
// plans gives no rows and sets noPlans.
TEST(Tree, OnePlanAndFullMatchesAndNoPlans) {
    MatchRecord one = Timed({kPlanPreparing});
    RecordRows rows = RowsOfRecord(one, kToday);
    ASSERT_EQ(rows.rows.size(), 1u);
    EXPECT_EQ(rows.rows[0].matchnum, u"60");
    EXPECT_TRUE(rows.rows[0].matchnum2.empty());
    EXPECT_EQ(Btn(rows.rows[0]), u"zhunbei");

    MatchRecord full = Timed({kPlanOpen, kPlanOpen});
    full.kind = kFullMatch;
    full.minPlayers = 6;
    rows = RowsOfRecord(full, kToday);
    ASSERT_EQ(rows.rows.size(), 1u);
    EXPECT_EQ(text::to_utf8(rows.rows[0].matchtime), "满6人开赛");
    EXPECT_EQ(rows.rows[0].planId, 71);

    MatchRecord none = Timed({});
    rows = RowsOfRecord(none, kToday);
    EXPECT_TRUE(rows.rows.empty());
    EXPECT_TRUE(rows.noPlans);
}

// Rows made over the rows of an earlier record carry nothing over from it.
TEST(Tree, RowsMadeAgainInPlaceMatchFreshOnes) {
    MatchRecord tagged = Timed({kPlanOpen});
    tagged.tag = 2;
    MatchRecord full = Timed({kPlanOpen, kPlanRunning});
    full.kind = kFullMatch;
    full.minPlayers = 12;
    MatchRecord mine = Timed({kPlanRunning, kPlanOpen, kPlanClosed, kPlanOpen});
    mine.signedUp = true;
    mine.myPlanId = 72;
    MatchRecord room = Timed({kPlanOpen});
    room.kind = kRoom;
    const MatchRecord records[] = {mine, tagged, Timed({}), full, Timed({kPlanEnded, kPlanOpen}), room, mine};
    RecordRows reused;
    reused.noPlans = true;
    for (const MatchRecord& r : records) {
        RowsOfRecord(r, kToday, reused);
        const RecordRows fresh = RowsOfRecord(r, kToday);
        ASSERT_EQ(reused.noPlans, fresh.noPlans);
        ASSERT_EQ(reused.rows.size(), fresh.rows.size());
        for (std::size_t i = 0; i < fresh.rows.size(); ++i) {
            const TreeRow &a = reused.rows[i], &b = fresh.rows[i];
            EXPECT_EQ(std::tie(a.level, a.matchId, a.planId, a.text, a.tagMark, a.matchnum, a.matchnum2, a.matchtime,
                               a.hasButton, a.state, a.signedUp, a.itembg),
                      std::tie(b.level, b.matchId, b.planId, b.text, b.tagMark, b.matchnum, b.matchnum2, b.matchtime,
                               b.hasButton, b.state, b.signedUp, b.itembg))
                << r.kind << " row " << i;
        }
    }
    // tag 2 gives the "hot" mark.
    EXPECT_EQ(RowsOfRecord(tagged, kToday).rows[0].tagMark, std::u16string_view(u"hot"));
}

// StateButtonLook maps an item to a look, adding ".hot" when its second argument is true; state 9
// has no item.
TEST(Tree, ButtonsLooksAndClicks) {
    EXPECT_EQ(StateButtonLook(u"zhunbei", false), u"match.tree.btn.ready");
    EXPECT_EQ(StateButtonLook(u"matching", true), u"match.tree.btn.matching.hot");
    EXPECT_EQ(StateButtonItem(9, false), nullptr);

    // Clicking plan 70 (open) signs up, 71 (running) shows details and 72 (state 7) does nothing;
    // once signed to 70 its click withdraws, and with no plans any id signs up.
    MatchRecord r = Timed({kPlanOpen, kPlanRunning, 7});
    EXPECT_EQ(ClickButtonAction(r, 70), ButtonAction::SignUp);
    EXPECT_EQ(ClickButtonAction(r, 71), ButtonAction::Details);
    EXPECT_EQ(ClickButtonAction(r, 72), ButtonAction::None);
    r.signedUp = true;
    r.myPlanId = 70;
    EXPECT_EQ(ClickButtonAction(r, 70), ButtonAction::Withdraw);
    EXPECT_EQ(std::u16string(HoverButtonItem(r, 70)), u"tuisai");
    EXPECT_EQ(std::u16string(HoverButtonItem(r, 71)), u"matching");
    r.plans.clear();
    EXPECT_EQ(ClickButtonAction(r, 5), ButtonAction::SignUp);
    EXPECT_EQ(std::u16string(HoverButtonItem(r, 5)), u"baoming");
}

}  // namespace
}  // namespace matchdata
