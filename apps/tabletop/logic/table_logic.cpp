/*
 * Implements the table frame's decisions that need no window: mapping seats to view positions, the
 * panel's digit items and value shift, the sound switch states, the table rank after a game, and
 * chat flood control. The sound functions work as a pair: InitialSound builds the state from the
 * settings, and ToggleSound changes it on each menu command and returns the event to report.
 * ChatFlood keeps state between lines: Enter asks for timers, and the caller calls RateTick or
 * RepeatTick when they fire.
 */
#include "table_logic.h"

#include <algorithm>

namespace tabletop {

int ViewSeat(int seat, int mySeat) {
    if (!ValidSeat(seat)) return -1;
    // For mySeat 5, seat 2 gives (2 - 5 + 6) % 6 = 3, and the own seat gives 0.
    if (ValidSeat(mySeat)) return (seat - mySeat + kSeats) % kSeats;
    return seat - 1;
}

std::array<int, kSeats> SeatsFromOwn(int mySeat) {
    std::array<int, kSeats> seats{};
    // For mySeat 5 this gives 5, 6, 1, 2, 3, 4.
    for (int k = 0; k < kSeats; ++k) seats[k] = ValidSeat(mySeat) ? (mySeat - 1 + k) % kSeats + 1 : k + 1;
    return seats;
}

bool FollowReceiveSerial(std::uint32_t& counter, std::uint32_t serial) {
    // Advanced before the comparison: with the counter at 7, serial 8 returns false, while serial
    // 10 sets the counter to 10 and returns true.
    ++counter;
    if (serial == counter) return false;
    counter = serial;
    return true;
}

std::array<int, 6> ClockDigits(std::uint32_t seconds) {
    // 3725 seconds give 01 02 05; 400000 seconds would be 111 hours, clamped to 99.
    const std::uint32_t h = std::min<std::uint32_t>(seconds / 3600, 99);
    const std::uint32_t m = (seconds % 3600) / 60, c = seconds % 60;
    return {int(h / 10), int(h % 10), int(m / 10), int(m % 10), int(c / 10), int(c % 10)};
}

std::array<int, 4> RankItems(std::uint32_t rank, int zeroItem) {
    if (rank == 0) return {zeroItem, zeroItem, zeroItem, zeroItem};
    // A rank of 42 gives items 100, 100, 104, 102; 12345 is shown as 9999.
    const std::uint32_t r = std::min<std::uint32_t>(rank, 9999);
    return {kDigitItem + int(r / 1000), kDigitItem + int(r / 100 % 10), kDigitItem + int(r / 10 % 10),
            kDigitItem + int(r % 10)};
}

int ValueShift(std::int64_t value) {
    if (value < 0) return 30;
    int digits = 1;
    // Counts decimal digits, at least 1: 12345 has 5 and gets 30 - 5 * 2 = 20. Three digits or
    // fewer get 30, eight or more get 0, and negative values get 30.
    for (std::int64_t v = value; v >= 10; v /= 10) ++digits;
    if (digits <= 3) return 30;
    if (digits >= 8) return 0;
    return 30 - 5 * (digits - 3);
}

SoundEvent ReadySoundEvent(int enableSound, int playMusic, int gameSnd) {
    if (!enableSound) return {0, false};
    if (playMusic && gameSnd) return {0, true};
    if (playMusic) return {1, true};
    if (gameSnd) return {2, true};
    return {0, false};
}

SoundState InitialSound(int enableSound, int playMusic, int gameSnd) {
    SoundState s;
    // With sound disabled both switches are off and allOff is set, whatever the other settings
    // say.
    if (!enableSound) return {true, false, false};
    s.music = playMusic != 0;
    s.effects = gameSnd != 0;
    s.allOff = !s.music && !s.effects;
    return s;
}

SoundEvent ToggleSound(SoundState& s, int command) {
    switch (command) {
    case 160:
        if (s.allOff) {
            // "All" flips between both on and both off, depending only on allOff.
            s = {false, true, true};
            return {0, true};
        }
        s = {true, false, false};
        return {0, false};
    case 161:
    case 162: {
        bool& mine = command == 161 ? s.music : s.effects;
        const bool other = command == 161 ? s.effects : s.music;
        if (mine) {
            mine = false;
            // Switching one off sets allOff only when the other is already off; switching one on
            // always clears it.
            if (!other) s.allOff = true;
        } else {
            mine = true;
            s.allOff = false;
        }
        return {command == 161 ? 1 : 2, !s.allOff && mine};
    }
    }
    // An unknown command leaves the state as it is and returns {0, false}.
    return {};
}

int TableRank(const std::vector<std::int64_t>& points, bool haveOwn, std::int64_t own) {
    if (!haveOwn) return 0;
    int rank = 1;
    // Only strictly higher points count, so ties share a place: own 5 among {5, 9, 9, 3} gives 3.
    for (std::int64_t p : points) rank += p > own;
    return rank;
}

ChatFlood::Verdict ChatFlood::Enter(const std::string& line, Timers* t) {
    if (line.empty()) return Verdict::Empty;
    // A new line resets the repeat tracking, so the repeat timer is requested only on the first
    // repeat of each distinct line.
    if (line != last_) {
        last_ = line;
        repeatOver_ = false;
        repeats_ = 0;
    } else {
        if (repeats_ == 0) t->startRepeat = true;
        ++repeats_;
        // The fifth identical line in a row is Spam unless RepeatTick has marked the window as
        // over. Spam returns before the rate check, so it uses up no send slot.
        if (repeats_ > kMaxRepeats && !repeatOver_) return Verdict::Spam;
    }
    // Repeats are still counted when a line is refused as too fast.
    if (!canSend_) return Verdict::TooFast;
    t->startRate = true;
    // Sending is blocked until the caller's rate timer fires and calls RateTick.
    canSend_ = false;
    return Verdict::Send;
}

std::string TrimBlank(const std::string& s) {
    const char* blanks = " \t\r\n";
    const size_t b = s.find_first_not_of(blanks);
    // A line made only of blanks becomes empty.
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(blanks) - b + 1);
}

}  // namespace tabletop
