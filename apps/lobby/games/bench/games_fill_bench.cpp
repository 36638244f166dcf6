// The games pane filling its tree with 1,000 and 10,000 matches under Wine:
// the time until the last row is in, and, while it fills, the longest gap
// between two messages the window's thread handles (a second thread posts a
// message every 5 ms). Printed as text; scripts/bench matches runs it.
#include "dskin.h"
#include "games_host.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr UINT WM_PING = WM_APP + 7;

std::vector<Clock::time_point> g_pings;

LRESULT CALLBACK PingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PING) {
        g_pings.push_back(Clock::now());
        return 0;
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

void FeedMatches(GamesHost& host, int n) {
    protocol::CMD_LeftZoneIdList zones;
    zones.zones = {{1, u"测试赛区", 1, 4, 4105}};
    host.Feed(zones);
    for (int i = 0; i < n; ++i) {
        protocol::CMD_AllMatchInfoRsp m;
        m.nFlag = protocol::kMatchListAdd;
        m.nZoneId = 1;
        m.nMatchId = 100000 + i;
        m.nGameId = 2301;
        m.strName = u"比赛";
        m.strCategory = u"定时赛" + std::u16string(1, char16_t(u'A' + i % 10));
        m.nMatchKind = i % 4 == 0 ? 3 : 2;
        m.nPlayerCount = 60;
        m.nMinPlayers = 6;
        m.plans = {protocol::MatchPlan{int64_t(i) * 4, 20260310200000, 3, true, 1},
                   protocol::MatchPlan{int64_t(i) * 4 + 1, 20260311200000, 1, true, 0}};
        host.Feed(m);
    }
}

struct Result {
    double fillMs = 0, longestGapMs = 0;
};

Result Run(int n) {
    GamesHost host;
    host.folder = u".";
    host.Create();
    FeedMatches(host, n);
    GamesHost::Pump();

    HWND ping = ::CreateWindowExW(0, L"LobbyBenchPing", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    std::atomic<bool> stop{false};
    std::thread pinger([&] {
        while (!stop) {
            ::PostMessageW(ping, WM_PING, 0, 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    g_pings.clear();
    const auto start = Clock::now();
    g_pings.push_back(start);
    host.Feed(protocol::CMD_AllMatchInfoRsp{});  // the end of the list: the tree fills
    MSG msg;
    while (host.Pane().MatchTree().Filling()) {
        if (::GetMessageW(&msg, nullptr, 0, 0) <= 0) break;
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    const auto done = Clock::now();
    g_pings.push_back(done);
    stop = true;
    pinger.join();
    ::DestroyWindow(ping);

    Result r;
    r.fillMs = std::chrono::duration<double, std::milli>(done - start).count();
    for (std::size_t i = 1; i < g_pings.size(); ++i)
        r.longestGapMs = std::max(r.longestGapMs, std::chrono::duration<double, std::milli>(g_pings[i] - g_pings[i - 1]).count());
    return r;
}

}  // namespace

int wmain() {
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path);
    folder.resize(folder.find_last_of(L'\\'));
    dsLoadSkin((folder + L"\\resource\\skin").c_str(), 0);
    WNDCLASSW wc{};
    wc.lpfnWndProc = PingProc;
    wc.lpszClassName = L"LobbyBenchPing";
    ::RegisterClassW(&wc);

    std::printf("%8s %12s %16s\n", "matches", "fill ms", "longest gap ms");
    double fill[2];
    const int sizes[] = {1000, 10000};
    for (int s = 0; s < 2; ++s) {
        const Result r = Run(sizes[s]);
        fill[s] = r.fillMs;
        std::printf("%8d %12.1f %16.1f\n", sizes[s], r.fillMs, r.longestGapMs);
    }
    std::printf("tree fill growth 1,000 -> 10,000: %.1fx (goal at most 12x); gap goal: under 100 ms\n", fill[1] / fill[0]);
    dsExitSkin();
    return 0;
}
