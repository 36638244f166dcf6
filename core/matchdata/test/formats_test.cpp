// Texts of the match views and the stake choice of the sign-up panes.
#include "matchdata/formats.h"
#include "text/ansi.h"

#include <map>

#include <gtest/gtest.h>

namespace matchdata {
namespace {

// S converts each UTF-16 result to UTF-8, so EXPECT_EQ can compare it with the narrow literals in
// the tables and print a readable failure.
std::string S(const std::u16string& s) { return text::to_utf8(s); }

// Start times are packed as decimal YYYYMMDDhhmmss. The day words follow calendar days, not
// 24-hour spans, so 20260201200000 still counts as tomorrow from 31 Jan across the month end. Two
// days out falls back to MM-DD hh:mm. Month 13, a negative number and a date in 1899 all give
// "--".
TEST(Formats, PlanTimeCountsCalendarDays) {
    const LocalTime today{2026, 1, 31, 15, 0, 0};
    struct Case { std::int64_t start; const char* text; } cases[] = {
        {20260131090500, "今天 09:05"},
        {20260201200000, "明天 20:00"},   // across the end of a month
        {20260130235900, "昨天 23:59"},
        {20260202090500, "02-02 09:05"},
        {20251231000000, "12-31 00:00"},
        {20261301000000, "--"},            // month 13
        {-5, "--"},
        {18991231000000, "--"},
    };
    // Streaming the raw start value names the failing row.
    for (const Case& c : cases) EXPECT_EQ(S(FormatPlanTime(c.start, today)), c.text) << c.start;
}

// INT64_MIN is listed because its magnitude has no positive int64 counterpart, so Dec has to print
// it without negating it.
TEST(Formats, DecimalNumbers) {
    struct Case { std::int64_t value; const char* text; } cases[] = {
        {0, "0"}, {7, "7"}, {10, "10"}, {-1, "-1"}, {-2147483648LL, "-2147483648"},
        {INT64_MAX, "9223372036854775807"}, {INT64_MIN, "-9223372036854775808"},
    };
    for (const Case& c : cases) EXPECT_EQ(S(Dec(c.value)), c.text) << c.value;
    // Both appenders write after the "/" that is already there. The today value used here is at
    // midnight, yet the same date still gives the today word.
    std::u16string joined = u"/";
    AppendDec(joined, 60);
    AppendPlanTime(joined, 20260131090500, {2026, 1, 31, 0, 0, 0});
    EXPECT_EQ(S(joined), "/60今天 09:05");  // both append to what is there
}

// Unlike FormatPlanTime, FormatStartTime subtracts the dates as plain YYYYMMDD integers. Only a
// difference of 0 or -1 gets a day word, so the day after across a month end (difference 70) shows
// as MM-DD.
TEST(Formats, StartTimeComparesDateNumbers) {
    const LocalTime today{2026, 1, 31, 15, 0, 0};
    EXPECT_EQ(S(FormatStartTime(20260131090500, today)), "今天 09:05");
    EXPECT_EQ(S(FormatStartTime(20260201200000, today)), "02-01 20:00");  // 20260201 - 20260131 = 70
    EXPECT_EQ(S(FormatStartTime(20260130100000, today)), "昨天 10:00");
}

// The countdown is start minus now. Example: from 2026-01-31 10:00:00 to 2026-02-02 13:04:05 is 2
// days 3:04:05, printed with the 天 prefix. A start at or before now, or an invalid date, gives
// 00:00:00.
TEST(Formats, Countdown) {
    const LocalTime now{2026, 1, 31, 10, 0, 0};
    struct Case { std::int64_t start; const char* text; } cases[] = {
        {20260202130405, "2天 03:04:05"},
        {20260131100001, "00:00:01"},
        {20260131235959, "13:59:59"},
        {20260131100000, "00:00:00"},
        {20250101000000, "00:00:00"},
        {20261331000000, "00:00:00"},
    };
    for (const Case& c : cases) EXPECT_EQ(S(FormatCountdown(c.start, now)), c.text) << c.start;
}

// The expected pairs reduce 100 : p for p of 40, 50, 60 and 70 (100:40 becomes 5 : 2), but keep
// 100 : 55 unreduced. Both 100 and 200 give 1 : 1. A zero fee, or a zero or negative percent,
// gives 不回兑.
TEST(Formats, ExchangeRatio) {
    struct Case { std::int32_t fee, p; const char* text; } cases[] = {
        {1, 100, "1 : 1"}, {1, 200, "1 : 1"}, {1, 50, "2 : 1"}, {1, 40, "5 : 2"}, {1, 60, "5 : 3"},
        {1, 70, "10 : 7"}, {1, 55, "100 : 55"}, {1, 0, "不回兑"}, {0, 10, "不回兑"}, {1, -10, "不回兑"}};
    for (const Case& c : cases) EXPECT_EQ(S(FormatExchangeRatio(c.fee, c.p)), c.text) << c.p;
}

// The four calls pin the range edges: 11 and 19 get the suffix, 10 and 20 get nothing.
TEST(Formats, RoomRows) {
    EXPECT_EQ(S(RoomLevelSuffix(11)), ".1119");
    EXPECT_EQ(S(RoomLevelSuffix(19)), ".1119");
    EXPECT_EQ(S(RoomLevelSuffix(10)), "");
    EXPECT_EQ(S(RoomLevelSuffix(20)), "");
    MatchRecord room;
    room.kind = kRoom;
    // A room with no fee at all gets the trial text.
    EXPECT_EQ(S(RoomInfoText(room)), "仅供体验, 不回兑");
    room.feeAmount = 1000;
    room.exchangePercent = 10;
    room.baseAmount = 50;
    // The base shown is baseAmount × exchangePercent / 100: 50 × 10 / 100 = 5. The fee is printed
    // as it stands.
    EXPECT_EQ(S(RoomInfoText(room)), "底:5豆, 1000豆进场, 可回兑");
    room.exchangePercent = 2000000000;  // the product passes 32 bits
    room.baseAmount = 2000000000;
    // 2000000000 × 2000000000 = 4e18, which still fits in 64 bits. Divided by 100 that gives
    // 40000000000000000.
    EXPECT_EQ(S(RoomInfoText(room)), "底:40000000000000000豆, 1000豆进场, 可回兑");
}

// Currency 2 and currency 1001 have names; an unknown currency, 5 here, gets the placeholder name.
TEST(Formats, CurrencyNames) {
    EXPECT_EQ(S(FeeText(100, 2)), "100晶豆");
    EXPECT_EQ(S(FeeText(3, 1001)), "3参赛券");
    EXPECT_EQ(S(CurrencyName(5)), "无类型");
}

// One table row: two fee pairs (currency, amount), a condition pair, and the wallet as
// currency/amount pairs. Then come the expected choice (-1 for none), visible/enabled/checked for
// both choice controls, the single-fee text t1, the condition label and whether the action is
// enabled.
struct StakeCase {
    const char* name;
    std::int32_t fee1c, fee1, fee2c, fee2, condc, cond;
    Wallet wallet;
    std::int32_t choice;
    bool r1Visible, r1Enabled, r1Checked, r2Visible, r2Enabled, r2Checked;
    bool t1Visible, t1Enabled;
    const char* t1;
    bool condEnabled;
    const char* condText;
    bool action;
};

// A single fee hides both choice controls and shows the fee in t1. An unaffordable currency-1 fee
// disables t1 and the action, while an unaffordable currency-2 fee keeps both enabled. With two
// fees the first affordable one is chosen, and an unaffordable one is disabled. An unmet condition
// disables the condition label and the action.
TEST(Formats, StakeChoice) {
    const StakeCase cases[] = {
        {"free", 0, 0, 0, 0, 0, 0, {}, -1, false, true, false, false, true, false, true, true, "免费", true, "无", true},
        {"free with unmet condition", 0, 0, 0, 0, 1, 50, {{1, 49}}, -1, false, true, false, false, true, false, true,
         true, "免费", false, "50晶币", false},
        {"one fee unaffordable", 1, 100, 0, 0, 0, 0, {{1, 99}}, -1, false, false, false, false, false, false, true,
         false, "100晶币", true, "无", false},
        {"one fee of beans unaffordable", 2, 100, 0, 0, 0, 0, {{2, 5}}, -1, false, true, false, false, false, false,
         true, true, "100晶豆", true, "无", true},
        {"one fee affordable", 1, 100, 0, 0, 0, 0, {{1, 100}}, 0, false, true, true, false, false, false, true, true,
         "100晶币", true, "无", true},
        {"two fees, second affordable", 1, 100, 3, 5, 0, 0, {{1, 1}, {3, 5}}, 1, true, false, false, true, true, true,
         false, false, "", true, "无", true},
        {"two fees, both affordable", 1, 100, 3, 5, 0, 0, {{1, 100}, {3, 5}}, 0, true, true, true, true, true, false,
         false, true, "", true, "无", true},
        {"two fees, none affordable", 1, 100, 3, 5, 0, 0, {{1, 1}}, -1, true, false, false, true, false, false, false,
         false, "", true, "无", false},
    };
    // Each row builds a fresh timed-match record. SCOPED_TRACE tags every following failure with
    // the row's name.
    for (const StakeCase& c : cases) {
        MatchRecord r;
        r.kind = kTimedMatch;
        r.feeCurrency = c.fee1c;
        r.feeAmount = c.fee1;
        r.fee2Currency = c.fee2c;
        r.fee2Amount = c.fee2;
        r.conditionCurrency = c.condc;
        r.conditionAmount = c.cond;
        const StakeView v = ChooseStake(r, c.wallet);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(v.choice, c.choice);
        EXPECT_EQ(v.r1.visible, c.r1Visible);
        EXPECT_EQ(v.r1.enabled, c.r1Enabled);
        EXPECT_EQ(v.r1.checked, c.r1Checked);
        EXPECT_EQ(v.r2.visible, c.r2Visible);
        EXPECT_EQ(v.r2.enabled, c.r2Enabled);
        EXPECT_EQ(v.r2.checked, c.r2Checked);
        EXPECT_EQ(v.t1.visible, c.t1Visible);
        EXPECT_EQ(v.t1.enabled, c.t1Enabled);
        EXPECT_EQ(S(v.t1.text), c.t1);
        EXPECT_EQ(v.condition.enabled, c.condEnabled);
        EXPECT_EQ(S(v.condition.text), c.condText);
        EXPECT_EQ(v.actionEnabled, c.action);
    }
}

// The third argument adds the settle note to a room's single-fee text; false leaves only the
// amount and currency name. The wallet is empty here.
TEST(Formats, RoomNoteFollowsASingleRoomFee) {
    MatchRecord room;
    room.kind = kRoom;
    room.feeCurrency = 2;
    room.feeAmount = 1000;
    EXPECT_EQ(S(ChooseStake(room, {}, true).t1.text), "1000晶豆(游戏结束后将根据输赢回兑)");
    EXPECT_EQ(S(ChooseStake(room, {}, false).t1.text), "1000晶豆");
}

// With no fees the chosen amount is 0. With only fee2 set, choice 0 still takes fee2. Once both
// fees are set, choice 0 takes fee1 and choice 1 takes fee2.
TEST(Formats, ChosenFee) {
    MatchRecord r;
    ApplyChosenFee(r, 0);
    EXPECT_EQ(r.chosenFeeAmount, 0);
    r.fee2Currency = 3;
    r.fee2Amount = 5;
    ApplyChosenFee(r, 0);  // the only fee whatever the choice
    EXPECT_EQ(r.chosenFeeCurrency, 3);
    r.feeCurrency = 1;
    r.feeAmount = 100;
    ApplyChosenFee(r, 0);
    EXPECT_EQ(r.chosenFeeCurrency, 1);
    EXPECT_EQ(r.chosenFeeAmount, 100);
    ApplyChosenFee(r, 1);
    EXPECT_EQ(r.chosenFeeCurrency, 3);
    EXPECT_EQ(r.chosenFeeAmount, 5);
}

// Each line is trimmed and empty lines are kept in place, so index 1 is "". A blank input still
// yields one empty line, not an empty list.
TEST(Formats, PrizeLines) {
    const auto lines = PrizeLines(u"  first \n\n third\nfourth\nfifth  ");
    EXPECT_EQ(lines[0], u"first");
    EXPECT_EQ(lines[1], u"");
    EXPECT_EQ(lines[2], u"third");
    EXPECT_EQ(lines[3], u"fourth");
    EXPECT_EQ(PrizeLines(u"   ")[0], u"");
    EXPECT_EQ(PrizeLines(u"one")[0], u"one");
}

// Only http and https pass, with the scheme matched in any case. The timestamp is added as ?temp=
// or, when a query already exists, as &temp=. A file URL, a bare path, a space in the address or
// an empty string all give about:blank.
TEST(Formats, PageAddressesAreWebPagesOnly) {
    struct Case { const char16_t* url; const char* page; } cases[] = {
        {u"http://a.example/rules.html", "http://a.example/rules.html?temp=1700000000"},
        {u"HTTPS://a.example/r?id=3", "HTTPS://a.example/r?id=3&temp=1700000000"},
        {u"file:///C:/Windows/notepad.exe", "about:blank"},
        {u"C:\\Windows\\notepad.exe", "about:blank"},
        {u"http://a.example/x y", "about:blank"},
        {u"", "about:blank"},
    };
    for (const Case& c : cases) EXPECT_EQ(S(PageAddress(c.url, 1700000000)), c.page) << S(c.url);
    EXPECT_EQ(S(PageAddress(u"http://a/", 0x1'0000'0005LL)), "http://a/?temp=5");  // low 32 bits
}

// RankUrl.ini as a map "section/key" -> value; a missing key gives the fallback.
TEST(Formats, RankPageByGameAndPlatform) {
    // The padded value checks that values are trimmed. The blank RankUrl1 entry checks that a
    // blank override is ignored. notepad.exe and the empty value check that a non-web base is
    // rejected.
    const std::map<std::u16string, std::u16string> ini = {
        {u"RankUrl/4105", u"  http://rank.example/nn  "},
        {u"RankUrl2/4105", u"http://two.example/nn"},
        {u"RankUrl1/4105", u"   "},
        {u"RankUrl/2301", u"notepad.exe"},
        {u"RankUrl/77", u""},
        {u"RankUrl2/2301", u"http://two.example/ddz"},
    };
    // Stands in for reading the ini: it joins section and key as "section/key" and returns the
    // fallback when no entry exists.
    const IniText read = [&](std::u16string_view section, std::u16string_view key, std::u16string_view fallback) {
        const auto at = ini.find(std::u16string(section) + u"/" + std::u16string(key));
        return at == ini.end() ? std::u16string(fallback) : at->second;
    };
    const struct {
        std::int32_t game, platCnt, platform;
        const char* page;
    } cases[] = {
        {4105, 1, 2, "http://rank.example/nn"},  // no platform below the count
        {4105, 3, 2, "http://two.example/nn"},   // the installation's platform wins
        {4105, 2, 2, "http://rank.example/nn"},  // platform 2 is past the count less one
        {4105, 3, 1, "http://rank.example/nn"},  // a blank value replaces nothing
        {4105, 3, 0, "http://rank.example/nn"},
        {2301, 1, 0, "about:blank"},             // not a web address
        {2301, 3, 2, "http://two.example/ddz"},
        {77, 1, 0, "about:blank"},               // empty
        {5, 3, 2, "about:blank"},                // no key at all
    };
    // The rows show the rule. RankUrl<platform> overrides RankUrl only when platform < platCnt and
    // the override holds a web address. Platform 0 has no RankUrl0 key, so the base stays. Game
    // 2301's bad base is rescued by its platform-2 override. The result carries no temp query.
    for (const auto& c : cases)
        EXPECT_EQ(S(RankPageAddress(read, c.game, c.platCnt, c.platform)), c.page) << c.game << " " << c.platCnt;
    // Every lookup returns its fallback, as an absent file would, so even game 4105 ends at
    // about:blank.
    const IniText noFile = [](std::u16string_view, std::u16string_view, std::u16string_view fallback) {
        return std::u16string(fallback);
    };
    EXPECT_EQ(S(RankPageAddress(noFile, 4105, 3, 2)), "about:blank");
}

}  // namespace
}  // namespace matchdata
