/*
 * Builds and drives the right-hand side panel of the table window: a chat box with flood control,
 * a six-digit clock, own-rank and total-rank digits, a value and elimination display, a prize and
 * detail popup, and the player list. The main window keeps its player rows in rows_ and mirrors
 * them into that list, which sortPlayerList rebuilds in seat order. The match detail dialog keeps
 * every cell's text in cells_ and hands it to the list on demand through LVN_GETDISPINFOW. Timers
 * 501 to 504 feed the clock and the flood counters.
 */
#include "rightframe.h"

#include "../res/resource.h"
#include "chat.h"
#include "dskin.h"
#include "gbk.h"
#include "protocol/table_messages.h"
#include "tabletop_app.h"
#include "tabletopdlg.h"
#include "text/ansi.h"

#include <commctrl.h>

namespace tabletop {
namespace {

using Map = afx::MessageMap<CRightFrame>;
// The chat box is created with this control id, and the message map matches CHATN_SEND from the
// same id.
constexpr int kChatId = 101;
// First ids of runs of digit statics: six clock digits from 1011, four own-rank digits from 1019
// and four total digits from 1023, matching the loop counts in ShowClock and ShowOwnRank.
constexpr int kClockFirst = 1011, kRankFirst = 1019, kTotalFirst = 1023;
constexpr int kListTop = 295, kListHeight = 210;
// This gives 212 pixels. SetupPlayerColumns caps the width of "8" at kListWidth / 36, so that 8 +
// 16 + 12 = 36 character widths always fit.
constexpr int kListWidth = 231 - 15 - 4;  // the panel less its margins and the list's frame
// A left position beyond the panel. Controls moved here are put out of view rather than hidden
// with Show.
constexpr int kOutOfView = 516;
// The height OnMeasureItem reports for rows of the player list.
constexpr UINT kPlayerRowHeight = 50;
constexpr int kListHeaderPoints = 16, kDetailHeaderPoints = 30;

// With a buffer length of 0, LoadStringW returns a pointer to the resource text itself, which is
// not null-terminated, so the returned length is used. A missing id gives an empty string.
std::wstring LoadStr(UINT id) {
    const wchar_t* p = nullptr;
    const int n = ::LoadStringW(::GetModuleHandleW(nullptr), id, reinterpret_cast<LPWSTR>(&p), 0);
    return n > 0 ? std::wstring(p, n) : std::wstring();
}

// A font of a face at a size in points on the screen.
HFONT PointFont(int points, const wchar_t* face) {
    // A negative height asks for that character height. For example, 16 points at 96 dpi gives
    // -MulDiv(16, 96, 72) = -21. The caller owns the font.
    HDC screen = ::GetDC(nullptr);
    const int height = -::MulDiv(points, ::GetDeviceCaps(screen, LOGPIXELSY), 72);
    ::ReleaseDC(nullptr, screen);
    return ::CreateFontW(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, face);
}

// The value display's big look: its label and its value.
void SkinValueBig(HWND label, HWND value) {
    dsSkinWindow(label, DS_KIND_STATIC, L"gameTxtStaticBig", 0);
    dsSkinWindow(value, DS_KIND_STATIC, L"gameTxtStaticBig2AlignLeft", 0);
}

// The header may be absent. A TRUE lParam makes it redraw with the new font.
void SetHeaderFont(afx::CListCtrl& list, HFONT font) {
    HWND header = reinterpret_cast<HWND>(list.Send(LVM_GETHEADER));
    if (header) ::SendMessageW(header, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

}  // namespace

// Timers 501 and 502 both go to the clock handler and 503 and 504 to the flood handler; each
// handler branches on the id.
const Map CRightFrame::messageMap{&afx::CDialogEx::messageMap, {
    Map::Notify(CHATN_SEND, kChatId, &CRightFrame::OnChatSend),
    Map::On(WM_SIZE, &CRightFrame::OnSize),
    Map::On(WM_MEASUREITEM, &CRightFrame::OnMeasureItem),
    Map::Timer(501, &CRightFrame::OnClockTimer),
    Map::Timer(502, &CRightFrame::OnClockTimer),
    Map::Timer(503, &CRightFrame::OnFloodTimer),
    Map::Timer(504, &CRightFrame::OnFloodTimer),
}};

CRightFrame::CRightFrame() : afx::CDialogEx(IDD_RIGHTFRAME) {}

BOOL CRightFrame::OnInitDialog() {
    afx::CDialogEx::OnInitDialog();
    // The chat box exists from here on; Output and OnSize check chat_ before using it.
    chat_ = chat_create(m_hWnd, kChatId);
    dsSkinWindow(m_hWnd, DS_KIND_CHILD_DIALOG, L"rightdlg", 1);
    list_.SubclassDlgItem(IDC_PLAYERLIST, m_hWnd);
    dsSkinWindow(list_, DS_KIND_LISTCTRL, L"userlist", 0);
    const struct {
        std::initializer_list<int> ids;
        const wchar_t* item;
    } skins[] = {
        {{1003}, L"matchNameStatic"},
        {{1005, 1009, 1043, 1052, 1053}, L"numStaticWhite"},
        {{1004, 1006, 1007, 1008, 1039, 1041, 1042, 1049, 1050, 1051}, L"gameTxtStatic"},
        {{1037}, L"ImgStatic"},
        {{1011, 1012, 1013, 1014, 1015, 1016, 1017, 1018}, L"timestatic"},
        {{1030, 1031}, L"gameTxtStatic2"},
        {{1032}, L"gameTxtStatic3"},
        {{1028, 1029}, L"gameTxtStatic4"},
        {{1019, 1020, 1021, 1022}, L"myrankstatic"},
        {{1023, 1024, 1025, 1026, 1027}, L"allrankstatic"},
        {{1040}, L"numStaticWhiteAlignLeft"},
        {{1044, 1045, 1046}, L"gameTxtStaticBig"},
        {{1047, 1048}, L"gameTxtStaticBig2"},
    };
    for (const auto& s : skins)
        for (int id : s.ids) dsSkinWindow(Item(id), DS_KIND_STATIC, s.item, 0);
    // The progress bar is skinned and given a 0 to 100 range at position 60, but it stays hidden.
    dsSkinWindow(Item(1010), DS_KIND_PROGRESS, L"progressBar", 0);
    // Control 1037 is the popup that PreTranslateMessage shows over the player list.
    Item(1037).Show(false);
    for (int id : {1031, 1032, 1007, 1009, 1010}) dsSetDrawItemVisible(Item(id), 0, 0, 0, 1);
    // The clock digits are placed in pairs 26 pixels apart: 1011 and 1012 at x 40 and 50, 1013 and
    // 1014 at 66 and 76, 1015 and 1016 at 92 and 102. The separators 1017 and 1018 sit between the
    // pairs.
    for (int i = 0; i < 3; ++i) {
        Place(1011 + 2 * i, 40 + 26 * i, 55, 10, 14);
        Place(1012 + 2 * i, 50 + 26 * i, 55, 10, 14);
    }
    Place(1017, 62, 55, 3, 14);
    Place(1018, 87, 55, 3, 14);
    Item(1010).Send(PBM_SETRANGE32, 0, 100);
    Item(1010).Send(PBM_SETPOS, 60);
    Item(1010).Show(false);
    list_.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    list_.Send(LVM_SETBKCOLOR, 0, 0x68839F);
    // The font is kept in a member so it outlives the header that draws with it.
    headerFont_ = PointFont(kListHeaderPoints, L"宋体");
    SetHeaderFont(list_, headerFont_);
    SetupPlayerColumns();
    return TRUE;
}

// Deleting column 0 once per existing column empties the header first, so running this again
// rebuilds the columns instead of stacking them. When eight is 5, the columns are 40, 80 and 60
// pixels wide.
void CRightFrame::SetupPlayerColumns() {
    if (!list_.Handle()) return;
    HWND header = reinterpret_cast<HWND>(list_.Send(LVM_GETHEADER));
    const int columns = header ? static_cast<int>(::SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
    for (int i = 0; i < columns; ++i) list_.Send(LVM_DELETECOLUMN, 0);
    // Columns of 6, 14 and 10 characters, each 2 wider, within the list.
    const int eight = std::min(static_cast<int>(list_.Send(LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(L"8"))),
                               kListWidth / 36);
    // The third column's title depends on the match mode: mode 0 uses the literal text, any other
    // mode uses IDS_SCORE.
    const std::wstring score = theApp().matchMode == 0 ? L"血量" : LoadStr(IDS_SCORE);
    list_.InsertColumn(0, LoadStr(IDS_RANK), LVCFMT_CENTER, (6 + 2) * eight);
    list_.InsertColumn(1, LoadStr(IDS_NICKNAME), LVCFMT_LEFT, (14 + 2) * eight);
    list_.InsertColumn(2, score, LVCFMT_LEFT, (10 + 2) * eight);
}

void CRightFrame::Place(int id, int x, int y, int w, int h) { Item(id).Move(x, y, w, h); }

LRESULT CRightFrame::OnMeasureItem(WPARAM, LPARAM lParam) {
    auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    // Only the player list is measured here; other controls get the default handling.
    if (!item || item->CtlID != IDC_PLAYERLIST) return Default();
    item->itemHeight = kPlayerRowHeight;
    return TRUE;
}

// The chat box is anchored 193 pixels above the bottom. Each resize also refreshes 1032 with
// promoted.
LRESULT CRightFrame::OnSize(WPARAM, LPARAM lParam) {
    const int w = LOWORD(lParam), h = HIWORD(lParam);
    if (chat_) ::MoveWindow(chat_, 4, h - 193, 224, 188, TRUE);
    Place(1003, 0, 0, w, 38);
    SetText(1032, std::to_wstring(promoted));
    Place(1004, 122, 52, 14, 14);
    const RECT r5 = Item(1005).RectInParent();
    Place(1005, 136, 52, std::max<int>(r5.right - r5.left, 40), 14);
    Place(1006, 185, 52, 36, 14);
    Place(1030, 35, 180, 100, 16);
    SkinValueBig(Item(1039), Item(1040));
    Place(1039, 16, 100, 105, 30);
    Place(1040, 125, 102, 95, 30);
    Place(1041, 16, 145, 25, 14);
    Place(1043, 40, 145, 50, 14);
    Place(1042, 90, 145, 60, 14);
    // Own-rank digits 1019 to 1022 sit at x 50 to 95, separator 1027 at 110, and total digits 1023
    // to 1026 at 125 to 170.
    const int rankX[] = {50, 65, 80, 95, 110, 125, 140, 155, 170};
    const int rankIds[] = {1019, 1020, 1021, 1022, 1027, 1023, 1024, 1025, 1026};
    for (int i = 0; i < 9; ++i) Place(rankIds[i], rankX[i], 210, 15, 20);
    Place(1028, 20, 265, 70, 14);
    Place(1029, 130, 265, 70, 14);
    Place(1037, 7, 280, 217, 212);
    Place(1010, 68, 114, 122, 13);
    // The list ends 4 pixels above the chat box. For example, with h = 600 the height is min(210,
    // 600 - 193 - 295 - 4) = 108.
    list_.Move(8, kListTop, w - 15, std::min(kListHeight, h - 193 - kListTop - 4));
    // These stay out of view until SetInfoPos layout 1 places some of them again.
    for (int id : {1007, 1008, 1009, 1031, 1032, 1044, 1045, 1046, 1047, 1048, 1049, 1050, 1051, 1052, 1053})
        Place(id, kOutOfView, 0, 30, 14);
    return Default();
}

void CRightFrame::SetText(int id, const std::wstring& text) { Item(id).SetText(text); }

void CRightFrame::Output(const std::wstring& text, bool newLine, COLORREF colour) {
    if (chat_) chat_output(chat_, text.c_str(), newLine, colour, nullptr);
}

void CRightFrame::SystemLine(const std::wstring& text) { Output(text, true, RGB(220, 200, 190)); }

// Shows or hides the single draw item at index item on control id.
void CRightFrame::ShowDigit(int id, int item, bool show) { dsSetDrawItemVisible(Item(id), item, item, show, 1); }

// Each digit static first hides all ten digit items, then shows the one for its digit, so show =
// false leaves it blank. The two separators are shown either way.
void CRightFrame::ShowClock(bool show) {
    const auto digits = ClockDigits(clockSeconds);
    for (int i = 0; i < 6; ++i) {
        // Only one digit item shows at a time.
        dsSetDrawItemVisible(Item(kClockFirst + i), kDigitItem, kDigitItem + 9, 0, 0);
        ShowDigit(kClockFirst + i, kDigitItem + digits[i], show);
    }
    ShowDigit(1017, kDashItem, true);
    ShowDigit(1018, kDashItem, true);
}

// The checks only log; the digits are drawn with whatever values ownRank and total hold.
void CRightFrame::ShowOwnRank(bool show) {
    CTabletopApp& app = theApp();
    app.Logf(false, " 玩家自身排名=%u，名次总数=%u", ownRank, total);
    if (ownRank > total) app.Log(" !!!!!玩家自身排名 > 名次总数");
    if (ownRank == 0) app.Logf(false, " !!!!!玩家自身排名数据有误 = %u", ownRank);
    if (total == 0) app.Logf(false, " !!!!!所有玩家总数数据有误 = %u", ownRank);
    // The total's digits may use kNoTotalItem, so the hide range runs from kDigitItem through
    // kNoTotalItem.
    const auto own = RankItems(ownRank), all = RankItems(total, kNoTotalItem);
    for (int i = 0; i < 4; ++i) {
        dsSetDrawItemVisible(Item(kRankFirst + i), kDigitItem, kNoTotalItem, 0, 0);
        dsSetDrawItemVisible(Item(kTotalFirst + i), kDigitItem, kNoTotalItem, 0, 0);
        ShowDigit(kRankFirst + i, own[i], show);
        ShowDigit(kTotalFirst + i, all[i], show);
    }
    ShowDigit(1027, kDashItem, true);
}

// Layout 0 is the large current-value display with its elimination line; any other layout is the
// compact row of items 1044 to 1053. The value is written into 1040 in both cases.
void CRightFrame::SetInfoPos(int layout, std::int64_t value) {
    CTabletopApp& app = theApp();
    app.Logf(false, "  ++++++++ SetInfoPos   nBase=%lld, mOutScorePercent=%u", static_cast<long long>(value),
             outScorePercent);
    if (layout == 0) {
        SetText(1039, app.matchMode != 0 ? L"当前积分:" : L"当前血量:");
        SkinValueBig(Item(1039), Item(1040));
        // ValueShift moves the label and the value horizontally together, by an amount that
        // depends on value.
        const int d = ValueShift(value);
        Place(1039, d + 16, 100, 85, 30);
        Place(1040, d + 118, 100, 95, 30);
        Place(1041, 16, 145, 25, 14);
        Place(1042, 90, 145, 60, 14);
        Place(1043, 40, 145, 50, 14);
        if (app.matchMode != 0) {
            // The threshold is outScorePercent percent of value, computed in 64 bits; for example,
            // 30 percent of 2000 shows 600.
            SetText(1043, std::to_wstring(static_cast<std::int64_t>(outScorePercent) * value / 100));
            SetText(1042, L"分出局");
        } else {
            SetText(1043, std::to_wstring(elimination));
            SetText(1042, L"血量出局");
        }
        for (int id : {1044, 1045, 1046, 1047, 1048, 1049, 1050, 1051, 1052, 1053}) Place(id, kOutOfView, 0, 30, 14);
    } else {
        const int plan[][3] = {{1049, 16, 87}, {1052, 70, 87}, {1050, 94, 87}, {1053, 136, 87}, {1051, 160, 87},
                               {1044, 30, 110}, {1047, 60, 110}, {1045, 90, 110}, {1048, 150, 110}, {1046, 180, 110}};
        // Only 1045 gets the double width of 56.
        for (const auto& p : plan) Place(p[0], p[1], p[2], p[0] == 1045 ? 56 : 28, 18);
        dsSkinWindow(Item(1039), DS_KIND_STATIC, L"gameTxtStatic", 0);
        dsSkinWindow(Item(1040), DS_KIND_STATIC, L"numStaticWhiteAlignLeft", 0);
        Place(1039, 16, 150, 60, 14);
        Place(1040, 76, 150, 60, 14);
        for (int id : {1041, 1042, 1043}) Place(id, kOutOfView, 0, 30, 14);
    }
    SetText(1040, std::to_wstring(value));
    Item(1040).Show(true);
}

// Timer 501 counts down, stops at zero and kills itself, even if the count was already zero when
// it fired. Timer 502 counts up without a limit. The old digits are hidden before the count
// changes so the new ones replace them.
void CRightFrame::OnClockTimer(UINT_PTR id) {
    if (id == 501) {
        if (clockSeconds > 0) {
            ShowClock(false);
            --clockSeconds;
            ShowClock(true);
        }
        if (clockSeconds == 0) KillTimer(501);
    } else {
        ShowClock(false);
        ++clockSeconds;
        ShowClock(true);
    }
}

// Timer 503 advances the per-line rate counter and 504 the repeat window in flood_.
void CRightFrame::OnFloodTimer(UINT_PTR id) {
    if (id == 503) flood_.RateTick();
    else flood_.RepeatTick();
}

LRESULT CRightFrame::OnChatSend(NMHDR&) {
    CTabletopApp& app = theApp();
    wchar_t input[1024] = {};
    // The input is converted to GBK and trimmed, then flood_ judges it. The timers it asks for are
    // started before the verdict is acted on, whatever the verdict is.
    chat_get_input_raw(chat_, input, sizeof input);
    const std::wstring wide(input);
    const std::string line = TrimBlank(ToGbk(wide));
    ChatFlood::Timers timers;
    const ChatFlood::Verdict v = flood_.Enter(line, &timers);
    if (timers.startRepeat) SetTimer(504, ChatFlood::kRepeatWindowSeconds * 1000);
    if (timers.startRate) SetTimer(503, ChatFlood::kSecondsPerLine * 1000);
    switch (v) {
    // Only a Send verdict builds a chat message, carrying the player's own id, and passes it to
    // the game connection.
    case ChatFlood::Verdict::Send: {
        protocol::CMDMS_ChatAct m;
        m.nPlayerId = app.args.myID;
        m.strChat = line;
        app.send_game_cmd(m);
        break;
    }
    case ChatFlood::Verdict::Spam: Output(L"友情提醒：禁止刷屏!", true, RGB(230, 170, 45)); break;
    case ChatFlood::Verdict::TooFast: Output(L"您说话太快，请稍做休息!", true, RGB(230, 170, 45)); break;
    case ChatFlood::Verdict::Empty: break;
    }
    return 0;
}

bool CRightFrame::PreTranslateMessage(MSG& msg) {
    // Escape key presses return false before the base class sees them.
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) return false;
    // Hovering 1028 selects the prize scheme, hovering 1029 the match detail. The popup switches
    // between items 200/201 and 211/212 and shows the matching text. Moving over any other window,
    // the popup included, hides it.
    if (msg.message == WM_MOUSEMOVE) {
        CWindow popup = Item(1037);
        if (msg.hwnd == Item(1028).Handle() || msg.hwnd == Item(1029).Handle()) {
            const bool prize = msg.hwnd == Item(1028).Handle();
            dsSetDrawItemVisible(popup, prize ? 201 : 200, prize ? 201 : 200, 0, 0);
            dsSetDrawItemVisible(popup, prize ? 212 : 211, prize ? 212 : 211, 0, 0);
            dsSetDrawItemVisible(popup, prize ? 200 : 201, prize ? 200 : 201, 1, 0);
            dsSetDrawItemVisible(popup, prize ? 211 : 212, prize ? 211 : 212, 1, 0);
            dsSetDrawItemValue(popup, L"showDetail", (prize ? prizeScheme : matchDetail).c_str(), 1);
            // Above the player list it covers.
            popup.SetPos(HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        } else if (popup.IsVisible()) {
            popup.Show(false);
        }
    }
    return afx::CDialogEx::PreTranslateMessage(msg);
}

// ---- the player rows of the main window

bool CTabletopDlg::HasRow(std::int64_t id) const {
    for (const auto& r : rows_)
        if (r.userId == id) return true;
    return false;
}

// AddRow stores the row and appends it to the list. StoreRow only stores it, leaving the list for
// sortPlayerList to fill.
void CTabletopDlg::AddRow(const PlayerRow& row) {
    rows_.push_back(row);
    Add_UserToList(row);
}

void CTabletopDlg::StoreRow(const PlayerRow& row) { rows_.push_back(row); }

void CTabletopDlg::ClearRows() {
    rows_.clear();
    panel_.List().DeleteAllItems();
}

// Redraw is turned off only while the list already has items; an empty list keeps redrawing.
// EndListUpdate turns it back on and repaints.
void CTabletopDlg::BeginListUpdate() {
    panel_.List().Send(WM_SETREDRAW, panel_.List().GetItemCount() == 0);
}

void CTabletopDlg::EndListUpdate() {
    panel_.List().Send(WM_SETREDRAW, TRUE);
    panel_.List().Invalidate();
    panel_.List().Update();
}

void CTabletopDlg::Add_UserToList(const PlayerRow& row) {
    CTabletopApp& app = theApp();
    afx::CListCtrl& list = panel_.List();
    if (!list.Handle()) return;
    bool playing = row.userId == app.args.myID;
    // Seats are indexed from 1 to kSeats. A row counts as playing if it is the player's own id or
    // sits in a seat; id 0 never matches a seat.
    for (int s = 1; s <= kSeats; ++s) playing |= app.seats[s].nPlayerId == row.userId && row.userId != 0;
    // Every stored row with the same id is overwritten, but nothing is appended to rows_. The list
    // item is always appended at the end.
    for (auto& r : rows_)
        if (r.userId == row.userId) r = row;
    const int n = list.GetItemCount();
    const std::wstring rank = row.rank == 0 ? L"-" : std::to_wstring(row.rank);
    std::wstring nick(row.nickname.begin(), row.nickname.end());
    // An empty nickname is logged and replaced by a space.
    if (nick.empty()) {
        app.Logf(false, " !!!!!玩家昵称为空, id = %lld   【%s %d】", static_cast<long long>(row.userId), TABLETOP_HERE);
        nick = L" ";
    }
    list.InsertItem(n, rank);
    list.SetItemText(n, 1, nick);
    list.SetItemText(n, 2, std::to_wstring(row.score));
    const wchar_t* style = playing ? L"textplaying" : L"textdefault";
    const std::wstring cells[] = {rank, nick, std::to_wstring(row.score)};
    for (int c = 0; c < 3; ++c) dsSetDrawItemValueEx(list, n, c, style, cells[c].c_str(), 0);
}

// The list is rebuilt from rows_. On a full table, an unseated player (myseatid <= 0) sees their
// own row, then the seats from SeatsFromOwn, then all other rows. A seated player sees only the
// seat rows. Otherwise it shows the player's own row first, then all rows in stored order. take
// skips duplicate ids.
void CTabletopDlg::sortPlayerList() {
    CTabletopApp& app = theApp();
    app.Log(" sortPlayerList ");
    if (rows_.empty()) return;
    afx::CListCtrl& list = panel_.List();
    list.DeleteAllItems();
    const auto rowOf = [&](std::int64_t id) -> const PlayerRow* {
        for (const auto& r : rows_)
            if (r.userId == id) return &r;
        return nullptr;
    };
    std::vector<PlayerRow> order;
    bool full = true;
    for (int s = 1; s <= kSeats; ++s) full &= app.seats[s].nPlayerId != 0;
    const auto take = [&](const PlayerRow* r) {
        if (!r) return;  // a seat or own id without a stored row is skipped
        for (const auto& o : order)
            if (o.userId == r->userId) return;
        order.push_back(*r);
    };
    if (full) {
        if (app.myseatid <= 0) take(rowOf(app.args.myID));
        for (int seat : SeatsFromOwn(app.myseatid)) take(rowOf(app.seats[seat].nPlayerId));
        if (app.myseatid <= 0)
            for (const auto& r : rows_) take(&r);
    } else {
        take(rowOf(app.args.myID));
        for (const auto& r : rows_) take(&r);
    }
    // Add_UserToList rewrites each stored row with a matching id, so rows_ is copied and restored
    // to keep it exactly as it was, duplicate ids included.
    const std::vector<PlayerRow> saved = rows_;
    for (const auto& r : order) Add_UserToList(r);
    rows_ = saved;
    list.Invalidate();
}

// ---- match detail and props dialogs

const afx::MessageMap<CMatchDetail> CMatchDetail::messageMap{&afx::CDialogEx::messageMap, {
    afx::MessageMap<CMatchDetail>::On(0x464, &CMatchDetail::OnLookOnClick),
    afx::MessageMap<CMatchDetail>::Notify(LVN_ITEMCHANGED, IDC_DETAILLIST, &CMatchDetail::OnItemChanged),
    afx::MessageMap<CMatchDetail>::Notify(LVN_GETDISPINFOW, IDC_DETAILLIST, &CMatchDetail::OnGetDispInfo),
}};

CMatchDetail::CMatchDetail() : afx::CDialogEx(IDD_MATCHDETAIL) {}

// The list fills the dialog's client area less 3 pixels. Column 0 is blank with zero width, and
// the others are their widths plus 2 in "8" widths. The header is disabled, so it takes no input.
BOOL CMatchDetail::OnInitDialog() {
    afx::CDialogEx::OnInitDialog();
    dsSkinWindow(m_hWnd, DS_KIND_DIALOG, L"matchdetaildlg", 1);
    list_.SubclassDlgItem(IDC_DETAILLIST, m_hWnd);
    dsSkinWindow(list_, DS_KIND_LISTCTRL, L"detaillist", 0);
    list_.owner = m_hWnd;
    list_.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    list_.Send(LVM_SETBKCOLOR, 0, 0xE0FDFE);
    RECT r{};
    dsGetClientRect(m_hWnd, &r);
    list_.Move(r.left, r.top, r.right - r.left, r.bottom - r.top - 3);
    headerFont_ = PointFont(kDetailHeaderPoints, L"宋体");
    SetHeaderFont(list_, headerFont_);
    HWND header = reinterpret_cast<HWND>(list_.Send(LVM_GETHEADER));
    const int eight = static_cast<int>(list_.Send(LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(L"8")));
    const struct {
        UINT title;
        int format, width;
    } columns[] = {{0, LVCFMT_LEFT, 0},         {IDS_RANK, LVCFMT_CENTER, 20}, {IDS_NICKNAME, LVCFMT_LEFT, 18},
                   {IDS_SCORE, LVCFMT_LEFT, 18}, {IDS_STATE, LVCFMT_LEFT, 12}, {IDS_ACTION, LVCFMT_LEFT, 10}};
    for (int i = 0; i < 6; ++i)
        list_.InsertColumn(i, columns[i].title ? LoadStr(columns[i].title) : L"", columns[i].format,
                           columns[i].width ? (columns[i].width + 2) * eight : 0);
    if (header) ::EnableWindow(header, FALSE);
    return TRUE;
}

// Nothing is stored before the dialog has a window. cells_ holds the six texts per row that
// OnGetDispInfo serves, and rowIds_ records the row's user id. Column 5 gets the link style only
// for rows with lookOn set.
void CMatchDetail::AddRow(const Row& row) {
    if (!m_hWnd) return;
    const int n = list_.GetItemCount();
    const std::wstring nick = row.nickname.empty() ? L" " : std::wstring(row.nickname.begin(), row.nickname.end());
    const std::wstring state = row.state.empty() ? L"未知状态" : std::wstring(row.state.begin(), row.state.end());
    cells_.resize(static_cast<std::size_t>(n) + 1);
    cells_[n] = {L" ", row.rank == 0 ? L"-" : std::to_wstring(row.rank), nick, std::to_wstring(row.points), state,
                 row.lookOn ? L"旁观" : L""};
    list_.SetItemCount(n + 1);
    for (int c = 0; c < 5; ++c)
        dsSetDrawItemValueEx(list_, n, c, c == 1 ? L"textdefault1" : L"textdefault", cells_[n][c].c_str(), 0);
    if (row.lookOn) dsSetItemStyle(list_, n, 5, L"linkstatic", 0);
    rowIds_[n] = row.userId;
}

// Text is truncated to fit the buffer. For example, a cchTextMax of 8 copies 7 characters and a
// terminator. Requests for a row or column out of range get an empty string.
LRESULT CMatchDetail::OnGetDispInfo(NMHDR& header) {
    auto& info = reinterpret_cast<NMLVDISPINFOW&>(header).item;
    if (!(info.mask & LVIF_TEXT) || !info.pszText || info.cchTextMax <= 0) return 0;
    info.pszText[0] = L'\0';
    if (info.iItem < 0 || static_cast<std::size_t>(info.iItem) >= cells_.size() || info.iSubItem < 0 ||
        info.iSubItem >= 6)
        return 0;
    const std::wstring& text = cells_[info.iItem][info.iSubItem];
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(info.cchTextMax - 1));
    text.copy(info.pszText, n);
    info.pszText[n] = L'\0';
    return 0;
}

// The list, the ids and the cell texts are cleared together, so row indexes stay aligned across
// all three.
void CMatchDetail::Clear() {
    if (list_.Handle()) list_.DeleteAllItems();
    rowIds_.clear();
    cells_.clear();
}

CMagicDlg::CMagicDlg() : afx::CDialogEx(IDD_MAGIC) {}

}  // namespace tabletop
