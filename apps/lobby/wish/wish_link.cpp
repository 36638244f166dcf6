/*
 * The lobby's link to the wish program. Start reuses the wish window when it still belongs to the
 * process and thread recorded at launch; otherwise Launch runs Granter.exe with the launch marker
 * and arms a one-shot timer. Tick polls until the program takes input, then searches for its
 * window, and Found reparents that window into the lobby before Handshake sends the window
 * handles, the login text and any kept wallet. OnCopyData hears only the current wish window and
 * turns each code into a host call. Fail and LobbyExit return the state to NoProgram, and window_
 * is a reference the lobby shares.
 */
#include "wish_link.h"

#include "matchdata/formats.h"
#include "wish_guide.h"
#include "wishlink/launch_marker.h"
#include "wishlink/wish_window.h"

using namespace wishlink;

namespace {

constexpr wchar_t kProgram[] = L"Granter.exe";
// Lobby action words above this are refused; accepted ones become link kinds 2000 to 3000, so word
// 5 asks for link kind 2005.
constexpr std::uint32_t kMaxLobbyAction = 1000;
constexpr std::int32_t kActionLinkBase = 2000;

// Pairs the entry's currency and amount with the display name that matchdata::CurrencyName gives
// for that currency.
WishMoney MoneyOf(const protocol::WalletEntry& e) {
    return {e.currency, e.amount, matchdata::CurrencyName(e.currency)};
}

}  // namespace

// Two words, with the last two of the four set to 0.
Bytes MakeCopyData16(std::uint32_t first, std::uint32_t second) { return EncodeArgs({{first, second, 0, 0}}); }

// wallet fills the first list and wallet2 the second, each in reply order.
Bytes MakeFundAgentCopyData(const protocol::CMD_FundAgentMoneyInfoRsp& reply) {
    WishMoneyLists lists;
    for (const auto& e : reply.wallet) lists.first.push_back(MoneyOf(e));
    for (const auto& e : reply.wallet2) lists.second.push_back(MoneyOf(e));
    return EncodeMoney(lists);
}

Bytes MakeTaskFinishedCopyData(const protocol::CMD_TaskFinshRsp& reply) {
    return EncodeTaskFinished({reply.nTaskId, reply.nGoalId, reply.nFinished, reply.nProgress, reply.nFinal});
}

WishLink::WishLink(IWishLinkHost& host, HWND& window) : host_(host), window_(window) {}

WishLink::~WishLink() {
    Disarm();
    CloseProcess();
}

// ---- starting, waiting, finding ---------------------------------------------------

void WishLink::Start() {
    // A launch under way is not started again; its Found does the handshake.
    if (state_ == State::WaitingIdle || state_ == State::Searching) return;  // the handshake follows the search
    if (window_ && ::IsWindow(window_)) {
        DWORD processId = 0;
        const DWORD threadId = ::GetWindowThreadProcessId(window_, &processId);
        // GetWindowThreadProcessId never yields 0 for a live window, so ids cleared by Fail or
        // Forget never match and a window from an unknown process is never reused.
        if (processId == processId_ && threadId == threadId_) {
            state_ = State::Docked;
            Handshake();
            return;
        }
    }
    // The stale handle and ids go before the new launch records fresh ones.
    Forget();
    Launch();
}

void WishLink::Launch() {
    const std::wstring folder = host_.ProgramFolder();
    const std::wstring exe = folder + L"\\" + kProgram;
    // The quoted exe path, a space, then the marker; CreateProcessW may write into its command
    // line, hence the mutable buffer passed through data().
    std::wstring command = L"\"" + exe + L"\" " + WISH_LAUNCH_MARKER;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!::CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &si, &pi)) {
        Fail("could not start");
        return;
    }
    ::CloseHandle(pi.hThread);
    process_ = pi.hProcess;
    processId_ = pi.dwProcessId;
    threadId_ = pi.dwThreadId;
    state_ = State::WaitingIdle;
    // Start of the kIdleLimitMs budget.
    idleSince_ = ::GetTickCount();
    host_.Log("Granter started, pid " + std::to_string(processId_));
    Arm(kIdlePollMs);
}

