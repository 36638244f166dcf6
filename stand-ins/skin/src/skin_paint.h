// Draws the theme's shapes, images and texts into a device context.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "skin_kit.h"

namespace skin {

COLORREF ToColorRef(Color c);

class Painter {
public:
    Painter(Kit& kit, HDC dc) : kit_(kit), dc_(dc) {}

    void Fill(const RECT& r, const Paint& paint);
    // Draws a named image of the skin stretched over r (nothing when unknown).
    void Image(const RECT& r, const std::wstring& name, int depth = 0);
    void Shape(const RECT& container, const skin::Shape& shape, const std::wstring& value, int depth = 0);
    void Text(const RECT& r, const std::wstring& text, HFONT font, COLORREF color, Align h, Align v,
              bool wrap, bool ellipsis);
    void Box(const RECT& r, Color fill, Color fill_to, Color border, int border_width, int radius,
             bool ellipse = false);
    void Line(const RECT& r, Color color, int width, bool rise = false);
    // Decoration layers, then the draw items (as `layer` sets them) that are
    // visible in `state`.
    void Layers(const RECT& container, const std::vector<skin::Shape>& layers, unsigned state);
    void DrawItems(const RECT& container, const std::vector<skin::Shape>& defs, const DrawLayer* layer,
                   unsigned state);

private:
    Kit& kit_;
    HDC dc_;
};

// Whether a draw item shows, and with which value, given what was set.
bool DrawItemVisible(const skin::Shape& def, const DrawLayer* layer);
std::wstring DrawItemValue(const skin::Shape& def, const DrawLayer* layer);

// An off-screen bitmap for the rectangle r of the target, copied there at the
// end; drawing into it uses coordinates relative to r's top left corner.
class Buffer {
public:
    Buffer(HDC target, const RECT& r);
    ~Buffer();
    HDC dc() const { return mem_ ? mem_ : target_; }
private:
    HDC target_, mem_ = nullptr;
    HBITMAP bmp_ = nullptr, old_ = nullptr;
    RECT r_;
};

}  // namespace skin
