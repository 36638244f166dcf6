// The match tree's row control as a plain window, through the tree-view
// messages the skin kit, the window tests and the match tree send it: the
// order of rows, which rows show and where, hit tests, selection,
// scrolling, keys and deleting.
#include "row_tree.h"
#include "testkit/window_test.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Row height in pixels, set in SetUp. Every row top and hit-test point below is a multiple of it,
// and the 10 * kHeight window holds exactly ten whole rows.
constexpr int kHeight = 32;

// Each test gets a fresh tree, 400 x 320, as a child of one shared parent window.
class RowTreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // This runs before every test, so Register has to keep returning true once the class
        // already exists.
        ASSERT_TRUE(RowTree::Register());
        // 10 rows of 32 pixels fit the client area whole.
        tree = ::CreateWindowExW(0, RowTree::kClassName, L"", WS_CHILD | WS_VISIBLE, 0, 0, 400, 10 * kHeight,
                                 Parent(), nullptr, nullptr, nullptr);
        ASSERT_NE(tree, nullptr);
        ::SendMessageW(tree, TVM_SETITEMHEIGHT, kHeight, 0);
    }
    // Only the tree is destroyed. The parent from Parent() outlives every test.
    void TearDown() override { ::DestroyWindow(tree); }

    static HWND Parent() {
        // The function-local static creates the parent on the first call only. It has no
        // WS_VISIBLE, so it never shows.
        static HWND parent = ::CreateWindowExW(0, testkit::PlainWindowClass(L"RowTreeTestParent"), L"", WS_POPUP,
                                               0, 0, 400, 400, nullptr, nullptr, nullptr, nullptr);
        return parent;
    }

    // `after` may be TVI_FIRST, TVI_LAST, TVI_SORT or a sibling's handle. The reply is the new
    // row's handle, or null if the control refuses.
    HTREEITEM Insert(HTREEITEM parent, const wchar_t* text, LPARAM data = 0, HTREEITEM after = TVI_LAST) {
        TVINSERTSTRUCTW in{};
        in.hParent = parent;
        in.hInsertAfter = after;
        in.item.mask = TVIF_TEXT | TVIF_PARAM;
        in.item.pszText = const_cast<wchar_t*>(text);
        in.item.lParam = data;
        return reinterpret_cast<HTREEITEM>(::SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&in)));
    }
    // A null reply means there is no row in that direction.
    HTREEITEM Next(HTREEITEM item, UINT code) {
        return reinterpret_cast<HTREEITEM>(::SendMessageW(tree, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
    }
    std::wstring Text(HTREEITEM item, int capacity = 256) {
        // The buffer is filled with '#' rather than zeros, so an empty result proves the control
        // wrote its own terminator at the front.
        std::vector<wchar_t> buffer(static_cast<std::size_t>(capacity) + 1, L'#');
        TVITEMW tv{};
        tv.mask = TVIF_TEXT;
        tv.hItem = item;
        tv.pszText = buffer.data();
        tv.cchTextMax = capacity;
        // A false reply, for a deleted or unknown handle, becomes "(refused)", which the deletion
        // test compares against.
        if (!::SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv))) return L"(refused)";
        return buffer.data();
    }
    bool Expand(HTREEITEM item, UINT code) {
        return ::SendMessageW(tree, TVM_EXPAND, code, reinterpret_cast<LPARAM>(item)) != 0;
    }
    // The top of the row's rectangle, or -1 when the row does not show.
    int Top(HTREEITEM item) {
        RECT r{};
        // TVM_GETITEMRECT reads the item handle from the first bytes of the RECT and overwrites
        // them with the rectangle. wParam FALSE asks for the whole line, so left is 0.
        std::memcpy(&r, &item, sizeof(item));
        if (!::SendMessageW(tree, TVM_GETITEMRECT, FALSE, reinterpret_cast<LPARAM>(&r))) return -1;
        EXPECT_EQ(r.bottom - r.top, kHeight);
        EXPECT_EQ(r.left, 0);
        return r.top;
    }
    // The texts of the rows on show, from the first one at the top down.
    std::wstring Shown() {
        std::wstring out;
        // Starts at the row scrolled to the top and follows TVGN_NEXTVISIBLE. Rows under a closed
        // parent are skipped.
        for (HTREEITEM i = Next(nullptr, TVGN_FIRSTVISIBLE); i; i = Next(i, TVGN_NEXTVISIBLE))
            out += (out.empty() ? L"" : L" ") + Text(i);
        return out;
    }
    HTREEITEM Hit(int x, int y, UINT* flags) {
        TVHITTESTINFO info{};
        info.pt = POINT{x, y};
        auto item = reinterpret_cast<HTREEITEM>(::SendMessageW(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)));
        *flags = info.flags;
        // The message's reply and the hItem it fills in must name the same row.
        EXPECT_EQ(item, info.hItem);
        return item;
    }
    // The selected row, or null when nothing is selected.
    HTREEITEM Caret() { return Next(nullptr, TVGN_CARET); }

    HWND tree = nullptr;
};

