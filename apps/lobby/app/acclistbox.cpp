/*
 * Hit-tests the saved-accounts list on mouse input. A click inside a row's delete box posts that
 * row's index to the parent as WM_ACCOUNT_DELETE. Hovering a delete box switches that row's delete
 * image to its hover state and shows the hand cursor. A selection change posts WM_ACCOUNT_SELECT.
 * hot_ remembers the one row drawn as hovered, so the next mouse move can restore it.
 */
#include "acclistbox.h"

#include "dskin.h"
#include "lobby_messages.h"

#include <windowsx.h>

using Map = afx::MessageMap<CAccListbox>;
const Map CAccListbox::messageMap{&afx::CListBox::messageMap, {
    Map::On(WM_LBUTTONDOWN, &CAccListbox::OnLButtonDown),
    Map::On(WM_MOUSEMOVE, &CAccListbox::OnMouseMove),
    Map::ReflectedCommand(LBN_SELCHANGE, &CAccListbox::OnSelChange),
}};

RECT CAccListbox::DeleteBox(const RECT& row, int width) {
    // A box 16 pixels wide and 15 high, 1 pixel in from the right edge; for a list width of 200
    // and a row top of 30 it is {183, 40, 199, 55}.
    return RECT{width - 17, row.top + 10, width - 1, row.top + 25};
}

int CAccListbox::RowAt(POINT p, RECT* rowRect) const {
    const int count = GetCount();
    for (int i = 0; i < count; ++i) {
        RECT r;
        if (GetItemRect(i, r) && ::PtInRect(&r, p)) {
            if (rowRect) *rowRect = r;
            return i;
        }
    }
    // -1 when the point is over no item.
    return -1;
}

void CAccListbox::PostToOwner(UINT message, int row) const {
    if (HWND owner = ::GetParent(m_hWnd)) ::PostMessageW(owner, message, static_cast<WPARAM>(row), 0);
}

LRESULT CAccListbox::OnLButtonDown(WPARAM, LPARAM lParam) {
    const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    RECT row;
    const int index = RowAt(p, &row);
    if (index >= 0) {
        const RECT box = DeleteBox(row, ClientRect().right);
        if (::PtInRect(&box, p)) PostToOwner(WM_ACCOUNT_DELETE, index);
    }
    // Default() keeps the list box's own click handling, so a click on a delete box still selects
    // the row as well.
    return Default();
}

LRESULT CAccListbox::OnMouseMove(WPARAM, LPARAM lParam) {
    // The row hovered last goes back to its normal image before the new hover is found; the bound
    // check skips a row that has since been removed.
    if (hot_ >= 0 && hot_ < GetCount())
        dsSetDrawItemValueEx(m_hWnd, hot_, 0, L"deleteitem", L"logindlg.combobox.btn.delete.nomal", 1);
    hot_ = -1;
    const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    RECT row;
    const int index = RowAt(p, &row);
    if (index >= 0) {
        const RECT box = DeleteBox(row, ClientRect().right);
        if (::PtInRect(&box, p)) {
            hot_ = index;
            dsSetDrawItemValueEx(m_hWnd, index, 0, L"deleteitem", L"logindlg.combobox.btn.delete.over", 1);
            if (hand_) ::SetCursor(hand_);
        }
    }
    return Default();
}

void CAccListbox::OnSelChange(UINT) {
    const int selected = GetCurSel();
    // GetCurSel gives -1 when nothing is selected, and then nothing is posted.
    if (selected >= 0) PostToOwner(WM_ACCOUNT_SELECT, selected);
}
