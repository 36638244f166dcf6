// The plug-in's dispatch of server messages and frame events, and the
// handlers of the hand: begin, banker, bets, arranging, result, deal,
// expressions, the login and add-blood answers and the reconnect snapshot.
#include "game_going.h"
#include "logic.h"
#include "resources.h"
#include "rules.h"

#include "protocol/session_messages.h"
#include "text/ansi.h"

#include <string>

using namespace cocos2d;
using namespace protocol;

namespace {

// Colour of the add-blood notice line and the blank line that follows it in chat.
constexpr COLORREF kNoticeColour = 0xBEC8DC;

// Decodes a message into a fresh object; false drops it.
template <class M>
bool Decode(wirepack::IMsgReader* r, M& m) {
    // A decode that returns false makes every handler below return without changing state, except
    // OnPlayerState, which ignores the result.
    return m.FromReader(r);
}

// Writes each card byte as a decimal number followed by a comma, trailing comma included, so {3,
// 17} gives "3,17," and no cards give an empty string; the result only goes to logs.
std::string CardText(const CardBytes& cards) {
    std::string s;
    for (std::uint8_t c : cards) s += std::to_string(c) + ",";
    return s;
}

}  // namespace

// Each id goes to exactly one handler, and any id not listed is dropped without a read; every
// handler may use game_layer because it is checked here first.
void IGameLogicBR::OnMessage(wirepack::IMsgReader* r) {
    if (!r || !game_layer) return;  // nothing is queued before the table is bound
    switch (r->GetId()) {
    case CMD_Login_Rsp::kId: return OnLoginRsp(r);
    case CMD_CastMagic_Rsp::kId: return OnCastMagicRsp(r);
    case pro_game_begin::kId: return OnGameBegin(r);
    case pro_set_banker::kId: return OnSetBanker(r);
    case pro_begin_bet::kId: return OnBeginBet(r);
    case pro_begin_spell::kId: return OnBeginSpell(r);
    case pro_game_end::kId: return OnGameEnd(r);
    case pro_player_state::kId: return OnPlayerState(r);
    case pro_bet_money::kId: return OnBetMoney(r);
    case pro_spell_cards::kId: return OnSpellCards(r);
    case pro_game_data_reply::kId: return OnGameDataReply(r);
    case pro_send_card::kId: return OnSendCard(r);
    case pro_expression::kId: return OnExpression(r);
    case CMD_RegularActRsp::kId: return OnRegularActRsp(r);
    case CMD_MatchInfo::kId: return OnMatchInfo(r);
    case CMD_TurnRoundEnd::kId: return OnTurnRoundEnd(r);
    case CMD_TurnRoundStart::kId:
        // OnTurnRoundStart takes no reader and works from the member turn_start, so the message is
        // decoded into that member first, and the handler runs only when decoding succeeded.
        if (turn_start.FromReader(r)) OnTurnRoundStart();
        return;
    case CMDMS_PromptNotify::kId: return OnPromptNotify(r);
    case CMD_UpdatePlayerData::kId: return OnUpdatePlayerData(r);
    case CMDMS_TakeSeatInfo::kId: return OnTakeSeatInfo(r);
    case CMDMS_ChatAct::kId: return OnChatAct(r);
    default: return;  // 1134 included: its layout is not settled
    }
}

// Sound switches are applied even before the table binds, because OnGameSound checks game_layer
// itself; the exit dialog needs a bound table; the static_cast relies on the id alone naming the
// event's type.
void IGameLogicBR::OnFrameEvent(CMD_base* event) {
    if (!event || event->kind != MSG_KIND_FRAME_EVENT) return;
    if (event->id == CMD_Gamesound::kId) OnGameSound(static_cast<const CMD_Gamesound&>(*event));
    else if (event->id == CMD_GameExit::kId && game_layer) game_layer->showExitDialog();
}

// Only a result of 0 takes the received info; its userId is what MyRecord matches against the
// player table.
void IGameLogicBR::OnLoginRsp(wirepack::IMsgReader* r) {
    CMD_Login_Rsp m;
    if (Decode(r, m) && m.nResult == 0) my_info.TakeReceived(m.info);
}

