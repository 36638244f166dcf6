// Draws every picture and sound of the Niu-Niu table (our own art) into an
// installation folder: bullrush/Images, bullrush/fonts, bullrush/sound,
// resource/images.velp/expression and resource/expression.ini.
//   game-art INSTALL_FOLDER FONT_FILE
#include "canvas.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace art;
namespace fs = std::filesystem;

namespace {

// Set by main before any drawing. Save and Wav put their relative paths under it.
fs::path g_root;
// Counts outputs that could not be written; main returns 1 when it is non-zero.
int g_failures = 0;

// Parent folders are created first. A failed write is reported and counted but does not stop the
// run, so the remaining files are still produced.
void Save(const Canvas& c, const std::string& rel) {
    fs::path p = g_root / rel;
    fs::create_directories(p.parent_path());
    if (!c.SavePng(p.string())) {
        std::fprintf(stderr, "game-art: cannot write %s\n", p.string().c_str());
        ++g_failures;
    }
}

const Rgba kGold = Hex(0xF2C14E), kGoldDark = Hex(0x9A6B12), kWhite = Hex(0xFFFFFF), kInk = Hex(0x1B1B1B),
           kRed = Hex(0xC62828), kFelt = Hex(0x1F7A4A), kFeltDark = Hex(0x0E4D2C);

// A 1 x 4 button sheet: normal, hover, pressed, disabled.
void ButtonSheet(const std::string& rel, int w, int h, Rgba base, const std::string& label, double px = 0) {
    // Four cells of width w side by side, in the order normal, hover, pressed, disabled. Example:
    // w=86 gives a 344-wide sheet, and the pressed cell starts at x0 = 173.
    Canvas c(w * 4, h);
    for (int i = 0; i < 4; ++i) {
        Rgba b = i == 1 ? Lighter(base, 0.25) : i == 2 ? Darker(base, 0.25) : i == 3 ? Hex(0x7A7A7A) : base;
        // Each face is inset one pixel, is w-2 wide and h-3 high; the pressed face is moved down
        // one pixel.
        double x0 = i * w + 1, y = i == 2 ? 2 : 1;
        c.RoundRect(x0, y, x0 + w - 2, y + h - 3, h / 3.0, Lighter(b, 0.3), Darker(b, 0.2));
        c.RoundRing(x0, y, x0 + w - 2, y + h - 3, h / 3.0, 1.5, Hex(0xFFFFFF, 0.45));
        // When px is 0, the label height defaults to half the button height.
        c.Text(label, x0 + (w - 2) / 2.0, y + (h - 3) / 2.0, px > 0 ? px : h * 0.5, i == 3 ? Hex(0xD0D0D0) : kWhite,
               Darker(b, 0.5), 1.2);
    }
    Save(c, rel);
}

// Suit shapes in a box of size s centred at (cx, cy).
Shape Suit(int suit, double cx, double cy, double s) {
    // Works in units of s around (cx, cy): two lobes of squared radius 0.06 at (±0.22, -0.12),
    // plus a triangle from v=-0.12 down to a point at v=0.45. With up false, v is mirrored so the
    // point faces up.
    auto heart = [=](double x, double y, bool up) {
        double u = (x - cx) / s, v = (y - cy) / s;
        if (!up) v = -v;
        double a = std::pow(u - 0.22, 2) + std::pow(v + 0.12, 2) <= 0.06;
        double b = std::pow(u + 0.22, 2) + std::pow(v + 0.12, 2) <= 0.06;
        double t = v >= -0.12 && v <= 0.45 && std::abs(u) <= 0.46 * (0.45 - v) / 0.57;
        return a || b || t;
    };
    switch (suit) {
    case 0:  // spade: an upside-down heart with a stem
        return [=](double x, double y) {
            double u = (x - cx) / s, v = (y - cy) / s;
            bool stem = v > 0.1 && v < 0.45 && std::abs(u) < 0.05 + (v - 0.1) * 0.4;
            // Evaluating the heart at y - 0.08s moves the flipped heart 0.08s lower. The stem
            // widens from 0.05 at v=0.1 to 0.19 at v=0.45.
            return heart(x, y - 0.08 * s, false) || stem;
        };
    case 1:
        return [=](double x, double y) { return heart(x, y, true); };
    case 2:  // club
        return [=](double x, double y) {
            double u = (x - cx) / s, v = (y - cy) / s;
            auto in = [&](double ox, double oy) { return std::pow(u - ox, 2) + std::pow(v - oy, 2) <= 0.045; };
            bool stem = v > 0.05 && v < 0.45 && std::abs(u) < 0.05 + (v - 0.05) * 0.35;
            // Three lobes of squared radius 0.045 (about 0.21), one above and two to the sides,
            // plus a flared stem.
            return in(0, -0.22) || in(-0.21, 0.05) || in(0.21, 0.05) || stem;
        };
    default:  // diamond
        // A rhombus with half-width 0.36s and half-height 0.48s.
        return [=](double x, double y) { return std::abs(x - cx) / (0.36 * s) + std::abs(y - cy) / (0.48 * s) <= 1; };
    }
}

void Cards() {
    const int W = 71, H = 96;
    // 13 columns (ranks A to K) by 5 rows of 71 x 96 cells. Rows 0 to 3 follow Suit's order, so
    // rows 1 and 3 (odd suits) use kRed. Example: suit 2, rank 11 is at x0=781, y0=192.
    Canvas c(W * 13, H * 5);
    const char* ranks[] = {"A", "2", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K"};
    for (int suit = 0; suit < 4; ++suit)
        for (int rank = 0; rank < 13; ++rank) {
            double x0 = rank * W, y0 = suit * H;
            c.RoundRect(x0 + 1, y0 + 1, x0 + W - 1, y0 + H - 1, 6, Hex(0xFFFFFF), Hex(0xF1EEE6));
            c.RoundRing(x0 + 1, y0 + 1, x0 + W - 1, y0 + H - 1, 6, 1, Hex(0x8A8A8A));
            Rgba ink = suit % 2 ? kRed : kInk;
            c.Text(ranks[rank], x0 + 14, y0 + 14, 17, ink, {}, 0, true);
            c.Fill(Suit(suit, x0 + 14, y0 + 32, 13), ink);
            // Ranks 10 to 12 (J, Q, K) get a tinted plate with the large rank letter instead of a
            // large pip.
            if (rank >= 10) {
                c.RoundRect(x0 + 24, y0 + 26, x0 + W - 8, y0 + H - 8, 4, Lighter(ink, 0.85), Lighter(ink, 0.7));
                c.Text(ranks[rank], x0 + 46, y0 + 61, 34, ink, kWhite, 1, true);
            } else {
                c.Fill(Suit(suit, x0 + 44, y0 + 60, 40), ink);
            }
        }
    // row 4: two spare cells, the back (54) and the bull highlight (56)
    double bx = 2 * W, by = 4 * H;
    // The cell index is row*13 + column, so column 2 of row 4 is 54 and column 4 is 56.
    c.RoundRect(bx + 1, by + 1, bx + W - 1, by + H - 1, 6, Hex(0x2456A6), Hex(0x163A73));
    c.RoundRing(bx + 4, by + 4, bx + W - 4, by + H - 4, 4, 2, Hex(0xFFFFFF, 0.8));
    // k runs from -8 to 15, so strokes start from 64 pixels left of the cell to 120 right. Each
    // stroke slopes 84 across and 84 down, so together they cross the whole cell.
    for (int k = -8; k < 16; ++k) {
        c.Line(bx + 6 + k * 8, by + 6, bx + 6 + k * 8 + 84, by + 90, 1.2, Hex(0xFFFFFF, 0.18));
    }
    c.Text("牛", bx + W / 2.0, by + H / 2.0, 30, kGold, Hex(0x0B2247), 1.5, true);
    double hx = 4 * W, hy = 4 * H;
    c.RoundRect(hx + 1, hy + 1, hx + W - 1, hy + H - 1, 6, Hex(0xFFD54F, 0.35), Hex(0xFFB300, 0.35));
    c.RoundRing(hx + 1, hy + 1, hx + W - 1, hy + H - 1, 6, 2.5, Hex(0xFFB300, 0.9));
    Save(c, "bullrush/Images/card.png");

    Canvas deck(90, 110);
    // Three backs offset 4 pixels diagonally, drawn from k=2 down to 0 so the least offset card is
    // on top.
    for (int k = 2; k >= 0; --k) {
        double o = k * 4;
        deck.RoundRect(6 + o, 4 + o, 6 + o + 71, 4 + o + 96, 6, Hex(0x2456A6), Hex(0x163A73));
        deck.RoundRing(6 + o, 4 + o, 6 + o + 71, 4 + o + 96, 6, 1.5, Hex(0xFFFFFF, 0.85));
    }
    deck.Text("牛", 41, 52, 30, kGold, Hex(0x0B2247), 1.5, true);
    Save(deck, "bullrush/Images/poker_send.png");

    Canvas place(71, 96);
    place.RoundRect(1, 1, 70, 95, 6, Hex(0xFFFFFF, 0.10), Hex(0xFFFFFF, 0.04));
    place.RoundRing(1, 1, 70, 95, 6, 1.5, Hex(0xFFFFFF, 0.35));
    Save(place, "bullrush/Images/bottom_porker_coin.png");
}

void Table() {
    Canvas bg(794, 704);
    bg.Fill([](double, double) { return true; }, [](double x, double y) {
        // Elliptical distance from the centre (397, 352), normalised by 560 and 500. It is near 1
        // at the corners, for example (0,0) gives about 1.0, and is clamped at 1.
        double d = std::hypot((x - 397) / 560, (y - 352) / 500);
        return Mix(Hex(0x5A2A1C), Hex(0x1A0B07), std::clamp(d, 0.0, 1.0));
    });
    for (int k = 0; k < 22; ++k)  // floor boards
        bg.Line(0, 10 + k * 34, 794, 10 + k * 34, 1, Hex(0x000000, 0.12));
    Save(bg, "bullrush/Images/background.png");

    // The table top: 600 x 372 at (397, 378) spans x 97 to 697 and, in the
    // scene, y 192 to 564; the card rows of all six seats lie on the felt.
    const double DW = 600, DH = 372;
    // The canvas is 8 x 12 pixels larger than the table so it can hold the shadow, offset by (6,
    // 10).
    Canvas desk(608, 384);
    desk.RoundRect(6, 10, DW + 6, DH + 10, 170, Hex(0x000000, 0.4), Hex(0x000000, 0.4));  // shadow
    desk.RoundRect(0, 0, DW, DH, 170, Hex(0x8B5A2B), Hex(0x4A2A12));                     // wooden rim
    desk.RoundRing(5, 5, DW - 5, DH - 5, 165, 3, Hex(0xD9A760, 0.6));
    // The felt is inset 24 with radius 146 = 170 - 24, and the gold ring is inset 38 with radius
    // 132 = 170 - 38, so all the curves share centres with the rim.
    desk.Fill([=](double x, double y) { return Canvas::InRound(x, y, 24, 24, DW - 24, DH - 24, 146); },
              [=](double x, double y) {
                  double d = std::hypot((x - DW / 2) / (DW / 2), (y - DH / 2) / (DH / 2));
                  // The 0.9 factor keeps even the felt's edge short of the full dark colour.
                  return Mix(Hex(0x2E9C5E), kFeltDark, std::clamp(d * 0.9, 0.0, 1.0));
              });
    desk.RoundRing(38, 38, DW - 38, DH - 38, 132, 2, Hex(0xF2C14E, 0.45));
    desk.Text("牛 牛", DW / 2, DH / 2 - 20, 44, Hex(0xFFFFFF, 0.10), {}, 0, true);
    Save(desk, "bullrush/Images/desk.png");

    // Armchairs seen from above, each with its back away from the table
    // (cell i is the chair of view position i), so the table top covers the
    // front of the seat as a chair tucked under it.
    Canvas sofa(126 * 6, 136);
    const std::uint32_t hues[6] = {0x8E2430, 0x7B2A50, 0x2C4F8A, 0x8E2430, 0x2C4F8A, 0x7B2A50};
    const int outward[6] = {2, 3, 3, 0, 1, 1};  // 0 up, 1 right, 2 down, 3 left
    for (int i = 0; i < 6; ++i) {
        // Each chair cell is 126 x 136 pixels, with its centre at (i*126 + 63, 68).
        double cx = i * 126 + 63, cy = 68;
        int o = outward[i];
        // Rotates canvas offsets into the chair's own frame, where the back lies at negative v.
        // For o=3 it maps v=dx, so the back ends up on the left. For o=1 it maps v=-dx, so the
        // back ends up on the right.
        auto local = [=](double x, double y, double& u, double& v) {
            double dx = x - cx, dy = y - cy;
            if (o == 0) u = dx, v = dy;
            else if (o == 2) u = -dx, v = -dy;
            else if (o == 3) u = -dy, v = dx;
            else u = dy, v = -dx;
        };
        Rgba h = Hex(hues[i]);
        // A rounded box given in the chair's frame. Its gradient runs along v, so the shading
        // turns with the chair. The bounding box is always the whole cell.
        auto part = [&](double u0, double v0, double u1, double v1, double r, Rgba outer, Rgba inner) {
            sofa.Fill([=](double x, double y) {
                          double u, v;
                          local(x, y, u, v);
                          return Canvas::InRound(u, v, u0, v0, u1, v1, r);
                      },
                      [=](double x, double y) {
                          double u, v;
                          local(x, y, u, v);
                          return Mix(outer, inner, std::clamp((v - v0) / (v1 - v0), 0.0, 1.0));
                      },
                      cx - 63, cy - 68, cx + 63, cy + 68);
        };
        // Parts are drawn from the shadow up to the cushion, so each later part covers the earlier
        // ones where they overlap.
        part(-56, -60, 56, 50, 20, Hex(0x000000, 0.35), Hex(0x000000, 0.2));          // shadow
        part(-54, -58, 54, -28, 14, Darker(h, 0.35), Lighter(h, 0.15));               // back
        part(-58, -40, -38, 46, 10, Darker(h, 0.3), Lighter(h, 0.05));                // arms
        part(38, -40, 58, 46, 10, Darker(h, 0.3), Lighter(h, 0.05));
        part(-40, -34, 40, 48, 16, Lighter(h, 0.1), Lighter(h, 0.35));                // cushion
        // Three studs of radius 3 on the backrest, at u = -22, 0 and 22, v = -43.
        for (int k = -1; k <= 1; ++k)
            sofa.Fill([=](double x, double y) {
                double u, v;
                local(x, y, u, v);
                return std::hypot(u - k * 22, v + 43) <= 3;
            }, kGold);
    }
    Save(sofa, "bullrush/Images/sofa.png");

    Canvas tray(430, 112);
    tray.RoundRect(0, 0, 430, 112, 18, Hex(0x000000, 0.45), Hex(0x000000, 0.6));
    tray.RoundRing(0, 0, 430, 112, 18, 2, Hex(0xF2C14E, 0.5));
    Save(tray, "bullrush/Images/bottom_porker_bg.png");

    Canvas banker(46, 46);
    banker.Ellipse(23, 23, 21, 21, kGold, kGoldDark);
    // The inner disc is 4 pixels smaller in radius, leaving a 4-pixel rim around it.
    banker.Ellipse(23, 23, 17, 17, Hex(0xC62828), Hex(0x7F1010));
    banker.Text("庄", 23, 23, 22, kWhite, {}, 0, true);
    Save(banker, "bullrush/Images/banker.png");

    Canvas done(66, 30);
    done.RoundRect(1, 1, 65, 29, 8, Hex(0x2E7D32, 0.9), Hex(0x1B5E20, 0.9));
    done.RoundRing(1, 1, 65, 29, 8, 1.5, Hex(0xFFFFFF, 0.7));
    done.Text("完成", 33, 15, 16, kWhite, {}, 0, true);
    Save(done, "bullrush/Images/completed.png");

    for (const char* name : {"face_bg_x", "face_bg_z"}) {
        // name[8] is the letter after "face_bg_". 'z' picks the variant whose two rings are kGold.
        bool bankerFrame = name[8] == 'z';
        Canvas f(178, 92);
        f.RoundRect(1, 1, 177, 91, 14, Hex(0x000000, 0.55), Hex(0x000000, 0.7));
        f.RoundRing(1, 1, 177, 91, 14, 2, bankerFrame ? kGold : Hex(0xB0BEC5, 0.8));
        f.RoundRing(6, 6, 86, 86, 10, 2, bankerFrame ? kGold : Hex(0xFFFFFF, 0.5));
        Save(f, std::string("bullrush/Images/") + name + ".png");
    }
    const std::uint32_t faces[] = {0xE57373, 0x64B5F6, 0x81C784, 0xFFB74D, 0xBA68C8, 0x4DB6AC, 0xF06292, 0x90A4AE};
    const char* initials[] = {"甲", "乙", "丙", "丁", "戊", "己", "庚", "辛"};
    // 21 heads, K000 to K020. Colours and initials repeat every 8, so n=9 looks like n=1 in colour
    // and initial.
    for (int n = 0; n <= 20; ++n) {
        Canvas h(80, 80);
        Rgba col = Hex(faces[n % 8]);
        h.RoundRect(0, 0, 80, 80, 10, Lighter(col, 0.2), Darker(col, 0.2));
        h.Ellipse(40, 30, 15, 16, Hex(0xFFE0C0), Hex(0xE8B890));
        h.Ellipse(40, 78, 28, 22, Darker(col, 0.35), Darker(col, 0.5));
        h.Text(initials[n % 8], 66, 66, 14, kWhite, Darker(col, 0.6), 1);
        char rel[80];
        // %03d pads with zeros, so n=7 is written as K007.
        std::snprintf(rel, sizeof rel, "bullrush/Images/HeadImage/K%03d.png", n);
        Save(h, rel);
    }
}

void Digits(const std::string& rel, int cw, int ch, int rows, Rgba pos, Rgba neg, bool signs) {
    // Cells are cw x ch. The digits 0 to 9 go in row 0 in pos and row 1 in neg; with signs, row 2
    // has "+" in column 0 and "-" in column 1. rows only sets the height: for example, facenum's
    // fourth row and the clock sheet's third row stay transparent.
    Canvas c(cw * 10, ch * rows);
    for (int r = 0; r < 2; ++r)
        for (int d = 0; d < 10; ++d)
            c.Text(std::to_string(d), d * cw + cw / 2.0, r * ch + ch / 2.0, ch * 0.95, r ? neg : pos, Hex(0x000000, 0.8),
                   1.5, true);
    if (signs) {
        c.Text("+", 0 * cw + cw / 2.0, 2 * ch + ch / 2.0, ch * 0.95, pos, Hex(0x000000, 0.8), 1.5, true);
        c.Text("-", 1 * cw + cw / 2.0, 2 * ch + ch / 2.0, ch * 0.95, neg, Hex(0x000000, 0.8), 1.5, true);
    }
    Save(c, rel);
}

void Sheets() {
    Digits("bullrush/Images/facenum.png", 23, 31, 4, kGold, Hex(0x90CAF9), true);
    Digits("bullrush/Images/e-clock_number_all.png", 28, 38, 3, Hex(0xFFFFFF), Hex(0xFF5252), false);

    // A 10 x 3 grid of 128 x 43 cells. The 15 names take cell t%10 of row t/10, so t=12 is centred
    // at (320, 64.5). Indices 10 and up are drawn in kGold.
    Canvas text(128 * 10, 43 * 3);
    const char* names[] = {"没牛", "牛一", "牛二", "牛三", "牛四", "牛五", "牛六", "牛七", "牛八",
                           "牛九", "牛牛", "银牛", "金牛", "炸弹", "五小牛"};
    for (int t = 0; t < 15; ++t)
        text.Text(names[t], (t % 10) * 128 + 64, (t / 10) * 43 + 21.5, 26, t >= 10 ? kGold : kWhite, Hex(0x3E2723), 2,
                  true);
    const std::uint32_t badges[] = {0x546E7A, 0x1E88E5, 0x8E24AA, 0xE53935};
    for (int b = 0; b < 4; ++b) {
        // The four badges fill columns 0 to 3 of row 2. Column 4 of that row holds a label on a
        // dark plate.
        double x0 = b * 128 + 4, y0 = 2 * 43 + 3;
        text.RoundRect(x0, y0, x0 + 120, y0 + 37, 18, Lighter(Hex(badges[b]), 0.2), Darker(Hex(badges[b]), 0.3));
        text.RoundRing(x0, y0, x0 + 120, y0 + 37, 18, 2, Hex(0xFFFFFF, 0.6));
    }
    text.RoundRect(4 * 128 + 14, 2 * 43 + 8, 4 * 128 + 114, 2 * 43 + 36, 12, Hex(0x000000, 0.55), Hex(0x000000, 0.55));
    text.Text("等待中", 4 * 128 + 64, 2 * 43 + 22, 20, Hex(0xFFE082));
    Save(text, "bullrush/Images/text.png");

    Canvas mult(160, 36);
    const char* m[] = {"×", "2", "3", "4", "5"};
    for (int i = 0; i < 5; ++i) mult.Text(m[i], i * 32 + 16, 18, 30, kGold, Hex(0x5D2E00), 2, true);
    Save(mult, "bullrush/Images/multiplenum.png");

    Canvas chips(140, 30);
    const std::uint32_t chipColours[7] = {0x9E9E9E, 0xE53935, 0x43A047, 0x212121, 0x8E24AA, 0xFB8C00, 0x1E88E5};
    for (int i = 0; i < 7; ++i) {
        Rgba col = Hex(chipColours[i]);
        chips.Ellipse(i * 20 + 10, 10, 9.5, 9.5, Lighter(col, 0.3), Darker(col, 0.2));
        // Stripes on the chip's edge, in the ring between radius 6.5 and 9. Adding 7π makes
        // atan2's angle positive before fmod. Keeping the first half of each π/3 period gives six
        // stripes around the chip.
        chips.Fill([=](double x, double y) {
            double d = std::hypot(x - (i * 20 + 10), y - 10);
            double a = std::atan2(y - 10, x - (i * 20 + 10));
            return d > 6.5 && d < 9 && std::fmod(a + 7 * M_PI, M_PI / 3) < M_PI / 6;
        }, Hex(0xFFFFFF, 0.9));
        chips.Ellipse(i * 20 + 10, 10, 4.5, 4.5, Lighter(col, 0.5), col);
    }
    // A strip of digits 7 pixels wide, starting at x=1 below the chips, centred at y=25.
    for (int d = 0; d < 10; ++d) chips.Text(std::to_string(d), 1 + d * 7 + 3.5, 25, 10, kWhite);
    Save(chips, "bullrush/Images/basechip.png");

    Canvas chipnum(100, 11);
    for (int d = 0; d < 10; ++d) chipnum.Text(std::to_string(d), d * 10 + 5, 5.5, 11, Hex(0x3E2723), {}, 0, true);
    Save(chipnum, "bullrush/fonts/chipnum.png");

    // Six 17-pixel rows. Rows 0 to 2 are unchecked and rows 3 to 5 are checked; rows with i%3 == 2
    // (2 and 5) are skipped and stay empty. labels[i%3] therefore only uses indices 0 and 1.
    Canvas boxes(67, 17 * 6);
    const char* labels[] = {"手动准备", "继续下局"};
    for (int i = 0; i < 6; ++i) {
        if (i % 3 == 2) continue;
        double y0 = i * 17;
        boxes.RoundRect(1, y0 + 2, 14, y0 + 15, 2, Hex(0xFFFFFF), Hex(0xDDDDDD));
        boxes.RoundRing(1, y0 + 2, 14, y0 + 15, 2, 1, Hex(0x333333));
        if (i >= 3) {
            // The tick is two strokes: a short one down to (6.5, y0+12), then a long one up to the
            // right.
            boxes.Line(3.5, y0 + 8.5, 6.5, y0 + 12, 2, Hex(0x2E7D32));
            boxes.Line(6.5, y0 + 12, 12, y0 + 4, 2, Hex(0x2E7D32));
        }
        boxes.Text(labels[i % 3], 41, y0 + 8.5, 12, kWhite, Hex(0x000000, 0.7), 1);
    }
    Save(boxes, "bullrush/Images/checkedboxs.png");
}

void Buttons() {
    ButtonSheet("bullrush/Images/btn_rz.png", 86, 36, Hex(0x2E7D32), "入座");
    ButtonSheet("bullrush/Images/btn_rules.png", 92, 34, Hex(0x6D4C41), "规则");
    ButtonSheet("bullrush/Images/btn_addblood.png", 92, 34, Hex(0xC62828), "补血");
    ButtonSheet("bullrush/Images/btn_addblood1.png", 92, 34, Hex(0xE57373), "补血");
    ButtonSheet("bullrush/Images/btn_set_expression.png", 92, 34, Hex(0xF9A825), "表情");
    ButtonSheet("bullrush/Images/btn_hint.png", 96, 38, Hex(0x1565C0), "摊牌");
    ButtonSheet("bullrush/Images/btn_sure.png", 84, 34, Hex(0x2E7D32), "确定");
    ButtonSheet("bullrush/Images/btn_cancel.png", 84, 34, Hex(0x757575), "取消");
    // Label size 20 replaces the default of half the 30-pixel height (15).
    ButtonSheet("bullrush/Images/sys_btn_close.png", 30, 30, Hex(0xB71C1C), "×", 20);
    // Bet button: a gold chip with room for its figure at (42, 17).
    Canvas bet(84 * 4, 44);
    // Same four-state order as ButtonSheet, in 84-wide cells. The light plate from x 16 to 68 and
    // y 20 to 36 leaves room for the figure under the label at y 11.
    for (int i = 0; i < 4; ++i) {
        Rgba b = i == 1 ? Lighter(kGold, 0.2) : i == 2 ? Darker(kGold, 0.2) : i == 3 ? Hex(0x9E9E9E) : kGold;
        bet.RoundRect(i * 84 + 2, 2, i * 84 + 82, 42, 20, Lighter(b, 0.3), Darker(b, 0.25));
        bet.RoundRing(i * 84 + 2, 2, i * 84 + 82, 42, 20, 2, Hex(0x5D4037, 0.8));
        bet.RoundRect(i * 84 + 16, 20, i * 84 + 68, 36, 8, Hex(0xFFF8E1, 0.9), Hex(0xFFECB3, 0.9));
        bet.Text("下注", i * 84 + 42, 11, 11, Hex(0x4E342E), {}, 0, true);
    }
    Save(bet, "bullrush/Images/btn_bet.png");
}

void Panel(const std::string& rel, int w, int h, const std::string& label) {
    Canvas c(w, h);
    c.RoundRect(0, 0, w, h, 16, Hex(0x263238, 0.92), Hex(0x101820, 0.92));
    c.RoundRing(0, 0, w, h, 16, 2.5, Hex(0xF2C14E, 0.85));
    // An empty label leaves just the frame. Otherwise the label is drawn at half the panel height.
    if (!label.empty()) c.Text(label, w / 2.0, h / 2.0, h * 0.5, kGold, Hex(0x000000), 2, true);
    Save(c, rel);
}

void Dialogs() {
    Panel("bullrush/Images/tips_box.png", 340, 170, "");
    Panel("bullrush/Images/tips_bgs.png", 430, 86, "");
    Panel("bullrush/Images/chip_in.png", 300, 56, "请下注");
    Panel("bullrush/Images/chip_in1.png", 300, 56, "等待闲家下注");
    Panel("bullrush/Images/pingpai_in.png", 300, 56, "请拼牌");
    Panel("bullrush/Images/add_blood_bg.png", 300, 110, "");

    Canvas rule(520, 400);
    rule.RoundRect(0, 0, 520, 400, 18, Hex(0x263238, 0.96), Hex(0x101820, 0.96));
    rule.RoundRing(0, 0, 520, 400, 18, 3, kGold);
    rule.Text("牛牛规则", 260, 36, 28, kGold, {}, 0, true);
    const char* lines[] = {"每人五张牌，任选三张点数和为10的倍数即为有牛，",
                           "其余两张点数和的个位数决定牛几；J、Q、K算10点。",
                           "没牛 1倍  牛一至牛六 1倍  牛七至牛九 2倍",
                           "牛牛 3倍  特殊牌型 4倍",
                           "庄家与每位闲家比牌，牌型大者赢得下注乘以倍数。",
                           "下注和拼牌须在倒计时结束前完成。"};
    for (int i = 0; i < 6; ++i) rule.Text(lines[i], 260, 96 + i * 46, 16, Hex(0xECEFF1));
    Save(rule, "bullrush/Images/rule.png");

    // Track and progress share one size, so the progress image can be drawn over the track.
    Canvas track(170, 12), progress(170, 12), thumb(20, 26);
    track.RoundRect(0, 0, 170, 12, 6, Hex(0x37474F), Hex(0x263238));
    progress.RoundRect(0, 0, 170, 12, 6, Hex(0xEF5350), Hex(0xB71C1C));
    thumb.RoundRect(1, 1, 19, 25, 6, Hex(0xFFFFFF), Hex(0xB0BEC5));
    Save(track, "bullrush/Images/sliderTrack.png");
    Save(progress, "bullrush/Images/sliderProgress.png");
    Save(thumb, "bullrush/Images/sliderThumb.png");

    // The clock's face sits 16 pixels right of the picture's centre, under
    // the two digits of its number (the sign cell left of them is blank).
    Canvas clock(120, 96);
    const double fx = 76, fy = 54;
    // The legs and bells are drawn before the face discs, so the face covers their inner ends.
    clock.Line(fx - 26, fy - 34, fx - 34, fy - 44, 5, Hex(0x8D6E63));
    clock.Line(fx + 26, fy - 34, fx + 34, fy - 44, 5, Hex(0x8D6E63));
    clock.Ellipse(fx - 27, fy - 36, 12, 9, Hex(0xEF5350), Hex(0xB71C1C));
    clock.Ellipse(fx + 27, fy - 36, 12, 9, Hex(0xEF5350), Hex(0xB71C1C));
    clock.Ellipse(fx, fy, 40, 40, Hex(0xFFCA28), Hex(0xE65100));
    clock.Ellipse(fx, fy, 34, 34, Hex(0x263238), Hex(0x101820));
    // Twelve ticks, 30 degrees apart, between radius 30 and 33, inside the 34-radius dark face.
    for (int k = 0; k < 12; ++k) {
        double a = k * M_PI / 6;
        clock.Line(fx + 30 * std::cos(a), fy + 30 * std::sin(a), fx + 33 * std::cos(a), fy + 33 * std::sin(a), 1.5,
                   Hex(0xFFFFFF, 0.6));
    }
    Save(clock, "bullrush/Images/e-clock2.png");
}

void Expressions() {
    const char* names[] = {"微笑", "大笑", "得意", "流泪", "生气", "惊讶", "鼓掌", "再见", "加油"};
    const std::string dir = "resource/images.velp/expression/";
    Panel(dir + "exp_oper_bg.png", 230, 250, "");
    Canvas sel(64, 64);
    sel.RoundRing(1, 1, 63, 63, 10, 3, kGold);
    Save(sel, dir + "exp_oper_sel.png");
    // Two speech bubbles whose tail sits on the left (tx 18) or the right (tx 78). The tail
    // narrows to a point at y=82.
    for (int k = 1; k <= 2; ++k) {
        Canvas b(96, 84);
        b.RoundRect(2, 2, 94, 72, 20, Hex(0xFFFFFF, 0.95), Hex(0xECEFF1, 0.95));
        double tx = k == 1 ? 18 : 78;
        b.Fill([=](double x, double y) { return y >= 70 && y <= 82 && std::abs(x - tx) <= (82 - y) * 0.7; },
               Hex(0xECEFF1, 0.95));
        Save(b, dir + "exp_bg" + std::to_string(k) + ".png");
    }
    auto face = [](Canvas& c, double ox, double oy, int n, int frame) {
        // Over frames 0 to 3, bob is 0, 3, 0 and -3 pixels, so the 4-frame sheet loops smoothly.
        double bob = std::sin(frame * M_PI / 2) * 3;
        c.Ellipse(ox + 32, oy + 32 + bob, 26, 26, Hex(0xFFE082), Hex(0xFFB300));
        double eyeY = oy + 26 + bob;
        // n picks the face: 3 adds a tear that drops 2 pixels per frame, 4 adds brows and a flat
        // mouth, 5 has tall eyes and a round mouth, 1 has a deeper smile (9 instead of 6), and 6
        // to 8 add a hand that lifts 6 pixels on odd frames.
        bool crying = n == 3, angry = n == 4, surprised = n == 5;
        c.Ellipse(ox + 23, eyeY, 3.5, surprised ? 5 : 3.5, kInk, kInk);
        c.Ellipse(ox + 41, eyeY, 3.5, surprised ? 5 : 3.5, kInk, kInk);
        if (angry) {
            c.Line(ox + 16, eyeY - 9, ox + 28, eyeY - 5, 2.5, kInk);
            c.Line(ox + 48, eyeY - 9, ox + 36, eyeY - 5, 2.5, kInk);
        }
        if (crying) c.Ellipse(ox + 23, eyeY + 9 + frame * 2, 2.5, 4, Hex(0x42A5F5), Hex(0x1E88E5));
        double mouthY = oy + 42 + bob;
        if (surprised) c.Ellipse(ox + 32, mouthY, 5, 6, kInk, kInk);
        else if (crying || angry) c.Line(ox + 24, mouthY + 3, ox + 40, mouthY + 3, 2.5, kInk);
        else
            c.Fill([=](double x, double y) {
                double u = (x - ox - 32) / 12, v = (y - mouthY) / (n == 1 ? 9 : 6);
                // The y >= mouthY test keeps only the lower half of the ellipse, which makes a
                // smile.
                return u * u + v * v <= 1 && y >= mouthY;
            }, kInk);
        if (n == 6 || n == 7 || n == 8)
            c.Ellipse(ox + 54, oy + 50 - (frame % 2) * 6, 7, 7, Hex(0xFFCC80), Hex(0xFFA726));
    };
    // Opened in binary so the CRLF line ends are written exactly as given. count=9 matches the
    // nine entries added in the loop.
    std::ofstream ini(g_root / "resource/expression.ini", std::ios::binary);
    ini << "[Setting]\r\ncount=9\r\n";
    // Each face n gives a single icon s_n.png and a 256 x 64 sheet n.png with four frames side by
    // side.
    for (int n = 0; n < 9; ++n) {
        Canvas icon(64, 64);
        face(icon, 0, 0, n, 0);
        Save(icon, dir + "s_" + std::to_string(n) + ".png");
        Canvas sheet(64 * 4, 64);
        for (int f = 0; f < 4; ++f) face(sheet, f * 64, 0, n, f);
        Save(sheet, dir + std::to_string(n) + ".png");
        ini << "loop" << n << "=3\r\nname" << n << "=" << names[n] << "\r\nRowCol" << n << "=1,4,4\r\n";
    }
    // The stream is checked once after every write, so any failure adds a single count.
    if (!ini) ++g_failures;
}

// ---- sounds ------------------------------------------------------------------

void Wav(const std::string& rel, const std::vector<double>& samples) {
    // Writes a 44-byte PCM header and then the data: mono, 22050 Hz, 16-bit, byte rate 44100 =
    // 22050 x 2, block align 2. The RIFF size is 36 + data bytes. Fields are written in the
    // machine's byte order, which matches WAV's little-endian order on little-endian hosts.
    fs::path p = g_root / rel;
    fs::create_directories(p.parent_path());
    std::ofstream f(p, std::ios::binary);
    auto u32 = [&](std::uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    std::uint32_t bytes = static_cast<std::uint32_t>(samples.size() * 2);
    f.write("RIFF", 4), u32(36 + bytes), f.write("WAVEfmt ", 8), u32(16), u16(1), u16(1), u32(22050), u32(44100),
        u16(2), u16(16), f.write("data", 4), u32(bytes);
    // Samples are clamped to [-1, 1] and scaled by 30000, below the 16-bit limit; 0.5 becomes
    // 15000.
    for (double s : samples) u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::clamp(s, -1.0, 1.0) * 30000)));
    if (!f) ++g_failures;
}