TEST_F(RowTreeTest, RowsGoWhereTheyAreInsertedAndOnlyOpenRowsShowTheirs) {
    HTREEITEM a = Insert(TVI_ROOT, L"A", 1);
    HTREEITEM c = Insert(TVI_ROOT, L"C", 3);
    // TVI_SORT puts "b" between "A" and "C". The order therefore ignores case, since by code point
    // 'b' (0x62) would follow 'C' (0x43).
    HTREEITEM b = Insert(TVI_ROOT, L"b", 2, TVI_SORT);
    HTREEITEM first = Insert(TVI_ROOT, L"0", 0, TVI_FIRST);
    HTREEITEM a1 = Insert(a, L"a1");
    HTREEITEM a2 = Insert(a, L"a2");
    HTREEITEM a11 = Insert(a1, L"a11");
    // Inserting after `a` places the row right behind A even though the root was sorted so far.
    // Later inserts keep no sort order.
    HTREEITEM after = Insert(TVI_ROOT, L"after A", 0, a);
    EXPECT_EQ(Shown(), L"0 A after A b C");
    EXPECT_EQ(Next(nullptr, TVGN_ROOT), first);
    EXPECT_EQ(Next(a, TVGN_NEXT), after);
    EXPECT_EQ(Next(b, TVGN_PREVIOUS), after);
    EXPECT_EQ(Next(a, TVGN_CHILD), a1);
    EXPECT_EQ(Next(a11, TVGN_PARENT), a1);
    EXPECT_EQ(Next(a, TVGN_PARENT), nullptr);
    // The count covers all eight rows, including those under the still-closed A.
    EXPECT_EQ(::SendMessageW(tree, TVM_GETCOUNT, 0, 0), 8);
    EXPECT_EQ(Top(a1), -1);  // under a closed row

    EXPECT_TRUE(Expand(a, TVE_EXPAND));
    EXPECT_EQ(Shown(), L"0 A a1 a2 after A b C");
    EXPECT_TRUE(Expand(a1, TVE_TOGGLE));
    EXPECT_EQ(Shown(), L"0 A a1 a11 a2 after A b C");
    // a2 is the fifth line shown (0, A, a1, a11, a2), so its top is 4 * 32. C follows "after A"
    // and b at index 7.
    EXPECT_EQ(Top(a2), 4 * kHeight);
    EXPECT_EQ(Top(c), 7 * kHeight);
    // Expanding a row with no rows under it reports false.
    EXPECT_FALSE(Expand(a2, TVE_EXPAND));  // nothing below it
    EXPECT_TRUE(Expand(a, TVE_COLLAPSE));
    EXPECT_EQ(Shown(), L"0 A after A b C");
    EXPECT_EQ(Top(a11), -1);
    // The row below a closed one keeps its own state for when it opens again.
    EXPECT_TRUE(Expand(a, TVE_EXPAND));
    EXPECT_EQ(Shown(), L"0 A a1 a11 a2 after A b C");

    // Reads C's lParam, its child count and its state in one call.
    TVITEMW tv{};
    tv.mask = TVIF_PARAM | TVIF_STATE | TVIF_CHILDREN;
    tv.hItem = c;
    tv.stateMask = TVIS_EXPANDED | TVIS_SELECTED;
    ASSERT_TRUE(::SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv)));
    EXPECT_EQ(tv.lParam, 3);
    // C got lParam 3 at insert and has no rows below it.
    EXPECT_EQ(tv.cChildren, 0);
    EXPECT_EQ(::SendMessageW(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(a), TVIS_EXPANDED), TVIS_EXPANDED);
}

