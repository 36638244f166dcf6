// The table's window-free rules as tables of cases.
#include "rules.h"

#include <gtest/gtest.h>

#include <climits>

using namespace rules;

// The cases fit one rule. While looking on, the view is seat − 1 whatever mySeat is. While seated,
// the view is how many seats the seat lies after mySeat, going round six, so seat 2 from mySeat 3
// is view 5. Seats outside 1..6, and a seated mySeat of 0, give −1.
TEST(Rules, SeatToViewAndBack) {
    struct Case {
        int seat, mySeat;
        bool lookOn;
        int view;
    };
    const Case cases[] = {
        {1, 1, true, 0},   {6, 1, true, 5},   {3, 3, false, 0},  {4, 3, false, 1},  {2, 3, false, 5},
        {6, 3, false, 3},  {1, 6, false, 1},  {0, 3, false, -1}, {7, 3, false, -1}, {-2, 3, true, -1},
        {7, 1, true, -1},  {1000, 2, false, -1}, {3, 0, false, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SeatToView(c.seat, c.mySeat, c.lookOn), c.view) << c.seat << " " << c.mySeat << " " << c.lookOn;
        if (c.view >= 0) {
            // The reverse is checked only for cases that map, since −1 has no seat to go back to.
            EXPECT_EQ(ViewToSeat(c.view, c.mySeat, c.lookOn), c.seat);
        }
    }
    // Sit-down buttons 7 to 12 are views 0 to 5; the continue request sends view 14's seat.
    EXPECT_EQ(ViewToSeat(12 - 7, 3, false), 2);
    EXPECT_EQ(ViewToSeat(9 - 7, 1, true), 3);
    // ViewToSeat does no range check here. While looking on, view 14 is just 14 + 1 = 15. While
    // seated it lands where view 2 does (14 mod 6 = 2), so mySeat 3 gives seat 5.
    EXPECT_EQ(ViewToSeat(14, 1, true), 15);
    EXPECT_EQ(ViewToSeat(14, 3, false), 5);
}

TEST(Rules, BetButtons) {
    struct Case {
        int min, max;
        std::vector<int> values;
        std::vector<float> xs;
    };
    // With four buttons the inner values step by (max − min) / 3, truncated. For 100..500 that
    // gives 233 and 366. For 1..INT_MAX the step 715827882 gives 715827883 and 1431655765 without
    // overflow, and the last button is max itself. A minimum above the maximum gives one button at
    // the minimum, and an end of zero or below gives none.
    const Case cases[] = {
        {100, 100, {100}, {397}},
        {100, 120, {100, 120}, {345, 465}},
        {100, 130, {100, 115, 130}, {300, 400, 500}},
        {100, 500, {100, 233, 366, 500}, {258, 348, 438, 528}},
        {200, 100, {200}, {397}},
        {0, 100, {}, {}},
        {100, 0, {}, {}},
        {-5, 100, {}, {}},
        {1, INT_MAX, {1, 715827883, 1431655765, INT_MAX}, {258, 348, 438, 528}},
    };
    for (const Case& c : cases) {
        std::vector<int> values;
        std::vector<float> xs;
        for (const BetButton& b : BetButtons(c.min, c.max)) values.push_back(b.value), xs.push_back(b.x);
        EXPECT_EQ(values, c.values) << c.min << ".." << c.max;
        EXPECT_EQ(xs, c.xs) << c.min << ".." << c.max;
    }
}

