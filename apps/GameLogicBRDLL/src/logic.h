// The plug-in object: the frame's IGameLogicBase, its game state, the
// engine start-up in Init and the message-and-frame loop.
#pragma once

#include "gamelogic/game_logic.h"
#include "protocol/game_messages.h"
#include "protocol/player_info.h"
#include "protocol/player_records.h"
#include "protocol/table_messages.h"

#include <cocos2d.h>
#include <scene/win_view.h>

#include <vector>

class GameGoing;

class IGameLogicBR final : public IGameLogicBase {
public:
    bool Init(const RECT* area) override;
    void OnMessage(wirepack::IMsgReader* reader) override;
    void OnFrameEvent(protocol::CMD_base* event) override;
    void OnWindowMessage(MSG* msg) override;
    bool Shutdown() override;

    // Seat numbers (1 to 6) and view positions (0 to 5, 0 at the bottom);
    // a negative result is no position.
    int SeatToView(int seat) const;
    int ViewToSeat(int view) const;

    void OnGameSound(const CMD_Gamesound& event);

    GameGoing* game_layer = nullptr;
    cocos2d::CCEGLView* gl_view = nullptr;
    std::int32_t my_seat = 1;
    std::int32_t banker_seat = -1;
    std::int32_t min_bet = 0, max_bet = 0;
    std::uint8_t arranged = 0;
    protocol::PlayerInfo my_info;
    protocol::CMDMS_TakeSeatInfo seat_info;
    protocol::pro_game_end* game_end = nullptr;
    protocol::CMD_TurnRoundStart turn_start;
    std::vector<protocol::PlayerData> players;
    std::int32_t game_state = 1;
    std::uint8_t no_auto_ready = 1;
    std::uint8_t continue_next = 1;
    std::uint8_t look_on = 1;
    std::int32_t min_sit_blood = 0;
    std::int32_t max_blood = 0;
    std::int32_t seated_count = 0;
    std::int32_t exchange_rate = 0;
};

// How the loop waits between frames. The table waits for a message or the
// next frame time; Sleep0 is the old spinning loop, kept as the benchmark's
// reference.
enum class LoopPacing { Wait, Sleep0 };

class AppDelegate;
// Runs until the engine view closes (the director has ended) or WM_QUIT
// arrives (re-posted for the loops outside); returns the last message's
// wParam, or 0 when launching fails. Every other message of the thread is
// passed on. `logic` is not used once the engine has ended: the frame may
// have deleted it.
int RunGameLoop(cocos2d::CCApplication* app, IGameLogicBR* logic, LoopPacing pacing = LoopPacing::Wait);

// A mouse move over the view (client pixels, y down) as a scene point
// (y up from the bottom, `top` the scene's height); false for any other
// message or window (the frame's own panels are not the scene's).
bool MouseToScene(const MSG& msg, HWND view, float top, cocos2d::CCPoint& out);

// The OpenGL version text's leading number: at least 1.3.
bool GlVersionSupported(const char* version);

// The registry setting of the PVR frame (see HidePVRFrameGui in logic.cpp).
void HidePVRFrameGui();

// The host's main window, or null.
HWND HostMainWindow();

// The view's rectangle (origin (0, 0), the view's size), cached once.
const cocos2d::CCRect& GetVisibleRect();
cocos2d::CCPoint VisibleTop();
cocos2d::CCPoint VisibleCenter();

// For measurements only: called after every frame with the performance
// counter, and the pacing Init runs the loop with.
extern void (*g_frameHook)(LONGLONG counter);
extern LoopPacing g_loopPacing;
