// The table scene on the engine without a window, for the plug-in's tests:
// a platform whose pictures all exist and whose clock the test moves, and
// this program as the frame, recording every request of the plug-in.
// Include in one source file per test program (it exports the host link).
#pragma once

#include "game_going.h"
#include "logic.h"
#include "resources.h"

#include "hand_frames.h"
#include "text/ansi.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace cocos2d;

namespace table_test {

// Every picture exists (64 x 64, or the sheet sizes the scene cuts), text
// is 10 pixels a character, the clock is the test's.
class FakePlatform : public ScenePlatform {
public:
    bool missing = false;
    double clock = 0;
    // When set, the machine's own pictures (the installed art) and texts.
    ScenePlatform* machine = nullptr;
    bool loadImage(const std::string& path, Image& out) override {
        if (machine) return machine->loadImage(path, out);
        if (missing) return false;
        out.width = out.height = 64;
        if (path == res::kCard) out.width = 13 * 71, out.height = 5 * 96;
        if (path == res::kMultiple) out.width = 160, out.height = 36;
        out.rgba.assign(static_cast<std::size_t>(out.width) * out.height * 4, 255);
        return true;
    }
    bool renderText(const std::string& text, const std::string& font, float size, Image& out) override {
        if (machine) return machine->renderText(text, font, size, out);
        out.width = static_cast<int>(text.size()) * 10;
        out.height = static_cast<int>(size) + 4;
        out.rgba.assign(static_cast<std::size_t>(out.width) * out.height * 4, 255);
        return true;
    }
    std::vector<std::string> logs;  // the engine's log lines
    void log(const char* line) override { logs.push_back(line); }
    void messageBox(const char*, const char*) override {}
    void playEffect(const std::string&) override {}
    void playMusic(const std::string&, bool) override {}
    void stopMusic() override {}
    double now() override { return clock; }
};

class FakeView : public CCGLViewBase {
public:
    CCSize getSize() const override { return CCSize(794, 704); }
    Renderer* beginFrame() override { return nullptr; }
    void present() override {}
    void release() override {}
};

// The frame's side: a window that records the requests.
struct Requests {
    std::vector<std::string> logs;
    std::vector<std::pair<int, int>> regularActs;  // type, seat
    // Every message sent, as the frame would put it on the wire.
    std::vector<std::vector<std::uint8_t>> sent;
    std::vector<std::pair<std::string, COLORREF>> chats;
    int exits = 0;
    int ready = 0;
};
Requests g_requests;
HWND g_frame = nullptr;

LRESULT CALLBACK FrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != WM_LOGIC_REQUEST) return DefWindowProcW(hwnd, msg, wParam, lParam);
    if (wParam == LOGIC_REQ_LOG) g_requests.logs.push_back(text::to_utf8(text::from_ansi(reinterpret_cast<const char*>(lParam))));
    if (wParam == LOGIC_REQ_READY) ++g_requests.ready;
    if (wParam == LOGIC_REQ_EXIT) ++g_requests.exits;
    if (wParam == LOGIC_REQ_CHAT) {
        auto* line = reinterpret_cast<const ChatLine*>(lParam);
        g_requests.chats.push_back({text::to_utf8(reinterpret_cast<const char16_t*>(line->text)), line->colour});
    }
    if (wParam == LOGIC_REQ_SEND) {
        auto* m = reinterpret_cast<protocol::CMD_base*>(lParam);
        if (auto* act = dynamic_cast<protocol::CMD_RegularAct*>(m)) g_requests.regularActs.push_back({act->nActType, act->nSeat});
        g_requests.sent.push_back(WireFrame(*m));
    }
    return 0;
}

HWND MainWindow() { return g_frame; }
const GameHostHooks g_hooks{MainWindow, nullptr};

// The frame's window (made once) and a fresh record of requests.
void StartFrame() {
    if (!g_frame) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = FrameProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"TableTestFrame";
        RegisterClassW(&wc);
        g_frame = CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance,
                                  nullptr);
    }
    g_requests = {};
}

}  // namespace table_test

using namespace table_test;
GAME_HOST_LINK(g_hooks)

class Table : public ::testing::Test {
protected:
    FakePlatform platform;
    FakeView view;
    CCGLViewBase* drawTo = &view;  // what the director draws into
    IGameLogicBR logic;
    GameGoing* table = nullptr;

    void SetUp() override {
        StartFrame();
        SetPlatform(&platform);
        CCDirector::sharedDirector()->reset();
        CCDirector::sharedDirector()->setOpenGLView(drawTo);
        CCDirector::sharedDirector()->runWithScene(GameGoing::scene());
        Frame(0);
        table = dynamic_cast<GameGoing*>(CCDirector::sharedDirector()->getRunningScene()->getChildByTag(0));
        ASSERT_NE(table, nullptr);
        table->setLogic(&logic);
        logic.game_layer = table;
    }
    void TearDown() override {
        CCDirector::sharedDirector()->reset();
        SetPlatform(nullptr);
    }
    // One frame `dt` seconds after the last.
    void Frame(double dt) {
        platform.clock += dt;
        CCDirector::sharedDirector()->mainLoop();
    }
    void Seconds(double s) {
        for (int i = 0; i < static_cast<int>(s * 10 + 0.5); ++i) Frame(0.1);
    }
    int ClockShows() { return table->clockNumber() ? table->clockNumber()->getNumber() : 999; }
};