void IGameLogicBR::OnCastMagicRsp(wirepack::IMsgReader* r) {
    CMD_CastMagic_Rsp m;
    if (!Decode(r, m)) return;
    std::wstring line;
    if (m.u32Result == 0) {
        // The beans spent are the added blood times exchange_rate, divided by 100 and truncated:
        // for example, 500 added at a rate of 30 gives 500 * 30 / 100 = 150.
        const unsigned cost = static_cast<unsigned>(m.nAdded) * static_cast<unsigned>(exchange_rate) / 100u;
        line = rules::FormatWideBounded(256, L"补血成功，补充后血量为%lld，消耗了%d晶豆",
                                        static_cast<long long>(m.nHealth), static_cast<int>(cost));
    } else if (m.u32Result == 99) {
        line = L"补血失败，系统繁忙";
    } else {
        line = L"晶豆不足，请充值后再试";
    }
    // One line, two encodings: the ANSI copy goes to the table tip and the log, and the wide copy
    // goes to chat; the cast depends on wchar_t being 16 bits, as it is on Windows.
    std::string ansi = text::to_ansi(reinterpret_cast<const char16_t*>(line.c_str()));
    game_layer->showTableTip(ansi.c_str());
    game_layer->sendChatLine(line.c_str(), kNoticeColour, true);
    game_layer->sendChatLine(L" ", kNoticeColour, true);
    game_layer->sendLog(ansi.c_str());
    // The health is stored and shown for every decoded answer, failed ones included; without an
    // own record the player table is left alone, but the own seat still shows the value cut to 32
    // bits.
    if (PlayerData* me = MyRecord()) me->nHealth = m.nHealth;
    game_layer->setSeatBlood(SeatToView(my_seat), static_cast<std::int32_t>(m.nHealth));
}

void IGameLogicBR::OnGameBegin(wirepack::IMsgReader* r) {
    // OnMessage has already matched the id, so this test adds a check of the message kind.
    if (r->GetKind() != pro_game_begin::kKind || r->GetId() != pro_game_begin::kId) return;
    // With the default of 1 no ready is sent; otherwise a ready state for seat 0 goes to the frame
    // before the table is cleared.
    if (!no_auto_ready) {
        pro_player_state ready;
        ready.seat = 0;
        ready.state = pro_player_state::kReady;
        game_layer->sendToFrame(ready);
    }
    game_layer->resetTable();
    // Clears the own arranged mark for the new hand.
    arranged = 0;
}

void IGameLogicBR::OnSetBanker(wirepack::IMsgReader* r) {
    pro_set_banker m;
    if (!Decode(r, m)) return;
    banker_seat = m.bankerSeat;
    // Reason 0 sets the banker without a log line or tip, and it is also passed to setBanker as
    // false.
    if (m.reason != 0) {
        game_layer->logf(u"收到庄家设置，庄家座位号%d", banker_seat);
        game_layer->showTableTip(text::to_ansi(rules::BankerReasonText(m.reason)).c_str());
    }
    game_layer->setBanker(SeatToView(banker_seat), m.reason != 0);
}

void IGameLogicBR::OnBeginBet(wirepack::IMsgReader* r) {
    pro_begin_bet m;
    if (!Decode(r, m)) return;
    CCLog("begin bet");
    game_state = kPhaseBetting;
    game_layer->startCountdown(m.countdown);
    // The banker keeps the limits it had before; only other seats take the new minimum and
    // maximum.
    if (banker_seat != my_seat) {
        min_bet = m.minBet;
        max_bet = m.maxBet;
    }
    game_layer->showBetButtons();
}

void IGameLogicBR::OnBeginSpell(wirepack::IMsgReader* r) {
    pro_begin_spell m;
    if (!Decode(r, m)) return;
    game_state = kPhaseArranging;
    game_layer->clearBetButtons();
    // Stopping first makes the arranging countdown replace the betting one instead of running
    // beside it.
    game_layer->stopCountdown();
    game_layer->startCountdown(m.countdown);
}

void IGameLogicBR::OnBetMoney(wirepack::IMsgReader* r) {
    pro_bet_money m;
    if (!Decode(r, m)) return;
    const int view = SeatToView(m.seat);
    // View 0 is the own position at the bottom; a seated player's own bet ends their betting, so
    // the buttons and clock go, while chips are thrown for every view.
    if (view == 0 && !look_on) {
        game_layer->clearBetButtons();
        game_layer->stopCountdown();
    }
    game_layer->throwChips(view, m.amount);
    CCLog("%dcom[l;ete", view);
}

void IGameLogicBR::OnSpellCards(wirepack::IMsgReader* r) {
    pro_spell_cards m;
    if (!Decode(r, m)) return;
    CCLog("get pro_spell_cards seatid:%d cardtype%d card%s", m.seat, m.handType, CardText(m.cards).c_str());
    // The own arranged hand is shown at view 0 with its type, and the arranged mark is set; when
    // looking on, the own seat falls through to the done mark like any other seat.
    if (!look_on && m.seat == my_seat) {
        arranged = 1;
        game_layer->showHand(m.handType, 0, m.cards);
        game_layer->clearArrangePrompt();
        return;
    }
    const int view = SeatToView(m.seat);
    // Only seats with a position get the mark, and view 0 gets it only when looking on.
    if (view >= 0 && (view != 0 || look_on)) game_layer->showSeatDone(view);
}

