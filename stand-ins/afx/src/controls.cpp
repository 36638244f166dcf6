/*
 * Wraps the common controls' messages in typed calls: most methods build the structure or buffer a
 * message needs, send it to the control and turn the answer into an int, bool or std::wstring.
 * Each text passed in is first copied into a local wide string, so the control gets a
 * null-terminated pointer that lives through the call. Texts read back either ask the control for
 * their length first or, where no length query exists, retry with buffers growing fourfold from
 * 256 to 65536 characters. CListBox hands the owner-draw notices reflected from its parent to its
 * DrawItem, MeasureItem and DeleteItem, and the tooltip control names its remembered owner in
 * every tool it adds, updates or removes.
 */
#include "afx/controls.h"

#include <vector>

namespace afx {

namespace {

// The pointer is valid only while text lives, so it is used only on a copy that outlasts the send.
LPARAM TextParam(const std::wstring& text) { return reinterpret_cast<LPARAM>(text.c_str()); }

// A message that takes a text in lParam.
int SendText(const CWindow& w, UINT message, WPARAM wParam, std::wstring_view text) {
    // A string_view need not end in a null; the copy gives the control a terminated text.
    const std::wstring s(text);
    return static_cast<int>(w.Send(message, wParam, TextParam(s)));
}

// The text of a row of a list box or combo box.
std::wstring RowText(const CWindow& w, UINT lengthMessage, UINT textMessage, int index) {
    // A negative answer (no such row) or zero gives an empty text without a second message.
    const int length = static_cast<int>(w.Send(lengthMessage, static_cast<WPARAM>(index)));
    if (length <= 0) return {};
    // One extra character for the terminator the control writes; the copied count excludes it, so
    // a row abc gives length 3, a buffer of 4, copied 3 and the text abc.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const int copied = static_cast<int>(w.Send(textMessage, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data())));
    text.resize(copied > 0 ? static_cast<size_t>(copied) : 0);
    return text;
}

}  // namespace

// ---- CEdit

void CEdit::ReplaceSel(std::wstring_view text, bool canUndo) const { SendText(*this, EM_REPLACESEL, canUndo, text); }

std::wstring CEdit::GetLine(int line) const {
    // EM_LINEINDEX answers -1 for a line past the last, which ends here with an empty text.
    const int index = static_cast<int>(Send(EM_LINEINDEX, static_cast<WPARAM>(line)));
    if (index < 0) return {};
    // EM_LINELENGTH takes a character index, not a line number, hence the index from the step
    // above.
    const int length = static_cast<int>(Send(EM_LINELENGTH, static_cast<WPARAM>(index)));
    // EM_GETLINE takes the buffer size in its first word; at least one word.
    std::wstring buffer(static_cast<size_t>(length) + 2, L'\0');
    // The size word is capped at 0xFFFF, so a line of 10 characters writes 11 but a line of 70000
    // reads at most 65535.
    buffer[0] = static_cast<wchar_t>(length + 1 > 0xFFFF ? 0xFFFF : length + 1);
    const int copied = static_cast<int>(Send(EM_GETLINE, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(buffer.data())));
    // EM_GETLINE writes no terminator; the copied count alone trims the buffer.
    buffer.resize(copied > 0 ? static_cast<size_t>(copied) : 0);
    return buffer;
}

// ---- CComboBox

int CComboBox::AddString(std::wstring_view text) const { return SendText(*this, CB_ADDSTRING, 0, text); }

int CComboBox::InsertString(int index, std::wstring_view text) const {
    return SendText(*this, CB_INSERTSTRING, static_cast<WPARAM>(index), text);
}

std::wstring CComboBox::GetLBText(int index) const { return RowText(*this, CB_GETLBTEXTLEN, CB_GETLBTEXT, index); }

void CComboBox::SetDroppedHeight(int height) const {
    // The drop-down's height is the combo box window's height minus its field.
    const RECT r = RectInParent();
    // The field is the selection field's item height (asked with -1) plus a fixed 6; item height
    // 17 and height 200 give a window 223 high.
    const int field = static_cast<int>(Send(CB_GETITEMHEIGHT, static_cast<WPARAM>(-1))) + 6;
    // Only the height changes: SWP_NOMOVE keeps the place and the width is passed back unchanged.
    SetPos(nullptr, 0, 0, r.right - r.left, field + height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---- CListBox

const MessageMap<CListBox> CListBox::messageMap{&CWnd::messageMap, {
    MessageMap<CListBox>::Reflected(WM_DRAWITEM, &CListBox::OnDrawItem),
    MessageMap<CListBox>::Reflected(WM_MEASUREITEM, &CListBox::OnMeasureItem),
    MessageMap<CListBox>::Reflected(WM_DELETEITEM, &CListBox::OnDeleteItem),
}};

int CListBox::AddString(std::wstring_view text) const { return SendText(*this, LB_ADDSTRING, 0, text); }

int CListBox::InsertString(int index, std::wstring_view text) const {
    return SendText(*this, LB_INSERTSTRING, static_cast<WPARAM>(index), text);
}

std::wstring CListBox::GetText(int index) const { return RowText(*this, LB_GETTEXTLEN, LB_GETTEXT, index); }

int CListBox::ItemFromPoint(POINT point, bool& outside) const {
    // The answer packs the nearest row in the low word and a nonzero high word when the point lies
    // outside the client area.
    const auto result = static_cast<DWORD>(Send(LB_ITEMFROMPOINT, 0, MAKELPARAM(point.x, point.y)));
    outside = HIWORD(result) != 0;
    return LOWORD(result);
}

// lParam is the parent's DRAWITEMSTRUCT passed along by reflection; TRUE tells the parent the item
// was drawn.
LRESULT CListBox::OnDrawItem(WPARAM, LPARAM lParam) {
    DrawItem(*reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
    return TRUE;
}

// The handler fills the parent's MEASUREITEMSTRUCT in place, so the sizes it sets reach the
// control.
LRESULT CListBox::OnMeasureItem(WPARAM, LPARAM lParam) {
    MeasureItem(*reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
    return TRUE;
}

LRESULT CListBox::OnDeleteItem(WPARAM, LPARAM lParam) {
    DeleteItem(*reinterpret_cast<DELETEITEMSTRUCT*>(lParam));
    return TRUE;
}

// ---- CTreeCtrl

HTREEITEM CTreeCtrl::InsertItem(std::wstring_view text, HTREEITEM parent, HTREEITEM after) const {
    // The insert structure takes a non-const text pointer, hence a mutable local copy.
    std::wstring s(text);
    TVINSERTSTRUCTW insert{};
    insert.hParent = parent;
    insert.hInsertAfter = after;
    insert.item.mask = TVIF_TEXT;
    insert.item.pszText = s.data();
    return reinterpret_cast<HTREEITEM>(Send(TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
}

std::wstring CTreeCtrl::GetItemText(HTREEITEM item) const {
    // Tree texts have no length query: grow the buffer until the text fits.
    for (size_t size = 256; size <= 65536; size *= 4) {
        std::wstring buffer(size, L'\0');
        TVITEMW tv{};
        tv.mask = TVIF_TEXT;
        tv.hItem = item;
        tv.pszText = buffer.data();
        tv.cchTextMax = static_cast<int>(size);
        // A failed query, such as an unknown item, ends at once with an empty text.
        if (!Send(TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv))) return {};
        // wcsnlen is bounded by the buffer size, so a text without a terminator is never read past
        // the buffer.
        const size_t length = wcsnlen(tv.pszText, size);
        if (length + 1 < size) return std::wstring(tv.pszText, length);
    }
    // A text that still fills 65536 characters gives an empty result.
    return {};
}

bool CTreeCtrl::SetItemText(HTREEITEM item, std::wstring_view text) const {
    std::wstring s(text);
    TVITEMW tv{};
    tv.mask = TVIF_TEXT;
    tv.hItem = item;
    tv.pszText = s.data();
    return Send(TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&tv)) != 0;
}

DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM item) const {
    TVITEMW tv{};
    tv.mask = TVIF_PARAM;
    tv.hItem = item;
    // An unknown item gives 0, the same as an item whose stored value is 0.
    return Send(TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv)) ? static_cast<DWORD_PTR>(tv.lParam) : 0;
}

bool CTreeCtrl::SetItemData(HTREEITEM item, DWORD_PTR data) const {
    TVITEMW tv{};
    tv.mask = TVIF_PARAM;
    tv.hItem = item;
    tv.lParam = static_cast<LPARAM>(data);
    return Send(TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&tv)) != 0;
}

bool CTreeCtrl::GetItemRect(HTREEITEM item, RECT& rect, bool textOnly) const {
    // TVM_GETITEMRECT takes the item handle in the rectangle's place.
    *reinterpret_cast<HTREEITEM*>(&rect) = item;
    return Send(TVM_GETITEMRECT, textOnly, reinterpret_cast<LPARAM>(&rect)) != 0;
}

HTREEITEM CTreeCtrl::HitTest(POINT point, UINT* flags) const {
    TVHITTESTINFO info{};
    info.pt = point;
    auto item = reinterpret_cast<HTREEITEM>(Send(TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)));
    // flags is optional; null skips writing the hit-test flags.
    if (flags) *flags = info.flags;
    return item;
}

// ---- CListCtrl

int CListCtrl::InsertColumn(int index, std::wstring_view heading, int format, int width) const {
    std::wstring s(heading);
    LVCOLUMNW column{};
    // LVCF_SUBITEM with iSubItem equal to index ties the new column to the subitem of the same
    // number.
    column.mask = LVCF_TEXT | LVCF_FMT | LVCF_WIDTH | LVCF_SUBITEM;
    column.fmt = format;
    column.cx = width;
    column.pszText = s.data();
    column.iSubItem = index;
    return static_cast<int>(Send(LVM_INSERTCOLUMNW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&column)));
}

