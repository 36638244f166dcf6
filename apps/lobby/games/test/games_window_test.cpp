// The games pane as real windows under the skin kit, fed with protocol
// objects by a stand-in main window: what the zone list, the match tree and
// the room list show (read through the skin's draw items), and what clicks
// ask of the main window, down to the table frame's command line, recorded
// by a stub game program.
#include "dskin.h"
#include "games_host.h"
#include "htmlctrl.h"
#include "page_site.h"
#include "res/games_resource.h"
#include "wide.h"
#include "testkit/window_test.h"
#include "windriver/windriver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

using namespace protocol;
using testkit::ModuleDir;

// A program folder with the stub game as Tabletop.exe and as ddz\ddz.exe.
std::wstring MakeProgramFolder() {
    // The folder sits next to the test program and is reused across tests. CopyFileW with FALSE
    // overwrites, so each set-up puts back both program copies, including one that an earlier test
    // deleted.
    const std::wstring root = ModuleDir() + L"\\games-test-root";
    ::CreateDirectoryW(root.c_str(), nullptr);
    ::CreateDirectoryW((root + L"\\ddz").c_str(), nullptr);
    const std::wstring stub = ModuleDir() + L"\\stub_game.exe";
    ::CopyFileW(stub.c_str(), (root + L"\\Tabletop.exe").c_str(), FALSE);
    ::CopyFileW(stub.c_str(), (root + L"\\ddz\\ddz.exe").c_str(), FALSE);
    return root;
}

// The game program writes its command line to the program's path plus .cmdline.txt. A missing file
// reads as empty, which the tests poll on.
std::string ReadRecord(const std::wstring& program) {
    std::ifstream in(std::filesystem::path(program + L".cmdline.txt"), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// UTF-8 for gtest traces and for comparing with the record file. The first call measures the text
// with its terminator, so the string is n - 1 long, and is empty when n is 0.
std::string Utf8(const std::wstring& w) {
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n > 0 ? n - 1 : 0), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, out.data(), n, nullptr, nullptr);
    return out;
}

// Shorthand so that test bodies read Drive([&] { ... }).
constexpr auto Drive = &GamesHost::Drive;

class GamesWindowTest : public ::testing::Test {
protected:
    // The skin loads once for the whole suite, before any host window, and is unloaded after the
    // last test.
    static void SetUpTestSuite() { dsLoadSkin((ModuleDir() + L"\\resource\\skin").c_str(), 0); }
    static void TearDownTestSuite() { dsExitSkin(); }

    void SetUp() override {
        // No hover left over from an earlier test's real pointer.
        wd::ParkPointer();
        // Earlier records are deleted, so a test that waits for a program's record sees only its
        // own start.
        root = MakeProgramFolder();
        ::DeleteFileW((root + L"\\Tabletop.exe.cmdline.txt").c_str());
        ::DeleteFileW((root + L"\\ddz\\ddz.exe.cmdline.txt").c_str());
        host.folder = U16(root);
        // Each test gets a new host with the sample lobby, pumped once so queued updates are done
        // before the window handles are read.
        ASSERT_TRUE(host.Create());
        FeedSampleLobby(host);
        GamesHost::Pump();
        tree = host.Pane().MatchTree().m_hWnd;
        rooms = host.Pane().RoomList().m_hWnd;
        zones = host.Pane().ZoneList().m_hWnd;
    }

    // Depth-first search by text, starting at the children of from (the top rows for TVI_ROOT) and
    // going into a row only when it has children. It returns the first match, so the searched
    // names must be unique in the tree.
    HTREEITEM Find(const std::wstring& text, HTREEITEM from = TVI_ROOT) {
        auto& t = host.Pane().MatchTree();
        for (HTREEITEM i = from == TVI_ROOT ? t.GetRootItem() : t.GetChildItem(from); i; i = t.GetNextSiblingItem(i)) {
            if (t.GetItemText(i) == text) return i;
            if (HTREEITEM below = t.GetChildItem(i) ? Find(text, i) : nullptr) return below;
        }
        return nullptr;
    }
    // Draw items are looked up by name and by row: a list index for the lists and the item handle
    // for the tree.
    std::wstring Value(HWND w, INT_PTR row, const wchar_t* name) { return wd::NamedDrawItem(w, name, row).value; }
    bool Visible(HWND w, INT_PTR row, const wchar_t* name) { return wd::NamedDrawItem(w, name, row).visible; }
    // The shown state button of a row and its look.
    std::wstring Button(HTREEITEM item) {
        // The first visible button gives name=value, where the value is the skin item it draws;
        // the hover test expects a .hot suffix while the pointer is over it.
        for (const wchar_t* name : {L"baoming", L"baomingend", L"tuisai", L"zhunbei", L"matching", L"matchend"})
            if (Visible(tree, reinterpret_cast<INT_PTR>(item), name))
                return std::wstring(name) + L"=" + Value(tree, reinterpret_cast<INT_PTR>(item), name);
        return L"";
    }
    // The server's start of the second game's evening match.
    CMD_PlayerHaveMatchStart EveningStart() const {
        CMD_PlayerHaveMatchStart start;
        start.nUserId = host.userId;
        start.nPlanId = 7201;
        start.nMatchId = 5003;
        start.nGameId = 2301;
        start.nOpType = 1;
        return start;
    }
    // A point inside the row's state button, 380 pixels in from the row's left and 15 down.
    POINT ButtonPoint(HTREEITEM item) {
        RECT r{};
        host.Pane().MatchTree().GetItemRect(item, r, false);
        return POINT{r.left + 380, r.top + 15};
    }

    std::wstring root;
    GamesHost host;
    HWND tree = nullptr, rooms = nullptr, zones = nullptr;
};

