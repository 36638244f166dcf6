// The kit's C interface. No exception leaves it; a call on a window the
// kit cannot use is refused with 0.
#include <windows.h>
#include <commctrl.h>

#include <cwchar>
#include <vector>

#include "dskin.h"
#include "skin_kit.h"
#include "skin_window.h"

using namespace skin;

namespace {

// Folder paths longer than this many characters, counted after trailing slashes are stripped, are
// refused by dsLoadSkin before any file is touched.
constexpr std::size_t kMaxFolder = 400;

// A copy of a window record's kind, item and flag, taken under the lock so that InstallSkin can
// run after the lock is released.
struct Skinned {
    int kind;
    std::wstring item;
    int flag;
};

// Turns a caller's string, which may be null, into a wstring; null gives empty, and at most
// SkinState::kMaxText characters are read, so an overlong string is cut rather than scanned to its
// end.
std::wstring Text(const wchar_t* s) {
    if (!s) return {};
    std::size_t n = wcsnlen(s, SkinState::kMaxText);
    return std::wstring(s, n);
}

// True only for a live window whose owning process is this one, so every entry point that checks
// it refuses windows of other processes.
bool OwnWindow(HWND hwnd) {
    if (!hwnd || !IsWindow(hwnd)) return false;
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    return pid == GetCurrentProcessId();
}

// Copies at most cap - 1 characters and always writes the terminator; cap 64 with a 100-character
// item gives 63 characters and a 0. Each shown caller passes a cap of at least 1.
void Copy(wchar_t* out, std::size_t cap, const std::wstring& text) {
    std::size_t n = std::min(text.size(), cap - 1);
    wmemcpy(out, text.data(), n);
    out[n] = 0;
}

// Reads the whole file with one ReadFile call. A size over kMaxSkinFileBytes is refused before
// reading, a short read counts as failure, and an empty file succeeds without reading. The handle
// is closed on every path once the file is open.
bool ReadFileBytes(const std::wstring& path, std::string& bytes, std::wstring& error) {
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) {
        error = L"cannot open " + path;
        return false;
    }
    LARGE_INTEGER size{};
    bool ok = GetFileSizeEx(f, &size) && size.QuadPart <= static_cast<LONGLONG>(kMaxSkinFileBytes);
    if (!ok) error = path + L" is larger than 4 MiB";
    if (ok) {
        bytes.resize(static_cast<std::size_t>(size.QuadPart));
        DWORD got = 0;
        ok = bytes.empty() || (ReadFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) && got == bytes.size());
        if (!ok) error = L"cannot read " + path;
    }
    CloseHandle(f);
    return ok;
}

// Every window the kit knows, for a repaint or for letting go.
std::vector<HWND> KnownWindows(bool skinned_only) {
    // The lock is held only while the keys are copied, so callers can act on the windows without
    // it. With skinned_only set, records of kind 0 are left out; these are windows that carry
    // draw-item state but were never skinned.
    Kit& kit = Kit::Get();
    std::lock_guard<std::recursive_mutex> guard(kit.lock);
    std::vector<HWND> out;
    kit.state.ForEach([&](WindowKey key, const WindowRecord& rec) {
        if (!skinned_only || rec.kind != 0) out.push_back(reinterpret_cast<HWND>(key));
    });
    return out;
}

// Draw items may be set before a window is skinned; entries of windows that
// never were and are gone are swept when new ones come.
void SweepDeadWindows() {
    Kit& kit = Kit::Get();
    std::lock_guard<std::recursive_mutex> guard(kit.lock);
    // Nothing is swept until 256 records exist, so the IsWindow scan runs only on a grown table.
    // Dead keys are collected first and forgotten afterwards, so the table is not changed while
    // ForEach walks it.
    if (kit.state.WindowCount() < 256) return;
    std::vector<WindowKey> dead;
    kit.state.ForEach([&](WindowKey key, const WindowRecord&) {
        if (!IsWindow(reinterpret_cast<HWND>(key))) dead.push_back(key);
    });
    for (WindowKey key : dead) kit.state.Forget(key);
}

// Runs f and turns any exception into a logged line and a return of 0; this is how the entry
// points keep exceptions from reaching the caller.
template <typename F>
int Guarded(F&& f) {
    try {
        return f();
    } catch (...) {
        LogLine(L"internal error");
        return 0;
    }
}

int Refuse(const std::wstring& why) {
    LogLine(why);
    return 0;
}

}  // namespace

