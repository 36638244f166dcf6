// The table's decisions that need no window or engine: seat and view
// mapping, bet buttons, chip stacks, hand badges, and the bounded texts
// the handlers build from server data.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

namespace rules {

constexpr int kSeats = 6;

// Server seats 1 to 6 and view positions 0 to 5 (0 at the bottom). While
// looking on seats are drawn in absolute order; otherwise the own seat is
// position 0. A seat outside 1..6 is no position (-1).
int SeatToView(int seat, int mySeat, bool lookOn);
// The seat drawn at a view position (any position: the continue request
// sends the one of position 14).
int ViewToSeat(int view, int mySeat, bool lookOn);

// The bet buttons of the betting phase, left to right, at y 170. None for
// a zero bound or a negative minimum; a maximum below the minimum is
// raised to it.
struct BetButton {
    int value;
    float x;
};
std::vector<BetButton> BetButtons(int minBet, int maxBet);

// One chip of a stack: its cell of the chip sheet, its column and its level
// in the column (levels wrap after ten chips).
struct Chip {
    int cell;
    int column;
    int level;
};
struct ChipStack {
    std::vector<Chip> chips;
    int columns = 0;  // columns begun (the figure stands right of at most three)
};
// A seat's pile and a stack that lands on it; false when the sum leaves
// the range of a pile's value.
bool PileSum(int pile, int landed, int& sum);
// Greedy split into 10000, 1000, 500, 100, 25, 5, 1: the three largest
// denominations present get a column each, the fourth goes on top of the
// lowest of them, further ones are not drawn.
ChipStack StackChips(int value);

// The badge cell of "Images/text.png" and the multiplier of a hand type;
// a negative type has no badge (cell -1).
struct HandBadge {
    int cell;
    int multiplier;
};
HandBadge BadgeOf(int handType);
// Hand types whose name has a cell of the text sheet (cells 0 to 19; the
// badges and the waiting text follow).
constexpr int kHandTypeNames = 20;
inline bool HasHandTypeName(int handType) { return handType >= 0 && handType < kHandTypeNames; }
// Types 1 to 10 highlight the three cards of the bull.
inline bool HighlightsBull(int handType) { return handType >= 1 && handType <= 10; }

// Deal step k of a deal of `count` cards a seat: the view position served,
// the card index of that position, and whether this is the last step.
struct DealStep {
    int view;
    int card;
    bool last;
};
DealStep DealStepAt(int k, int count);

// The clock's next figure: s ... 6, then -5 ... 0; false when it ends.
bool CountdownNext(int shown, int& next);

// Texts of the banker changes (reasons 1 to 5; any other is empty).
std::u16string BankerReasonText(int reason);

// The round-end name line: an ideographic space, then the nickname in a
// field of 20 places, where a character at or above 0x80 takes two: cut
// before the first character that does not fit (never inside one), padded
// with spaces.
std::u16string RoundEndNameLine(std::u16string_view nickname);
// " 25", "-25", " 0".
std::u16string ScoreLine(std::int64_t score);

// The text cut to at most `capacity` - 1 UTF-16 units (a fixed buffer of
// `capacity` with its terminating zero), never splitting a surrogate pair.
std::u16string Bounded(std::u16string text, std::size_t capacity);
// printf into a buffer of `capacity` characters, cut when longer.
std::string FormatBounded(std::size_t capacity, const char* format, ...);
std::string FormatBoundedV(std::size_t capacity, const char* format, va_list args);
std::wstring FormatWideBounded(std::size_t capacity, const wchar_t* format, ...);
std::wstring FormatWideBoundedV(std::size_t capacity, const wchar_t* format, va_list args);

// Add blood: the slider's chosen amount and the currency it costs.
int ChosenBlood(int largest, int base, float ratio);
std::int32_t AddBloodCost(int blood, int exchangeRate);

}  // namespace rules