TEST_F(RowTreeTest, TextsAreCutToTheCallersRoomAndChangedInPlace) {
    HTREEITEM row = Insert(TVI_ROOT, L"斗地主晚场");
    // A capacity of 3 leaves room for two characters and the terminator. A capacity of 1 leaves
    // room for the terminator only.
    EXPECT_EQ(Text(row, 3), L"斗地");
    EXPECT_EQ(Text(row, 1), L"");
    std::wstring renamed = L"斗地主夜场";
    TVITEMW tv{};
    tv.mask = TVIF_TEXT;
    tv.hItem = row;
    tv.pszText = renamed.data();
    // The handle stays the same; only the text is swapped.
    EXPECT_TRUE(::SendMessageW(tree, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&tv)));
    EXPECT_EQ(Text(row), L"斗地主夜场");
}

TEST_F(RowTreeTest, DeletedRowsAndTheirRowsAreRefusedAndTheSelectionGoesWithThem) {
    HTREEITEM a = Insert(TVI_ROOT, L"A");
    HTREEITEM a1 = Insert(a, L"a1");
    HTREEITEM b = Insert(TVI_ROOT, L"B");
    Expand(a, TVE_EXPAND);
    ASSERT_TRUE(::SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(a1)));
    EXPECT_EQ(Caret(), a1);
    // Deleting A also takes a1, and the caret becomes null rather than moving to B.
    EXPECT_TRUE(::SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(a)));
    EXPECT_EQ(Caret(), nullptr);
    EXPECT_EQ(Text(a), L"(refused)");
    EXPECT_EQ(Text(a1), L"(refused)");
    // A deleted row's handle answers no query, its parent included.
    EXPECT_EQ(Next(a1, TVGN_PARENT), nullptr);
    EXPECT_FALSE(::SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(a)));
    EXPECT_EQ(Shown(), L"B");
    // B moves up into A's old line.
    EXPECT_EQ(Top(b), 0);
    EXPECT_EQ(::SendMessageW(tree, TVM_GETCOUNT, 0, 0), 1);
    // Handles that were never rows: inside the control's memory or not.
    const auto inside = reinterpret_cast<HTREEITEM>(reinterpret_cast<char*>(b) + 1);
    // Both a pointer one byte into B's handle and the address of a fixture member have to be
    // refused. The control must match handles against its rows before using them.
    EXPECT_EQ(Text(inside), L"(refused)");
    EXPECT_EQ(Text(reinterpret_cast<HTREEITEM>(&tree)), L"(refused)");

    // TVI_ROOT empties the whole tree, and even B's handle stops answering.
    EXPECT_TRUE(::SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT)));
    EXPECT_EQ(Next(nullptr, TVGN_ROOT), nullptr);
    EXPECT_EQ(Text(b), L"(refused)");
    EXPECT_EQ(::SendMessageW(tree, TVM_GETCOUNT, 0, 0), 0);
}

TEST_F(RowTreeTest, ClosingARowOverTheSelectionSelectsIt) {
    HTREEITEM a = Insert(TVI_ROOT, L"A");
    HTREEITEM a1 = Insert(a, L"a1");
    ::SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(a1));  // opens A to show it
    EXPECT_EQ(Shown(), L"A a1");
    // Collapsing A hides a1, so the selection moves up to A.
    Expand(a, TVE_COLLAPSE);
    EXPECT_EQ(Caret(), a);
}