// Notes (frequency, seconds) with a soft attack and decay.
std::vector<double> Tones(const std::vector<std::pair<double, double>>& notes, double volume = 0.5) {
    // Each note lasts len*22050 samples. Its envelope rises over 5 ms (t*200 reaches 1) and decays
    // as exp(-3t/len), about 5% by the note's end. A second harmonic is added at 0.3, so the peak
    // can reach 1.3 x volume. A frequency of 0 gives silence.
    std::vector<double> out;
    for (auto [hz, len] : notes) {
        int n = static_cast<int>(len * 22050);
        for (int i = 0; i < n; ++i) {
            double t = i / 22050.0, env = std::min(1.0, t * 200) * std::exp(-3 * t / len);
            out.push_back(hz > 0 ? volume * env * (std::sin(2 * M_PI * hz * t) + 0.3 * std::sin(4 * M_PI * hz * t)) : 0);
        }
    }
    return out;
}

std::vector<double> Click(double len, double hz) {
    std::vector<double> out;
    // The fixed seed makes each click the same on every run. Bits 16 to 30 of the generator are
    // mapped to [-1, 1), and the exp(-60t) decay is down to about e^-3 after 0.05 s.
    unsigned seed = 12345;
    for (int i = 0; i < static_cast<int>(len * 22050); ++i) {
        seed = seed * 1103515245 + 12345;
        double noise = ((seed >> 16) & 0x7FFF) / 16384.0 - 1, t = i / 22050.0;
        out.push_back(std::exp(-t * 60) * (0.5 * noise + 0.5 * std::sin(2 * M_PI * hz * t)));
    }
    return out;
}

