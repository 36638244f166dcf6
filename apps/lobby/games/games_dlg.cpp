/*
 * Lays out and drives the games pane: a dialog holding the zone list, the match tree, the room
 * list, the rank labels and three popup dialogs made on first use. SetLogic hands the model to the
 * tree and the room list, and zone selections go to that logic. The view methods at the end fill
 * rows and show the popups. Layout on WM_SIZE runs only once OnInitDialog has marked the pane
 * initialised, and the room list posts a layout request back here after each refill. Each method
 * that needs the logic returns early while none is set.
 */
#include "games_dlg.h"

#include "dskin.h"
#include "lobby_messages.h"
#include "match_dialogs.h"
#include "row_tree.h"
#include "res/games_resource.h"
#include "wide.h"

#include <shellapi.h>

namespace {

// Places of the pane (pixels, pane coordinates).
constexpr int kZoneX = 9, kZoneY = 30, kZoneWidth = 135, kZoneBelow = 157;
// The tree's fixed place; each layout copies it into treeArea_.
constexpr RECT kTree{155, 57, 571, 612};  // 416 x 555
// Up to seven room rows of 80 pixels (560) fit uncapped; more rows get the fixed 580-pixel height.
constexpr int kRoomX = 574, kRoomY = 33, kRoomWidth = 194, kRoomMaxHeight = 580, kRoomFits = 560;
constexpr RECT kRankName{9, 516, 145, 546};
constexpr RECT kRankExp{16, 554, 116, 584};
constexpr RECT kRankInfo{21, 585, 132, 605};
constexpr int kArrowWidth = 11, kArrowHeight = 18;

void Place(HWND control, const RECT& r) { ::MoveWindow(control, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE); }

// Example: 3 rows give 3*80+4 = 244 and 7 rows give 564; 8 rows (640) are past 560 and give 580.
// No rows give 0.
int RoomListHeight(int rows) {
    if (rows <= 0) return 0;
    return rows * CRoomListBox::kRowHeight <= kRoomFits ? rows * CRoomListBox::kRowHeight + 4 : kRoomMaxHeight;
}

}  // namespace

using Map = afx::MessageMap<CGamesDlg>;
const Map CGamesDlg::messageMap{&afx::CDialog::messageMap, {
    Map::On(WM_SIZE, &CGamesDlg::OnSize),
    Map::On(WM_LAYOUT_MATCH_TREE, &CGamesDlg::OnLayoutMatchTree),
    Map::On(WM_LAYOUT_ROOM_LIST, &CGamesDlg::OnLayoutRoomList),
    Map::On(WM_ZONE_SELECTED, &CGamesDlg::OnZoneSelected),
    Map::Command(IDC_RANK_INFO, &CGamesDlg::OnRankInfo),
}};

CGamesDlg::CGamesDlg() : CDialog(IDD_GAMES_DIALOG) {}

CGamesDlg::~CGamesDlg() = default;

bool CGamesDlg::Create(HWND parent) {
    // Must come before CDialog::Create, which makes the template's controls, the tree among them.
    RowTree::Register();  // the match tree's control, named by the template
    return CDialog::Create(parent);
}

void CGamesDlg::SetLogic(matchdata::MatchLobby* logic) {
    // A null logic clears the model from both lists too.
    logic_ = logic;
    const matchdata::MatchModel* model = logic ? &logic->Model() : nullptr;
    roomList_.SetModel(model);
    tree_.SetModel(model);
}

void CGamesDlg::DoDataExchange(afx::DataExchange& dx) {
    dx.Control(IDC_ROOM_LIST, roomList_);
    dx.Control(IDC_ZONE_LIST, zoneList_);
    dx.Control(IDC_MATCH_TREE, tree_);
    dx.Control(IDC_GAMES_PROGRESS, progress_);
}

