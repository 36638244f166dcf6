// The match service's hands: one niuniu::Table per round, the in-game
// messages in the order the plug-in expects them, the bots in the other
// seats and the time-outs on the service's clock.
#include "platform/match_service.h"

#include "protocol/game_messages.h"
#include "wirepack/qwirepack.h"

#include <algorithm>
#include <limits>

namespace platform {
namespace {

using namespace protocol;

// The player sits at seat 1 (Table()); the bots fill the seats after it.
constexpr int kMySeat = 1;

// The log text for a refusal by the table.
const char* Why(niuniu::Table::Refusal r) {
    switch (r) {
    case niuniu::Table::Refusal::None: return "taken";
    case niuniu::Table::Refusal::NotAPlayer: return "the seat does not play";
    case niuniu::Table::Refusal::Banker: return "the banker does not bet";
    case niuniu::Table::Refusal::AlreadyDone: return "already done";
    case niuniu::Table::Refusal::OutOfRange: return "out of the range";
    case niuniu::Table::Refusal::WrongPhase: return "not now";
    case niuniu::Table::Refusal::NotInHand: return "not three cards of the hand";
    }
    return "?";
}

// Saturates a 64-bit score to the int32 wire field: 3000000000 becomes 2147483647, and smaller
// values pass unchanged.
std::int32_t Clamp32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

// Schedule calls this each time it adds a timer; in the calls shown that happens while mutex_ is
// held.
void MatchService::SetWakeup(std::function<void()> wake) {
    std::lock_guard<std::mutex> lock(mutex_);
    wake_ = std::move(wake);
}

// Returns the milliseconds until the next timer, or -1 when none is left.
std::int64_t MatchService::RunDue() {
    std::lock_guard<std::mutex> lock(mutex_);
    return RunDueLocked();
}

// Runs every timer that is due, reading the clock again on each pass because a timer may add or
// drop others. With timers at 1000 and 1500 and the clock at 1200, the first runs and 300 is
// returned.
std::int64_t MatchService::RunDueLocked() {
    for (;;) {
        if (timers_.empty()) return -1;
        const std::int64_t now = clock_.NowMs();
        // The earliest first; of equal times the one scheduled first.
        const auto next = std::min_element(timers_.begin(), timers_.end(),
                                           [](const Timer& a, const Timer& b) { return a.at < b.at; });
        if (next->at > now) return next->at - now;
        // The timer is copied and erased before it runs, because RunTimer may change timers_ and
        // so invalidate the iterator.
        const Timer t = *next;
        timers_.erase(next);
        RunTimer(t);
    }
}

void MatchService::Schedule(std::int64_t at, Due what, int seat) {
    timers_.push_back({at, what, seat});
    if (wake_) wake_();
}

// Removes every timer of that kind, whatever its seat.
void MatchService::Drop(Due what) {
    timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [&](const Timer& t) { return t.what == what; }),
                  timers_.end());
}

