// The kit's one instance: the loaded theme, the draw-item state of every
// window, and the GDI objects made from the theme. Guarded by one lock that
// is never held across a call that could wait for another thread.
#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "skin_state.h"
#include "skin_theme.h"

namespace Gdiplus { class Bitmap; }

namespace skin {

// Looks of one kind when the skin names no item for it.
const wchar_t* KindItemName(int kind);  // "default.button", ...
// Kinds without a name of their own are drawn as plain windows.
int NormalKind(int kind);
// Windows drawn as a surface with a frame and draw items: dialogs, plain
// and scrolling windows.
bool IsDialogKind(int kind);
// Windows whose rows carry draw items: list boxes, list views and trees.
bool IsListKind(int kind);
// Push buttons, check boxes and radio buttons.
bool IsButtonKind(int kind);

class Kit {
public:
    static Kit& Get();

    std::recursive_mutex lock;
    Theme theme;
    SkinState state;
    std::wstring folder;          // the loaded skin's folder, without a trailing '\'
    bool loaded = false;
    std::wstring last_error;

    // The settings to draw `item` of `kind` with: the built-in look, the
    // skin's item for the kind, then the named item on top.
    Settings ItemSettings(const std::wstring& item, int kind);
    // A row style of an item; null when it has none of that name.
    const Settings* RowStyle(const std::wstring& item, const std::wstring& style);
    const ItemDef* FindItem(const std::wstring& item, int kind) const;

    // The kit's own look, used for every item and image the skin lacks.
    const Theme& Builtin();
    void ReportMissingImage(const std::wstring& name);  // logged once per name

    HFONT Font(const std::wstring& name);  // the default font when unknown or empty
    HFONT DefaultFont();
    HFONT FindFont(const std::wstring& name);  // null when the skin has no such font
    Gdiplus::Bitmap* Picture(const std::wstring& file);  // cached; null when unreadable

    void StartGdiplus();
    void StopGdiplus();               // frees the pictures first
    void Reset();                  // forgets the theme and what was made from it
    void FreeFonts();              // at exit: deletes every font the kit made

private:
    Kit() = default;
    Theme builtin_;
    bool builtin_ready_ = false;
    std::set<std::wstring> missing_images_;
    std::map<std::wstring, HFONT> fonts_;
    std::vector<HFONT> retired_fonts_;
    std::map<std::wstring, std::unique_ptr<Gdiplus::Bitmap>> pictures_;
    ULONG_PTR gdiplus_token_ = 0;
    bool gdiplus_started_ = false;
};

void LogLine(const std::wstring& text);

}  // namespace skin
