/*
 * Painter turns theme shapes and images into GDI and GDI+ drawing on one device context. Shape
 * resolves a shape's box inside its container and hands it to Box, Line, Image or Text. Image
 * looks a name up in the theme, then in the kit's builtin set, draws its picture nine-sliced and
 * then its own shapes, which may draw further images up to a depth limit. Layers and DrawItems
 * pick shapes by state bits and by the values and visibility the program stored in a DrawLayer.
 * Buffer gives double buffering: its constructor makes a memory DC and bitmap, and its destructor
 * copies them onto the target.
 */
#include "skin_paint.h"

#include <algorithm>
#include <set>
#include <objidl.h>
#include <gdiplus.h>

namespace skin {

namespace {

using namespace Gdiplus;

// Caps images nested through shapes: Image returns without drawing once depth passes 4, so depths
// 0 to 4 draw, and an image that reaches itself through other images stops there.
constexpr int kMaxImageDepth = 4;

// Converts the 0xRRGGBB in c.rgb to a fully opaque GDI+ colour.
Gdiplus::Color Argb(skin::Color c) {
    return Gdiplus::Color(255, (c.rgb >> 16) & 0xFF, (c.rgb >> 8) & 0xFF, c.rgb & 0xFF);
}

// The arc diameter is clamped to the box's width and height so the four corner arcs never cross;
// radius 10 on a 12 by 30 box gives d = 12, and a diameter of 1 or less falls back to a plain
// rectangle.
void RoundPath(GraphicsPath& path, REAL x, REAL y, REAL w, REAL h, REAL radius) {
    REAL d = std::min({radius * 2, w, h});
    if (d <= 1) {
        path.AddRectangle(RectF(x, y, w, h));
        return;
    }
    path.AddArc(x, y, d, d, 180, 90);
    path.AddArc(x + w - d, y, d, d, 270, 90);
    path.AddArc(x + w - d, y + h - d, d, d, 0, 90);
    path.AddArc(x, y + h - d, d, d, 90, 90);
    path.CloseFigure();
}

// Draws a picture over r, keeping the slice margins at their own size.
void DrawSliced(Graphics& g, Bitmap& bmp, const RECT& r, const int slice[4]) {
    int sw = static_cast<int>(bmp.GetWidth()), sh = static_cast<int>(bmp.GetHeight());
    int dw = r.right - r.left, dh = r.bottom - r.top;
    int l = slice[0], t = slice[1], rr = slice[2], b = slice[3];
    ImageAttributes attrs;
    // Flip-tiling makes interpolation at a picture's edges sample its own mirrored pixels rather
    // than transparent ones, so stretched edges don't fade.
    attrs.SetWrapMode(WrapModeTileFlipXY);
    // The whole picture is stretched when there are no slices, when the margins cover the picture,
    // or when the target is smaller than the margins.
    if ((l | t | rr | b) == 0 || l + rr >= sw || t + b >= sh || l + rr > dw || t + b > dh) {
        g.DrawImage(&bmp, Rect(r.left, r.top, dw, dh), 0, 0, sw, sh, UnitPixel, &attrs);
        return;
    }
    // Column and row boundaries in source and target: corners keep their size, edges stretch one
    // way, the centre both ways. A 30x30 picture with all slices 10 drawn 100 wide uses target
    // columns 0-10, 10-90, 90-100 from source columns 0-10, 10-20, 20-30.
    const int sx[4] = {0, l, sw - rr, sw}, sy[4] = {0, t, sh - b, sh};
    const int dx[4] = {r.left, r.left + l, r.right - rr, r.right}, dy[4] = {r.top, r.top + t, r.bottom - b, r.bottom};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // Skips empty cells, e.g. the middle column when the target width equals l + rr.
            if (dx[i + 1] <= dx[i] || dy[j + 1] <= dy[j]) continue;
            g.DrawImage(&bmp, Rect(dx[i], dy[j], dx[i + 1] - dx[i], dy[j + 1] - dy[j]), sx[i], sy[j],
                        sx[i + 1] - sx[i], sy[j + 1] - sy[j], UnitPixel, &attrs);
        }
}

}  // namespace