TEST_F(GamesWindowTest, ZonesTreeAndRoomsShowTheLobby) {
    ASSERT_EQ(host.Pane().ZoneList().GetCount(), 3);
    EXPECT_TRUE(Visible(zones, 0, L"101_nomal"));
    EXPECT_TRUE(Visible(zones, 2, L"103_check"));
    EXPECT_EQ(host.Pane().ZoneList().GetCurSel(), 0);

    auto& t = host.Pane().MatchTree();
    HTREEITEM timed = t.GetRootItem();
    ASSERT_NE(timed, nullptr);
    EXPECT_EQ(t.GetItemText(timed), L"定时赛");
    // The style of the itemtext draw item tells rows apart: Type for a group row, Plan for the
    // match rows checked below.
    EXPECT_EQ(wd::NamedDrawItem(tree, L"itemtext", reinterpret_cast<INT_PTR>(timed)).style, L"Type");
    EXPECT_EQ(t.GetItemText(t.GetNextSiblingItem(timed)), L"满人赛");
    EXPECT_TRUE(t.IsExpanded(timed));

    // The columns expected for each match row; matchnum2 is checked only where an entry gives one.
    struct Row { const wchar_t* name; const wchar_t* num; const wchar_t* num2; const wchar_t* time; const wchar_t* button; };
    // The first game's rows show a count over 60, and the second game's rows show 60 alone.
    const Row rows[] = {
        {L"牛牛定时赛", L"8", L"/60", L"今天 20:00", L"baoming=match.tree.btn.baoming"},
        {L"斗地主晚场", L"60", L"", L"今天 21:30", L"baoming=match.tree.btn.baoming"},
        {L"斗地主早场", L"60", L"", L"今天 07:30", L"matchend=match.tree.btn.matchend"},
        {L"斗地主午场", L"60", L"", L"今天 12:30", L"baomingend=match.tree.btn.baomingend"},
        {L"牛牛满人赛", L"4", L"/60", L"满6人开赛", L"baoming=match.tree.btn.baoming"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(Utf8(r.name));
        HTREEITEM item = Find(r.name);
        ASSERT_NE(item, nullptr);
        const INT_PTR row = reinterpret_cast<INT_PTR>(item);
        EXPECT_EQ(wd::NamedDrawItem(tree, L"itemtext", row).style, L"Plan");
        EXPECT_EQ(Value(tree, row, L"itemtext"), r.name);
        EXPECT_EQ(Value(tree, row, L"matchnum"), r.num);
        if (*r.num2) {
            EXPECT_EQ(Value(tree, row, L"matchnum2"), r.num2);
        }
        EXPECT_EQ(Value(tree, row, L"matchtime"), r.time);
        EXPECT_EQ(Button(item), r.button);
    }
    EXPECT_TRUE(Visible(tree, reinterpret_cast<INT_PTR>(Find(L"牛牛定时赛")), L"new"));
    EXPECT_TRUE(Visible(tree, reinterpret_cast<INT_PTR>(Find(L"斗地主晚场")), L"free"));

    // The plans of the timed match, in order, every second one shaded.
    HTREEITEM plan = t.GetChildItem(Find(L"牛牛定时赛"));
    const wchar_t* planButtons[] = {L"matching=match.tree.btn.matching", L"baoming=match.tree.btn.baoming",
                                    L"zhunbei=match.tree.btn.ready"};
    // Walks the three plan rows and then checks that there is no fourth; only the middle one, i ==
    // 1, has itembg visible.
    for (int i = 0; i < 3; ++i, plan = t.GetNextSiblingItem(plan)) {
        ASSERT_NE(plan, nullptr);
        EXPECT_EQ(Button(plan), planButtons[i]);
        EXPECT_EQ(Visible(tree, reinterpret_cast<INT_PTR>(plan), L"itembg"), i == 1);
    }
    EXPECT_EQ(plan, nullptr);

    ASSERT_EQ(host.Pane().RoomList().GetCount(), 3);
    // The free level-12 room's sign-up item carries a .1119 suffix, and the third room's has none.
    EXPECT_EQ(Value(rooms, 0, L"btnsignup"), L"room.listbox.item.btn_roomsignup.1119");
    EXPECT_EQ(Value(rooms, 0, L"roomicon"), L"room.listbox.item.icon.lv12");
    EXPECT_EQ(Value(rooms, 0, L"roominfo"), L"仅供体验, 不回兑");
    EXPECT_EQ(Value(rooms, 1, L"roominfo"), L"底:5豆, 1000豆进场, 可回兑");
    EXPECT_EQ(Value(rooms, 2, L"btnsignup"), L"room.listbox.item.btn_roomsignup");
    // The room list is sized to its rows: three rows of 80 pixels plus 4.
    EXPECT_EQ(wd::Place(rooms).bottom - wd::Place(rooms).top, 3 * 80 + 4);

    // Rank from wallet entry 4, 1200, against thresholds 0, 1000 and 5000: it falls in the band
    // from 1000, which names 棋手, and the experience line shows the next threshold.
    EXPECT_EQ(wd::SeenText(wd::Control(host.Pane(), IDC_RANK_NAME)), L"棋手");
    EXPECT_EQ(wd::SeenText(wd::Control(host.Pane(), IDC_RANK_EXP)), L"经验: 1200/5000");
}

TEST_F(GamesWindowTest, RemovedMatchAndRepeatedAddRebuildTheTree) {
    CMD_AllMatchInfoRsp remove;
    remove.nFlag = kMatchListRemove;
    remove.nZoneId = 101;
    remove.nMatchId = 5004;
    // A remove needs only the zone and the match id.
    host.Feed(remove);
    GamesHost::Pump();
    // Only the removed match's row goes; its neighbour in the same group stays.
    EXPECT_EQ(Find(L"斗地主早场"), nullptr);
    EXPECT_NE(Find(L"斗地主午场"), nullptr);
    // Every node left belongs to a row of the tree.
    EXPECT_EQ(host.Pane().MatchTree().NodeCount(), 2u + 4u + 3u);

    // The same match added again updates its one row.
    CMD_AllMatchInfoRsp again;
    // Same zone and id as the evening match, but with a new name, count and a plan at 22:30. The
    // row is renamed in place rather than added, so the node count stays at 2 + 4 + 3.
    again.nFlag = kMatchListAdd;
    again.nZoneId = 101;
    again.nMatchId = 5003;
    again.nGameId = 2301;
    again.strName = u"斗地主夜场";
    again.strCategory = u"定时赛";
    again.nMatchKind = 2;
    again.nPlayerCount = 99;
    again.plans = {MatchPlan{7201, 20260310223000, 21, true, 1}};
    host.Feed(again);
    // The empty list object follows the add, as in the sample feed, before the tree is read.
    host.Feed(CMD_AllMatchInfoRsp{});
    GamesHost::Pump();
    EXPECT_EQ(Find(L"斗地主晚场"), nullptr);
    HTREEITEM renamed = Find(L"斗地主夜场");
    ASSERT_NE(renamed, nullptr);
    EXPECT_EQ(Value(tree, reinterpret_cast<INT_PTR>(renamed), L"matchtime"), L"今天 22:30");
    EXPECT_EQ(host.Pane().MatchTree().NodeCount(), 2u + 4u + 3u);
}

TEST_F(GamesWindowTest, HoverLooksComeBackWhenTheMouseLeaves) {
    HTREEITEM running = host.Pane().MatchTree().GetChildItem(Find(L"牛牛定时赛"));
    // Plan rows show only once their match is opened, so the first plan's button can be hovered.
    host.Pane().MatchTree().Expand(Find(L"牛牛定时赛"), TVE_EXPAND);
    GamesHost::Pump();
    const POINT p = ButtonPoint(running);
    ::SendMessageW(tree, WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
    // Sent messages reach the tree's handler directly, so the hot look can be read at once; the
    // leave message brings the plain look back.
    EXPECT_EQ(Button(running), L"matching=match.tree.btn.matching.hot");
    ::SendMessageW(tree, WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(Button(running), L"matching=match.tree.btn.matching");

    RECT row{};
    host.Pane().RoomList().GetItemRect(1, row);
    ::SendMessageW(rooms, WM_MOUSEMOVE, 0, MAKELPARAM(row.left + 100, row.top + 20));
    EXPECT_EQ(Value(rooms, 1, L"btnsignup"), L"room.listbox.item.btn_roomsignup.hot.1119");
    ::SendMessageW(rooms, WM_MOUSEMOVE, 0, MAKELPARAM(row.left + 150, row.top + 20));
    EXPECT_EQ(Value(rooms, 1, L"btnsignup"), L"room.listbox.item.btn_roomsignup.1119");
    EXPECT_EQ(Value(rooms, 1, L"btndetail"), L"room.listbox.item.btn_roomdetail.hot");
}

TEST_F(GamesWindowTest, SignUpThroughTheDialogThenWithdraw) {
    HTREEITEM evening = Find(L"斗地主晚场");
    ASSERT_NE(evening, nullptr);
    // Computed on the window's thread before Drive, because the driver thread only clicks at it.
    const POINT p = ButtonPoint(evening);
    // The driver thread clicks for real and waits for the modal sign-up dialog while this thread
    // handles messages. The title and fee come from the sample match.
    Drive([&] {
        wd::ClickAt(tree, p);
        HWND dialog = wd::WaitForWindow(::GetCurrentProcessId(), {L"快捷报名", L"#32770"});
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(wd::SeenText(wd::Control(dialog, IDC_SIGNUP_TITLE)), L"斗地主晚场");
        EXPECT_EQ(wd::SeenText(wd::Control(dialog, IDC_SIGNUP_FEE_TEXT1)), L"100晶豆");
        wd::Click(wd::Control(dialog, IDOK));
        // OK sends the request from inside the dialog; the wait ends once the host has recorded
        // it.
        EXPECT_TRUE(wd::WaitUntil([&] { return host.SignUps().size() == 1; }));
    });
    ASSERT_EQ(host.SignUps().size(), 1u);
    const CMD_SignUpReq req = host.SignUps()[0];
    EXPECT_EQ(req.nWho, host.userId);
    EXPECT_EQ(req.nPlanId, 7201);
    EXPECT_EQ(req.nMatchId, 5003);
    EXPECT_EQ(req.nRoom, 0);
    EXPECT_EQ(req.nOper, 0);
    EXPECT_EQ(req.nFeeType, 2);
    EXPECT_EQ(req.nFeeCount, 100);

    // A reply with oper and result left as constructed counts as a successful sign-up: one tip,
    // and the row's button turns to withdraw.
    CMD_SignUpRsp ok;
    ok.nWho = host.userId;
    ok.nPlanId = 7201;
    ok.nMatchId = 5003;
    host.Feed(ok);
    GamesHost::Pump();
    ASSERT_EQ(host.Tips().size(), 1u);
    EXPECT_EQ(host.Tips()[0], L"恭喜您报名成功!请在赛前5分钟开启游戏，预祝您取得佳绩.");
    // Looked up again by text rather than reusing the earlier handle.
    evening = Find(L"斗地主晚场");
    EXPECT_EQ(Button(evening), L"tuisai=match.tree.btn.tuisai");

    // A second click on the same button now withdraws straight away, with no dialog, and sends
    // oper 1.
    Drive([&] {
        wd::ClickAt(tree, ButtonPoint(evening));
        EXPECT_TRUE(wd::WaitUntil([&] { return host.SignUps().size() == 2; }));
    });
    ASSERT_EQ(host.SignUps().size(), 2u);
    EXPECT_EQ(host.SignUps()[1].nOper, 1);
    EXPECT_EQ(host.SignUps()[1].nPlanId, 7201);
}

TEST_F(GamesWindowTest, ServerStartOfTheSecondGameStartsItsProgram) {
    // The chosen fee is set on the match record directly and comes back in the command line as
    // feetype and feecnt.
    CMD_PlayerHaveMatchStart start = EveningStart();
    start.nServerIp = 0x0100007f;
    start.nServerPort = 9101;
    host.Logic().Model().FindMatch64(101, 5003)->chosenFeeCurrency = 2;
    host.Logic().Model().FindMatch64(101, 5003)->chosenFeeAmount = 100;
    host.Feed(start);
    const std::wstring program = root + L"\\ddz\\ddz.exe";
    // Polls until the program has written its record. The expected line shows how uid, pwd, the
    // server address as a decimal number, port, plan id and fee are joined.
    ASSERT_TRUE(wd::WaitUntil([&] { return !ReadRecord(program).empty(); }));
    EXPECT_EQ(ReadRecord(program), "\"" + Utf8(program) +
                                       "\" /uid:10001/pwd:5e8c0d2a9f41b7e3/ip:16777343/port:9101/nettype:0"
                                       "/matchid:7201/feetype:2/feecnt:100");
    const auto sent = host.SentIds();
    // The logic answers the server's start with a client start reply.
    EXPECT_NE(std::find(sent.begin(), sent.end(), CMD_ClientMatchStartRsp::kId), sent.end());

    // An account change ends the programs started for it.
    ASSERT_EQ(host.Logic().Processes().size(), 1u);
    // Opened before terminating, so the wait below sees this very process end.
    HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, host.Logic().Processes()[0].processId);
    ASSERT_NE(process, nullptr);
    host.Logic().TerminateGameProcesses();
    EXPECT_EQ(::WaitForSingleObject(process, 10000), WAIT_OBJECT_0);
    ::CloseHandle(process);
}

TEST_F(GamesWindowTest, RoomTablesJoinByTheClickedButton) {
    RECT row{};
    host.Pane().RoomList().GetItemRect(1, row);
    // Clicks the second room row's button; the display it makes stays hidden until the table list
    // comes.
    Drive([&] { wd::ClickAt(rooms, POINT{row.left + 110, row.top + 25}); });
    CMatchShowDlg* show = host.Pane().ShowDialog();
    ASSERT_NE(show, nullptr);
    EXPECT_FALSE(show->IsVisible());  // until the table list arrives

    CMD_MatchListRsp list;
    list.nSeats = 6;
    list.nValue2 = 6;
    // Four tables with 2, 5, 6 and 0 players, laid out three to a row. A tile that ends a row with
    // more tiles after it gets a separator, so the third has one and the first does not.
    list.tables = {{901, 0, 2, 0}, {902, 0, 5, 0}, {903, 0, 6, 0}, {904, 0, 0, 0}};
    host.Feed(list);
    GamesHost::Pump();
    ASSERT_TRUE(show->IsVisible());
    CTableWnd& tables = show->Tables();
    ASSERT_EQ(tables.TileCount(), 4u);
    EXPECT_EQ(wd::SeenText(tables.Tile(1).players), L"5/6");
    // Tile numbers are the 1-based place in two digits, so the fourth reads 04.
    EXPECT_EQ(wd::SeenText(tables.Tile(3).number), L"04");
    EXPECT_EQ(tables.Tile(2).separator != nullptr, true);  // after the third of four
    EXPECT_EQ(tables.Tile(0).separator, nullptr);

    // The pointer over a tile shows its join button in place of its number;
    // the second tile's own button is pressed.
    const auto hover = [&](std::size_t tile) {
        // HoverUntil keeps the real pointer at the tile's corner until the tile's join button
        // shows.
        const RECT r = wd::Place(tables.Tile(tile).background);
        return wd::HoverUntil(tables, {r.left + 5, r.top + 5}, [&] { return wd::IsSeen(tables.Tile(tile).join); });
    };
    Drive([&] {
        EXPECT_TRUE(hover(0));
        EXPECT_FALSE(wd::IsSeen(tables.Tile(0).number));
        ASSERT_TRUE(hover(1));
        EXPECT_FALSE(wd::IsSeen(tables.Tile(0).join));
        EXPECT_TRUE(wd::ShowsText(tables.Tile(0).number, L"01"));
        EXPECT_TRUE(wd::RealClick(tables.Tile(1).join));
    });
    // Joining table 902 starts the table-frame program with matchid set to the table id, signup:1
    // and the room's fee of 1000 in currency 2, and the display closes.
    const std::wstring program = root + L"\\Tabletop.exe";
    ASSERT_TRUE(wd::WaitUntil([&] { return !ReadRecord(program).empty(); }));
    EXPECT_EQ(ReadRecord(program), "\"" + Utf8(program) +
                                       "\" /uid:10001/pwd:5e8c0d2a9f41b7e3/ip:16777343/port:9102/nettype:0"
                                       "/matchid:902/signup:1/feetype:2/feecnt:1000");
    EXPECT_FALSE(show->IsVisible());
}

TEST_F(GamesWindowTest, TableListsAreBoundedAndAnEmptyOneClears) {
    const auto* room = host.Logic().Model().FindMatch64(101, 6003);
    host.Pane().PrepareMatchDisplay(room->key, false);
    CMD_MatchListRsp list;
    list.nSeats = 6;
    // 1200 tables with 0 to 6 players; the panel keeps only the first 1000 tiles.
    for (int i = 0; i < 1200; ++i) list.tables.push_back({10000 + i, 0, i % 7, 0});
    host.Feed(list);
    GamesHost::Pump();
    CTableWnd& tables = host.Pane().ShowDialog()->Tables();
    ASSERT_EQ(tables.TileCount(), 1000u);
    EXPECT_FALSE(wd::IsSeen(tables.Tile(99).number));  // below the panel until scrolled to
    ::SendMessageW(*host.Pane().ShowDialog(), WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 33 * 110), 0);
    EXPECT_EQ(wd::SeenText(tables.Tile(99).number), L"100");
    // The join buttons and the tiles' other windows never share an id.
    for (std::size_t i = 0; i < tables.TileCount(); ++i) {
        const TableTile& t = tables.Tile(i);
        // Join ids run from kFirstJoinId by tile index, and every other tile window has an id from
        // kFirstTileId up.
        ASSERT_EQ(::GetDlgCtrlID(t.join), CTableWnd::kFirstJoinId + static_cast<int>(i));
        ASSERT_GE(::GetDlgCtrlID(t.background), CTableWnd::kFirstTileId);
    }
    // The thumb reaches the last rows of so long a list.
    ::SendMessageW(*host.Pane().ShowDialog(), WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 36000), 0);
    // 1000 tiles in rows of three at 110 pixels give about 36,700 pixels of content; 36000 is
    // above 32767, so this holds only while the thumb's high word is read as unsigned.
    EXPECT_EQ(host.Pane().ShowDialog()->ScrollPos(), 36000);
    host.Pane().ShowDialog()->Show(false);
    // An empty list that comes while the display is hidden removes every tile.
    host.Feed(CMD_MatchListRsp{});
    GamesHost::Pump();
    EXPECT_EQ(tables.TileCount(), 0u);
}

