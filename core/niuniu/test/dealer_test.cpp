// The dealer's shuffle and deal, every hand type, ties and the
// settlement's multipliers, as tables of cases.
#include "niuniu/dealer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace niuniu;

namespace {

// Of numbers a card suit * 13 + rank, so the ace of diamonds is 1 and the king of spades is 3 * 13
// + 13 = 52, the range checked below.
enum Suit { D = 0, C = 1, H = 2, S = 3 };
// Rank 1 ace .. 13 king.
constexpr Card Of(int rank, Suit suit) { return static_cast<Card>(suit * 13 + rank); }

// A refused hand records a test failure but still returns s, so the case goes on.
Shown Eval(const Hand& h) {
    Shown s;
    EXPECT_TRUE(Evaluate(h, s));
    return s;
}

}  // namespace

TEST(Dealer, ShuffleIsAPermutationFixedBySeed) {
    const Deck a = Shuffle(42), b = Shuffle(42), c = Shuffle(43);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    // 52 distinct values whose least is 1 and greatest is 52 can only be 1..52, so the deck is a
    // permutation.
    std::set<int> cards(a.begin(), a.end());
    EXPECT_EQ(cards.size(), 52u);
    EXPECT_EQ(*cards.begin(), 1);
    EXPECT_EQ(*cards.rbegin(), 52);
}

TEST(Dealer, DealsFiveCardsRoundTheTable) {
    const Deck deck = Shuffle(7);
    const std::vector<Hand> hands = DealHands(deck, 6);
    ASSERT_EQ(hands.size(), 6u);
    // Cards go one per hand per round: card k of hand h is deck[6 * k + h], so hand 5's fifth card
    // is deck[6 * 4 + 5] = deck[29].
    EXPECT_EQ(hands[0][0], deck[0]);
    EXPECT_EQ(hands[1][0], deck[1]);
    EXPECT_EQ(hands[0][1], deck[6]);
    EXPECT_EQ(hands[5][4], deck[29]);
    EXPECT_EQ(DealHands(deck, 11).size(), 10u);  // 52 cards hold ten hands
    // A negative count deals nothing.
    EXPECT_TRUE(DealHands(deck, -1).empty());
}

TEST(Dealer, HandTypes) {
    struct Case {
        Hand hand;
        std::int32_t type;
        std::vector<Card> bullFirst;  // the three shown first, for bull hands
    };
    // Tens and faces count 10: K, Q, 10 sum to 30, a multiple of ten, and the other two cards, 2 +
    // 1, give bull 3.
    const Case cases[] = {
        {{Of(1, S), Of(1, H), Of(2, S), Of(4, S), Of(9, S)}, kNoBull, {}},
        {{Of(13, S), Of(12, S), Of(10, S), Of(2, S), Of(1, S)}, 3, {Of(13, S), Of(12, S), Of(10, S)}},
        {{Of(2, S), Of(5, S), Of(13, H), Of(5, H), Of(4, S)}, 6, {}},
        {{Of(5, S), Of(5, H), Of(13, S), Of(3, S), Of(4, S)}, 7, {Of(5, S), Of(5, H), Of(13, S)}},
        {{Of(5, S), Of(13, S), Of(3, S), Of(4, D), Of(3, H)}, 5, {}},
        {{Of(3, S), Of(7, H), Of(13, S), Of(3, D), Of(6, C)}, 9, {}},
        {{Of(10, S), Of(11, S), Of(12, S), Of(5, S), Of(5, H)}, kBullBull, {}},
        {{Of(10, S), Of(11, S), Of(12, S), Of(13, S), Of(11, H)}, kSilverBull, {}},
        {{Of(11, S), Of(12, S), Of(13, S), Of(13, H), Of(12, H)}, kGoldBull, {}},
        {{Of(7, S), Of(7, H), Of(7, C), Of(7, D), Of(3, S)}, kBomb, {}},
        {{Of(1, S), Of(1, H), Of(2, S), Of(2, H), Of(3, S)}, kFiveSmall, {}},
        {{Of(1, S), Of(2, H), Of(3, S), Of(4, H), Of(4, S)}, 4, {}},  // small cards but 14 points
        {{Of(10, S), Of(10, H), Of(11, S), Of(12, S), Of(13, S)}, kBullBull, {}},  // two tens: no silver
    };
    for (const Case& c : cases) {
        const Shown s = Eval(c.hand);
        // The first three card numbers identify a failing case.
        EXPECT_EQ(s.type, c.type) << int(c.hand[0]) << "," << int(c.hand[1]) << "," << int(c.hand[2]);
        // Bull hands, types 1 to kBullBull, must show a trio summing to a multiple of ten first.
        if (c.type >= 1 && c.type <= kBullBull) {
            const int trio = PointsOf(s.cards[0]) + PointsOf(s.cards[1]) + PointsOf(s.cards[2]);
            EXPECT_EQ(trio % 10, 0) << "the first three form the bull";
        }
        if (!c.bullFirst.empty()) {
            // Where the case names the trio, it must be shown first in exactly that order.
            EXPECT_TRUE(std::equal(c.bullFirst.begin(), c.bullFirst.end(), s.cards.begin()));
        }
        // Evaluate only reorders: sorted copies of the hand and the shown cards must be equal.
        std::vector<Card> a(c.hand.begin(), c.hand.end()), b(s.cards.begin(), s.cards.end());
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        EXPECT_EQ(a, b) << "the same five cards";
    }
}

