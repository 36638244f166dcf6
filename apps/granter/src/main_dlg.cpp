/*
 * Runs the hidden main dialog that links this program to the lobby: it takes the lobby's
 * WM_COPYDATA records, checks their sender, decodes them and turns them into account changes,
 * cache updates and showing, hiding or placing the wish windows. Socket messages are forwarded to
 * WishSocket(), and finished request chains come back through OnChainDone, which starts the next
 * one in the order init, auto-attention, auto-refresh. The child dialogs are built only when the
 * lobby first names its window, and move_ stays empty until then. A watchdog timer closes
 * everything once the lobby window is gone.
 */
#include "main_dlg.h"

#include "../res/resource.h"

#include "crypto/login_cipher.h"
#include "granter.h"
#include "granter_log.h"
#include "link_logic.h"
#include "system_paths.h"
#include "wishlink/wish_window.h"

#include <shellapi.h>

using namespace wishlink;

namespace {

// Set in OnInitDialog and cleared by the destructor of the same dialog; MainDlg() hands it out, so
// it is null before initialisation and after destruction.
CLobbyDlg* g_main = nullptr;

// Pixels from the lobby window's right and top edges: the move icon is 111 square, its left edge
// 114 left of the right edge, so it ends 3 pixels inside it, 135 below the top.
constexpr int kIconSize = 111;
constexpr int kIconRight = 114;
constexpr int kIconTop = 135;
// The task tip's right edge lies 5 pixels past the lobby's right edge, its top 100 below the
// lobby's top.
constexpr int kTipRightOverhang = 5;
constexpr int kTipTop = 100;

std::uintptr_t Word(HWND h) { return std::uintptr_t(h); }

// r starts zeroed, so nothing uninitialised is returned if the call fails.
RECT ScreenRect(HWND h) {
    RECT r{};
    ::GetWindowRect(h, &r);
    return r;
}

// Moves the window so its centre meets r's centre, keeping its size; a 200-wide window in r from
// 100 to 900 gets left 100 + (800 - 200) / 2 = 400, and a window wider than r starts before
// r.left.
void CentreIn(HWND window, const RECT& r) {
    const RECT w = ScreenRect(window);
    const int width = w.right - w.left, height = w.bottom - w.top;
    ::SetWindowPos(window, nullptr, r.left + ((r.right - r.left) - width) / 2, r.top + ((r.bottom - r.top) - height) / 2,
                   0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// An empty profile folder gives an empty path, which the WishDefaultAward reader and writer treat
// as no setting.
std::wstring SettingPath(std::int64_t userId) {
    const std::wstring dir = GetUserProfileDir(userId);
    return dir.empty() ? std::wstring() : dir + L"\\setting.ini";
}

}  // namespace

CLobbyDlg* MainDlg() { return g_main; }

using Map = afx::MessageMap<CLobbyDlg>;
const Map CLobbyDlg::messageMap{&afx::CDialog::messageMap, {
    Map::On(WM_WISH_CONNECTED, &CLobbyDlg::OnWishConnected),
    Map::On(WM_WISH_DISCONNECTED, &CLobbyDlg::OnWishDisconnected),
    Map::On(WM_WISH_PACKET, &CLobbyDlg::OnWishPacket),
    Map::On(WM_WISH_IO_ERROR, &CLobbyDlg::OnWishIoError),
    Map::On(WM_WISH_CHAIN_DONE, &CLobbyDlg::OnChainDone),
    Map::On(WM_WISH_SHOW_TIP, &CLobbyDlg::OnShowTip),
    Map::On(WM_CLOSE, &CLobbyDlg::OnClose),
    Map::On(WM_PAINT, &CLobbyDlg::OnPaint),
    Map::On(WM_QUERYDRAGICON, &CLobbyDlg::OnQueryDragIcon),
    Map::CopyData(&CLobbyDlg::OnCopyDataMsg),
    Map::Timer(kWatchdogTimer, &CLobbyDlg::OnWatchdog),
}};

CLobbyDlg::~CLobbyDlg() {
    // Clears the global only if it still names this dialog, so another dialog's registration is
    // not undone.
    if (g_main == this) g_main = nullptr;
}

BOOL CLobbyDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // Registered after the base initialisation, so MainDlg() stays null until the window exists.
    g_main = this;
    icon_ = ::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_GRANTER));
    SetIcon(icon_, true);
    SetIcon(icon_, false);
    // Zero size with SWP_NOMOVE shrinks the dialog in place; trading the app-window style for the
    // tool-window style keeps it off the taskbar.
    SetPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ModifyExStyle(WS_EX_APPWINDOW, WS_EX_TOOLWINDOW);
    // A lobby that never names its window gets the program closed at the first tick, since
    // OnWatchdog treats a null lobbyWindow as gone.
    SetTimer(kWatchdogTimer, kWatchdogMs);
    selectFlag_.Load(GrApp().SkinPath(L"main\\MyWish\\ac_select_flag.png"));
    changeMark_.Load(GrApp().SkinPath(L"main\\MyWish\\font_change_wishes.png"));
    return TRUE;
}

