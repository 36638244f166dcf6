// The generated pictures are real pictures: the system's decoder reads every
// one at the size the programs expect.
#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Keeps GDI+ started for its lifetime, because a Gdiplus::Bitmap can only be created and destroyed
// while GDI+ is running.
struct GdiplusSession {
    GdiplusSession() {
        Gdiplus::GdiplusStartupInput input;
        Gdiplus::GdiplusStartup(&token, &input, nullptr);
    }
    ~GdiplusSession() { Gdiplus::GdiplusShutdown(token); }
    ULONG_PTR token = 0;
};

TEST(SkinArt, EveryPictureDecodes) {
    // Declared before the loop's bitmaps so that each one is destroyed before GDI+ shuts down.
    GdiplusSession gdiplus;
    struct Case {
        std::wstring file;
        UINT w, h;
    };
    std::vector<Case> cases = {
        {L"MyWish\\award_default.png", 96, 96}, {L"MyWish\\award_default_s.png", 55, 55},
        {L"MyWish\\ac_select_flag.png", 28, 28}, {L"MyWish\\font_change_wishes.png", 40, 20},
        {L"WishGuide\\ac_select_flag.png", 28, 28}, {L"Task\\tip_btn.png", 111, 111},
        {L"LobbyInfo\\xtxx.bmp", 16, 16}, {L"HeadImage\\K000.bmp", 42, 41}, {L"HeadImage\\K031.bmp", 42, 41},
    };
    for (int step = 0; step <= 6; ++step) cases.push_back({L"WishGuide\\step" + std::to_wstring(step) + L".jpg", 512, 369});
    for (const Case& c : cases) {
        // The path is relative, so the test must run from the folder that holds resource\skin.
        std::wstring path = L"resource\\skin\\main\\" + c.file;
        Gdiplus::Bitmap bmp(path.c_str());
        // Stops at the first file that fails to decode. The message narrows the name one character
        // at a time, which is enough for these ASCII names.
        ASSERT_EQ(bmp.GetLastStatus(), Gdiplus::Ok) << std::string(c.file.begin(), c.file.end());
        EXPECT_EQ(bmp.GetWidth(), c.w);
        EXPECT_EQ(bmp.GetHeight(), c.h);
        Gdiplus::Color corner;
        // Uses integer halves, so 55 x 55 reads pixel (27, 27).
        bmp.GetPixel(c.w / 2, c.h / 2, &corner);  // something was drawn in the middle
        EXPECT_GT(corner.GetA(), 0);
    }
}

}  // namespace
