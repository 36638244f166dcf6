/*
 * Holds pictures as top-down rows of premultiplied 32-bit pixels and moves them through GDI and
 * GDI+. LoadPicture decodes a file with GDI+, started on demand, into one picture; for a GIF it
 * lays every time frame into a grid of FrameColumns columns and collects the frame delays. Draw
 * scales and blends one picture into another within a clip rectangle, and Present copies a part
 * into a DIB section and blits it to a device context. StartPictures and StopPictures manage the
 * one GDI+ token that all loads share.
 */
#include "pictures.h"

#include <objidl.h>
#include <gdiplus.h>

#include <algorithm>
#include <memory>

namespace {

constexpr int kMaxSide = 16384;
// The pixel total is limited as well as each side: 8192 x 8192 and 16384 x 4096 fit exactly, but
// 16384 x 16384 does not.
constexpr long long kMaxPixels = 64LL << 20;
constexpr int kMaxFrames = 1024;
// The GDI+ token, 0 while GDI+ is not running.
ULONG_PTR g_gdiplus = 0;

// Starts GDI+ on demand when no vel2d_init has done it; if startup fails, each later load tries
// again.
bool Started() {
    if (g_gdiplus) return true;
    StartPictures();
    return g_gdiplus != 0;
}

// Copies the bitmap's current frame, premultiplied, into the picture at (x, y).
bool CopyFrame(Gdiplus::Bitmap& bitmap, Picture& into, int x, int y, int width, int height) {
    Gdiplus::Rect rect(0, 0, width, height);
    Gdiplus::BitmapData data{};
    // GDI+ converts the frame to premultiplied ARGB while locking it. Rows are stepped by Stride,
    // which need not be width * 4. The caller must make sure the width x height block at (x, y)
    // lies inside the picture.
    if (bitmap.LockBits(&rect, Gdiplus::ImageLockModeRead, PixelFormat32bppPARGB, &data) != Gdiplus::Ok) return false;
    for (int row = 0; row < height; ++row) {
        const auto* from = reinterpret_cast<const std::uint32_t*>(static_cast<const BYTE*>(data.Scan0) +
                                                                 static_cast<ptrdiff_t>(row) * data.Stride);
        std::copy(from, from + width, into.Row(y + row) + x);
    }
    bitmap.UnlockBits(&data);
    return true;
}

// The GIF's frame delays in milliseconds (1/100 s each in the file).
std::vector<int> FrameDelays(Gdiplus::Bitmap& bitmap, int frames) {
    // Every frame defaults to 0 ms, which is also the result when the file has no delay property.
    std::vector<int> lengths(static_cast<size_t>(frames), 0);
    const UINT size = bitmap.GetPropertyItemSize(PropertyTagFrameDelay);
    if (size < sizeof(Gdiplus::PropertyItem)) return lengths;
    std::vector<char> buffer(size);
    auto* item = reinterpret_cast<Gdiplus::PropertyItem*>(buffer.data());
    if (bitmap.GetPropertyItem(PropertyTagFrameDelay, size, item) != Gdiplus::Ok || !item->value) return lengths;
    // The value holds 4-byte delays; any beyond the frame count are ignored.
    const size_t count = std::min<size_t>(item->length / 4, lengths.size());
    const auto* delays = static_cast<const std::uint32_t*>(item->value);
    // Delays are capped at 100000 hundredths before the multiply by 10, which keeps the result
    // within an int; 4 becomes 40 ms.
    for (size_t i = 0; i < count; ++i) lengths[i] = static_cast<int>(std::min<std::uint32_t>(delays[i], 100000) * 10);
    return lengths;
}

}  // namespace

bool Picture::SizeFits(int width, int height) {
    return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide &&
           static_cast<long long>(width) * height <= kMaxPixels;
}

void Picture::Resize(int width, int height) {
    // A size that doesn't fit, including 0 or a negative value, gives an empty 0 x 0 picture
    // rather than a partly sized one.
    if (!SizeFits(width, height)) width = height = 0;
    width_ = width;
    height_ = height;
    // Zero is transparent black in premultiplied form.
    pixels_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
}

