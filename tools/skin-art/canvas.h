// Drawing for our art generators: an RGBA canvas with anti-aliased shapes,
// and writers of PNG (deflate with run matching), 24-bit BMP and 32-bit
// icon and cursor files.
// Standard C++ only; included by the generators, which run at build time.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace art {

// Channels are doubles in 0..1 with straight (not premultiplied) alpha; Blend and every writer
// read them that way.
struct Rgba {
    double r, g, b, a;
};

// Splits 0xRRGGBB into channels, e.g. 0xFF8000 gives r 1, g 128/255 ≈ 0.502, b 0.
inline Rgba Hex(std::uint32_t rgb, double a = 1) {
    return {((rgb >> 16) & 255) / 255.0, ((rgb >> 8) & 255) / 255.0, (rgb & 255) / 255.0, a};
}

// Per-channel linear blend, alpha included; t = 0 gives x and t = 1 gives y, and t is not clamped
// here.
inline Rgba Mix(Rgba x, Rgba y, double t) {
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

// Pixels are stored row-major; every shape goes through Fill, which tests a predicate at sub-pixel
// points and composites the covered fraction with Blend.
class Canvas {
public:
    Canvas(int w, int h, Rgba fill = {0, 0, 0, 0}) : w_(w), h_(h), px_(static_cast<std::size_t>(w) * h, fill) {}
    int w() const { return w_; }
    int h() const { return h_; }
    // No bounds check: x must lie in [0, w) and y in [0, h).
    const Rgba& at(int x, int y) const { return px_[static_cast<std::size_t>(y) * w_ + x]; }

    // Fills the shape `inside` (sampled 4 x 4 per pixel) with a vertical
    // gradient from `top` at y0 to `bottom` at y1.
    template <typename Inside>
    void Fill(Inside inside, Rgba top, Rgba bottom, double y0, double y1) {
        // Visits every pixel of the canvas whatever the shape's bounds, so each shape costs 16
        // predicate calls per pixel.
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) {
                int hits = 0;
                for (int sy = 0; sy < 4; ++sy)
                    for (int sx = 0; sx < 4; ++sx) hits += inside(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4);
                if (!hits) continue;
                // Gradient position of the pixel centre, e.g. y0 10, y1 30, row 19 gives (19.5 -
                // 10) / 20 = 0.475; when y1 <= y0 (as Ring and Line pass) t stays 0 and the colour
                // is top.
                double t = y1 > y0 ? std::clamp((y + 0.5 - y0) / (y1 - y0), 0.0, 1.0) : 0;
                Rgba c = Mix(top, bottom, t);
                // Coverage scales alpha: 8 of 16 hits on an opaque colour blend at 0.5.
                Blend(x, y, c, c.a * hits / 16.0);
            }
    }
    void RoundRect(double x0, double y0, double x1, double y1, double r, Rgba top, Rgba bottom) {
        Fill([=](double x, double y) { return InRound(x, y, x0, y0, x1, y1, r); }, top, bottom, y0, y1);
    }
    // The inner rectangle is inset by width on each side and its radius shrinks by width, floored
    // at 0, so the ring keeps an even thickness around corners.
    void Ring(double x0, double y0, double x1, double y1, double r, double width, Rgba c) {
        Fill([=](double x, double y) {
            return InRound(x, y, x0, y0, x1, y1, r) &&
                   !InRound(x, y, x0 + width, y0 + width, x1 - width, y1 - width, std::max(0.0, r - width));
        }, c, c, 0, 0);
    }
    // Inside when the normalized distance is at most 1; the gradient spans the ellipse's own
    // height, cy - ry to cy + ry.
    void Ellipse(double cx, double cy, double rx, double ry, Rgba top, Rgba bottom) {
        Fill([=](double x, double y) { return std::pow((x - cx) / rx, 2) + std::pow((y - cy) / ry, 2) <= 1; }, top,
             bottom, cy - ry, cy + ry);
    }
    // A capsule: the sample is projected onto the segment (t clamped to 0..1), and it counts when
    // within width / 2 of that point; a zero-length segment gives a disc around (ax, ay).
    void Line(double ax, double ay, double bx, double by, double width, Rgba c) {
        Fill([=](double x, double y) {
            double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
            double t = len2 > 0 ? std::clamp(((x - ax) * dx + (y - ay) * dy) / len2, 0.0, 1.0) : 0;
            double ex = ax + t * dx - x, ey = ay + t * dy - y;
            return ex * ex + ey * ey <= width * width / 4;
        }, c, c, 0, 0);
    }

    // Lays another canvas over this one with its top-left corner at (x, y).
    void Paste(const Canvas& top, int x, int y) {
        for (int row = 0; row < top.h(); ++row)
            for (int col = 0; col < top.w(); ++col) {
                const int tx = x + col, ty = y + row;
                if (tx < 0 || ty < 0 || tx >= w_ || ty >= h_) continue;
                const Rgba& c = top.at(col, row);
                if (c.a > 0) Blend(tx, ty, c, c.a);
            }
    }

private:
    // Clamps the point into the rectangle shrunk by r and tests its distance to that point; along
    // straight edges the distance is 0. r must not exceed half the width or height, as std::clamp
    // needs its low bound at most its high bound.
    static bool InRound(double x, double y, double x0, double y0, double x1, double y1, double r) {
        if (x < x0 || x > x1 || y < y0 || y > y1) return false;
        double cx = std::clamp(x, x0 + r, x1 - r), cy = std::clamp(y, y0 + r, y1 - r);
        return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
    }
    // Source-over compositing in straight alpha; colours are weighted by their alphas and divided
    // by the result alpha. Example: a 0.5 over an opaque pixel gives out 1 and an even mix. When
    // both alphas are 0 the pixel is left as it is.
    void Blend(int x, int y, Rgba c, double a) {
        Rgba& d = px_[static_cast<std::size_t>(y) * w_ + x];
        double out = a + d.a * (1 - a);
        if (out <= 0) return;
        d = {(c.r * a + d.r * d.a * (1 - a)) / out, (c.g * a + d.g * d.a * (1 - a)) / out,
             (c.b * a + d.b * d.a * (1 - a)) / out, out};
    }
    int w_, h_;
    std::vector<Rgba> px_;
};

