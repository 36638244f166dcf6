// The idle table: processor time and frame pacing of the plug-in's loop
// beside the same scene run by the loop that spins with Sleep(0), in one
// run, alternating, medians of several runs.
//   plugin_bench [seconds per run, default 10] [runs of each, default 3]
#include "logic.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace cocos2d;

namespace {

// The bench's own window. The plug-in gets it through MainWindow, and it receives the timer that
// ends each run.
HWND g_main = nullptr;
// One performance-counter reading per frame, pushed by the frame hook in RunOnce and cleared at
// the start of each run.
std::vector<LONGLONG> g_frames;
// The processor time of the idle table, from the first frame one second
// after start-up (pictures loaded) to the last frame.
double g_cpuStart = -1, g_cpuEnd = 0;
// The counter readings at which g_cpuStart and g_cpuEnd were taken, so processor time is divided
// by that same span.
LONGLONG g_cpuStartAt = 0, g_cpuEndAt = 0;

HWND MainWindow() { return g_main; }
// No pre-translation hook is given, so the plug-in's loop finds none to call.
const GameHostHooks g_hooks{MainWindow, nullptr};

// The run's timer removes itself and posts WM_QUIT, which ends the plug-in's loop so Init returns.
// Logic requests are answered with 0 and otherwise dropped.
LRESULT CALLBACK MainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_TIMER) {
        KillTimer(hwnd, wParam);
        PostQuitMessage(0);
        return 0;
    }
    if (msg == WM_LOGIC_REQUEST) return 0;
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

double CpuSeconds() {
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    // FILETIME counts 100 ns units, so 25,000,000 units give 2.5 s.
    auto s = [](FILETIME f) { return (static_cast<ULONGLONG>(f.dwHighDateTime) << 32 | f.dwLowDateTime) / 1e7; };
    return s(kernel) + s(user);
}

struct Result {
    double cpu, fps, p99ms;
};

Result RunOnce(LoopPacing pacing, int seconds) {
    g_frames.clear();
    g_frames.reserve(static_cast<std::size_t>(seconds) * 200);
    g_cpuStart = -1;
    // The hook reads the counter frequency on every frame. The first frame that is at least one
    // frequency's worth of ticks (one second) after the first frame starts the processor measure.
    // Every later frame moves its end. With a frequency of 10,000,000, the frame at front +
    // 10,000,000 starts it.
    g_frameHook = [](LONGLONG c) {
        g_frames.push_back(c);
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        if (g_cpuStart < 0 && c - g_frames.front() >= f.QuadPart) g_cpuStart = CpuSeconds(), g_cpuStartAt = c;
        if (g_cpuStart >= 0) g_cpuEnd = CpuSeconds(), g_cpuEndAt = c;
    };
    g_loopPacing = pacing;
    // The timer must exist before Init, since Init does not return until the loop ends.
    SetTimer(g_main, 1, static_cast<UINT>(seconds) * 1000, nullptr);
    auto* logic = new IGameLogicBR;
    RECT area{0, 0, 794, 704};
    logic->Init(&area);
    delete logic;
    // The shared director is ended and reset before the next run builds its scene in the same
    // process.
    CCDirector::sharedDirector()->end();
    CCDirector::sharedDirector()->reset();
    MSG quit;
    // Leaving WM_QUIT in the queue would end the next run's loop at its first message.
    PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);  // the loop hands WM_QUIT on

    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    std::vector<double> gaps;
    for (std::size_t i = 1; i < g_frames.size(); ++i)
        gaps.push_back(static_cast<double>(g_frames[i] - g_frames[i - 1]) * 1000.0 / static_cast<double>(f.QuadPart));
    std::sort(gaps.begin(), gaps.end());
    // The span is in seconds. With fewer than two frames it is 1, so the division below stays
    // defined.
    double span = g_frames.size() > 1 ? static_cast<double>(g_frames.back() - g_frames.front()) / f.QuadPart : 1;
    // The index is size*99/100, capped at the last gap. 600 gaps give index 594, and 1 gap gives
    // index 0.
    double p99 = gaps.empty() ? 0 : gaps[std::min(gaps.size() - 1, gaps.size() * 99 / 100)];
    double idle = g_cpuEndAt > g_cpuStartAt ? static_cast<double>(g_cpuEndAt - g_cpuStartAt) / f.QuadPart : 0;
    // For example, 0.6 s of processor time over 12 s of idle table gives 0.5.
    double cpu = idle > 0 ? (g_cpuEnd - g_cpuStart) * 10 / idle : 0;  // seconds per 10 s of idle table
    // Frames per second counts intervals, not frames: 601 frames over 10 s give 60.
    return {cpu, g_frames.size() > 1 ? (g_frames.size() - 1) / span : 0, p99};
}

// For an even count this takes the upper middle value, so {1,2,3,4} gives 3.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

GAME_HOST_LINK(g_hooks)

int main(int argc, char** argv) {
    // A run length below 1, or one that atoi cannot read (0), becomes 1.
    int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    WNDCLASSW wc{};
    wc.lpfnWndProc = MainProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"PluginBench";
    RegisterClassW(&wc);
    g_main = CreateWindowExW(0, wc.lpszClassName, L"plugin bench", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 820,
                             760, nullptr, nullptr, wc.hInstance, nullptr);
    ShowWindow(g_main, SW_SHOW);
    // Index 0 holds the waiting loop and index 1 the Sleep(0) loop.
    std::vector<double> cpu[2], fps[2], p99[2];
    // Each round runs the waiting loop, then the Sleep(0) loop, so the two alternate.
    for (int r = 0; r < runs; ++r)
        for (int k = 0; k < 2; ++k) {
            Result res = RunOnce(k == 0 ? LoopPacing::Wait : LoopPacing::Sleep0, seconds);
            cpu[k].push_back(res.cpu), fps[k].push_back(res.fps), p99[k].push_back(res.p99ms);
            std::printf("run %d %-14s cpu %6.2f s/10 s  %6.1f fps  p99 %5.1f ms\n", r + 1,
                        k == 0 ? "waiting loop" : "Sleep(0) loop", res.cpu, res.fps, res.p99ms);
        }
    double ours = Median(cpu[0]), spin = Median(cpu[1]);
    std::printf("\nidle table, %d s a run, medians of %d runs\n", seconds, runs);
    // The ratio is 0 when the Sleep(0) loop measured no processor time.
    std::printf("  processor time per 10 s: waiting loop %.2f s, Sleep(0) loop %.2f s, ratio %.3f (goal at most 0.25)\n", ours,
                spin, spin > 0 ? ours / spin : 0);
    std::printf("  frame pacing:   waiting loop %.1f fps, p99 interval %.1f ms (goal 60 fps, p99 under 25 ms)\n",
                Median(fps[0]), Median(p99[0]));
    std::printf("                  Sleep(0) loop %.1f fps, p99 interval %.1f ms\n", Median(fps[1]), Median(p99[1]));
    DestroyWindow(g_main);
    return 0;
}
