// Thin wrappers of the system controls. Bind one to a dialog's control with
// DataExchange::Control or SubclassDlgItem (its map then sees the control's
// messages and its reflected notices), or create it with Create.
#pragma once

#include "afx/wnd.h"

#include <commctrl.h>
#include <richedit.h>

#include <string>
#include <string_view>

namespace afx {

// Each member sends one button message through Send. The check states are BST_UNCHECKED (0),
// BST_CHECKED (1) and BST_INDETERMINATE (2).
class CButton : public CWnd {
public:
    int GetCheck() const { return static_cast<int>(Send(BM_GETCHECK)); }
    void SetCheck(int state) const { Send(BM_SETCHECK, static_cast<WPARAM>(state)); }
    // Returns the previous bitmap (the caller's to free).
    HBITMAP SetBitmap(HBITMAP bitmap) const {
        // The button draws the bitmap from BM_SETIMAGE only when it has the BS_BITMAP style.
        return reinterpret_cast<HBITMAP>(Send(BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
    }
};

class CStatic : public CWnd {
public:
    // Returns the previous bitmap (the caller's to free).
    HBITMAP SetBitmap(HBITMAP bitmap) const {
        // STM_SETIMAGE shows a bitmap in a static that has the SS_BITMAP style.
        return reinterpret_cast<HBITMAP>(Send(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
    }
    // Returns the handle the control holds, so the caller must not free it while it is still set.
    HBITMAP GetBitmap() const { return reinterpret_cast<HBITMAP>(Send(STM_GETIMAGE, IMAGE_BITMAP)); }
    // STM_SETICON replaces the icon and returns the previous one.
    HICON SetIcon(HICON icon) const { return reinterpret_cast<HICON>(Send(STM_SETICON, reinterpret_cast<WPARAM>(icon))); }
};

class CEdit : public CWnd {
public:
    // EM_LIMITTEXT caps what the user can type; 0 sets the largest limit the system allows.
    void LimitText(int characters) const { Send(EM_LIMITTEXT, static_cast<WPARAM>(characters)); }
    // A start of 0 with an end of -1 selects all the text; a start of -1 removes the selection.
    void SetSel(int start, int end) const { Send(EM_SETSEL, static_cast<WPARAM>(start), end); }
    void ReplaceSel(std::wstring_view text, bool canUndo = false) const;
    // One line of the text (line 0 of a single-line edit is all of it).
    std::wstring GetLine(int line) const;
};

// Members that return an index give CB_ERR (-1) on failure. GetCurSel gives CB_ERR when nothing is
// selected, and SetCurSel(-1) clears the selection and also returns CB_ERR.
class CComboBox : public CWnd {
public:
    int AddString(std::wstring_view text) const;
    int InsertString(int index, std::wstring_view text) const;
    int DeleteString(int index) const { return static_cast<int>(Send(CB_DELETESTRING, static_cast<WPARAM>(index))); }
    void ResetContent() const { Send(CB_RESETCONTENT); }
    int GetCount() const { return static_cast<int>(Send(CB_GETCOUNT)); }
    int GetCurSel() const { return static_cast<int>(Send(CB_GETCURSEL)); }
    int SetCurSel(int index) const { return static_cast<int>(Send(CB_SETCURSEL, static_cast<WPARAM>(index))); }
    std::wstring GetLBText(int index) const;
    // Item data is one pointer-sized value per row, set and read by index.
    DWORD_PTR GetItemData(int index) const { return static_cast<DWORD_PTR>(Send(CB_GETITEMDATA, static_cast<WPARAM>(index))); }
    int SetItemData(int index, DWORD_PTR data) const {
        return static_cast<int>(Send(CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data)));
    }
    // index -1 sets the height of the selection field.
    int SetItemHeight(int index, int height) const {
        return static_cast<int>(Send(CB_SETITEMHEIGHT, static_cast<WPARAM>(index), height));
    }
    void SetDroppedHeight(int height) const;
};

// A list box; owner-drawn ones override DrawItem, MeasureItem and
// DeleteItem, which the parent's notices reach through reflection.
class CListBox : public CWnd {
public:
    int AddString(std::wstring_view text) const;
    int InsertString(int index, std::wstring_view text) const;
    // For owner-drawn lists without strings: a row whose value is data.
    int InsertItem(int index, DWORD_PTR data) const {
        // Without the LBS_HASSTRINGS style, the list keeps the LPARAM of LB_INSERTSTRING as the
        // row's value instead of reading it as text; an index of -1 appends.
        return static_cast<int>(Send(LB_INSERTSTRING, static_cast<WPARAM>(index), static_cast<LPARAM>(data)));
    }
    int DeleteString(int index) const { return static_cast<int>(Send(LB_DELETESTRING, static_cast<WPARAM>(index))); }
    void ResetContent() const { Send(LB_RESETCONTENT); }
    int GetCount() const { return static_cast<int>(Send(LB_GETCOUNT)); }
    std::wstring GetText(int index) const;
    int GetCurSel() const { return static_cast<int>(Send(LB_GETCURSEL)); }
    int SetCurSel(int index) const { return static_cast<int>(Send(LB_SETCURSEL, static_cast<WPARAM>(index))); }
    int GetTopIndex() const { return static_cast<int>(Send(LB_GETTOPINDEX)); }
    int SetTopIndex(int index) const { return static_cast<int>(Send(LB_SETTOPINDEX, static_cast<WPARAM>(index))); }
    DWORD_PTR GetItemData(int index) const { return static_cast<DWORD_PTR>(Send(LB_GETITEMDATA, static_cast<WPARAM>(index))); }
    int SetItemData(int index, DWORD_PTR data) const {
        return static_cast<int>(Send(LB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data)));
    }
    int GetItemHeight(int index) const { return static_cast<int>(Send(LB_GETITEMHEIGHT, static_cast<WPARAM>(index))); }
    int SetItemHeight(int index, int height) const {
        // The height goes in the low word of the LPARAM. In lists whose rows do not vary in
        // height, the index is 0 and the height applies to every row.
        return static_cast<int>(Send(LB_SETITEMHEIGHT, static_cast<WPARAM>(index), MAKELPARAM(height, 0)));
    }
    // The row's rectangle in client coordinates; false for a bad index.
    bool GetItemRect(int index, RECT& rect) const {
        // LB_GETITEMRECT returns LB_ERR for a bad index; any other result means the rectangle was
        // filled.
        return Send(LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&rect)) != LB_ERR;
    }
    // The row nearest to a client point; outside says whether the point is below the last row or outside the list.
    int ItemFromPoint(POINT point, bool& outside) const;

    // The virtual lets dispatch find CListBox's own map, through which the reflected notices reach
    // the handlers below.
    const MessageMapBase& GetMessageMap() const override { return messageMap; }
    static const MessageMap<CListBox> messageMap;

protected:
    // The defaults do nothing; a plain MeasureItem leaves the row height that the system filled
    // in.
    virtual void DrawItem(DRAWITEMSTRUCT&) {}
    virtual void MeasureItem(MEASUREITEMSTRUCT&) {}
    virtual void DeleteItem(DELETEITEMSTRUCT&) {}

private:
    // WM_DRAWITEM, WM_MEASUREITEM and WM_DELETEITEM each carry a pointer to the matching struct in
    // lParam.
    LRESULT OnDrawItem(WPARAM, LPARAM lParam);
    LRESULT OnMeasureItem(WPARAM, LPARAM lParam);
    LRESULT OnDeleteItem(WPARAM, LPARAM lParam);
};

class CTreeCtrl : public CWnd {
public:
    // With the defaults TVI_ROOT and TVI_LAST, the new item is a top-level item appended after its
    // siblings.
    HTREEITEM InsertItem(std::wstring_view text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST) const;
    bool DeleteItem(HTREEITEM item) const { return Send(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item)) != 0; }
    // TVM_DELETEITEM with TVI_ROOT removes every item in the tree.
    bool DeleteAllItems() const { return DeleteItem(TVI_ROOT); }
    // TVM_GETNEXTITEM takes the relation code in WPARAM and the start item in LPARAM. The root,
    // first-visible and caret lookups ignore the item, hence the nullptr below, and a missing item
    // comes back null.
    HTREEITEM GetNextItem(HTREEITEM item, UINT code) const {
        return reinterpret_cast<HTREEITEM>(Send(TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
    }
    HTREEITEM GetRootItem() const { return GetNextItem(nullptr, TVGN_ROOT); }
    HTREEITEM GetChildItem(HTREEITEM item) const { return GetNextItem(item, TVGN_CHILD); }
    HTREEITEM GetNextSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_NEXT); }
    HTREEITEM GetParentItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PARENT); }
    HTREEITEM GetFirstVisibleItem() const { return GetNextItem(nullptr, TVGN_FIRSTVISIBLE); }
    HTREEITEM GetNextVisibleItem(HTREEITEM item) const { return GetNextItem(item, TVGN_NEXTVISIBLE); }
    HTREEITEM GetSelectedItem() const { return GetNextItem(nullptr, TVGN_CARET); }
    bool SelectItem(HTREEITEM item) const { return Send(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item)) != 0; }
    std::wstring GetItemText(HTREEITEM item) const;
    bool SetItemText(HTREEITEM item, std::wstring_view text) const;
    DWORD_PTR GetItemData(HTREEITEM item) const;
    bool SetItemData(HTREEITEM item, DWORD_PTR data) const;
    // Checks for an inserted child, so an item that only announces children through its cChildren
    // field reports false.
    bool ItemHasChildren(HTREEITEM item) const { return GetChildItem(item) != nullptr; }
    // code: TVE_EXPAND, TVE_COLLAPSE or TVE_TOGGLE.
    bool Expand(HTREEITEM item, UINT code) const { return Send(TVM_EXPAND, code, reinterpret_cast<LPARAM>(item)) != 0; }
    bool IsExpanded(HTREEITEM item) const {
        // TVM_GETITEMSTATE takes the item in WPARAM and a mask in LPARAM; only the expanded bit is
        // tested.
        return (Send(TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
    }
    // The row's rectangle in client coordinates (the whole row, or its text).
    bool GetItemRect(HTREEITEM item, RECT& rect, bool textOnly) const;
    HTREEITEM HitTest(POINT point, UINT* flags = nullptr) const;
    bool EnsureVisible(HTREEITEM item) const { return Send(TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item)) != 0; }
};

