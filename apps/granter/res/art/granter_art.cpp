// Draws the wish program's icon and its pointer cursor at build time (our
// own art), written as .ico and .cur files for the resource compiler.
//   granter-art OUT_FOLDER
#include "canvas.h"

#include <cstdio>

namespace {

using art::Canvas;
using art::Hex;

// The icon: a gift box in warm orange under a gold star, on a round badge.
Canvas Icon(int n) {
    const double s = n / 32.0;
    Canvas c(n, n);
    c.Ellipse(16 * s, 16 * s, 15.5 * s, 15.5 * s, Hex(0x3a7be0), Hex(0x1d4b9c));
    c.RoundRect(8 * s, 14 * s, 24 * s, 26 * s, 1.5 * s, Hex(0xffb54a), Hex(0xe07a12));
    c.RoundRect(7 * s, 11 * s, 25 * s, 15 * s, 1.5 * s, Hex(0xffc76a), Hex(0xf0962a));
    c.RoundRect(14.5 * s, 11 * s, 17.5 * s, 26 * s, 0.5 * s, Hex(0xfff3c4), Hex(0xffe08a));
    for (int i = 0; i < 5; ++i) {
        const double a = -1.5708 + i * 1.2566;
        c.Line(16 * s, 7 * s, 16 * s + std::cos(a) * 5 * s, 7 * s + std::sin(a) * 5 * s, 2.2 * s, Hex(0xffe066));
    }
    return c;
}

// The pointer over clickable pictures and rows: a white hand with a dark
// outline, its fingertip the hot spot (7, 1).
Canvas Hand() {
    Canvas c(32, 32);
    const art::Rgba ink = Hex(0x202020), paper = Hex(0xffffff);
    c.RoundRect(5, 0, 10, 16, 2.5, ink, ink);
    c.RoundRect(6, 1, 9, 15, 1.5, paper, paper);
    for (int f = 0; f < 3; ++f) {
        const double x = 9.5 + 3.5 * f;
        c.RoundRect(x, 7, x + 4.5, 17, 2.2, ink, ink);
        c.RoundRect(x + 1, 8, x + 3.5, 16, 1.2, paper, paper);
    }
    c.RoundRect(5, 13, 21, 26, 4, ink, ink);
    c.RoundRect(6, 14, 20, 25, 3, paper, paper);
    c.Line(1.5, 12, 6.5, 18, 4, ink);
    c.Line(2, 12.5, 6.5, 17.5, 2, paper);
    return c;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: granter-art OUT_FOLDER\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    const bool ok = art::Write(dir / "granter.ico", art::IconFile({Icon(32), Icon(16), Icon(48)})) &&
                    art::Write(dir / "pointer.cur", art::IconFile({Hand()}, 7, 1));
    if (!ok) std::fprintf(stderr, "granter-art: cannot write into %s\n", argv[1]);
    return ok ? 0 : 1;
}
