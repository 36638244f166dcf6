// Shows the table with seats taken, for looking at (scripts/screenshot):
// three players, the banker, the clock and a table tip, until closed;
// with "exit", the exit dialog of a seated player over it.
//   table_preview [exit]
#include "game_going.h"
#include "logic.h"

#include "text/ansi.h"

#include <string>

using namespace cocos2d;

namespace {

HWND g_main = nullptr;
IGameLogicBR* g_logic = nullptr;
bool g_filled = false;
bool g_exitDialog = false;

HWND MainWindow() { return g_main; }
const GameHostHooks g_hooks{MainWindow, nullptr};

// Puts the table into a seated, playing state by writing the logic's fields and calling the table
// layer's setters: three players at view positions 1, 3 and 4 (the one at 4 with seat state 1, the
// others 2), the banker at view 3, a done mark at view 1, a ten-second countdown and a table tip.
void Fill() {
    GameGoing* t = g_logic->game_layer;
    g_logic->look_on = 1;
    g_logic->seated_count = 3;
    g_logic->game_state = 3;
    // The waiting tip is updated only after the seated count and game state are set, so it is
    // worked out from these values.
    t->updateWaitingTip();
    const char16_t* names[] = {u"东方不败", u"令狐冲", u"任盈盈"};
    const int views[] = {1, 3, 4}, faces[] = {3, 7, 12}, blood[] = {1200, 860, 2400};
    for (int i = 0; i < 3; ++i) {
        t->setSeatState(views[i], i == 2 ? 1 : 2);
        t->setSeatHead(views[i], faces[i]);
        t->setSeatBlood(views[i], blood[i]);
        t->setSeatName(text::to_ansi(names[i]).c_str(), views[i]);
    }
    t->setBanker(3, false);
    t->showSeatDone(1);
    t->startCountdown(10);
    t->showTableTip(text::to_ansi(u"欢迎进入自由场预祝您取得好成绩").c_str());
    if (g_exitDialog) {
        // look_on is cleared just before the dialog opens, so the dialog is shown as it is for a
        // seated player.
        g_logic->look_on = 0;
        t->showExitDialog();
    }
}

LRESULT CALLBACK MainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_LOGIC_REQUEST:
        // g_filled makes only the first ready request fill the table.
        if (wParam == LOGIC_REQ_READY && !g_filled) {
            g_filled = true;
            PostMessageW(hwnd, WM_APP, 0, 0);  // after the bind has finished
        }
        return 0;
    case WM_APP:
        Fill();
        return 0;
    // The logic is shut down before its window is destroyed.
    case WM_CLOSE:
        g_logic->Shutdown();
        DestroyWindow(hwnd);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

GAME_HOST_LINK(g_hooks)

int main(int argc, char** argv) {
    g_exitDialog = argc > 1 && std::string(argv[1]) == "exit";
    WNDCLASSW wc{};
    wc.lpfnWndProc = MainProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"TablePreview";
    RegisterClassW(&wc);
    // The client area is the table's 794 x 704; AdjustWindowRect grows it to the outer size for
    // this style.
    RECT r{0, 0, 794, 704};
    DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    AdjustWindowRect(&r, style, FALSE);
    g_main = CreateWindowExW(0, wc.lpszClassName, L"Niu-Niu table preview", style, 0, 0, r.right - r.left,
                             r.bottom - r.top, nullptr, nullptr, wc.hInstance, nullptr);
    ShowWindow(g_main, SW_SHOW);
    g_logic = new IGameLogicBR;
    RECT area{0, 0, 794, 704};
    // Init gets the same 794 x 704 area; its result becomes the exit code, 0 when it succeeds and
    // 1 when it fails.
    bool ok = g_logic->Init(&area);
    delete g_logic;
    return ok ? 0 : 1;
}
