/*
 * Implements a window class that answers a set of tree-view messages from its own row storage.
 * Rows live in fixed blocks and go out as HTREEITEMs that are their addresses; Find maps a handle
 * back only when it lands on the start of a live row. The rows on show are kept as a flat list
 * that Shown rebuilds when shownDirty_ is set. Each change goes through Changed, which holds back
 * the scroll bar and the repaint while WM_SETREDRAW is off. Retire moves all rows under hidden
 * chunk rows, and Delete can then free them one chunk at a time.
 */
#include "row_tree.h"

#include <windowsx.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>

namespace {

// The class atom from Register. It stays 0 until registration succeeds, so Of turns away every
// window before then.
ATOM g_class = 0;

}  // namespace

bool RowTree::Register() {
    // The lambda runs once, at the first call. A failed registration is not tried again, and every
    // later call returns false.
    static const bool registered = [] {
        WNDCLASSW wc{};
        wc.style = CS_GLOBALCLASS;  // no double clicks: a second press is a press
        wc.lpfnWndProc = &RowTree::Proc;
        // Room for one pointer at offset 0 of the window's extra bytes: Proc stores the RowTree
        // there and Of reads it back.
        wc.cbWndExtra = sizeof(RowTree*);
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = kClassName;
        g_class = ::RegisterClassW(&wc);
        return g_class != 0;
    }();
    return registered;
}

RowTree* RowTree::Of(HWND hwnd) {
    // The atom check keeps Of from reading offset 0 of a window of another class, whose extra
    // bytes may hold anything.
    if (!hwnd || !g_class || ::GetClassWord(hwnd, GCW_ATOM) != g_class) return nullptr;
    return reinterpret_cast<RowTree*>(::GetWindowLongPtrW(hwnd, 0));
}

LRESULT CALLBACK RowTree::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Messages that come before WM_NCCREATE find no pointer yet and go to DefWindowProcW below.
    auto* tree = reinterpret_cast<RowTree*>(::GetWindowLongPtrW(hwnd, 0));
    if (message == WM_NCCREATE) {
        // Returning FALSE from WM_NCCREATE makes window creation fail, so a failed allocation
        // leaves no window rather than a window without a RowTree.
        tree = new (std::nothrow) RowTree(hwnd);
        if (!tree) return FALSE;
        ::SetWindowLongPtrW(hwnd, 0, reinterpret_cast<LONG_PTR>(tree));
    }
    if (!tree) return ::DefWindowProcW(hwnd, message, wParam, lParam);
    // The pointer is cleared before the delete, so any message after WM_NCDESTROY falls through to
    // DefWindowProcW instead of reaching the freed object.
    if (message == WM_NCDESTROY) {
        ::SetWindowLongPtrW(hwnd, 0, 0);
        delete tree;
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
    return tree->Handle(hwnd, message, wParam, lParam);
}

// ---- rows -----------------------------------------------------------------

RowTree::Node* RowTree::Find(HTREEITEM item) const {
    // Only an address inside a block, on a row's start, is looked at.
    const auto at = reinterpret_cast<std::uintptr_t>(item);
    // Pairing the address with SIZE_MAX makes upper_bound pass every block that starts at or
    // before the address; stepping back then gives the only block that could hold it. Example:
    // with blocks at 1000 and 5000, handle 5040 gives the block at 5000 and offset 40.
    auto it = std::upper_bound(blockAt_.begin(), blockAt_.end(), std::make_pair(at, SIZE_MAX));
    if (it == blockAt_.begin()) return nullptr;
    --it;
    const std::uintptr_t offset = at - it->first;
    // An offset past the block's end, or one that falls between two rows' starts, names no row of
    // this tree.
    if (offset >= kBlock * sizeof(Node) || offset % sizeof(Node) != 0) return nullptr;
    Node* n = &blocks_[it->second][offset / sizeof(Node)];
    // A freed row stays in its block, so its old handle still lands on it; the alive flag turns
    // such stale handles away.
    return n->alive ? n : nullptr;
}

std::size_t RowTree::Slot(HTREEITEM item) const {
    const Node* n = Find(item);
    // SIZE_MAX stands for a handle that names no live row.
    return n ? n->slot : SIZE_MAX;
}

