// The lobby's side of the wish link without the wish program: what each
// received record does (every code, sizes short, long and wrapped, a wrong
// sender), the records the lobby builds and sends, and the first-time guide
// once per user.
#include "link_test_support.h"
#include "wish_link.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace wishlink;
using wishtest::RecordingWindow;

namespace {

// Stands in for the lobby: every callback the link makes is counted or kept, so a test can see
// exactly which ones a received record caused.
class FakeHost final : public IWishLinkHost {
public:
    // The link names this recording window as the sender of every record it sends, as the send
    // test checks.
    HWND LobbyWindow() override { return lobby.hwnd; }
    HWND GamesPane() override { return nullptr; }
    std::wstring ProgramFolder() override { return folder; }
    bool LoggedIn() override { return loggedIn; }
    // Counted so a test can tell whether the link read the login at all.
    WishLogin LoginValues() override {
        ++loginValues;
        return login;
    }
    void ShowStartFailed() override { ++startFailed; }
    void RequestWebToken(std::int32_t kind) override { tokens.push_back(kind); }
    void PostShowAward() override { ++showAward; }
    void OpenAwardCenter() override { ++awardCenter; }
    void GuestLogout() override { ++guestLogout; }
    void ShowAwards(const std::vector<AwardItem>& a) override { shown.push_back(a); }
    void UpdateAwardProgress(const std::vector<AwardItem>& a) override { progress.push_back(a); }
    std::wstring SettingIni() override { return settingIni; }
    void RunWishGuide() override { ++guides; }
    void Log(const std::string&) override {}

    RecordingWindow lobby{L"大厅"};
    std::wstring folder = wishtest::ModuleDir();
    bool loggedIn = true;
    WishLogin login;
    int loginValues = 0;
    int startFailed = 0, showAward = 0, awardCenter = 0, guestLogout = 0, guides = 0;
    std::vector<std::int32_t> tokens;
    std::vector<std::vector<AwardItem>> shown, progress;
    std::wstring settingIni;
};

// Builds a real list and then overwrites its leading 4-byte count, so the announced count can
// differ from the records carried; record i gets goal 101+i, total 10 and done 3*i, which gives 0,
// 3 and 6 for three records.
Bytes Items(std::uint32_t announced, std::size_t records) {
    std::vector<WishItem> items(records);
    for (std::size_t i = 0; i < records; ++i) {
        items[i].goalId = std::uint32_t(101 + i);
        items[i].total = 10;
        items[i].done = std::uint32_t(3 * i);
        items[i].name = u"小熊玩偶";
        items[i].picture = u"http://127.0.0.1/award/bear_s.png";
    }
    Bytes b = EncodeItems(items);
    std::memcpy(b.data(), &announced, 4);
    return b;
}

// The link holds on to host and known, so both are declared before it; the link clears known
// itself when it forgets the wish window.
struct Fixture {
    FakeHost host;
    RecordingWindow wish;
    HWND known = wish.hwnd;
    WishLink link{host, known};

