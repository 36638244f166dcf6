// Texts drawn by the Windows platform: one line as it always was, several
// lines stacked and centred, line breaks never drawn as glyphs.
#include "cocos2d.h"
#include "scene/win_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace cocos2d;

namespace {

// Converts UTF-8 to UTF-16 with the Win32 call. The buffer starts at the byte count, which is
// never fewer than the UTF-16 units needed, and shrinks to the count returned.
std::wstring Wide(const std::string& s) {
    std::wstring w(s.size(), L'\0');
    w.resize(static_cast<std::size_t>(
        MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), static_cast<int>(w.size()))));
    return w;
}

// One line drawn the way single-line labels have always been drawn: the
// text's extent plus a pixel each side, the text at (1, 0).
Image OneLineReference(const std::string& text, float size) {
    const std::wstring w = Wide(text);
    HDC dc = CreateCompatibleDC(nullptr);
    // A negative height asks for the character height in pixels, rounded to nearest: size 14 gives
    // -14.
    HFONT f = CreateFontW(-static_cast<int>(size + 0.5f), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                          OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH,
                          L"WenQuanYi Micro Hei");
    HGDIOBJ oldFont = SelectObject(dc, f);
    SIZE extent{};
    GetTextExtentPoint32W(dc, w.c_str(), static_cast<int>(w.size()), &extent);
    Image out;
    // One pixel goes on each side: a 30-pixel extent gives 32 wide, matching text drawn at x = 1.
    out.width = extent.cx + 2;
    out.height = extent.cy;
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof bmi.bmiHeader;
    bmi.bmiHeader.biWidth = out.width;
    // A negative height makes the bitmap top-down, so row 0 is the top row, as in Image.
    bmi.bmiHeader.biHeight = -out.height;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(dc, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ oldBmp = SelectObject(dc, bmp);
    const std::size_t pixels = static_cast<std::size_t>(out.width) * out.height;
    // The bitmap is cleared to black so that only glyph pixels are nonzero.
    std::memset(bits, 0, pixels * 4);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 255));
    TextOutW(dc, 1, 0, w.c_str(), static_cast<int>(w.size()));
    GdiFlush();
    const auto* src = static_cast<const std::uint8_t*>(bits);
    out.rgba.resize(pixels * 4);
    for (std::size_t i = 0; i < pixels; ++i) {
        // Pixels become white with alpha equal to the brightest channel drawn: a pixel read as
        // (40, 90, 60) gets alpha 90.
        out.rgba[i * 4] = out.rgba[i * 4 + 1] = out.rgba[i * 4 + 2] = 255;
        out.rgba[i * 4 + 3] = std::max({src[i * 4], src[i * 4 + 1], src[i * 4 + 2]});
    }
    SelectObject(dc, oldBmp);
    DeleteObject(bmp);
    SelectObject(dc, oldFont);
    DeleteObject(f);
    DeleteDC(dc);
    return out;
}

Image Render(const std::string& text, float size) {
    Image image;
    // EXPECT rather than ASSERT, so a failure names the text and the image is still returned.
    EXPECT_TRUE(Platform().renderText(text, "宋体", size, image)) << text;
    return image;
}

int Alpha(const Image& image, int x, int y) {
    // Alpha is the fourth byte of pixel (y * width + x).
    return image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4 + 3];
}

int InkIn(const Image& image, int top, int bottom) {
    // Counts pixels with any alpha in rows from top up to, but not including, bottom.
    int ink = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < image.width; ++x) ink += Alpha(image, x, y) != 0;
    return ink;
}

class SceneText : public ::testing::Test {
protected:
    void SetUp() override { InstallWindowsPlatform(); }
    void TearDown() override {
        CCPoolManager::sharedPoolManager()->pop();
        SetPlatform(nullptr);
    }
};

