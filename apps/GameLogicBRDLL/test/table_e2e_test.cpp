// Tabletop.exe with the real Niu-Niu plug-in against the match service's
// dealer, end to end under Wine: a player's folder as the installation lays
// it out, the lobby's command line, then a match of two hands played the
// way a player plays: a bet button and three cards clicked in the plug-in's
// view (the window driver posts mouse input to the view window, whose scene
// takes it as touches), the arranged button, the result, the scores and
// ranks in the frame's panel, the final ranking, and the exit dialog. The
// service runs on a clock the test moves: no countdown runs out and no bot
// acts unless the test lets it.
#include "crypto/login_cipher.h"
#include "match_server.h"
#include "matchdata/launch.h"
#include "niuniu/dealer.h"
#include "platform/match_service.h"
#include "platform/platform.h"
#include "testkit/child_process.h"
#include "testkit/frame_panel.h"
#include "testkit/stepped_clock.h"
#include "testkit/table_road.h"
#include "testkit/window_test.h"
#include "text/ansi.h"
#include "windriver/windriver.h"

#include <gtest/gtest.h>
#include <winsock2.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

namespace {

namespace fs = std::filesystem;
using platform::MatchScript;

fs::path BinDir() { return testkit::ModuleDir(); }

// Copies a folder's files into another folder, merging with what is there.
void CopyTree(const fs::path& from, const fs::path& to) {
    fs::create_directories(to);
    for (const auto& e : fs::recursive_directory_iterator(from)) {
        const fs::path target = to / fs::relative(e.path(), from);
        if (e.is_directory()) fs::create_directories(target);
        else fs::copy_file(e.path(), target, fs::copy_options::overwrite_existing);
    }
}

// The match service on a free loopback port, on the test's clock.
class Dealer final : public platform::LogSink {
public:
    explicit Dealer(MatchScript script) : server_(std::move(script), *this, clock_) {
        std::string error;
        started_ = server_.Start("127.0.0.1", 0, &error);
    }
    bool Started() const { return started_; }
    std::uint16_t Port() const { return server_.Port(); }
    platform::MatchService::Seen Seen() { return server_.Service().Observed(); }
    void Advance(std::int64_t ms) {
        clock_.Advance(ms);
        server_.Service().RunDue();
    }
    void Line(const std::string&) override {}

private:
    testkit::SteppedClock clock_{testkit::SteppedClock::Held{}};
    platform::MatchServer server_;
    bool started_ = false;
};

// A player's folder: the frame, its libraries, the real plug-in with the
// game's pictures and sounds, and the frame's configuration.
class PlayerFolder {
public:
    PlayerFolder() : dir_(BinDir() / "table-e2e") {
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        const fs::path bin = BinDir();
        for (const char* f : {"Tabletop.exe", "GameLogicBRDLL.dll", "chat.dll", "skin.dll", "log.dll", "zorvclt.dll",
                              "zorv_mem.dll", "veleng2d.dll"})
            fs::copy_file(bin / f, dir_ / f);
        CopyTree(bin / "bullrush", dir_ / "bullrush");
        CopyTree(bin / "resource" / "images.velp", dir_ / "resource" / "images.velp");
        fs::copy_file(bin / "resource" / "expression.ini", dir_ / "resource" / "expression.ini");
        CopyTree(bin / "tabletop-resources", dir_);
        const std::string ini = (dir_ / "bullrush" / "setting.ini").string();
        WritePrivateProfileStringA("Setting", "logwrite", "1", ini.c_str());
        WritePrivateProfileStringA("Setting", "EnableSound", "0", ini.c_str());
    }
    const fs::path& Dir() const { return dir_; }
    // The frame's log.
    std::string Log() const { return testkit::table::FrameLog(dir_); }

private:
    fs::path dir_;
};

// How often the frame has logged a message of this id.
int Received(const PlayerFolder& folder, int id) { return testkit::table::Received(folder.Log(), id); }

// The frame, started with the command line the lobby writes for it.
class Frame {
public:
    Frame(const PlayerFolder& folder, std::uint16_t port)
        : process_(CommandLine(folder, port), folder.Dir().wstring()) {}
    bool Started() const { return process_.Started(); }
    HWND Main() const { return wd::WaitForWindow(process_.Pid(), {}, 20000); }
    HANDLE Process() const { return process_.Process(); }
    // The exit code once the program has ended (STILL_ACTIVE past the bound).
    DWORD ExitCode(DWORD boundMs = 20000) const { return process_.ExitCode(boundMs); }

private:
    static std::wstring CommandLine(const PlayerFolder& folder, std::uint16_t port) {
        matchdata::LaunchArgs args;
        args.program = (folder.Dir() / "Tabletop.exe").u16string();
        args.userId = 10001;
        args.passwordHex = *crypto::EncryptToHex(u"secret");
        args.address = platform::AddressWord("127.0.0.1");
        args.port = port;
        args.lineChoice = 1;
        args.planId = 7001;
        const std::u16string line = matchdata::LaunchCommandLine(args);
        return std::wstring(line.begin(), line.end());
    }

