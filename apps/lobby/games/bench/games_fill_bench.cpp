// The games pane filling its tree under Wine with 1,000, 10,000 and 50,000
// matches: from the end of the list, the time until the first screen of
// rows shows (read from the tree's pixels) and until the last row is in,
// and the longest gap between two messages the window's thread handles
// meanwhile (a second thread posts one every 5 ms); then the same for the
// same list once more (a remove, a sign-up list or a list's end fills the
// tree again). Beside it the reference: a bare tree control (no skin, no
// subclass) given the same rows with its redrawing off, turned on once and
// drawn. Medians of the rounds; printed as text, scripts/bench matches runs it.
#include "dskin.h"
#include "games_host.h"

#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr UINT WM_PING = WM_APP + 7;
constexpr int kRounds = 3;

std::vector<Clock::time_point> g_pings;

LRESULT CALLBACK PingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PING) {
        g_pings.push_back(Clock::now());
        return 0;
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The list: ten categories, a quarter start-when-full matches, the rest
// timed matches with two starts.
std::vector<protocol::CMD_AllMatchInfoRsp> MakeMatches(int n) {
    std::vector<protocol::CMD_AllMatchInfoRsp> out;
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
        out.push_back(std::move(m));
    }
    return out;
}

// Whether the tree shows a row: its first row, a group, is drawn in the
// skin's blue, not in the tree's white.
bool FirstRowShows(HWND tree) {
    HDC dc = ::GetDC(tree);
    const COLORREF c = ::GetPixel(dc, 100, 16);
    ::ReleaseDC(tree, dc);
    return c != CLR_INVALID && c != RGB(255, 255, 255);
}

struct Fill {
    double firstScreenMs = -1, fillMs = 0, longestGapMs = 0;
};

// Hands the list's end to the pane and handles messages until the tree is
// full.
Fill Measure(GamesHost& host, HWND ping) {
    std::atomic<bool> stop{false};
    std::thread pinger([&] {
        while (!stop) {
            ::PostMessageW(ping, WM_PING, 0, 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    GamesHost::Pump();
    HWND tree = host.Pane().MatchTree().m_hWnd;
    Fill f;
    g_pings.clear();
    const auto start = Clock::now();
    g_pings.push_back(start);
    host.Feed(protocol::CMD_AllMatchInfoRsp{});  // the end of the list: the tree fills
    if (FirstRowShows(tree)) f.firstScreenMs = Ms(Clock::now() - start);
    MSG msg;
    while (host.Pane().MatchTree().Filling()) {
        if (::GetMessageW(&msg, nullptr, 0, 0) <= 0) break;
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
        if (f.firstScreenMs < 0 && FirstRowShows(tree)) f.firstScreenMs = Ms(Clock::now() - start);
    }
    const auto done = Clock::now();
    f.fillMs = Ms(done - start);
    g_pings.push_back(done);
    stop = true;
    pinger.join();
    for (std::size_t i = 1; i < g_pings.size(); ++i) f.longestGapMs = std::max(f.longestGapMs, Ms(g_pings[i] - g_pings[i - 1]));
    return f;
}

// The same rows in a bare tree control: groups, match rows, plan rows under
// their closed match rows.
double BareTree(int n) {
    HWND parent = ::CreateWindowExW(0, L"LobbyBenchPing", L"", WS_POPUP | WS_VISIBLE, 0, 0, 420, 560, nullptr, nullptr,
                                    nullptr, nullptr);
    HWND tree = ::CreateWindowExW(WS_EX_CLIENTEDGE, WC_TREEVIEWW, L"",
                                  WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_FULLROWSELECT |
                                      TVS_NOHSCROLL,
                                  0, 0, 416, 555, parent, nullptr, nullptr, nullptr);
    ::SendMessageW(tree, TVM_SETITEMHEIGHT, 32, 0);
    const auto insert = [&](HTREEITEM parentItem, const wchar_t* text) {
        TVINSERTSTRUCTW in{};
        in.hParent = parentItem;
        in.hInsertAfter = TVI_LAST;
        in.item.mask = TVIF_TEXT | TVIF_PARAM;
        in.item.pszText = const_cast<wchar_t*>(text);
        return reinterpret_cast<HTREEITEM>(::SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&in)));
    };
    const auto start = Clock::now();
    ::SendMessageW(tree, WM_SETREDRAW, FALSE, 0);
    HTREEITEM groups[10];
    for (HTREEITEM& g : groups) g = insert(TVI_ROOT, L"定时赛");
    for (int i = 0; i < n; ++i) {
        HTREEITEM match = insert(groups[i % 10], L"比赛");
        if (i % 4 != 0) {
            insert(match, L"开赛点");
            insert(match, L"开赛点");
        }
    }
    for (HTREEITEM g : groups) ::SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(g));
    ::SendMessageW(tree, WM_SETREDRAW, TRUE, 0);
    ::UpdateWindow(tree);
    const double ms = Ms(Clock::now() - start);
    ::DestroyWindow(parent);
    return ms;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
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
    HWND ping = ::CreateWindowExW(0, L"LobbyBenchPing", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);

    const int sizes[] = {1000, 10000, 50000};
    constexpr int kSizes = 3;
    // By measure, then by size.
    double medians[6][kSizes] = {};
    for (int k = 0; k < kSizes; ++k) {
        const int n = sizes[k];
        std::vector<double> runs[6];
        const auto list = MakeMatches(n);
        for (int round = 0; round < kRounds; ++round) {
            GamesHost host;
            host.folder = u".";
            host.Create();
            protocol::CMD_LeftZoneIdList zones;
            zones.zones = {{1, u"测试赛区", 1, 4, 4105}};
            host.Feed(zones);
            for (const auto& m : list) host.Feed(m);
            const Fill a = Measure(host, ping);
            const Fill b = Measure(host, ping);  // the same list again: every row goes and comes back
            runs[0].push_back(a.firstScreenMs);
            runs[1].push_back(a.fillMs);
            runs[2].push_back(a.longestGapMs);
            runs[3].push_back(b.fillMs);
            runs[4].push_back(b.longestGapMs);
            runs[5].push_back(BareTree(n));
        }
        for (int m = 0; m < 6; ++m) medians[m][k] = Median(runs[m]);
    }
    std::printf("games pane under Wine: ms from the end of the list, medians of %d rounds\n", kRounds);
    std::printf("%-28s %10s %10s %10s   %s\n", "matches", "1,000", "10,000", "50,000", "goal");
    const char* names[6] = {"first screen shown", "tree filled", "longest gap", "filled again (refill)",
                            "longest gap in the refill", "bare tree view (reference)"};
    const char* goals[6] = {"at most 100", "at most 1,500 at 10,000 (was 17,642 quiet)", "under 50", "-",
                            "under 50", "the system's tree view alone, no skin"};
    for (int m = 0; m < 6; ++m) {
        std::printf("%-28s", names[m]);
        for (int k = 0; k < kSizes; ++k) std::printf(" %10.1f", medians[m][k]);
        std::printf("   %s\n", goals[m]);
    }
    std::printf("(first screen: until the tree's first row shows in its pixels, -1: never; longest gap: between\n"
                " two messages handled while the tree fills, one posted every 5 ms; refill: the same list's end\n"
                " once more, as a sign-up list or a remove does; bare tree view: the same rows given at once to a\n"
                " tree view with its redrawing off, turned on once and drawn)\n");
    ::DestroyWindow(ping);
    dsExitSkin();
    return 0;
}