// Clamps to 0..1 and rounds, e.g. 0.5 → 127.5 → 128.
inline std::uint8_t Byte(double v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); }

// ---- PNG --------------------------------------------------------------------

inline std::uint32_t Crc(const std::uint8_t* p, std::size_t n, std::uint32_t crc = 0) {
    // Inverting on entry and exit lets a result be passed back as crc to continue over more bytes;
    // 0u - (crc & 1) is an all-ones mask when the low bit is set.
    crc = ~crc;
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// Packs bits into bytes starting at each byte's least significant bit, as deflate requires.
class BitWriter {
public:
    void Bits(std::uint32_t v, int n) {  // least significant bit first
        for (int i = 0; i < n; ++i) Bit((v >> i) & 1);
    }
    // Deflate stores Huffman codes from their top bit down, the opposite order to Bits.
    void Code(std::uint32_t code, int n) {  // Huffman codes: most significant bit first
        for (int i = n - 1; i >= 0; --i) Bit((code >> i) & 1);
    }
    // A partial last byte is flushed with its unused high bits zero.
    std::vector<std::uint8_t> Done() {
        if (used_) out_.push_back(cur_);
        return out_;
    }

private:
    void Bit(unsigned b) {
        cur_ |= static_cast<std::uint8_t>(b << used_);
        if (++used_ == 8) {
            out_.push_back(cur_);
            cur_ = 0;
            used_ = 0;
        }
    }
    std::vector<std::uint8_t> out_;
    std::uint8_t cur_ = 0;
    int used_ = 0;
};

// The four ranges of the fixed code, e.g. symbol 65 is written as 0x71 in 8 bits and 256 (end of
// block) as 0 in 7 bits.
inline void Literal(BitWriter& w, unsigned sym) {  // the fixed code of a literal/length symbol
    if (sym < 144) w.Code(0x30 + sym, 8);
    else if (sym < 256) w.Code(0x190 + sym - 144, 9);
    else if (sym < 280) w.Code(sym - 256, 7);
    else w.Code(0xC0 + sym - 280, 8);
}

// Scans down to the largest base not above length: length 12 stops at base 11 (i 8), giving symbol
// 265 and one extra bit of value 1; length 258 gives symbol 285 with no extra bits.
inline void Match(BitWriter& w, int length, int distance) {
    static const int base[] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    static const int extra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    int i = 28;
    while (base[i] > length) --i;
    Literal(w, 257 + i);
    w.Bits(length - base[i], extra[i]);
    w.Code(distance - 1, 5);  // distances 1 to 4 have codes 0 to 3 and no extra bits
}

// Deflate with the fixed code, matching runs at distance 1 and one pixel back.
inline std::vector<std::uint8_t> Deflate(const std::vector<std::uint8_t>& data, int pixel) {
    // One final block with the fixed codes; at each position it greedily takes the longer run at
    // distance 1 or at one pixel back, else a literal.
    BitWriter w;
    w.Bits(1, 1);  // the last block
    w.Bits(1, 2);  // fixed Huffman codes
    std::size_t i = 0;
    while (i < data.size()) {
        int best = 0, best_d = 0;
        for (int d : {1, pixel}) {
            // A distance reaching before the start of the data is skipped; runs may overlap their
            // source, so n can exceed d.
            if (i < static_cast<std::size_t>(d)) continue;
            int n = 0;
            while (n < 258 && i + n < data.size() && data[i + n] == data[i + n - d]) ++n;
            if (n > best) best = n, best_d = d;
        }
        // Runs shorter than 3 have no length code and go out as literals.
        if (best >= 3) {
            Match(w, best, best_d);
            i += best;
        } else {
            Literal(w, data[i++]);
        }
    }
    Literal(w, 256);
    // zlib wrapper: the two header bytes, the deflate body, then the Adler-32 of the uncompressed
    // data, big-endian.
    std::vector<std::uint8_t> out = {0x78, 0x01};
    std::vector<std::uint8_t> body = w.Done();
    out.insert(out.end(), body.begin(), body.end());
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t c : data) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    std::uint32_t adler = b << 16 | a;
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(adler >> s));
    return out;
}

