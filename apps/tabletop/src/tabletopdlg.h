// CTabletopDlg: the table frame's main window. It owns the game plug-in,
// the match panel, the connection timers and counters, the sound switches
// and the orderly end of the process. The plug-in's loop runs inside
// OnInitDialog, so every message of the frame is handled while it runs.
#pragma once

#include "afx/controls.h"
#include "afx/dialog.h"
#include "gamelogic/game_logic.h"
#include "rightframe.h"
#include "protocol/player_info.h"
#include "table_logic.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tabletop {

constexpr UINT WM_FRAME_EXIT = 0x0402;

// Loads a plug-in library by name and makes its object with the factory.
template <class Itf>
class TItfHepler {
public:
    virtual ~TItfHepler() { Free(); }
    virtual bool Load(const wchar_t* library, const char* factory) {
        module_ = ::LoadLibraryW(library);
        if (!module_) return false;
        factory_ = reinterpret_cast<Itf* (*)()>(reinterpret_cast<void*>(::GetProcAddress(module_, factory)));
        if (!factory_) return false;
        itf_ = factory_();
        return itf_ != nullptr;
    }
    Itf* Get() const { return itf_; }
    // Frees the object (no destructor runs: the interface has none).
    void DeleteObject() {
        if (itf_) ::operator delete(static_cast<void*>(itf_));
        itf_ = nullptr;
    }
    void Free() {
        DeleteObject();
        if (module_) ::FreeLibrary(module_);
        module_ = nullptr;
    }

private:
    HMODULE module_ = nullptr;
    Itf* itf_ = nullptr;
    Itf* (*factory_)() = nullptr;
};

// A list that passes message 3007 on to its owner (as 0x464 with lParam 5)
// before handling it.
class CListCtrlEx final : public afx::CListCtrl {
public:
    HWND owner = nullptr;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == 3007 && owner) ::SendMessageW(owner, 0x464, wParam, 5);
        return afx::CListCtrl::WindowProc(message, wParam, lParam);
    }
};

// The match detail dialog: the match's players with state and a look-on link.
class CMatchDetail final : public afx::CDialogEx {
public:
    CMatchDetail();
    struct Row {
        std::int64_t userId = 0;
        std::int32_t rank = 0;
        std::int64_t points = 0;
        std::u16string nickname;
        std::u16string state;
        bool lookOn = false;
    };
    void AddRow(const Row& row);
    void Clear();
    const std::map<int, std::int64_t>& RowIds() const { return rowIds_; }
    CListCtrlEx& List() { return list_; }

    const afx::MessageMapBase& GetMessageMap() const override { return messageMap; }
    static const afx::MessageMap<CMatchDetail> messageMap;

protected:
    BOOL OnInitDialog() override;

private:
    LRESULT OnLookOnClick(WPARAM, LPARAM) { return 0; }
    LRESULT OnItemChanged(NMHDR&) { return 0; }
    // The list keeps no texts of its own (owner data): it asks for them here.
    LRESULT OnGetDispInfo(NMHDR& header);
    CListCtrlEx list_;
    HFONT headerFont_ = nullptr;
    std::map<int, std::int64_t> rowIds_;
    std::vector<std::array<std::wstring, 6>> cells_;  // by row, the texts of its columns
};

// The sound switches' menu: the first popup of menu 159, shown under the
// settings button. Only that popup gets the sound check marks.
class SoundMenu {
public:
    SoundMenu() = default;
    SoundMenu(const SoundMenu&) = delete;
    SoundMenu& operator=(const SoundMenu&) = delete;

    // Shows the popup at a screen point for the owner window; returns once
    // it has closed (its command is posted to the owner).
    void Track(HWND owner, POINT screen);
    // On WM_INITMENUPOPUP: puts the marks of the sound state (menu
    // positions 0, 2 and 3) on the popup when it is this menu's; false for
    // any other popup, which is left as it is.
    bool Check(HMENU popup, const SoundState& sound) const;

private:
    HMENU popup_ = nullptr;  // while it is shown
};

class CMagicDlg final : public afx::CDialogEx {
public:
    CMagicDlg();
    std::wstring address;
};

class CTabletopDlg final : public afx::CDialogEx {
public:
    CTabletopDlg();
    ~CTabletopDlg() override;

    CRightFrame& Panel() { return panel_; }
    CMatchDetail& Detail() { return detail_; }
    // The plug-in while it runs; none once it has asked to end (or was ended).
    IGameLogicBase* Logic() const { return pluginEnded_ ? nullptr : logic_; }
    HWND ChatPane() const { return panel_.ChatPane(); }