// Room tables of a list, with the seat counts of the table ids.
std::vector<matchdata::IMatchViews::Table> RoomTables(int count) {
    std::vector<matchdata::IMatchViews::Table> tables;
    for (int i = 0; i < count; ++i) tables.push_back({i % 7, 6, 900 + i});
    return tables;
}

// The tables panel scrolls within its content, whatever the step.
TEST_F(GamesWindowTest, TablesPanelScrollsWithinItsContent) {
    host.Pane().PrepareMatchDisplay(host.Logic().Model().FindMatch64(101, 6002)->key, false);
    host.Pane().ShowMatchTables(RoomTables(30), 6);
    CMatchShowDlg& show = *host.Pane().ShowDialog();
    CTableWnd& tables = show.Tables();
    const RECT area = tables.RectInParent();
    // 30 tiles three to a row make ten rows of 110 pixels. last, the largest position, is the
    // content height less the panel's height.
    const int content = 10 * 110, last = content - (area.bottom - area.top);
    const int tileTop = wd::Place(tables.Tile(0).background).top;
    const auto scroll = [&](WPARAM code) { ::SendMessageW(show, WM_VSCROLL, code, 0); };
    const auto scrollTo = [&](int position) {
        scroll(MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(position)));
    };
    // Each case scrolls to from, sends one code and expects to. A line step moves 8 pixels (20 to
    // 28), and both ends clamp, at 0 and at last, including a thumb position past last.
    const struct {
        int from;
        WPARAM code;
        int to;
    } cases[] = {
        {0, SB_LINEUP, 0},          {3, SB_LINEUP, 0},      {3, SB_PAGEUP, 0},        {20, SB_LINEDOWN, 28},
        {last - 3, SB_LINEDOWN, last}, {last - 3, SB_PAGEDOWN, last}, {last, SB_LINEDOWN, last},
        {0, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(last + 50)), last},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " by " << LOWORD(c.code));
        scrollTo(c.from);
        ASSERT_EQ(show.ScrollPos(), c.from);
        scroll(c.code);
        EXPECT_EQ(show.ScrollPos(), c.to);
        EXPECT_EQ(::GetScrollPos(wd::Control(show, IDC_SHOW_SCROLL), SB_CTL), c.to);
        // The first tile's top, measured against its start, shows that the tiles moved exactly as
        // far as the scroll.
        EXPECT_EQ(wd::Place(tables.Tile(0).background).top, tileTop - c.to);  // the tiles moved as far
    }
}

