// In-game messages of the Niu-Niu hand (kind 4105) between the game server
// and the plug-in, and the two table actions only the plug-in sends.
#pragma once

#include "protocol/cmd_base.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <tuple>
#include <vector>

namespace protocol {

// Five card bytes: 1 to 52 = suit * 13 + rank + 1, 0 = a card shown from
// the back. A card value or field shorter than five bytes yields its bytes
// followed by zeros; a longer one its first five bytes.
constexpr std::size_t kHandCards = 5;
using CardBytes = std::array<std::uint8_t, kHandCards>;

template <>
struct StreamCodec<CardBytes> {
    static int Get(IBuffer4Read* in, CardBytes& v);
    static void Put(IBuffer4Write* out, const CardBytes& v) {
        out->PutBinary(v.data(), static_cast<std::uint32_t>(v.size()));
    }
};

// One seat's result of a hand.
struct GameEndRecord {
    std::int32_t seat = 0;
    std::int32_t score = 0;       // positive = won
    CardBytes cards{};
    std::int32_t handType = 0;
    std::int32_t value5 = 0;
    std::int32_t raiseValue = 0;  // value of the card raised out of the row, 0 = none
    static auto Values() {
        using R = GameEndRecord;
        return std::tuple{&R::seat, &R::score, &R::cards, &R::handType, &R::value5, &R::raiseValue};
    }
};

// One seat's state in a reconnect snapshot.
struct GameDataRecord {
    std::int32_t seat = 0;
    std::int32_t done = 0;       // 1 = has bet (phase 3) or arranged (phase 4)
    std::int32_t bet = 0;
    std::int32_t cardCount = 0;  // 0 to kHandCards, else the message is refused
    CardBytes cards{};
    std::int32_t value6 = 0;
    static auto Values() {
        using R = GameDataRecord;
        return std::tuple{&R::seat, &R::done, &R::bet, &R::cardCount, &R::cards, &R::value6};
    }
};

// Hand phases of a snapshot.
constexpr std::int32_t kPhaseIdle = 1;
constexpr std::int32_t kPhaseBanker = 2;
constexpr std::int32_t kPhaseBetting = 3;
constexpr std::int32_t kPhaseArranging = 4;
constexpr std::int32_t kPhaseEnded = 5;

// An in-game class: kind 4105.
template <class Derived, std::uint16_t Id>
using GameMessage = Message<Derived, Id, MSG_KIND_GAME>;

struct pro_game_begin : GameMessage<pro_game_begin, 1001> {
    static auto Fields() { return fields(require_kind()); }
};

struct pro_set_banker : GameMessage<pro_set_banker, 1002> {
    std::int32_t bankerSeat = 0;  // 0
    std::int32_t reason = 0;      // 1: 0 none, 1 to 5
    static auto Fields() {
        using M = pro_set_banker;
        return fields(require_kind(), field(0, &M::bankerSeat), field(1, &M::reason));
    }
};

struct pro_begin_bet : GameMessage<pro_begin_bet, 1003> {
    std::int32_t minBet = 0;     // 0
    std::int32_t maxBet = 0;     // 1
    std::int32_t countdown = 0;  // 2: seconds
    static auto Fields() {
        using M = pro_begin_bet;
        return fields(field(0, &M::minBet), field(1, &M::maxBet), field(2, &M::countdown));
    }
};

struct pro_begin_spell : GameMessage<pro_begin_spell, 1004> {
    std::int32_t countdown = 0;  // 0: seconds for arranging the cards
    static auto Fields() { return fields(require_kind(), field(0, &pro_begin_spell::countdown)); }
};

struct pro_game_end : GameMessage<pro_game_end, 1005> {
    std::int32_t count = 0;               // 0
    std::vector<GameEndRecord> records;   // 1: read when field 0 is not 0
    static auto Fields() {
        using M = pro_game_end;
        return fields(require_kind(), field(0, &M::count), list(1, &M::records).gated_by(&M::count));
    }
};

struct pro_player_state : GameMessage<pro_player_state, 1006> {
    static constexpr std::int32_t kReady = 3;

