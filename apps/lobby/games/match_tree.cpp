#include "match_tree.h"

#include "dskin.h"
#include "game_lists.h"
#include "lobby_messages.h"
#include "wide.h"

#include <algorithm>
#include <cstdint>

using matchdata::MatchRecord;
using matchdata::TreeLevel;
using matchdata::TreeRow;

namespace {

// Hit areas of a row, from its left and top.
constexpr RECT kButton{362, 7, 400, 24};
constexpr RECT kText{5, 2, 185, 22};
constexpr int kGroupTextShift = 14, kMatchTextShift = 38;

bool Inside(const RECT& row, const RECT& area, POINT p, int shiftLeft = 0) {
    return p.x >= row.left + area.left + shiftLeft && p.x < row.left + area.right && p.y >= row.top + area.top &&
           p.y < row.top + area.bottom;
}

dsRow Row(HTREEITEM item) { return reinterpret_cast<dsRow>(item); }

}  // namespace

using TreeMap = afx::MessageMap<CMatchTreeCtrl>;
const TreeMap CMatchTreeCtrl::messageMap{&afx::CWnd::messageMap, {
    TreeMap::On(WM_MOUSEMOVE, &CMatchTreeCtrl::OnMouseMove),
    TreeMap::On(WM_LBUTTONDOWN, &CMatchTreeCtrl::OnLButtonDown),
    TreeMap::On(WM_MOUSELEAVE, &CMatchTreeCtrl::OnMouseLeave),
    TreeMap::On(WM_ERASEBKGND, &CMatchTreeCtrl::OnEraseBkgnd),
    TreeMap::On(WM_DESTROY, &CMatchTreeCtrl::OnDestroy),
    TreeMap::On(WM_APP + 0x1797, &CMatchTreeCtrl::OnFillMore),
}};

namespace {
constexpr UINT WM_FILL_MORE = WM_APP + 0x1797;  // to the tree itself: wParam the fill's serial
}

void CMatchTreeCtrl::AddNode(const MatchTreeNode& node) {
    RowTree* tree = Tree();
    const std::size_t slot = tree ? tree->Slot(node.item) : SIZE_MAX;
    if (slot == SIZE_MAX) return;
    if (slot >= nodes_.size()) nodes_.resize(std::max(tree->SlotLimit(), slot + 1));
    if (!nodes_[slot].item) ++nodeCount_;
    nodes_[slot] = node;
}

MatchTreeNode* CMatchTreeCtrl::FindNode(HTREEITEM item) {
    RowTree* tree = Tree();
    const std::size_t slot = tree ? tree->Slot(item) : SIZE_MAX;
    return slot < nodes_.size() && nodes_[slot].item == item ? &nodes_[slot] : nullptr;
}

void CMatchTreeCtrl::ForgetNode(HTREEITEM item) {
    if (MatchTreeNode* node = FindNode(item)) {
        *node = MatchTreeNode{};
        --nodeCount_;
    }
}

void CMatchTreeCtrl::ClearNodes() {
    hotButton_ = hotText_ = nullptr;
    nodes_.clear();
    nodeCount_ = 0;
}

// Rows are asked for and changed in the control itself, not through the
// window: under Wine every message through the window's subclass layers
// (ours and the skin kit's) costs several server round trips for their
// window properties, some hundreds of times what the control takes for a
// row, and neither layer looks at these messages. Deleting rows still goes
// through the window, whose skin then forgets the rows' draw items.
RowTree* CMatchTreeCtrl::Tree() const { return RowTree::Of(m_hWnd); }

bool CMatchTreeCtrl::Filling() const {
    const RowTree* tree = Tree();
    return RowsToCome() || showDue_ || (tree && tree->RetiredChunk());
}

std::uint32_t CMatchTreeCtrl::KeyOf(HTREEITEM item) const {
    RowTree* tree = Tree();
    return tree ? static_cast<std::uint32_t>(tree->Data(item)) : 0;
}

