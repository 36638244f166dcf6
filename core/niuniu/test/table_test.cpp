// One hand at the table: bets within the range and the minimum on time-out,
// the deal, picks taken as the plug-in sends them, the settlement and the
// next banker.
#include "niuniu/table.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace niuniu;
using Refusal = Table::Refusal;

namespace {

// Four players at seats 1, 2, 4 and 6, the banker at 4, bets 100 to 500.
Table FourSeats(std::uint64_t seed = 11) { return Table({6, 1, 4, 2, 9}, 4, seed, 100, 500); }

// Three cards of a hand that form its best bull, when it has one.
std::vector<Card> BullOf(const Hand& hand) {
    // Relies on Evaluate showing the bull trio first; for a no-bull hand it returns just the first
    // three cards shown.
    Shown s;
    EXPECT_TRUE(Evaluate(hand, s));
    return {s.cards[0], s.cards[1], s.cards[2]};
}

}  // namespace

TEST(Table, SeatsAreTheTablesNumbers) {
    const Table t = FourSeats();
    EXPECT_EQ(t.Seats(), (std::vector<int>{1, 2, 4, 6}));  // seat 9 is no seat
    EXPECT_FALSE(t.Plays(3));
    EXPECT_EQ(t.WaitingBets(), (std::vector<int>{1, 2, 6}));  // the banker does not bet
}

TEST(Table, BetsWithinTheRange) {
    struct Case {
        int seat;
        std::int32_t amount;
        Refusal refusal;
        std::optional<std::int32_t> taken;
    } cases[] = {
        {1, 100, Refusal::None, 100},
        {1, 200, Refusal::AlreadyDone, 100},  // one bet a hand
        {2, 99, Refusal::OutOfRange, {}},
        {2, 501, Refusal::OutOfRange, {}},
        {2, -100, Refusal::OutOfRange, {}},
        {2, 0, Refusal::None, 100},  // no choice: the minimum
        {4, 300, Refusal::Banker, {}},
        {3, 300, Refusal::NotAPlayer, {}},
        {6, 500, Refusal::None, 500},
    };
    // Rows run in order on one table, so each sees the bets before it: seat 1 keeps 100 after its
    // second bet, and seat 2's three refused amounts leave it free to take the minimum with 0.
    Table t = FourSeats();
    for (const Case& c : cases) {
        EXPECT_EQ(t.Bet(c.seat, c.amount), c.refusal) << c.seat << " " << c.amount;
        EXPECT_EQ(t.BetOf(c.seat), c.taken) << c.seat;
    }
    EXPECT_TRUE(t.WaitingBets().empty());
    // With seats 1, 2 and 6 bet, no one waits and the deal goes through.
    EXPECT_TRUE(t.Deal());
    EXPECT_EQ(t.Bet(1, 100), Refusal::WrongPhase);  // betting ended with the deal
}

TEST(Table, TimeOutBetsTheMinimumAndDealsOnlyWhenEveryBetIsIn) {
    Table t = FourSeats();
    ASSERT_EQ(t.Bet(2, 366), Refusal::None);
    // Seats 1 and 6 still wait, so there is no deal, no cards and no picks.
    EXPECT_FALSE(t.Deal());
    EXPECT_EQ(t.CardsOf(1), Hand{});
    EXPECT_EQ(t.Pick(1, {1, 2, 3}), Refusal::WrongPhase);
    // Only the waiting seats get 100; seat 2 keeps its 366.
    EXPECT_EQ(t.BetMinimumForTheRest(), (std::vector<int>{1, 6}));
    EXPECT_EQ(t.BetOf(1), 100);
    EXPECT_EQ(t.BetOf(2), 366);
    ASSERT_TRUE(t.Deal());
    EXPECT_FALSE(t.Deal());
    // The player check comes before the phase check, so a stranger gets NotAPlayer after the deal
    // too.
    EXPECT_EQ(t.Bet(3, 100), Refusal::NotAPlayer);
}

