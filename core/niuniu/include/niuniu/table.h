// One hand at a Niu-Niu table as the dealer runs it: the playing seats and
// the banker, the bets within the announced range, five cards a seat from a
// seeded deck, the players' picks and arrangements, and the banker's
// settlement with each player. Seats are the table's numbers, 1 to 6.
// Plain state: the match service drives it and owns its timing.
#pragma once

#include "niuniu/dealer.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace niuniu {

constexpr int kMaxSeats = 6;

// Why the banker of a hand was chosen, as the table announces it: 0 the
// banker stays, 1 the banker left the table, 3 the banker had no bull, 4 a
// player had bull-bull or better, 5 drawn at random (the first hand).
enum BankerReason : std::int32_t {
    kBankerStays = 0,
    kBankerLeft = 1,
    kBankerNoBull = 3,
    kPlayerBullBull = 4,
    kBankerDrawn = 5,
};

struct SeatResult {
    int seat = 0;
    std::int32_t bet = 0;      // 0 for the banker
    std::int64_t score = 0;    // the banker's is minus the sum of the others'
    Shown shown;               // type and cards in showing order
};

class Table {
public:
    // `seats`: the playing seats (distinct, 1 to kMaxSeats; others are
    // dropped); `banker` one of them. The deck is shuffled with `seed`.
    Table(std::vector<int> seats, int banker, std::uint64_t seed, std::int32_t minBet, std::int32_t maxBet);

    const std::vector<int>& Seats() const { return seats_; }
    int Banker() const { return banker_; }
    bool Plays(int seat) const;
    std::int32_t MinBet() const { return minBet_; }
    std::int32_t MaxBet() const { return maxBet_ < minBet_ ? minBet_ : maxBet_; }

    enum class Refusal { None, NotAPlayer, Banker, AlreadyDone, OutOfRange, WrongPhase, NotInHand };

    // Betting: every player but the banker bets once within the range; an
    // amount of 0 is no choice, which takes the minimum as a time-out does.
    Refusal Bet(int seat, std::int32_t amount);
    std::optional<std::int32_t> BetOf(int seat) const;
    // The players who have not bet yet, in seat order.
    std::vector<int> WaitingBets() const;
    // The time-out: everyone still waiting bets the minimum; returns them.
    std::vector<int> BetMinimumForTheRest();

    // Dealing: once every bet is in, five cards to each playing seat.
    bool Deal();
    bool Dealt() const { return dealt_; }
    Hand CardsOf(int seat) const;

    // Arranging: picks are the three cards a player offers as the bull
    // (kept until the hand is shown; the latest counts); arranging shows
    // the seat's hand, with its picks first when they form its best bull.
    Refusal Pick(int seat, const std::vector<Card>& three);
    Refusal Arrange(int seat);
    bool Arranged(int seat) const;
    std::vector<int> WaitingArrangements() const;
    // The seat's hand as shown (after Arrange or the settlement).
    Shown ShownOf(int seat) const;

    // The settlement: every seat's hand (those not arranged are arranged
    // by the dealer) and its score against the banker, in seat order.
    std::vector<SeatResult> Settle();

private:
    int Index(int seat) const;  // -1 when the seat does not play

    std::vector<int> seats_;
    int banker_ = 0;
    std::int32_t minBet_ = 0, maxBet_ = 0;
    Deck deck_{};
    bool dealt_ = false;
    std::vector<std::optional<std::int32_t>> bets_;
    std::vector<Hand> hands_;
    std::vector<std::vector<Card>> picks_;
    std::vector<std::optional<Shown>> shown_;
};

// The banker of the next hand after `results` (seat order) with `banker`
// banking: the next playing seat after a banker without a bull; else the
// strongest player with bull-bull or better (the lower seat on a tie of
// type); else the same banker.
struct NextBanker {
    int seat = 0;
    std::int32_t reason = kBankerStays;
};
NextBanker ChooseNextBanker(const std::vector<SeatResult>& results, int banker);

// The banker of a hand at `seats` (the playing seats) when `chosen` was
// chosen after the last hand: the same while that seat plays, else the next
// playing seat after it round the table, because the banker left.
NextBanker KeepOrPassBanker(const std::vector<int>& seats, NextBanker chosen);

}  // namespace niuniu
