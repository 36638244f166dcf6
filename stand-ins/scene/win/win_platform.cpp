/*
 * Supplies the engine's platform services on Windows: images decoded to RGBA through WIC, text
 * drawn through GDI into a white image whose alpha is the glyph coverage, sound effects through
 * MCI and music through PlaySound, logging to the debugger output, message boxes and a
 * performance-counter clock. InstallWindowsPlatform hands one function-local static
 * WindowsPlatform to SetPlatform, so every call reuses the same object and its sound state.
 * CCApplication registers itself as the shared application when constructed and stores its frame
 * interval in counter ticks.
 */
#include "scene/win_view.h"

#include <mmsystem.h>
#include <wincodec.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace cocos2d {

namespace {

// Two passes: the first asks for the UTF-16 length, and the second fills a string of exactly that
// length. An empty input returns early, because a zero length would make the first call fail.
std::wstring Wide(const std::string& s) {
    if (s.empty()) return {};
    int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
    return w;
}

// Resource paths use "/"; Windows takes either.
std::wstring FilePath(const std::string& path) { return Wide(path); }

// The fonts the scene names, mapped to the installed Chinese font.
std::wstring FaceFor(const std::string& font) {
    // Each listed name, including the empty one, maps to the same face; any other name is passed
    // to GDI unchanged.
    static const std::map<std::string, std::wstring> faces = {
        {"Marker Felt", L"WenQuanYi Micro Hei"},
        {"宋体", L"WenQuanYi Micro Hei"},
        {"黑体", L"WenQuanYi Micro Hei"},
        {"", L"WenQuanYi Micro Hei"},
    };
    auto it = faces.find(font);
    return it != faces.end() ? it->second : Wide(font);
}

// A line of a text: where it starts, its length and its drawn width.
struct TextLine {
    // Offset of the line's first character in the whole text.
    std::size_t start = 0;
    int length = 0;
    // Filled in later by renderText and used for centring; SplitLines leaves it 0.
    int width = 0;
};

// The lines of a text, broken at "\n", "\r\n" or "\r"; a break at the
// end starts an empty last line.
std::vector<TextLine> SplitLines(const std::wstring& w) {
    // Example: "a\r\nb\n" yields (0, 1), (3, 1) and (5, 0). The \r\n pair counts as one break, and
    // the final \n starts the empty third line.
    std::vector<TextLine> lines;
    std::size_t start = 0;
    // Runs one step past the end, so the text after the last break is always pushed as a line.
    for (std::size_t i = 0; i <= w.size(); ++i) {
        if (i < w.size() && w[i] != L'\n' && w[i] != L'\r') continue;
        lines.push_back({start, static_cast<int>(i - start), 0});
        if (i + 1 < w.size() && w[i] == L'\r' && w[i + 1] == L'\n') ++i;
        start = i + 1;
    }
    return lines;
}

// The size of one line as drawn; an empty line is as tall as any other.
SIZE MeasureLine(HDC dc, const wchar_t* line, int length) {
    // An empty line keeps width 0 but takes the font's full height, so blank lines still move the
    // lines after them down.
    SIZE size{};
    if (length > 0) {
        GetTextExtentPoint32W(dc, line, length, &size);
        return size;
    }
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    size.cy = tm.tmHeight;
    return size;
}

class WindowsPlatform : public ScenePlatform {
public:
    // The frequency is read once; now divides by it.
    WindowsPlatform() {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        frequency_ = static_cast<double>(f.QuadPart);
    }

    bool loadImage(const std::string& path, Image& out) override {
        // COM for WIC: the thread may already have it in either model.
        HRESULT co = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        bool ok = decode(FilePath(path), out);
        if (SUCCEEDED(co)) CoUninitialize();
        return ok;
    }

