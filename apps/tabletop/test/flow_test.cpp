// The frame's handlers in the test's own process: messages go through the
// dispatcher into a main window object whose match panel stands in a
// window of the test's own (no plug-in, no connection); what the panel
// shows and what the log holds are read back.
#include "chat.h"
#include "protocol/match_messages.h"
#include "protocol/notice_messages.h"
#include "protocol/session_messages.h"
#include "protocol/table_messages.h"
#include "tabletop_app.h"
#include "tabletopdlg.h"
#include "testkit/window_test.h"
#include "text/ansi.h"
#include "windriver/windriver.h"
#include "wirepack/wirepack.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <fstream>
#include <sstream>

namespace tabletop {
namespace {

using namespace protocol;

constexpr std::int64_t kMe = 10001;

class FlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        CTabletopApp& app = theApp();
        app.args = LaunchArgs{};
        app.args.myID = kMe;
        app.install = InstallSettings{};
        app.install.logwrite = 1;
        app.runType = 2;
        app.myseatid = -1;
        app.matchMode = 1;
        app.m_matchplayer_info.clear();
        app.m_player_list.clear();
        app.seats = {};
        app.healthByView = {};
        app.awardReceived = false;
        app.tableState = -1;
        app.stageStarted = false;
        ::DeleteFileW(kLogFile);
        app.log = log_create();
        app.logFile = log_create_dev_file(text::to_ansi(u"flow_test.log").c_str(), 127);
        log_bind_dev(app.log, app.logFile);
        log_start(app.log);
        host_ = ::CreateWindowExW(0, testkit::PlainWindowClass(L"FlowHost"), L"host", WS_POPUP | WS_VISIBLE, 0, 0, 231,
                                  700, nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(dlg_.Panel().Create(host_));
        dlg_.Panel().Move(0, 0, 231, 700);
        testkit::PumpPending();
    }
    void TearDown() override {
        dlg_.Panel().Destroy();
        ::DestroyWindow(host_);
        CTabletopApp& app = theApp();
        log_release(app.log);
        app.logFile->Release();
        app.log = nullptr;
        app.logFile = nullptr;
    }

