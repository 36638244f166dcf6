// The close question, the one-line information window and the play-time
// tip of the main window.
#pragma once

#include "afx/afx.h"

#include <string>

// Asks a logged-in player whether to leave the lobby or change the account.
class CCloseDlg : public afx::CDialog {
public:
    static constexpr int kExit = 0;
    static constexpr int kSwitchAccount = 1;

    explicit CCloseDlg(HWND parent);
    int choice = kExit;
    std::wstring line1;
    std::wstring line2;

protected:
    void DoDataExchange(afx::DataExchange& dx) override;
    BOOL OnInitDialog() override;
};

class CDlgInfo : public afx::CDialog {
public:
    CDlgInfo();
    void SetInfo(const std::wstring& text);

protected:
    void DoDataExchange(afx::DataExchange& dx) override;
    BOOL OnInitDialog() override;

private:
    std::wstring text_;
};

class CIndulgeTipDlg : public afx::CDialog {
public:
    CIndulgeTipDlg();
    std::wstring text;
    std::wstring linkText;
    // Sizes the text for its length and places the link under it.
    void Layout();

    const afx::MessageMapBase& GetMessageMap() const override { return messageMap; }
    static const afx::MessageMap<CIndulgeTipDlg> messageMap;

protected:
    void DoDataExchange(afx::DataExchange& dx) override;
    BOOL OnInitDialog() override;

private:
    void OnLink(UINT);
};
