// A host window with one chat pane, as the table frame embeds it: the
// settings from the files beside the program, Send echoes the input into
// the output, answers to questions are written back. For people to look at
// (scripts/screenshot) and to try by hand:
//   chat_host [demo|picker|quick]
//     demo    some lines and a question
//     picker  the same with the emotion picker open over emotion 9
//     quick   the same with the quick-message popup open
#include "chat.h"
#include "dskin.h"

#include <string>

namespace {

constexpr int kPaneId = 101;
constexpr COLORREF kSystem = 0xBEC8DC, kNick = 0x4E7AA0, kSaid = 0xA0B9D4, kWarn = 0x2DAAE6;
HWND g_pane = nullptr;

std::wstring Folder() {
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path);
    return folder.substr(0, folder.find_last_of(L'\\'));
}

void Said(const wchar_t* nick, const wchar_t* text) {
    chat_output(g_pane, (std::wstring(L"[") + nick + L"]").c_str(), false, kNick, nullptr);
    chat_output(g_pane, (std::wstring(L"说：") + text).c_str(), true, kSaid, nullptr);
}

void __cdecl Answered(void*, int, int, const wchar_t* text) {
    chat_output(g_pane, (std::wstring(L"您选择了：") + text).c_str(), true, kWarn, nullptr);
}

void Demo() {
    chat_output(g_pane, L" ", true, kSystem, nullptr);
    chat_output(g_pane, L"欢迎进入牛牛比赛，比赛即将开始，祝您好运！", true, kSystem, nullptr);
    Said(L"快乐牛仔", L"大家好，很高兴见到各位！");
    Said(L"小雨", L"今天手气不错 /e1");
    chat_output(g_pane, L"友情提醒：禁止刷屏!", true, kWarn, nullptr);
    Said(L"阿强", L"快点吧，我等得花儿都谢了！");
    static const wchar_t* const options[] = {L"同意", L"拒绝", nullptr};
    chat_ask(g_pane, L"小雨请求换桌，是否同意？ 同意 / 拒绝", options, &Answered, nullptr, kSystem);
}

LRESULT CALLBACK HostProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SIZE:
        if (g_pane) ::MoveWindow(g_pane, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        return 0;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header->code == CHATN_SEND && header->idFrom == kPaneId) {
            wchar_t text[1024] = {};
            chat_get_input_raw(g_pane, text, sizeof(text));
            if (text[0]) Said(L"我", text);
        }
        return 0;
    }
    case WM_DESTROY:
        ::PostQuitMessage(0);
        return 0;
    default:
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int) {
    const std::wstring mode = commandLine && *commandLine ? commandLine : L"demo";
    const std::wstring folder = Folder();
    dsLoadSkin((folder + L"\\resource\\skin").c_str(), 0);
    chat_set_image_path((folder + L"\\resource\\images.velp").c_str());
    chat_init_quick_msg((folder + L"\\resource\\quickmsg.cfg").c_str());
    chat_init_emotion((folder + L"\\resource\\emotion.cfg").c_str());
    chat_set_bgcolor((folder + L"\\resource\\chat.ini").c_str());

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = HostProc;
    wc.hInstance = instance;
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = ::GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = L"ChatHost";
    ::RegisterClassExW(&wc);
    HWND host = ::CreateWindowExW(0, wc.lpszClassName, L"Chat pane host", WS_POPUP | WS_CLIPCHILDREN, 400, 200, 360, 420,
                                  nullptr, nullptr, instance, nullptr);
    g_pane = chat_create(host, kPaneId);
    RECT client{};
    ::GetClientRect(host, &client);
    ::MoveWindow(g_pane, 0, 0, client.right, client.bottom, TRUE);
    ::ShowWindow(host, SW_SHOW);
    Demo();
    // The emotion button shows once the input row is shown again.
    chat_hide_input(g_pane, true);
    chat_hide_input(g_pane, false);
    chat_set_input(g_pane, L"好的，马上来");
    if (mode == L"picker") {
        ::SendMessageW(g_pane, WM_COMMAND, MAKEWPARAM(3004, BN_CLICKED), 0);
        if (HWND picker = ::FindWindowW(L"ChatEmotionPicker", nullptr)) {
            ::SendMessageW(picker, WM_MOUSEMOVE, 0, MAKELPARAM(2 * 45 + 20, 1 * 42 + 20));
        }
    } else if (mode == L"quick") {
        ::SendMessageW(g_pane, WM_COMMAND, MAKEWPARAM(3003, BN_CLICKED), 0);
    }

    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    dsExitSkin();
    return 0;
}
