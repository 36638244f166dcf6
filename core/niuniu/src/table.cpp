/*
 * Runs one hand of niuniu at a table. The constructor keeps valid, distinct seat numbers in
 * ascending order and sizes the per-seat bets, hands, picks and shown hands in parallel with them,
 * so Index maps a seat to one slot in all four. Play goes in phases marked by dealt_: Bet or
 * BetMinimumForTheRest for each non-banker, then Deal, then Pick and Arrange per seat, then
 * Settle, which arranges any seat still waiting. ChooseNextBanker and KeepOrPassBanker then pick
 * the next hand's banker from the results and the seats still present.
 */
#include "niuniu/table.h"

#include <algorithm>

namespace niuniu {

// The deck is shuffled from the seed once, here, so tables built with the same seed deal the same
// cards to the same seat numbers whatever their seats or banker.
Table::Table(std::vector<int> seats, int banker, std::uint64_t seed, std::int32_t minBet, std::int32_t maxBet)
    : banker_(banker), minBet_(minBet), maxBet_(maxBet), deck_(Shuffle(seed)) {
    // Keeps only seats in 1..kMaxSeats, first occurrence of each; the tests' {6, 1, 4, 2, 9}
    // becomes 1, 2, 4, 6 after the sort.
    for (int s : seats)
        if (s >= 1 && s <= kMaxSeats && std::find(seats_.begin(), seats_.end(), s) == seats_.end()) seats_.push_back(s);
    std::sort(seats_.begin(), seats_.end());
    // The four per-seat vectors are sized only here, parallel to seats_, so any index from Index
    // is valid in each of them.
    bets_.resize(seats_.size());
    hands_.resize(seats_.size());
    picks_.resize(seats_.size());
    shown_.resize(seats_.size());
}

int Table::Index(int seat) const {
    const auto it = std::find(seats_.begin(), seats_.end(), seat);
    return it == seats_.end() ? -1 : static_cast<int>(it - seats_.begin());
}

bool Table::Plays(int seat) const { return Index(seat) >= 0; }

Table::Refusal Table::Bet(int seat, std::int32_t amount) {
    const int i = Index(seat);
    if (i < 0) return Refusal::NotAPlayer;
    // Checked in this order, so the banker gets Banker even after the deal, while a stranger gets
    // NotAPlayer.
    if (seat == banker_) return Refusal::Banker;
    if (dealt_) return Refusal::WrongPhase;
    auto& bet = bets_[static_cast<std::size_t>(i)];
    if (bet) return Refusal::AlreadyDone;
    // AcceptBet refuses 0 itself, so 0 (no choice made) is replaced by MinBet() first; a refused
    // amount leaves the bet empty and the seat may bet again.
    const std::optional<std::int32_t> taken = AcceptBet(amount == 0 ? MinBet() : amount, minBet_, maxBet_);
    if (!taken) return Refusal::OutOfRange;
    bet = taken;
    return Refusal::None;
}

std::optional<std::int32_t> Table::BetOf(int seat) const {
    const int i = Index(seat);
    return i < 0 ? std::nullopt : bets_[static_cast<std::size_t>(i)];
}

std::vector<int> Table::WaitingBets() const {
    std::vector<int> waiting;
    for (std::size_t i = 0; i < seats_.size(); ++i)
        if (seats_[i] != banker_ && !bets_[i]) waiting.push_back(seats_[i]);
    return waiting;
}

// Time-out path: bets the minimum for each seat still waiting and returns those seats; refusals
// from Bet are not reported.
std::vector<int> Table::BetMinimumForTheRest() {
    const std::vector<int> waiting = WaitingBets();
    for (int seat : waiting) Bet(seat, MinBet());
    return waiting;
}

bool Table::Deal() {
    // A seat still waiting for its bet blocks the deal, and a second call returns false.
    if (dealt_ || !WaitingBets().empty()) return false;
    // Cards go round every seat of the table, so a seat's cards do not
    // depend on who else plays.
    const std::vector<Hand> all = DealHands(deck_, kMaxSeats);
    // Seat s takes hand s - 1 of the full deal; the constructor keeps seats within 1..kMaxSeats,
    // the number of hands dealt.
    for (std::size_t i = 0; i < seats_.size(); ++i) hands_[i] = all[static_cast<std::size_t>(seats_[i] - 1)];
    dealt_ = true;
    return true;
}

Hand Table::CardsOf(int seat) const {
    const int i = Index(seat);
    return i < 0 || !dealt_ ? Hand{} : hands_[static_cast<std::size_t>(i)];
}

// May be called repeatedly until the seat is arranged; the last accepted three replace earlier
// ones, kept in the order sent. Whether they form a bull is left to Arrange.
Table::Refusal Table::Pick(int seat, const std::vector<Card>& three) {
    const int i = Index(seat);
    if (i < 0) return Refusal::NotAPlayer;
    if (!dealt_) return Refusal::WrongPhase;
    if (shown_[static_cast<std::size_t>(i)]) return Refusal::AlreadyDone;
    const Hand& hand = hands_[static_cast<std::size_t>(i)];
    // A sorted copy lets adjacent_find spot a repeated card, so {5, 5, 10} is refused as
    // NotInHand.
    std::vector<Card> sorted = three;
    std::sort(sorted.begin(), sorted.end());
    const bool inHand = three.size() == 3 && std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end() &&
                        std::all_of(three.begin(), three.end(), [&](Card c) {
                            return std::find(hand.begin(), hand.end(), c) != hand.end();
                        });
    if (!inHand) return Refusal::NotInHand;
    picks_[static_cast<std::size_t>(i)] = three;
    return Refusal::None;
}

Table::Refusal Table::Arrange(int seat) {
    const int i = Index(seat);
    if (i < 0) return Refusal::NotAPlayer;
    if (!dealt_) return Refusal::WrongPhase;
    auto& shown = shown_[static_cast<std::size_t>(i)];
    if (shown) return Refusal::AlreadyDone;
    Shown s;
    // Picks stay empty when the seat never picked, and Arrange's own result is not looked at; once
    // shown is set, Pick and Arrange both answer AlreadyDone.
    niuniu::Arrange(hands_[static_cast<std::size_t>(i)], picks_[static_cast<std::size_t>(i)], s);
    shown = s;
    return Refusal::None;
}

bool Table::Arranged(int seat) const {
    const int i = Index(seat);
    return i >= 0 && shown_[static_cast<std::size_t>(i)].has_value();
}

std::vector<int> Table::WaitingArrangements() const {
    std::vector<int> waiting;
    for (std::size_t i = 0; i < seats_.size(); ++i)
        if (!shown_[i]) waiting.push_back(seats_[i]);
    return waiting;
}

Shown Table::ShownOf(int seat) const {
    const int i = Index(seat);
    return i < 0 || !shown_[static_cast<std::size_t>(i)] ? Shown{} : *shown_[static_cast<std::size_t>(i)];
}

// Returns nothing before the deal. Arranging the stragglers first makes sure every shown_ entry is
// set before it is dereferenced below.
std::vector<SeatResult> Table::Settle() {
    if (!dealt_) return {};
    for (int seat : WaitingArrangements()) Arrange(seat);
    std::vector<SeatResult> results;
    const Shown banker = ShownOf(banker_);
    std::int64_t bankerScore = 0;
    for (std::size_t i = 0; i < seats_.size(); ++i) {
        SeatResult r;
        r.seat = seats_[i];
        r.shown = *shown_[i];
        if (r.seat != banker_) {
            r.bet = bets_[i].value_or(0);
            r.score = niuniu::Settle(r.shown, banker, r.bet);
            // Each player is scored against the banker's shown hand; the banker takes the negated
            // sum, so scores total 0. With players at +200 and -100, the banker gets -100.
            bankerScore -= r.score;
        }
        results.push_back(r);
    }
    for (SeatResult& r : results)
        if (r.seat == banker_) r.score = bankerScore;
    return results;
}

// Rules in order: a banker missing from the results gives the first result's seat (the banker
// itself when results are empty) as kBankerDrawn; a banker with no bull passes to the next result,
// wrapping to the first; otherwise the strictly highest player type at or above kBullBull wins,
// with ties going to the earliest result; otherwise the banker stays.
NextBanker ChooseNextBanker(const std::vector<SeatResult>& results, int banker) {
    const auto bankerAt = std::find_if(results.begin(), results.end(), [&](const SeatResult& r) { return r.seat == banker; });
    if (bankerAt == results.end()) return {results.empty() ? banker : results.front().seat, kBankerDrawn};
    if (bankerAt->shown.type == kNoBull && results.size() > 1) {
        const auto next = bankerAt + 1 == results.end() ? results.begin() : bankerAt + 1;
        return {next->seat, kBankerNoBull};
    }
    const SeatResult* best = nullptr;
    for (const SeatResult& r : results)
        if (r.seat != banker && r.shown.type >= kBullBull && (!best || r.shown.type > best->shown.type)) best = &r;
    if (best) return {best->seat, kPlayerBullBull};
    return {banker, kBankerStays};
}

NextBanker KeepOrPassBanker(const std::vector<int>& seats, NextBanker chosen) {
    if (seats.empty() || std::find(seats.begin(), seats.end(), chosen.seat) != seats.end()) return chosen;
    std::vector<int> order = seats;
    std::sort(order.begin(), order.end());
    // Otherwise the next higher seat, wrapping to the lowest: seats {4, 1, 2} with chosen 5 sort
    // to 1, 2, 4, nothing is above 5, so seat 1 is chosen.
    const auto next = std::upper_bound(order.begin(), order.end(), chosen.seat);
    return {next == order.end() ? order.front() : *next, kBankerLeft};
}

}  // namespace niuniu
