// Draws the chat pane's pictures and writes its settings files: the emotion
// picker's background (the emotions in their grid), its highlight and
// preview box, one animated GIF per emotion, the emotion names and the
// quick messages. Our own art, made at build time; standard C++ only.
//   chat-art RESOURCE_FOLDER        images.velp/, emotion.cfg, quickmsg.cfg
//   chat-art --test-gif FILE        a small GIF of known frames, for tests
#include "canvas.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace art;
namespace fs = std::filesystem;

// Draws the chat pane's art from code: Face renders one frame of an emotion in a 60-unit design
// space scaled to the pixel size asked for, Animation samples it at eight points of its loop, and
// Gif maps those frames onto one shared palette and LZW-codes them through LzwWriter into an
// animated GIF. The picker background pastes each emotion's first frame into a 7 by 6 grid, and
// SelectHighlight is sized from the same cell pitch. Entry n of kEmotions is grid cell n, name n
// in emotion.cfg and emotion/n.gif, so the table's order binds all three.
constexpr double kPi = 3.14159265358979323846;

// ---- GIF --------------------------------------------------------------------

struct Frame {
    Canvas canvas;
    // Display time of the frame in milliseconds; Gif stores it in hundredths, so 110 becomes 11
    // and anything under 10 ms becomes 0.
    int delayMs;
};

// Packs variable-width codes least significant bit first into bytes, and groups those bytes into
// GIF data sub-blocks, each a length byte followed by at most 255 bytes.
class LzwWriter {
public:
    explicit LzwWriter(std::vector<std::uint8_t>& out) : out_(out) {}
    // Appends `code` above the bits already held and emits every whole byte. used_ stays below 8
    // between calls, so with widths of at most 12 the accumulator never holds more than 19 bits.
    // Example: a 9-bit 256 into an empty accumulator emits 0x00 and leaves one set bit pending.
    void Bits(unsigned code, int width) {
        acc_ |= code << used_;
        used_ += width;
        while (used_ >= 8) {
            Byte(static_cast<std::uint8_t>(acc_ & 255));
            acc_ >>= 8;
            used_ -= 8;
        }
    }
    // Must be called once, after the last code: it pads the final partial byte with zero bits,
    // writes the short last sub-block, then the zero-length block that ends the image data.
    void Finish() {
        if (used_ > 0) Byte(static_cast<std::uint8_t>(acc_ & 255));
        Flush();
        out_.push_back(0);  // block terminator
    }

private:
    // A sub-block is written as soon as it reaches 255 bytes, the most a one-byte length can
    // announce.
    void Byte(std::uint8_t b) {
        block_.push_back(b);
        if (block_.size() == 255) Flush();
    }
    void Flush() {
        // Skipping an empty block matters: a zero length here would read as the terminator.
        if (block_.empty()) return;
        out_.push_back(static_cast<std::uint8_t>(block_.size()));
        out_.insert(out_.end(), block_.begin(), block_.end());
        block_.clear();
    }
    // Bytes go straight onto the caller's vector, which must outlive the writer.
    std::vector<std::uint8_t>& out_;
    std::vector<std::uint8_t> block_;
    // Bit accumulator and the count of its valid low bits.
    unsigned acc_ = 0;
    int used_ = 0;
};

// LZW of 8-bit indexes: clear 256, end 257, codes of up to 12 bits.
void Lzw(const std::vector<std::uint8_t>& indexes, std::vector<std::uint8_t>& out) {
    // The minimum code size byte that precedes GIF image data: 8, since indexes span 0 to 255.
    out.push_back(8);
    LzwWriter w(out);
    // Dictionary keyed by (prefix code, next index); single indexes are the implicit codes 0 to
    // 255 and are never stored.
    std::map<std::pair<int, int>, int> table;
    // next is the first free code after clear 256 and end 257; 9 bits is the narrowest width that
    // holds 257.
    int next = 258, width = 9;
    // Starting with a clear code makes the decoder reset its table and width before the first data
    // code.
    w.Bits(256, width);
    int prefix = -1;
    // The first index only seeds the prefix; nothing is emitted until a pair is missing from the
    // table.
    for (std::uint8_t c : indexes) {
        if (prefix < 0) {
            prefix = c;
            continue;
        }
        // While the extended string is known, keep growing it; the prefix becomes that string's
        // code.
        auto it = table.find({prefix, c});
        if (it != table.end()) {
            prefix = it->second;
            continue;
        }
        // The longest known string ends here: emit its code at the current width, then register it
        // extended by c.
        w.Bits(static_cast<unsigned>(prefix), width);
        if (next < 4096) {
            table[{prefix, c}] = next++;
            // Width grows once the code just assigned no longer fits in it: at width 9, assigning
            // 511 leaves next at 512 and width 9, while assigning 512 makes next 513 and width 10.
            if (next > (1 << width) && width < 12) ++width;
        } else {
            // Table full at 4096 entries: a clear code at width 12 resets both sides to code 258
            // and 9 bits, and this pair is not stored.
            w.Bits(256, width);
            table.clear();
            next = 258;
            width = 9;
        }
        prefix = c;
    }
    // Emits the pending string; on empty input only the clear and end codes are written.
    if (prefix >= 0) w.Bits(static_cast<unsigned>(prefix), width);
    w.Bits(257, width);
    w.Finish();
}

