// Decisions of the table frame that need no window: seats and their view
// positions, the panel's digits and value layout, sound switches, the table
// rank of a game, and chat flood control.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tabletop {

// ---- seats: the server numbers them 1 to 6
constexpr int kSeats = 6;
inline bool ValidSeat(std::int64_t seat) { return seat >= 1 && seat <= kSeats; }

// The view position of a seat: the own seat is 0 at the bottom; a player
// without a seat sees seat s at s - 1. -1 for a seat out of range.
int ViewSeat(int seat, int mySeat);

// The seats going round the table from the own seat (1 to 6 without one).
std::array<int, kSeats> SeatsFromOwn(int mySeat);

// ---- the receive serial of in-game messages: the counter counts them and
// follows the server's serial when the two differ. True on a difference.
bool FollowReceiveSerial(std::uint32_t& counter, std::uint32_t serial);

// ---- panel digits: skin draw item numbers
constexpr int kDigitItem = 100;     // 100 + digit
constexpr int kDashItem = 110;
constexpr int kNoTotalItem = 111;

// The six digits of a clock in seconds: hh mm ss; hours past 99 are clamped.
std::array<int, 6> ClockDigits(std::uint32_t seconds);
// The four draw items of a rank (0: four dashes; `zeroItem` lets the total
// show its own mark); values past 9999 are clamped.
std::array<int, 4> RankItems(std::uint32_t rank, int zeroItem = kDashItem);

// The value display's shift by the number of digits.
int ValueShift(std::int64_t value);

// ---- sound switches
struct SoundState {
    bool allOff = false;
    bool music = true;
    bool effects = true;
};
struct SoundEvent {
    std::int32_t type = 0;  // 0 all, 1 music, 2 effects
    bool open = false;
};
// The event handed to the plug-in when it reports ready.
SoundEvent ReadySoundEvent(int enableSound, int playMusic, int gameSnd);
// The state at start from the settings.
SoundState InitialSound(int enableSound, int playMusic, int gameSnd);
// A menu command (160 all, 161 music, 162 effects): the new state and its event.
SoundEvent ToggleSound(SoundState& s, int command);

// ---- the own place at the table after a game: 1 + players with more
// points; 0 when the own record is missing.
int TableRank(const std::vector<std::int64_t>& points, bool haveOwn, std::int64_t own);

// ---- chat flood control
class ChatFlood {
public:
    enum class Verdict { Send, TooFast, Spam, Empty };
    struct Timers {
        bool startRate = false;    // 503: seconds per line
        bool startRepeat = false;  // 504: repeat window
    };
    // The line the player entered (trimmed); what to do and which timers to start.
    Verdict Enter(const std::string& line, Timers* timers);
    void RateTick() { canSend_ = true; }
    void RepeatTick() { repeatOver_ = true; }

    static constexpr int kSecondsPerLine = 2;
    static constexpr int kRepeatWindowSeconds = 5;
    static constexpr int kMaxRepeats = 3;

private:
    bool canSend_ = true;
    bool repeatOver_ = false;
    int repeats_ = 0;
    std::string last_;
};

// Trims blanks, tabs and line ends at both ends.
std::string TrimBlank(const std::string& s);

}  // namespace tabletop