TEST_F(SceneText, OneLineKeepsItsSizeAndPixels) {
    struct Case {
        const char* text;
        float size;
    };
    for (const Case& c : {Case{"0", 14}, Case{"1200", 12}, Case{"牛仔小王", 12}, Case{"R&D 自由场", 16},
                          Case{"欢迎进入自由场预祝您取得好成绩", 26}}) {
        SCOPED_TRACE(c.text);
        // Each single-line text must match the reference in width, height and every byte, and must
        // draw something.
        const Image got = Render(c.text, c.size), want = OneLineReference(c.text, c.size);
        EXPECT_EQ(got.width, want.width);
        EXPECT_EQ(got.height, want.height);
        EXPECT_TRUE(got.rgba == want.rgba);
        EXPECT_GT(InkIn(got, 0, got.height), 0);
    }
}

TEST_F(SceneText, LinesStackCentredAndBreaksDrawNothing) {
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    };
    // \n, \r\n and a lone \r each end a line; a trailing break adds an empty last line.
    const Case cases[] = {
        {"AB\nC", {"AB", "C"}},
        {"您的血量在本局结束后回兑为晶豆,\n\n是否确认退出", {"您的血量在本局结束后回兑为晶豆,", "", "是否确认退出"}},
        {"甲\r\n乙乙\r丙", {"甲", "乙乙", "丙"}},
        {"一\n", {"一", ""}},
        {"\n", {"", ""}},
    };
    const float size = 14;
    const int lineHeight = Render("X", size).height;
    ASSERT_GT(lineHeight, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Image got = Render(c.text, size);
        std::vector<Image> alone;
        int widest = 0;
        for (const std::string& line : c.lines) {
            alone.push_back(line.empty() ? Image{} : Render(line, size));
            // Widths lose their two margin pixels; an empty line counts as 0 - 2 and so never
            // widens.
            widest = std::max(widest, alone.back().width - 2);
        }
        ASSERT_EQ(got.height, lineHeight * static_cast<int>(c.lines.size()));
        // The image is as tall as all its lines and as wide as the widest text plus the margins.
        ASSERT_EQ(got.width, widest + 2);
        // Each line band holds exactly the line drawn alone, centred; an
        // empty line's band stays empty.
        for (std::size_t k = 0; k < c.lines.size(); ++k) {
            SCOPED_TRACE("line " + std::to_string(k));
            const int top = static_cast<int>(k) * lineHeight;
            const Image& line = alone[k];
            if (line.width == 0) {
                EXPECT_EQ(InkIn(got, top, top + lineHeight), 0);
                continue;
            }
            ASSERT_EQ(line.height, lineHeight);
            // Lines are centred with integer division: a 32-wide image and an 11-wide line give
            // left 10.
            const int left = (got.width - line.width) / 2;
            int differing = 0;
            for (int y = 0; y < lineHeight; ++y)
                for (int x = 0; x < got.width; ++x) {
                    const bool inside = x >= left && x < left + line.width;
                    // Outside the line's span, the band must be clear.
                    differing += Alpha(got, x, top + y) != (inside ? Alpha(line, x - left, y) : 0);
                }
            EXPECT_EQ(differing, 0);
        }
    }
}

TEST_F(SceneText, LabelTakesTheSizeOfAllItsLines) {
    const int lineHeight = Render("X", 14).height;
    CCLabelTTF* label = CCLabelTTF::labelWithString("您的血量在本局结束后回兑为晶豆,\n\n是否确认退出", "宋体", 14);
    ASSERT_TRUE(label);
    // Three lines, one of them empty, make the label three lines tall and as wide as the first
    // line's render.
    EXPECT_EQ(label->getContentSize().height, 3.0f * lineHeight);
    EXPECT_EQ(label->getContentSize().width, Render("您的血量在本局结束后回兑为晶豆,", 14).width);
    // Setting a single line shrinks the label back to one line's height.
    label->setString("是否确认退出");
    EXPECT_EQ(label->getContentSize().height, static_cast<float>(lineHeight));
}

}  // namespace
