/*
 * Handles the games pane's two list boxes: a zone list whose rows hold zone ids, and a room list
 * whose rows hold record keys looked up in the model at each use. A zone selection is posted to
 * the parent as WM_ZONE_SELECTED. Room clicks post signup or details requests to the main window.
 * Both lists fill their own background and leave row drawing to the skin kit through per-row draw
 * values. The room list keeps at most one hot row: each mouse move first restores the last hot
 * row's button looks, then marks the row under the cursor.
 */
#include "game_lists.h"

#include "dskin.h"
#include "flicker_btn.h"
#include "lobby_messages.h"
#include "matchdata/formats.h"
#include "res/resource.h"
#include "wide.h"

namespace {

// The hit areas of a room row's two buttons, from the row's left and top.
constexpr RECT kSignupButton{92, 13, 135, 40};
// Starts where the signup button ends; with Inside's half-open test, x 135 from the row's left
// hits only the detail button.
constexpr RECT kDetailButton{135, 13, 178, 40};

// Half-open on the right and bottom: with row.left 0, x 92 is inside the signup area and x 135 is
// not.
bool Inside(const RECT& row, const RECT& area, POINT p) {
    return p.x >= row.left + area.left && p.x < row.left + area.right && p.y >= row.top + area.top &&
           p.y < row.top + area.bottom;
}

// Casting through short makes points left of or above the window, sent as large unsigned words,
// come out negative.
POINT PointOf(LPARAM lParam) { return POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))}; }

// Paints the whole client rectangle by an opaque text call with no text; the DC keeps the new
// background colour afterwards.
void FillClient(HWND hwnd, HDC dc, COLORREF color) {
    RECT rc;
    ::GetClientRect(hwnd, &rc);
    ::SetBkColor(dc, color);
    ::ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &rc, nullptr, 0, nullptr);  // fills without a brush
}

std::wstring Fmt(const wchar_t* format, int value) { return afx::Format(format, value); }

}  // namespace

void SetLinkCursor() { ::SetCursor(LobbyLinkCursor()); }

// ---------------------------------------------------------------------------
// Zone list.

using ZoneMap = afx::MessageMap<CGameListBox>;
// Chains to the base list box's map; selection changes come as notifications reflected from the
// parent.
const ZoneMap CGameListBox::messageMap{&afx::CListBox::messageMap, {
    ZoneMap::ReflectedCommand(LBN_SELCHANGE, &CGameListBox::OnSelChange),
    ZoneMap::On(WM_ERASEBKGND, &CGameListBox::OnEraseBkgnd),
    ZoneMap::On(WM_MOUSEMOVE, &CGameListBox::OnMouseMove),
}};

void CGameListBox::AddZone(const matchdata::ZoneEntry& zone) {
    // The zone id is stored as uint32 so that ZoneOf can recover negative ids. A negative row
    // means the insert failed, and the draw values are then skipped.
    const int row = InsertItem(GetCount(), static_cast<DWORD_PTR>(static_cast<std::uint32_t>(zone.zoneId)));
    if (row < 0) return;
    SetItemHeight(row, kRowHeight);
    // The row's number goes as the column too; a list box has one cell a row.
    for (const wchar_t* look : {L"%d_nomal", L"%d_over", L"%d_check"})
        dsSetDrawItemVisibleEx(m_hWnd, row, row, Fmt(look, zone.zoneId).c_str(), 1, 0);
}

std::int32_t CGameListBox::ZoneOf(int row) const {
    // Rows out of range, including -1 for no selection, give 0, which the callers here treat as no
    // zone.
    if (row < 0 || row >= GetCount()) return 0;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(GetItemData(row)));
}

void CGameListBox::OnSelChange(UINT) {
    const std::int32_t zone = ZoneOf(GetCurSel());
    // Zone 0 is never posted. wParam carries the id's bits as unsigned, and the parent's
    // OnZoneSelected casts them back.
    if (zone != 0) Parent().Post(WM_ZONE_SELECTED, static_cast<WPARAM>(static_cast<std::uint32_t>(zone)), 0);
}

