/*
 * Parses a SkinDocument of sections with keyed entries and line numbers into a Theme of fonts,
 * images and items. ThemeLoader reads the palette first, then fonts and images directly, while
 * item and style sections are only collected; items are then resolved over their bases, styles
 * attached to resolved items, and every font and image reference checked against this theme or the
 * fallback. Reader holds the palette and the error text: each failure writes "line N: reason" and
 * returns false up the chain. Theme::Load clears the theme on failure so no partial load is kept.
 */
#include "skin_theme.h"

#include <set>

namespace skin {

namespace {

// The kind of value a setting carries; Setting picks its parsing and storage by this.
enum class KeyType { Int, Color, Paint, Font, Align, VAlign, Words, Name };

struct KeyRule {
    const wchar_t* key;
    KeyType type;
};

// Every setting an item or a row style may carry.
constexpr KeyRule kItemKeys[] = {
    {L"base", KeyType::Name},
    {L"background", KeyType::Paint},
    {L"caption", KeyType::Int},        // height of the drawn title bar (flag 1)
    {L"border", KeyType::Int},         // width of the drawn frame (flag 1)
    {L"border.color", KeyType::Color},
    {L"corner", KeyType::Int},         // radius of the window's rounded corners
    {L"title.font", KeyType::Font},
    {L"title.color", KeyType::Color},
    {L"title.align", KeyType::Align},
    {L"title.x", KeyType::Int},
    {L"title.show", KeyType::Int},     // 0: no title text in the caption
    {L"sysbuttons", KeyType::Words},   // "min", "close"
    {L"sysbutton.hover", KeyType::Paint},
    {L"sysbutton.pressed", KeyType::Paint},
    {L"sysbutton.color", KeyType::Color},
    {L"font", KeyType::Font},
    {L"color", KeyType::Color},
    {L"color.hover", KeyType::Color},
    {L"color.pressed", KeyType::Color},
    {L"color.disabled", KeyType::Color},
    {L"color.checked", KeyType::Color},
    {L"align", KeyType::Align},
    {L"valign", KeyType::VAlign},
    {L"wrap", KeyType::Int},
    {L"padding", KeyType::Int},
    {L"text.top", KeyType::Int},        // the text's band inside a button or static
    {L"text.bottom", KeyType::Int},
    {L"image.normal", KeyType::Paint},
    {L"image.hover", KeyType::Paint},
    {L"image.pressed", KeyType::Paint},
    {L"image.disabled", KeyType::Paint},
    {L"image.checked", KeyType::Paint},
    {L"mark.normal", KeyType::Paint},   // the box of a check box or radio button
    {L"mark.hover", KeyType::Paint},
    {L"mark.checked", KeyType::Paint},
    {L"mark.disabled", KeyType::Paint},
    {L"mark.size", KeyType::Int},
    {L"track", KeyType::Paint},         // progress and scroll bars
    {L"bar", KeyType::Paint},
    {L"thumb", KeyType::Paint},
    {L"thumb.hover", KeyType::Paint},
    {L"arrow", KeyType::Paint},         // the button of a combo box
    {L"frame", KeyType::Color},         // edit boxes
    {L"frame.focus", KeyType::Color},
    {L"back", KeyType::Color},
    {L"row.normal", KeyType::Paint},
    {L"row.alt", KeyType::Paint},
    {L"row.hover", KeyType::Paint},
    {L"row.selected", KeyType::Paint},
    {L"row.font", KeyType::Font},
    {L"row.color", KeyType::Color},
    {L"row.color.selected", KeyType::Color},
    {L"row.indent", KeyType::Int},
};

// Linear search of kItemKeys; a key not in the table is refused by Setting.
const KeyRule* FindKey(const std::wstring& key) {
    for (const KeyRule& rule : kItemKeys)
        if (key == rule.key) return &rule;
    return nullptr;
}

struct Reader {
    std::map<std::wstring, Color> palette;
    std::wstring error;

    // Returns false so callers can write "return Fail(...)"; each call overwrites error, which
    // lets later code prefix it.
    bool Fail(int line, const std::wstring& reason) {
        error = L"line " + std::to_wstring(line) + L": " + reason;
        return false;
    }

