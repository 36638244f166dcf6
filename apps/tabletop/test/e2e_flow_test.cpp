// The match flows of the frame end to end: the start-when-full waiting
// room, the table's notices and refusals, the boxes that inform or end the
// frame, lost connections that come back or stay lost, and a server that
// never answers.
#include "frame_e2e.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace frame_e2e;
using testkit::frame_panel::ChatOutput;
using testkit::frame_panel::Contains;
using testkit::frame_panel::Panel;
using platform::MatchEvent;

// With TABLETOP_SHOTS naming a folder, the test stops here until the X
// screen has been taken (testkit::PauseForShot).
void Shot(const char* name) { testkit::PauseForShot("TABLETOP_SHOTS", name); }

bool ChatShows(HWND panel, const std::wstring& line, DWORD boundMs = 10000) {
    return wd::WaitUntil([&] { return Contains(ChatOutput(panel), line); }, boundMs);
}

bool Logged(Table& t, const std::string& line, DWORD boundMs = 10000) {
    return wd::WaitUntil([&] { return t.folder.Log().find(line) != std::string::npos; }, boundMs);
}

// The waiting room of a start-when-full match: the sign-up, the room's data
// with its welcome, the polls every two seconds, the count and the prizes
// and course in the log; the match start then brings the match itself.
TEST(TabletopMatchFlow, WaitingRoomStartsTheMatchAfterItsPolls) {
    MatchScript script;
    script.waitPolls = 2;
    script.rounds = 1;
    Table t("waiting", script, L"/matchtype:1/signup:1");
    HWND main = t.Main();
    ASSERT_TRUE(main);
    HWND panel = Panel(main);
    ASSERT_TRUE(ChatShows(panel, L"欢迎来到[周末牛牛锦标赛]比赛场"));
    EXPECT_TRUE(Contains(ChatOutput(panel), L"您已成功报名比赛！"));
    // The panel reaches a pixel past the window's client area (the layout
    // that gives the plug-in its 794 pixels), so its full-width name line is
    // looked at as shown rather than as wholly inside.
    HWND name = wd::Control(panel, 1003);
    EXPECT_TRUE(::IsWindowVisible(name));
    EXPECT_EQ(wd::Text(name), L"周末牛牛锦标赛");
    EXPECT_EQ(wd::Text(main), L" - 牛牛 - 周末牛牛锦标赛 - 第[0]桌");
    Shot("waiting-room");
    ASSERT_TRUE(wd::WaitUntil([&] { return t.Seen().prizeSent; }, 30000));
    const auto queries = t.Seen().matchQueries;
    ASSERT_GE(queries.size(), 4u);
    EXPECT_EQ(std::vector<std::int32_t>(queries.begin(), queries.begin() + 4), (std::vector<std::int32_t>{1, 2, 0, 0}));
    for (const char* line : {" 查询赛事相关数据返回成功: plan_id=88, need_player_count=6, current_player_count=3",
                             "----------查询回复：当前报名人数 end----------",
                             "process_detail = 人满开赛，预赛三局，前三名晋级决赛", " prize_arr = 冠军: 500 晶豆",
                             " prize_arr = 季军: 100 晶豆", "定时器:轮询人满开赛的数据信息, 每2秒一次",
                             " 赛事开始通知CMDMS_MatchStart: m_planid=88, match_id=7001, has_right=1"})
        EXPECT_TRUE(Logged(t, line)) << line;
    EXPECT_FALSE(Contains(ChatOutput(panel), L"查询奖励与流程信息失败！"));
    ::PostMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(t.frame.WaitExit(), 0u);
}

// A waiting room whose connection is lost at its first poll: the frame
// comes back, signs up again and answers the room's data once more.
TEST(TabletopMatchFlow, WaitingRoomJoinedAgainAfterALostConnection) {
    MatchScript script;
    script.waitPolls = 2;
    script.dropAfterPoll = 1;
    script.rounds = 1;
    Table t("waiting-again", script, L"/matchtype:1/signup:1");
    HWND main = t.Main();
    ASSERT_TRUE(main);
    ASSERT_TRUE(wd::WaitUntil([&] { return t.Seen().prizeSent; }, 30000));
    const auto queries = t.Seen().matchQueries;
    ASSERT_GE(queries.size(), 6u);
    EXPECT_EQ(std::vector<std::int32_t>(queries.begin(), queries.begin() + 6),
              (std::vector<std::int32_t>{1, 2, 0, 1, 2, 0}));
    EXPECT_EQ(t.Seen().connects, 2);
    ::PostMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(t.frame.WaitExit(), 0u);
}