void Sounds() {
    Wav("bullrush/sound/cardsound.wav", Click(0.08, 1800));
    Wav("bullrush/sound/button.wav", Click(0.05, 2400));
    Wav("bullrush/sound/CountDown.wav", Tones({{1568, 0.06}, {2093, 0.1}}, 0.35));
    Wav("bullrush/sound/Tablejackchip.wav", Tones({{1319, 0.08}, {1568, 0.08}, {2093, 0.18}}, 0.35));
    std::vector<std::pair<double, double>> melody;
    const double scale[] = {392, 440, 523, 587, 659, 587, 523, 440};
    // Four bars of eight quarter-second notes (8 s in all). Each bar starts two steps further
    // through the 8-entry scale, and even bars are played an octave lower (x0.5).
    for (int bar = 0; bar < 4; ++bar)
        for (int k = 0; k < 8; ++k) melody.push_back({scale[(k + bar * 2) % 8] * (bar % 2 ? 1 : 0.5), 0.25});
    Wav("bullrush/sound/background-music-aac.wav", Tones(melody, 0.2));
    // Sounds 0 to 14, each with type%5 + 1 notes of 0.09 s rising by semitones from 523 x
    // 2^(type/12). Example: type 7 plays three notes, at 523 x 2^(7/12), 2^(8/12) and 2^(9/12).
    for (int type = 0; type <= 14; ++type) {
        std::vector<std::pair<double, double>> notes;
        for (int k = 0; k <= type % 5; ++k) notes.push_back({523.0 * std::pow(2, (type + k) / 12.0), 0.09});
        Wav("bullrush/sound/" + std::to_string(type) + ".wav", Tones(notes, 0.35));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: game-art INSTALL_FOLDER FONT_FILE\n");
        return 2;
    }
    g_root = argv[1];
    // The font is set before any drawing because every Text call needs it. A missing font only
    // leaves texts out. The exit status is 2 on bad usage and 1 if any output failed.
    SetFont(argv[2]);
    Table();
    Cards();
    Sheets();
    Buttons();
    Dialogs();
    Expressions();
    Sounds();
    return g_failures ? 1 : 0;
}