// A timed match's display shows its fee and condition; no radio button is
// left without a label.
TEST_F(GamesWindowTest, TimedMatchDisplayShowsItsStake) {
    host.Pane().PrepareMatchDisplay(host.Logic().Model().FindMatch64(101, 5001)->key, false);
    host.Pane().ShowMatchTables(RoomTables(4), 6);
    CMatchShowDlg& show = *host.Pane().ShowDialog();
    ASSERT_TRUE(show.IsVisible());
    // The fee text comes from the match's fee of 100 in currency 2.
    EXPECT_TRUE(wd::ShowsText(wd::Control(show, IDC_SHOW_FEE_TEXT1), L"100晶豆"));
    EXPECT_TRUE(wd::ShowsText(wd::Control(show, IDC_SHOW_CONDITION), L"无"));
    for (int radio : {IDC_SHOW_FEE_RADIO1, IDC_SHOW_FEE_RADIO2}) {
        const HWND button = wd::Control(show, radio);
        EXPECT_TRUE(!wd::IsSeen(button) || !wd::SeenText(button).empty()) << radio;
    }
    EXPECT_TRUE(wd::IsSeen(wd::Control(show, IDC_SHOW_QUICK_SIGNUP)));
    EXPECT_TRUE(::IsWindowEnabled(wd::Control(show, IDC_SHOW_QUICK_SIGNUP)));
}