void CLobbyDlg::OnCancel() {
    // The goodbye goes while the main window still exists to name it, with
    // the time-out every record has: a record whose wait ran out is lost
    // once this program has ended.
    if (GrApp().exitState != kLobbyExit && GrApp().lobbyWindow) SendArgsToLobby(WISH_CD_WISH_EXIT);
    // Child windows go before the dialog itself; move_ is reset after its window goes, so later
    // code that checks move_ finds nothing.
    taskTip_.Destroy();
    wish_.ChooseCenter().Destroy();
    wish_.Destroy();
    browseCenter_.Destroy();
    if (move_) {
        move_->Destroy();
        move_.reset();
    }
    // Waited for when the loader goes at the program's end: a lobby that
    // sent its exit is not held meanwhile.
    if (loader_) loader_->CancelDownloads();
    Destroy();
}

LRESULT CLobbyDlg::OnClose(WPARAM, LPARAM) {
    // Overwrites any earlier exit state, so whether OnCancel sends the goodbye then rests only on
    // lobbyWindow still being set.
    GrApp().exitState = kClosed;
    OnCancel();
    return 0;
}

// Minimised, the window shows its icon in the middle.
LRESULT CLobbyDlg::OnPaint(WPARAM, LPARAM) {
    // Ordinary painting goes to Default; only the minimised window with a loaded icon is drawn
    // here.
    if (!::IsIconic(m_hWnd) || !icon_) return Default();
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    ::SendMessageW(m_hWnd, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    const RECT client = ClientRect();
    // The icon is centred in the client area with the +1 rounding an odd leftover up: a 33-wide
    // client and a 32-wide icon put it at x 1.
    const int cx = ::GetSystemMetrics(SM_CXICON), cy = ::GetSystemMetrics(SM_CYICON);
    ::DrawIcon(dc, (client.right - client.left - cx + 1) / 2, (client.bottom - client.top - cy + 1) / 2, icon_);
    ::EndPaint(m_hWnd, &ps);
    return 0;
}

// The picture dragged for the minimised window.
LRESULT CLobbyDlg::OnQueryDragIcon(WPARAM, LPARAM) { return reinterpret_cast<LRESULT>(icon_); }

void CLobbyDlg::OnWatchdog(UINT_PTR) {
    HWND lobby = GrApp().lobbyWindow;
    // A null handle counts as gone, as does one whose window no longer exists.
    if (lobby && ::IsWindow(lobby)) return;
    GranterLog("the lobby window is gone: closing");
    GrApp().exitState = kLobbyGone;
    OnCancel();
}

// ---------------------------------------------------------------------------
// The connection's events.

LRESULT CLobbyDlg::OnWishConnected(WPARAM w, LPARAM l) { return WishSocket().OnConnected(w, l); }
LRESULT CLobbyDlg::OnWishDisconnected(WPARAM w, LPARAM l) { return WishSocket().OnDisconnected(w, l); }
LRESULT CLobbyDlg::OnWishPacket(WPARAM w, LPARAM l) { return WishSocket().OnPacket(w, l); }
LRESULT CLobbyDlg::OnWishIoError(WPARAM w, LPARAM l) { return WishSocket().OnIoError(w, l); }

// ---------------------------------------------------------------------------
// IWishUi

void CLobbyDlg::UpdateView(unsigned mask) {
    // Views change only once the wish dialog exists; data arriving earlier only lands in the
    // cache.
    if (wish_.m_hWnd) wish_.UpdateView(mask);
}

void CLobbyDlg::EnableWindow(WishWindow which, bool enable) {
    // Any value other than WishDialog picks the choose centre.
    afx::CWindow w = which == WishWindow::WishDialog ? wish_.m_hWnd : wish_.ChooseCenter().m_hWnd;
    if (w.m_hWnd) w.Enable(enable);
}

void CLobbyDlg::ShowExchangeDone(bool coupons, const std::u16string& awardName) {
    // Shown once the transaction has ended.
    pendingTip_ = afx::Format(L"恭喜, %s合成%s成功。", coupons ? L"晶券" : L"碎片", ToWide(awardName).c_str());
    // The box is shown later by OnShowTip from the posted message, not inside this call.
    Post(WM_WISH_SHOW_TIP);
}

LRESULT CLobbyDlg::OnShowTip(WPARAM, LPARAM) {
    // Moving out and then clearing leaves pendingTip_ empty, so a second posted message, or one
    // after OnLogin cleared the text, shows nothing.
    const std::wstring line1 = std::move(pendingTip_);
    pendingTip_.clear();
    if (!line1.empty()) ShowTipBox(1, line1, L"请确保个人资料已经完善，以便客服发奖！", {}, true);
    return 0;
}

void CLobbyDlg::ResetHover() { wish_.ResetHover(); }

void CLobbyDlg::ShowMessage(const std::u16string& text) { ShowTipsMessage(ToWide(text)); }

// ---------------------------------------------------------------------------
// The lobby link.

LRESULT CLobbyDlg::OnCopyDataMsg(HWND sender, const COPYDATASTRUCT& data) {
    const std::uint32_t code = std::uint32_t(data.dwData);
    // The payload must lie fully behind cbData; a record failing this is refused before its sender
    // is looked at.
    const auto payload = CopyDataBytes(data);
    if (!payload) {
        GranterLog("refused record " + std::to_string(code) + ": no payload behind its size");
        return FALSE;
    }
    if (!SenderAllowed(code, sender, *payload)) {
        GranterLog("refused record " + std::to_string(code) + " from an unknown sender");
        return FALSE;
    }
    if (!HandleRecord(code, *payload)) {
        GranterLog("refused record " + std::to_string(code) + " of " + std::to_string(data.cbData) + " bytes");
        return FALSE;
    }
    return TRUE;
}

bool CLobbyDlg::SenderAllowed(std::uint32_t code, HWND sender, std::span<const std::uint8_t> payload) const {
    // For the lobby-window code the claimed window comes from the record's first word; a payload
    // that does not decode leaves 0, which fails the check since the sender is never 0 there.
    std::uintptr_t named = 0;
    if (code == WISH_CD_LOBBY_WINDOW)
        if (const auto args = DecodeArgs(payload)) named = WordHandle(args->words[0]);
    // The dock parent is this dialog's parent window, read anew for every record.
    return LinkSenderAllowed(code, Word(sender), Word(::GetAncestor(m_hWnd, GA_PARENT)), Word(GrApp().lobbyWindow),
                             named);
}

bool CLobbyDlg::HandleRecord(std::uint32_t code, std::span<const std::uint8_t> payload) {
    // Typed payloads are decoded and applied here; only Args codes fall through to the
    // code-by-code switches below.
    switch (PayloadOf(code)) {
    case Payload::Money: {
        const auto lists = DecodeMoney(payload);
        if (!lists) return false;
        ApplyMoney(*lists);
        return true;
    }
    case Payload::TaskFinished: {
        const auto t = DecodeTaskFinished(payload);
        if (!t) return false;
        ApplyTaskFinished(*t);
        return true;
    }
    case Payload::Login: {
        const auto text = DecodeText(payload);
        return text && OnLogin(*text);
    }
    case Payload::Items:
        return false;  // the program's own records
    case Payload::Args:
        break;
    }
    // Codes whose words mean nothing are taken whatever their payload's size.
    switch (code) {
    // lobbyWindow is cleared and the exit state set before OnCancel, so no goodbye is sent to a
    // lobby that is leaving.
    case WISH_CD_LOBBY_EXIT:
        GrApp().lobbyWindow = nullptr;
        GrApp().exitState = kLobbyExit;
        OnCancel();
        return true;
    case WISH_CD_HIDE:
        HideWishWindows(true);
        return true;
    case WISH_CD_SHOW_AWARD:
        // The award dialog is raised only when it exists and is enabled, but the record is
        // accepted either way.
        if (wish_.m_hWnd && wish_.IsEnabled()) {
            wish_.Show(true);
            ::SetForegroundWindow(wish_.m_hWnd);
        }
        return true;
    case WISH_CD_REDOCK:
        DockToLobby();
        return true;
    case WISH_CD_QUERY_AWARD:
        QueryAward();
        return true;
    default:
        break;
    }
    // Only the remaining codes read argument words; a payload that does not decode refuses the
    // record.
    const auto args = DecodeArgs(payload);
    if (!args) return false;
    const auto& w = args->words;
    switch (code) {
    case WISH_CD_LOBBY_WINDOW:
        // Every such record updates lobbyWindow, but the child windows are built only on the
        // first.
        GrApp().lobbyWindow = reinterpret_cast<HWND>(WordHandle(w[0]));
        if (!lobbyKnown_) {
            OnLobbyWindowKnown();
            lobbyKnown_ = true;
        }
        return true;
    case WISH_CD_EXCHANGE_RECORD:
        // Word 0 selects the page and word 1 is the token passed on to the address.
        OpenExchangeRecordPage(w[0], std::int32_t(w[1]));
        return true;
    case WISH_CD_HIDE_ALL:
        HideAll(w[0]);
        return true;
    case WISH_CD_MOVE_WINDOW:
        // Other size states change nothing but are still accepted.
        if (w[0] == SIZE_RESTORED || w[0] == SIZE_MAXIMIZED) {
            floatingFlag_ = true;
            if (move_) move_->Show(true);
        } else if (w[0] == SIZE_MINIMIZED) {
            floatingFlag_ = false;
            if (move_) move_->Show(false);
        }
        return true;
    case WISH_CD_LOBBY_SYSCOMMAND:
        // Accepted and otherwise ignored.
        return true;
    default:
        return false;
    }
}

void CLobbyDlg::OnLobbyWindowKnown() {
    // Order matters: the tip and wish dialog are created and linked before the loader registers
    // them as owners, and DockToLobby runs once the windows it places exist.
    taskTip_.Create(m_hWnd);
    wish_.Create(m_hWnd);
    wish_.SetTaskTip(&taskTip_);
    taskTip_.SetWishDlg(&wish_);
    move_ = std::make_unique<CWishMoveDlg>(GrApp().SkinPath(L"main\\Task\\tip_btn.png"));
    move_->onClick = [this] { OnMoveWindowClicked(); };
    move_->Create(m_hWnd);
    move_->Show(false);
    const std::wstring cache = GrApp().folder + L"\\wishAward";
    ::CreateDirectoryW(cache.c_str(), nullptr);
    AwardPicLoader::Settings settings;
    settings.cacheFolder = cache;
    settings.placeholder = GrApp().SkinPath(L"main\\MyWish\\award_default.png");
    loader_ = std::make_unique<AwardPicLoader>(settings);
    loader_->AddOwner(&taskTip_);
    loader_->AddOwner(&wish_);
    loader_->AddOwner(&wish_.ChooseCenter());
    // The browse-mode centre is registered too, so pictures that arrive
    // after its cells were filled reach them.
    loader_->AddOwner(&browseCenter_);
    // Starts with every wish window hidden; the browse centre is created only afterwards.
    HideWishWindows(false);
    DockToLobby();
    browseCenter_.Setup(&wish_, CAwardCenterDlg::kBrowse);
    browseCenter_.Create(m_hWnd);
}

void CLobbyDlg::HideWishWindows(bool browseCenterToo) {
    if (move_) move_->Show(false);
    if (taskTip_.m_hWnd) taskTip_.Show(false);
    if (wish_.m_hWnd) wish_.Show(false);
    if (wish_.ChooseCenter().m_hWnd) wish_.ChooseCenter().Show(false);
    if (browseCenterToo && browseCenter_.m_hWnd) browseCenter_.Show(false);
}

void CLobbyDlg::DockToLobby() {
    HWND lobby = GrApp().lobbyWindow;
    // Falls back to the dialog's own rect when the lobby is unknown or gone, so the windows still
    // get a place.
    const RECT r = ScreenRect(lobby && ::IsWindow(lobby) ? lobby : m_hWnd);
    if (move_ && move_->m_hWnd)
        ::SetWindowPos(move_->m_hWnd, nullptr, r.right - kIconRight, r.top + kIconTop, kIconSize, kIconSize,
                       SWP_NOZORDER | SWP_NOACTIVATE);
    if (taskTip_.m_hWnd) {
        const RECT t = ScreenRect(taskTip_.m_hWnd);
        ::SetWindowPos(taskTip_.m_hWnd, nullptr, r.right - (t.right - t.left) + kTipRightOverhang, r.top + kTipTop, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (wish_.m_hWnd) CentreIn(wish_.m_hWnd, r);
    if (wish_.ChooseCenter().m_hWnd) CentreIn(wish_.ChooseCenter().m_hWnd, r);
}

bool CLobbyDlg::OnLogin(const std::u16string& text) {
    WishLogin login;
    int found = 0;
    // found counts the keys read, in their fixed order, and all says whether all 7 were; values
    // past found are not used.
    const bool all = ParseLoginText(text, login, &found);
    if (found > 0) {
        // Nothing of the account that was logged in may be applied after it.
        WishSocket().end_for_new_account();
        pendingTip_.clear();
    }
    WishAccount account = WishSocket().account();
    // Each value counts as soon as it was read.
    if (found > 0) account.userId = login.userId;
    if (found > 1) {
        // A password that does not decipher refuses the record before set_account, so the userId
        // read just before is not stored either.
        const auto password = crypto::DecryptTextFromHex(login.password);
        if (!password) {
            GranterLog("refused the login record: its password does not decipher");
            return false;
        }
        account.password = *password;
    }
    if (found > 2) account.token = login.token;
    if (found > 3) account.account = login.account;
    // A non-zero net type is stored as 2, zero as 1.
    if (found > 4) account.netValue = login.netType != 0 ? 2 : 1;
    if (found > 5) account.platform = login.platform;
    if (found > 6) account.loginType = login.loginType;
    // A partial record still updates the account with what was read, but only a complete one
    // starts the init transaction.
    WishSocket().set_account(account);
    if (!all) {
        GranterLog("refused the login record: " + std::to_string(found) + " of its 7 keys");
        return false;
    }
    GranterLog("login record for user " + std::to_string(account.userId));
    StartInitTransaction();
    return true;
}

void CLobbyDlg::StartInitTransaction() {
    wish_socket& s = WishSocket();
    // Cached wish data and both money lists are cleared for the new account, and a money record
    // kept waiting is dropped.
    s.clear_wish_data();
    s.data.money1.clear();
    s.data.money2.clear();
    s.data.moneyPending = false;
    if (move_) {
        const RECT r = ScreenRect(m_hWnd);
        ::SetWindowPos(move_->m_hWnd, nullptr, r.right - kIconRight, r.bottom - kIconRight, kIconSize, kIconSize,
                       SWP_NOZORDER | SWP_NOACTIVATE);
        move_->Show(true);
    }
    // The other windows are hidden, placed and enabled again, so any disabled through EnableWindow
    // are usable once more.
    for (HWND w : {taskTip_.m_hWnd, wish_.m_hWnd, wish_.ChooseCenter().m_hWnd})
        if (w) ::ShowWindow(w, SW_HIDE);
    DockToLobby();
    for (HWND w : {move_ ? move_->m_hWnd : nullptr, taskTip_.m_hWnd, wish_.m_hWnd, wish_.ChooseCenter().m_hWnd})
        if (w) ::EnableWindow(w, TRUE);
    if (move_) move_->Invalidate();
    s.begin(std::make_unique<CWishInitReply>());
}

void CLobbyDlg::ApplyMoney(const WishMoneyLists& lists) {
    WishDataCache& d = WishSocket().data;
    auto convert = [](const std::vector<WishMoney>& in) {
        std::vector<WalletEntry> out;
        for (const WishMoney& m : in) out.push_back({m.currency, m.amount, m.name});
        return out;
    };
    // money2 comes from the second list and money1 from the first; until the cache is loaded the
    // view is left alone and moneyPending marks the lists as waiting.
    d.money2 = convert(lists.second);
    d.money1 = convert(lists.first);
    if (d.dataLoaded)
        UpdateView(kViewMoney);
    else
        d.moneyPending = true;
}

void CLobbyDlg::ApplyTaskFinished(const WishTaskFinished& t) {
    WishDataCache& d = WishSocket().data;
    WishSlot* slot = d.FindSlot(t.goalId);
    SlotTask* task = slot ? WishDataCache::FindSlotTask(*slot, t.taskId) : nullptr;
    if (!task || !d.FindTaskRecord(t.taskId)) {
        // Not (yet) known here: the running request has nothing to do with it.
        GranterLog("finished task " + std::to_string(t.taskId) + " of goal " + std::to_string(t.goalId) +
                   " is not cached: ignored");
        return;
    }
    // A finished task takes its final value as progress and the finished state; an unfinished one
    // takes only its progress.
    if (t.finished != 0) {
        task->progress = t.finalValue;
        task->state = kTaskFinished;
    } else {
        task->progress = t.progress;
    }
    UpdateView(kViewFinished);
}

void CLobbyDlg::OpenExchangeRecordPage(std::uint32_t kind, std::int32_t token) {
    // Kinds other than 1 open nothing.
    if (kind != 1) return;
    const WishAccount& a = WishSocket().account();
    // The proof uses at most the first 255 characters of the password together with the lobby's
    // token.
    const std::u16string proof = crypto::MakePasswordProof(a.password.substr(0, 255), std::uint32_t(token));
    const std::wstring address =
        ExchangeRecordAddress(GrApp().urlJump, a.userId, token, ToWide(proof), GrApp().exchangeRecordUrl);
    if (address.empty()) {
        GranterLog("exchange records: UrlJump is no web address");
        return;
    }
    ::ShellExecuteW(nullptr, L"open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

HWND CLobbyDlg::WindowByIndex(int index) {
    // Fixes the indices HideAllMemory works on: 0 is this dialog, 1 to 4 the child windows; a
    // window not there gives null.
    switch (index) {
    case 0: return m_hWnd;
    case 1: return move_ ? move_->m_hWnd : nullptr;
    case 2: return taskTip_.m_hWnd;
    case 3: return wish_.m_hWnd;
    case 4: return wish_.ChooseCenter().m_hWnd;
    default: return nullptr;
    }
}

void CLobbyDlg::HideAll(std::uint32_t action) {
    // One memory for the whole run, shared by every call, so action 5 restores what the latest
    // action 0 hid.
    static HideAllMemory memory;
    memory.Apply(action, [&](int i) { HWND w = WindowByIndex(i); return w && ::IsWindowVisible(w); },
                 [&](int i, bool show) {
                     // Index 1 goes through move_->Show rather than ShowWindow.
                     if (i == 1) {
                         if (move_) move_->Show(show);
                     } else if (HWND w = WindowByIndex(i)) {
                         ::ShowWindow(w, show ? SW_SHOW : SW_HIDE);
                     }
                 });
}

// ---------------------------------------------------------------------------
// The start-up chains and the lobby's requests.

void CLobbyDlg::OnMoveWindowClicked() {
    if (move_) move_->Show(false);
    taskTip_.Show(true);
    wish_socket& s = WishSocket();
    // The init transaction restarts only when data is not loaded and no init chain runs, so
    // repeated clicks do not start it twice.
    if (!s.data.dataLoaded && !s.running_chain(kChainInit)) {
        s.clear_wish_data();
        s.begin(std::make_unique<CWishInitReply>());
    }
}

LRESULT CLobbyDlg::OnChainDone(WPARAM kind, LPARAM status) {
    if (!WishSocket().take_chain_notice()) return 0;  // of the account logged in before
    // A failed chain of any kind marks WishDefaultAward, so StartAutoAttention returns early for
    // this user afterwards.
    if (status != kWishDone) {
        SetWishDefaultAward();
        return 0;
    }
    // If StartAutoAttention returns without starting its chain, no auto-refresh follows; only the
    // auto-refresh end shows the move icon.
    switch (kind) {
    case kChainInit:
        StartAutoAttention();
        break;
    case kChainAutoAttention:
        WishSocket().begin(std::make_unique<CWishAutoRefreshReply>());
        break;
    case kChainAutoRefresh:
        SetWishDefaultAward();
        UpdateView(kViewSlots | kViewTasks | kViewCounters | kViewHoverFrame);
        HideWishWindows(false);
        if (move_) move_->Show(true);
        break;
    default:
        break;
    }
    return 0;
}

void CLobbyDlg::StartAutoAttention() {
    // Skipped for a user already marked; a user who already has slots is only marked.
    if (IsWishDefaultAwardSet()) return;
    if (!WishSocket().data.slots.empty()) {
        SetWishDefaultAward();
        return;
    }
    const std::wstring ini = GrApp().WishIniPath();
    std::vector<std::int32_t> ids;
    // All three ids come from the server section of the wish ini, a missing key reading 0.
    for (const wchar_t* key : {L"award1", L"award2", L"award3"})
        ids.push_back(std::int32_t(::GetPrivateProfileIntW(L"server", key, 0, ini.c_str())));
    // Three non-zero, distinct ids are needed: 5, 7, 9 start the chain, while 5, 5, 9 or 0, 7, 9
    // do not.
    const bool usable = ids[0] && ids[1] && ids[2] && ids[0] != ids[1] && ids[0] != ids[2] && ids[1] != ids[2];
    if (!usable) return;
    HideWishWindows(false);
    WishSocket().begin(std::make_unique<CWishAutoAttenReply>(ids));
}

bool CLobbyDlg::IsWishDefaultAwardSet() const {
    const std::wstring path = SettingPath(WishSocket().account().userId);
    // Without a profile folder the setting counts as unset.
    return !path.empty() && ::GetPrivateProfileIntW(L"Lobby", L"WishDefaultAward", 0, path.c_str()) != 0;
}

void CLobbyDlg::SetWishDefaultAward() {
    const std::wstring path = SettingPath(WishSocket().account().userId);
    if (!path.empty()) ::WritePrivateProfileStringW(L"Lobby", L"WishDefaultAward", L"1", path.c_str());
}

void CLobbyDlg::QueryAward() {
    // A browse centre already showing is left as it is.
    if (browseCenter_.IsVisible()) return;
    wish_socket& s = WishSocket();
    // Only one transaction runs at a time; a busy socket gets a message instead.
    if (s.running()) {
        ShowTipsMessage(L"系统繁忙，请稍后再试");
        return;
    }
    // Without a loaded award list a query starts and only Refill(1) runs now; with one loaded,
    // both refills run only when the centre is not yet filled.
    if (!s.data.awardListLoaded) {
        s.begin(std::make_unique<CWishQueryAwardReply>(true));
        browseCenter_.Refill(1);
    } else if (!browseCenter_.Filled()) {
        browseCenter_.Refill(1);
        browseCenter_.Refill(0);
    }
    HWND lobby = GrApp().lobbyWindow;
    CentreIn(browseCenter_.m_hWnd, ScreenRect(lobby && ::IsWindow(lobby) ? lobby : m_hWnd));
    browseCenter_.Show(true);
}

void CLobbyDlg::SendWishItemsToLobby(std::uint32_t code) {
    // Nothing is sent without a known lobby window or before this dialog has a window.
    if (!GrApp().lobbyWindow || !m_hWnd) return;
    SendToLobby(code, EncodeItems(ToWishItems(wish_.WishItems())));
}

void CLobbyDlg::RequestAwardPicture(HWND picture, const std::wstring& url) {
    // Requests made before the lobby named its window, while loader_ is still empty, are dropped.
    if (loader_) loader_->Load(picture, url);
}