std::uint32_t Picture::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    return Row(y)[x];
}

void Picture::Draw(const RECT& destRect, const Picture& source, const RECT& sourceRect, const RECT& clip, bool copy,
                   unsigned alpha) {
    const long long dw = static_cast<long long>(destRect.right) - destRect.left;
    const long long dh = static_cast<long long>(destRect.bottom) - destRect.top;
    const long long sw = static_cast<long long>(sourceRect.right) - sourceRect.left;
    const long long sh = static_cast<long long>(sourceRect.bottom) - sourceRect.top;
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0 || alpha == 0) return;
    // Only pixels inside destRect, the clip and this picture are visited.
    const int x0 = static_cast<int>(std::max<long long>({destRect.left, clip.left, 0}));
    const int y0 = static_cast<int>(std::max<long long>({destRect.top, clip.top, 0}));
    const int x1 = static_cast<int>(std::min<long long>({destRect.right, clip.right, width_}));
    const int y1 = static_cast<int>(std::min<long long>({destRect.bottom, clip.bottom, height_}));
    for (int y = y0; y < y1; ++y) {
        // Nearest pixel: drawing source {0,0,4,3} into {0,0,8,8}, y = 7 reads row 7 * 3 / 8 = 2
        // and x = 7 reads column 7 * 4 / 8 = 3.
        const long long sy = sourceRect.top + (y - destRect.top) * sh / dh;
        // Source rows or columns outside the source picture leave the destination pixel unchanged.
        if (sy < 0 || sy >= source.height_) continue;
        const std::uint32_t* from = source.Row(static_cast<int>(sy));
        std::uint32_t* to = Row(y);
        for (int x = x0; x < x1; ++x) {
            const long long sx = sourceRect.left + (x - destRect.left) * sw / dw;
            if (sx < 0 || sx >= source.width_) continue;
            std::uint32_t s = from[sx];
            // Every channel, alpha included, is scaled, so the pixel stays premultiplied. At alpha
            // 128, 0xFF804020 becomes 0x80402010.
            if (alpha < 255) {  // scale every premultiplied channel
                std::uint32_t scaled = 0;
                for (int shift = 0; shift < 32; shift += 8)
                    scaled |= (((s >> shift) & 255) * alpha / 255) << shift;
                s = scaled;
            }
            // Copy replaces the pixel even where the source is transparent.
            if (copy) {
                to[x] = s;
                continue;
            }
            const std::uint32_t sa = s >> 24;
            // Opaque pixels replace and all-zero pixels are skipped. Anything else is laid over:
            // each channel is s + d * (255 - sa) / 255, capped at 255. For example 0x80400000 over
            // 0xFF0000FF gives 0xFF40007F.
            if (sa == 255) {
                to[x] = s;
            } else if (sa != 0 || s != 0) {
                const std::uint32_t d = to[x];
                std::uint32_t out = 0;
                for (int shift = 0; shift < 32; shift += 8) {
                    const std::uint32_t c = ((s >> shift) & 255) + ((d >> shift) & 255) * (255 - sa) / 255;
                    out |= std::min<std::uint32_t>(c, 255) << shift;
                }
                to[x] = out;
            }
        }
    }
}

void Picture::Present(HDC dc, const RECT& part, int x, int y) const {
    const int w = part.right - part.left, h = part.bottom - part.top;
    // Parts that are not wholly inside the picture are skipped rather than clipped.
    if (w <= 0 || h <= 0 || part.left < 0 || part.top < 0 || part.right > width_ || part.bottom > height_) return;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;  // top-down, as the picture
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    // A DIB section the size of the part is created on each call and deleted at the end.
    HBITMAP section = ::CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!section || !bits) return;
    auto* to = static_cast<std::uint32_t*>(bits);
    for (int row = 0; row < h; ++row) {
        const std::uint32_t* from = Row(part.top + row) + part.left;
        std::copy(from, from + w, to + static_cast<size_t>(row) * w);
    }
    if (HDC memory = ::CreateCompatibleDC(dc)) {
        HGDIOBJ old = ::SelectObject(memory, section);
        ::BitBlt(dc, x, y, w, h, memory, 0, 0, SRCCOPY);
        ::SelectObject(memory, old);
        ::DeleteDC(memory);
    }
    ::DeleteObject(section);
}

