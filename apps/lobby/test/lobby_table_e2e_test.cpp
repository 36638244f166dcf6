// From lobby.exe into Tabletop.exe under Wine: the lobby logs in to the local
// platform server, whose matches play their tables behind their own
// listeners; the lobby starts the real table frame (with the test plug-in)
// for a match-start push and for a room's table, the frame logs in there
// with the player's password proof and plays the match, and an account
// change in the lobby ends it.
#include "lobby_games_driver.h"

#include "cltsock/adapter.h"
#include "platform/match_service.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

namespace {

using namespace lobbytest;
using platform::MatchScript;
using platform::MatchService;

// Zone 101 holds a timed match that the player is signed up to (its start
// push waits ten minutes after the login), a start-when-full match and a room
// with two tables; each has its own server, where its table is played.
const std::string kTableScenario = R"(
[server]
line1 = 127.0.0.1:0
line2 = 127.0.0.2:0
http = 127.0.0.1:0
http_root = www

[account test]
password = test123
user_id = 10001
nickname = 测试玩家
wallet = 2:20000, 4:1200
signups = 5101

[account player2]
password = test123
user_id = 10002
nickname = 第二位玩家

[zone 101]
name = 牛牛赛区
order = 1
exp_currency = 4
rank_game = 4105

[match 5001]
zone = 101
name = 牛牛定时赛
game = 4105
kind = 2
server = 127.0.0.1:0
category = 定时赛
order = 1
players = 6
fee_currency = 2
fee = 100
min_players = 6
max_players = 60

[plan 5101]
match = 5001
start = +600
state = 1

[match 5002]
zone = 101
name = 牛牛满人赛
game = 4105
kind = 3
server = 127.0.0.1:0
category = 满人赛
order = 2
players = 6
fee_currency = 2
fee = 50
min_players = 6
max_players = 6

[plan 5201]
match = 5002
start = +0
signed = 4

[match 5011]
zone = 101
name = 新手房
game = 4105
kind = 4
server = 127.0.0.1:0
tag = 11
order = 11
players = 6
fee_currency = 2
fee = 0
min_players = 2
max_players = 6
base = 10
life = 1000
seats = 6
tables = 901:0:2:0, 902:0:5:0

[push start]
kind = match-start
from = login
after = 600000
account = test
plan = 5101
)";

constexpr wchar_t kFrameTitle[] = L" - 牛牛 - 周末牛牛锦标赛 - 第[12]桌";
constexpr int kRoomList = 1050, kFirstJoin = 3025;

// The lobby's installation with the table frame beside it: Tabletop.exe, its
// libraries, its game folder and the test plug-in in the plug-in's place.
class TableRoad {
public:
    TableRoad() : lobby("", "", "current", kTableScenario, &clock) {
        const fs::path bin = fs::current_path(), dir = lobby.dir();
        for (const char* file : {"Tabletop.exe", "chat.dll", "veleng2d.dll"}) fs::copy_file(bin / file, dir / file);
        fs::copy_file(bin / "test-plugin" / "GameLogicBRDLL.dll", dir / "GameLogicBRDLL.dll");
        CopyTree(bin / "tabletop-resources", dir);
        const fs::path res = fs::path("Z:" SCENARIO_DIR).make_preferred() / ".." / "lobby";
        fs::copy_file(res / "LobbyDate" / "gamelist.xml", dir / "LobbyDate" / "gamelist.xml");
        fs::create_directories(dir / "niuniu");
        fs::copy_file(res / "niuniu" / "niuniu.cfg", dir / "niuniu" / "niuniu.cfg");
        // The matches' servers answer on line 1's address on both lines.
        lobby.Write("LobbyDate/gamesvrlist.cfg", "; the local matches\r\n127.0.0.1\r\n");
    }
    // The table of a match, for the test's player.
    MatchService* Table(std::int64_t match, MatchScript script = {}) {
        script.me = {10001, u"测试玩家"};
        script.password = u"test123";
        script.rounds = 2;
        return lobby.server().AddTable(match, std::move(script));
    }
    // The lobby's main window once the test player is logged in.
    HWND LogIn() { return lobby.StartAndLogIn(L"test", L"test123", L"测试玩家"); }
    // Runs the pushes that wait ten minutes.
    void TenMinutesLater() {
        clock.Advance(600000);
        lobby.server().Wake();
    }
    // The frame the lobby started, once it runs.
    bool WaitForFrame(std::unique_ptr<RunningProgram>& frame) {
        return wd::WaitUntil([&] {
            frame = std::make_unique<RunningProgram>(lobby.dir() / "Tabletop.exe");
            return frame->handle != nullptr;
        }, kBound);
    }

    testkit::SteppedClock clock;
    LobbyInstall lobby;
};

// Where the skin kit puts the close box of a framed window: the right end
// of its caption.
POINT CloseBox(HWND window) {
    const SIZE size = wd::ClientSize(window);
    return POINT{size.cx - 23, 17};
}

}  // namespace

