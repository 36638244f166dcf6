// lobby.exe with the real Granter.exe under Wine, against the local platform
// server (lobby, wish and web servers): after a login the lobby starts and
// docks the wish program and sends it the lobby window and the login; the
// wallet and the server's task-finished pushes are forwarded; the wish
// program's list fills the award tip, whose pictures come through the
// loopback web server (200, 404, 500, slow, redirect); the wish guide runs
// once per user; closing the lobby tells the wish program first, and it ends.
#include "lobby_install.h"
#include "testkit/stepped_clock.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

namespace {

using namespace lobbytest;

constexpr int kAwardIcon = 7733, kAwardName = 7833, kAwardPlus = 9988;
constexpr wchar_t kGuideTitle[] = L"心愿引导";
constexpr int kGuideClose = 1;

std::uint16_t FreePort() {
    WSADATA data;
    ::WSAStartup(MAKEWORD(2, 2), &data);
    SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    int n = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
    ::closesocket(s);
    ::WSACleanup();
    return ntohs(a.sin_port);
}

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

struct ChildByTitle {
    const wchar_t* title;
    HWND found;
    static BOOL CALLBACK Visit(HWND w, LPARAM p) {
        auto* s = reinterpret_cast<ChildByTitle*>(p);
        wchar_t text[64] = {};
        ::GetWindowTextW(w, text, 64);
        if (std::wcscmp(text, s->title) != 0) return TRUE;
        s->found = w;
        return FALSE;
    }
};

HWND DockedWishWindow(HWND main) {
    ChildByTitle s{L"GranterMainWnd", nullptr};
    ::EnumChildWindows(main, &ChildByTitle::Visit, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

// With WISH_E2E_SHOTS naming a folder (as Windows sees it), the test stops
// at each named moment: it writes "ready-NAME" there and goes on once
// "go-NAME" appears (or after a minute), so a person can take the X screen
// (import -window root) meanwhile. Without it nothing happens.
void PauseForScreenshot(const char* name) {
    char folder[MAX_PATH] = {};
    if (!::GetEnvironmentVariableA("WISH_E2E_SHOTS", folder, MAX_PATH)) return;
    std::ofstream(std::string(folder) + "\\ready-" + name).put('1');
    const fs::path go = std::string(folder) + "\\go-" + name;
    wd::WaitUntil([&] { return fs::exists(go); }, 60000);
}

std::string Scenario(std::uint16_t httpPort, std::uint16_t wishPort) {
    std::string base = kScenario;
    base.replace(base.find("http = 127.0.0.1:0"), 18, "http = 127.0.0.1:" + std::to_string(httpPort));
    const std::string web = "http://127.0.0.1:" + std::to_string(httpPort) + "/award/";
    return base + "[wish]\nlisten = 127.0.0.1:" + std::to_string(wishPort) + "\n" +
           "[goal 101]\nname = 小熊玩偶\nsmall = " + web + "ok.png\nfragments = 10\n" +
           "[goal 102]\nname = 智能手机\nsmall = " + web + "missing.png\nfragments = 50\n" +
           "[goal 103]\nname = 马克杯\nsmall = " + web + "broken.png\nfragments = 5\n" +
           "[goal 104]\nname = 幸运星\nsmall = " + web + "slow.png\nfragments = 8\n" +
           "[goal 105]\nname = 充值卡\nsmall = " + web + "moved.png\nfragments = 20\n" +
           "[wishtask 201]\nname = 参加3场牛牛定时赛\ngoal = 101\ntarget = 3\n" +
           "[wishtask 202]\nname = 累计游戏30分钟\ngoal = 102\ntarget = 30\n" +
           "[wishtask 203]\nname = 在比赛中获得前三名\ngoal = 103\n" +
           "[wishtask 204]\nname = 参加1场满人赛\ngoal = 104\n" +
           "[wishtask 205]\nname = 连续登录3天\ngoal = 105\ntarget = 3\n" +
           "[wishuser test]\nfollow = 101, 102, 103\naccepted = 201:1\n" +
           "[wishuser player2]\nfollow = 104, 105\n" +
           "[push task]\nkind = task-finished\nfrom = login\naccount = test\nafter = 60000\n"
           "values = 201, 101, 0, 2, 3\n";
}

class WishEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        // The scenario names its web and wish ports before they are bound, so
        // another program may take one meanwhile: then again with others.
        std::uint16_t wish = 0;
        for (int attempt = 0; attempt < 5 && !(lobby && lobby->started()); ++attempt) {
            lobby.reset();
            const std::uint16_t http = FreePort();
            wish = FreePort();
            lobby = std::make_unique<LobbyInstall>("", "", "current", Scenario(http, wish), &clock);
        }
        ASSERT_TRUE(lobby->started()) << lobby->problems();
        lobby->Write("LobbyDate/wish.ini", "[server]\r\nip=127.0.0.1\r\nport=" + std::to_string(wish) + "\r\n");
        // The award pictures: a real one, one that never comes, one that
        // fails, one that is slow, one that moved.
        std::ifstream art(fs::current_path() / "resource" / "skin" / "main" / "MyWish" / "ac_select_flag.png",
                          std::ios::binary);
        picture = std::string(std::istreambuf_iterator<char>(art), {});
        std::ifstream other(fs::current_path() / "resource" / "skin" / "main" / "MyWish" / "award_default.png",
                            std::ios::binary);
        moved = std::string(std::istreambuf_iterator<char>(other), {});
        lobby->Write("www/award/ok.png", picture);
        lobby->Write("www/award/broken.png.fault", "status = 500\n");
        lobby->Write("www/award/slow.png", picture);
        lobby->Write("www/award/slow.png.fault", "delay = 1500\n");
        lobby->Write("www/award/moved.png.redirect", "/award/target.png\n");
        lobby->Write("www/award/target.png", moved);
        // Each player sees the wish guide once: forget an earlier run's mark.
        wchar_t base[MAX_PATH] = {};
        ::SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, base);
        for (const wchar_t* user : {L"10001", L"10002"}) {
            const fs::path ini = fs::path(base) / "QNTech" / "QNGame" / "Profile" / user / "setting.ini";
            if (fs::exists(ini)) ::WritePrivateProfileStringW(L"Lobby", L"WishYindao", nullptr, ini.c_str());
        }
    }
    std::string LobbyLog() { return lobby->Read("playvane.log"); }
    std::string GranterLog() { return lobby->Read("Granter.log"); }
    bool LobbyLogCount(const std::string& what, std::size_t n) {
        return wd::WaitUntil([&] { return Count(LobbyLog(), what) >= n; }, kBound);
    }
    bool Cached(const std::string& name, const std::string& content) {
        return wd::WaitUntil([&] { return lobby->Read("wishAward/" + name) == content; }, kBound);
    }
    void LogIn(const std::wstring& account, const std::wstring& nick) {
        HWND login = lobby->ReadyLogin();
        ASSERT_TRUE(login);
        lobby->LogIn(login, account, L"test123");
        ASSERT_TRUE(lobby->ShowsPlayer(nick));
    }
    // The award tip's names, once the wish program's list is there.
    bool ShowsAwards(HWND main, const std::vector<std::wstring>& names) {
        return wd::WaitUntil([&] {
            for (int r = 0; r < 3; ++r) {
                HWND name = Descendant(main, kAwardName + r);
                const bool want = r < int(names.size());
                if (!name || wd::IsSeen(name) != want || (want && !wd::ShowsText(name, names[std::size_t(r)]))) return false;
                if (wd::IsSeen(Descendant(main, kAwardPlus + r)) == want) return false;
            }
            return true;
        }, kBound);
    }
    // Opens the award window from the tip; true when the guide came (and was closed).
    bool OpenAwardWindow(HWND main, std::size_t showsBefore) {
        wd::ClickAt(Descendant(main, kAwardName), {5, 5});
        bool guide = false;
        wd::WaitUntil([&] {
            if (HWND g = wd::FindWindowOf(lobby->pid(), {kGuideTitle, L""})) {
                guide = true;
                PauseForScreenshot("wish-guide");
                wd::Click(wd::Control(g, kGuideClose));
                wd::WaitForClose(g, kBound);
            }
            return Count(LobbyLog(), "wish record 10 delivered, answer 1") > showsBefore;
        }, kBound);
        return guide;
    }

