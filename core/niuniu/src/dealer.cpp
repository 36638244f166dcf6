/*
 * Deals and scores Niu-Niu hands. Shuffle seeds a splitmix64 state and runs a Fisher-Yates pass
 * drawing from Below, so a seed fixes the whole deck order, and DealHands hands the cards out
 * round the table. Arrange checks the hand, returns a special type at once, else tries all ten
 * triples for the best bull and puts valid picks first. PlayerWins compares types and then top
 * cards, and Settle prices the result with Multiplier.
 */
#include "niuniu/dealer.h"

#include <algorithm>
#include <numeric>

namespace niuniu {

namespace {

// splitmix64: small, fast and the same on every platform.
std::uint64_t Next(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Uniform in [0, bound) without modulo bias.
std::uint64_t Below(std::uint64_t& state, std::uint64_t bound) {
    // limit is the largest multiple of bound that fits, so values below it fall evenly on every
    // residue; draws at or above it are retried.
    const std::uint64_t limit = ~std::uint64_t{0} - (~std::uint64_t{0} % bound);
    for (;;) {
        const std::uint64_t x = Next(state);
        if (x < limit) return x % bound;
    }
}

// Stronger first: rank, then suit.
bool Stronger(Card a, Card b) {
    return RankOf(a) != RankOf(b) ? RankOf(a) > RankOf(b) : SuitOf(a) > SuitOf(b);
}

// Stronger orders strongest first, so min_element under it yields the strongest card.
Card TopCard(const Hand& h) { return *std::min_element(h.begin(), h.end(), Stronger); }

bool ValidHand(const Hand& h) {
    Hand sorted = h;
    // Sorting a copy puts equal cards side by side for adjacent_find.
    std::sort(sorted.begin(), sorted.end());
    return std::all_of(h.begin(), h.end(), [](Card c) { return IsCard(c); }) &&
           std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
}

std::int32_t SpecialType(const Hand& h) {
    int points = 0, faces = 0, tens = 0, small = 0;
    int ranks[14] = {};
    for (Card c : h) {
        points += PointsOf(c);
        faces += RankOf(c) > 10;
        tens += RankOf(c) == 10;
        small += PointsOf(c) < 5;
        ++ranks[RankOf(c)];
    }
    // Checked in this order, so a hand fitting two specials takes the first: A, A, A, A, 2 is five
    // small (1+1+1+1+2 = 6) before it is a bomb.
    if (small == kHandSize && points <= 10) return kFiveSmall;
    if (std::any_of(std::begin(ranks), std::end(ranks), [](int n) { return n == 4; })) return kBomb;
    if (faces == kHandSize) return kGoldBull;
    // Five faces already returned gold, so silver needs exactly four faces and one ten.
    if (faces == 4 && tens == 1) return kSilverBull;
    return -1;
}

// The bull type when cards i, j, k are the three; -1 when they are no bull.
std::int32_t BullType(const Hand& h, int i, int j, int k) {
    // The three must sum to a multiple of 10; the type is then the other two's points mod 10, read
    // off the total: K, Q, J, 3, 4 totals 37, giving bull 7, and a remainder of 0 gives bull-bull.
    if ((PointsOf(h[i]) + PointsOf(h[j]) + PointsOf(h[k])) % 10 != 0) return -1;
    const int total = std::accumulate(h.begin(), h.end(), 0, [](int s, Card c) { return s + PointsOf(c); });
    const int rest = total % 10;
    return rest == 0 ? kBullBull : rest;
}

Hand Ordered(const Hand& h, int i, int j, int k) {
    Hand out{h[i], h[j], h[k], 0, 0};
    int n = 3;
    for (int m = 0; m < kHandSize; ++m)
        if (m != i && m != j && m != k) out[n++] = h[m];
    return out;
}

}  // namespace

Deck Shuffle(std::uint64_t seed) {
    Deck deck;
    std::iota(deck.begin(), deck.end(), Card{1});
    std::uint64_t state = seed;
    for (int i = kDeckSize - 1; i > 0; --i)
        std::swap(deck[static_cast<std::size_t>(i)], deck[Below(state, static_cast<std::uint64_t>(i) + 1)]);
    return deck;
}

std::vector<Hand> DealHands(const Deck& deck, int seats) {
    // At most 10 seats, so the last index read, 4 * 10 + 9 = 49, stays inside the deck.
    seats = std::clamp(seats, 0, kDeckSize / kHandSize);
    std::vector<Hand> hands(static_cast<std::size_t>(seats));
    for (int card = 0; card < kHandSize; ++card)
        for (int s = 0; s < seats; ++s)
            hands[static_cast<std::size_t>(s)][static_cast<std::size_t>(card)] =
                deck[static_cast<std::size_t>(card * seats + s)];
    return hands;
}

bool Evaluate(const Hand& hand, Shown& out) { return Arrange(hand, {}, out); }

bool Arrange(const Hand& hand, const std::vector<Card>& picks, Shown& out) {
    if (!ValidHand(hand)) return false;
    if (const std::int32_t special = SpecialType(hand); special >= 0) {
        out.type = special;
        out.cards = hand;
        std::sort(out.cards.begin(), out.cards.end(), Stronger);
        return true;
    }
    Shown best{kNoBull, hand};
    // Strict > keeps the first triple found among equal types; a -1 from BullType never beats
    // kNoBull.
    for (int i = 0; i < kHandSize; ++i)
        for (int j = i + 1; j < kHandSize; ++j)
            for (int k = j + 1; k < kHandSize; ++k)
                if (const std::int32_t t = BullType(hand, i, j, k); t > best.type) best = {t, Ordered(hand, i, j, k)};
    // Picks only reorder the cards: they must be three distinct cards of the hand making a bull of
    // the best type, else the searched order stays.
    if (best.type != kNoBull && picks.size() == 3) {
        int at[3];
        for (int p = 0; p < 3; ++p) {
            const auto found = std::find(hand.begin(), hand.end(), picks[static_cast<std::size_t>(p)]);
            at[p] = found == hand.end() ? -1 : static_cast<int>(found - hand.begin());
        }
        if (at[0] >= 0 && at[1] >= 0 && at[2] >= 0 && at[0] != at[1] && at[0] != at[2] && at[1] != at[2] &&
            BullType(hand, at[0], at[1], at[2]) == best.type)
            best.cards = Ordered(hand, at[0], at[1], at[2]);
    }
    out = best;
    return true;
}

int Multiplier(std::int32_t type) {
    // No bull to bull six pays 1, seven to nine 2, bull-bull 3, every special 4.
    if (type <= 6) return 1;
    if (type <= 9) return 2;
    return type == kBullBull ? 3 : 4;
}

bool PlayerWins(const Shown& player, const Shown& banker) {
    if (player.type != banker.type) return player.type > banker.type;
    const Card p = TopCard(player.cards), b = TopCard(banker.cards);
    // The same top card on both sides counts as a banker win.
    return p != b && Stronger(p, b);
}

std::int64_t Settle(const Shown& player, const Shown& banker, std::int32_t bet) {
    const bool won = PlayerWins(player, banker);
    // The winner's type sets the multiplier: bet 10, player bull 8 over banker bull 2 gives +20;
    // banker bull-bull over player bull 3 gives -30.
    const std::int64_t amount = static_cast<std::int64_t>(bet) * Multiplier(won ? player.type : banker.type);
    return won ? amount : -amount;
}

std::optional<std::int32_t> AcceptBet(std::int32_t amount, std::int32_t minBet, std::int32_t maxBet) {
    // A minimum of 0 or less refuses every amount; a maximum below the minimum leaves only the
    // minimum.
    if (minBet <= 0 || amount < minBet || amount > std::max(minBet, maxBet)) return std::nullopt;
    return amount;
}

}  // namespace niuniu