void WishLink::Tick() {
    // Each Tick is one-shot; every path that goes on arms the timer again.
    Disarm();
    if (state_ == State::WaitingIdle) {
        // A 0 time-out never blocks the UI thread; any result but WAIT_TIMEOUT, a failure
        // included, moves on to the search.
        const DWORD idle = ::WaitForInputIdle(process_, 0);
        if (idle == WAIT_TIMEOUT) {
            if (::WaitForSingleObject(process_, 0) == WAIT_OBJECT_0) return Fail("ended before it took input");
            // DWORD subtraction stays right across a GetTickCount wrap.
            if (::GetTickCount() - idleSince_ > kIdleLimitMs) return Fail("took no input");
            return Arm(kIdlePollMs);
        }
        state_ = State::Searching;
        searches_ = 0;
    }
    if (state_ != State::Searching) return;
    // Counting: the first search runs on the same tick that leaves WaitingIdle with searches_ at
    // 0, and the link fails once searches_ reaches 7, which makes 8 searches 1000 ms apart. It
    // fails sooner if the process has ended.
    if (HWND wish = FindWishWindowOnce(processId_, threadId_)) return Found(wish);
    if (searches_ >= kSearchRetries || ::WaitForSingleObject(process_, 0) == WAIT_OBJECT_0)
        return Fail("its window was not found");
    ++searches_;
    Arm(kSearchIntervalMs);
}

void WishLink::Found(HWND wish) {
    // The handle is no longer needed, but processId_ and threadId_ stay so a later Start can
    // recognise this window.
    CloseProcess();
    window_ = wish;
    state_ = State::Docked;
    ::SetParent(wish, host_.LobbyWindow());
    host_.Log("Granter docked");
    Handshake();
}

void WishLink::Fail(const char* why) {
    Disarm();
    CloseProcess();
    // Cleared so a window from a failed launch is never reused.
    processId_ = threadId_ = 0;
    state_ = State::NoProgram;
    host_.Log(std::string("Granter: ") + why);
    host_.ShowStartFailed();
}

void WishLink::Handshake() {
    // A window found after a logout waits for the next login's start.
    if (!host_.LoggedIn()) {
        host_.Log("Granter: no handshake without a login");
        return;
    }
    // Each handle is narrowed to one word by HandleWord before it goes.
    SendArgs(WISH_CD_LOBBY_WINDOW, HandleWord(std::uintptr_t(host_.LobbyWindow())),
             HandleWord(std::uintptr_t(host_.GamesPane())));
    Send(WISH_CD_LOGIN, EncodeText(FormatLoginText(host_.LoginValues())));
    // The wallet of this login came while the program was still starting.
    if (!wallet_.empty()) Send(WISH_CD_FUND_MONEY, wallet_);
}

void WishLink::Forget() {
    window_ = nullptr;
    processId_ = threadId_ = 0;
    // Only Docked drops to NoProgram; a launch in WaitingIdle or Searching keeps its state and
    // timer.
    if (state_ == State::Docked) state_ = State::NoProgram;
}

void WishLink::CloseProcess() {
    // Safe to call twice: the handle is nulled after closing.
    if (process_) ::CloseHandle(process_);
    process_ = nullptr;
}

void WishLink::Arm(UINT ms) { timer_.Start(ms, [this] { Tick(); }); }

void WishLink::Disarm() { timer_.Stop(); }

// ---- records from the wish program --------------------------------------------------

