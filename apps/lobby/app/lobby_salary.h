// The main window's side of the weekly salary and the new-player guide: the
// salary button's request, the salary reply (the dialog or the blinking
// button), the claim and its answer, the guide once per user. A member of
// the main window; UI thread only.
#pragma once

#include "salarydlg.h"

#include <cstdint>

class CLobbyDlg;
namespace wirepack {
class IMsgReader;
}
namespace protocol {
struct CMD_SalaryInfoRsp;
struct CMD_SalaryGetRsp;
}  // namespace protocol

class LobbySalary final : public ISalaryOwner {
public:
    explicit LobbySalary(CLobbyDlg& main) : main_(main), dialog_(*this) {}

    // The hidden salary dialog, once, as the main window's pane.
    void Create(HWND mainWindow);
    // WM_SALARY: asks for the figures and opens the dialog on the reply.
    void OnSalaryButton();
    // After a login: the figures for the button, not for the dialog.
    void AfterLogin();
    // After a login: the new-player guide, once per user.
    void RunGuideOnce(HWND mainWindow);
    void Logout();
    // The salary replies; false for any other message.
    bool OnMessage(wirepack::IMsgReader* reader);

    CSalaryDlg& Dialog() { return dialog_; }

    std::int64_t SalaryUserId() const override;
    void SendSalaryGetReq() override;
    void ShowSalaryTip(const std::wstring& text) override;
    void StopSalaryBlink() override;

private:
    void SendSalaryInfoReq();
    void OnSalaryInfoRsp(const protocol::CMD_SalaryInfoRsp& m);
    void OnSalaryGetRsp(const protocol::CMD_SalaryGetRsp& m);

    CLobbyDlg& main_;
    CSalaryDlg dialog_;
    bool openOnReply_ = false;
    std::int64_t week_ = 0;
};