LRESULT CGameListBox::OnEraseBkgnd(WPARAM wParam, LPARAM) {
    // Fills the list's blue background and makes later text on this DC transparent; TRUE tells the
    // system the background is done.
    FillClient(m_hWnd, reinterpret_cast<HDC>(wParam), RGB(7, 79, 167));
    ::SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
    return TRUE;
}

LRESULT CGameListBox::OnMouseMove(WPARAM, LPARAM lParam) {
    bool outside = true;
    // The link cursor shows only over a row that is not already selected; Default still runs for
    // normal handling.
    const int row = ItemFromPoint(PointOf(lParam), outside);
    if (!outside && row != GetCurSel()) SetLinkCursor();
    return Default();
}

// ---------------------------------------------------------------------------
// Room list.

using RoomMap = afx::MessageMap<CRoomListBox>;
const RoomMap CRoomListBox::messageMap{&afx::CListBox::messageMap, {
    RoomMap::ReflectedCommand(LBN_SELCHANGE, &CRoomListBox::OnSelChange),
    RoomMap::On(WM_LBUTTONDOWN, &CRoomListBox::OnLButtonDown),
    RoomMap::On(WM_MOUSEMOVE, &CRoomListBox::OnMouseMove),
    RoomMap::On(WM_ERASEBKGND, &CRoomListBox::OnEraseBkgnd),
}};

namespace {

// The look name takes a suffix from the room's level, so each level can have its own signup
// button, plain or hot.
std::wstring SignupLook(std::int32_t level, bool hot) {
    return std::wstring(hot ? L"room.listbox.item.btn_roomsignup.hot" : L"room.listbox.item.btn_roomsignup") +
           Wide(matchdata::RoomLevelSuffix(level));
}

constexpr wchar_t kDetailLook[] = L"room.listbox.item.btn_roomdetail";
constexpr wchar_t kDetailHotLook[] = L"room.listbox.item.btn_roomdetail.hot";

}  // namespace

void CRoomListBox::SetRoomTexts(int row, const matchdata::MatchRecord& room, bool redraw) {
    // Sets the one roominfo value in column 0; redraw decides whether the skin repaints the row
    // now.
    dsSetDrawItemValueEx(m_hWnd, row, 0, L"roominfo", Wide(matchdata::RoomInfoText(room)).c_str(), redraw);
}

void CRoomListBox::Fill(std::int32_t zone) {
    // Keeps the width and drops the height to 0 before refilling. The parent sets the real height
    // when it handles the WM_LAYOUT_ROOM_LIST posted at the end.
    const RECT place = RectInParent();
    Resize(place.right - place.left, 0);
    // The hot row is dropped before ResetContent, since its index would point into the new rows.
    hotRow_ = -1;
    ResetContent();
    const auto* list = model_ ? model_->ZoneList(zone) : nullptr;
    if (list) {
        for (const auto& r : *list) {
            // Null and non-room records are skipped; a failed insert stops the fill and keeps the
            // rows added so far.
            if (!r || !r->IsRoom()) continue;
            const int row = InsertItem(GetCount(), r->key);
            if (row < 0) break;
            SetItemHeight(row, kRowHeight);
            // Draw values are set with redraw off; the parent's layout handler invalidates the
            // list's area afterwards.
            dsSetDrawItemValueEx(m_hWnd, row, 0, L"roomicon", Fmt(L"room.listbox.item.icon.lv%d", r->tag).c_str(), 0);
            dsSetDrawItemValueEx(m_hWnd, row, 0, L"roomicon_over",
                                 Fmt(L"room.listbox.item.icon.lv%d.over", r->tag).c_str(), 0);
            dsSetDrawItemValueEx(m_hWnd, row, 0, L"btnsignup", SignupLook(r->tag, false).c_str(), 0);
            SetRoomTexts(row, *r, false);
        }
    }
    // Posted, so the parent lays out after this message returns, with the final row count.
    Parent().Post(WM_LAYOUT_ROOM_LIST);
}