// The folder is checked and skin.ini is read and parsed over the built-in theme without the lock,
// and every image file the skin names must exist. Only then is the kit reset and, on success,
// given the new theme. Windows skinned on this thread are then reinstalled and redrawn. Returns 1,
// or 0 with the reason logged.
DSKIN_API int dsLoadSkin(const wchar_t* folder, int /*reserved*/) {
    return Guarded([&] {
        Kit& kit = Kit::Get();
        std::wstring dir = Text(folder);
        while (!dir.empty() && (dir.back() == L'\\' || dir.back() == L'/')) dir.pop_back();
        std::wstring error;
        SkinDocument doc;
        std::string bytes;
        Theme theme;
        // Each branch sets error only on failure; the last branch leaves it as ReadFileBytes or
        // the parse left it, so an empty error means the load succeeded.
        if (dir.empty() || dir.size() > kMaxFolder) error = L"no usable skin folder given";
        else if (!(GetFileAttributesW(dir.c_str()) & FILE_ATTRIBUTE_DIRECTORY) ||
                 GetFileAttributesW(dir.c_str()) == INVALID_FILE_ATTRIBUTES)
            error = L"the skin folder " + dir + L" does not exist";
        else if (ReadFileBytes(dir + L"\\skin.ini", bytes, error)) {
            const Theme* builtin;
            {
                std::lock_guard<std::recursive_mutex> guard(kit.lock);
                // The pointer stays usable after the lock is dropped: Builtin fills its theme on
                // the first call and returns that same object on every later call.
                builtin = &kit.Builtin();  // made once, never changed
            }
            std::wstring why;
            if (!ParseSkinText(bytes, doc, why) || !theme.Load(doc, why, builtin)) error = dir + L"\\skin.ini " + why;
            // The loop condition stops it at the first missing image; images with no file name are
            // skipped.
            for (auto it = theme.Images().begin(); error.empty() && it != theme.Images().end(); ++it) {
                if (it->second.file.empty()) continue;
                std::wstring path = dir + L"\\" + it->second.file;
                if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES)
                    error = L"image '" + it->first + L"': no file " + path;
            }
        }
        {
            std::lock_guard<std::recursive_mutex> guard(kit.lock);
            // Reset runs even when the load failed, so a refused skin leaves the kit unloaded
            // rather than keeping the previous theme.
            kit.Reset();
            if (error.empty()) {
                kit.theme = std::move(theme);
                kit.folder = dir;
                kit.loaded = true;
            }
            kit.last_error = error.empty() ? L"" : L"skin refused: " + error;
        }
        // Windows already skinned take the new look (fonts, frames) now.
        for (HWND w : KnownWindows(true)) {
            // Windows owned by other threads are skipped; dsSkinWindow likewise only takes windows
            // of the calling thread.
            if (GetWindowThreadProcessId(w, nullptr) != GetCurrentThreadId()) continue;
            Skinned sk;
            {
                std::lock_guard<std::recursive_mutex> guard(kit.lock);
                const WindowRecord* rec = kit.state.Find(reinterpret_cast<WindowKey>(w));
                // A window forgotten since the list was taken has no record and is skipped.
                if (!rec) continue;
                sk = {rec->kind, rec->item, rec->flag};
            }
            InstallSkin(w, sk.kind, sk.item, sk.flag);
            Redraw(w, false);
        }
        if (!error.empty()) return Refuse(L"skin refused: " + error);
        return 1;
    });
}

// Removes the skin from each live skinned window of the calling thread. Then, under the lock, it
// forgets every record, deletes the fonts the kit made, clears the error and shuts GDI+ down.
DSKIN_API void dsExitSkin(void) {
    Guarded([] {
        Kit& kit = Kit::Get();
        for (HWND w : KnownWindows(true)) {
            DWORD tid = GetWindowThreadProcessId(w, nullptr);
            if (IsWindow(w) && tid == GetCurrentThreadId()) RemoveSkin(w);
        }
        std::lock_guard<std::recursive_mutex> guard(kit.lock);
        kit.state.ForgetAll();
        kit.FreeFonts();
        kit.last_error.clear();
        kit.StopGdiplus();
        return 1;
    });
}