// Cell numbers are compared as they stand. 120000 piles ten chips of cell 6 in column 0, levels 0
// to 9. Zero and negative values give no chips and no columns.
TEST(Rules, ChipStacks) {
    struct Case {
        int value;
        std::vector<Chip> chips;  // cell, column, level
        int columns;
    };
    const Case cases[] = {
        {1234, {{5, 0, 0}, {3, 1, 0}, {3, 1, 1}, {2, 2, 0}, {1, 0, 1}}, 4},
        {10, {{1, 0, 0}, {1, 0, 1}}, 1},
        {0, {}, 0},
        {-7, {}, 0},
        {25, {{2, 0, 0}}, 1},
        {10000 * 12, {{6, 0, 0}, {6, 0, 1}, {6, 0, 2}, {6, 0, 3}, {6, 0, 4}, {6, 0, 5}, {6, 0, 6}, {6, 0, 7}, {6, 0, 8},
                      {6, 0, 9}}, 1},
    };
    for (const Case& c : cases) {
        ChipStack s = StackChips(c.value);
        // This is an assertion rather than an expectation so that a stack of the wrong length
        // stops the case before the loop indexes c.chips past its end.
        ASSERT_EQ(s.chips.size(), c.chips.size()) << c.value;
        for (std::size_t i = 0; i < s.chips.size(); ++i) {
            EXPECT_EQ(s.chips[i].cell, c.chips[i].cell) << c.value << " chip " << i;
            EXPECT_EQ(s.chips[i].column, c.chips[i].column) << c.value << " chip " << i;
            EXPECT_EQ(s.chips[i].level, c.chips[i].level) << c.value << " chip " << i;
        }
        EXPECT_EQ(s.columns, c.columns) << c.value;
    }
}

TEST(Rules, PileSums) {
    struct Case {
        int pile, landed;
        bool fits;
        int sum;
    };
    // The sum fits exactly at INT_MAX and at INT_MIN, and one step further either way reports
    // failure.
    const Case cases[] = {{100, 133, true, 233},      {INT_MAX - 5, 5, true, INT_MAX}, {INT_MAX - 5, 6, false, 0},
                          {INT_MAX, INT_MAX, false, 0}, {INT_MIN + 5, -5, true, INT_MIN}, {INT_MIN, -1, false, 0}};
    for (const Case& c : cases) {
        int sum = 0;
        // sum is read only when the call reports a fit, so nothing is assumed about what it holds
        // after an overflow.
        EXPECT_EQ(PileSum(c.pile, c.landed, sum), c.fits) << c.pile << " + " << c.landed;
        if (c.fits) {
            EXPECT_EQ(sum, c.sum) << c.pile << " + " << c.landed;
        }
    }
}

