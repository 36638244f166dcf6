// The wish program's windows: the wish dialog, the award centre (choose and
// browse mode), the task tip panel, the buy dialog and the exchange flow.
// All are popups owned by the hidden main window, created once and then
// shown and hidden; everything they show comes from the wish data cache.
#pragma once

#include "widgets.h"
#include "wish_data.h"
#include "wishlink/wish_widgets.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class CTaskTipDlg;
class CMyWishDlg;

// One task of a followed award as the lists show it.
struct TaskRow {
    std::int32_t taskId = 0;
    std::int32_t goalId = 0;
    std::int64_t taskValue = 0;
    std::wstring name;
    std::int32_t target = 0;
    std::int32_t fragments = 0;
    std::int32_t progress = 0;
    std::int32_t state = 0;
};

// The rows of every slot task that has its details, in slot and task order.
std::vector<TaskRow> BuildTaskRows(WishDataCache& data);
// One award item per slot whose goal has a record.
std::vector<AwardItem> BuildWishItems(WishDataCache& data);
// Progress bar position: owned x 100 / needed, at most 100, 0 when needed is 0.
int ProgressPercent(std::int32_t owned, std::int32_t needed);

// The task list of the wish dialog: row buttons post 0x1795 (accept) or
// 0x1796 (give up) with the row index to the dialog.
class CMyWishListBox : public afx::CListBox {
public:
    const afx::MessageMapBase& GetMessageMap() const override { return messageMap; }
    static const afx::MessageMap<CMyWishListBox> messageMap;
    static bool InRowButton(const RECT& row, POINT p);

private:
    LRESULT OnLButtonDown(WPARAM, LPARAM);
    LRESULT OnMouseMove(WPARAM, LPARAM);
    LRESULT OnSetCursor(WPARAM, LPARAM);
    int ButtonRowAt(POINT p) const;
    void SetButtonImage(int row, bool hover);
    int hovered_ = -1;
};

class CAwardCenterDlg : public CWishBaseDialog, public IWishPicOwner {
public:
    enum Mode { kChoose = 0, kBrowse = 1 };
    CAwardCenterDlg() : CWishBaseDialog(178) {}
    void Setup(CMyWishDlg* owner, Mode mode) { owner_ = owner, mode_ = mode; }
    bool IsPicWnd(HWND window) const override;

    // hide 0: fill from the goal list and show the grid; else hide it.
    void Refill(int hide);
    void UpdateFragments();
    void SetCouponCount(std::int64_t coupons);
    bool Filled() const { return filled_; }
    Mode GetMode() const { return mode_; }
    // Opens for choosing: the goal to replace (0 adds a wish) is also the selection.
    void BeginChoice(std::int32_t replacedGoal);
    std::int32_t Selection() const { return selected_; }
    int CellCount() const { return used_; }
    CScrollWindow* Scroller() { return scroll_.get(); }
    HWND CellPicture(int i) const { return i < int(cells_.size()) ? cells_[i]->picture.m_hWnd : nullptr; }

    const afx::MessageMapBase& GetMessageMap() const override { return messageMap; }
    static const afx::MessageMap<CAwardCenterDlg> messageMap;

protected:
    BOOL OnInitDialog() override;
    void OnCancel() override;

private:
    struct Cell {
        CResizePicStatic picture;
        afx::CStatic name;
        CColorStatic price;
        CColorStatic fragments;
        afx::CButton exchange;
    };
    void EnsureCells(int count);
    void LayoutCells();
    void SetSelectionMarks();
    void HoverAt(POINT screen);
    void OnClose(UINT);
    void OnOk(UINT);
    void OnLink(UINT);
    void OnCellExchange(UINT id);
    LRESULT OnPicClick(WPARAM, LPARAM);
    LRESULT OnPicMove(WPARAM, LPARAM);
    LRESULT OnMouseMove(WPARAM, LPARAM);
    LRESULT OnMouseWheel(WPARAM, LPARAM);
    LRESULT OnShowWindow(WPARAM, LPARAM);
    static LRESULT CALLBACK GridProc(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR ref);
    void OnScrolled(int delta);
    int RowHeight() const { return mode_ == kBrowse ? 202 : 152; }

