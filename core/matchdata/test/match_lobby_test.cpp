// The match logic against a recording host: list handlers, sign-up replies,
// the main window's match operations and the table frame's start.
#include "fakes.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace matchdata {
namespace {

using namespace protocol;
using test::FakeHost;
using test::FakeStarter;
using test::FakeViews;
using test::Shown;

// The ordinary game. SetUp gives it the engname ddz, so its program is ddz/ddz.exe.
constexpr std::int32_t kOtherGame = 2301;

// A program's path in the host's folder, with this system's separators.
std::string Program(const char16_t* folder, const char16_t* file) {
    std::filesystem::path p(u"C:\\lobby");
    // An empty folder places the file straight in the host folder, as for Tabletop.exe.
    if (*folder) p /= folder;
    // Building through std::filesystem makes the separators match the ones used in the launched
    // command line on this system.
    return text::to_utf8((p / file).u16string());
}

// FakeHost records sent messages, timers, tips, connects and log lines. FakeViews records what the
// panes draw. FakeStarter records launched command lines and can be made to fail.
class MatchLobbyTest : public ::testing::Test {
protected:
    FakeHost host;
    FakeViews views;
    FakeStarter starter;
    // Members are initialised in declaration order, so host, views and starter exist before lobby
    // binds references to them.
    MatchLobby lobby{host, views, starter};

    // Zone 1 starts as current. The zone-change test relies on this: selecting zone 1 sends
    // nothing.
    void SetUp() override {
        lobby.Model().games = {GameInfo{kTableFrameGame, u"牛牛", u"niuniu", u"1.0.0.0"},
                               GameInfo{kOtherGame, u"斗地主", u"ddz", u"1.0.0.0"}};
        lobby.Model().currentZone = 1;
    }

