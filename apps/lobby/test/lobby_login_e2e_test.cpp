// lobby.exe end to end: the login window as a player meets it, typed into
// and clicked through the input queue, and the boxes the server's messages
// bring.
#include "lobby_install.h"

#include <gtest/gtest.h>

namespace {

using namespace lobbytest;

constexpr int kLinkLine = 18;  // the text view's link lines
constexpr int kMessagePane = 1140;

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace

// The advertisement page above the login fields may not log an account in
// nor close the window: its "app:" links do nothing but a log line.
TEST(LoginWindow, AdvertisementPageCommandsDoNothing) {
    LobbyInstall lobby;
    ASSERT_TRUE(lobby.started()) << lobby.problems();
    lobby.Write("www/index.html", "<html><head><meta charset=\"utf-8\"><title>广告</title></head><body>"
                                  "<a href=\"app:cancle\">关闭</a>"
                                  "<a href=\"app:login账号test密码test123平台1源1\">立即登录</a></body></html>");
    lobby.Start();
    HWND login = lobby.ReadyLogin();
    ASSERT_TRUE(login);
    HWND page = ::FindWindowExW(login, nullptr, L"LobbyPageControl", nullptr);
    ASSERT_TRUE(page);
    std::optional<POINT> first, second;
    ASSERT_TRUE(wd::WaitUntil([&] { return (first = FindColour(page, kPageLink)).has_value(); }, kBound))
        << "the page's links never showed";
    ASSERT_TRUE((second = FindColour(page, kPageLink, first->y + kLinkLine)).has_value());
    const std::string refused = "refused a page command of page kind";
    int clicked = 0;
    for (const POINT link : {*first, *second}) {
        ASSERT_TRUE(wd::RealClick(page, link));
        ++clicked;
        ASSERT_TRUE(wd::WaitUntil([&] { return Count(lobby.Log(), refused) == clicked; }, kBound))
            << "link " << clicked << "\n" << lobby.Shown();
        EXPECT_TRUE(wd::IsSeen(login)) << clicked;
        EXPECT_TRUE(::IsWindowEnabled(wd::Control(login, kLoginOk))) << clicked;
    }
    EXPECT_FALSE(lobby.log.Has("<- CMD_TokenReq"));
    EXPECT_EQ(wd::SeenText(wd::Control(login, kPassword)), L"");
    EXPECT_EQ(::WaitForSingleObject(lobby.process(), 0), WAIT_TIMEOUT);
}

// An account typed with blanks around it logs in without them, and is
// remembered so.
TEST(LoginWindow, TypedAccountLogsInTrimmed) {
    LobbyInstall lobby;
    ASSERT_TRUE(lobby.started()) << lobby.problems();
    lobby.Start();
    HWND login = lobby.ReadyLogin();
    ASSERT_TRUE(login);
    HWND account = wd::Control(login, kAccount);
    ASSERT_TRUE(wd::RealClick(account));
    ASSERT_TRUE(wd::WaitUntil([&] { return ::GetWindowTextLengthW(account) == 0; }, kBound)) << "the hint stays";
    for (UINT key : {UINT(VK_SPACE), UINT('T'), UINT('E'), UINT('S'), UINT('T'), UINT(VK_SPACE)})
        ASSERT_TRUE(wd::RealKey(account, key));
    ASSERT_TRUE(wd::WaitUntil([&] { return wd::SeenText(account) == L" test "; }, kBound)) << Utf8(wd::Text(account));
    wd::SetText(wd::Control(login, kPassword), L"test123");
    ASSERT_TRUE(wd::RealClick(wd::Control(login, kLoginOk)));
    ASSERT_TRUE(lobby.ShowsPlayer(L"测试玩家"));
    const std::wstring saved = lobby.UserList();
    EXPECT_NE(saved.find(L"LastUser=test\r\n"), std::wstring::npos) << Utf8(saved);
    EXPECT_NE(saved.find(L"User0=test\r\n"), std::wstring::npos) << Utf8(saved);
}

// The speed test's first probe is never answered, so the test ends by its
// time-out without a choice: the line the player picked meanwhile stays,
// and the login goes out on it.
TEST(LoginWindow, LinePickedDuringATimedOutSpeedTestStays) {
    LobbyInstall lobby("[fault mute-line1]\non = 265\naction = silent\nlistener = line1\n");
    ASSERT_TRUE(lobby.started()) << lobby.problems();
    lobby.Start();
    HWND login = wd::WaitForWindow(lobby.pid(), {kLoginTitle, L""}, kBound);
    ASSERT_TRUE(login);
    ASSERT_TRUE(wd::WaitUntil([&] { return lobby.log.Has("line1 <- CMD_SpeedReq"); }, kBound));
    ASSERT_TRUE(wd::RealClick(wd::Control(login, kLine2)));
    ASSERT_TRUE(lobby.ReadyLogin());
    EXPECT_TRUE(Checked(wd::Control(login, kLine2)));
    EXPECT_FALSE(Checked(wd::Control(login, kLine1)));
    lobby.LogIn(login, L"test", L"test123");
    ASSERT_TRUE(lobby.ShowsPlayer(L"测试玩家"));
    EXPECT_TRUE(lobby.log.Has("line2 <- CMD_LoginReq")) << lobby.log.All();
}

// A box the server causes while another shows waits for it: a subsidy tip
// that a wallet push brings while a text's box shows is not opened inside
// it. (The broadcast after both marks that the lobby has read them.)
TEST(LobbySession, ServerBoxesNeverNest) {
    LobbyInstall lobby("[account poor]\npassword = test123\nuser_id = 10007\nnickname = 补助玩家\n"
                       "wallet = 1:5000, 2:800\nwallet_result = 2\n"
                       "[fault plain-wallet]\non = 2051\naction = result 0\ntimes = 1\n"
                       "[push text]\nkind = text\nfrom = login\nafter = 1000\ntext = 第一条消息\n"
                       "[push wallet]\nkind = wallet\nfrom = login\nafter = 1500\n"
                       "[push mark]\nkind = broadcast\nfrom = login\nafter = 2000\ntext = 两条之后\n");
    ASSERT_TRUE(lobby.started()) << lobby.problems();
    lobby.Start();
    HWND login = lobby.ReadyLogin();
    ASSERT_TRUE(login);
    lobby.LogIn(login, L"poor", L"test123");
    ASSERT_TRUE(lobby.ShowsPlayer(L"补助玩家"));
    HWND pane = Descendant(lobby.Main(), kMessagePane);
    ASSERT_TRUE(pane);
    ASSERT_TRUE(wd::WaitUntil([&] { return wd::SeenText(pane).find(L"两条之后") != std::wstring::npos; }, kBound))
        << lobby.Shown();
    EXPECT_EQ(TipBoxes(lobby.pid()), 1);
    EXPECT_EQ(lobby.TakeTip(), L"第一条消息");
    // Then the subsidy's own box, which closes by itself.
    EXPECT_TRUE(wd::WaitUntil([&] {
        HWND tip = wd::FindWindowOf(lobby.pid(), {kTipTitle, L""});
        return tip && wd::SeenText(wd::Control(tip, kTipLine2)).rfind(L"您晶豆余额不足1000", 0) == 0;
    }, kBound));
    EXPECT_TRUE(wd::WaitUntil([&] { return TipBoxes(lobby.pid()) == 0; }, kBound));
}