    // "$name" looks the colour up in the palette, which is loaded before any other section;
    // anything else must be a literal #RRGGBB.
    bool ColorValue(const std::wstring& text, int line, Color& color) {
        if (!text.empty() && text[0] == L'$') {
            auto it = palette.find(text.substr(1));
            if (it == palette.end()) return Fail(line, L"unknown palette colour '" + text + L"'");
            color = it->second;
            return true;
        }
        if (!ParseColor(text, color)) return Fail(line, L"bad colour '" + text + L"' (want #RRGGBB)");
        return true;
    }

    // "none" leaves the paint empty; "$name" or a valid seven-character "#RRGGBB" gives a colour;
    // anything else is an image name, without a leading '#'. Example: "#ff0000" is a colour,
    // "#button.face" the image "button.face", and "#12345g" the image "12345g".
    bool PaintValue(const std::wstring& text, int line, Paint& paint) {
        paint = Paint();
        if (text.empty()) return Fail(line, L"empty picture or colour");
        if (text == L"none") return true;  // explicitly nothing
        if (text[0] == L'$' || (text.size() == 7 && ParseColor(text, paint.color)))
            return ColorValue(text, line, paint.color);
        paint.image = text[0] == L'#' ? text.substr(1) : text;
        if (paint.image.empty()) return Fail(line, L"empty image name");
        return true;
    }

    // Vertical words are top/middle/bottom, horizontal ones left/center/right.
    bool AlignValue(const std::wstring& text, bool vertical, int line, Align& align) {
        if (text == (vertical ? L"top" : L"left")) align = Align::Near;
        else if (text == (vertical ? L"middle" : L"center")) align = Align::Center;
        else if (text == (vertical ? L"bottom" : L"right")) align = Align::Far;
        else return Fail(line, L"bad alignment '" + text + L"'");
        return true;
    }

    // Comma-separated state names are ORed together, e.g. "hover,pressed" gives kStateHover |
    // kStatePressed; an empty part, as from a trailing comma or empty text, fails as an unknown
    // state.
    bool StatesValue(const std::wstring& text, int line, unsigned& states) {
        static const std::pair<const wchar_t*, unsigned> names[] = {
            {L"normal", kStateNormal}, {L"hover", kStateHover}, {L"pressed", kStatePressed},
            {L"disabled", kStateDisabled}, {L"checked", kStateChecked}, {L"selected", kStateSelected},
            {L"focused", kStateFocused}};
        states = 0;
        std::size_t start = 0;
        while (start <= text.size()) {
            std::size_t comma = text.find(L',', start);
            std::wstring part = text.substr(start, comma == std::wstring::npos ? std::wstring::npos : comma - start);
            bool found = false;
            for (auto& n : names)
                if (part == n.first) { states |= n.second; found = true; }
            if (!found) return Fail(line, L"unknown state '" + part + L"'");
            if (comma == std::wstring::npos) break;
            start = comma + 1;
        }
        return true;
    }

