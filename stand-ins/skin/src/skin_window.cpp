/*
 * Draws skinned Win32 windows by subclassing them with one procedure, SkinProc, and sending each
 * message through a route table for dialogs or one for controls. Each subclassed window owns a
 * WindowUi holding hover, mouse-tracking and caption-button state, listed in g_skinned under the
 * kit's lock. The painters read the item's Settings from the Kit, paint through a Painter into a
 * Buffer, and add the draw layers that the kit's state store keeps per window and per row.
 * InstallSkin or SkinChildren must run before any painting. Parents of skinned edit boxes get a
 * lighter host subclass that only answers colour requests. On WM_NCDESTROY the subclass is
 * removed, its WindowUi is freed and the window's records are dropped.
 */
#include "skin_window.h"

#include <commctrl.h>
#include <richedit.h>
#include <windowsx.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "dskin.h"
#include "skin_kit.h"
#include "skin_paint.h"

namespace skin {

namespace {

// SkinProc is installed under one of these two ids. The id it receives decides whether a window
// gets the full routes or only the edit-colour answers.
constexpr UINT_PTR kSkinSubclass = 0x64736B6E;  // the window is drawn by the kit
constexpr UINT_PTR kHostSubclass = 0x64736B68;  // the window hosts skinned edit boxes
// Limits how far PaintSurface climbs the parent chain. Past this depth it sends no colour message
// to the parent and fills with the system face colour, so nested surface requests stop.
constexpr int kMaxSurfaceDepth = 4;

// What the kit remembers of a skinned window between messages (UI thread).
struct WindowUi {
    // Set while the pointer is over a non-list control. Cleared by WM_MOUSELEAVE.
    bool hover = false;
    // True while a TME_LEAVE request is active, so TrackLeave asks only once per visit. The leave
    // handlers reset it.
    bool tracking = false;
    // The caption button under the pointer (0 close, 1 minimise), -1 for none.
    int hot_sysbutton = -1;
    // The caption button pressed and awaiting release, -1 when none. While it is set the dialog
    // holds the mouse capture.
    int down_sysbutton = -1;
    // A separate flag is needed because row key 0 is a valid list index.
    bool has_hover_row = false;
    // The key of the list row under the pointer: an index, or an HTREEITEM for trees. It is
    // compared with RowView::key when rows are painted.
    INT_PTR hover_row = 0;
};

// The windows the kit has subclassed, by subclass id (guarded by the kit's lock).
std::map<HWND, WindowUi*> g_skinned;
// Parents subclassed under kHostSubclass only so they answer WM_CTLCOLOREDIT for skinned edit
// boxes. They have no WindowUi.
std::set<HWND> g_hosts;

// The pointer is used after the lock is released. It stays valid until Detach or RemoveSkin
// deletes it on the same UI thread.
WindowUi* SkinnedUi(HWND hwnd) {
    std::lock_guard<std::recursive_mutex> guard(Kit::Get().lock);
    auto it = g_skinned.find(hwnd);
    return it == g_skinned.end() ? nullptr : it->second;
}

bool IsHost(HWND hwnd) {
    std::lock_guard<std::recursive_mutex> guard(Kit::Get().lock);
    return g_hosts.count(hwnd) != 0;
}

// Only the set matching the subclass id is touched, so dropping a host registration leaves a skin
// registration of the same window in place.
void Unregister(HWND hwnd, UINT_PTR id) {
    std::lock_guard<std::recursive_mutex> guard(Kit::Get().lock);
    if (id == kHostSubclass) g_hosts.erase(hwnd);
    else g_skinned.erase(hwnd);
}

// A snapshot of what the state store knows of a window.
struct Skinned {
    // Passed through NormalKind, so the painters compare it against the base DS_KIND_ values.
    int kind = 0;
    // The item name given to Kit::ItemSettings.
    std::wstring item;
    // 1 on a dialog kind means the kit draws the frame, caption and caption buttons itself (see
    // Message::Framed).
    int flag = 0;
};

// Copies the record while holding the lock, so callers can use the result without it. A record
// with kind 0 counts as not skinned.
bool Lookup(HWND hwnd, Skinned& out) {
    Kit& kit = Kit::Get();
    std::lock_guard<std::recursive_mutex> guard(kit.lock);
    const WindowRecord* rec = kit.state.Find(reinterpret_cast<WindowKey>(hwnd));
    if (!rec || rec->kind == 0) return false;
    out.kind = NormalKind(rec->kind);
    out.item = rec->item;
    out.flag = rec->flag;
    return true;
}

// The buffer is sized from the reported length plus the terminator, then cut to what was copied.
// Example: length 5 gives a 6-character buffer, and 5 copied characters leave a 5-character
// string. A failed copy leaves it empty.
std::wstring WindowText(HWND hwnd) {
    int n = GetWindowTextLengthW(hwnd);
    if (n <= 0) return {};
    std::wstring text(static_cast<std::size_t>(n) + 1, L'\0');
    n = GetWindowTextW(hwnd, text.data(), n + 1);
    text.resize(static_cast<std::size_t>(std::max(n, 0)));
    return text;
}

// Names longer than 63 characters are cut. That is enough for the fixed class names compared here.
std::wstring ClassOf(HWND hwnd) {
    wchar_t name[64] = {};
    GetClassNameW(hwnd, name, 64);
    return name;
}

// Matching is case-insensitive and by substring, so every RichEdit class name variant is caught.
bool IsRichEdit(HWND hwnd) {
    std::wstring c = ClassOf(hwnd);
    std::transform(c.begin(), c.end(), c.begin(), ::towlower);
    return c.find(L"richedit") != std::wstring::npos;
}

// The same words serve horizontal and vertical keys: left and top both mean Near. A missing or
// unknown word gives the fallback.
Align AlignOf(const Settings& s, const wchar_t* key, Align fallback) {
    std::wstring w = s.Word(key);
    if (w == L"left" || w == L"top") return Align::Near;
    if (w == L"center" || w == L"middle") return Align::Center;
    if (w == L"right" || w == L"bottom") return Align::Far;
    return fallback;
}

// The key follows the precedence disabled, pressed, checked, hover, then plain. A state key the
// item lacks falls back to "color", then to the fixed default. Example: hover|checked looks up
// color.checked; if that is unset, it uses color.
COLORREF TextColor(const Settings& s, unsigned state, COLORREF fallback = RGB(0x2b, 0x3a, 0x4e)) {
    const wchar_t* key = (state & kStateDisabled) ? L"color.disabled"
                       : (state & kStatePressed) ? L"color.pressed"
                       : (state & kStateChecked) ? L"color.checked"
                       : (state & kStateHover) ? L"color.hover" : L"color";
    Color c = s.ColorOf(key);
    if (!c.set) c = s.ColorOf(L"color");
    return c.set ? ToColorRef(c) : fallback;
}

// The state image of a button-like window: the first that the item has.
const Paint* StatePaint(const Settings& s, const wchar_t* prefix, unsigned state) {
    // Keys are collected in the same precedence as TextColor, always ending with the normal key.
    // Example: prefix "image." with pressed|hover tries image.pressed, then image.hover, then
    // image.normal.
    std::wstring p = prefix;
    std::vector<std::wstring> order;
    if (state & kStateDisabled) order.push_back(p + L"disabled");
    if (state & kStatePressed) order.push_back(p + L"pressed");
    if (state & kStateChecked) order.push_back(p + L"checked");
    if (state & kStateHover) order.push_back(p + L"hover");
    order.push_back(p + L"normal");
    for (const std::wstring& key : order)
        if (const Paint* paint = s.PaintOf(key)) return paint;
    return nullptr;
}

// The client rectangle, always 0-based at its top left.
RECT Container(HWND hwnd) {
    RECT rc{};
    GetClientRect(hwnd, &rc);
    return rc;
}

// ---- Surfaces: what lies under a control ----------------------------------

void PaintFrame(Painter& p, HWND hwnd, const RECT& rc, const Skinned& sk, const Settings& s,
                const DrawLayer* layer, const WindowUi* ui);

// Paints what `hwnd` shows behind its children into `container` (the
// window's client area placed in the target's coordinates).
void PaintSurface(HDC dc, HWND hwnd, const RECT& container, int depth) {
    // Windows the kit does not know, and any window past the depth limit, are filled with the
    // brush the parent gives for WM_CTLCOLORSTATIC, else with the system face colour.
    Skinned sk;
    if (depth > kMaxSurfaceDepth || !Lookup(hwnd, sk)) {
        HWND parent = GetParent(hwnd);
        HBRUSH brush = nullptr;
        if (parent && depth <= kMaxSurfaceDepth)
            brush = reinterpret_cast<HBRUSH>(SendMessageW(parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                                          reinterpret_cast<LPARAM>(hwnd)));
        FillRect(dc, &container, brush ? brush : GetSysColorBrush(COLOR_BTNFACE));
        return;
    }
    Kit& kit = Kit::Get();
    std::lock_guard<std::recursive_mutex> guard(kit.lock);
    // Settings are copied while holding the lock, and every paint step after this keeps the lock.
    Settings s = kit.ItemSettings(sk.item, sk.kind);
    const DrawLayer* layer = kit.state.Layer(reinterpret_cast<WindowKey>(hwnd), kWindowRow, 0);
    Painter p(kit, dc);
    const Paint* bg = s.PaintOf(L"background");
    const bool seeThrough = !bg || bg->empty();
    // A dialog paints its frame straight away unless it is a child panel with no background of its
    // own. Top-level dialogs always paint their own frame here.
    if (IsDialogKind(sk.kind) && !(seeThrough && (GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CHILD))) {
        PaintFrame(p, hwnd, container, sk, s, layer, nullptr);
        return;
    }
    if (IsDialogKind(sk.kind)) {
        // A child panel without a background of its own shows its parent's.
        HWND parent = GetParent(hwnd);
        POINT at{0, 0};
        // The parent's client origin in target coordinates is container.left - at.x. Example: a
        // child at (20,30) in its parent, drawn with container at (0,0), puts the parent's
        // rectangle at (-20,-30), so the parent's pixel (20,30) lands on (0,0).
        MapWindowPoints(hwnd, parent, &at, 1);
        RECT pc = Container(parent);
        OffsetRect(&pc, container.left - at.x, container.top - at.y);
        PaintSurface(dc, parent, pc, depth + 1);
        PaintFrame(p, hwnd, container, sk, s, layer, nullptr);
        return;
    }
    // Controls with no background repeat what lies under them. Then the item's layers and draw
    // items go on top, always in the normal state.
    if (seeThrough) {
        HWND parent = GetParent(hwnd);
        if (parent) {
            POINT at{0, 0};
            MapWindowPoints(hwnd, parent, &at, 1);
            RECT pc = Container(parent);
            OffsetRect(&pc, container.left - at.x, container.top - at.y);
            PaintSurface(dc, parent, pc, depth + 1);
        }
    } else {
        p.Fill(container, *bg);
    }
    p.Layers(container, s.layers, kStateNormal);
    p.DrawItems(container, s.draws, layer, kStateNormal);
}

// Paints the parent's surface under the child's client area (0,0 based).
void PaintParentSurface(HDC dc, HWND child) {
    // Maps the child's client origin into the parent and shifts the parent's client area by the
    // opposite amount. The parent's surface then lines up with the child's 0,0 origin, starting at
    // depth 1.
    HWND parent = GetParent(child);
    RECT rc = Container(child);
    if (!parent) {
        FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNFACE));
        return;
    }
    POINT at{0, 0};
    MapWindowPoints(child, parent, &at, 1);
    RECT pc = Container(parent);
    OffsetRect(&pc, -at.x, -at.y);
    PaintSurface(dc, parent, pc, 1);
}