void CRoomListBox::UpdateRoom(std::int32_t zone, std::int32_t matchId) {
    // The record is found by match id and its row by key, since rows carry keys. A record that is
    // not a room changes nothing, and the new text is set without an immediate redraw.
    const matchdata::MatchRecord* room = model_ ? model_->FindMatch64(zone, matchId) : nullptr;
    if (!room || !room->IsRoom()) return;
    for (int row = 0; row < GetCount(); ++row) {
        if (KeyOf(row) == room->key) {
            SetRoomTexts(row, *room, false);
            return;
        }
    }
}

int CRoomListBox::RowAt(POINT p, RECT& rect) const {
    // Scans from the first visible row and stops at the first row starting below p. rect keeps the
    // last row tested, and the callers use it for the button hit tests.
    for (int row = GetTopIndex(); row < GetCount(); ++row) {
        if (!GetItemRect(row, rect)) break;
        if (::PtInRect(&rect, p)) return row;
        if (rect.top > p.y) break;
    }
    return -1;
}

void CRoomListBox::OnSelChange(UINT) {
    // Any selection is cleared at once, so no room row stays selected; clicks are handled in
    // OnLButtonDown.
    if (GetCurSel() >= 0) SetCurSel(-1);
}

LRESULT CRoomListBox::OnLButtonDown(WPARAM, LPARAM lParam) {
    const POINT p = PointOf(lParam);
    RECT rect;
    const int row = RowAt(p, rect);
    // The record is looked up by the row's key at click time; a key no longer in the model posts
    // nothing.
    const matchdata::MatchRecord* r = row >= 0 && model_ ? model_->ByKey(KeyOf(row)) : nullptr;
    if (r) {
        HWND main = afx::MainWindow();
        // Every other point on the row, the detail button included, posts WM_MATCH_DETAILS. wParam
        // carries the key; for signup, lParam carries the low 32 bits of the match id.
        if (Inside(rect, kSignupButton, p)) {
            ::PostMessageW(main, WM_MATCH_SIGNUP, r->key, static_cast<LPARAM>(matchdata::Low32(r->matchId)));
        } else {
            ::PostMessageW(main, WM_MATCH_DETAILS, r->key, 0);
        }
    }
    return Default();
}

void CRoomListBox::ResetHot() {
    // A hot row that is no longer in the list, e.g. after a refill with fewer rows, is only
    // forgotten.
    if (hotRow_ < 0 || hotRow_ >= GetCount()) {
        hotRow_ = -1;
        return;
    }
    const matchdata::MatchRecord* r = model_ ? model_->ByKey(KeyOf(hotRow_)) : nullptr;
    // Both buttons get their plain look back whichever was hot; only the detail call asks for a
    // redraw.
    if (r) dsSetDrawItemValueEx(m_hWnd, hotRow_, 0, L"btnsignup", SignupLook(r->tag, false).c_str(), 0);
    dsSetDrawItemValueEx(m_hWnd, hotRow_, 0, L"btndetail", kDetailLook, 1);
    hotRow_ = -1;
}

LRESULT CRoomListBox::OnMouseMove(WPARAM, LPARAM lParam) {
    // Restoring first means that leaving a button, or moving within one, always returns it to
    // plain before it may be marked again.
    ResetHot();
    const POINT p = PointOf(lParam);
    RECT rect;
    const int row = RowAt(p, rect);
    const matchdata::MatchRecord* r = row >= 0 && model_ ? model_->ByKey(KeyOf(row)) : nullptr;
    // The hot signup look needs the record for its level; the hot detail look needs only a row
    // under the point.
    if (r && Inside(rect, kSignupButton, p)) {
        hotRow_ = row;
        dsSetDrawItemValueEx(m_hWnd, row, 0, L"btnsignup", SignupLook(r->tag, true).c_str(), 1);
    } else if (row >= 0 && Inside(rect, kDetailButton, p)) {
        hotRow_ = row;
        dsSetDrawItemValueEx(m_hWnd, row, 0, L"btndetail", kDetailHotLook, 1);
    }
    if (hotRow_ >= 0) SetLinkCursor();
    return Default();
}

LRESULT CRoomListBox::OnEraseBkgnd(WPARAM wParam, LPARAM) {
    // Grey-blue background; unlike the zone list, the text mode is left as it was.
    FillClient(m_hWnd, reinterpret_cast<HDC>(wParam), RGB(134, 159, 176));
    return TRUE;
}