RowTree::Node* RowTree::NewNode() {
    Node* n;
    // Freed rows are reused before any unused slot, so a new block is needed only when no freed
    // row is left.
    if (!spare_.empty()) {
        n = spare_.back();
        spare_.pop_back();
    } else {
        // Each new block's address goes into blockAt_ in sorted order, as Find's binary search
        // requires.
        if (used_ == blocks_.size() * kBlock) {
            blocks_.push_back(std::make_unique<Node[]>(kBlock));
            const auto at = std::make_pair(reinterpret_cast<std::uintptr_t>(blocks_.back().get()), blocks_.size() - 1);
            blockAt_.insert(std::upper_bound(blockAt_.begin(), blockAt_.end(), at), at);
        }
        n = &blocks_[used_ / kBlock][used_ % kBlock];
        // A slot is the running index over all blocks and stays with that memory through later
        // reuse, so no two live rows share a slot.
        n->slot = static_cast<std::uint32_t>(used_);
        ++used_;
    }
    // Node{} would drop the text buffer, so the buffer is moved out and back. The reused row keeps
    // its capacity and need not allocate again for text that fits.
    std::wstring text = std::move(n->text);  // its storage serves the new row
    const std::uint32_t slot = n->slot;
    *n = Node{};
    text.clear();
    n->text = std::move(text);
    n->slot = slot;
    n->alive = true;
    ++count_;
    return n;
}

HTREEITEM RowTree::Append(HTREEITEM parent, std::wstring_view text, LPARAM data) {
    TVINSERTSTRUCTW insert{};
    insert.hParent = parent;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM;
    // pszText is not const in TVITEMW, so the view is copied into a string the insert can point
    // at; OnInsert copies it once more into the row.
    std::wstring s(text);
    insert.item.pszText = s.data();
    insert.item.lParam = data;
    return reinterpret_cast<HTREEITEM>(OnInsert(&insert));
}

LRESULT RowTree::OnInsert(const TVINSERTSTRUCTW* insert) {
    if (!insert) return 0;
    // A null parent or TVI_ROOT adds a top row; an unknown parent handle makes the insert fail
    // with 0.
    Node* parent = &root_;
    if (insert->hParent && insert->hParent != TVI_ROOT) {
        parent = Find(insert->hParent);
        if (!parent) return 0;
    }
    const TVITEMW& item = insert->item;
    // The sibling the new row follows; null: it comes first.
    Node* after = parent->last;
    const HTREEITEM where = insert->hInsertAfter;
    if (where == TVI_FIRST) {
        after = nullptr;
    } else if (where == TVI_SORT) {
        // With TVI_SORT the row goes after every sibling whose text compares less than or equal
        // without regard to case, so equal texts keep their insertion order. Example: among "a",
        // "b", "b", a new "B" goes after the second "b".
        const wchar_t* text = (item.mask & TVIF_TEXT) && item.pszText != LPSTR_TEXTCALLBACKW && item.pszText ? item.pszText : L"";
        after = nullptr;
        for (Node* c = parent->first; c && ::lstrcmpiW(c->text.c_str(), text) <= 0; c = c->next) after = c;
    } else if (where && where != TVI_LAST) {
        after = Find(where);
        // An after-handle that is not a child of the same parent counts as TVI_LAST.
        if (!after || after->parent != parent) after = parent->last;
    }
    Node* n = NewNode();
    if ((item.mask & TVIF_TEXT) && item.pszText && item.pszText != LPSTR_TEXTCALLBACKW) n->text = item.pszText;
    if (item.mask & TVIF_PARAM) n->data = item.lParam;
    // TVIS_EXPANDED is the only state bit an insert takes; selection goes through SelectNode.
    if (item.mask & TVIF_STATE) n->state = item.state & item.stateMask & TVIS_EXPANDED;
    n->parent = parent;
    // Top rows are level 0, their children 1, and so on. The level sets the indent and picks the
    // kButtons rectangle.
    n->level = parent == &root_ ? 0 : parent->level + 1;
    n->prev = after;
    n->next = after ? after->next : parent->first;
    (n->prev ? n->prev->next : parent->first) = n;
    (n->next ? n->next->prev : parent->last) = n;

    // A row that shows changes what is on show; one that comes right after
    // the last row on show (a list filling from the top) just goes on the end.
    if (parent == &root_ || (Open(parent) && Shows(parent))) {
        // before is the row on show just above n: the deepest open last descendant of the previous
        // sibling, or the parent when n comes first.
        Node* before = n->prev;
        while (before && Open(before)) before = before->last;
        if (!before && parent != &root_) before = parent;
        // The flat list is extended in place only when it is current, n has no next sibling, and
        // the row above n is the list's last entry. Any other place marks the list for a rebuild.
        const bool last = !shownDirty_ && !n->next && (before ? !shown_.empty() && shown_.back() == before : shown_.empty());
        if (last) {
            n->shown = static_cast<int>(shown_.size());
            shown_.push_back(n);
        } else {
            shownDirty_ = true;
        }
        // A row below the window's foot changes only the scroll bar.
        Changed(!last || n->shown < top_ + PageRows() + 1);
    }
    return reinterpret_cast<LRESULT>(n->Item());
}

