/*
 * Computes weekly salary values and their display text. SalaryForExp picks a salary from the grade
 * table, and ThisWeekOf and LastWeekOf turn a SalaryReply into SalaryWeek rows. Further helpers
 * decide whether a claim is pending or allowed, word claim results and numbers, and choose which
 * parts of the salary page show.
 */
#include "lobby/salary.h"

#include <cstdio>

namespace lobby {

namespace {

std::u16string Ascii(const char* s) { return std::u16string(s, s + std::char_traits<char>::length(s)); }

}  // namespace

const std::array<SalaryGrade, kSalaryGradeCount>& SalaryGrades() {
    // SalaryForExp relies on these rows being in ascending threshold order.
    static const std::array<SalaryGrade, kSalaryGradeCount> grades{{
        {1, 1, 3000, 1500, 200},       {2, 1, 6000, 1500, 300},       {3, 1, 12000, 1500, 400},
        {4, 1, 30000, 1500, 500},      {1, 2, 60000, 1500, 600},      {2, 2, 150000, 1500, 800},
        {3, 2, 300000, 1500, 1000},    {4, 2, 600000, 1500, 1500},    {1, 3, 900000, 1500, 2000},
        {2, 3, 1200000, 1500, 2500},   {3, 3, 1500000, 1500, 3000},   {4, 3, 2000000, 1500, 4500},
        {1, 4, 2500000, 1500, 6000},   {2, 4, 3000000, 1500, 7500},   {3, 4, 3500000, 1500, 10000},
    }};
    return grades;
}

std::int64_t SalaryForExp(std::int64_t totalExp) {
    std::int64_t salary = 0;
    // All rows are scanned, and the last one whose threshold is reached wins. With no row reached,
    // the salary is 0.
    for (const SalaryGrade& g : SalaryGrades())
        if (g.threshold <= totalExp) salary = g.salary;
    return salary;
}

SalaryWeek LastWeekOf(const SalaryReply& r) {
    // The claimed flag is 1 only when claimState equals kSalaryClaimedState.
    return {r.lastFirst, r.lastSecond, r.lastSalary, r.claimState == kSalaryClaimedState ? 1 : 0};
}

SalaryWeek ThisWeekOf(const SalaryReply& r) {
    // This week's salary shows only once weekExp reaches kSalaryWeeklyGain, compared as unsigned.
    // Otherwise it is 0.
    const bool counts = static_cast<std::uint64_t>(r.weekExp) >= kSalaryWeeklyGain;
    return {r.totalExp, r.weekExp, counts ? SalaryForExp(r.totalExp) : 0, 0};
}

bool SalaryWaits(const SalaryReply& r) {
    return r.week != 0 && r.lastSalary != 0 && r.claimState != kSalaryClaimedState;
}

bool MayClaimSalary(std::int64_t userId, std::int64_t lastSalary) { return userId != 0 && lastSalary != 0; }

std::u16string SalaryClaimText(std::int32_t result) {
    switch (result) {
    // Success gives an empty text. Unknown codes show their number, as in "领取工资失败[-3]".
    case kSalaryClaimed: return {};
    case kSalaryNothing: return u"可领工资为零";
    case kSalaryAlreadyClaimed: return u"已领取上周工资，不能再领";
    default: {
        char n[16];
        std::snprintf(n, sizeof n, "%d", static_cast<int>(result));
        return u"领取工资失败[" + Ascii(n) + u"]";
    }
    }
}

std::u16string GradeThresholdText(std::int32_t threshold) {
    char n[24];
    // Exact multiples of 10000 are shortened, so 30000 gives "3W" while 15000 stays "15000".
    if (threshold >= 10000 && threshold % 10000 == 0) std::snprintf(n, sizeof n, "%dW", static_cast<int>(threshold / 10000));
    else std::snprintf(n, sizeof n, "%d", static_cast<int>(threshold));
    return Ascii(n);
}

std::u16string GradeGainText(std::int32_t gain) {
    char n[16];
    std::snprintf(n, sizeof n, "%d", static_cast<int>(gain));
    return u"增加" + Ascii(n) + u"经验";
}

std::u16string FigureText(std::int64_t value) {
    char n[24];
    // The value is printed as unsigned.
    std::snprintf(n, sizeof n, "%llu", static_cast<unsigned long long>(value));
    return Ascii(n);
}

std::u16string BeansText(std::int64_t value) { return FigureText(value) + u"晶豆"; }

SalaryPageView ViewOfSalaryPage(int page, std::int64_t lastWeekClaimed) {
    const bool figures = page == 1;
    // Flags follow SalaryPageView's field order. Page 1 with nothing claimed gives
    // {1,0,1,0,1,0,0}, and on page 1 exactly one of the two claim flags is set.
    return {figures, !figures, figures, !figures, figures && lastWeekClaimed == 0, figures && lastWeekClaimed != 0,
            !figures};
}

}  // namespace lobby