// A timed match shown after a room in the same display shows none of the
// room's life, refill and exchange values.
TEST_F(GamesWindowTest, TimedMatchAfterARoomShowsNoRoomValues) {
    const int roomValues[] = {IDC_SHOW_LIFE, IDC_SHOW_REFILL, IDC_SHOW_EXCHANGE};
    host.Pane().PrepareMatchDisplay(host.Logic().Model().FindMatch64(101, 6002)->key, false);
    host.Pane().ShowMatchTables(RoomTables(4), 6);
    CMatchShowDlg& show = *host.Pane().ShowDialog();
    ASSERT_TRUE(show.IsVisible());
    // Checked non-empty for the room first, so the empty texts after the timed match show that
    // they were cleared rather than never set.
    for (int id : roomValues) ASSERT_FALSE(wd::SeenText(wd::Control(show, id)).empty()) << id;
    host.Pane().PrepareMatchDisplay(host.Logic().Model().FindMatch64(101, 5001)->key, false);
    host.Pane().ShowMatchTables(RoomTables(4), 6);
    ASSERT_TRUE(show.IsVisible());
    EXPECT_TRUE(wd::ShowsText(wd::Control(show, IDC_SHOW_FEE_TEXT1), L"100晶豆"));
    for (int id : roomValues) EXPECT_TRUE(wd::ShowsText(wd::Control(show, id), L"")) << id;
}