int CListCtrl::InsertItem(int index, std::wstring_view text) const {
    std::wstring s(text);
    LVITEMW row{};
    row.mask = LVIF_TEXT;
    row.iItem = index;
    row.pszText = s.data();
    return static_cast<int>(Send(LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&row)));
}

bool CListCtrl::SetItemText(int item, int subItem, std::wstring_view text) const {
    std::wstring s(text);
    LVITEMW row{};
    row.iSubItem = subItem;
    row.pszText = s.data();
    return Send(LVM_SETITEMTEXTW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&row)) != 0;
}

std::wstring CListCtrl::GetItemText(int item, int subItem) const {
    // Grows like the tree's texts, but LVM_GETITEMTEXTW answers the copied count, so no scan for a
    // terminator is needed.
    for (size_t size = 256; size <= 65536; size *= 4) {
        std::wstring buffer(size, L'\0');
        LVITEMW row{};
        row.iSubItem = subItem;
        row.pszText = buffer.data();
        row.cchTextMax = static_cast<int>(size);
        const auto length = static_cast<size_t>(Send(LVM_GETITEMTEXTW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&row)));
        if (length + 1 < size) return std::wstring(row.pszText, length);
    }
    return {};
}

DWORD_PTR CListCtrl::GetItemData(int item) const {
    LVITEMW row{};
    row.mask = LVIF_PARAM;
    row.iItem = item;
    // An unknown row gives 0, the same as a row whose stored value is 0.
    return Send(LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&row)) ? static_cast<DWORD_PTR>(row.lParam) : 0;
}

