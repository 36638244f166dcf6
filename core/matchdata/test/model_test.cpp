// The match data model: merge by identity, removal, the 32-bit ids,
// plan-count changes and the player's sign-ups.
#include "matchdata/match_model.h"

#include <gtest/gtest.h>

#include <random>

namespace matchdata {
namespace {

// Builds an active plan (the fourth field true) with the given id, state and count; every plan
// shares one default start unless one is given.
MatchPlan P(std::int64_t id, std::int32_t state, std::int32_t count = 0, std::int64_t start = 20260101120000) {
    return MatchPlan{id, start, count, true, state};
}

// Builds a record in one zone with the given id, kind, plans and sort key; the fixed name lets a
// renaming merge be seen.
MatchRecord R(std::int32_t zone, std::int64_t id, std::int32_t kind = kTimedMatch, std::vector<MatchPlan> plans = {},
              std::int32_t order = 0) {
    MatchRecord r;
    r.zoneId = zone;
    r.matchId = id;
    r.kind = kind;
    r.plans = std::move(plans);
    r.orderKey = order;
    r.name = u"m";
    return r;
}

// Copies a zone span into a vector so EXPECT_EQ can compare it with a list of zone numbers.
std::vector<std::int32_t> Zones(std::span<const std::int32_t> zones) { return {zones.begin(), zones.end()}; }

// Adding a record whose zone and match id are already known returns the existing record: name and
// plans come from the new one, while the sign-up mark and chosen plan set on the first stay.
TEST(Model, RepeatedAddMergesIntoTheKnownRecordAndKeepsTheMark) {
    MatchModel m;
    MatchRecord* first = m.AddMatch(R(1, 500, kTimedMatch, {P(70, kPlanOpen)}));
    first->signedUp = true;
    first->myPlanId = 70;
    MatchRecord again = R(1, 500, kTimedMatch, {P(70, kPlanOpen, 9), P(71, kPlanOpen)});
    again.name = u"renamed";
    MatchRecord* kept = m.AddMatch(std::move(again));
    EXPECT_EQ(kept, first);
    EXPECT_EQ(m.ZoneList(1)->size(), 1u);
    EXPECT_EQ(kept->name, u"renamed");
    EXPECT_TRUE(kept->signedUp);
    EXPECT_EQ(kept->myPlanId, 70);
    EXPECT_EQ(kept->plans.size(), 2u);
    // A merge leaves the indexes alone: plan 71 came with the merge.
    EXPECT_TRUE(m.PlanZones(71).empty());
    // The repeat add does not give match 500 a second index entry.
    EXPECT_EQ(m.MatchZones(500).size(), 1u);
    // The record's key still leads back to the same record after the merge.
    EXPECT_EQ(m.ByKey(kept->key), kept);
}

// The same match id in zones 1 and 2 makes two separate records, while each index lists both zones
// once.
TEST(Model, SameMatchInTwoZonesIsTwoRecordsAndOneIndexEntry) {
    MatchModel m;
    m.AddMatch(R(1, 500, kTimedMatch, {P(70, kPlanOpen)}));
    m.AddMatch(R(2, 500, kTimedMatch, {P(70, kPlanOpen)}));
    EXPECT_EQ(Zones(m.MatchZones(500)), (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(Zones(m.PlanZones(70)), (std::vector<std::int32_t>{1, 2}));
}

// RemoveMatch needs both zone and id to match: the wrong zone (2) or an unknown id (999) returns
// false and leaves the records alone.
TEST(Model, RemoveFreesTheRecordAndItsKeyDies) {
    MatchModel m;
    const std::uint32_t key = m.AddMatch(R(1, 500))->key;
    m.AddMatch(R(1, 501));
    EXPECT_FALSE(m.RemoveMatch(2, 500));
    EXPECT_FALSE(m.RemoveMatch(1, 999));
    EXPECT_TRUE(m.RemoveMatch(1, 500));
    EXPECT_EQ(m.ByKey(key), nullptr);
    ASSERT_EQ(m.ZoneList(1)->size(), 1u);
    EXPECT_EQ((*m.ZoneList(1))[0]->matchId, 501);
    // A record added again gets a new key: a stale key never finds it.
    EXPECT_NE(m.AddMatch(R(1, 500))->key, key);
    // ResetZone empties the zone's list, but ZoneList still returns a list to check.
    m.ResetZone(1);
    EXPECT_TRUE(m.ZoneList(1)->empty());
}

// FindMatch takes a zone, a match type and an id; types 0 and 1 both find record 500 in zone 1,
// while type 2, zone 2 or id 501 find nothing.
TEST(Model, FindMatchOnlyForMatchTypesZeroAndOne) {
    MatchModel m;
    m.AddMatch(R(1, 500));
    struct Case { std::int32_t zone, type, id; bool found; } cases[] = {
        {1, 0, 500, true}, {1, 1, 500, true}, {1, 2, 500, false}, {2, 0, 500, false}, {1, 0, 501, false}};
    // The type is streamed so a failing case names itself.
    for (const Case& c : cases) EXPECT_EQ(m.FindMatch(c.zone, c.type, c.id) != nullptr, c.found) << c.type;
}

TEST(Model, IdsAboveInt32NeverMatchTheirLow32Bits) {
    MatchModel m;
    const std::int64_t big = 0x80000001LL;  // low 32 bits are negative as int32
    m.AddMatch(R(1, big, kTimedMatch, {P(big, kPlanOpen)}));
    // 0x80000001 does not fit in int32, so a lookup by its low 32 bits (-2147483647 as int32) must
    // miss the record.
    EXPECT_EQ(m.FindMatch(1, 0, Low32(big)), nullptr);
    // A sign-up by those same low bits must not mark the record either.
    m.AddMySignup(1, Low32(big));
    m.ApplyMySignups(1);
    EXPECT_FALSE((*m.ZoneList(1))[0]->signedUp);
}

// SortZone puts full and timed matches ahead of rooms and orders each part by orderKey: full 3
// (key 2) before timed 2 (key 5), then room 4 (key 0) before room 1 (key 1), giving 3, 2, 4, 1.
TEST(Model, SortPutsMatchesBeforeRoomsThenByOrderKey) {
    MatchModel m;
    m.AddMatch(R(1, 1, kRoom, {}, 1));
    m.AddMatch(R(1, 2, kTimedMatch, {}, 5));
    m.AddMatch(R(1, 3, kFullMatch, {}, 2));
    m.AddMatch(R(1, 4, kRoom, {}, 0));
    m.SortZone(1);
    std::vector<std::int64_t> order;
    for (const auto& r : *m.ZoneList(1)) order.push_back(r->matchId);
    EXPECT_EQ(order, (std::vector<std::int64_t>{3, 2, 4, 1}));
}

// A sign-up stays only while some record has its plan in a state other than running or ended: 71
// is running and goes, 72 is closed and stays, 99 has no record and goes. The record marked for 71
// is unmarked, and ApplyMySignups then marks it for 72.
TEST(Model, PruneDropsSignupsOfRunningPlansAndUnmarks) {
    MatchModel m;
    MatchRecord* r = m.AddMatch(R(1, 500, kTimedMatch, {P(70, kPlanOpen), P(71, kPlanRunning), P(72, kPlanClosed)}));
    m.AddMySignup(1, 71);
    m.AddMySignup(1, 72);
    m.AddMySignup(1, 99);  // a plan no record has
    r->signedUp = true;
    r->myPlanId = 71;
    m.PruneMySignups(1);
    ASSERT_EQ(m.Signups(1)->size(), 1u);
    EXPECT_EQ((*m.Signups(1))[0].planId, 72);
    EXPECT_FALSE(r->signedUp);
    m.ApplyMySignups(1);
    EXPECT_TRUE(r->signedUp);
    EXPECT_EQ(r->myPlanId, 72);
}

// The sign-up walks done the plain way: one scan of the records per sign-up.
struct Marks {
    // Each record's signedUp and myPlanId, in record order.
    std::vector<std::pair<bool, std::int32_t>> records;
    // The sign-up plan ids left after pruning, in list order.
    std::vector<std::int32_t> signups;
    bool operator==(const Marks&) const = default;
};

// Reference walk: for each sign-up, scan the records in order; the first holding that plan in a
// state other than running or ended keeps the sign-up and ends the scan, and records passed before
// it that were marked for a running or ended plan of that id are unmarked. A sign-up no record
// keeps is erased. Applying then marks the first record holding each kept plan, so a later sign-up
// on the same record wins.
Marks PlainPruneThenApply(std::vector<MatchRecord> records, std::vector<std::int32_t> signups) {
    for (std::size_t i = 0; i < signups.size();) {
        bool keep = false;
        for (MatchRecord& r : records) {
            const MatchPlan* p = r.PlanByLow(signups[i]);
            if (!p) continue;
            if (p->state != kPlanRunning && p->state != kPlanEnded) {
                keep = true;
                break;
            }
            if (r.SignedUpTo(signups[i])) r.signedUp = false, r.myPlanId = 0;
        }
        // i advances only when the sign-up is kept, since erase shifts the next one into slot i.
        if (keep) ++i;
        else signups.erase(signups.begin() + static_cast<std::ptrdiff_t>(i));
    }
    for (const std::int32_t s : signups) {
        for (MatchRecord& r : records) {
            if (r.PlanByLow(s)) {
                r.signedUp = true;
                r.myPlanId = s;
                break;
            }
        }
    }
    Marks out{{}, signups};
    for (const MatchRecord& r : records) out.records.emplace_back(r.signedUp, r.myPlanId);
    return out;
}

// Random records, plans and sign-ups go through the model and through the plain walk; both must
// leave the same marks and the same sign-up list.
TEST(Model, PruneAndApplyAgreeWithOneScanPerSignup) {
    // A fixed seed makes every round repeatable, and a failure reports its round.
    std::mt19937 random(7);
    // Few plan ids, shared between records and repeated within one, some
    // beyond int32 whose low words alias small ones.
    const std::int64_t ids[] = {1, 2, 3, 4, 5, -1, 0x100000001LL, 0xffffffffLL};
    for (int round = 0; round < 300; ++round) {
        MatchModel m;
        std::vector<MatchRecord> plain;
        const int records = 1 + static_cast<int>(random() % 8);
        for (int i = 0; i < records; ++i) {
            MatchRecord r = R(1, 100 + i, kTimedMatch);
            for (std::uint32_t p = random() % 4; p > 0; --p)
                r.plans.push_back(P(ids[random() % std::size(ids)], static_cast<std::int32_t>(random() % 6)));
            // About one record in three starts marked, sometimes for a plan it does not have, so
            // pruning has stale marks to clear.
            if (random() % 3 == 0) {
                r.signedUp = true;
                r.myPlanId = Low32(ids[random() % std::size(ids)]);
            }
            plain.push_back(r);
            m.AddMatch(std::move(r));
        }
        std::vector<std::int32_t> signups;
        for (std::uint32_t s = random() % 5; s > 0; --s) {
            const std::int32_t id = Low32(ids[random() % std::size(ids)]);
            m.AddMySignup(1, id);
            // Mirrors AddMySignup, which moves a repeated id to the end instead of storing it
            // twice.
            std::erase(signups, id);
            signups.push_back(id);
        }
        m.PruneMySignups(1);
        m.ApplyMySignups(1);
        Marks got;
        for (const MatchRecord* r : *m.ZoneList(1)) got.records.emplace_back(r->signedUp, r->myPlanId);
        // A null list counts as no sign-ups.
        if (const auto* list = m.Signups(1))
            for (const MySignup& s : *list) got.signups.push_back(s.planId);
        // plain was filled with copies before each move, so both sides start from equal records.
        ASSERT_EQ(got, PlainPruneThenApply(plain, signups)) << "round " << round;
    }
}

// Adding 70 again moves it behind 71 rather than storing it twice; removing 71 from zone 3 leaves
// zone 1 untouched.
TEST(Model, AddMySignupMovesARepeatToTheEnd) {
    MatchModel m;
    m.AddMySignup(1, 70);
    m.AddMySignup(1, 71);
    m.AddMySignup(1, 70);
    ASSERT_EQ(m.Signups(1)->size(), 2u);
    EXPECT_EQ((*m.Signups(1))[0].planId, 71);
    EXPECT_EQ((*m.Signups(1))[1].planId, 70);
    m.RemoveMySignup(1, 71);
    m.RemoveMySignup(3, 71);
    EXPECT_EQ(m.Signups(1)->size(), 1u);
}

// ValidateMySignups unmarks a timed match whose myPlanId (80) is none of its plans and resets the
// id to 0; a room stays marked although it has no plans.
TEST(Model, ValidateClearsMarksWhosePlanIsGoneButNotRooms) {
    MatchModel m;
    MatchRecord* timed = m.AddMatch(R(1, 500, kTimedMatch, {P(70, kPlanOpen)}));
    MatchRecord* room = m.AddMatch(R(1, 501, kRoom));
    timed->signedUp = room->signedUp = true;
    timed->myPlanId = 80;
    room->myPlanId = 501;
    m.ValidateMySignups(1);
    EXPECT_FALSE(timed->signedUp);
    EXPECT_EQ(timed->myPlanId, 0);
    EXPECT_TRUE(room->signedUp);
}

// Sign-ups are pruned against the record's old plans, so 71 goes although the message brings it;
// playerCount is set from nPlayerCount and the plans are replaced by the message's active ones.
TEST(Model, PlanCountReplacesPlansOfTheCurrentZoneOnly) {
    MatchModel m;
    m.currentZone = 1;
    MatchRecord* r = m.AddMatch(R(1, 500, kTimedMatch, {P(70, kPlanOpen)}));
    m.AddMySignup(1, 70);
    m.AddMySignup(1, 71);  // no record has plan 71 yet: pruned first
    protocol::CMD_PlanCountChanged msg;
    msg.nMatchId = 500;
    msg.nPlayerCount = 33;
    msg.plans = {P(70, kPlanOpen, 5), P(71, kPlanOpen, 6), MatchPlan{72, 0, 0, false, kPlanOpen}};
    // The result's record is the updated record, or null when the id is unknown.
    EXPECT_EQ(m.UpdatePlanCount(msg).record, r);
    EXPECT_EQ(r->playerCount, 33);
    ASSERT_EQ(r->plans.size(), 2u);  // the inactive plan is not kept
    EXPECT_EQ(r->plans[1].count, 6);
    EXPECT_TRUE(r->SignedUpTo(70));  // the mark is cleared with the plans, then applied again
    EXPECT_EQ(m.Signups(1)->size(), 1u);
    EXPECT_EQ(Zones(m.PlanZones(72)), std::vector<std::int32_t>{1});  // but indexed

    msg.nMatchId = 900;  // unknown: only the indexes grow
    EXPECT_EQ(m.UpdatePlanCount(msg).record, nullptr);
    EXPECT_EQ(Zones(m.MatchZones(900)), std::vector<std::int32_t>{1});
}

// exp 50 lies between thresholds 0 and 100, so title A and next 100; 600 is past the top
// threshold, so C with next 500. Below the lowest threshold the first title still comes back, with
// next 0 for -1 in table 7 and 50 for 0 in table 8; a game with no table gives an empty title and
// 0.
TEST(Model, RankTitles) {
    MatchModel m;
    m.rankTables[7] = {{0, u"A"}, {100, u"B"}, {500, u"C"}};
    m.rankTables[8] = {{50, u"Only"}};
    struct Case { std::int32_t game, exp; const char16_t* title; std::int32_t next; } cases[] = {
        {7, 50, u"A", 100}, {7, 100, u"B", 500}, {7, 600, u"C", 500}, {7, -1, u"A", 0},
        {8, 0, u"Only", 50}, {8, 999, u"Only", 50}, {9, 10, u"", 0}};
    for (const Case& c : cases) {
        const RankTitle t = m.GetRankTitle(c.game, c.exp);
        EXPECT_EQ(t.title, c.title) << c.game << " " << c.exp;
        EXPECT_EQ(t.next, c.next) << c.game << " " << c.exp;
    }
}

// From the match list, port 40001 comes out as 20001, nServerIp -16777215 reads as unsigned
// 0xff000001 (2^32 - 16777215), and the inactive plan 2 is dropped.
TEST(Records, BuiltFromTheTwoLists) {
    protocol::CMD_AllMatchInfoRsp list;
    list.nMatchId = 5;
    list.nServerPort = 40001;
    list.nServerIp = -16777215;
    list.nMatchKind = kTimedMatch;
    list.plans = {MatchPlan{1, 0, 0, true, 1}, MatchPlan{2, 0, 0, false, 1}};
    const MatchRecord r = RecordFromMatchList(list);
    EXPECT_EQ(r.serverPort, 20001);
    EXPECT_EQ(r.serverAddress, 0xff000001u);
    EXPECT_EQ(r.plans.size(), 1u);

    // From the room list, port 39999 is kept, kind is kRoom, nLevel becomes tag, exchangePercent
    // is 10 and category stays empty.
    protocol::CMD_AllFreeMatch room;
    room.nServerPort = 39999;
    room.nLevel = 12;
    const MatchRecord rr = RecordFromRoomList(room);
    EXPECT_EQ(rr.serverPort, 39999);
    EXPECT_EQ(rr.kind, kRoom);
    EXPECT_EQ(rr.tag, 12);
    EXPECT_EQ(rr.exchangePercent, 10);
    EXPECT_TRUE(rr.category.empty());
}

}  // namespace
}  // namespace matchdata
