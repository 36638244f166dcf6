// Texts and choices of the match views that follow from a record alone:
// plan times, countdowns, exchange-back ratios, room rows, currency names,
// the stake choice of the sign-up panes and the prize lines.
#pragma once

#include "matchdata/records.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace matchdata {

// A local calendar time.
struct LocalTime {
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

// Splits YYYYMMDDhhmmss; false when it is no valid date and time (year
// below 1900, month, day, hour, minute or second out of range).
bool SplitStartTime(std::int64_t start, LocalTime& out);

// The tree's start text: 今天/明天/昨天 hh:mm by calendar days, else
// MM-DD hh:mm. An invalid date gives "--".
std::u16string FormatPlanTime(std::int64_t start, const LocalTime& today);
void AppendPlanTime(std::u16string& out, std::int64_t start, const LocalTime& today);
// The sign-up dialog's start text: the day difference is taken between the
// YYYYMMDD numbers.
std::u16string FormatStartTime(std::int64_t start, const LocalTime& today);
// Time left until the start: hh:mm:ss, or N天 hh:mm:ss; "00:00:00" when the
// start has passed or is no valid time.
std::u16string FormatCountdown(std::int64_t start, const LocalTime& now);

// "不回兑", "1 : 1", "2 : 1", "5 : n", "10 : n" or "100 : p".
std::u16string FormatExchangeRatio(std::int32_t feeAmount, std::int32_t percent);
// ".1119" for room levels 11 to 19, else "".
std::u16string RoomLevelSuffix(std::int32_t level);
// The room row's information line.
std::u16string RoomInfoText(const MatchRecord& room);
// Currency names; "无类型" for an unknown id.
std::u16string CurrencyName(std::int32_t currency);
// "%d%s" of an amount and its currency name.
std::u16string FeeText(std::int32_t amount, std::int32_t currency);
// value × percent / 100 without overflow (integer division).
std::int64_t PercentOf(std::int64_t value, std::int64_t percent);

// The fee radio buttons R1 and R2, the plain fee texts T1 and T2, the
// condition text C and the action button B of a sign-up pane.
struct StakeControl {
    bool visible = false;
    bool enabled = true;
    bool checked = false;
    std::u16string text;
};
struct StakeView {
    std::int32_t choice = -1;  // -1 none, 0 first fee, 1 second fee
    StakeControl r1, r2, t1, t2, condition;
    bool actionEnabled = true;
};
// roomNote: the sign-up dialog's note behind a room's single fee.
StakeView ChooseStake(const MatchRecord& r, const Wallet& wallet, bool roomNote = false);

// The fee the player pays with the radio choice (-1, 0 or 1): written into
// chosenFeeCurrency/chosenFeeAmount; nothing changes without a fee.
void ApplyChosenFee(MatchRecord& r, std::int32_t choice);

// The first four lines of a prize text, each trimmed of spaces.
std::array<std::u16string, 4> PrizeLines(const std::u16string& rules);

// A rules or description page from the server with the cache-defeating
// parameter: only http and https addresses, "about:blank" otherwise; "&"
// joins the parameter when the address already has a query.
std::u16string PageAddress(const std::u16string& url, std::int64_t nowSeconds);

// An INI file's value: the key's text of the section, or the fallback when
// the file or the key is missing.
using IniText = std::function<std::u16string(std::u16string_view section, std::u16string_view key,
                                             std::u16string_view fallback)>;
// The rank page of a zone's rank game, from RankUrl.ini: the value under
// [RankUrl] (at most 256 characters, trimmed), replaced by a non-empty one
// under [RankUrl<p>] when p, from 1 to platformCount - 1, is the
// installation's platform; "about:blank" when empty or no web address.
std::u16string RankPageAddress(const IniText& read, std::int32_t rankGame, std::int32_t platformCount,
                               std::int32_t ownPlatform);

// Texts of a number, the way the views print them.
std::u16string Dec(std::int64_t value);
void AppendDec(std::u16string& out, std::int64_t value);
std::u16string Pad2(std::int64_t value);

}  // namespace matchdata