// A brush that paints what lies under `child`, for controls that ask their
// parent for a background. One per child, replaced on each request.
HBRUSH SurfaceBrush(HWND child, HDC dc) {
    // Holds one brush per child window. A new request deletes the previous brush.
    static std::map<HWND, HBRUSH> brushes;  // UI threads only, like the windows
    RECT rc = Container(child);
    // A client area of zero width or height still gets a 1x1 bitmap.
    int w = std::max<int>(rc.right, 1), h = std::max<int>(rc.bottom, 1);
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP bmp = CreateCompatibleBitmap(dc, w, h);
    HGDIOBJ old = SelectObject(mem, bmp);
    PaintParentSurface(mem, child);
    // The bitmap is taken out of the memory DC before the pattern brush is made from it.
    SelectObject(mem, old);
    DeleteDC(mem);
    HBRUSH brush = CreatePatternBrush(bmp);
    DeleteObject(bmp);
    std::lock_guard<std::recursive_mutex> guard(Kit::Get().lock);
    // Brushes of destroyed windows are freed only once more than 512 children are held. Below
    // that, the entries stay.
    if (brushes.size() > 512) {
        for (auto it = brushes.begin(); it != brushes.end();) {
            if (!IsWindow(it->first)) {
                DeleteObject(it->second);
                it = brushes.erase(it);
            } else {
                ++it;
            }
        }
    }
    // The previous brush of this child is deleted. The child receives the new handle as this
    // request's answer.
    HBRUSH& slot = brushes[child];
    if (slot) DeleteObject(slot);
    slot = brush;
    return brush;
}

// ---- Dialog frames ---------------------------------------------------------

struct SysButton {
    int which;  // 0 close, 1 minimise
    RECT rect;
};

// Lays out the caption buttons named in "sysbuttons" (default close) from the right edge, in
// client coordinates. Example: caption 32, border 2 gives h = clamp(20,12,24) = 20, w = 30, top =
// 2 + (30-20)/2 = 7, and the first button ends 8 px from the right. Words are read last to first,
// so "min close" puts close at the right and min 32 px to its left. Unknown words are skipped. The
// result is empty when caption is 0 or less.
std::vector<SysButton> SysButtons(HWND hwnd, const Settings& s) {
    std::vector<SysButton> out;
    int caption = s.Int(L"caption", 0), border = s.Int(L"border", 0);
    if (caption <= 0) return out;
    std::vector<std::wstring> words;
    SplitTokens(s.Word(L"sysbuttons", L"close"), words);
    RECT rc = Container(hwnd);
    // Button height is the caption's inner height less 10, kept between 12 and 24. Width is 10
    // more.
    int h = std::clamp(caption - border - 10, 12, 24), w = h + 10;
    int top = border + (caption - border - h) / 2, right = rc.right - border - 6;
    for (auto it = words.rbegin(); it != words.rend(); ++it) {
        int which = *it == L"close" ? 0 : *it == L"min" ? 1 : -1;
        if (which < 0) continue;
        out.push_back({which, RECT{right - w, top, right, top + h}});
        right -= w + 2;
    }
    return out;
}

// The close button uses its pressed paint even when only hovered. Minimise uses its hover paint
// unless pressed. Without sysbutton.color the glyph is white.
void PaintSysButton(Painter& p, const SysButton& b, const Settings& s, bool hot, bool down) {
    if (hot || down) {
        const Paint* paint = s.PaintOf(down || b.which == 0 ? L"sysbutton.pressed" : L"sysbutton.hover");
        if (paint) p.Fill(b.rect, *paint);
    }
    Color c = s.ColorOf(L"sysbutton.color");
    if (!c.set) c = Color{0xFFFFFF, true};
    // Glyphs are drawn about the centre with half-size d = 5. Close is two crossing diagonals.
    // Minimise is one bar a few pixels below the centre.
    int cx = (b.rect.left + b.rect.right) / 2, cy = (b.rect.top + b.rect.bottom) / 2, d = 5;
    if (b.which == 0) {
        p.Line(RECT{cx - d, cy - d, cx + d + 1, cy + d + 1}, c, 2);
        p.Line(RECT{cx + d, cy - d, cx - d - 1, cy + d + 1}, c, 2);
    } else {
        p.Line(RECT{cx - d, cy + 3, cx + d + 1, cy + 4}, c, 2);
    }
}

// Paints, in order: background, layers, draw items, then (framed dialogs only) the title, caption
// buttons and border. A null ui paints the buttons without hover or pressed looks, as PaintSurface
// does.
void PaintFrame(Painter& p, HWND hwnd, const RECT& rc, const Skinned& sk, const Settings& s,
                const DrawLayer* layer, const WindowUi* ui) {
    Kit& kit = Kit::Get();
    if (const Paint* bg = s.PaintOf(L"background")) p.Fill(rc, *bg);
    bool frame = sk.flag == 1 && sk.kind == DS_KIND_DIALOG;
    if (frame) p.Layers(rc, s.layers, kStateNormal);
    else {  // without its frame a dialog shows no caption band
        std::vector<Shape> body;
        int caption = s.Int(L"caption", 0);
        for (const Shape& l : s.layers)
            if (!(l.box.y == 0 && l.box.h == caption && caption > 0)) body.push_back(l);
        p.Layers(rc, body, kStateNormal);
    }
    p.DrawItems(rc, s.draws, layer, kStateNormal);
    if (!frame) return;
    int caption = s.Int(L"caption", 0), border = s.Int(L"border", 0);
    if (caption > 0) {
        std::vector<SysButton> buttons = SysButtons(hwnd, s);
        // The title stops 4 px left of the leftmost button (the last one laid out), or border + 8
        // px from the right edge when there are no buttons.
        int right = buttons.empty() ? rc.right - border - 8 : buttons.back().rect.left - 4;
        // Starts title.x (default 10) inside the border and fills the caption band's height.
        RECT title{rc.left + border + s.Int(L"title.x", 10), rc.top + border, rc.left + right, rc.top + caption};
        Color tc = s.ColorOf(L"title.color");
        // title.show set to 0 hides the title. The text is the window's current text in title.font
        // (default "title").
        if (s.Int(L"title.show", 1) != 0)
            p.Text(title, WindowText(hwnd), kit.Font(s.Word(L"title.font", L"title")),
               tc.set ? ToColorRef(tc) : RGB(255, 255, 255), AlignOf(s, L"title.align", Align::Near),
               Align::Center, false, true);
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            SysButton b = buttons[i];
            // SysButtons returns rectangles at client origin 0,0. They are moved into rc before
            // painting.
            OffsetRect(&b.rect, rc.left, rc.top);
            PaintSysButton(p, b, s, ui && ui->hot_sysbutton == buttons[i].which,
                           ui && ui->down_sysbutton == buttons[i].which);
        }
    }
    Color bc = s.ColorOf(L"border.color");
    // Drawn only with both a positive width and a border.color. Fill colours are left unset, and
    // the corners are rounded by the same "corner" value used for the window region.
    if (border > 0 && bc.set) p.Box(rc, Color(), Color(), bc, border, s.Int(L"corner", 0));
}

// Only framed dialogs get a region. A corner of 0 or less removes any region, so the window is
// rectangular again.
void ApplyCorners(HWND hwnd, const Settings& s, const Skinned& sk) {
    if (!(sk.kind == DS_KIND_DIALOG && sk.flag == 1)) return;
    int corner = s.Int(L"corner", 0);
    if (corner <= 0) {
        SetWindowRgn(hwnd, nullptr, TRUE);
        return;
    }
    RECT wr;
    GetWindowRect(hwnd, &wr);
    // The region is in window coordinates. The +1 makes it reach the last column and row, and a
    // diameter of corner*2 gives a radius of corner.
    HRGN rgn = CreateRoundRectRgn(0, 0, wr.right - wr.left + 1, wr.bottom - wr.top + 1, corner * 2, corner * 2);
    // After SetWindowRgn succeeds the system owns the region. It is deleted here only on failure.
    if (rgn && !SetWindowRgn(hwnd, rgn, TRUE)) DeleteObject(rgn);
}

// ---- Controls ----------------------------------------------------------------

unsigned ButtonState(HWND hwnd, const WindowUi* ui) {
    // An indeterminate check box counts as checked. The normal bit is set only when none of
    // disabled, pressed, checked or hover applies; focus does not block it. Example: a focused
    // idle button gives kStateNormal | kStateFocused.
    unsigned state = 0;
    LRESULT bs = SendMessageW(hwnd, BM_GETSTATE, 0, 0);
    if (!IsWindowEnabled(hwnd)) state |= kStateDisabled;
    if (bs & BST_PUSHED) state |= kStatePressed;
    if (bs & (BST_CHECKED | BST_INDETERMINATE)) state |= kStateChecked;
    if (bs & BST_FOCUS) state |= kStateFocused;
    if (ui && ui->hover) state |= kStateHover;
    if (!(state & (kStateDisabled | kStatePressed | kStateChecked | kStateHover))) state |= kStateNormal;
    return state;
}