void RowTree::Unlink(Node* n) {
    (n->prev ? n->prev->next : n->parent->first) = n->next;
    (n->next ? n->next->prev : n->parent->last) = n->prev;
    // Only the sibling links are cleared; the parent and child links stay, so the caller can
    // relink or free the subtree.
    n->prev = n->next = nullptr;
}

void RowTree::Append(Node* parent, Node* n) {
    // n's children come along with it; only its parent and sibling links are set.
    n->parent = parent;
    n->prev = parent->last;
    n->next = nullptr;
    (parent->last ? parent->last->next : parent->first) = n;
    parent->last = n;
}

void RowTree::Free(Node* n, bool retired) {
    // An explicit stack frees deep subtrees without recursion. The links of freed rows are left as
    // they are, and NewNode resets a row when it is reused.
    std::vector<Node*> stack{n};
    while (!stack.empty()) {
        Node* x = stack.back();
        stack.pop_back();
        for (Node* c = x->first; c; c = c->next) stack.push_back(c);
        // Freeing the selected row, or any row above it, leaves no selection.
        if (x == caret_) caret_ = nullptr;
        x->alive = false;
        --count_;
        // retired_count_ counts every row under retired_, chunk rows included, so each freed one
        // is taken off it.
        if (retired) --retired_count_;
        spare_.push_back(x);
    }
}

// Every row leaves the tree on show at once, but only by relinking: each child subtree of a top
// row moves whole under a chunk row hung from retired_. A chunk takes subtrees until it holds
// kRetireChunk rows or more, so it can run over by the size of its last subtree.
void RowTree::Retire() {
    Node* chunk = nullptr;
    std::size_t inChunk = 0;
    const auto take = [&](Node* n) {
        if (!chunk || inChunk >= kRetireChunk) {
            // Chunk rows are ordinary rows from NewNode and are counted in count_ and
            // retired_count_. Delete on a chunk's handle frees the chunk and every row under it.
            chunk = NewNode();
            ++retired_count_;
            Append(&retired_, chunk);
            inChunk = 0;
        }
        Append(chunk, n);
        for (std::vector<Node*> stack{n}; !stack.empty();) {  // n and every row below it
            Node* x = stack.back();
            stack.pop_back();
            for (Node* c = x->first; c; c = c->next) stack.push_back(c);
            // inChunk counts rows, not subtrees, so a single large subtree can fill a chunk by
            // itself.
            ++inChunk;
            ++retired_count_;
        }
    };
    // A top row's rows go a subtree at a time, then the row itself.
    while (Node* top = root_.first) {
        Unlink(top);
        // The top row is emptied first, so that take(top) counts only the row itself.
        while (Node* below = top->first) {
            Unlink(below);
            take(below);
        }
        take(top);
    }
    // Nothing is on show any more: no selection, an empty list, and the scroll position back at
    // the top.
    caret_ = nullptr;
    shown_.clear();
    shownDirty_ = false;
    top_ = 0;
    Changed(true);
}

bool RowTree::Delete(HTREEITEM item) {
    if (!item || item == TVI_ROOT) {
        // Every slot used so far is marked dead so that old handles fail in Find. The blocks stay
        // allocated and fill again from slot 0.
        for (std::size_t i = 0; i < used_; ++i) blocks_[i / kBlock][i % kBlock].alive = false;
        // The spare list is dropped because slots are handed out again from 0.
        spare_.clear();
        used_ = 0;
        count_ = 0;
        retired_count_ = 0;
        root_.first = root_.last = nullptr;
        retired_.first = retired_.last = nullptr;
        caret_ = nullptr;
        shown_.clear();
        shownDirty_ = false;
        top_ = 0;
        Changed(true);
        return true;
    }
    Node* n = Find(item);
    if (!n) return false;
    // Whether the row was on show is read before it is unlinked and freed.
    const bool shows = Shows(n);
    Node* parent = n->parent;
    // The top ancestor decides whether the freed rows count as retired; inside a chunk, the top is
    // the chunk, whose parent is retired_.
    Node* top = n;
    while (top->parent != &root_ && top->parent != &retired_) top = top->parent;
    Unlink(n);
    Free(n, top->parent == &retired_);
    // A parent left with no children is collapsed, because Expand refuses a childless row and
    // could never close it later.
    if (shows || (parent != &root_ && !parent->first && (parent->state & TVIS_EXPANDED))) {
        if (parent != &root_ && !parent->first) parent->state &= ~TVIS_EXPANDED;  // nothing left to show
        shownDirty_ = true;
        Changed(true);
    }
    return true;
}

bool RowTree::Shows(const Node* n) const {
    // A row is on show when every row above it up to the root is expanded; this is true of every
    // top row.
    for (const Node* p = n->parent; p && p != &root_; p = p->parent)
        if (!(p->state & TVIS_EXPANDED)) return false;
    return true;
}

