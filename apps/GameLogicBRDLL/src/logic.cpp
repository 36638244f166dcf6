#include "logic.h"

#include "app_delegate.h"
#include "frame_link.h"
#include "game_going.h"
#include "resources.h"
#include "rules.h"

#include "text/ansi.h"

#include <GL/gl.h>
#include <mmsystem.h>

#include <cstdlib>
#include <cstring>
#include <memory>

using namespace cocos2d;

void (*g_frameHook)(LONGLONG counter) = nullptr;
LoopPacing g_loopPacing = LoopPacing::Wait;

namespace {

int g_loopDepth = 0;  // game loops running on this thread
bool g_tableBound = false;  // the running game loop's table has bound (the ready request went out)

// The version test's context, kept for the life of the process.
HWND g_testWindow = nullptr;
HDC g_testDc = nullptr;
HGLRC g_testContext = nullptr;

// A context on a hidden window of our own: with a pixel format on the
// frame's main window, the view inside it shows black under Wine.
bool MakeTestContext() {
    if (g_testContext) return wglMakeCurrent(g_testDc, g_testContext) != FALSE;
    WNDCLASSW wc{};
    wc.style = CS_OWNDC;
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"GameLogicBRTestContext";
    RegisterClassW(&wc);
    g_testWindow = CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 8, 8, nullptr, nullptr, wc.hInstance,
                                   nullptr);
    if (!g_testWindow) return false;
    g_testDc = GetDC(g_testWindow);
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = 40;
    pfd.nVersion = 1;
    pfd.dwFlags = 0x25;  // draw to window, support OpenGL, double buffer
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 32;
    pfd.cDepthBits = 24;
    pfd.cStencilBits = 8;
    pfd.iLayerType = PFD_MAIN_PLANE;
    int format = ChoosePixelFormat(g_testDc, &pfd);
    if (!format || !SetPixelFormat(g_testDc, format, &pfd)) return false;
    g_testContext = wglCreateContext(g_testDc);
    return g_testContext && wglMakeCurrent(g_testDc, g_testContext);
}

}  // namespace

bool GlVersionSupported(const char* version) {
    if (!version) return false;
    char* end = nullptr;
    long major = std::strtol(version, &end, 10);
    if (end == version) return false;
    long minor = 0;
    if (*end == '.') minor = std::strtol(end + 1, nullptr, 10);
    return major > 1 || (major == 1 && minor >= 3);
}

bool IGameLogicBR::Init(const RECT* area) {
    HWND frame = HostMainWindow();
    if (!area || !MakeTestContext()) return false;
    if (!GlVersionSupported(reinterpret_cast<const char*>(glGetString(GL_VERSION)))) return false;
    if (gl_view) return true;

    AppDelegate app;
    if (!app.initInstance()) {
        CCMessageBox("游戏初始化失败", "可以您的显卡不支持或者显卡驱动过低");
        return false;
    }
    gl_view = CCEGLView::sharedOpenGLView();
    int width = area->right - area->left, height = area->bottom - area->top;
    gl_view->resize(width, height);
    HWND view = gl_view->getHWnd();
    SetParent(view, frame);
    LONG_PTR style = GetWindowLongPtrW(view, GWL_STYLE) & ~static_cast<LONG_PTR>(WS_CAPTION);
    SetWindowLongPtrW(view, GWL_STYLE, frame ? style | WS_CHILD : style);  // a window without a parent is no child
    SetWindowPos(view, nullptr, area->left, area->top, width, height,
                 SWP_NOCOPYBITS | SWP_NOZORDER | SWP_FRAMECHANGED);
    g_tableBound = false;
    RunGameLoop(&app, this, g_loopPacing);
    // `this` may be gone: the frame can end the game from inside the loop.
    // A loop that ended before the table bound never told the frame it was
    // ready: the game could not start.
    return g_tableBound;
}

void IGameLogicBR::OnGameSound(const CMD_Gamesound& e) {
    if (!game_layer) return;
    if (e.nSoundType == CMD_Gamesound::kAll) game_layer->musicOn = game_layer->effectsOn = e.bOpen;
    else if (e.nSoundType == CMD_Gamesound::kMusic) game_layer->musicOn = e.bOpen;
    else if (e.nSoundType == CMD_Gamesound::kEffects) game_layer->effectsOn = e.bOpen;
    game_layer->sendLog(game_layer->musicOn ? u"背景音乐开" : u"背景音乐关");
    game_layer->sendLog(game_layer->effectsOn ? u"音效开" : u"音效关");
    if (game_layer->musicOn) CocosDenshion::SimpleAudioEngine::sharedEngine()->playBackgroundMusic(res::kMusic, true);
    else CocosDenshion::SimpleAudioEngine::sharedEngine()->stopBackgroundMusic();
}

