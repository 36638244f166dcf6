// The Niu-Niu dealer: a seeded shuffle, five cards a seat, hand types and
// the banker's settlement with each player. Portable: the match service
// deals with it and the tests check it natively.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace niuniu {

// A card byte as the table speaks it: 1 to 52 = suit * 13 + rank + 1,
// rank 0 the ace .. 12 the king.
using Card = std::uint8_t;
constexpr int kHandSize = 5;
constexpr int kDeckSize = 52;
using Hand = std::array<Card, kHandSize>;
using Deck = std::array<Card, kDeckSize>;

constexpr int RankOf(Card c) { return (c - 1) % 13 + 1; }  // 1 ace .. 13 king
constexpr int SuitOf(Card c) { return (c - 1) / 13; }
constexpr int PointsOf(Card c) { return RankOf(c) >= 10 ? 10 : RankOf(c); }
constexpr bool IsCard(int c) { return c >= 1 && c <= kDeckSize; }

// Hand types in rising strength: 0 no bull, 1 to 9 bull one to nine,
// 10 bull-bull, then the special hands.
enum HandType : std::int32_t {
    kNoBull = 0,
    kBullBull = 10,
    kSilverBull = 11,  // all 10 or face cards, at least four faces
    kGoldBull = 12,    // five face cards
    kBomb = 13,        // four of a rank
    kFiveSmall = 14,   // five cards under 5 points summing to at most 10
};

// The deck of a seed: the same seed gives the same order everywhere.
Deck Shuffle(std::uint64_t seed);

// Five cards each for `seats` seats (at most ten), dealt round the table
// from the top of the deck: seat i gets cards i, i + seats, ...
std::vector<Hand> DealHands(const Deck& deck, int seats);

// A hand's type and its cards in showing order: the three of the bull
// first (for bull hands), then the two that count.
struct Shown {
    std::int32_t type = kNoBull;
    Hand cards{};
};
// False (and nothing changed) for a hand that is not five distinct cards.
bool Evaluate(const Hand& hand, Shown& out);
// As Evaluate, but the player's three picks go first when they form a
// bull of the best type the hand has (the type never depends on the picks).
bool Arrange(const Hand& hand, const std::vector<Card>& picks, Shown& out);

// The multiplier a winning type pays.
int Multiplier(std::int32_t type);

// True when the player's hand beats the banker's: a stronger type, or the
// same type and a higher top card (rank, then suit); the banker wins an
// exact tie.
bool PlayerWins(const Shown& player, const Shown& banker);

// The player's score against the banker (the banker's is its negation).
std::int64_t Settle(const Shown& player, const Shown& banker, std::int32_t bet);

// A bet within [min, max] is taken; anything else is refused.
std::optional<std::int32_t> AcceptBet(std::int32_t amount, std::int32_t minBet, std::int32_t maxBet);

}  // namespace niuniu