// Paints the parent's surface first so transparent parts of the skin show what lies behind the
// button. Everything is drawn into the buffer, not onto dc directly.
void PaintButton(HDC dc, HWND hwnd, const Skinned& sk, WindowUi* ui) {
    RECT rc = Container(hwnd);
    Buffer buffer(dc, rc);
    PaintParentSurface(buffer.dc(), hwnd);
    unsigned state = ButtonState(hwnd, ui);
    Kit& kit = Kit::Get();
    std::lock_guard<std::recursive_mutex> guard(kit.lock);
    Settings s = kit.ItemSettings(sk.item, sk.kind);
    const DrawLayer* layer = kit.state.Layer(reinterpret_cast<WindowKey>(hwnd), kWindowRow, 0);
    Painter p(kit, buffer.dc());
    LONG style = GetWindowLongW(hwnd, GWL_STYLE);
    // Check boxes and radio buttons draw a separate mark box unless BS_PUSHLIKE makes them look
    // like push buttons.
    bool mark = (sk.kind == DS_KIND_CHECKBOX || sk.kind == DS_KIND_RADIO) && !(style & BS_PUSHLIKE);
    std::wstring text = WindowText(hwnd);
    RECT text_rc = rc;
    if (mark) {
        // The mark is mark.size (default 14) square, no taller than the control, and centred
        // vertically. Example: height 20 and size 14 put the box at rows 3 to 17, with text
        // starting at 6 px past its right edge.
        int size = std::min<int>(s.Int(L"mark.size", 14), rc.bottom - rc.top);
        RECT box{rc.left, rc.top + (rc.bottom - rc.top - size) / 2, 0, 0};
        box.right = box.left + size;
        box.bottom = box.top + size;
        if (const Paint* paint = StatePaint(s, L"mark.", state)) p.Fill(box, *paint);
        text_rc.left = box.right + 6;
    } else if (const Paint* paint = StatePaint(s, L"image.", state)) {
        p.Fill(rc, *paint);
    }
    p.Layers(rc, s.layers, state);
    p.DrawItems(rc, s.draws, layer, state);
    // Bitmap and icon buttons get no text drawing.
    if (!(style & (BS_BITMAP | BS_ICON))) {
        int pad = s.Int(L"padding", 0);
        InflateRect(&text_rc, -pad, 0);
        text_rc.top += s.Int(L"text.top", 0);
        text_rc.bottom -= s.Int(L"text.bottom", 0);
        // A pressed push button shifts its text 1 px right and down. Mark buttons keep their text
        // still.
        if ((state & kStatePressed) && !mark) OffsetRect(&text_rc, 1, 1);
        p.Text(text_rc, text, kit.Font(s.Word(L"font")), TextColor(s, state),
               AlignOf(s, L"align", mark ? Align::Near : Align::Center), AlignOf(s, L"valign", Align::Center),
               s.Int(L"wrap", 0) == 1, !s.Int(L"wrap", 0));
    }
    // The keyboard focus shows as the system shows it, once keys are in use.
    if ((state & kStateFocused) && !(SendMessageW(hwnd, WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS)) {
        RECT focus = rc;
        InflateRect(&focus, -3, -3);
        DrawFocusRect(buffer.dc(), &focus);
    }
}

// Picture and etched statics count as image statics. They paint themselves and are not given a
// skin kind by KindOfControl.
bool IsImageStatic(HWND hwnd) {
    LONG type = GetWindowLongW(hwnd, GWL_STYLE) & SS_TYPEMASK;
    return type == SS_BITMAP || type == SS_ICON || type == SS_ENHMETAFILE || type == SS_OWNERDRAW ||
           type == SS_ETCHEDFRAME || type == SS_ETCHEDHORZ || type == SS_ETCHEDVERT;
}

// With with_text false, called during erase for picture statics, it paints straight onto dc and
// stops after the draw items. The control's own painting then puts the picture on top.
void PaintStatic(HDC dc, HWND hwnd, const Skinned& sk, bool with_text) {
    RECT rc = Container(hwnd);
    Buffer buffer(dc, rc);
    HDC bdc = with_text ? buffer.dc() : dc;
    Kit& kit = Kit::Get();
    std::lock_guard<std::recursive_mutex> guard(kit.lock);
    Settings s = kit.ItemSettings(sk.item, sk.kind);
    const Paint* bg = s.PaintOf(L"background");
    Painter p(kit, bdc);
    if (bg && !bg->empty()) p.Fill(rc, *bg);
    else PaintParentSurface(bdc, hwnd);
    unsigned state = IsWindowEnabled(hwnd) ? kStateNormal : kStateDisabled;
    const DrawLayer* layer = kit.state.Layer(reinterpret_cast<WindowKey>(hwnd), kWindowRow, 0);
    p.Layers(rc, s.layers, state);
    p.DrawItems(rc, s.draws, layer, state);
    if (!with_text) return;
    LONG style = GetWindowLongW(hwnd, GWL_STYLE);
    LONG type = style & SS_TYPEMASK;
    // The static's SS_ styles give the default alignment. The skin's align and valign words
    // override it.
    Align h = type == SS_CENTER ? Align::Center : type == SS_RIGHT ? Align::Far : Align::Near;
    Align v = (style & SS_CENTERIMAGE) ? Align::Center : Align::Near;
    // The wrap setting defaults to 0 for SS_LEFTNOWORDWRAP and SS_SIMPLE and to 1 otherwise. Only
    // the value 1 wraps; otherwise the text gets ellipsis.
    bool wrap = s.Int(L"wrap", type == SS_LEFTNOWORDWRAP || type == SS_SIMPLE ? 0 : 1) == 1;
    int pad = s.Int(L"padding", 0);
    RECT text_rc = rc;
    InflateRect(&text_rc, -pad, 0);
    text_rc.top += s.Int(L"text.top", 0);
    text_rc.bottom -= s.Int(L"text.bottom", 0);
    p.Text(text_rc, WindowText(hwnd), kit.Font(s.Word(L"font")), TextColor(s, state), AlignOf(s, L"align", h),
           AlignOf(s, L"valign", v), wrap, !wrap);
}

void PaintProgress(HDC dc, HWND hwnd, const Skinned& sk) {
    RECT rc = Container(hwnd);
    Buffer buffer(dc, rc);
    PaintParentSurface(buffer.dc(), hwnd);
    PBRANGE range{};
    SendMessageW(hwnd, PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
    long long pos = static_cast<long long>(SendMessageW(hwnd, PBM_GETPOS, 0, 0));
    // Computed in 64 bits so a full int range cannot overflow.
    long long span = static_cast<long long>(range.iHigh) - range.iLow;
    bool vertical = GetWindowLongW(hwnd, GWL_STYLE) & PBS_VERTICAL;
    Kit& kit = Kit::Get();
    std::lock_guard<std::recursive_mutex> guard(kit.lock);
    Settings s = kit.ItemSettings(sk.item, sk.kind);
    Painter p(kit, buffer.dc());
    if (const Paint* track = s.PaintOf(L"track")) p.Fill(rc, *track);
    // The filled length is proportional to pos - iLow, capped at the span. Example: range 0 to
    // 100, pos 25, width 200 gives bar.right = left + 50. Vertical bars grow from the bottom. A
    // position at or below the low end draws no bar.
    if (span > 0 && pos > range.iLow) {
        long long done = std::min(pos - range.iLow, span);
        RECT bar = rc;
        if (vertical) bar.top = rc.bottom - static_cast<LONG>((rc.bottom - rc.top) * done / span);
        else bar.right = rc.left + static_cast<LONG>((rc.right - rc.left) * done / span);
        // A bar thinner than 2 px in either direction is not drawn.
        if (const Paint* paint = s.PaintOf(L"bar"); paint && bar.right - bar.left >= 2 && bar.bottom - bar.top >= 2)
            p.Fill(bar, *paint);
    }
    const DrawLayer* layer = kit.state.Layer(reinterpret_cast<WindowKey>(hwnd), kWindowRow, 0);
    p.Layers(rc, s.layers, kStateNormal);
    p.DrawItems(rc, s.draws, layer, kStateNormal);
}

// Each chevron is two 2-px lines meeting about 3 px from the centre, pointing the way dir says.
void Triangle(Painter& p, const RECT& r, int dir, Color c) {
    // dir: 0 up, 1 down, 2 left, 3 right; drawn as a text-free chevron
    int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2, d = 3;
    switch (dir) {
    case 0: p.Line(RECT{cx - d, cy + 1, cx + 1, cy - d + 1}, c, 2); p.Line(RECT{cx + d, cy + 1, cx - 1, cy - d + 1}, c, 2); break;
    case 1: p.Line(RECT{cx - d, cy - 1, cx + 1, cy + d - 1}, c, 2); p.Line(RECT{cx + d, cy - 1, cx - 1, cy + d - 1}, c, 2); break;
    case 2: p.Line(RECT{cx + 1, cy - d, cx - d + 1, cy + 1}, c, 2); p.Line(RECT{cx + 1, cy + d, cx - d + 1, cy - 1}, c, 2); break;
    default: p.Line(RECT{cx - 1, cy - d, cx + d - 1, cy + 1}, c, 2); p.Line(RECT{cx - 1, cy + d, cx + d - 1, cy - 1}, c, 2); break;
    }
}

// Paints a scroll bar control's track, two arrows and a thumb. There is no parent surface: the
// track paint, or the system scroll bar colour, covers the whole control.
void PaintScrollBar(HDC dc, HWND hwnd, const Skinned& sk, const WindowUi* ui) {
    RECT rc = Container(hwnd);
    Buffer buffer(dc, rc);
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_ALL;
    GetScrollInfo(hwnd, SB_CTL, &si);
    bool vertical = (GetWindowLongW(hwnd, GWL_STYLE) & SBS_VERT) != 0;
    Kit& kit = Kit::Get();
    std::lock_guard<std::recursive_mutex> guard(kit.lock);
    Settings s = kit.ItemSettings(sk.item, sk.kind);
    Painter p(kit, buffer.dc());
    const Paint* track = s.PaintOf(L"track");
    if (track) p.Fill(rc, *track);
    else FillRect(buffer.dc(), &rc, GetSysColorBrush(COLOR_SCROLLBAR));
    int length = vertical ? rc.bottom - rc.top : rc.right - rc.left;
    int thick = vertical ? rc.right - rc.left : rc.bottom - rc.top;
    // Each arrow is a square as thick as the bar, but never more than half its length.
    int arrow = std::min(thick, length / 2);
    Color ac{0x4d6b94, true};
    RECT a1 = vertical ? RECT{rc.left, rc.top, rc.right, rc.top + arrow} : RECT{rc.left, rc.top, rc.left + arrow, rc.bottom};
    RECT a2 = vertical ? RECT{rc.left, rc.bottom - arrow, rc.right, rc.bottom} : RECT{rc.right - arrow, rc.top, rc.right, rc.bottom};
    Triangle(p, a1, vertical ? 0 : 2, ac);
    Triangle(p, a2, vertical ? 1 : 3, ac);
    // The range counts both ends. Example: nMin 0, nMax 99 gives 100.
    long long range = static_cast<long long>(si.nMax) - si.nMin + 1;
    int room = length - 2 * arrow;
    // The thumb is drawn only with more than 8 px between the arrows, on an enabled bar, and with
    // a page smaller than the range.
    if (range > 0 && room > 8 && IsWindowEnabled(hwnd) && si.nPage < static_cast<UINT>(range)) {
        // The thumb's size is proportional to page/range, at least 12 px and at most the room.
        // Example: room 100, range 100, page 10 gives 12. The track range is 90, and nTrackPos 45
        // puts the offset at (100-12)*45/90 = 44.
        int size = std::max(12, static_cast<int>(room * std::max<long long>(si.nPage, 1) / range));
        size = std::min(size, room);
        long long track_range = range - std::max<long long>(si.nPage, 1);
        int pos = si.nTrackPos - si.nMin;
        int offset = track_range > 0 ? static_cast<int>((room - size) * std::clamp<long long>(pos, 0, track_range) / track_range) : 0;
        RECT thumb = vertical ? RECT{rc.left, rc.top + arrow + offset, rc.right, rc.top + arrow + offset + size}
                              : RECT{rc.left + arrow + offset, rc.top, rc.left + arrow + offset + size, rc.bottom};
        // thumb.hover applies while the pointer is over the bar. Without it, the plain thumb paint
        // is used.
        const Paint* paint = ui && ui->hover ? s.PaintOf(L"thumb.hover") : nullptr;
        if (!paint) paint = s.PaintOf(L"thumb");
        if (paint) p.Fill(thumb, *paint);
    }
}

void PaintCombo(HDC dc, HWND hwnd, const Skinned& sk, const WindowUi* ui) {
    RECT rc = Container(hwnd);
    Buffer buffer(dc, rc);
    PaintParentSurface(buffer.dc(), hwnd);
    std::wstring text;
    LRESULT sel = SendMessageW(hwnd, CB_GETCURSEL, 0, 0);
    LONG style = GetWindowLongW(hwnd, GWL_STYLE);
    // The selection's text is read unless the combo is owner-drawn without CBS_HASSTRINGS. Texts
    // of 4096 or more characters are left empty.
    if (sel != CB_ERR && (!(style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) || (style & CBS_HASSTRINGS))) {
        LRESULT n = SendMessageW(hwnd, CB_GETLBTEXTLEN, sel, 0);
        if (n > 0 && n < 4096) {
            text.assign(static_cast<std::size_t>(n) + 1, L'\0');
            LRESULT got = SendMessageW(hwnd, CB_GETLBTEXT, sel, reinterpret_cast<LPARAM>(text.data()));
            text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
        }
    }
    // Unlike buttons, only one state bit is set: disabled, else hover, else normal.
    unsigned state = !IsWindowEnabled(hwnd) ? kStateDisabled : (ui && ui->hover) ? kStateHover : kStateNormal;
    Kit& kit = Kit::Get();
    std::lock_guard<std::recursive_mutex> guard(kit.lock);
    Settings s = kit.ItemSettings(sk.item, sk.kind);
    Painter p(kit, buffer.dc());
    if (const Paint* paint = StatePaint(s, L"image.", state)) p.Fill(rc, *paint);
    // The arrow area is a square at the right, as wide as the control is high. The text runs from
    // 6 px in to the arrow's left edge.
    int button = rc.bottom - rc.top;
    RECT arrow{rc.right - button, rc.top, rc.right, rc.bottom};
    if (const Paint* a = s.PaintOf(L"arrow")) p.Fill(arrow, *a);
    RECT text_rc{rc.left + 6, rc.top, rc.right - button, rc.bottom};
    p.Text(text_rc, text, kit.Font(s.Word(L"font")), TextColor(s, state), Align::Near, Align::Center, false, true);
    const DrawLayer* layer = kit.state.Layer(reinterpret_cast<WindowKey>(hwnd), kWindowRow, 0);
    p.DrawItems(rc, s.draws, layer, state);
}

// ---- Lists -------------------------------------------------------------------

struct RowView {
    // Compared with WindowUi::hover_row and used as the row key of the state store's layers.
    INT_PTR key;      // what the program calls the row (index or HTREEITEM)
    RECT rect;        // the row (or the cell) in client coordinates
    // The list view sub-item index. 0 for list boxes and trees.
    int column;
    bool selected;
    // True for odd rows: odd index for lists, odd visible position for trees.
    bool alt;
    std::wstring text;
    int level;        // tree depth
};

// Takes the draw layer for this row and column. A layer naming a row style overlays that style on
// the item's settings before anything is painted.
void PaintRow(Painter& p, Kit& kit, HWND hwnd, const Settings& base, const std::wstring& item, const RowView& row,
              bool hover) {
    WindowKey key = reinterpret_cast<WindowKey>(hwnd);
    const DrawLayer* layer = kit.state.Layer(key, row.key, row.column);
    Settings s = base;
    if (layer && !layer->style.empty()) {
        if (const Settings* style = kit.RowStyle(item, layer->style)) {
            s.cells.clear();  // a style brings its own cells
            s.Overlay(*style);
        }
    }
    // Rows use selected, else hover, else normal as their state. Only the selected look outranks
    // hover.
    unsigned state = row.selected ? kStateSelected : hover ? kStateHover : kStateNormal;
    const Paint* bg = nullptr;
    // Background precedence is selected, or hover, then row.alt for odd rows, then row.normal.
    // Example: a selected odd row on a skin without row.selected gets row.alt.
    if (row.selected) bg = s.PaintOf(L"row.selected");
    else if (hover) bg = s.PaintOf(L"row.hover");
    if (!bg && row.alt) bg = s.PaintOf(L"row.alt");
    if (!bg) bg = s.PaintOf(L"row.normal");
    if (bg) p.Fill(row.rect, *bg);
    // A row the program gave draw items is drawn from them; any other shows
    // the control's own text.
    if (!s.cells.empty() && layer && !layer->empty()) {
        p.DrawItems(row.rect, s.cells, layer, state);
        return;
    }
    // The text colour falls back from row.color.selected (selected rows only) to row.color, then
    // color, then a fixed default.
    Color c = row.selected ? s.ColorOf(L"row.color.selected") : Color();
    if (!c.set) c = s.ColorOf(L"row.color");
    if (!c.set) c = s.ColorOf(L"color");
    RECT text_rc = row.rect;
    // Indents 4 px plus row.indent (default 16) per tree level. Example: level 2 starts text 36 px
    // in.
    text_rc.left += 4 + row.level * s.Int(L"row.indent", 16);
    text_rc.right -= 2;
    std::wstring font = s.Word(L"row.font", s.Word(L"font"));
    p.Text(text_rc, row.text, kit.Font(font), c.set ? ToColorRef(c) : RGB(0x2b, 0x3a, 0x4e), Align::Near,
           Align::Center, false, true);
}

// A tree's own procedure, for the kit's questions about its rows: under
// Wine each message through the window's subclass layers (the kit's among
// them) costs several server round trips, and the kit asks one or more a
// row; the subclass layers do not answer them.
WNDPROC TreeProc(HWND tree) { return reinterpret_cast<WNDPROC>(GetClassLongPtrW(tree, GCLP_WNDPROC)); }

// Owner-drawn list boxes without LBS_HASSTRINGS have no text to read. Lengths above 4096 are
// treated as empty.
std::wstring ListBoxText(HWND hwnd, int i) {
    LONG style = GetWindowLongW(hwnd, GWL_STYLE);
    if ((style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) && !(style & LBS_HASSTRINGS)) return {};
    LRESULT n = SendMessageW(hwnd, LB_GETTEXTLEN, i, 0);
    if (n <= 0 || n > 4096) return {};
    std::wstring text(static_cast<std::size_t>(n) + 1, L'\0');
    LRESULT got = SendMessageW(hwnd, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text.data()));
    text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return text;
}

// Collects, for each row in view, its rectangle, selection and text, starting at the control's top
// row. It stops at the first row that starts below the client area or whose rectangle cannot be
// read.
std::vector<RowView> VisibleRows(HWND hwnd, int kind) {
    std::vector<RowView> rows;
    RECT client = Container(hwnd);
    if (kind == DS_KIND_LISTBOX) {
        int count = static_cast<int>(SendMessageW(hwnd, LB_GETCOUNT, 0, 0));
        int top = static_cast<int>(SendMessageW(hwnd, LB_GETTOPINDEX, 0, 0));
        // Multiple- and extended-selection lists ask each row with LB_GETSEL. Single-selection
        // lists compare with the current selection.
        bool multi = GetWindowLongW(hwnd, GWL_STYLE) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL);
        int cur = static_cast<int>(SendMessageW(hwnd, LB_GETCURSEL, 0, 0));
        for (int i = std::max(top, 0); i < count; ++i) {
            RECT r;
            if (SendMessageW(hwnd, LB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r)) == LB_ERR) break;
            if (r.top >= client.bottom) break;
            bool sel = multi ? SendMessageW(hwnd, LB_GETSEL, i, 0) > 0 : i == cur;
            rows.push_back({i, r, 0, sel, i % 2 == 1, ListBoxText(hwnd, i), 0});
        }
    } else if (kind == DS_KIND_LISTCTRL) {
        int count = static_cast<int>(SendMessageW(hwnd, LVM_GETITEMCOUNT, 0, 0));
        int top = static_cast<int>(SendMessageW(hwnd, LVM_GETTOPINDEX, 0, 0));
        HWND header = reinterpret_cast<HWND>(SendMessageW(hwnd, LVM_GETHEADER, 0, 0));
        int columns = header ? static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) : 1;
        // The column count comes from the header, 1 without one, and is kept between 1 and 64.
        // Each column of a row becomes its own RowView.
        columns = std::clamp(columns, 1, 64);
        for (int i = std::max(top, 0); i < count; ++i) {
            RECT bounds{};
            bounds.left = LVIR_BOUNDS;
            if (!SendMessageW(hwnd, LVM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&bounds))) break;
            if (bounds.top >= client.bottom) break;
            bool sel = (SendMessageW(hwnd, LVM_GETITEMSTATE, i, LVIS_SELECTED) & LVIS_SELECTED) != 0;
            for (int c = 0; c < columns; ++c) {
                RECT cell{};
                cell.left = LVIR_BOUNDS;
                // LVM_GETSUBITEMRECT reads the sub-item index from top and the rectangle kind from
                // left.
                cell.top = c;
                // A cell whose rectangle cannot be read is skipped; the other cells of the row are
                // still listed.
                if (!SendMessageW(hwnd, LVM_GETSUBITEMRECT, i, reinterpret_cast<LPARAM>(&cell))) continue;
                if (c == 0 && columns > 1) {  // column 0's bounds span the row: cut at column 1
                    RECT next{};
                    next.left = LVIR_BOUNDS;
                    next.top = 1;
                    if (SendMessageW(hwnd, LVM_GETSUBITEMRECT, i, reinterpret_cast<LPARAM>(&next))) cell.right = next.left;
                }
                wchar_t buf[512] = {};
                LVITEMW lv{};
                lv.iSubItem = c;
                lv.pszText = buf;
                lv.cchTextMax = 512;
                // The text is cut at 511 characters.
                SendMessageW(hwnd, LVM_GETITEMTEXTW, i, reinterpret_cast<LPARAM>(&lv));
                rows.push_back({i, cell, c, sel, i % 2 == 1, buf, 0});
            }
        }
    } else if (kind == DS_KIND_TREE) {
        // Asked of the tree's own procedure (see TreeProc).
        const WNDPROC proc = TreeProc(hwnd);
        const auto ask = [&](UINT msg, WPARAM wp, LPARAM lp) { return CallWindowProcW(proc, hwnd, msg, wp, lp); };
        const auto next = [&](HTREEITEM from, UINT code) {
            return reinterpret_cast<HTREEITEM>(ask(TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(from)));
        };
        HTREEITEM item = next(nullptr, TVGN_FIRSTVISIBLE);
        HTREEITEM caret = next(nullptr, TVGN_CARET);
        int n = 0;
        // Stops after 1000 visible rows. Each row's rectangle is widened to the whole client
        // width.
        while (item && n < 1000) {
            RECT r{};
            std::memcpy(&r, &item, sizeof(item));  // TVM_GETITEMRECT takes the item in the rectangle
            if (!ask(TVM_GETITEMRECT, FALSE, reinterpret_cast<LPARAM>(&r))) break;
            if (r.top >= client.bottom) break;
            r.left = client.left;
            r.right = client.right;
            wchar_t buf[512] = {};
            TVITEMW tv{};
            tv.mask = TVIF_TEXT;
            tv.hItem = item;
            tv.pszText = buf;
            tv.cchTextMax = 512;
            ask(TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
            int level = 0;
            // The depth is the number of parents, counted up to 32.
            for (HTREEITEM up = item; level < 32;) {
                up = next(up, TVGN_PARENT);
                if (!up) break;
                ++level;
            }
            // The caret item counts as the selected row.
            rows.push_back({reinterpret_cast<INT_PTR>(item), r, 0, item == caret, n % 2 == 1, buf, level});
            item = next(item, TVGN_NEXTVISIBLE);
            ++n;
        }
    }
    return rows;
}