    CMyWishDlg* owner_ = nullptr;
    Mode mode_ = kChoose;
    std::unique_ptr<CScrollWindow> scroll_;
    afx::CStatic grid_;
    afx::CStatic hoverFrame_;
    std::vector<std::unique_ptr<Cell>> cells_;
    int used_ = 0;
    int hovered_ = -1;
    std::int32_t selected_ = 0;
    std::int32_t replaced_ = 0;
    bool filled_ = false;
    CColorStatic couponCount_;
    CColorStatic couponLabel_;
};

class CMyWishDlg : public CWishBaseDialog, public IWishPicOwner {
public:
    CMyWishDlg() : CWishBaseDialog(177) {}
    void SetTaskTip(CTaskTipDlg* tip) { taskTip_ = tip; }
    bool IsPicWnd(HWND window) const override;
    void UpdateView(unsigned mask);
    CAwardCenterDlg& ChooseCenter() { return center_; }
    const std::vector<AwardItem>& WishItems() const { return items_; }
    const std::vector<TaskRow>& TaskRows() const { return rows_; }
    void ResetHover() { hovered_ = -1; }
    void OpenAwardCenter(std::int32_t goalId);
    void DoTaskAction(int row, std::int32_t action);

    const afx::MessageMapBase& GetMessageMap() const override { return messageMap; }
    static const afx::MessageMap<CMyWishDlg> messageMap;

protected:
    BOOL OnInitDialog() override;

private:
    void ShowSlots();
    void UpdateFragments();
    void FillTaskList();
    void PlaceHoverFrame();
    void OnClose(UINT);
    void OnPlus(UINT id);
    void OnSlotPicture(UINT id);
    void OnExchange(UINT id);
    void OnRefresh(UINT);
    void OnRecordLink(UINT);
    LRESULT OnRowAccept(WPARAM, LPARAM);
    LRESULT OnRowGiveUp(WPARAM, LPARAM);
    LRESULT OnRowIgnored(WPARAM, LPARAM);
    LRESULT OnPicClick(WPARAM, LPARAM);
    LRESULT OnPicMove(WPARAM, LPARAM);
    LRESULT OnMouseMove(WPARAM, LPARAM);
    void HoverAt(POINT client);
    bool IsHoverWnd(HWND window) const;

    std::array<CResizePicStatic, 3> pictures_;
    std::array<CColorStatic, 3> fragments_;
    std::array<afx::CStatic, 3> names_;
    CResizePicStatic overlay_;
    CMyWishListBox list_;
    CTaskTipDlg* taskTip_ = nullptr;
    std::vector<AwardItem> items_;
    std::vector<TaskRow> rows_;
    int hovered_ = -1;
    CAwardCenterDlg center_;
};

class CTaskTipDlg : public CWishBaseDialog, public IWishPicOwner {
public:
    CTaskTipDlg() : CWishBaseDialog(176) {}
    void SetWishDlg(CMyWishDlg* wish) { wish_ = wish; }
    bool IsPicWnd(HWND window) const override { return window && window == picture_.m_hWnd; }
    void ShowTaskRows(const std::vector<TaskRow>& rows);

    const afx::MessageMapBase& GetMessageMap() const override { return messageMap; }
    static const afx::MessageMap<CTaskTipDlg> messageMap;

protected:
    BOOL OnInitDialog() override;

private:
    void ShowTaskDetails(int item);
    void OnClose(UINT);
    void OnTab(UINT id);
    void OnDetails(UINT);
    void OnEmpty(UINT);
    void OnSelChange(UINT);

    afx::CListBox list_;
    CMyWishDlg* wish_ = nullptr;
    CResizePicStatic picture_;
    afx::CStatic bottom_;
    afx::CButton empty_;
};

class CWishBuyDlg : public CWishBaseDialog {
public:
    CWishBuyDlg(HWND parent, std::int32_t price, std::int32_t needed)
        : CWishBaseDialog(179, parent), price_(price), needed_(needed) {}
    int choice = 0;  // 0 coupons, 1 fragments

    const afx::MessageMapBase& GetMessageMap() const override { return messageMap; }
    static const afx::MessageMap<CWishBuyDlg> messageMap;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(afx::DataExchange& dx) override;

private:
    void OnClose(UINT) { OnCancel(); }
    std::int32_t price_, needed_;
};

// The exchange of a goal's award; fromWishDialog: 1 the wish dialog, 0 the award centre.
void StartExchange(std::int32_t goalId, bool fromWishDialog);
// The payment the buy dialog's choice comes to: coupons only when the award has a price.
bool PaysWithCoupons(std::int32_t price, int choice);