    // One message as the connection hands it over: through the dispatcher.
    void Receive(const CMD_base& m) {
        wirepack::IMsgWriter* w = wirepack::NewMsgWriter();
        m.ToWriter(w);
        Receive(w);
    }
    // A message written by hand (the writer is released).
    void Receive(wirepack::IMsgWriter* w) {
        w->Serialize();
        wirepack::IMsgReader* r = wirepack::NewMsgReader();
        const bool parsed = r->Parse(w->GetBuffer());
        w->Release();
        ASSERT_TRUE(parsed);
        on_pro_dispatch(r, dlg_);
        r->Release();
        testkit::PumpPending();
    }
    // The log so far, its lines read back from the ANSI code page.
    std::string Log() const {
        std::ifstream in(kLogFile, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return text::to_utf8(text::from_ansi(s.str()));
    }
    bool Logged(const std::string& line, std::size_t since = 0) const {
        return Log().find(line, since) != std::string::npos;
    }
    std::wstring Chat() { return wd::SeenText(::GetDlgItem(dlg_.Panel().ChatPane(), 3001)); }
    // The player list's rows as the panel shows them: rank, nickname, points.
    std::vector<std::wstring> Rows() {
        std::vector<std::wstring> rows;
        afx::CListCtrl& list = dlg_.Panel().List();
        for (int i = 0; i < list.GetItemCount(); ++i)
            rows.push_back(list.GetItemText(i, 0) + L"|" + list.GetItemText(i, 1) + L"|" + list.GetItemText(i, 2));
        return rows;
    }

    static constexpr const wchar_t* kLogFile = L"flow_test.log";
    HWND host_ = nullptr;
    CTabletopDlg dlg_;
};

PlayerData Player(std::int64_t id, int seat, const char16_t* nick, std::int64_t score = 0, bool seated = true) {
    PlayerData p;
    p.nPlayerId = id;
    p.nSeatIndex = seat;
    p.seated = seated;
    p.nickname = nick;
    p.nScore = p.nHealth = score;
    return p;
}

// The prize and course reply: a refusal says so in the chat pane; the lines
// of either kind are logged.
TEST_F(FlowTest, PrizeInformationReply) {
    CMDMS_PrizeInfo info;
    info.nResult = kDataFollow;
    info.process_detail = u"预赛三局，决赛一局";
    info.prize_arr = {u"冠军 500 晶豆", u"亚军 200 晶豆"};
    Receive(info);
    EXPECT_EQ(Chat().find(L"查询奖励与流程信息失败！"), std::wstring::npos);
    EXPECT_TRUE(Logged("----------查询回复：奖励与流程 begin----------"));
    EXPECT_TRUE(Logged("process_detail = 预赛三局，决赛一局"));
    EXPECT_TRUE(Logged(" prize_arr = 冠军 500 晶豆"));
    EXPECT_TRUE(Logged(" prize_arr = 亚军 200 晶豆"));
    EXPECT_TRUE(Logged("----------查询回复：奖励与流程 end----------"));

    // Texts of any length are logged whole.
    CMDMS_PrizeInfo longer;
    longer.nResult = kDataFollow;
    longer.process_detail = std::u16string(700, u'赛') + u"终";
    longer.prize_arr = {std::u16string(500, u'奖') + u"尾"};
    Receive(longer);
    EXPECT_TRUE(Logged("process_detail = " + text::to_utf8(longer.process_detail)));
    EXPECT_TRUE(Logged(" prize_arr = " + text::to_utf8(longer.prize_arr[0])));

    CMDMS_PrizeInfo refused;
    refused.nResult = 0;
    Receive(refused);
    EXPECT_NE(Chat().find(L"查询奖励与流程信息失败！"), std::wstring::npos);
}

// Each message that only logs: its begin line, what it carried, its end line.
TEST_F(FlowTest, MessagesThatOnlyLog) {
    CMD_BaseChanged base;
    base.nBase = 40;
    CMD_OnTurnEnd turnEnd;
    turnEnd.nstilltablecount = 3;
    turnEnd.nPromoted = 9;
    turnEnd.nCutOff = 12;
    CMDMS_Rank_Table table;
    table.arrRanks = {{1, 50, kMe}, {2, 30, 20001}};
    table.nRankCount = 2;
    CMDMS_PlayerCountRsp count;
    count.nResult = 0;
    struct Case {
        const CMD_base* message;
        std::vector<std::string> lines;
    } cases[] = {
        {&base, {"----------基数变化指示 begin----------", " 基数发生变化，当前的基数为40", "----------基数变化指示 end----------"}},
        {&turnEnd,
         {"----------一轮结束报文 begin----------", " 剩余桌子数:3  【", " 一轮结束报文: 还有3桌未完成比赛, 晋级人数9,截至人数12",
          " match_ending = 0, matchtype=1, nstilltablecount=3 【", "----------一轮结束报文 end----------"}},
        {&table, {"----------当桌积分排名 begin----------", " ------当桌积分排名 pro.arrRanks.size=2", "----------当桌积分排名 end----------"}},
        {&count,
         {"----------查询回复：当前报名人数 begin----------", "-------####---查询当前报名人数失败---------------",
          "----------查询回复：当前报名人数 end----------"}},
    };
    for (const Case& c : cases) {
        Receive(*c.message);
        for (const std::string& line : c.lines) EXPECT_TRUE(Logged(line)) << line;
    }
}

// A table ranking that does not read logs its own handler's name.
TEST_F(FlowTest, RefusedTableRankingNamesItsHandler) {
    wirepack::IMsgWriter* w = wirepack::NewMsgWriter();
    w->SetKind(MSG_KIND_PLATFORM);
    w->SetId(CMDMS_Rank_Table::kId);
    w->AddInt64(5, 1);  // the count, of the wrong type
    Receive(w);
    EXPECT_TRUE(Logged("----------on_pro_CMD_MSRankTable FromReader error----------"));
}


// The seat table holds each seating record as it came, seated or not.
TEST_F(FlowTest, SeatingKeepsTheRecordsSeatedFlag) {
    CMD_TableSetup setup;
    setup.nSetupKind = CMD_TableSetup::kSeated;
    setup.arrPlayers = {Player(kMe, 2, u"牛仔小王", 100, false), Player(20001, 3, u"东方不败", 50, true)};
    Receive(setup);
    const CTabletopApp& app = theApp();
    EXPECT_EQ(app.myseatid, 2);
    EXPECT_FALSE(app.seats[2].seated);
    EXPECT_TRUE(app.seats[3].seated);
    EXPECT_TRUE(Logged(" 配桌指示: 配桌完成#"));
    EXPECT_TRUE(Logged(" 配桌指示: arrPlayers.size()=2"));
    EXPECT_TRUE(Logged(" 配桌指示CMD_TableSetup: arrPlayers[i].nPlayerId=20001, nScore=50, nSeatIndex = 3, seat=1 "));
}

// Without an own seat (a seating that leaves the player out, or who sits
// where with the player at no seat, as a watcher always gets it) no other
// player's health becomes the own: the panel keeps the own value, and a lost
// connection in a free game is decided by it (80 is below the line of 100).
TEST_F(FlowTest, WithoutASeatNoOtherPlayersHealthIsTheOwn) {
    CTabletopApp& app = theApp();
    CMDMS_TakeSeatInfo seats;
    seats.seat_count = 1;
    seats.uid_in_seats = {20001};
    seats.playing_in_seats = {true};
    CMD_TableSetup setup;
    setup.nSetupKind = CMD_TableSetup::kSeated;
    setup.arrPlayers = {Player(20001, 1, u"东方不败", 300)};
    CMD_TurnRoundEnd results;
    results.arrTablePlayers = {Player(20001, 1, u"东方不败", 300)};
    results.arrResults = {{20001, 0, 0}};
    CMDMS_Rank rank;
    rank.u32TotalPalyerNum = 2;
    rank.u32PalyerNum = 1;
    rank.arrPalyerId = {20001};
    rank.arrScore = {5};
    rank.arrBlood = {300};
    struct Case {
        const char* what;
        std::vector<const CMD_base*> messages;
    } cases[] = {
        {"a seating without the own record", {&setup}},
        {"game results with no own seat", {&seats, &results}},
        {"a free game's ranking with no own seat", {&seats, &rank}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        app.matchMode = 0;
        app.runType = 2;
        app.myseatid = -1;
        app.seats = {};
        app.healthByView = {};
        app.m_player_list.clear();
        dlg_.Panel().elimination = 100;
        CMD_UpdatePlayerData own;
        own.playerData = {Player(kMe, 0, u"牛仔小王", 80, false)};
        own.nCount = 1;
        Receive(own);
        for (const CMD_base* m : c.messages) Receive(*m);
        // Left-aligned in a control that reaches past the panel's edge.
        EXPECT_EQ(wd::Text(dlg_.Panel().Item(1040)), L"80");
        const std::size_t mark = Chat().size();
        dlg_.WindowProc(WM_SOCKET_DISCONNECTED, 0, 1);
        testkit::PumpPending();
        EXPECT_EQ(Chat().find(L"您已经断开连接!", mark), std::wstring::npos);
    }
}

// A time slot's seconds: 0 ends the slot with its notice; a negative count
// is refused with a log line and changes neither the clock nor the chat.
TEST_F(FlowTest, TimeSlotSecondsAndTheirNotices) {
    CTabletopApp& app = theApp();
    app.matchMode = 0;
    app.carryPercent = 25;
    const struct Case {
        std::int32_t seconds;
        std::uint32_t clock;
        const wchar_t* notice;  // none: no line at all
        const char* logged;
    } cases[] = {
        {0, 0, L"本时段的比赛结束了，您在本时段获得积分的25%将累计入下一时段", " 自由赛进程: nSecondsForEnd:0"},
        {-5, 100, nullptr, " 自由赛进程: nSecondsForEnd无效:-5，不处理"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        dlg_.Panel().clockSeconds = 100;
        const std::size_t mark = Chat().size();
        CMD_FreeGameStep step;
        step.nSecondsForEnd = c.seconds;
        Receive(step);
        EXPECT_EQ(dlg_.Panel().clockSeconds, c.clock);
        if (c.notice) EXPECT_NE(Chat().find(c.notice, mark), std::wstring::npos);
        else EXPECT_EQ(Chat().substr(mark).find_first_not_of(L" \r\n"), std::wstring::npos) << "no line";
        EXPECT_TRUE(Logged(c.logged)) << c.logged;
    }
}

// The receive counter's line shows the count, the mismatch line the
// server's serial that the counter then follows.
TEST_F(FlowTest, ReceiveSerialLines) {
    theApp().recvSerial = 0;
    for (std::uint32_t serial : {1u, 3u, 4u}) {
        wirepack::IMsgWriter* w = wirepack::NewMsgWriter();
        w->SetKind(MSG_KIND_GAME);
        w->SetId(1001);
        w->SetSerial(serial);
        w->AddInt32(0, 1);
        Receive(w);
    }
    const std::string log = Log();
    for (const char* line : {" 客户端记录的报文序列 = 1", " 客户端记录的报文序列 = 2",
                             " 客户端记录的报文序列与服务器发送的序列不一致!!!! rr->MessageSerial() = 3",
                             " 客户端记录的报文序列 = 4"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    EXPECT_EQ(log.find(" 客户端记录的报文序列 = 3"), std::string::npos);
}

// The profile-link reply is logged with what it carries; one for another
// player is then ignored.
TEST_F(FlowTest, ProfileLinkReplyForAnotherPlayer) {
    CMD_OSSTokenRsp m;
    m.nUserId = 20001;
    m.nServerToken = 4321;
    m.nRet = 0;
    Receive(m);
    EXPECT_TRUE(Logged(" on_CMD_OSSToken_Rsp nUserId=20001, nRet=0, nServerToken=4321"));
    EXPECT_TRUE(Logged(" 被返回: nUserId(20001) != myid(10001)"));
    EXPECT_FALSE(Logged("----------CMD_OSSTokenRsp end----------"));
}

// With logging off only the lines named as always written reach the log.
TEST_F(FlowTest, LoggingOffKeepsTheOtherLinesOut) {
    theApp().install.logwrite = 0;
    CMD_TableSetup setup;
    setup.nSetupKind = CMD_TableSetup::kSeated;
    setup.arrPlayers = {Player(20001, 9, u"东方不败", 50)};
    Receive(setup);
    CMD_Login_Rsp refused;
    refused.nResult = 9;
    Receive(refused);
    EXPECT_FALSE(Logged("座位号无效"));
    EXPECT_FALSE(Logged("登录失败"));
}

// A match mode other than 0 runs the count-up clock, one the frame does not
// know included; mode 0 runs the countdown.
TEST_F(FlowTest, MatchModesAndTheirClocks) {
    for (std::int32_t mode : {0, 1, 2, 3}) {
        SCOPED_TRACE(mode);
        CMD_MatchInfo info;
        info.nMatchId = 7001;
        info.strMatchName = u"周末牛牛锦标赛";
        info.nMatchMode = mode;
        info.nValue18 = 1;
        info.nClockSeconds = 60;
        Receive(info);
        HWND panel = dlg_.Panel().Handle();
        EXPECT_EQ(::KillTimer(panel, 502) != FALSE, mode != 0);
        EXPECT_EQ(::KillTimer(panel, 501) != FALSE, mode == 0);
    }
}

// A seating adds rows only for the players it carries: a player still in
// the seat table from an earlier seating, whose row a ranking dropped, gets
// no row back.
TEST_F(FlowTest, SeatingAddsRowsOnlyForItsPlayers) {
    CMD_TableSetup first;
    first.nSetupKind = CMD_TableSetup::kSeated;
    first.arrPlayers = {Player(kMe, 1, u"牛仔小王", 100), Player(20001, 2, u"东方不败", 50),
                        Player(20002, 3, u"赌神高进", 30)};
    Receive(first);
    ASSERT_EQ(Rows().size(), 3u);
    CMDMS_Rank rank;
    rank.u32TotalPalyerNum = 2;
    rank.u32PalyerNum = 2;
    rank.arrPalyerId = {kMe, 20001};
    rank.arrScore = {120, 60};
    Receive(rank);
    ASSERT_FALSE(dlg_.HasRow(20002));
    CMD_TableSetup again;
    again.nSetupKind = 2;
    again.arrPlayers = {Player(kMe, 1, u"牛仔小王", 120), Player(20001, 2, u"东方不败", 60)};
    Receive(again);
    EXPECT_FALSE(dlg_.HasRow(20002));
    EXPECT_EQ(Rows().size(), 2u);
}

// Away from a table (after a lost connection) the ranking's lists give the
// own place; when the arrays leave the player out, the ranking list gives
// both the place and the own row.
TEST_F(FlowTest, RankingAwayFromTheTable) {
    theApp().runType = 0;
    theApp().m_matchplayer_info = {{kMe, u"牛仔小王"}, {20001, u"东方不败"}, {20002, u"赌神高进"}};
    CMDMS_Rank rank;
    rank.u32TotalPalyerNum = 12;
    rank.u32PalyerNum = 2;
    rank.arrPalyerId = {20001, 20002};
    rank.arrScore = {300, 200};
    rank.arrRanks = {{1, 300, 20001}, {2, 200, 20002}, {9, 77, kMe}};
    rank.nRankCount = 3;
    Receive(rank);
    EXPECT_EQ(dlg_.Panel().ownRank, 9u);
    EXPECT_EQ(dlg_.Panel().total, 12u);
    EXPECT_TRUE(dlg_.HasRow(kMe));
    EXPECT_EQ(Rows(), (std::vector<std::wstring>{L"9|牛仔小王|77", L"1|东方不败|300", L"2|赌神高进|200"}));
}

// The own-rank display logs what it cannot show.
TEST_F(FlowTest, OwnRankLinesForDataItCannotShow) {
    CRightFrame& panel = dlg_.Panel();
    struct Case {
        std::uint32_t rank, total;
        std::vector<std::string> logged, notLogged;
    } cases[] = {
        {3, 10, {" 玩家自身排名=3，名次总数=10"}, {" !!!!!"}},
        {12, 10, {" !!!!!玩家自身排名 > 名次总数"}, {"数据有误"}},
        {0, 10, {" !!!!!玩家自身排名数据有误 = 0"}, {" !!!!!所有玩家总数数据有误"}},
        {4, 0, {" !!!!!所有玩家总数数据有误 = 4", " !!!!!玩家自身排名 > 名次总数"}, {" !!!!!玩家自身排名数据有误"}},
    };
    for (const Case& c : cases) {
        const std::size_t mark = Log().size();
        panel.ownRank = c.rank;
        panel.total = c.total;
        panel.ShowOwnRank(true);
        for (const std::string& line : c.logged) EXPECT_TRUE(Logged(line, mark)) << c.rank << "/" << c.total << " " << line;
        for (const std::string& line : c.notLogged)
            EXPECT_FALSE(Logged(line, mark)) << c.rank << "/" << c.total << " " << line;
    }
}

// The login reply's branches: new flow or not, signing up or taking part.
TEST_F(FlowTest, LoginBranchesLogTheirLines) {
    struct Case {
        int newprocess, signUp;
        std::vector<std::string> lines;
    } cases[] = {
        {1, 1, {" ++++新流程++++ setting.ini中配置了newprocess=1 【", " 登录后申请报名: nPlanId=0, nMatchId=7001, nWho=10001"}},
        {1, 0, {" ++++新流程++++ setting.ini中配置了newprocess=1 【", " 登录后发送赛事动作请求的比赛ID: u64MatchId= 7001"}},
        {0, 1, {" #### 人满开赛 #### ", " (非断线续连)登录后申请报名: nPlanId=0, nMatchId=7001, nWho=10001"}},
        {0, 0, {" #### 非人满开赛 #### ", " 登录后发送赛事动作请求的比赛ID: u64MatchId= 7001"}},
    };
    for (const Case& c : cases) {
        const std::size_t mark = Log().size();
        theApp().install.newprocess = c.newprocess;
        theApp().args.signUp = c.signUp;
        theApp().args.matchId = 7001;
        CMD_Login_Rsp login;
        login.info.userId = kMe;
        login.info.nickname = u"牛仔小王";
        Receive(login);
        for (const std::string& line : c.lines) EXPECT_TRUE(Logged(line, mark)) << c.newprocess << c.signUp << " " << line;
    }
}

// What the match definition, the arriving players and who sits where tell the log.
TEST_F(FlowTest, InformationLinesOfTheMatch) {
    CMDMS_NewPlayer players;
    players.u32TotalPalyerNum = 8;
    players.arrPlayerId = {kMe, 20001};
    players.arrNickName = {u"牛仔小王", u"东方不败"};
    players.u32PalyerNum = 2;
    Receive(players);
    CMD_MatchInfo info;
    info.nMatchId = 7001;
    info.nPlanId = 88;
    info.strMatchName = u"周末牛牛锦标赛";
    info.nTurnAndRound = (2 << 24) | (3 << 16);
    info.nTablesPlaying = 4;
    info.nMatchMode = 1;
    info.nValue18 = 1;
    Receive(info);
    CMDMS_TakeSeatInfo seats;
    seats.seat_count = 2;
    seats.uid_in_seats = {20001, kMe};
    seats.playing_in_seats = {true, true};
    Receive(seats);
    for (const std::string& line : {
             std::string(" 111111 on_pro_CMD_MsNewPlayer pro.u32TotalPalyerNum=8"),
             std::string(" on_pro_CMD_MsNewPlayer pro.u32PalyerNum=2, 玩家id=20001, 昵称:东方不败"),
             std::string(" 玩家id=10001, 昵称:牛仔小王 【"),
             std::string(" -------赛事详细数据CMD_MatchInfo nPlanId=88, nMatchId=7001"),
             std::string(" 轮局定义nTurnAndRound = 33751040(16进制:2030000)"),
             std::string(" 剩余桌子数:4  【"),
             std::string(" 赛事详细信息CMD_MatchInfo 玩家id=20001, 昵称:东方不败 【"),
             std::string(" seat_count=2, uid_in_seats.size()=2, playing_in_seats.size()=2"),
             std::string(" Add_UserToList 22222 m_matchplayer_info[name]=牛仔小王, i+1=2, id=10001, idname=牛仔小王"),
             std::string(" Add_UserToList 22222 m_matchplayer_info[name]=东方不败, i+1=1, id=20001, idname=东方不败"),
         })
        EXPECT_TRUE(Logged(line)) << line;
}

}  // namespace
}  // namespace tabletop