// Gives the key of the row under a client point, in the same form VisibleRows uses. It returns
// false over empty space or for other kinds.
bool RowAt(HWND hwnd, int kind, POINT pt, INT_PTR& row) {
    if (kind == DS_KIND_LISTBOX) {
        LRESULT r = SendMessageW(hwnd, LB_ITEMFROMPOINT, 0, MAKELPARAM(pt.x, pt.y));
        // A nonzero high word means the point lies outside the list box's client area.
        if (HIWORD(r)) return false;
        row = LOWORD(r);
        return true;
    }
    if (kind == DS_KIND_LISTCTRL) {
        LVHITTESTINFO hit{};
        hit.pt = pt;
        LRESULT r = SendMessageW(hwnd, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
        if (r < 0) return false;
        row = r;
        return true;
    }
    if (kind == DS_KIND_TREE) {
        TVHITTESTINFO hit{};
        hit.pt = pt;
        HTREEITEM item = reinterpret_cast<HTREEITEM>(SendMessageW(hwnd, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
        if (!item) return false;
        row = reinterpret_cast<INT_PTR>(item);
        return true;
    }
    return false;
}

// The background of a list the skin gives none: a list view's own colour
// as its program set it, else the system's.
void FillListBackground(HDC dc, HWND hwnd, int kind, const RECT& rc) {
    // CLR_NONE, meaning no colour of the list's own, selects the system window colour. A list
    // view's own colour gets a brush made and freed here.
    COLORREF own = kind == DS_KIND_LISTCTRL ? static_cast<COLORREF>(SendMessageW(hwnd, LVM_GETBKCOLOR, 0, 0))
                                            : CLR_NONE;
    if (own == CLR_NONE) {
        FillRect(dc, &rc, GetSysColorBrush(COLOR_WINDOW));
        return;
    }
    HBRUSH brush = CreateSolidBrush(own);
    FillRect(dc, &rc, brush);
    DeleteObject(brush);
}

// A list view's column header is its own child window: painting stays off it.
void ExcludeHeader(HDC dc, HWND hwnd, int kind) {
    if (kind != DS_KIND_LISTCTRL) return;
    HWND header = reinterpret_cast<HWND>(SendMessageW(hwnd, LVM_GETHEADER, 0, 0));
    if (!header || !IsWindowVisible(header)) return;
    RECT r;
    GetWindowRect(header, &r);
    // The header's screen rectangle is converted to the list's client coordinates.
    MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&r), 2);
    ExcludeClipRect(dc, r.left, r.top, r.right, r.bottom);
}

void PaintList(HDC dc, HWND hwnd, const Skinned& sk, const WindowUi* ui) {
    RECT rc = Container(hwnd);
    // Rows are read before the kit's lock is taken, by messages to the control and its tree
    // procedure.
    std::vector<RowView> rows = VisibleRows(hwnd, sk.kind);
    // The clip is set on dc before the buffer is made on it, so the header window keeps its own
    // painting.
    ExcludeHeader(dc, hwnd, sk.kind);
    Buffer buffer(dc, rc);
    Kit& kit = Kit::Get();
    std::lock_guard<std::recursive_mutex> guard(kit.lock);
    Settings s = kit.ItemSettings(sk.item, sk.kind);
    Painter p(kit, buffer.dc());
    const Paint* bg = s.PaintOf(L"background");
    // Paints the skin's background, else the list's own colour; then the layers, the rows, and the
    // window's draw items on top.
    if (bg && !bg->empty()) p.Fill(rc, *bg);
    else FillListBackground(buffer.dc(), hwnd, sk.kind, rc);
    const DrawLayer* layer = kit.state.Layer(reinterpret_cast<WindowKey>(hwnd), kWindowRow, 0);
    p.Layers(rc, s.layers, kStateNormal);
    for (const RowView& row : rows)
        PaintRow(p, kit, hwnd, s, sk.item, row, ui && ui->has_hover_row && ui->hover_row == row.key);
    p.DrawItems(rc, s.draws, layer, kStateNormal);
}

// The tree items under `item`, itself included.
void Subtree(HWND tree, WNDPROC proc, HTREEITEM item, std::vector<HTREEITEM>& out) {
    // Collects the items depth-first, parents before children, through the tree's class procedure.
    // It stops adding once more than 100000 are held.
    if (out.size() > 100000) return;
    out.push_back(item);
    const auto next = [&](HTREEITEM from, UINT code) {
        return reinterpret_cast<HTREEITEM>(CallWindowProcW(proc, tree, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(from)));
    };
    for (HTREEITEM c = next(item, TVGN_CHILD); c; c = next(c, TVGN_NEXT)) Subtree(tree, proc, c, out);
}

// ---- Edit boxes --------------------------------------------------------------

HBRUSH SolidBrushOf(COLORREF color) {
    // Brushes are kept for the life of the process, one per colour. After 256 colours, any new
    // colour gets the system window brush instead.
    static std::map<COLORREF, HBRUSH> brushes;  // few colours, kept for the process
    std::lock_guard<std::recursive_mutex> guard(Kit::Get().lock);
    auto it = brushes.find(color);
    if (it != brushes.end()) return it->second;
    if (brushes.size() >= 256) return GetSysColorBrush(COLOR_WINDOW);
    return brushes[color] = CreateSolidBrush(color);
}

// Only controls with WS_BORDER, a client edge or a static edge are framed, and only when the skin
// sets a frame colour.
void PaintControlFrame(HWND hwnd, const Skinned& sk) {
    LONG style = GetWindowLongW(hwnd, GWL_STYLE), ex = GetWindowLongW(hwnd, GWL_EXSTYLE);
    if (!(style & WS_BORDER) && !(ex & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE))) return;
    Kit& kit = Kit::Get();
    Color frame, back;
    {
        std::lock_guard<std::recursive_mutex> guard(kit.lock);
        Settings s = kit.ItemSettings(sk.item, sk.kind);
        // frame.focus applies while the control has the focus, if the skin sets it. Otherwise
        // frame is used.
        frame = GetFocus() == hwnd && s.ColorOf(L"frame.focus").set ? s.ColorOf(L"frame.focus") : s.ColorOf(L"frame");
        back = s.ColorOf(L"back");
    }
    if (!frame.set) return;
    HDC dc = GetWindowDC(hwnd);
    RECT wr;
    GetWindowRect(hwnd, &wr);
    OffsetRect(&wr, -wr.left, -wr.top);
    // A 1-px ring in the frame colour is drawn on the window's outer edge.
    FrameRect(dc, &wr, SolidBrushOf(ToColorRef(frame)));
    // With a client edge, the next ring in is painted in the box's back colour, or the system
    // window colour without one.
    if (ex & WS_EX_CLIENTEDGE) {
        InflateRect(&wr, -1, -1);
        FrameRect(dc, &wr, back.set ? SolidBrushOf(ToColorRef(back)) : GetSysColorBrush(COLOR_WINDOW));
    }
    ReleaseDC(hwnd, dc);
}

