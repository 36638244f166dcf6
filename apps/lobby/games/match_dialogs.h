// The match dialogs the games pane opens: the sign-up confirmation
// (CSignupDlg), the details page with its one action (CMatchProcess), and a
// room's display with its table tiles (CMatchShowDlg, CTableWnd). Each keeps
// the key of the record it shows and looks the record up again whenever it
// acts; a record that is gone closes the dialog.
#pragma once

#include "afx/afx.h"
#include "matchdata/match_lobby.h"
#include "lobby/web_links.h"
#include "page_ctrl.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace protocol {
struct CMD_SignUpUserNumRsp;
}

// A base for the three: the logic, the shown record's key, and the lookup.
class CMatchDialogBase : public afx::CDialog {
public:
    CMatchDialogBase(UINT templateId, matchdata::MatchLobby& logic) : CDialog(templateId), logic_(logic) {}
    std::uint32_t Key() const { return key_; }
    // The shown record; null (and the dialog hidden) when it is gone.
    matchdata::MatchRecord* Record();

protected:
    // A page control for the match's rules or details page, at a place of
    // the dialog (scroll bars allowed); its refused commands go to the log.
    void CreatePage(CPageCtrl& page, const RECT& place);
    // The match's page address with the time against caches, or about:blank.
    std::wstring PageOf(const matchdata::MatchRecord* r);
    // Where the pages' refused commands are written: the lobby's log.
    std::function<void(const std::string&)> PageLog();

    matchdata::MatchLobby& logic_;
    std::uint32_t key_ = 0;
};

class CSignupDlg : public CMatchDialogBase {
public:
    explicit CSignupDlg(matchdata::MatchLobby& logic) : CMatchDialogBase(134, logic) {}

    void SetPlan(std::int32_t planId) { planId_ = planId; }
    std::int32_t Plan() const { return planId_; }
    void ShowMatch(std::uint32_t key);
    void UpdateSignupCount(const protocol::CMD_SignUpUserNumRsp& reply);

    const afx::MessageMapBase& GetMessageMap() const override { return messageMap; }
    static const afx::MessageMap<CSignupDlg> messageMap;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(afx::DataExchange& dx) override;
    void OnOK() override;
    void OnCancel() override;

private:
    void OnMatchInfo(UINT);
    void OnCountTimer(UINT_PTR);
    void OnCountdownTimer(UINT_PTR);
    LRESULT OnClose(WPARAM, LPARAM);
    LRESULT OnSize(WPARAM, LPARAM);
    void LayoutControls(const matchdata::MatchRecord* r);
    void ShowSectionMarks();
    void StopTimers();
    void SetItem(int id, const std::u16string& text);

    std::int32_t planId_ = 0;
    int feeChoice_ = -1;
    afx::CProgressCtrl progress_;
};

class CMatchProcess : public CMatchDialogBase {
public:
    explicit CMatchProcess(matchdata::MatchLobby& logic) : CMatchDialogBase(136, logic) {}

    void SetMatch(std::uint32_t key, std::int32_t planId) {
        key_ = key;
        planId_ = planId;
    }
    void ShowMatch();
    void UpdateButtons();

    const afx::MessageMapBase& GetMessageMap() const override { return messageMap; }
    static const afx::MessageMap<CMatchProcess> messageMap;

protected:
    BOOL OnInitDialog() override;

private:
    void OnSignUp(UINT);
    void OnWithdraw(UINT);

    std::int32_t planId_ = 0;
    std::wstring pageAddress_ = L"about:blank";
    CPageCtrl page_{lobby::kPageMatchDetails};
};

class CMatchShowDlg;

// One table of the display: its tile's windows and figures.
struct TableTile {
    HWND background = nullptr, join = nullptr, number = nullptr, progress = nullptr, players = nullptr,
         separator = nullptr;
    std::int64_t tableId = 0;
    int progressId = 0, playersId = 0;
    int tableNumber = 0;
    int current = 0, seats = 0;
};

class CTableWnd : public afx::CDialog {
public:
    // At most this many tiles; the join buttons and the tiles' own windows
    // have id ranges of their own that never meet.
    static constexpr int kMaxTiles = 1000;
    static constexpr int kFirstJoinId = 3025;
    static constexpr int kFirstTileId = 5000;  // five ids a tile

    // Tiles are made in slices of at most kSliceMs between other messages,
    // so a room of a thousand tables keeps the window live.
    static constexpr unsigned kSliceMs = 25;

    explicit CTableWnd(CMatchShowDlg& owner) : CDialog(177), owner_(owner) {}
    ~CTableWnd() override;

    void BuildTiles(const std::vector<matchdata::IMatchViews::Table>& tables);
    // True while tiles of the last list are still to come.
    bool Building() const { return tiles_.size() < planned_.size(); }
    void UpdateTile(std::size_t index, int current, int seats);
    void DestroyTiles();
    std::size_t TileCount() const { return tiles_.size(); }
    const TableTile& Tile(std::size_t i) const { return tiles_[i]; }

    const afx::MessageMapBase& GetMessageMap() const override { return messageMap; }
    static const afx::MessageMap<CTableWnd> messageMap;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    LRESULT OnMouseMove(WPARAM, LPARAM);
    LRESULT OnCtlColor(WPARAM, LPARAM);
    LRESULT OnBuildMore(WPARAM, LPARAM);
    void OnJoinTable(UINT id);
    void AddTiles();

    CMatchShowDlg& owner_;
    std::vector<TableTile> tiles_;
    std::vector<matchdata::IMatchViews::Table> planned_;  // at most kMaxTiles
    std::uint32_t buildSerial_ = 0;
    int hovered_ = 0;
    HFONT numberFont_ = nullptr;  // made once per panel
};

class CMatchShowDlg : public CMatchDialogBase {
public:
    explicit CMatchShowDlg(matchdata::MatchLobby& logic);
    ~CMatchShowDlg() override;

    void ShowMatch(std::uint32_t key);
    void SetRulesTab(bool rules) { rulesTab_ = rules; }
    bool RulesTab() const { return rulesTab_; }
    void SetTables(const std::vector<matchdata::IMatchViews::Table>& tables, std::int32_t playersValue);
    void OnBtnTables(UINT = 0);
    void OnBtnRules(UINT = 0);
    int ScrollPos() const { return scrollPos_; }
    // The chosen fee into the record, with the dialog's radio choice.
    void ChooseFee(matchdata::MatchRecord& r);
    CTableWnd& Tables() { return tables_; }

    const afx::MessageMapBase& GetMessageMap() const override { return messageMap; }
    static const afx::MessageMap<CMatchShowDlg> messageMap;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(afx::DataExchange& dx) override;

private:
    void ShowTab(bool rules);
    void OnQuickSignUp(UINT);
    LRESULT OnVScroll(WPARAM, LPARAM);
    LRESULT OnMouseWheel(WPARAM, LPARAM);
    void SetScroll(std::size_t tableCount);
    void PlaceTables(bool besideScrollBar);

    bool rulesTab_ = false;
    int tabRadio_ = 0;
    int stakeChoice_ = -1;
    CPageCtrl rules_{lobby::kPageMatchDetails};
    CTableWnd tables_;
    afx::CScrollBar scroll_;
    RECT tableArea_{};
    int scrollPos_ = 0, contentHeight_ = 0, pageHeight_ = 0;
};

// Applies a stake choice to the four fee controls, the condition text and
// the action button of a dialog.
void ApplyStake(HWND dialog, const matchdata::StakeView& v, int r1, int r2, int t1, int t2, int condition, int action);
