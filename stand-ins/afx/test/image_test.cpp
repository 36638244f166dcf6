// Pictures: decoding files of our own making, drawing, GDI bitmaps.
#include "afx/image.h"

#include <objidl.h>
#include <gdiplus.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::wstring TempFile(const wchar_t* name) {
    wchar_t folder[MAX_PATH];
    ::GetTempPathW(MAX_PATH, folder);
    // The process ID keeps runs in parallel processes apart.
    return std::wstring(folder) + L"afx_image_" + std::to_wstring(::GetCurrentProcessId()) + L"_" + name;
}

void WriteBytes(const std::wstring& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(std::filesystem::path(path), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A 24-bit bottom-up BMP of 3 x 2 pixels, written byte by byte.
std::vector<unsigned char> SmallBmp(const COLORREF (&pixels)[2][3]) {
    // With 24 bits per pixel, 3 pixels take 9 bytes, and each row is padded to 12, a multiple of
    // 4.
    const int rowBytes = 12;  // 3 pixels x 3 bytes, padded to 4
    const int dataSize = rowBytes * 2;
    // 54 bytes of headers: the 14-byte file header and the 40-byte info header. The pixel data
    // follows.
    std::vector<unsigned char> b(54 + dataSize, 0);
    auto put32 = [&](size_t at, unsigned v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    // The file size goes at 2, the data offset at 10, the header size at 14, and width and height
    // at 18 and 22. A positive height means the rows are stored bottom-up. Offsets 26, 28 and 34
    // hold planes, bits per pixel and data size.
    put32(2, static_cast<unsigned>(b.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, 3);
    put32(22, 2);
    b[26] = 1;
    b[28] = 24;
    put32(34, dataSize);
    for (int y = 0; y < 2; ++y) {
        // Top row y = 0 is stored second (row 1), and y = 1 is stored first.
        const int row = 1 - y;  // bottom-up
        for (int x = 0; x < 3; ++x) {
            const COLORREF c = pixels[y][x];
            const size_t at = 54 + row * rowBytes + x * 3;
            // Each pixel is stored in blue, green, red order.
            b[at] = GetBValue(c);
            b[at + 1] = GetGValue(c);
            b[at + 2] = GetRValue(c);
        }
    }
    return b;
}

bool EncoderFor(const wchar_t* mime, CLSID& clsid) {
    UINT count = 0, size = 0;
    // The sizes are asked for first, then the list is read into a buffer of that many bytes. The
    // function returns false when no encoder has the given MIME type.
    Gdiplus::GetImageEncodersSize(&count, &size);
    std::vector<unsigned char> buffer(size);
    auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    Gdiplus::GetImageEncoders(count, size, codecs);
    for (UINT i = 0; i < count; ++i) {
        if (std::wstring(codecs[i].MimeType) == mime) {
            clsid = codecs[i].Clsid;
            return true;
        }
    }
    return false;
}

// A square picture with one colour per quarter and a transparent corner pixel.
bool SaveQuarters(const std::wstring& path, const wchar_t* mime, int size = 4) {
    // 32bppARGB keeps the alpha channel, so the transparent corner survives a PNG save.
    Gdiplus::Bitmap bitmap(size, size, PixelFormat32bppARGB);
    const Gdiplus::Color quarters[2][2] = {{Gdiplus::Color(255, 255, 0, 0), Gdiplus::Color(255, 0, 255, 0)},
                                           {Gdiplus::Color(255, 0, 0, 255), Gdiplus::Color(255, 255, 255, 0)}};
    // With size 4, half is 2, and y / half and x / half pick the quarter: red top left, green top
    // right, blue bottom left, yellow bottom right.
    const int half = size / 2;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) bitmap.SetPixel(x, y, quarters[y / half][x / half]);
    // The bottom-right pixel gets alpha 0.
    bitmap.SetPixel(size - 1, size - 1, Gdiplus::Color(0, 0, 0, 0));
    CLSID clsid;
    return EncoderFor(mime, clsid) && bitmap.Save(path.c_str(), &clsid, nullptr) == Gdiplus::Ok;
}

// Reads pixels of an HBITMAP through a memory device context.
COLORREF PixelOf(HBITMAP bitmap, int x, int y) {
    HDC dc = ::CreateCompatibleDC(nullptr);
    // The bitmap must be selected into a DC to be read, and the old object is restored before the
    // DC is deleted.
    HGDIOBJ old = ::SelectObject(dc, bitmap);
    const COLORREF c = ::GetPixel(dc, x, y);
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    return c;
}

bool Near(COLORREF a, COLORREF b, int tolerance) {
    // Each channel must be within the tolerance; JPEG and stretching do not keep exact colours.
    return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance && std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
           std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

class ImageTest : public ::testing::Test {
protected:
    // GDI+ is started once for the suite, before SaveQuarters and the loads need it, and shut down
    // with the same static token.
    static void SetUpTestSuite() {
        Gdiplus::GdiplusStartupInput input;
        Gdiplus::GdiplusStartup(&token_, &input, nullptr);
    }
    static void TearDownTestSuite() { Gdiplus::GdiplusShutdown(token_); }
    void TearDown() override {
        // Removes every tracked file; a file already deleted by its test is simply skipped as a
        // failed delete.
        for (const auto& f : files_) ::DeleteFileW(f.c_str());
    }
    std::wstring Track(const std::wstring& f) {
        files_.push_back(f);
        return f;
    }
    static ULONG_PTR token_;
    std::vector<std::wstring> files_;
};
ULONG_PTR ImageTest::token_ = 0;

TEST_F(ImageTest, BmpLoadsPixelForPixel) {
    const COLORREF pixels[2][3] = {{RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)},
                                   {RGB(10, 20, 30), RGB(255, 255, 255), RGB(0, 0, 0)}};
    const std::wstring path = Track(TempFile(L"small.bmp"));
    WriteBytes(path, SmallBmp(pixels));
    afx::CImage image;
    ASSERT_TRUE(image.Load(path));
    EXPECT_EQ(image.GetWidth(), 3);
    EXPECT_EQ(image.GetHeight(), 2);
    HBITMAP bitmap = image.CreateBitmap();
    ASSERT_NE(bitmap, nullptr);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(PixelOf(bitmap, x, y), pixels[y][x]) << x << "," << y;
    ::DeleteObject(bitmap);
    // The file is not held open.
    EXPECT_TRUE(::DeleteFileW(path.c_str()));
}

TEST_F(ImageTest, PngKeepsItsTransparencyOverTheBackground) {
    const std::wstring path = Track(TempFile(L"quarters.png"));
    ASSERT_TRUE(SaveQuarters(path, L"image/png"));
    afx::CImage image;
    ASSERT_TRUE(image.Load(path));
    EXPECT_EQ(image.GetWidth(), 4);
    // The background colour shows through at the transparent pixel (3, 3); opaque pixels keep
    // their own colours.
    HBITMAP bitmap = image.CreateBitmap(RGB(1, 2, 3));
    EXPECT_EQ(PixelOf(bitmap, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(PixelOf(bitmap, 3, 0), RGB(0, 255, 0));
    EXPECT_EQ(PixelOf(bitmap, 0, 3), RGB(0, 0, 255));
    EXPECT_EQ(PixelOf(bitmap, 3, 3), RGB(1, 2, 3));
    ::DeleteObject(bitmap);
}

TEST_F(ImageTest, JpegDecodesCloseToTheOriginal) {
    const std::wstring path = Track(TempFile(L"quarters.jpg"));
    // 32 pixels gives each quarter 16, so samples at the centre of a quarter, such as (8, 8) and
    // (24, 8), stay clear of JPEG blending at the edges.
    ASSERT_TRUE(SaveQuarters(path, L"image/jpeg", 32));
    afx::CImage image;
    ASSERT_TRUE(image.Load(path));
    EXPECT_EQ(image.GetHeight(), 32);
    HBITMAP bitmap = image.CreateBitmap();
    EXPECT_TRUE(Near(PixelOf(bitmap, 8, 8), RGB(255, 0, 0), 40));
    EXPECT_TRUE(Near(PixelOf(bitmap, 24, 8), RGB(0, 255, 0), 40));
    ::DeleteObject(bitmap);
}

TEST_F(ImageTest, DrawingStretchesOverTheRectangle) {
    const std::wstring path = Track(TempFile(L"stretch.png"));
    ASSERT_TRUE(SaveQuarters(path, L"image/png"));
    afx::CImage image;
    ASSERT_TRUE(image.Load(path));

    BITMAPINFO info{};
    // A negative height makes a top-down 40 by 40 DIB, so (x, y) in the DC matches the rows in
    // order.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 40, -40, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP target = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = ::CreateCompatibleDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc, target);
    // The 4 by 4 picture stretched to 40 by 40 makes each quarter 20 pixels, so (5, 5), (34, 5)
    // and (5, 34) fall well inside red, green and blue.
    ASSERT_TRUE(image.Draw(dc, RECT{0, 0, 40, 40}));
    EXPECT_TRUE(Near(::GetPixel(dc, 5, 5), RGB(255, 0, 0), 30)) << std::hex << ::GetPixel(dc, 5, 5);
    EXPECT_TRUE(Near(::GetPixel(dc, 34, 5), RGB(0, 255, 0), 30)) << std::hex << ::GetPixel(dc, 34, 5);
    EXPECT_TRUE(Near(::GetPixel(dc, 5, 34), RGB(0, 0, 255), 30)) << std::hex << ::GetPixel(dc, 5, 34);
    ASSERT_TRUE(image.Draw(dc, 0, 0));  // natural size over the stretched one
    // At natural size, (2, 0) is in the top-right quarter, so it is exactly green.
    EXPECT_EQ(::GetPixel(dc, 2, 0), RGB(0, 255, 0));
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    ::DeleteObject(target);
}

TEST_F(ImageTest, WhatIsNoPictureIsRefused) {
    const std::wstring text = Track(TempFile(L"not-a-picture.png"));
    WriteBytes(text, {'h', 'e', 'l', 'l', 'o'});
    const std::wstring empty = Track(TempFile(L"empty.png"));
    WriteBytes(empty, {});
    const std::wstring cut = Track(TempFile(L"cut.bmp"));
    const COLORREF pixels[2][3] = {};
    auto bmp = SmallBmp(pixels);
    // Cut to 30 bytes, which ends inside the info header.
    bmp.resize(30);
    WriteBytes(cut, bmp);
    // Also covers a file that does not exist and an empty path; each must leave the image null and
    // unusable for drawing.
    for (const std::wstring& path : {text, empty, cut, TempFile(L"missing.png"), std::wstring()}) {
        afx::CImage image;
        EXPECT_FALSE(image.Load(path));
        EXPECT_TRUE(image.IsNull());
        EXPECT_EQ(image.CreateBitmap(), nullptr);
        HDC screen = ::GetDC(nullptr);
        EXPECT_FALSE(image.Draw(screen, 0, 0));
        ::ReleaseDC(nullptr, screen);
    }
}

TEST_F(ImageTest, FailedLoadDropsTheOldPicture) {
    const std::wstring path = Track(TempFile(L"old.png"));
    ASSERT_TRUE(SaveQuarters(path, L"image/png"));
    afx::CImage image;
    ASSERT_TRUE(image.Load(path));
    // A failed load also drops the picture that loaded before.
    EXPECT_FALSE(image.Load(TempFile(L"missing.png")));
    EXPECT_TRUE(image.IsNull());
    EXPECT_EQ(image.GetWidth(), 0);
}

}  // namespace