BOOL CGamesDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // Set before the skinning and first layout, so WM_SIZE lays out from here on; earlier WM_SIZE
    // messages are ignored by OnSize.
    initialised_ = true;
    dsSkinWindow(m_hWnd, DS_KIND_CHILD_DIALOG, L"gamesdialog", 1);
    dsSkinWindow(zoneList_, DS_KIND_LISTBOX, L"gamelistbox", 0);
    dsSkinWindow(tree_, DS_KIND_TREE, L"matchteectrl", 0);
    dsSkinWindow(roomList_, DS_KIND_LISTBOX, L"roomlistbox", 0);
    dsSkinWindow(Item(IDC_ZONE_ARROW), DS_KIND_STATIC, L"arrowstatic", 0);
    dsSkinWindow(Item(IDC_RANK_NAME), DS_KIND_STATIC, L"ranknamestatic", 0);
    dsSkinWindow(Item(IDC_RANK_EXP), DS_KIND_STATIC, L"expstatic", 0);
    dsSkinWindow(Item(IDC_RANK_INFO), DS_KIND_STATIC, L"rankinfostatic", 0);
    Item(IDC_ZONE_ARROW).Resize(kArrowWidth, kArrowHeight);
    tree_.Send(TVM_SETITEMHEIGHT, CMatchTreeCtrl::kRowHeight);
    if (logic_) logic_->LoadGames();
    const RECT w = WindowRect();
    // The first layout takes the window rectangle's height; later ones take the client height from
    // WM_SIZE.
    LayoutLists(w.bottom - w.top);
    return TRUE;
}

LRESULT CGamesDlg::OnSize(WPARAM, LPARAM lParam) {
    Default();
    // HIWORD of lParam is the new client height.
    if (initialised_) LayoutLists(HIWORD(lParam));
    return 0;
}

void CGamesDlg::LayoutLists() {
    const RECT c = ClientRect();
    LayoutLists(c.bottom - c.top);
}

// Zone rows are 43 pixels plus 4 in all, capped at the space left above kZoneBelow, with a scroll
// bar past that. Example: height 600 leaves 443; ten rows want 434 and fit, eleven want 477 and
// get 443 with a scroll bar.
void CGamesDlg::LayoutLists(int height) {
    const int rows = zoneList_.GetCount();
    const int wanted = rows * CGameListBox::kRowHeight + 4;
    const int room = height - kZoneBelow;
    int zoneHeight = 0;
    bool scroll = false;
    if (rows > 0) {
        if (wanted < room) {
            zoneHeight = wanted;
        } else {
            zoneHeight = room;
            scroll = true;
        }
    }
    ::ShowScrollBar(zoneList_, SB_VERT, scroll);
    zoneList_.Move(kZoneX, kZoneY, kZoneWidth, zoneHeight);

    Place(tree_, kTree);
    tree_.Invalidate();
    treeArea_ = kTree;

    LayoutRoomList();
    roomList_.Invalidate();

    // The rank info text is set again from the settings at each layout.
    Item(IDC_RANK_INFO).SetText(settings_.rankInfoText);
    Place(Item(IDC_RANK_NAME), kRankName);
    Place(Item(IDC_RANK_EXP), kRankExp);
    Place(Item(IDC_RANK_INFO), kRankInfo);
}

void CGamesDlg::LayoutRoomList() {
    ::ShowScrollBar(roomList_, SB_VERT, FALSE);
    const int h = RoomListHeight(roomList_.GetCount());
    roomList_.Move(kRoomX, kRoomY, kRoomWidth, h);
    // Kept so that the next layout request can repaint both the old area and the new one.
    roomArea_ = RECT{kRoomX, kRoomY, kRoomX + kRoomWidth, kRoomY + h};
}

LRESULT CGamesDlg::OnLayoutMatchTree(WPARAM, LPARAM) {
    const RECT place = tree_.RectInParent();
    // Keeps the tree's current width and sets its height back to the fixed area's, then repaints
    // that area without erasing it.
    tree_.Resize(place.right - place.left, treeArea_.bottom - treeArea_.top);
    InvalidateRect(treeArea_, false);
    return 0;
}

LRESULT CGamesDlg::OnLayoutRoomList(WPARAM, LPARAM) {
    // The old area is kept so that a shrinking list repaints the strip it leaves; the union is
    // stretched down to the largest list height.
    const RECT before = roomArea_;
    LayoutRoomList();
    RECT both;
    ::UnionRect(&both, &before, &roomArea_);
    both.bottom = kRoomY + kRoomMaxHeight;
    InvalidateRect(both, false);
    return 0;
}

