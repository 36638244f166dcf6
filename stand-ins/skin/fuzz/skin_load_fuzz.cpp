// A skin folder's skin.ini as the kit reads it: parsed, then loaded over
// the kit's own look, then every image and item looked up by name.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "skin_file.h"
#include "skin_theme.h"

namespace {

// Built once on first use. A built-in skin that fails to parse or load traps, so it is never
// blamed on the input.
const skin::Theme& Builtin() {
    static const skin::Theme theme = [] {
        skin::Theme t;
        skin::SkinDocument doc;
        std::wstring error;
        if (!skin::ParseSkinText(skin::BuiltinSkinText(), doc, error) || !t.Load(doc, error)) __builtin_trap();
        return t;
    }();
    return theme;
}

}  // namespace

// Inputs that fail to parse or load are dropped with 0.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    skin::SkinDocument doc;
    std::wstring error;
    if (!skin::ParseSkinText(std::string_view(reinterpret_cast<const char*>(data), size), doc, error)) return 0;
    skin::Theme theme;
    // The input is loaded with the built-in theme as its base, as a skin folder's file is.
    if (!theme.Load(doc, error, &Builtin())) return 0;
    // For each image, an extended name is looked up, the part captured from it is kept, and it is
    // substituted into every shape value.
    for (const auto& [name, image] : theme.Images()) {
        std::wstring captured;
        (void)theme.Image(name + L"x", &captured);
        for (const skin::Shape& shape : image.shapes) (void)skin::Substitute(shape.value, captured);
    }
    // For each section that names an item, all its styles are overlaid on a copy of the settings,
    // and then the draws are searched.
    for (const skin::SkinSection& section : doc.sections) {
        if (const skin::ItemDef* item = theme.Item(section.name)) {
            skin::Settings settings = item->settings;
            for (const auto& [style, over] : item->styles) settings.Overlay(over);
            (void)skin::Theme::FindDraw(settings.draws, L"textdefault");
        }
    }
    return 0;
}
