// The weekly salary: the fixed grade table, the salary a total experience
// earns, what the salary reply means for the dialog and the blinking salary
// button, the texts of the dialog and of a claim's answer, and what each of
// the dialog's two pages shows.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace lobby {

struct SalaryGrade {
    std::int32_t subLevel, level, threshold, weeklyGain, salary;
};
constexpr std::size_t kSalaryGradeCount = 15;
const std::array<SalaryGrade, kSalaryGradeCount>& SalaryGrades();

// The salary of the last grade whose threshold the experience reaches; 0
// below the first.
std::int64_t SalaryForExp(std::int64_t totalExp);

// One week's figures as the dialog shows them.
struct SalaryWeek {
    std::int64_t totalExp = 0;
    std::int64_t gainedExp = 0;
    std::int64_t salary = 0;
    std::int64_t claimed = 0;  // last week only: nonzero once claimed
};

// The salary reply's fields as the lobby reads them.
struct SalaryReply {
    std::int64_t lastFirst = 0, lastSecond = 0, week = 0, lastSalary = 0;
    std::int32_t claimState = 0;
    std::int64_t totalExp = 0, weekExp = 0;
};
constexpr std::int32_t kSalaryClaimedState = 2;
constexpr std::uint64_t kSalaryWeeklyGain = 1500;

SalaryWeek LastWeekOf(const SalaryReply& r);
// This week's salary counts from a gain of 1500 (the gain read unsigned).
SalaryWeek ThisWeekOf(const SalaryReply& r);
// The salary button blinks while a week's salary waits to be claimed.
bool SalaryWaits(const SalaryReply& r);

// A claim is sent only for a logged-in user with last week's salary.
bool MayClaimSalary(std::int64_t userId, std::int64_t lastSalary);
constexpr char16_t kNoSalaryText[] = u"您没有工资需要领取";

// The answer to a claim: 0 claimed (no text), 3, 4 and failures.
enum SalaryClaimResult : std::int32_t { kSalaryClaimed = 0, kSalaryNothing = 3, kSalaryAlreadyClaimed = 4 };
std::u16string SalaryClaimText(std::int32_t result);

// The grade list's texts: the threshold ("3W" for whole ten thousands from
// 10000 on), the weekly gain and the salary.
std::u16string GradeThresholdText(std::int32_t threshold);
std::u16string GradeGainText(std::int32_t gain);
// A week's figure ("%I64u") and a salary ("%I64u晶豆").
std::u16string FigureText(std::int64_t value);
std::u16string BeansText(std::int64_t value);

// What the dialog shows on a page (1 the figures, 0 the grade table).
struct SalaryPageView {
    bool figuresTabOn;   // the figures button's draw item 1 (its item 2 the opposite)
    bool gradesTabOn;    // the grade button's draw item 1 (its item 2 the opposite)
    bool figuresItems;   // the dialog's draw items 10 to 13
    bool gradeItems;     // the dialog's draw items 20 to 23
    bool claimButton;
    bool claimedMark;    // draw item 15
    bool gradeList;
};
SalaryPageView ViewOfSalaryPage(int page, std::int64_t lastWeekClaimed);

}  // namespace lobby
