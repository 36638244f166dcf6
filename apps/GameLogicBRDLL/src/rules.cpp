/*
 * Table arithmetic and text shaping that needs no window or engine: seat and view rotation,
 * bet-button spacing, greedy chip stacks, hand badges, deal order, the countdown sequence and
 * fixed-size text cuts. Every function works only on its arguments and returns a value or fills an
 * out-parameter, so handlers pass server values in and draw or send what comes back. The wide
 * formatters cut their result through Bounded, so a surrogate pair is never split.
 */
#include "rules.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cwchar>
#include <vector>

namespace rules {

// Rotation puts the own seat at view 0. With mySeat 3, seat 3 maps to 0, seat 4 to 1 and seat 1 to
// (1 - 3 + 6) % 6 = 4. Adding kSeats keeps the left operand non-negative, so % never yields a
// negative view.
int SeatToView(int seat, int mySeat, bool lookOn) {
    if (seat < 1 || seat > kSeats) return -1;
    // Looking on needs no own seat, so mySeat is checked only after this branch.
    if (lookOn) return seat - 1;
    if (mySeat < 1 || mySeat > kSeats) return -1;
    return (seat - mySeat + kSeats) % kSeats;
}

// This is the inverse of SeatToView, with no range checks. mySeat 3 and view 4 give (3 + 4 - 1) %
// 6 + 1 = 1. When not looking on, any view, 14 included, still lands in 1..6.
int ViewToSeat(int view, int mySeat, bool lookOn) {
    return lookOn ? view + 1 : (mySeat + view - 1) % kSeats + 1;
}

std::vector<BetButton> BetButtons(int minBet, int maxBet) {
    if (minBet == 0 || maxBet == 0 || minBet < 0) return {};
    // std::max lifts a low maximum to the minimum, so hi >= lo and d is never negative. long long
    // keeps hi - lo from overflowing.
    const long long lo = minBet, hi = std::max(maxBet, minBet);
    // A tenth of the range picks the button count. 100 to 120 gives d 2 and two buttons; 100 to
    // 130 gives d 3 and buttons at 100, 115, 130; 100 to 200 gives d 10 and buttons at 100, 133,
    // 166, 200.
    const long long d = (hi - lo) / 10;
    auto at = [](long long v, float x) { return BetButton{static_cast<int>(v), x}; };
    if (hi == lo) return {at(lo, 397)};
    if (d <= 2) return {at(lo, 345), at(hi, 465)};
    if (d == 3) return {at(lo, 300), at((lo + hi) / 2, 400), at(hi, 500)};
    return {at(lo, 258), at(lo + (hi - lo) / 3, 348), at(lo + 2 * (hi - lo) / 3, 438), at(hi, 528)};
}

bool PileSum(int pile, int landed, int& sum) {
    // The sum is taken in 64 bits so the range check sees the real total; sum is left untouched
    // when false is returned.
    const long long total = static_cast<long long>(pile) + landed;
    if (total < INT_MIN || total > INT_MAX) return false;
    sum = static_cast<int>(total);
    return true;
}

ChipStack StackChips(int value) {
    static constexpr int kDenominations[] = {10000, 1000, 500, 100, 25, 5, 1};
    static constexpr int kCells[] = {6, 5, 4, 3, 2, 1, 0};
    ChipStack stack;
    // A negative value is treated as 0 and yields no chips.
    long long rest = std::max(value, 0);
    // smallestCount starts at 9, so a count of nine or more is never taken as smallest. If every
    // column holds nine or more, the fourth denomination goes on column 0 at lift 9.
    int smallestCount = 9, smallestColumn = 0, lift = 0;
    for (std::size_t d = 0; d < std::size(kDenominations); ++d) {
        const long long count = rest / kDenominations[d];
        rest %= kDenominations[d];
        // The first three denominations present open columns 0, 1 and 2. A later one goes to the
        // column with the fewest chips.
        const int column = stack.columns <= 2 ? stack.columns : smallestColumn;
        // A column shows at most ten chips a level; more only wrap onto them.
        for (long long k = 0; k < std::min<long long>(count, 10); ++k)
            stack.chips.push_back({kCells[d], column, static_cast<int>((k + lift) % 10)});
        if (count > 0 && count < smallestCount) {
            smallestCount = static_cast<int>(count);
            smallestColumn = stack.columns;
        }
        if (count > 0) {
            ++stack.columns;
            if (stack.columns > 3) break;
            // Example, 1630: the 1000, 500 and 100 chips take columns 0, 1 and 2, then lift
            // becomes 1. The 25 chip goes on column 0 at level 1, and the loop breaks before the
            // 5s.
            if (stack.columns == 3) lift += smallestCount;
        }
    }
    return stack;
}

HandBadge BadgeOf(int type) {
    // Type 0 gives cell 20; 1 to 6 give cell 21; 7 to 9 give cell 22 with multiplier 2; 10 gives
    // cell 23 with 3; and above 10 gives cell 23 with 4.
    if (type < 0) return {-1, 1};
    if (type == 0) return {20, 1};
    if (type <= 6) return {21, 1};
    if (type <= 9) return {22, 2};
    return {23, type == 10 ? 3 : 4};
}

DealStep DealStepAt(int k, int count) {
    // Each card goes once round the six views, so k 7 serves view 1 with card 1. last first
    // becomes true at k = 6 * count - 1, for example 29 for count 5.
    return {k % kSeats, k / kSeats, (k + 1) / kSeats == count};
}

bool CountdownNext(int shown, int& next) {
    // shown 8 goes to 7, then 6, then -5, -4 and so on up to 0. A call with 0 or with a value
    // beyond ±100 returns false and leaves next unchanged.
    if (shown == 0 || shown < -100 || shown > 100) return false;
    next = shown == 6 ? -5 : shown >= 1 ? shown - 1 : shown + 1;
    return true;
}

std::u16string BankerReasonText(int reason) {
    switch (reason) {
    case 1: return u"庄家离开，调庄";
    case 2: return u"庄家弃庄，调庄";
    case 3: return u"庄家无牛，调庄";
    case 4: return u"闲家牛牛，调庄";
    case 5: return u"随机设定庄家";
    default: return u"";
    }
}

std::u16string RoundEndNameLine(std::u16string_view nickname) {
    constexpr std::size_t kPlaces = 20;
    std::u16string line = u"\u3000";
    std::size_t used = 0;
    for (std::size_t i = 0; i < nickname.size();) {
        // A pair is copied as two units but counts two places once, since its lead unit is above
        // 0x80. A lone lead surrogate at the end is copied as one unit.
        const bool pair = i + 1 < nickname.size() && nickname[i] >= 0xD800 && nickname[i] <= 0xDBFF &&
                          nickname[i + 1] >= 0xDC00 && nickname[i + 1] <= 0xDFFF;
        const std::size_t units = pair ? 2 : 1, places = nickname[i] >= 0x80 ? 2 : 1;
        // For example, ten wide characters fill all 20 places, an eleventh is cut, and no padding
        // follows.
        if (used + places > kPlaces) break;
        line.append(nickname.substr(i, units));
        used += places;
        i += units;
    }
    // used never exceeds kPlaces, so the pad count cannot underflow and the field is always 20
    // places wide.
    line.append(kPlaces - used, u' ');
    return line;
}

std::u16string ScoreLine(std::int64_t score) {
    // Non-negative scores get a leading space in the minus sign's place so they line up with
    // negative ones. The digits are ASCII, so widening each byte to char16_t keeps them.
    std::string s = (score < 0 ? "" : " ") + std::to_string(score);
    return std::u16string(s.begin(), s.end());
}

std::u16string Bounded(std::u16string text, std::size_t capacity) {
    if (capacity == 0) return {};
    // Text shorter than capacity fits with its terminator and is returned whole. For example,
    // capacity 4 on "ab" plus a pair cuts to 3 units, then to "ab".
    if (text.size() < capacity) return text;
    std::size_t n = capacity - 1;
    if (n > 0 && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;  // a lead surrogate without its pair
    text.resize(n);
    return text;
}

std::string FormatBoundedV(std::size_t capacity, const char* format, va_list args) {
    if (capacity == 0 || !format) return {};
    std::vector<char> buffer(capacity);
    // At most capacity - 1 characters and a zero are written, so the result is the prefix that
    // fits; the returned count is not used.
    std::vsnprintf(buffer.data(), capacity, format, args);  // cuts and terminates
    return buffer.data();
}

std::string FormatBounded(std::size_t capacity, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string s = FormatBoundedV(capacity, format, args);
    va_end(args);
    return s;
}

std::wstring FormatWideBoundedV(std::size_t capacity, const wchar_t* format, va_list args) {
    if (capacity == 0 || !format) return {};
    // vswprintf gives nothing usable when the text does not fit: format into
    // a buffer that grows until it does, then cut.
    for (std::size_t size = std::max<std::size_t>(capacity, 256);; size *= 2) {
        std::vector<wchar_t> buffer(size);
        va_list copy;
        // Each attempt formats from a fresh copy, because args cannot be reused after vswprintf
        // has read it.
        va_copy(copy, args);
        const int n = std::vswprintf(buffer.data(), size, format, copy);
        va_end(copy);
        if (n >= 0) {
            // The first n characters are the whole formatted text; Bounded then cuts them to
            // capacity - 1 units.
            std::u16string cut = Bounded(std::u16string(buffer.begin(), buffer.begin() + n), capacity);
            return std::wstring(cut.begin(), cut.end());
        }
        // Doubling stops past 1 << 20 wide characters with an empty result.
        if (size > (1u << 20)) return {};
    }
}

std::wstring FormatWideBounded(std::size_t capacity, const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    std::wstring s = FormatWideBoundedV(capacity, format, args);
    va_end(args);
    return s;
}

int ChosenBlood(int largest, int base, float ratio) {
    ratio = std::clamp(ratio, 0.0f, 1.0f);
    // The ratio is clamped to 0..1 and the product truncated toward zero. For example, largest
    // 1000, base 200 and ratio 0.5 give 400.
    return static_cast<int>(static_cast<float>(largest - base) * ratio);
}

std::int32_t AddBloodCost(int blood, int exchangeRate) {
    // The product is taken in 64 bits before dividing by 100. For example, blood 400 at rate 250
    // costs 1000.
    return static_cast<std::int32_t>(static_cast<long long>(blood) * exchangeRate / 100);
}

}  // namespace rules
