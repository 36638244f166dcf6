// The wish program's hidden main window ("GranterMainWnd"): the end of the
// lobby link, the owner of every window the player sees, the host of the
// connection's window messages and the hand-over between start-up chains.
#pragma once

#include "dialogs.h"
#include "wish_reply.h"
#include "wishlink/award_pic_loader.h"

#include <memory>
#include <vector>

// The value lies in the WM_USER range, so its meaning is private to this window.
constexpr UINT WM_WISH_SHOW_TIP = 0x181A;  // a tip that waits for its transaction to end
constexpr UINT_PTR kWatchdogTimer = 1000;
constexpr UINT kWatchdogMs = 5000;

class CLobbyDlg : public afx::CDialog, public IWishUi {
public:
    CLobbyDlg() : CDialog(102) {}
    ~CLobbyDlg() override;

    // IWishUi
    void UpdateView(unsigned mask) override;
    void EnableWindow(WishWindow which, bool enable) override;
    void ShowExchangeDone(bool coupons, const std::u16string& awardName) override;
    void ResetHover() override;
    void ShowMessage(const std::u16string& text) override;

    void DockToLobby();
    void OnMoveWindowClicked();
    void QueryAward();
    void StartAutoAttention();
    void SendWishItemsToLobby(std::uint32_t code);
    void RequestAwardPicture(HWND picture, const std::wstring& url);
    void HideWishWindows(bool browseCenterToo);

    CMyWishDlg& WishDlg() { return wish_; }
    CTaskTipDlg& TaskTip() { return taskTip_; }
    CAwardCenterDlg& BrowseCenter() { return browseCenter_; }
    // Null until move_ has been created.
    CWishMoveDlg* MoveDlg() { return move_.get(); }
    bool FloatingIconAllowed() const { return floatingFlag_; }
    const afx::CImage& SelectFlag() const { return selectFlag_; }
    const afx::CImage& ChangeMark() const { return changeMark_; }

    const afx::MessageMapBase& GetMessageMap() const override { return messageMap; }
    // GetMessageMap returns this table so the framework dispatches messages to this class's
    // handlers.
    static const afx::MessageMap<CLobbyDlg> messageMap;

protected:
    BOOL OnInitDialog() override;
    void OnCancel() override;

private:
    LRESULT OnCopyDataMsg(HWND sender, const COPYDATASTRUCT& data);
    LRESULT OnWishConnected(WPARAM, LPARAM);
    LRESULT OnWishDisconnected(WPARAM, LPARAM);
    LRESULT OnWishPacket(WPARAM, LPARAM);
    LRESULT OnWishIoError(WPARAM, LPARAM);
    LRESULT OnChainDone(WPARAM kind, LPARAM status);
    LRESULT OnShowTip(WPARAM, LPARAM);
    LRESULT OnClose(WPARAM, LPARAM);
    LRESULT OnPaint(WPARAM, LPARAM);
    LRESULT OnQueryDragIcon(WPARAM, LPARAM);
    void OnWatchdog(UINT_PTR);

    bool SenderAllowed(std::uint32_t code, HWND sender, std::span<const std::uint8_t> payload) const;
    bool HandleRecord(std::uint32_t code, std::span<const std::uint8_t> payload);
    void OnLobbyWindowKnown();
    bool OnLogin(const std::u16string& text);
    void StartInitTransaction();
    void ApplyMoney(const wishlink::WishMoneyLists& lists);
    void ApplyTaskFinished(const wishlink::WishTaskFinished& t);
    void OpenExchangeRecordPage(std::uint32_t kind, std::int32_t token);
    void HideAll(std::uint32_t action);
    HWND WindowByIndex(int index);
    bool IsWishDefaultAwardSet() const;
    void SetWishDefaultAward();

    // Members are built in declaration order, so taskTip_ and wish_ exist before browseCenter_ and
    // are destroyed after it.
    CTaskTipDlg taskTip_;
    CMyWishDlg wish_;
    std::unique_ptr<CWishMoveDlg> move_;
    std::unique_ptr<AwardPicLoader> loader_;
    std::vector<int> hiddenByLobby_;
    CAwardCenterDlg browseCenter_;
    afx::CImage selectFlag_;
    afx::CImage changeMark_;
    HICON icon_ = nullptr;
    bool lobbyKnown_ = false;
    // Starts true. CTaskTipDlg::OnClose brings the move window back only while this flag is set.
    bool floatingFlag_ = true;
    std::wstring pendingTip_;
};

// The dialogs check the result for null before most uses.
CLobbyDlg* MainDlg();
