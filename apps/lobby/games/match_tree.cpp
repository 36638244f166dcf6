#include "match_tree.h"

#include "dskin.h"
#include "game_lists.h"
#include "lobby_messages.h"
#include "wide.h"

using matchdata::MatchRecord;
using matchdata::TreeLevel;
using matchdata::TreeRow;

namespace {

// Hit areas of a row, from its left and top.
constexpr RECT kButton{362, 7, 400, 24};
constexpr RECT kText{5, 2, 185, 22};
constexpr int kGroupTextShift = 14, kMatchTextShift = 38;
constexpr RECT kGroupExpander{5, 9, 22, 25};
constexpr RECT kMatchExpander{22, 9, 46, 25};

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

void CMatchTreeCtrl::AddNode(std::unique_ptr<MatchTreeNode> node) {
    if (!node) return;
    byItem_[node->item] = node.get();
    nodes_.push_back(std::move(node));
}

MatchTreeNode* CMatchTreeCtrl::FindNode(HTREEITEM item) const {
    const auto it = byItem_.find(item);
    return it == byItem_.end() ? nullptr : it->second;
}

void CMatchTreeCtrl::ClearNodes() {
    hotButton_ = hotText_ = nullptr;
    byItem_.clear();
    nodes_.clear();
}

HTREEITEM CMatchTreeCtrl::InsertRow(const std::u16string& text, HTREEITEM parent, std::uint32_t key) {
    HTREEITEM item = InsertItem(Wide(text), parent);
    if (item) SetItemData(item, key);
    return item;
}

void CMatchTreeCtrl::SetStateButton(HTREEITEM item, std::int32_t state, bool signedUp, bool fresh) {
    if (!item) return;
    // The skin starts every button hidden: a fresh row has nothing to hide.
    if (!fresh) {
        for (const char16_t* name : matchdata::kStateButtonItems)
            dsSetDrawItemVisibleEx(m_hWnd, Row(item), 0, Wide(name).c_str(), 0, 0);
    }
    const bool count2 = state == matchdata::kPlanOpen || state == matchdata::kPlanClosed;
    dsSetDrawItemVisibleEx(m_hWnd, Row(item), 0, L"matchnum2", count2 ? 1 : 0, 0);
    const char16_t* shown = matchdata::StateButtonItem(state, signedUp);
    if (!shown) return;
    dsSetDrawItemVisibleEx(m_hWnd, Row(item), 0, Wide(shown).c_str(), 1, 1);
    dsSetDrawItemValueEx(m_hWnd, Row(item), 0, Wide(shown).c_str(),
                         Wide(matchdata::StateButtonLook(shown, false)).c_str(), 1);
}

void CMatchTreeCtrl::SetRow(HTREEITEM item, const TreeRow& row, bool fresh) {
    const dsRow r = Row(item);
    if (row.level == TreeLevel::Match) dsSetItemStyle(m_hWnd, r, 0, L"Plan", 0);
    if (!fresh) SetItemText(item, Wide(row.text));
    dsSetDrawItemValueEx(m_hWnd, r, 0, L"itemtext", Wide(row.text).c_str(), 0);
    dsSetDrawItemValueEx(m_hWnd, r, 0, L"itemtext.hot", Wide(row.text).c_str(), 0);
    if (row.tagMark) dsSetDrawItemVisibleEx(m_hWnd, r, 0, Wide(row.tagMark).c_str(), 1, 0);
    if (row.itembg) dsSetDrawItemVisibleEx(m_hWnd, r, 0, L"itembg", 1, 1);
    dsSetDrawItemValueEx(m_hWnd, r, 0, L"matchnum", Wide(row.matchnum).c_str(), 0);
    if (!row.matchnum2.empty()) dsSetDrawItemValueEx(m_hWnd, r, 0, L"matchnum2", Wide(row.matchnum2).c_str(), 0);
    dsSetDrawItemValueEx(m_hWnd, r, 0, L"matchtime", Wide(row.matchtime).c_str(), 0);
    SetStateButton(item, row.state, row.signedUp, fresh);
    if (MatchTreeNode* node = FindNode(item)) {
        node->matchId = row.matchId;
        node->planId = row.planId;
    } else {
        AddNode(std::make_unique<MatchTreeNode>(MatchTreeNode{item, row.level, row.matchId, row.planId}));
    }
}

void CMatchTreeCtrl::AddRecordRows(HTREEITEM group, const MatchRecord& r, const matchdata::LocalTime& today,
                                   const std::function<void(const std::u16string&)>& log) {
    const matchdata::RecordRows rows = matchdata::RowsOfRecord(r, today);
    if (rows.noPlans && log) log(r.name + u" 没有开赛点");
    HTREEITEM match = nullptr;
    for (const TreeRow& row : rows.rows) {
        HTREEITEM item = InsertRow(row.text, row.level == TreeLevel::Match ? group : match, r.key);
        if (!item) return;
        if (row.level == TreeLevel::Match) match = item;
        SetRow(item, row, true);
    }
    if (match && rows.rows.size() > 1) Expand(match, TVE_COLLAPSE);
}

void CMatchTreeCtrl::Fill(std::int32_t zone, const matchdata::LocalTime& today,
                          const std::function<void(const std::u16string&)>& log) {
    Send(WM_SETREDRAW, FALSE);
    DeleteAllItems();
    ClearNodes();
    pending_.clear();
    next_ = 0;
    ++fillSerial_;
    fillToday_ = today;
    fillLog_ = log;
    Send(TVM_SETITEMHEIGHT, kRowHeight);
    if (const auto* list = model_ ? model_->ZoneList(zone) : nullptr) {
        for (const matchdata::TreeGroup& g : matchdata::GroupRecords(*list)) {
            HTREEITEM group = InsertRow(g.category, TVI_ROOT, 0);
            if (!group) break;
            dsSetItemStyle(m_hWnd, Row(group), 0, L"Type", 0);
            dsSetDrawItemValueEx(m_hWnd, Row(group), 0, L"itemtext", Wide(g.category).c_str(), 0);
            dsSetDrawItemValueEx(m_hWnd, Row(group), 0, L"itemtext.hot", Wide(g.category).c_str(), 0);
            AddNode(std::make_unique<MatchTreeNode>(MatchTreeNode{group, TreeLevel::Group, 0, 0}));
            for (const MatchRecord* r : g.records) pending_.push_back({group, r->key});
        }
    }
    FillSlice();
    Send(WM_SETREDRAW, TRUE);
    ::SetScrollPos(m_hWnd, SB_VERT, 0, TRUE);
    Send(WM_VSCROLL, SB_TOP);
    Parent().Post(WM_LAYOUT_MATCH_TREE);
    if (Filling()) Post(WM_FILL_MORE, fillSerial_);
}

void CMatchTreeCtrl::FillSlice() {
    const ULONGLONG start = ::GetTickCount64();
    for (; next_ < pending_.size() && (::GetTickCount64() - start < kSliceMs); ++next_) {
        const Pending& p = pending_[next_];
        // A record that left the model since the fill began gets no row.
        if (const MatchRecord* r = model_ ? model_->ByKey(p.key) : nullptr) AddRecordRows(p.group, *r, fillToday_, fillLog_);
        if (next_ + 1 == pending_.size() || pending_[next_ + 1].group != p.group) Expand(p.group, TVE_EXPAND);
    }
    if (!Filling()) {
        pending_.clear();
        next_ = 0;
    }
}

LRESULT CMatchTreeCtrl::OnFillMore(WPARAM serial, LPARAM) {
    if (serial != fillSerial_ || !Filling()) return 0;  // a later fill replaced this one
    Send(WM_SETREDRAW, FALSE);
    FillSlice();
    Send(WM_SETREDRAW, TRUE);
    Invalidate(false);
    if (Filling()) Post(WM_FILL_MORE, fillSerial_);
    return 0;
}

void CMatchTreeCtrl::DeleteChildren(HTREEITEM item) {
    for (HTREEITEM c = GetChildItem(item); c;) {
        HTREEITEM next = GetNextSiblingItem(c);
        if (c == hotButton_) hotButton_ = nullptr;
        if (c == hotText_) hotText_ = nullptr;
        if (const auto it = byItem_.find(c); it != byItem_.end()) {
            MatchTreeNode* node = it->second;
            byItem_.erase(it);
            std::erase_if(nodes_, [node](const auto& n) { return n.get() == node; });
        }
        DeleteItem(c);
        c = next;
    }
}

void CMatchTreeCtrl::Refresh(std::int32_t zone, std::int32_t matchId, const matchdata::LocalTime& today,
                             const std::function<void(const std::u16string&)>& log) {
    const MatchRecord* r = model_ ? model_->FindMatch64(zone, matchId) : nullptr;
    if (!r || r->IsRoom()) return;
    for (HTREEITEM root = GetRootItem(); root; root = GetNextSiblingItem(root)) {
        if (GetItemText(root) != Wide(r->category)) continue;
        for (HTREEITEM child = GetChildItem(root); child; child = GetNextSiblingItem(child)) {
            if (static_cast<std::uint32_t>(GetItemData(child)) != r->key) continue;
            const matchdata::RecordRows rows = matchdata::RowsOfRecord(*r, today);
            if (rows.rows.empty()) {
                if (rows.noPlans && log) log(r->name + u" 没有开赛点");
                return;
            }
            const bool expanded = IsExpanded(child);
            SetRow(child, rows.rows[0], false);
            DeleteChildren(child);
            for (std::size_t i = 1; i < rows.rows.size(); ++i) {
                HTREEITEM plan = InsertRow(rows.rows[i].text, child, r->key);
                if (plan) SetRow(plan, rows.rows[i], true);
            }
            if (rows.rows.size() > 1) Expand(child, expanded ? TVE_EXPAND : TVE_COLLAPSE);
            return;
        }
    }
}

void CMatchTreeCtrl::HitButtons(POINT p, Mode mode) {
    for (HTREEITEM item = GetFirstVisibleItem(); item; item = GetNextVisibleItem(item)) {
        RECT row;
        if (!GetItemRect(item, row, false)) break;
        if (!::PtInRect(&row, p)) continue;
        MatchTreeNode* node = FindNode(item);
        if (!node) return;
        const bool hasChildren = ItemHasChildren(item);
        const bool inButton = node->level != TreeLevel::Group && Inside(row, kButton, p);
        const int shift = !hasChildren ? 0 : node->level == TreeLevel::Group ? kGroupTextShift
                                             : node->level == TreeLevel::Match ? kMatchTextShift : 0;
        const bool inText = Inside(row, kText, p, shift);
        if (mode == Mode::Click) {
            SelectItem(item);
            if (node->level == TreeLevel::Group && !Inside(row, kGroupExpander, p)) {
                Expand(item, TVE_TOGGLE);
                return;
            }
            if (node->level == TreeLevel::Match && !inButton && !inText && !Inside(row, kMatchExpander, p)) {
                Expand(item, TVE_TOGGLE);
                return;
            }
        } else if (node->level == TreeLevel::Group) {
            SetLinkCursor();
            return;
        }
        const MatchRecord* r = model_ ? model_->ByKey(static_cast<std::uint32_t>(GetItemData(item))) : nullptr;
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
}

void CMatchTreeCtrl::LeaveHot() {
    if (hotButton_) {
        MatchTreeNode* node = FindNode(hotButton_);
        const MatchRecord* r = model_ ? model_->ByKey(static_cast<std::uint32_t>(GetItemData(hotButton_))) : nullptr;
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

LRESULT CMatchTreeCtrl::OnLButtonDown(WPARAM, LPARAM lParam) {
    HitButtons(POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))}, Mode::Click);
    return Default();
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
