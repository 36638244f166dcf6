// The match tree of the games pane with lists longer than a screen: the
// rows come in turns of the message loop, end as one rebuild would leave
// them, take changes made meanwhile, and keep their draw items, hit areas
// and selection under real clicks and keys.
#include "dskin.h"
#include "games_host.h"
#include "lobby_messages.h"
#include "testkit/window_test.h"
#include "windriver/windriver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace protocol;

constexpr std::int32_t kZone = 1;
constexpr std::int64_t kDay = 20260310;

MatchPlan Plan(std::int64_t id, std::int32_t count, std::int32_t state) {
    return MatchPlan{id, kDay * 1000000 + 200000, count, true, state};
}

std::u16string Name(int i) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%03d", i);
    std::u16string name = u"比赛";
    for (const char* c = digits; *c; ++c) name += static_cast<char16_t>(*c);
    return name;
}

// Match i of a long list: three categories taken in turn, odd ones timed
// with two starts (the first running, the second open), even ones
// start-when-full.
CMD_AllMatchInfoRsp Match(int i, std::vector<MatchPlan> plans = {}) {
    CMD_AllMatchInfoRsp m;
    m.nFlag = kMatchListAdd;
    m.nZoneId = kZone;
    m.nMatchId = 5000 + i;
    m.nGameId = 2301;
    m.strName = Name(i);
    m.strCategory = i % 3 == 0 ? u"甲组" : i % 3 == 1 ? u"乙组" : u"丙组";
    m.nOrderKey = i;
    m.nMatchKind = i % 2 ? 2 : 3;
    m.nPlayerCount = 60;
    m.nMinPlayers = 6;
    m.plans = !plans.empty() ? std::move(plans)
              : i % 2 ? std::vector<MatchPlan>{Plan(70000 + 2 * i, 10, 3), Plan(70001 + 2 * i, 20, 1)}
                      : std::vector<MatchPlan>{Plan(70000 + 2 * i, 4, 1)};
    return m;
}

std::wstring W(const std::u16string& s) { return std::wstring(s.begin(), s.end()); }

constexpr auto Drive = &GamesHost::Drive;

class MatchTreeTest : public ::testing::Test {
protected:
    static constexpr int kMatches = 200;

    static void SetUpTestSuite() { dsLoadSkin((testkit::ModuleDir() + L"\\resource\\skin").c_str(), 0); }
    static void TearDownTestSuite() { dsExitSkin(); }

    void SetUp() override {
        host.folder = U16(testkit::ModuleDir());
        ASSERT_TRUE(host.Create());
        CMD_LeftZoneIdList zones;
        zones.zones = {{kZone, u"测试赛区", 1, 4, 4105}};
        host.Feed(zones);
        GamesHost::Pump();
        tree = host.Pane().MatchTree().m_hWnd;
    }

    static std::u16string U16(const std::wstring& s) { return std::u16string(s.begin(), s.end()); }

    void FeedList(int count) {
        for (int i = 0; i < count; ++i) host.Feed(Match(i));
    }
    bool FillEnds() {
        return testkit::PumpUntil([&] { return !host.Pane().MatchTree().Filling(); });
    }
    CMatchTreeCtrl& Tree() { return host.Pane().MatchTree(); }
    HTREEITEM Next(HTREEITEM item, UINT code) { return Tree().GetNextItem(item, code); }
    HTREEITEM Find(const std::wstring& text) {
        for (HTREEITEM g = Tree().GetRootItem(); g; g = Tree().GetNextSiblingItem(g))
            for (HTREEITEM m = Tree().GetChildItem(g); m; m = Tree().GetNextSiblingItem(m))
                if (Tree().GetItemText(m) == text) return m;
        return nullptr;
    }
    std::wstring Value(HTREEITEM item, const wchar_t* name) {
        return wd::NamedDrawItem(tree, name, reinterpret_cast<INT_PTR>(item)).value;
    }
    bool Visible(HTREEITEM item, const wchar_t* name) {
        return wd::NamedDrawItem(tree, name, reinterpret_cast<INT_PTR>(item)).visible;
    }
    // Every state button a row shows, with its look.
    std::wstring Buttons(HTREEITEM item) {
        std::wstring out;
        for (const wchar_t* name : {L"baoming", L"baomingend", L"tuisai", L"zhunbei", L"matching", L"matchend"})
            if (Visible(item, name)) out += (out.empty() ? L"" : L" ") + std::wstring(name) + L"=" + Value(item, name);
        return out;
    }
    RECT Rect(HTREEITEM item) {
        RECT r{};
        Tree().GetItemRect(item, r, false);
        return r;
    }