// A list that comes while the display is hidden is built from the top, and
// the panel leaves the scroll bar free whenever the list needs it.
TEST_F(GamesWindowTest, TablesPanelRebuildsUnscrolledBesideItsScrollBar) {
    host.Pane().PrepareMatchDisplay(host.Logic().Model().FindMatch64(101, 6002)->key, false);
    CMatchShowDlg& show = *host.Pane().ShowDialog();
    CTableWnd& tables = show.Tables();
    HWND bar = wd::Control(show, IDC_SHOW_SCROLL);
    for (int count : {30, 4, 30}) {
        SCOPED_TRACE(count);
        // Hidden before each list so that the rebuild happens while hidden; the scroll at the end
        // of the loop leaves the panel scrolled for the next list.
        show.Show(false);
        host.Pane().ShowMatchTables(RoomTables(count), 6);
        GamesHost::Pump();
        ASSERT_EQ(tables.TileCount(), static_cast<std::size_t>(count));
        EXPECT_EQ(show.ScrollPos(), 0);
        EXPECT_EQ(wd::Place(tables.Tile(0).background).top, 10);
        // Three tiles to a row, 110 apart from a top of 10: for 30 tables, tile 29 is in row 9, at
        // 10 + 990.
        EXPECT_EQ(wd::Place(tables.Tile(count - 1).background).top, 10 + (count - 1) / 3 * 110);
        // From 9 tiles up the scroll bar shows, and the panel then ends at or before the bar's
        // left edge.
        if (count >= 9) {
            EXPECT_TRUE(wd::IsSeen(bar));
            EXPECT_LE(tables.RectInParent().right, wd::Place(bar).left);
        }
        EXPECT_TRUE(wd::IsSeen(tables.Tile(0).background));
        ::SendMessageW(show, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 200), 0);  // scrolled when the next list comes
    }
}

// The page control of a window once it has shown its page: seen, and holding
// the page of the address.
const CHtmlCtrl* ShownPage(HWND window) {
    // Finds the page control by class among the window's children and handles messages while it
    // loads. Null when there is no such control or when the wait gives up.
    HWND control = ::FindWindowExW(window, nullptr, L"LobbyPageControl", nullptr);
    const auto* page = dynamic_cast<const CHtmlCtrl*>(afx::CWnd::FromHandle(control));
    if (!page || !testkit::PumpUntil([&] { return !page->Loading(); })) return nullptr;
    return page;
}

// The rules and details of a match are its web page, fetched and shown in
// the dialogs' page controls (the address carries the time against caches).
class MatchPagesTest : public GamesWindowTest {
protected:
    void SetUp() override {
        GamesWindowTest::SetUp();
        // Serves a small rules page and points the evening match and the middle room at it.
        // rulesPage is the address the controls are expected to load: the page with the host's
        // clock as temp.
        site.Write("rules.html", "<title>比赛规则</title><p>每局结束后换桌</p>");
        // Open gives an empty string on success.
        ASSERT_EQ(site.Open(), "");
        for (std::int64_t match : {5003, 6002}) host.Logic().Model().FindMatch64(101, match)->descriptionUrl = U16(site.Url(L"rules.html"));
        rulesPage = site.Url(L"rules.html?temp=") + std::to_wstring(host.now);
    }
    PageSite site{"lobby-match-pages"};
    std::wstring rulesPage;
};

TEST_F(MatchPagesTest, MatchDisplayShowsTheRulesPageOnItsTab) {
    // true opens the display on its rules tab.
    host.Pane().PrepareMatchDisplay(host.Logic().Model().FindMatch64(101, 6002)->key, true);
    host.Pane().ShowMatchTables(RoomTables(30), 6);
    CMatchShowDlg& show = *host.Pane().ShowDialog();
    // The tiles still to come stay behind the rules.
    ASSERT_TRUE(testkit::PumpUntil([&] { return !show.Tables().Building(); }));
    const CHtmlCtrl* rules = ShownPage(show);
    ASSERT_NE(rules, nullptr);
    EXPECT_TRUE(wd::IsSeen(*rules));
    EXPECT_EQ(rules->Url(), rulesPage);
    EXPECT_EQ(rules->Page().title, u"比赛规则");
    EXPECT_EQ(rules->RectInParent().left, 12);
    // The rules tab hides the tables and the quick sign-up button; the tab buttons switch between
    // the two views.
    EXPECT_FALSE(wd::IsSeen(show.Tables()));
    EXPECT_FALSE(wd::IsSeen(wd::Control(show, IDC_SHOW_QUICK_SIGNUP)));

    Drive([&] { wd::Click(wd::Control(show, IDC_SHOW_TAB_TABLES)); });
    EXPECT_FALSE(wd::IsSeen(*rules));
    EXPECT_TRUE(wd::IsSeen(show.Tables()));
    Drive([&] { wd::Click(wd::Control(show, IDC_SHOW_TAB_RULES)); });
    EXPECT_TRUE(wd::IsSeen(*rules));
}

