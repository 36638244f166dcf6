// The control behind the match tree: a window of rows in a tree that
// answers the tree-view messages the skin kit, the window tests and the
// match tree use (insert, delete, walk, item texts, data and states,
// expand, rectangles, hit tests, selection, scrolling, keys), draws only a
// plain fallback of its own (the skin kit draws it), and sends no
// notifications. It keeps its rows with their order on screen, so a
// message costs about the same at 100,000 rows as at 100; the system's
// tree view searches its item list for every item a message names and
// every row it deletes, and under Wine repaints its scroll bar at every
// row that goes into an open group.
//
// Threads: the window's thread only. Row handles are HTREEITEM values; one
// whose row has gone is refused like an unknown one until a later row takes
// its place (as with the system's tree view, which reuses its memory).
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class RowTree {
public:
    static constexpr const wchar_t* kClassName = L"LobbyRowTree";
    static constexpr int kIndent = 19;  // pixels a level moves a row's text right
    static constexpr int kDefaultHeight = 16;
    // The box that opens and closes a row with rows below it, by the row's
    // level, from the row's left and top; levels beyond have none.
    static constexpr RECT kButtons[] = {{5, 9, 22, 25}, {22, 9, 46, 25}};

    // Registers the window class (once per process; a global class, so a
    // dialog template of any module can name it).
    static bool Register();
    // The control of a window of the class, or null.
    static RowTree* Of(HWND hwnd);

    // ---- rows, for the program (the same as the messages) ----
    // A row at the end of parent's rows (TVI_ROOT or null: a top row); null
    // when parent is unknown.
    HTREEITEM Append(HTREEITEM parent, std::wstring_view text, LPARAM data);
    bool Delete(HTREEITEM item);  // with its rows; TVI_ROOT or null: every row
    HTREEITEM Next(HTREEITEM item, UINT code);  // TVM_GETNEXTITEM
    const std::wstring* Text(HTREEITEM item) const;
    bool SetText(HTREEITEM item, std::wstring_view text);
    LPARAM Data(HTREEITEM item) const;
    bool Expanded(HTREEITEM item) const;
    // TVE_EXPAND, TVE_COLLAPSE or TVE_TOGGLE; false for a row without rows
    // below it or an unknown one.
    bool Expand(HTREEITEM item, UINT code);
    // The whole row (text false) or the part its text covers; false when
    // the row does not show (a closed row above it) or is unknown.
    bool RowRect(HTREEITEM item, bool text, RECT& rect);
    HTREEITEM HitTest(POINT p, UINT* flags);
    bool Select(HTREEITEM item) { return OnSelect(TVGN_CARET, item) != 0; }  // null: none
    void ScrollTo(int top);  // the first row on show at the top
    // The rows that fit in the window whole.
    int PageRows() const;
    std::size_t Count() const { return count_ - retired_count_; }
    // Takes every row out of the tree at once into chunks of about
    // kRetireChunk rows that show nowhere but stay known, so that the
    // window can delete them (and its skin forget their draw items) a chunk
    // at a time while new rows come. A clear of every row (TVI_ROOT) takes
    // them too.
    void Retire();
    static constexpr std::size_t kRetireChunk = 1000;
    // The first chunk of retired rows, to delete; null when none is left.
    HTREEITEM RetiredChunk() const { return retired_.first ? retired_.first->Item() : nullptr; }
    std::size_t RetiredCount() const { return retired_count_; }
    // A small number of its own for each row, below SlotLimit(), that a
    // row keeps while it lives (a later row may take it again); for the
    // owner's tables of rows. SIZE_MAX for an unknown row.
    std::size_t Slot(HTREEITEM item) const;
    std::size_t SlotLimit() const { return used_; }
    // Off: rows come and go without repainting or scroll-bar changes; on:
    // both follow at once.
    void SetRedraw(bool on);

    LRESULT Handle(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

private:
    struct Node {
        Node* parent = nullptr;
        Node* first = nullptr;
        Node* last = nullptr;
        Node* prev = nullptr;
        Node* next = nullptr;
        std::wstring text;
        LPARAM data = 0;
        UINT state = 0;       // TVIS_EXPANDED, TVIS_SELECTED
        int level = 0;        // 0 for a top row
        int shown = -1;       // place among the rows on show; -1: none (or not known yet)
        std::uint32_t slot = 0;
        bool alive = false;
        static Node* Of(HTREEITEM item) { return reinterpret_cast<Node*>(item); }
        HTREEITEM Item() { return reinterpret_cast<HTREEITEM>(this); }
    };

    explicit RowTree(HWND hwnd) : hwnd_(hwnd) {}
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    Node* Find(HTREEITEM item) const;
    Node* NewNode();
    void Unlink(Node* n);
    void Append(Node* parent, Node* n);  // n unlinked; at the end of parent's rows
    void Free(Node* n, bool retired);
    // Whether the rows below n show when n shows.
    static bool Open(const Node* n) { return (n->state & TVIS_EXPANDED) && n->first; }
    bool Shows(const Node* n) const;  // every row above it is open
    const std::vector<Node*>& Shown();  // the rows on show, top to bottom
    // What is on show changed: the scroll bar follows, and with repaint the
    // rows; both wait while redrawing is off.
    void Changed(bool repaint);
    void UpdateScrollBar();
    void SelectNode(Node* n);
    void EnsureVisible(Node* n);
    int Place(Node* n);   // among the rows on show, -1 for none
    bool InButton(const Node* n, POINT p, int row) const;
    RECT Client() const;

    LRESULT OnGetItem(TVITEMW* item);
    LRESULT OnSetItem(const TVITEMW* item);
    LRESULT OnInsert(const TVINSERTSTRUCTW* insert);
    LRESULT OnSelect(UINT code, HTREEITEM item);
    void OnVScroll(int code);
    void OnKeyDown(UINT key);
    void OnButtonDown(POINT p);
    void Paint(HDC dc);

    HWND hwnd_;
    // Rows live in blocks that a clear keeps for the next rows, so a tree of
    // 100,000 rows is emptied without a free for each and grows without
    // moving any. A row's handle is its address.
    static constexpr std::size_t kBlock = 4096;
    std::vector<std::unique_ptr<Node[]>> blocks_;
    std::vector<std::pair<std::uintptr_t, std::size_t>> blockAt_;  // by address: where, which block
    std::size_t used_ = 0;      // slots handed out front to back
    std::vector<Node*> spare_;  // slots given back one by one
    std::size_t count_ = 0;     // rows alive
    Node root_;
    Node retired_;  // above the chunks of retired rows
    std::size_t retired_count_ = 0;
    Node* caret_ = nullptr;
    std::vector<Node*> shown_;
    bool shownDirty_ = false;
    int top_ = 0;           // the first row on show at the window's top
    int height_ = kDefaultHeight;
    HFONT font_ = nullptr;
    bool redraw_ = true;
    bool pendingBar_ = false;      // the scroll bar waits for redrawing
    bool pendingRepaint_ = false;  // so does a repaint
    SCROLLINFO bar_{};      // what the scroll bar shows
    int wheel_ = 0;         // wheel travel not yet turned into rows
};