HTREEITEM CMatchTreeCtrl::InsertRow(const std::u16string& text, HTREEITEM parent, std::uint32_t key) {
    RowTree* tree = Tree();
    return tree ? tree->Append(parent, Wide(text), static_cast<LPARAM>(key)) : nullptr;
}

void CMatchTreeCtrl::SetStateButton(HTREEITEM item, std::int32_t state, bool signedUp, bool fresh) {
    if (!item) return;
    // The skin starts every button hidden: a fresh row has nothing to hide.
    // A fresh row is drawn with the rest of its fill.
    const int redraw = fresh ? 0 : 1;
    if (!fresh) {
        for (const char16_t* name : matchdata::kStateButtonItems)
            dsSetDrawItemVisibleEx(m_hWnd, Row(item), 0, Wide(name).c_str(), 0, 0);
    }
    const bool count2 = state == matchdata::kPlanOpen || state == matchdata::kPlanClosed;
    dsSetDrawItemVisibleEx(m_hWnd, Row(item), 0, L"matchnum2", count2 ? 1 : 0, 0);
    const char16_t* shown = matchdata::StateButtonItem(state, signedUp);
    if (!shown) return;
    dsSetDrawItemVisibleEx(m_hWnd, Row(item), 0, Wide(shown).c_str(), 1, redraw);
    dsSetDrawItemValueEx(m_hWnd, Row(item), 0, Wide(shown).c_str(),
                         Wide(matchdata::StateButtonLook(shown, false)).c_str(), redraw);
}

void CMatchTreeCtrl::SetRow(HTREEITEM item, const TreeRow& row, bool fresh) {
    const dsRow r = Row(item);
    if (row.level == TreeLevel::Match) dsSetItemStyle(m_hWnd, r, 0, L"Plan", 0);
    if (!fresh) Tree()->SetText(item, Wide(row.text));
    dsSetDrawItemValueEx(m_hWnd, r, 0, L"itemtext", Wide(row.text).c_str(), 0);
    dsSetDrawItemValueEx(m_hWnd, r, 0, L"itemtext.hot", Wide(row.text).c_str(), 0);
    if (row.tagMark) dsSetDrawItemVisibleEx(m_hWnd, r, 0, Wide(row.tagMark).c_str(), 1, 0);
    if (row.itembg) dsSetDrawItemVisibleEx(m_hWnd, r, 0, L"itembg", 1, fresh ? 0 : 1);
    dsSetDrawItemValueEx(m_hWnd, r, 0, L"matchnum", Wide(row.matchnum).c_str(), 0);
    if (!row.matchnum2.empty()) dsSetDrawItemValueEx(m_hWnd, r, 0, L"matchnum2", Wide(row.matchnum2).c_str(), 0);
    dsSetDrawItemValueEx(m_hWnd, r, 0, L"matchtime", Wide(row.matchtime).c_str(), 0);
    SetStateButton(item, row.state, row.signedUp, fresh);
    if (MatchTreeNode* node = FindNode(item)) {
        node->matchId = row.matchId;
        node->planId = row.planId;
    } else {
        AddNode(MatchTreeNode{item, row.level, row.matchId, row.planId});
    }
}

bool CMatchTreeCtrl::AddRecordRows(HTREEITEM group, const MatchRecord& r, const matchdata::LocalTime& today,
                                   const std::function<void(const std::u16string&)>& log) {
    matchdata::RowsOfRecord(r, today, recordRows_);
    if (recordRows_.noPlans && log) log(r.name + u" 没有开赛点");
    HTREEITEM match = nullptr;
    for (const TreeRow& row : recordRows_.rows) {
        HTREEITEM item = InsertRow(row.text, row.level == TreeLevel::Match ? group : match, r.key);
        if (!item) break;
        if (row.level == TreeLevel::Match) match = item;
        SetRow(item, row, true);
    }
    // A match row with plan rows stays closed: a new row starts so.
    return match != nullptr;
}

