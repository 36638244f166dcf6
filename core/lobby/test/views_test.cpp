/*
 * Tests the lobby view helpers: navigation button places from a decimal-digit value, play-time
 * tips and timer actions, the online clock texts, wallet layout and update-progress stall
 * detection. The navigation step is computed from the digit count of the value, including digits
 * that name no button. Wallet and nick positions grow with text length.
 */
#include "lobby/views.h"

#include <gtest/gtest.h>

#include <vector>

namespace lobby {
namespace {

TEST(Navigation, Layouts) {
    const int w = 1018;
    auto all = NavigationLayout(1234567, w);
    // With w = 1018, (1018 - 476) / 7 = 77, so g7 is 9 and the slots are 77 apart from x = 351.
    const int g7 = (w - 476) / 7 - 68;
    for (int k = 0; k < 7; ++k) {
        EXPECT_TRUE(all[k].visible);
        EXPECT_EQ(all[k].x, 351 + k * (g7 + 68));
    }
    // For 31, button 3 (index 2) takes slot 0 at 351. Button 1 takes slot 1 at 351 + 271 = 622,
    // since (1018 - 476) / 2 = 271.
    auto two = NavigationLayout(31, w);
    const int g2 = (w - 476) / 2 - 68;
    EXPECT_TRUE(two[2].visible);
    EXPECT_EQ(two[2].x, 351);
    EXPECT_TRUE(two[0].visible);
    EXPECT_EQ(two[0].x, 351 + g2 + 68);
    EXPECT_EQ(std::count_if(two.begin(), two.end(), [](const NavPlace& p) { return p.visible; }), 2);

    // The 8 counts toward the step and keeps slot 0, so button 1 still lands at 622.
    auto eight = NavigationLayout(81, w);  // the 8 keeps its place empty
    EXPECT_EQ(eight[0].x, 351 + g2 + 68);

    // Zero and negative values show no button at all.
    for (std::int32_t none : {0, -5})
        for (const auto& p : NavigationLayout(none, w)) EXPECT_FALSE(p.visible);
}

// A digit 0, 8 or 9 names no button and takes no place of its own; the
// first digit's place (351) is kept even when it names nothing.
TEST(Navigation, DigitsThatNameNothing) {
    const int w = 1018;
    const struct {
        std::int32_t value;
        std::vector<std::pair<int, int>> placed;  // button index in id order, slot k
    } cases[] = {
        {81, {{0, 1}}},
        {18, {{0, 0}}},
        {1823, {{0, 0}, {1, 1}, {2, 2}}},
        {1092, {{0, 0}, {1, 1}}},
        {9912, {{0, 1}, {1, 2}}},
        {8007, {{6, 1}}},
    };
    for (const auto& c : cases) {
        int digits = 0;
        for (std::int32_t v = c.value; v > 0; v /= 10) ++digits;
        // Every digit counts, so for 9912 the step is 542 / 4 = 135. Button 1 is then at 486 and
        // button 2 at 621.
        const int g = (w - 476) / digits - 68;
        const auto layout = NavigationLayout(c.value, w);
        std::vector<bool> expected(layout.size(), false);
        for (auto [index, slot] : c.placed) {
            expected[index] = true;
            EXPECT_TRUE(layout[index].visible) << c.value << " button " << index;
            EXPECT_EQ(layout[index].x, 351 + slot * (g + 68)) << c.value << " button " << index;
        }
        for (std::size_t i = 0; i < layout.size(); ++i) {
            if (expected[i]) continue;
            EXPECT_FALSE(layout[i].visible) << c.value << " button " << i;
        }
    }
}

TEST(PlayTime, Tips) {
    // The tips fall at the whole hours up to 10800, and 166 also shows at 16200. From 18000, 167
    // recurs at 19200 and 20400 but not at 19201.
    const std::pair<int, int> tips[] = {{3599, 0}, {3600, 164}, {7200, 165}, {10800, 166}, {16200, 166},
                                        {17999, 0}, {18000, 167}, {19200, 167}, {19201, 0}, {20400, 167}};
    for (auto [s, id] : tips) EXPECT_EQ(PlayTimeTipString(s), id) << s;
    // The cutoff is the date eighteen years earlier, as a yyyymmdd number.
    const int cutoff = AdultCutoff(2026, 12, 14);
    EXPECT_EQ(cutoff, 20081214);
    // With 4 and a birth date before the cutoff the timer stops. A later date or a date of 0 gives
    // a tip, and 0 as the second argument adds the register hint. 3601 is not a tip second, so it
    // gives None.
    EXPECT_EQ(PlayTimeTick(3600, 4, 19900101, cutoff), PlayTimeAction::StopTimer);
    EXPECT_EQ(PlayTimeTick(3600, 4, 20100101, cutoff), PlayTimeAction::Tip);
    EXPECT_EQ(PlayTimeTick(3600, 4, 0, cutoff), PlayTimeAction::Tip);
    EXPECT_EQ(PlayTimeTick(3600, 0, 19900101, cutoff), PlayTimeAction::TipWithRegisterHint);
    EXPECT_EQ(PlayTimeTick(3601, 0, 0, cutoff), PlayTimeAction::None);
    EXPECT_FALSE(PlayTimeAtLogin(4, 19900101, cutoff).startTimer);
    EXPECT_TRUE(PlayTimeAtLogin(0, 19900101, cutoff).showHint);
}

TEST(Clock, OnlineTexts) {
    EXPECT_EQ(OnlineText(0), u"已在线  00:00");
    // Leftover seconds are dropped from the minutes, and hours can grow past two digits.
    EXPECT_EQ(OnlineText(3 * 3600 + 5 * 60 + 59), u"已在线  03:05");
    EXPECT_EQ(OnlineText(100 * 3600), u"已在线  100:00");
    EXPECT_EQ(OnlineLightItem(10799), 102);
    EXPECT_EQ(OnlineLightItem(10800), 101);
    EXPECT_EQ(OnlineLightItem(18000), 100);
    EXPECT_EQ(WeekdayName(0), u"日");
    EXPECT_EQ(WeekdayName(6), u"六");
}

TEST(SelfInfo, WalletLayout) {
    const auto none = LayoutWallet({});
    EXPECT_EQ(none.coins[2].text, u"晶券:0");
    EXPECT_EQ(none.buttonX, 234);
    EXPECT_EQ(none.experience, u"总经验:0");
    // Missing coin types show 0. 3000000000 is beyond 32-bit range and must still print whole.
    const auto l = LayoutWallet({{1, 5000}, {2, 3000000000LL}, {4, 1200}});
    EXPECT_EQ(l.coins[1].text, u"晶豆:3000000000");
    // "晶豆:3000000000" has 13 characters, which gives 7 × 13 + 212 for the button.
    EXPECT_EQ(l.buttonX, 7 * 13 + 212);  // placed by the longest present text
    EXPECT_EQ(l.coins[1].width, 7 * 13 + 12);
    EXPECT_EQ(l.coins[2].text, u"晶券:0");
    EXPECT_EQ(l.experience, u"总经验:1200");
    // A width of 8 half-width units puts the nick button at 122.
    EXPECT_EQ(NickButtonX(8), 122);  // four Chinese characters
    // At 17 the text fits one 14-pixel line, while 18 needs two.
    EXPECT_EQ(IndulgeTextHeight(17), 14);
    EXPECT_EQ(IndulgeTextHeight(18), 28);
}

TEST(UpdateProgress, StallAndEnd) {
    UpdateProgress p;
    EXPECT_FALSE(p.Report(10, 100).slow);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(p.Report(10, 100).slow);
    // Slow turns on only at the fifth report of the same value, and it stays on while the value
    // changes.
    EXPECT_TRUE(p.Report(10, 100).slow);  // the fifth call with the same value
    const auto next = p.Report(50, 100);
    EXPECT_TRUE(next.slow);               // stays slow
    EXPECT_EQ(next.position, 50);
    // Positions are capped at the total. INT64_MAX - 1 of INT64_MAX gives 99, not 100.
    EXPECT_EQ(p.Report(500, 100).position, 100);
    EXPECT_EQ(p.Report(INT64_MAX - 1, INT64_MAX).position, 99);
    // A report of 0 of 0 marks the end and clears the slow state for the next run.
    const auto end = p.Report(0, 0);
    EXPECT_TRUE(end.finished);
    EXPECT_FALSE(p.Report(1, 100).slow);  // cleared by the end
}

}  // namespace
}  // namespace lobby