// A waiting room that refuses: the count's failure is logged, the prizes'
// failure shown, and a start without the right to play closes the frame
// without a box, withdrawing the sign-up.
TEST(TabletopMatchFlow, WaitingRoomRefusalsAndNoRightToPlay) {
    MatchScript script;
    script.waitPolls = 99;  // the start without the right waits until the player saw the refusal
    script.playerCountResult = 0;
    script.prizeInfoResult = 0;
    script.hasRight = false;
    Table t("refused", script, L"/matchtype:1/signup:1");
    HWND main = t.Main();
    ASSERT_TRUE(main);
    HWND panel = Panel(main);
    ASSERT_TRUE(ChatShows(panel, L"查询奖励与流程信息失败！"));
    Shot("prize-info-failed");
    t.server.Service().StartAtNextPoll();
    EXPECT_EQ(t.frame.WaitExit(), 0u);
    EXPECT_EQ(wd::FindWindowOf(t.frame.Pid(), {L"错误", L""}), nullptr);
    const std::string log = t.folder.Log();
    EXPECT_NE(log.find("-------####---查询当前报名人数失败---------------"), std::string::npos);
    EXPECT_NE(log.find(" 赛事开始通知：无权限，关闭客户端 "), std::string::npos);
    EXPECT_TRUE(wd::WaitUntil([&] { return t.Seen().withdrawals == 1; }));
    EXPECT_TRUE(t.Seen().matchQueries.size() >= 3u);
}

// The table's notices: the free-game time slot's reminders, the health
// warning, the top-up results, another user's web token, the speed probes.
TEST(TabletopMatchFlow, NoticesOfTheTable) {
    using Kind = MatchEvent::Kind;
    MatchScript script;
    script.rounds = 1;
    script.events = {{Kind::FreeStep, 330}, {Kind::FreeStep, 26},    {Kind::FreeStep, 25},   {Kind::FreeStep, 180},
                     {Kind::FreeStep, 0},   {Kind::LowHealth, 0},    {Kind::CastMagic, 1},   {Kind::CastMagic, 99},
                     {Kind::CastMagic, 0},  {Kind::WebTokenOther, 0}, {Kind::SpeedProbe, 0}, {Kind::SpeedEcho, 0}};
    Table t("notices", script);
    HWND main = t.Main();
    ASSERT_TRUE(main);
    HWND panel = Panel(main);
    ASSERT_TRUE(wd::WaitUntil([&] { return t.Seen().prizeSent; }, 30000));
    ASSERT_TRUE(ChatShows(panel, L"冠军奖杯"));
    const std::wstring chat = ChatOutput(panel);
    for (const wchar_t* line : {L"离颁奖还有5分30秒钟，加油哦！", L"离颁奖还有26秒钟，加油哦！", L"离颁奖还有3分钟，加油哦！",
                                L"本时段的比赛结束了，您在本时段获得积分的25%将累计入下一时段",
                                L"您血量不足，请及时补血!", L"您晶豆余额不足", L"系统忙，暂时不可用"})
        EXPECT_TRUE(Contains(chat, line)) << std::string(line, line + wcslen(line)).size();
    EXPECT_FALSE(Contains(chat, L"离颁奖还有25秒钟"));
    EXPECT_TRUE(Logged(t, " 补血成功，当前血量:500"));
    EXPECT_TRUE(Logged(t, " 被返回: nUserId(10002) != myid(10001)"));
    EXPECT_TRUE(Logged(t, " -------发送测速CMD_SpeedRsp: nTimeParameters = "));
    EXPECT_TRUE(Logged(t, " -------发送测速CMD_SpeedReq: nTimeParameters = "));
    EXPECT_EQ(t.Seen().speedEchoes, 1);
    EXPECT_EQ(t.Seen().speedProbes, 1);
    EXPECT_EQ(t.Seen().connects, 1);  // another user's web token leaves the connection
    ::PostMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(t.frame.WaitExit(), 0u);
}

// The last lines of a log, for a failure's message.
std::string LogTail(const std::string& log) { return log.size() > 2000 ? log.substr(log.size() - 2000) : log; }