COLORREF ToColorRef(Color c) { return RGB((c.rgb >> 16) & 0xFF, (c.rgb >> 8) & 0xFF, c.rgb & 0xFF); }

// An image takes precedence over a colour; a paint with neither draws nothing.
void Painter::Fill(const RECT& r, const Paint& paint) {
    if (!paint.image.empty()) {
        Image(r, paint.image);
    } else if (paint.color.set) {
        HBRUSH brush = CreateSolidBrush(ToColorRef(paint.color));
        FillRect(dc_, &r, brush);
        DeleteObject(brush);
    }
}

void Painter::Box(const RECT& r, Color fill, Color fill_to, Color border, int border_width, int radius,
                  bool ellipse) {
    // An empty or inverted rectangle draws nothing and skips starting GDI+.
    if (r.right <= r.left || r.bottom <= r.top) return;
    kit_.StartGdiplus();
    Graphics g(dc_);
    g.SetSmoothingMode(SmoothingModeAntiAlias);
    g.SetPixelOffsetMode(PixelOffsetModeHalf);
    REAL x = static_cast<REAL>(r.left), y = static_cast<REAL>(r.top);
    REAL w = static_cast<REAL>(r.right - r.left), h = static_cast<REAL>(r.bottom - r.top);
    // The border path is inset by half the pen width because a pen strokes centred on its path,
    // which keeps the stroke inside r; the radius shrinks by the same inset so the stroke follows
    // the fill's curve, e.g. width 4 and radius 6 give inset 2 and radius 4.
    auto path_of = [&](GraphicsPath& p, REAL inset) {
        if (ellipse) p.AddEllipse(x + inset, y + inset, w - 2 * inset, h - 2 * inset);
        else RoundPath(p, x + inset, y + inset, w - 2 * inset, h - 2 * inset, std::max<REAL>(0, radius - inset));
    };
    if (fill.set) {
        GraphicsPath p;
        path_of(p, 0);
        if (fill_to.set) {
            // The gradient rectangle reaches half a pixel beyond the top and bottom so the first
            // and last pixel rows get fill and fill_to, not colours from a repeated tile of the
            // gradient.
            LinearGradientBrush brush(RectF(x, y - 0.5f, w, h + 1), Argb(fill), Argb(fill_to),
                                      LinearGradientModeVertical);
            g.FillPath(&brush, &p);
        } else {
            SolidBrush brush(Argb(fill));
            g.FillPath(&brush, &p);
        }
    }
    if (border.set && border_width > 0) {
        REAL half = border_width / 2.0f;
        GraphicsPath p;
        path_of(p, half);
        Pen pen(Argb(border), static_cast<REAL>(border_width));
        g.DrawPath(&pen, &p);
    }
}

void Painter::Line(const RECT& r, Color color, int width, bool rise) {
    if (!color.set) return;
    kit_.StartGdiplus();
    Graphics g(dc_);
    g.SetSmoothingMode(SmoothingModeAntiAlias);
    // The line runs corner to corner of r with a width of at least 1; right and bottom are reduced
    // by one because a RECT excludes them, and rise draws bottom-left to top-right instead of
    // top-left to bottom-right.
    Pen pen(Argb(color), static_cast<REAL>(std::max(1, width)));
    pen.SetStartCap(LineCapRound);
    pen.SetEndCap(LineCapRound);
    REAL x1 = static_cast<REAL>(r.left), x2 = static_cast<REAL>(r.right - 1);
    REAL top = static_cast<REAL>(r.top), bottom = static_cast<REAL>(r.bottom - 1);
    if (r.bottom - r.top <= 1 || r.right - r.left <= 1) {  // straight lines sit on pixel centres
        g.SetSmoothingMode(SmoothingModeNone);
        pen.SetStartCap(LineCapFlat);
        pen.SetEndCap(LineCapFlat);
    }
    g.DrawLine(&pen, x1, rise ? bottom : top, x2, rise ? top : bottom);
}

