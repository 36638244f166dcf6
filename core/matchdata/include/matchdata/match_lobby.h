// The lobby's match logic, free of windows: the games pane's zone changes
// and list requests, the handlers of the match, sign-up, start and wallet
// messages, the match operations the views ask for, and the start of the
// table frame. The main window feeds it received messages (OnMessage), the
// views' window messages (the Match* operations) and its timer 5 tick.
//
// Tip boxes are modal and let further messages in while they run, so every
// handler changes the model first and shows its box last, and looks the
// record up again (by key) after a box.
#pragma once

#include "matchdata/launch.h"
#include "matchdata/lobby_host.h"
#include "matchdata/match_model.h"

#include <filesystem>
#include <optional>
#include <vector>

namespace wirepack {
struct IMsgReader;
}

namespace protocol {
struct CMD_LeftZoneIdList;
struct CMD_AllMatchInfoRsp;
struct CMD_AllFreeMatch;
struct CMD_MyMatchRsp;
struct CMD_PlanCountChanged;
struct CMD_SignUpRsp;
struct CMD_SignUpUserNumRsp;
struct CMD_PlayerHaveMatchStart;
struct CMDMS_HasRight;
struct CMD_MatchListRsp;
struct CMD_FundAgentMoneyInfoRsp;
}  // namespace protocol

namespace matchdata {

class MatchLobby {
public:
    MatchLobby(ILobbyHost& host, IMatchViews& views, IProcessStarter& processes);
    ~MatchLobby();
    MatchLobby(const MatchLobby&) = delete;
    MatchLobby& operator=(const MatchLobby&) = delete;

    MatchModel& Model() { return model_; }
    const MatchModel& Model() const { return model_; }
    ILobbyHost& Host() { return host_; }

    // ---- start-up (the games pane's creation, the main window's start) ----
    // Reads LobbyDate\gamelist.xml and the rank files of its games.
    void LoadGames();
    // Reads LobbyDate\gamesvrlist.cfg.
    void LoadGameServerList();

    // ---- received messages ----
    // Reads and handles a message of the ids below; false for other ids.
    // A message that fails its reader or names another user changes nothing.
    bool OnMessage(wirepack::IMsgReader* reader);

    void OnLeftZoneIdList(const protocol::CMD_LeftZoneIdList& m);
    void OnAllMatchInfoRsp(const protocol::CMD_AllMatchInfoRsp& m);
    void OnAllFreeMatch(const protocol::CMD_AllFreeMatch& m);
    void OnMyMatchRsp(const protocol::CMD_MyMatchRsp& m);
    void OnPlanCountChanged(const protocol::CMD_PlanCountChanged& m);
    void OnSignUpRsp(const protocol::CMD_SignUpRsp& m);
    void OnSignUpUserNumRsp(const protocol::CMD_SignUpUserNumRsp& m);
    void OnPlayerHaveMatchStart(const protocol::CMD_PlayerHaveMatchStart& m);
    void OnHasRight(const protocol::CMDMS_HasRight& m);
    void OnMatchListRsp(const protocol::CMD_MatchListRsp& m);
    void OnFundAgentMoneyInfoRsp(const protocol::CMD_FundAgentMoneyInfoRsp& m);

    // ---- the games pane ----
    void OnZoneSelected(std::int32_t zone);
    void RequestMatches();
    void OnListTimer();  // the main window's timer 5
    void ShowZoneRank();
    // The first free room of the current zone (key), or 0.
    std::uint32_t FreeRoomToJoin() const;
    // Logout and account change: no zone, no lists, no sign-ups.
    void Logout();

    // ---- the views' requests (window messages to the main window) ----
    void MatchSignUp(std::uint32_t key, std::int32_t planId);   // WM_MATCH_SIGNUP
    void MatchDetails(std::uint32_t key, std::int32_t planId);  // WM_MATCH_DETAILS
    void MatchOper(std::uint32_t key, std::int32_t planId);     // WM_MATCH_OPER
    void QuickSignUp(std::uint32_t key, std::int32_t tableId);  // WM_QUICK_SIGNUP

    // ---- game launch ----
    bool InitGameProc(const protocol::CMD_PlayerHaveMatchStart& m, bool localStart);
    bool CheckGameVersion(std::int32_t gameId);
    void TerminateGameProcesses();
    const std::vector<ProcessEntry>& Processes() const { return processes_; }
    const std::vector<GameServerPair>& ServerPairs() const { return serverPairs_; }
    void SetServerPairs(std::vector<GameServerPair> pairs) { serverPairs_ = std::move(pairs); }

private:
    void SendMatchListRequests(std::int32_t zone);
    void SendMyMatchRequest();
    // The wallet check of a local start; a tip when it fails.
    bool WalletAllows(const MatchRecord& r, bool& noMoneyTip) const;
    void ShowNoMoney(bool noMoneyTip);
    protocol::CMD_PlayerHaveMatchStart LocalStart(const MatchRecord& r, std::int32_t planId,
                                                  std::int32_t matchType) const;
    void Launch(std::uint32_t key, std::int64_t planId, std::int32_t matchType);
    int Tip(const TipRequest& tip);

    ILobbyHost& host_;
    IMatchViews& views_;
    IProcessStarter& starter_;
    MatchModel model_;
    std::vector<GameServerPair> serverPairs_;
    std::vector<ProcessEntry> processes_;
    std::int64_t returnMatchId_ = 0;  // the match whose return right was asked for
};

}  // namespace matchdata
