/*
 * Builds and drives the wish dialog, which has three wish slots across the top and a task list
 * below, both filled from the shared wish data cache. UpdateView takes a bit mask and rebuilds
 * only the parts it names: slot items from BuildWishItems, task rows from BuildTaskRows, the
 * refresh counters, fragment progress and both award centers. Clicks and moves from the slot
 * pictures, the hover overlay and the task list all arrive as WM_WISH_PIC_CLICK or
 * WM_WISH_PIC_MOVE, and their wParam is either the sending window or a list row. Accepting or
 * giving up a task, refreshing and choosing an award each start a transaction on the wish socket.
 */
#include "dialogs.h"

#include "../res/resource.h"
#include "dskin.h"
#include "granter.h"
#include "main_dlg.h"

#include <windowsx.h>

#include <algorithm>

namespace {

// Number of wish slots. Every per-slot id table below has one entry per slot, and ShowSlots leaves
// the view untouched when the cache holds more items than this.
constexpr int kSlots = 3;
constexpr int kPlusIds[kSlots] = {IDC_SLOT_PLUS0, IDC_SLOT_PLUS1, IDC_SLOT_PLUS2};
constexpr int kPictureIds[kSlots] = {IDC_SLOT_PICTURE0, IDC_SLOT_PICTURE1, IDC_SLOT_PICTURE2};
constexpr int kProgressIds[kSlots] = {IDC_SLOT_PROGRESS0, IDC_SLOT_PROGRESS1, IDC_SLOT_PROGRESS2};
constexpr int kFragmentIds[kSlots] = {IDC_SLOT_FRAGMENTS0, IDC_SLOT_FRAGMENTS1, IDC_SLOT_FRAGMENTS2};
constexpr int kExchangeIds[kSlots] = {IDC_SLOT_EXCHANGE0, IDC_SLOT_EXCHANGE1, IDC_SLOT_EXCHANGE2};
constexpr int kRowHeight = 26;
constexpr int kPictureSize = 96;
// Refresh limit. OnRefresh checks data.refreshesUsed against it, and UpdateView shows what is
// left; for example, 1 used leaves 3.
constexpr int kMaxRefreshes = 4;

// Row button of a task row, in list coordinates relative to the row's top.
constexpr int kButtonLeft = 405, kButtonRight = 458, kButtonTop = 4, kButtonBottom = 25;

// Left edge of slot k's picture: 57, 215 and 373 for k = 0, 1, 2. The other controls of the slot
// are placed at offsets from this edge.
int SlotX(int k) { return 57 + 158 * k; }

// Maps a control id back to its slot index through one of the id tables. It returns -1 for an id
// not in the table, so callers must check the result before they index with it.
int Slot(UINT id, const int (&ids)[kSlots]) {
    for (int k = 0; k < kSlots; ++k)
        if (int(id) == ids[k]) return k;
    return -1;
}

// Available tasks get the receive images and any other state gets the give-up images, each in a
// hover and a plain form.
const wchar_t* ButtonImage(std::int32_t state, bool hover) {
    if (state == kTaskAvailable) return hover ? L"#mywish.btn.receive.over" : L"#mywish.btn.receive";
    return hover ? L"#mywish.btn.giveup.over" : L"#mywish.btn.giveup";
}

}  // namespace

// The 64-bit product keeps owned * 100 from overflowing int. For example, 7 of 20 gives 35, 30 of
// 20 is clamped to 100, and a needed count of 0 or less gives 0.
int ProgressPercent(std::int32_t owned, std::int32_t needed) {
    if (needed <= 0) return 0;
    return int(std::min<std::int64_t>(100, std::int64_t(owned) * 100 / needed));
}

// Makes one row per slot task, in slot order and then task order. Tasks with no task record in the
// cache are skipped. The fragment count comes from the first goods pair with the same task id and
// keeps the row's default when there is none.
std::vector<TaskRow> BuildTaskRows(WishDataCache& data) {
    std::vector<TaskRow> rows;
    for (const WishSlot& slot : data.slots)
        for (const SlotTask& t : slot.tasks) {
            const TaskRecord* record = data.FindTaskRecord(t.taskId);
            if (!record) continue;
            TaskRow row;
            row.taskId = t.taskId;
            row.goalId = slot.goalId;
            row.taskValue = t.taskValue;
            row.progress = t.progress;
            row.state = t.state;
            row.name = ToWide(record->detail.name);
            row.target = record->text.target;
            for (const GoodsPair& g : slot.goods)
                if (g.taskId == t.taskId) {
                    row.fragments = g.fragments;
                    break;
                }
            rows.push_back(std::move(row));
        }
    return rows;
}

