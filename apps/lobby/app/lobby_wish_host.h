// The main window's side of the wish program link: the session values the
// link sends, the award tip in the games pane and its picture loader, the
// guide, the tips and the requests the wish program makes of the lobby.
// UI thread only.
#pragma once

#include "award_tip.h"
#include "wish_link.h"
#include "wishlink/award_pic_loader.h"

class CLobbyDlg;

class LobbyWishHost final : public IWishLinkHost {
public:
    explicit LobbyWishHost(CLobbyDlg& dlg);

    WishLink& Link() { return link_; }
    CAwardTipDlg& AwardTip() { return awardTip_; }

    // The award tip in the games pane, shown with its rows hidden.
    void CreateAwardTip(HWND gamesPane);
    void ResetAwardTip();
    // After a login: the award tip again, then start or reuse the program.
    void StartWishProgram();
    // The lobby window is closing: code 4 first, then the tip and the downloads.
    void Close();

    HWND LobbyWindow() override;
    HWND GamesPane() override;
    std::wstring ProgramFolder() override;
    bool LoggedIn() override;
    wishlink::WishLogin LoginValues() override;
    void ShowStartFailed() override;
    void RequestWebToken(std::int32_t linkKind) override;
    void PostShowAward() override;
    void OpenAwardCenter() override;
    void GuestLogout() override;
    void ShowAwards(const std::vector<AwardItem>& awards) override;
    void UpdateAwardProgress(const std::vector<AwardItem>& awards) override;
    std::wstring SettingIni() override;
    void RunWishGuide() override;
    void Log(const std::string& line) override;

private:
    CLobbyDlg& dlg_;
    AwardPicLoader pictures_;
    CAwardTipDlg awardTip_;
    WishLink link_;
};
