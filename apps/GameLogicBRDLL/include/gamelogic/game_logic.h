// The interface between the table frame and its game-logic plug-in: the
// plug-in object the frame drives, the requests the plug-in sends to the
// frame's main window, the frame's events, and how the plug-in finds its
// host. Both sides include this header.
#pragma once

#include "protocol/cmd_base.h"

#include <windows.h>

#include <cstdint>
#include <string>

// The plug-in object. No virtual destructor: the frame calls Shutdown, then
// frees the object (Release-free by design: both modules share the layout).
struct IGameLogicBase {
    // Builds the drawing surface in `area` (main window client coordinates)
    // and runs the game loop; returns when the game has ended. False: the
    // graphics could not be set up.
    virtual bool Init(const RECT* area) = 0;
    // Every message from the match server; the reader stays the frame's.
    virtual void OnMessage(wirepack::IMsgReader* reader) = 0;
    // A frame event (kind 0); the event stays the frame's.
    virtual void OnFrameEvent(protocol::CMD_base* event) = 0;
    // Called by the plug-in's own loop for every message it takes.
    virtual void OnWindowMessage(MSG* msg) = 0;
    virtual bool Shutdown() = 0;
};

// The factory the plug-in exports by name and as ordinal 1.
typedef IGameLogicBase* (*CreateGameLogicFn)();
constexpr char kCreateGameLogicExport[] = "CreateGameLogicBR";
constexpr wchar_t kGameLogicLibrary[] = L"GameLogicBRDLL.dll";

// Requests, sent (never posted) to the frame's main window; wParam is the code.
constexpr UINT WM_LOGIC_REQUEST = 0x0BD0;
enum LogicRequest : WPARAM {
    LOGIC_REQ_SEND = 1,   // lParam: CMD_base*, borrowed for the call
    LOGIC_REQ_READY = 2,  // lParam: 0
    LOGIC_REQ_LOG = 3,    // lParam: narrow text in the ANSI code page
    LOGIC_REQ_CHAT = 4,   // lParam: ChatLine*
    LOGIC_REQ_EXIT = 5,   // lParam: 0
};

struct ChatLine {
    COLORREF colour;
    std::uint8_t newLine;  // non-zero: a new line after the text
    const wchar_t* text;
};

// Frame events: kind MSG_KIND_FRAME_EVENT, never on the wire.
template <class Derived, std::uint16_t Id>
struct FrameEvent : protocol::CMD_base {
    static constexpr std::uint16_t kId = Id;
    FrameEvent() : CMD_base(protocol::MSG_KIND_FRAME_EVENT, Id) {}
    bool FromReader(wirepack::IMsgReader*) override { return true; }
    void ToWriter(wirepack::IMsgWriter*) const override {}
};

struct CMD_Gamesound : FrameEvent<CMD_Gamesound, 1> {
    static constexpr std::int32_t kAll = 0, kMusic = 1, kEffects = 2;
    std::int32_t nSoundType = 0;
    bool bOpen = false;
};

struct CMD_GameExit : FrameEvent<CMD_GameExit, 3> {};

struct CMD_MsgStr : FrameEvent<CMD_MsgStr, 4> {
    std::u16string text;
    std::int32_t value = 0;
};

// How the plug-in reaches its host: the host program exports
// GameHostLink (GAME_HOST_LINK below), which gives the main window and the
// application's pre-translation.
struct GameHostHooks {
    HWND (*mainWindow)();
    // The application's pre-translation of a message (result: handled,
    // dispatched there).
    bool (*preTranslate)(MSG* msg);
};
constexpr char kGameHostLinkExport[] = "GameHostLink";
typedef const GameHostHooks* (*GameHostLinkFn)();

// For the host program: exports its hooks, e.g. GAME_HOST_LINK(hooks).
#define GAME_HOST_LINK(hooks) \
    extern "C" __declspec(dllexport) const GameHostHooks* GameHostLink() { return &(hooks); }

// For the plug-in: the host's hooks, or null when the program exports none.
inline const GameHostHooks* FindGameHost() {
    auto fn = reinterpret_cast<GameHostLinkFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(nullptr), kGameHostLinkExport)));
    return fn ? fn() : nullptr;
}
