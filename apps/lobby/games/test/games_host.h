// A stand-in for the lobby's main window: it implements what the match
// logic asks of the lobby, hosts the games pane, takes the views' window
// messages to the main window and records what would go to the server.
// Tests and the preview feed it protocol objects as if they had arrived.
#pragma once

#include "afx/afx.h"
#include "games_dlg.h"
#include "match_dialogs.h"
#include "process_starter.h"
#include "protocol/lobby_messages.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

class GamesHost : public afx::CWnd, public matchdata::ILobbyHost {
public:
    GamesHost();
    ~GamesHost() override;

    // The window (titled "大厅"), with the pane at (0, 0) filling it.
    bool Create(int width = 780, int height = 640);

    CGamesDlg& Pane() { return pane_; }
    matchdata::MatchLobby& Logic() { return logic_; }

    // Writes the message, reads it back and hands the reader to the logic,
    // as the lobby's dispatcher would.
    void Feed(const protocol::CMD_base& message);
    // Runs fn on this window's thread (from any thread) and waits for it.
    void Run(const std::function<void()>& fn);
    // Handles what is queued for this thread's windows.
    static void Pump();
    // Runs drive on a driver thread (real input, waits for windows) while
    // this, the windows' thread, handles messages; returns when it is done.
    static void Drive(const std::function<void()>& drive);

    // What was sent and shown (any thread).
    std::vector<std::uint16_t> SentIds();
    std::vector<protocol::CMD_SignUpReq> SignUps();
    // The tips shown, each as a player saw it: the text of its lines that
    // could be seen, or its skin item when it has its own.
    std::vector<std::wstring> Tips();
    std::vector<std::wstring> Log();
    // The views' window messages to the main window: sign-up, details,
    // withdraw and quick sign-up, with their wParam and lParam.
    struct ViewMessage {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        bool operator==(const ViewMessage&) const = default;
    };
    std::vector<ViewMessage> ViewMessages();
    void ClearRecords();

    // Settings of the stand-in.
    std::int64_t userId = 10001;
    std::u16string folder;         // the program folder
    std::string gameConfig;        // every game's .cfg text
    matchdata::LocalTime today{2026, 3, 10, 8, 0, 0};
    // Tip boxes end themselves once seen (tests); false leaves them up.
    bool closeTipsAtOnce = true;
    std::int64_t now = 1'773'129'600;

    // ---- ILobbyHost ----
    std::int64_t UserId() const override { return userId; }
    bool LoggedIn() const override { return true; }
    int LineChoice() const override { return 0; }
    std::u16string PasswordCipher() const override { return u"5e8c0d2a9f41b7e3"; }
    void Send(const protocol::CMD_base& message) override;
    void ConnectWealthServer(std::uint32_t, std::int32_t, std::int32_t) override {}
    void ConnectMatchServer(std::uint32_t, std::int32_t, std::int32_t) override {}
    std::int64_t NowSeconds() const override { return now; }
    matchdata::LocalTime LocalNow() const override { return today; }
    void Log(const std::u16string& line) override;
    void StartListTimer(unsigned) override {}
    void StopListTimer() override {}
    void StartTableRefreshTimer() override {}
    void ShowInfoText(const std::u16string&) override {}
    void HideInfoText() override {}
    std::int32_t ReadLastZone() override { return lastZone_; }
    void WriteLastZone(std::int32_t zone) override { lastZone_ = zone; }
    bool ZoneHasImage(std::int32_t) override { return true; }
    void SetClockPanel(std::int64_t) override {}
    int ShowTip(const matchdata::TipRequest& tip) override;
    std::u16string String(matchdata::LobbyString id) override;
    void ShowWallet(const matchdata::Wallet&) override {}
    void ForwardWalletToWish(const protocol::CMD_base&) override {}
    std::u16string ProgramFolder() const override { return folder; }
    bool RunGameUpdateDialog(const matchdata::GameInfo&) override { return false; }
    std::string ReadGameConfig(const std::u16string&) override { return gameConfig; }

    const afx::MessageMapBase& GetMessageMap() const override { return messageMap; }
    static const afx::MessageMap<GamesHost> messageMap;

private:
    LRESULT OnMatchSignUp(WPARAM, LPARAM);
    LRESULT OnMatchDetails(WPARAM, LPARAM);
    LRESULT OnMatchOper(WPARAM, LPARAM);
    LRESULT OnQuickSignUp(WPARAM, LPARAM);
    LRESULT OnRun(WPARAM, LPARAM);
    void Record(UINT message, WPARAM wParam, LPARAM lParam);

    CGamesDlg pane_;
    WinProcessStarter starter_;
    matchdata::MatchLobby logic_;
    std::int32_t lastZone_ = 0;
    std::mutex mutex_;
    std::vector<std::uint16_t> sentIds_;
    std::vector<protocol::CMD_SignUpReq> signUps_;
    std::vector<std::wstring> tips_;
    std::vector<std::wstring> log_;
    std::vector<ViewMessage> viewMessages_;
};

// A lobby's worth of data: two zones, a timed match with several plans in
// every state, a start-when-full match, a match of a second game, rooms of
// levels 12 and 20, the game list, a wallet.
void FeedSampleLobby(GamesHost& host);
