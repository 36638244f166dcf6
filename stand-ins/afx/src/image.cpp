/*
 * Loads an image file through GDI+ into a 32-bit ARGB bitmap held by CImage, and draws it or turns
 * it into a GDI bitmap. GDI+ is started once per process on the first Load. Load reads the whole
 * file into memory and decodes it from a stream over that memory. It then copies the pixels into a
 * bitmap that does not depend on the stream, so the stream can be released at once. A CImage
 * without a bitmap reports a size of 0, and its draw and convert calls return failure.
 */
#include "afx/image.h"

#include <objidl.h>
#include <gdiplus.h>

#include <mutex>

namespace afx {

namespace {
bool StartGdiplus() {
    static std::once_flag once;
    static bool started = false;
    // The startup result is cached by call_once, so concurrent first calls start GDI+ once and a
    // failed start is not retried.
    std::call_once(once, [] {
        Gdiplus::GdiplusStartupInput input;
        ULONG_PTR token = 0;
        started = Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok;
    });
    return started;
}
}  // namespace

CImage::CImage() = default;
CImage::~CImage() = default;
CImage::CImage(CImage&&) noexcept = default;
CImage& CImage::operator=(CImage&&) noexcept = default;

bool CImage::Load(const std::wstring& path) {
    // Any earlier image is dropped first, so a failed Load leaves the object empty.
    Destroy();
    if (path.empty() || !StartGdiplus()) return false;
    // Decode from memory, so the file is not kept open by GDI+.
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size{};
    IStream* stream = nullptr;
    // Empty files and files of 64 MB or more are refused, which also keeps the size within a DWORD
    // for ReadFile.
    if (::GetFileSizeEx(file, &size) && size.QuadPart > 0 && size.QuadPart < (64 << 20)) {
        HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(size.QuadPart));
        void* bytes = memory ? ::GlobalLock(memory) : nullptr;
        DWORD read = 0;
        const bool ok = bytes && ::ReadFile(file, bytes, static_cast<DWORD>(size.QuadPart), &read, nullptr) &&
                        read == static_cast<DWORD>(size.QuadPart);
        if (bytes) ::GlobalUnlock(memory);
        // With delete-on-release TRUE the stream takes ownership of the memory; memory is nulled
        // so GlobalFree runs only when no stream was made.
        if (ok && ::CreateStreamOnHGlobal(memory, TRUE, &stream) == S_OK) memory = nullptr;
        if (memory) ::GlobalFree(memory);
    }
    ::CloseHandle(file);
    if (!stream) return false;
    auto decoded = std::make_unique<Gdiplus::Bitmap>(stream);
    // The bitmap reads the stream lazily: copy it into a bitmap of its own.
    if (decoded->GetLastStatus() == Gdiplus::Ok && decoded->GetWidth() > 0 && decoded->GetHeight() > 0) {
        const auto width = static_cast<INT>(decoded->GetWidth());
        const auto height = static_cast<INT>(decoded->GetHeight());
        // The copy is ARGB so source transparency survives, and SourceCopy writes pixels as they
        // are instead of blending them onto the empty copy.
        auto copy = std::make_unique<Gdiplus::Bitmap>(width, height, PixelFormat32bppARGB);
        if (copy->GetLastStatus() == Gdiplus::Ok) {
            Gdiplus::Graphics g(copy.get());
            g.SetCompositingMode(Gdiplus::CompositingModeSourceCopy);
            if (g.DrawImage(decoded.get(), 0, 0, width, height) == Gdiplus::Ok) bitmap_ = std::move(copy);
        }
    }
    // The decoded bitmap goes before the stream it reads from is released.
    decoded.reset();
    stream->Release();
    return bitmap_ != nullptr;
}

void CImage::Destroy() { bitmap_.reset(); }

int CImage::GetWidth() const { return bitmap_ ? static_cast<int>(bitmap_->GetWidth()) : 0; }
int CImage::GetHeight() const { return bitmap_ ? static_cast<int>(bitmap_->GetHeight()) : 0; }

bool CImage::Draw(HDC dc, int x, int y) const {
    if (!bitmap_ || !dc) return false;
    Gdiplus::Graphics g(dc);
    // Width and height are passed so the image is drawn at its pixel size rather than scaled by
    // the file's resolution.
    return g.DrawImage(bitmap_.get(), x, y, GetWidth(), GetHeight()) == Gdiplus::Ok;
}

bool CImage::Draw(HDC dc, const RECT& dest) const {
    if (!bitmap_ || !dc) return false;
    Gdiplus::Graphics g(dc);
    g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
    g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    // Edge pixels are repeated outward, not blended with the opposite edge.
    Gdiplus::ImageAttributes edges;
    edges.SetWrapMode(Gdiplus::WrapModeTileFlipXY);
    // dest holds edges while Rect wants a size, so {10, 20, 110, 70} gives a 100 by 50 target.
    const Gdiplus::Rect to(dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top);
    return g.DrawImage(bitmap_.get(), to, 0, 0, GetWidth(), GetHeight(), Gdiplus::UnitPixel, &edges) == Gdiplus::Ok;
}

HBITMAP CImage::CreateBitmap(COLORREF background) const {
    if (!bitmap_) return nullptr;
    HBITMAP result = nullptr;
    const Gdiplus::Color color(255, GetRValue(background), GetGValue(background), GetBValue(background));
    // Transparent pixels are blended over background, and the caller owns the returned bitmap.
    if (bitmap_->GetHBITMAP(color, &result) != Gdiplus::Ok) return nullptr;
    return result;
}

}  // namespace afx
