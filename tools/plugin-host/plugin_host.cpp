// The table frame's side of the game plug-in interface, in a small window:
// loads GameLogicBRDLL.dll, runs its Init in the game area, serves its
// requests, then shuts it down and unloads it. For development, screenshots
// and the plug-in's window tests.
//   plugin-host [--mode show|quit|exit|pass|click|move|hand|unbound] [--stage S] [--seconds N]
// show: runs until the window is closed (or N seconds, when given);
// quit: a WM_QUIT right after the ready request must end Init;
// exit: the plug-in is shut down and freed from inside its own loop (as
//       the exit request does) and the loop must end without it;
// pass: a WM_NULL and a WM_CLOSE posted to another window of the thread
//       must reach that window and leave the game running;
// click: a click on the bottom seat's sit-down button in the view must ask
//       the frame to send a sit-down for seat 1;
// move: mouse moves over another window of the thread go to the host's
//       pre-translation, which dispatches them as a dialog does: each must
//       reach that window once;
// hand: replays the wire frames of one hand (hand_frames.h) into the
//       plug-in; with --stage seating|bets|deal|result it stops there (for
//       screenshots), else it plays the whole hand and checks what the
//       table logged: the seats, the deal and the own score;
// unbound: a WM_QUIT is queued before Init, so the loop ends before the
//       table binds: Init must fail without the ready request.
// Exit code 0 when every check of the mode holds; the log says which failed.
#include "gamelogic/game_logic.h"
#include "hand_frames.h"
#include "protocol/game_messages.h"
#include "wirepack/frame.h"

#include <tlhelp32.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace {

constexpr int kAreaWidth = 794, kAreaHeight = 704, kPanelWidth = 206;
constexpr UINT WM_HOST_END_GAME = WM_APP + 1;
constexpr UINT WM_HOST_CLICKED = WM_APP + 2;  // posted after the clicks: they have been handled when it comes
constexpr int kMoves = 3;
constexpr UINT_PTR kSecondsTimer = 1;
constexpr UINT_PTR kReplayTimer = 2;
constexpr UINT_PTR kSettleTimer = 3;  // the hand's last animations

enum class Mode { Show, Quit, Exit, Pass, Click, Move, Hand, Unbound };

struct Host {
    Mode mode = Mode::Show;
    HWND main = nullptr;
    HWND helper = nullptr;  // another window of the thread
    IGameLogicBase* logic = nullptr;
    int ready = 0;
    int logs = 0;
    bool helperSawNull = false, helperSawClose = false;
    int helperMoves = 0, preTranslatedMoves = 0;
    int sitDownSeat = 0;
    HWND view = nullptr;
    bool failed = false;
    std::vector<HandFrame> frames;
    std::size_t next = 0;
    std::string stage;  // stop the replay here; empty: the whole hand
    std::vector<std::string> logLines;
} g_host;

void Fail(const char* what) {
    std::printf("FAILED: %s\n", what);
    g_host.failed = true;
}

// The exit request's handling: shut the plug-in down and free it; the
// loop it runs in must not touch it again.
void EndGame() {
    if (!g_host.logic) return;
    g_host.logic->Shutdown();
    ::operator delete(static_cast<void*>(g_host.logic));  // no destructor: the interface has none
    g_host.logic = nullptr;
}

// The view is the plug-in's window in the game area.
void CheckView() {
    g_host.view = FindWindowExW(g_host.main, nullptr, L"SceneEngineView", nullptr);
    if (!g_host.view) return Fail("the view is a child of the main window");
    RECT r;
    GetWindowRect(g_host.view, &r);
    MapWindowPoints(nullptr, g_host.main, reinterpret_cast<POINT*>(&r), 2);
    if (r.left != 0 || r.top != 0 || r.right != kAreaWidth || r.bottom != kAreaHeight) Fail("the view fills the area");
    LONG_PTR style = GetWindowLongPtrW(g_host.view, GWL_STYLE);
    if (!(style & WS_CHILD) || (style & WS_CAPTION) == WS_CAPTION || !(style & WS_VISIBLE))
        Fail("the view is a visible child without a caption");
}