// Makes one item per slot whose goal record exists, with the done count taken from the fragments
// owned. The spare field holds the big picture, which ShowSlots loads into the slot picture.
std::vector<AwardItem> BuildWishItems(WishDataCache& data) {
    std::vector<AwardItem> items;
    for (const WishSlot& slot : data.slots) {
        const GoalRecord* goal = data.FindGoal(slot.goalId);
        if (!goal) continue;
        AwardItem item;
        item.id = goal->goalId;
        item.total = goal->fragments;
        item.name = ToWide(goal->name);
        item.spare = ToWide(goal->bigPicture);
        item.picture = ToWide(goal->smallPicture);
        item.done = data.OwnedFragments(goal->goalId);
        items.push_back(std::move(item));
    }
    return items;
}

// ---------------------------------------------------------------------------
// The task list.

using ListMap = afx::MessageMap<CMyWishListBox>;
// Chains to the list box map, so messages not listed here keep the standard list box handling.
const ListMap CMyWishListBox::messageMap{&afx::CListBox::messageMap, {
    ListMap::On(WM_LBUTTONDOWN, &CMyWishListBox::OnLButtonDown),
    ListMap::On(WM_MOUSEMOVE, &CMyWishListBox::OnMouseMove),
    ListMap::On(WM_SETCURSOR, &CMyWishListBox::OnSetCursor),
}};

// x is tested in absolute list coordinates and y relative to the row's top, both as half-open
// ranges. For a row whose top is 52, the button covers y from 56 up to 76.
bool CMyWishListBox::InRowButton(const RECT& row, POINT p) {
    return p.x >= kButtonLeft && p.x < kButtonRight && p.y >= row.top + kButtonTop && p.y < row.top + kButtonBottom;
}

// Returns the row only when the point lies in the button of a row whose item data is available or
// accepted. FillTaskList stores the task state as item data, and finished rows have no button.
int CMyWishListBox::ButtonRowAt(POINT p) const {
    bool outside = false;
    const int i = ItemFromPoint(p, outside);
    RECT row{};
    if (outside || i < 0 || !GetItemRect(i, row) || !InRowButton(row, p)) return -1;
    const auto state = std::int32_t(GetItemData(i));
    return state == kTaskAvailable || state == kTaskAccepted ? i : -1;
}

// The draw item name follows the row state ("btn_recv" for available, otherwise "btn_giveup"), so
// it must match the item FillTaskList made visible for that row.
void CMyWishListBox::SetButtonImage(int row, bool hover) {
    const auto state = std::int32_t(GetItemData(row));
    const wchar_t* item = state == kTaskAvailable ? L"btn_recv" : L"btn_giveup";
    dsSetDrawItemValueEx(m_hWnd, row, 0, item, ButtonImage(state, hover), 1);
}

