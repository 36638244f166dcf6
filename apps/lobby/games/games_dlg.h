// The games pane: the zone list, the match tree and the room list of the
// current zone, the player's rank below the zones; and the match dialogs it
// opens (sign-up, match progress, match display). It shows what the match
// logic (matchdata::MatchLobby) asks of the views and forwards the user's
// choices to the main window as the lobby's window messages, whose wParam
// is a record's key.
//
// Wiring: construct the pane, construct the MatchLobby with it as its
// views, SetLogic, then Create(parent).
#pragma once

#include "afx/afx.h"
#include "game_lists.h"
#include "match_tree.h"
#include "matchdata/match_lobby.h"

#include <memory>

class CSignupDlg;
class CMatchProcess;
class CMatchShowDlg;

// Settings of the lobby the pane reads (lobby.cfg and the platform map).
struct GamesPaneSettings {
    std::wstring rankInfoText;  // lobby.cfg RankInfo: the rank link's text, empty hides it
    int platformCount = 0;      // PlatCnt
    int sourcePlatform = 0;     // the platform of the lobby's source id
};

class CGamesDlg : public afx::CDialog, public matchdata::IMatchViews {
public:
    CGamesDlg();
    ~CGamesDlg() override;

    void SetLogic(matchdata::MatchLobby* logic);
    void SetSettings(const GamesPaneSettings& settings) { settings_ = settings; }
    bool Create(HWND parent);

    // Pane height: places the three lists and the rank texts.
    void LayoutLists(int height);
    void PositionZoneArrow();
    // Posts WM_MATCH_OPER for the first free room of the current zone.
    void JoinFreeRoom();

    CGameListBox& ZoneList() { return zoneList_; }
    CRoomListBox& RoomList() { return roomList_; }
    CMatchTreeCtrl& MatchTree() { return tree_; }
    CSignupDlg* SignupDialog() { return signup_.get(); }
    CMatchProcess* ProcessDialog() { return process_.get(); }
    CMatchShowDlg* ShowDialog() { return show_.get(); }

    // ---- IMatchViews ----
    void ClearZoneRows() override;
    void AddZoneRow(const matchdata::ZoneEntry& zone) override;
    void SelectZoneRow(int row) override;
    void LayoutLists() override;
    void FillMatchTree() override;
    void FillRoomList() override;
    void RefreshMatchItem(std::int32_t zone, std::int32_t matchId) override;
    void UpdateRoomItem(std::int32_t zone, std::int32_t matchId) override;
    void ShowRank(const std::u16string& title, std::int32_t experience, std::int32_t next) override;
    void HideRank() override;
    void ShowSignupDialog(std::uint32_t key, std::int32_t planId) override;
    bool SignupDialogVisible() override;
    void UpdateSignupCount(const protocol::CMD_SignUpUserNumRsp& reply) override;
    void ShowMatchProcess(std::uint32_t key, std::int32_t planId) override;
    void HideMatchProcess() override;
    void PrepareMatchDisplay(std::uint32_t key, bool rulesTab) override;
    void ShowMatchTables(const std::vector<Table>& tables, std::int32_t playersValue) override;

    bool PreTranslateMessage(MSG& msg) override;

    const afx::MessageMapBase& GetMessageMap() const override { return messageMap; }
    static const afx::MessageMap<CGamesDlg> messageMap;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(afx::DataExchange& dx) override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    LRESULT OnSize(WPARAM, LPARAM);
    LRESULT OnLayoutMatchTree(WPARAM, LPARAM);
    LRESULT OnLayoutRoomList(WPARAM, LPARAM);
    LRESULT OnZoneSelected(WPARAM, LPARAM);
    void OnRankInfo(UINT);
    void LayoutRoomList();
    HWND DialogParent() const;
    std::function<void(const std::u16string&)> Logger();

    matchdata::MatchLobby* logic_ = nullptr;
    GamesPaneSettings settings_;
    bool initialised_ = false;
    RECT treeArea_{};
    RECT roomArea_{};
    CGameListBox zoneList_;
    CRoomListBox roomList_;
    CMatchTreeCtrl tree_;
    afx::CProgressCtrl progress_;
    std::unique_ptr<CSignupDlg> signup_;
    std::unique_ptr<CMatchProcess> process_;
    std::unique_ptr<CMatchShowDlg> show_;
};