    bool renderText(const std::string& text, const std::string& font, float size, Image& out) override {
        std::wstring w = Wide(text);
        // Empty or unconvertible text fails without a log line.
        if (w.empty()) return false;
        HDC dc = CreateCompatibleDC(nullptr);
        // A negative height asks GDI for a character height in pixels, rounded: size 20.4 gives
        // -20.
        HFONT f = CreateFontW(-static_cast<int>(size + 0.5f), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                              DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                              DEFAULT_PITCH, FaceFor(font).c_str());
        HGDIOBJ oldFont = SelectObject(dc, f);
        // Each line is measured alone; the image is the widest line wide
        // (plus a pixel each side) and one line height per line.
        std::vector<TextLine> lines = SplitLines(w);
        int widest = 0, lineHeight = 0;
        for (TextLine& line : lines) {
            SIZE extent = MeasureLine(dc, w.data() + line.start, line.length);
            line.width = static_cast<int>(extent.cx);
            widest = std::max(widest, line.width);
            lineHeight = std::max(lineHeight, static_cast<int>(extent.cy));
        }
        const long long tall = static_cast<long long>(lineHeight) * static_cast<long long>(lines.size());
        // Height is clamped to 8192, which the next test rejects, so an oversized text fails
        // instead of allocating. The extra 2 in the width leaves a pixel on each side.
        int width = widest + 2, height = tall < 8192 ? static_cast<int>(tall) : 8192;
        bool ok = false;
        if (width > 0 && height > 0 && width < 8192 && height < 8192) {
            BITMAPINFO bmi{};
            bmi.bmiHeader.biSize = sizeof bmi.bmiHeader;
            bmi.bmiHeader.biWidth = width;
            // A negative height makes the bitmap top-down, so row 0 is the first line and rows
            // copy out in order.
            bmi.bmiHeader.biHeight = -height;
            bmi.bmiHeader.biPlanes = 1;
            bmi.bmiHeader.biBitCount = 32;
            void* bits = nullptr;
            HBITMAP bmp = CreateDIBSection(dc, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
            if (bmp && bits) {
                HGDIOBJ oldBmp = SelectObject(dc, bmp);
                // Black background, so the colour left in a pixel after drawing white text is its
                // coverage.
                std::memset(bits, 0, static_cast<std::size_t>(width) * height * 4);
                SetBkMode(dc, TRANSPARENT);
                SetTextColor(dc, RGB(255, 255, 255));
                // Lines are centred, as a label is placed by its centre.
                for (std::size_t i = 0; i < lines.size(); ++i) {
                    const TextLine& line = lines[i];
                    if (line.length == 0) continue;
                    TextOutW(dc, 1 + (widest - line.width) / 2, static_cast<int>(i) * lineHeight,
                             w.data() + line.start, line.length);
                }
                // GDI may batch drawing, so it is flushed before the bits are read.
                GdiFlush();
                out.width = width;
                out.height = height;
                out.rgba.resize(static_cast<std::size_t>(width) * height * 4);
                const auto* src = static_cast<const std::uint8_t*>(bits);
                for (std::size_t i = 0; i < static_cast<std::size_t>(width) * height; ++i) {
                    // The coverage is the brightest channel: a pixel (0x40, 0x80, 0x60) gets alpha
                    // 0x80. The colour itself is always white, so the label can be tinted.
                    std::uint8_t a = std::max({src[i * 4], src[i * 4 + 1], src[i * 4 + 2]});
                    out.rgba[i * 4] = out.rgba[i * 4 + 1] = out.rgba[i * 4 + 2] = 255;
                    out.rgba[i * 4 + 3] = a;
                }
                // The original bitmap is selected back before DeleteObject, which cannot delete a
                // bitmap still selected into a DC.
                SelectObject(dc, oldBmp);
                ok = true;
            }
            if (bmp) DeleteObject(bmp);
        }
        if (!ok) log("cocos2d: a text could not be drawn");
        SelectObject(dc, oldFont);
        DeleteObject(f);
        DeleteDC(dc);
        return ok;
    }

    void log(const char* line) override {
        OutputDebugStringA(line);
        OutputDebugStringA("\n");
    }

    void messageBox(const char* text, const char* title) override {
        MessageBoxW(nullptr, Wide(text).c_str(), Wide(title).c_str(), MB_OK);
    }

    void playEffect(const std::string& path) override {
        if (!haveDevice()) return;
        wchar_t cmd[600];
        // Four aliases used in rotation: a fifth effect closes the first one's alias and cuts it
        // off. Closing an alias that was never opened only makes MCI return an error, which is
        // ignored.
        int slot = nextSlot_++ % 4;
        swprintf(cmd, 600, L"close fx%d", slot);
        mciSendStringW(cmd, nullptr, 0, nullptr);
        swprintf(cmd, 600, L"open \"%ls\" type waveaudio alias fx%d", FilePath(path).c_str(), slot);
        if (mciSendStringW(cmd, nullptr, 0, nullptr) != 0) {
            log(("cocos2d: sound effect not played: " + path).c_str());
            return;
        }
        swprintf(cmd, 600, L"play fx%d", slot);
        mciSendStringW(cmd, nullptr, 0, nullptr);
    }

    void playMusic(const std::string& path, bool loop) override {
        if (!haveDevice()) return;
        // PlaySound plays one sound at a time, so a new call replaces the tune that is playing.
        // SND_NODEFAULT keeps a missing file silent instead of playing the system sound.
        DWORD flags = SND_FILENAME | SND_ASYNC | SND_NODEFAULT | (loop ? SND_LOOP : 0);
        if (!PlaySoundW(FilePath(path).c_str(), nullptr, flags)) log(("cocos2d: music not played: " + path).c_str());
    }

    void stopMusic() override {
        // Only calls PlaySound if a device was found earlier; a null name stops the current sound.
        if (deviceChecked_ && device_) PlaySoundW(nullptr, nullptr, 0);
    }

    double now() override {
        LARGE_INTEGER c;
        QueryPerformanceCounter(&c);
        // Seconds since the counter's origin, not since start-up.
        return static_cast<double>(c.QuadPart) / frequency_;
    }

private:
    bool decode(const std::wstring& path, Image& out) {
        IWICImagingFactory* factory = nullptr;
        IWICBitmapDecoder* decoder = nullptr;
        IWICBitmapFrameDecode* frame = nullptr;
        IWICFormatConverter* converter = nullptr;
        bool ok = false;
        UINT w = 0, h = 0;
        // Each step runs only if the previous one succeeded. Only frame 0 is read, converted to
        // 32-bit RGBA, and the size must be 1 to 8192 on each side.
        if (SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                       reinterpret_cast<void**>(&factory))) &&
            SUCCEEDED(factory->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ,
                                                         WICDecodeMetadataCacheOnDemand, &decoder)) &&
            SUCCEEDED(decoder->GetFrame(0, &frame)) && SUCCEEDED(factory->CreateFormatConverter(&converter)) &&
            SUCCEEDED(converter->Initialize(frame, GUID_WICPixelFormat32bppRGBA, WICBitmapDitherTypeNone, nullptr, 0,
                                            WICBitmapPaletteTypeCustom)) &&
            SUCCEEDED(converter->GetSize(&w, &h)) && w > 0 && h > 0 && w <= 8192 && h <= 8192) {
            out.width = static_cast<int>(w);
            out.height = static_cast<int>(h);
            out.rgba.resize(static_cast<std::size_t>(w) * h * 4);
            // The stride is w * 4 with no padding, matching the buffer just sized; out keeps its
            // new size even if the copy fails.
            ok = SUCCEEDED(converter->CopyPixels(nullptr, w * 4, static_cast<UINT>(out.rgba.size()), out.rgba.data()));
        }
        // Released in reverse order of creation; whatever was acquired is freed, on success or
        // failure.
        if (converter) converter->Release();
        if (frame) frame->Release();
        if (decoder) decoder->Release();
        if (factory) factory->Release();
        return ok;
    }

    // Counts the devices on the first call only and caches the answer, so the silent-play message
    // is logged once.
    bool haveDevice() {
        if (!deviceChecked_) {
            deviceChecked_ = true;
            device_ = waveOutGetNumDevs() > 0;
            if (!device_) log("cocos2d: no sound device; the game plays silently");
        }
        return device_;
    }

    double frequency_ = 1;
    bool deviceChecked_ = false, device_ = false;
    int nextSlot_ = 0;
};

// The shared application: set by each constructor, and cleared only by the destructor of the one
// it points to.
CCApplication* g_app = nullptr;

}  // namespace

void InstallWindowsPlatform() {
    static WindowsPlatform platform;
    SetPlatform(&platform);
}

CCApplication::CCApplication() {
    g_app = this;
    // Defaults to 60 frames per second.
    setAnimationInterval(1.0 / 60);
}

CCApplication::~CCApplication() {
    if (g_app == this) g_app = nullptr;
}

CCApplication* CCApplication::sharedApplication() { return g_app; }

void CCApplication::setAnimationInterval(double seconds) {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    // Truncated to whole ticks: 1/60 s at 10,000,000 ticks per second gives 166666.
    interval_ = static_cast<LONGLONG>(seconds * static_cast<double>(f.QuadPart));
}

}  // namespace cocos2d