// Colours of a skinned edit box, asked of its parent.
bool EditColors(HWND child, HDC dc, LRESULT& brush) {
    Skinned sk;
    if (!Lookup(child, sk) || sk.kind != DS_KIND_EDIT) return false;
    Kit& kit = Kit::Get();
    std::lock_guard<std::recursive_mutex> guard(kit.lock);
    Settings s = kit.ItemSettings(sk.item, sk.kind);
    Color back = s.ColorOf(L"back"), text = s.ColorOf(L"color");
    if (!back.set && !text.set) return false;
    if (text.set) SetTextColor(dc, ToColorRef(text));
    // Without a back colour, the system window colour is used for both SetBkColor and the brush.
    COLORREF b = back.set ? ToColorRef(back) : GetSysColor(COLOR_WINDOW);
    SetBkColor(dc, b);
    brush = reinterpret_cast<LRESULT>(SolidBrushOf(b));
    return true;
}

// ---- Mouse tracking ----------------------------------------------------------

void TrackLeave(HWND hwnd, WindowUi* ui) {
    // Asks for one WM_MOUSELEAVE per visit. tracking records whether TrackMouseEvent accepted the
    // request.
    if (ui->tracking) return;
    TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE, hwnd, 0};
    ui->tracking = TrackMouseEvent(&tme) != FALSE;
}

