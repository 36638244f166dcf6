// The main window's side of the match logic: the session, the three
// connections, the main window's timers and panels, the tip box and the
// program folder, as matchdata::MatchLobby asks for them. UI thread only.
#pragma once

#include "matchdata/lobby_host.h"

class CLobbyDlg;

// Implements matchdata::ILobbyHost by forwarding each call to App() or to the main dialog; its
// only state is the dialog reference.
class LobbyMatchHost : public matchdata::ILobbyHost {
public:
    // The dialog is not owned and must outlive the host, including any tip it has queued.
    explicit LobbyMatchHost(CLobbyDlg& dlg) : dlg_(dlg) {}
    virtual ~LobbyMatchHost() = default;

    std::int64_t UserId() const override;
    bool LoggedIn() const override;
    int LineChoice() const override;
    std::u16string PasswordCipher() const override;
    void Send(const protocol::CMD_base& message) override;
    void ConnectWealthServer(std::uint32_t address, std::int32_t port, std::int32_t planId) override;
    void ConnectMatchServer(std::uint32_t address, std::int32_t port, std::int32_t planId) override;

    std::int64_t NowSeconds() const override;
    matchdata::LocalTime LocalNow() const override;

    void Log(const std::u16string& line) override;
    void StartListTimer(unsigned milliseconds) override;
    void StopListTimer() override;
    void StartTableRefreshTimer() override;
    void ShowInfoText(const std::u16string& text) override;
    void HideInfoText() override;
    std::int32_t ReadLastZone() override;
    void WriteLastZone(std::int32_t zone) override;
    bool ZoneHasImage(std::int32_t zone) override;
    void SetClockPanel(std::int64_t seconds) override;
    // Blocks until the tip box closes; gives matchdata::kTipOk for IDOK and 0 otherwise.
    int ShowTip(const matchdata::TipRequest& tip) override;
    // Returns at once when another server box is showing; then receives ShowTip's result later,
    // and is skipped if the main window is gone by then.
    void QueueTip(const matchdata::TipRequest& tip, std::function<void(int)> then) override;
    std::u16string String(matchdata::LobbyString id) override;

    void ShowWallet(const matchdata::Wallet& wallet) override;
    void ForwardWalletToWish(const protocol::CMD_base& reply) override;

    std::u16string ProgramFolder() const override;
    bool RunGameUpdateDialog(const matchdata::GameInfo& game) override;
    // Empty for a name holding a path separator or a colon, for "." or "..", or when the file is
    // missing.
    std::string ReadGameConfig(const std::u16string& engine) override;

private:
    CLobbyDlg& dlg_;
};