void IGameLogicBR::OnGameEnd(wirepack::IMsgReader* r) {
    // The end message lives on the heap only for this call and is freed whatever the decode gives;
    // the member is reset to null so that Shutdown's delete finds nothing.
    game_end = new pro_game_end;
    if (game_end->FromReader(r)) {
        game_state = kPhaseEnded;
        game_layer->clearArrangePrompt();
        game_layer->hideDoneMarks();
        game_layer->stopCountdown();
        // A count above the records read uses the records read.
        const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(std::max(game_end->count, 0)),
                                                    game_end->records.size());
        for (std::size_t i = 0; i < n; ++i) {
            const GameEndRecord& rec = game_end->records[i];
            const int view = SeatToView(rec.seat);
            game_layer->showHand(rec.handType, view, rec.cards);
            // Only a seat with a position whose state is 2 counts as playing; those seats lose
            // their chips, play the win sound on a positive score and may raise a card.
            const bool playing = view >= 0 && game_layer->seat(view).state == 2;
            if (playing) {
                game_layer->removeSeatChips(view);
                if (rec.score > 0) game_layer->playEffect(res::kWinSound);
            }
            game_layer->showSeatScore(view, rec.score);
            if (rec.raiseValue != 0 && playing) game_layer->raiseSeatCard(view, rec.raiseValue);
        }
    }
    delete game_end;
    game_end = nullptr;
}

void IGameLogicBR::OnPlayerState(wirepack::IMsgReader* r) {
    pro_player_state m;
    Decode(r, m);  // the server's answer changes nothing here
}

void IGameLogicBR::OnSendCard(wirepack::IMsgReader* r) {
    pro_send_card m;  // refuses a count outside 0..5
    if (Decode(r, m)) game_layer->startDeal(m.count, m.cards);
}

void IGameLogicBR::OnExpression(wirepack::IMsgReader* r) {
    pro_expression m;
    // Shows the expression at the sender's position.
    if (Decode(r, m)) game_layer->playExpression(SeatToView(m.seat), m.expression);
}

void IGameLogicBR::OnGameDataReply(wirepack::IMsgReader* r) {
    pro_game_data_reply m;
    if (!Decode(r, m)) return;
    // The table is reset and the phase and banker are stored before the early return, so an idle
    // or ended snapshot leaves a bare table with that state recorded.
    game_layer->resetTable();
    game_state = m.phase;
    banker_seat = m.bankerSeat;
    if (m.phase <= kPhaseIdle || m.phase == kPhaseEnded) return;
    game_layer->setBanker(SeatToView(banker_seat), false);
    game_layer->logf(u"断线重联，状态为%d,庄家id%d", m.phase, banker_seat);
    // Records are clamped in the same way as in OnGameEnd.
    const std::size_t n =
        std::min<std::size_t>(static_cast<std::size_t>(std::max(m.count, 0)), m.records.size());
    if (m.phase == kPhaseBanker) {
        if (m.reason != 0)
            game_layer->showTableTip(text::to_ansi(m.reason <= 4 ? rules::BankerReasonText(m.reason) : u"").c_str());
        return;
    }
    if (m.phase == kPhaseBetting) {
        game_layer->startCountdown(m.countdown);
        if (banker_seat != my_seat) {
            min_bet = m.minBet;
            max_bet = m.maxBet;
        }
        for (std::size_t i = 0; i < n; ++i) {
            const GameDataRecord& rec = m.records[i];
            const int view = SeatToView(rec.seat);
            // A finished own bet sets min_bet to max_bet without a done mark, and any other
            // finished seat gets one; chips are thrown for every finished seat, and cards are
            // shown for every record.
            if (rec.done == 1) {
                if (rec.seat == my_seat) min_bet = max_bet;
                else game_layer->showSeatDone(view);
                game_layer->throwChips(view, rec.bet);
            }
            game_layer->showSeatCards(view, rec.cards, rec.cardCount);
            game_layer->logf(u"断线重联，玩家座位号%d 玩家的牌型%s牌的数量%d", rec.seat, CardText(rec.cards).c_str(),
                             rec.cardCount);
        }
        // The bet buttons come back even when the own bet is already in the snapshot.
        game_layer->showBetButtons();
        return;
    }
    if (m.phase == kPhaseArranging) {
        game_layer->startCountdown(m.countdown);
        // The first pass sets the done marks and the own arranged flag, and the second shows every
        // record's cards.
        for (std::size_t i = 0; i < n; ++i) {
            const GameDataRecord& rec = m.records[i];
            if (rec.done == 1) {
                if (rec.seat == my_seat) arranged = 1;
                game_layer->showSeatDone(SeatToView(rec.seat));
            }
        }
        for (std::size_t i = 0; i < n; ++i)
            game_layer->showSeatCards(SeatToView(m.records[i].seat), m.records[i].cards, m.records[i].cardCount);
        game_layer->showArrangePrompt();
    }
    // Reached only by the arranging phase or a phase not handled above; the banker and betting
    // branches return before it.
    game_layer->enableEmptySeats(look_on != 0);
}