    LRESULT Receive(std::uint32_t code, const Bytes& payload, HWND sender) {
        // An empty payload goes as a null pointer with size 0; the const_cast only fits the
        // non-const lpData field.
        COPYDATASTRUCT cds{code, DWORD(payload.size()), payload.empty() ? nullptr : const_cast<std::uint8_t*>(payload.data())};
        // OnCopyData is called directly, so no message loop is needed.
        return link.OnCopyData(sender, cds);
    }
};

// Each case expects at most one effect; the loop checks that all the others stayed untouched.
enum class Effect { None, Forgotten, Shown, Progress, Token, ShowAward, AwardCenter, GuestLogout };

struct Case {
    const char* name;
    std::uint32_t code;
    Bytes payload;
    LRESULT result;
    Effect effect;
    std::size_t awards = 0;     // Shown / Progress: the list's length
    std::int32_t token = 0;     // Token: the link kind asked for
};

TEST(WishLinkReceive, EveryCodeFromTheKnownWishWindow) {
    // A count that differs from the records carried still reaches ShowAwards, but with an empty
    // list; 0x10000001 times the 656-byte record wraps in 32 bits to 656, exactly one record's
    // size, and still counts as a mismatch. Action 0 asks for kind 2000 and action 1000 for kind
    // 3000; 1001, -1 and 8- or 20-byte payloads are refused, as are the other direction's codes
    // and the unknown codes 0 and 21.
    const Case cases[] = {
        {"exit forgets the window", WISH_CD_WISH_EXIT, MakeCopyData16(), TRUE, Effect::Forgotten},
        {"items: three announced, three carried", WISH_CD_WISH_ITEMS, Items(3, 3), TRUE, Effect::Shown, 3},
        {"items: none", WISH_CD_WISH_ITEMS, Items(0, 0), TRUE, Effect::Shown, 0},
        {"items: four announced, three carried", WISH_CD_WISH_ITEMS, Items(4, 3), TRUE, Effect::Shown, 0},
        {"items: two announced, three carried", WISH_CD_WISH_ITEMS, Items(2, 3), TRUE, Effect::Shown, 0},
        {"items: a count that wraps 32 bits", WISH_CD_WISH_ITEMS, Items(0x10000001u, 1), TRUE, Effect::Shown, 0},
        {"items: the largest count", WISH_CD_WISH_ITEMS, Items(0xFFFFFFFFu, 1), TRUE, Effect::Shown, 0},
        {"items: shorter than its count", WISH_CD_WISH_ITEMS, Bytes{1, 0}, TRUE, Effect::Shown, 0},
        {"progress", WISH_CD_WISH_PROGRESS, Items(2, 2), TRUE, Effect::Progress, 2},
        {"progress: bad size", WISH_CD_WISH_PROGRESS, Items(1, 2), TRUE, Effect::Progress, 0},
        {"action 0 asks for link kind 2000", WISH_CD_LOBBY_ACTION, MakeCopyData16(0), TRUE, Effect::Token, 0, 2000},
        {"action 1000 asks for link kind 3000", WISH_CD_LOBBY_ACTION, MakeCopyData16(1000), TRUE, Effect::Token, 0, 3000},
        {"action 1001 is refused", WISH_CD_LOBBY_ACTION, MakeCopyData16(1001), FALSE, Effect::None},
        {"action -1 is refused", WISH_CD_LOBBY_ACTION, MakeCopyData16(0xFFFFFFFFu), FALSE, Effect::None},
        {"action of 8 bytes is refused", WISH_CD_LOBBY_ACTION, Bytes(8, 0), FALSE, Effect::None},
        {"action of 20 bytes is refused", WISH_CD_LOBBY_ACTION, Bytes(20, 0), FALSE, Effect::None},
        {"task details", WISH_CD_TASK_DETAILS, MakeCopyData16(), TRUE, Effect::ShowAward},
        {"award centre", WISH_CD_AWARD_CENTER, MakeCopyData16(), TRUE, Effect::AwardCenter},
        {"guest logout", WISH_CD_GUEST_LOGOUT, MakeCopyData16(), TRUE, Effect::GuestLogout},
        {"a lobby-to-wish code", WISH_CD_LOBBY_WINDOW, MakeCopyData16(), FALSE, Effect::None},
        {"the login code", WISH_CD_LOGIN, EncodeText(u"uid:1"), FALSE, Effect::None},
        {"code 0", 0, MakeCopyData16(), FALSE, Effect::None},
        {"code 21", 21, MakeCopyData16(), FALSE, Effect::None},
    };
    // A fresh Fixture per case starts every counter at zero with the known window set.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        EXPECT_EQ(f.Receive(c.code, c.payload, f.wish.hwnd), c.result);
        // Only the exit record clears the known window.
        EXPECT_EQ(f.known == nullptr, c.effect == Effect::Forgotten);
        EXPECT_EQ(f.host.shown.size(), c.effect == Effect::Shown ? 1u : 0u);
        EXPECT_EQ(f.host.progress.size(), c.effect == Effect::Progress ? 1u : 0u);
        // The list length is checked only when the callback came, against the case's awards.
        if (!f.host.shown.empty()) {
            EXPECT_EQ(f.host.shown[0].size(), c.awards);
        }
        if (!f.host.progress.empty()) {
            EXPECT_EQ(f.host.progress[0].size(), c.awards);
        }
        EXPECT_EQ(f.host.tokens, c.effect == Effect::Token ? std::vector<std::int32_t>{c.token} : std::vector<std::int32_t>{});
        EXPECT_EQ(f.host.showAward, c.effect == Effect::ShowAward ? 1 : 0);
        EXPECT_EQ(f.host.awardCenter, c.effect == Effect::AwardCenter ? 1 : 0);
        EXPECT_EQ(f.host.guestLogout, c.effect == Effect::GuestLogout ? 1 : 0);
    }
}