TEST_F(MatchPagesTest, ProgressDialogShowsTheDetailsPage) {
    host.Pane().ShowMatchProcess(host.Logic().Model().FindMatch64(101, 5003)->key, 7201);
    const CHtmlCtrl* details = ShownPage(*host.Pane().ProcessDialog());
    ASSERT_NE(details, nullptr);
    EXPECT_TRUE(wd::IsSeen(*details));
    EXPECT_EQ(details->Url(), rulesPage);
    EXPECT_EQ(details->Page().title, u"比赛规则");
    RECT inside{};  // below the skin's caption, whose close box stays free
    dsGetClientRect(*host.Pane().ProcessDialog(), &inside);
    EXPECT_GE(details->RectInParent().top, inside.top);
    EXPECT_EQ(details->RectInParent().bottom, 515);
    EXPECT_TRUE(wd::ShowsText(wd::Control(*host.Pane().ProcessDialog(), IDC_PROCESS_SIGNUP), L"报  名"));
}

// "比赛详情" of the sign-up dialog opens the page in the lobby's page dialog.
TEST_F(MatchPagesTest, SignupDetailsOpenThePageDialog) {
    host.Pane().ShowSignupDialog(host.Logic().Model().FindMatch64(101, 5003)->key, 7201);
    CSignupDlg& signup = *host.Pane().SignupDialog();
    HWND pageDialog = nullptr;
    std::wstring url, title;
    bool seen = false;
    // The page dialog is modal, so the click runs on the driver thread. The page is read on the
    // window's thread through host.Run, which waits until the read is done.
    Drive([&] {
        wd::Click(wd::Control(signup, IDC_SIGNUP_MATCH_INFO));
        pageDialog = wd::WaitForWindow(::GetCurrentProcessId(), {L"比赛详情", L"#32770"});
        if (!pageDialog) return;
        host.Run([&] {
            if (const CHtmlCtrl* page = ShownPage(pageDialog)) {
                url = page->Url();
                title = std::wstring(page->Page().title.begin(), page->Page().title.end());
                seen = wd::IsSeen(*page);
            }
        });
        EXPECT_FALSE(::IsWindowEnabled(signup));  // modal over the sign-up dialog
        ::PostMessageW(pageDialog, WM_SYSCOMMAND, SC_CLOSE, 0);  // its close box
        EXPECT_TRUE(wd::WaitForClose(pageDialog));
    });
    ASSERT_NE(pageDialog, nullptr);
    EXPECT_TRUE(seen);
    EXPECT_EQ(url, rulesPage);
    EXPECT_EQ(title, L"比赛规则");
    // Closing the page dialog leaves the sign-up dialog open.
    EXPECT_TRUE(signup.IsVisible());
}

TEST_F(GamesWindowTest, SignupDialogTimersEndWithItAndFollowTheCount) {
    auto& model = host.Logic().Model();
    // A start-when-full match polls its count; Cancel ends both timers.
    host.Pane().ShowSignupDialog(model.FindMatch64(101, 5002)->key, 7101);
    CSignupDlg* dialog = host.Pane().SignupDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->IsVisible());
    // Control 1078 shows the count over the minimum, 4/6, at first.
    EXPECT_EQ(wd::SeenText(wd::Control(*dialog, 1078)), L"4/6");
    CMD_SignUpUserNumRsp count;
    count.nUserId = host.userId;
    count.nMatchId = 5002;
    count.nCount4 = 5;
    host.Feed(count);
    // A count reply for this match changes the text at once, in the spaced form.
    EXPECT_EQ(wd::SeenText(wd::Control(*dialog, 1078)), L"5 / 6");
    count.nMatchId = 5001;  // another match: nothing changes
    count.nCount4 = 1;
    host.Feed(count);
    EXPECT_EQ(wd::SeenText(wd::Control(*dialog, 1078)), L"5 / 6");
    Drive([&] { wd::Click(wd::Control(*dialog, IDCANCEL)); });
    EXPECT_FALSE(dialog->IsVisible());
    // KillTimer fails on a timer that no longer exists, so false shows that Cancel ended timers 0
    // and 1.
    EXPECT_FALSE(::KillTimer(*dialog, 0));
    EXPECT_FALSE(::KillTimer(*dialog, 1));

    // A timed match counts down; OK ends its timer too.
    host.Pane().ShowSignupDialog(model.FindMatch64(101, 5003)->key, 7201);
    // The countdown runs from the host's 08:00 to the 21:30 plan, which gives 13:30:00.
    EXPECT_EQ(wd::SeenText(wd::Control(*dialog, 1080)), L"13:30:00");
    Drive([&] { wd::Click(wd::Control(*dialog, IDOK)); });
    EXPECT_FALSE(::KillTimer(*dialog, 1));
    // OK on a timed match sends the sign-up at once.
    EXPECT_EQ(host.SignUps().size(), 1u);
}

TEST_F(GamesWindowTest, ADialogWhoseRecordIsGoneSendsNothing) {
    auto& model = host.Logic().Model();
    host.Pane().ShowSignupDialog(model.FindMatch64(101, 5003)->key, 7201);
    CSignupDlg* dialog = host.Pane().SignupDialog();
    ASSERT_NE(dialog, nullptr);
    CMD_AllMatchInfoRsp remove;
    remove.nFlag = kMatchListRemove;
    remove.nZoneId = 101;
    remove.nMatchId = 5003;
    // The record goes while the dialog is still up; OK then closes the dialog without sending a
    // request.
    host.Feed(remove);
    Drive([&] { wd::Click(wd::Control(*dialog, IDOK)); });
    EXPECT_TRUE(host.SignUps().empty());
    EXPECT_FALSE(dialog->IsVisible());
}