    testkit::ChildProcess process_;
};

// With TABLE_E2E_SHOTS set to a folder, the frame's window as the screen
// shows it is saved there as NAME.bmp at the moments of the hand worth
// looking at (for people; never compared).
void SaveShotTo(HWND main, const fs::path& to) { testkit::SaveWindowShot(main, to.wstring()); }

void SaveShot(HWND main, const char* name) {
    char folder[MAX_PATH] = {};
    if (!::GetEnvironmentVariableA("TABLE_E2E_SHOTS", folder, MAX_PATH)) return;
    ::Sleep(300);  // lets the scene draw what it was just told (for the picture only)
    SaveShotTo(main, fs::path(folder) / (std::string(name) + ".bmp"));
}

using testkit::frame_panel::ChatOutput;
using testkit::frame_panel::Contains;
using namespace testkit::table;

// The add-blood button (738, 68): a point of its face left of its label.
POINT AddBloodFace() { return ViewPoint(738 - 30, 68); }

// The add-blood button's face without the pointer: red.
bool RedFace(COLORREF c) {
    return c != CLR_INVALID && GetRValue(c) >= 0x80 && GetRValue(c) > 2 * GetGValue(c) && GetRValue(c) > 2 * GetBValue(c);
}

// Brighter in every channel, clearly so: the hover cell is the normal
// one lightened.
bool Lighter(COLORREF lit, COLORREF normal) {
    return GetRValue(lit) >= GetRValue(normal) && GetGValue(lit) >= GetGValue(normal) &&
           GetBValue(lit) >= GetBValue(normal) &&
           GetRValue(lit) + GetGValue(lit) + GetBValue(lit) >= GetRValue(normal) + GetGValue(normal) + GetBValue(normal) + 30;
}

// The top-level windows of a process, a line each (a message box or a
// second dialog shows here).
std::string WindowsOf(DWORD pid) {
    struct Walk {
        DWORD pid;
        std::string lines;
    } walk{pid, {}};
    ::EnumWindows([](HWND w, LPARAM p) -> BOOL {
        auto& walk = *reinterpret_cast<Walk*>(p);
        DWORD owner = 0;
        ::GetWindowThreadProcessId(w, &owner);
        if (owner != walk.pid) return TRUE;
        wchar_t cls[128] = {};
        ::GetClassNameW(w, cls, 128);
        const std::wstring title = wd::Text(w);
        walk.lines += "  " + text::to_utf8(std::u16string(cls, cls + wcslen(cls))) + " \"" +
                      text::to_utf8(std::u16string(title.begin(), title.end())) + "\"" +
                      (::IsWindowVisible(w) ? " visible" : " hidden") + (::IsWindowEnabled(w) ? "" : " disabled") + "\n";
        return TRUE;
    }, reinterpret_cast<LPARAM>(&walk));
    return walk.lines;
}

// The backtraces of a program's threads, as the debugger of the Wine
// under the test prints them.
std::string ThreadsOf(const std::wstring& program) {
    const fs::path out = fs::temp_directory_path() / "table_e2e_threads.txt";
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE file = ::CreateFileW(out.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "(no file for the debugger's output)";
    STARTUPINFOW start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdOutput = start.hStdError = file;
    PROCESS_INFORMATION debugger{};
    std::wstring command = L"winedbg.exe --command \"bt all\"";
    if (::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start, &debugger)) {
        ::WaitForSingleObject(debugger.hProcess, 60000);
        ::CloseHandle(debugger.hThread);
        ::CloseHandle(debugger.hProcess);
    }
    ::CloseHandle(file);
    std::ifstream in(out);
    std::string line, threads;
    bool inside = false;
    const std::string name(program.begin(), program.end());
    while (std::getline(in, line)) {
        if (line.rfind("Backtracing for thread", 0) == 0) inside = line.find(name) != std::string::npos;
        if (inside && threads.size() < 12000) threads += line + "\n";
    }
    return threads;
}

// Closes the frame as a player does: the close box opens the plug-in's
// exit dialog (again while it shows changes nothing), whose OK ends the
// game. A frame that does not end is described and stopped.
void EndLikeAPlayer(const Frame& frame, const PlayerFolder& folder, Dealer& dealer, HWND main, HWND view) {
    const bool ended = wd::WaitUntil([&] {
        ::PostMessageW(main, WM_CLOSE, 0, 0);
        wd::ClickAt(view, ExitOk());
        return ::WaitForSingleObject(frame.Process(), 500) == WAIT_OBJECT_0;
    }, 20000);
    if (ended) return;
    SaveShot(main, "no-exit");
    DWORD_PTR answer = 0;
    const bool answers = ::SendMessageTimeoutW(main, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 2000, &answer) != 0;
    ADD_FAILURE() << "the frame did not end: logouts " << dealer.Seen().logouts << ", main window "
                  << (::IsWindow(main) ? "still there" : "gone") << (::IsWindowEnabled(main) ? "" : " (disabled)")
                  << (answers ? "" : " (not answering)") << ", view " << (::IsWindow(view) ? "still there" : "gone")
                  << ", its windows:\n" << WindowsOf(::GetProcessId(frame.Process()));
    if (!answers) ADD_FAILURE() << "its threads:\n" << ThreadsOf(L"Tabletop.exe");
    std::error_code none;
    for (const auto& dump : fs::directory_iterator(folder.Dir() / "crash", none))
        ADD_FAILURE() << "it crashed: " << dump.path().filename().string() << ", " << dump.file_size(none) << " bytes";
    ::TerminateProcess(frame.Process(), 9);  // the log opens once the frame has let go of it
    ::WaitForSingleObject(frame.Process(), 5000);
    const std::string log = folder.Log();
    ADD_FAILURE() << "its log ends:\n" << log.substr(log.size() > 3000 ? log.size() - 3000 : 0);
}

// The frame's view once the plug-in shows it in the game area.
HWND ShownView(HWND main) {
    HWND view = nullptr;
    wd::WaitUntil([&] { return (view = View(main)) != nullptr; }, 20000);
    return view;
}

// The match service with a script, a player's folder and the frame started
// against it, up to the plug-in's view in the game area.
class RealTable : public ::testing::Test {
protected:
    void Start(MatchScript script) {
        dealer.emplace(std::move(script));
        ASSERT_TRUE(dealer->Started());
        folder.emplace();
        frame.emplace(*folder, dealer->Port());
        ASSERT_TRUE(frame->Started());
        main = frame->Main();
        ASSERT_TRUE(main);
        view = ShownView(main);
        ASSERT_TRUE(view);
    }