const std::vector<RowTree::Node*>& RowTree::Shown() {
    // The list is rebuilt only after a change has marked it dirty; otherwise the cached list and
    // each row's shown index are kept.
    if (!shownDirty_) return shown_;
    shownDirty_ = false;
    shown_.clear();
    // Walks in pre-order: into an open row's children, otherwise to the next sibling, climbing
    // through parents that have none. The walk ends at a top row with no next sibling.
    for (Node* n = root_.first; n;) {
        n->shown = static_cast<int>(shown_.size());
        shown_.push_back(n);
        if (Open(n)) {
            n = n->first;
            continue;
        }
        while (n && !n->next) n = n->parent == &root_ ? nullptr : n->parent;
        if (n) n = n->next;
    }
    return shown_;
}

int RowTree::Place(Node* n) {
    const auto& shown = Shown();
    // The index is checked against the list, because rows hidden by a collapse keep their old
    // shown index.
    return n && n->shown >= 0 && static_cast<std::size_t>(n->shown) < shown.size() && shown[n->shown] == n ? n->shown
                                                                                                           : -1;
}

HTREEITEM RowTree::Next(HTREEITEM item, UINT code) {
    const auto handle = [](Node* n) { return n ? n->Item() : nullptr; };
    switch (code) {
    // Codes that need no item are answered before the handle is looked up.
    case TVGN_ROOT: return handle(root_.first);
    case TVGN_CARET: return handle(caret_);
    // No drop highlight is kept.
    case TVGN_DROPHILITE: return nullptr;
    case TVGN_FIRSTVISIBLE: {
        const auto& shown = Shown();
        return static_cast<std::size_t>(top_) < shown.size() ? shown[top_]->Item() : nullptr;
    }
    case TVGN_LASTVISIBLE: {
        const auto& shown = Shown();
        return shown.empty() ? nullptr : shown.back()->Item();
    }
    case TVGN_CHILD:
        if (!item || item == TVI_ROOT) return handle(root_.first);
        break;
    default:
        break;
    }
    Node* n = Find(item);
    if (!n) return nullptr;
    switch (code) {
    case TVGN_NEXT: return handle(n->next);
    case TVGN_PREVIOUS: return handle(n->prev);
    // Top rows and chunk rows give no parent; rows inside a chunk give the chunk.
    case TVGN_PARENT: return n->parent == &root_ || n->parent == &retired_ ? nullptr : n->parent->Item();
    case TVGN_CHILD: return handle(n->first);
    case TVGN_NEXTVISIBLE:
    case TVGN_PREVIOUSVISIBLE: {
        // Place rebuilds shown_ when needed, so shown_ can be read directly afterwards.
        const int at = Place(n);
        if (at < 0) return nullptr;
        const int to = code == TVGN_NEXTVISIBLE ? at + 1 : at - 1;
        return to >= 0 && static_cast<std::size_t>(to) < shown_.size() ? shown_[to]->Item() : nullptr;
    }
    default: return nullptr;
    }
}

const std::wstring* RowTree::Text(HTREEITEM item) const {
    const Node* n = Find(item);
    return n ? &n->text : nullptr;
}

bool RowTree::SetText(HTREEITEM item, std::wstring_view text) {
    Node* n = Find(item);
    if (!n) return false;
    n->text.assign(text);
    // Only a row on show is repainted; a hidden row's new text shows once the row does.
    if (Place(n) >= 0) Changed(true);
    return true;
}

LPARAM RowTree::Data(HTREEITEM item) const {
    const Node* n = Find(item);
    return n ? n->data : 0;
}

bool RowTree::Expanded(HTREEITEM item) const {
    const Node* n = Find(item);
    return n && (n->state & TVIS_EXPANDED);
}

bool RowTree::Expand(HTREEITEM item, UINT code) {
    Node* n = Find(item);
    // A row without children can be neither opened nor closed, so TVM_EXPAND on it fails.
    if (!n || !n->first) return false;
    bool open = (n->state & TVIS_EXPANDED) != 0;
    switch (code & 0x0003) {  // the action, without TVE_EXPANDPARTIAL and the like
    case TVE_EXPAND: open = true; break;
    case TVE_COLLAPSE: open = false; break;
    case TVE_TOGGLE: open = !open; break;
    default: return false;
    }
    // A request that changes nothing still succeeds and marks nothing dirty.
    if (open == ((n->state & TVIS_EXPANDED) != 0)) return true;
    n->state = open ? (n->state | TVIS_EXPANDED) : (n->state & ~TVIS_EXPANDED);
    if (!open && caret_) {
        // A row that closes over the selection takes it.
        for (const Node* p = caret_->parent; p && p != &root_; p = p->parent)
            if (p == n) {
                SelectNode(n);
                break;
            }
    }
    // Opening or closing a hidden row changes nothing on show.
    if (Shows(n)) {
        shownDirty_ = true;
        Changed(true);
    }
    return true;
}

