/*
 * Shows the wish goals held in WishSocket().data as a three-column grid of cells, in one of two
 * modes fixed by mode_. In browse mode each cell has a price, a fragments count and an exchange
 * button, and the coupon balance and a link are shown. In choose mode a click on a picture selects
 * a goal, and OK sends follow and unfollow operations. EnsureCells creates the cells and keeps
 * them for reuse, and Refill fills them from the cache and lays them out. A scroll window is
 * created once there are more than six goals, and its callbacks move the cells and redo the hover
 * test. HoverAt places the hover frame; it is reached from mouse moves over the grid, the dialog
 * and the pictures, and from the wheel. BeginChoice sets replaced_ and selected_, OnPicClick
 * changes selected_, and OnOk reads both.
 */
#include "dialogs.h"

#include "../res/resource.h"
#include "dskin.h"
#include "granter.h"
#include "main_dlg.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>

namespace {

constexpr int kColumns = 3;
// More than six goals (over two rows) gets a scroll bar.
constexpr int kMaxUnscrolled = 6;
// The grid's rectangle in the dialog's client coordinates.
constexpr int kGridLeft = 25, kGridTop = 60, kGridWidth = 459, kGridHeight = 396;
constexpr int kChooseTop = 41;  // the choose mode's grid starts this much lower once it scrolls
constexpr int kPicture = 96;
constexpr COLORREF kCellBack = RGB(247, 252, 255);

// Counts the decimal digits of the absolute value: 1200 gives 4 and 0 gives 1.
int Digits(std::int64_t v) { return int(std::to_string(v < 0 ? -v : v).size()); }

// The fragment text's width hint: digits of owned plus digits of needed.
int WidthHint(std::int32_t owned, std::int32_t needed) {
    if (owned == 0 && needed == 0) return 2;
    // For example, 3 owned of 120 needed gives 1 + 3 = 4.
    return Digits(owned) + Digits(needed);
}

}  // namespace

// The grid container: its cells' exchange buttons, mouse moves for the
// hover frame, and the cells' background.
LRESULT CALLBACK CAwardCenterDlg::GridProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                           DWORD_PTR ref) {
    // ref is the dialog pointer given to SetWindowSubclass in OnInitDialog.
    auto* self = reinterpret_cast<CAwardCenterDlg*>(ref);
    if (message == WM_COMMAND) {
        const UINT id = LOWORD(wParam);
        // The exchange buttons are children of the grid, so their commands arrive here rather than
        // at the dialog. Every WM_COMMAND is consumed, whether or not its id is in range.
        if (id >= IDC_CELL_EXCHANGE0 && id <= IDC_CELL_EXCHANGE_LAST) self->OnCellExchange(id);
        return 0;
    }
    if (message == WM_MOUSEMOVE) {
        // HoverAt compares against the pictures' window rectangles, which are in screen
        // coordinates.
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ::ClientToScreen(hwnd, &p);
        self->HoverAt(p);
    }
    if (message == WM_CTLCOLORSTATIC) {
        // The brush is created once and then shared by every call; returning it paints the grid's
        // static children on kCellBack.
        static HBRUSH brush = ::CreateSolidBrush(kCellBack);
        ::SetBkColor(reinterpret_cast<HDC>(wParam), kCellBack);
        return reinterpret_cast<LRESULT>(brush);
    }
    return ::DefSubclassProc(hwnd, message, wParam, lParam);
}

