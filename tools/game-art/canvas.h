// A small RGBA canvas with anti-aliased shapes, FreeType text and PNG
// output, for the game's art generator.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace art {

struct Rgba {
    double r = 0, g = 0, b = 0, a = 0;
};
inline Rgba Hex(std::uint32_t rgb, double a = 1) {
    return {((rgb >> 16) & 255) / 255.0, ((rgb >> 8) & 255) / 255.0, (rgb & 255) / 255.0, a};
}
inline Rgba Mix(Rgba x, Rgba y, double t) {
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}
inline Rgba Lighter(Rgba c, double t) { return Mix(c, Rgba{1, 1, 1, c.a}, t); }
inline Rgba Darker(Rgba c, double t) { return Mix(c, Rgba{0, 0, 0, c.a}, t); }

using Shape = std::function<bool(double, double)>;
using Paint = std::function<Rgba(double, double)>;

class Canvas {
public:
    Canvas(int w, int h) : w_(w), h_(h), px_(static_cast<std::size_t>(w) * h) {}
    int w() const { return w_; }
    int h() const { return h_; }

    // Fills `inside` (4 x 4 samples a pixel) with `paint`, within the box.
    void Fill(const Shape& inside, const Paint& paint, double x0 = -1e9, double y0 = -1e9, double x1 = 1e9,
              double y1 = 1e9);
    void Fill(const Shape& inside, Rgba c) { Fill(inside, [c](double, double) { return c; }); }
    void RoundRect(double x0, double y0, double x1, double y1, double r, Rgba top, Rgba bottom);
    void RoundRing(double x0, double y0, double x1, double y1, double r, double width, Rgba c);
    void Ellipse(double cx, double cy, double rx, double ry, Rgba top, Rgba bottom);
    void Line(double ax, double ay, double bx, double by, double width, Rgba c);
    // Text centred on (cx, cy) at `px` pixels, optional outline and shadow.
    void Text(const std::string& utf8, double cx, double cy, double px, Rgba c, Rgba outline = {}, double outlineW = 0,
              bool bold = false);
    // Copies `src` with its top left at (x, y).
    void Draw(const Canvas& src, int x, int y);
    bool SavePng(const std::string& path) const;

    static bool InRound(double x, double y, double x0, double y0, double x1, double y1, double r);

private:
    void Blend(int x, int y, Rgba c, double a);
    int w_, h_;
    std::vector<Rgba> px_;
};

// The font of every text (set once by main).
void SetFont(const std::string& path);

}  // namespace art