TEST(WishLinkReceive, OnlyTheKnownWishWindowIsHeard) {
    // Titled like the wish window by default but with a different handle, so the link goes by
    // handle, not by title.
    RecordingWindow stranger;
    struct Sender {
        const char* name;
        std::function<HWND(Fixture&)> pick;
    } senders[] = {
        {"another window titled like it", [&](Fixture&) { return stranger.hwnd; }},
        {"the lobby itself", [](Fixture& f) { return f.host.lobby.hwnd; }},
        {"no window", [](Fixture&) { return HWND(nullptr); }},
    };
    for (const Sender& s : senders) {
        SCOPED_TRACE(s.name);
        Fixture f;
        // Four codes the known window would be heard for are all refused from these senders, and
        // nothing changes.
        for (std::uint32_t code : {WISH_CD_WISH_EXIT, WISH_CD_WISH_ITEMS, WISH_CD_LOBBY_ACTION, WISH_CD_GUEST_LOGOUT})
            EXPECT_EQ(f.Receive(code, code == WISH_CD_WISH_ITEMS ? Items(1, 1) : MakeCopyData16(), s.pick(f)), FALSE);
        EXPECT_EQ(f.known, f.wish.hwnd);
        EXPECT_TRUE(f.host.shown.empty());
        EXPECT_TRUE(f.host.tokens.empty());
        EXPECT_EQ(f.host.guestLogout, 0);
    }
    // With no wish window known nobody is heard.
    Fixture f;
    // With known cleared, even the real wish window is not heard.
    f.known = nullptr;
    EXPECT_EQ(f.Receive(WISH_CD_GUEST_LOGOUT, MakeCopyData16(), f.wish.hwnd), FALSE);
    EXPECT_EQ(f.host.guestLogout, 0);
}

TEST(WishLinkReceive, SizeWithoutDataAndTextsBoundedByTheRecord) {
    Fixture f;
    // 4 + 656 is a one-record list (a 4-byte count and one record), announced with no data behind
    // it.
    COPYDATASTRUCT missing{WISH_CD_WISH_ITEMS, 4 + 656, nullptr};
    EXPECT_EQ(f.link.OnCopyData(f.wish.hwnd, missing), FALSE);
    EXPECT_TRUE(f.host.shown.empty());

    // Name and picture without their zeros end at their fields' room.
    Bytes b = Items(1, 1);
    // Fills name and picture with UTF-16 'A' from offset 12 up to 652 with no terminator: 320
    // characters, which are the expected 64 plus 256.
    for (std::size_t at = 4 + 8; at < 4 + 648; at += 2) {
        b[at] = 'A';
        b[at + 1] = 0;
    }
    EXPECT_EQ(f.Receive(WISH_CD_WISH_ITEMS, b, f.wish.hwnd), TRUE);
    ASSERT_EQ(f.host.shown.size(), 1u);
    ASSERT_EQ(f.host.shown[0].size(), 1u);
    EXPECT_EQ(f.host.shown[0][0].name.size(), 64u);
    EXPECT_EQ(f.host.shown[0][0].picture.size(), 256u);
    // The bytes outside the texts are untouched, so the id stays 101 and spare stays empty.
    EXPECT_EQ(f.host.shown[0][0].id, 101);
    EXPECT_TRUE(f.host.shown[0][0].spare.empty());
}

TEST(WishLinkSend, RecordsTheLobbyBuilds) {
    protocol::CMD_FundAgentMoneyInfoRsp wallet;
    // 3000000000 needs more than 32 bits and has to come back whole.
    wallet.wallet = {{1, 5000}, {2, 3000000000LL}};
    wallet.wallet2 = {{101, 4}};
    const auto money = DecodeMoney(MakeFundAgentCopyData(wallet));
    ASSERT_TRUE(money);
    ASSERT_EQ(money->first.size(), 2u);
    ASSERT_EQ(money->second.size(), 1u);
    EXPECT_EQ(money->first[1].amount, 3000000000LL);
    EXPECT_EQ(money->first[0].name, u"晶币");
    EXPECT_EQ(money->second[0].currency, 101);
    // Three entries at 144 bytes each plus 8 more: 3 x 144 + 8 = 440.
    EXPECT_EQ(MakeFundAgentCopyData(wallet).size(), 3u * 144 + 8);

    protocol::CMD_TaskFinshRsp task;
    task.nTaskId = 201;
    task.nGoalId = 101;
    task.nFinished = 1;
    task.nProgress = 3;
    task.nFinal = -7;
    const Bytes t = MakeTaskFinishedCopyData(task);
    // The five fields set above fill 20 bytes, and the negative final value round-trips.
    ASSERT_EQ(t.size(), 20u);
    const auto back = DecodeTaskFinished(t);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->taskId, 201);
    EXPECT_EQ(back->finalValue, -7);
}

