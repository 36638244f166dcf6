// Granter.exe end to end under Wine: a fake lobby window that starts it,
// docks it and speaks the link, and the platform server's wish service in
// this process. What each case proves is in its name.
#include "granter_e2e_kit.h"
#include "testkit/loopback_http.h"
#include "windriver/windriver.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <functional>

using namespace granter_e2e;

namespace {

using Granter = GranterFixture;

TEST_F(Granter, OnlyTheLaunchMarkerAsLastArgumentStartsIt) {
    Install install(1);
    const std::wstring marker = WISH_LAUNCH_MARKER;
    std::wstring lower = marker;
    for (auto& ch : lower) ch = wchar_t(towlower(ch));
    struct Case {
        std::wstring arguments;
        bool runs;
    };
    const Case cases[] = {
        {L"", false}, {L"other " + marker, true}, {marker + L" other", false}, {L"/" + marker, true}, {lower, false},
    };
    for (const Case& c : cases) {
        FakeLobby starter;
        const bool found = starter.Launch(install.Exe(), c.arguments);
        EXPECT_EQ(found, c.runs) << std::string(c.arguments.begin(), c.arguments.end());
        if (!c.runs) {
            // The tip box "命令行参数错误"; closing it ends the program.
            HWND tip = nullptr;
            starter.WaitFor([&] { return (tip = starter.VisibleWishWindow(397, 201)) != nullptr; }, 10000);
            ASSERT_NE(tip, nullptr);
            EXPECT_EQ(TextOf(::GetDlgItem(tip, 1124)), L"命令行参数错误");
            ::PostMessageW(tip, WM_COMMAND, IDOK, 0);
            EXPECT_NE(starter.WaitExit(10000), -1);
        }
    }
}

TEST_F(Granter, DocksRunsTheStartUpChainAndPublishesTheWishes) {
    Server server;
    Install install(server.WishPort());
    StartDocked(server, install);
    EXPECT_EQ(::GetAncestor(lobby.WishWindow(), GA_PARENT), lobby.Window());
    ASSERT_TRUE(lobby.WaitFor([&] { return lobby.CountOf(WISH_CD_WISH_ITEMS) > 0; }, 15000)) << install.Log();
    // The chain's requests in order, after a login the wish service accepted.
    const std::string log = server.Log();
    const auto at = [&](const char* what) { return log.find(what); };
    ASSERT_NE(at("login of user 10001"), std::string::npos);
    EXPECT_LT(at("<- CMDGA_list_goals_Req"), at("<- CMDTK_TaskListReq"));
    EXPECT_LT(at("<- CMDTK_TaskListReq"), at("<- CMD_RreshCountReq"));
    EXPECT_LT(at("<- CMD_RreshCountReq"), at("<- CMDTK_TaskFullInfoReq"));

    const auto items = DecodeItems(lobby.Received().back().payload);
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), 2u);
    EXPECT_EQ((*items)[0].goalId, 101u);
    EXPECT_EQ((*items)[0].name, u"小熊玩偶");
    EXPECT_EQ((*items)[1].goalId, 103u);
    EXPECT_EQ(install.Log().find("test123"), std::string::npos);  // no password in the log

    // The lobby server's wallet goes on as code 1; the progress comes back as code 9.
    lobby.RequestWallet();
    ASSERT_TRUE(lobby.WaitFor([&] { return lobby.CountOf(WISH_CD_WISH_PROGRESS) > 0; }, 10000));
    const auto progress = DecodeItems(lobby.Received().back().payload);
    ASSERT_TRUE(progress && progress->size() == 2);
    EXPECT_EQ((*progress)[0].done, 4u);
    EXPECT_EQ((*progress)[1].done, 5u);

    // Code 10 shows the wish dialog.
    EXPECT_TRUE(lobby.SendArgs(WISH_CD_SHOW_AWARD));
    HWND wish = nullptr;
    ASSERT_TRUE(lobby.WaitFor([&] { return (wish = lobby.VisibleWishWindow(527, 527)) != nullptr; }, 5000));
    EXPECT_EQ(TextOf(::GetDlgItem(wish, 1192)), L"1");  // refreshes used
    EXPECT_EQ(TextOf(::GetDlgItem(wish, 1194)), L"3");  // refreshes left

    // The exchange-record link asks the lobby for a token of link kind 2001.
    Click(wish, 1184);
    ASSERT_TRUE(lobby.WaitFor([&] { return lobby.CountOf(WISH_CD_LOBBY_ACTION) > 0; }, 5000));
    EXPECT_EQ(DecodeArgs(lobby.Received().back().payload)->words[0], 1u);

    // A refresh, confirmed (an accepted task is given up): the server's
    // refreshed list, then the counter.
    Click(wish, 1185);
    HWND question = nullptr;
    ASSERT_TRUE(lobby.WaitFor([&] { return (question = lobby.VisibleWishWindow(397, 201)) != nullptr; }, 5000));
    EXPECT_EQ(TextOf(::GetDlgItem(question, 1124)), L"刷新会导致已经接受的任务被取消, 是否刷新");
    ::PostMessageW(question, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(lobby.WaitFor([&] { return TextOf(::GetDlgItem(wish, 1192)) == L"2"; }, 15000)) << server.Log();
    EXPECT_TRUE(server.LogHas("-> CMDTK_TaskListRsp"));
}