    GamesHost host;
    HWND tree = nullptr;
};

TEST_F(MatchTreeTest, ALongListComesInTurnsAndEndsAsOneRebuild) {
    FeedList(kMatches);
    host.Feed(CMD_AllMatchInfoRsp{});
    // The first screen is in when the list's end has been handled.
    ASSERT_TRUE(Tree().Filling());
    const std::size_t first = Tree().NodeCount();
    EXPECT_GE(first, static_cast<std::size_t>(::SendMessageW(tree, TVM_GETVISIBLECOUNT, 0, 0)));
    EXPECT_LT(first, 100u);
    ASSERT_TRUE(FillEnds());

    // Groups in the order their categories first come, each open, its
    // matches in list order; a timed match's two starts below it, closed.
    const wchar_t* categories[] = {L"甲组", L"乙组", L"丙组"};
    HTREEITEM group = Tree().GetRootItem();
    std::size_t rows = 0;
    for (int c = 0; c < 3; ++c, group = Tree().GetNextSiblingItem(group)) {
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(Tree().GetItemText(group), categories[c]);
        EXPECT_TRUE(Tree().IsExpanded(group));
        EXPECT_EQ(wd::NamedDrawItem(tree, L"itemtext", reinterpret_cast<INT_PTR>(group)).style, L"Type");
        ++rows;
        int i = c;
        for (HTREEITEM m = Tree().GetChildItem(group); m; m = Tree().GetNextSiblingItem(m), i += 3) {
            SCOPED_TRACE(i);
            ASSERT_LT(i, kMatches);
            EXPECT_EQ(Tree().GetItemText(m), W(Name(i)));
            EXPECT_EQ(Value(m, L"itemtext"), W(Name(i)));
            EXPECT_FALSE(Tree().IsExpanded(m));
            int plans = 0;
            for (HTREEITEM p = Tree().GetChildItem(m); p; p = Tree().GetNextSiblingItem(p)) ++plans;
            EXPECT_EQ(plans, i % 2 ? 2 : 0);
            rows += 1 + static_cast<std::size_t>(plans);
        }
        EXPECT_GE(i, kMatches);
    }
    EXPECT_EQ(group, nullptr);
    EXPECT_EQ(Tree().NodeCount(), rows);
    EXPECT_EQ(Next(nullptr, TVGN_FIRSTVISIBLE), Tree().GetRootItem());
    SCROLLINFO si{sizeof(si), SIF_RANGE | SIF_POS, 0, 0, 0, 0, 0};
    ASSERT_TRUE(::GetScrollInfo(tree, SB_VERT, &si));
    EXPECT_EQ(si.nPos, 0);
    EXPECT_EQ(si.nMax, 3 + kMatches - 1);  // every group and match row; the starts are closed
}