    // "type x y w h option..." e.g. "rect 0 0 0 0 fill=#ffffff:#e0e0e0 radius=4".
    bool ShapeValue(const std::wstring& text, int line, Shape& shape) {
        std::vector<std::wstring> t;
        if (!SplitTokens(text, t)) return Fail(line, L"unclosed quote");
        if (t.size() < 5) return Fail(line, L"a shape needs a type and x y w h");
        static const std::pair<const wchar_t*, ShapeType> types[] = {
            {L"rect", ShapeType::Rect}, {L"ellipse", ShapeType::Ellipse}, {L"text", ShapeType::Text},
            {L"image", ShapeType::Image}, {L"line", ShapeType::Line}};
        bool known = false;
        for (auto& ty : types)
            if (t[0] == ty.first) { shape.type = ty.second; known = true; }
        if (!known) return Fail(line, L"unknown shape '" + t[0] + L"'");
        // Each box number must lie within -20000..20000.
        int* box[] = {&shape.box.x, &shape.box.y, &shape.box.w, &shape.box.h};
        for (int i = 0; i < 4; ++i)
            if (!ParseInt(t[i + 1], *box[i]) || *box[i] < -20000 || *box[i] > 20000)
                return Fail(line, L"bad number '" + t[i + 1] + L"'");
        // Options without '=' are the flags hidden, wrap, ellipsis and rise; every other option is
        // key=value, and "fill=a:b" sets both ends of a gradient.
        for (std::size_t i = 5; i < t.size(); ++i) {
            const std::wstring& opt = t[i];
            std::size_t eq = opt.find(L'=');
            std::wstring k = opt.substr(0, eq), v = eq == std::wstring::npos ? L"" : opt.substr(eq + 1);
            bool ok = true;
            if (k == L"hidden" && eq == std::wstring::npos) shape.hidden = true;
            else if (k == L"wrap" && eq == std::wstring::npos) shape.wrap = true;
            else if (k == L"ellipsis" && eq == std::wstring::npos) shape.ellipsis = true;
            else if (k == L"rise" && eq == std::wstring::npos) shape.rise = true;
            else if (eq == std::wstring::npos) return Fail(line, L"unknown shape option '" + opt + L"'");
            else if (k == L"fill") {
                std::size_t colon = v.find(L':');
                ok = ColorValue(v.substr(0, colon), line, shape.fill) &&
                     (colon == std::wstring::npos || ColorValue(v.substr(colon + 1), line, shape.fill_to));
            } else if (k == L"border") ok = ColorValue(v, line, shape.border);
            else if (k == L"color") ok = ColorValue(v, line, shape.color);
            else if (k == L"width") ok = ParseInt(v, shape.border_width) && shape.border_width >= 0 && shape.border_width <= 64;
            else if (k == L"radius") ok = ParseInt(v, shape.radius) && shape.radius >= 0 && shape.radius <= 1000;
            else if (k == L"font") shape.font = v;
            else if (k == L"align") { if (!AlignValue(v, false, line, shape.align)) return false; }
            else if (k == L"valign") { if (!AlignValue(v, true, line, shape.valign)) return false; }
            else if (k == L"value") shape.value = v;
            else if (k == L"state") { if (!StatesValue(v, line, shape.states)) return false; }
            else return Fail(line, L"unknown shape option '" + k + L"'");
            // ColorValue has already written its own error; ParseInt and the range checks have
            // not, so a generic message is used for them.
            if (!ok) return error.empty() ? Fail(line, L"bad value in '" + opt + L"'") : false;
        }
        // An image shape stores its name without the leading '#'.
        if (shape.type == ShapeType::Image && !shape.value.empty() && shape.value[0] == L'#')
            shape.value.erase(0, 1);
        return true;
    }