void CMatchTreeCtrl::Fill(std::int32_t zone, const matchdata::LocalTime& today,
                          const std::function<void(const std::u16string&)>& log) {
    RowTree* tree = Tree();
    if (!tree) return;
    // Rows go in while the control leaves its scroll bar as it is: under
    // Wine each change of a shown scroll bar repaints it there and then.
    tree->SetRedraw(false);
    // The rows before go at once when they are few; many are taken out of
    // the tree at once and deleted a chunk a turn behind the new ones. Both
    // go through the window, so the skin forgets their draw items.
    if (tree->Count() + tree->RetiredCount() <= kClearAtOnce)
        DeleteAllItems();
    else
        tree->Retire();
    ClearNodes();
    pending_.clear();
    groups_.clear();
    next_ = 0;
    group_ = OpenGroup{};
    ++fillSerial_;
    fillToday_ = today;
    fillLog_ = log;
    Send(TVM_SETITEMHEIGHT, kRowHeight);
    if (const auto* list = model_ ? model_->ZoneList(zone) : nullptr) {
        for (const matchdata::TreeGroup& g : matchdata::GroupRecords(*list)) {
            groups_.push_back(g.category);
            for (const MatchRecord* r : g.records) pending_.push_back({groups_.size() - 1, r->key});
        }
    }
    // The first screen of rows now. The turns of the message loop that
    // follow put them on show, draw them, and add the rest in slices: each
    // turn is short, so the window stays live.
    FillSlice(static_cast<std::size_t>(tree->PageRows()) + 1);
    tree->ScrollTo(0);
    showDue_ = true;
    Parent().Post(WM_LAYOUT_MATCH_TREE);
    Post(WM_FILL_MORE, fillSerial_);
}

void CMatchTreeCtrl::ShowRows() {
    if (RowTree* tree = Tree()) {
        tree->SetRedraw(true);
        if (RowsToCome()) tree->SetRedraw(false);
    }
    shownAt_ = ::GetTickCount64();
    showDue_ = false;
}

void CMatchTreeCtrl::FillSlice(std::size_t screenRows) {
    const ULONGLONG start = ::GetTickCount64();
    std::size_t shown = 0;
    while (RowsToCome() && (screenRows ? shown < screenRows : ::GetTickCount64() - start < kSliceMs)) {
        const Pending p = pending_[next_++];
        if (!group_.item || p.group != group_.index) {
            const std::u16string& category = groups_[p.group];
            HTREEITEM group = InsertRow(category, TVI_ROOT, 0);
            if (!group) {
                next_ = pending_.size();  // the control takes no more rows
                break;
            }
            dsSetItemStyle(m_hWnd, Row(group), 0, L"Type", 0);
            dsSetDrawItemValueEx(m_hWnd, Row(group), 0, L"itemtext", Wide(category).c_str(), 0);
            dsSetDrawItemValueEx(m_hWnd, Row(group), 0, L"itemtext.hot", Wide(category).c_str(), 0);
            AddNode(MatchTreeNode{group, TreeLevel::Group, 0, 0});
            group_ = OpenGroup{p.group, group, false};
            ++shown;
        }
        // A record that left the model since the fill began gets no row.
        const MatchRecord* r = model_ ? model_->ByKey(p.key) : nullptr;
        if (r && AddRecordRows(group_.item, *r, fillToday_, fillLog_)) {
            ++shown;
            // A group opens with its first row.
            if (!group_.open) group_.open = Tree()->Expand(group_.item, TVE_EXPAND);
        }
    }
    if (!RowsToCome()) {
        pending_.clear();
        groups_.clear();
        next_ = 0;
    }
}

LRESULT CMatchTreeCtrl::OnFillMore(WPARAM serial, LPARAM) {
    if (serial != fillSerial_ || !Filling()) return 0;  // a later fill replaced this one
    Post(WM_FILL_MORE, fillSerial_);
    // What waits to be drawn (the first screen, a hover) is drawn in a turn
    // of its own, and so are the rows put on show.
    if (::GetUpdateRect(m_hWnd, nullptr, FALSE)) {
        ::UpdateWindow(m_hWnd);
    } else if (showDue_ || (RowsToCome() && ::GetTickCount64() - shownAt_ >= kShowEveryMs)) {
        ShowRows();
    } else if (RowsToCome()) {
        FillSlice(0);
        showDue_ = !RowsToCome();  // the last rows go on show in the next turn
    } else {
        DropRetired();
    }
    return 0;
}