TEST(Table, FiveDistinctCardsASeatAndTheSameForTheSameSeed) {
    // Different seats and bankers with the same seed: every seat gets the same hand, because Deal
    // indexes the full deal by seat number.
    Table a = FourSeats(5), b = Table({1, 2, 4, 6}, 1, 5, 100, 500);
    a.BetMinimumForTheRest();
    b.BetMinimumForTheRest();
    ASSERT_TRUE(a.Deal());
    ASSERT_TRUE(b.Deal());
    std::vector<Card> all;
    for (int seat : a.Seats()) {
        const Hand h = a.CardsOf(seat);
        all.insert(all.end(), h.begin(), h.end());
        EXPECT_EQ(h, b.CardsOf(seat)) << "a seat's cards depend on the seed alone";
    }
    std::sort(all.begin(), all.end());
    // The 20 dealt cards are distinct and each is a valid card.
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
    EXPECT_TRUE(std::all_of(all.begin(), all.end(), IsCard));
}

TEST(Table, PicksAsTheyArriveAndTheArrangement) {
    // Find a seed where seat 1 holds a bull, so its picks can lead.
    for (std::uint64_t seed = 1; seed < 200; ++seed) {
        Table t = FourSeats(seed);
        t.BetMinimumForTheRest();
        ASSERT_TRUE(t.Deal());
        const Hand hand = t.CardsOf(1);
        Shown best;
        ASSERT_TRUE(Evaluate(hand, best));
        if (best.type < 1 || best.type > kBullBull) continue;
        const std::vector<Card> bull = BullOf(hand);
        // Rotated so the check below shows that the sent order is kept, not the evaluated one.
        const std::vector<Card> picks{bull[2], bull[0], bull[1]};  // in the order picked
        // A repeated card, only two cards, and a card from seat 2's hand (the deal has no repeats)
        // are all refused as NotInHand.
        EXPECT_EQ(t.Pick(1, {hand[0], hand[0], hand[1]}), Refusal::NotInHand);
        EXPECT_EQ(t.Pick(1, {hand[0], hand[1]}), Refusal::NotInHand);
        const Card stranger = t.CardsOf(2)[0];
        EXPECT_EQ(t.Pick(1, {hand[0], hand[1], stranger}), Refusal::NotInHand);
        EXPECT_EQ(t.Pick(1, {hand[0], hand[1], hand[2]}), Refusal::None);  // changed afterwards: the last counts
        EXPECT_EQ(t.Pick(1, picks), Refusal::None);
        // Picking does not arrange; after Arrange, both Arrange and Pick answer AlreadyDone.
        EXPECT_FALSE(t.Arranged(1));
        EXPECT_EQ(t.Arrange(1), Refusal::None);
        EXPECT_EQ(t.Arrange(1), Refusal::AlreadyDone);
        EXPECT_EQ(t.Pick(1, picks), Refusal::AlreadyDone);
        const Shown shown = t.ShownOf(1);
        EXPECT_EQ(shown.type, best.type);
        // The shown type is the hand's best, and the trio leads in the order sent.
        EXPECT_EQ((std::vector<Card>{shown.cards[0], shown.cards[1], shown.cards[2]}), picks);
        // Seat 1 is done; the banker, seat 4, still waits alongside seats 2 and 6.
        EXPECT_EQ(t.WaitingArrangements(), (std::vector<int>{2, 4, 6}));
        return;
    }
    FAIL() << "no seed gave seat 1 a bull";
}