// ---- places ---------------------------------------------------------------

RECT RowTree::Client() const {
    RECT rc{};
    ::GetClientRect(hwnd_, &rc);
    return rc;
}

int RowTree::PageRows() const {
    const RECT rc = Client();
    // Only whole rows count: a client 100 pixels high with 32-pixel rows gives 3.
    return std::max(0, static_cast<int>(rc.bottom - rc.top) / height_);
}

bool RowTree::RowRect(HTREEITEM item, bool text, RECT& rect) {
    Node* n = Find(item);
    const int at = Place(n);
    if (at < 0) return false;
    const RECT rc = Client();
    // Rows are stacked from top_. With height 32 and top_ 10, the row at index 12 spans y 64 to
    // 96; a row above top_ gets a negative top.
    rect = RECT{0, (at - top_) * height_, rc.right, (at - top_ + 1) * height_};
    if (text) {
        // For the text only, the rectangle runs from the indent across the label's width in the
        // control's font plus 4 pixels, cut at the client's right edge.
        rect.left = (n->level + 1) * kIndent;
        SIZE size{};
        HDC dc = ::GetDC(hwnd_);
        HGDIOBJ old = ::SelectObject(dc, font_ ? font_ : ::GetStockObject(DEFAULT_GUI_FONT));
        ::GetTextExtentPoint32W(dc, n->text.c_str(), static_cast<int>(n->text.size()), &size);
        ::SelectObject(dc, old);
        ::ReleaseDC(hwnd_, dc);
        rect.right = std::min<LONG>(rc.right, rect.left + size.cx + 4);
    }
    return true;
}

bool RowTree::InButton(const Node* n, POINT p, int row) const {
    // Only a row that has children, at a level with an entry in kButtons, has a button; the
    // rectangle is measured from the row's top left.
    if (!n->first || n->level >= static_cast<int>(std::size(kButtons))) return false;
    const RECT& b = kButtons[n->level];
    const int y = p.y - row * height_;
    return p.x >= b.left && p.x < b.right && y >= b.top && y < b.bottom;
}

HTREEITEM RowTree::HitTest(POINT p, UINT* flags) {
    const RECT rc = Client();
    UINT f = 0;
    if (p.y < rc.top) f |= TVHT_ABOVE;
    if (p.y >= rc.bottom) f |= TVHT_BELOW;
    if (p.x < rc.left) f |= TVHT_TOLEFT;
    if (p.x >= rc.right) f |= TVHT_TORIGHT;
    Node* n = nullptr;
    if (f == 0) {
        const auto& shown = Shown();
        // p.y 70 with height 32 gives window row 2; with top_ 5 that is shown index 7.
        const int row = p.y / height_;
        const std::size_t at = static_cast<std::size_t>(top_ + row);
        if (at < shown.size()) {
            n = shown[at];
            // A point left of the row's indent is on the indent; every other point on the row,
            // over text or not, counts as the label.
            f = InButton(n, p, row) ? TVHT_ONITEMBUTTON : p.x < n->level * kIndent ? TVHT_ONITEMINDENT : TVHT_ONITEMLABEL;
        } else {
            // The point lies below the last row on show.
            f = TVHT_NOWHERE;
        }
    }
    if (flags) *flags = f;
    return n ? n->Item() : nullptr;
}

// ---- showing --------------------------------------------------------------

void RowTree::Changed(bool repaint) {
    // Both needs are recorded first, so that when redraw is off, SetRedraw(true) carries them out
    // later.
    pendingBar_ = true;
    pendingRepaint_ = pendingRepaint_ || repaint;
    if (!redraw_) return;
    pendingBar_ = false;
    // top_ is held so that the last page is full: 100 rows at 20 per page allow top_ up to 80, and
    // with fewer rows than a page it is 0.
    const int last = std::max(0, static_cast<int>(Shown().size()) - std::max(1, PageRows()));
    top_ = std::clamp(top_, 0, last);
    UpdateScrollBar();
    if (pendingRepaint_) ::InvalidateRect(hwnd_, nullptr, FALSE);
    pendingRepaint_ = false;
}

void RowTree::SetRedraw(bool on) {
    redraw_ = on;
    // Turning redraw back on applies whatever Changed held back; Changed(false) still repaints if
    // an earlier call asked for it.
    if (on && (pendingBar_ || pendingRepaint_)) Changed(false);
}

