// The settings lists read from INI files, and the picker's grid geometry.
#include "emotion_grid.h"
#include "ini_file.h"
#include "ini_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using List = std::vector<std::wstring>;

// Values are trimmed, blank values and absent keys are dropped without leaving holes, and a count
// that is 0, missing, negative or in another section gives an empty list.
TEST(IniList, EntriesAreTrimmedAndGapsClosed) {
    // 300 characters go in and 259 are expected out.
    const std::wstring longWord(300, L'长');
    struct Case {
        const wchar_t* name;
        std::wstring text;
        List expected;
    };
    const Case cases[] = {
        {L"plain", L"[quickmsg]\r\ncount=2\r\nmsg0=大家好\r\nmsg1=再见\r\n", {L"大家好", L"再见"}},
        {L"blanks", L"[quickmsg]\r\ncount=3\r\nmsg0=   \r\nmsg1=  快点 \r\nmsg2=\r\n", {L"快点"}},
        {L"gaps", L"[quickmsg]\r\ncount=5\r\nmsg0=a\r\nmsg4=e\r\n", {L"a", L"e"}},
        {L"zero", L"[quickmsg]\r\ncount=0\r\nmsg0=a\r\n", {}},
        {L"nocount", L"[quickmsg]\r\nmsg0=a\r\n", {}},
        {L"negative", L"[quickmsg]\r\ncount=-3\r\nmsg0=a\r\n", {}},
        {L"section", L"[other]\r\ncount=1\r\nmsg0=a\r\n", {}},
        {L"long", L"[quickmsg]\r\ncount=1\r\nmsg0=" + longWord + L"\r\n", {std::wstring(259, L'长')}},
        {L"huge", L"[quickmsg]\r\ncount=2147483647\r\nmsg0=a\r\n", {L"a"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadIniList(WriteIni(std::wstring(L"settings_") + c.name, c.text).c_str(), L"quickmsg", L"msg%d"), c.expected) << c.name;
    }
    // A missing file and a null path both read as empty.
    EXPECT_EQ(ReadIniList(L"C:\\no\\such\\chat.ini", L"quickmsg", L"msg%d"), List{});
    EXPECT_EQ(ReadIniList(nullptr, L"quickmsg", L"msg%d"), List{});
}

// The cases put cell edges at x = 48 and y = 45 and number cells seven to a row, so (1, 1) is 8
// and (2, 5) is 5 * 7 + 2 = 37.
TEST(EmotionGrid, CellsTooltipsAndPreviewPlaces) {
    using namespace emotion_grid;
    struct Case {
        POINT point;
        int column, row, index;
    };
    for (Case c : {Case{{0, 0}, 0, 0, 0}, Case{{3 * 45 + 10, 42 + 10}, 3, 1, 10}, Case{{318, 5}, 7, 0, 7},
                   Case{{47, 44}, 0, 0, 0}, Case{{48, 45}, 1, 1, 8}, Case{{2 * 45 + 20, 5 * 42 + 20}, 2, 5, 37}}) {
        const Cell cell = CellAt(c.point);
        EXPECT_EQ(cell.column, c.column) << c.point.x << "," << c.point.y;
        EXPECT_EQ(cell.row, c.row) << c.point.x << "," << c.point.y;
        EXPECT_EQ(cell.index, c.index) << c.point.x << "," << c.point.y;
    }
    // Holds takes a count: index 10 fails for 10, index 0 passes for 1, and column 7 holds nothing
    // even for 42.
    EXPECT_FALSE(Holds(CellAt({3 * 45 + 10, 42 + 10}), 10)) << "emotion 10 of 10 does not exist";
    EXPECT_FALSE(Holds(CellAt({318, 5}), 42)) << "column 7";
    EXPECT_TRUE(Holds(CellAt({5, 5}), 1));
    EXPECT_FALSE(Holds(CellAt({5, 5}), 0));

    // The expected rectangle is 46 by 43 pixels from (93, 45).
    const RECT tip = TooltipRect(9);  // column 2, row 1
    EXPECT_EQ(tip.left, 93);
    EXPECT_EQ(tip.top, 45);
    EXPECT_EQ(tip.right, 139);
    EXPECT_EQ(tip.bottom, 88);
    // For a width of 322 and a box of 84, index 0 sits 4 from the right edge, while 3 and 21 sit 4
    // from the left.
    EXPECT_EQ(PreviewBoxPlace(0, 322, 84).x, 322 - 84 - 4);
    EXPECT_EQ(PreviewBoxPlace(3, 322, 84).x, 4);
    EXPECT_EQ(PreviewBoxPlace(21, 322, 84).x, 4);
    EXPECT_EQ(PreviewBoxPlace(16, 322, 84).y, 4);
}

}  // namespace
