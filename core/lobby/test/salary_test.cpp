/*
 * Tests the weekly salary helpers: grade lookup by total experience and splitting a SalaryReply
 * into last week and this week. It also tests whether the claim button waits, claim permission,
 * claim answer texts, number formatting and which controls each page of the dialog shows.
 */
#include "lobby/salary.h"

#include <gtest/gtest.h>

namespace lobby {
namespace {

// The salary is the grade of the highest threshold reached. Anything below 3000, negatives
// included, gives 0. From 3500000 up to INT64_MAX the salary stays at 10000.
TEST(Salary, GradeReachedByTheTotalExperience) {
    const struct {
        std::int64_t exp, salary;
    } cases[] = {
        {-5, 0},       {0, 0},           {2999, 0},           {3000, 200},          {5999, 200},
        {6000, 300},   {12000, 400},     {599999, 1000},      {600000, 1500},       {3499999, 7500},
        {3500000, 10000}, {INT64_MAX, 10000},
    };
    for (const auto& c : cases) EXPECT_EQ(SalaryForExp(c.exp), c.salary) << c.exp;
    EXPECT_EQ(SalaryGrades().front().threshold, 3000);
    EXPECT_EQ(SalaryGrades().back().salary, 10000);
}

TEST(Salary, TheReplyAsTheDialogAndTheButtonTakeIt) {
    struct Case {
        const char* what;
        SalaryReply r;
        SalaryWeek last, current;
        bool waits;
    };
    // This week earns a grade only with a gain of at least 1500. A gain of 1499 earns 0, while
    // 1500 earns the 10000 grade of 3500000. A gain of -1 compared unsigned counts as large, so a
    // total of 6000 earns its 300.
    const Case cases[] = {
        {"claimable", {3, 1200, 202401, 800, 0, 12000, 1600}, {3, 1200, 800, 0}, {12000, 1600, 400, 0}, true},
        {"gain 1499 earns nothing", {3, 1200, 202401, 800, 0, 3500000, 1499}, {3, 1200, 800, 0}, {3500000, 1499, 0, 0}, true},
        {"gain 1500 earns the grade", {0, 0, 0, 0, 0, 3500000, 1500}, {0, 0, 0, 0}, {3500000, 1500, 10000, 0}, false},
        {"a negative gain read unsigned is large", {0, 0, 0, 0, 0, 6000, -1}, {0, 0, 0, 0}, {6000, -1, 300, 0}, false},
        {"claimed never blinks", {3, 1200, 202401, 800, 2, 12000, 1600}, {3, 1200, 800, 1}, {12000, 1600, 400, 0}, false},
        {"no week", {3, 1200, 0, 800, 0, 0, 0}, {3, 1200, 800, 0}, {0, 0, 0, 0}, false},
        {"nothing to claim", {3, 1200, 202401, 0, 1, 0, 0}, {3, 1200, 0, 0}, {0, 0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SalaryWeek last = LastWeekOf(c.r), current = ThisWeekOf(c.r);
        EXPECT_EQ(last.totalExp, c.last.totalExp);
        EXPECT_EQ(last.gainedExp, c.last.gainedExp);
        EXPECT_EQ(last.salary, c.last.salary);
        EXPECT_EQ(last.claimed, c.last.claimed);
        EXPECT_EQ(current.totalExp, c.current.totalExp);
        EXPECT_EQ(current.gainedExp, c.current.gainedExp);
        EXPECT_EQ(current.salary, c.current.salary);
        // This week's claimed flag is 0 in every row.
        EXPECT_EQ(current.claimed, 0);
        EXPECT_EQ(SalaryWaits(c.r), c.waits);
    }
}

TEST(Salary, ClaimsAndTheirAnswers) {
    // A claim needs both a nonzero first argument and a nonzero amount.
    EXPECT_TRUE(MayClaimSalary(10001, 800));
    EXPECT_FALSE(MayClaimSalary(0, 800));
    EXPECT_FALSE(MayClaimSalary(10001, 0));
    // Code 0 gives empty text and codes 3 and 4 have fixed texts. Any other code, negatives
    // included, shows its number in brackets.
    EXPECT_EQ(SalaryClaimText(0), u"");
    EXPECT_EQ(SalaryClaimText(3), u"可领工资为零");
    EXPECT_EQ(SalaryClaimText(4), u"已领取上周工资，不能再领");
    EXPECT_EQ(SalaryClaimText(7), u"领取工资失败[7]");
    EXPECT_EQ(SalaryClaimText(-1), u"领取工资失败[-1]");
}

TEST(Salary, Texts) {
    EXPECT_EQ(GradeThresholdText(3000), u"3000");
    EXPECT_EQ(GradeThresholdText(12000), u"12000");
    // Thresholds divisible by 10000 use the W suffix: 30000 becomes 3W and 3500000 becomes 350W.
    // 12000 is not divisible, so it stays in digits.
    EXPECT_EQ(GradeThresholdText(30000), u"3W");
    EXPECT_EQ(GradeThresholdText(3500000), u"350W");
    EXPECT_EQ(GradeGainText(1500), u"增加1500经验");
    EXPECT_EQ(FigureText(1200), u"1200");
    // The value is printed as unsigned 64-bit, so -1 shows as 2^64 - 1.
    EXPECT_EQ(FigureText(-1), u"18446744073709551615");
    EXPECT_EQ(BeansText(800), u"800晶豆");
}

TEST(Salary, WhatEachPageShows) {
    const struct {
        int page;
        std::int64_t claimed;
        SalaryPageView view;
    } cases[] = {
        {1, 0, {true, false, true, false, true, false, false}},
        {1, 1, {true, false, true, false, false, true, false}},
        {0, 0, {false, true, false, true, false, false, true}},
        {0, 1, {false, true, false, true, false, false, true}},
    };
    // Page 1 shows the figures tab and items, plus the claim button when claimed is 0 or the
    // claimed mark when it is 1. Page 0 shows the grades tab, items and list whatever claimed is.
    for (const auto& c : cases) {
        const SalaryPageView v = ViewOfSalaryPage(c.page, c.claimed);
        SCOPED_TRACE(testing::Message() << "page " << c.page << " claimed " << c.claimed);
        EXPECT_EQ(v.figuresTabOn, c.view.figuresTabOn);
        EXPECT_EQ(v.gradesTabOn, c.view.gradesTabOn);
        EXPECT_EQ(v.figuresItems, c.view.figuresItems);
        EXPECT_EQ(v.gradeItems, c.view.gradeItems);
        EXPECT_EQ(v.claimButton, c.view.claimButton);
        EXPECT_EQ(v.claimedMark, c.view.claimedMark);
        EXPECT_EQ(v.gradeList, c.view.gradeList);
    }
}

}  // namespace
}  // namespace lobby