// The message is posted rather than sent, so the dialog acts after the click has finished. Accept
// goes out as WM_WISH_PIC_CLICK and give-up as WM_WISH_PIC_MOVE, with the row as wParam. Default
// still runs, so selection behaves as usual.
LRESULT CMyWishListBox::OnLButtonDown(WPARAM, LPARAM lParam) {
    const int row = ButtonRowAt({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    if (row >= 0) {
        const bool accept = std::int32_t(GetItemData(row)) == kTaskAvailable;
        ::PostMessageW(::GetParent(m_hWnd), accept ? WM_WISH_PIC_CLICK : WM_WISH_PIC_MOVE, WPARAM(row), 0);
    }
    return Default();
}

LRESULT CMyWishListBox::OnMouseMove(WPARAM, LPARAM lParam) {
    const int row = ButtonRowAt({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    // Images change only when the hovered row changes. The old index is checked against GetCount
    // because FillTaskList may have refilled the list since then.
    if (row != hovered_) {
        if (hovered_ >= 0 && hovered_ < GetCount()) SetButtonImage(hovered_, false);
        if (row >= 0) SetButtonImage(row, true);
        hovered_ = row;
    }
    return Default();
}

// Returning TRUE after setting the hand cursor keeps default processing from putting the arrow
// back. Away from any button, normal handling runs.
LRESULT CMyWishListBox::OnSetCursor(WPARAM, LPARAM) {
    if (hovered_ < 0) return Default();
    ::SetCursor(HandCursor());
    return TRUE;
}

// ---------------------------------------------------------------------------
// The wish dialog.

using Map = afx::MessageMap<CMyWishDlg>;
// The three exchange buttons share OnExchange, which finds the slot from the id through Slot.
const Map CMyWishDlg::messageMap{&afx::CDialog::messageMap, {
    Map::Command(IDC_CLOSE, &CMyWishDlg::OnClose),
    Map::CommandRange(IDC_SLOT_PLUS0, IDC_SLOT_PLUS2, &CMyWishDlg::OnPlus),
    Map::Command(IDC_SLOT_EXCHANGE0, &CMyWishDlg::OnExchange),
    Map::Command(IDC_SLOT_EXCHANGE1, &CMyWishDlg::OnExchange),
    Map::Command(IDC_SLOT_EXCHANGE2, &CMyWishDlg::OnExchange),
    Map::Command(IDC_REFRESH, &CMyWishDlg::OnRefresh),
    Map::Command(IDC_RECORD_LINK, &CMyWishDlg::OnRecordLink),
    Map::On(WM_WISH_PIC_CLICK, &CMyWishDlg::OnPicClick),
    Map::On(WM_WISH_PIC_MOVE, &CMyWishDlg::OnPicMove),
    Map::On(WM_WISH_ROW_IGNORED, &CMyWishDlg::OnRowIgnored),
    Map::On(WM_MOUSEMOVE, &CMyWishDlg::OnMouseMove),
}};

BOOL CMyWishDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    Resize(527, 527);
    dsSkinWindow(m_hWnd, 100, L"mywishdlg", 1);
    afx::CWindow close = Item(IDC_CLOSE);
    close.Move(464, 22, 36, 23);
    dsSkinWindow(close, 103, L"commondlgBtnExit", 0);

    // The overlay sits over a hovered slot picture. It draws the main dialog's change mark, so
    // MainDlg must already exist, and it reports clicks and moves back to this dialog.
    overlay_.CreateEx(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_BITMAP | SS_NOTIFY, RECT{0, 0, 96, 78}, m_hWnd,
                      IDC_HOVER_OVERLAY);
    overlay_.handCursor = true;
    overlay_.reportClicks = true;
    overlay_.reportMoves = true;
    overlay_.reportTo = m_hWnd;
    overlay_.overlay = &MainDlg()->ChangeMark();
    overlay_.showOverlay = true;

    for (int k = 0; k < kSlots; ++k) {
        const int x = SlotX(k);
        afx::CWindow plus = Item(kPlusIds[k]);
        plus.Move(x - 10, 61, 108, 108);
        dsSkinWindow(plus, 103, L"mywishprizebgbtn", 0);
        pictures_[k].SubclassDlgItem(kPictureIds[k], m_hWnd);
        pictures_[k].Move(x, 67, kPictureSize, kPictureSize);
        pictures_[k].handCursor = true;
        pictures_[k].reportClicks = true;
        // The pictures take the mouse, so their move reports are the dialog's only hover signal
        // over them.
        pictures_[k].reportMoves = true;  // the pictures take the mouse: their moves are the hover's
        pictures_[k].reportTo = m_hWnd;
        names_[k].CreateEx(0, L"STATIC", L"", WS_CHILD | SS_CENTER, RECT{x - 31, 169, x - 31 + 158, 183}, m_hWnd,
                           IDC_SLOT_NAME0 + k);
        dsSkinWindow(names_[k], 106, L"staticgraydefault", 0);
        // The temporary wrapper borrows the dialog's control handle only to place and set up the
        // progress bar. The handle is cleared again before the wrapper goes out of scope.
        afx::CProgressCtrl progress;
        progress.m_hWnd = Item(kProgressIds[k]);
        progress.Move(x + 2, 147, 93, 10);
        dsSkinWindow(progress, 119, L"mywishprogress", 0);
        progress.SetRange(0, 100);
        progress.SetPos(0);
        progress.Show(false);
        progress.m_hWnd = nullptr;
        fragments_[k].SubclassDlgItem(kFragmentIds[k], m_hWnd);
        fragments_[k].Move(x, 185, 96, 14);
        fragments_[k].SetStyle(1);
        afx::CWindow exchange = Item(kExchangeIds[k]);
        exchange.Move(x, 202, 98, 24);
        dsSkinWindow(exchange, 103, L"mywishchangeawardbtn", 0);
    }
    afx::CWindow frame = Item(IDC_HOVER_FRAME);
    dsSkinWindow(frame, 106, L"mywishawardover_red", 0);
    frame.Enable(false);
    frame.Show(false);
    overlay_.Show(false);

    const struct { int id; int x; } heads[] = {
        {IDC_HEAD_TASK, 43}, {IDC_HEAD_PROGRESS, 232}, {IDC_HEAD_AWARD, 287}, {IDC_HEAD_STATE, 444}};
    for (const auto& h : heads) {
        Item(h.id).Move(h.x, 272, 50, 16);
        dsSkinWindow(Item(h.id), 106, L"static", 0);
    }
    Item(IDC_RECORD_LINK).Move(24, 480, 64, 16);
    dsSkinWindow(Item(IDC_RECORD_LINK), 103, L"mywishrechangerecord", 0);
    Item(IDC_REFRESH).Move(413, 475, 94, 30);
    dsSkinWindow(Item(IDC_REFRESH), 103, L"mywishrefreshbtn", 0);

    // The counter line: each static right after the one before.
    int x = 190;
    // Each label is measured with the skin's default font selected. If that font cannot be had,
    // the DC's current font is used instead.
    HDC dc = ::GetDC(m_hWnd);
    HFONT font = dsGetFont(L"#default");
    HGDIOBJ old = font ? ::SelectObject(dc, font) : nullptr;
    for (int id : {IDC_COUNT_TEXT1, IDC_COUNT_USED, IDC_COUNT_TEXT2, IDC_COUNT_LEFT, IDC_COUNT_TEXT3}) {
        const std::wstring text = Item(id).Text();
        SIZE size{};
        ::GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size);
        // Labels are 2 px wider than their text and the two counts are a fixed 14 px. Starting at
        // x = 190, a 60 px first label takes 62 px, so the used count starts at 252 and the next
        // label at 266.
        const int width = (id == IDC_COUNT_USED || id == IDC_COUNT_LEFT) ? 14 : size.cx + 2;
        Item(id).Move(x, 481, width, 18);
        const bool count = id == IDC_COUNT_USED || id == IDC_COUNT_LEFT;
        dsSkinWindow(Item(id), 106, count ? L"todaycountstatic" : L"todayconststatic", 0);
        x += width;
    }
    // The old font is put back before the DC is released.
    if (old) ::SelectObject(dc, old);
    ::ReleaseDC(m_hWnd, dc);

    list_.SubclassDlgItem(IDC_TASK_LIST, m_hWnd);
    list_.Move(30, 294, 473, 172);
    dsSkinWindow(list_, 108, L"mywishlistbox", 0);
    // Stays hidden until FillTaskList has at least one row to show.
    list_.Show(false);

    // The award chooser is set up and created here, before ShowSlots, because OpenAwardCenter and
    // UpdateView assume it exists.
    center_.Setup(this, CAwardCenterDlg::kChoose);
    center_.Create(m_hWnd);
    ShowSlots();
    return TRUE;
}

bool CMyWishDlg::IsPicWnd(HWND window) const {
    return std::any_of(pictures_.begin(), pictures_.end(), [&](const CResizePicStatic& p) { return p.m_hWnd == window; });
}

// Each mask bit rebuilds one part. Slot and money changes are also sent on to the lobby through
// the main dialog when it exists.
void CMyWishDlg::UpdateView(unsigned mask) {
    WishDataCache& data = WishSocket().data;
    CLobbyDlg* main = MainDlg();
    if (mask & kViewSlots) {
        items_ = BuildWishItems(data);
        ShowSlots();
        if (main) main->SendWishItemsToLobby(wishlink::WISH_CD_WISH_ITEMS);
    }
    if (mask & (kViewTasks | kViewFinished)) {
        rows_ = BuildTaskRows(data);
        FillTaskList();
        if (taskTip_) taskTip_->ShowTaskRows(rows_);
    }
    if (mask & kViewCounters) {
        const int used = data.refreshesUsed;
        Item(IDC_COUNT_USED).SetText(std::to_wstring(used));
        // Remaining refreshes never go below zero. For example, 5 used shows 0.
        Item(IDC_COUNT_LEFT).SetText(std::to_wstring(std::max(0, kMaxRefreshes - used)));
        Item(IDC_COUNT_USED).Invalidate();
        Item(IDC_COUNT_LEFT).Invalidate();
    }
    if (mask & kViewChooseCenter) center_.Refill(0);
    if (mask & kViewHoverFrame) PlaceHoverFrame();
    if (mask & kViewMoney) {
        UpdateFragments();
        const std::int64_t coupons = data.CouponBalance();
        center_.SetCouponCount(coupons);
        center_.UpdateFragments();
        if (main) {
            main->BrowseCenter().SetCouponCount(coupons);
            main->BrowseCenter().UpdateFragments();
            main->SendWishItemsToLobby(wishlink::WISH_CD_WISH_PROGRESS);
        }
    }
    if ((mask & kViewBrowseCenter) && main) main->BrowseCenter().Refill(0);
    // Undoes OpenAwardCenter: it hides the chooser and enables this dialog and the task tip again,
    // but only while this dialog is visible.
    if ((mask & kViewCloseChooser) && IsVisible()) {
        center_.Show(false);
        Enable(true);
        if (taskTip_) taskTip_->Enable(true);
    }
}

// A slot with an item shows its picture and exchange button. An empty slot shows its plus button
// and placeholder texts instead. The progress bars stay hidden but still get their position.
void CMyWishDlg::ShowSlots() {
    if (items_.size() > kSlots) return;
    for (int k = 0; k < kSlots; ++k) {
        const bool has = k < int(items_.size());
        pictures_[k].Show(has);
        names_[k].Show(true);
        Item(kProgressIds[k]).Show(false);
        fragments_[k].Show(true);
        Item(kExchangeIds[k]).Show(has);
        Item(kPlusIds[k]).Show(!has);
        // Shows or hides skin draw item 10 + k together with the slot's picture.
        dsSetDrawItemVisible(m_hWnd, 10 + k, 10 + k, has, 1);
        if (!has) {
            names_[k].SetText(L"点\"+\"添加心愿");
            fragments_[k].SetText(L"?/?");
            continue;
        }
        const AwardItem& item = items_[k];
        if (CLobbyDlg* main = MainDlg()) main->RequestAwardPicture(pictures_[k].m_hWnd, item.spare);
        pictures_[k].Resize(kPictureSize, kPictureSize);
        names_[k].SetText(item.name);
        ::SendMessageW(Item(kProgressIds[k]), PBM_SETPOS, ProgressPercent(item.done, item.total), 0);
        fragments_[k].SetText(afx::Format(L"%d/%d", item.done, item.total));
    }
    for (int k = 0; k < kSlots; ++k) {
        pictures_[k].Invalidate();
        names_[k].Invalidate();
        fragments_[k].Invalidate();
    }
}

// Updates only the done counts of existing items from the fragments owned, then redraws the
// progress and the count text of at most kSlots items.
void CMyWishDlg::UpdateFragments() {
    WishDataCache& data = WishSocket().data;
    for (const WishSlot& slot : data.slots)
        for (AwardItem& item : items_)
            if (item.id == slot.goalId) item.done = data.OwnedFragments(slot.goalId);
    for (int k = 0; k < kSlots && k < int(items_.size()); ++k) {
        ::SendMessageW(Item(kProgressIds[k]), PBM_SETPOS, ProgressPercent(items_[k].done, items_[k].total), 0);
        fragments_[k].SetText(afx::Format(L"%d/%d", items_[k].done, items_[k].total));
        fragments_[k].Invalidate();
    }
}

// Each list item's data is the task state, which ButtonRowAt and SetButtonImage read back. Only
// one of the two buttons is visible, and finished rows show draw item 7 instead.
void CMyWishDlg::FillTaskList() {
    WishDataCache& data = WishSocket().data;
    list_.ResetContent();
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const TaskRow& row = rows_[i];
        const int at = list_.InsertItem(-1, DWORD_PTR(row.state));
        list_.SetItemHeight(at, kRowHeight);
        const GoalRecord* goal = data.FindGoal(row.goalId);
        dsSetDrawItemValueEx(list_, at, 0, L"task", row.name.c_str(), 0);
        dsSetDrawItemValueEx(list_, at, 0, L"progress", afx::Format(L"%d/%d", row.progress, row.target).c_str(), 0);
        dsSetDrawItemValueEx(list_, at, 0, L"jiangli",
                             afx::Format(L"%s碎片×%d", goal ? ToWide(goal->name).c_str() : L"", row.fragments).c_str(), 0);
        dsSetDrawItemVisibleEx(list_, at, 0, L"btn_recv", row.state == kTaskAvailable, 0);
        dsSetDrawItemVisibleEx(list_, at, 0, L"btn_giveup", row.state == kTaskAccepted, 0);
        dsSetDrawItemVisibleEx2(list_, at, 0, 7, 7, row.state == kTaskFinished, 0);
    }
    list_.Show(list_.GetCount() > 0);
    list_.Invalidate();
}

void CMyWishDlg::PlaceHoverFrame() {
    afx::CWindow frame = Item(IDC_HOVER_FRAME);
    const int slots = int(WishSocket().data.slots.size());
    // Hides both hover windows when nothing is hovered, when the hover index is past the slots, or
    // when the cache has more slots than there are pictures.
    if (hovered_ < 0 || hovered_ >= slots || slots > kSlots) {
        frame.Show(false);
        overlay_.Show(false);
        return;
    }
    RECT r = pictures_[hovered_].RectInParent();
    frame.SetPos(HWND_TOP, r.left - 6, r.top - 6, r.right - r.left + 12, r.bottom - r.top + 12, SWP_SHOWWINDOW);
    // The frame extends 6 px beyond the picture on each side. The 96x78 overlay is centred on the
    // picture: a picture at (57,67) of size 96 puts the frame at (51,61) with size 108, and the
    // overlay at (57,76).
    const int x = r.left + (r.right - r.left - 96) / 2, y = r.top + (r.bottom - r.top - 78) / 2;
    overlay_.SetPos(HWND_TOP, x, y, 96, 78, SWP_SHOWWINDOW);
    overlay_.Invalidate();
}

LRESULT CMyWishDlg::OnMouseMove(WPARAM, LPARAM lParam) {
    // Default runs first so the base dialog still sees the move. The hover test follows.
    Default();
    HoverAt({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    return 0;
}

bool CMyWishDlg::IsHoverWnd(HWND window) const { return window && (window == overlay_.m_hWnd || IsPicWnd(window)); }

// From a slot picture or the overlay: the pointer is over a slot. From the
// task list: wParam is the row to give up.
LRESULT CMyWishDlg::OnPicMove(WPARAM wParam, LPARAM) {
    // A list row cast to HWND is never a hover window (row 0 becomes null), so anything that is
    // not a hover window is treated as give-up for that row.
    if (!IsHoverWnd(reinterpret_cast<HWND>(wParam))) return OnRowGiveUp(wParam, 0);
    POINT p{};
    ::GetCursorPos(&p);
    ::ScreenToClient(m_hWnd, &p);
    HoverAt(p);
    return 0;
}

// Only the pictures of slots that exist are tested, and the first one containing the point wins.
// The frame is moved only when the hovered slot changes.
void CMyWishDlg::HoverAt(POINT p) {
    int hovered = -1;
    const int slots = std::min<int>(kSlots, int(WishSocket().data.slots.size()));
    for (int k = 0; k < slots; ++k) {
        const RECT r = pictures_[k].RectInParent();
        if (::PtInRect(&r, p)) {
            hovered = k;
            break;
        }
    }
    if (hovered != hovered_) {
        hovered_ = hovered;
        PlaceHoverFrame();
    }
}

// Refuses with a tip while a transaction is running. Loads the award list first if it has not been
// loaded yet. While the chooser is open, this dialog and the task tip are disabled; UpdateView's
// close-chooser bit enables them again.
void CMyWishDlg::OpenAwardCenter(std::int32_t goalId) {
    wish_socket& s = WishSocket();
    if (s.data.slots.size() > kSlots) return;
    if (s.running()) {
        ShowTipsMessage(L"系统繁忙，请稍后再试");
        return;
    }
    if (!s.data.awardListLoaded) {
        s.begin(std::make_unique<CWishQueryAwardReply>(false));
        center_.Refill(1);
    } else if (!center_.Filled()) {
        center_.Refill(1);
        center_.Refill(0);
    }
    center_.CenterWindow();
    center_.BeginChoice(goalId);
    center_.Show(true);
    Enable(false);
    if (taskTip_) taskTip_->Enable(false);
}

void CMyWishDlg::DoTaskAction(int row, std::int32_t action) {
    if (row < 0 || row >= int(rows_.size())) return;
    // The row is copied because the rows can be rebuilt before the transaction reply arrives.
    const TaskRow r = rows_[std::size_t(row)];
    WishDataCache& data = WishSocket().data;
    if (action == protocol::kTaskAccept) {
        // Accepting is refused when the same task id is already accepted in any slot. Giving up
        // needs IDOK from the confirmation box.
        for (WishSlot& slot : data.slots)
            if (const SlotTask* t = WishDataCache::FindSlotTask(slot, r.taskId); t && t->state == kTaskAccepted) {
                ShowTipsMessage(L"已经在其他物品中接受相同任务，不能重复接受");
                return;
            }
    } else if (ShowTipBox(2, {}, L"放弃任务将清除已完成的进度, 是否放弃") != IDOK) {
        return;
    }
    WishSocket().begin(std::make_unique<CWishActReply>(action, r.taskId, r.goalId, r.taskValue));
}

// Closing hides this dialog and the move window, and shows the task tip in their place.
void CMyWishDlg::OnClose(UINT) {
    Show(false);
    if (CLobbyDlg* main = MainDlg(); main && main->MoveDlg()) main->MoveDlg()->Show(false);
    if (taskTip_) taskTip_->Show(true);
}

void CMyWishDlg::OnPlus(UINT) { OpenAwardCenter(0); }

// Opens the chooser for the slot's current goal, so choosing replaces that slot. The plus button
// passes goal 0.
void CMyWishDlg::OnSlotPicture(UINT id) {
    const int k = Slot(id, kPictureIds);
    const auto& slots = WishSocket().data.slots;
    if (k >= 0 && k < int(slots.size())) OpenAwardCenter(slots[std::size_t(k)].goalId);
}

LRESULT CMyWishDlg::OnPicClick(WPARAM wParam, LPARAM) {
    // From the task list: wParam is a row; from a picture: its window.
    const HWND from = reinterpret_cast<HWND>(wParam);
    // An overlay click opens the hovered slot and a picture click opens its own slot. Any other
    // wParam is a row from the task list, which means accept.
    if (from == overlay_.m_hWnd) {
        const auto& slots = WishSocket().data.slots;
        if (hovered_ >= 0 && hovered_ < int(slots.size())) OpenAwardCenter(slots[std::size_t(hovered_)].goalId);
        return 0;
    }
    for (int k = 0; k < kSlots; ++k)
        if (from == pictures_[k].m_hWnd) {
            OnSlotPicture(UINT(kPictureIds[k]));
            return 0;
        }
    return OnRowAccept(wParam, 0);
}

LRESULT CMyWishDlg::OnRowAccept(WPARAM row, LPARAM) {
    DoTaskAction(int(row), protocol::kTaskAccept);
    return 0;
}

LRESULT CMyWishDlg::OnRowGiveUp(WPARAM row, LPARAM) {
    DoTaskAction(int(row), protocol::kTaskGiveUp);
    return 0;
}

// The message is handled only so that it is swallowed.
LRESULT CMyWishDlg::OnRowIgnored(WPARAM, LPARAM) { return 0; }

// Exchanges the award of the item at the button's slot index in items_.
void CMyWishDlg::OnExchange(UINT id) {
    const int k = Slot(id, kExchangeIds);
    if (k >= 0 && k < int(items_.size())) StartExchange(items_[std::size_t(k)].id, true);
}

void CMyWishDlg::OnRefresh(UINT) {
    WishDataCache& data = WishSocket().data;
    // Refreshing is refused when there are no slots or no refreshes are left. The confirmation is
    // asked only when some task is already accepted.
    if (data.slots.empty()) {
        ShowTipsMessage(L"请先点击上方十字区域，添加心愿");
        return;
    }
    if (data.refreshesUsed >= kMaxRefreshes) {
        ShowTipsMessage(L"今日刷新次数已用完，请明天再试");
        return;
    }
    if (data.AnyAcceptedTask() && ShowTipBox(2, {}, L"刷新会导致已经接受的任务被取消, 是否刷新") != IDOK) return;
    WishSocket().begin(std::make_unique<CWishRefreshReplyEx>());
}

// Asks the lobby to perform action 1.
void CMyWishDlg::OnRecordLink(UINT) { SendArgsToLobby(wishlink::WISH_CD_LOBBY_ACTION, 1); }