void CGamesDlg::PositionZoneArrow() {
    afx::CWindow arrow = Item(IDC_ZONE_ARROW);
    int selected = zoneList_.GetCurSel();
    const int top = zoneList_.GetTopIndex();
    // A selection more than ten rows below the top row hides the arrow, as does one scrolled above
    // the top.
    if (selected - top > 10) selected = -1;
    if (selected >= 0 && selected >= top) {
        const int h = zoneList_.GetItemHeight(0);
        const RECT list = zoneList_.RectInParent();
        // 136 pixels right of the list, centred on the selected row less 9 (half its 18-pixel
        // height). Example: rows of 43, top 0, row 2 selected give list.top + 86 + 21 - 9 =
        // list.top + 98.
        arrow.MoveTo(list.left + 136, list.top + h * (selected - top) + h / 2 - 9);
        arrow.Show(true);
    } else {
        arrow.Show(false);
    }
}

bool CGamesDlg::PreTranslateMessage(MSG& msg) {
    // Runs for each message the pane pre-translates, so the arrow keeps up with the zone list's
    // scrolling and selection.
    if (initialised_) PositionZoneArrow();
    return CDialog::PreTranslateMessage(msg);
}

LRESULT CGamesDlg::OnZoneSelected(WPARAM wParam, LPARAM) {
    PositionZoneArrow();
    // Undoes the unsigned packing made by the zone list when it posted the message.
    if (logic_) logic_->OnZoneSelected(static_cast<std::int32_t>(static_cast<std::uint32_t>(wParam)));
    return 0;
}

