// The skin kit: draws the suite's windows from a skin folder by item names,
// and keeps the draw items (texts, pictures, numbered marks) that the
// programs change at run time. Every call comes from the UI thread; the
// results may be ignored, and a call on a window the kit does not know is a
// harmless no-op that returns 0.
#pragma once

#include <windows.h>

#ifdef DSKIN_BUILD_DLL
#define DSKIN_API extern "C" __declspec(dllexport)
#else
#define DSKIN_API extern "C" __declspec(dllimport)
#endif

// Window kinds passed to dsSkinWindow.
enum dsWindowKind {
    DS_KIND_DIALOG = 100,        // top-level dialog
    DS_KIND_WINDOW = 101,        // any other window: background and draw items
    DS_KIND_CHILD_DIALOG = 102,  // child panel dialog
    DS_KIND_BUTTON = 103,
    DS_KIND_CHECKBOX = 104,
    DS_KIND_RADIO = 105,
    DS_KIND_STATIC = 106,
    DS_KIND_EDIT = 107,          // edit and rich edit boxes
    DS_KIND_LISTBOX = 108,
    DS_KIND_LISTCTRL = 109,      // list view in report mode
    DS_KIND_COMBOBOX = 110,
    DS_KIND_SCROLLWND = 111,     // a scrolling container window
    DS_KIND_SCROLLBAR = 114,
    DS_KIND_PROGRESS = 119,
    DS_KIND_TREE = 121,
    DS_KIND_FIRST = 100,
    DS_KIND_LAST = 121           // kinds in between without a name are drawn as 101
};

// A window carrying this property (any non-null value, by custom its own
// handle) is left unskinned when its parent is skinned.
#define DS_NO_SKIN_PROP L"#2008_dskin_set_this_hwnd_no_skin"

// A row of a list box, list view (its index) or tree (its HTREEITEM).
typedef INT_PTR dsRow;

// Loads the skin in `folder` (its "skin.ini"). Returns 1 when loaded; 0 when
// the folder or its file is missing or malformed (the reason is written with
// OutputDebugString and kept for dsTestGetLastError), in which case windows
// are drawn in the kit's built-in look. `reserved` must be 0.
DSKIN_API int dsLoadSkin(const wchar_t* folder, int reserved);
// Unskins every window and frees the skin. Harmless when nothing was loaded.
DSKIN_API void dsExitSkin(void);

// Draws `window` as the skin item `item` of the given kind from now on
// (a later call with another item or kind replaces it). Dialogs (100, 102)
// with flag 1: the kit also draws the direct child controls that have no
// item yet (except those carrying DS_NO_SKIN_PROP), and a top-level dialog
// (100) gets the kit's frame: caption, border and caption buttons, dragged by
// its caption. Flag 0: the window alone, inside its own frame.
// Must be called on the window's thread.
DSKIN_API int dsSkinWindow(HWND window, int kind, const wchar_t* item, int flag);

// Named draw item of the window: a text, or a skin image when the value
// begins with "#" (or when the skin declares the item an image).
DSKIN_API int dsSetDrawItemValue(HWND window, const wchar_t* name, const wchar_t* value, int redraw);
// The same for one cell (row, column) of a skinned list box, list view or tree.
DSKIN_API int dsSetDrawItemValueEx(HWND window, dsRow row, int column, const wchar_t* name,
                                   const wchar_t* value, int redraw);
// Shows or hides the numbered draw items first..last of the window.
DSKIN_API int dsSetDrawItemVisible(HWND window, int first, int last, int visible, int redraw);
// Shows or hides a named draw item of one cell.
DSKIN_API int dsSetDrawItemVisibleEx(HWND window, dsRow row, int column, const wchar_t* name,
                                     int visible, int redraw);
// Shows or hides the numbered draw items first..last of one cell.
DSKIN_API int dsSetDrawItemVisibleEx2(HWND window, dsRow row, int column, int first, int last,
                                      int visible, int redraw);
// Gives one cell a named row style of its list's skin item.
DSKIN_API int dsSetItemStyle(HWND window, dsRow row, int column, const wchar_t* style, int redraw);

// The client rectangle inside the skinned frame (caption and border), in
// client coordinates. For a window the kit does not draw: GetClientRect.
DSKIN_API BOOL dsGetClientRect(HWND window, RECT* rect);
// A font of the skin by name ("#default", "#bold", ... or the plain name);
// the kit owns it. NULL when the skin has no such font.
DSKIN_API HFONT dsGetFont(const wchar_t* name);
// A skinned modal message box. flags: MB_ICONERROR (16) or
// MB_ICONINFORMATION (64), with MB_OK or MB_OKCANCEL. Returns IDOK or IDCANCEL.
DSKIN_API int dsMessageBox(HWND owner, const wchar_t* text, const wchar_t* caption, UINT flags);

// ---- For tests: what a window shows, without reading pixels. ----
#define DS_WINDOW_ROW ((dsRow)-1)  // the window itself rather than a cell

typedef struct dsTestDrawItem {
    int skinned;            // the window is drawn by the kit
    int kind;               // its window kind (0 when not skinned)
    wchar_t item[64];       // its skin item name
    wchar_t style[64];      // the cell's row style ("" for none or for the window)
    int known;              // the draw item was set or is defined by the skin
    int visible;            // shown: as last set, else as the skin defines it
    wchar_t value[512];     // its value: as last set, else the skin's own
} dsTestDrawItem;

// Fills `out` for the draw item `name` (or, when name is NULL, the numbered
// draw item `number`) of the window (row DS_WINDOW_ROW) or of one cell.
// Returns 1 when the window is known to the kit, else 0.
DSKIN_API int dsTestGetDrawItem(HWND window, dsRow row, int column, const wchar_t* name, int number,
                                dsTestDrawItem* out);
// The reason the last dsLoadSkin refused, "" after a successful load.
DSKIN_API int dsTestGetLastError(wchar_t* text, int capacity);