TEST_F(RowTreeTest, HitTestsNameTheRowUnderThePointAndItsOpeningBox) {
    HTREEITEM group = Insert(TVI_ROOT, L"group");
    HTREEITEM match = Insert(group, L"match");
    Insert(match, L"plan");
    HTREEITEM lone = Insert(group, L"lone");
    Expand(group, TVE_EXPAND);
    struct Case {
        int x, y;
        HTREEITEM item;
        UINT flags;
    };
    // Each case gives a point, the row expected under it and the flags. x = 22 on the group's row
    // is label, so the box stops before 22. The match row's box sits one indent further right, and
    // left of it is indent.
    const Case cases[] = {
        {10, 15, group, TVHT_ONITEMBUTTON},           // the group's box: 5..22, 9..25
        {4, 15, group, TVHT_ONITEMLABEL},
        {22, 15, group, TVHT_ONITEMLABEL},
        {10, 5, group, TVHT_ONITEMLABEL},
        {30, kHeight + 15, match, TVHT_ONITEMBUTTON},  // a match row's box: 22..46
        {10, kHeight + 15, match, TVHT_ONITEMINDENT},
        {300, kHeight + 15, match, TVHT_ONITEMLABEL},
        {30, 2 * kHeight + 15, lone, TVHT_ONITEMLABEL},  // no rows below it: no box
        {30, 3 * kHeight + 15, nullptr, TVHT_NOWHERE},
        {-5, 15, nullptr, TVHT_TOLEFT},
        {30, 10 * kHeight + 1, nullptr, TVHT_BELOW},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        UINT flags = 0;
        // SCOPED_TRACE labels any failure with the point.
        EXPECT_EQ(Hit(c.x, c.y, &flags), c.item);
        EXPECT_EQ(flags, c.flags);
    }
}

TEST_F(RowTreeTest, ScrollingKeepsTheLastPageFullAndSelectingBringsARowIntoView) {
    std::vector<HTREEITEM> rows;
    for (int i = 0; i < 25; ++i) rows.push_back(Insert(TVI_ROOT, std::to_wstring(i).c_str()));
    // 320 / 32 gives ten whole rows on show.
    EXPECT_EQ(::SendMessageW(tree, TVM_GETVISIBLECOUNT, 0, 0), 10);
    struct Case {
        const char* what;
        UINT message;
        WPARAM wParam;
        int top;  // the row at the window's top afterwards
    };
    // The cases run in order, and each starts where the one before left off. A page is 10 rows, so
    // 1 → 11. The next page down stops at 15 = 25 - 10, which keeps the last page full. The wheel
    // moves 3 lines a notch: 15 → 12 → 15.
    const Case cases[] = {
        {"line down", WM_VSCROLL, SB_LINEDOWN, 1},
        {"page down", WM_VSCROLL, SB_PAGEDOWN, 11},
        {"page down past the end", WM_VSCROLL, SB_PAGEDOWN, 15},
        {"line up", WM_VSCROLL, SB_LINEUP, 14},
        {"top", WM_VSCROLL, SB_TOP, 0},
        {"line up at the top", WM_VSCROLL, SB_LINEUP, 0},
        {"bottom", WM_VSCROLL, SB_BOTTOM, 15},
        {"a wheel notch up", WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 12},
        {"a wheel notch down", WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 15},
    };
    UINT lines = 3;
    ::SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    // The expected wheel positions assume three lines per notch, so a different system setting
    // stops the test here.
    ASSERT_EQ(lines, 3u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::SendMessageW(tree, c.message, c.wParam, 0);
        EXPECT_EQ(Next(nullptr, TVGN_FIRSTVISIBLE), rows[static_cast<std::size_t>(c.top)]);
        EXPECT_EQ(Top(rows[static_cast<std::size_t>(c.top)]), 0);
        SCROLLINFO si{sizeof(si), SIF_ALL, 0, 0, 0, 0, 0};
        ASSERT_TRUE(::GetScrollInfo(tree, SB_VERT, &si));
        EXPECT_EQ(si.nPos, c.top);
        // nMax is the last row index (25 rows, 0 to 24), and nPage is the ten rows on show.
        EXPECT_EQ(si.nMax, 24);
        EXPECT_EQ(si.nPage, 10u);
    }
    ::SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(rows[2]));
    EXPECT_EQ(Next(nullptr, TVGN_FIRSTVISIBLE), rows[2]);
    ::SendMessageW(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(rows[20]));
    // From top 2, row 20 is brought in with the least scrolling, as the bottom line: 20 - 9 = 11.
    EXPECT_EQ(Next(nullptr, TVGN_FIRSTVISIBLE), rows[11]);  // the last line of the window
    // (2 - 11) * 32 = -288.
    EXPECT_EQ(Top(rows[2]), -9 * kHeight);  // a row scrolled away keeps its place
}

