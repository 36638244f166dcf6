// What the match logic asks of the windows around it. The lobby's main
// window implements ILobbyHost (session, connection, timers, settings, tip
// boxes, programs); the games pane and the match dialogs implement
// IMatchViews. Both are called on the UI thread only.
#pragma once

#include "matchdata/formats.h"
#include "matchdata/records.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace protocol {
struct CMD_base;
struct CMD_SignUpUserNumRsp;
}  // namespace protocol

namespace matchdata {

// A tip box (the lobby's skinned message box), run modally.
struct TipRequest {
    int mode = 0;       // 1 two lines, 2 question (OK and Cancel), other: notice (line 2 only)
    int countdown = 0;  // seconds until it closes by itself; 0 none
    std::u16string skin;  // empty: the tip dialog's own
    int width = 0, height = 0;  // 0: the tip dialog's own
    std::u16string line1, line2;
};
constexpr int kTipOk = 1;

// Texts of the lobby's string table that the match logic shows.
enum class LobbyString {
    InitGameFailed = 155,  // 初始化游戏失败
    SignUpNoMoney = 158,
    SignUpOver = 159,
    SignUpAlready = 160,
    SystemError = 161,
    InMatch = 162,
    SignUpStopped = 175,
};

struct ILobbyHost {
    // The session.
    virtual std::int64_t UserId() const = 0;
    virtual bool LoggedIn() const = 0;
    virtual int LineChoice() const = 0;                   // 0 line 1, 1 line 2
    virtual std::u16string PasswordCipher() const = 0;    // EncryptToHex of the password
    virtual void Send(const protocol::CMD_base& message) = 0;  // on the lobby connection
    virtual void ConnectWealthServer(std::uint32_t address, std::int32_t port, std::int32_t planId) = 0;
    virtual void ConnectMatchServer(std::uint32_t address, std::int32_t port, std::int32_t planId) = 0;

    // Time.
    virtual std::int64_t NowSeconds() const = 0;  // since 1970
    virtual LocalTime LocalNow() const = 0;

    // The main window.
    virtual void Log(const std::u16string& line) = 0;  // level 2
    virtual void StartListTimer(unsigned milliseconds) = 0;  // timer 5
    virtual void StopListTimer() = 0;
    virtual void StartTableRefreshTimer() = 0;                // timer 6, 3000 ms
    virtual void ShowInfoText(const std::u16string& text) = 0;
    virtual void HideInfoText() = 0;
    virtual std::int32_t ReadLastZone() = 0;          // setting.ini [Game] LastGameId
    virtual void WriteLastZone(std::int32_t zone) = 0;
    virtual bool ZoneHasImage(std::int32_t zone) = 0;  // lobby.cfg GroupImgStr
    virtual void SetClockPanel(std::int64_t seconds) = 0;
    virtual int ShowTip(const TipRequest& tip) = 0;   // modal; kTipOk for OK
    // A box that a server message causes: it shows after any such box that
    // shows, never inside one; `then` gets its result (kTipOk for OK).
    virtual void QueueTip(const TipRequest& tip, std::function<void(int)> then = {}) {
        const int result = ShowTip(tip);
        if (then) then(result);
    }
    virtual std::u16string String(LobbyString id) = 0;

    // Panels of the main window that the wallet, user and salary replies feed.
    virtual void ShowWallet(const Wallet& wallet) = 0;
    virtual void ForwardWalletToWish(const protocol::CMD_base& reply) = 0;

    // Programs.
    virtual std::u16string ProgramFolder() const = 0;
    // Runs the game update dialog for the game; true when it ended with OK.
    virtual bool RunGameUpdateDialog(const GameInfo& game) = 0;
    // The text of a game's own .cfg file (<engine>\<engine>.cfg), "" when missing.
    virtual std::string ReadGameConfig(const std::u16string& engine) = 0;

protected:
    ~ILobbyHost() = default;
};

// The games pane and the match dialogs.
struct IMatchViews {
    // The zone list, the room list and the match tree.
    virtual void ClearZoneRows() = 0;
    virtual void AddZoneRow(const ZoneEntry& zone) = 0;
    virtual void SelectZoneRow(int row) = 0;  // -1: none
    virtual void LayoutLists() = 0;
    virtual void FillMatchTree() = 0;
    virtual void FillRoomList() = 0;
    virtual void RefreshMatchItem(std::int32_t zone, std::int32_t matchId) = 0;
    virtual void UpdateRoomItem(std::int32_t zone, std::int32_t matchId) = 0;
    virtual void ShowRank(const std::u16string& title, std::int32_t experience, std::int32_t next) = 0;
    virtual void HideRank() = 0;

    // The match dialogs; a key is a record's key (MatchRecord::key).
    virtual void ShowSignupDialog(std::uint32_t key, std::int32_t planId) = 0;
    virtual bool SignupDialogVisible() = 0;
    virtual void UpdateSignupCount(const protocol::CMD_SignUpUserNumRsp& reply) = 0;
    virtual void ShowMatchProcess(std::uint32_t key, std::int32_t planId) = 0;
    virtual void HideMatchProcess() = 0;
    // Fills the match display for a room and keeps it hidden.
    virtual void PrepareMatchDisplay(std::uint32_t key, bool rulesTab) = 0;
    struct Table {
        std::int32_t players = 0, seats = 0, tableId = 0;
    };
    // Stores a table list, shows the display and opens its current tab.
    virtual void ShowMatchTables(const std::vector<Table>& tables, std::int32_t playersValue) = 0;

protected:
    ~IMatchViews() = default;
};

}  // namespace matchdata
