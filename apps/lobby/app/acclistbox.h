// The drop-down list of saved accounts under the login window's account
// field: each row shows an account and a delete box at its right end. It
// posts the chosen row and the pressed delete box to its owner.
#pragma once

#include "afx/afx.h"

class CAccListbox : public afx::CListBox {
public:
    // The delete box of a row (list client coordinates, right and bottom excluded).
    static RECT DeleteBox(const RECT& row, int listWidth);

    void SetHandCursor(HCURSOR cursor) { hand_ = cursor; }
    int HotRow() const { return hot_; }
    void ResetHotRow() { hot_ = -1; }

    const afx::MessageMapBase& GetMessageMap() const override { return messageMap; }
    static const afx::MessageMap<CAccListbox> messageMap;

private:
    LRESULT OnLButtonDown(WPARAM, LPARAM lParam);
    LRESULT OnMouseMove(WPARAM, LPARAM lParam);
    void OnSelChange(UINT);
    int RowAt(POINT p, RECT* rowRect) const;
    void PostToOwner(UINT message, int row) const;

    int hot_ = -1;
    HCURSOR hand_ = nullptr;
};