TEST(Rules, HandBadges) {
    struct Case {
        int type, cell, multiplier;
        bool bull;
    };
    // Types 1 to 6 share cell 21 at multiplier 1, 7 to 9 cell 22 at 2, and 10 cell 23 at 3. Types
    // 12 to 20 stay on cell 23 at 4 with no bull, although 20 has no name. −1 gets cell −1.
    const Case cases[] = {{0, 20, 1, false}, {1, 21, 1, true},  {6, 21, 1, true},  {7, 22, 2, true},
                          {9, 22, 2, true},  {10, 23, 3, true}, {12, 23, 4, false}, {19, 23, 4, false},
                          {20, 23, 4, false}, {-1, -1, 1, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(HasHandTypeName(c.type), c.type >= 0 && c.type < 20) << c.type;
        EXPECT_EQ(BadgeOf(c.type).cell, c.cell) << c.type;
        EXPECT_EQ(BadgeOf(c.type).multiplier, c.multiplier) << c.type;
        EXPECT_EQ(HighlightsBull(c.type), c.bull) << c.type;
    }
}

TEST(Rules, DealStepsAndCountdown) {
    // Five cards: 30 steps, the last one ends the deal.
    int last = -1;
    // last keeps the highest step flagged, so this proves step 29 is flagged, not that no earlier
    // step is.
    for (int k = 0; k < 30; ++k)
        if (DealStepAt(k, 5).last) last = k;
    EXPECT_EQ(last, 29);
    // Steps go card by card across the six views: 13 = 2 × 6 + 1 gives card 2 at view 1.
    EXPECT_EQ(DealStepAt(13, 5).view, 1);
    EXPECT_EQ(DealStepAt(13, 5).card, 2);

    std::vector<int> shown{10};
    // The loop runs until CountdownNext refuses. From 10 it jumps after 6 to −5 and climbs back to
    // 0, which has no next. 101 is refused at once.
    for (int next; CountdownNext(shown.back(), next);) shown.push_back(next);
    EXPECT_EQ(shown, (std::vector<int>{10, 9, 8, 7, 6, -5, -4, -3, -2, -1, 0}));
    shown = {3};
    for (int next; CountdownNext(shown.back(), next);) shown.push_back(next);
    EXPECT_EQ(shown, (std::vector<int>{3, 2, 1, 0}));
    int next = 0;
    EXPECT_FALSE(CountdownNext(101, next));
}

TEST(Rules, RoundEndLines) {
    // The name's field is 20 places; a character at or above 0x80 takes two.
    struct Case {
        std::u16string name, line;
    };
    const std::u16string smile = u"\U0001F600";
    std::u16string elevenSmiles, tenSmiles;
    for (int i = 0; i < 11; ++i) elevenSmiles += smile;
    for (int i = 0; i < 10; ++i) tenSmiles += smile;
    // A surrogate pair counts as two places, so ten of them fill the field and the eleventh is
    // dropped whole. "ab" gets 18 spaces of padding, and three wide characters get 14.
    const Case cases[] = {
        {std::u16string(10, u'好'), u"\u3000" + std::u16string(10, u'好')},  // ten Chinese characters fill it
        {std::u16string(20, u'好'), u"\u3000" + std::u16string(10, u'好')},
        {u"abcdefghijklmnopqrst", u"\u3000abcdefghijklmnopqrst"},
        {u"ab", u"\u3000ab" + std::u16string(18, u' ')},
        {u"任盈盈", u"\u3000任盈盈" + std::u16string(14, u' ')},
        {std::u16string(300, u'x'), u"\u3000" + std::u16string(20, u'x')},
        {std::u16string(19, u'x') + u"好", u"\u3000" + std::u16string(19, u'x') + u" "},  // no half character
        {u"a" + std::u16string(10, u'好'), u"\u3000a" + std::u16string(9, u'好') + u" "},
        {elevenSmiles, u"\u3000" + tenSmiles},  // never half of a pair
        {u"", u"\u3000" + std::u16string(20, u' ')},
    };
    for (const Case& c : cases) EXPECT_EQ(RoundEndNameLine(c.name), c.line);
    // A positive score gets a leading space where a negative one has its minus, so 25 and −25 are
    // equally wide; 0 takes the space too.
    EXPECT_EQ(ScoreLine(25), u" 25");
    EXPECT_EQ(ScoreLine(-25), u"-25");
    EXPECT_EQ(ScoreLine(0), u" 0");
}

// Bounded keeps at most size − 1 units, as a buffer that leaves room for a terminator: 4 keeps
// "abc", and 0 keeps nothing.
TEST(Rules, BoundedTexts) {
    EXPECT_EQ(Bounded(u"abcdef", 4), u"abc");
    EXPECT_EQ(Bounded(u"abc", 4), u"abc");
    // Three units would end on the first half of the pair, so the cut backs up to "ab".
    EXPECT_EQ(Bounded(u"ab\U0001F600", 4), u"ab");  // no half of a surrogate pair
    EXPECT_EQ(Bounded(u"abc", 0), u"");
    const std::wstring longName(500, L'n');
    const std::wstring line = FormatWideBounded(200, L"[%ls]", longName.c_str());
    // The formatters keep the same rule: 200 places keep 199 characters of the 502-character text,
    // and 8 cuts "abcdef-42" to its first 7.
    EXPECT_EQ(line.size(), 199u);
    EXPECT_EQ(line.substr(0, 3), L"[nn");
    EXPECT_EQ(FormatBounded(8, "%s-%d", "abcdef", 42), "abcdef-");
}

TEST(Rules, AddBlood) {
    // The fraction is clamped to 0..1 before scaling 700: half gives 350, 2.0 stays at 700, and
    // −1.0 gives 0.
    EXPECT_EQ(ChosenBlood(700, 0, 1.0f), 700);
    EXPECT_EQ(ChosenBlood(700, 0, 0.5f), 350);
    EXPECT_EQ(ChosenBlood(700, 0, 2.0f), 700);
    EXPECT_EQ(ChosenBlood(700, 0, -1.0f), 0);
    // Both costs fit amount × second argument / 100: 350 × 50 / 100 = 175, and 250 × 40 / 100 =
    // 100.
    EXPECT_EQ(AddBloodCost(350, 50), 175);
    EXPECT_EQ(AddBloodCost(250, 40), 100);
}