// Runs a message the control's own procedure answers by painting at once:
// with redrawing off, so only the kit's painting shows, then repaints.
LRESULT Quietly(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // Hidden windows are passed through without the redraw switch. Visible ones are invalidated
    // afterwards without erasing, so WM_PAINT draws them again.
    bool visible = IsWindowVisible(hwnd);
    if (visible) DefWindowProcW(hwnd, WM_SETREDRAW, FALSE, 0);
    LRESULT r = DefSubclassProc(hwnd, msg, wp, lp);
    if (visible) {
        DefWindowProcW(hwnd, WM_SETREDRAW, TRUE, 0);
        InvalidateRect(hwnd, nullptr, FALSE);
    }
    return r;
}

// These are the messages per kind that Quietly wraps; every other kind and message returns false.
bool PaintsAtOnce(int kind, UINT msg) {
    switch (kind) {
    case DS_KIND_BUTTON: case DS_KIND_CHECKBOX: case DS_KIND_RADIO:
        return msg == BM_SETSTATE || msg == BM_SETCHECK || msg == BM_SETSTYLE || msg == WM_SETTEXT ||
               msg == WM_ENABLE || msg == WM_UPDATEUISTATE;
    case DS_KIND_STATIC:
        return msg == WM_SETTEXT || msg == WM_ENABLE || msg == STM_SETIMAGE || msg == STM_SETICON;
    case DS_KIND_COMBOBOX:
        return msg == CB_SETCURSEL || msg == WM_ENABLE || msg == CB_SELECTSTRING;
    default:
        return false;
    }
}

// Messages after which the control shows a new state the kit must paint.
bool ChangesLook(int kind, UINT msg) {
    switch (msg) {
    case WM_SETFOCUS: case WM_KILLFOCUS: case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_LBUTTONDBLCLK:
    case WM_KEYDOWN: case WM_KEYUP: case WM_CAPTURECHANGED: case WM_ENABLE: case WM_SETTEXT:
        return true;
    case LB_SETCURSEL: case LB_SETSEL: case LB_SETTOPINDEX: case LB_INSERTSTRING: case LB_ADDSTRING:
    case LB_DELETESTRING: case LB_RESETCONTENT: case LB_SETITEMHEIGHT:
        return kind == DS_KIND_LISTBOX;
    case SBM_SETSCROLLINFO: case SBM_SETPOS: case SBM_SETRANGE: case WM_VSCROLL: case WM_HSCROLL:
        return kind == DS_KIND_SCROLLBAR || kind == DS_KIND_LISTBOX || kind == DS_KIND_LISTCTRL || kind == DS_KIND_TREE;
    case WM_MOUSEWHEEL:
        return kind == DS_KIND_LISTBOX || kind == DS_KIND_LISTCTRL || kind == DS_KIND_TREE;
    case CB_SETCURSEL: case CB_SHOWDROPDOWN:
        return kind == DS_KIND_COMBOBOX;
    default:
        return false;
    }
}

// Keeps the draw items of list rows on their rows as rows come and go.
void FollowRows(HWND hwnd, int kind, UINT msg, WPARAM wp, LPARAM lp, LRESULT result,
                const std::vector<HTREEITEM>& doomed) {
    Kit& kit = Kit::Get();
    std::lock_guard<std::recursive_mutex> guard(kit.lock);
    WindowKey key = reinterpret_cast<WindowKey>(hwnd);
    if (kind == DS_KIND_LISTBOX) {
        LONG style = GetWindowLongW(hwnd, GWL_STYLE);
        switch (msg) {
        case LB_INSERTSTRING:
            // A new row at index result moves the row keys at and after it.
            if (result >= 0) kit.state.RowsInserted(key, result);
            break;
        case LB_ADDSTRING:  // a sorted list may put the row anywhere
            // An unsorted list box appends, so no existing row moves.
            if (result >= 0 && (style & LBS_SORT)) kit.state.RowsInserted(key, result);
            break;
        case LB_DELETESTRING:
            // LB_ERR means nothing was deleted.
            if (result != LB_ERR) kit.state.RowRemoved(key, static_cast<RowKey>(wp));
            break;
        case LB_RESETCONTENT:
            kit.state.RowsCleared(key);
            break;
        }
    } else if (kind == DS_KIND_LISTCTRL) {
        switch (msg) {
        case LVM_INSERTITEMW:
        case LVM_INSERTITEMA:
            if (result >= 0) kit.state.RowsInserted(key, result);
            break;
        case LVM_DELETEITEM:
            if (result) kit.state.RowRemoved(key, static_cast<RowKey>(wp));
            break;
        case LVM_DELETEALLITEMS:
            if (result) kit.state.RowsCleared(key);
            break;
        }
    } else if (kind == DS_KIND_TREE && msg == TVM_DELETEITEM && result) {
        // Deleting the root or null clears every row. Otherwise each item of the removed subtree,
        // gathered before the delete, is forgotten.
        if (lp == 0 || reinterpret_cast<HTREEITEM>(lp) == TVI_ROOT) kit.state.RowsCleared(key);
        else
            for (HTREEITEM item : doomed) kit.state.RowForgotten(key, reinterpret_cast<RowKey>(item));
    }
}

// Drops everything the state store keeps for the window. Detach calls it, and SkinChildren calls
// it when installing fails.
void ForgetWindow(HWND hwnd) {
    Kit& kit = Kit::Get();
    std::lock_guard<std::recursive_mutex> guard(kit.lock);
    kit.state.Forget(reinterpret_cast<WindowKey>(hwnd));
}

// ---- Window procedures -----------------------------------------------------
//
// A skinned window's messages go through one of two tables, read top to
// bottom: one for dialogs and plain windows, one for controls. A handler
// either answers the message (returns true and sets the result) or leaves
// it to the window's own procedure.

struct Message {
    HWND hwnd;
    UINT msg;
    WPARAM wp;
    LPARAM lp;
    // Refers to SkinProc's local Skinned, so a Message lives only within one SkinProc call.
    const Skinned& sk;
    // The WindowUi passed as subclass data. It is set for each window subclassed under
    // kSkinSubclass.
    WindowUi* ui;

    LRESULT Default() const { return DefSubclassProc(hwnd, msg, wp, lp); }
    POINT Point() const { return POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}; }
    // Framed means a dialog whose frame the kit draws: flag 1 on DS_KIND_DIALOG.
    bool Framed() const { return sk.kind == DS_KIND_DIALOG && sk.flag == 1; }
};

using Handler = bool (*)(const Message& m, LRESULT& result);

// Pairs a message with its handler in a route table.
struct Route {
    UINT msg;
    Handler handler;
};

// Only the first route whose message matches is tried. Its answer is final, so later entries for
// the same message are never reached.
template <std::size_t N>
bool Dispatch(const Route (&routes)[N], const Message& m, LRESULT& result) {
    for (const Route& route : routes)
        if (route.msg == m.msg) return route.handler(m, result);
    return false;
}

// -- Dialogs

bool DialogErase(const Message& m, LRESULT& result) {
    // The erase DC comes in wp. The whole frame is painted during erase.
    HDC dc = reinterpret_cast<HDC>(m.wp);
    RECT rc = Container(m.hwnd);
    Buffer buffer(dc, rc);
    Kit& kit = Kit::Get();
    std::lock_guard<std::recursive_mutex> guard(kit.lock);
    Settings s = kit.ItemSettings(m.sk.item, m.sk.kind);
    const Paint* bg = s.PaintOf(L"background");
    // A child panel without a background of its own shows its parent's.
    if ((!bg || bg->empty()) && (GetWindowLongPtrW(m.hwnd, GWL_STYLE) & WS_CHILD)) PaintParentSurface(buffer.dc(), m.hwnd);
    Painter p(kit, buffer.dc());
    // Passes ui so the caption buttons show their hover and pressed looks.
    PaintFrame(p, m.hwnd, rc, m.sk, s, kit.state.Layer(reinterpret_cast<WindowKey>(m.hwnd), kWindowRow, 0), m.ui);
    // A result of 1 tells the system the background is erased.
    result = 1;
    return true;
}

// The kit's caption drags the window, except over its caption buttons.
bool DialogHitTest(const Message& m, LRESULT& result) {
    // The default answer comes first. Only client hits on framed dialogs may change.
    result = m.Default();
    if (!m.Framed() || result != HTCLIENT) return true;
    POINT pt = m.Point();
    // WM_NCHITTEST gives screen coordinates.
    ScreenToClient(m.hwnd, &pt);
    Kit& kit = Kit::Get();
    std::lock_guard<std::recursive_mutex> guard(kit.lock);
    Settings s = kit.ItemSettings(m.sk.item, m.sk.kind);
    // Points below the caption band, or on a caption button, stay client hits. The rest of the
    // band drags the window as a caption.
    if (pt.y >= s.Int(L"caption", 0)) return true;
    for (const SysButton& b : SysButtons(m.hwnd, s))
        if (PtInRect(&b.rect, pt)) return true;
    result = HTCAPTION;
    return true;
}

// Controls the kit does not draw (opted out, group boxes, pictures) get the
// dialog's surface as their background, unless the program gave them a
// brush of its own.
bool DialogControlColor(const Message& m, LRESULT& result) {
    result = m.Default();
    HWND child = reinterpret_cast<HWND>(m.lp);
    HBRUSH plain = GetSysColorBrush(COLOR_BTNFACE);
    // A reply other than the system button-face brush is taken as the program's own and kept.
    // Skinned children paint themselves and keep the default too.
    if (reinterpret_cast<HBRUSH>(result) != plain || !child || SkinnedUi(child)) return true;
    HDC dc = reinterpret_cast<HDC>(m.wp);
    SetBkMode(dc, TRANSPARENT);
    Kit& kit = Kit::Get();
    {
        std::lock_guard<std::recursive_mutex> guard(kit.lock);
        // The text colour is the dialog item's normal colour.
        SetTextColor(dc, TextColor(kit.ItemSettings(m.sk.item, m.sk.kind), kStateNormal));
    }
    result = reinterpret_cast<LRESULT>(SurfaceBrush(child, dc));
    return true;
}

// A framed dialog is neither maximised nor restored from its caption.
bool DialogCaptionDoubleClick(const Message& m, LRESULT& result) {
    // Non-framed dialogs, and double clicks outside the caption, go on to the default handling.
    if (!m.Framed() || m.wp != HTCAPTION) return false;
    result = 0;
    return true;
}

// The caption button under the point, -1 for none.
int SysButtonAt(const Message& m) {
    // Mouse messages carry client coordinates, the same ones SysButtons uses.
    POINT pt = m.Point();
    Kit& kit = Kit::Get();
    std::lock_guard<std::recursive_mutex> guard(kit.lock);
    Settings s = kit.ItemSettings(m.sk.item, m.sk.kind);
    for (const SysButton& b : SysButtons(m.hwnd, s))
        if (PtInRect(&b.rect, pt)) return b.which;
    return -1;
}

