// Appends a text row to a tree view, for the skin's tests and gallery.
#pragma once

#include <windows.h>
#include <commctrl.h>

inline HTREEITEM AddTreeRow(HWND tree, HTREEITEM parent, const wchar_t* text) {
    TVINSERTSTRUCTW ins{};
    ins.hParent = parent;
    ins.hInsertAfter = TVI_LAST;
    ins.item.mask = TVIF_TEXT;
    ins.item.pszText = const_cast<wchar_t*>(text);
    return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins)));
}
