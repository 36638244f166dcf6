// Draws the lobby's program icon and its hand cursor at build time: our own
// art, written as .ico and .cur files for the resource compiler.
//   lobby-art OUT_FOLDER
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

// One pixel with straight, not premultiplied, colour channels from 0 to 1 and its alpha. Dib
// premultiplies on output.
struct Px {
    double r = 0, g = 0, b = 0, a = 0;
};

// A square n x n canvas stored row by row. It starts fully transparent, since Px defaults to zero.
class Image {
public:
    explicit Image(int size) : n_(size), px_(static_cast<std::size_t>(size) * size) {}
    int size() const { return n_; }
    // No bounds check: callers keep 0 <= x, y < n.
    Px& at(int x, int y) { return px_[static_cast<std::size_t>(y) * n_ + x]; }
    // Paints where `inside` holds (4 x 4 samples a pixel) with colour(y).
    void Paint(const std::function<bool(double, double)>& inside, const std::function<Px(double)>& colour) {
        for (int y = 0; y < n_; ++y)
            for (int x = 0; x < n_; ++x) {
                int hits = 0;
                for (int sy = 0; sy < 4; ++sy)
                    for (int sx = 0; sx < 4; ++sx) hits += inside(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4);
                if (!hits) continue;
                // colour gets the pixel centre's height from 0 (top) to 1 (bottom), so Mix in a
                // colour lambda gives a vertical gradient.
                const Px c = colour((y + 0.5) / n_);
                // Coverage scales alpha: 8 of 16 samples with an opaque colour give a = 0.5.
                const double a = c.a * hits / 16.0;
                Px& d = at(x, y);
                // Source-over in straight alpha. For a = 0.5 over an opaque pixel, out = 0.5 + 1 *
                // 0.5 = 1, and the colour lands halfway between. The out <= 0 skip avoids dividing
                // by zero when both are transparent.
                const double out = a + d.a * (1 - a);
                if (out <= 0) continue;
                d.r = (c.r * a + d.r * d.a * (1 - a)) / out;
                d.g = (c.g * a + d.g * d.a * (1 - a)) / out;
                d.b = (c.b * a + d.b * d.a * (1 - a)) / out;
                d.a = out;
            }
    }

private:
    int n_;
    std::vector<Px> px_;
};

// Splits 0xRRGGBB into channels from 0 to 1.
Px Rgb(unsigned v, double a = 1) { return {((v >> 16) & 255) / 255.0, ((v >> 8) & 255) / 255.0, (v & 255) / 255.0, a}; }
// Linear blend of all four channels: t = 0 gives x, t = 1 gives y.
Px Mix(Px x, Px y, double t) { return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t}; }