void CMatchTreeCtrl::DropRetired() {
    RowTree* tree = Tree();
    const ULONGLONG start = ::GetTickCount64();
    while (HTREEITEM chunk = tree ? tree->RetiredChunk() : nullptr) {
        DeleteItem(chunk);
        if (::GetTickCount64() - start >= kSliceMs) break;
    }
}

void CMatchTreeCtrl::DeleteChildren(HTREEITEM item) {
    RowTree* tree = Tree();
    for (HTREEITEM c = tree->Next(item, TVGN_CHILD); c;) {
        HTREEITEM next = tree->Next(c, TVGN_NEXT);
        if (c == hotButton_) hotButton_ = nullptr;
        if (c == hotText_) hotText_ = nullptr;
        ForgetNode(c);
        DeleteItem(c);
        c = next;
    }
}

void CMatchTreeCtrl::Refresh(std::int32_t zone, std::int32_t matchId, const matchdata::LocalTime& today,
                             const std::function<void(const std::u16string&)>& log) {
    const MatchRecord* r = model_ ? model_->FindMatch64(zone, matchId) : nullptr;
    RowTree* tree = Tree();
    if (!r || r->IsRoom() || !tree) return;
    const std::wstring category = Wide(r->category);
    for (HTREEITEM root = tree->Next(nullptr, TVGN_ROOT); root; root = tree->Next(root, TVGN_NEXT)) {
        if (*tree->Text(root) != category) continue;
        for (HTREEITEM child = tree->Next(root, TVGN_CHILD); child; child = tree->Next(child, TVGN_NEXT)) {
            if (KeyOf(child) != r->key) continue;
            const matchdata::RecordRows rows = matchdata::RowsOfRecord(*r, today);
            if (rows.rows.empty()) {
                if (rows.noPlans && log) log(r->name + u" 没有开赛点");
                return;
            }
            const bool expanded = tree->Expanded(child);
            SetRow(child, rows.rows[0], false);
            DeleteChildren(child);
            for (std::size_t i = 1; i < rows.rows.size(); ++i) {
                HTREEITEM plan = InsertRow(rows.rows[i].text, child, r->key);
                if (plan) SetRow(plan, rows.rows[i], true);
            }
            if (rows.rows.size() > 1) tree->Expand(child, expanded ? TVE_EXPAND : TVE_COLLAPSE);
            return;
        }
    }
}

