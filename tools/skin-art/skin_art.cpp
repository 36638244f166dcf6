// Draws the skin's picture files that the programs load themselves (award
// placeholders, head pictures, guide steps, icons): our own art, made at
// build time. Standard C++ only; writes PNG (deflate with run matching)
// and 24-bit BMP.
//   skin-art SKIN_FOLDER
#include "canvas.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

using namespace art;

// ---- the pictures -------------------------------------------------------------

// A wrapped gift: the placeholder of an award whose picture is not here yet.
Canvas Gift(int size) {
    double s = size / 96.0;
    Canvas c(size, size);
    c.RoundRect(2 * s, 2 * s, 94 * s, 94 * s, 14 * s, Hex(0xf3f7fd), Hex(0xdfe8f4));
    c.Ring(2 * s, 2 * s, 94 * s, 94 * s, 14 * s, std::max(1.0, 2 * s), Hex(0xb9cce3));
    c.RoundRect(22 * s, 40 * s, 74 * s, 80 * s, 4 * s, Hex(0xf47b6f), Hex(0xcf3c34));
    c.RoundRect(18 * s, 30 * s, 78 * s, 44 * s, 4 * s, Hex(0xff8f83), Hex(0xe0524a));
    c.RoundRect(43 * s, 30 * s, 53 * s, 80 * s, 1, Hex(0xffd36b), Hex(0xf2a91c));
    c.Ellipse(39 * s, 26 * s, 9 * s, 6 * s, Hex(0xffd36b), Hex(0xf2a91c));
    c.Ellipse(57 * s, 26 * s, 9 * s, 6 * s, Hex(0xffd36b), Hex(0xf2a91c));
    return c;
}

// A corner flag with a tick: the chosen award.
Canvas SelectFlag() {
    Canvas c(28, 28);
    c.Fill([](double x, double y) { return x >= y; }, Hex(0xffa52e), Hex(0xe57d0a), 0, 28);
    c.Line(14, 8, 17.5, 11.5, 2.5, Hex(0xffffff));
    c.Line(17.5, 11.5, 24, 4, 2.5, Hex(0xffffff));
    return c;
}

// Two turning arrows on a pill: the "change wish" mark.
Canvas ChangeMark() {
    Canvas c(40, 20);
    c.RoundRect(0, 0, 40, 20, 10, Hex(0x5aa0ee), Hex(0x2a67c0));
    c.Line(12, 7, 28, 7, 2, Hex(0xffffff));
    c.Line(24, 3.5, 28, 7, 2, Hex(0xffffff));
    c.Line(12, 13, 28, 13, 2, Hex(0xffffff));
    c.Line(12, 13, 16, 16.5, 2, Hex(0xffffff));
    return c;
}

// The floating task button (111 x 111, the floating icon's size): a round
// badge with a soft edge and an exclamation mark.
Canvas TaskButton() {
    Canvas c(111, 111);
    c.Ellipse(55.5, 55.5, 47, 47, Hex(0xffc24d), Hex(0xf08a12));
    c.Ring(8.5, 8.5, 102.5, 102.5, 47, 4, Hex(0xffffff, 0.9));
    c.RoundRect(50, 25, 61, 67, 5.5, Hex(0xffffff), Hex(0xffffff));
    c.Ellipse(55.5, 81, 6.5, 6.5, Hex(0xffffff), Hex(0xffffff));
    return c;
}

