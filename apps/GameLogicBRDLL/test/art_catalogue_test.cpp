// The installed art: every file of the resource catalogue is there (drawn
// by tools/game-art into the programs' folder) and every sheet has the
// cells the scene cuts it into; the expression table reads back.
#include "expressions.h"
#include "resources.h"

#include <scene/win_view.h>

#include <gtest/gtest.h>

#include <string>

using namespace cocos2d;

namespace {

// One expected picture: its catalogue path and how the scene cuts it. With a cell size, the image
// must be at least columns x rows cells large; with 0 it only has to divide evenly into columns x
// rows cells.
struct Sheet {
    const char* path;
    int cellW, cellH, columns, rows;  // 0: any size
};

}  // namespace

// The platform has to be installed before Platform().loadImage is called.
TEST(ArtCatalogue, EveryPictureIsThereWithItsCells) {
    InstallWindowsPlatform();
    const Sheet sheets[] = {
        {res::kBackground, 794, 704, 1, 1},
        {res::kDesk, 0, 0, 1, 1},
        {res::kSofa, 126, 136, 6, 1},
        {res::kTray, 0, 0, 1, 1},
        {res::kTrayPlace, 0, 0, 1, 1},
        {res::kSitDown, 0, 0, 4, 1},
        {res::kFaceFrame, 0, 0, 1, 1},
        {res::kFaceFrameBanker, 0, 0, 1, 1},
        {res::kBanker, 0, 0, 1, 1},
        {res::kCompleted, 0, 0, 1, 1},
        {res::kText, 128, 43, 10, 3},
        {res::kMultiple, 0, 0, 5, 1},
        {res::kFaceNum, 23, 31, 10, 4},
        {res::kBaseChip, 20, 20, 7, 1},
        {res::kCheckBoxes, 67, 17, 1, 5},
        {res::kBtnRules, 0, 0, 4, 1},
        {res::kBtnAddBlood, 0, 0, 4, 1},
        {res::kBtnAddBlood1, 0, 0, 4, 1},
        {res::kBtnExpression, 0, 0, 4, 1},
        {res::kCard, 0, 0, 13, 5},
        {res::kDeck, 0, 0, 1, 1},
        {res::kClock, 0, 0, 1, 1},
        {res::kClockNum, 28, 38, 10, 3},
        {res::kBtnBet, 0, 0, 4, 1},
        {res::kChipNumFont, 10, 11, 10, 1},
        {res::kChipIn, 0, 0, 1, 1},
        {res::kChipIn1, 0, 0, 1, 1},
        {res::kArrangePrompt, 0, 0, 1, 1},
        {res::kBtnHint, 0, 0, 4, 1},
        {res::kTipsBox, 0, 0, 1, 1},
        {res::kTipsBgs, 0, 0, 1, 1},
        {res::kRule, 0, 0, 1, 1},
        {res::kBtnClose, 0, 0, 4, 1},
        {res::kAddBloodBg, 0, 0, 1, 1},
        {res::kSliderTrack, 0, 0, 1, 1},
        {res::kSliderProgress, 0, 0, 1, 1},
        {res::kSliderThumb, 0, 0, 1, 1},
        {res::kBtnSure, 0, 0, 4, 1},
        {res::kBtnCancel, 0, 0, 4, 1},
        {res::kExpressionPickerBg, 0, 0, 1, 1},
        {res::kExpressionPickerSel, 64, 64, 1, 1},
        {res::kExpressionBubbleLeft, 0, 0, 1, 1},
        {res::kExpressionBubbleRight, 0, 0, 1, 1},
    };
    // A missing file stops the test at once through ASSERT, while the size checks carry on past a
    // mismatch. The sofa's six cells of 126 x 136 need an image of at least 756 x 136.
    for (const Sheet& s : sheets) {
        Image img;
        ASSERT_TRUE(Platform().loadImage(s.path, img)) << s.path;
        if (s.cellW) {
            EXPECT_GE(img.width, s.cellW * s.columns) << s.path;
            EXPECT_GE(img.height, s.cellH * s.rows) << s.path;
        } else {
            // The card sheet, cut 13 by 5, needs a width that is a multiple of 13 and a height
            // that is a multiple of 5.
            EXPECT_EQ(img.width % s.columns, 0) << s.path;  // equal cells
            EXPECT_EQ(img.height % s.rows, 0) << s.path;
        }
    }
    // The chip figures: ten 7 x 10 digits from (1, 20) under the chips.
    Image chips;
    // Ten 7-pixel digits starting at x 1 need a width of at least 71, and digits 10 high starting
    // at y 20 need a height of at least 30.
    ASSERT_TRUE(Platform().loadImage(res::kBaseChip, chips));
    EXPECT_GE(chips.width, 1 + 70);
    EXPECT_GE(chips.height, 20 + 10);
    // Samples a few face numbers, including 0 and 20, to check that a head image loads for each of
    // them.
    for (int face : {0, 1, 7, 20}) {
        Image head;
        EXPECT_TRUE(Platform().loadImage(res::HeadImage(face), head)) << face;
    }
}

