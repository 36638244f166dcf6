// The C interface: settings calls, then calls on a pane named by its handle.
// No exception leaves; a handle that is no pane of this library on the
// calling thread makes a call do nothing.
#include "chat.h"

#include "afx/dll.h"
#include "chat_app.h"
#include "chat_pane.h"

namespace {

// Runs f on the pane behind hwnd only when Lookup finds one of this library on the calling thread.
// A null or foreign handle, or an exception thrown inside f, leaves the caller's preset result
// untouched, which is how chat_get_input reports 0 and chat_ask reports -1.
template <class F>
void OnPane(HWND hwnd, F f) {
    try {
        if (CChatPane* pane = CChatPane::Lookup(hwnd)) f(*pane);
    } catch (...) {
    }
}

// Settings calls have no pane to look up, so this only swallows exceptions to keep every one of
// them from crossing the C boundary.
template <class F>
void Guarded(F f) {
    try {
        f();
    } catch (...) {
    }
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) { return afx::DllMainEntry(instance, reason); }

CHAT_API void __cdecl chat_set_image_path(const wchar_t* path) {
    // A null path is stored as an empty path rather than being read.
    Guarded([&] { ChatApp().imagePath = path ? path : L""; });
}

CHAT_API void __cdecl chat_set_bgcolor(const wchar_t* iniFile) {
    Guarded([&] {
        // The same -1 stands for a null file argument and for a file without the key.
        ChatApp().backgroundColor =
            iniFile ? static_cast<int>(::GetPrivateProfileIntW(L"Setting", L"chatbgcolor", -1, iniFile)) : -1;
    });
}

CHAT_API void __cdecl chat_init_quick_msg(const wchar_t* iniFile) {
    Guarded([&] { ChatApp().quickMessages = ReadIniList(iniFile, L"quickmsg", L"msg%d"); });
}

CHAT_API void __cdecl chat_init_emotion(const wchar_t* iniFile) {
    Guarded([&] { ChatApp().emotionNames = ReadIniList(iniFile, L"emotion", L"name%d"); });
}

// On a failed CreatePane the object is deleted here, because only a created window makes the pane
// delete itself; any exception, including one from new, also gives null.
CHAT_API HWND __cdecl chat_create(HWND parent, int controlId) {
    try {
        auto* pane = new CChatPane();
        if (pane->CreatePane(parent, controlId)) return pane->Handle();
        delete pane;
    } catch (...) {
    }
    return nullptr;
}

CHAT_API void __cdecl chat_hide_input(HWND pane, bool hide) {
    OnPane(pane, [&](CChatPane& p) { p.HideInput(hide); });
}

CHAT_API void __cdecl chat_get_input_raw(HWND pane, wchar_t* buffer, int bytes) {
    OnPane(pane, [&](CChatPane& p) { p.GetInputRaw(buffer, bytes); });
}

CHAT_API int __cdecl chat_get_input(HWND pane, wchar_t* buffer, unsigned short capacity) {
    int copied = 0;
    OnPane(pane, [&](CChatPane& p) { copied = p.GetInputLine(buffer, capacity); });
    return copied;
}

CHAT_API void __cdecl chat_set_input(HWND pane, const wchar_t* text) {
    OnPane(pane, [&](CChatPane& p) { p.SetInputText(text); });
}

CHAT_API void __cdecl chat_output_raw(HWND pane, const wchar_t* text, bool newline) {
    OnPane(pane, [&](CChatPane& p) { p.OutputText(text, newline, static_cast<COLORREF>(-1), nullptr); });
}

CHAT_API void __cdecl chat_output(HWND pane, const wchar_t* text, bool newline, COLORREF colour, const LOGFONTW* font) {
    OnPane(pane, [&](CChatPane& p) { p.OutputText(text, newline, colour, font); });
}

// Both arguments are accepted and ignored.
CHAT_API void __cdecl chat_output_image(HWND, int) {}

// The five unnamed ints are accepted and not passed on.
CHAT_API void __cdecl chat_output_chat(HWND pane, int kind, int flag, const wchar_t* name, int, int, int, int, int,
                                       const wchar_t* text) {
    OnPane(pane, [&](CChatPane& p) { p.OutputChat(kind, flag, name, text); });
}

CHAT_API void __cdecl chat_clear_output(HWND pane) {
    OnPane(pane, [&](CChatPane& p) { p.ClearOutput(); });
}

CHAT_API int __cdecl chat_ask(HWND pane, const wchar_t* prompt, const wchar_t* const* options, AskCallback callback,
                              void* user, COLORREF colour) {
    int id = -1;
    OnPane(pane, [&](CChatPane& p) { id = p.Ask(prompt, options, callback, user, colour); });
    return id;
}

CHAT_API void __cdecl chat_cancel_ask(HWND pane, int askId) {
    OnPane(pane, [&](CChatPane& p) { p.CancelAsk(askId); });
}