TEST(Dealer, RefusesHandsThatAreNotFiveDistinctCards) {
    Shown s;
    // Card 0, a repeated 1 and card 53 each make a hand refused.
    for (const Hand& h : {Hand{0, 1, 2, 3, 4}, Hand{1, 1, 2, 3, 4}, Hand{53, 1, 2, 3, 4}}) EXPECT_FALSE(Evaluate(h, s));
}

TEST(Dealer, PicksThatFormTheBullGoFirst) {
    const Hand hand{Of(10, S), Of(11, S), Of(12, S), Of(5, S), Of(5, H)};
    Shown s;
    // Picks sent as 5H, 5S, 10S sum to 20, form the bull, and are shown first in the order given
    // rather than the hand's order.
    ASSERT_TRUE(Arrange(hand, {Of(5, H), Of(5, S), Of(10, S)}, s));
    EXPECT_EQ(s.type, kBullBull);
    EXPECT_EQ((std::vector<Card>{s.cards[0], s.cards[1], s.cards[2]}), (std::vector<Card>{Of(5, H), Of(5, S), Of(10, S)}));
    // Picks that form no bull, repeat a card or are not in the hand change nothing.
    for (const std::vector<Card>& picks : {std::vector<Card>{Of(10, S), Of(11, S), Of(5, S)},
                                           std::vector<Card>{Of(5, S), Of(5, S), Of(10, S)},
                                           std::vector<Card>{Of(5, D), Of(5, C), Of(10, H)}}) {
        // Each bad set still returns true, and Arrange falls back to Evaluate's own order; the
        // first set sums to 10 + 10 + 5 = 25, no bull.
        ASSERT_TRUE(Arrange(hand, picks, s));
        EXPECT_EQ(s.type, kBullBull);
        EXPECT_EQ(s.cards, Eval(hand).cards);
    }
}

TEST(Dealer, SettlementWithTheBanker) {
    const Hand noBull{Of(1, S), Of(1, H), Of(2, S), Of(4, S), Of(9, S)};
    const Hand bull3{Of(13, S), Of(12, S), Of(10, S), Of(2, S), Of(1, S)};
    const Hand bull3Low{Of(13, H), Of(12, H), Of(10, H), Of(2, H), Of(1, H)};  // same ranks, lower suits
    const Hand bull8{Of(3, S), Of(7, H), Of(13, H), Of(2, D), Of(6, C)};
    const Hand bullBull{Of(10, D), Of(11, D), Of(12, D), Of(5, C), Of(5, D)};
    const Hand bomb{Of(7, S), Of(7, H), Of(7, C), Of(7, D), Of(3, S)};
    const Hand gold{Of(11, C), Of(12, C), Of(13, C), Of(13, D), Of(12, D)};
    struct Case {
        Hand player, banker;
        std::int64_t score;  // for a bet of 100
    };
    const Case cases[] = {
        {bull8, bull3, 200},       // the player's type pays
        {bull3, bull8, -200},      // the banker's type pays
        {noBull, bull3, -100},
        {bull3, noBull, 100},
        {bullBull, bull8, 300},
        {noBull, bullBull, -300},
        {bomb, gold, 400},         // specials pay four
        {gold, bomb, -400},
        {bull3, bull3Low, 100},    // same type: the higher top card (the king of spades)
        {bull3Low, bull3, -100},
        {bull3, bull3, -100},      // an exact tie goes to the banker
    };
    for (const Case& c : cases) {
        const Shown p = Eval(c.player), b = Eval(c.banker);
        // The score is the bet times the winner's type multiplier, positive when the player wins:
        // bull 8 over bull 3 pays 2 * 100, a bomb over gold pays 4 * 100, and an exact tie goes to
        // the banker.
        EXPECT_EQ(Settle(p, b, 100), c.score) << p.type << " vs " << b.type;
    }
    // The bull8 rows rely on this hand being bull 8: 3 + 7 + K = 20 leaves 2 + 6 = 8.
    EXPECT_EQ(Eval(bull8).type, 8);
}

TEST(Dealer, Multipliers) {
    // Entry t is the multiplier of type t: types 0 to 6 pay 1, 7 to 9 pay 2, 10 pays 3 and 11 to
    // 14 pay 4.
    const int expected[] = {1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 3, 4, 4, 4, 4};
    for (int t = 0; t <= kFiveSmall; ++t) EXPECT_EQ(Multiplier(t), expected[t]) << t;
}

TEST(Dealer, BetsWithinTheRange) {
    struct Case {
        std::int32_t amount, min, max;
        std::optional<std::int32_t> taken;
    };
    // Both limits are inclusive and 0 is refused; when min exceeds max, 200 with min 200 and max
    // 100 is still taken.
    const Case cases[] = {{100, 100, 500, 100}, {500, 100, 500, 500}, {233, 100, 500, 233}, {99, 100, 500, {}},
                          {501, 100, 500, {}},  {0, 100, 500, {}},    {5, 0, 500, {}},      {200, 200, 100, 200}};
    for (const Case& c : cases) EXPECT_EQ(AcceptBet(c.amount, c.min, c.max), c.taken) << c.amount;
}