TEST(WishLinkSend, GoesToTheKnownWindowWithTheLobbyAsSender) {
    Fixture f;
    protocol::CMD_FundAgentMoneyInfoRsp wallet;
    wallet.wallet = {{3, 100}};
    f.link.ForwardWallet(wallet);
    f.link.ForwardTaskFinished({});
    // Only the exact SC_MINIMIZE is forwarded: SC_MINIMIZE | 2 and SC_CLOSE send nothing, so a
    // single syscommand record arrives.
    f.link.OnSysCommand(SC_MINIMIZE);
    f.link.OnSysCommand(SC_MINIMIZE | 2);  // only the exact commands
    f.link.OnSysCommand(SC_CLOSE);
    // The recording window is on this thread, so the records are there at once without pumping.
    EXPECT_EQ(f.wish.Codes(), (std::vector<std::uint32_t>{WISH_CD_FUND_MONEY, WISH_CD_TASK_FINISHED,
                                                           WISH_CD_LOBBY_SYSCOMMAND}));
    for (const auto& r : f.wish.records) EXPECT_EQ(r.sender, f.host.lobby.hwnd);
    EXPECT_EQ(DecodeArgs(f.wish.records[2].payload)->words[0], SC_MINIMIZE);

    // Lobby exit: code 4 goes, then the window is forgotten and nothing more goes.
    f.wish.records.clear();
    // LobbyExit sends its record first and then clears known, after which sends fail and add
    // nothing.
    f.link.LobbyExit();
    EXPECT_EQ(f.wish.Codes(), std::vector<std::uint32_t>{WISH_CD_LOBBY_EXIT});
    EXPECT_EQ(f.known, nullptr);
    EXPECT_FALSE(f.link.SendArgs(WISH_CD_SHOW_AWARD));
    EXPECT_EQ(f.wish.records.size(), 1u);
}

TEST(WishLinkSend, AWindowThatIsGoneIsForgotten) {
    Fixture f;
    ::DestroyWindow(f.wish.hwnd);
    f.wish.hwnd = nullptr;
    EXPECT_FALSE(f.link.SendArgs(WISH_CD_QUERY_AWARD));
    EXPECT_EQ(f.known, nullptr);
}

// A wish program that stops answering: the send gives up and the lobby goes on.
TEST(WishLinkSend, AHungWishProgramDoesNotBlockTheLobby) {
    // Manual-reset events: release frees the blocked window procedure, and created tells this
    // thread that hung is set.
    HANDLE release = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HWND hung = nullptr;
    HANDLE created = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // The hung window runs on its own thread, so its blocked procedure does not hold the sending
    // thread.
    std::thread wish([&] {
        struct Hung {
            // On WM_COPYDATA it waits for the release event stored in GWLP_USERDATA.
            static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
                // The record's data is not read: the sender has given up on it.
                if (m == WM_COPYDATA) ::WaitForSingleObject(reinterpret_cast<HANDLE>(::GetWindowLongPtrW(h, GWLP_USERDATA)), INFINITE);
                return ::DefWindowProcW(h, m, w, l);
            }
        };
        WNDCLASSW wc{};
        wc.lpfnWndProc = &Hung::Proc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"HungWishWindow";
        ::RegisterClassW(&wc);
        hung = ::CreateWindowExW(0, wc.lpszClassName, L"GranterMainWnd", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        ::SetWindowLongPtrW(hung, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(release));
        ::SetEvent(created);
        MSG msg;
        while (::GetMessageW(&msg, nullptr, 0, 0) > 0) ::DispatchMessageW(&msg);
    });
    ::WaitForSingleObject(created, INFINITE);
    {
        FakeHost host;
        HWND known = hung;
        WishLink link(host, known);
        // A 100 ms bound, so SendArgs gives up after about that long.
        link.SetSendTimeout(100);
        EXPECT_FALSE(link.SendArgs(WISH_CD_QUERY_AWARD));  // returns: the lobby is not held
        EXPECT_EQ(known, hung);  // still its window: it may answer again later
    }
    ::SetEvent(release);
    ::PostMessageW(hung, WM_QUIT, 0, 0);
    wish.join();
    ::CloseHandle(release);
    ::CloseHandle(created);
}

