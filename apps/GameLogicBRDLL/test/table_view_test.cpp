// The table as the player sees it: the scene drawn by the real view
// (OpenGL off screen) with the installed pictures, on a clock the test
// moves, and read back pixel by pixel. Hover images, expression bubbles and
// hand badges show only as pixels.
#include "table_fixture.h"

#include "expressions.h"
#include "rules.h"

#include <scene/win_view.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// Colours as 0xRRGGBB; near when no channel differs by more than a little
// (the view blends and rounds).
bool Near(std::uint32_t a, std::uint32_t b) {
    for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 6) return false;
    return true;
}

std::string Hex(std::uint32_t c) {
    char s[16];
    std::snprintf(s, sizeof s, "%06X", c);
    return s;
}

class SeenTable : public Table {
protected:
    void SetUp() override {
        InstallWindowsPlatform();
        platform.machine = &Platform();
        ASSERT_TRUE(CCEGLView::Create(L"table", 794, 704));
        real = CCEGLView::sharedOpenGLView();
        drawTo = real;
        Table::SetUp();
        Frame(0.02);
    }
    // What the view shows at a scene point.
    std::uint32_t Seen(float x, float y) { return real->pixelAt(static_cast<int>(x), static_cast<int>(y)); }
    // A pixel of a picture, from its top left.
    std::uint32_t Art(const char* path, int x, int y) {
        Image img;
        if (!platform.loadImage(path, img) || x < 0 || y < 0 || x >= img.width || y >= img.height) return 0xFFFFFFFF;
        const std::uint8_t* p = &img.rgba[(static_cast<std::size_t>(y) * img.width + x) * 4];
        return static_cast<std::uint32_t>(p[0]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[2];
    }

    CCEGLView* real = nullptr;
};

// The add-blood button (738, 68) and its two sheets of 92 x 34 cells: a
// point 30 pixels left of its centre, and the same point of a cell.
constexpr float kButtonX = 738, kButtonY = 68;
constexpr int kCellW = 92, kCellH = 34;
constexpr int kProbeX = kCellW / 2 - 30, kProbeY = kCellH / 2;

}  // namespace

TEST_F(SeenTable, TheAddBloodButtonLightsUnderThePointerAndNowhereElse) {
    struct Case { const char* where; CCPoint pointer; bool lit; };
    const Case cases[] = {{"over the button", ccp(kButtonX, kButtonY), true},
                          {"at the bottom left corner", ccp(10, 10), false},
                          {"over the rules button", ccp(738, 682), false},
                          {"over the button's right end", ccp(kButtonX + 40, kButtonY - 12), true}};
    for (const char* sheet : {res::kBtnAddBlood, res::kBtnAddBlood1}) {
        const std::uint32_t normal = Art(sheet, kProbeX, kProbeY), hover = Art(sheet, kCellW + kProbeX, kProbeY);
        ASSERT_FALSE(Near(normal, hover)) << "the sheet's hover cell differs from its normal one";
        for (const Case& c : cases) {
            table->onMouseMove(c.pointer);
            Frame(0.02);
            const std::uint32_t seen = Seen(kButtonX - 30, kButtonY);
            EXPECT_TRUE(Near(seen, c.lit ? hover : normal))
                << sheet << ", pointer " << c.where << ": the button shows " << Hex(seen) << ", its "
                << (c.lit ? "hover " : "normal ") << "cell " << Hex(c.lit ? hover : normal);
        }
        table->activateMenuItem(kTagAddBlood);  // the toggle's other item (no dialog without blood)
        Frame(0.02);
    }
}

TEST_F(SeenTable, AnExpressionWithoutItsAnimationPutsUpNoBubble) {
    // Expressions 0 and 1 play; 2 has no "RowCol2"; 9 has no sheet.
    const std::filesystem::path ini = std::filesystem::absolute("table-view-expressions.ini");
    {
        std::ofstream out(ini, std::ios::binary);
        out << "[Setting]\r\ncount=10\r\n";
        for (int n = 0; n < 10; ++n) {
            out << "loop" << n << "=2\r\nname" << n << "=e" << n << "\r\n";
            if (n != 2) out << "RowCol" << n << "=1,4,4\r\n";
        }
    }
    LoadExpressionTable(ini.wstring().c_str());
    ASSERT_EQ(ExpressionTable().size(), 10u);
    // View position 1 (95, 214): the bubble's middle is at (155, 278).
    const std::uint32_t bare = Seen(155, 270);
    struct Case { int n; bool plays; };
    for (const Case& c : {Case{0, true}, Case{2, false}, Case{9, false}, Case{1, true}}) {
        g_requests.logs.clear();
        table->playExpression(1, c.n);
        Frame(0.02);
        Seconds(0.2);
        EXPECT_EQ(!Near(Seen(155, 270), bare), c.plays) << "expression " << c.n << " shows " << Hex(Seen(155, 270));
        Seconds(1.5);  // two loops of four frames of 0.1 s
        EXPECT_TRUE(Near(Seen(155, 270), bare)) << "expression " << c.n << ": the bubble is gone";
        EXPECT_EQ(g_requests.logs.size(), c.plays ? 0u : 1u) << c.n;
        if (!c.plays && !g_requests.logs.empty()) {
            EXPECT_EQ(g_requests.logs[0], "表情" + std::to_string(c.n) + "没有动画，不显示");
        }
    }
    std::filesystem::remove(ini);
    LoadExpressionTable();
}

TEST_F(SeenTable, HandTypesWithoutANameCellAreRefused) {
    // View position 2 (card row (156, 436)): the badge and the name at (188, 424).
    table->setSeatState(2, 2);
    Frame(0.02);
    const std::uint32_t bare = Seen(188, 424);
    const protocol::CardBytes cards{1, 2, 3, 4, 5};
    struct Case { int type; bool shown; };
    for (const Case& c : {Case{30, false}, Case{-1, false}, Case{1000, false}, Case{20, false}, Case{0, true},
                          Case{14, true}}) {
        g_requests.logs.clear();
        table->resetTable();
        table->showHand(c.type, 2, cards);
        Frame(0.02);
        EXPECT_EQ(table->seat(2).handBadge != nullptr, c.shown) << c.type;
        EXPECT_EQ(table->seat(2).cards.count(), c.shown ? 5 : 0) << c.type;
        EXPECT_EQ(!Near(Seen(188, 424), bare), c.shown) << "type " << c.type << " shows " << Hex(Seen(188, 424));
        if (!c.shown) {
            EXPECT_EQ(g_requests.logs, std::vector<std::string>{"牌型" + std::to_string(c.type) + "超出范围，不显示"});
        }
    }
}
