// The tour: walks a player's whole road through an installed suite the way
// a player walks it (real clicks through the input queue), and asks for a
// picture at each step: the login window, the logged-in lobby, the sign-up
// dialog of the timed Niu-Niu match, the table frame that the lobby starts
// for it with the plug-in at the bets, the arrangement and the result, and
// the match's prize.
//
//   tour.exe DIST SCENARIO
//
// DIST is a freshly installed player's folder and SCENARIO the platform
// server's scenario file, both Unix paths. The platform server runs in this
// process; the tour moves its clock on past the pushes that follow a login,
// and the match service that plays the table of the scenario's timed
// Niu-Niu match keeps a clock that stands still unless the tour moves it,
// so no step waits for a push, a bot or a time-out in real time.
//
// Standard error, a line each: the steps as they go; "picture NAME X Y W H"
// asks the caller to save that rectangle of the screen as NAME and to answer
// on standard input with a line once it is saved. A step that does not come
// within its bound ends the tour with exit code 1, saying what it waited
// for and which logs to read.
#include "platform/match_service.h"
#include "testkit/child_process.h"
#include "testkit/frame_panel.h"
#include "testkit/local_platform.h"
#include "testkit/lobby_road.h"
#include "testkit/stepped_clock.h"
#include "testkit/table_road.h"
#include "text/ansi.h"
#include "windriver/windriver.h"

#include <windows.h>
#include <shellapi.h>
#include <fcntl.h>
#include <io.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace testkit::lobby;
using namespace testkit::table;

// The scenario's player and its timed Niu-Niu match, whose own server
// plays the table.
constexpr wchar_t kPlayer[] = L"test", kPlayerPassword[] = L"test123", kPlayerNick[] = L"测试玩家";
constexpr std::int64_t kPlayerId = 10001;
constexpr wchar_t kMatchName[] = L"牛牛定时赛";
constexpr std::int64_t kMatchId = 5001, kPlanId = 7001;

// How long a step may take before the tour gives up on it.
constexpr DWORD kBound = 30000;
// Lets a window finish drawing what it was just told (for the picture only).
constexpr DWORD kSettleMs = 700;

// The table: one hand against five bots, who act a second apart on the
// table's clock; the result stays four seconds before the prize.
constexpr std::int32_t kBotDelayMs = 1000, kResultPauseMs = 4000;
constexpr int kBetButtonX = 348;  // the second of the buttons 100, 233, 366, 500

platform::MatchScript TableScript() {
    platform::MatchScript s;
    s.me = {kPlayerId, u"测试玩家"};
    s.password = u"test123";
    s.matchName = u"牛牛定时赛";
    s.matchId = kMatchId;
    s.planId = kPlanId;
    s.rounds = 1;
    s.seed = 11;  // the player bets and wins the hand with a bull-bull
    s.minBet = 100;
    s.maxBet = 500;
    s.botDelayMs = kBotDelayMs;
    s.resultPauseMs = kResultPauseMs;
    return s;
}

// Windows' wide text (UTF-16) as UTF-8.
std::string Utf8(std::wstring_view w) { return text::to_utf8({reinterpret_cast<const char16_t*>(w.data()), w.size()}); }

