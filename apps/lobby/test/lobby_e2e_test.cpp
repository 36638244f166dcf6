// lobby.exe end to end: installed into a folder of its own beside a local
// platform server on free loopback ports, started as a player starts it and
// driven through its windows from this process.
#include "lobby_games_driver.h"
#include "lobby_install.h"

#include "crypto/login_cipher.h"
#include "text/ansi.h"

#include <commctrl.h>
#include <tlhelp32.h>

#include <cstring>

#include <gtest/gtest.h>

namespace {

using namespace lobbytest;


// The faster line wins the speed test; the account logs in on it and the
// main window shows the player; a second lobby brings the first to the
// front and ends; heartbeats go out; a remembered account is saved with its
// cipher only; changing the account and deleting it forgets it; closing
// through the close dialog logs out and ends the lobby.
TEST(LobbyEndToEnd, AccountSessionFromSpeedTestToClose) {
    LobbyInstall lobby("[fault slow-line1]\non = 265\naction = delay 150\nlistener = line1\n");
    ASSERT_TRUE(lobby.started()) << lobby.problems();
    lobby.Start();
    HWND login = lobby.ReadyLogin();
    ASSERT_TRUE(login);
    EXPECT_TRUE(Checked(wd::Control(login, kLine2)));  // line 2 answered faster
    EXPECT_GE(lobby.log.Count("line2 <- CMD_SpeedReq"), 5u);

    lobby.LogIn(login, L"test", L"test123", true);
    ASSERT_TRUE(lobby.ShowsPlayer(L"测试玩家"));
    EXPECT_TRUE(lobby.log.Has("line2 <- CMD_LoginReq"));
    HWND main = lobby.Main();
    ASSERT_TRUE(main);
    EXPECT_TRUE(wd::WaitUntil([&] { return wd::ShowsText(Descendant(main, kCoin1), L"晶币:5000"); }, kBound));
    EXPECT_TRUE(wd::WaitUntil([&] { return wd::SeenText(Descendant(main, kOnline)).rfind(L"已在线  01:0", 0) == 0; }, kBound));
    EXPECT_FALSE(wd::IsSeen(Descendant(main, kDate)));
    EXPECT_FALSE(wd::IsSeen(wd::Control(main, kMainLogin)));
    EXPECT_FALSE(wd::IsSeen(login));

    // userlist.ini keeps the account and only the cipher of its password.
    const std::wstring saved = lobby.UserList();
    EXPECT_NE(saved.find(L"User0=test"), std::wstring::npos) << saved;
    EXPECT_NE(saved.find(L"Pwd0="), std::wstring::npos);
    EXPECT_EQ(saved.find(L"test123"), std::wstring::npos);
    EXPECT_EQ(lobby.Read("playvane.log").find("test123"), std::string::npos);

    // A second lobby of the same installation ends at once.
    PROCESS_INFORMATION second = lobby.Start();
    EXPECT_EQ(::WaitForSingleObject(second.hProcess, kBound), WAIT_OBJECT_0);
    EXPECT_EQ(::WaitForSingleObject(lobby.process(), 0), WAIT_TIMEOUT);
    EXPECT_TRUE(wd::IsSeen(main));

    EXPECT_TRUE(wd::WaitUntil([&] { return lobby.log.Has("<- CMD_HeartBeat"); }, 15000));

    // Change the account: log out, the login window comes back.
    ASSERT_TRUE(lobby.CloseMain(main, true));
    EXPECT_TRUE(wd::WaitUntil([&] { return lobby.log.Has("<- CMD_Logout_Req"); }, kBound));
    EXPECT_TRUE(wd::WaitUntil([&] { return wd::IsSeen(login); }, kBound));
    EXPECT_EQ(wd::SeenText(wd::Control(login, kPassword)), L"test123");  // the remembered password is offered again

    // Delete the saved account through the list's delete box.
    wd::Click(wd::Control(login, kDropDown));
    HWND list = wd::Control(login, kAccountList);
    ASSERT_TRUE(wd::WaitUntil([&] { return wd::IsSeen(list); }, kBound));
    const SIZE size = wd::ClientSize(list);
    ASSERT_TRUE(wd::RealClick(list, {size.cx - 9, 17}));
    EXPECT_TRUE(wd::WaitUntil([&] { return lobby.UserList().find(L"Count=0") != std::wstring::npos; }, kBound));
    EXPECT_EQ(lobby.UserList().find(L"User0"), std::wstring::npos);
    EXPECT_EQ(lobby.UserList().find(L"Pwd0"), std::wstring::npos);

    // Close for good: the login window's cancel while the main window shows.
    lobby.LogIn(login, L"test", L"test123");
    ASSERT_TRUE(lobby.ShowsPlayer(L"测试玩家"));
    ASSERT_TRUE(lobby.CloseMain(main, false));
    ASSERT_TRUE(lobby.Exited());
    DWORD code = 1;
    ::GetExitCodeProcess(lobby.process(), &code);
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(lobby.log.Count("<- CMD_Logout_Req"), 2u);
    EXPECT_NE(lobby.Log().find("大厅退出"), std::string::npos);
}

// Refused logins show their texts and leave the login window usable (never
// the lost-connection text); a guest then logs in.
TEST(LobbyEndToEnd, RefusalsThenGuest) {
    LobbyInstall lobby;
    ASSERT_TRUE(lobby.started()) << lobby.problems();
    lobby.Start();
    HWND login = lobby.ReadyLogin();
    ASSERT_TRUE(login);
    const struct {
        const wchar_t* account;
        const wchar_t* password;
        const wchar_t* text;
    } cases[] = {
        {L"test", L"wrong", L"密码不正确"},
        {L"nobody", L"test123", L"账号不存在"},
        {L"locked", L"test123", L"账号被锁定"},
    };
    for (const auto& c : cases) {
        lobby.LogIn(login, c.account, c.password);
        EXPECT_EQ(lobby.TakeTip(), c.text);
        ASSERT_TRUE(wd::WaitUntil([&] { return ::IsWindowEnabled(wd::Control(login, kLoginOk)) != FALSE; }, kBound));
    }
    wd::Click(wd::Control(login, kGuest));
    EXPECT_TRUE(lobby.ShowsPlayer(L"游客甲")) << lobby.log.All();
    EXPECT_EQ(lobby.log.Count("<- CMD_TokenReq"), 3u);  // the guest asks for none
}

// Line 1 answers no probe: its time-out ends the whole test, line 2 is not
// measured and line 1 stays chosen; the login window is shown at once but
// takes no login before the speed test ends. A token request left
// unanswered ends in the connect-failure text.
TEST(LobbyEndToEnd, SilentLineAndLostToken) {
    LobbyInstall lobby(
        "[fault mute-line1]\non = 265\naction = silent\nlistener = line1\n"
        "[fault no-token]\non = 257\naction = silent\ntimes = 1\n");
    ASSERT_TRUE(lobby.started()) << lobby.problems();
    lobby.Start();
    HWND first = wd::WaitForWindow(lobby.pid(), {kLoginTitle, L""}, kBound);
    ASSERT_TRUE(first);
    for (int id : {kLoginOk, kGuest}) EXPECT_FALSE(::IsWindowEnabled(wd::Control(first, id))) << id;
    HWND login = lobby.ReadyLogin();
    ASSERT_TRUE(login);
    EXPECT_TRUE(Checked(wd::Control(login, kLine1)));
    EXPECT_EQ(lobby.log.Count("line2 <- CMD_SpeedReq"), 0u);
    lobby.LogIn(login, L"test", L"test123");
    EXPECT_EQ(lobby.TakeTip(), L"连接服务器失败(10060)");
    ASSERT_TRUE(wd::WaitUntil([&] { return ::IsWindowEnabled(wd::Control(login, kLoginOk)) != FALSE; }, kBound));
    lobby.LogIn(login, L"test", L"test123");  // the fault has fired: this one gets through
    EXPECT_TRUE(lobby.ShowsPlayer(L"测试玩家"));
}

// The server drops a logged-in connection: the lost-connection text, the
// session ends, and the player logs in again.
TEST(LobbyEndToEnd, DroppedConnectionThenLoginAgain) {
    LobbyInstall lobby("[fault cut]\non = 2051\naction = drop\ntimes = 1\n");
    ASSERT_TRUE(lobby.started()) << lobby.problems();
    lobby.Start();
    HWND login = lobby.ReadyLogin();
    ASSERT_TRUE(login);
    lobby.LogIn(login, L"test", L"test123");
    EXPECT_EQ(lobby.TakeTip(), L"与服务器的连接中断");
    HWND main = lobby.Main();
    ASSERT_TRUE(main);
    HWND loginButton = wd::Control(main, kMainLogin);
    ASSERT_TRUE(wd::WaitUntil([&] { return wd::IsSeen(loginButton); }, kBound));
    EXPECT_FALSE(wd::IsSeen(Descendant(main, kNick)));
    wd::Click(loginButton);
    ASSERT_TRUE(wd::WaitUntil([&] { return wd::IsSeen(login); }, kBound));
    lobby.LogIn(login, L"test", L"test123");
    EXPECT_TRUE(lobby.ShowsPlayer(L"测试玩家"));
}

// Once connected, a login that cannot connect again is not retried but
// reported, and the login window is usable again.
TEST(LobbyEndToEnd, FailedReloginAfterAConnectionIsReported) {
    LobbyInstall lobby;
    ASSERT_TRUE(lobby.started()) << lobby.problems();
    lobby.Start();
    HWND login = lobby.ReadyLogin();
    ASSERT_TRUE(login);
    lobby.LogIn(login, L"nobody", L"x");
    EXPECT_EQ(lobby.TakeTip(), L"账号不存在");
    ASSERT_TRUE(wd::WaitUntil([&] { return ::IsWindowEnabled(wd::Control(login, kLoginOk)) != FALSE; }, kBound));
    lobby.StopServer();
    lobby.LogIn(login, L"test", L"test123");
    EXPECT_EQ(lobby.TakeTip(), L"连接服务器失败(10061)");
    EXPECT_TRUE(wd::WaitUntil([&] { return ::IsWindowEnabled(wd::Control(login, kLoginOk)) != FALSE; }, kBound));
    const std::string log = lobby.Log();
    EXPECT_EQ(log.find("第 3 次"), std::string::npos);  // no retries once connected
}

// No server answers: the speed test ends without a line, and a login tries
// six times before one failure text.
TEST(LobbyEndToEnd, UnreachableServerGivesOneFailureText) {
    LobbyInstall lobby("", "127.0.0.1,127.0.0.2:1");
    ASSERT_TRUE(lobby.started()) << lobby.problems();
    lobby.Start();
    HWND login = wd::WaitForWindow(lobby.pid(), {kLoginTitle, L""}, kBound);
    ASSERT_TRUE(login);
    ASSERT_TRUE(wd::WaitUntil([&] { return ::IsWindowEnabled(wd::Control(login, kGuest)) != FALSE; }, kBound));
    wd::Click(wd::Control(login, kGuest));
    EXPECT_EQ(lobby.TakeTip(), L"连接服务器失败(10061)");
    EXPECT_TRUE(wd::WaitUntil([&] { return ::IsWindowEnabled(wd::Control(login, kGuest)) != FALSE; }, kBound));
    const std::string log = lobby.Log();
    EXPECT_NE(log.find("第 6 次"), std::string::npos);
    EXPECT_EQ(log.find("第 7 次"), std::string::npos);
}

}  // namespace