// One palette for all frames: index 0 is transparent, the rest the most
// used colours (at 5 bits a channel); pixels under half alpha are
// transparent, the others are laid over `under`.
std::vector<std::uint8_t> Gif(const std::vector<Frame>& frames, Rgba under) {
    // The caller must pass at least one frame, each of the first frame's size, since front() is
    // read and every frame is scanned with these bounds.
    const int w = frames.front().canvas.w(), h = frames.front().canvas.h();
    // Colour key: the pixel made opaque, blended over `under` by its alpha, then reduced to the
    // top five bits of each channel byte and packed as r<<10 | g<<5 | b, 15 bits in all.
    auto key = [&](const Rgba& p) {
        const Rgba c = Mix(under, {p.r, p.g, p.b, 1}, p.a);
        return (Byte(c.r) >> 3) << 10 | (Byte(c.g) >> 3) << 5 | (Byte(c.b) >> 3);
    };
    // Counts each key over all frames, skipping pixels that will be transparent.
    std::map<int, int> counts;
    for (const Frame& f : frames)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (f.canvas.at(x, y).a >= 0.5) ++counts[key(f.canvas.at(x, y))];
    std::vector<std::pair<int, int>> byUse;
    for (auto [k, n] : counts) byUse.push_back({n, k});
    // Reverse sort puts the most used keys first; equal counts fall back to the larger key first.
    std::sort(byUse.rbegin(), byUse.rend());
    // Index 0 is reserved for transparency, leaving 255 slots; rarer colours are later mapped to
    // their nearest kept one.
    if (byUse.size() > 255) byUse.resize(255);
    // Slot 0 is the transparent entry and kept colours follow from 1; the header declares 256
    // entries, so the table is padded with black to that size.
    std::vector<std::array<int, 3>> palette = {{0, 0, 0}};
    // Expands each 5-bit channel back to 0..255: 31 gives 255, 16 gives 131, 0 gives 0.
    for (auto [n, k] : byUse) palette.push_back({(k >> 10 & 31) * 255 / 31, (k >> 5 & 31) * 255 / 31, (k & 31) * 255 / 31});
    while (palette.size() < 256) palette.push_back({0, 0, 0});
    // Cache from key to palette index, so each distinct colour is searched once.
    std::map<int, std::uint8_t> nearest;
    auto index = [&](const Rgba& p) -> std::uint8_t {
        // Same threshold as the counting pass, so only counted pixels get a colour index.
        if (p.a < 0.5) return 0;
        const int k = key(p);
        if (auto it = nearest.find(k); it != nearest.end()) return it->second;
        const int r = (k >> 10 & 31) * 255 / 31, g = (k >> 5 & 31) * 255 / 31, b = (k & 31) * 255 / 31;
        // Linear search by squared RGB distance over the kept colours only, indexes 1 to
        // byUse.size(), never slot 0 or the padding; a kept key finds itself at distance 0.
        int best = 1, bestD = 1 << 30;
        for (size_t i = 1; i <= byUse.size(); ++i) {
            const int d = (palette[i][0] - r) * (palette[i][0] - r) + (palette[i][1] - g) * (palette[i][1] - g) +
                          (palette[i][2] - b) * (palette[i][2] - b);
            if (d < bestD) bestD = d, best = static_cast<int>(i);
        }
        return nearest[k] = static_cast<std::uint8_t>(best);
    };

    // GIF89a signature, then the logical screen width and height, each little-endian.
    std::vector<std::uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a'};
    auto u16 = [&](int v) {
        gif.push_back(static_cast<std::uint8_t>(v & 255));
        gif.push_back(static_cast<std::uint8_t>(v >> 8 & 255));
    };
    u16(w);
    u16(h);
    // 0xF7 sets the global table flag, 8-bit colour resolution and a size field of 7, meaning
    // 2^(7+1) = 256 entries; the next two bytes are background index 0 and no aspect ratio.
    gif.insert(gif.end(), {0xF7, 0, 0});  // global table of 256 colours
    for (const auto& c : palette)
        for (int v : c) gif.push_back(static_cast<std::uint8_t>(v));
    // The NETSCAPE2.0 application extension with a loop count of 0, which viewers read as repeat
    // forever.
    gif.insert(gif.end(), {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0});
    for (const Frame& f : frames) {
        // 0x09 is disposal method 2 plus the transparent-colour flag: each frame's area is cleared
        // before the next, so transparent pixels never show the previous frame.
        gif.insert(gif.end(), {0x21, 0xF9, 4, 0x09});  // restore to background, transparent index
        // Delay in hundredths of a second; integer division truncates, so 110 ms gives 11 and 5 ms
        // gives 0.
        u16(f.delayMs / 10);
        // Transparent index 0, then the block terminator.
        gif.insert(gif.end(), {0, 0});
        // Image descriptor covering the whole screen from (0, 0); packed byte 0 means no local
        // table and no interlace.
        gif.push_back(0x2C);
        u16(0);
        u16(0);
        u16(w);
        u16(h);
        gif.push_back(0);
        // Pixels in row order, each mapped to its palette index, then compressed straight onto the
        // file bytes.
        std::vector<std::uint8_t> indexes;
        indexes.reserve(static_cast<size_t>(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) indexes.push_back(index(f.canvas.at(x, y)));
        Lzw(indexes, gif);
    }
    // Trailer byte ending the file.
    gif.push_back(0x3B);
    return gif;
}

// ---- the emotions -------------------------------------------------------------

enum Eyes { kDots, kHappy, kClosed, kWink, kHearts, kWide, kShades, kCross, kTearful, kStars, kAngry, kSad, kSly };
enum Mouth { kSmile, kGrin, kOpen, kFlat, kFrown, kTongue, kWavy, kKiss, kSmirk, kTeeth, kShh };
enum Extra { kNone, kBlush, kTear, kStreams, kVein, kQuestion, kZzz, kSweat, kHeart, kNote, kSpark, kShiver, kBang };
enum Motion { kBob, kBlink, kPulse, kShake, kTilt };

// One table row: face is 0xRRGGBB for Hex, the enums pick the parts Face combines, and name is
// written verbatim to emotion.cfg.
struct Emotion {
    const char* name;  // UTF-8
    std::uint32_t face;
    Eyes eyes;
    Mouth mouth;
    Extra extra;
    Motion motion;
};

// Order is significant: entry n sits in grid row n / 7 and column n % 7, and is name n in
// emotion.cfg and n.gif. The 42 entries fill the 7 by 6 grid exactly.
const Emotion kEmotions[] = {
    {"微笑", 0xffd34d, kDots, kSmile, kNone, kBlink},     {"大笑", 0xffd34d, kHappy, kGrin, kNone, kBob},
    {"害羞", 0xffd34d, kHappy, kSmile, kBlush, kTilt},    {"眨眼", 0xffd34d, kWink, kSmile, kNone, kBlink},
    {"色", 0xffd34d, kHearts, kGrin, kNone, kPulse},      {"得意", 0xffd34d, kSly, kSmirk, kNone, kTilt},
    {"流泪", 0xffd34d, kSad, kFrown, kTear, kBlink},      {"大哭", 0xffd34d, kClosed, kOpen, kStreams, kShake},
    {"发怒", 0xf47b5f, kAngry, kTeeth, kVein, kShake},    {"惊讶", 0xffd34d, kWide, kOpen, kBang, kPulse},
    {"疑问", 0xffd34d, kDots, kFlat, kQuestion, kTilt},   {"睡觉", 0xffd34d, kClosed, kOpen, kZzz, kBob},
    {"流汗", 0xffd34d, kDots, kFlat, kSweat, kBob},       {"尴尬", 0xffd34d, kDots, kWavy, kBlush, kShake},
    {"调皮", 0xffd34d, kWink, kTongue, kNone, kTilt},     {"酷", 0xffd34d, kShades, kSmirk, kNone, kBob},
    {"晕", 0xffd34d, kCross, kWavy, kSpark, kTilt},       {"生病", 0xb5dc7a, kSad, kWavy, kSweat, kShake},
    {"冷", 0x9cc8f0, kClosed, kTeeth, kShiver, kShake},   {"亲亲", 0xffd34d, kHappy, kKiss, kHeart, kPulse},
    {"可爱", 0xffd34d, kStars, kSmile, kBlush, kBob},     {"偷笑", 0xffd34d, kSly, kSmile, kBlush, kBlink},
    {"委屈", 0xffd34d, kTearful, kFrown, kNone, kBlink},  {"无语", 0xffd34d, kDots, kFlat, kSweat, kBlink},
    {"困", 0xffd34d, kClosed, kFlat, kZzz, kTilt},        {"惊恐", 0xc5d7f2, kWide, kTeeth, kShiver, kShake},
    {"抓狂", 0xf47b5f, kCross, kOpen, kVein, kShake},     {"吐舌", 0xffd34d, kHappy, kTongue, kNone, kBob},
    {"憨笑", 0xffd34d, kClosed, kGrin, kBlush, kBob},     {"悠闲", 0xffd34d, kClosed, kSmile, kNote, kTilt},
    {"奋斗", 0xffd34d, kAngry, kFlat, kSweat, kBob},      {"咒骂", 0xf47b5f, kAngry, kWavy, kBang, kShake},
    {"嘘", 0xffd34d, kDots, kShh, kNone, kBlink},         {"衰", 0xd9cf9a, kSad, kFlat, kStreams, kBob},
    {"开心", 0xffd34d, kStars, kGrin, kSpark, kPulse},    {"爱心", 0xffd34d, kHearts, kSmile, kHeart, kBob},
    {"伤心", 0x9cc8f0, kTearful, kFrown, kTear, kBlink},  {"坏笑", 0xffd34d, kSly, kTeeth, kNone, kTilt},
    {"哼", 0xf47b5f, kSly, kFrown, kNone, kTilt},         {"哈欠", 0xffd34d, kClosed, kOpen, kNone, kBob},
    {"鄙视", 0xffd34d, kSly, kFlat, kNone, kBlink},       {"期待", 0xffd34d, kStars, kOpen, kNone, kPulse},
};
constexpr int kEmotionCount = sizeof(kEmotions) / sizeof(kEmotions[0]);
// Animation samples t at k / 8, so t reaches 0.875 but never 1, and the loop does not repeat its
// first pose.
constexpr int kFrames = 8;
// Outline colour shared by the rim, eyes, mouths and several extras.
const Rgba kInk = Hex(0x4a2f14);

// One frame of an emotion, `size` pixels square; t runs from 0 to 1 over the animation.
Canvas Face(const Emotion& e, int size, double t) {
    Canvas c(size, size);
    // Drawing is done in a 60 by 60 design space; s converts design units to pixels, about 0.533
    // at 32 pixels and exactly 1 at 60.
    const double s = size / 60.0;
    // Face centre and radius in design units; wobble is the tilt angle in radians.
    double cx = 30, cy = 31, r = 24, wobble = 0;
    // One sine period per loop: wave is 0 at t = 0, 1 at t = 0.25 and -1 at t = 0.75; motions
    // using its magnitude peak twice per loop.
    const double wave = std::sin(2 * kPi * t);
    // Bob lifts the face up to 2.5 units, pulse swells the radius up to 1.8, shake swings 1.5
    // units either way over two periods, and tilt rotates up to 0.12 radians either way.
    switch (e.motion) {
    case kBob: cy -= 2.5 * std::fabs(wave); break;
    case kPulse: r += 1.8 * std::fabs(wave); break;
    case kShake: cx += 1.5 * std::sin(4 * kPi * t); break;
    case kTilt: wobble = 0.12 * wave; break;
    case kBlink: break;
    }
    // With eight frames only t = 0.75, frame 6, falls in this window, so blinking faces close
    // their eyes for one frame.
    const bool blink = e.motion == kBlink && t >= 0.75 && t < 0.875;
    // X and Y rotate a design offset about the centre by wobble and scale it to pixels, so
    // features tilt with the face; the rim Ring and the heart's Fill use the unrotated centre.
    auto X = [&](double dx, double dy) { return (cx + dx * std::cos(wobble) - dy * std::sin(wobble)) * s; };
    auto Y = [&](double dx, double dy) { return (cy + dx * std::sin(wobble) + dy * std::cos(wobble)) * s; };
    auto line = [&](double ax, double ay, double bx, double by, double width, Rgba col) {
        c.Line(X(ax, ay), Y(ax, ay), X(bx, by), Y(bx, by), width * s, col);
    };
    auto dot = [&](double dx, double dy, double rx, double ry, Rgba top, Rgba bottom) {
        c.Ellipse(X(dx, dy), Y(dx, dy), rx * s, ry * s, top, bottom);
    };
    // Approximates an elliptical arc by ten straight segments; y points down, so angles from 0.15
    // pi to 0.85 pi trace the lower half, a smile.
    auto arc = [&](double dx, double dy, double rx, double ry, double from, double to, double width, Rgba col) {
        const int steps = 10;
        for (int i = 0; i < steps; ++i) {
            const double a0 = from + (to - from) * i / steps, a1 = from + (to - from) * (i + 1) / steps;
            line(dx + rx * std::cos(a0), dy + ry * std::sin(a0), dx + rx * std::cos(a1), dy + ry * std::sin(a1), width, col);
        }
    };
    // Two round lobes plus a tapered body: the Fill test maps each pixel back to design units
    // relative to the heart, in units of k, and keeps points with v from -1 to 4.2 whose |u| is
    // within a half-width falling linearly from 4.6 to 0 at the tip.
    auto heart = [&](double dx, double dy, double k, Rgba col) {
        dot(dx - 2.2 * k, dy - 1 * k, 2.6 * k, 2.6 * k, col, col);
        dot(dx + 2.2 * k, dy - 1 * k, 2.6 * k, 2.6 * k, col, col);
        c.Fill([&](double x, double y) {
            const double u = (x / s - cx - dx) / k, v = (y / s - cy - dy) / k;
            return v >= -1 && v <= 4.2 && std::fabs(u) <= 4.6 * (4.2 - v) / 5.2;
        }, col, col, 0, 0);
    };

    const Rgba face = Hex(e.face), faceDark = Mix(face, Hex(0xc07a10), 0.45);
    // Shadow first, 1.2 units lower, so the face drawn next covers all but its lower edge.
    dot(0, 1.2, r, r, Hex(0x000000, 0.12), Hex(0x000000, 0.12));  // shadow
    dot(0, 0, r, r, Mix(face, Hex(0xffffff), 0.35), faceDark);
    c.Ring((cx - r) * s, (cy - r) * s, (cx + r) * s, (cy + r) * s, r * s, 1.2 * s, Mix(faceDark, kInk, 0.35));
    dot(-8, -14, 7, 4, Hex(0xffffff, 0.45), Hex(0xffffff, 0.0));  // shine

    const Rgba white = Hex(0xffffff), pink = Hex(0xff6f91), blue = Hex(0x4aa3f0);
    // A blink replaces whatever eyes the emotion has with closed ones.
    const Eyes eyes = blink ? kClosed : e.eyes;
    // Runs once per side, -1 left and +1 right; mirrored parts multiply their x offsets by side.
    for (int side = -1; side <= 1; side += 2) {
        const double ex = 8.5 * side, ey = -4;
        switch (eyes) {
        case kDots: dot(ex, ey, 2.6, 3.6, kInk, kInk); break;
        case kHappy: arc(ex, ey + 2, 4, 4, kPi * 1.15, kPi * 1.85, 2.2, kInk); break;
        case kClosed: arc(ex, ey - 1, 4, 3, kPi * 0.15, kPi * 0.85, 2.2, kInk); break;
        // Left eye stays open as a dot, right eye is the happy arc.
        case kWink:
            if (side < 0) dot(ex, ey, 2.6, 3.6, kInk, kInk);
            else arc(ex, ey + 2, 4, 4, kPi * 1.15, kPi * 1.85, 2.2, kInk);
            break;
        case kHearts: heart(ex, ey, 1.15 + 0.15 * std::fabs(wave), pink); break;
        case kWide:
            dot(ex, ey, 5, 5.5, white, Hex(0xeeeeee));
            dot(ex, ey + 0.5, 2.2, 2.6, kInk, kInk);
            break;
        // Sunglasses span both eyes, so they are drawn once after the loop.
        case kShades: break;
        case kCross:
            line(ex - 3, ey - 3, ex + 3, ey + 3, 2, kInk);
            line(ex - 3, ey + 3, ex + 3, ey - 3, 2, kInk);
            break;
        case kTearful:
            dot(ex, ey, 3.6, 4.2, kInk, kInk);
            dot(ex + 1, ey - 1.5, 1.3, 1.3, white, white);
            dot(ex, ey + 3.5, 3, 1.5, Hex(0x7cc3ff, 0.8), Hex(0x7cc3ff, 0.8));
            break;
        case kStars:
            for (int k = 0; k < 5; ++k) {
                // The five rays turn by one ray step, 2 pi / 5, over the loop, so the last frame
                // leads into the first without a jump.
                const double a = -kPi / 2 + 2 * kPi * k / 5 + t * 2 * kPi / 5;
                line(ex, ey, ex + 4.2 * std::cos(a), ey + 4.2 * std::sin(a), 1.6, Hex(0xffffff));
            }
            dot(ex, ey, 1.6, 1.6, Hex(0xff9a1f), Hex(0xff9a1f));
            break;
        case kAngry:
            dot(ex, ey + 1, 2.4, 2.8, kInk, kInk);
            line(ex - 4 * side, ey - 6, ex + 3.5 * side, ey - 3, 2.2, kInk);
            break;
        case kSad:
            dot(ex, ey + 1, 2.4, 3, kInk, kInk);
            line(ex - 4 * side, ey - 4, ex + 3 * side, ey - 6.5, 1.8, kInk);
            break;
        case kSly:
            line(ex - 4, ey, ex + 4, ey, 2.2, kInk);
            dot(ex + 1.5 * side, ey + 1.2, 1.8, 1.4, kInk, kInk);
            break;
        }
    }
    if (eyes == kShades) {
        c.RoundRect(X(-15, -8), Y(-15, -8), X(-2, 1), Y(-2, 1), 3 * s, Hex(0x2b2b33), Hex(0x101014));
        c.RoundRect(X(2, -8), Y(2, -8), X(15, 1), Y(15, 1), 3 * s, Hex(0x2b2b33), Hex(0x101014));
        line(-2, -5, 2, -5, 1.6, Hex(0x101014));
        line(-12, -6, -8, -3, 1.2, Hex(0xffffff, 0.6));
    }

    // Mouth opening from 0.5 to 1, following |wave|.
    const double open = 0.5 + 0.5 * std::fabs(wave);
    switch (e.mouth) {
    case kSmile: arc(0, 4, 9, 8, kPi * 0.15, kPi * 0.85, 2.4, kInk); break;
    case kGrin:
        // Fills the lower half of an ellipse below the mouth line: half-width 11 units, depth from
        // about 7.4 at open 0.5 to 8 at open 1.
        c.Fill([&](double x, double y) {
            const double u = x / s - cx, v = y / s - cy - 6;
            return v >= 0 && u * u / 121 + v * v / (64 * (0.7 + 0.3 * open)) <= 1;
        }, Hex(0x8a2b17), Hex(0x5a1608), (cy + 6) * s, (cy + 14) * s);
        line(-10.5, 6, 10.5, 6, 1.6, kInk);
        break;
    case kOpen: dot(0, 10, 4.5, 3 + 3 * open, Hex(0x8a2b17), Hex(0x5a1608)); break;
    case kFlat: line(-6, 11, 6, 11, 2.2, kInk); break;
    case kFrown: arc(0, 17, 8, 6, kPi * 1.2, kPi * 1.8, 2.4, kInk); break;
    case kTongue:
        arc(0, 4, 9, 8, kPi * 0.15, kPi * 0.85, 2.4, kInk);
        dot(3, 12.5 + open, 3.5, 4, Hex(0xff7a8a), Hex(0xe0485c));
        break;
    case kWavy:
        for (int k = 0; k < 4; ++k) line(-8 + 4 * k, 11 + (k % 2 ? 1.5 : -1.5), -4 + 4 * k, 11 + (k % 2 ? -1.5 : 1.5), 2, kInk);
        break;
    case kKiss:
        arc(0, 9, 2.5, 2.2, -kPi / 2, kPi / 2, 2, kInk);
        arc(0, 13.2, 2.5, 2.2, -kPi / 2, kPi / 2, 2, kInk);
        break;
    case kSmirk: arc(3, 5, 8, 6, kPi * 0.2, kPi * 0.75, 2.4, kInk); break;
    case kTeeth:
        c.RoundRect(X(-8, 8), Y(-8, 8), X(8, 15), Y(8, 15), 2.5 * s, white, Hex(0xe8e8e8));
        line(-8, 11.5, 8, 11.5, 1.2, kInk);
        for (int k = -1; k <= 1; ++k) line(4.0 * k, 8, 4.0 * k, 15, 1.1, kInk);
        break;
    case kShh:
        dot(0, 11, 3, 2.5, Hex(0x8a2b17), Hex(0x8a2b17));
        c.RoundRect(X(-2, 3), Y(-2, 3), X(2, 20), Y(2, 20), 2 * s, Hex(0xffe3b8), Hex(0xf2c48a));
        break;
    }

    // Falling and rising extras move linearly with t and jump back when the loop restarts; the
    // tear, for one, drops from y 2 to y 14.25 by the last frame.
    const double fall = t;
    switch (e.extra) {
    case kNone: break;
    case kBlush:
        dot(-14, 5, 4.5, 2.6, Hex(0xff7a8a, 0.55), Hex(0xff7a8a, 0.55));
        dot(14, 5, 4.5, 2.6, Hex(0xff7a8a, 0.55), Hex(0xff7a8a, 0.55));
        break;
    case kTear: dot(-9, 2 + 14 * fall, 2, 3, Hex(0x9bd4ff), blue); break;
    case kStreams:
        // Each stream hangs from the eye line and lengthens from 14 to 21 units by the last frame.
        for (int side = -1; side <= 1; side += 2)
            c.RoundRect(X(8.5 * side - 2, 0), Y(0, 0), X(8.5 * side + 2, 0), Y(0, 14 + 8 * fall), 2 * s, Hex(0x9bd4ff, 0.9), Hex(0x4aa3f0, 0.9));
        break;
    case kVein:
        for (int k = 0; k < 4; ++k) {
            // Four spokes at 45, 135, 225 and 315 degrees around (15, -17), their outer ends
            // moving with the mouth opening.
            const double a = kPi / 4 + k * kPi / 2;
            line(15 + 2 * std::cos(a), -17 + 2 * std::sin(a), 15 + (4.5 + open) * std::cos(a), -17 + (4.5 + open) * std::sin(a), 1.8, Hex(0xd62c1a));
        }
        break;
    case kQuestion:
        arc(18, -20, 4, 4, kPi, kPi * 2.4, 2.2, Hex(0x2b6cc4));
        line(19.5, -16.5, 18, -13, 2.2, Hex(0x2b6cc4));
        dot(18, -9.5, 1.4, 1.4, Hex(0x2b6cc4), Hex(0x2b6cc4));
        break;
    case kZzz:
        for (int k = 0; k < 2; ++k) {
            const double z = 3 + 1.5 * k, zx = 14 + 6 * k, zy = -16 - 7 * k - 3 * fall;
            line(zx - z, zy - z, zx + z, zy - z, 1.6, Hex(0x2b6cc4));
            line(zx + z, zy - z, zx - z, zy + z, 1.6, Hex(0x2b6cc4));
            line(zx - z, zy + z, zx + z, zy + z, 1.6, Hex(0x2b6cc4));
        }
        break;
    case kSweat: dot(17, -12 + 6 * fall, 2.4, 3.6, Hex(0xbfe6ff), blue); break;
    case kHeart: heart(17, -17 - 4 * fall, 0.9 + 0.2 * open, Hex(0xff4f7a)); break;
    case kNote:
        dot(17, -10 - 3 * fall, 2.4, 1.9, Hex(0x2b6cc4), Hex(0x2b6cc4));
        line(19, -10 - 3 * fall, 19, -20 - 3 * fall, 1.4, Hex(0x2b6cc4));
        line(19, -20 - 3 * fall, 23, -18 - 3 * fall, 1.4, Hex(0x2b6cc4));
        break;
    case kSpark:
        for (int k = 0; k < 3; ++k) {
            // Three sparks a third of a turn apart, circling once per loop on a flattened ellipse
            // above the head.
            const double a = 2 * kPi * (t + k / 3.0);
            dot(20 * std::cos(a), -20 + 5 * std::sin(a), 1.8, 1.8, Hex(0xffe066), Hex(0xffb000));
        }
        break;
    case kShiver:
        for (int side = -1; side <= 1; side += 2)
            for (int k = 0; k < 2; ++k) line(side * (25 + 3 * k), -4 + 5 * k, side * (27 + 3 * k), -1 + 5 * k, 1.4, Hex(0x2b6cc4, 0.8));
        break;
    case kBang:
        c.RoundRect(X(17, -24), Y(17, -24), X(20.5, -13), Y(20.5, -13), 1.5 * s, Hex(0xe8412f), Hex(0xc22a1a));
        dot(18.75, -9.5, 1.8, 1.8, Hex(0xe8412f), Hex(0xe8412f));
        break;
    }
    return c;
}

// Each frame shows 110 ms, so the eight frames loop every 880 ms.
std::vector<Frame> Animation(const Emotion& e, int size) {
    std::vector<Frame> frames;
    for (int k = 0; k < kFrames; ++k) frames.push_back({Face(e, size, static_cast<double>(k) / kFrames), 110});
    return frames;
}

// ---- the picker -----------------------------------------------------------------

// The picker's geometry: 7 columns of 45 x 42 pixels from (3, 3), 322 x 259.
constexpr int kWidth = 322, kHeight = 259, kColumns = 7, kRows = 6, kPitchX = 45, kPitchY = 42, kOrigin = 3;
// Both the preview box's fill and the colour the emotion GIFs blend soft edges onto, so blended
// edge pixels take the box's own fill colour.
const Rgba kPreviewFill = Hex(0xffffff);

Canvas PickerBackground() {
    Canvas c(kWidth, kHeight);
    c.RoundRect(0, 0, kWidth, kHeight, 0, Hex(0xf7faff), Hex(0xe4ecf7));
    c.Ring(0, 0, kWidth, kHeight, 0, 1, Hex(0x7f9fc8));
    const Rgba grid = Hex(0xcfdcec);
    // Lines run from 3 to 318 across and from 3 to 255 down, leaving a 4-pixel margin right and
    // bottom; <= draws the closing line on each far edge.
    for (int col = 0; col <= kColumns; ++col) {
        const double x = kOrigin + col * kPitchX;
        c.Line(x, kOrigin, x, kOrigin + kRows * kPitchY, 1, grid);
    }
    for (int row = 0; row <= kRows; ++row) {
        const double y = kOrigin + row * kPitchY;
        c.Line(kOrigin, y, kOrigin + kColumns * kPitchX, y, 1, grid);
    }
    // Each 32-pixel face is its t = 0 frame, placed 7 pixels in and 5 down, which leaves 6 and 5
    // pixels spare in a 45 by 42 cell; the bound keeps any extra emotion out of the grid.
    for (int n = 0; n < kEmotionCount && n < kColumns * kRows; ++n) {
        const int col = n % kColumns, row = n / kColumns;
        c.Paste(Face(kEmotions[n], 32, 0), kOrigin + col * kPitchX + 7, kOrigin + row * kPitchY + 5);
    }
    return c;
}

Canvas SelectHighlight() {
    // One pixel larger than the cell pitch, because grid lines sit 45 and 42 pixels apart, so a
    // box from one line reaches the next.
    Canvas c(kPitchX + 1, kPitchY + 1);
    c.RoundRect(0, 0, kPitchX + 1, kPitchY + 1, 4, Hex(0xffd27a, 0.30), Hex(0xffb545, 0.30));
    c.Ring(0, 0, kPitchX + 1, kPitchY + 1, 4, 2, Hex(0xf28c1c));
    return c;
}

Canvas PreviewBox() {
    Canvas c(84, 84);
    // Shadow offset 1 right and 2 down, then the 82 by 82 box and its rim over it.
    c.RoundRect(1, 2, 84, 84, 6, Hex(0x000000, 0.18), Hex(0x000000, 0.18));
    c.RoundRect(0, 0, 82, 82, 6, kPreviewFill, Hex(0xf1f5fb));
    c.Ring(0, 0, 82, 82, 6, 1.5, Hex(0x7f9fc8));
    return c;
}

// ---- settings files ---------------------------------------------------------------

// UTF-8 to a UTF-16LE file with its byte order mark, as the profile readers take it.
bool WriteUtf16(const fs::path& path, const std::string& utf8) {
    // Byte order mark FF FE marks little-endian.
    std::vector<std::uint8_t> bytes = {0xFF, 0xFE};
    for (size_t i = 0; i < utf8.size();) {
        unsigned c = static_cast<std::uint8_t>(utf8[i]);
        // Sequence length comes from the lead byte, its payload bits are kept and each
        // continuation byte adds six more; E2 82 AC gives 0x20AC, written as AC 20.
        int more = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        c &= more == 0 ? 0x7F : more == 1 ? 0x1F : more == 2 ? 0x0F : 0x07;
        // A sequence cut short by the end of the string keeps the bits read so far; i then passes
        // the end and the loop stops.
        for (int k = 1; k <= more && i + k < utf8.size(); ++k) c = c << 6 | (static_cast<std::uint8_t>(utf8[i + k]) & 0x3F);
        i += 1 + more;
        // Code points above 0xFFFF become a surrogate pair: U+1F600 gives 0xF600 after the
        // subtraction, hence D83D then DE00.
        if (c >= 0x10000) {
            c -= 0x10000;
            for (unsigned u : {0xD800 + (c >> 10), 0xDC00 + (c & 0x3FF)}) bytes.insert(bytes.end(), {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8)});
        } else {
            bytes.insert(bytes.end(), {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8)});
        }
    }
    return Write(path, bytes);
}