// The default procedure also sees the move. A change of hot button repaints through erase, where
// the frame is drawn.
bool DialogMouseMove(const Message& m, LRESULT&) {
    if (!m.Framed()) return false;
    int over = SysButtonAt(m);
    if (over != m.ui->hot_sysbutton) {
        m.ui->hot_sysbutton = over;
        InvalidateRect(m.hwnd, nullptr, TRUE);
    }
    TrackLeave(m.hwnd, m.ui);
    return false;
}

// Takes the capture so the release reaches this window even off the button.
bool DialogButtonDown(const Message& m, LRESULT& result) {
    if (!m.Framed()) return false;
    int over = SysButtonAt(m);
    if (over < 0) return false;
    m.ui->down_sysbutton = over;
    SetCapture(m.hwnd);
    InvalidateRect(m.hwnd, nullptr, TRUE);
    result = 0;
    return true;
}

// A caption button acts when the button is let go over it.
bool DialogButtonUp(const Message& m, LRESULT& result) {
    // A release with no pressed caption button goes on to the default handling.
    if (!m.Framed() || m.ui->down_sysbutton < 0) return false;
    int over = SysButtonAt(m), down = m.ui->down_sysbutton;
    // down_sysbutton is cleared before ReleaseCapture, so the WM_CAPTURECHANGED it causes finds
    // nothing pressed.
    m.ui->down_sysbutton = -1;
    ReleaseCapture();
    InvalidateRect(m.hwnd, nullptr, TRUE);
    // Posted, not sent, so the command runs after this message returns. It goes only when the
    // release lands on the button that was pressed.
    if (over == down) PostMessageW(m.hwnd, WM_SYSCOMMAND, down == 0 ? SC_CLOSE : SC_MINIMIZE, 0);
    result = 0;
    return true;
}

bool DialogCaptureChanged(const Message& m, LRESULT&) {
    // lp names the window gaining the capture. Losing it elsewhere drops the pressed look.
    if (m.ui->down_sysbutton >= 0 && reinterpret_cast<HWND>(m.lp) != m.hwnd) {
        m.ui->down_sysbutton = -1;
        InvalidateRect(m.hwnd, nullptr, TRUE);
    }
    return false;
}

bool DialogMouseLeave(const Message& m, LRESULT&) {
    m.ui->tracking = false;
    if (m.ui->hot_sysbutton >= 0) {
        m.ui->hot_sysbutton = -1;
        InvalidateRect(m.hwnd, nullptr, TRUE);
    }
    return false;
}

// A new size needs a new rounded region. The whole window is repainted with erase, because the
// frame is drawn during erase.
bool DialogSize(const Message& m, LRESULT& result) {
    result = m.Default();
    Kit& kit = Kit::Get();
    {
        std::lock_guard<std::recursive_mutex> guard(kit.lock);
        ApplyCorners(m.hwnd, kit.ItemSettings(m.sk.item, m.sk.kind), m.sk);
    }
    InvalidateRect(m.hwnd, nullptr, TRUE);
    return true;
}

// The title is drawn by the kit: a new text repaints the caption.
bool DialogSetText(const Message& m, LRESULT& result) {
    // The default runs first, so WindowText reads the new title when the caption repaints.
    result = m.Default();
    if (m.Framed()) InvalidateRect(m.hwnd, nullptr, TRUE);
    return true;
}

// Dialog routes. A handler returning false leaves the message to the dialog's own procedure.
constexpr Route kDialogRoutes[] = {
    {WM_ERASEBKGND, DialogErase},
    {WM_NCHITTEST, DialogHitTest},
    {WM_CTLCOLORSTATIC, DialogControlColor},
    {WM_CTLCOLORBTN, DialogControlColor},
    {WM_NCLBUTTONDBLCLK, DialogCaptionDoubleClick},
    {WM_MOUSEMOVE, DialogMouseMove},
    {WM_LBUTTONDOWN, DialogButtonDown},
    {WM_LBUTTONUP, DialogButtonUp},
    {WM_CAPTURECHANGED, DialogCaptureChanged},
    {WM_MOUSELEAVE, DialogMouseLeave},
    {WM_SIZE, DialogSize},
    {WM_SETTEXT, DialogSetText},
};

// -- Controls

// Controls whose own painting shows: edit boxes, picture statics, editable
// combo boxes and group boxes.
bool PaintsItself(HWND hwnd, int kind) {
    LONG style = GetWindowLongW(hwnd, GWL_STYLE);
    switch (kind) {
    case DS_KIND_EDIT: return true;
    case DS_KIND_STATIC: return IsImageStatic(hwnd);
    // The low two bits are the combo type. Only drop-down lists are painted by the kit.
    case DS_KIND_COMBOBOX: return (style & 3) != CBS_DROPDOWNLIST;
    // Among button kinds, only group boxes paint themselves.
    default: return IsButtonKind(kind) && (style & BS_TYPEMASK) == BS_GROUPBOX;
    }
}

// Paints the whole control for every kind not left to its own painting. Kinds without a painter of
// their own get the surface that PaintSurface draws.
bool ControlPaint(const Message& m, LRESULT& result) {
    if (PaintsItself(m.hwnd, m.sk.kind)) return false;
    PAINTSTRUCT ps;
    // A DC in wp is painted directly. Otherwise BeginPaint provides one, paired with EndPaint
    // below.
    HDC dc = m.wp ? reinterpret_cast<HDC>(m.wp) : BeginPaint(m.hwnd, &ps);
    switch (m.sk.kind) {
    case DS_KIND_BUTTON: case DS_KIND_CHECKBOX: case DS_KIND_RADIO: PaintButton(dc, m.hwnd, m.sk, m.ui); break;
    case DS_KIND_STATIC: PaintStatic(dc, m.hwnd, m.sk, true); break;
    case DS_KIND_LISTBOX: case DS_KIND_LISTCTRL: case DS_KIND_TREE: PaintList(dc, m.hwnd, m.sk, m.ui); break;
    case DS_KIND_COMBOBOX: PaintCombo(dc, m.hwnd, m.sk, m.ui); break;
    case DS_KIND_SCROLLBAR: PaintScrollBar(dc, m.hwnd, m.sk, m.ui); break;
    case DS_KIND_PROGRESS: PaintProgress(dc, m.hwnd, m.sk); break;
    default: {
        RECT rc = Container(m.hwnd);
        PaintSurface(dc, m.hwnd, rc, 0);
    }
    }
    if (!m.wp) EndPaint(m.hwnd, &ps);
    result = 0;
    return true;
}

// Controls the kit paints whole need no erasing; a picture static gets the
// surface under its picture.
bool ControlErase(const Message& m, LRESULT& result) {
    // Picture statics get the surface painted during erase. Their own WM_PAINT then draws the
    // picture over it.
    if (m.sk.kind == DS_KIND_STATIC && IsImageStatic(m.hwnd)) {
        PaintStatic(reinterpret_cast<HDC>(m.wp), m.hwnd, m.sk, false);
        result = 1;
        return true;
    }
    // Edit boxes erase as usual. Everything else reports erased without drawing, since WM_PAINT
    // covers the whole client area.
    if (m.sk.kind == DS_KIND_EDIT) return false;
    result = 1;
    return true;
}

// Edit boxes and lists keep their own border, drawn over in the skin's colours.
bool ControlFramePaint(const Message& m, LRESULT& result) {
    // Only edit boxes and lists are handled here.
    if (m.sk.kind != DS_KIND_EDIT && !IsListKind(m.sk.kind)) return false;
    // The control's own non-client painting (edges, scroll bars) runs first; the skin's frame is
    // drawn over it.
    result = m.Default();
    PaintControlFrame(m.hwnd, m.sk);
    return true;
}

bool ControlMouseMove(const Message& m, LRESULT&) {
    TrackLeave(m.hwnd, m.ui);
    // Lists repaint only when the hovered row changes; other controls repaint when the pointer
    // first enters. Both invalidate without erasing.
    if (IsListKind(m.sk.kind)) {
        INT_PTR row = 0;
        bool has = RowAt(m.hwnd, m.sk.kind, m.Point(), row);
        if (has != m.ui->has_hover_row || row != m.ui->hover_row) {
            m.ui->has_hover_row = has;
            m.ui->hover_row = row;
            InvalidateRect(m.hwnd, nullptr, FALSE);
        }
    } else if (!m.ui->hover) {
        m.ui->hover = true;
        InvalidateRect(m.hwnd, nullptr, FALSE);
    }
    return false;
}

bool ControlMouseLeave(const Message& m, LRESULT&) {
    m.ui->tracking = false;
    // Leaving clears the hover flag and the hovered row together, with one repaint if either was
    // set.
    if (m.ui->hover || m.ui->has_hover_row) {
        m.ui->hover = false;
        m.ui->has_hover_row = false;
        InvalidateRect(m.hwnd, nullptr, FALSE);
    }
    return false;
}

// An edit box's frame shows whether it has the focus.
bool ControlFocus(const Message& m, LRESULT& result) {
    if (m.sk.kind != DS_KIND_EDIT) return false;
    result = m.Default();
    // RDW_FRAME brings a WM_NCPAINT, where ControlFramePaint picks the focus or plain frame
    // colour.
    RedrawWindow(m.hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
    return true;
}

// Control routes. Messages not listed here, and handlers returning false, go to ControlDefault.
constexpr Route kControlRoutes[] = {
    {WM_PAINT, ControlPaint},
    {WM_ERASEBKGND, ControlErase},
    {WM_NCPAINT, ControlFramePaint},
    {WM_MOUSEMOVE, ControlMouseMove},
    {WM_MOUSELEAVE, ControlMouseLeave},
    {WM_SETFOCUS, ControlFocus},
    {WM_KILLFOCUS, ControlFocus},
};

// Every other message of a control: its own procedure handles it, and the
// kit follows what changed (rows, looks).
LRESULT ControlDefault(const Message& m) {
    // Messages the control paints at once go through Quietly. Everything else gets row-key
    // bookkeeping for lists and a repaint for look changes.
    int kind = m.sk.kind;
    if (PaintsAtOnce(kind, m.msg)) return Quietly(m.hwnd, m.msg, m.wp, m.lp);
    std::vector<HTREEITEM> doomed;
    // The subtree is gathered before the delete, while its handles still exist.
    if (kind == DS_KIND_TREE && m.msg == TVM_DELETEITEM && m.lp && reinterpret_cast<HTREEITEM>(m.lp) != TVI_ROOT)
        Subtree(m.hwnd, TreeProc(m.hwnd), reinterpret_cast<HTREEITEM>(m.lp), doomed);
    LRESULT r = m.Default();
    if (IsListKind(kind)) FollowRows(m.hwnd, kind, m.msg, m.wp, m.lp, r, doomed);
    // Edit boxes paint themselves, so they are never invalidated here.
    if (ChangesLook(kind, m.msg) && kind != DS_KIND_EDIT) InvalidateRect(m.hwnd, nullptr, FALSE);
    return r;
}

// The end of a window: the kit lets go of it and forgets it.
LRESULT Detach(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id, DWORD_PTR ref);

// WM_NCDESTROY is handled before anything else, under either id. Colour requests from skinned edit
// boxes are answered for skinned windows and hosts alike.
LRESULT CALLBACK SkinProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id, DWORD_PTR ref) {
    if (msg == WM_NCDESTROY) return Detach(hwnd, msg, wp, lp, id, ref);
    // Skinned edit boxes ask their parent, skinned or host, for colours.
    if (msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORSTATIC) {
        LRESULT brush;
        if (EditColors(reinterpret_cast<HWND>(lp), reinterpret_cast<HDC>(wp), brush)) return brush;
    }
    Skinned sk;
    // Host subclasses, and windows whose records are gone or have kind 0, pass straight to the
    // next procedure.
    if (id != kSkinSubclass || !Lookup(hwnd, sk)) return DefSubclassProc(hwnd, msg, wp, lp);
    Message m{hwnd, msg, wp, lp, sk, reinterpret_cast<WindowUi*>(ref)};
    LRESULT result = 0;
    if (IsDialogKind(sk.kind)) return Dispatch(kDialogRoutes, m, result) ? result : m.Default();
    return Dispatch(kControlRoutes, m, result) ? result : ControlDefault(m);
}