void CGamesDlg::OnRankInfo(UINT) {
    if (!logic_) return;
    const auto& model = logic_->Model();
    // Zones with no rank game entry use game 0.
    const auto game = model.zoneRankGame.find(model.currentZone);
    const std::wstring file = Wide(logic_->Host().ProgramFolder()) + L"\\resource\\Rank\\RankUrl.ini";
    const auto read = [&](std::u16string_view section, std::u16string_view key, std::u16string_view fallback) {
        // Takes up to 256 characters plus the null. RankPageAddress gets this reader and picks the
        // sections and keys it reads from RankUrl.ini.
        wchar_t value[257] = {};
        ::GetPrivateProfileStringW(Wide(section).c_str(), Wide(key).c_str(), Wide(fallback).c_str(), value, 257,
                                   file.c_str());
        return std::u16string(value, value + ::wcslen(value));
    };
    const std::u16string url = matchdata::RankPageAddress(read, game == model.zoneRankGame.end() ? 0 : game->second,
                                                          settings_.platformCount, settings_.sourcePlatform);
    ::ShellExecuteW(m_hWnd, L"open", Wide(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void CGamesDlg::JoinFreeRoom() {
    if (!logic_) return;
    const std::uint32_t key = logic_->FreeRoomToJoin();
    const matchdata::MatchRecord* r = logic_->Model().ByKey(key);
    // Only a key found in the model is posted to the parent, as WM_MATCH_OPER with the low 32 bits
    // of its match id.
    if (r) Parent().Post(WM_MATCH_OPER, key, static_cast<LPARAM>(matchdata::Low32(r->matchId)));
}

// ---------------------------------------------------------------------------
// The views.

void CGamesDlg::ClearZoneRows() { zoneList_.ResetContent(); }

void CGamesDlg::AddZoneRow(const matchdata::ZoneEntry& zone) { zoneList_.AddZone(zone); }

void CGamesDlg::SelectZoneRow(int row) {
    zoneList_.SetCurSel(row);
    PositionZoneArrow();
}

std::function<void(const std::u16string&)> CGamesDlg::Logger() {
    // Captures this, so it must not outlive the dialog; lines are dropped while no logic is set.
    return [this](const std::u16string& line) {
        if (logic_) logic_->Host().Log(line);
    };
}

void CGamesDlg::FillMatchTree() {
    if (!logic_) return;
    tree_.Fill(logic_->Model().currentZone, logic_->Host().LocalNow(), Logger());
}

void CGamesDlg::FillRoomList() {
    if (logic_) roomList_.Fill(logic_->Model().currentZone);
}

void CGamesDlg::RefreshMatchItem(std::int32_t zone, std::int32_t matchId) {
    if (logic_) tree_.Refresh(zone, matchId, logic_->Host().LocalNow(), Logger());
}

void CGamesDlg::UpdateRoomItem(std::int32_t zone, std::int32_t matchId) { roomList_.UpdateRoom(zone, matchId); }

void CGamesDlg::ShowRank(const std::u16string& title, std::int32_t experience, std::int32_t next) {
    afx::CWindow name = Item(IDC_RANK_NAME), exp = Item(IDC_RANK_EXP), info = Item(IDC_RANK_INFO);
    name.Show(true);
    exp.Show(true);
    // Shows the info label only while it is hidden and the settings give it text.
    if (!info.IsVisible() && !settings_.rankInfoText.empty()) info.Show(true);
    name.SetText(Wide(title));
    exp.SetText(afx::Format(L"经验: %d/%d", experience, next));
}

void CGamesDlg::HideRank() {
    for (int id : {IDC_RANK_NAME, IDC_RANK_EXP, IDC_RANK_INFO}) Item(id).Show(false);
}

HWND CGamesDlg::DialogParent() const {
    HWND main = afx::MainWindow();
    // Without a main window, the popups take the pane's top-level ancestor as their parent.
    return main ? main : ::GetAncestor(m_hWnd, GA_ROOT);
}

void CGamesDlg::ShowSignupDialog(std::uint32_t key, std::int32_t planId) {
    if (!logic_) return;
    // Made on first use and kept; the window is created only once, and a failed Create returns
    // before anything is shown.
    if (!signup_) signup_ = std::make_unique<CSignupDlg>(*logic_);
    if (!signup_->IsWindow() && !signup_->Create(DialogParent())) return;
    signup_->SetPlan(planId);
    signup_->ShowMatch(key);
    signup_->CenterWindow();
    signup_->Show(true);
}

bool CGamesDlg::SignupDialogVisible() { return signup_ && signup_->IsWindow() && signup_->IsVisible(); }

void CGamesDlg::UpdateSignupCount(const protocol::CMD_SignUpUserNumRsp& reply) {
    if (signup_) signup_->UpdateSignupCount(reply);
}

void CGamesDlg::ShowMatchProcess(std::uint32_t key, std::int32_t planId) {
    if (!logic_) return;
    if (!process_) process_ = std::make_unique<CMatchProcess>(*logic_);
    // The match is set before the window may be created, so a new window and a reused one start
    // from the same match.
    process_->SetMatch(key, planId);
    if (!process_->IsWindow() && !process_->Create(DialogParent())) return;
    process_->ShowMatch();
    process_->Show(true);
    process_->UpdateButtons();
    process_->CenterWindow();
}

void CGamesDlg::HideMatchProcess() {
    if (process_ && process_->IsWindow() && process_->IsVisible()) process_->Show(false);
}

void CGamesDlg::PrepareMatchDisplay(std::uint32_t key, bool rulesTab) {
    if (!logic_) return;
    if (!show_) show_ = std::make_unique<CMatchShowDlg>(*logic_);
    if (!show_->IsWindow() && !show_->Create(DialogParent())) return;
    show_->ShowMatch(key);
    show_->SetRulesTab(rulesTab);
    if (rulesTab) show_->UpdateData(true);
    show_->CenterWindow();
    // Stays hidden here; ShowMatchTables shows it once the tables are in.
    show_->Show(false);
}

void CGamesDlg::ShowMatchTables(const std::vector<Table>& tables, std::int32_t playersValue) {
    // Does nothing unless PrepareMatchDisplay has created the window.
    if (!show_ || !show_->IsWindow()) return;
    show_->SetTables(tables, playersValue);
    show_->Show(true);
    // The tab recorded by PrepareMatchDisplay picks which button handler runs.
    if (show_->RulesTab()) {
        show_->OnBtnRules();
    } else {
        show_->OnBtnTables();
    }
}