namespace {

// The update check: a newer lobby is staged and handed to the updater, which
// gets the folders and the lobby to start again; the lobby then ends.
TEST(LobbyEndToEnd, NewerLobbyIsStagedForTheUpdater) {
    LobbyInstall lobby("", "", "newer");
    ASSERT_TRUE(lobby.started()) << lobby.problems();
    std::error_code ec;
    fs::remove_all(lobby.StagingDir(), ec);
    lobby.Start();
    ASSERT_TRUE(lobby.Exited());
    const fs::path stage = lobby.StagingDir();
    EXPECT_TRUE(fs::exists(stage / "update.cl.cache"));
    EXPECT_TRUE(fs::exists(stage / "readme-update.txt.cache"));
    EXPECT_TRUE(wd::WaitUntil([&] { return !lobby.Read("renewer.cmdline.txt").empty(); }, kBound));
    const std::wstring command = Wide(lobby.Read("renewer.cmdline.txt"));
    const std::wstring dir = lobby.dir().wstring();
    EXPECT_NE(command.find(L"/d:\"\"\"" + dir + L"\"\"\""), std::wstring::npos) << command;
    EXPECT_NE(command.find(L"/s:\"\"\"" + stage.wstring() + L"\"\"\""), std::wstring::npos) << command;
    EXPECT_NE(command.find(L"/l:\"\"\"" + dir + L"\\lobby.exe\"\"\""), std::wstring::npos) << command;
    EXPECT_NE(command.find(L"/waitparentexit"), std::wstring::npos) << command;
    fs::remove_all(stage, ec);
}

// No check list at all: the player may skip the update and log in.
TEST(LobbyEndToEnd, MissingCheckListCanBeSkipped) {
    LobbyInstall lobby("", "", "missing");
    ASSERT_TRUE(lobby.started()) << lobby.problems();
    lobby.Start();
    HWND box = wd::WaitForWindow(lobby.pid(), {L"信息", L""}, kBound);
    ASSERT_TRUE(box);
    EXPECT_EQ(wd::SeenText(wd::Control(box, 0xFFFF)), L"很抱歉,大厅更新失败! 是否跳过更新?");
    wd::Click(wd::Control(box, IDYES));
    HWND login = lobby.ReadyLogin();
    ASSERT_TRUE(login);
    EXPECT_TRUE(wd::WaitUntil([&] { return !wd::IsSeen(wd::Control(login, 1006)); }, kBound));  // the bar goes
    EXPECT_FALSE(fs::exists(lobby.dir() / "renewer.cmdline.txt"));
}

}  // namespace