// A list view in report view.
class CListCtrl : public CWnd {
public:
    // A zero mask in WPARAM means every extended style bit is affected, so this replaces the whole
    // set rather than adding to it. The previous styles are returned.
    DWORD SetExtendedStyle(DWORD style) const { return static_cast<DWORD>(Send(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, style)); }
    int InsertColumn(int index, std::wstring_view heading, int format, int width) const;
    int InsertItem(int index, std::wstring_view text) const;
    bool SetItemText(int item, int subItem, std::wstring_view text) const;
    std::wstring GetItemText(int item, int subItem) const;
    bool DeleteItem(int item) const { return Send(LVM_DELETEITEM, static_cast<WPARAM>(item)) != 0; }
    bool DeleteAllItems() const { return Send(LVM_DELETEALLITEMS) != 0; }
    int GetItemCount() const { return static_cast<int>(Send(LVM_GETITEMCOUNT)); }
    // Owner-data lists: the number of rows the owner serves.
    bool SetItemCount(int count) const { return Send(LVM_SETITEMCOUNT, static_cast<WPARAM>(count), 0) != 0; }
    DWORD_PTR GetItemData(int item) const;
    bool SetItemData(int item, DWORD_PTR data) const;
    // LVM_REDRAWITEMS only marks rows first..last for repainting; they are drawn at the next
    // WM_PAINT.
    bool RedrawItems(int first, int last) const { return Send(LVM_REDRAWITEMS, static_cast<WPARAM>(first), last) != 0; }
    // FALSE asks for the whole row to be visible, so a row that is only partly shown is scrolled
    // fully into view.
    bool EnsureVisible(int item) const { return Send(LVM_ENSUREVISIBLE, static_cast<WPARAM>(item), FALSE) != 0; }
};