LRESULT WishLink::OnCopyData(HWND sender, const COPYDATASTRUCT& data) {
    const auto code = std::uint32_t(data.dwData);
    // The full dwData is tested before narrowing, so a large value cannot wrap to a valid code;
    // records arriving while no window is known are refused too.
    if (data.dwData > kLastWishCode || !window_ || sender != window_) {
        host_.Log("refused wish record " + std::to_string(data.dwData) + " from an unknown window");
        return FALSE;
    }
    // A record is also refused when CopyDataBytes yields no payload.
    const auto payload = CopyDataBytes(data);
    if (!payload) {
        host_.Log("refused wish record " + std::to_string(code) + ": no data behind its size");
        return FALSE;
    }
    switch (code) {
    case WISH_CD_WISH_EXIT:
        host_.Log("Granter said goodbye");
        // Later sends are dropped until a new window is known.
        Forget();
        return TRUE;
    case WISH_CD_WISH_ITEMS:
    case WISH_CD_WISH_PROGRESS: {
        // A list whose size does not match its count is an empty list.
        const auto items = DecodeItems(*payload);
        const std::vector<AwardItem> awards = items ? ToAwardItems(*items) : std::vector<AwardItem>();
        if (!items) host_.Log("wish list record " + std::to_string(code) + " of " + std::to_string(data.cbData) + " bytes taken as empty");
        // Both codes decode the same way; items replace the award list, progress updates it.
        if (code == WISH_CD_WISH_ITEMS) host_.ShowAwards(awards);
        else host_.UpdateAwardProgress(awards);
        return TRUE;
    }
    case WISH_CD_LOBBY_ACTION: {
        const auto args = DecodeArgs(*payload);
        // A missing argument block or a word above kMaxLobbyAction answers FALSE.
        if (!args || args->words[0] > kMaxLobbyAction) return FALSE;
        host_.RequestWebToken(kActionLinkBase + std::int32_t(args->words[0]));
        return TRUE;
    }
    case WISH_CD_TASK_DETAILS:
        host_.PostShowAward();
        return TRUE;
    case WISH_CD_AWARD_CENTER:
        host_.OpenAwardCenter();
        return TRUE;
    case WISH_CD_GUEST_LOGOUT:
        host_.GuestLogout();
        return TRUE;
    default:
        return FALSE;
    }
}

// ---- records to the wish program ----------------------------------------------------

bool WishLink::Send(std::uint32_t code, const Bytes& payload) {
    if (!window_) return false;
    // A destroyed window is forgotten, so later sends stop at the first check.
    if (!::IsWindow(window_)) {
        Forget();
        return false;
    }
    LRESULT answer = 0;
    // Bounded by sendTimeoutMs_; the answer is only logged.
    const bool delivered = SendWishRecord(window_, host_.LobbyWindow(), code, payload, sendTimeoutMs_, &answer);
    host_.Log("wish record " + std::to_string(code) + (delivered ? " delivered, answer " + std::to_string(answer) : " not delivered"));
    return delivered;
}

bool WishLink::SendArgs(std::uint32_t code, std::uint32_t first, std::uint32_t second) {
    return Send(code, MakeCopyData16(first, second));
}

void WishLink::ForwardWallet(const protocol::CMD_FundAgentMoneyInfoRsp& reply) {
    // Kept before sending, so a program not yet docked gets it in Handshake even though this Send
    // is dropped.
    wallet_ = MakeFundAgentCopyData(reply);
    Send(WISH_CD_FUND_MONEY, wallet_);
}

void WishLink::ForwardTaskFinished(const protocol::CMD_TaskFinshRsp& reply) {
    Send(WISH_CD_TASK_FINISHED, MakeTaskFinishedCopyData(reply));
}

void WishLink::OnSysCommand(WPARAM command) {
    // The command goes as the first word; every other system command is ignored.
    if (command == SC_MINIMIZE || command == SC_MAXIMIZE || command == SC_RESTORE)
        SendArgs(WISH_CD_LOBBY_SYSCOMMAND, std::uint32_t(command));
}

void WishLink::ShowWishAwardWindow() {
    ShowWishGuideOnce();
    SendArgs(WISH_CD_SHOW_AWARD);
}

void WishLink::ShowWishGuideOnce() {
    const std::wstring ini = host_.SettingIni();
    // With an empty ini path the guide reads as not shown and nothing is written, so it runs every
    // time.
    if (IsWishGuideShown(ini)) return;
    // The hide code goes with 0 before the guide and with 5 after it; the guide counts as shown
    // only once RunWishGuide returns.
    SendArgs(WISH_CD_HIDE_ALL, 0);
    host_.RunWishGuide();
    SetWishGuideShown(ini);
    SendArgs(WISH_CD_HIDE_ALL, 5);
}

void WishLink::SessionEnded() {
    // Cleared so the next login's handshake never sends the old wallet.
    wallet_.clear();
    SendArgs(WISH_CD_HIDE);
}

void WishLink::LobbyExit() {
    // Timer and handle go first, so a launch in progress can no longer dock.
    Disarm();
    CloseProcess();
    if (window_) {
        SendArgs(WISH_CD_LOBBY_EXIT);
        host_.Log("Granter told of the lobby's exit");
    }
    Forget();
    // Forced, unlike Forget, which leaves a launch in progress alone.
    state_ = State::NoProgram;
}