// Only checks that each file exists, through GetFileAttributesA; it does not load or play any
// sound. The hand types 0 through 14 add fifteen voice files.
TEST(ArtCatalogue, EverySoundIsThere) {
    std::vector<std::string> sounds = {res::kMusic, res::kCardSound, res::kChipSound, res::kWinSound, res::kButtonSound};
    for (int type = 0; type <= 14; ++type) sounds.push_back(res::HandTypeVoice(type));
    for (const std::string& s : sounds)
        EXPECT_NE(GetFileAttributesA(s.c_str()), INVALID_FILE_ATTRIBUTES) << s;
}

// LoadExpressionTable has to run before ExpressionTable() is read.
TEST(ArtCatalogue, ExpressionTableReadsBackWithItsPictures) {
    InstallWindowsPlatform();
    LoadExpressionTable();
    const auto& table = ExpressionTable();
    // The picker offers nine expressions, so the table must hold exactly nine entries; the indices
    // 0..8 then also name the icon and sheet files.
    ASSERT_EQ(table.size(), 9u);
    for (std::size_t n = 0; n < table.size(); ++n) {
        const ExpressionEntry& e = table[n];
        EXPECT_FALSE(e.name.empty());
        ASSERT_TRUE(e.hasCells);
        Image icon, sheet;
        ASSERT_TRUE(Platform().loadImage(res::ExpressionIcon(static_cast<int>(n)), icon));
        ASSERT_TRUE(Platform().loadImage(res::ExpressionSheet(static_cast<int>(n)), sheet));
        EXPECT_EQ(icon.width, 64);
        // The grid must hold every frame: 2 rows x 4 columns gives 8 cells, which is enough for 7
        // frames.
        EXPECT_GE(e.rows * e.columns, e.frames);
        EXPECT_EQ(sheet.width % e.columns, 0);
        EXPECT_EQ(sheet.height % e.rows, 0);
    }
}

// ParseRowCol reads rows, columns and frames separated by commas. An empty text fails, while "3"
// succeeds with rows 3 and leaves columns and frames at 0.
TEST(ArtCatalogue, RowColGivesRowsColumnsAndFrames) {
    struct Case { const wchar_t* text; bool ok; int rows, columns, frames; };
    for (const Case& c : {Case{L"2,4,7", true, 2, 4, 7}, Case{L"1,4,4", true, 1, 4, 4}, Case{L"", false, 0, 0, 0},
                          Case{L"3", true, 3, 0, 0}}) {
        ExpressionEntry e;
        EXPECT_EQ(ParseRowCol(c.text, e), c.ok);
        // A failed parse leaves the entry's fields unchecked.
        if (!c.ok) continue;
        EXPECT_EQ(e.rows, c.rows);
        EXPECT_EQ(e.columns, c.columns);
        EXPECT_EQ(e.frames, c.frames);
    }
}