void CMatchTreeCtrl::HitButtons(POINT p, Mode mode) {
    // Rows on show do not overlap: the one under the point is the only one
    // to look at.
    RowTree* tree = Tree();
    UINT flags = 0;
    HTREEITEM item = tree ? tree->HitTest(p, &flags) : nullptr;
    RECT row;
    if (!item || !tree->RowRect(item, false, row)) return;
    MatchTreeNode* node = FindNode(item);
    if (!node) return;
    const bool hasChildren = tree->Next(item, TVGN_CHILD) != nullptr;
    const bool inButton = node->level != TreeLevel::Group && Inside(row, kButton, p);
    const int shift = !hasChildren ? 0 : node->level == TreeLevel::Group ? kGroupTextShift
                                         : node->level == TreeLevel::Match ? kMatchTextShift : 0;
    const bool inText = Inside(row, kText, p, shift);
    if (mode == Mode::Click) {
        tree->Select(item);
        // The row's own box, and a group or match row beside its links,
        // open and close it.
        if ((flags & TVHT_ONITEMBUTTON) || node->level == TreeLevel::Group ||
            (node->level == TreeLevel::Match && !inButton && !inText)) {
            tree->Expand(item, TVE_TOGGLE);
            return;
        }
    } else if (node->level == TreeLevel::Group) {
        SetLinkCursor();
        return;
    }
    const MatchRecord* r = model_ ? model_->ByKey(KeyOf(item)) : nullptr;
    if (inButton) {
        if (!r) return;
        if (mode == Mode::Hover) {
            if (const char16_t* shown = matchdata::HoverButtonItem(*r, node->planId))
                dsSetDrawItemValueEx(m_hWnd, Row(item), 0, Wide(shown).c_str(),
                                     Wide(matchdata::StateButtonLook(shown, true)).c_str(), 1);
            SetLinkCursor();
            hotButton_ = item;
            return;
        }
        HWND owner = ::GetAncestor(m_hWnd, GA_ROOT);
        const WPARAM key = r->key;
        const LPARAM plan = static_cast<LPARAM>(node->planId);
        switch (matchdata::ClickButtonAction(*r, node->planId)) {
        case matchdata::ButtonAction::Withdraw: ::SendMessageW(owner, WM_MATCH_OPER, key, plan); break;
        case matchdata::ButtonAction::SignUp: ::SendMessageW(owner, WM_MATCH_SIGNUP, key, plan); break;
        case matchdata::ButtonAction::Details: ::PostMessageW(afx::MainWindow(), WM_MATCH_DETAILS, key, plan); break;
        case matchdata::ButtonAction::None: break;
        }
        return;
    }
    if (inText) {
        if (mode == Mode::Hover) {
            dsSetDrawItemVisibleEx(m_hWnd, Row(item), 0, L"itemtext", 0, 0);
            dsSetDrawItemVisibleEx(m_hWnd, Row(item), 0, L"itemtext.hot", 1, 1);
            SetLinkCursor();
            hotText_ = item;
        } else if (r) {
            ::PostMessageW(afx::MainWindow(), WM_MATCH_DETAILS, r->key, static_cast<LPARAM>(node->planId));
        }
        return;
    }
}

void CMatchTreeCtrl::LeaveHot() {
    if (hotButton_) {
        MatchTreeNode* node = FindNode(hotButton_);
        const MatchRecord* r = model_ ? model_->ByKey(KeyOf(hotButton_)) : nullptr;
        if (node && r) {
            if (const char16_t* shown = matchdata::HoverButtonItem(*r, node->planId))
                dsSetDrawItemValueEx(m_hWnd, Row(hotButton_), 0, Wide(shown).c_str(),
                                     Wide(matchdata::StateButtonLook(shown, false)).c_str(), 1);
        }
        hotButton_ = nullptr;
    }
    if (hotText_) {
        dsSetDrawItemVisibleEx(m_hWnd, Row(hotText_), 0, L"itemtext", 1, 0);
        dsSetDrawItemVisibleEx(m_hWnd, Row(hotText_), 0, L"itemtext.hot", 0, 1);
        hotText_ = nullptr;
    }
}

LRESULT CMatchTreeCtrl::OnMouseMove(WPARAM, LPARAM lParam) {
    TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, m_hWnd, 0};
    ::TrackMouseEvent(&track);
    LeaveHot();
    HitButtons(POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))}, Mode::Hover);
    return Default();
}

// The click is handled here alone: the control's own handling would look
// again for the row under the point after selecting or closing a row has
// moved the rows.
LRESULT CMatchTreeCtrl::OnLButtonDown(WPARAM, LPARAM lParam) {
    ::SetFocus(m_hWnd);
    HitButtons(POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))}, Mode::Click);
    return 0;
}

LRESULT CMatchTreeCtrl::OnMouseLeave(WPARAM, LPARAM) {
    LeaveHot();
    return 0;
}

LRESULT CMatchTreeCtrl::OnEraseBkgnd(WPARAM wParam, LPARAM) {
    RECT rc = ClientRect();
    HDC dc = reinterpret_cast<HDC>(wParam);
    ::SetBkColor(dc, RGB(235, 243, 249));
    ::ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &rc, nullptr, 0, nullptr);
    return TRUE;
}

LRESULT CMatchTreeCtrl::OnDestroy(WPARAM, LPARAM) {
    ClearNodes();
    return Default();
}