// The length field counts only the data, while the CRC covers the four type bytes plus the data;
// both are big-endian.
inline void Chunk(std::vector<std::uint8_t>& png, const char* type, const std::vector<std::uint8_t>& data) {
    std::uint32_t n = static_cast<std::uint32_t>(data.size());
    for (int s = 24; s >= 0; s -= 8) png.push_back(static_cast<std::uint8_t>(n >> s));
    std::vector<std::uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    png.insert(png.end(), body.begin(), body.end());
    std::uint32_t crc = Crc(body.data(), body.size());
    for (int s = 24; s >= 0; s -= 8) png.push_back(static_cast<std::uint8_t>(crc >> s));
}

inline std::vector<std::uint8_t> Png(const Canvas& c, bool alpha) {
    int bpp = alpha ? 4 : 3;
    std::vector<std::uint8_t> raw;
    for (int y = 0; y < c.h(); ++y) {
        // Subtracts the byte one pixel to the left, mod 256, and leaves the first pixel as it is,
        // so a row of one colour becomes that pixel followed by zeros, which distance-1 runs
        // compress.
        raw.push_back(1);  // filter "sub": flat runs become zeros
        std::vector<std::uint8_t> row;
        for (int x = 0; x < c.w(); ++x) {
            const Rgba& p = c.at(x, y);
            row.push_back(Byte(p.r));
            row.push_back(Byte(p.g));
            row.push_back(Byte(p.b));
            if (alpha) row.push_back(Byte(p.a));
        }
        for (std::size_t i = 0; i < row.size(); ++i)
            raw.push_back(static_cast<std::uint8_t>(row[i] - (i >= static_cast<std::size_t>(bpp) ? row[i - bpp] : 0)));
    }
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> ihdr;
    for (std::uint32_t v : {static_cast<std::uint32_t>(c.w()), static_cast<std::uint32_t>(c.h())})
        for (int s = 24; s >= 0; s -= 8) ihdr.push_back(static_cast<std::uint8_t>(v >> s));
    // Bit depth 8 and colour type 6 (RGBA) or 2 (RGB), then default compression, filter and
    // interlace.
    ihdr.insert(ihdr.end(), {8, static_cast<std::uint8_t>(alpha ? 6 : 2), 0, 0, 0});
    Chunk(png, "IHDR", ihdr);
    Chunk(png, "IDAT", Deflate(raw, bpp));
    Chunk(png, "IEND", {});
    return png;
}

