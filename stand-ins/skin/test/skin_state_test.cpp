/*
 * Tests SkinState, the store behind the kit, without any real windows. It keeps draw-item values
 * and visibility, plus per-cell styles, under a window key, a row and a column. kWindowRow stands
 * for the window itself and any other row for a list cell. The row-shift calls move stored cells
 * when list rows are inserted or removed. Attach marks a window as skinned and keeps whatever was
 * stored for it earlier; Forget and ForgetAll drop a window's data.
 */
#include "skin_state.h"

#include <gtest/gtest.h>

namespace skin {
namespace {

// Any two distinct keys will do; no real window is needed.
constexpr WindowKey kWin = 0x1000, kOther = 0x2000;

TEST(SkinState, ValuesAndVisibilityOfTheWindowAndOfCellsAreKeptApart) {
    SkinState s;
    EXPECT_TRUE(s.SetValue(kWin, kWindowRow, 0, L"dlg_bg", L"#mywish.awardtip.bg"));
    EXPECT_TRUE(s.SetValue(kWin, 3, 0, L"textdefault", L"张三"));
    EXPECT_TRUE(s.SetValue(kWin, 3, 1, L"textdefault", L"李四"));
    EXPECT_TRUE(s.SetVisible(kWin, 3, 0, L"rowline", false));

    EXPECT_EQ(s.Value(kWin, kWindowRow, 0, L"dlg_bg"), L"#mywish.awardtip.bg");
    EXPECT_EQ(s.Value(kWin, 3, 0, L"textdefault"), L"张三");
    EXPECT_EQ(s.Value(kWin, 3, 1, L"textdefault"), L"李四");
    // The same name at the window row was never set, so the result is nullopt. Unset lookups
    // return nullopt, not a default value.
    EXPECT_EQ(s.Value(kWin, kWindowRow, 0, L"textdefault"), std::nullopt);
    EXPECT_EQ(s.Value(kOther, 3, 0, L"textdefault"), std::nullopt);
    EXPECT_EQ(s.Visible(kWin, 3, 0, L"rowline"), false);
    EXPECT_EQ(s.Visible(kWin, 4, 0, L"rowline"), std::nullopt);
    // Draw items may come before the window is skinned.
    EXPECT_FALSE(s.IsSkinned(kWin));
    s.Attach(kWin, 100, L"tipsdialog", 1);
    EXPECT_TRUE(s.IsSkinned(kWin));
    EXPECT_EQ(s.Value(kWin, kWindowRow, 0, L"dlg_bg"), L"#mywish.awardtip.bg");
}

TEST(SkinState, NumberedRanges) {
    struct Case {
        int first, last;
        bool visible;
        std::vector<std::pair<int, std::optional<bool>>> expect;
    };
    // Both ends of a range are inclusive, and reversed bounds cover the same numbers as ordered
    // ones. Single-number ranges and negative numbers are accepted too.
    const Case cases[] = {
        {10, 12, true, {{9, std::nullopt}, {10, true}, {11, true}, {12, true}, {13, std::nullopt}}},
        {12, 10, true, {{10, true}, {12, true}}},  // reversed bounds
        {100, 100, false, {{100, false}, {101, std::nullopt}}},
        {-2, 0, true, {{-2, true}, {-1, true}, {0, true}}},
    };
    for (const Case& c : cases) {
        SkinState s;
        EXPECT_TRUE(s.SetVisibleRange(kWin, kWindowRow, 0, c.first, c.last, c.visible));
        for (auto& [n, v] : c.expect) EXPECT_EQ(s.Visible(kWin, kWindowRow, 0, n), v) << c.first << ".." << c.last << " #" << n;
    }
    SkinState s;
    // Later calls override earlier ones item by item.
    s.SetVisibleRange(kWin, kWindowRow, 0, 10, 13, true);
    // After 10..13 is shown, hiding 12..12 changes number 12 alone, so 11 stays visible.
    s.SetVisibleRange(kWin, kWindowRow, 0, 12, 12, false);
    EXPECT_EQ(s.Visible(kWin, kWindowRow, 0, 11), true);
    EXPECT_EQ(s.Visible(kWin, kWindowRow, 0, 12), false);
    // A range too large to be meant is refused, and so is a row below -1.
    EXPECT_FALSE(s.SetVisibleRange(kWin, kWindowRow, 0, INT32_MIN, INT32_MAX, true));
    EXPECT_FALSE(s.SetVisibleRange(kWin, -2, 0, 1, 1, true));
    EXPECT_FALSE(s.SetValue(kWin, -5, 0, L"a", L"b"));
}

TEST(SkinState, StylesBelongToCells) {
    SkinState s;
    // A large row number, such as a tree item handle cast to a row, is accepted.
    EXPECT_TRUE(s.SetStyle(kWin, 0x7f001234, 0, L"Type"));
    EXPECT_TRUE(s.SetStyle(kWin, 5, 5, L"linkstatic"));
    // The window row cannot carry a style; styles are for cells only.
    EXPECT_FALSE(s.SetStyle(kWin, kWindowRow, 0, L"Plan"));
    EXPECT_EQ(s.Style(kWin, 0x7f001234, 0), L"Type");
    EXPECT_EQ(s.Style(kWin, 5, 5), L"linkstatic");
    // A cell with no style gives an empty string rather than nullopt.
    EXPECT_EQ(s.Style(kWin, 5, 4), L"");
}

TEST(SkinState, IndexedRowsFollowInsertionsAndRemovals) {
    SkinState s;
    for (int row = 0; row < 4; ++row) s.SetValue(kWin, row, 0, L"grade", std::to_wstring(row));
    s.SetValue(kWin, 2, 1, L"col1", L"x");

    s.RowsInserted(kWin, 1);  // a new row 1: old rows 1..3 become 2..4
    EXPECT_EQ(s.Value(kWin, 0, 0, L"grade"), L"0");
    EXPECT_EQ(s.Value(kWin, 1, 0, L"grade"), std::nullopt);
    EXPECT_EQ(s.Value(kWin, 2, 0, L"grade"), L"1");
    EXPECT_EQ(s.Value(kWin, 3, 1, L"col1"), L"x");
    EXPECT_EQ(s.Value(kWin, 4, 0, L"grade"), L"3");

    // Row 2 now holds "1" and is removed. Rows 3 and 4 move up to 2 and 3, and the col1 cell that
    // sat at row 3 moves up with its row.
    s.RowRemoved(kWin, 2);  // old row 1 goes; the rest move up
    EXPECT_EQ(s.Value(kWin, 2, 0, L"grade"), L"2");
    EXPECT_EQ(s.Value(kWin, 2, 1, L"col1"), L"x");
    EXPECT_EQ(s.Value(kWin, 3, 0, L"grade"), L"3");
    EXPECT_EQ(s.Value(kWin, 4, 0, L"grade"), std::nullopt);

    // Both columns of row 2 are dropped, and row 3 keeps its number.
    s.RowForgotten(kWin, 2);  // a tree item: nothing else moves
    EXPECT_EQ(s.Value(kWin, 2, 0, L"grade"), std::nullopt);
    EXPECT_EQ(s.Value(kWin, 2, 1, L"col1"), std::nullopt);
    EXPECT_EQ(s.Value(kWin, 3, 0, L"grade"), L"3");

    s.SetValue(kWin, kWindowRow, 0, L"title", L"t");
    s.RowsCleared(kWin);
    EXPECT_EQ(s.Value(kWin, 3, 0, L"grade"), std::nullopt);
    EXPECT_EQ(s.Value(kWin, kWindowRow, 0, L"title"), L"t");  // the window's own items stay
}

TEST(SkinState, ForgettingAWindowDropsEverything) {
    SkinState s;
    s.Attach(kWin, 108, L"salarylistbox", 0);
    s.SetValue(kWin, 1, 0, L"grade", L"2");
    s.Attach(kOther, 100, L"salarydlg", 0);
    // Forgetting one window must leave the other window attached.
    s.Forget(kWin);
    EXPECT_EQ(s.Find(kWin), nullptr);
    EXPECT_EQ(s.Value(kWin, 1, 0, L"grade"), std::nullopt);
    EXPECT_TRUE(s.IsSkinned(kOther));
    s.ForgetAll();
    EXPECT_EQ(s.WindowCount(), 0u);
}

TEST(SkinState, OverlongTextsAreCut) {
    SkinState s;
    std::wstring huge(SkinState::kMaxText * 2, L'字');
    // Setting an overlong text still returns true; the stored text is cut to kMaxText characters.
    EXPECT_TRUE(s.SetValue(kWin, kWindowRow, 0, L"showDetail", huge));
    EXPECT_EQ(s.Value(kWin, kWindowRow, 0, L"showDetail")->size(), SkinState::kMaxText);
    // A draw item with an empty name is refused.
    EXPECT_FALSE(s.SetValue(kWin, kWindowRow, 0, L"", L"x"));
}

}  // namespace
}  // namespace skin