TEST_F(RowTreeTest, KeysMoveTheSelectionAndOpenAndCloseRows) {
    HTREEITEM a = Insert(TVI_ROOT, L"A");
    HTREEITEM a1 = Insert(a, L"a1");
    HTREEITEM b = Insert(TVI_ROOT, L"B");
    struct Case {
        UINT key;
        HTREEITEM caret;
        const wchar_t* shown;
    };
    // The cases run in order, each from the state the last one left. Right on a closed row opens
    // it; pressed again, it moves to the first row below. Left on an open row closes it.
    const Case cases[] = {
        {VK_DOWN, a, L"A B"},    // nothing selected: the first row
        {VK_DOWN, b, L"A B"},
        {VK_DOWN, b, L"A B"},    // the last row stays
        {VK_HOME, a, L"A B"},
        {VK_RIGHT, a, L"A a1 B"},
        {VK_RIGHT, a1, L"A a1 B"},
        {VK_LEFT, a, L"A a1 B"},  // a row without rows below it: to its parent
        {VK_LEFT, a, L"A B"},
        {VK_END, b, L"A B"},
        {VK_UP, a, L"A B"},
    };
    for (const Case& c : cases) {
        // Failures are labelled with the virtual key code.
        SCOPED_TRACE(c.key);
        ::SendMessageW(tree, WM_KEYDOWN, c.key, 0);
        EXPECT_EQ(Caret(), c.caret);
        EXPECT_EQ(Shown(), c.shown);
    }
}

TEST_F(RowTreeTest, AClickSelectsARowAndItsBoxOpensAndClosesIt) {
    HTREEITEM a = Insert(TVI_ROOT, L"A");
    Insert(a, L"a1");
    HTREEITEM b = Insert(TVI_ROOT, L"B");
    ::SendMessageW(tree, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 15));  // A's box
    EXPECT_EQ(Shown(), L"A a1 B");
    EXPECT_EQ(Caret(), nullptr);
    ::SendMessageW(tree, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(200, 2 * kHeight + 15));
    EXPECT_EQ(Caret(), b);
    ::SendMessageW(tree, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 15));
    EXPECT_EQ(Shown(), L"A B");
}

TEST_F(RowTreeTest, RowsAddedWhileRedrawingIsOffShowOnceItIsOn) {
    ::SendMessageW(tree, WM_SETREDRAW, FALSE, 0);
    HTREEITEM a = Insert(TVI_ROOT, L"A");
    for (int i = 0; i < 30; ++i) Insert(a, std::to_wstring(i).c_str());
    Expand(a, TVE_EXPAND);
    // The rows are in and in place; only the scroll bar waits.
    EXPECT_EQ(Top(Next(a, TVGN_CHILD)), kHeight);
    SCROLLINFO si{sizeof(si), SIF_RANGE, 0, 0, 0, 0, 0};
    // The check holds whether the bar has no range yet (the call fails) or shows a stale one.
    EXPECT_FALSE(::GetScrollInfo(tree, SB_VERT, &si) && si.nMax == 30);
    ::SendMessageW(tree, WM_SETREDRAW, TRUE, 0);
    ASSERT_TRUE(::GetScrollInfo(tree, SB_VERT, &si));
    // 31 rows (A plus 30) give nMax 30.
    EXPECT_EQ(si.nMax, 30);
}

}  // namespace