// Alpha is flattened over `under`, rows run bottom-up as BGR, and each row is padded to 4 bytes,
// e.g. width 5 needs 15 bytes and gets 16.
inline std::vector<std::uint8_t> Bmp(const Canvas& c, Rgba under) {
    int stride = (c.w() * 3 + 3) & ~3;
    // 54 bytes of headers: a 14-byte file header and a 40-byte info header.
    std::uint32_t size = 54 + static_cast<std::uint32_t>(stride) * c.h();
    std::vector<std::uint8_t> bmp(size, 0);
    auto put = [&](std::size_t at, std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i) bmp[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put(2, size, 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, static_cast<std::uint32_t>(c.w()), 4);
    put(22, static_cast<std::uint32_t>(c.h()), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    for (int y = 0; y < c.h(); ++y)
        for (int x = 0; x < c.w(); ++x) {
            Rgba p = Mix(under, c.at(x, y), c.at(x, y).a);
            std::size_t at = 54 + static_cast<std::size_t>(c.h() - 1 - y) * stride + x * 3;
            bmp[at] = Byte(p.b);
            bmp[at + 1] = Byte(p.g);
            bmp[at + 2] = Byte(p.r);
        }
    return bmp;
}

// An icon file (hotX < 0) or a cursor file with its hot spot: one 32-bit
// image with its mask per canvas (each at most 256 square).
inline std::vector<std::uint8_t> IconFile(const std::vector<Canvas>& images, int hotX = -1, int hotY = 0) {
    // A 6-byte header and one 16-byte directory entry per image, then each image: a 40-byte
    // header, 32-bit pixels and a 1-bit mask.
    std::vector<std::uint8_t> out;
    auto put = [&](std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    put(0, 2);
    // Type 1 for an icon, 2 for a cursor.
    put(hotX < 0 ? 1 : 2, 2);
    put(static_cast<std::uint32_t>(images.size()), 2);
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
    for (const Canvas& c : images) {
        const std::uint32_t maskRow = (static_cast<std::uint32_t>(c.w()) + 31) / 32 * 4;
        const std::uint32_t bytes = 40 + 4u * c.w() * c.h() + maskRow * c.h();
        // A size of 256 is written as 0 by the & 255.
        out.push_back(static_cast<std::uint8_t>(c.w() & 255));
        out.push_back(static_cast<std::uint8_t>(c.h() & 255));
        put(0, 2);
        // For icons these fields hold planes 1 and 32 bits per pixel; for cursors, the hot spot.
        put(hotX < 0 ? 1 : static_cast<std::uint32_t>(hotX), 2);
        put(hotX < 0 ? 32 : static_cast<std::uint32_t>(hotY), 2);
        put(bytes, 4);
        put(offset, 4);
        offset += bytes;
    }
    for (const Canvas& c : images) {
        put(40, 4);
        put(static_cast<std::uint32_t>(c.w()), 4);
        // The stored height is doubled because the colour rows and the mask rows follow each
        // other.
        put(static_cast<std::uint32_t>(c.h() * 2), 4);  // the colours, then the mask
        put(1, 2);
        put(32, 2);
        for (int i = 0; i < 6; ++i) put(0, 4);
        for (int y = c.h() - 1; y >= 0; --y)
            for (int x = 0; x < c.w(); ++x) {
                const Rgba& p = c.at(x, y);
                // The colour channels are premultiplied by alpha, stored as BGRA from the bottom
                // row up.
                out.push_back(Byte(p.b * p.a));
                out.push_back(Byte(p.g * p.a));
                out.push_back(Byte(p.r * p.a));
                out.push_back(Byte(p.a));
            }
        // Mask rows are padded to whole 32-bit words, e.g. width 48 needs 6 bytes and gets 8.
        const std::size_t maskRow = (static_cast<std::size_t>(c.w()) + 31) / 32 * 4;
        for (int y = c.h() - 1; y >= 0; --y) {
            std::vector<std::uint8_t> row(maskRow, 0);
            for (int x = 0; x < c.w(); ++x)
                if (c.at(x, y).a < 0.5) row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
            out.insert(out.end(), row.begin(), row.end());
        }
    }
    return out;
}

// Creates the missing parent directories first; the result reflects the stream's state after the
// write.
inline bool Write(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace art
