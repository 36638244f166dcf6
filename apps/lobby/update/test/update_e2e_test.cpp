// lobby.exe updates the second game end to end: a sign-up to a match of a
// game whose installed version is older runs the game update dialog, the
// update client stages the game's new files from the local web server, the
// real updater (renewer.exe) moves them into the game's folder, the game
// list's version is written and the sign-up goes on.
#include "lobby_games_driver.h"
#include "lobby_install.h"

#include <gtest/gtest.h>

namespace {

using namespace lobbytest;

std::string KeyValue(const std::string& ini, const std::string& key) {
    const std::size_t at = ini.find(key + "=");
    if (at == std::string::npos) return {};
    const std::size_t end = ini.find_first_of("\r\n", at);
    return ini.substr(at + key.size() + 1, end == std::string::npos ? std::string::npos : end - at - key.size() - 1);
}

// The games with a ddz older than the game list says (1.0.0.0).
void InstallOlderDdz(LobbyInstall& lobby) {
    lobby.InstallGames("ddz");
    lobby.Write("ddz/ddz.cfg", "[ddz]\r\nversion=0.9.0.0\r\n");
}

TEST(GameUpdateEndToEnd, OlderGameIsUpdatedThroughTheUpdaterBeforeTheSignUp) {
    LobbyInstall lobby("", "", "games", MatchesScenario());
    ASSERT_TRUE(lobby.started()) << lobby.problems();
    InstallOlderDdz(lobby);
    // The real updater, not the recording stand-in.
    ASSERT_TRUE(::CopyFileW((fs::current_path() / "renewer.exe").c_str(), (lobby.dir() / "renewer.exe").c_str(), FALSE));
    HWND main = lobby.StartAndLogIn(L"test", L"test123", L"测试玩家");
    ASSERT_TRUE(main);

    ASSERT_TRUE(PressTreeSignUp(lobby, main, 1, L"斗地主晚场"));
    HWND update = wd::WaitForWindow(lobby.pid(), {L"游戏更新", L"#32770"}, kBound);
    ASSERT_TRUE(update);
    EXPECT_TRUE(wd::WaitForClose(update, kBound));

    // The game is current: its new files, its check list, the list's version.
    EXPECT_EQ(lobby.Read("ddz/readme.txt"), "斗地主 1.0.0.0 更新：新的牌桌规则说明。\r\n");
    std::ifstream cards(lobby.dir() / L"ddz" / L"res" / L"牌面.txt", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(cards), {}), "ddz cards v1.0.0.0\r\n");
    EXPECT_NE(lobby.Read("ddz/update.cl").find("readme.txt"), std::string::npos);
    EXPECT_EQ(KeyValue(lobby.Read("ddz/ddz.cfg"), "version"), "1.0.0.0");
    EXPECT_TRUE(fs::exists(lobby.dir() / "ddz" / "ddz.exe"));  // files the list does not name stay
    EXPECT_FALSE(fs::exists(lobby.StagingDir().parent_path() / "ddz"));  // the updater took the staged files
    EXPECT_TRUE(lobby.log.Has("GET /update/games/ddz/update.cl")) << lobby.log.All();

    // The sign-up goes on.
    HWND signup = wd::WaitForWindow(lobby.pid(), {L"快捷报名", L"#32770"}, kBound);
    ASSERT_TRUE(signup);
    wd::Click(wd::Control(signup, IDOK));
    std::wstring first;
    EXPECT_EQ(lobby.TakeTip(&first), L"请在赛前5分钟开启游戏，预祝您取得佳绩.");
    EXPECT_EQ(first, L"恭喜您报名成功!");
}

// The game's check list cannot be fetched: the failure text, the dialog
// stays until the player gives up, the version stays old and no sign-up
// follows.
TEST(GameUpdateEndToEnd, FailedDownloadLeavesTheGameAsItWas) {
    LobbyInstall lobby("", "", "games", MatchesScenario());
    ASSERT_TRUE(lobby.started()) << lobby.problems();
    InstallOlderDdz(lobby);
    lobby.Write("www/update/games/ddz/update.cl.fault", "status = 500\n");
    HWND main = lobby.StartAndLogIn(L"test", L"test123", L"测试玩家");
    ASSERT_TRUE(main);
    ASSERT_TRUE(PressTreeSignUp(lobby, main, 1, L"斗地主晚场"));
    HWND update = wd::WaitForWindow(lobby.pid(), {L"游戏更新", L"#32770"}, kBound);
    ASSERT_TRUE(update);
    EXPECT_EQ(lobby.TakeTip(), L"下载任务失败");
    EXPECT_TRUE(::IsWindowVisible(update));
    ::PostMessageW(update, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(wd::WaitForClose(update, kBound));
    EXPECT_EQ(KeyValue(lobby.Read("ddz/ddz.cfg"), "version"), "0.9.0.0");
    EXPECT_FALSE(fs::exists(lobby.dir() / "ddz" / "readme.txt"));
    EXPECT_FALSE(wd::FindWindowOf(lobby.pid(), {L"快捷报名", L"#32770"}));
    EXPECT_FALSE(fs::exists(lobby.dir() / "renewer.cmdline.txt"));  // the updater never ran
}

}  // namespace