// Refusals and replies that bring a box: the information boxes leave the
// frame running, the error boxes end it once confirmed.
TEST(TabletopMatchFlow, BoxesThatInformOrEndTheFrame) {
    using Kind = MatchEvent::Kind;
    struct Case {
        const char* name;
        std::int32_t actionResult;
        std::vector<MatchEvent> events;
        const wchar_t* caption;
        const wchar_t* text;
    } cases[] = {
        {"refused1", 1, {}, L"提示", L"您还没有报名"},
        {"refused3", 3, {}, L"提示", L"赛事不存在"},
        {"refused5", 5, {}, L"错误", L"您正在游戏中或被淘汰，您可以尝试继续报名比赛！"},
        {"webtoken", 0, {{Kind::WebToken, 1}}, L"错误", L"申请完善资料链接失败，请登录官网更新资料！"},
        {"elsewhere", 0, {{Kind::AnotherLogin, 0}}, L"错误", L"您的帐号已经在其他地方登录!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MatchScript script;
        script.actionResult = c.actionResult;
        script.events = c.events;
        Table t(c.name, script);
        ASSERT_TRUE(t.Main());
        EXPECT_EQ(ConfirmBox(t.frame.Pid(), c.caption), c.text) << "the frame's log ends:\n"
                                                                 << LogTail(t.folder.Log());
        const bool ends = std::wstring(c.caption) == L"错误";
        if (!ends) {
            EXPECT_EQ(t.frame.WaitExit(1000), static_cast<DWORD>(STILL_ACTIVE));
            ::PostMessageW(t.Main(), WM_CLOSE, 0, 0);
        }
        EXPECT_EQ(t.frame.WaitExit(), 0u);
    }
}

// The player's own web token: the page is asked for and the connection
// closed, which the frame then makes again.
TEST(TabletopMatchFlow, OwnWebTokenClosesTheConnectionWhichComesBack) {
    MatchScript script;
    script.rounds = 1;
    script.events = {{MatchEvent::Kind::WebToken, 0}};
    Table t("ownweb", script);
    HWND main = t.Main();
    ASSERT_TRUE(main);
    ASSERT_TRUE(wd::WaitUntil([&] { return t.Seen().logins == 2; }, 20000));
    EXPECT_EQ(t.Seen().connects, 2);
    EXPECT_TRUE(ChatShows(Panel(main), L"正在连接服务器..."));
    EXPECT_TRUE(Logged(t, "----------CMD_OSSTokenRsp end----------"));
    EXPECT_TRUE(wd::WaitUntil([&] { return t.Seen().prizeSent; }, 30000));
    ::PostMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(t.frame.WaitExit(), 0u);
}

// A lost connection that is not made again: with requestconnect=0, after
// the table's prompt saying so, and in a free game the player is out of.
TEST(TabletopMatchFlow, LostConnectionsThatStayLost) {
    struct Case {
        const char* name;
        std::int32_t mode;
        std::int32_t outHealth;
        std::vector<MatchEvent> events;
        const char* requestconnect;
        bool told;  // "您已经断开连接!" shows
    } cases[] = {
        {"norequest", 1, 200, {}, "0", true},
        {"prompt", 1, 200, {{MatchEvent::Kind::NoReconnect, 0}}, "1", true},
        {"freeout", 0, 2000, {}, "1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MatchScript script;
        script.matchMode = c.mode;
        script.outHealth = c.outHealth;
        script.events = c.events;
        script.dropAfterRound = 1;
        Table t(c.name, script, L"", {{"requestconnect", c.requestconnect}});
        HWND main = t.Main();
        ASSERT_TRUE(main);
        ASSERT_TRUE(Logged(t, " 玩家已断开连接____", 20000));
        // A reconnection would start 2 s after the loss.
        ::Sleep(3500);
        EXPECT_EQ(t.Seen().connects, 1);
        std::wstring chat = ChatOutput(Panel(main));
        const std::wstring plugIn = L"插件: 您已经断开连接!";  // the test plug-in's echo of the frame's event
        for (std::size_t at; (at = chat.find(plugIn)) != std::wstring::npos;) chat.erase(at, plugIn.size());
        EXPECT_EQ(Contains(chat, L"您已经断开连接!"), c.told);
        EXPECT_FALSE(Contains(chat, L"正在连接服务器..."));
        ::PostMessageW(main, WM_CLOSE, 0, 0);
        EXPECT_EQ(t.frame.WaitExit(), 0u);
    }
}

// A port nobody listens on: six attempts 500 ms apart, then the error box
// with the last result; confirming it ends the frame.
TEST(TabletopMatchFlow, SixFailedConnectsEndWithTheErrorBox) {
    WSADATA data;
    ::WSAStartup(MAKEWORD(2, 2), &data);
    SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
    int len = sizeof a;
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    ::closesocket(s);  // the port is free and nobody listens there
    PlayerFolder folder("noserver");
    Frame frame(folder, ::ntohs(a.sin_port));
    EXPECT_EQ(ConfirmBox(frame.Pid(), L"错误"), L"连接服务器失败(10061)");
    EXPECT_EQ(frame.WaitExit(), 0u);
    const std::string log = folder.Log();
    EXPECT_NE(log.find("尝试连接服务器次数:第6次"), std::string::npos);
    EXPECT_EQ(log.find("尝试连接服务器次数:第7次"), std::string::npos);
    ::WSACleanup();
}

}  // namespace