// The tour's lines go to standard error: the platform server's network
// library logs to standard output.
void Say(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

// The logs a step's failure points at.
enum Logs : unsigned { kNoLog = 0, kLobbyLog = 1, kFrameLog = 2, kServerLog = 4 };

class Tour {
public:
    Tour(const std::wstring& dist, const std::wstring& scenario)
        : distShown_(Utf8(dist)),
          dist_(fs::path(L"Z:" + dist).make_preferred()),
          scenario_(fs::path(L"Z:" + scenario).make_preferred()),
          platform_(&lobbyClock_) {}
    ~Tour() {
        // The programs the road started end with the tour.
        frame_.reset();
        lobby_.reset();
        const RunningProgram granter(dist_ / "Granter.exe");
        platform_.Server().Stop();
        std::ofstream(dist_ / "platform-server.log", std::ios::binary) << platform_.log.All();
    }

    // 0 when the whole road was walked, 1 when a step did not come.
    int Walk() {
        struct Step {
            const char* title;
            bool (Tour::*walk)();
        };
        static const Step steps[] = {
            {"the platform server", &Tour::StartServer},
            {"the login window", &Tour::LoginWindow},
            {"the logged-in lobby", &Tour::LoggedInLobby},
            {"the sign-up dialog of the match", &Tour::SignUpDialog},
            {"the table at the bets", &Tour::Bets},
            {"the table at the arrangement", &Tour::Arrangement},
            {"the table at the result", &Tour::Result},
            {"the match's prize", &Tour::Prize},
        };
        const int count = static_cast<int>(std::size(steps));
        for (int i = 0; i < count; ++i) {
            Say("[" + std::to_string(i + 1) + "/" + std::to_string(count) + "] " + steps[i].title);
            if ((this->*steps[i].walk)()) continue;
            Say("The tour stopped at step " + std::to_string(i + 1) + " (" + steps[i].title + "): " + failure_);
            return 1;
        }
        Say("The tour walked the whole road.");
        return 0;
    }

private:
    bool StartServer() {
        std::ifstream in(scenario_, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (text.empty()) return Fail("no scenario at " + Utf8(scenario_.wstring()), kNoLog);
        if (!platform_.Start(text, scenario_.parent_path()))
            return Fail("the platform server did not start: " + platform_.Problems(), kNoLog);
        table_ = platform_.Server().AddTable(kMatchId, TableScript(), &tableClock_);
        if (!table_) return Fail("match " + std::to_string(kMatchId) + " of the scenario has no server of its own", kNoLog);
        // The frame logs what it receives, which the table's steps wait for.
        const std::wstring setting = (dist_ / "bullrush" / "setting.ini").wstring();
        ::WritePrivateProfileStringW(L"Setting", L"logwrite", L"1", setting.c_str());
        return true;
    }

    bool LoginWindow() {
        SetGuideSeen(kPlayerId, true);  // the new-player guide is no part of the road
        const std::wstring exe = (dist_ / "lobby.exe").wstring();
        lobby_ = std::make_unique<testkit::ChildProcess>(L"\"" + exe + L"\"", dist_.wstring());
        if (!lobby_->Started()) return Fail("lobby.exe to start", kNoLog);
        login_ = ReadyLogin(lobby_->Pid(), kBound);
        if (!login_) return Fail("the login window with its buttons enabled (the update check ended)", kLobbyLog | kServerLog);
        return Picture("01-login", login_);
    }

    bool LoggedInLobby() {
        EnterAccount(login_, kPlayer, kPlayerPassword);
        if (!wd::RealClick(wd::Control(login_, kLoginOk))) return Fail("the login button to take a click", kNoLog);
        if (!ShowsPlayer(lobby_->Pid(), kPlayerNick, kBound))
            return Fail("the main window showing the player " + Utf8(kPlayerNick), kLobbyLog | kServerLog);
        main_ = wd::FindWindowOf(lobby_->Pid(), {kMainTitle, L"#32770"});
        MoveClock(lobbyClock_, 3000);  // the broadcasts that follow a login
        HWND zones = Descendant(main_, kZoneList);
        HWND tree = Descendant(main_, kMatchTree);
        // The match's zone is the first (the lobby opens the zone the player saw last).
        POINT zone{};
        if (!ZoneRow(zones, 0, &zone, kBound)) return Fail("the zone list", kLobbyLog | kServerLog);
        if (!wd::RealClick(zones, zone)) return Fail("the first zone to take a click", kNoLog);
        if (!Await("the wallet and the match " + Utf8(kMatchName) + " in the tree", kLobbyLog | kServerLog, [&] {
                const RemoteTree remote(tree, lobby_->Pid());
                return !wd::SeenText(Descendant(main_, kCoin1)).empty() && remote.Find(kMatchName) != nullptr;
            }))
            return false;
        if (!Await("the followed awards in the wish box (from Granter.exe)", kLobbyLog | kServerLog,
                   [&] { return !wd::SeenText(Descendant(main_, kFirstAwardName)).empty(); }))
            return false;
        if (!Await("the right-hand frame's page and the login's two broadcasts", kLobbyLog | kServerLog, [&] {
                return platform_.log.Has("GET /web/right.html") && platform_.log.Count("-> CMD_SysBroadcast") >= 2;
            }))
            return false;
        return Picture("02-lobby", main_);
    }

    bool SignUpDialog() {
        HWND tree = Descendant(main_, kMatchTree);
        POINT button{};
        if (!TreeRowButton(tree, lobby_->Pid(), kMatchName, &button, kBound))
            return Fail("the row of " + Utf8(kMatchName) + " in the match tree", kLobbyLog);
        if (!wd::RealClick(tree, button)) return Fail("the match row's button to take a click", kNoLog);
        signUp_ = wd::WaitForWindow(lobby_->Pid(), {kMatchName, L"#32770"}, kBound);
        if (!signUp_)
            return Fail("the match's sign-up dialog (it shows once the match's server has sent its tables)",
                        kLobbyLog | kServerLog);
        HWND quick = wd::Control(signUp_, kQuickSignUp);
        if (!Await("the quick sign-up button, enabled", kLobbyLog,
                   [&] { return wd::IsSeen(quick) && ::IsWindowEnabled(quick); }))
            return false;
        return Picture("03-signup", signUp_);
    }

    bool Bets() {
        if (!wd::RealClick(wd::Control(signUp_, kQuickSignUp))) return Fail("the quick sign-up to take a click", kNoLog);
        if (!Await("the lobby to start Tabletop.exe", kLobbyLog, [&] {
                frame_ = std::make_unique<RunningProgram>(dist_ / "Tabletop.exe");
                return frame_->handle != nullptr;
            }))
            return false;
        const DWORD framePid = ::GetProcessId(frame_->handle);
        if (!Await("the frame's window with the plug-in's view", kFrameLog, [&] {
                frameMain_ = wd::FindWindowOf(framePid, {});
                return frameMain_ && (view_ = View(frameMain_)) != nullptr;
            }))
            return false;
        if (!Await("the first hand's bets, with the bet range at the plug-in", kFrameLog | kServerLog, [&] {
                const auto seen = table_->Observed();
                return seen.handsBegun == 1 && seen.phase == 3 && Received(FrameLog(dist_), 1003) == 1;
            }))
            return false;
        banker_ = table_->Observed().bankerSeat == table_->Observed().mySeat;
        MoveClock(tableClock_, 5 * kBotDelayMs);  // the others bet
        const int others = banker_ ? 5 : 4;
        if (!Await("the other players' bets at the frame", kFrameLog | kServerLog,
                   [&] { return Received(FrameLog(dist_), 1007) >= others; }))
            return false;
        if (!Picture("04-bets", frameMain_)) return false;
        if (banker_) return true;  // the banker bets nothing
        return Await("the player's bet, clicked, at the match service", kFrameLog | kServerLog, [&] {
            wd::RealClick(view_, BetButton(kBetButtonX));
            return wd::WaitUntil([&] { return !table_->Observed().betsTaken.empty(); }, 500);
        });
    }

    bool Arrangement() {
        if (!Await("the own five cards dealt in the view", kFrameLog | kServerLog,
                   [&] { return table_->Observed().phase == 4 && OwnCardsInPlace(view_); }))
            return false;
        const niuniu::Hand cards = table_->Observed().myCards;
        const std::vector<std::uint8_t> picks = ThreeToPick(cards);
        for (std::uint8_t card : picks)
            if (!wd::RealClick(view_, OwnCard(IndexIn(cards, card)))) return Fail("a card to take a click", kNoLog);
        if (!Await("the three picked cards at the match service", kFrameLog | kServerLog,
                   [&] { return table_->Observed().picks.size() == 1; }))
            return false;
        if (!Picture("05-arrangement", frameMain_)) return false;
        // The arranged button comes a moment after the deal.
        return Await("the arranged button's click at the match service", kFrameLog | kServerLog, [&] {
            wd::RealClick(view_, ArrangedButton());
            return wd::WaitUntil([&] { return table_->Observed().arrangements > 0; }, 500);
        });
    }

    bool Result() {
        MoveClock(tableClock_, 5 * kBotDelayMs);  // the others arrange
        if (!Await("the hand's result at the plug-in", kFrameLog | kServerLog,
                   [&] { return table_->Observed().phase == 5 && Received(FrameLog(dist_), 1005) == 1; }))
            return false;
        return Picture("06-result", frameMain_);
    }

    bool Prize() {
        MoveClock(tableClock_, kResultPauseMs);
        HWND panel = testkit::frame_panel::Panel(frameMain_);
        if (!Await("the prize in the frame's chat pane", kFrameLog | kServerLog, [&] {
                return table_->Observed().prizeSent &&
                       testkit::frame_panel::Contains(testkit::frame_panel::ChatOutput(panel), L"恭喜您在");
            }))
            return false;
        return Picture("07-prize", frameMain_);
    }

    void MoveClock(testkit::SteppedClock& clock, std::int64_t ms) {
        clock.Advance(ms);
        platform_.Server().Wake();
    }

    bool Await(const std::string& what, unsigned logs, const std::function<bool()>& done) {
        return wd::WaitUntil(done, kBound) || Fail(what + " did not come within " + std::to_string(kBound / 1000) + " s", logs);
    }

    bool Fail(const std::string& why, unsigned logs) {
        failure_ = why;
        std::string read;
        const auto add = [&](unsigned log, const char* name) {
            if (logs & log) read += (read.empty() ? "" : ", ") + distShown_ + "/" + name;
        };
        add(kLobbyLog, "playvane.log");
        add(kFrameLog, "bullrush/tabletoplog/");
        add(kServerLog, "platform-server.log");
        if (!read.empty()) failure_ += ".\nRead: " + read;
        return false;
    }

    // Asks the caller for a picture of the window as the screen shows it.
    bool Picture(const char* name, HWND window) {
        ::Sleep(kSettleMs);
        RECT r{};
        if (!::GetWindowRect(window, &r) || !wd::IsSeen(window)) return Fail(std::string(name) + ": its window is not seen", kNoLog);
        Say("picture " + std::string(name) + " " + std::to_string(r.left) + " " + std::to_string(r.top) + " " +
            std::to_string(r.right - r.left) + " " + std::to_string(r.bottom - r.top));
        char answer[16];
        std::fgets(answer, sizeof answer, stdin);  // at the end of the input: nobody takes pictures
        return true;
    }

    const std::string distShown_;
    const fs::path dist_, scenario_;
    testkit::SteppedClock lobbyClock_;  // the lobby server's line speed test measures real delays
    // The table's time: the wall clock of the tour's start, moved on only by the tour.
    testkit::SteppedClock tableClock_{testkit::SteppedClock::Held{0, static_cast<std::int64_t>(std::time(nullptr))}};
    testkit::LocalPlatform platform_;
    platform::MatchService* table_ = nullptr;
    std::unique_ptr<testkit::ChildProcess> lobby_;
    std::unique_ptr<RunningProgram> frame_;
    HWND login_ = nullptr, main_ = nullptr, signUp_ = nullptr, frameMain_ = nullptr, view_ = nullptr;
    bool banker_ = false;
    std::string failure_;
};

}  // namespace

int main() {
    _setmode(_fileno(stderr), _O_BINARY);  // lines end in "\n" alone
    int argc = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    if (!argv || argc != 3) {
        Say("usage: tour.exe DIST SCENARIO (Unix paths)");
        return 2;
    }
    const std::wstring dist = argv[1], scenario = argv[2];
    ::LocalFree(argv);
    return Tour(dist, scenario).Walk();
}
