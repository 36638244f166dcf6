/*
 * Builds the scripted frames of one hand at a three-player table, each a message object serialized
 * by WireFrame and paired with a delay and an optional stage name. The list runs in a fixed order:
 * login, player data, match settings and seating first, then the game begin, banker, bet window,
 * two bets, deal, spell phase, two spell results and the end records. The plug-in host replays
 * them in this order, waiting each frame's delay before handing it over. It stops at a frame whose
 * stage equals the one asked for.
 */
#include "hand_frames.h"

#include "protocol/game_messages.h"
#include "protocol/session_messages.h"
#include "protocol/table_messages.h"
#include "wirepack/wirepack.h"

using namespace protocol;

namespace {

// The three player ids; kMe is also the id the login response gives, so the plug-in takes the
// seat-3 record as its own.
constexpr std::int64_t kMe = 5003, kLeft = 5001, kRight = 5005;

}  // namespace

// Serializes through a fresh writer and copies GetLength bytes of its buffer into the returned
// vector, so the frame outlives the writer.
std::vector<std::uint8_t> WireFrame(const CMD_base& m) {
    wirepack::MsgRef<wirepack::IMsgWriter> w(wirepack::NewMsgWriter());
    m.ToWriter(w.get());
    w->Serialize();
    auto* bytes = static_cast<const std::uint8_t*>(w->GetBuffer());
    return {bytes, bytes + w->GetLength()};
}

PlayerData HandPlayer(std::int64_t id, int seat, std::int64_t health, const char16_t* name, int head) {
    PlayerData p;
    p.nPlayerId = id;
    p.nSeatIndex = seat;
    p.nHealth = health;
    p.nickname = name;
    p.headImage = head;
    return p;
}

std::vector<HandFrame> OneHandFrames() {
    std::vector<HandFrame> out;
    // Each call appends in order; delay is the wait before this frame is handed over, and a
    // non-null stage marks a place the replay can stop.
    auto add = [&](const CMD_base& m, unsigned delay, const char* stage = nullptr) {
        out.push_back({WireFrame(m), delay, stage});
    };
    CMD_Login_Rsp login;
    login.info.userId = kMe;
    add(login, 0);
    CMD_UpdatePlayerData data;
    data.playerData = {HandPlayer(kLeft, 1, 1200, u"令狐冲", 3), HandPlayer(kMe, 3, 800, u"任盈盈", 7),
                       HandPlayer(kRight, 5, 2400, u"东方不败", 12)};
    data.nCount = 3;
    add(data, 0);
    CMD_MatchInfo info;
    info.strMatchName = u"自由场";
    info.nValue18 = 200;
    info.nOutHealth = 500;
    info.nValue23 = 50;
    add(info, 0);
    CMDMS_TakeSeatInfo seats;
    seats.seat_count = 6;
    // Indexed from 0, so ids sit at indices 0, 2 and 4, while the player records carry seats 1, 3
    // and 5.
    seats.uid_in_seats = {kLeft, 0, kMe, 0, kRight, 0};
    seats.playing_in_seats = {true, false, true, false, true, false};
    add(seats, 0, "seating");

    add(pro_game_begin{}, 2500);
    pro_set_banker banker;
    banker.bankerSeat = 5;
    banker.reason = 5;
    add(banker, 100);
    pro_begin_bet bet;
    bet.minBet = 100;
    bet.maxBet = 500;
    bet.countdown = 10;
    add(bet, 100);
    pro_bet_money chips;
    chips.seat = 1;
    chips.amount = 366;
    add(chips, 300, "bets");

    // The same message object is reused; only seat and amount change for the second bet.
    chips.seat = 3;
    chips.amount = 233;
    add(chips, 2000);
    pro_send_card deal;
    deal.count = 5;
    deal.cards = {3, 20, 26, 8, 44};
    add(deal, 300);
    pro_begin_spell spell;
    spell.countdown = 15;
    add(spell, 2500, "deal");

    pro_spell_cards done;
    done.seat = 1;
    done.handType = 0;
    add(done, 1500);
    // The first spell message for seat 1 leaves cards empty; this second one, for seat 3, carries
    // the dealt cards.
    done.seat = 3;
    done.handType = 3;
    done.cards = {3, 20, 26, 8, 44};
    add(done, 500);
    pro_game_end end;
    // The three scores sum to zero (-466 - 732 + 1198 = 0) and are the values the host's hand
    // check expects to find in the table's log.
    end.records = {{3, -466, {3, 20, 26, 8, 44}, 3, 0, 0},
                   {1, -732, {2, 15, 30, 48, 27}, 0, 0, 0},
                   {5, 1198, {37, 50, 11, 22, 49}, 9, 0, 22}};
    end.count = 3;
    add(end, 800, "result");
    return out;
}