    // One "key = value" of an item or row style.
    bool Setting(const SkinEntry& e, Settings& s) {
        // Returns 0 when the key lacks the prefix, 1 on success, -1 on failure. A suffix that
        // parses as a non-negative integer makes a numbered item, anything else a named one
        // ("draw.3" is number 3, "draw.-1" the name "-1"), and a repeated number or name replaces
        // the earlier shape.
        auto shape_key = [&](const wchar_t* prefix, std::vector<Shape>& list) -> int {
            std::size_t n = std::char_traits<wchar_t>::length(prefix);
            if (e.key.compare(0, n, prefix) != 0) return 0;
            Shape shape;
            if (!ShapeValue(e.value, e.line, shape)) return -1;
            std::wstring id = e.key.substr(n);
            // Fail returns false, so this yields -1.
            if (id.empty()) return Fail(e.line, L"draw item without a name") ? 1 : -1;
            int number;
            if (ParseInt(id, number) && number >= 0) shape.number = number;
            else shape.name = id;
            for (Shape& old : list)
                if (old.number == shape.number && old.name == shape.name) { old = shape; return 1; }
            list.push_back(shape);
            return 1;
        };
        // Every "layer" entry is appended in order, so repeats stack rather than replace.
        if (e.key == L"layer") {
            Shape shape;
            if (!ShapeValue(e.value, e.line, shape)) return false;
            s.layers.push_back(shape);
            return true;
        }
        for (auto [prefix, list] : {std::pair{L"draw.", &s.draws}, std::pair{L"cell.", &s.cells}}) {
            int r = shape_key(prefix, *list);
            if (r != 0) return r > 0;
        }
        const KeyRule* rule = FindKey(e.key);
        if (!rule) return Fail(e.line, L"unknown setting '" + e.key + L"'");
        switch (rule->type) {
        case KeyType::Int: {
            int v;
            // Integer settings must lie within -10000..10000.
            if (!ParseInt(e.value, v) || v < -10000 || v > 10000) return Fail(e.line, L"bad number '" + e.value + L"'");
            s.ints[e.key] = v;
            return true;
        }
        case KeyType::Color: return ColorValue(e.value, e.line, s.colors[e.key]);
        case KeyType::Paint: return PaintValue(e.value, e.line, s.paints[e.key]);
        case KeyType::Align:
        case KeyType::VAlign: {
            Align a;
            // The alignment is only validated here; it is stored as its word.
            if (!AlignValue(e.value, rule->type == KeyType::VAlign, e.line, a)) return false;
            s.words[e.key] = e.value;
            return true;
        }
        case KeyType::Font:
        case KeyType::Words:
        case KeyType::Name:
            // Only emptiness is checked here; fonts named this way are checked against the theme
            // in CheckSettings.
            if (e.value.empty()) return Fail(e.line, L"empty value of '" + e.key + L"'");
            s.words[e.key] = e.value;
            return true;
        }
        return false;
    }
};

// A shape with the same number and name replaces every matching one in base; a shape with no match
// is appended.
void OverlayShapes(std::vector<Shape>& base, const std::vector<Shape>& over) {
    for (const Shape& shape : over) {
        bool replaced = false;
        for (Shape& old : base)
            if (old.number == shape.number && old.name == shape.name) { old = shape; replaced = true; }
        if (!replaced) base.push_back(shape);
    }
}

}  // namespace

// Negative x or y count back from the right or bottom edge; a positive w or h is a size, zero or
// negative an offset from the far edge. Example: container 100x40 with box (-30, 4, 0, -4) gives
// left 70, top 4, right 100, bottom 36.
void Box::Resolve(int width, int height, int& left, int& top, int& right, int& bottom) const {
    left = x >= 0 ? x : width + x;
    top = y >= 0 ? y : height + y;
    right = w > 0 ? left + w : width + w;
    bottom = h > 0 ? top + h : height + h;
}

// Exactly '#' and six hex digits in either case, e.g. "#1A2b3C" gives 0x1A2B3C; on failure color
// is left untouched.
bool ParseColor(std::wstring_view text, Color& color) {
    if (text.size() != 7 || text[0] != L'#') return false;
    std::uint32_t v = 0;
    for (std::size_t i = 1; i < 7; ++i) {
        wchar_t c = text[i];
        int d = c >= L'0' && c <= L'9' ? c - L'0'
              : c >= L'a' && c <= L'f' ? c - L'a' + 10
              : c >= L'A' && c <= L'F' ? c - L'A' + 10 : -1;
        if (d < 0) return false;
        v = v << 4 | static_cast<std::uint32_t>(d);
    }
    color.rgb = v;
    color.set = true;
    return true;
}

// Accepts only relative paths of 1 to 200 characters with no leading separator and no colon (no
// drive or stream). Components must not be empty, "." or "..", which also refuses doubled or
// trailing separators, and control characters and * ? " < > | are refused.
bool IsConfinedPath(std::wstring_view path) {
    if (path.empty() || path.size() > 200) return false;
    if (path[0] == L'/' || path[0] == L'\\' || path.find(L':') != std::wstring_view::npos) return false;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t sep = path.find_first_of(L"/\\", start);
        std::wstring_view part = path.substr(start, sep == std::wstring_view::npos ? std::wstring_view::npos : sep - start);
        if (part.empty() || part == L"." || part == L"..") return false;
        if (sep == std::wstring_view::npos) break;
        start = sep + 1;
    }
    for (wchar_t c : path)
        if (c < 32 || c == L'*' || c == L'?' || c == L'"' || c == L'<' || c == L'>' || c == L'|') return false;
    return true;
}

