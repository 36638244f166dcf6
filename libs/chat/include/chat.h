// The chat pane library (chat.dll): ready-made chat panes for a host window,
// with an output, an input line, quick messages, an emotion picker and
// questions whose answers are clickable links. A pane is named by its window
// handle; every call must come from the thread that created the pane (a
// handle that is no pane of this library on the calling thread makes the
// call do nothing). The four setting calls come before the first pane.
#pragma once

#include <windows.h>

#ifdef CHAT_BUILD_DLL
#define CHAT_API extern "C" __declspec(dllexport)
#else
#define CHAT_API extern "C" __declspec(dllimport)
#endif

// The pane's notification to its parent: WM_NOTIFY with wParam the pane's
// window handle and an NMHDR {pane, control id, CHATN_SEND}, sent when the
// user presses Enter in the input or clicks Send. Read the input inside the
// handler; the pane empties it afterwards.
#define CHATN_SEND 1

// Called once when the user clicks an answer of an open question, after the
// question has been closed; text is valid only during the call.
typedef void(__cdecl* AskCallback)(void* user, int askId, int option, const wchar_t* text);

// ---- settings shared by the panes created afterwards
// The folder of the pictures of the emotion picker (null: none).
CHAT_API void __cdecl chat_set_image_path(const wchar_t* path);
// The output's background: [Setting] chatbgcolor of the file (-1: none).
CHAT_API void __cdecl chat_set_bgcolor(const wchar_t* iniFile);
// The quick messages: [quickmsg] count, msg0, msg1, ...
CHAT_API void __cdecl chat_init_quick_msg(const wchar_t* iniFile);
// The emotion names: [emotion] count, name0, name1, ...
CHAT_API void __cdecl chat_init_emotion(const wchar_t* iniFile);

// ---- panes
// A new pane, a child of parent with the control id; null on failure.
CHAT_API HWND __cdecl chat_create(HWND parent, int controlId);
CHAT_API void __cdecl chat_hide_input(HWND pane, bool hide);
// The input with its zero when both fit in `bytes`, else an empty text;
// nothing below 2 bytes.
CHAT_API void __cdecl chat_get_input_raw(HWND pane, wchar_t* buffer, int bytes);
// At most `capacity` characters of the input, without a zero; the count.
CHAT_API int __cdecl chat_get_input(HWND pane, wchar_t* buffer, unsigned short capacity);
CHAT_API void __cdecl chat_set_input(HWND pane, const wchar_t* text);
CHAT_API void __cdecl chat_output_raw(HWND pane, const wchar_t* text, bool newline);
// colour -1: the automatic colour; font null: no attributes.
CHAT_API void __cdecl chat_output(HWND pane, const wchar_t* text, bool newline, COLORREF colour, const LOGFONTW* font);
CHAT_API void __cdecl chat_output_image(HWND pane, int value);
// kind 1 with flag 0: a system line; otherwise "name: " and the text.
CHAT_API void __cdecl chat_output_chat(HWND pane, int kind, int flag, const wchar_t* name, int v1, int v2, int v3,
                                      int v4, int v5, const wchar_t* text);
CHAT_API void __cdecl chat_clear_output(HWND pane);
// A question line whose option texts (a null-ended array) are links; the
// question's id, or -1 for a handle that is no pane.
CHAT_API int __cdecl chat_ask(HWND pane, const wchar_t* prompt, const wchar_t* const* options, AskCallback callback,
                              void* user, COLORREF colour);
CHAT_API void __cdecl chat_cancel_ask(HWND pane, int askId);