void RowTree::UpdateScrollBar() {
    // Under Wine each change of a shown scroll bar repaints it there and then.
    SCROLLINFO si{sizeof(si), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
    const int count = static_cast<int>(Shown().size());
    si.nMax = std::max(0, count - 1);
    si.nPage = static_cast<UINT>(std::max(1, PageRows()));
    si.nPos = top_;
    // An unchanged bar is not set again; bar_.cbSize stays 0 until the first set, so that first
    // call always goes through.
    if (si.nMax == bar_.nMax && si.nPage == bar_.nPage && si.nPos == bar_.nPos && bar_.cbSize) return;
    bar_ = si;
    ::SetScrollInfo(hwnd_, SB_VERT, &si, TRUE);
}

void RowTree::ScrollTo(int top) {
    const int last = std::max(0, static_cast<int>(Shown().size()) - std::max(1, PageRows()));
    // Uses the same range as Changed, so SB_BOTTOM and wheel scrolls past either end stop there.
    top = std::clamp(top, 0, last);
    if (top == top_) return;
    top_ = top;
    Changed(true);
}

void RowTree::SelectNode(Node* n) {
    if (n == caret_) return;
    if (caret_) caret_->state &= ~TVIS_SELECTED;
    caret_ = n;
    if (n) n->state |= TVIS_SELECTED;
    // No repaint is asked for while redraw is off.
    if (redraw_) ::InvalidateRect(hwnd_, nullptr, FALSE);
}

void RowTree::EnsureVisible(Node* n) {
    // Ancestors are opened first so that the row is on show when Place is asked for its index.
    for (Node* p = n->parent; p && p != &root_; p = p->parent) Expand(p->Item(), TVE_EXPAND);
    const int at = Place(n);
    if (at < 0) return;
    const int page = std::max(1, PageRows());
    // Scrolls as little as brings the row in: with 10 rows per page, top_ 0 and the row at 15,
    // top_ becomes 6 and the row is the last one in the window.
    if (at < top_) ScrollTo(at);
    else if (at >= top_ + page) ScrollTo(at - page + 1);
}

// ---- messages -------------------------------------------------------------

LRESULT RowTree::OnGetItem(TVITEMW* item) {
    if (!item) return FALSE;
    const Node* n = Find(item->hItem);
    if (!n) return FALSE;
    if ((item->mask & TVIF_TEXT) && item->pszText && item->cchTextMax > 0) {
        // Text longer than the buffer is cut to cchTextMax - 1 characters, and the result is
        // always terminated.
        const std::size_t count = std::min(n->text.size(), static_cast<std::size_t>(item->cchTextMax - 1));
        std::memcpy(item->pszText, n->text.data(), count * sizeof(wchar_t));
        item->pszText[count] = L'\0';
    }
    if (item->mask & TVIF_PARAM) item->lParam = n->data;
    if (item->mask & TVIF_STATE) item->state = n->state & item->stateMask;
    // cChildren is 1 for any row with children, not their number.
    if (item->mask & TVIF_CHILDREN) item->cChildren = n->first ? 1 : 0;
    return TRUE;
}

LRESULT RowTree::OnSetItem(const TVITEMW* item) {
    if (!item) return FALSE;
    Node* n = Find(item->hItem);
    if (!n) return FALSE;
    if (item->mask & TVIF_TEXT) {
        // A null text or LPSTR_TEXTCALLBACKW clears the text; no callback is ever made for it.
        n->text = item->pszText && item->pszText != LPSTR_TEXTCALLBACKW ? item->pszText : L"";
        if (Place(n) >= 0) Changed(true);
    }
    if (item->mask & TVIF_PARAM) n->data = item->lParam;
    if (item->mask & TVIF_STATE) {
        if (item->stateMask & TVIS_EXPANDED) Expand(n->Item(), (item->state & TVIS_EXPANDED) ? TVE_EXPAND : TVE_COLLAPSE);
        // Clearing TVIS_SELECTED deselects only when this row is the selection; on any other row
        // it leaves the selection as it is.
        if (item->stateMask & TVIS_SELECTED) SelectNode((item->state & TVIS_SELECTED) ? n : (caret_ == n ? nullptr : caret_));
    }
    return TRUE;
}

LRESULT RowTree::OnSelect(UINT code, HTREEITEM item) {
    Node* n = Find(item);
    // A null item is allowed and clears the caret; an unknown non-null handle fails.
    if (item && !n) return FALSE;
    switch (code) {
    case TVGN_CARET:
        if (n) EnsureVisible(n);
        SelectNode(n);
        return TRUE;
    case TVGN_FIRSTVISIBLE:
        if (!n) return FALSE;
        EnsureVisible(n);
        // The row is put at the top of the window, as far as the clamp allows near the end.
        ScrollTo(Place(n));
        return TRUE;
    case TVGN_DROPHILITE:
        // Accepted, with nothing done.
        return TRUE;
    default:
        return FALSE;
    }
}

void RowTree::OnVScroll(int code) {
    const int page = std::max(1, PageRows());
    switch (code) {
    case SB_LINEUP: ScrollTo(top_ - 1); break;
    case SB_LINEDOWN: ScrollTo(top_ + 1); break;
    case SB_PAGEUP: ScrollTo(top_ - page); break;
    case SB_PAGEDOWN: ScrollTo(top_ + page); break;
    case SB_TOP: ScrollTo(0); break;
    // ScrollTo clamps the row count to the last full page.
    case SB_BOTTOM: ScrollTo(static_cast<int>(Shown().size())); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
        // The track position is read from the bar as a full int; the position in wParam has only
        // 16 bits.
        SCROLLINFO si{sizeof(si), SIF_TRACKPOS, 0, 0, 0, 0, 0};
        if (::GetScrollInfo(hwnd_, SB_VERT, &si)) ScrollTo(si.nTrackPos);
        break;
    }
    default: break;
    }
}