TEST_F(MatchTreeTest, ChangesWhileTheTreeFillsShowInTheirRows) {
    FeedList(kMatches);
    host.Feed(CMD_AllMatchInfoRsp{});
    ASSERT_TRUE(Tree().Filling());
    // One match whose row is in (the first group's), and one whose row is
    // still to come.
    for (const int i : {3, kMatches - 1}) {
        CMD_PlanCountChanged changed;
        changed.nMatchId = 5000 + i;
        changed.nPlayerCount = 60;
        changed.plans = {Plan(70000 + 2 * i, 10, 3), Plan(70001 + 2 * i, 33, 1)};
        host.Feed(changed);
    }
    ASSERT_TRUE(FillEnds());
    for (const int i : {3, kMatches - 1}) {
        SCOPED_TRACE(i);
        HTREEITEM row = Find(W(Name(i)));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(Value(row, L"matchnum"), L"33");
        EXPECT_EQ(Buttons(row), L"baoming=match.tree.btn.baoming");
    }
    // A list that ends again while the tree fills replaces the fill.
    host.Feed(CMD_AllMatchInfoRsp{});
    host.Feed(CMD_AllMatchInfoRsp{});
    ASSERT_TRUE(FillEnds());
    std::size_t rows = 0;
    for (HTREEITEM g = Tree().GetRootItem(); g; g = Tree().GetNextSiblingItem(g), ++rows)
        for (HTREEITEM m = Tree().GetChildItem(g); m; m = Tree().GetNextSiblingItem(m), ++rows)
            for (HTREEITEM p = Tree().GetChildItem(m); p; p = Tree().GetNextSiblingItem(p)) ++rows;
    EXPECT_EQ(rows, 3u + kMatches + kMatches / 2 * 2);
    EXPECT_EQ(Tree().NodeCount(), rows);
}

TEST_F(MatchTreeTest, NewRowsShowNoneOfTheDrawItemsOfTheRowsTheyReplace) {
    // A timed match with a running and an open start, the second shaded.
    host.Feed(Match(1));
    host.Feed(Match(4));
    host.Feed(CMD_AllMatchInfoRsp{});
    ASSERT_TRUE(FillEnds());
    HTREEITEM match = Find(W(Name(1)));
    ASSERT_NE(match, nullptr);
    HTREEITEM second = Tree().GetNextSiblingItem(Tree().GetChildItem(match));
    ASSERT_TRUE(Visible(second, L"itembg"));
    ASSERT_EQ(Buttons(second), L"baoming=match.tree.btn.baoming");

    // Its starts change: three rows come in place of the two that went.
    CMD_PlanCountChanged changed;
    changed.nMatchId = 5001;
    changed.nPlayerCount = 60;
    changed.plans = {Plan(80001, 1, 0), Plan(80002, 2, 4), Plan(80003, 3, 0)};
    host.Feed(changed);
    GamesHost::Pump();
    const wchar_t* buttons[] = {L"zhunbei=match.tree.btn.ready", L"matchend=match.tree.btn.matchend",
                                L"zhunbei=match.tree.btn.ready"};
    int i = 0;
    for (HTREEITEM p = Tree().GetChildItem(match); p; p = Tree().GetNextSiblingItem(p), ++i) {
        SCOPED_TRACE(i);
        ASSERT_LT(i, 3);
        EXPECT_EQ(Buttons(p), buttons[i]);
        EXPECT_EQ(Visible(p, L"itembg"), i == 1);
        EXPECT_EQ(Value(p, L"matchnum"), std::to_wstring(i + 1));
    }
    EXPECT_EQ(i, 3);

    // The whole tree again, from another list: no row keeps a mark of the
    // rows before it ("new" on the start-when-full match 4).
    CMD_AllMatchInfoRsp tagged = Match(4);
    tagged.nTag = 3;
    host.Feed(tagged);
    host.Feed(CMD_AllMatchInfoRsp{});
    ASSERT_TRUE(FillEnds());
    ASSERT_TRUE(Visible(Find(W(Name(4))), L"new"));
    CMD_AllMatchInfoRsp remove;
    remove.nFlag = kMatchListRemove;
    remove.nZoneId = kZone;
    remove.nMatchId = 5004;
    host.Feed(remove);
    host.Feed(Match(7));
    host.Feed(CMD_AllMatchInfoRsp{});
    ASSERT_TRUE(FillEnds());
    for (HTREEITEM g = Tree().GetRootItem(); g; g = Tree().GetNextSiblingItem(g))
        for (HTREEITEM m = Tree().GetChildItem(g); m; m = Tree().GetNextSiblingItem(m)) {
            SCOPED_TRACE(Tree().GetItemText(m).size());
            EXPECT_FALSE(Visible(m, L"new"));
            int i = 0;
            for (HTREEITEM p = Tree().GetChildItem(m); p; p = Tree().GetNextSiblingItem(p), ++i)
                EXPECT_EQ(Visible(p, L"itembg"), i == 1);
        }
}