// Hands the next frame of the hand to the plug-in as the frame does.
void ReplayNext() {
    KillTimer(g_host.main, kReplayTimer);
    if (!g_host.logic || g_host.next >= g_host.frames.size()) return;
    const HandFrame& f = g_host.frames[g_host.next++];
    wirepack::MsgRef<wirepack::IMsgReader> reader(wirepack::NewMsgReader());
    if (!wirepack::ParseFrame(reader.get(), f.bytes.data(), f.bytes.size())) return Fail("a frame of the hand parses");
    g_host.logic->OnMessage(reader.get());
    if (f.stage && g_host.stage == f.stage) return;  // stay at this stage
    if (g_host.next < g_host.frames.size())
        SetTimer(g_host.main, kReplayTimer, g_host.frames[g_host.next].delayMs + 1, nullptr);
    else if (g_host.stage.empty())
        SetTimer(g_host.main, kSettleTimer, 2500, nullptr);
}

bool Logged(const wchar_t* line) {
    char ansi[256] = {};
    WideCharToMultiByte(CP_ACP, 0, line, -1, ansi, sizeof ansi, nullptr, nullptr);
    for (const std::string& l : g_host.logLines)
        if (l == ansi) return true;
    return false;
}

void CheckHand() {
    for (const wchar_t* line : {L"设定玩家0状态为playing", L"设定玩家4状态为playing", L"设立庄家2", L"玩家积分-466",
                                L"玩家积分1198", L"玩家积分-732"})
        if (!Logged(line)) Fail("the table logged each step of the hand");
}

void OnReady() {
    ++g_host.ready;
    CheckView();
    CMD_Gamesound sound;  // EnableSound 1, PlayMusic 0, GameSnd 0
    sound.nSoundType = CMD_Gamesound::kAll;
    sound.bOpen = false;
    if (g_host.logic) g_host.logic->OnFrameEvent(&sound);
    switch (g_host.mode) {
    case Mode::Quit:
        PostQuitMessage(7);
        break;
    case Mode::Exit:
        PostMessageW(g_host.main, WM_HOST_END_GAME, 0, 0);
        break;
    case Mode::Pass:
        PostMessageW(g_host.helper, WM_NULL, 0, 0);
        PostMessageW(g_host.helper, WM_CLOSE, 0, 0);
        break;
    case Mode::Click:
        if (HWND view = FindWindowExW(g_host.main, nullptr, L"SceneEngineView", nullptr)) {
            LPARAM at = MAKELPARAM(401, kAreaHeight - 170);  // the bottom seat spot, in view pixels
            PostMessageW(view, WM_LBUTTONDOWN, MK_LBUTTON, at);
            PostMessageW(view, WM_LBUTTONUP, 0, at);
        }
        PostMessageW(g_host.main, WM_HOST_CLICKED, 0, 0);
        break;
    case Mode::Move:
        for (int i = 0; i < kMoves; ++i) PostMessageW(g_host.helper, WM_MOUSEMOVE, 0, MAKELPARAM(i, i));
        PostMessageW(g_host.main, WM_HOST_CLICKED, 0, 0);
        break;
    case Mode::Hand:
        g_host.frames = OneHandFrames();
        SetTimer(g_host.main, kReplayTimer, 1, nullptr);
        break;
    case Mode::Show:
        break;
    }
}

void OnSend(const protocol::CMD_base* m) {
    if (m) std::printf("plug-in sends kind %d id %d\n", m->kind, m->id);
    if (m && m->kind == protocol::MSG_KIND_PLATFORM && m->id == protocol::CMD_RegularAct::kId) {
        auto* act = static_cast<const protocol::CMD_RegularAct*>(m);
        if (act->nActType == protocol::CMD_RegularAct::kSitDown) g_host.sitDownSeat = act->nSeat;
    }
}

