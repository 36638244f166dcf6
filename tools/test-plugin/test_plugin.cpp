// A stand-in game plug-in for the table frame's tests: the same file name
// (GameLogicBRDLL.dll) and export (CreateGameLogicBR) as the real one, with
// a plain window in place of the OpenGL scene. It logs and requests as the
// real plug-in does: ready at start, a bet when betting begins, the arranged
// notice (no cards) when arranging begins, the frame's
// disconnect text to the chat pane, the exit request when the player closes.
// Every call it gets is also written as one line to "testplugin.trace" in
// the current folder, so a test can see what reached the plug-in and when.
// "testplugin.ini" [plugin] initfail=1 makes Init fail; linger=MS keeps its
// loop dispatching the frame's messages that long after Shutdown (as a
// loop that ends at its next frame does), and any call that reaches the
// object meanwhile is traced as "after shutdown"; with lingeruntil=FILE the
// loop ends as soon as that file appears in the current folder (linger then
// bounds the wait), so a test decides when.
#include "gamelogic/game_logic.h"
#include "protocol/game_messages.h"
#include "protocol/table_messages.h"
#include "text/ansi.h"

#include <cstdio>
#include <string>

namespace {

constexpr wchar_t kViewClass[] = L"TestPluginView";
constexpr std::uint16_t kGameKind = protocol::MSG_KIND_GAME;

HINSTANCE g_module = nullptr;

void Trace(const std::string& line) {
    if (FILE* f = _wfopen(L"testplugin.trace", L"ab")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

class TestLogic final : public IGameLogicBase {
public:
    bool Init(const RECT* area) override {
        host_ = FindGameHost();
        main_ = host_ && host_->mainWindow ? host_->mainWindow() : nullptr;
        Trace("init");
        if (!main_ || !area || GetPrivateProfileIntW(L"plugin", L"initfail", 0, L".\\testplugin.ini")) {
            Trace("init failed");
            return false;
        }
        RegisterView();
        view_ = CreateWindowExW(0, kViewClass, L"", WS_CHILD | WS_VISIBLE, area->left, area->top,
                                area->right - area->left, area->bottom - area->top, main_, nullptr, g_module, this);
        Log(text::to_ansi(u"测试插件：开始").c_str());  // the plug-in's lines are in the ANSI code page
        Request(LOGIC_REQ_READY, 0);
        const UINT linger = GetPrivateProfileIntW(L"plugin", L"linger", 0, L".\\testplugin.ini");
        wchar_t lingerUntil[MAX_PATH] = {};
        GetPrivateProfileStringW(L"plugin", L"lingeruntil", L"", lingerUntil, MAX_PATH, L".\\testplugin.ini");
        ULONGLONG lingerEnds = 0;
        MSG msg;
        for (;;) {
            if (ended_) {
                if (!lingerEnds) lingerEnds = GetTickCount64() + linger;
                if (GetTickCount64() >= lingerEnds) break;
                if (*lingerUntil && GetFileAttributesW(lingerUntil) != INVALID_FILE_ATTRIBUTES) break;
                if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
                    continue;
                }
            } else if (GetMessageW(&msg, nullptr, 0, 0) < 0) {
                break;
            }
            if (msg.message == WM_QUIT) {  // the program quits: hand the quit on to the frame
                PostQuitMessage(static_cast<int>(msg.wParam));
                break;
            }
            OnWindowMessage(&msg);
            if (!(host_->preTranslate && host_->preTranslate(&msg))) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
        Trace("init returns");
        return true;
    }

    void OnMessage(wirepack::IMsgReader* r) override {
        if (!r) return;
        if (ended_) Trace("after shutdown: message " + std::to_string(r->GetId()));
        ++messages_;
        Trace("message " + std::to_string(r->GetKind()) + " " + std::to_string(r->GetId()) + " serial " +
              std::to_string(r->MessageSerial()));
        last_ = L"message " + std::to_wstring(r->GetId());
        if (r->GetKind() == kGameKind && r->GetId() == protocol::pro_begin_bet::kId) {
            protocol::pro_bet_money bet;
            bet.seat = 1;
            bet.amount = 10;
            Request(LOGIC_REQ_SEND, reinterpret_cast<LPARAM>(&bet));
        }
        if (r->GetKind() == kGameKind && r->GetId() == protocol::pro_begin_spell::kId) {
            protocol::pro_spell_cards done;  // seat 0, no cards, hand type 1: arranged
            done.handType = 1;
            Request(LOGIC_REQ_SEND, reinterpret_cast<LPARAM>(&done));
        }
        if (view_) InvalidateRect(view_, nullptr, TRUE);
    }

    void OnFrameEvent(protocol::CMD_base* e) override {
        if (!e) return;
        if (ended_) Trace("after shutdown: event " + std::to_string(e->id));
        if (e->id == CMD_Gamesound::kId) {
            auto* s = static_cast<CMD_Gamesound*>(e);
            Trace("sound " + std::to_string(s->nSoundType) + " " + std::to_string(s->bOpen ? 1 : 0));
        } else if (e->id == CMD_GameExit::kId) {
            Trace("game exit");
            Request(LOGIC_REQ_EXIT, 0);  // the player confirms at once
        } else if (e->id == CMD_MsgStr::kId) {
            auto* m = static_cast<CMD_MsgStr*>(e);
            Trace("text " + text::to_utf8(m->text));
            const std::wstring line = L"插件: " + std::wstring(m->text.begin(), m->text.end());
            ChatLine chat{RGB(220, 200, 190), 1, line.c_str()};
            Request(LOGIC_REQ_CHAT, reinterpret_cast<LPARAM>(&chat));
        }
    }

    void OnWindowMessage(MSG*) override {}

    bool Shutdown() override {
        Trace("shutdown");
        ended_ = true;
        if (view_) DestroyWindow(view_);
        view_ = nullptr;
        PostMessageW(nullptr, WM_NULL, 0, 0);  // wakes the loop
        return true;
    }

private:
    void Request(WPARAM code, LPARAM data) {
        if (main_) SendMessageW(main_, WM_LOGIC_REQUEST, code, data);
    }
    void Log(const char* text) { Request(LOGIC_REQ_LOG, reinterpret_cast<LPARAM>(text)); }

    static void RegisterView() {
        WNDCLASSW wc{};
        if (GetClassInfoW(g_module, kViewClass, &wc)) return;
        wc.lpfnWndProc = &ViewProc;
        wc.hInstance = g_module;
        wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        wc.lpszClassName = kViewClass;
        RegisterClassW(&wc);
    }

    static LRESULT CALLBACK ViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        if (msg == WM_NCCREATE)
            SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
        auto* self = reinterpret_cast<TestLogic*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (msg == WM_PAINT && self) {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            RECT rc;
            GetClientRect(hwnd, &rc);
            HBRUSH felt = CreateSolidBrush(RGB(24, 92, 60));
            FillRect(dc, &rc, felt);
            DeleteObject(felt);
            HBRUSH rim = CreateSolidBrush(RGB(16, 70, 45));
            HGDIOBJ old = SelectObject(dc, rim);
            Ellipse(dc, rc.right / 8, rc.bottom / 6, rc.right * 7 / 8, rc.bottom * 5 / 6);
            SelectObject(dc, old);
            DeleteObject(rim);
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, RGB(235, 225, 200));
            const std::wstring lines = L"测试插件\n已收到 " + std::to_wstring(self->messages_) + L" 条报文\n" + self->last_;
            RECT text = rc;
            text.top = rc.bottom / 2 - 30;
            DrawTextW(dc, lines.c_str(), -1, &text, DT_CENTER | DT_WORDBREAK);
            EndPaint(hwnd, &ps);
            return 0;
        }
        if (msg == WM_ERASEBKGND) return 1;
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }

    const GameHostHooks* host_ = nullptr;
    HWND main_ = nullptr;
    HWND view_ = nullptr;
    bool ended_ = false;
    int messages_ = 0;
    std::wstring last_;
};

}  // namespace

extern "C" __declspec(dllexport) IGameLogicBase* CreateGameLogicBR() { return new TestLogic; }

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) g_module = module;
    return TRUE;
}