bool CListCtrl::SetItemData(int item, DWORD_PTR data) const {
    LVITEMW row{};
    row.mask = LVIF_PARAM;
    row.iItem = item;
    row.lParam = static_cast<LPARAM>(data);
    return Send(LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&row)) != 0;
}

// ---- CRichEditCtrl

int CRichEditCtrl::GetTextLength() const {
    // GTL_PRECISE asks for an exact count of characters rather than an estimate.
    GETTEXTLENGTHEX query{GTL_NUMCHARS | GTL_PRECISE, 1200};
    return static_cast<int>(Send(EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&query)));
}

void CRichEditCtrl::SetSel(LONG start, LONG end) const {
    CHARRANGE range{start, end};
    Send(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
}

CHARRANGE CRichEditCtrl::GetSel() const {
    CHARRANGE range{};
    Send(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range));
    return range;
}

void CRichEditCtrl::ReplaceSel(std::wstring_view text, bool canUndo) const { SendText(*this, EM_REPLACESEL, canUndo, text); }

bool CRichEditCtrl::SetSelectionCharFormat(CHARFORMAT2W& format) const {
    format.cbSize = sizeof(format);
    return Send(EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format)) != 0;
}

std::wstring CRichEditCtrl::GetTextRange(LONG start, LONG end) const {
    const LONG total = GetTextLength();
    // A negative end or one past the text means the text's end: (5, -1) on a 20-character text
    // reads 15 characters.
    if (end < 0 || end > total) end = total;
    // A negative start or an empty or reversed range gives an empty text without asking the
    // control.
    if (start < 0 || start >= end) return {};
    std::wstring buffer(static_cast<size_t>(end - start) + 1, L'\0');
    TEXTRANGEW range{{start, end}, buffer.data()};
    const auto copied = static_cast<size_t>(Send(EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range)));
    // The copied count excludes the terminator; the clamp keeps the result to at most end minus
    // start characters.
    buffer.resize(copied < buffer.size() ? copied : buffer.size() - 1);
    return buffer;
}

