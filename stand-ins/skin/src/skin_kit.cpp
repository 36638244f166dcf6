/*
 * Holds the kit's single instance and what it builds from the themes: the default item for each
 * kind, layered item settings, and fonts and pictures cached by name. Lookups combine the loaded
 * skin with the built-in theme, which is parsed on first use. Fonts and pictures are made when
 * first asked for and cached until Reset. Reset moves fonts to a retired list that only FreeFonts
 * deletes, and StopGdiplus drops pictures before shutting GDI+ down.
 */
#include "skin_kit.h"

#include "dskin.h"

#include <objidl.h>
#include <gdiplus.h>

namespace skin {

namespace {

// The kinds the kit draws, each with the item that gives its default look.
struct KindLook {
    int kind;
    const wchar_t* item;
};

// Each kind listed has a default look; list views and trees share the list look, and scrolling
// windows share the child look.
constexpr KindLook kKindLooks[] = {
    {DS_KIND_DIALOG, L"default.dialog"},
    {DS_KIND_WINDOW, L"default.window"},
    {DS_KIND_CHILD_DIALOG, L"default.child"},
    {DS_KIND_BUTTON, L"default.button"},
    {DS_KIND_CHECKBOX, L"default.check"},
    {DS_KIND_RADIO, L"default.radio"},
    {DS_KIND_STATIC, L"default.static"},
    {DS_KIND_EDIT, L"default.edit"},
    {DS_KIND_LISTBOX, L"default.list"},
    {DS_KIND_LISTCTRL, L"default.list"},
    {DS_KIND_COMBOBOX, L"default.combo"},
    {DS_KIND_SCROLLWND, L"default.child"},
    {DS_KIND_SCROLLBAR, L"default.scrollbar"},
    {DS_KIND_PROGRESS, L"default.progress"},
    {DS_KIND_TREE, L"default.list"},
};

// A linear search that returns null for a kind not in the table.
const KindLook* FindKind(int kind) {
    for (const KindLook& look : kKindLooks)
        if (look.kind == kind) return &look;
    return nullptr;
}

}  // namespace

// NormalKind always yields a kind present in the table, since DS_KIND_WINDOW is listed, so the
// lookup here is never null.
const wchar_t* KindItemName(int kind) {
    return FindKind(NormalKind(kind))->item;
}

// A kind that is not in the table, such as an unknown number, is treated as DS_KIND_WINDOW.
int NormalKind(int kind) {
    return FindKind(kind) ? kind : DS_KIND_WINDOW;
}

bool IsDialogKind(int kind) {
    return kind == DS_KIND_DIALOG || kind == DS_KIND_WINDOW || kind == DS_KIND_CHILD_DIALOG ||
           kind == DS_KIND_SCROLLWND;
}

bool IsListKind(int kind) {
    return kind == DS_KIND_LISTBOX || kind == DS_KIND_LISTCTRL || kind == DS_KIND_TREE;
}

bool IsButtonKind(int kind) {
    return kind == DS_KIND_BUTTON || kind == DS_KIND_CHECKBOX || kind == DS_KIND_RADIO;
}

Kit& Kit::Get() {
    static Kit kit;
    return kit;
}

// On a parse or load failure the reason is logged, but the flag is still set, so the built-in
// theme is never retried and stays as Load left it.
const Theme& Kit::Builtin() {
    if (!builtin_ready_) {
        SkinDocument doc;
        std::wstring error;
        if (!ParseSkinText(BuiltinSkinText(), doc, error) || !builtin_.Load(doc, error))
            LogLine(L"built-in look refused: " + error);
        builtin_ready_ = true;
    }
    return builtin_;
}

// Only the loaded skin is searched: first the named item, then the kind's default item. The
// built-in theme is not consulted.
const ItemDef* Kit::FindItem(const std::wstring& item, int kind) const {
    if (const ItemDef* def = theme.Item(item)) return def;
    return theme.Item(KindItemName(kind));
}

// The kind's default item is not overlaid twice when item names it. A named item comes from the
// skin when it has one, and from the built-in theme otherwise, never from both.
Settings Kit::ItemSettings(const std::wstring& item, int kind) {
    Settings s;
    const wchar_t* kind_item = KindItemName(kind);
    if (const ItemDef* def = Builtin().Item(kind_item)) s = def->settings;
    if (const ItemDef* def = theme.Item(kind_item)) s.Overlay(def->settings);
    if (!item.empty() && item != kind_item) {
        if (const ItemDef* def = theme.Item(item)) s.Overlay(def->settings);
        else if (const ItemDef* def = Builtin().Item(item)) s.Overlay(def->settings);
    }
    return s;
}

// The returned pointer points into a theme's style map, and the loaded skin is searched before the
// built-in theme.
const Settings* Kit::RowStyle(const std::wstring& item, const std::wstring& style) {
    if (style.empty()) return nullptr;
    for (const Theme* t : {static_cast<const Theme*>(&theme), &Builtin()}) {
        if (const ItemDef* def = t->Item(item)) {
            auto it = def->styles.find(style);
            if (it != def->styles.end()) return &it->second;
        }
    }
    return nullptr;
}

// At most 1000 names are remembered; past that, further missing images are not logged.
void Kit::ReportMissingImage(const std::wstring& name) {
    if (missing_images_.size() < 1000 && missing_images_.insert(name).second)
        LogLine(L"no image '" + name + L"' in the skin");
}

// A leading '#' is dropped. Unknown names fall back to the key "default", so they all share one
// cached handle. The size is passed negated, which CreateFontW takes as character height. If there
// is no definition or creation fails, the stock GUI font is used and cached in its place.
HFONT Kit::Font(const std::wstring& name) {
    std::wstring key = !name.empty() && name[0] == L'#' ? name.substr(1) : name;
    const FontDef* def = key.empty() ? nullptr : theme.Font(key);
    if (!def && !key.empty()) def = Builtin().Font(key);
    if (!def) {
        key = L"default";
        def = theme.Font(key);
        if (!def) def = Builtin().Font(key);
    }
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second;
    HFONT font = nullptr;
    if (def) {
        font = CreateFontW(-def->size, 0, 0, 0, def->bold ? FW_BOLD : FW_NORMAL, def->italic, def->underline,
                           FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                           DEFAULT_PITCH | FF_DONTCARE, def->face.c_str());
    }
    if (!font) font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    fonts_[key] = font;
    return font;
}

HFONT Kit::FindFont(const std::wstring& name) {
    std::wstring key = !name.empty() && name[0] == L'#' ? name.substr(1) : name;
    // Font would fall back to the default font, so names that neither theme defines are refused
    // first.
    if (key.empty() || (!theme.Font(key) && !Builtin().Font(key))) return nullptr;
    return Font(key);
}

HFONT Kit::DefaultFont() { return Font(L"default"); }

void Kit::StartGdiplus() {
    if (gdiplus_started_) return;
    Gdiplus::GdiplusStartupInput input;
    gdiplus_started_ = Gdiplus::GdiplusStartup(&gdiplus_token_, &input, nullptr) == Gdiplus::Ok;
}

// Failures are cached as null too, so an unreadable file is tried once until Reset. A file is read
// only when a skin folder is loaded and IsConfinedPath accepts the name; '/' becomes '\' in the
// path.
Gdiplus::Bitmap* Kit::Picture(const std::wstring& file) {
    auto it = pictures_.find(file);
    if (it != pictures_.end()) return it->second.get();
    StartGdiplus();
    std::unique_ptr<Gdiplus::Bitmap> bmp;
    if (!folder.empty() && IsConfinedPath(file)) {
        std::wstring path = folder + L"\\" + file;
        for (wchar_t& c : path)
            if (c == L'/') c = L'\\';
        bmp.reset(Gdiplus::Bitmap::FromFile(path.c_str()));
        if (bmp && bmp->GetLastStatus() != Gdiplus::Ok) bmp.reset();
        if (!bmp) LogLine(L"cannot read the picture " + path);
    }
    Gdiplus::Bitmap* result = bmp.get();
    pictures_[file] = std::move(bmp);
    return result;
}

// Fonts are retired rather than deleted, and the stock font is skipped because the kit did not
// create it.
void Kit::Reset() {
    // Controls may still hold these fonts: they go when the kit exits.
    for (auto& [name, font] : fonts_)
        if (font && font != GetStockObject(DEFAULT_GUI_FONT)) retired_fonts_.push_back(font);
    fonts_.clear();
    pictures_.clear();
    missing_images_.clear();
    theme.Clear();
    folder.clear();
    loaded = false;
}

// Reset runs first so the current fonts join the retired list before every retired font is
// deleted.
void Kit::FreeFonts() {
    Reset();
    for (HFONT font : retired_fonts_) DeleteObject(font);
    retired_fonts_.clear();
}

// The bitmaps are released before GdiplusShutdown, since GDI+ objects must not outlive the
// library.
void Kit::StopGdiplus() {
    pictures_.clear();
    if (gdiplus_started_) Gdiplus::GdiplusShutdown(gdiplus_token_);
    gdiplus_started_ = false;
}

// Lines go to the debugger output, prefixed with "skin: ".
void LogLine(const std::wstring& text) {
    std::wstring line = L"skin: " + text + L"\n";
    OutputDebugStringW(line.c_str());
}

}  // namespace skin