int Settings::Int(const std::wstring& key, int fallback) const {
    auto it = ints.find(key);
    return it == ints.end() ? fallback : it->second;
}

Color Settings::ColorOf(const std::wstring& key) const {
    auto it = colors.find(key);
    return it == colors.end() ? Color() : it->second;
}

const Paint* Settings::PaintOf(const std::wstring& key) const {
    auto it = paints.find(key);
    return it == paints.end() ? nullptr : &it->second;
}

std::wstring Settings::Word(const std::wstring& key, const std::wstring& fallback) const {
    auto it = words.find(key);
    return it == words.end() ? fallback : it->second;
}

// Keys of the overlay win one by one; layers are replaced as a whole and only when the overlay has
// any; draws and cells merge by number and name.
void Settings::Overlay(const Settings& over) {
    for (auto& [k, v] : over.ints) ints[k] = v;
    for (auto& [k, v] : over.colors) colors[k] = v;
    for (auto& [k, v] : over.paints) paints[k] = v;
    for (auto& [k, v] : over.words) words[k] = v;
    if (!over.layers.empty()) layers = over.layers;
    OverlayShapes(draws, over.draws);
    OverlayShapes(cells, over.cells);
}

void Theme::Clear() {
    fonts_.clear();
    images_.clear();
    items_.clear();
}

const ItemDef* Theme::Item(const std::wstring& name) const {
    auto it = items_.find(name);
    return it == items_.end() ? nullptr : &it->second;
}

// An exact name (leading '#' stripped) wins; otherwise the longest matching pattern, with ties
// going to the first in map order, and captured is written only for a pattern match. Example: with
// "icon.*" and "icon.big.*", "icon.big.save" picks the second and captures "save".
const ImageDef* Theme::Image(const std::wstring& name, std::wstring* captured) const {
    std::wstring key = !name.empty() && name[0] == L'#' ? name.substr(1) : name;
    auto it = images_.find(key);
    if (it != images_.end()) return &it->second;
    const ImageDef* best = nullptr;
    std::size_t best_len = 0;
    for (const auto& [pattern, img] : images_) {  // the most specific pattern wins
        std::wstring cap;
        if (pattern.size() > best_len && MatchName(pattern, key, &cap)) {
            best = &img;
            best_len = pattern.size();
            if (captured) *captured = cap;
        }
    }
    return best;
}

// Only the first '*' is a wildcard; the name needs the pattern's prefix and suffix around it and
// may capture an empty string. Example: "row.*.bg" against "row.3.bg" captures "3". A pattern
// without '*' never matches, so exact names are for the callers.
bool MatchName(const std::wstring& pattern, const std::wstring& name, std::wstring* captured) {
    std::size_t star = pattern.find(L'*');
    if (star == std::wstring::npos) return false;
    std::size_t tail = pattern.size() - star - 1;
    if (name.size() < pattern.size() - 1) return false;
    if (name.compare(0, star, pattern, 0, star) != 0) return false;
    if (name.compare(name.size() - tail, tail, pattern, star + 1, tail) != 0) return false;
    if (captured) *captured = name.substr(star, name.size() - star - tail);
    return true;
}

std::wstring Substitute(const std::wstring& text, const std::wstring& captured) {
    std::wstring out = text;
    // The search resumes after the inserted text, so a captured string that itself contains "{*}"
    // is not expanded again.
    for (std::size_t at = out.find(L"{*}"); at != std::wstring::npos; at = out.find(L"{*}", at + captured.size()))
        out.replace(at, 3, captured);
    return out;
}

const FontDef* Theme::Font(const std::wstring& name) const {
    // A leading '#' on a font name is ignored.
    auto it = fonts_.find(!name.empty() && name[0] == L'#' ? name.substr(1) : name);
    return it == fonts_.end() ? nullptr : &it->second;
}