// ---- CScrollBar

bool CScrollBar::SetScrollInfo(SCROLLINFO& info, bool redraw) const {
    // ::SetScrollInfo answers the new position, not success, so true is returned whatever it
    // answers.
    info.cbSize = sizeof(info);
    ::SetScrollInfo(m_hWnd, SB_CTL, &info, redraw);
    return true;
}

bool CScrollBar::GetScrollInfo(SCROLLINFO& info, UINT mask) const {
    info.cbSize = sizeof(info);
    info.fMask = mask;
    return ::GetScrollInfo(m_hWnd, SB_CTL, &info) != FALSE;
}

// ---- CToolTipCtrl

bool CToolTipCtrl::Create(HWND owner, DWORD style) {
    owner_ = owner;
    const RECT none{CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT};
    // The rectangle of CW_USEDEFAULT leaves size and place to the system; the popup is owned by
    // the owner.
    if (!CreateEx(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | style, none, owner, 0)) return false;
    // Placed topmost again without moving, sizing or activating it.
    SetPos(HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return true;
}

TOOLINFOW CToolTipCtrl::Info(UINT flags, UINT_PTR id) const {
    TOOLINFOW info{};
    info.cbSize = TTTOOLINFOW_V2_SIZE;  // understood by every version of the control
    info.uFlags = flags;
    info.hwnd = owner_;
    info.uId = id;
    return info;
}

bool CToolTipCtrl::AddTool(HWND tool, std::wstring_view text) const {
    std::wstring s(text);
    // TTF_IDISHWND makes uId the tool's window handle, and TTF_SUBCLASS lets the tooltip watch
    // that window's mouse messages itself.
    TOOLINFOW info = Info(TTF_IDISHWND | TTF_SUBCLASS, reinterpret_cast<UINT_PTR>(tool));
    info.lpszText = s.data();
    return Send(TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info)) != 0;
}

bool CToolTipCtrl::AddTool(UINT_PTR id, const RECT& rect, std::wstring_view text) const {
    std::wstring s(text);
    // With no flags, uId is a plain id and rect is the area in the owner's client coordinates that
    // shows the tip.
    TOOLINFOW info = Info(0, id);
    info.rect = rect;
    info.lpszText = s.data();
    return Send(TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info)) != 0;
}

void CToolTipCtrl::UpdateTipText(HWND tool, std::wstring_view text) const {
    std::wstring s(text);
    // The owner and the handle identify the tool, so they must match what AddTool registered.
    TOOLINFOW info = Info(TTF_IDISHWND, reinterpret_cast<UINT_PTR>(tool));
    info.lpszText = s.data();
    Send(TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&info));
}

void CToolTipCtrl::UpdateTipText(UINT_PTR id, std::wstring_view text) const {
    std::wstring s(text);
    TOOLINFOW info = Info(0, id);
    info.lpszText = s.data();
    Send(TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&info));
}

void CToolTipCtrl::DelTool(HWND tool) const {
    // A tool added by id rather than by window is not matched here, since TTF_IDISHWND makes uId a
    // handle.
    TOOLINFOW info = Info(TTF_IDISHWND, reinterpret_cast<UINT_PTR>(tool));
    Send(TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&info));
}

}  // namespace afx
