/*
 * Keeps the picture as a flat row-major vector of straight (not premultiplied) RGBA doubles. Each
 * shape routine builds a point test and a colour function and hands them to Fill, which samples 4
 * x 4 points a pixel and passes the covered fraction to Blend; Blend is where every pixel change
 * happens. Text draws FreeType glyph bitmaps through the same Blend, using a face kept in
 * file-level state that SetFont must fill first, or every text is skipped. SavePng turns the
 * doubles into 8-bit RGBA only when writing.
 */
#include "canvas.h"

#include <png.h>

#include <cstdio>

namespace art {

namespace {
// Shared by SetFont and Text; while g_face is null, Text returns without drawing.
FT_Library g_ft = nullptr;
FT_Face g_face = nullptr;

// Turns UTF-8 into code points using the lead byte: below 0x80 is one byte, below 0xE0 two, below
// 0xF0 three, otherwise four. Example: bytes C3 A9 give n=2, cp=0x03, then (0x03<<6)|0x29 = 0xE9.
// The inner loop stops at the string's end, so a cut-short final sequence keeps only the bits read
// so far.
std::u32string Decode(const std::string& s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        char32_t cp = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
        for (int k = 1; k < n && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(cp);
        i += n;
    }
    return out;
}
}  // namespace

// The library is set up lazily on the first call. If the face cannot be opened, a message is
// printed and the face stays null, so later texts are left out but drawing goes on.
void SetFont(const std::string& path) {
    if (!g_ft) FT_Init_FreeType(&g_ft);
    if (FT_New_Face(g_ft, path.c_str(), 0, &g_face) != 0) {
        std::fprintf(stderr, "game-art: no font %s: texts are left out\n", path.c_str());
        g_face = nullptr;
    }
}

// The point must lie in the box and within r of the box's core, which is the box shrunk by r on
// each side. Clamping the point into that core gives its nearest core point. Example: box 0..10,
// r=3, point (0.5,0.5) clamps to (3,3); the squared distance is 12.5 > 9, so the cut-off corner is
// outside.
bool Canvas::InRound(double x, double y, double x0, double y0, double x1, double y1, double r) {
    if (x < x0 || x > x1 || y < y0 || y > y1) return false;
    double cx = std::clamp(x, x0 + r, x1 - r), cy = std::clamp(y, y0 + r, y1 - r);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

// Source-over in straight alpha: the new alpha is a + d.a(1-a), and each channel is the weighted
// sum divided by it. Example: white at a=0.5 over opaque black gives alpha 1 and r=0.5. Over a
// fully transparent pixel the result is exactly c at alpha a. The out<=0 return avoids dividing by
// zero.
void Canvas::Blend(int x, int y, Rgba c, double a) {
    if (x < 0 || y < 0 || x >= w_ || y >= h_ || a <= 0) return;
    Rgba& d = px_[static_cast<std::size_t>(y) * w_ + x];
    double out = a + d.a * (1 - a);
    if (out <= 0) return;
    d = {(c.r * a + d.r * d.a * (1 - a)) / out, (c.g * a + d.g * d.a * (1 - a)) / out,
         (c.b * a + d.b * d.a * (1 - a)) / out, out};
}

// The box is widened with floor/ceil so that partly covered edge pixels are tested, then clipped
// to the canvas; the default ±1e9 box therefore means the whole canvas.
void Canvas::Fill(const Shape& inside, const Paint& paint, double bx0, double by0, double bx1, double by1) {
    int xa = std::max(0, static_cast<int>(std::floor(bx0))), ya = std::max(0, static_cast<int>(std::floor(by0)));
    int xb = std::min(w_ - 1, static_cast<int>(std::ceil(bx1))), yb = std::min(h_ - 1, static_cast<int>(std::ceil(by1)));
    for (int y = ya; y <= yb; ++y)
        for (int x = xa; x <= xb; ++x) {
            int hits = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx) hits += inside(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4);
            if (!hits) continue;
            // Paint is sampled once, at the pixel centre, not per sample.
            Rgba c = paint(x + 0.5, y + 0.5);
            Blend(x, y, c, c.a * hits / 16.0);
        }
}

void Canvas::RoundRect(double x0, double y0, double x1, double y1, double r, Rgba top, Rgba bottom) {
    // Vertical gradient from top at y0 to bottom at y1. The max(1.0, …) keeps a zero-height box
    // from dividing by zero.
    Fill([=](double x, double y) { return InRound(x, y, x0, y0, x1, y1, r); },
         [=](double, double y) { return Mix(top, bottom, std::clamp((y - y0) / std::max(1.0, y1 - y0), 0.0, 1.0)); },
         x0, y0, x1, y1);
}

void Canvas::RoundRing(double x0, double y0, double x1, double y1, double r, double width, Rgba c) {
    // The ring is the outer rounded box minus the same box inset by width, with its radius reduced
    // by width (never below zero), so the band is width thick all round.
    Fill([=](double x, double y) {
             return InRound(x, y, x0, y0, x1, y1, r) &&
                    !InRound(x, y, x0 + width, y0 + width, x1 - width, y1 - width, std::max(0.0, r - width));
         },
         [c](double, double) { return c; }, x0, y0, x1, y1);
}

void Canvas::Ellipse(double cx, double cy, double rx, double ry, Rgba top, Rgba bottom) {
    // The gradient runs over the full height 2ry, from top at cy-ry to bottom at cy+ry.
    Fill([=](double x, double y) { return std::pow((x - cx) / rx, 2) + std::pow((y - cy) / ry, 2) <= 1; },
         [=](double, double y) { return Mix(top, bottom, std::clamp((y - cy + ry) / (2 * ry), 0.0, 1.0)); },
         cx - rx, cy - ry, cx + rx, cy + ry);
}

void Canvas::Line(double ax, double ay, double bx, double by, double width, Rgba c) {
    // Draws a capsule. Each point is projected onto the segment, with t clamped to [0,1], and is
    // inside if it is within width/2 of that nearest point. A zero-length segment leaves t at 0,
    // giving a disc around (ax, ay).
    Fill([=](double x, double y) {
             double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
             double t = len2 > 0 ? std::clamp(((x - ax) * dx + (y - ay) * dy) / len2, 0.0, 1.0) : 0;
             double ex = ax + t * dx - x, ey = ay + t * dy - y;
             return ex * ex + ey * ey <= width * width / 4;
         },
         [c](double, double) { return c; }, std::min(ax, bx) - width, std::min(ay, by) - width,
         std::max(ax, bx) + width, std::max(ay, by) + width);
}

void Canvas::Text(const std::string& utf8, double cx, double cy, double px, Rgba c, Rgba outline, double outlineW,
                  bool bold) {
    // With no font face loaded, the text is skipped without any message here; SetFont already
    // reported it.
    if (!g_face) return;
    // The pixel size is truncated to an integer, so 0.95 * 31 = 29.45 becomes 29.
    FT_Set_Pixel_Sizes(g_face, 0, static_cast<FT_UInt>(px));
    std::u32string text = Decode(utf8);
    // Measure, then draw each glyph's coverage (outline first, as a spread).
    double width = 0;
    // The first pass only measures: advances are 26.6 fixed point, hence /64. Characters that fail
    // to load add nothing and are skipped again when drawing.
    for (char32_t ch : text) {
        if (FT_Load_Char(g_face, ch, FT_LOAD_DEFAULT) == 0) width += g_face->glyph->advance.x / 64.0;
    }
    double ascent = g_face->size->metrics.ascender / 64.0, descent = -g_face->size->metrics.descender / 64.0;
    // Centres the string on cx and places the baseline so the ascent-to-descent span is centred on
    // cy. Example: ascent 14, descent 4 gives a baseline of cy + 5.
    double penX = cx - width / 2, baseline = cy + (ascent - descent) / 2;
    for (char32_t ch : text) {
        if (FT_Load_Char(g_face, ch, FT_LOAD_RENDER) != 0) continue;
        FT_GlyphSlot g = g_face->glyph;
        int gx = static_cast<int>(std::lround(penX)) + g->bitmap_left;
        int gy = static_cast<int>(std::lround(baseline)) - g->bitmap_top;
        auto put = [&](int ox, int oy, Rgba col) {
            for (unsigned row = 0; row < g->bitmap.rows; ++row)
                for (unsigned col2 = 0; col2 < g->bitmap.width; ++col2) {
                    // pitch is the bitmap's row stride. Byte coverage is scaled to 0..1 and then
                    // by the colour's alpha.
                    double a = g->bitmap.buffer[row * g->bitmap.pitch + col2] / 255.0;
                    if (a > 0) Blend(gx + static_cast<int>(col2) + ox, gy + static_cast<int>(row) + oy, col, a * col.a);
                }
        };
        // The outline stamps the glyph at every offset inside a disc of radius ceil(outlineW),
        // except the centre, before the fill is drawn on top. Example: outlineW 1.2 gives radius 2
        // and 12 stamps.
        if (outlineW > 0) {
            int w = static_cast<int>(std::ceil(outlineW));
            for (int oy = -w; oy <= w; ++oy)
                for (int ox = -w; ox <= w; ++ox)
                    if (ox * ox + oy * oy <= w * w && (ox || oy)) put(ox, oy, outline);
        }
        put(0, 0, c);
        // Bold draws the fill a second time one pixel to the right.
        if (bold) put(1, 0, c);
        penX += g->advance.x / 64.0;
    }
}

// Every source pixel goes through Blend with its own alpha, so parts outside this canvas are
// clipped and fully transparent pixels change nothing.
void Canvas::Draw(const Canvas& src, int x, int y) {
    for (int sy = 0; sy < src.h_; ++sy)
        for (int sx = 0; sx < src.w_; ++sx) {
            const Rgba& p = src.px_[static_cast<std::size_t>(sy) * src.w_ + sx];
            Blend(x + sx, y + sy, p, p.a);
        }
}

bool Canvas::SavePng(const std::string& path) const {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by longjmp back to here. The structures and file are then released and
    // false is returned.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w_), static_cast<png_uint_32>(h_), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(static_cast<std::size_t>(w_) * 4);
    // Channels are clamped to [0,1] and rounded, so 0.5 becomes lround(127.5) = 128.
    auto byte = [](double v) { return static_cast<png_byte>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    for (int y = 0; y < h_; ++y) {
        for (int x = 0; x < w_; ++x) {
            const Rgba& p = px_[static_cast<std::size_t>(y) * w_ + x];
            row[x * 4] = byte(p.r), row[x * 4 + 1] = byte(p.g), row[x * 4 + 2] = byte(p.b), row[x * 4 + 3] = byte(p.a);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return true;
}

}  // namespace art
