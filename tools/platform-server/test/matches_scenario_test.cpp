// The games pane's scenario (resources/scenario/matches.ini) as the server
// plays it, and its lists merged into the lobby's match data.
#include "fakes.h"

#include "matchdata/match_model.h"
#include "protocol/match_messages.h"

#include <fstream>
#include <sstream>

using namespace platform;
using namespace platform::testing;
using namespace protocol;

namespace {

// Checks that the server, loaded with the text of scenario/matches.ini, serves that scenario's
// match lists, room lists, table lists, sign-up and start push, and that the lobby's MatchModel
// merges those lists correctly. Before each fixture test, the fixture builds a Harness from the
// file's text, logs in as test, and clears the connection's queue. After that, every reply read
// comes from the test's own requests. ListInto sends one list request and drains every reply of
// the matching message type. It feeds adds (and removes, for match lists) into the model and
// returns the flags in arrival order, so a test can check both the wire sequence and the merged
// result. One plain test checks the bounds and numbering of generated tables.
std::string ScenarioText() {
    std::ifstream in("scenario/matches.ini", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class MatchesScenario : public ::testing::Test {
protected:
    // Built as a member initializer, so the scenario is already loaded when SetUp connects and
    // logs in.
    Harness h{ScenarioText()};
    ConnId c = 0;

    void SetUp() override {
        c = h.Connect();
        ASSERT_EQ(h.Login(c, u"test", u"test123"), 0);
        // Without this, the login's own replies would still be queued, and the Next loops in
        // ListInto would have to skip past them.
        h.Clear(c);
    }

    // Asks for a zone's matches and merges every add and remove into model.
    std::vector<std::int32_t> ListInto(matchdata::MatchModel& model, std::int32_t zone, std::int32_t flag) {
        CMD_AllMatchInfoReq req;
        req.nZoneId = zone;
        req.nListFlag = flag;
        h.Request(c, req);
        std::vector<std::int32_t> flags;
        // List flag 1 is answered with CMD_AllMatchInfoRsp messages; any other flag is read here
        // as the room list, CMD_AllFreeMatch. Only adds are merged for rooms.
        if (flag == 1) {
            CMD_AllMatchInfoRsp m;
            while (h.Next(c, m)) {
                flags.push_back(m.nFlag);
                if (m.nFlag == kMatchListAdd) model.AddMatch(matchdata::RecordFromMatchList(m));
                // The model is keyed by zone and the Low32 of the 64-bit match id, so a remove
                // must use the same reduction that AddMatch's record used.
                if (m.nFlag == kMatchListRemove) model.RemoveMatch(m.nZoneId, matchdata::Low32(m.nMatchId));
            }
        } else {
            CMD_AllFreeMatch m;
            while (h.Next(c, m)) {
                flags.push_back(m.nFlag);
                if (m.nFlag == kMatchListAdd) model.AddMatch(matchdata::RecordFromRoomList(m));
            }
        }
        return flags;
    }
};

TEST(MatchesScenarioKeys, GeneratedTablesAreBounded) {
    // A table_count of 5001 is refused as a load error, while a count of 3 loads and generates
    // three tables, the third with id 3.
    auto loaded = scenario::LoadScenario("[match 1]\nzone = 1\nname = a\ntable_count = 5001\n");
    EXPECT_FALSE(loaded.ok());
    loaded = scenario::LoadScenario(
        "[zone 1]\nname = z\n[match 1]\nzone = 1\nname = a\ntable_count = 3\nrepeated = yes\nremoved = no\n");
    for (const auto& e : loaded.errors) ADD_FAILURE() << scenario::FormatDiagnostic(e);
    ASSERT_TRUE(loaded.ok());
    ASSERT_EQ(loaded.scenario.matches[0].tables.size(), 3u);
    EXPECT_EQ(loaded.scenario.matches[0].tables[2].id, 3);
    EXPECT_TRUE(loaded.scenario.matches[0].repeated);
    EXPECT_FALSE(loaded.scenario.matches[0].removed);
}

TEST_F(MatchesScenario, TimedRemovedAndRepeatedMatchesMergeIntoTheModel) {
    matchdata::MatchModel model;
    EXPECT_EQ(ListInto(model, 101, 1), (std::vector<std::int32_t>{kMatchListAdd, kMatchListAdd, kMatchListAdd,
                                                                  kMatchListRemove, kMatchListEnd}));
    // The sequence is three adds and one remove. 5003 is added and then removed, so 3 - 1 = 2
    // records stay.
    ASSERT_EQ(model.ZoneList(101)->size(), 2u);  // 5003 came and went
    const matchdata::MatchRecord* timed = model.FindMatch64(101, 5001);
    ASSERT_NE(timed, nullptr);
    ASSERT_EQ(timed->plans.size(), 5u);  // the inactive plan is not kept
    // The five plans kept are in state order, so index i holds state i, for states 0 through 4.
    for (int state = 0; state < 5; ++state) EXPECT_EQ(timed->plans[std::size_t(state)].state, state);

    EXPECT_EQ(ListInto(model, 102, 1), (std::vector<std::int32_t>{kMatchListAdd, kMatchListAdd, kMatchListAdd,
                                                                  kMatchListAdd, kMatchListEnd}));
    // Four adds leave three records because one add repeats a match that is already listed, and
    // the model merges it instead of keeping a second copy.
    ASSERT_EQ(model.ZoneList(102)->size(), 3u);  // the repeated add merged
    const matchdata::MatchRecord* evening = model.FindMatch64(102, 6001);
    EXPECT_EQ(evening->gameId, 2301);
    EXPECT_EQ(evening->fee2Currency, 1001);
    EXPECT_EQ(evening->conditionAmount, 1000);
}

TEST_F(MatchesScenario, RoomsOfEveryLevelAndTheirTableLists) {
    matchdata::MatchModel model;
    ListInto(model, 101, 0);
    std::vector<std::int32_t> levels;
    for (const auto& r : *model.ZoneList(101)) levels.push_back(r->tag);
    // Each room record's tag carries its level, and the rooms come in this order.
    EXPECT_EQ(levels, (std::vector<std::int32_t>{11, 15, 19, 20}));

    const std::pair<const char*, std::size_t> lists[] = {
        {"match 5011", 4}, {"match 5012", 9}, {"match 5013", 100}, {"match 5014", 1200}};
    for (const auto& [listener, count] : lists) {
        // Each match has its own listener. A status query there answers with that match's table
        // list: 4, 9, 100 and 1200 tables, each with 6 seats.
        const ConnId m = h.Connect(listener);
        h.Request(m, CMD_MatchStatusQuery{});
        CMD_MatchListRsp tables;
        ASSERT_TRUE(h.Next(m, tables)) << listener;
        EXPECT_EQ(tables.tables.size(), count) << listener;
        EXPECT_EQ(tables.nSeats, 6);
    }
}

TEST_F(MatchesScenario, SignUpToTheSecondGameThenItsStart) {
    CMD_SignUpReq req;
    req.nWho = 10001;
    req.nPlanId = 6101;
    req.nMatchId = 6001;
    req.nFeeType = 2;
    req.nFeeCount = 100;
    h.Request(c, req);
    CMD_SignUpRsp rsp;
    ASSERT_TRUE(h.Next(c, rsp));
    EXPECT_EQ(rsp.nResult, 0);
    h.Clear(c);
    h.Advance(3000);
    CMD_PlayerHaveMatchStart start;
    ASSERT_TRUE(h.Next(c, start));
    EXPECT_EQ(start.nPlanId, 6101);
    EXPECT_EQ(start.nMatchId, 6001);
    EXPECT_EQ(start.nGameId, 2301);
    EXPECT_EQ(start.nOpType, 1);
    EXPECT_EQ(start.nServerIp, 0x0100007F);
}

}  // namespace