// Exact names are tried before patterns, and numbered shapes never match a name; captured is
// written only when a pattern matches.
const Shape* Theme::FindDraw(const std::vector<Shape>& shapes, const std::wstring& name, std::wstring* captured) {
    for (const Shape& s : shapes)
        if (s.number < 0 && s.name == name) return &s;
    for (const Shape& s : shapes)
        if (s.number < 0 && MatchName(s.name, name, captured)) return &s;
    return nullptr;
}

const Shape* Theme::FindDraw(const std::vector<Shape>& shapes, int number) {
    for (const Shape& s : shapes)
        if (s.number == number) return &s;
    return nullptr;
}

// Reads a skin document into a theme, one kind of section at a time: the
// palette first (colours anywhere may name it), then fonts, images, items
// (each after its base) and row styles, and last the check that every font
// and image the skin names exists.
class ThemeLoader {
public:
    ThemeLoader(Theme& theme, const Theme* fallback) : theme_(theme), fallback_(fallback) {}

    // The order matters: the palette must exist before any colour is read, items must be resolved
    // before styles attach to them, and references are checked only once everything is loaded.
    bool Load(const SkinDocument& doc) {
        if (!LoadPalette(doc)) return false;
        for (const SkinSection& sec : doc.sections)
            if (!LoadSection(sec)) return false;
        for (auto& [name, sec] : raw_items_)
            if (!ResolveItem(name, sec->line)) return false;
        // Styles attach only to the item they name; items that derive from it already copied their
        // base's styles during resolving, before any style section ran.
        for (auto& [full, sec] : raw_styles_)
            if (!LoadStyle(full, *sec)) return false;
        return CheckImages() && CheckItems();
    }

    const std::wstring& Error() const { return r_.error; }

private:
    // Palette values must be literal colours, not "$" references; a repeated name takes the last
    // value.
    bool LoadPalette(const SkinDocument& doc) {
        for (const SkinSection& sec : doc.sections) {
            if (sec.kind != L"palette") continue;
            for (const SkinEntry& e : sec.entries) {
                Color c;
                if (!ParseColor(e.value, c)) return r_.Fail(e.line, L"bad colour '" + e.value + L"' (want #RRGGBB)");
                r_.palette[e.key] = c;
            }
        }
        return true;
    }

    bool LoadSection(const SkinSection& sec) {
        // Palette sections were read already, and "skin" sections are skipped here.
        if (sec.kind == L"palette" || sec.kind == L"skin") return true;
        if (sec.name.empty()) return r_.Fail(sec.line, L"section '" + sec.kind + L"' needs a name");
        if (sec.kind == L"font") return LoadFont(sec);
        if (sec.kind == L"image") return LoadImage(sec);
        if (sec.kind == L"item") {
            // Item sections are kept as pointers into doc, which stays alive for the whole Load
            // call.
            if (!raw_items_.emplace(sec.name, &sec).second)
                return r_.Fail(sec.line, L"item '" + sec.name + L"' defined twice");
            return true;
        }
        if (sec.kind == L"style") {
            // Styles are kept in document order; a later section for the same item and name
            // replaces the earlier one.
            raw_styles_.emplace_back(sec.name, &sec);
            return true;
        }
        return r_.Fail(sec.line, L"unknown section '" + sec.kind + L"'");
    }

    bool LoadFont(const SkinSection& sec) {
        // Unset font fields keep FontDef's defaults; a face is 1 to 31 characters.
        if (theme_.fonts_.count(sec.name)) return r_.Fail(sec.line, L"font '" + sec.name + L"' defined twice");
        FontDef f;
        for (const SkinEntry& e : sec.entries) {
            int v = 0;
            if (e.key == L"face") {
                if (e.value.empty() || e.value.size() > 31) return r_.Fail(e.line, L"bad font face");
                f.face = e.value;
            } else if (e.key == L"size") {
                if (!ParseInt(e.value, v) || v < 6 || v > 96) return r_.Fail(e.line, L"font size must be 6 to 96");
                f.size = v;
            } else if (e.key == L"bold" || e.key == L"italic" || e.key == L"underline") {
                // The ternary picks which flag receives the 0 or 1.
                if (!ParseInt(e.value, v) || (v != 0 && v != 1)) return r_.Fail(e.line, L"want 0 or 1");
                (e.key == L"bold" ? f.bold : e.key == L"italic" ? f.italic : f.underline) = v == 1;
            } else {
                return r_.Fail(e.line, L"unknown font setting '" + e.key + L"'");
            }
        }
        theme_.fonts_[sec.name] = f;
        return true;
    }