TEST_F(MatchTreeTest, ARowOfAClosedGroupTakesAChangeAndShowsItWhenOpened) {
    FeedList(6);
    host.Feed(CMD_AllMatchInfoRsp{});
    ASSERT_TRUE(FillEnds());
    HTREEITEM group = Tree().GetRootItem();  // 甲组: matches 0 and 3
    const RECT g = Rect(group);
    Drive([&] { EXPECT_TRUE(wd::RealClick(tree, POINT{g.left + 100, g.top + 15})); });
    ASSERT_FALSE(Tree().IsExpanded(group));
    HTREEITEM three = Find(W(Name(3)));
    RECT hidden{};
    EXPECT_FALSE(Tree().GetItemRect(three, hidden, false));

    CMD_PlanCountChanged changed;
    changed.nMatchId = 5003;
    changed.nPlayerCount = 60;
    changed.plans = {Plan(90001, 7, 2), Plan(90002, 9, 1)};
    host.Feed(changed);
    GamesHost::Pump();
    Drive([&] { EXPECT_TRUE(wd::RealClick(tree, POINT{g.left + 100, g.top + 15})); });
    ASSERT_TRUE(Tree().IsExpanded(group));
    three = Find(W(Name(3)));
    ASSERT_TRUE(Tree().GetItemRect(three, hidden, false));
    EXPECT_EQ(Value(three, L"matchnum"), L"9");
    EXPECT_EQ(Value(three, L"matchnum2"), L"/60");
    EXPECT_EQ(Buttons(three), L"baoming=match.tree.btn.baoming");
    HTREEITEM plan = Tree().GetChildItem(three);
    ASSERT_NE(plan, nullptr);
    EXPECT_EQ(Buttons(plan), L"baomingend=match.tree.btn.baomingend");
}

TEST_F(MatchTreeTest, ClicksAndKeysOnRowsFarDownReachTheirRecords) {
    FeedList(kMatches);
    host.Feed(CMD_AllMatchInfoRsp{});
    ASSERT_TRUE(FillEnds());
    HTREEITEM top = Tree().GetRootItem();
    const RECT t = Rect(top);
    // Select the first group with a click, then go to the last row by key.
    Drive([&] {
        EXPECT_TRUE(wd::RealClick(tree, POINT{t.left + 200, t.top + 15}));
        EXPECT_TRUE(wd::RealKey(tree, VK_END));
    });
    HTREEITEM last = Next(nullptr, TVGN_LASTVISIBLE);
    ASSERT_EQ(Next(nullptr, TVGN_CARET), last);
    const RECT r = Rect(last);
    const SIZE client = wd::ClientSize(tree);
    EXPECT_LE(r.bottom, client.cy);
    EXPECT_GT(r.top, 0);
    // The last group's last match, timed: its open start shows.
    const matchdata::MatchRecord* record = host.Logic().Model().FindMatch64(kZone, 5197);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(Tree().GetItemText(last), W(Name(197)));

    // Its state button signs up to that start, at the row's place now.
    host.ClearRecords();
    Drive([&] {
        EXPECT_TRUE(wd::RealClick(tree, POINT{r.left + 380, r.top + 15}));
        EXPECT_TRUE(wd::WaitUntil([&] { return !host.ViewMessages().empty(); }));
    });
    ASSERT_FALSE(host.ViewMessages().empty());
    EXPECT_EQ(host.ViewMessages()[0], (GamesHost::ViewMessage{WM_MATCH_SIGNUP, record->key, 70001 + 2 * 197}));

    // Another timed match: a click beside its text opens it, and its first
    // start's button (running) asks for details.
    HTREEITEM timed = Find(W(Name(193)));
    ASSERT_NE(timed, nullptr);
    ::SendMessageW(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(timed));
    const RECT m = Rect(timed);
    host.ClearRecords();
    Drive([&] { EXPECT_TRUE(wd::RealClick(tree, POINT{m.left + 300, m.top + 15})); });
    ASSERT_TRUE(Tree().IsExpanded(timed));
    HTREEITEM running = Tree().GetChildItem(timed);
    ::SendMessageW(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(running));
    const RECT p = Rect(running);
    Drive([&] {
        EXPECT_TRUE(wd::RealClick(tree, POINT{p.left + 380, p.top + 15}));
        EXPECT_TRUE(wd::WaitUntil([&] { return !host.ViewMessages().empty(); }));
    });
    const matchdata::MatchRecord* timedRecord = host.Logic().Model().FindMatch64(kZone, 5193);
    ASSERT_FALSE(host.ViewMessages().empty());
    EXPECT_EQ(host.ViewMessages()[0], (GamesHost::ViewMessage{WM_MATCH_DETAILS, timedRecord->key, 70000 + 2 * 193}));
}

