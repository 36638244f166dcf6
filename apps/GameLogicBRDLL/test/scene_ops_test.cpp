// The table scene on the engine without a window: layout, seats, banker
// mark, countdown, table tips, waiting tip, reset, and the requests the
// scene sends to the frame (caught by this program as the host).
#include "table_fixture.h"

#include "app_delegate.h"
#include "expressions.h"
#include "wirepack/frame.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <string>
#include <utility>
#include <vector>

using namespace cocos2d;

// Blocks this program holds: what the plug-in object leaves behind when
// the frame frees it.
std::atomic<long> g_liveBlocks{0};

// A block held back when freed and handed out to the next allocation of
// its size, as a heap that reuses the block it freed last. While held it
// keeps a fill, so a write to it once freed shows.
constexpr unsigned char kFreedFill = 0xdd;
struct Recycle {
    void* watch = nullptr;
    std::size_t size = 0;
    void* held = nullptr;
} g_recycle;

void* operator new(std::size_t size) {
    if (g_recycle.held && size == g_recycle.size) {
        ++g_liveBlocks;
        return std::exchange(g_recycle.held, nullptr);
    }
    if (void* p = std::malloc(size ? size : 1)) {
        ++g_liveBlocks;
        return p;
    }
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    if (!p) return;
    --g_liveBlocks;
    if (p == g_recycle.watch) {
        g_recycle.held = std::exchange(g_recycle.watch, nullptr);
        std::memset(g_recycle.held, kFreedFill, g_recycle.size);
        return;
    }
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

// The held block still has the fill it got when freed.
bool HeldUntouched() {
    const auto* bytes = static_cast<const unsigned char*>(g_recycle.held);
    return bytes && std::all_of(bytes, bytes + g_recycle.size, [](unsigned char b) { return b == kFreedFill; });
}

TEST_F(Table, StartsWithSixEmptySeatsHiddenMarksAndItsButtons) {
    EXPECT_EQ(g_requests.logs, std::vector<std::string>{"初始化成功！"});
    for (int v = 0; v < rules::kSeats; ++v) {
        EXPECT_EQ(table->seat(v).state, 0);
        ASSERT_NE(table->seatItem(v), nullptr);
        EXPECT_EQ(table->seatItem(v)->getPosition(), table->layout().seatSpot(v));
        EXPECT_FALSE(table->doneMark(v)->getIsVisible());
    }
    EXPECT_FALSE(table->bankerMark()->getIsVisible());
    ASSERT_NE(table->menu(), nullptr);
    struct Button { int tag; CCPoint at; bool enabled; };
    for (const Button& b : {Button{kTagRules, ccp(738, 682), true}, Button{kTagAddBlood, ccp(738, 68), true},
                            Button{kTagExpressions, ccp(738, 38), false}, Button{kTagNoAutoReady, ccp(644, 68), true},
                            Button{kTagContinue, ccp(644, 38), true}}) {
        auto* item = dynamic_cast<CCMenuItem*>(table->menu()->getChildByTag(b.tag));
        ASSERT_NE(item, nullptr) << b.tag;
        EXPECT_EQ(item->getPosition(), b.at) << b.tag;
        EXPECT_EQ(item->getIsEnabled(), b.enabled) << b.tag;
    }
    EXPECT_EQ(table->getDesk()->getPosition(), ccp(397, 378));
}

TEST_F(Table, WithoutAnyPictureTheTableStillStarts) {
    CCDirector::sharedDirector()->reset();
    platform.missing = true;
    CCDirector::sharedDirector()->setOpenGLView(&view);
    CCDirector::sharedDirector()->runWithScene(GameGoing::scene());
    Frame(0.1);
    auto* bare = dynamic_cast<GameGoing*>(CCDirector::sharedDirector()->getRunningScene()->getChildByTag(0));
    ASSERT_NE(bare, nullptr);
    bare->setLogic(&logic);
    bare->startCountdown(5);
    bare->showTableTip("x");
    bare->resetTable();
    bare->updateWaitingTip();
    Frame(0.1);
}

TEST_F(Table, CountdownRunsDownThenThroughTheNegativeRowAndEnds) {
    struct Case { int from; std::vector<int> shown; };
    for (const Case& c : {Case{10, {10, 9, 8, 7, 6, -5, -4, -3, -2, -1, 0}}, Case{3, {3, 2, 1, 0}}}) {
        table->startCountdown(c.from);
        std::vector<int> shown{ClockShows()};
        Frame(0.01);  // the timer's first frame
        for (int i = 1; i < static_cast<int>(c.shown.size()); ++i) {
            Seconds(1);
            shown.push_back(ClockShows());
        }
        EXPECT_EQ(shown, c.shown);
        Seconds(1);
        EXPECT_EQ(table->clock(), nullptr) << c.from;
    }
}

TEST_F(Table, ASecondCountdownWhileOneRunsDoesNothing) {
    table->startCountdown(10);
    table->startCountdown(3);
    EXPECT_EQ(ClockShows(), 10);
    table->stopCountdown();
    EXPECT_EQ(table->clock(), nullptr);
}

TEST_F(Table, ClockStartedWhileDealingShowsWithTheArrangePromptOnTheFirstTickOfArranging) {
    table->deck()->setIsVisible(true);
    table->startCountdown(8);
    EXPECT_FALSE(table->clock()->getIsVisible());
    table->deck()->setIsVisible(false);
    logic.game_state = 4;
    logic.look_on = 0;
    Frame(0.01);
    Seconds(1);
    EXPECT_TRUE(table->clock()->getIsVisible());
    EXPECT_NE(table->menu()->getChildByTag(kTagArranged), nullptr);
}

// The table tips' labels on the table, in the order they came.
std::vector<CCNode*> TipLabels(const CCNode& table) {
    std::vector<CCNode*> labels;
    for (CCNode* n : table.getChildren())
        if (n->getTag() == kTagTableTip) labels.push_back(n);
    return labels;
}

TEST_F(Table, TableTipOfTwoPartsMakesTwoLabelsThatLeaveAfterFiveSeconds) {
    table->showTableTip(text::to_ansi(u"庄家离开|调庄").c_str());
    const std::vector<CCNode*> labels = TipLabels(*table);
    ASSERT_EQ(labels.size(), 2u);
    Frame(0.01);
    Seconds(2.5);
    float height = labels[0]->getContentSize().height;
    EXPECT_FLOAT_EQ(labels[0]->getPosition().y, 352 + 86);
    EXPECT_FLOAT_EQ(labels[1]->getPosition().y, 352 + 86 - height);
    Seconds(3);
    EXPECT_EQ(table->getChildByTag(kTagTableTip), nullptr);
    table->showTableTip(" ");
    EXPECT_EQ(table->getChildByTag(kTagTableTip), nullptr);
}

// A tip that comes while another is still shown goes below it, so neither
// is drawn over the other (the welcome and the banker tip of a new table).
TEST_F(Table, TableTipWhileAnotherIsShownGoesBelowIt) {
    table->showTableTip(text::to_ansi(u"欢迎来到[牛牛定时赛]比赛场").c_str());
    Frame(0.01);
    Seconds(1);
    table->showTableTip(text::to_ansi(u"庄家离开|调庄").c_str());
    const std::vector<CCNode*> labels = TipLabels(*table);
    ASSERT_EQ(labels.size(), 3u);
    Frame(0.01);
    Seconds(2.5);
    const float height = labels[0]->getContentSize().height;
    for (std::size_t k = 0; k < labels.size(); ++k)
        EXPECT_FLOAT_EQ(labels[k]->getPosition().y, 352 + 86 - height * float(k)) << k;
    // Below the lowest line still shown; the top again once all have gone.
    Seconds(2);
    table->showTableTip(text::to_ansi(u"随机设定庄家").c_str());
    CCNode* below = table->getChildren().back();
    Seconds(2.5);
    EXPECT_FLOAT_EQ(below->getPosition().y, 352 + 86 - height * 3);
    Seconds(3);
    EXPECT_EQ(table->getChildByTag(kTagTableTip), nullptr);
    table->showTableTip(text::to_ansi(u"随机设定庄家").c_str());
    CCNode* top = table->getChildren().back();
    Seconds(2.5);
    EXPECT_FLOAT_EQ(top->getPosition().y, 352 + 86);
}

// A node that takes the place (the address) of a tip line that has gone
// does not count as that line: the next tip starts at the top.
TEST_F(Table, ANodeAtTheAddressOfAGoneTipLineDoesNotPushTheNextTipDown) {
    table->showTableTip(text::to_ansi(u"欢迎来到[牛牛定时赛]比赛场").c_str());
    CCNode* first = TipLabels(*table).back();
    Frame(0.01);
    Seconds(1);
    table->showTableTip(text::to_ansi(u"庄家离开").c_str());
    g_recycle = {first, sizeof(CCLabelTTF), nullptr};
    Seconds(4.5);  // the first tip's line has gone
    ASSERT_EQ(TipLabels(*table).size(), 1u);
    ASSERT_NE(g_recycle.held, nullptr);
    CCLabelTTF* other = CCLabelTTF::labelWithString("500", res::kFontTableTip, 14);
    ASSERT_EQ(static_cast<CCNode*>(other), first);
    table->addChild(other);
    Seconds(1);  // the second's too
    ASSERT_EQ(table->getChildByTag(kTagTableTip), nullptr);
    table->showTableTip(text::to_ansi(u"随机设定庄家").c_str());
    CCNode* third = TipLabels(*table).back();
    Seconds(2.5);
    EXPECT_FLOAT_EQ(third->getPosition().y, 352 + 86);
}

TEST_F(Table, SeatsTakeHeadsNamesAndBloodOnlyWhenSomebodySits) {
    table->setSeatBlood(2, 500);
    EXPECT_EQ(table->seat(2).blood, nullptr);
    EXPECT_EQ(g_requests.logs.back(), "给座位上没有人的玩家设置血量，出错 seatid");
    table->setSeatHead(2, 7);
    EXPECT_EQ(table->seat(2).head, nullptr);

    table->setSeatState(2, 1);
    EXPECT_NE(table->seat(2).waiting, nullptr);
    EXPECT_FALSE(table->seatItem(2)->getIsVisible());
    table->setSeatHead(2, 7);
    table->setSeatBlood(2, 500);
    table->setSeatName(text::to_ansi(u"张三").c_str(), 2);
    ASSERT_NE(table->seat(2).head, nullptr);
    EXPECT_EQ(table->seat(2).head->getColor(), ccc3(100, 100, 100));
    EXPECT_STREQ(table->seat(2).blood->getString(), "500");
    EXPECT_STREQ(table->seat(2).name->getString(), "张三");
    EXPECT_EQ(table->seat(2).blood->getPosition(), ccp(95 + 60, 565 - 10));

    table->setSeatState(2, 2);
    EXPECT_EQ(table->seat(2).waiting, nullptr);
    table->setSeatState(2, 0);
    EXPECT_EQ(table->seat(2).head, nullptr);
    EXPECT_EQ(table->seat(2).name, nullptr);
    EXPECT_TRUE(table->seatItem(2)->getIsVisible());
    table->setSeatState(-1, 2);  // ignored
}

// A figure's cells as drawn, left to right: the cell each child shows
// (cut from a sheet of `w` x `h` cells at `origin`) and its x.
struct DrawnFigure {
    std::vector<int> cells;
    std::vector<float> xs;
};
DrawnFigure Drawn(CCNode* figure, CCPoint origin, float w, float h) {
    DrawnFigure d;
    if (!figure) return d;
    for (CCNode* child : figure->getChildren()) {
        const CCRect r = static_cast<CCSprite*>(child)->getTextureRect();
        EXPECT_EQ(r.size.width, w);
        const int row = static_cast<int>((r.origin.y - origin.y) / h), column = static_cast<int>((r.origin.x - origin.x) / w);
        d.cells.push_back(row * 10 + column);
        d.xs.push_back(child->getPosition().x);
    }
    return d;
}

// Scores, the clock and chip figures: the digit row by sign (row 0 above
// 0, row 1 for 0 and below), the sign cell in front, centred on the spot.
TEST_F(Table, FiguresDrawTheirDigitRowAndSignCellCentred) {
    enum Kind { Score, Clock, ChipFigure };
    struct Case {
        Kind kind;
        int value;
        std::vector<int> cells;
        std::vector<float> xs;
    };
    const Case cases[] = {
        {Score, 25, {20, 2, 5}, {-23, 0, 23}},
        {Score, 0, {21, 10}, {-11.5f, 11.5f}},
        {Score, -25, {21, 12, 15}, {-23, 0, 23}},
        {Score, -100, {21, 11, 10, 10}, {-34.5f, -11.5f, 11.5f, 34.5f}},
        {Score, 1234, {20, 1, 2, 3, 4}, {-46, -23, 0, 23, 46}},
        {Clock, 7, {20, 0, 7}, {-28, 0, 28}},  // at least two digits
        {Clock, -5, {21, 10, 15}, {-28, 0, 28}},
        {Clock, 0, {21, 10, 10}, {-28, 0, 28}},
        {ChipFigure, 10, {1, 0}, {-3.5f, 3.5f}},  // unsigned, one row
        {ChipFigure, 1234, {1, 2, 3, 4}, {-10.5f, -3.5f, 3.5f, 10.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.value);
        SetUp();
        DrawnFigure d;
        if (c.kind == Score) {
            table->setSeatState(1, 2);
            table->showSeatScore(1, c.value);
            Seconds(2);  // it grows in after a second
            ASSERT_NE(table->seat(1).score, nullptr);
            EXPECT_EQ(table->seat(1).score->getScale(), 1);
            d = Drawn(table->seat(1).score, ccp(0, 0), 23, 31);
        } else if (c.kind == Clock) {
            table->startCountdown(c.value);
            ASSERT_NE(table->clockNumber(), nullptr);
            EXPECT_TRUE(table->clockNumber()->getIsVisible());
            d = Drawn(table->clockNumber(), ccp(0, 0), 28, 38);
        } else {
            table->setSeatState(1, 2);
            table->throwChips(1, c.value);
            Seconds(0.3);
            ASSERT_NE(table->seat(1).chips, nullptr);
            d = Drawn(table->seat(1).chips->figure(), ccp(1, 20), 7, 10);
        }
        EXPECT_EQ(d.cells, c.cells);
        EXPECT_EQ(d.xs, c.xs);
    }
}

TEST_F(Table, BankerMarkShowsOnlyAtAPlayingSeat) {
    table->setSeatState(4, 1);
    table->setBanker(4, false);
    EXPECT_FALSE(table->bankerMark()->getIsVisible());
    table->setSeatState(4, 2);
    table->setBanker(4, true);
    EXPECT_TRUE(table->bankerMark()->getIsVisible());
    EXPECT_EQ(table->bankerMark()->getPosition(), ccp(397, 352));
    Frame(0.01);
    Seconds(0.6);
    EXPECT_EQ(table->bankerMark()->getPosition(), ccp(696 + 25, 565 + 25));
    table->setBanker(-1, false);
    EXPECT_FALSE(table->bankerMark()->getIsVisible());
}

TEST_F(Table, WaitingTipShowsWhileFewerThanTwoSit) {
    logic.seated_count = 0;
    table->updateWaitingTip();
    auto* tip = dynamic_cast<CCTipDlgNobtn*>(table->getChildByTag(kTagWaitingTip));
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->getPosition(), ccp(0, 50));
    EXPECT_STREQ(tip->text()->getString(), "等待其他玩家加入，请稍候……");
    table->updateWaitingTip();  // still one
    int tips = 0;
    for (CCNode* n : table->getChildren()) tips += n->getTag() == kTagWaitingTip;
    EXPECT_EQ(tips, 1);
    logic.seated_count = 2;
    table->updateWaitingTip();
    EXPECT_EQ(table->getChildByTag(kTagWaitingTip), nullptr);
}

TEST_F(Table, ResetClearsClockMarksAndPrompts) {
    logic.look_on = 1;
    table->showSeatDone(0);
    table->showSeatDone(3);
    EXPECT_TRUE(table->doneMark(0)->getIsVisible());
    logic.look_on = 0;
    table->showSeatDone(0);
    table->startCountdown(5);
    table->showArrangePrompt();
    table->resetTable();
    EXPECT_EQ(table->clock(), nullptr);
    for (int v = 0; v < rules::kSeats; ++v) EXPECT_FALSE(table->doneMark(v)->getIsVisible());
    EXPECT_EQ(table->menu()->getChildByTag(kTagArranged), nullptr);
}

TEST_F(Table, SitDownButtonsAskForTheSeatTheyShow) {
    struct Case { int lookOn, mySeat, tag, seat; };
    for (const Case& c : {Case{0, 3, 7, 3}, Case{0, 3, 10, 6}, Case{0, 3, 12, 2}, Case{1, 0, 9, 3}}) {
        logic.look_on = static_cast<std::uint8_t>(c.lookOn);
        logic.my_seat = c.mySeat;
        g_requests.regularActs.clear();
        table->activateMenuItem(c.tag);
        ASSERT_EQ(g_requests.regularActs.size(), 1u);
        EXPECT_EQ(g_requests.regularActs[0], std::make_pair(6, c.seat)) << c.tag;
    }
}

TEST(Layout, SeatSpotsAndCardRowsByViewPositionAndTheOwnSeatAside) {
    struct Case { int v; CCPoint spot, row; };
    const Case cases[] = {{0, ccp(401, 170), ccp(366, 280)}, {1, ccp(95, 214), ccp(156, 310)},
                          {2, ccp(95, 565), ccp(156, 436)},  {3, ccp(401, 608), ccp(366, 476)},
                          {4, ccp(696, 565), ccp(562, 436)}, {5, ccp(696, 219), ccp(562, 310)}};
    TableLayout layout;
    for (bool lookOn : {true, false, true}) {
        layout.placeOwnSeat(lookOn);
        for (const Case& c : cases) {
            EXPECT_EQ(layout.seatSpot(c.v), c.v == 0 && !lookOn ? ccp(60, 60) : c.spot) << c.v << " " << lookOn;
            EXPECT_EQ(layout.cardRow(c.v), c.row) << c.v;
        }
    }
    for (int v : {-1, 6}) EXPECT_FALSE(TableLayout::validView(v)) << v;
}

TEST_F(Table, EachTableStartsWithItsOwnLayout) {
    table->placeOwnSeat(false);
    table->setSeatState(0, 1);
    EXPECT_EQ(table->seat(0).waiting->getPosition(), ccp(60 - 1, 60));
    SetUp();  // a new table: the bottom seat is back in its place
    EXPECT_EQ(table->layout().seatSpot(0), ccp(401, 170));
    EXPECT_EQ(table->seatItem(0)->getPosition(), ccp(401, 170));
}

// Frames come more than the interval apart (10 ticks here), a late one
// included: the next is counted from when the late one ran.
TEST(Logic, FramesNeverComeCloserThanTheInterval) {
    FramePacer pacer(0, 10);
    struct Step {
        LONGLONG now;
        bool due;
    } steps[] = {{5, false}, {10, false}, {11, true}, {21, false}, {22, true},
                 {39, true},  // late by 6
                 {45, false}, {49, false}, {50, true}};
    for (const Step& s : steps) EXPECT_EQ(pacer.Due(s.now), s.due) << "at " << s.now;
    EXPECT_EQ(pacer.TicksLeft(55), 6);
    EXPECT_EQ(pacer.TicksLeft(70), 1);
}

TEST(Logic, GlVersionNeedsOnePointThree) {
    struct Case { const char* text; bool ok; };
    for (const Case& c : {Case{"1.3", true}, Case{"1.2.1", false}, Case{"1.30", true}, Case{"2.1 Mesa", true},
                          Case{"4.5 (Compatibility Profile) Mesa 22.3.6", true}, Case{"", false},
                          Case{"OpenGL", false}, Case{nullptr, false}})
        EXPECT_EQ(GlVersionSupported(c.text), c.ok) << (c.text ? c.text : "null");
}

TEST(Logic, SeatsMapToViewPositions) {
    IGameLogicBR logic;
    logic.look_on = 0;
    logic.my_seat = 3;
    EXPECT_EQ(logic.SeatToView(3), 0);
    EXPECT_EQ(logic.SeatToView(2), 5);
    EXPECT_EQ(logic.ViewToSeat(3), 6);
    logic.look_on = 1;
    EXPECT_EQ(logic.SeatToView(1), 0);
    EXPECT_EQ(logic.ViewToSeat(5), 6);
    EXPECT_EQ(logic.SeatToView(0), -1);
}

TEST(Logic, ResourceNamesFollowTheirRules) {
    EXPECT_EQ(res::HandTypeVoice(0), "bullrush/sound/0.wav");
    EXPECT_EQ(res::HeadImage(7), "bullrush/Images/HeadImage/K007.png");
    EXPECT_EQ(res::HeadImage(1234), "bullrush/Images/HeadImage/K1234.png");
    EXPECT_EQ(res::ExpressionSheet(3), "resource/images.velp/expression/3.png");
    EXPECT_STREQ(res::kCard, "bullrush/Images/card.png");
}

TEST(Logic, OnlyMouseMovesOverTheViewReachTheScene) {
    HWND view = reinterpret_cast<HWND>(0x1234), panel = reinterpret_cast<HWND>(0x5678);
    struct Case { HWND hwnd; UINT message; int x, y; bool taken; CCPoint at; };
    for (const Case& c : {Case{view, WM_MOUSEMOVE, 10, 0, true, ccp(10, 704)},
                          Case{view, WM_MOUSEMOVE, 397, 704, true, ccp(397, 0)},
                          Case{view, WM_MOUSEMOVE, -3, 5, true, ccp(-3, 699)},
                          Case{panel, WM_MOUSEMOVE, 10, 10, false, {}},
                          Case{view, WM_LBUTTONDOWN, 10, 10, false, {}}}) {
        MSG msg{};
        msg.hwnd = c.hwnd;
        msg.message = c.message;
        msg.lParam = MAKELPARAM(static_cast<WORD>(c.x), static_cast<WORD>(c.y));
        CCPoint p;
        EXPECT_EQ(MouseToScene(msg, view, 704, p), c.taken);
        if (c.taken) {
            EXPECT_EQ(p, c.at);
        }
    }
}

TEST(Logic, HideGuiIsWrittenUnlessItAlreadyReadsYes) {
    const wchar_t* path = L"Software\\Imagination Technologies\\PVRVFRame\\STARTUP\\";
    auto read = [&] {
        char value[64] = {};
        DWORD size = sizeof value - 1;
        RegGetValueA(HKEY_CURRENT_USER, "Software\\Imagination Technologies\\PVRVFRame\\STARTUP", "hide_gui",
                     RRF_RT_REG_SZ, nullptr, value, &size);
        return std::string(value);
    };
    RegDeleteKeyW(HKEY_CURRENT_USER, path);
    HidePVRFrameGui();
    EXPECT_EQ(read(), "YES");
    HKEY key;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    RegSetValueExA(key, "hide_gui", 0, REG_SZ, reinterpret_cast<const BYTE*>("NO"), 3);
    HidePVRFrameGui();
    EXPECT_EQ(read(), "YES");
    RegCloseKey(key);
}

TEST_F(Table, SoundEventSetsTheFlagsAndLogsThem) {
    struct Case { int type; bool open; bool music, effects; const char* musicLog; const char* effectsLog; };
    table->musicOn = true;
    table->effectsOn = true;
    for (const Case& c : {Case{2, false, true, false, "背景音乐开", "音效关"},
                          Case{1, false, false, false, "背景音乐关", "音效关"},
                          Case{0, true, true, true, "背景音乐开", "音效开"},
                          Case{7, false, true, true, "背景音乐开", "音效开"}}) {
        g_requests.logs.clear();
        CMD_Gamesound e;
        e.nSoundType = c.type;
        e.bOpen = c.open;
        logic.OnFrameEvent(&e);
        EXPECT_EQ(table->musicOn, c.music) << c.type;
        EXPECT_EQ(table->effectsOn, c.effects) << c.type;
        EXPECT_EQ(g_requests.logs, (std::vector<std::string>{c.musicLog, c.effectsLog})) << c.type;
    }
}

// A bet range (1003) and the sound event before the table is bound are
// dropped, and stay so once it is bound: nothing is queued.
TEST_F(Table, MessagesBeforeTheTableIsBoundAreIgnored) {
    IGameLogicBR unbound;
    CMD_Gamesound e;
    e.bOpen = true;
    unbound.OnFrameEvent(&e);
    protocol::pro_begin_bet bet;
    bet.minBet = 100;
    bet.maxBet = 500;
    bet.countdown = 10;
    const std::vector<std::uint8_t> frame = WireFrame(bet);
    wirepack::MsgRef<wirepack::IMsgReader> r(wirepack::NewMsgReader());
    ASSERT_TRUE(wirepack::ParseFrame(r.get(), frame.data(), frame.size()));
    unbound.OnMessage(r.get());
    EXPECT_EQ(unbound.game_state, 1);
    EXPECT_EQ(unbound.min_bet, 0);
    EXPECT_EQ(unbound.max_bet, 0);
    EXPECT_EQ(g_requests.logs.size(), 1u);  // only the table's start line, no sound lines

    unbound.game_layer = table;
    table->setLogic(&unbound);
    Seconds(1);
    EXPECT_EQ(unbound.game_state, 1);
    EXPECT_EQ(table->betPrompt(), nullptr);
    for (CCNode* child : table->menu()->getChildren()) EXPECT_NE(child->getTag(), kTagBet);
    table->setLogic(&logic);
}

TEST_F(Table, HoverImageShowsUnderTheMouseAndHidesOnTheNextMoveAway) {
    auto* rules = dynamic_cast<CCMenuItemSprite*>(table->menu()->getChildByTag(kTagRules));
    ASSERT_NE(rules, nullptr);
    auto* normal = dynamic_cast<CCSpriteforMenu*>(rules->getNormalImage());
    ASSERT_NE(normal, nullptr);
    ASSERT_NE(normal->hoverImage, nullptr);
    EXPECT_FALSE(normal->hoverImage->getIsVisible());
    table->onMouseMove(ccp(738, 682));
    EXPECT_TRUE(normal->hoverImage->getIsVisible());
    table->onMouseMove(ccp(100, 100));
    EXPECT_FALSE(normal->hoverImage->getIsVisible());
}

// A click on OK of a modal dialog (the exit dialog, a modal tip) closes it
// from inside its own touch handler: once freed, nothing writes to it.
TEST_F(Table, AModalDialogClosedByItsOkClickIsLeftAloneOnceFreed) {
    struct Case {
        const char* name;
        void (*open)(GameGoing&);
        std::size_t size;
        int exits;
    };
    for (const Case& c : {Case{"exit", [](GameGoing& t) { t.showExitDialog(); }, sizeof(CEixtDlg), 1},
                          Case{"modal tip", [](GameGoing& t) { t.showModalTip(L"比赛即将开始"); }, sizeof(CCTipModelDlg), 0}}) {
        SCOPED_TRACE(c.name);
        SetUp();
        c.open(*table);
        auto* dialog = dynamic_cast<CCTipModelDlg*>(table->getChildren().back());
        ASSERT_NE(dialog, nullptr);
        Frame(0.02);  // the pool lets go: the table holds the dialog alone
        ASSERT_NE(dialog->menu(), nullptr);
        auto* ok = dynamic_cast<CCMenuItem*>(dialog->menu()->getChildren().front());
        ASSERT_NE(ok, nullptr);
        const CCSize size = ok->getContentSize();
        const CCPoint at = ok->convertToWorldSpace(ccp(size.width / 2, size.height / 2));
        CCTouch touch(ccp(at.x, 704 - at.y));
        CCSet touches;
        touches.addObject(&touch);
        g_recycle = {dialog, c.size, nullptr};
        CCTouchDispatcher::sharedDispatcher()->touchesBegan(&touches);
        CCTouchDispatcher::sharedDispatcher()->touchesEnded(&touches);
        EXPECT_EQ(g_requests.exits, c.exits);
        ASSERT_EQ(g_recycle.held, static_cast<void*>(dialog)) << "OK closed and freed the dialog";
        EXPECT_TRUE(HeldUntouched()) << "the freed dialog was written to";
        std::free(std::exchange(g_recycle, Recycle{}).held);
    }
}

// Expressions of a table of the test's own (every sheet 64 x 64): each
// plays its loop count of times, none and refused ones included, and the
// seat's last bubble goes whatever the new one does.
class Expressions : public Table {
protected:
    void SetUp() override {
        Table::SetUp();
        std::ofstream("expressions_test.ini") << "[Setting]\ncount=5\n"
                                                 "loop0=2\nRowCol0=2,2,4\n"
                                                 "loop1=0\nRowCol1=2,2,4\n"
                                                 "loop2=1\nRowCol2=3,1431655766,7\n"  // 3 x that wraps to 2 in 32 bits
                                                 "loop3=1\n"                           // no cells
                                                 "loop4=30\nRowCol4=1,1,1\n";
        LoadExpressionTable(L"expressions_test.ini");
    }
    void TearDown() override {
        LoadExpressionTable();
        Table::TearDown();
    }
};

TEST_F(Expressions, EachPlaysItsLoopCountOfTimes) {
    struct Case {
        int expression;
        double stillAt, goneAt;  // seconds
    } cases[] = {{0, 0.5, 1.0}, {1, -1, 0.1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        table->playExpression(1, c.expression);
        ASSERT_NE(table->expressionBubble(1), nullptr);
        if (c.stillAt > 0) {
            Seconds(c.stillAt);
            EXPECT_NE(table->expressionAnimation(1), nullptr);
            Seconds(c.goneAt - c.stillAt);
        } else {
            Seconds(c.goneAt);
        }
        EXPECT_EQ(table->expressionBubble(1), nullptr);
        EXPECT_EQ(table->expressionAnimation(1), nullptr);
    }
}

TEST_F(Expressions, ARefusedOneTakesTheSeatsLastBubbleDown) {
    for (int refused : {2, 3, 99}) {
        SCOPED_TRACE(refused);
        table->playExpression(2, 4);  // three seconds
        ASSERT_NE(table->expressionBubble(2), nullptr);
        table->playExpression(2, refused);
        EXPECT_EQ(table->expressionBubble(2), nullptr);
        EXPECT_EQ(table->expressionAnimation(2), nullptr);
    }
}

TEST_F(Expressions, ACountPastTheLimitReadsTheFirstThousandAndSaysSo) {
    std::ofstream("expressions_test.ini") << "[Setting]\ncount=2000000000\nname0=smile\nloop0=1\nRowCol0=1,1,1\n";
    platform.logs.clear();
    LoadExpressionTable(L"expressions_test.ini");
    ASSERT_EQ(ExpressionTable().size(), 1000u);
    EXPECT_EQ(ExpressionTable()[0].name, L"smile");
    EXPECT_EQ(platform.logs, std::vector<std::string>{"expression count 2000000000: only the first 1000 are read"});
}

// Shut down, the plug-in lets go of the table the engine's purge frees,
// and binds nothing more.
TEST_F(Table, ShutdownLetsGoOfTheTable) {
    logic.Shutdown();
    EXPECT_EQ(logic.game_layer, nullptr);
    MSG msg{};
    logic.OnWindowMessage(&msg);
    EXPECT_EQ(logic.game_layer, nullptr);
    EXPECT_EQ(g_requests.ready, 0);
    EXPECT_TRUE(CCDirector::sharedDirector()->purgeIfEnded());
}

TEST(Logic, ShutdownGivesBackWhatTheObjectHoldsBeforeTheFrameFreesIt) {
    CCDirector::sharedDirector()->reset();
    const long before = g_liveBlocks;
    IGameLogicBase* plugin = new IGameLogicBR;  // as the factory makes it
    {
        auto& logic = *static_cast<IGameLogicBR*>(plugin);
        const std::u16string name = u"一个很长很长的玩家昵称，放不进对象本身";
        logic.my_info.nickname = name;
        logic.my_info.account = name;
        logic.players.assign(6, HandPlayer(5001, 1, 1200, name.c_str(), 3));
        logic.seat_info.uid_in_seats.assign(6, 5001);
        logic.seat_info.playing_in_seats.assign(6, true);
        logic.game_end = new protocol::pro_game_end;
    }
    plugin->Shutdown();
    ::operator delete(static_cast<void*>(plugin));  // as the frame frees it: no destructor
    EXPECT_EQ(g_liveBlocks - before, 0) << "blocks left behind";
    CCDirector::sharedDirector()->reset();
}

// A scene run for one frame by a director of its own, as the loop's first
// frame runs it, before anything has bound the table.
class FirstFrame {
public:
    // The scene is made once the director is fresh (its reset frees what
    // was made before).
    explicit FirstFrame(CCScene* (*makeScene)()) {
        StartFrame();
        SetPlatform(&platform_);
        director->reset();
        director->setOpenGLView(&view_);
        director->runWithScene(makeScene());
        director->mainLoop();
    }
    ~FirstFrame() {
        director->reset();
        SetPlatform(nullptr);
    }
    CCDirector* const director = CCDirector::sharedDirector();

private:
    FakePlatform platform_;
    FakeView view_;
};

// The first message after the scene runs binds the table and asks the
// frame once; the waiting tip comes with the first seat list, not before.
TEST(Logic, BindingSendsReadyOnceAndNoWaitingTipYet) {
    IGameLogicBR logic;
    FirstFrame first(&GameGoing::scene);
    MSG msg{};
    logic.OnWindowMessage(&msg);
    logic.OnWindowMessage(&msg);
    ASSERT_NE(logic.game_layer, nullptr);
    EXPECT_EQ(g_requests.ready, 1);
    EXPECT_EQ(logic.game_layer->getChildByTag(kTagWaitingTip), nullptr);
    logic.Shutdown();
}

TEST(Logic, ASceneWithoutItsTableEndsTheEngineAndSendsNoReady) {
    IGameLogicBR logic;
    FirstFrame first([] { return CCScene::node(); });  // the table's layer failed to start
    MSG msg{};
    logic.OnWindowMessage(&msg);
    EXPECT_EQ(logic.game_layer, nullptr);
    EXPECT_EQ(g_requests.ready, 0);
    EXPECT_TRUE(first.director->isEnded()) << "the loop ends with the engine";
    EXPECT_EQ(g_requests.logs, std::vector<std::string>{"牌桌没有建立，游戏无法开始"});
}