    bool LoadImage(const SkinSection& sec) {
        if (theme_.images_.count(sec.name)) return r_.Fail(sec.line, L"image '" + sec.name + L"' defined twice");
        ImageDef img;
        for (const SkinEntry& e : sec.entries) {
            if (e.key == L"shape") {
                Shape s;
                if (!r_.ShapeValue(e.value, e.line, s)) return false;
                img.shapes.push_back(s);
            } else if (e.key == L"file") {
                if (!IsConfinedPath(e.value)) return r_.Fail(e.line, L"picture path must stay inside the skin folder");
                img.file = e.value;
            } else if (e.key == L"slice") {
                std::vector<std::wstring> t;
                SplitTokens(e.value, t);
                // A slice needs exactly four numbers, each within 0..1000.
                bool ok = t.size() == 4;
                for (int i = 0; ok && i < 4; ++i)
                    ok = ParseInt(t[i], img.slice[i]) && img.slice[i] >= 0 && img.slice[i] <= 1000;
                if (!ok) return r_.Fail(e.line, L"slice wants four numbers");
            } else {
                return r_.Fail(e.line, L"unknown image setting '" + e.key + L"'");
            }
        }
        // An image needs at least one shape or a file.
        if (img.shapes.empty() && img.file.empty())
            return r_.Fail(sec.line, L"image '" + sec.name + L"' has neither shapes nor file");
        theme_.images_[sec.name] = std::move(img);
        return true;
    }

    // An item starts from its base's settings and styles; a base the skin
    // lacks comes from the fallback as it is.
    bool ResolveItem(const std::wstring& name, int line) {
        // An item already resolved, as an earlier item's base or from the fallback, is done. A
        // name missing from the skin is copied whole from the fallback, styles included.
        if (theme_.items_.count(name)) return true;
        auto raw = raw_items_.find(name);
        if (raw == raw_items_.end()) {
            const ItemDef* builtin = fallback_ ? fallback_->Item(name) : nullptr;
            if (!builtin) return r_.Fail(line, L"unknown base item '" + name + L"'");
            theme_.items_[name] = *builtin;
            return true;
        }
        // resolving_ holds the chain being resolved, so A based on B based on A fails on the
        // second A.
        if (!resolving_.insert(name).second) return r_.Fail(line, L"item '" + name + L"' is its own base");
        ItemDef item;
        item.name = name;
        Settings own;
        for (const SkinEntry& e : raw->second->entries)
            if (!r_.Setting(e, own)) return false;
        std::wstring base = own.Word(L"base");
        if (!base.empty()) {
            if (!ResolveItem(base, raw->second->line)) return false;
            const ItemDef& b = theme_.items_[base];
            item.settings = b.settings;
            item.styles = b.styles;
        }
        // The base key is dropped so it is not inherited, then the item's own settings overlay the
        // copy of its base.
        own.words.erase(L"base");
        item.settings.Overlay(own);
        theme_.items_[name] = std::move(item);
        resolving_.erase(name);
        return true;
    }

    // "[style ITEM NAME]": a row style of an item.
    bool LoadStyle(const std::wstring& full, const SkinSection& sec) {
        // The section name "ITEM NAME" splits at the first blank and NAME is trimmed, e.g. "list
        // warn" gives item "list" and style "warn".
        std::size_t blank = full.find_first_of(L" \t");
        if (blank == std::wstring::npos) return r_.Fail(sec.line, L"style wants '[style ITEM NAME]'");
        std::wstring item = full.substr(0, blank), style = Trim(std::wstring_view(full).substr(blank));
        auto it = theme_.items_.find(item);
        if (it == theme_.items_.end()) return r_.Fail(sec.line, L"style of unknown item '" + item + L"'");
        Settings s;
        for (const SkinEntry& e : sec.entries) {
            if (e.key == L"base") return r_.Fail(e.line, L"a style has no base");
            if (!r_.Setting(e, s)) return false;
        }
        it->second.styles[style] = std::move(s);
        return true;
    }