TEST_F(Granter, RecordsOfWrongSizeOrFromAnotherWindowAreRefused) {
    Server server;
    Install install(server.WishPort());
    StartDocked(server, install);
    ASSERT_TRUE(lobby.WaitFor([&] { return lobby.CountOf(WISH_CD_WISH_ITEMS) > 0; }, 15000));
    HWND stranger = ::CreateWindowExW(0, L"STATIC", L"x", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    const Bytes args = EncodeArgs({});
    Bytes money = EncodeMoney({{{3, 30, u""}}, {}});
    Bytes wrapped(8 + 32, 0);  // counts whose record bytes wrap 32 bits to 32
    wrapped[0] = 0x72;
    wrapped[1] = 0x1C;
    wrapped[2] = 0xC7;
    wrapped[3] = 0x01;
    Bytes unterminated = EncodeText(u"uid:1");
    unterminated.resize(unterminated.size() - 2);
    struct Case {
        const char* what;
        std::uint32_t code;
        Bytes payload;
        bool handled;
    };
    const Case cases[] = {
        {"hide, 16 bytes", WISH_CD_HIDE, args, true},
        // Codes whose words mean nothing are taken whatever their size.
        {"hide, 15 bytes", WISH_CD_HIDE, Bytes(15, 0), true},
        {"hide, 17 bytes", WISH_CD_HIDE, Bytes(17, 0), true},
        {"show award, no payload", WISH_CD_SHOW_AWARD, Bytes{}, true},
        {"redock, 3 bytes", WISH_CD_REDOCK, Bytes(3, 0), true},
        {"hide all, 15 bytes", WISH_CD_HIDE_ALL, Bytes(15, 0), false},
        {"money", WISH_CD_FUND_MONEY, money, true},
        {"money, one byte short", WISH_CD_FUND_MONEY, Bytes(money.begin(), money.end() - 1), false},
        {"money, seven bytes", WISH_CD_FUND_MONEY, Bytes(7, 0), false},
        {"money, wrapped counts", WISH_CD_FUND_MONEY, wrapped, false},
        {"task finished", WISH_CD_TASK_FINISHED, EncodeTaskFinished({202, 101, 1, 1, 1}), true},
        {"task finished, 19 bytes", WISH_CD_TASK_FINISHED, Bytes(19, 0), false},
        {"login without its zero", WISH_CD_LOGIN, unterminated, false},
        {"login missing keys", WISH_CD_LOGIN, EncodeText(u"uid:1/pwd:00"), false},
        {"the program's own code", WISH_CD_WISH_ITEMS, EncodeItems({}), false},
        {"code 21", 21, args, false},
        {"hide all", WISH_CD_HIDE_ALL, args, true},
        {"move window", WISH_CD_MOVE_WINDOW, args, true},
        {"system command", WISH_CD_LOBBY_SYSCOMMAND, EncodeArgs({{SC_MINIMIZE, 0, 0, 0}}), true},
        {"redock", WISH_CD_REDOCK, args, true},
        {"exchange record of kind 2", WISH_CD_EXCHANGE_RECORD, EncodeArgs({{2, 5, 0, 0}}), true},
    };
    for (const Case& c : cases) EXPECT_EQ(lobby.Send(c.code, c.payload), c.handled) << c.what;
    // Another window of the lobby's process may not speak for the lobby.
    EXPECT_FALSE(lobby.SendFrom(stranger, WISH_CD_HIDE, args));
    EXPECT_FALSE(lobby.SendFrom(stranger, WISH_CD_LOBBY_WINDOW,
                                EncodeArgs({{HandleWord(std::uintptr_t(stranger)), 0, 0, 0}})));
    EXPECT_FALSE(lobby.SendFrom(stranger, WISH_CD_LOBBY_EXIT, args));
    ::DestroyWindow(stranger);
    EXPECT_TRUE(::IsWindow(lobby.WishWindow()));
    EXPECT_NE(install.Log().find("refused record"), std::string::npos);
    // The lobby's exit with a short record still ends the program.
    EXPECT_TRUE(lobby.Send(WISH_CD_LOBBY_EXIT, Bytes(4, 0)));
    EXPECT_NE(lobby.WaitExit(10000), -1);
}

TEST_F(Granter, AwardCentreScrollsItsSevenAwards) {
    Server server;
    Install install(server.WishPort());
    StartDocked(server, install);
    ASSERT_TRUE(lobby.WaitFor([&] { return lobby.CountOf(WISH_CD_WISH_ITEMS) > 0; }, 15000));
    // The wishes reach the lobby before the start-up chain ends; a query
    // while it runs gets the modal "busy" tip instead of the centre.
    ASSERT_TRUE(WaitLog(install, "chain 1, status 1"));
    EXPECT_TRUE(lobby.SendArgs(WISH_CD_QUERY_AWARD)) << install.Log();
    HWND centre = nullptr;
    ASSERT_TRUE(lobby.WaitFor([&] { return (centre = lobby.VisibleWishWindow(527, 515)) != nullptr; }, 10000));
    // The scroll bar window: 3 rows of 202 and 65 over 396 visible.
    HWND scroll = nullptr;
    ASSERT_TRUE(lobby.WaitFor([&] {
        for (HWND c = ::GetWindow(centre, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT))
            if (::GetWindowLongW(c, GWL_STYLE) & WS_VSCROLL) scroll = c;
        return scroll != nullptr;
    }, 10000));
    // Three pages down move the cells up by three steps of (671 - 396) / 10.
    const auto topCell = [&] {
        int top = INT_MAX;
        for (HWND grid = ::GetWindow(centre, GW_CHILD); grid; grid = ::GetWindow(grid, GW_HWNDNEXT))
            for (HWND c = ::GetWindow(grid, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
                RECT r{};
                ::GetWindowRect(c, &r);
                if (r.right - r.left == 96 && r.bottom - r.top == 96) top = std::min<int>(top, r.top);
            }
        return top;
    };
    ASSERT_TRUE(WaitLog(install, "chain 0, status 1"));  // the award list has arrived and been laid out
    const int before = topCell();
    for (int i = 0; i < 3; ++i) ::PostMessageW(scroll, WM_VSCROLL, SB_PAGEDOWN, 0);
    EXPECT_TRUE(lobby.WaitFor([&] { return topCell() == before - 81; }, 5000)) << before << " " << topCell();
    EXPECT_TRUE(server.LogHas("<- CMDGA_Goals_Full_Req"));
    // Its link tells the lobby.
    Click(centre, 6000);
    EXPECT_TRUE(lobby.WaitFor([&] { return lobby.CountOf(WISH_CD_AWARD_CENTER) > 0; }, 5000));
}

// The award grid fills the frame of the award centre; it makes room above
// itself only in choose mode and only once a scroll bar comes with it.
TEST_F(Granter, AwardGridMakesRoomAboveOnlyWhenItScrollsInChooseMode) {
    const RECT full{25, 60, 25 + 459, 60 + 396}, lowered{25, 101, 25 + 459, 60 + 396};
    const struct {
        bool sixGoals;
        RECT choose, browse;
    } cases[] = {
        {true, full, full},
        {false, lowered, full},
    };
    const auto gridOf = [](FakeLobby& player, HWND centre) -> HWND {
        HWND grid = nullptr;
        player.WaitFor([&] {
            for (HWND c = ::GetWindow(centre, GW_CHILD); c && !grid; c = ::GetWindow(c, GW_HWNDNEXT))
                for (HWND cell = ::GetWindow(c, GW_CHILD); cell; cell = ::GetWindow(cell, GW_HWNDNEXT))
                    if (wd::IsSeen(cell) && wd::ClientSize(cell).cx == 96 && wd::ClientSize(cell).cy == 96) grid = c;
            return grid != nullptr;
        }, 10000);
        return grid;
    };
    const auto placed = [](HWND grid, const RECT& want) {
        const RECT r = wd::Place(grid);
        return wd::IsSeen(grid) && ::EqualRect(&r, &want);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sixGoals ? "six goals" : "seven goals");
        Server server("", "", c.sixGoals);
        Install install(server.WishPort());
        FakeLobby player;
        StartDockedBy(player, server, install, u"test");
        if (HasFatalFailure()) return;
        ASSERT_TRUE(player.WaitFor([&] { return install.Log().find("chain 1, status 1") != std::string::npos; }, 15000));

        // The wish dialog's add button: the centre to choose a wish.
        ASSERT_TRUE(player.SendArgs(WISH_CD_SHOW_AWARD));
        HWND wish = nullptr;
        ASSERT_TRUE(player.WaitFor([&] { return (wish = player.VisibleWishWindow(527, 527)) != nullptr; }, 10000));
        Click(wish, 1204);
        HWND choose = nullptr;
        ASSERT_TRUE(player.WaitFor([&] { return (choose = player.VisibleWishWindow(527, 515)) != nullptr; }, 10000));
        HWND grid = gridOf(player, choose);
        ASSERT_NE(grid, nullptr) << install.Log();
        EXPECT_TRUE(player.WaitFor([&] { return placed(grid, c.choose); }, 5000))
            << "choose: " << wd::Place(grid).top << " " << wd::Place(grid).bottom;
        Click(choose, 6002);
        ASSERT_TRUE(player.WaitFor([&] { return !::IsWindowVisible(choose); }, 5000));

        // The lobby's award-centre button: the centre to browse.
        ASSERT_TRUE(player.SendArgs(WISH_CD_QUERY_AWARD));
        HWND browse = nullptr;
        ASSERT_TRUE(player.WaitFor([&] { return (browse = player.VisibleWishWindow(527, 515)) != nullptr; }, 10000));
        grid = gridOf(player, browse);
        ASSERT_NE(grid, nullptr) << install.Log();
        EXPECT_TRUE(player.WaitFor([&] { return placed(grid, c.browse); }, 5000))
            << "browse: " << wd::Place(grid).top << " " << wd::Place(grid).bottom;
        ::PostMessageW(player.WishWindow(), WM_CLOSE, 0, 0);
        EXPECT_NE(player.WaitExit(10000), -1);
    }
}

TEST_F(Granter, ExchangeWithCouponsAndWithFragments) {
    Server server;
    Install install(server.WishPort());
    StartDocked(server, install);
    ASSERT_TRUE(lobby.WaitFor([&] { return lobby.CountOf(WISH_CD_WISH_ITEMS) > 0; }, 15000));
    lobby.RequestWallet();
    ASSERT_TRUE(lobby.WaitFor([&] { return lobby.CountOf(WISH_CD_WISH_PROGRESS) > 0; }, 10000));
    ASSERT_TRUE(lobby.SendArgs(WISH_CD_SHOW_AWARD));
    HWND wish = nullptr;
    ASSERT_TRUE(lobby.WaitFor([&] { return (wish = lobby.VisibleWishWindow(527, 527)) != nullptr; }, 5000));
    Click(wish, 1104);  // slot 1: 小熊玩偶, 30 coupons
    HWND buy = nullptr;
    ASSERT_TRUE(lobby.WaitFor([&] { return (buy = lobby.VisibleWishWindow(431, 230)) != nullptr; }, 5000));
    EXPECT_EQ(TextOf(::GetDlgItem(buy, 1215)), L"30晶券");
    EXPECT_EQ(TextOf(::GetDlgItem(buy, 1216)), L"10碎片");
    ::PostMessageW(buy, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(lobby.WaitFor([&] { return server.LogHas("exchange of goal 101 with coupons: done"); }, 15000))
        << server.Log();
    HWND tip = nullptr;
    ASSERT_TRUE(lobby.WaitFor([&] { return (tip = lobby.VisibleWishWindow(397, 201)) != nullptr; }, 10000));
    EXPECT_EQ(TextOf(::GetDlgItem(tip, 1123)), L"恭喜, 晶券合成小熊玩偶成功。");
    ::PostMessageW(tip, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(lobby.WaitFor([&] { return lobby.VisibleWishWindow(397, 201) == nullptr; }, 5000));

    // Slot 2 (马克杯, 5 of 5 fragments) paid with fragments.
    Click(wish, 1142);
    ASSERT_TRUE(lobby.WaitFor([&] { return (buy = lobby.VisibleWishWindow(431, 230)) != nullptr; }, 5000));
    ::SendMessageW(::GetDlgItem(buy, 1216), BM_CLICK, 0, 0);
    ::PostMessageW(buy, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(lobby.WaitFor([&] { return server.LogHas("exchange of goal 103 with fragments: done"); }, 15000))
        << server.Log();
    ASSERT_TRUE(lobby.WaitFor([&] { return (tip = lobby.VisibleWishWindow(397, 201)) != nullptr; }, 10000));
    EXPECT_EQ(TextOf(::GetDlgItem(tip, 1123)), L"恭喜, 碎片合成马克杯成功。");
    ::PostMessageW(tip, WM_COMMAND, IDOK, 0);
}

TEST_F(Granter, AGuestWhoWantsToExchangeIsOfferedTheRegistration) {
    Server server;
    Install install(server.WishPort());
    ASSERT_TRUE(lobby.LobbyLogin(server.LobbyPort(), u"test", u"test123"));
    ASSERT_TRUE(lobby.Launch(install.Exe(), WISH_LAUNCH_MARKER));
    ASSERT_TRUE(lobby.Dock());
    ASSERT_TRUE(lobby.SendHandshake(0, 1));
    ASSERT_TRUE(lobby.WaitFor([&] { return lobby.CountOf(WISH_CD_WISH_ITEMS) > 0; }, 15000));
    ASSERT_TRUE(lobby.SendArgs(WISH_CD_SHOW_AWARD));
    HWND wish = nullptr;
    ASSERT_TRUE(lobby.WaitFor([&] { return (wish = lobby.VisibleWishWindow(527, 527)) != nullptr; }, 5000));
    Click(wish, 1104);
    HWND tip = nullptr;
    ASSERT_TRUE(lobby.WaitFor([&] { return (tip = lobby.VisibleWishWindow(397, 201)) != nullptr; }, 5000));
    EXPECT_EQ(TextOf(::GetDlgItem(tip, 1124)), L"您还不是正式用户，部分功能受限!");
    EXPECT_EQ(TextOf(::GetDlgItem(tip, IDOK)), L"立即注册");
    ::PostMessageW(tip, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(lobby.WaitFor([&] { return lobby.CountOf(WISH_CD_GUEST_LOGOUT) == 1; }, 5000));
    EXPECT_TRUE(lobby.WaitFor([&] { return !::IsWindowVisible(wish); }, 5000));
}

// The award pictures of a grid in reading order (rows top to bottom, each
// left to right), once the grid shows them.
std::vector<HWND> AwardCells(HWND centre) {
    std::vector<HWND> cells;
    for (HWND grid = ::GetWindow(centre, GW_CHILD); grid; grid = ::GetWindow(grid, GW_HWNDNEXT))
        for (HWND c = ::GetWindow(grid, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
            RECT r{};
            ::GetWindowRect(c, &r);
            if (r.right - r.left == 96 && r.bottom - r.top == 96 && ::IsWindowVisible(c)) cells.push_back(c);
        }
    std::sort(cells.begin(), cells.end(), [](HWND a, HWND b) {
        RECT ra{}, rb{};
        ::GetWindowRect(a, &ra);
        ::GetWindowRect(b, &rb);
        return ra.top != rb.top ? ra.top < rb.top : ra.left < rb.left;
    });
    return cells;
}

// Each refusal of the wish dialog and the award centre shows its tip, in
// the words the player reads there.
TEST_F(Granter, RefusalsShowTheirTips) {
    using Act = std::function<void(FakeLobby& lobby, HWND wish, Install& install)>;
    struct Case {
        const char* what;
        std::string third;  // the account's wallet lines and its [wishuser third]
        Act act;
        const wchar_t* tip;
    };
    const auto logHas = [](FakeLobby& lobby, Install& install, const std::string& text) {
        return lobby.WaitFor([&] { return install.Log().find(text) != std::string::npos; }, 15000);
    };
    // Pays for 小熊玩偶 (30 coupons or 10 fragments) the chosen way.
    const auto exchange = [](bool fragments) -> Act {
        return [fragments](FakeLobby& lobby, HWND wish, Install&) {
            lobby.RequestWallet();
            ASSERT_TRUE(lobby.WaitFor([&] { return lobby.CountOf(WISH_CD_WISH_PROGRESS) > 0; }, 10000));
            Click(wish, 1104);
            HWND buy = nullptr;
            ASSERT_TRUE(lobby.WaitFor([&] { return (buy = lobby.VisibleWishWindow(431, 230)) != nullptr; }, 5000));
            if (fragments) ::SendMessageW(::GetDlgItem(buy, 1216), BM_CLICK, 0, 0);
            ::PostMessageW(buy, WM_COMMAND, IDOK, 0);
        };
    };
    const auto refresh = [](FakeLobby&, HWND wish, Install&) { Click(wish, 1185); };
    const Case cases[] = {
        {"coupons short", "wallet = 3:29\nwallet2 = 101:10\n[wishuser third]\nfollow = 101\n", exchange(false),
         L"晶券数量不足, 不能合成"},
        {"fragments short", "wallet = 3:30\nwallet2 = 101:9\n[wishuser third]\nfollow = 101\n", exchange(true),
         L"碎片数量不足, 不能合成"},
        {"task accepted for another wish",
         "[wishtask 208]\nname = 分享一次比赛\ngoal = 104, 105\n[wishuser third]\nfollow = 104, 105\n",
         [&](FakeLobby& lobby, HWND wish, Install& install) {
             // Rows: 204 and 208 of 幸运星, 205 and 208 of 充值卡; 208 accepted for 幸运星 first.
             HWND rows = ::GetDlgItem(wish, 1190);
             ASSERT_EQ(::SendMessageW(rows, LB_GETCOUNT, 0, 0), 4);
             ::PostMessageW(wish, 0x1795, 1, 0);
             ASSERT_TRUE(logHas(lobby, install, "chain 0, status 1"));
             ASSERT_TRUE(lobby.WaitFor([&] { return ::SendMessageW(rows, LB_GETITEMDATA, 1, 0) == 2; }, 5000));
             ::PostMessageW(wish, 0x1795, 3, 0);
         },
         L"已经在其他物品中接受相同任务，不能重复接受"},
        {"no refresh left today", "[wishuser third]\nfollow = 101\nrefreshes = 4\n", refresh,
         L"今日刷新次数已用完，请明天再试"},
        {"refresh without a wish", "", refresh, L"请先点击上方十字区域，添加心愿"},
        {"an award another wish follows", "[wishuser third]\nfollow = 101, 103\n",
         [&](FakeLobby& lobby, HWND wish, Install& install) {
             // The first wish's picture: the centre opens to replace 小熊玩偶.
             ::PostMessageW(wish, 0x1795, reinterpret_cast<WPARAM>(::GetDlgItem(wish, 1209)), 0);
             HWND centre = nullptr;
             ASSERT_TRUE(lobby.WaitFor([&] { return (centre = lobby.VisibleWishWindow(527, 515)) != nullptr; }, 10000));
             ASSERT_TRUE(logHas(lobby, install, "chain 0, status 1"));
             // Awards by id, largest first: 马克杯 (103) is the fifth.
             std::vector<HWND> cells;
             ASSERT_TRUE(lobby.WaitFor([&] { return (cells = AwardCells(centre)).size() == 7; }, 5000));
             ::PostMessageW(centre, 0x1795, reinterpret_cast<WPARAM>(cells[4]), 0);
         },
         L"已添加了相同的心愿物品，不能重复添加"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeLobby player;
        Server server("", c.third);
        Install install(server.WishPort());
        ASSERT_TRUE(player.LobbyLogin(server.LobbyPort(), u"third", u"test123"));
        ASSERT_TRUE(player.Launch(install.Exe(), WISH_LAUNCH_MARKER));
        ASSERT_TRUE(player.Dock());
        ASSERT_TRUE(player.SendHandshake());
        ASSERT_TRUE(logHas(player, install, "chain 1, status 1")) << install.Log();
        ASSERT_TRUE(player.SendArgs(WISH_CD_SHOW_AWARD));
        HWND wish = nullptr;
        ASSERT_TRUE(player.WaitFor([&] { return (wish = player.VisibleWishWindow(527, 527)) != nullptr; }, 5000));
        c.act(player, wish, install);
        HWND tip = nullptr;
        ASSERT_TRUE(player.WaitFor([&] { return (tip = player.VisibleWishWindow(397, 201)) != nullptr; }, 10000))
            << install.Log();
        HWND line = ::GetDlgItem(tip, 1124);
        EXPECT_TRUE(player.WaitFor([&] { return wd::ShowsText(line, c.tip); }, 5000))
            << "seen: " << wd::IsSeen(line) << ", text: " << wd::Text(line);
        ::PostMessageW(tip, WM_COMMAND, IDOK, 0);
        EXPECT_TRUE(player.WaitFor([&] { return player.VisibleWishWindow(397, 201) == nullptr; }, 5000));
    }
}

TEST_F(Granter, LobbyExitEndsItWithoutGoodbyeAndCloseSaysGoodbye) {
    Server server;
    {
        Install install(server.WishPort());
        StartDocked(server, install);
        EXPECT_TRUE(lobby.SendArgs(WISH_CD_LOBBY_EXIT));
        EXPECT_NE(lobby.WaitExit(10000), -1);
        EXPECT_EQ(lobby.CountOf(WISH_CD_WISH_EXIT), 0u);
    }
    FakeLobby second;
    Install install(server.WishPort());
    ASSERT_TRUE(second.LobbyLogin(server.LobbyPort(), u"second", u"test123"));
    ASSERT_TRUE(second.Launch(install.Exe(), WISH_LAUNCH_MARKER));
    ASSERT_TRUE(second.Dock());
    ASSERT_TRUE(second.SendHandshake());
    ::PostMessageW(second.WishWindow(), WM_CLOSE, 0, 0);
    // A lobby busy for a moment when the goodbye comes still gets it.
    ::Sleep(2000);
    EXPECT_NE(second.WaitExit(10000), -1);
    EXPECT_EQ(second.CountOf(WISH_CD_WISH_EXIT), 1u);
}

// The lobby's exit while an award picture is still coming: the record is
// answered at once, the program then ends (its download cancelled and
// waited for) and no picture lands in its cache.
TEST_F(Granter, LobbyExitWhileAPictureIsComingEndsIt) {
    std::atomic<bool> asked{false};
    HANDLE answer = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    testkit::LoopbackHttpServer pictures([&](const std::string&) {
        asked = true;
        ::WaitForSingleObject(answer, 20000);
        return testkit::HttpReply::Ok("BM");
    });
    std::string url;  // a plain ASCII address
    for (wchar_t c : pictures.Url(std::string_view("/kite.png"))) url.push_back(static_cast<char>(c));
    Server server("", "[goal 108]\nname = 风筝\nbig = " + url + "\n");
    Install install(server.WishPort());
    ASSERT_TRUE(lobby.LobbyLogin(server.LobbyPort(), u"third", u"test123"));
    ASSERT_TRUE(lobby.Launch(install.Exe(), WISH_LAUNCH_MARKER));
    ASSERT_TRUE(lobby.Dock());
    ASSERT_TRUE(lobby.SendHandshake());
    ASSERT_TRUE(WaitLog(install, "chain 1, status 1"));
    ASSERT_TRUE(lobby.SendArgs(WISH_CD_QUERY_AWARD));
    ASSERT_TRUE(lobby.WaitFor([&] { return asked.load(); }, 15000)) << "the award centre never asked for the picture";
    EXPECT_TRUE(lobby.SendArgs(WISH_CD_LOBBY_EXIT)) << "the exit record was not answered while the picture came";
    ::SetEvent(answer);
    EXPECT_NE(lobby.WaitExit(15000), -1) << "the program did not end";
    EXPECT_FALSE(fs::exists(install.Folder() / "wishAward" / "kite.png"));
    ::CloseHandle(answer);
}

TEST_F(Granter, WatchdogClosesItWhenTheLobbyIsGone) {
    Install install(1);
    ASSERT_TRUE(lobby.Launch(install.Exe(), WISH_LAUNCH_MARKER));
    // Never told of a lobby window: gone at the first check.
    EXPECT_NE(lobby.WaitExit(15000), -1);
    EXPECT_NE(install.Log().find("exit state 3"), std::string::npos) << install.Log();
}

TEST_F(Granter, WatchdogClosesItWhenTheDockingLobbyGoes) {
    Server server;
    Install install(server.WishPort());
    StartDocked(server, install);
    ASSERT_TRUE(lobby.WaitFor([&] { return lobby.CountOf(WISH_CD_WISH_ITEMS) > 0; }, 15000));
    lobby.Vanish();
    EXPECT_NE(lobby.WaitExit(15000), -1);
}

TEST_F(Granter, WishAcceptAndGiveUpFromTheDialogs) {
    Server server;
    Install install(server.WishPort());
    StartDocked(server, install);
    ASSERT_TRUE(lobby.WaitFor([&] { return lobby.CountOf(WISH_CD_WISH_ITEMS) > 0; }, 15000));
    ASSERT_TRUE(lobby.SendArgs(WISH_CD_SHOW_AWARD));
    HWND wish = nullptr;
    ASSERT_TRUE(lobby.WaitFor([&] { return (wish = lobby.VisibleWishWindow(527, 527)) != nullptr; }, 5000));

    // Row 0 (参加3场牛牛定时赛, available): accepted.
    ::PostMessageW(wish, 0x1795, 0, 0);
    ASSERT_TRUE(lobby.WaitFor([&] { return server.LogHas("<- CMDTK_TaskActionReq"); }, 15000));
    ASSERT_TRUE(WaitLog(install, "chain 0, status 1"));

    // Row 1 (accepted): giving it up asks first.
    ::PostMessageW(wish, 0x1796, 1, 0);
    HWND question = nullptr;
    ASSERT_TRUE(lobby.WaitFor([&] { return (question = lobby.VisibleWishWindow(397, 201)) != nullptr; }, 5000));
    EXPECT_EQ(TextOf(::GetDlgItem(question, 1124)), L"放弃任务将清除已完成的进度, 是否放弃");
    ::PostMessageW(question, WM_COMMAND, IDOK, 0);
    const auto userDone = [&](std::size_t n) {
        return lobby.WaitFor([&] { return CountIn(install.Log(), "chain 0, status 1") == n; }, 15000);
    };
    ASSERT_TRUE(userDone(2));
    EXPECT_EQ(CountIn(server.Log(), "<- CMDTK_TaskActionReq"), 2u);

    // The third slot's plus button opens the award centre to choose a wish.
    Click(wish, 1204);
    HWND centre = nullptr;
    ASSERT_TRUE(lobby.WaitFor([&] { return (centre = lobby.VisibleWishWindow(527, 515)) != nullptr; }, 10000));
    ASSERT_TRUE(userDone(3));  // the award list
    ASSERT_TRUE(lobby.WaitFor([&] {
        // The top-left cell (goal 107, the largest id) once the grid has been laid out.
        HWND first = nullptr;
        RECT best{INT_MAX, INT_MAX, 0, 0};
        for (HWND grid = ::GetWindow(centre, GW_CHILD); grid; grid = ::GetWindow(grid, GW_HWNDNEXT))
            for (HWND c = ::GetWindow(grid, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
                RECT r{};
                ::GetWindowRect(c, &r);
                if (r.right - r.left != 96 || !::IsWindowVisible(c)) continue;
                if (r.top < best.top || (r.top == best.top && r.left < best.left)) {
                    best = r;
                    first = c;
                }
            }
        if (first) ::PostMessageW(centre, 0x1795, reinterpret_cast<WPARAM>(first), 0);
        return first != nullptr;
    }, 10000));
    Click(centre, 6001);
    ASSERT_TRUE(lobby.WaitFor([&] { return server.LogHas("<- CMDGA_interest_act_Req"); }, 15000)) << install.Log();
    ASSERT_TRUE(lobby.WaitFor([&] {
        const auto& r = lobby.Received();
        for (auto it = r.rbegin(); it != r.rend(); ++it)
            if (it->code == WISH_CD_WISH_ITEMS) return DecodeItems(it->payload)->size() == 3;
        return false;
    }, 15000));
}

TEST_F(Granter, FailuresEndTheStartUpChainWithTheirStatus) {
    struct Case {
        const char* what;
        std::string faults;
        bool closedPort;
        const char* status;
    };
    const Case cases[] = {
        {"server silent", "silent = 4097", false, "status 3"},
        {"wrong field type", "wrong_type = 4:3", false, "status 7"},
        {"port closed", "", true, "status 6"},
    };
    for (const Case& c : cases) {
        Server server(c.faults);
        const int port = c.closedPort ? 1 : server.WishPort();
        Install install(port);
        FakeLobby one;
        ASSERT_TRUE(one.LobbyLogin(server.LobbyPort(), u"test", u"test123"));
        ASSERT_TRUE(one.Launch(install.Exe(), WISH_LAUNCH_MARKER));
        ASSERT_TRUE(one.Dock());
        ASSERT_TRUE(one.SendHandshake());
        EXPECT_TRUE(one.WaitFor([&] { return install.Log().find(std::string("chain 1, ") + c.status) != std::string::npos; },
                                20000))
            << c.what << "\n" << install.Log();
        if (c.closedPort) {
            EXPECT_NE(install.Log().find("not reachable"), std::string::npos);
        }
        EXPECT_EQ(one.CountOf(WISH_CD_WISH_ITEMS), 0u) << c.what;
    }
}

TEST_F(Granter, LoginWithATokenTheLobbyNeverIssuedIsRefused) {
    Server server;
    Install install(server.WishPort());
    ASSERT_TRUE(lobby.LobbyLogin(server.LobbyPort(), u"test", u"test123"));
    ASSERT_TRUE(lobby.Launch(install.Exe(), WISH_LAUNCH_MARKER));
    ASSERT_TRUE(lobby.Dock());
    ASSERT_TRUE(lobby.SendArgs(WISH_CD_LOBBY_WINDOW, HandleWord(std::uintptr_t(lobby.Window()))));
    WishLogin forged;
    forged.userId = 10001;
    forged.password = u"";
    forged.token = 424242;
    forged.account = u"test";
    ASSERT_TRUE(lobby.Send(WISH_CD_LOGIN, EncodeText(FormatLoginText(forged))));
    EXPECT_TRUE(lobby.WaitFor([&] { return server.LogHas("login refused"); }, 15000)) << server.Log();
    EXPECT_TRUE(WaitLog(install, "chain 1, status 2"));
}

// A player who follows nothing: the start-up chain hands over to the three
// automatic first wishes and their task refresh; only then is the setting written.
TEST_F(Granter, StartUpHandsOverToTheAutomaticFirstWishes) {
    Server server;
    Install install(server.WishPort(), kFirstWishes);
    ForgetWishDefaultAward(10002);
    ASSERT_TRUE(lobby.LobbyLogin(server.LobbyPort(), u"second", u"test123"));
    ASSERT_TRUE(lobby.Launch(install.Exe(), WISH_LAUNCH_MARKER));
    ASSERT_TRUE(lobby.Dock());
    ASSERT_TRUE(lobby.SendHandshake());
    ASSERT_TRUE(WaitLog(install, "chain 1, status 1"));
    ASSERT_TRUE(WaitLog(install, "chain 2, status 1")) << install.Log() << server.Log();
    ASSERT_TRUE(WaitLog(install, "chain 3, status 1")) << install.Log() << server.Log();
    ASSERT_TRUE(lobby.WaitFor([&] { return LastWishes(lobby) == std::vector<std::uint32_t>{104, 105, 106}; }, 10000));
    EXPECT_TRUE(lobby.WaitFor([&] { return WishDefaultAwardSet(10002); }, 5000));
    const std::string log = server.Log();
    EXPECT_EQ(CountIn(log, "<- CMDGA_interest_act_Req"), 3u);
    EXPECT_LT(log.rfind("<- CMDGA_interest_act_Req"), log.find("<- CMDTK_TaskActionReq"));
    // The floating icon shows; the panels stay hidden.
    EXPECT_TRUE(lobby.WaitFor([&] { return lobby.VisibleWishWindow(111, 111) != nullptr; }, 5000));
    EXPECT_EQ(lobby.VisibleWishWindow(527, 527), nullptr);
    EXPECT_EQ(lobby.VisibleWishWindow(272, 391), nullptr);
}

// A new login while a chain of the account before runs: that chain ends at
// once, nothing of it reaches the new account's data, the new account's
// start-up chain runs, and the setting of the account before is not written.
// A request of the player's while another one runs is refused with the
// busy tip: the lobby's award centre while the start-up chain waits for an
// answer, and the wish dialog's add button while the award query does.
TEST_F(Granter, ARequestWhileAnotherRunsShowsTheBusyTip) {
    struct Case {
        const char* what;
        std::string third;  // its unanswered request holds the transaction
        bool holdAwardQuery;
        const char* held;
    };
    const Case cases[] = {
        {"award centre during the start-up chain", "[wishuser third]\nfollow = 104\nsilent = 11\n", false,
         "no answer to id 11"},
        {"add button during the award query", "[wishuser third]\nsilent = 1\n", true,
         "no answer to id 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Server server("", c.third);
        Install install(server.WishPort());
        FakeLobby player;
        StartDockedBy(player, server, install, u"third");
        if (HasFatalFailure()) return;
        HWND wish = nullptr;
        if (c.holdAwardQuery) {
            ASSERT_TRUE(player.WaitFor([&] { return install.Log().find("chain 1, status 1") != std::string::npos; }, 15000));
            ASSERT_TRUE(player.SendArgs(WISH_CD_SHOW_AWARD));
            ASSERT_TRUE(player.WaitFor([&] { return (wish = player.VisibleWishWindow(527, 527)) != nullptr; }, 10000));
            ASSERT_TRUE(player.SendArgs(WISH_CD_QUERY_AWARD));
        }
        ASSERT_TRUE(player.WaitFor([&] { return server.LogHas(c.held); }, 15000)) << server.Log();
        // The tip is modal inside the record's handler: the lobby's send
        // gives up after its time-out while the tip stays.
        if (c.holdAwardQuery)
            Click(wish, 1204);
        else
            player.SendArgs(WISH_CD_QUERY_AWARD);
        HWND tip = nullptr;
        ASSERT_TRUE(player.WaitFor([&] { return (tip = player.VisibleWishWindow(397, 201)) != nullptr; }, 10000))
            << install.Log();
        HWND line = ::GetDlgItem(tip, 1124);
        EXPECT_TRUE(player.WaitFor([&] { return wd::ShowsText(line, L"系统繁忙，请稍后再试"); }, 5000))
            << "seen: " << wd::IsSeen(line) << ", text: " << wd::Text(line);
        ::PostMessageW(tip, WM_COMMAND, IDOK, 0);
        EXPECT_TRUE(player.WaitFor([&] { return player.VisibleWishWindow(397, 201) == nullptr; }, 5000));
        ::PostMessageW(player.WishWindow(), WM_CLOSE, 0, 0);
        EXPECT_NE(player.WaitExit(10000), -1);
    }
}

TEST_F(Granter, ANewLoginEndsTheRunningChainOfTheAccountBefore) {
    struct Case {
        const char* what;
        std::string third;     // the account before: its unanswered request holds the chain
        std::string awards;
        bool queryAward;       // the held chain is the player's award query
        const char* held;
        std::size_t initChainsDone;  // start-up chains ended well, both accounts'
    };
    const Case cases[] = {
        {"start-up chain", "[wishuser third]\nfollow = 104\nsilent = 11\n", "award1=0\n", false, "no answer to id 11", 1},
        {"automatic first wishes", "[wishuser third]\nsilent = 9\n", kFirstWishes, false, "no answer to id 9", 2},
        {"automatic task refresh", "[wishuser third]\nsilent = 4101\n", kFirstWishes, false, "no answer to id 4101", 2},
        {"award query", "[wishuser third]\nsilent = 1\n", "award1=0\n", true, "no answer to id 1", 2},
    };
    for (const Case& c : cases) {
        Server server("", c.third);
        Install install(server.WishPort(), c.awards);
        ForgetWishDefaultAward(10003);
        FakeLobby one;
        ASSERT_TRUE(one.LobbyLogin(server.LobbyPort(), u"third", u"test123"));
        ASSERT_TRUE(one.Launch(install.Exe(), WISH_LAUNCH_MARKER));
        ASSERT_TRUE(one.Dock());
        ASSERT_TRUE(one.SendHandshake());
        if (c.queryAward) {
            ASSERT_TRUE(one.WaitFor([&] { return install.Log().find("chain 1, status 1") != std::string::npos; }, 15000));
            ASSERT_TRUE(one.SendArgs(WISH_CD_QUERY_AWARD));
        }
        ASSERT_TRUE(one.WaitFor([&] { return server.LogHas(c.held); }, 15000)) << c.what << "\n" << server.Log();
        const std::size_t before = one.CountOf(WISH_CD_WISH_ITEMS);

        ASSERT_TRUE(one.LobbyLogin(server.LobbyPort(), u"test", u"test123"));
        ASSERT_TRUE(one.SendHandshake());
        EXPECT_TRUE(one.WaitFor([&] { return one.CountOf(WISH_CD_WISH_ITEMS) > before; }, 15000))
            << c.what << "\n" << install.Log();
        EXPECT_EQ(LastWishes(one), (std::vector<std::uint32_t>{101, 103})) << c.what;
        EXPECT_TRUE(one.WaitFor([&] { return CountIn(install.Log(), "chain 1, status 1") == c.initChainsDone; }, 10000))
            << c.what << "\n" << install.Log();
        EXPECT_NE(install.Log().find("ended by a new login"), std::string::npos) << c.what;
        EXPECT_FALSE(WishDefaultAwardSet(10003)) << c.what;
        EXPECT_EQ(LastWishes(one), (std::vector<std::uint32_t>{101, 103})) << c.what;
        ::PostMessageW(one.WishWindow(), WM_CLOSE, 0, 0);
        EXPECT_NE(one.WaitExit(10000), -1);
    }
}

// A close from outside, as a lobby would send it, where Wine treats the
// program's top-level windows as managed and no window manager answers: a
// window that took the activation is then held for 2 s when it goes.
// Nothing the program shows may take it, so the close ends at once.
TEST_F(Granter, ACloseIsNotHeldWhereWineWaitsForAWindowManager) {
    const wchar_t kKey[] = L"Software\\Wine\\AppDefaults\\GranterManaged.exe\\X11 Driver";
    ASSERT_EQ(::RegSetKeyValueW(HKEY_CURRENT_USER, kKey, L"Managed", REG_SZ, L"Y", 4), ERROR_SUCCESS);
    struct Forget {
        const wchar_t* key;
        ~Forget() { ::RegDeleteTreeW(HKEY_CURRENT_USER, key); }
    } forget{kKey};
    Server server;
    Install install(server.WishPort());
    const fs::path managed = fs::path(install.Exe()).parent_path() / "GranterManaged.exe";
    fs::copy_file(install.Exe(), managed);
    ASSERT_TRUE(lobby.LobbyLogin(server.LobbyPort(), u"test", u"test123"));
    ASSERT_TRUE(lobby.Launch(managed.wstring(), WISH_LAUNCH_MARKER));
    ASSERT_TRUE(lobby.Dock());
    ASSERT_TRUE(lobby.SendHandshake());
    ASSERT_TRUE(WaitLog(install, "chain 1, status 1"));
    ASSERT_TRUE(lobby.WaitFor([&] { return lobby.VisibleWishWindow(111, 111) != nullptr; }, 5000));
    ::PostMessageW(lobby.WishWindow(), WM_CLOSE, 0, 0);
    EXPECT_NE(lobby.WaitExit(1500), -1);
    EXPECT_EQ(lobby.CountOf(WISH_CD_WISH_EXIT), 1u);
}

}  // namespace