// Written in this order as msg0, msg1 and on.
const char* const kQuickMessages[] = {
    "大家好，很高兴见到各位！",
    "快点吧，我等得花儿都谢了！",
    "不要走，决战到天亮！",
    "你的牌打得也太好了！",
    "今天手气不错，哈哈！",
    "又断线了，网络怎么这么差啊。",
    "和你合作真是太愉快了！",
    "不好意思，我要离开一会儿。",
    "下次再玩，再见了！",
};

// INI-style section with CRLF line ends and a count line first; name n is entry n of kEmotions.
std::string EmotionFile() {
    std::string s = "[emotion]\r\ncount=" + std::to_string(kEmotionCount) + "\r\n";
    for (int i = 0; i < kEmotionCount; ++i) s += "name" + std::to_string(i) + "=" + kEmotions[i].name + "\r\n";
    return s;
}

// Same layout as EmotionFile; n is 9 here.
std::string QuickMessageFile() {
    const int n = static_cast<int>(sizeof(kQuickMessages) / sizeof(kQuickMessages[0]));
    std::string s = "[quickmsg]\r\ncount=" + std::to_string(n) + "\r\n";
    for (int i = 0; i < n; ++i) s += "msg" + std::to_string(i) + "=" + kQuickMessages[i] + "\r\n";
    return s;
}