LRESULT CALLBACK HelperProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NULL) g_host.helperSawNull = true;
    if (msg == WM_MOUSEMOVE) ++g_host.helperMoves;
    if (msg == WM_CLOSE) {
        g_host.helperSawClose = true;
        PostQuitMessage(9);  // the game went on past both: now end it
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK MainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_LOGIC_REQUEST:
        if (wParam == LOGIC_REQ_READY) OnReady();
        if (wParam == LOGIC_REQ_SEND) OnSend(reinterpret_cast<const protocol::CMD_base*>(lParam));
        if (wParam == LOGIC_REQ_LOG && lParam) {
            ++g_host.logs;
            g_host.logLines.push_back(reinterpret_cast<const char*>(lParam));
            std::printf("plug-in log: %s\n", reinterpret_cast<const char*>(lParam));
        }
        if (wParam == LOGIC_REQ_EXIT) PostMessageW(hwnd, WM_HOST_END_GAME, 0, 0);
        return 0;
    case WM_HOST_END_GAME:
        EndGame();
        return 0;
    case WM_HOST_CLICKED:
        PostQuitMessage(0);
        return 0;
    case WM_TIMER:
        if (wParam == kSecondsTimer) PostQuitMessage(0);
        if (wParam == kReplayTimer) ReplayNext();
        if (wParam == kSettleTimer) {
            KillTimer(hwnd, kSettleTimer);
            CheckHand();
            PostQuitMessage(0);
        }
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT panel{kAreaWidth, 0, kAreaWidth + kPanelWidth, kAreaHeight};
        HBRUSH brush = CreateSolidBrush(RGB(36, 44, 58));
        FillRect(dc, &panel, brush);
        DeleteObject(brush);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(220, 200, 190));
        TextOutW(dc, kAreaWidth + 16, 16, L"比赛信息", 4);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_CLOSE:
        if (g_host.logic) {
            CMD_GameExit exitEvent;
            g_host.logic->OnFrameEvent(&exitEvent);
        }
        EndGame();
        DestroyWindow(hwnd);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

HWND MainWindow() { return g_host.main; }
// As a dialog's pre-translation: the helper's mouse moves are dispatched
// here and reported as handled.
bool PreTranslate(MSG* msg) {
    if (g_host.mode != Mode::Move || msg->hwnd != g_host.helper || msg->message != WM_MOUSEMOVE) return false;
    ++g_host.preTranslatedMoves;
    DispatchMessageW(msg);
    return true;
}
const GameHostHooks g_hooks{MainWindow, PreTranslate};

int ThreadCount() {
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snap == INVALID_HANDLE_VALUE) return -1;
    THREADENTRY32 t{};
    t.dwSize = sizeof t;
    int n = 0;
    for (BOOL ok = Thread32First(snap, &t); ok; ok = Thread32Next(snap, &t))
        n += t.th32OwnerProcessID == GetCurrentProcessId();
    CloseHandle(snap);
    return n;
}

}  // namespace

GAME_HOST_LINK(g_hooks)

