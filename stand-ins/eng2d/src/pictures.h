// Pictures of the engine: premultiplied 32-bit pixels in memory, drawn into
// each other with alpha and shown in a window; loaded from PNG and GIF files
// through GDI+ (the frames of an animated GIF side by side in a grid).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

class Picture {
public:
    // Sizes the engine accepts: positive and at most 16384 x 16384 pixels.
    static bool SizeFits(int width, int height);

    void Resize(int width, int height);  // cleared to transparent
    int Width() const { return width_; }
    int Height() const { return height_; }
    // 0xAARRGGBB, premultiplied; 0 outside.
    std::uint32_t At(int x, int y) const;
    std::uint32_t* Row(int y) { return pixels_.data() + static_cast<size_t>(y) * width_; }
    const std::uint32_t* Row(int y) const { return pixels_.data() + static_cast<size_t>(y) * width_; }

    // Draws source's sourceRect into destRect (nearest pixel when scaled),
    // only inside clip; blends by the source's alpha times alpha / 255, or
    // copies.
    void Draw(const RECT& destRect, const Picture& source, const RECT& sourceRect, const RECT& clip, bool copy,
              unsigned alpha);
    // Shows the part of the picture at (x, y) of the device context.
    void Present(HDC dc, const RECT& part, int x, int y) const;

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint32_t> pixels_;
};

// The frames of an animated picture: each width x height, their durations
// in milliseconds, laid out row by row in `columns` columns.
struct FrameLayout {
    int width = 0;
    int height = 0;
    int columns = 0;
    std::vector<int> lengths;
};

struct LoadedPicture {
    Picture picture;
    bool animated = false;  // a GIF: layout describes its frames
    FrameLayout layout;
};

void StartPictures();
void StopPictures();
// Loads a PNG, BMP or JPEG picture, or every frame of a GIF; false when the
// file is missing, not a picture or too large.
bool LoadPicture(const std::wstring& path, LoadedPicture& out);
// How many columns a grid of `frames` frames gets.
int FrameColumns(int frames);

std::wstring AnsiToWide(const char* text);
// A relative path that stays inside its folder: no drive, no root, no "..".
bool IsConfinedName(const std::wstring& name);