void Painter::Image(const RECT& r, const std::wstring& name, int depth) {
    if (depth > kMaxImageDepth || r.right <= r.left || r.bottom <= r.top) return;
    std::wstring captured;
    // captured receives the part of name that a pattern's star matched, for example "save" when
    // "icon.*" matches "icon.save".
    const ImageDef* img = kit_.theme.Image(name, &captured);
    if (!img) img = kit_.Builtin().Image(name, &captured);
    if (!img) {
        kit_.ReportMissingImage(name);
        return;
    }
    // An image stays inside its box.
    int saved = SaveDC(dc_);
    // SaveDC and RestoreDC bracket the clip so it does not leak into later drawing on the same DC.
    IntersectClipRect(dc_, r.left, r.top, r.right, r.bottom);
    if (!img->file.empty()) {
        // When the picture cannot be had, the image's shapes are still drawn.
        if (Bitmap* bmp = kit_.Picture(img->file)) {
            Graphics g(dc_);
            g.SetInterpolationMode(InterpolationModeHighQualityBicubic);
            g.SetPixelOffsetMode(PixelOffsetModeHalf);
            DrawSliced(g, *bmp, r, img->slice);
        }
    }
    // Each shape's value gets "{*}" replaced by captured, so one pattern image can draw per-name
    // content.
    for (const skin::Shape& s : img->shapes) Shape(r, s, Substitute(s.value, captured), depth + 1);
    RestoreDC(dc_, saved);
}

void Painter::Text(const RECT& r, const std::wstring& text, HFONT font, COLORREF color, Align h, Align v,
                   bool wrap, bool ellipsis) {
    // Empty text does nothing; otherwise font, background mode and text colour are restored
    // afterwards.
    if (text.empty()) return;
    HGDIOBJ old_font = SelectObject(dc_, font);
    int old_mode = SetBkMode(dc_, TRANSPARENT);
    COLORREF old_color = SetTextColor(dc_, color);
    UINT flags = DT_NOPREFIX | (h == Align::Center ? DT_CENTER : h == Align::Far ? DT_RIGHT : DT_LEFT);
    RECT box = r;
    if (wrap) {
        flags |= DT_WORDBREAK | DT_EDITCONTROL;
        if (v != Align::Near) {  // centre the wrapped block as a whole
            RECT calc = r;
            DrawTextW(dc_, text.c_str(), static_cast<int>(text.size()), &calc, flags | DT_CALCRECT);
            int height = calc.bottom - calc.top, room = r.bottom - r.top;
            // Example: room 100 and height 40 move the top down 30 for Center and 60 for Far; a
            // block taller than the room stays at the top.
            if (height < room) box.top += v == Align::Center ? (room - height) / 2 : room - height;
        }
    } else {
        // Unwrapped text uses DrawText's own vertical flags, which need DT_SINGLELINE; ellipsis
        // applies only here.
        flags |= DT_SINGLELINE | (v == Align::Center ? DT_VCENTER : v == Align::Far ? DT_BOTTOM : DT_TOP);
        if (ellipsis) flags |= DT_END_ELLIPSIS;
    }
    DrawTextW(dc_, text.c_str(), static_cast<int>(text.size()), &box, flags);
    SetTextColor(dc_, old_color);
    SetBkMode(dc_, old_mode);
    SelectObject(dc_, old_font);
}

void Painter::Shape(const RECT& container, const skin::Shape& s, const std::wstring& value, int depth) {
    int w = container.right - container.left, h = container.bottom - container.top;
    int left, top, right, bottom;
    // Box::Resolve works in container-relative numbers, which are then shifted by the container's
    // top left.
    s.box.Resolve(w, h, left, top, right, bottom);
    RECT r{container.left + left, container.top + top, container.left + right, container.top + bottom};
    switch (s.type) {
    case ShapeType::Rect:
    case ShapeType::Ellipse:
        Box(r, s.fill, s.fill_to, s.border, s.border_width, s.radius, s.type == ShapeType::Ellipse);
        break;
    case ShapeType::Line:
        // A line takes the border colour when one is set, else the plain colour.
        Line(r, s.border.set ? s.border : s.color, s.border_width, s.rise);
        break;
    case ShapeType::Image:
        if (!value.empty()) Image(r, value[0] == L'#' ? value.substr(1) : value, depth);
        break;
    case ShapeType::Text:
        // A text value "#name" draws that image instead of text; a lone "#" is printed as text.
        if (value.size() > 1 && value[0] == L'#') {
            Image(r, value.substr(1), depth);
        } else {
            if (s.fill.set || s.border.set) Box(r, s.fill, s.fill_to, s.border, s.border_width, s.radius);
            // Text without a colour falls back to 0x333333.
            Color c = s.color.set ? s.color : Color{0x333333, true};
            Text(r, value, kit_.Font(s.font), ToColorRef(c), s.align, s.valign, s.wrap, s.ellipsis);
        }
        break;
    }
}