using Map = afx::MessageMap<CAwardCenterDlg>;
// Unhandled messages fall through to CDialog's map; the close and cancel buttons both hide the
// dialog.
const Map CAwardCenterDlg::messageMap{&afx::CDialog::messageMap, {
    Map::Command(IDC_CLOSE, &CAwardCenterDlg::OnClose),
    Map::Command(IDC_CENTER_CANCEL, &CAwardCenterDlg::OnClose),
    Map::Command(IDC_CENTER_OK, &CAwardCenterDlg::OnOk),
    Map::Command(IDC_CENTER_LINK, &CAwardCenterDlg::OnLink),
    Map::On(WM_WISH_PIC_CLICK, &CAwardCenterDlg::OnPicClick),
    Map::On(WM_WISH_PIC_MOVE, &CAwardCenterDlg::OnPicMove),
    Map::On(WM_MOUSEMOVE, &CAwardCenterDlg::OnMouseMove),
    Map::On(WM_MOUSEWHEEL, &CAwardCenterDlg::OnMouseWheel),
    Map::On(WM_SHOWWINDOW, &CAwardCenterDlg::OnShowWindow),
}};

BOOL CAwardCenterDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // mode_ is read once here to decide which controls are visible, so it must be set before the
    // dialog is initialised.
    const bool browse = mode_ == kBrowse;
    Resize(527, 515);
    dsSkinWindow(m_hWnd, 100, L"awardcenterdlg", 1);
    dsSetDrawItemValue(m_hWnd, L"dlgbg", browse ? L"#mywish.ac.bg" : L"#mywish.ac.bg.ac", 0);
    Item(IDC_CLOSE).Move(464, 22, 36, 23);
    dsSkinWindow(Item(IDC_CLOSE), 103, L"commondlgBtnExit", 0);

    // Created without WS_VISIBLE; Refill shows it.
    grid_.CreateEx(0, L"STATIC", L"", WS_CHILD | WS_CLIPCHILDREN | SS_CENTER | SS_NOTIFY,
                   RECT{kGridLeft, kGridTop, kGridLeft + kGridWidth, kGridTop + kGridHeight}, m_hWnd, 0);
    dsSkinWindow(grid_, 106, L"scrollwhitebg", 0);
    // A child of the grid, disabled so that it takes no mouse input.
    hoverFrame_.CreateEx(0, L"STATIC", L"", WS_CHILD | WS_DISABLED, RECT{0, 0, 10, 10}, grid_, 0);
    dsSkinWindow(hoverFrame_, 106, L"mywishawardover", 0);
    // The grid's exchange buttons report to the grid, which hands them here.
    ::SetWindowLongPtrW(grid_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    ::SetWindowSubclass(grid_, &GridProc, 1, reinterpret_cast<DWORD_PTR>(this));

    // Wide enough for the label in the skin's font.
    couponLabel_.CreateEx(0, L"STATIC", L"我的晶券: ", WS_CHILD | SS_RIGHT, RECT{332, 470, 422, 498}, m_hWnd, 0);
    dsSkinWindow(couponLabel_, 106, L"myjingquan_gray", 0);
    couponCount_.CreateEx(0, L"STATIC", L"0", WS_CHILD, RECT{422, 468, 502, 496}, m_hWnd, IDC_COUPON_COUNT);
    dsSkinWindow(couponCount_, 106, L"myjingquan_yellow", 0);
    couponLabel_.Show(browse);
    couponCount_.Show(browse);
    Item(IDC_CENTER_LINK).Move(27, 472, 220, 16);
    dsSkinWindow(Item(IDC_CENTER_LINK), 103, L"mywishmofashe", 0);
    Item(IDC_CENTER_LINK).Show(browse);
    if (browse) {
        dsSetDrawItemVisible(m_hWnd, 10, 10, 0, 0);
    } else {
        dsSetDrawItemValue(m_hWnd, L"tip", L"提示：", 0);
        dsSetDrawItemValue(m_hWnd, L"tipcon", L"默认选中为您当前心愿，单击当前心愿取消关注，单击其他心愿则更换。", 0);
    }
    // OK at x 137 and Cancel at x 263; both are shown only in choose mode.
    for (int id : {IDC_CENTER_OK, IDC_CENTER_CANCEL}) {
        Item(id).Move(id == IDC_CENTER_OK ? 137 : 263, 465, 106, 34);
        dsSkinWindow(Item(id), 103, L"commonbutton", 0);
        Item(id).Show(!browse);
    }
    return TRUE;
}