TEST(Table, SettlementPaysTheBankerWhatThePlayersLose) {
    // No seat arranges, so Settle arranges all four from their dealt hands without picks.
    for (std::uint64_t seed = 1; seed <= 50; ++seed) {
        Table t = FourSeats(seed);
        ASSERT_EQ(t.Bet(1, 500), Refusal::None);
        t.BetMinimumForTheRest();
        ASSERT_TRUE(t.Deal());
        const std::vector<SeatResult> results = t.Settle();
        ASSERT_EQ(results.size(), 4u);
        EXPECT_TRUE(t.WaitingArrangements().empty()) << "the dealer arranges who did not";
        std::int64_t sum = 0;
        for (const SeatResult& r : results) {
            sum += r.score;
            if (r.seat == 4) continue;
            Shown banker;
            Evaluate(t.CardsOf(4), banker);
            // Each player's score must match settling against the banker's own evaluation; the
            // test expects Settle's arrangement of the banker, made without picks, to equal it.
            EXPECT_EQ(r.score, Settle(r.shown, banker, r.bet)) << "seed " << seed << " seat " << r.seat;
            // Never 0: an exact tie goes to the banker, so each player either wins or loses.
            EXPECT_NE(r.score, 0);
        }
        EXPECT_EQ(sum, 0) << "seed " << seed;
        // Results follow seat order 1, 2, 4, 6: index 0 is seat 1 with its 500, and index 2 is the
        // banker with no bet.
        EXPECT_EQ(results[0].bet, 500);
        EXPECT_EQ(results[2].bet, 0);  // the banker
    }
}

TEST(Table, NextBanker) {
    // Builds a result with only seat and type, the two members ChooseNextBanker reads.
    const auto result = [](int seat, std::int32_t type) {
        SeatResult r;
        r.seat = seat;
        r.shown.type = type;
        return r;
    };
    struct Case {
        std::vector<SeatResult> results;
        int banker;
        int seat;
        std::int32_t reason;
    } cases[] = {
        {{result(1, 3), result(2, 5), result(4, 7)}, 2, 2, kBankerStays},
        {{result(1, 3), result(2, kNoBull), result(4, 7)}, 2, 4, kBankerNoBull},
        {{result(1, 3), result(2, 7), result(4, kNoBull)}, 4, 1, kBankerNoBull},  // round the table
        {{result(1, kBullBull), result(2, 7), result(4, kBomb)}, 2, 4, kPlayerBullBull},
        {{result(1, kBullBull), result(2, 7), result(4, kBullBull)}, 2, 1, kPlayerBullBull},
        {{result(1, kBullBull), result(2, kNoBull)}, 2, 1, kBankerNoBull},  // no bull comes first
        {{result(1, 3), result(2, 3)}, 5, 1, kBankerDrawn},  // the banker left the table
    };
    // Rows: banker 2 with bull 5 and no player at kBullBull stays; a no-bull banker passes to the
    // next result, and seat 4 wraps to seat 1; a bomb beats bull bull; equal bull bulls go to the
    // earlier seat; a banker with no bull outranks a player's bull bull; a banker absent from the
    // results gives the first seat.
    for (const Case& c : cases) {
        const NextBanker next = ChooseNextBanker(c.results, c.banker);
        EXPECT_EQ(next.seat, c.seat) << c.banker;
        EXPECT_EQ(next.reason, c.reason) << c.banker;
    }
}

TEST(Table, BankerWhoLeft) {
    struct Case {
        std::vector<int> seats;
        NextBanker chosen;
        NextBanker banker;
    } cases[] = {
        {{1, 2, 4}, {2, kBankerNoBull}, {2, kBankerNoBull}},  // still plays: kept with its reason
        {{1, 2, 4}, {3, kBankerStays}, {4, kBankerLeft}},
        {{4, 1, 2}, {5, kPlayerBullBull}, {1, kBankerLeft}},   // round the table
        {{2, 3}, {1, kBankerStays}, {2, kBankerLeft}},
        {{}, {3, kBankerStays}, {3, kBankerStays}},
    };
    // A chosen seat still playing keeps its reason; otherwise the next higher seat is taken,
    // wrapping to the lowest, with kBankerLeft; with no seats, the choice is kept.
    for (const Case& c : cases) {
        const NextBanker b = KeepOrPassBanker(c.seats, c.chosen);
        EXPECT_EQ(b.seat, c.banker.seat) << c.chosen.seat;
        EXPECT_EQ(b.reason, c.banker.reason) << c.chosen.seat;
    }
}