    void ShowFatalBox(const std::wstring& text);
    void ShowInfoBox(const std::wstring& text);
    void SystemLine(const std::wstring& text) { panel_.SystemLine(text); }
    void Separator() { panel_.SystemLine(L" "); }
    void SetMatchTitle();

    // The player rows behind the panel's list.
    void Add_UserToList(const PlayerRow& row);
    void AddRow(const PlayerRow& row);  // stored and shown
    void StoreRow(const PlayerRow& row);  // stored only (shown by the next sortPlayerList)
    bool HasRow(std::int64_t id) const;
    void ClearRows();
    void sortPlayerList();
    void BeginListUpdate();
    void EndListUpdate();

    void ConnectServer();
    void SendLogin();
    void SendLogout();
    void SendWithdraw();
    void SendSignUp();
    void SendMatchAction(std::int32_t action, std::int64_t watched);
    void StartPoll() { SetTimer(52, 2000); }
    void StopPoll() { KillTimer(52); }
    void HandToPlugin(protocol::CMD_base* event);

    // Connection state.
    bool loginAnswered = false;
    int connectAttempts = 0;
    int loginAttempts = 0;
    bool reconnecting = false;
    bool reconnect = false;
    bool speedProbed = false;  // a speed echo was answered on this connection
    std::int64_t answeredPlan = -1;  // the plan whose data reply was answered on this connection
    std::int32_t largestCount = 0;
    bool signedUp = false;

    // Handlers called by the dispatcher.
    void on_CMD_Token_Rsp(wirepack::IMsgReader* r);
    void on_CMD_Login_Rsp(wirepack::IMsgReader* r);
    void on_CMD_SpeedReq(wirepack::IMsgReader* r);
    void on_CMD_SpeedRsp(wirepack::IMsgReader* r);
    void on_CMD_OSSToken_Rsp(wirepack::IMsgReader* r);
    void on_CMD_AnontherLogin(wirepack::IMsgReader* r);

    const afx::MessageMapBase& GetMessageMap() const override { return messageMap; }
    static const afx::MessageMap<CTabletopDlg> messageMap;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override;
    bool PreTranslateMessage(MSG& msg) override;

private:
    LRESULT OnCreate(WPARAM, LPARAM);
    LRESULT OnPaint(WPARAM, LPARAM);
    LRESULT OnQueryDragIcon(WPARAM, LPARAM);
    LRESULT OnSize(WPARAM, LPARAM);
    LRESULT OnMove(WPARAM, LPARAM);
    LRESULT OnGetMinMaxInfo(WPARAM, LPARAM);
    LRESULT OnInitMenuPopup(WPARAM, LPARAM);
    LRESULT OnFrameExit(WPARAM, LPARAM);
    LRESULT OnDestroy(WPARAM, LPARAM);
    LRESULT OnGameConnect(WPARAM, LPARAM);
    LRESULT OnGameDisconnect(WPARAM, LPARAM);
    LRESULT OnGamePacket(WPARAM, LPARAM);
    LRESULT OnLogicRequest(WPARAM, LPARAM);
    void OnTimerTick(UINT_PTR id);
    void OnSetting(UINT);
    void OnRule(UINT);
    void OnMagic(UINT);
    void OnSound(UINT id);

    void Layout();
    void StoreOwnRecord(const protocol::PlayerInfo& info);
    // The exit request and the frame-exit message: the plug-in is shut down
    // now and deleted once its Init has returned.
    void EndPlugin();

    afx::CButton setting_, rule_, magic_;
    CRightFrame panel_;
    CMatchDetail detail_;
    CMagicDlg magicDlg_;
    TItfHepler<IGameLogicBase> loader_;
    IGameLogicBase* logic_ = nullptr;
    bool pluginEnded_ = false;
    bool insideInit_ = false;
    bool initialised_ = false;
    SoundState sound_;
    SoundMenu soundMenu_;
    std::vector<PlayerRow> rows_;
    HICON icon_ = nullptr;  // resource 128, shared: never destroyed
    HICON bigIcon_ = nullptr, smallIcon_ = nullptr;
};

// Routes a received message: receive serial, plug-in, then the handler.
void on_pro_dispatch(wirepack::IMsgReader* r, CTabletopDlg& dlg);

}  // namespace tabletop