// One picture of the first-time wish guide: the wish window drawn plainly,
// with the step's place marked.
Canvas GuideStep(int step) {
    Canvas c(512, 369, Hex(0x0b2a55));
    c.RoundRect(0, 0, 512, 369, 0, Hex(0x163f80), Hex(0x0b2a55));
    c.RoundRect(120, 40, 392, 330, 10, Hex(0xf8fbff), Hex(0xe3ecf7));
    c.RoundRect(120, 40, 392, 70, 10, Hex(0x2f74cf), Hex(0x1a4f9c));
    for (int k = 0; k < 3; ++k) c.RoundRect(140 + 84.0 * k, 90, 208 + 84.0 * k, 158, 8, Hex(0xffffff), Hex(0xedf3fb));
    for (int r = 0; r < 4; ++r) c.RoundRect(140, 180 + 30.0 * r, 372, 202 + 30.0 * r, 4, Hex(0xffffff), Hex(0xf3f7fc));
    // Half the places of the guide's buttons in the lobby-sized guide window.
    const double spots[7][2] = {{256, 184}, {311, 110}, {303, 203}, {198, 304}, {330, 292}, {331, 204}, {343, 70}};
    double x = spots[step % 7][0], y = spots[step % 7][1];
    c.Ring(x - 40, y - 26, x + 40, y + 26, 12, 4, Hex(0xffb545));
    for (int i = 0; i <= step; ++i) c.Ellipse(30 + 22.0 * i, 340, 7, 7, Hex(0xffc24d), Hex(0xf08a12));
    return c;
}

// A head picture: a face on a coloured disc; n picks the colours.
Canvas Head(int n) {
    static const std::uint32_t discs[] = {0x5aa0ee, 0x7fd36b, 0xffc24d, 0xf47b6f, 0xa58af0, 0x4cc3c9, 0xf59ac3, 0x9fb0c4};
    static const std::uint32_t shirts[] = {0x2a67c0, 0x3c9d2d, 0xd77908, 0xb5332c, 0x5b3fae, 0x1f8a90, 0xc25d8c, 0x5d6f85};
    Canvas c(42, 41);
    c.RoundRect(0, 0, 42, 41, 6, Hex(0xf3f7fd), Hex(0xdfe8f4));
    c.Ellipse(21, 20.5, 18, 18, Hex(discs[n % 8]), Hex(discs[(n + 3) % 8]));
    c.Ellipse(21, 36, 12, 8, Hex(shirts[n % 8]), Hex(shirts[n % 8]));
    c.Ellipse(21, 17, 7.5, 8, Hex(0xffe0c2), Hex(0xf5c9a3));
    c.Ellipse(21, 11, 8, 4, Hex(n % 2 ? 0x4a3426 : 0x1f1f24), Hex(n % 2 ? 0x4a3426 : 0x1f1f24));
    return c;
}

// The system line icon of the message pane.
Canvas SystemIcon() {
    Canvas c(16, 16);
    c.Ellipse(8, 8, 7.5, 7.5, Hex(0x5a9cec), Hex(0x2f6fc6));
    c.Ellipse(8, 4.5, 1.3, 1.3, Hex(0xffffff), Hex(0xffffff));
    c.RoundRect(6.8, 6.5, 9.2, 12.5, 1, Hex(0xffffff), Hex(0xffffff));
    return c;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: skin-art SKIN_FOLDER\n");
        return 2;
    }
    std::filesystem::path main = std::filesystem::path(argv[1]) / "main";
    Rgba white = Hex(0xffffff);
    bool ok = Write(main / "MyWish" / "award_default.png", Png(Gift(96), true)) &&
              Write(main / "MyWish" / "award_default_s.png", Png(Gift(55), true)) &&
              Write(main / "MyWish" / "ac_select_flag.png", Png(SelectFlag(), true)) &&
              Write(main / "MyWish" / "font_change_wishes.png", Png(ChangeMark(), true)) &&
              Write(main / "WishGuide" / "ac_select_flag.png", Png(SelectFlag(), true)) &&
              Write(main / "Task" / "tip_btn.png", Png(TaskButton(), true)) &&
              Write(main / "LobbyInfo" / "xtxx.bmp", Bmp(SystemIcon(), white));
    // The guide's steps are named .jpg by the programs; the picture loader
    // reads them by their content, which is PNG.
    for (int step = 0; ok && step <= 6; ++step)
        ok = Write(main / "WishGuide" / ("step" + std::to_string(step) + ".jpg"), Png(GuideStep(step), false));
    for (int n = 0; ok && n < 32; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "K%03d.bmp", n);
        ok = Write(main / "HeadImage" / name, Bmp(Head(n), white));
    }
    if (!ok) {
        std::fprintf(stderr, "skin-art: cannot write under %s\n", main.string().c_str());
        return 1;
    }
    return 0;
}