    // References count as found when either this theme or the fallback has them.
    bool HasFont(const std::wstring& f) const { return theme_.Font(f) || (fallback_ && fallback_->Font(f)); }
    bool HasImage(const std::wstring& i) const { return theme_.Image(i) || (fallback_ && fallback_->Image(i)); }

    bool CheckShape(const Shape& s, int line) {
        if (!s.font.empty() && !HasFont(s.font)) return r_.Fail(line, L"unknown font '" + s.font + L"'");
        // Values containing "{*}" are filled in at draw time, so they are not checked here.
        if (s.value.find(L"{*}") != std::wstring::npos) return true;
        if (s.type == ShapeType::Image && !s.value.empty() && !HasImage(s.value))
            return r_.Fail(line, L"unknown image '" + s.value + L"'");
        // Text values are "#name"; the lookup strips the '#'.
        if (s.type == ShapeType::Text && s.value.size() > 1 && s.value[0] == L'#' && !HasImage(s.value))
            return r_.Fail(line, L"unknown image '" + s.value + L"'");
        return true;
    }

    bool CheckSettings(const Settings& s, int line) {
        for (auto& [k, p] : s.paints)
            if (!p.image.empty() && !HasImage(p.image))
                return r_.Fail(line, L"unknown image '" + p.image + L"' in '" + k + L"'");
        for (const wchar_t* k : {L"font", L"title.font", L"row.font"}) {
            std::wstring f = s.Word(k);
            if (!f.empty() && !HasFont(f)) return r_.Fail(line, L"unknown font '" + f + L"'");
        }
        for (auto* list : {&s.layers, &s.draws, &s.cells})
            for (const Shape& shape : *list)
                if (!CheckShape(shape, line)) return false;
        return true;
    }

    bool CheckImages() {
        for (auto& [name, img] : theme_.images_)
            for (const Shape& s : img.shapes) {
                // Only an image that names itself directly is refused here; longer chains are
                // stopped by the painter's depth limit.
                if (s.type == ShapeType::Image && s.value == name) return r_.Fail(0, L"image '" + name + L"' draws itself");
                if (!CheckShape(s, 0)) {
                    r_.error = L"image '" + name + L"': " + r_.error;
                    return false;
                }
            }
        return true;
    }

    // Items taken from the fallback as they are were checked there.
    bool CheckItems() {
        for (auto& [name, item] : theme_.items_) {
            auto raw = raw_items_.find(name);
            // Items copied from the fallback are skipped; items that exist only in the skin are
            // checked with their style sets as well.
            if (raw == raw_items_.end()) continue;
            int line = raw->second->line;
            bool ok = CheckSettings(item.settings, line);
            for (auto it = item.styles.begin(); ok && it != item.styles.end(); ++it) ok = CheckSettings(it->second, line);
            if (!ok) {
                r_.error = L"item '" + name + L"', " + r_.error;
                return false;
            }
        }
        return true;
    }

    Theme& theme_;
    const Theme* fallback_;
    Reader r_;
    std::map<std::wstring, const SkinSection*> raw_items_;
    std::vector<std::pair<std::wstring, const SkinSection*>> raw_styles_;
    std::set<std::wstring> resolving_;
};

bool Theme::Load(const SkinDocument& doc, std::wstring& error, const Theme* fallback) {
    // Clearing first keeps entries of an earlier load out; clearing again on failure leaves an
    // empty theme instead of a partial one.
    Clear();
    ThemeLoader loader(*this, fallback);
    if (!loader.Load(doc)) {
        error = loader.Error();
        Clear();
        return false;
    }
    error.clear();
    return true;
}

}  // namespace skin