TEST(WishLinkGuide, ShownOncePerUserBeforeTheAwardWindow) {
    namespace fs = std::filesystem;
    // The process id keeps concurrent runs from sharing a folder of marks.
    const fs::path folder = fs::temp_directory_path() / ("wish-guide-" + std::to_string(::GetCurrentProcessId()));
    fs::create_directories(folder);
    Fixture f;
    // Each user's setting file keeps that user's mark that the guide ran.
    f.host.settingIni = (folder / "one.ini").wstring();
    f.link.ShowWishAwardWindow();
    EXPECT_EQ(f.host.guides, 1);
    // The first time: the guide, two HIDE_ALL records with argument 0 and then 5, then SHOW_AWARD.
    ASSERT_EQ(f.wish.Codes(), (std::vector<std::uint32_t>{WISH_CD_HIDE_ALL, WISH_CD_HIDE_ALL, WISH_CD_SHOW_AWARD}));
    EXPECT_EQ(DecodeArgs(f.wish.records[0].payload)->words[0], 0u);
    EXPECT_EQ(DecodeArgs(f.wish.records[1].payload)->words[0], 5u);

    f.wish.records.clear();
    f.link.ShowWishAwardWindow();  // the same user: straight to the award window
    EXPECT_EQ(f.host.guides, 1);
    EXPECT_EQ(f.wish.Codes(), std::vector<std::uint32_t>{WISH_CD_SHOW_AWARD});

    f.host.settingIni = (folder / "two.ini").wstring();  // another user sees it once too
    f.link.ShowWishAwardWindow();
    EXPECT_EQ(f.host.guides, 2);

    // Without a wish window the guide still runs; nothing is sent.
    Fixture none;
    none.known = nullptr;
    none.host.settingIni = (folder / "three.ini").wstring();
    none.link.ShowWishAwardWindow();
    EXPECT_EQ(none.host.guides, 1);
    EXPECT_TRUE(none.wish.records.empty());
    std::error_code ec;
    fs::remove_all(folder, ec);
}

// A wish program whose window is found only after the session ended gets
// no handshake (no user id 0, no stale token); the next login's start,
// which reuses it, sends the handshake.
TEST(WishLinkStart, NoHandshakeWithoutALogin) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("wish-start-" + std::to_string(::GetCurrentProcessId()));
    fs::create_directories(folder);
    fs::copy_file(fs::path(wishtest::ModuleDir()) / "wish_window_stub.exe", folder / "Granter.exe",
                  fs::copy_options::overwrite_existing);
    const fs::path codes = folder / "Granter.codes.txt";
    // A leftover codes file from an earlier run would spoil the empty check below.
    fs::remove(codes);
    auto received = [&] {
        std::ifstream in(codes, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    {
        FakeHost host;
        host.folder = folder.wstring();
        HWND known = nullptr;
        WishLink link(host, known);
        link.Start();
        // Logged out after Start but before docking, so docking reads no login and sends no code.
        host.loggedIn = false;  // the player logs out while the program starts
        // Pumps this thread's messages for up to 20 s until the link reports Docked.
        ASSERT_TRUE(wishtest::PumpUntil([&] { return link.state() == WishLink::State::Docked; }, 20000));
        EXPECT_EQ(host.loginValues, 0);
        EXPECT_EQ(received(), "");

        host.loggedIn = true;  // the next login
        // The second Start reuses the running program, reads the login once and sends codes 3 and
        // 6, which the stub writes one per line.
        link.Start();
        EXPECT_EQ(host.loginValues, 1);
        EXPECT_EQ(received(), "3\r\n6\r\n");
        link.LobbyExit();
    }
    std::error_code ec;
    // Up to 50 tries 100 ms apart (about 5 s), since the stub may still hold its program file
    // after LobbyExit.
    for (int i = 0; i < 50 && fs::exists(folder); ++i) {  // the stub lets go of its program file
        fs::remove_all(folder, ec);
        if (fs::exists(folder)) ::Sleep(100);
    }
}

}  // namespace