// A shape with states 0 shows in every state; otherwise it shows when it shares any bit with
// state, and it draws its own value.
void Painter::Layers(const RECT& container, const std::vector<skin::Shape>& layers, unsigned state) {
    for (const skin::Shape& s : layers)
        if (s.states == 0 || (s.states & state)) Shape(container, s, s.value);
}

// A setting stored in the layer overrides the definition's hidden flag: numbered items look in
// numbered_visible, named ones in named_visible.
bool DrawItemVisible(const skin::Shape& def, const DrawLayer* layer) {
    if (layer) {
        if (def.number >= 0) {
            auto it = layer->numbered_visible.find(def.number);
            if (it != layer->numbered_visible.end()) return it->second;
        } else {
            auto it = layer->named_visible.find(def.name);
            if (it != layer->named_visible.end()) return it->second;
        }
    }
    return !def.hidden;
}

std::wstring DrawItemValue(const skin::Shape& def, const DrawLayer* layer) {
    // Only named items take a value from the layer; numbered items always use the definition's
    // value.
    if (layer && def.number < 0) {
        auto it = layer->values.find(def.name);
        if (it != layer->values.end()) return it->second;
    }
    return def.value;
}

void Painter::DrawItems(const RECT& container, const std::vector<skin::Shape>& defs, const DrawLayer* layer,
                        unsigned state) {
    for (const skin::Shape& def : defs) {
        if (def.states != 0 && !(def.states & state)) continue;
        // A name with '*' expands over every name the layer gave a value or a visibility; the
        // std::set removes duplicates and orders them. Each match is drawn with its stored value,
        // else with the definition's value where "{*}" becomes the matched part; the copy `one`
        // serves only to test visibility under the concrete name.
        if (def.number < 0 && def.name.find(L'*') != std::wstring::npos) {
            // A pattern: one drawing per item of the layer it matches.
            if (!layer) continue;
            std::set<std::wstring> names;
            for (auto& [n, v] : layer->values) names.insert(n);
            for (auto& [n, v] : layer->named_visible) names.insert(n);
            for (const std::wstring& n : names) {
                std::wstring captured;
                if (!MatchName(def.name, n, &captured)) continue;
                skin::Shape one = def;
                one.name = n;
                if (!DrawItemVisible(one, layer)) continue;
                auto value = layer->values.find(n);
                Shape(container, def, value != layer->values.end() ? value->second : Substitute(def.value, captured));
            }
            continue;
        }
        if (!DrawItemVisible(def, layer)) continue;
        Shape(container, def, DrawItemValue(def, layer));
    }
}

// With a zero-sized rectangle or a failed allocation mem_ stays null: dc() then returns the target
// and the destructor copies nothing, so drawing goes straight to the target.
Buffer::Buffer(HDC target, const RECT& r) : target_(target), r_(r) {
    int w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0) return;
    mem_ = CreateCompatibleDC(target);
    bmp_ = CreateCompatibleBitmap(target, w, h);
    if (!mem_ || !bmp_) {
        if (mem_) DeleteDC(mem_);
        if (bmp_) DeleteObject(bmp_);
        mem_ = nullptr;
        bmp_ = nullptr;
        return;
    }
    old_ = static_cast<HBITMAP>(SelectObject(mem_, bmp_));
}

Buffer::~Buffer() {
    if (!mem_) return;
    BitBlt(target_, r_.left, r_.top, r_.right - r_.left, r_.bottom - r_.top, mem_, 0, 0, SRCCOPY);
    // The old bitmap is selected back before bmp_ is deleted, because a bitmap still selected into
    // a DC is not deleted by GDI.
    SelectObject(mem_, old_);
    DeleteObject(bmp_);
    DeleteDC(mem_);
}

}  // namespace skin
