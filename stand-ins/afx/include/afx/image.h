// Pictures on GDI+: load PNG, JPEG, BMP (and the other formats GDI+ reads)
// from a file, draw at natural size or stretched, hand out a GDI bitmap.
// GDI+ is started on first use and left running until the process ends.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

namespace Gdiplus {
class Bitmap;
}

namespace afx {

class CImage {
public:
    CImage();
    ~CImage();
    CImage(CImage&&) noexcept;
    CImage& operator=(CImage&&) noexcept;

    // Replaces the picture with the file's; false (and empty) when the file
    // is missing or not a picture.
    bool Load(const std::wstring& path);
    void Destroy();
    bool IsNull() const { return !bitmap_; }
    int GetWidth() const;
    int GetHeight() const;

    // Draws at (x, y), natural size, with the picture's transparency.
    bool Draw(HDC dc, int x, int y) const;
    // Draws stretched over the rectangle (high-quality resampling).
    bool Draw(HDC dc, const RECT& dest) const;
    // A new GDI bitmap of the picture (transparent parts over background);
    // the caller owns it. Null for an empty picture.
    HBITMAP CreateBitmap(COLORREF background = RGB(0, 0, 0)) const;

private:
    std::unique_ptr<Gdiplus::Bitmap> bitmap_;
};

}  // namespace afx