    std::optional<Dealer> dealer;
    std::optional<PlayerFolder> folder;
    std::optional<Frame> frame;
    HWND main = nullptr, view = nullptr;
};

TEST_F(RealTable, PlaysTwoHandsAsAPlayer) {
    MatchScript script;
    script.rounds = 2;
    script.minBet = 100;  // buttons 100, 233, 366 and 500 at x = 258, 348, 438, 528
    script.maxBet = 500;
    script.botDelayMs = 1000;
    script.resultPauseMs = 4000;
    script.seed = 7;
    // Ten Chinese characters fill the round-end line's name: all of them show.
    const std::wstring longName = L"东方不败天下第一高手";
    script.others[0].nickname = std::u16string(longName.begin(), longName.end());
    ASSERT_NO_FATAL_FAILURE(Start(script));
    // The plug-in's view fills the frame's game area, the scene's own 794 x 704.
    const SIZE area = wd::ClientSize(view);
    EXPECT_EQ(area.cx, 794);
    EXPECT_EQ(area.cy, 704);
    HWND panel = testkit::frame_panel::Panel(main);
    ASSERT_TRUE(panel);

    std::map<int, std::int64_t> points;  // by seat
    int bets = 0;
    for (int hand = 1; hand <= script.rounds; ++hand) {
        SCOPED_TRACE("hand " + std::to_string(hand));
        // Betting: the plug-in has the range once the frame has handed it over.
        ASSERT_TRUE(wd::WaitUntil([&] {
            const auto seen = dealer->Seen();
            return seen.handsBegun == hand && seen.phase == 3 && Received(*folder, 1003) == hand;
        }, 20000));
        const bool banker = dealer->Seen().bankerSeat == 1;
        if (!banker) {
            ASSERT_TRUE(wd::ClickAt(view, BetButton(348)));
            ASSERT_TRUE(wd::WaitUntil([&] { return dealer->Seen().betsTaken.size() == std::size_t(bets + 1); }));
            EXPECT_EQ(dealer->Seen().betsTaken.back(), 233);
            ++bets;
        }
        dealer->Advance(5 * script.botDelayMs);  // the bots bet: the cards are dealt
        ASSERT_EQ(dealer->Seen().phase, 4);
        const niuniu::Hand cards = dealer->Seen().myCards;

        // Arranging, once the deal has brought the own fifth card in.
        ASSERT_TRUE(wd::WaitUntil([&] { return OwnCardsInPlace(view); }, 20000)) << "the own cards were dealt in the view";
        const std::vector<std::uint8_t> picks = ThreeToPick(cards);
        const std::size_t picksBefore = dealer->Seen().picks.size();
        for (std::uint8_t card : picks) ASSERT_TRUE(wd::ClickAt(view, OwnCard(IndexIn(cards, card))));
        const bool picked = wd::WaitUntil([&] { return dealer->Seen().picks.size() == picksBefore + 1; });
        if (!picked) SaveShot(main, "no-picks");
        ASSERT_TRUE(picked);
        EXPECT_EQ(dealer->Seen().picks.back(), picks) << "the picks in the order clicked";
        if (hand == 1) SaveShot(main, "picked");
        // The arranged button comes with the clock, a moment after the deal.
        const int arranged = dealer->Seen().arrangements;
        ASSERT_TRUE(wd::WaitUntil([&] {
            wd::ClickAt(view, ArrangedButton());
            return wd::WaitUntil([&] { return dealer->Seen().arrangements > arranged; }, 500);
        }, 20000));
        if (hand == 1) SaveShot(main, "arranged");
        dealer->Advance(5 * script.botDelayMs);  // the bots arrange: the result
        ASSERT_EQ(dealer->Seen().phase, 5);
        const auto results = dealer->Seen().lastResults;
        ASSERT_EQ(results.size(), 6u);
        for (const auto& r : results) points[r.seat] += r.score;
        niuniu::Shown mine;
        ASSERT_TRUE(niuniu::Arrange(cards, picks, mine));
        EXPECT_EQ(results[0].shown.cards, mine.cards) << "the picks lead the shown hand when they are its bull";
        ASSERT_TRUE(wd::WaitUntil([&] { return Received(*folder, 1005) == hand; }));
        if (hand == 1) SaveShot(main, "result");

        // The round's end: the plug-in writes the scores, the panel ranks the table.
        dealer->Advance(script.resultPauseMs);
        const std::wstring scoreLine = L"第" + std::to_wstring(hand) + L"局得分:";
        ASSERT_TRUE(wd::WaitUntil([&] { return Contains(ChatOutput(panel), scoreLine); }));
        EXPECT_TRUE(wd::WaitUntil([&] { return Contains(ChatOutput(panel), L"\u3000" + longName); }))
            << "the round-end line shows the whole nickname";
        if (hand == 1) SaveShot(main, "round-end");
        const std::int64_t own = points[1];
        const int rank = 1 + static_cast<int>(std::count_if(points.begin(), points.end(),
                                                            [&](const auto& p) { return p.second > own; }));
        const std::vector<std::wstring> expected{std::to_wstring(rank), L"牛仔小王", std::to_wstring(own)};
        EXPECT_TRUE(wd::WaitUntil([&] {
            for (const auto& row : testkit::frame_panel::PlayerRows(panel, frame->Process()))
                if (row == expected) return true;
            return false;
        })) << "the panel shows the own rank " << rank << " and points " << own;
    }

    // The final ranking and the prize text.
    ASSERT_TRUE(wd::WaitUntil([&] { return dealer->Seen().prizeSent; }));
    const int finalRank = dealer->Seen().finalRank;
    const std::wstring chat = ChatOutput(panel);
    EXPECT_TRUE(wd::WaitUntil([&] { return Contains(ChatOutput(panel), L"[牛仔小王]恭喜您在Corvalo[周末牛牛锦标赛]比赛中"); }));
    EXPECT_TRUE(finalRank == 1 ? Contains(ChatOutput(panel), L"所向披靡")
                               : Contains(ChatOutput(panel), L"获得了第" + std::to_wstring(finalRank) + L"名"));
    EXPECT_EQ(::SendMessageW(wd::Control(panel, 1000), LVM_GETITEMCOUNT, 0, 0), 6);
    SaveShot(main, "final");

    // Every in-game message of the plug-in carried the next serial from 1.
    const auto seen = dealer->Seen();
    ASSERT_FALSE(seen.gameSerials.empty());
    for (std::size_t i = 0; i < seen.gameSerials.size(); ++i) EXPECT_EQ(seen.gameSerials[i], i + 1);
    EXPECT_EQ(seen.betSerials.size(), std::size_t(bets));
    EXPECT_EQ(seen.refusedBets + seen.refusedPicks, 0);

    // The close box opens the plug-in's exit dialog (once: again while it
    // shows changes nothing); its OK ends the game.
    EndLikeAPlayer(*frame, *folder, *dealer, main, view);
    if (HasFailure()) return;
    EXPECT_EQ(frame->ExitCode(), 0u);
    EXPECT_TRUE(wd::WaitUntil([&] { return dealer->Seen().logouts == 1; }));
}

// While the real plug-in's loop runs the frame, the panel's hover popup
// follows the real pointer over the prize and detail links.
TEST_F(RealTable, PanelHoverPopupFollowsTheRealPointer) {
    MatchScript script;
    script.rounds = 1;
    ASSERT_NO_FATAL_FAILURE(Start(script));
    HWND panel = testkit::frame_panel::Panel(main);
    ASSERT_TRUE(panel);
    HWND popup = wd::Control(panel, 1037);
    const struct {
        int over;
        POINT at;
        bool shown;
    } stops[] = {{1028, {20, 7}, true}, {1003, {5, 5}, false}, {1029, {20, 7}, true}, {1003, {5, 5}, false}};
    for (const auto& stop : stops) {
        SCOPED_TRACE(stop.over);
        EXPECT_TRUE(wd::HoverUntil(wd::Control(panel, stop.over), stop.at, [&] { return wd::IsSeen(popup) == stop.shown; }))
            << "the popup " << (stop.shown ? "shows" : "hides");
    }
    wd::MovePointer(view, ViewPoint(397, 600));
    EndLikeAPlayer(*frame, *folder, *dealer, main, view);
}

TEST_F(RealTable, TheAddBloodButtonLightsUnderTheRealPointer) {
    MatchScript script;
    script.rounds = 1;
    ASSERT_NO_FATAL_FAILURE(Start(script));

    // Away from every button, then over the add-blood button, then at the
    // view's bottom left corner (where its hover used to light).
    ASSERT_TRUE(wd::MovePointer(view, ViewPoint(397, 600)));
    // The table is drawn: the button shows its red face. (Any colour but
    // black is not enough: before the view's first frame the screen there
    // can show what lay under the new window.)
    ASSERT_TRUE(wd::WaitUntil([&] { return RedFace(ScreenPixel(view, AddBloodFace())); }))
        << "the view shows the add-blood button: it shows " << std::hex << ScreenPixel(view, AddBloodFace());
    ::Sleep(200);  // a frame or two: the button as it shows without the pointer
    const COLORREF normal = ScreenPixel(view, AddBloodFace());
    ASSERT_TRUE(RedFace(normal)) << "the button stays drawn: it shows " << std::hex << normal;
    EXPECT_TRUE(wd::HoverUntil(view, ViewPoint(738, 68), [&] { return Lighter(ScreenPixel(view, AddBloodFace()), normal); }))
        << "the button lights under the pointer: it shows " << std::hex << ScreenPixel(view, AddBloodFace())
        << ", without the pointer " << normal;
    SaveShot(main, "hover");
    EXPECT_TRUE(wd::HoverUntil(view, ViewPoint(10, 10), [&] { return ScreenPixel(view, AddBloodFace()) == normal; }))
        << "the button is dark again with the pointer at the corner: it shows " << std::hex
        << ScreenPixel(view, AddBloodFace()) << ", without the pointer " << normal;
    ::Sleep(200);  // and stays so
    EXPECT_EQ(ScreenPixel(view, AddBloodFace()), normal);
    wd::MovePointer(view, ViewPoint(397, 600));

    EndLikeAPlayer(*frame, *folder, *dealer, main, view);
}

}  // namespace