// A 4 x 3 GIF of three solid frames: red 40 ms, green 0 ms, blue 70 ms.
std::vector<std::uint8_t> TestGif() {
    std::vector<Frame> frames;
    // With the three colours equally common, the tie on count is broken by key, larger first, so
    // red (31<<10) takes palette index 1, green 2 and blue 3 when each rectangle fills its frame;
    // delays are stored as 4, 0 and 7 hundredths.
    const std::pair<std::uint32_t, int> colourAndDelay[] = {{0xff0000, 40}, {0x00ff00, 0}, {0x0000ff, 70}};
    for (auto [rgb, ms] : colourAndDelay) {
        Canvas c(4, 3);
        c.RoundRect(0, 0, 4, 3, 0, Hex(rgb), Hex(rgb));
        frames.push_back({c, ms});
    }
    return Gif(frames, Hex(0xffffff));
}

}  // namespace

int main(int argc, char** argv) {
    // Test mode writes only the small GIF, returning 1 if that write fails.
    if (argc == 3 && std::string(argv[1]) == "--test-gif") return Write(argv[2], TestGif()) ? 0 : 1;
    if (argc != 2) {
        std::fprintf(stderr, "usage: chat-art RESOURCE_FOLDER | chat-art --test-gif FILE\n");
        return 2;
    }
    const fs::path out = argv[1];
    const fs::path pack = out / "images.velp";
    // && stops at the first failed write, and the emotion GIFs are attempted only when everything
    // before them succeeded.
    bool ok = Write(pack / "chat" / "emotion_wnd_bg.png", Png(PickerBackground(), true)) &&
              Write(pack / "chat" / "emotion_select_bg.png", Png(SelectHighlight(), true)) &&
              Write(pack / "chat" / "emotion_preview_bg.png", Png(PreviewBox(), true)) &&
              WriteUtf16(out / "emotion.cfg", EmotionFile()) && WriteUtf16(out / "quickmsg.cfg", QuickMessageFile());
    // Emotions are animated at 60 pixels, where s is 1 and design units are pixels.
    for (int n = 0; ok && n < kEmotionCount; ++n)
        ok = Write(pack / "emotion" / (std::to_string(n) + ".gif"), Gif(Animation(kEmotions[n], 60), kPreviewFill));
    // Every failure gives the same message, naming the output folder rather than the file.
    if (!ok) {
        std::fprintf(stderr, "chat-art: cannot write under %s\n", out.string().c_str());
        return 1;
    }
    return 0;
}