// A click is handled once, on the row under it when it came: selecting
// the bottom row that shows in part scrolls it into view, and closing a
// group at the end of the list scrolls the rows below it up, yet the row
// clicked is the one selected; a match row's box opens and closes it.
TEST_F(MatchTreeTest, AClickSelectsTheRowItCameOnWhenTheRowsMove) {
    const int pageRows = wd::ClientSize(tree).cy / CMatchTreeCtrl::kRowHeight;
    ASSERT_GT(pageRows, 3);
    // Three groups and a page of matches: a little more than a page of rows.
    FeedList(pageRows);
    host.Feed(CMD_AllMatchInfoRsp{});
    ASSERT_TRUE(FillEnds());
    const SIZE client = wd::ClientSize(tree);
    HTREEITEM cut = nullptr;
    for (HTREEITEM item = Next(nullptr, TVGN_FIRSTVISIBLE); item && !cut; item = Next(item, TVGN_NEXTVISIBLE)) {
        const RECT r = Rect(item);
        if (r.top < client.cy && r.bottom > client.cy) cut = item;
    }
    ASSERT_NE(cut, nullptr) << "no row shows in part at the bottom";
    const RECT c = Rect(cut);
    Drive([&] { EXPECT_TRUE(wd::RealClick(tree, POINT{c.left + 250, c.top + 4})); });
    EXPECT_EQ(Next(nullptr, TVGN_CARET), cut);
    EXPECT_LE(Rect(cut).bottom, client.cy);

    // The last group's row, at the end of the list.
    ::SendMessageW(tree, WM_VSCROLL, SB_BOTTOM, 0);
    HTREEITEM last = Next(Tree().GetRootItem(), TVGN_NEXT);
    last = Next(last, TVGN_NEXT);
    ASSERT_NE(last, nullptr);
    const RECT g = Rect(last);
    ASSERT_GE(g.top, 0);
    Drive([&] { EXPECT_TRUE(wd::RealClick(tree, POINT{g.left + 100, g.top + 15})); });
    EXPECT_FALSE(Tree().IsExpanded(last));
    EXPECT_EQ(Next(nullptr, TVGN_CARET), last);

    // A timed match's own box opens and closes it.
    HTREEITEM timed = Find(W(Name(3)));
    ASSERT_NE(timed, nullptr);
    const RECT box = RowTree::kButtons[1];
    for (const bool open : {true, false}) {
        const RECT m = Rect(timed);
        Drive([&] { EXPECT_TRUE(wd::RealClick(tree, POINT{m.left + (box.left + box.right) / 2, m.top + (box.top + box.bottom) / 2})); });
        EXPECT_EQ(Tree().IsExpanded(timed), open);
        EXPECT_EQ(Next(nullptr, TVGN_CARET), timed);
    }
}