// Clamps the point into the rectangle shrunk by r and accepts it within r of that. r must not
// exceed half of either side, since std::clamp needs low <= high.
bool InRound(double x, double y, double x0, double y0, double x1, double y1, double r) {
    if (x < x0 || x > x1 || y < y0 || y > y1) return false;
    const double cx = std::clamp(x, x0 + r, x1 - r), cy = std::clamp(y, y0 + r, y1 - r);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

// The icon: a blue rounded tile with a gold ring open to the right (a "C")
// and a small gold spade-like dot inside.
Image Icon(int n) {
    Image img(n);
    // The art is drawn in 32 units and scaled, so Icon(16) halves every distance.
    const double s = n / 32.0;
    img.Paint([&](double x, double y) { return InRound(x, y, 1 * s, 1 * s, 31 * s, 31 * s, 6 * s); },
              [](double t) { return Mix(Rgb(0x3f8ee6), Rgb(0x153e7c), t); });
    const double cx = 16 * s, cy = 16 * s;
    img.Paint([&](double x, double y) {
        const double dx = x - cx, dy = y - cy, d = std::sqrt(dx * dx + dy * dy);
        const bool ring = d >= 7.5 * s && d <= 11.5 * s;
        // The ring lies between radii 7.5 and 11.5. Cutting out right-hand points within 4.5 of
        // the centre line opens it to the right.
        const bool gap = dx > 0 && std::abs(dy) < 4.5 * s;
        return ring && !gap;
    }, [](double t) { return Mix(Rgb(0xffd36b), Rgb(0xf08a12), t); });
    // Painted last, so the dot blends over both the ring and the tile.
    img.Paint([&](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= 3.2 * s * 3.2 * s; },
              [](double) { return Rgb(0xffffff); });
    return img;
}

// The hand cursor: a pointing finger over a palm, white with a dark edge.
Image Hand() {
    Image img(32);
    // shape(grow) widens every part by grow on each side.
    const auto shape = [](double grow) {
        return [grow](double x, double y) {
            const double g = grow;
            return InRound(x, y, 6 - g, 1 - g, 10 + g, 18 + g, 2 + g) ||   // pointing finger
                   InRound(x, y, 10 - g, 9 - g, 14 + g, 19 + g, 2 + g) ||  // fingers
                   InRound(x, y, 14 - g, 10 - g, 18 + g, 20 + g, 2 + g) ||
                   InRound(x, y, 18 - g, 11 - g, 22 + g, 21 + g, 2 + g) ||
                   InRound(x, y, 2 - g, 14 - g, 7 + g, 21 + g, 2 + g) ||   // thumb
                   InRound(x, y, 5 - g, 16 - g, 22 + g, 28 + g, 4 + g);    // palm
        };
    };
    // The dark pass is 1.2 pixels wider, and the white pass on top leaves it only as an edge.
    // Swapping the order would hide the white.
    img.Paint(shape(1.2), [](double) { return Rgb(0x1a2330); });
    img.Paint(shape(0), [](double) { return Rgb(0xffffff); });
    return img;
}

// Little-endian, as the file formats require.
void Put16(std::vector<std::uint8_t>& v, unsigned x) { v.push_back(x & 255); v.push_back((x >> 8) & 255); }
void Put32(std::vector<std::uint8_t>& v, unsigned x) { Put16(v, x & 0xFFFF); Put16(v, x >> 16); }

// One image as the resource compiler reads it: BITMAPINFOHEADER, BGRA rows
// bottom-up, then the 1-bit mask.
std::vector<std::uint8_t> Dib(Image& img) {
    const int n = img.size();
    std::vector<std::uint8_t> v;
    // 40-byte header, width n, height 2n, because icon DIBs count the colour and mask images
    // together. Then 1 plane at 32 bits, and zero for compression, sizes and palette.
    Put32(v, 40); Put32(v, n); Put32(v, n * 2); Put16(v, 1); Put16(v, 32);
    Put32(v, 0); Put32(v, 0); Put32(v, 0); Put32(v, 0); Put32(v, 0); Put32(v, 0);
    // Bottom row first, each pixel written as premultiplied B, G, R, A.
    for (int y = n - 1; y >= 0; --y)
        for (int x = 0; x < n; ++x) {
            const Px& p = img.at(x, y);
            const auto c = [](double c) { return static_cast<std::uint8_t>(std::lround(std::clamp(c, 0.0, 1.0) * 255)); };
            const double a = std::clamp(p.a, 0.0, 1.0);
            v.push_back(c(p.b * a)); v.push_back(c(p.g * a)); v.push_back(c(p.r * a)); v.push_back(c(a));
        }
    // Mask rows pad to 4 bytes: n = 48 gives (79 / 32) * 4 = 8 bytes, and n = 16 gives 4.
    const int rowBytes = (n + 31) / 32 * 4;
    for (int y = n - 1; y >= 0; --y) {
        std::vector<std::uint8_t> row(rowBytes, 0);
        for (int x = 0; x < n; ++x)
            if (img.at(x, y).a < 0.5) row[x / 8] |= 0x80 >> (x % 8);
        v.insert(v.end(), row.begin(), row.end());
    }
    return v;
}

// type 1: icon; type 2: cursor with its hot spot.
bool WriteIconFile(const std::string& path, std::vector<Image> images, int type, int hotX = 0, int hotY = 0) {
    std::vector<std::uint8_t> out;
    // Directory header: reserved 0, the type, then the image count.
    Put16(out, 0); Put16(out, type); Put16(out, static_cast<unsigned>(images.size()));
    std::vector<std::vector<std::uint8_t>> dibs;
    for (auto& img : images) dibs.push_back(Dib(img));
    // The first image follows the 6-byte header and one 16-byte entry per image: 3 images give 54.
    unsigned offset = 6 + 16 * static_cast<unsigned>(images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        const int n = images[i].size();
        // A size byte of 0 stands for 256. Then come a colour count of 0 and a reserved 0.
        out.push_back(n >= 256 ? 0 : n); out.push_back(n >= 256 ? 0 : n); out.push_back(0); out.push_back(0);
        // Icons store planes and bit depth here; cursors store the hot spot in the same fields.
        if (type == 1) { Put16(out, 1); Put16(out, 32); } else { Put16(out, hotX); Put16(out, hotY); }
        Put32(out, static_cast<unsigned>(dibs[i].size())); Put32(out, offset);
        offset += static_cast<unsigned>(dibs[i].size());
    }
    for (const auto& d : dibs) out.insert(out.end(), d.begin(), d.end());
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    // The stream's state reports both a failed open and a failed write.
    return static_cast<bool>(f);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: lobby-art OUT_FOLDER\n");
        return 2;
    }
    const std::string dir = argv[1];
    // The icon holds 32, 16 and 48 pixel images in that order. && skips the cursor when the icon
    // fails. The hot spot (7, 1) lies at the top of the pointing finger, which spans x 6 to 10
    // from y 1.
    const bool ok = WriteIconFile(dir + "/lobby.ico", {Icon(32), Icon(16), Icon(48)}, 1) &&
                    WriteIconFile(dir + "/link.cur", {Hand()}, 2, 7, 1);
    if (!ok) std::fprintf(stderr, "lobby-art: cannot write into %s\n", dir.c_str());
    return ok ? 0 : 1;
}