// Only cells in use count, and the index is also bounded by cells_.size().
bool CAwardCenterDlg::IsPicWnd(HWND window) const {
    for (int i = 0; i < used_ && i < int(cells_.size()); ++i)
        if (cells_[std::size_t(i)]->picture.m_hWnd == window) return true;
    return false;
}

// Grows cells_ to count and never shrinks it. Every new control is a child of grid_, and a
// picture's click reporting is fixed from mode_ when the cell is created.
void CAwardCenterDlg::EnsureCells(int count) {
    const bool browse = mode_ == kBrowse;
    while (int(cells_.size()) < count) {
        const int i = int(cells_.size());
        auto cell = std::make_unique<Cell>();
        cell->picture.CreateEx(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_BITMAP | SS_NOTIFY, RECT{0, 0, kPicture, kPicture},
                               grid_, 0);
        cell->picture.handCursor = true;
        cell->picture.overlay = &MainDlg()->SelectFlag();
        // The picture takes the mouse (for its hand), so its moves are
        // reported for the hover frame in both modes; only a choice takes clicks.
        cell->picture.reportMoves = true;
        cell->picture.reportClicks = !browse;
        cell->picture.reportTo = m_hWnd;
        cell->name.CreateEx(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_CENTER, RECT{0, 0, 96, 21}, grid_, 0);
        dsSkinWindow(cell->name, 106, L"staticgraydefault", 0);
        // The price is created hidden; Refill shows it in browse mode only.
        cell->price.CreateEx(0, L"STATIC", L"", WS_CHILD | SS_CENTER, RECT{0, 0, 136, 21}, grid_, IDC_CELL_PRICE0 + i);
        cell->fragments.CreateEx(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_CENTER, RECT{0, 0, 106, 21}, grid_,
                                 IDC_CELL_FRAGMENTS0 + i);
        cell->fragments.SetStyle(3);
        cell->exchange.CreateEx(0, L"BUTTON", L"合成", WS_CHILD | BS_PUSHBUTTON, RECT{0, 0, 98, 24}, grid_,
                                IDC_CELL_EXCHANGE0 + i);
        dsSkinWindow(cell->exchange, 103, L"mywishchangeawardbtn", 0);
        cells_.push_back(std::move(cell));
    }
    // OnCellExchange turns a button id back into a cell index, so every exchange button keeps the
    // id IDC_CELL_EXCHANGE0 plus its index.
    for (std::size_t i = 0; i < cells_.size(); ++i)
        ::SetWindowLongPtrW(cells_[i]->exchange, GWLP_ID, LONG_PTR(IDC_CELL_EXCHANGE0 + i));
    ::SetWindowPos(hoverFrame_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// A nonzero hide only hides the grid and coupon count and scrolls back to the top; filled_ is left
// as it was.
void CAwardCenterDlg::Refill(int hide) {
    if (hide != 0) {
        grid_.Show(false);
        couponCount_.Show(false);
        if (scroll_) scroll_->ScrollTo(0);
        return;
    }
    WishDataCache& data = WishSocket().data;
    const int goals = int(data.goals.size());
    // The scroll window is created the first time the goals exceed six, and its content height is
    // fixed then. For example, 7 goals give (7 + 2) / 3 = 3 rows, so the height is 3 * RowHeight()
    // + 65.
    if (!scroll_ && goals > kMaxUnscrolled) {
        const int rows = (goals + kColumns - 1) / kColumns;
        scroll_ = std::make_unique<CScrollWindow>();
        scroll_->onScroll = [this](int delta) { OnScrolled(delta); };
        // A wheel moves the cells under a still pointer, so the hover test is redone at that
        // point.
        scroll_->onWheel = [this](POINT screen) { HoverAt(screen); };
        // In choose mode the bar and the grid start 41 lower, and the grid shrinks by the same
        // amount: y 101, height 355.
        const int t = mode_ == kBrowse ? 0 : kChooseTop;
        scroll_->CreateFor(m_hWnd, rows * RowHeight() + 65,
                           RECT{kGridLeft + kGridWidth + 1, t + kGridTop - 1, kGridLeft + kGridWidth + 10, kGridTop - 1 + kGridHeight});
        grid_.Move(kGridLeft, kGridTop + t, kGridWidth, kGridHeight - t);
    }
    EnsureCells(goals);
    used_ = goals;
    const bool browse = mode_ == kBrowse;
    for (int i = 0; i < goals; ++i) {
        Cell& c = *cells_[std::size_t(i)];
        const GoalRecord& g = data.goals[std::size_t(i)];
        if (CLobbyDlg* main = MainDlg()) main->RequestAwardPicture(c.picture, ToWide(g.bigPicture));
        c.name.SetText(ToWide(g.name));
        // A zero coupon price shows a fixed text in style 5 instead of the number in style 2.
        if (g.couponPrice != 0) {
            c.price.SetText(std::to_wstring(g.couponPrice));
            c.price.SetStyle(2);
        } else {
            c.price.SetText(L"不支持晶券合成");
            c.price.SetStyle(5);
        }
        const std::int32_t owned = data.OwnedFragments(g.goalId);
        // For example, "3/120", with a width hint of 4.
        c.fragments.SetText(afx::Format(L"%d/%d", owned, g.fragments));
        c.fragments.widthHint = WidthHint(owned, g.fragments);
        c.price.Show(browse);
        c.exchange.Show(browse);
        c.picture.Show(true);
        c.name.Show(true);
        c.fragments.Show(true);
    }
    // Cells beyond the current goals are hidden but kept for reuse.
    for (std::size_t i = std::size_t(goals); i < cells_.size(); ++i) {
        Cell& c = *cells_[i];
        for (HWND w : {c.picture.m_hWnd, c.name.m_hWnd, c.price.m_hWnd, c.fragments.m_hWnd, c.exchange.m_hWnd})
            ::ShowWindow(w, SW_HIDE);
    }
    LayoutCells();
    SetSelectionMarks();
    grid_.Show(true);
    grid_.Invalidate();
    SetCouponCount(data.CouponBalance());
    couponCount_.Show(browse);
    if (scroll_) scroll_->ScrollTo(0);
    filled_ = true;
}

// Cell i sits at column i % 3 and row i / 3: x = 26 + 155 * column, y = 15 + row * RowHeight()
// minus the scroll position. Cell 4 is therefore at x 181. Each picture is placed just below
// hoverFrame_ in z-order, so the frame stays on top.
void CAwardCenterDlg::LayoutCells() {
    const bool browse = mode_ == kBrowse;
    const int offset = scroll_ ? -scroll_->Position() : 0;
    for (int i = 0; i < used_; ++i) {
        Cell& c = *cells_[std::size_t(i)];
        const int x = 26 + 155 * (i % kColumns);
        const int y = 15 + (i / kColumns) * RowHeight() + offset;
        ::SetWindowPos(c.picture, hoverFrame_, x, y, kPicture, kPicture, SWP_NOACTIVATE);
        if (browse) {
            c.name.Move(x, y + 102, 96, 21);
            c.price.Move(x - 20, y + 123, 136, 21);
            const int w = c.fragments.widthHint;
            // Hints under 6 keep a 106-wide box. Wider hints get 8 * w + 66 and shift left by 8 *
            // w - 40: w = 8 gives a width of 130 at x - 24.
            if (w < 6)
                c.fragments.Move(x, y + 144, 106, 21);
            else
                c.fragments.Move(x - 8 * w + 40, y + 144, 8 * w + 66, 21);
            c.exchange.Move(x, y + 165, 98, 24);
        } else {
            // In choose mode the fragments line sits above the name.
            c.fragments.Move(x, y + 102, 96, 21);
            c.name.Move(x, y + 123, 96, 21);
        }
    }
}

// Rewrites only the fragment texts, for every goal in the cache; the width hints and layout stay
// as Refill left them.
void CAwardCenterDlg::UpdateFragments() {
    WishDataCache& data = WishSocket().data;
    EnsureCells(int(data.goals.size()));
    for (std::size_t i = 0; i < data.goals.size(); ++i) {
        const GoalRecord& g = data.goals[i];
        cells_[i]->fragments.SetText(afx::Format(L"%d/%d", data.OwnedFragments(g.goalId), g.fragments));
        cells_[i]->fragments.Invalidate();
    }
}

void CAwardCenterDlg::SetCouponCount(std::int64_t coupons) {
    couponCount_.SetText(afx::Format(L"%I64d", coupons));
    couponCount_.Invalidate();
}

// Both values start at the current goal, so it starts marked, and OK without any change just
// closes.
void CAwardCenterDlg::BeginChoice(std::int32_t replacedGoal) {
    replaced_ = selected_ = replacedGoal;
    SetSelectionMarks();
}

// A selected_ of 0 marks nothing; only pictures whose mark changes are repainted.
void CAwardCenterDlg::SetSelectionMarks() {
    const auto& goals = WishSocket().data.goals;
    for (int i = 0; i < used_ && i < int(goals.size()); ++i) {
        CResizePicStatic& p = cells_[std::size_t(i)]->picture;
        const bool marked = selected_ != 0 && goals[std::size_t(i)].goalId == selected_;
        if (p.showOverlay != marked) {
            p.showOverlay = marked;
            p.Invalidate();
        }
    }
}

// Finds the first in-use picture under the screen point. The scroll window takes focus on every
// call, even when the hovered cell is unchanged, so the wheel keeps going to it. The frame is 6
// pixels larger on each side, in grid coordinates.
void CAwardCenterDlg::HoverAt(POINT screen) {
    int hovered = -1;
    for (int i = 0; i < used_; ++i) {
        const RECT r = cells_[std::size_t(i)]->picture.WindowRect();
        if (::PtInRect(&r, screen)) {
            hovered = i;
            break;
        }
    }
    if (scroll_) scroll_->SetFocus();
    if (hovered == hovered_) return;
    hovered_ = hovered;
    if (hovered < 0) {
        hoverFrame_.Show(false);
        return;
    }
    const RECT r = cells_[std::size_t(hovered)]->picture.RectInParent();
    hoverFrame_.SetPos(HWND_TOP, r.left - 6, r.top - 6, r.right - r.left + 12, r.bottom - r.top + 12,
                       SWP_SHOWWINDOW | SWP_NOACTIVATE);
}

LRESULT CAwardCenterDlg::OnMouseMove(WPARAM, LPARAM lParam) {
    POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ::ClientToScreen(m_hWnd, &p);
    HoverAt(p);
    return Default();
}

// A wheel turned over the grid reaches the grid's window, then this one: it
// scrolls the grid as one turned over the scroll bar does.
LRESULT CAwardCenterDlg::OnMouseWheel(WPARAM wParam, LPARAM lParam) {
    // Without a scroll window the wheel gets the default handling.
    if (!scroll_) return Default();
    scroll_->Send(WM_MOUSEWHEEL, wParam, lParam);
    return 0;
}

// The message's parameters are not used; the cursor position is read instead.
LRESULT CAwardCenterDlg::OnPicMove(WPARAM, LPARAM) {
    POINT p;
    ::GetCursorPos(&p);
    HoverAt(p);
    return 0;
}

// Only in choose mode, and only for a picture of an in-use cell. Clicking the selected goal clears
// the selection. A goal that is already followed and is not the one being replaced shows a tip and
// leaves the selection as it was.
LRESULT CAwardCenterDlg::OnPicClick(WPARAM wParam, LPARAM) {
    if (mode_ != kChoose) return 0;
    const auto& data = WishSocket().data;
    const HWND from = reinterpret_cast<HWND>(wParam);
    for (int i = 0; i < used_ && i < int(data.goals.size()); ++i) {
        if (cells_[std::size_t(i)]->picture.m_hWnd != from) continue;
        const std::int32_t goal = data.goals[std::size_t(i)].goalId;
        if (goal == selected_) {
            selected_ = 0;
        } else if (goal != replaced_ && data.IsFollowed(goal)) {
            ShowTipsMessage(L"已添加了相同的心愿物品，不能重复添加");
            return 0;
        } else {
            selected_ = goal;
        }
        SetSelectionMarks();
        return 0;
    }
    return 0;
}

// The old goal is unfollowed before the new one is followed. For example, replaced 5 and selected
// 0 gives the single op {false, 5}. An already followed target, or a declined confirmation for a
// slot with an accepted task, stops before anything is sent. Sending does not close the dialog.
void CAwardCenterDlg::OnOk(UINT) {
    const std::int32_t oldGoal = replaced_, newGoal = selected_;
    if (oldGoal == newGoal) {
        OnClose(0);
        return;
    }
    std::vector<AttentionOp> ops;
    if (oldGoal != 0) ops.push_back({false, oldGoal});
    if (newGoal != 0) ops.push_back({true, newGoal});
    WishDataCache& data = WishSocket().data;
    for (const AttentionOp& op : ops) {
        if (op.follow && data.IsFollowed(op.goalId)) {
            ShowTipsMessage(L"已添加了相同的心愿物品，不能重复添加");
            return;
        }
        if (!op.follow && data.SlotHasAcceptedTask(op.goalId) &&
            ShowTipBox(2, {}, L"放弃关注会导致已经接受的任务被取消, 是否放弃") != IDOK)
            return;
    }
    WishSocket().begin(std::make_unique<CWishAttentionReplyEx>(ops));
}

// Hides the dialog without destroying it, and enables the owner and the main dialog's task tip
// again.
void CAwardCenterDlg::OnClose(UINT) {
    Show(false);
    if (owner_) owner_->Enable(true);
    if (CLobbyDlg* main = MainDlg()) main->TaskTip().Enable(true);
}

void CAwardCenterDlg::OnCancel() { OnClose(0); }

void CAwardCenterDlg::OnLink(UINT) { SendArgsToLobby(wishlink::WISH_CD_AWARD_CENTER); }

// The exchange is started only in browse mode and only for a cell in use.
void CAwardCenterDlg::OnCellExchange(UINT id) {
    const std::size_t i = id - IDC_CELL_EXCHANGE0;
    const auto& goals = WishSocket().data.goals;
    if (mode_ == kBrowse && int(i) < used_ && i < goals.size()) StartExchange(goals[i].goalId, false);
}

LRESULT CAwardCenterDlg::OnShowWindow(WPARAM wParam, LPARAM) {
    if (wParam) {
        // The dialog takes focus first, then the scroll window, so the wheel scrolls the grid.
        SetFocus();
        if (scroll_) scroll_->SetFocus();
    }
    return Default();
}

// Moves every cell's windows by delta in grid coordinates, unused cells included. The hover frame
// is hidden and hovered_ reset, so the next HoverAt places the frame again.
void CAwardCenterDlg::OnScrolled(int delta) {
    for (int i = 0; i < int(cells_.size()); ++i) {
        Cell& c = *cells_[std::size_t(i)];
        for (HWND w : {c.picture.m_hWnd, c.name.m_hWnd, c.price.m_hWnd, c.fragments.m_hWnd, c.exchange.m_hWnd}) {
            RECT r{};
            ::GetWindowRect(w, &r);
            ::MapWindowPoints(nullptr, grid_, reinterpret_cast<POINT*>(&r), 2);
            ::SetWindowPos(w, nullptr, r.left, r.top - delta, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    hoverFrame_.Show(false);
    hovered_ = -1;
    grid_.Invalidate();
}