// The start push of a timed match the player signed up to starts the frame,
// which logs in where the push points with the password proof and the
// adapter's MAC text, plays the match to its prize and leaves by its close box.
TEST(LobbyToTable, MatchStartPushRunsTheFrameThroughTheMatch) {
    TableRoad road;
    ASSERT_TRUE(road.lobby.started()) << road.lobby.problems();
    MatchScript script;
    const char* hold = std::getenv("LOBBY_TABLE_HOLD_MS");  // keeps the match mid-way, for a screenshot
    if (hold) script.holdBeforeRound = 2;
    MatchService* table = road.Table(5001, script);
    ASSERT_TRUE(table);
    ASSERT_TRUE(road.LogIn());
    // The lists go out before the push, on the same connection.
    ASSERT_TRUE(wd::WaitUntil([&] { return road.lobby.log.Has("<- CMD_MyMatchReq"); }, kBound));
    road.TenMinutesLater();

    std::unique_ptr<RunningProgram> frame;
    ASSERT_TRUE(road.WaitForFrame(frame));
    EXPECT_TRUE(wd::WaitUntil([&] { return road.lobby.log.Has("<- CMD_ClientMatchStartRsp"); }, kBound));
    if (hold) {
        ASSERT_TRUE(wd::WaitUntil([&] { return table->Observed().roundsPlayed == 1; }, 30000));
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(hold)));
        table->Resume();
    }
    ASSERT_TRUE(wd::WaitUntil([&] { return table->Observed().prizeSent; }, 30000));
    const auto seen = table->Observed();
    EXPECT_EQ(seen.logins, 1);
    EXPECT_EQ(seen.badProofs, 0);
    EXPECT_EQ(seen.roundsPlayed, 2);
    ASSERT_EQ(seen.macs.size(), 1u);
    EXPECT_EQ(std::wstring(seen.macs[0].begin(), seen.macs[0].end()), cltsock::GetMacByIp("127.0.0.1"));
    EXPECT_TRUE(road.lobby.log.Has("match 5001 <- CMD_LoginReq"));
    EXPECT_FALSE(road.lobby.log.Has("match 5001 <- CMD_SignUpReq"));  // started by the server: no sign-up

    HWND main = wd::WaitForWindow(::GetProcessId(frame->handle), {kFrameTitle, L""}, kBound);
    ASSERT_TRUE(main);
    // The close box is the frame's own, not under one of its buttons.
    const POINT box = CloseBox(main);
    EXPECT_EQ(::ChildWindowFromPointEx(main, box, CWP_SKIPINVISIBLE), main);
    ASSERT_TRUE(wd::RealClick(main, box));
    ASSERT_EQ(::WaitForSingleObject(frame->handle, kBound), WAIT_OBJECT_0);
    DWORD code = STILL_ACTIVE;
    ::GetExitCodeProcess(frame->handle, &code);
    EXPECT_EQ(code, 0u);
    EXPECT_TRUE(wd::WaitUntil([&] { return table->Observed().logouts == 1; }, kBound));
}

// A room's table list shows as tiles; joining a table starts the frame with
// the sign-up switch, so the frame signs up at the room's server and plays;
// an account change in the lobby ends it.
TEST(LobbyToTable, RoomTableJoinStartsTheFrameThatSignsUp) {
    TableRoad road;
    ASSERT_TRUE(road.lobby.started()) << road.lobby.problems();
    MatchService* table = road.Table(5011);
    ASSERT_TRUE(table);
    HWND main = road.LogIn();
    ASSERT_TRUE(main);
    HWND rooms = Descendant(main, kRoomList);
    ASSERT_TRUE(rooms);
    ASSERT_TRUE(wd::WaitUntil([&] { return ::SendMessageW(rooms, LB_GETCOUNT, 0, 0) == 1; }, kBound));
    RECT row{};
    ASSERT_NE(::SendMessageW(rooms, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row)), LB_ERR);
    ASSERT_TRUE(wd::RealClick(rooms, POINT{row.left + 110, row.top + 25}));

    // The match display shows the tiles once the room's server sent its tables.
    HWND show = wd::WaitForWindow(road.lobby.pid(), {L"新手房", L"#32770"}, kBound);
    ASSERT_TRUE(show);
    HWND join = nullptr;
    ASSERT_TRUE(wd::WaitUntil([&] { return (join = Descendant(show, kFirstJoin + 1)) != nullptr; }, kBound));
    EXPECT_TRUE(road.lobby.log.Has("match 5011 <- CMD_MatchStatusQuery"));
    ASSERT_TRUE(wd::Click(join));

    std::unique_ptr<RunningProgram> frame;
    ASSERT_TRUE(road.WaitForFrame(frame));
    ASSERT_TRUE(wd::WaitUntil([&] { return table->Observed().prizeSent; }, 30000));
    EXPECT_TRUE(road.lobby.log.Has("match 5011 <- CMD_SignUpReq"));
    EXPECT_EQ(table->Observed().logins, 1);
    EXPECT_FALSE(road.lobby.log.Has("<- CMD_ClientMatchStartRsp"));  // a start of the lobby's own
    ASSERT_TRUE(wd::WaitForWindow(::GetProcessId(frame->handle), {kFrameTitle, L""}, kBound));

    // Changing the account ends the frame.
    ASSERT_TRUE(road.lobby.CloseMain(main, true));
    EXPECT_EQ(::WaitForSingleObject(frame->handle, kBound), WAIT_OBJECT_0);
}