void StartPictures() {
    // Calling it again while GDI+ runs does nothing. After a failed startup the token stays 0, so
    // Started tries again later.
    if (g_gdiplus) return;
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok) g_gdiplus = token;
}

void StopPictures() {
    if (!g_gdiplus) return;
    Gdiplus::GdiplusShutdown(g_gdiplus);
    g_gdiplus = 0;
}

// At most 8 columns: 3 frames give 3 columns in 1 row, and 20 frames give 8 columns in 3 rows.
int FrameColumns(int frames) { return std::clamp(frames, 1, 8); }

bool LoadPicture(const std::wstring& path, LoadedPicture& out) {
    if (!Started()) return false;
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    // The file is checked to exist and not be a folder before GDI+ opens it.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
    auto bitmap = std::make_unique<Gdiplus::Bitmap>(path.c_str());
    // GDI+ reports a failed open through the status, not through the constructor.
    if (bitmap->GetLastStatus() != Gdiplus::Ok) return false;
    const int width = static_cast<int>(bitmap->GetWidth());
    const int height = static_cast<int>(bitmap->GetHeight());
    if (!Picture::SizeFits(width, height)) return false;

    GUID format{};
    bitmap->GetRawFormat(&format);
    // Any format other than GIF is read as a single frame.
    if (format != Gdiplus::ImageFormatGIF) {
        out.picture.Resize(width, height);
        out.animated = false;
        return CopyFrame(*bitmap, out.picture, 0, 0, width, height);
    }
    const int frames = static_cast<int>(bitmap->GetFrameCount(&Gdiplus::FrameDimensionTime));
    if (frames <= 0 || frames > kMaxFrames) return false;
    const int columns = FrameColumns(frames);
    const int rows = (frames + columns - 1) / columns;
    // The grid has to fit as well. With at most 16384 per side, 8 columns and 128 rows, these
    // products still fit in an int.
    if (!Picture::SizeFits(width * columns, height * rows)) return false;
    out.picture.Resize(width * columns, height * rows);
    for (int k = 0; k < frames; ++k) {
        if (bitmap->SelectActiveFrame(&Gdiplus::FrameDimensionTime, static_cast<UINT>(k)) != Gdiplus::Ok) return false;
        // Frame k goes to column k % columns and row k / columns; with 4-pixel frames and 8
        // columns, frame 5 starts at x = 20. A failure on any frame fails the whole load.
        if (!CopyFrame(*bitmap, out.picture, (k % columns) * width, (k / columns) * height, width, height)) return false;
    }
    out.animated = true;
    out.layout = {width, height, columns, FrameDelays(*bitmap, frames)};
    return true;
}

std::wstring AnsiToWide(const char* text) {
    if (!text || !*text) return {};
    // n counts the terminator, so the string is sized for it and then shortened by one.
    const int n = ::MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (n <= 1) return {};
    std::wstring wide(static_cast<size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), n);
    wide.resize(static_cast<size_t>(n - 1));
    return wide;
}

bool IsConfinedName(const std::wstring& name) {
    // Rejects an empty name and any colon, which covers drive letters.
    if (name.empty() || name.find(L':') != std::wstring::npos) return false;
    if (name[0] == L'\\' || name[0] == L'/') return false;
    size_t start = 0;
    while (start <= name.size()) {
        const size_t end = name.find_first_of(L"\\/", start);
        const std::wstring part = name.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        // The name is split at either kind of slash. Empty parts reject doubled or trailing
        // slashes, and "." or ".." reject climbing out, as in "chat\\..\\..\\x.png".
        if (part.empty() || part == L"." || part == L"..") return false;
        if (end == std::wstring::npos) break;
        start = end + 1;
    }
    return true;
}