TEST_F(MatchTreeTest, ABigTreeFilledAgainDropsItsRowsBeforeInTurns) {
    // More rows than are cleared at once: 1,000 timed matches with two
    // starts each, all marked "new".
    const auto feed = [&](int from, int count, std::int32_t tag) {
        for (int i = from; i < from + count; ++i) {
            CMD_AllMatchInfoRsp m = Match(2 * i + 1);
            m.nTag = tag;
            host.Feed(m);
        }
        host.Feed(CMD_AllMatchInfoRsp{});
    };
    feed(0, 1000, 3);
    ASSERT_TRUE(FillEnds());
    RowTree* rows = RowTree::Of(tree);
    ASSERT_NE(rows, nullptr);
    ASSERT_GT(rows->Count(), CMatchTreeCtrl::kClearAtOnce);

    // Twice more, the second before the first has dropped all it took out:
    // no longer "new". The rows before leave the tree at once.
    for (int i = 0; i < 1000; ++i) {
        CMD_AllMatchInfoRsp m = Match(2 * i + 1);
        m.nTag = 0;
        host.Feed(m);
    }
    host.Feed(CMD_AllMatchInfoRsp{});
    EXPECT_LT(rows->Count(), 100u);
    EXPECT_GT(rows->RetiredCount(), 0u);
    GamesHost::Pump();
    host.Feed(CMD_AllMatchInfoRsp{});
    ASSERT_TRUE(FillEnds());
    EXPECT_EQ(rows->RetiredCount(), 0u);
    EXPECT_EQ(rows->Count(), 3u + 1000 * 3);
    EXPECT_EQ(Tree().NodeCount(), rows->Count());
    // Once more: the new rows now stand where rows marked "new" stood, and
    // none is.
    host.Feed(CMD_AllMatchInfoRsp{});
    ASSERT_TRUE(FillEnds());
    EXPECT_EQ(rows->Count(), 3u + 1000 * 3);
    std::size_t marked = 0, shaded = 0;
    for (HTREEITEM g = Tree().GetRootItem(); g; g = Tree().GetNextSiblingItem(g))
        for (HTREEITEM m = Tree().GetChildItem(g); m; m = Tree().GetNextSiblingItem(m)) {
            marked += Visible(m, L"new");
            HTREEITEM first = Tree().GetChildItem(m);
            shaded += Visible(first, L"itembg");
        }
    EXPECT_EQ(marked, 0u);
    EXPECT_EQ(shaded, 0u);
}

TEST_F(MatchTreeTest, OverAStateButtonThePointerIsTheLobbysLinkCursor) {
    host.Feed(Match(1));
    host.Feed(CMD_AllMatchInfoRsp{});
    ASSERT_TRUE(FillEnds());
    const RECT r = Rect(Find(W(Name(1))));
    const HCURSOR link = ::LoadCursorW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(146));
    ASSERT_NE(link, nullptr);
    const auto cursor = [] {
        CURSORINFO info{};
        info.cbSize = sizeof(info);
        return ::GetCursorInfo(&info) ? info.hCursor : nullptr;
    };
    // From a place with nothing to click to the button and back (a move to
    // where the pointer already is would be no move).
    HCURSOR before = nullptr, overButton = nullptr, after = nullptr;
    Drive([&] {
        wd::HoverUntil(tree, POINT{r.left + 300, r.top + 15}, [&] { return cursor() != link; });
        before = cursor();
        wd::HoverUntil(tree, POINT{r.left + 380, r.top + 15}, [&] { return cursor() == link; });
        overButton = cursor();
        wd::HoverUntil(tree, POINT{r.left + 300, r.top + 16}, [&] { return cursor() != link; });
        after = cursor();
    });
    EXPECT_NE(before, link);
    EXPECT_EQ(overButton, link);
    EXPECT_NE(after, link);
    EXPECT_EQ(Value(Find(W(Name(1))), L"baoming"), L"match.tree.btn.baoming");  // the pointer has left it
}

}  // namespace
