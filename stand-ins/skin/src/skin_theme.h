// A loaded skin: fonts, images made of shapes (or picture files), and the
// items that windows are drawn as, each with its settings, draw items and
// row styles. Built from a SkinDocument; every value is checked at load, so
// painting never meets a malformed setting.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "skin_file.h"

namespace skin {

struct Color {
    std::uint32_t rgb = 0;  // 0xRRGGBB
    bool set = false;
};

// A box inside a container of width W and height H: x, y below 0 count from
// the right and bottom edges; w, h of 0 or less reach to that far edge less
// their magnitude.
struct Box {
    int x = 0, y = 0, w = 0, h = 0;
    void Resolve(int width, int height, int& left, int& top, int& right, int& bottom) const;
};

enum StateBit : unsigned {
    kStateNormal = 1, kStateHover = 2, kStatePressed = 4, kStateDisabled = 8,
    kStateChecked = 16, kStateSelected = 32, kStateFocused = 64,
};

enum class ShapeType { Rect, Ellipse, Text, Image, Line };
enum class Align { Near, Center, Far };

struct Shape {
    ShapeType type = ShapeType::Rect;
    Box box;
    Color fill, fill_to;     // fill_to set: a vertical gradient
    Color border;
    int border_width = 1;
    int radius = 0;
    std::wstring font;       // text shapes
    Color color;
    Align align = Align::Near, valign = Align::Center;
    bool wrap = false;
    bool ellipsis = false;
    bool rise = false;       // lines: from the bottom left to the top right
    std::wstring value;      // text, or image name for image shapes
    bool hidden = false;     // draw items: hidden until shown
    unsigned states = 0;     // drawn only in these states (0: always)
    // Draw items only: named or numbered (number >= 0).
    std::wstring name;
    int number = -1;
};

struct ImageDef {
    std::vector<Shape> shapes;
    std::wstring file;       // a picture inside the skin folder, '/' separated
    int slice[4] = {0, 0, 0, 0};  // left, top, right, bottom kept unstretched
};

struct FontDef {
    std::wstring face = L"WenQuanYi Micro Hei";
    int size = 12;           // character height in pixels
    bool bold = false, italic = false, underline = false;
};

struct Paint {             // a background: a colour, an image, or "none"
    Color color;
    std::wstring image;
    bool empty() const { return !color.set && image.empty(); }
};

// Settings of an item or a row style, by key; only the keys below exist.
struct Settings {
    std::map<std::wstring, int> ints;
    std::map<std::wstring, Color> colors;
    std::map<std::wstring, Paint> paints;
    std::map<std::wstring, std::wstring> words;  // fonts, alignments, lists
    std::vector<Shape> layers;                   // decoration under the draw items
    std::vector<Shape> draws;                    // the window's draw items
    std::vector<Shape> cells;                    // draw items of each row / cell

    int Int(const std::wstring& key, int fallback) const;
    Color ColorOf(const std::wstring& key) const;
    const Paint* PaintOf(const std::wstring& key) const;
    std::wstring Word(const std::wstring& key, const std::wstring& fallback = {}) const;
    void Overlay(const Settings& over);
};

struct ItemDef {
    std::wstring name;
    Settings settings;
    std::map<std::wstring, Settings> styles;  // row styles by name
};

class Theme {
public:
    // Reads a parsed skin file; on failure the theme is left empty. Items,
    // images and fonts the file names but lacks are taken from `fallback`
    // (the kit's own look) when given.
    bool Load(const SkinDocument& doc, std::wstring& error, const Theme* fallback = nullptr);
    void Clear();

    const ItemDef* Item(const std::wstring& name) const;
    // An image by name ('#' in front is ignored). A name with '*' in the skin
    // stands for every name it matches; `captured` gets what the '*' took.
    const ImageDef* Image(const std::wstring& name, std::wstring* captured = nullptr) const;
    const FontDef* Font(const std::wstring& name) const;
    const std::map<std::wstring, FontDef>& Fonts() const { return fonts_; }
    const std::map<std::wstring, ImageDef>& Images() const { return images_; }
    std::size_t ItemCount() const { return items_.size(); }

    // Draw item definitions of an item (or one of its row styles).
    // A draw item by name; a name with '*' in the skin matches many.
    static const Shape* FindDraw(const std::vector<Shape>& shapes, const std::wstring& name,
                                 std::wstring* captured = nullptr);
    static const Shape* FindDraw(const std::vector<Shape>& shapes, int number);

private:
    friend class ThemeLoader;
    std::map<std::wstring, FontDef> fonts_;
    std::map<std::wstring, ImageDef> images_;
    std::map<std::wstring, ItemDef> items_;
};

// Matches a name against a pattern with at most one '*'; `captured` gets
// what the '*' stood for.
bool MatchName(const std::wstring& pattern, const std::wstring& name, std::wstring* captured);
// Puts `captured` where a text says "{*}".
std::wstring Substitute(const std::wstring& text, const std::wstring& captured);

// The kit's own look, in the skin file format.
const char* BuiltinSkinText();

// "#RRGGBB"; false for anything else.
bool ParseColor(std::wstring_view text, Color& color);
// A picture path inside the skin folder: relative, no "..", no drive.
bool IsConfinedPath(std::wstring_view path);

}  // namespace skin