    CMD_AllMatchInfoRsp Listed(std::int32_t zone, std::int64_t id, std::int32_t kind, std::vector<MatchPlan> plans,
                               std::int32_t game = kOtherGame) {
        CMD_AllMatchInfoRsp m;
        m.nFlag = kMatchListAdd;
        m.nZoneId = zone;
        m.nMatchId = id;
        m.nMatchKind = kind;
        m.nGameId = game;
        m.strName = u"赛";
        m.plans = std::move(plans);
        m.nServerIp = static_cast<std::int32_t>(0x0100007f);
        m.nServerPort = 9101;
        return m;
    }
    // Passes the message through the real handler and returns the record the model stored. The
    // remove test copies the record's key before removing it, rather than reading the key through
    // this reference afterwards.
    MatchRecord& Add(std::int32_t zone, std::int64_t id, std::int32_t kind, std::vector<MatchPlan> plans,
                     std::int32_t game = kOtherGame) {
        lobby.OnAllMatchInfoRsp(Listed(zone, id, kind, std::move(plans), game));
        return *lobby.Model().FindMatch64(zone, id);
    }
    // A plan in the open state with a fixed start time.
    static MatchPlan Open(std::int64_t id) { return MatchPlan{id, 20260310200000, 0, true, kPlanOpen}; }
    // Addressed to the host's own user. In these tests an oper of 1 yields the withdrawal texts
    // and clears signedUp.
    CMD_SignUpRsp Reply(std::int64_t match, std::int64_t plan, std::int32_t result, std::int32_t oper = 0) {
        CMD_SignUpRsp r;
        r.nWho = host.userId;
        r.nMatchId = match;
        r.nPlanId = plan;
        r.nResult = result;
        r.nOper = oper;
        return r;
    }
};

// Zones whose third field is 10000 or negative are dropped, and zone 2 gets no rank-game entry.
// The rest are ordered by that field ascending, 30 before 9999. The remembered zone 1 is selected
// at row 1. It is asked for with flag 1 and then flag 0, followed by a my-match request, and timer
// 5 is set to 1000.
TEST_F(MatchLobbyTest, ZoneListSkipsHiddenZonesSortsAndAsksForTheLastZone) {
    CMD_LeftZoneIdList zones;
    zones.zones = {{3, u"c", 30, 4, 0}, {1, u"a", 9999, 4, 0}, {2, u"b", 10000, 4, 0}, {4, u"d", -1, 4, 0}};
    host.lastZone = 1;
    lobby.OnLeftZoneIdList(zones);
    EXPECT_EQ(views.zoneRows, (std::vector<std::int32_t>{3, 1}));
    EXPECT_EQ(lobby.Model().zoneRankGame.count(2), 0u);
    EXPECT_EQ(views.selectedRow, 1);
    ASSERT_EQ(host.listRequests.size(), 2u);
    EXPECT_EQ(host.listRequests[0].nZoneId, 1);
    EXPECT_EQ(host.listRequests[0].nListFlag, 1);
    EXPECT_EQ(host.listRequests[1].nListFlag, 0);
    EXPECT_EQ(host.sentIds.back(), CMD_MyMatchReq::kId);
    EXPECT_EQ(host.timer5, 1000);
}

// While no list reply has come, each tick resends the two list requests and the my-match request
// and logs the retry. An empty reply counts as the end, stops timer 5, and later ticks send
// nothing.
TEST_F(MatchLobbyTest, ListTimerRepeatsUntilAReplyArrives) {
    lobby.Model().zones = {{1, 1, u"a"}};
    host.lastZone = 1;
    lobby.RequestMatches();
    host.sentIds.clear();
    lobby.OnListTimer();
    EXPECT_EQ(host.sentIds.size(), 3u);  // asked again
    EXPECT_NE(std::find(host.log.begin(), host.log.end(), "重新申请发送比赛列表!"), host.log.end());
    CMD_AllMatchInfoRsp end;
    lobby.OnAllMatchInfoRsp(end);
    EXPECT_EQ(host.timer5, 0);
    host.sentIds.clear();
    lobby.OnListTimer();
    EXPECT_TRUE(host.sentIds.empty());
}

// Zone 2 has never been fetched, so both list requests go out, timer 5 is set to 5000, and the
// zone is remembered. 10 s later the list still counts as fresh; 21 s after the first fetch it is
// fetched again. Once logged out, a selection sends nothing.
TEST_F(MatchLobbyTest, ZoneChangeAsksForStaleListsOnly) {
    lobby.OnZoneSelected(1);  // the current zone: nothing
    EXPECT_TRUE(host.sentIds.empty());
    lobby.OnZoneSelected(2);
    EXPECT_EQ(host.sentIds, (std::vector<std::uint16_t>{CMD_AllMatchInfoReq::kId, CMD_AllMatchInfoReq::kId,
                                                         CMD_MyMatchReq::kId}));
    EXPECT_EQ(host.timer5, 5000);
    EXPECT_EQ(host.lastZone, 2);
    lobby.OnZoneSelected(1);
    host.sentIds.clear();
    host.now += 10;
    lobby.OnZoneSelected(2);  // 10 s later, list known: only the change
    EXPECT_EQ(host.sentIds, (std::vector<std::uint16_t>{CMD_PlayerChangeGame::kId, CMD_MyMatchReq::kId}));
    lobby.OnZoneSelected(1);
    host.sentIds.clear();
    host.now += 11;
    lobby.OnZoneSelected(2);
    EXPECT_EQ(host.sentIds.size(), 3u);
    host.loggedIn = false;
    host.sentIds.clear();
    lobby.OnZoneSelected(3);
    EXPECT_TRUE(host.sentIds.empty());
}

// Adds do not redraw, but a remove and an end message each redraw once. The sign-up for plan 71
// arrives before match 501's list ends and is on the record by the end.
TEST_F(MatchLobbyTest, RemoveAndEndRedrawTheTreeAndApplySignups) {
    Add(1, 500, kTimedMatch, {Open(70)});
    Add(1, 501, kTimedMatch, {Open(71)});
    EXPECT_EQ(views.treeFills, 0);  // adds do not redraw
    CMD_MyMatchRsp mine;
    mine.nUserId = host.userId;
    mine.nFlag = kMatchListAdd;
    mine.nPlanId = 71;
    lobby.OnMyMatchRsp(mine);
    CMD_AllMatchInfoRsp remove;
    remove.nFlag = kMatchListRemove;
    remove.nZoneId = 1;
    remove.nMatchId = 500;
    lobby.OnAllMatchInfoRsp(remove);
    EXPECT_EQ(views.treeFills, 1);
    EXPECT_EQ(lobby.Model().ZoneList(1)->size(), 1u);
    lobby.OnAllMatchInfoRsp(CMD_AllMatchInfoRsp{});
    EXPECT_EQ(views.treeFills, 2);
    EXPECT_TRUE(lobby.Model().FindMatch64(1, 501)->SignedUpTo(71));
}

// A sign-up whose plan belongs to no listed match creates no sign-up list for the zone.
TEST_F(MatchLobbyTest, SignupForAPlanNoZoneKnowsAddsNothing) {
    CMD_MyMatchRsp mine;
    mine.nUserId = host.userId;
    mine.nFlag = kMatchListAdd;
    mine.nPlanId = 99;
    lobby.OnMyMatchRsp(mine);
    EXPECT_EQ(lobby.Model().Signups(1), nullptr);
}

// Match 500 is listed in two zones, so one reply marks both records and refreshes twice. Only one
// tip is shown, with a 5-second countdown.
TEST_F(MatchLobbyTest, SignupSuccessInTwoZonesUpdatesBothThenShowsOneTip) {
    Add(1, 500, kTimedMatch, {Open(70)});
    Add(2, 500, kTimedMatch, {Open(70)});
    host.onTip = [&](const TipRequest&) {
        // The box comes last: both records are marked when it shows.
        EXPECT_TRUE(lobby.Model().FindMatch64(1, 500)->SignedUpTo(70));
        EXPECT_TRUE(lobby.Model().FindMatch64(2, 500)->SignedUpTo(70));
    };
    lobby.OnSignUpRsp(Reply(500, 70, 0));
    ASSERT_EQ(host.tips.size(), 1u);
    EXPECT_EQ(Shown(host.tips[0]), "恭喜您报名成功!请在赛前5分钟开启游戏，预祝您取得佳绩.");
    EXPECT_EQ(host.tips[0].countdown, 5);
    EXPECT_EQ(views.refreshed.size(), 2u);
    EXPECT_EQ(lobby.Model().Signups(2)->size(), 1u);

    host.tips.clear();
    host.onTip = nullptr;
    lobby.OnSignUpRsp(Reply(500, 70, 0, 1));
    ASSERT_EQ(host.tips.size(), 1u);
    EXPECT_EQ(Shown(host.tips[0]), "退赛成功。");
    EXPECT_FALSE(lobby.Model().FindMatch64(1, 500)->signedUp);
}

// nMatchType 1 marks the room record and does nothing else: no tip, no zone sign-up list, no
// refresh.
TEST_F(MatchLobbyTest, RoomSignupOnlyMarksTheRecord) {
    CMD_AllFreeMatch room;
    room.nFlag = kMatchListAdd;
    room.nZoneId = 1;
    room.nMatchId = 600;
    lobby.OnAllFreeMatch(room);
    CMD_SignUpRsp r = Reply(600, 600, 0);
    r.nMatchType = 1;
    lobby.OnSignUpRsp(r);
    EXPECT_TRUE(lobby.Model().FindMatch64(1, 600)->signedUp);
    EXPECT_TRUE(host.tips.empty());
    EXPECT_EQ(lobby.Model().Signups(1), nullptr);
    EXPECT_TRUE(views.refreshed.empty());
}

// The guide's last step joins the first room of the current zone without an
// entry fee; none when the zone has no such room or no list.
TEST_F(MatchLobbyTest, FreeRoomToJoinIsTheFirstRoomWithoutAFee) {
    const struct {
        std::int32_t zone;
        std::int64_t id;
        std::int32_t fee;
    } rooms[] = {{1, 600, 100}, {1, 601, 0}, {1, 602, 0}, {2, 700, 0}, {3, 800, 5}};
    // The room is only the first match added as a room message (OnAllFreeMatch) with no fee.
    Add(1, 500, 2, {Open(7001)});  // a timed match without a fee, listed first, is no room
    for (const auto& r : rooms) {
        CMD_AllFreeMatch room;
        room.nFlag = kMatchListAdd;
        room.nZoneId = r.zone;
        room.nMatchId = r.id;
        room.nFeeAmount = r.fee;
        lobby.OnAllFreeMatch(room);
    }
    // Zone 1 skips 600 for its fee and takes 601, the first fee-free room, over 602. Zone 3's only
    // room has a fee, and zone 4 has no list, so both give a key that ByKey resolves to null.
    const struct {
        std::int32_t zone;
        std::int64_t room;  // 0: none
    } cases[] = {{1, 601}, {2, 700}, {3, 0}, {4, 0}};
    for (const auto& c : cases) {
        lobby.Model().currentZone = c.zone;
        const MatchRecord* joined = lobby.Model().ByKey(lobby.FreeRoomToJoin());
        EXPECT_EQ(joined ? joined->matchId : 0, c.room) << c.zone;
    }
}

// Result 1 with currency 2 uses the nomoneytipsdialog skin and no line of text. Result 1 with
// currency 1, and results 2 and 6, each pick a numbered text. Any other code builds a failure line
// around the match name 赛 from Listed.
TEST_F(MatchLobbyTest, RefusalsPickTheirTexts) {
    MatchRecord& r = Add(1, 500, kTimedMatch, {Open(70)});
    struct Case { std::int32_t result, feeCurrency; const char* skin; const char* line; } cases[] = {
        {1, 2, "nomoneytipsdialog", ""}, {1, 1, "", "#158"}, {2, 1, "", "#159"}, {6, 1, "", "#175"},
        {42, 1, "", "您报名 赛 失败"}};
    for (const Case& c : cases) {
        host.tips.clear();
        r.chosenFeeCurrency = c.feeCurrency;
        lobby.OnSignUpRsp(Reply(500, 70, c.result));
        ASSERT_EQ(host.tips.size(), 1u) << c.result;
        EXPECT_EQ(text::to_utf8(host.tips[0].skin), c.skin) << c.result;
        EXPECT_EQ(Shown(host.tips[0]), c.line) << c.result;
    }
    // A failed withdrawal uses the withdrawal wording in the same pattern.
    host.tips.clear();
    lobby.OnSignUpRsp(Reply(500, 70, 3, 1));
    EXPECT_EQ(Shown(host.tips.at(0)), "您退赛 赛 失败");
}

// Result 5 asks one question (mode 2) even though two zones hold match 500. With the fake's
// default answer the game starts locally, and no start reply goes to the server.
TEST_F(MatchLobbyTest, InMatchAsksToReenterAndStartsLocally) {
    Add(1, 500, kFullMatch, {Open(70)});
    Add(2, 500, kFullMatch, {Open(70)});
    lobby.OnSignUpRsp(Reply(500, 70, 5));
    ASSERT_EQ(host.tips.size(), 1u);  // the question only, once
    EXPECT_EQ(host.tips[0].mode, 2);
    ASSERT_EQ(starter.lines.size(), 1u);
    EXPECT_NE(starter.LastLine().find("/matchtype:1/signup:1"), std::string::npos);
    EXPECT_TRUE(host.startReplies.empty());

    // An answer of 2 declines, so nothing more is launched.
    host.tipAnswer = 2;
    lobby.OnSignUpRsp(Reply(500, 70, 5));
    EXPECT_EQ(starter.lines.size(), 1u);
}

// The record is looked up again after the answer. Removing it while the question is open stops the
// start.
TEST_F(MatchLobbyTest, ARecordRemovedDuringTheQuestionIsNotStarted) {
    Add(1, 500, kTimedMatch, {Open(70)});
    lobby.OnSignUpRsp(Reply(500, 70, 5));  // kept: the answer starts the game
    ASSERT_EQ(host.tips.size(), 1u);
    EXPECT_EQ(host.tips[0].mode, 2);
    ASSERT_EQ(starter.lines.size(), 1u);

    host.onTip = [&](const TipRequest&) { lobby.Model().RemoveMatch(1, 500); };
    lobby.OnSignUpRsp(Reply(500, 70, 5));
    ASSERT_EQ(host.tips.size(), 2u);  // asked again, and gone by the answer
    EXPECT_EQ(host.tips[1].mode, 2);
    EXPECT_EQ(starter.lines.size(), 1u);
}

TEST_F(MatchLobbyTest, ServerStartLaunchesTheGameAndAnswers) {
    MatchRecord& r = Add(1, 500, kTimedMatch, {Open(0x1FFFFFFFFLL)});
    r.chosenFeeCurrency = 2;
    r.chosenFeeAmount = 100;
    lobby.SetServerPairs({{"127.0.0.1", "127.0.0.2"}});
    host.line = 1;
    CMD_PlayerHaveMatchStart start;
    start.nUserId = host.userId;
    start.nPlanId = 0x1FFFFFFFFLL;
    start.nMatchId = 500;
    start.nGameId = kOtherGame;
    start.nOpType = 1;
    start.nServerIp = static_cast<std::int32_t>(0x0100007f);
    start.nServerPort = 9101;
    lobby.OnPlayerHaveMatchStart(start);
    EXPECT_EQ(starter.LastLine(),
              "\"" + Program(u"ddz", u"ddz.exe") + "\" /uid:10001/pwd:c0ffee/ip:33554559/port:9101/nettype:1/matchid:-1"
              "/feetype:2/feecnt:100");
    ASSERT_EQ(host.startReplies.size(), 1u);
    EXPECT_EQ(host.startReplies[0].nPlanId, 0x1FFFFFFFFLL);
    EXPECT_EQ(lobby.Processes().size(), 1u);

    // An op type other than 1 is refused. An unknown match is refused, and the fields are logged.
    start.nOpType = 2;
    EXPECT_FALSE(lobby.InitGameProc(start, false));
    start.nOpType = 1;
    start.nMatchId = 999;
    EXPECT_FALSE(lobby.InitGameProc(start, false));
    EXPECT_TRUE(host.Logged("InitGameProc nGameId=2301, nMatchType=0, nPlanId=999"));

    // When the starter fails, a numbered tip is shown and the error code is logged.
    starter.succeed = false;
    start.nMatchId = 500;
    EXPECT_FALSE(lobby.InitGameProc(start, false));
    EXPECT_EQ(Shown(host.tips.back()), "#155");
    EXPECT_TRUE(host.Logged(" -------GetLastError:2"));

    // Terminates each tracked process through the starter and empties the list.
    lobby.TerminateGameProcesses();
    EXPECT_EQ(starter.terminated, 1);
    EXPECT_TRUE(lobby.Processes().empty());
}

// The table-frame game launches Tabletop.exe from the host folder. With the second argument true,
// the line carries /signup:1.
TEST_F(MatchLobbyTest, TableFrameGameStartsTabletopInTheProgramFolder) {
    Add(1, 500, kTimedMatch, {Open(70)}, kTableFrameGame);
    CMD_PlayerHaveMatchStart start;
    start.nMatchId = 500;
    start.nPlanId = 70;
    start.nGameId = kTableFrameGame;
    start.nOpType = 1;
    ASSERT_TRUE(lobby.InitGameProc(start, true));
    EXPECT_EQ(starter.LastLine().rfind("\"" + Program(u"", u"Tabletop.exe") + "\" /uid:", 0), 0u);
    EXPECT_NE(starter.LastLine().find("/signup:1"), std::string::npos);
}

// An unsafe engname on the listed game stops the launch before the starter is called.
TEST_F(MatchLobbyTest, UnsafeEngineNameIsNeverStarted) {
    lobby.Model().games[1].engName = u"..";
    Add(1, 500, kTimedMatch, {Open(70)});
    CMD_PlayerHaveMatchStart start;
    start.nMatchId = 500;
    start.nGameId = kOtherGame;
    start.nOpType = 1;
    EXPECT_FALSE(lobby.InitGameProc(start, true));
    EXPECT_TRUE(starter.lines.empty());
}

// For a full match, the chosen fee is checked against the wallet. 99 of the 100 in currency 2 gets
// the no-money skin, and in currency 1 a numbered tip. An empty wallet skips the check and starts
// locally without a sign-up request.
TEST_F(MatchLobbyTest, ConfirmOfAFullMatchChecksTheWallet) {
    MatchRecord& r = Add(1, 500, kFullMatch, {Open(70)});
    r.chosenFeeCurrency = 2;
    r.chosenFeeAmount = 100;
    lobby.Model().wallet = {{2, 99}};
    lobby.MatchOper(r.key, 70);
    EXPECT_EQ(text::to_utf8(host.tips.at(0).skin), "nomoneytipsdialog");
    r.chosenFeeCurrency = 1;
    lobby.Model().wallet = {{1, 99}};
    lobby.MatchOper(r.key, 70);
    EXPECT_EQ(Shown(host.tips.at(1)), "#158");
    EXPECT_TRUE(starter.lines.empty());
    lobby.Model().wallet.clear();  // an empty wallet passes
    lobby.MatchOper(r.key, 70);
    ASSERT_EQ(starter.lines.size(), 1u);
    EXPECT_NE(starter.LastLine().find("/matchtype:1/signup:1"), std::string::npos);
    EXPECT_TRUE(host.signUps.empty());

    // Already signed up to plan 70, the same call sends a withdrawal (oper 1) with fee type 0.
    r.signedUp = true;
    r.myPlanId = 70;
    lobby.MatchOper(r.key, 70);
    ASSERT_EQ(host.signUps.size(), 1u);
    EXPECT_EQ(host.signUps[0].nOper, 1);
    EXPECT_EQ(host.signUps[0].nFeeType, 0);
}

// Fees and conditions are 32-bit counts read unsigned: one of 2^31 or more
// is met by a wallet that holds it.
TEST_F(MatchLobbyTest, WalletCheckReadsLargeFeesUnsigned) {
    // Fees and conditions are stored as int32 bit patterns. Each row expects a start exactly when
    // the currency-1 balance covers the unsigned value.
    const struct {
        std::uint32_t fee, condition;
        std::int64_t held;
        bool starts;
    } cases[] = {
        {0x80000000u, 0, 0x80000000LL, true},     {0x80000000u, 0, 0x7FFFFFFFLL, false},
        {3000000000u, 0, 3000000000LL, true},     {3000000000u, 0, 2999999999LL, false},
        {0xFFFFFFFFu, 0, 0xFFFFFFFFLL, true},     {0, 0x80000000u, 0x80000000LL, true},
        {0, 0x80000000u, 5, false},
    };
    // One record serves every row; a row counts as started when the starter's line count grows.
    MatchRecord& r = Add(1, 500, kFullMatch, {Open(70)});
    for (const auto& c : cases) {
        r.chosenFeeCurrency = 1;
        r.chosenFeeAmount = static_cast<std::int32_t>(c.fee);
        r.conditionCurrency = 1;
        r.conditionAmount = static_cast<std::int32_t>(c.condition);
        lobby.Model().wallet = {{1, c.held}};
        const std::size_t started = starter.lines.size();
        lobby.MatchOper(r.key, 70);
        EXPECT_EQ(starter.lines.size() > started, c.starts) << c.fee << " " << c.condition << " held " << c.held;
    }
}

// The first call signs up with the chosen fee 3/5. Once signed up, the second call withdraws (oper
// 1) and keeps the fee. A signed-up room sends nRoom 1 and oper 0 with no fee.
TEST_F(MatchLobbyTest, ConfirmSendsTheSignupRequest) {
    MatchRecord& timed = Add(1, 500, kTimedMatch, {Open(70)});
    timed.chosenFeeCurrency = 3;
    timed.chosenFeeAmount = 5;
    lobby.MatchOper(timed.key, 70);
    timed.signedUp = true;
    timed.myPlanId = 70;
    lobby.MatchOper(timed.key, 70);
    CMD_AllFreeMatch room;
    room.nFlag = kMatchListAdd;
    room.nZoneId = 1;
    room.nMatchId = 600;
    lobby.OnAllFreeMatch(room);
    MatchRecord& r = *lobby.Model().FindMatch64(1, 600);
    r.signedUp = true;
    r.myPlanId = 600;
    lobby.MatchOper(r.key, 600);
    ASSERT_EQ(host.signUps.size(), 3u);
    struct Want { std::int64_t plan; std::int32_t room, oper, feeType; std::int64_t fee, match; } want[] = {
        {70, 0, 0, 3, 5, 500}, {70, 0, 1, 3, 5, 500}, {600, 1, 0, 0, 0, 600}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(host.signUps[i].nWho, host.userId);
        EXPECT_EQ(host.signUps[i].nPlanId, want[i].plan) << i;
        EXPECT_EQ(host.signUps[i].nRoom, want[i].room) << i;
        EXPECT_EQ(host.signUps[i].nOper, want[i].oper) << i;
        EXPECT_EQ(host.signUps[i].nFeeType, want[i].feeType) << i;
        EXPECT_EQ(host.signUps[i].nFeeCount, want[i].fee) << i;
        EXPECT_EQ(host.signUps[i].nMatchId, want[i].match) << i;
    }
    // A key whose record is gone does nothing.
    const std::uint32_t key = timed.key;
    // After removal the copied key no longer resolves, so neither operation sends a request or
    // opens a dialog.
    lobby.Model().RemoveMatch(1, 500);
    lobby.MatchOper(key, 70);
    lobby.MatchSignUp(key, 70);
    EXPECT_EQ(host.signUps.size(), 3u);
    EXPECT_TRUE(views.dialogs.empty());
}

// The ordinary game opens the sign-up dialog. With no open plan its details ask for the return
// right ("match 70") and open the process dialog. The table-frame game opens display dialogs and
// connects for wealth with the plan id. Each gameConfig lets that game's version check pass.
TEST_F(MatchLobbyTest, SignupAndDetailsRouteByGame) {
    host.gameConfig = "[ddz]\nversion=1.0.0.0\n";
    const MatchRecord& other = Add(1, 500, kTimedMatch, {MatchPlan{70, 0, 0, true, kPlanRunning}});
    const MatchRecord& room = Add(1, 501, kTimedMatch, {Open(71)}, kTableFrameGame);
    lobby.MatchSignUp(other.key, 70);
    lobby.MatchDetails(other.key, 70);  // no open plan: asks for the return right
    host.gameConfig = "[niuniu]\nversion=1.0.0.0\n";
    lobby.MatchSignUp(room.key, 71);
    lobby.MatchDetails(room.key, 0);
    EXPECT_EQ(views.dialogs, (std::vector<std::string>{"signup " + std::to_string(other.key) + " 70",
                                                       "process " + std::to_string(other.key) + " 70",
                                                       "display " + std::to_string(room.key) + " tables",
                                                       "display " + std::to_string(room.key) + " rules"}));
    EXPECT_EQ(host.connects, (std::vector<std::string>{"match 70", "wealth 71", "wealth 0"}));
}

TEST_F(MatchLobbyTest, VersionCheck) {
    lobby.Model().games[1].version = u"1.0.0.9";
    host.gameConfig = "[ddz]\nversion=1.0.0.10\n";
    EXPECT_TRUE(lobby.CheckGameVersion(kOtherGame));
    EXPECT_EQ(host.updateRuns, 0);
    host.gameConfig = "";
    EXPECT_FALSE(lobby.CheckGameVersion(kOtherGame));
    EXPECT_EQ(host.updateRuns, 1);
    host.updateResult = true;
    EXPECT_TRUE(lobby.CheckGameVersion(kOtherGame));
    EXPECT_FALSE(lobby.CheckGameVersion(7));
}

// Details on a running plan remember the match. A reply without the right only logs. A reply with
// the right starts the game.
TEST_F(MatchLobbyTest, ReturnRightStartsTheRememberedMatch) {
    const MatchRecord& r = Add(1, 500, kTimedMatch, {MatchPlan{70, 0, 0, true, kPlanRunning}});
    host.gameConfig = "[ddz]\nversion=1.0.0.0\n";
    lobby.MatchDetails(r.key, 70);
    CMDMS_HasRight right;
    right.nMatchId = 70;
    lobby.OnHasRight(right);
    EXPECT_TRUE(host.Logged("玩家无权限重返到比赛中!"));
    right.bRight = true;
    lobby.OnHasRight(right);
    ASSERT_EQ(starter.lines.size(), 1u);
    EXPECT_NE(starter.LastLine().find("/matchid:70/feetype"), std::string::npos);  // not local: kind 2
}

// A table id keeps its low 32 bits: 0x100000007 gives 7. Seats come from nSeats. The table timer
// starts once. An empty reply clears the tables.
TEST_F(MatchLobbyTest, TableListAndPlanCounts) {
    CMD_MatchListRsp list;
    list.nSeats = 6;
    list.tables = {{0x100000007LL, 0, 4, 0}, {8, 0, 6, 0}};
    lobby.OnMatchListRsp(list);
    ASSERT_EQ(views.tables.size(), 2u);
    EXPECT_EQ(views.tables[0].tableId, 7);
    EXPECT_EQ(views.tables[0].players, 4);
    EXPECT_EQ(views.tables[1].seats, 6);
    EXPECT_EQ(host.tableTimerStarts, 1);
    lobby.OnMatchListRsp(CMD_MatchListRsp{});
    EXPECT_TRUE(views.tables.empty());

    // A count change for a listed match refreshes it once.
    Add(1, 500, kTimedMatch, {Open(70)});
    CMD_PlanCountChanged count;
    count.nMatchId = 500;
    count.plans = {Open(70)};
    lobby.OnPlanCountChanged(count);
    EXPECT_EQ(views.refreshed.size(), 1u);
}

// Result 1 leaves the wallet unset. Result 2 stores it before the subsidy tip, which has a
// 3-second countdown. Zone 1's experience currency 4 holds 1500, which reaches the 1000 step, so
// that step's title shows; rankNext reports 1000.
TEST_F(MatchLobbyTest, WalletRepliesFeedTheRank) {
    lobby.Model().zoneExpCurrency[1] = 4;
    lobby.Model().zoneRankGame[1] = 4105;
    lobby.Model().rankTables[4105] = {{0, u"新手"}, {1000, u"高手"}};
    CMD_FundAgentMoneyInfoRsp w;
    w.nUserId = host.userId;
    w.nResult = 1;
    w.wallet = {{4, 1500}};
    lobby.OnFundAgentMoneyInfoRsp(w);
    EXPECT_TRUE(lobby.Model().wallet.empty());
    w.nResult = 2;
    host.onTip = [&](const TipRequest& t) {
        EXPECT_EQ(t.countdown, 3);
        EXPECT_EQ(Shown(t), "您晶豆余额不足1000,系统赠送补助金500(每日限3次)");
        EXPECT_EQ(lobby.Model().wallet.size(), 1u);
    };
    lobby.OnFundAgentMoneyInfoRsp(w);
    EXPECT_EQ(host.tips.size(), 1u);
    EXPECT_EQ(views.rankTitle, u"高手");
    EXPECT_EQ(views.rankExp, 1500);
    EXPECT_EQ(views.rankNext, 1000);
}

}  // namespace
}  // namespace matchdata