TEST_F(GamesWindowTest, ProgressDialogOfAMatchWithAFeeOpensTheFeeChoice) {
    auto& model = host.Logic().Model();
    const auto* evening = model.FindMatch64(101, 5003);
    host.Pane().ShowMatchProcess(evening->key, 7201);
    CMatchProcess* process = host.Pane().ProcessDialog();
    ASSERT_NE(process, nullptr);
    EXPECT_TRUE(wd::IsSeen(wd::Control(*process, IDC_PROCESS_SIGNUP)));
    EXPECT_FALSE(wd::IsSeen(wd::Control(*process, IDC_PROCESS_WITHDRAW)));
    // Sign-up in the progress dialog hides it and opens the fee choice; nothing is sent until that
    // choice is confirmed.
    Drive([&] {
        wd::Click(wd::Control(*process, IDC_PROCESS_SIGNUP));
        EXPECT_NE(wd::WaitForWindow(::GetCurrentProcessId(), {L"快捷报名", L"#32770"}), nullptr);
    });
    EXPECT_FALSE(process->IsVisible());
    EXPECT_TRUE(host.SignUps().empty());

    // A plan that is not open disables the sign-up button.
    host.Pane().ShowMatchProcess(model.FindMatch64(101, 5005)->key, 7401);
    EXPECT_FALSE(::IsWindowEnabled(wd::Control(*process, IDC_PROCESS_SIGNUP)));
}

TEST_F(GamesWindowTest, ChoosingAZoneAsksForItsListsAndLogoutEmptiesThePane) {
    // Cleared so that only the zone click's requests are counted.
    host.ClearRecords();
    RECT second{};
    host.Pane().ZoneList().GetItemRect(1, second);
    Drive([&] {
        wd::ClickAt(zones, POINT{second.left + 20, second.top + 20});
        EXPECT_TRUE(wd::WaitUntil([&] { return host.SentIds().size() >= 3; }));
    });
    // Two list requests, then a request for the player's own matches; the old zone's rows go at
    // once.
    EXPECT_EQ(host.SentIds(), (std::vector<std::uint16_t>{CMD_AllMatchInfoReq::kId, CMD_AllMatchInfoReq::kId,
                                                         CMD_MyMatchReq::kId}));
    EXPECT_EQ(host.Logic().Model().currentZone, 102);
    EXPECT_EQ(host.Pane().MatchTree().GetRootItem(), nullptr);  // the new zone's list is on its way
    EXPECT_EQ(host.Pane().RoomList().GetCount(), 0);

    // Logout frees every tree node and hides the rank.
    host.Logic().Logout();
    GamesHost::Pump();
    EXPECT_EQ(host.Pane().MatchTree().NodeCount(), 0u);
    EXPECT_FALSE(wd::IsSeen(wd::Control(host.Pane(), IDC_RANK_NAME)));
}

// Every notice of the match logic shows its text in the tip box.
TEST_F(GamesWindowTest, MatchNoticesAreSeenInTheTipBox) {
    // Every reply is for the evening plan; oper 1 asks to withdraw and 0 to sign up.
    const auto reply = [&](std::int32_t oper, std::int32_t result) {
        CMD_SignUpRsp r;
        r.nWho = host.userId;
        r.nPlanId = 7201;
        r.nMatchId = 5003;
        r.nOper = oper;
        r.nResult = result;
        return r;
    };
    struct Case {
        const char* what;
        std::function<void()> feed;
        const wchar_t* seen;
    };
    const Case cases[] = {
        {"withdrawn", [&] { host.Feed(reply(1, 0)); }, L"退赛成功，报名费已返还！"},
        {"withdrawal refused", [&] { host.Feed(reply(1, 3)); }, L"您退赛 斗地主晚场 失败"},
        {"sign-up refused", [&] { host.Feed(reply(0, 6)); }, L"本场比赛已经停止报名，您可以选择其他场次比赛"},
        {"unknown refusal", [&] { host.Feed(reply(0, 42)); }, L"您报名 斗地主晚场 失败"},
        {"subsidy",
         [&] {
             CMD_FundAgentMoneyInfoRsp wallet;
             wallet.nUserId = host.userId;
             wallet.nResult = CMD_FundAgentMoneyInfoRsp::kWalletWithSubsidy;
             wallet.wallet = {{2, 500}};
             host.Feed(wallet);
         },
         L"您晶豆余额不足1000,系统赠送补助金500(每日限3次)"},
        {"game that cannot start",
         [&] {
             ::DeleteFileW((root + L"\\ddz\\ddz.exe").c_str());
             host.Feed(EveningStart());
         },
         L"初始化游戏失败"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Records are cleared for each case, so each case sees exactly one tip.
        host.ClearRecords();
        c.feed();
        ASSERT_EQ(host.Tips().size(), 1u);
        EXPECT_EQ(host.Tips()[0], c.seen);
    }
}

TEST_F(GamesWindowTest, RefusalTextsComeFromTheStringTable) {
    CMD_SignUpRsp refused;
    refused.nWho = host.userId;
    refused.nPlanId = 7201;
    refused.nMatchId = 5003;
    // Result 2 on a sign-up gives the closed text, which the host loads from the string table.
    refused.nResult = 2;
    host.Feed(refused);
    ASSERT_EQ(host.Tips().size(), 1u);
    EXPECT_EQ(host.Tips()[0], L"报名已结束，报名失败！");
}

}  // namespace