// A rich edit 2.0 control ("RichEdit20W"; the program loads riched20.dll).
class CRichEditCtrl : public CWnd {
public:
    // A zero WPARAM means the given color is used instead of the system window color. The previous
    // background color is returned.
    COLORREF SetBackgroundColor(COLORREF color) const {
        return static_cast<COLORREF>(Send(EM_SETBKGNDCOLOR, 0, static_cast<LPARAM>(color)));
    }
    DWORD SetEventMask(DWORD mask) const { return static_cast<DWORD>(Send(EM_SETEVENTMASK, 0, mask)); }
    // EM_EXLIMITTEXT takes the limit in LPARAM, and 0 restores the default limit.
    void LimitText(int characters) const { Send(EM_EXLIMITTEXT, 0, characters); }
    void SetReadOnly(bool readOnly) const { Send(EM_SETREADONLY, readOnly); }
    int GetTextLength() const;
    void SetSel(LONG start, LONG end) const;
    CHARRANGE GetSel() const;
    void ReplaceSel(std::wstring_view text, bool canUndo = false) const;
    bool SetSelectionCharFormat(CHARFORMAT2W& format) const;
    // The characters from start to end (end -1: to the end).
    std::wstring GetTextRange(LONG start, LONG end) const;
    // SB_BOTTOM scrolls the view to the last line without moving the caret or the selection.
    void ScrollToEnd() const { Send(WM_VSCROLL, SB_BOTTOM); }
};