int wmain(int argc, wchar_t** argv) {
    int seconds = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::wcscmp(argv[i], L"--mode") == 0) {
            std::wstring m = argv[i + 1];
            g_host.mode = m == L"quit"    ? Mode::Quit
                          : m == L"exit"  ? Mode::Exit
                          : m == L"pass"  ? Mode::Pass
                          : m == L"click" ? Mode::Click
                          : m == L"move"  ? Mode::Move
                          : m == L"hand"  ? Mode::Hand
                          : m == L"unbound" ? Mode::Unbound
                                          : Mode::Show;
        } else if (std::wcscmp(argv[i], L"--stage") == 0) {
            for (const wchar_t* c = argv[i + 1]; *c; ++c) g_host.stage += static_cast<char>(*c);
        } else if (std::wcscmp(argv[i], L"--seconds") == 0) {
            seconds = _wtoi(argv[i + 1]);
        }
    }
    setvbuf(stdout, nullptr, _IONBF, 0);
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW wc{};
    wc.lpfnWndProc = MainProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.lpszClassName = L"PluginHostMain";
    RegisterClassW(&wc);
    wc.lpfnWndProc = HelperProc;
    wc.lpszClassName = L"PluginHostHelper";
    RegisterClassW(&wc);

    RECT r{0, 0, kAreaWidth + kPanelWidth, kAreaHeight};
    DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
    AdjustWindowRect(&r, style, FALSE);
    g_host.main = CreateWindowExW(0, L"PluginHostMain", L"Niu-Niu plug-in host", style, 0, 0, r.right - r.left,
                                  r.bottom - r.top, nullptr, nullptr, instance, nullptr);
    g_host.helper = CreateWindowExW(0, L"PluginHostHelper", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, instance,
                                    nullptr);
    ShowWindow(g_host.main, SW_SHOW);
    UpdateWindow(g_host.main);
    if (seconds > 0) SetTimer(g_host.main, kSecondsTimer, static_cast<UINT>(seconds) * 1000, nullptr);

    const int threadsBefore = ThreadCount();
    HMODULE dll = LoadLibraryW(kGameLogicLibrary);
    auto create = dll ? reinterpret_cast<CreateGameLogicFn>(
                            reinterpret_cast<void*>(GetProcAddress(dll, kCreateGameLogicExport)))
                      : nullptr;
    if (!create || !(g_host.logic = create())) {
        std::printf("载入 GameLogicBase失败\n");
        return 2;
    }
    RECT area{0, 0, kAreaWidth, kAreaHeight};
    const bool binds = g_host.mode != Mode::Unbound;
    if (!binds) PostQuitMessage(5);
    bool ok = g_host.logic->Init(&area);
    std::printf("Init returned %s, ready sent %d time(s), %d log line(s)\n", ok ? "true" : "false", g_host.ready,
                g_host.logs);
    if (ok != binds) Fail(binds ? "Init" : "Init fails when the table never bound");
    if (g_host.ready != (binds ? 1 : 0)) Fail(binds ? "ready sent once" : "no ready without the table");
    if (g_host.logs == 0) Fail("the table logged its start");
    if (g_host.mode == Mode::Pass && !(g_host.helperSawNull && g_host.helperSawClose))
        Fail("WM_NULL and WM_CLOSE of another window passed on");
    if (g_host.mode == Mode::Exit && g_host.logic) Fail("the plug-in was ended from inside its loop");
    if (g_host.mode == Mode::Click && g_host.sitDownSeat != 1) Fail("a click on a sit-down button asks for its seat");
    if (g_host.mode == Mode::Move) {
        std::printf("mouse moves: %d pre-translated, %d reached the window\n", g_host.preTranslatedMoves,
                    g_host.helperMoves);
        if (g_host.preTranslatedMoves != kMoves) Fail("every mouse move goes to the host's pre-translation");
        if (g_host.helperMoves != kMoves) Fail("each mouse move reaches its window once");
    }
    MSG quit;
    bool requeued = PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
    if (g_host.mode == Mode::Quit && !(requeued && quit.wParam == 7)) Fail("WM_QUIT handed on to the frame");
    if (g_host.mode == Mode::Unbound && !(requeued && quit.wParam == 5)) Fail("WM_QUIT handed on to the frame");

    if (g_host.mode == Mode::Quit && g_host.logic) {
        if (!g_host.logic->Init(&area) || g_host.ready != 1) Fail("a second Init returns true and does nothing");
    }
    EndGame();
    FreeLibrary(dll);
    if (g_host.view && IsWindow(g_host.view)) Fail("the view is gone after shutdown and unloading");
    int threadsAfter = ThreadCount();
    std::printf("threads before the plug-in %d, after unloading %d\n", threadsBefore, threadsAfter);
    if (threadsAfter > threadsBefore) Fail("nothing left running");
    if (IsWindow(g_host.main)) DestroyWindow(g_host.main);
    return g_host.failed ? 1 : 0;
}