// draws_ starts at the script's seed, so the same seed repeats the first banker and every bot bet.
std::uint64_t MatchService::Draw() {
    // splitmix64: the same choices for the same seed on every platform.
    std::uint64_t z = (draws_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

void MatchService::RunTimer(const Timer& t) {
    switch (t.what) {
    case Due::BotBet:
        // A timer that outlives its phase does nothing; the same check guards each case below.
        if (phase_ == Phase::Betting) {
            const std::int32_t low = hand_->MinBet(), high = hand_->MaxBet();
            // Picks one of five evenly spaced amounts from the minimum to the maximum: with 10 and
            // 50, Draw() % 5 of 0..4 gives 10, 20, 30, 40 or 50. The product is formed in 64 bits
            // so that it cannot overflow.
            TakeBet(t.seat, low + static_cast<std::int32_t>((static_cast<std::int64_t>(high - low) * (Draw() % 5)) / 4));
        }
        break;
    case Due::BotArrange:
        if (phase_ == Phase::Arranging) TakeArrangement(t.seat);
        break;
    case Due::BetTimeOut:
        if (phase_ != Phase::Betting) break;
        log_.Line("match: betting timed out, the minimum for who has not bet");
        // Each seat still waiting bets 0; TakeBet announces the amount read back from BetOf, so
        // the table decides what that 0 becomes.
        for (int seat : hand_->WaitingBets()) TakeBet(seat, 0);
        break;
    case Due::ArrangeTimeOut:
        if (phase_ != Phase::Arranging) break;
        log_.Line("match: arranging timed out, the dealer arranges the rest");
        // Marks a player who was dealt in and had not arranged, so that TakeOutAndStandUp stands
        // the player up at the round's end.
        arrangeLapsed_ = hand_->Plays(kMySeat) && !hand_->Arranged(kMySeat);
        ShowResult();
        break;
    // The hand is cleared before EndRound, which may start the next round and so a new hand.
    case Due::RoundEnd:
        phase_ = Phase::None;
        seen_.phase = 0;
        hand_.reset();
        EndRound(conn_);
        break;
    }
}

void MatchService::OnGameMessage(ConnId conn, wirepack::IMsgReader* r) {
    if (conn != conn_) {  // the player plays through the latest connection only
        log_.Line("match: an in-game message from an old connection, refused");
        return;
    }
    const std::uint32_t serial = r->MessageSerial();
    // Every in-game serial is recorded, even one whose message turns out unreadable or refused.
    seen_.gameSerials.push_back(serial);
    switch (r->GetId()) {
    case pro_bet_money::kId: {
        pro_bet_money bet;
        if (!bet.FromReader(r)) {
            log_.Line("match: an unreadable bet, refused");
            break;
        }
        ++seen_.bets;
        seen_.betSerials.push_back(serial);
        if (!loggedIn_ || phase_ != Phase::Betting) {
            ++seen_.refusedBets;
            log_.Line("match: a bet while no betting runs, refused");
            break;
        }
        TakeBet(kMySeat, bet.amount);  // the seat is the connection's, whatever the field says
        break;
    }
    case pro_spell_cards::kId: {
        pro_spell_cards spell;
        if (!spell.FromReader(r)) {
            log_.Line("match: an unreadable arrangement, refused");
            break;
        }
        seen_.spellSerials.push_back(serial);
        if (!loggedIn_ || phase_ != Phase::Arranging) {
            ++seen_.refusedPicks;
            log_.Line("match: an arrangement while no arranging runs, refused");
            break;
        }
        // The plug-in sends three picked cards (the rest zero), or no card
        // at all when the player is done arranging.
        const auto end = std::find(spell.cards.begin(), spell.cards.end(), std::uint8_t{0});
        const bool zeroTail = std::all_of(end, spell.cards.end(), [](std::uint8_t c) { return c == 0; });
        const std::vector<niuniu::Card> picked(spell.cards.begin(), end);
        if (picked.empty()) {
            // A message with no card is the player's notice of being done; it is counted only when
            // the table accepts it.
            if (TakeArrangement(kMySeat)) ++seen_.arrangements;
        } else if (picked.size() == 3 && zeroTail) {
            const auto refusal = hand_->Pick(kMySeat, picked);
            if (refusal == niuniu::Table::Refusal::None) {
                seen_.picks.push_back(picked);
            } else {
                ++seen_.refusedPicks;
                log_.Line(std::string("match: picks refused: ") + Why(refusal));
            }
        } else {
            ++seen_.refusedPicks;
            log_.Line("match: neither three picks nor the arranged notice, refused");
        }
        break;
    }
    case pro_player_state::kId:
        break;  // ready: the hands run on the table's clock anyway
    default:
        log_.Line("match: in-game message " + std::to_string(r->GetId()) + " is not the player's to send");
        break;
    }
}

// On the first hand a banker is drawn from the seated players; KeepOrPassBanker then keeps or
// passes it for the current seats. The table's seed is the script's seed plus the count of hands
// begun, so hand n of a script always deals the same cards.
void MatchService::BeginHand() {
    const std::vector<int> seats = PlayingSeats();
    if (banker_ == 0) {
        banker_ = seats[Draw() % seats.size()];
        bankerReason_ = niuniu::kBankerDrawn;
    }
    const niuniu::NextBanker banker = niuniu::KeepOrPassBanker(seats, {banker_, bankerReason_});
    banker_ = banker.seat;
    handBankerReason_ = bankerReason_ = banker.reason;
    arrangeLapsed_ = false;
    ++seen_.handsBegun;
    hand_ = std::make_unique<niuniu::Table>(seats, banker_, sc_.seed + static_cast<std::uint64_t>(seen_.handsBegun),
                                            sc_.minBet, sc_.maxBet);
    phase_ = Phase::Betting;
    seen_.phase = kPhaseBetting;
    seen_.bankerSeat = banker_;
    seen_.mySeat = kMySeat;
    seen_.myCards = {};

    // Begin, banker and betting messages go out in this order before any bot may act.
    SendGame(conn_, pro_game_begin{});
    pro_set_banker announced;
    announced.bankerSeat = banker_;
    announced.reason = handBankerReason_;
    SendGame(conn_, announced);
    pro_begin_bet bet;
    bet.minBet = hand_->MinBet();
    bet.maxBet = hand_->MaxBet();
    bet.countdown = sc_.betSeconds;
    SendGame(conn_, bet);

    StartCountdown(sc_.betSeconds, Due::BetTimeOut, Due::BotBet, hand_->WaitingBets());
}

// Sets the phase's deadline and lines the bots up one delay apart, skipping the player's seat:
// with a delay of 500 and seats {1,2,3}, seat 2 acts at now+500 and seat 3 at now+1000.
void MatchService::StartCountdown(std::int32_t seconds, Due timeOut, Due botAct, const std::vector<int>& seats) {
    const std::int64_t now = clock_.NowMs();
    // phaseEnds_ also feeds the countdown that SendSnapshot reports to a returning player.
    phaseEnds_ = now + seconds * 1000LL;
    Schedule(phaseEnds_, timeOut);
    int k = 0;  // the bots act one after the other
    for (int seat : seats)
        if (seat != kMySeat) Schedule(now + sc_.botDelayMs * static_cast<std::int64_t>(++k), botAct, seat);
}

void MatchService::TakeBet(int seat, std::int32_t amount) {
    // A refusal is counted in seen_ only for the player's own seat; bots' refusals are only
    // logged.
    const auto refusal = hand_->Bet(seat, amount);
    if (refusal != niuniu::Table::Refusal::None) {
        if (seat == kMySeat) ++seen_.refusedBets;
        log_.Line("match: bet " + std::to_string(amount) + " of seat " + std::to_string(seat) + " refused: " +
                  Why(refusal));
        return;
    }
    pro_bet_money taken;
    taken.seat = seat;
    taken.amount = *hand_->BetOf(seat);
    if (seat == kMySeat) seen_.betsTaken.push_back(taken.amount);
    SendGame(conn_, taken);
    // The last missing bet deals at once, without waiting for the time-out.
    if (hand_->WaitingBets().empty()) DealCards();
}

void MatchService::DealCards() {
    // Leftover betting timers are dropped first; if Deal fails, the phase stays Betting with no
    // timers left to end it.
    Drop(Due::BetTimeOut);
    Drop(Due::BotBet);
    if (!hand_->Deal()) return;
    seen_.myCards = hand_->CardsOf(kMySeat);
    pro_send_card deal;
    deal.count = niuniu::kHandSize;
    deal.cards = hand_->CardsOf(kMySeat);  // the player sees only the own cards
    SendGame(conn_, deal);
    pro_begin_spell spell;
    spell.countdown = sc_.arrangeSeconds;
    SendGame(conn_, spell);
    phase_ = Phase::Arranging;
    seen_.phase = kPhaseArranging;

    // The countdown covers every seat, the banker's too, unlike betting.
    StartCountdown(sc_.arrangeSeconds, Due::ArrangeTimeOut, Due::BotArrange, hand_->Seats());
}

// Returns whether the table accepted the arrangement.
bool MatchService::TakeArrangement(int seat) {
    const auto refusal = hand_->Arrange(seat);
    if (refusal != niuniu::Table::Refusal::None) {
        if (seat == kMySeat) ++seen_.refusedPicks;
        log_.Line("match: arrangement of seat " + std::to_string(seat) + " refused: " + Why(refusal));
        return false;
    }
    pro_spell_cards done;
    done.seat = seat;
    if (seat == kMySeat) {  // the own hand is shown at once; the others' wait for the result
        const niuniu::Shown shown = hand_->ShownOf(seat);
        done.cards = shown.cards;
        done.handType = shown.type;
    }
    SendGame(conn_, done);
    // The last arrangement settles the hand at once.
    if (hand_->WaitingArrangements().empty()) ShowResult();
    return true;
}

// Settles the hand, adds each score to the player behind the seat, picks the next banker from the
// results and schedules the round's end after the result pause.
void MatchService::ShowResult() {
    Drop(Due::ArrangeTimeOut);
    Drop(Due::BotArrange);
    const std::vector<niuniu::SeatResult> results = hand_->Settle();
    pro_game_end end;
    for (const niuniu::SeatResult& r : results) {
        end.records.push_back({r.seat, Clamp32(r.score), r.shown.cards, r.shown.type, 0, 0});
        // Seat n belongs to points_[n-1], matching the numbering in Table(); a seat past the known
        // players changes no points.
        const std::size_t at = static_cast<std::size_t>(r.seat - 1);
        if (at < points_.size()) points_[at] += r.score;
        if (r.seat == kMySeat) seen_.myScores.push_back(r.score);
    }
    end.count = static_cast<std::int32_t>(end.records.size());
    SendGame(conn_, end);
    seen_.lastResults = results;
    const niuniu::NextBanker next = niuniu::ChooseNextBanker(results, banker_);
    banker_ = next.seat;
    bankerReason_ = next.reason;
    phase_ = Phase::Shown;
    seen_.phase = kPhaseEnded;
    Schedule(clock_.NowMs() + sc_.resultPauseMs, Due::RoundEnd);
}

void MatchService::SendSnapshot(ConnId conn) {
    pro_game_data_reply snap;
    // Both Shown and None report the ended phase.
    snap.phase = phase_ == Phase::Betting ? kPhaseBetting : phase_ == Phase::Arranging ? kPhaseArranging : kPhaseEnded;
    // Rounds up to whole seconds: 1500 ms left gives 2, 1 ms gives 1, and a passed deadline gives
    // 0.
    snap.countdown = static_cast<std::int32_t>(std::max<std::int64_t>(0, (phaseEnds_ - clock_.NowMs() + 999) / 1000));
    // hand_ must exist here; StartMatch calls this only while a phase other than None runs.
    snap.bankerSeat = hand_->Banker();
    snap.reason = handBankerReason_;
    snap.minBet = hand_->MinBet();
    snap.maxBet = hand_->MaxBet();
    // Once the hand is shown no per-seat records are sent.
    if (phase_ != Phase::Shown) {
        for (int seat : hand_->Seats()) {
            GameDataRecord rec;
            rec.seat = seat;
            rec.bet = hand_->BetOf(seat).value_or(0);
            if (phase_ == Phase::Betting) {
                rec.done = hand_->BetOf(seat) ? 1 : 0;
            } else {
                rec.done = hand_->Arranged(seat) ? 1 : 0;
                rec.cardCount = niuniu::kHandSize;
                // Card counts go out for every seat, but only the player's own cards.
                if (seat == kMySeat) rec.cards = hand_->CardsOf(seat);
            }
            snap.records.push_back(rec);
        }
    }
    snap.count = static_cast<std::int32_t>(snap.records.size());
    SendGame(conn, snap);
}

}  // namespace platform