void RowTree::OnKeyDown(UINT key) {
    const auto& shown = Shown();
    if (shown.empty()) return;
    // With no selection, at is -1: Up and Down both go to the first row, and Page Down goes to
    // index page - 1.
    const int at = Place(caret_);
    const int page = std::max(1, PageRows());
    const int count = static_cast<int>(shown.size());
    int to = -1;
    switch (key) {
    case VK_UP: to = at < 0 ? 0 : at - 1; break;
    case VK_DOWN: to = at + 1; break;
    case VK_HOME: to = 0; break;
    case VK_END: to = count - 1; break;
    case VK_PRIOR: to = std::max(0, at - page); break;
    case VK_NEXT: to = std::min(count - 1, at + page); break;
    // Left collapses an open row; on a closed or childless row it moves to the parent, and a top
    // row stays put.
    case VK_LEFT:
        if (caret_ && Open(caret_)) Expand(caret_->Item(), TVE_COLLAPSE);
        else if (caret_ && caret_->parent != &root_) to = Place(caret_->parent);
        break;
    // Right opens a closed row that has children; on a row that is already open it moves to the
    // first child.
    case VK_RIGHT:
        if (caret_ && caret_->first && !(caret_->state & TVIS_EXPANDED)) Expand(caret_->Item(), TVE_EXPAND);
        else if (caret_ && caret_->first) to = Place(caret_->first);
        break;
    case VK_ADD:
        if (caret_) Expand(caret_->Item(), TVE_EXPAND);
        break;
    case VK_SUBTRACT:
        if (caret_) Expand(caret_->Item(), TVE_COLLAPSE);
        break;
    default: break;
    }
    // The expand and collapse keys leave to at -1 and move no selection; moves past either end are
    // ignored.
    if (to < 0 || to >= count) return;
    Node* n = Shown()[static_cast<std::size_t>(to)];
    SelectNode(n);
    EnsureVisible(n);
}

// The press takes the focus first, so the arrow keys come here afterwards.
void RowTree::OnButtonDown(POINT p) {
    ::SetFocus(hwnd_);
    UINT flags = 0;
    Node* n = Find(HitTest(p, &flags));
    if (!n) return;
    // A press on a button opens or closes the row without moving the selection.
    if (flags & TVHT_ONITEMBUTTON) {
        Expand(n->Item(), TVE_TOGGLE);
        return;
    }
    SelectNode(n);
    EnsureVisible(n);
}