// Checks the owning process, the kind range and the calling thread, then records the window. If
// InstallSkin fails, the record is forgotten again so the state lists no window the kit does not
// draw. With flag 1 on a dialog or child dialog, the children are skinned too.
DSKIN_API int dsSkinWindow(HWND window, int kind, const wchar_t* item, int flag) {
    return Guarded([&] {
        if (!OwnWindow(window)) return Refuse(L"dsSkinWindow: not a window of this process");
        if (kind < DS_KIND_FIRST || kind > DS_KIND_LAST) return Refuse(L"dsSkinWindow: unknown window kind " + std::to_wstring(kind));
        if (GetWindowThreadProcessId(window, nullptr) != GetCurrentThreadId())
            return Refuse(L"dsSkinWindow: called from another thread than the window's");
        std::wstring name = Text(item);
        Kit& kit = Kit::Get();
        // Each new record first gives the table a chance to drop the entries of destroyed windows.
        SweepDeadWindows();
        {
            std::lock_guard<std::recursive_mutex> guard(kit.lock);
            kit.state.Attach(reinterpret_cast<WindowKey>(window), kind, name, flag);
        }
        if (!InstallSkin(window, kind, name, flag)) {
            std::lock_guard<std::recursive_mutex> guard(kit.lock);
            kit.state.Forget(reinterpret_cast<WindowKey>(window));
            return Refuse(L"dsSkinWindow: cannot take over the window");
        }
        // Unknown kinds map to DS_KIND_WINDOW, so an unlisted kind never takes the child-skinning
        // branch.
        int normal = NormalKind(kind);
        if (flag == 1 && (normal == DS_KIND_DIALOG || normal == DS_KIND_CHILD_DIALOG)) SkinChildren(window);
        Redraw(window, true);
        return 1;
    });
}

namespace {

// Only a list view has columns: the rows of list boxes and trees are one
// cell, whatever column the caller names.
int CellColumn(HWND window, dsRow row, int column) {
    // The window row always uses column 0. A row's column is kept only when the class name matches
    // the list view class, compared case-insensitively; column 3 on a list box row becomes 0.
    if (row == DS_WINDOW_ROW) return 0;
    wchar_t cls[32] = {};
    GetClassNameW(window, cls, 32);
    return _wcsicmp(cls, WC_LISTVIEWW) == 0 ? column : 0;
}

// One setter of the draw-item state, then the repaint it asks for.
template <typename F>
int SetState(HWND window, dsRow row, int redraw, F&& change) {
    // Refuses foreign windows and rows below DS_WINDOW_ROW, runs change under the lock, and
    // repaints only when change succeeded and redraw is nonzero. The window row gets a full
    // Redraw; other rows invalidate the client area without erasing.
    return Guarded([&] {
        if (!OwnWindow(window)) return 0;
        if (row < DS_WINDOW_ROW) return 0;
        Kit& kit = Kit::Get();
        SweepDeadWindows();
        bool ok;
        {
            std::lock_guard<std::recursive_mutex> guard(kit.lock);
            ok = change(kit.state, reinterpret_cast<WindowKey>(window));
        }
        if (ok && redraw) {
            if (row == DS_WINDOW_ROW) Redraw(window, true);
            else InvalidateRect(window, nullptr, FALSE);
        }
        return ok ? 1 : 0;
    });
}

}  // namespace

// Sets a named value on the window row, always in column 0.
DSKIN_API int dsSetDrawItemValue(HWND window, const wchar_t* name, const wchar_t* value, int redraw) {
    std::wstring n = Text(name), v = Text(value);
    return SetState(window, DS_WINDOW_ROW, redraw,
                    [&](SkinState& s, WindowKey k) { return s.SetValue(k, kWindowRow, 0, n, v); });
}

DSKIN_API int dsSetDrawItemValueEx(HWND window, dsRow row, int column, const wchar_t* name, const wchar_t* value,
                                   int redraw) {
    std::wstring n = Text(name), v = Text(value);
    column = CellColumn(window, row, column);
    return SetState(window, row, redraw, [&](SkinState& s, WindowKey k) { return s.SetValue(k, row, column, n, v); });
}

// Sets the visibility of the range first..last on the window row, column 0.
DSKIN_API int dsSetDrawItemVisible(HWND window, int first, int last, int visible, int redraw) {
    return SetState(window, DS_WINDOW_ROW, redraw, [&](SkinState& s, WindowKey k) {
        return s.SetVisibleRange(k, kWindowRow, 0, first, last, visible != 0);
    });
}

DSKIN_API int dsSetDrawItemVisibleEx(HWND window, dsRow row, int column, const wchar_t* name, int visible,
                                     int redraw) {
    std::wstring n = Text(name);
    column = CellColumn(window, row, column);
    return SetState(window, row, redraw,
                    [&](SkinState& s, WindowKey k) { return s.SetVisible(k, row, column, n, visible != 0); });
}

DSKIN_API int dsSetDrawItemVisibleEx2(HWND window, dsRow row, int column, int first, int last, int visible,
                                      int redraw) {
    column = CellColumn(window, row, column);
    return SetState(window, row, redraw, [&](SkinState& s, WindowKey k) {
        return s.SetVisibleRange(k, row, column, first, last, visible != 0);
    });
}

