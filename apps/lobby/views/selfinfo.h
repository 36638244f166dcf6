// The self-information panel at the top of the main window: head picture,
// nickname, promotion number, experience and the three currencies with the
// recharge, salary and exchange buttons.
#pragma once

#include "afx/afx.h"
#include "flicker_btn.h"
#include "lobby/views.h"
#include "protocol/player_info.h"

#include <vector>

class CSelfInfoFrame : public afx::CDialog {
public:
    CSelfInfoFrame();
    ~CSelfInfoFrame() override;

    // The head picture comes from skinMainDir + "\HeadImage\K%03d.bmp".
    void ShowUserInfo(const protocol::PlayerInfo& player, const std::wstring& skinMainDir);
    void ShowWallet(const std::vector<lobby::WalletAmount>& wallet);
    // False (and the picture hidden) when the file does not load.
    bool SetHeadImage(const std::wstring& path);
    void BlinkSalaryButton(bool on);

    const afx::MessageMapBase& GetMessageMap() const override { return messageMap; }
    static const afx::MessageMap<CSelfInfoFrame> messageMap;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(afx::DataExchange& dx) override;

private:
    void OnModify(UINT);
    void OnExchange(UINT);
    void OnPromotion(UINT);
    void OnSalary(UINT);
    void OnRecharge(UINT);
    LRESULT OnMouseMove(WPARAM, LPARAM);
    void PostToOwner(UINT message, WPARAM wParam);

    HBITMAP head_ = nullptr;
    CWishFlickerBtn salary_;  // blinks in draw-item mode while a salary waits
    int blinkWanted_ = 0;
};