    std::int32_t seat = 0;   // 0
    std::int32_t state = 0;  // 1
    static auto Fields() {
        using M = pro_player_state;
        return fields(field(0, &M::seat), field(1, &M::state));
    }
};

struct pro_bet_money : GameMessage<pro_bet_money, 1007> {
    std::int32_t seat = 0;    // 0
    std::int32_t amount = 0;  // 1
    static auto Fields() {
        using M = pro_bet_money;
        return fields(field(0, &M::seat), field(1, &M::amount));
    }
};

// Field 1 travels as narrow text: the card bytes up to the first zero.
struct pro_spell_cards : GameMessage<pro_spell_cards, 1008> {
    std::int32_t seat = 0;      // 0
    std::int32_t handType = 0;  // 2
    CardBytes cards{};          // 1: not checked when read
    static bool ReadCards(pro_spell_cards& m, IMsgReader* r);
    static void WriteCards(const pro_spell_cards& m, IMsgWriter* w);
    static auto Fields() {
        using M = pro_spell_cards;
        return fields(field(0, &M::seat), custom(&M::ReadCards, &M::WriteCards), field(2, &M::handType));
    }
};

// Reconnect snapshot. A record's card count above kHandCards (or below 0)
// refuses the message.
struct pro_game_data_reply : GameMessage<pro_game_data_reply, 1010> {
    std::int32_t phase = 0;              // 0: kPhaseIdle .. kPhaseEnded
    std::int32_t countdown = 0;          // 1: seconds
    std::int32_t bankerSeat = 0;         // 2
    std::int32_t reason = 0;             // 3: banker-change reason, 1 to 4
    std::int32_t count = 0;              // 4
    std::int32_t minBet = 0;             // 5
    std::int32_t maxBet = 0;             // 6
    std::vector<GameDataRecord> records; // 7: read when field 4 is not 0
    static bool CheckCounts(pro_game_data_reply& m, IMsgReader* r);
    static auto Fields() {
        using M = pro_game_data_reply;
        return fields(require_kind(), field(0, &M::phase), field(1, &M::countdown), field(2, &M::bankerSeat),
                      field(3, &M::reason), field(4, &M::count), field(5, &M::minBet), field(6, &M::maxBet),
                      list(7, &M::records).gated_by(&M::count), custom<M>(&M::CheckCounts, nullptr));
    }
};

// The deal: cards per seat (0 to kHandCards; any other count refuses the
// message) and the own five cards as a binary field of five bytes.
struct pro_send_card : GameMessage<pro_send_card, 1011> {
    std::int32_t count = 0;  // 0
    CardBytes cards{};       // 1
    static bool ReadCards(pro_send_card& m, IMsgReader* r);
    static void WriteCards(const pro_send_card& m, IMsgWriter* w);
    static auto Fields() {
        using M = pro_send_card;
        return fields(require_kind(), field(0, &M::count), custom(&M::ReadCards, &M::WriteCards));
    }
};

struct pro_expression : GameMessage<pro_expression, 1013> {
    std::int32_t seat = 0;        // 0
    std::int32_t expression = 0;  // 1: counted from 0
    static auto Fields() {
        using M = pro_expression;
        return fields(require_kind(), field(0, &M::seat), field(1, &M::expression));
    }
};

// Table action of the plug-in (kind 0x0101).
struct CMD_RegularAct : Message<CMD_RegularAct, 1089> {
    static constexpr std::int32_t kSitDown = 6;
    static constexpr std::int32_t kLeaveAfterHand = 8;
    static constexpr std::int32_t kStayNextHand = 9;

    std::int32_t nActType = 0;  // 0
    std::int32_t nSeat = 0;     // 2: read without checks
    static auto Fields() {
        using M = CMD_RegularAct;
        return fields(field(0, &M::nActType), field(2, &M::nSeat).optional());
    }
};

// Prop request of the plug-in (kind 0x0101); add blood sends 1, 2 and the cost.
struct CMD_CastMagic_Req : Message<CMD_CastMagic_Req, 269> {
    std::int32_t nValue0 = 1;  // 0
    std::int32_t nValue1 = 1;  // 1
    std::int32_t nCost = 2;    // 2
    static auto Fields() {
        using M = CMD_CastMagic_Req;
        return fields(field(0, &M::nValue0), field(1, &M::nValue1), field(2, &M::nCost));
    }
};

}  // namespace protocol
