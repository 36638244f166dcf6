// The plug-in object: the frame's IGameLogicBase, its game state, the
// engine start-up in Init and the message-and-frame loop.
#pragma once

#include "gamelogic/game_logic.h"
#include "rules.h"
#include "protocol/game_messages.h"
#include "protocol/player_info.h"
#include "protocol/player_records.h"
#include "protocol/table_messages.h"

#include <cocos2d.h>
#include <scene/win_view.h>

#include <algorithm>
#include <vector>

class GameGoing;

class IGameLogicBR final : public IGameLogicBase {
public:
    // Runs the game; false when the graphics cannot be set up or the loop
    // ended before the table bound (the frame was never told it is ready).
    bool Init(const RECT* area) override;
    void OnMessage(wirepack::IMsgReader* reader) override;
    void OnFrameEvent(protocol::CMD_base* event) override;
    // Binds the table on the first message after the scene runs (a scene
    // without its table ends the engine); then mouse moves over the view.
    void OnWindowMessage(MSG* msg) override;
    // Ends the engine and gives back what the object holds: the frame frees
    // it without a destructor.
    bool Shutdown() override;

    // Seat numbers (1 to 6) and view positions (0 to 5, 0 at the bottom);
    // a negative result is no position.
    int SeatToView(int seat) const { return rules::SeatToView(seat, my_seat, look_on != 0); }
    int ViewToSeat(int view) const { return rules::ViewToSeat(view, my_seat, look_on != 0); }

    void OnGameSound(const CMD_Gamesound& event);

    // Server messages by id (handlers.cpp, seats.cpp).
    void OnLoginRsp(wirepack::IMsgReader* r);
    void OnCastMagicRsp(wirepack::IMsgReader* r);
    void OnGameBegin(wirepack::IMsgReader* r);
    void OnSetBanker(wirepack::IMsgReader* r);
    void OnBeginBet(wirepack::IMsgReader* r);
    void OnBeginSpell(wirepack::IMsgReader* r);
    void OnGameEnd(wirepack::IMsgReader* r);
    void OnPlayerState(wirepack::IMsgReader* r);
    void OnBetMoney(wirepack::IMsgReader* r);
    void OnSpellCards(wirepack::IMsgReader* r);
    void OnGameDataReply(wirepack::IMsgReader* r);
    void OnSendCard(wirepack::IMsgReader* r);
    void OnExpression(wirepack::IMsgReader* r);
    void OnRegularActRsp(wirepack::IMsgReader* r);
    void OnMatchInfo(wirepack::IMsgReader* r);
    void OnTurnRoundEnd(wirepack::IMsgReader* r);
    void OnTurnRoundStart();
    void OnPromptNotify(wirepack::IMsgReader* r);
    void OnUpdatePlayerData(wirepack::IMsgReader* r);
    void OnTakeSeatInfo(wirepack::IMsgReader* r);
    void OnChatAct(wirepack::IMsgReader* r);

    // Seat layout and states from the seat list and the player table.
    void RefreshSeats(bool rebuild);
    // Entries of the seat list that are seats of this table (1 to 6); later
    // ones are no seat and are ignored.
    std::size_t SeatsOnTable() const {
        return std::min<std::size_t>(seat_info.uid_in_seats.size(), rules::kSeats);
    }
    // Opens the add-blood dialog unless the player has it open.
    void OfferAddBlood();
    // The own record of the player table, or null.
    protocol::PlayerData* MyRecord() {
        for (protocol::PlayerData& p : players)
            if (p.nPlayerId == my_info.userId) return &p;
        return nullptr;
    }
    // The own blood (low 32 bits of the own record's health; 0 without one).
    std::int32_t GetMyBlood() {
        const protocol::PlayerData* me = MyRecord();
        return me ? static_cast<std::int32_t>(me->nHealth) : 0;
    }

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

// When the loop runs a frame: once more than the interval (performance
// counter ticks) has passed since the last one, so two frames are never
// closer than that, a late frame included.
class FramePacer {
public:
    FramePacer(LONGLONG start, LONGLONG interval) : last_(start), interval_(interval) {}
    // True when a frame is due at `now` (it then counts as run).
    bool Due(LONGLONG now) {
        if (now - last_ <= interval_) return false;
        last_ = now;
        return true;
    }
    // Ticks from `now` until the next frame is due (at least 1).
    LONGLONG TicksLeft(LONGLONG now) const { return std::max<LONGLONG>(1, last_ + interval_ + 1 - now); }

private:
    LONGLONG last_, interval_;
};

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


// For measurements only: called after every frame with the performance
// counter, and the pacing Init runs the loop with.
extern void (*g_frameHook)(LONGLONG counter);
extern LoopPacing g_loopPacing;
