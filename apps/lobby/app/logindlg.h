// The login window: account and password (or a guest login), the network
// line, saved accounts, the partner tab, the advertisement page, the server
// list, and the progress of the self-update check. It never talks to the
// server: it posts WM_START_LOGIN and its kin to the main window, which
// reads the members below.
#pragma once

#include "acclistbox.h"
#include "afx/afx.h"
#include "lobby/login_data.h"
#include "lobby/web_links.h"
#include "page_ctrl.h"
#include "update_check.h"

#include <string>
#include <vector>

class CLoginDlg : public afx::CDialog {
public:
    explicit CLoginDlg(HWND mainWindow);
    void SetMainWindow(HWND mainWindow) { main_ = mainWindow; }

    // Enables or disables 1084, 1085, 1002, 1, 1116, 1000 and 1001 together.
    void EnableLoginControls(bool enable);
    void LoadAccounts(bool withPassword = true);
    void SaveAccounts();
    void RememberAccount();
    // Puts the remembered password of the typed account back (the window
    // keeps no plain password while it is hidden).
    void RestoreSavedPassword();
    // Forgets the passwords typed and sent.
    void ClearPasswords();
    // Forgets the copies a login sent and where they came from (a page).
    void ForgetLoginCopies();
    void LoadServerList();
    void SetLineChoice(int line);
    void StartUpdateCheck();
    // The account and password a login sends; reconciles them first.
    void TakeLoginValues();

    // What the main window reads.
    lobby::ServerEntry server;
    bool hasServer = false;
    int line = 0;  // 0 first line, 1 second
    int tab = 0;   // 0 own account, 1 partner site
    std::wstring loginAccount;
    std::wstring loginPassword;
    bool webLogin = false;
    int platformValue = 1;
    int accountType = 1;
    lobby::AccountBook book;

    const afx::MessageMapBase& GetMessageMap() const override { return messageMap; }
    static const afx::MessageMap<CLoginDlg> messageMap;

protected:
    void DoDataExchange(afx::DataExchange& dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    bool PreTranslateMessage(MSG& msg) override;

private:
    void OnGuest(UINT);
    void OnRegister(UINT);
    void OnGetPassword(UINT);
    void OnDropDown(UINT);
    void OnTab(UINT);
    void OnAccountFocus(UINT);
    void OnAccountBlur(UINT);
    void OnAdClick(UINT);
    void OnAdTimer(UINT_PTR);
    LRESULT OnAccountDelete(WPARAM, LPARAM);
    LRESULT OnAccountSelect(WPARAM, LPARAM);
    LRESULT OnWebLoginText(WPARAM, LPARAM);
    LRESULT OnEnable(WPARAM, LPARAM);
    LRESULT OnUpdateProgress(WPARAM, LPARAM);
    LRESULT OnUpdateResult(WPARAM, LPARAM);

    // The password must reach the table frame and the wish program
    // enciphered: false (told and logged) when the cipher cannot carry it.
    bool PasswordCarried(const std::u16string& password);
    void LoadAdConfig();
    void ShowAccountTab();
    void FillAccountList();
    void ShowList(bool show);
    void UpdateFinished();

    HWND main_;
    std::vector<lobby::ServerEntry> servers_;
    std::vector<std::wstring> adLinks_;
    int adCount_ = 0;
    int adCurrent_ = 0;
    CPageCtrl page_{lobby::kPageLoginAd};
    CAccListbox list_;
    LobbyUpdateCheck update_;
};