void IGameLogicBR::OnWindowMessage(MSG* msg) {
    if (!msg) return;
    if (!game_layer) {
        // An ended engine binds nothing: its scene is about to go.
        if (CCDirector::sharedDirector()->isEnded()) return;
        CCScene* scene = CCDirector::sharedDirector()->getRunningScene();
        if (!scene) return;
        auto* layer = dynamic_cast<GameGoing*>(scene->getChildByTag(0));
        if (!layer) {
            // The scene runs without its table: it never binds, so nothing
            // could start. The engine ends and with it the loop.
            RequestFrame(LOGIC_REQ_LOG, reinterpret_cast<LPARAM>(text::to_ansi(u"牌桌没有建立，游戏无法开始").c_str()));
            CCDirector::sharedDirector()->end();
            return;
        }
        game_layer = layer;
        g_tableBound = true;
        layer->setLogic(this);
        RequestFrame(LOGIC_REQ_READY, 0);
        return;
    }
    CCPoint p;
    if (gl_view && MouseToScene(*msg, gl_view->getHWnd(), VisibleTop().y, p)) game_layer->onMouseMove(p);
}

bool MouseToScene(const MSG& msg, HWND view, float top, CCPoint& out) {
    if (msg.message != WM_MOUSEMOVE || !view || msg.hwnd != view) return false;  // only moves over the view
    out = ccp(static_cast<short>(LOWORD(msg.lParam)), top - static_cast<short>(HIWORD(msg.lParam)));
    return true;
}

namespace {

// Gives a member's storage back and leaves it as new.
template <class T>
void Renew(T& member) {
    std::destroy_at(&member);
    std::construct_at(&member);
}

}  // namespace

bool IGameLogicBR::Shutdown() {
    CCDirector::sharedDirector()->end();
    // The table goes with the engine's purge: let go of it now (the scene
    // may be gone already when the view closed, so it is not touched).
    game_layer = nullptr;
    // Outside the loop nobody else would finish the engine: the view, whose
    // window procedure lives in this library, must be gone before unloading.
    if (g_loopDepth == 0) CCDirector::sharedDirector()->purgeIfEnded();
    // The frame frees this object without a destructor (the interface has
    // none): what it holds goes back now.
    delete game_end;
    game_end = nullptr;
    Renew(my_info);
    Renew(seat_info);
    Renew(turn_start);
    Renew(players);
    return true;
}

namespace {

// The engine is gone when the director has ended (the purge closes the view)
// or somebody closed the view window.
bool EngineGone() {
    CCDirector* director = CCDirector::sharedDirector();
    CCEGLView* view = CCEGLView::sharedOpenGLView();
    if (!view || !view->isOpen()) director->end();
    return director->purgeIfEnded();
}

}  // namespace

int RunGameLoop(CCApplication* app, IGameLogicBR* logic, LoopPacing pacing) {
    LARGE_INTEGER frequency, counter;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    const LONGLONG start = counter.QuadPart;
    if (!app->applicationDidFinishLaunching()) return 0;
    CCDirector* director = CCDirector::sharedDirector();
    app->setAnimationInterval(director->getAnimationInterval());
    FramePacer pacer(start, app->getAnimationInterval());
    CCEGLView* view = CCEGLView::sharedOpenGLView();
    if (view) ShowWindow(view->getHWnd(), SW_SHOW);
    bool bindPosted = false;
    const GameHostHooks* host = FindGameHost();
    timeBeginPeriod(1);
    ++g_loopDepth;
    int result = 0;
    MSG msg;
    for (;;) {
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                result = static_cast<int>(msg.wParam);
                PostQuitMessage(result);  // the loops outside end too
                break;
            }
            logic->OnWindowMessage(&msg);
            // A move the frame's pre-translation took has been dispatched
            // there (a dialog's IsDialogMessage does): not a second time.
            const bool taken = msg.message == WM_MOUSEMOVE && host && host->preTranslate && host->preTranslate(&msg);
            HACCEL accelerators = app->getAccelerator();
            if (!taken && (!accelerators || !TranslateAcceleratorW(msg.hwnd, accelerators, &msg))) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
            result = static_cast<int>(msg.wParam);
            if (EngineGone()) break;
            continue;
        }
        if (EngineGone()) break;
        QueryPerformanceCounter(&counter);
        const LONGLONG now = counter.QuadPart;
        if (pacer.Due(now)) {
            director->mainLoop();
            if (g_frameHook) g_frameHook(now);
            if (!bindPosted && view) {
                bindPosted = true;  // the first frame runs the scene: a message now binds the table
                PostMessageW(view->getHWnd(), WM_NULL, 0, 0);
            }
            continue;
        }
        if (pacing == LoopPacing::Sleep0) {
            Sleep(0);
            continue;
        }
        // Until a message comes or the next frame is due, rounded up.
        const LONGLONG ticks = pacer.TicksLeft(now);
        const DWORD wait = static_cast<DWORD>((ticks * 1000 + frequency.QuadPart - 1) / frequency.QuadPart);
        MsgWaitForMultipleObjectsEx(0, nullptr, wait, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
    --g_loopDepth;
    timeEndPeriod(1);
    return result;
}
