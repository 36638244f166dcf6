// What the match tree shows: groups by category, one row per match and one
// per plan of a timed match with several starts, each row's texts and its
// state button; and what a click or hover on a state button means.
#pragma once

#include "matchdata/formats.h"
#include "matchdata/match_model.h"

#include <string>
#include <vector>

namespace matchdata {

enum class TreeLevel { Group = 0, Match = 1, Plan = 2 };

struct TreeRow {
    TreeLevel level = TreeLevel::Match;
    std::int32_t matchId = 0;  // low 32 bits; 0 for a group
    std::int32_t planId = 0;   // low 32 bits of the plan the row stands for
    std::u16string text;
    const char16_t* tagMark = nullptr;  // "free", "hot" or "new"
    std::u16string matchnum, matchnum2, matchtime;  // matchnum2 empty: not set
    bool hasButton = false;
    std::int32_t state = 0;
    bool signedUp = false;
    bool itembg = false;  // every second plan row
};

// The rows of one record (match row first, then its plan rows); empty when
// it gets none. noPlans tells that the log line " 没有开赛点" is due.
struct RecordRows {
    std::vector<TreeRow> rows;
    bool noPlans = false;
};
RecordRows RowsOfRecord(const MatchRecord& r, const LocalTime& today);
// The same over rows made before, whose texts' storage is used again: a
// fill of many records allocates nothing per row.
void RowsOfRecord(const MatchRecord& r, const LocalTime& today, RecordRows& out);

// The records of a zone's list grouped by category in order of first
// appearance; rooms and records without rows are left to the caller.
struct TreeGroup {
    std::u16string category;
    std::vector<const MatchRecord*> records;
};
std::vector<TreeGroup> GroupRecords(const MatchModel::RecordList& list);

// The state button a row shows: "baoming", "baomingend", "tuisai",
// "zhunbei", "matching", "matchend", or null for another state.
const char16_t* StateButtonItem(std::int32_t state, bool signedUp);
// The six button draw items, for hiding them all.
extern const char16_t* const kStateButtonItems[6];
// The value of a shown button in its normal or hover look.
std::u16string StateButtonLook(const char16_t* item, bool hot);
// The button a hover over a row of the plan shows (see the tree's hit test).
const char16_t* HoverButtonItem(const MatchRecord& r, std::int32_t planId);

// What a click on a row's state button asks the main window for.
enum class ButtonAction { None, SignUp, Withdraw, Details };
ButtonAction ClickButtonAction(const MatchRecord& r, std::int32_t planId);

}  // namespace matchdata