    testkit::SteppedClock clock{testkit::SteppedClock::Held{}};  // moves the server's pushes
    std::unique_ptr<LobbyInstall> lobby;
    std::string picture, moved;
};

TEST_F(WishEndToEnd, DockedAwardsGuideAndExit) {
    lobby->Start();
    LogIn(L"test", L"测试玩家");
    HWND main = lobby->Main();
    ASSERT_TRUE(main);

    // Started and docked: the wish program's main window is a child of the lobby window.
    HWND wish = nullptr;
    ASSERT_TRUE(wd::WaitUntil([&] { return (wish = DockedWishWindow(main)) != nullptr; }, kBound)) << LobbyLog();
    EXPECT_EQ(::GetAncestor(wish, GA_PARENT), main);
    DWORD wishPid = 0;
    ::GetWindowThreadProcessId(wish, &wishPid);
    EXPECT_NE(wishPid, lobby->pid());
    HANDLE wishProcess = ::OpenProcess(SYNCHRONIZE, FALSE, wishPid);
    ASSERT_TRUE(wishProcess);

    // The handshake and the wallet, each taken by the wish program.
    EXPECT_TRUE(LobbyLogCount("wish record 3 delivered, answer 1", 1)) << LobbyLog();
    EXPECT_TRUE(LobbyLogCount("wish record 6 delivered, answer 1", 1));
    EXPECT_TRUE(wd::WaitUntil([&] { return GranterLog().find("login record for user 10001") != std::string::npos; }, kBound))
        << GranterLog();
    EXPECT_TRUE(LobbyLogCount("wish record 1 delivered, answer 1", 1));
    EXPECT_EQ(LobbyLog().find("test123"), std::string::npos);

    // The wish list fills the award tip; the pictures come through the web server.
    EXPECT_TRUE(ShowsAwards(main, {L"小熊玩偶", L"智能手机", L"马克杯"})) << GranterLog();
    EXPECT_TRUE(Cached("ok.png", picture));
    EXPECT_TRUE(wd::WaitUntil([&] {
        return lobby->log.Has("GET /award/missing.png -> 404") && lobby->log.Has("GET /award/broken.png -> 500");
    }, kBound)) << lobby->log.All();
    EXPECT_FALSE(fs::exists(lobby->dir() / "wishAward" / "missing.png"));
    EXPECT_FALSE(fs::exists(lobby->dir() / "wishAward" / "broken.png"));
    // Every row shows a picture at once (the placeholder until its own comes).
    EXPECT_TRUE(wd::WaitUntil([&] {
        for (int r = 0; r < 3; ++r)
            if (::SendMessageW(Descendant(main, kAwardIcon + r), STM_GETIMAGE, IMAGE_BITMAP, 0) == 0) return false;
        return true;
    }, kBound));
    // The server's task-finished push, once the wish program has its data,
    // reaches it and is taken.
    clock.Advance(60000);
    lobby->server().Wake();
    EXPECT_TRUE(LobbyLogCount("wish record 2 delivered, answer 1", 1)) << lobby->log.All();
    PauseForScreenshot("lobby-docked-awards");

    // The guide the first time only; then straight to the award window.
    EXPECT_TRUE(OpenAwardWindow(main, 0));
    EXPECT_EQ(Count(LobbyLog(), "wish record 15 delivered"), 2u);
    EXPECT_FALSE(OpenAwardWindow(main, 1));
    EXPECT_EQ(Count(LobbyLog(), "wish record 15 delivered"), 2u);

    // Another player on the same lobby: the running program is reused and
    // told of the new login; its guide runs once for it too.
    ASSERT_TRUE(lobby->CloseMain(main, true));
    EXPECT_TRUE(LobbyLogCount("wish record 7 delivered", 1));
    LogIn(L"player2", L"第二位玩家");
    EXPECT_TRUE(LobbyLogCount("wish record 3 delivered, answer 1", 2));
    EXPECT_TRUE(wd::WaitUntil([&] { return GranterLog().find("login record for user 10002") != std::string::npos; }, kBound));
    EXPECT_EQ(Count(LobbyLog(), "Granter started"), 1u);
    EXPECT_EQ(DockedWishWindow(main), wish);
    EXPECT_TRUE(ShowsAwards(main, {L"幸运星", L"充值卡"})) << LobbyLog() << GranterLog();
    EXPECT_TRUE(Cached("slow.png", picture));
    EXPECT_TRUE(Cached("moved.png", moved));
    EXPECT_TRUE(lobby->log.Has("GET /award/moved.png -> 302"));
    PauseForScreenshot("lobby-docked-awards-2");
    EXPECT_TRUE(OpenAwardWindow(main, 2));

    // Closing the lobby: code 4 while its window exists; the wish program ends.
    ASSERT_TRUE(lobby->CloseMain(main, false));
    ASSERT_TRUE(lobby->Exited());
    EXPECT_EQ(::WaitForSingleObject(wishProcess, kBound), WAIT_OBJECT_0);
    ::CloseHandle(wishProcess);
    EXPECT_EQ(Count(LobbyLog(), "wish record 4 delivered, answer 1"), 1u);
    EXPECT_NE(GranterLog().find("exit state 2"), std::string::npos) << GranterLog();
}

// Without Granter.exe the player is told, and the lobby goes on without it.
TEST_F(WishEndToEnd, MissingWishProgramIsReported) {
    fs::remove(lobby->dir() / "Granter.exe");
    lobby->Start();
    LogIn(L"test", L"测试玩家");
    EXPECT_EQ(lobby->TakeTip(), L"Granter启动失败");
    HWND main = lobby->Main();
    ASSERT_TRUE(main);
    EXPECT_EQ(DockedWishWindow(main), nullptr);
    // The award tip shows, its rows hidden.
    HWND plus = Descendant(main, kAwardPlus);
    ASSERT_TRUE(plus);
    EXPECT_TRUE(wd::IsSeen(::GetParent(plus)));
    EXPECT_FALSE(wd::IsSeen(plus));
    EXPECT_FALSE(wd::IsSeen(Descendant(main, kAwardName)));
    ASSERT_TRUE(lobby->CloseMain(main, false));
    ASSERT_TRUE(lobby->Exited());
    EXPECT_EQ(Count(LobbyLog(), "wish record"), 0u);
}

}  // namespace