// Drawn by the kit; this is what the rows look like without it.
void RowTree::Paint(HDC dc) {
    const RECT rc = Client();
    ::FillRect(dc, &rc, ::GetSysColorBrush(COLOR_WINDOW));
    HGDIOBJ old = ::SelectObject(dc, font_ ? font_ : ::GetStockObject(DEFAULT_GUI_FONT));
    ::SetBkMode(dc, TRANSPARENT);
    const auto& shown = Shown();
    // Only rows from top_ are drawn, up to the first one that starts below the client.
    for (std::size_t i = static_cast<std::size_t>(top_); i < shown.size(); ++i) {
        const int y = static_cast<int>(i - static_cast<std::size_t>(top_)) * height_;
        if (y >= rc.bottom) break;
        const Node* n = shown[i];
        RECT row{0, y, rc.right, y + height_};
        if (n == caret_) ::FillRect(dc, &row, ::GetSysColorBrush(COLOR_HIGHLIGHT));
        ::SetTextColor(dc, ::GetSysColor(n == caret_ ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        // The text starts one indent further in than the row's level, and long text ends in an
        // ellipsis.
        row.left = (n->level + 1) * kIndent;
        ::DrawTextW(dc, n->text.c_str(), static_cast<int>(n->text.size()), &row,
                    DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
    ::SelectObject(dc, old);
}

LRESULT RowTree::Handle(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case TVM_INSERTITEMW: return OnInsert(reinterpret_cast<const TVINSERTSTRUCTW*>(lParam));
    case TVM_DELETEITEM: return Delete(reinterpret_cast<HTREEITEM>(lParam));
    case TVM_GETNEXTITEM: return reinterpret_cast<LRESULT>(Next(reinterpret_cast<HTREEITEM>(lParam), static_cast<UINT>(wParam)));
    case TVM_GETITEMW: return OnGetItem(reinterpret_cast<TVITEMW*>(lParam));
    case TVM_SETITEMW: return OnSetItem(reinterpret_cast<const TVITEMW*>(lParam));
    case TVM_GETITEMSTATE: {
        const Node* n = Find(reinterpret_cast<HTREEITEM>(wParam));
        return n ? static_cast<LRESULT>(n->state & static_cast<UINT>(lParam)) : 0;
    }
    case TVM_EXPAND: return Expand(reinterpret_cast<HTREEITEM>(lParam), static_cast<UINT>(wParam));
    case TVM_GETITEMRECT: {
        auto* rect = reinterpret_cast<RECT*>(lParam);
        if (!rect) return FALSE;
        HTREEITEM item;
        // A nonzero wParam asks for the label's rectangle only; the result overwrites the handle
        // in the same memory.
        std::memcpy(&item, rect, sizeof(item));  // the item comes in the rectangle's place
        return RowRect(item, wParam != 0, *rect);
    }
    case TVM_HITTEST: {
        auto* info = reinterpret_cast<TVHITTESTINFO*>(lParam);
        if (!info) return 0;
        info->hItem = HitTest(info->pt, &info->flags);
        return reinterpret_cast<LRESULT>(info->hItem);
    }
    case TVM_SELECTITEM: return OnSelect(static_cast<UINT>(wParam), reinterpret_cast<HTREEITEM>(lParam));
    case TVM_ENSUREVISIBLE: {
        Node* n = Find(reinterpret_cast<HTREEITEM>(lParam));
        if (n) EnsureVisible(n);
        return n != nullptr;
    }
    case TVM_SETITEMHEIGHT: {
        const int old = height_;
        // The low word is read as signed: zero or less gives kDefaultHeight. The old height is
        // returned.
        const int h = static_cast<int>(static_cast<short>(LOWORD(wParam)));
        height_ = h <= 0 ? kDefaultHeight : h;
        Changed(true);
        return old;
    }
    case TVM_GETITEMHEIGHT: return height_;
    case TVM_GETCOUNT: return static_cast<LRESULT>(Count());
    case TVM_GETVISIBLECOUNT: return PageRows();
    case TVM_GETINDENT: return kIndent;
    case WM_SETREDRAW: SetRedraw(wParam != 0); return 0;
    case WM_SETFONT:
        font_ = reinterpret_cast<HFONT>(wParam);
        // A nonzero low word of lParam asks for a repaint; this code only keeps the font and never
        // deletes it.
        if (LOWORD(lParam) && redraw_) ::InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(font_);
    // A new size changes the rows per page, so top_ is clamped again and the bar set anew.
    case WM_SIZE: Changed(true); return 0;
    case WM_VSCROLL: OnVScroll(LOWORD(wParam)); return 0;
    case WM_MOUSEWHEEL: {
        // Three lines stay in force if the system setting cannot be read.
        UINT lines = 3;
        ::SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
        // Partial deltas from fine wheels add up in wheel_ until they reach a full notch: two
        // deltas of 60 make one notch of 120 and leave 0.
        wheel_ += GET_WHEEL_DELTA_WPARAM(wParam);
        const int notches = wheel_ / WHEEL_DELTA;
        wheel_ -= notches * WHEEL_DELTA;
        // A turn away from the user is positive and scrolls up by the set number of lines per
        // notch, or by whole pages when the setting is WHEEL_PAGESCROLL.
        if (lines == WHEEL_PAGESCROLL) ScrollTo(top_ - notches * std::max(1, PageRows()));
        else ScrollTo(top_ - notches * static_cast<int>(lines));
        return 0;
    }
    case WM_LBUTTONDOWN: OnButtonDown(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}); return 0;
    case WM_KEYDOWN: OnKeyDown(static_cast<UINT>(wParam)); return 0;
    // Arrow keys and characters stay with the control instead of moving the dialog's focus.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        if (redraw_) ::InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_ERASEBKGND: return 1;  // painted whole
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // A DC passed in wParam is painted into directly, without BeginPaint.
        HDC dc = wParam ? reinterpret_cast<HDC>(wParam) : ::BeginPaint(hwnd, &ps);
        Paint(dc);
        if (!wParam) ::EndPaint(hwnd, &ps);
        return 0;
    }
    default: return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
}