// Styles belong only to rows, so the window row is refused with 0 before the window is even
// checked.
DSKIN_API int dsSetItemStyle(HWND window, dsRow row, int column, const wchar_t* style, int redraw) {
    std::wstring st = Text(style);
    if (row == DS_WINDOW_ROW) return 0;
    column = CellColumn(window, row, column);
    return SetState(window, row, redraw, [&](SkinState& s, WindowKey k) { return s.SetStyle(k, row, column, st); });
}

// A null rect gives FALSE; otherwise SkinClientRect's result comes back as 1 or 0, and 0 also on
// an exception.
DSKIN_API BOOL dsGetClientRect(HWND window, RECT* rect) {
    if (!rect) return FALSE;
    return Guarded([&] { return SkinClientRect(window, *rect) ? 1 : 0; });
}

// Null gives null. FindFont also gives null for a name that neither theme defines, instead of the
// default font that Font would return. The handle belongs to the kit.
DSKIN_API HFONT dsGetFont(const wchar_t* name) {
    try {
        if (!name) return static_cast<HFONT>(nullptr);
        Kit& kit = Kit::Get();
        std::lock_guard<std::recursive_mutex> guard(kit.lock);
        return kit.FindFont(Text(name));
    } catch (...) {
        return static_cast<HFONT>(nullptr);
    }
}

// Clears out, then reports one draw item: the window's kind and item, the row's style, the skin's
// definition found by name or by number, and the state's visibility and value. Returns 0 for a
// null out or a window with no record.
DSKIN_API int dsTestGetDrawItem(HWND window, dsRow row, int column, const wchar_t* name, int number,
                                dsTestDrawItem* out) {
    if (!out) return 0;
    *out = dsTestDrawItem{};
    column = CellColumn(window, row, column);
    return Guarded([&] {
        Kit& kit = Kit::Get();
        std::lock_guard<std::recursive_mutex> guard(kit.lock);
        WindowKey key = reinterpret_cast<WindowKey>(window);
        const WindowRecord* rec = kit.state.Find(key);
        if (!rec) return 0;
        out->skinned = rec->kind != 0;
        out->kind = rec->kind;
        Copy(out->item, 64, rec->item);
        if (row != DS_WINDOW_ROW) Copy(out->style, 64, kit.state.Style(key, row, column));
        // The skin's definition of the draw item, if it has one.
        const Shape* def = nullptr;
        if (rec->kind != 0) {
            // The settings layer the built-in, kind and named items. A row with a known style
            // replaces the cell definitions with that style's before overlaying it.
            Settings s = kit.ItemSettings(rec->item, rec->kind);
            if (row != DS_WINDOW_ROW) {
                std::wstring style = kit.state.Style(key, row, column);
                if (const Settings* st = kit.RowStyle(rec->item, style)) {
                    s.cells.clear();
                    s.Overlay(*st);
                }
            }
            const std::vector<Shape>& list = row == DS_WINDOW_ROW ? s.draws : s.cells;
            std::wstring captured;
            // A name lookup may fill captured, which Substitute then applies to the copied value;
            // a number lookup leaves captured empty.
            const Shape* found = name ? Theme::FindDraw(list, Text(name), &captured) : Theme::FindDraw(list, number);
            // The definition is copied because s is local to this call. The copy is per thread,
            // and def stays valid until the same thread queries again.
            static thread_local Shape copy;
            if (found) {
                copy = *found;
                copy.value = Substitute(copy.value, captured);
                def = &copy;
            }
        }
        std::optional<bool> vis = name ? kit.state.Visible(key, row, column, Text(name))
                                       : kit.state.Visible(key, row, column, number);
        std::optional<std::wstring> value = name ? kit.state.Value(key, row, column, Text(name)) : std::nullopt;
        out->known = def || vis || value;
        // The state's override comes first, then the definition's hidden flag inverted, and
        // otherwise true only when a name was given. An unknown name reports visible 1 with known
        // 0; an unknown number reports visible 0.
        out->visible = vis ? *vis : def ? !def->hidden : (name != nullptr);
        // Values are looked up by name only, so a query by number reports the definition's value,
        // or empty.
        Copy(out->value, 512, value ? *value : def ? def->value : std::wstring());
        return 1;
    });
}

// Writes as much as fits in capacity - 1 characters and returns the full length, so a return of
// capacity or more means the text was cut. A 30-character error with capacity 10 writes 9
// characters and returns 30.
DSKIN_API int dsTestGetLastError(wchar_t* text, int capacity) {
    if (!text || capacity <= 0) return 0;
    Kit& kit = Kit::Get();
    std::lock_guard<std::recursive_mutex> guard(kit.lock);
    Copy(text, static_cast<std::size_t>(capacity), kit.last_error);
    return static_cast<int>(kit.last_error.size());
}