class CProgressCtrl : public CWnd {
public:
    // PBM_SETRANGE32 carries each bound as a full 32-bit value, so ranges beyond 65535 work.
    void SetRange(int lower, int upper) const { Send(PBM_SETRANGE32, static_cast<WPARAM>(lower), upper); }
    // PBM_SETPOS returns the previous position.
    int SetPos(int position) const { return static_cast<int>(Send(PBM_SETPOS, static_cast<WPARAM>(position))); }
    int GetPos() const { return static_cast<int>(Send(PBM_GETPOS)); }
};

// A scroll bar control.
class CScrollBar : public CWnd {
public:
    bool SetScrollInfo(SCROLLINFO& info, bool redraw = true) const;
    bool GetScrollInfo(SCROLLINFO& info, UINT mask = SIF_ALL) const;
    // Each call passes SB_CTL, so it acts on this scroll bar control itself rather than on a
    // window's standard scroll bar.
    int GetScrollPos() const { return ::GetScrollPos(m_hWnd, SB_CTL); }
    // Returns the previous position. Passing a redraw of false leaves the painting for later when
    // several changes follow.
    int SetScrollPos(int position, bool redraw = true) const { return ::SetScrollPos(m_hWnd, SB_CTL, position, redraw); }
    void SetScrollRange(int minimum, int maximum, bool redraw = true) const {
        ::SetScrollRange(m_hWnd, SB_CTL, minimum, maximum, redraw);
    }
    void ShowScrollBar(bool show) const { ::ShowScrollBar(m_hWnd, SB_CTL, show); }
};

// A tooltip window owned by another window; tools are windows of the owner
// (by handle) or rectangles of it (by id).
class CToolTipCtrl : public CWnd {
public:
    bool Create(HWND owner, DWORD style = 0);
    bool AddTool(HWND tool, std::wstring_view text) const;
    bool AddTool(UINT_PTR id, const RECT& rect, std::wstring_view text) const;
    void UpdateTipText(HWND tool, std::wstring_view text) const;
    void UpdateTipText(UINT_PTR id, std::wstring_view text) const;
    void DelTool(HWND tool) const;
    // Unless tools are added with TTF_SUBCLASS, the tooltip sees mouse movement over them only
    // through messages relayed here, typically from PreTranslateMessage.
    void RelayEvent(const MSG& msg) const { Send(TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg)); }
    // which is one of TTDT_INITIAL, TTDT_AUTOPOP, TTDT_RESHOW or TTDT_AUTOMATIC; the time goes in
    // the low word of the LPARAM.
    void SetDelayTime(DWORD which, int milliseconds) const { Send(TTM_SETDELAYTIME, which, MAKELPARAM(milliseconds, 0)); }
    // Deactivating hides the tips without removing the tools, and Activate(true) brings them back.
    void Activate(bool active) const { Send(TTM_ACTIVATE, active); }
    int GetToolCount() const { return static_cast<int>(Send(TTM_GETTOOLCOUNT)); }

private:
    TOOLINFOW Info(UINT flags, UINT_PTR id) const;
    HWND owner_ = nullptr;
};

}  // namespace afx