// Removes the subclass under the id it was called with. Only the skin subclass owns a WindowUi, so
// only it frees one and clears the window's records.
LRESULT Detach(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id, DWORD_PTR ref) {
    RemoveWindowSubclass(hwnd, SkinProc, id);
    Unregister(hwnd, id);
    if (id == kSkinSubclass) {
        delete reinterpret_cast<WindowUi*>(ref);
        ForgetWindow(hwnd);
    }
    return DefSubclassProc(hwnd, msg, wp, lp);
}

// Sets up a window for its kind once the subclass is in place. Settings and font are read under
// the lock, and the window work after that runs without it.
void SetUpKind(HWND hwnd, int kind, const std::wstring& item, int flag) {
    Kit& kit = Kit::Get();
    Settings s;
    HFONT font;
    {
        std::lock_guard<std::recursive_mutex> guard(kit.lock);
        s = kit.ItemSettings(item, kind);
        font = kit.Font(s.Word(L"font"));
    }
    Skinned sk{NormalKind(kind), item, flag};
    // A framed dialog loses the system caption, borders and edges, because the kit draws its own.
    // SWP_FRAMECHANGED makes the new styles take effect.
    if (sk.kind == DS_KIND_DIALOG && flag == 1) {
        LONG style = GetWindowLongW(hwnd, GWL_STYLE), ex = GetWindowLongW(hwnd, GWL_EXSTYLE);
        style &= ~(WS_CAPTION | WS_THICKFRAME | WS_BORDER | WS_DLGFRAME);
        ex &= ~(WS_EX_DLGMODALFRAME | WS_EX_CLIENTEDGE | WS_EX_WINDOWEDGE | WS_EX_STATICEDGE);
        // WS_CLIPCHILDREN keeps the dialog's painting off its children.
        SetWindowLongW(hwnd, GWL_STYLE, style | WS_CLIPCHILDREN);
        SetWindowLongW(hwnd, GWL_EXSTYLE, ex);
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        ApplyCorners(hwnd, s, sk);
    } else if (IsDialogKind(sk.kind)) {
        SetWindowLongW(hwnd, GWL_STYLE, GetWindowLongW(hwnd, GWL_STYLE) | WS_CLIPCHILDREN);
    } else if (sk.kind == DS_KIND_EDIT) {
        HWND parent = GetParent(hwnd);
        // The edit box's parent is made a host, unless it is already skinned or a host, so its
        // WM_CTLCOLOREDIT requests reach SkinProc. It is listed only after the subclass succeeds.
        if (parent && !SkinnedUi(parent) && !IsHost(parent) && SetWindowSubclass(parent, SkinProc, kHostSubclass, 0)) {
            std::lock_guard<std::recursive_mutex> guard(kit.lock);
            g_hosts.insert(parent);
        }
        // Rich edit boxes take the back colour through EM_SETBKGNDCOLOR and keep their font. Plain
        // edit boxes get the skin's font.
        if (IsRichEdit(hwnd)) {
            Color back = s.ColorOf(L"back");
            if (back.set) SendMessageW(hwnd, EM_SETBKGNDCOLOR, 0, ToColorRef(back));
        } else {
            SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        }
        // Forces a WM_NCPAINT so the frame is drawn in the skin's colours.
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    } else if (sk.kind == DS_KIND_LISTBOX || sk.kind == DS_KIND_LISTCTRL || sk.kind == DS_KIND_TREE || sk.kind == DS_KIND_COMBOBOX) {
        SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
}

}  // namespace

// A window already skinned keeps its subclass and WindowUi, and only SetUpKind runs again with the
// new kind, item and flag. A new WindowUi is registered only after the subclass succeeds, and is
// freed if it fails.
bool InstallSkin(HWND window, int kind, const std::wstring& item, int flag) {
    if (!SkinnedUi(window)) {
        auto* ui = new WindowUi;
        if (!SetWindowSubclass(window, SkinProc, kSkinSubclass, reinterpret_cast<DWORD_PTR>(ui))) {
            delete ui;
            return false;
        }
        std::lock_guard<std::recursive_mutex> guard(Kit::Get().lock);
        g_skinned[window] = ui;
    }
    SetUpKind(window, kind, item, flag);
    return true;
}

void RemoveSkin(HWND window) {
    // The WindowUi is freed only when the subclass is removed. A visible window is then repainted
    // in its own look, frame included.
    if (WindowUi* ui = SkinnedUi(window)) {
        if (RemoveWindowSubclass(window, SkinProc, kSkinSubclass)) {
            Unregister(window, kSkinSubclass);
            delete ui;
        }
        if (IsWindowVisible(window)) RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
    }
    // The host subclass is removed on its own, whether or not the window was skinned.
    if (IsHost(window) && RemoveWindowSubclass(window, SkinProc, kHostSubclass)) Unregister(window, kHostSubclass);
}

void Redraw(HWND window, bool children) {
    // Erasing is asked for too, because dialogs paint in WM_ERASEBKGND.
    UINT flags = RDW_INVALIDATE | RDW_ERASE | (children ? RDW_ALLCHILDREN : 0);
    RedrawWindow(window, nullptr, nullptr, flags);
}

// Gives the client rectangle. For framed dialogs it is shrunk to the area inside the border and
// below the caption band, with negative settings treated as 0. Example: a 400x300 client with
// border 2 and caption 30 gives {2, 30, 398, 298}.
bool SkinClientRect(HWND window, RECT& rect) {
    if (!GetClientRect(window, &rect)) return false;
    Skinned sk;
    if (!Lookup(window, sk) || !(sk.kind == DS_KIND_DIALOG && sk.flag == 1)) return true;
    Kit& kit = Kit::Get();
    std::lock_guard<std::recursive_mutex> guard(kit.lock);
    Settings s = kit.ItemSettings(sk.item, sk.kind);
    int border = std::max(0, s.Int(L"border", 0)), caption = std::max(0, s.Int(L"caption", 0));
    rect.left += border;
    rect.right -= border;
    rect.bottom -= border;
    rect.top += std::max(border, caption);
    // A rectangle smaller than the frame collapses to zero size rather than turning inside out.
    if (rect.right < rect.left) rect.right = rect.left;
    if (rect.bottom < rect.top) rect.bottom = rect.top;
    return true;
}

namespace {

// The kind a child control is drawn as when its dialog is skinned.
int KindOfControl(HWND hwnd) {
    // Class names are compared lowercased.
    std::wstring c = ClassOf(hwnd);
    std::transform(c.begin(), c.end(), c.begin(), ::towlower);
    LONG style = GetWindowLongW(hwnd, GWL_STYLE);
    if (c == L"button") {
        // Only push buttons, check boxes and radio buttons get a kind. Group boxes, owner-drawn
        // and other button types return 0.
        switch (style & BS_TYPEMASK) {
        case BS_PUSHBUTTON: case BS_DEFPUSHBUTTON: return DS_KIND_BUTTON;
        case BS_CHECKBOX: case BS_AUTOCHECKBOX: case BS_3STATE: case BS_AUTO3STATE: return DS_KIND_CHECKBOX;
        case BS_RADIOBUTTON: case BS_AUTORADIOBUTTON: return DS_KIND_RADIO;
        default: return 0;
        }
    }
    // Picture and etched statics return 0 and are left alone.
    if (c == L"static") return IsImageStatic(hwnd) ? 0 : DS_KIND_STATIC;
    if (c == L"edit" || c.find(L"richedit") != std::wstring::npos) return DS_KIND_EDIT;
    if (c == L"listbox") return DS_KIND_LISTBOX;
    if (c == L"syslistview32") return DS_KIND_LISTCTRL;
    if (c == L"combobox") return DS_KIND_COMBOBOX;
    if (c == L"scrollbar") return DS_KIND_SCROLLBAR;
    if (c == L"msctls_progress32") return DS_KIND_PROGRESS;
    if (c == L"systreeview32") return DS_KIND_TREE;
    return 0;
}

}  // namespace

// Only direct children are visited. Up to 4096 are collected first, then each is skinned.
void SkinChildren(HWND dialog) {
    std::vector<HWND> children;
    for (HWND c = GetWindow(dialog, GW_CHILD); c && children.size() < 4096; c = GetWindow(c, GW_HWNDNEXT))
        children.push_back(c);
    Kit& kit = Kit::Get();
    for (HWND child : children) {
        // Children carrying DS_NO_SKIN_PROP are skipped.
        if (GetPropW(child, DS_NO_SKIN_PROP)) continue;
        int kind = KindOfControl(child);
        if (kind == 0) continue;
        {
            std::lock_guard<std::recursive_mutex> guard(kit.lock);
            WindowKey key = reinterpret_cast<WindowKey>(child);
            // A child the state store already marks as skinned keeps its setup.
            if (kit.state.IsSkinned(key)) continue;
            // Each child is registered with its kind's item name and flag 0 (no frame) before it
            // is subclassed.
            kit.state.Attach(key, kind, KindItemName(kind), 0);
        }
        // The record is dropped again if subclassing fails.
        if (!InstallSkin(child, kind, KindItemName(kind), 0)) ForgetWindow(child);
    }
}

}  // namespace skin