// The games pane fills after login; a sign-up to a match of the second game
// is confirmed, its start push starts that game's program with the player's
// command line, and an account change ends the program.
TEST(LobbyEndToEnd, SignUpThenMatchStartRunsTheGame) {
    LobbyInstall lobby("", "", "current", MatchesScenario());
    ASSERT_TRUE(lobby.started()) << lobby.problems();
    lobby.InstallGames("ddz");
    lobby.Start();
    HWND login = lobby.ReadyLogin();
    ASSERT_TRUE(login);
    lobby.LogIn(login, L"test", L"test123");
    ASSERT_TRUE(lobby.ShowsPlayer(L"测试玩家"));
    HWND main = lobby.Main();
    HWND zones = Descendant(main, kZoneList), tree = Descendant(main, kMatchTree);
    ASSERT_TRUE(zones && tree);
    EXPECT_TRUE(wd::IsSeen(tree));
    ASSERT_TRUE(wd::WaitUntil([&] { return ::SendMessageW(zones, LB_GETCOUNT, 0, 0) == 3; }, kBound));
    RemoteTree remote(tree, lobby.pid());
    ASSERT_TRUE(wd::WaitUntil([&] { return remote.Count() > 0; }, kBound));

    // Each zone's list replaces the one before.
    auto chooseZone = [&](int index) {
        RECT row{};
        ASSERT_NE(::SendMessageW(zones, LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&row)), LB_ERR);
        wd::RealClick(zones, POINT{row.left + 20, row.top + 20});
    };
    chooseZone(0);
    ASSERT_TRUE(wd::WaitUntil([&] { return remote.Find(L"牛牛定时赛") != nullptr; }, kBound));
    chooseZone(1);
    HTREEITEM evening = nullptr;
    ASSERT_TRUE(wd::WaitUntil([&] { return (evening = remote.Find(L"斗地主晚场")) != nullptr; }, kBound));
    EXPECT_EQ(remote.Find(L"牛牛定时赛"), nullptr);

    // The wish program docks on its own time after login and the tree may
    // still be filling: press the row's button (found again) until the
    // sign-up dialog comes.
    HWND signup = nullptr;
    ASSERT_TRUE(wd::WaitUntil([&] {
        if (HTREEITEM row = remote.Find(L"斗地主晚场")) evening = row;
        const RECT r = remote.Rect(evening);
        wd::RealClick(tree, POINT{r.left + 380, r.top + 15});
        return (signup = wd::WaitForWindow(lobby.pid(), {L"快捷报名", L"#32770"}, 3000)) != nullptr;
    }, kBound));
    wd::Click(wd::Control(signup, IDOK));
    std::wstring first;
    EXPECT_EQ(lobby.TakeTip(&first), L"请在赛前5分钟开启游戏，预祝您取得佳绩.");
    EXPECT_EQ(first, L"恭喜您报名成功!");
    EXPECT_TRUE(lobby.log.Has("<- CMD_SignUpReq"));

    // The start push three seconds after the sign-up starts ddz\ddz.exe.
    const std::string line = lobby.StartedGameCommandLine("ddz");
    ASSERT_FALSE(line.empty()) << "the started game's command line did not come";
    // The player's line maps the match server's address through gamesvrlist.cfg.
    const bool line2 = lobby.log.Has("line2 <- CMD_LoginReq");
    const std::wstring expected = L"\"" + (lobby.dir() / "ddz" / "ddz.exe").wstring() + L"\" /uid:10001/pwd:" +
                                  Wide(text::to_utf8(*crypto::EncryptToHex(u"test123"))) + L"/ip:" +
                                  (line2 ? L"33554559" : L"16777343") + L"/port:" +
                                  std::to_wstring(lobby.ListenerPort("match 6001")) + L"/nettype:" +
                                  (line2 ? L"1" : L"0") + L"/matchid:6101/feetype:2/feecnt:100";
    EXPECT_EQ(Wide(line), expected);
    const RunningProgram game(lobby.dir() / "ddz" / "ddz.exe");
    ASSERT_TRUE(game.handle);
    EXPECT_TRUE(wd::WaitUntil([&] { return lobby.log.Has("<- CMD_ClientMatchStartRsp"); }, kBound));

    // An account change ends the game.
    ASSERT_TRUE(lobby.CloseMain(main, true));
    EXPECT_EQ(::WaitForSingleObject(game.handle, kBound), WAIT_OBJECT_0);
    EXPECT_TRUE(wd::WaitUntil([&] { return wd::IsSeen(login); }, kBound));
}