// A start-when-full match signed up for from the tree goes through the match
// display's quick sign-up to a frame started for it; the frame signs up at
// the match's server and withdraws when the player closes it.
TEST(LobbyToTable, StartWhenFullFrameWithdrawsWhenClosed) {
    TableRoad road;
    ASSERT_TRUE(road.lobby.started()) << road.lobby.problems();
    MatchService* table = road.Table(5002);
    ASSERT_TRUE(table);
    HWND main = road.LogIn();
    ASSERT_TRUE(main);
    ASSERT_TRUE(PressTreeButton(road.lobby, main, L"牛牛满人赛"));
    HWND show = wd::WaitForWindow(road.lobby.pid(), {L"牛牛满人赛", L"#32770"}, kBound);
    ASSERT_TRUE(show);
    HWND quick = wd::Control(show, kQuickSignUp);
    ASSERT_TRUE(wd::WaitUntil([&] { return ::IsWindowEnabled(quick) != FALSE; }, kBound));
    ASSERT_TRUE(wd::Click(quick));

    std::unique_ptr<RunningProgram> frame;
    ASSERT_TRUE(road.WaitForFrame(frame));
    ASSERT_TRUE(wd::WaitUntil([&] { return table->Observed().prizeSent; }, 30000));
    EXPECT_TRUE(road.lobby.log.Has("match 5002 <- CMD_SignUpReq"));
    HWND frameMain = wd::WaitForWindow(::GetProcessId(frame->handle), {kFrameTitle, L""}, kBound);
    ASSERT_TRUE(frameMain);
    ASSERT_TRUE(wd::RealClick(frameMain, CloseBox(frameMain)));
    ASSERT_EQ(::WaitForSingleObject(frame->handle, kBound), WAIT_OBJECT_0);
    EXPECT_TRUE(wd::WaitUntil([&] { return table->Observed().withdrawals == 1; }, kBound));
    EXPECT_EQ(table->Observed().logouts, 1);
}

// The timed match the player signed up to is withdrawn from the tree: the
// lobby's own withdrawal, with the fee's return in the tip.
TEST(LobbyToTable, SignedUpTimedMatchIsWithdrawnFromTheTree) {
    TableRoad road;
    ASSERT_TRUE(road.lobby.started()) << road.lobby.problems();
    HWND main = road.LogIn();
    ASSERT_TRUE(main);
    ASSERT_TRUE(wd::WaitUntil([&] { return road.lobby.log.Has("-> CMD_MyMatchRsp"); }, kBound));
    ASSERT_TRUE(PressTreeButton(road.lobby, main, L"牛牛定时赛"));
    std::wstring first;
    const std::wstring second = road.lobby.TakeTip(&first);
    EXPECT_EQ(first + second, L"退赛成功，报名费已返还！");
    EXPECT_TRUE(road.lobby.log.Has("line1 <- CMD_SignUpReq") || road.lobby.log.Has("line2 <- CMD_SignUpReq"));
}

// The details of a running match ask its server for the right to return;
// the player's yes to the question starts the game again for that plan
// (the second game's recording stand-in: the lobby routes the table frame's
// game to the match display instead).
TEST(LobbyToTable, ReturnRightStartsTheGameAgain) {
    LobbyInstall lobby("", "", "current", ReturnScenario());
    ASSERT_TRUE(lobby.started()) << lobby.problems();
    lobby.InstallGames("ddz");
    ASSERT_TRUE(lobby.StartAndLogIn(L"busy", L"test123", L"比赛中玩家"));
    ASSERT_TRUE(PressTreeButton(lobby, lobby.Main(), L"斗地主晚场"));
    std::wstring first;
    EXPECT_EQ(lobby.TakeTip(&first), L"是否重新进入游戏参加比赛？");
    EXPECT_EQ(first, L"您已经在比赛中，");
    EXPECT_TRUE(lobby.log.Has("match 6001 <- CMDMS_HasRight"));

    const std::string line = lobby.StartedGameCommandLine("ddz");
    ASSERT_FALSE(line.empty()) << "the started game's command line did not come";
    EXPECT_NE(line.find(" /uid:10005/pwd:"), std::string::npos) << line;
    // A timed match's return is started as the server's start: no sign-up, and reported.
    EXPECT_NE(line.find("/matchid:6103/feetype:"), std::string::npos) << line;
    EXPECT_TRUE(wd::WaitUntil([&] { return lobby.log.Has("<- CMD_ClientMatchStartRsp"); }, kBound));
    const RunningProgram game(lobby.dir() / "ddz" / "ddz.exe");
    EXPECT_TRUE(game.handle);
}
