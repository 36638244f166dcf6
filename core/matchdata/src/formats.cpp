/*
 * Turns match data into the texts the games pane shows: numbers, start times, countdowns, exchange
 * ratios, fees and currencies, room notes and prize lines. It also works out which stake controls
 * are enabled from the wallet, and builds the web addresses the lobby opens. A start time is a
 * packed decimal value (year·10^10 + month·10^8 + day·10^6 + hh·10^4 + mm·10^2 + ss);
 * SplitStartTime unpacks and checks it before any text is made. The Append* forms write into a
 * caller's string, so repeated fills can reuse its storage.
 */
#include "matchdata/formats.h"

#include "text/ansi.h"

#include <cstdio>

namespace matchdata {

namespace {

std::u16string U(const char* utf8) { return text::from_utf8(utf8); }

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
    // January and February count as months 13 and 14 of the previous year, so a leap day falls at
    // the end of the counted year. For the first day of 1970, y becomes 1969, era 4, yoe 369, doy
    // 306 and doe 135080, and 4·146097 + 135080 − 719468 gives 0.
    y -= m <= 2;
    // Rounds down for negative years, which plain division would round toward zero.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

std::int64_t SecondsOf(const LocalTime& t) {
    // Takes no time zone into account, so only the difference of two such values is meaningful, as
    // in FormatCountdown.
    return DaysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

// snprintf cuts the output at 127 bytes; the UTF-8 result is then widened.
std::u16string Printf(const char* format, auto... values) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, format, values...);
    return text::from_utf8(buffer);
}

// Two digits of a value from 0 to 99.
void AppendTwo(std::u16string& out, int value) {
    // Only a value from 0 to 99 gives two digit characters.
    out += static_cast<char16_t>(u'0' + value / 10);
    out += static_cast<char16_t>(u'0' + value % 10);
}

// 今天/明天/昨天 hh:mm, else MM-DD hh:mm; the fields are valid (SplitStartTime).
void AppendDayText(std::u16string& out, std::int64_t dayDiff, int month, int day, int hour, int minute) {
    // The day word depends only on dayDiff; any other difference falls back to the month and day
    // form.
    if (dayDiff == 0) {
        out += u"今天 ";
    } else if (dayDiff == 1) {
        out += u"明天 ";
    } else if (dayDiff == -1) {
        out += u"昨天 ";
    } else {
        AppendTwo(out, month);
        out += u'-';
        AppendTwo(out, day);
        out += u' ';
    }
    AppendTwo(out, hour);
    out += u':';
    AppendTwo(out, minute);
}

std::u16string DayText(std::int64_t dayDiff, int month, int day, int hour, int minute) {
    std::u16string out;
    AppendDayText(out, dayDiff, month, day, hour, minute);
    return out;
}

// Only the space character is trimmed; tabs and line ends stay.
std::u16string TrimSpaces(std::u16string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && s[b] == u' ') ++b;
    while (e > b && s[e - 1] == u' ') --e;
    return std::u16string(s.substr(b, e - b));
}

}  // namespace

std::u16string Dec(std::int64_t value) {
    std::u16string out;
    AppendDec(out, value);
    return out;
}

void AppendDec(std::u16string& out, std::int64_t value) {
    char16_t digits[20];
    int n = 0;
    // Counted as a negative number, which also holds the lowest value.
    std::int64_t rest = value < 0 ? value : -value;
    do {
        digits[n++] = static_cast<char16_t>(u'0' - rest % 10);
        rest /= 10;
    } while (rest != 0);
    if (value < 0) out += u'-';
    while (n > 0) out += digits[--n];
}
// At least two digits; larger values keep all their digits.
std::u16string Pad2(std::int64_t value) { return Printf("%02lld", static_cast<long long>(value)); }

bool SplitStartTime(std::int64_t start, LocalTime& out) {
    // Month, day, hour, minute and second are range-checked and the year must be 1900 to 9999; the
    // day is not checked against the month's length. On failure, out is left unchanged.
    if (start < 0) return false;
    LocalTime t;
    t.second = static_cast<int>(start % 100);
    t.minute = static_cast<int>(start / 100 % 100);
    t.hour = static_cast<int>(start / 10000 % 100);
    t.day = static_cast<int>(start / 1000000 % 100);
    t.month = static_cast<int>(start / 100000000 % 100);
    const std::int64_t year = start / 10000000000;
    if (year < 1900 || year > 9999 || t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 || t.hour > 23 ||
        t.minute > 59 || t.second > 59)
        return false;
    t.year = static_cast<int>(year);
    out = t;
    return true;
}

std::u16string FormatPlanTime(std::int64_t start, const LocalTime& today) {
    std::u16string out;
    AppendPlanTime(out, start, today);
    return out;
}

void AppendPlanTime(std::u16string& out, std::int64_t start, const LocalTime& today) {
    LocalTime t;
    if (!SplitStartTime(start, t)) {
        out += u"--";
        return;
    }
    // Counting calendar days through DaysFromCivil means a change of month or year still gives 明天
    // or 昨天.
    const std::int64_t diff = DaysFromCivil(t.year, t.month, t.day) - DaysFromCivil(today.year, today.month, today.day);
    AppendDayText(out, diff, t.month, t.day, t.hour, t.minute);
}

std::u16string FormatStartTime(std::int64_t start, const LocalTime& today) {
    LocalTime t;
    if (!SplitStartTime(start, t)) return u"--";
    // Unlike AppendPlanTime, this subtracts packed yyyyMMdd numbers rather than counting days.
    // Crossing a month end gives a difference such as 0201 − 0131 = 70, which shows the MM-DD form
    // instead of 明天.
    const std::int64_t date = start / 1000000;
    const std::int64_t now = std::int64_t(today.year) * 10000 + today.month * 100 + today.day;
    return DayText(date - now, t.month, t.day, t.hour, t.minute);
}

std::u16string FormatCountdown(std::int64_t start, const LocalTime& now) {
    LocalTime t;
    if (!SplitStartTime(start, t)) return u"00:00:00";
    // If the current time has no valid year, 0 is used, so the countdown runs to the start time's
    // full second count.
    const std::int64_t current = now.year < 1900 ? 0 : SecondsOf(now);
    const std::int64_t left = SecondsOf(t) - current;
    if (left <= 0) return u"00:00:00";
    const std::int64_t days = left / 86400;
    // h is the hours left within the last day. For 90061 seconds left, days is 1, h is 25 − 24 =
    // 1, and m and s are both 1, giving "1天 01:01:01".
    const long long h = left / 3600 - days * 24, m = left / 60 % 60, s = left % 60;
    if (days == 0) return Printf("%02lld:%02lld:%02lld", h, m, s);
    return Printf("%lld天 %02lld:%02lld:%02lld", static_cast<long long>(days), h, m, s);
}

// p is a percentage, and the first rule that fits chooses the form. With p 25 the result is "100 :
// 25"; 100 or 200 give "1 : 1"; 50 gives "2 : 1"; 40 gives "5 : 2"; 30 gives "10 : 3". No fee, or
// p below 1, means no return exchange.
std::u16string FormatExchangeRatio(std::int32_t feeAmount, std::int32_t p) {
    if (feeAmount < 1 || p < 1) return U("不回兑");
    if (p % 10 != 0) return Printf("100 : %d", p);
    if (p % 100 == 0) return u"1 : 1";
    if (p % 50 == 0) return u"2 : 1";
    if (p % 20 == 0) return Printf("5 : %d", p / 20);
    return Printf("10 : %d", p / 10);
}

// Levels 11 to 19 give ".1119"; every other level gives an empty suffix.
std::u16string RoomLevelSuffix(std::int32_t level) {
    struct Range { std::int32_t low, high; };
    static constexpr Range kRanges[] = {{11, 19}};
    for (const Range& r : kRanges) {
        if (level >= r.low && level <= r.high) return Printf(".%d%d", r.low, r.high);
    }
    return {};
}

// Integer division drops the remainder, for example 999 at 30 percent gives 299.
std::int64_t PercentOf(std::int64_t value, std::int64_t percent) { return value * percent / 100; }

std::u16string RoomInfoText(const MatchRecord& room) {
    // The base shown is scaled by the exchange percent, for example base 1000 at 30 gives 300.
    if (room.feeAmount > 0)
        return Printf("底:%lld豆, %d豆进场, 可回兑",
                      static_cast<long long>(PercentOf(room.baseAmount, room.exchangePercent)), room.feeAmount);
    return U("仅供体验, 不回兑");
}

std::u16string CurrencyName(std::int32_t currency) {
    switch (currency) {
    case 1: return U("晶币");
    case 2: return U("晶豆");
    case 3: return U("晶券");
    case 4: return U("总经验");
    case 6: return U("积分");
    case 1001: return U("参赛券");
    default: return U("无类型");
    }
}

std::u16string FeeText(std::int32_t amount, std::int32_t currency) { return Dec(amount) + CurrencyName(currency); }

namespace {

constexpr std::int32_t kBeans = 2;  // 晶豆: its fee buttons stay usable

// Steps 3 and 4 of the stake choice for one fee.
void OneFee(StakeView& v, StakeControl& radio, StakeControl& plain, std::int32_t currency, std::int32_t amount,
            const Wallet& wallet, std::int32_t ownChoice) {
    // A currency that is missing, or held in too small an amount, disables both controls. With
    // enough of it, the first fee always takes the choice, while the second takes it only if
    // nothing was chosen yet. Checking one radio unchecks the other.
    if (!WalletHas(wallet, currency)) {
        radio.enabled = plain.enabled = false;
    } else if (WalletAmount(wallet, currency) >= amount) {
        radio.enabled = true;
        if (ownChoice == 0 || v.choice == -1) {
            v.choice = ownChoice;
            radio.checked = true;
            (ownChoice == 0 ? v.r2 : v.r1).checked = false;
        }
    } else {
        radio.enabled = plain.enabled = false;
    }
    // 晶豆 controls are enabled afterwards whatever the wallet holds.
    if (currency == kBeans) radio.enabled = plain.enabled = true;
}

}  // namespace

StakeView ChooseStake(const MatchRecord& r, const Wallet& wallet, bool roomNote) {
    StakeView v;
    // Neither fee set shows the free text. Both set shows two radios. A single fee collapses into
    // the plain text t1, plus the room note when asked for.
    if (r.feeAmount <= 0 && r.fee2Amount == 0) {
        v.t1.text = U("免费");
        v.t1.visible = true;
    } else {
        OneFee(v, v.r1, v.t1, r.feeCurrency, r.feeAmount, wallet, 0);
        OneFee(v, v.r2, v.t2, r.fee2Currency, r.fee2Amount, wallet, 1);
        const bool first = r.feeAmount > 0, second = r.fee2Amount != 0;
        if (first) {
            v.r1.text = FeeText(r.feeAmount, r.feeCurrency);
            v.r1.visible = true;
        }
        if (second) {
            v.r2.text = FeeText(r.fee2Amount, r.fee2Currency);
            v.r2.visible = true;
        }
        if (first != second) {
            v.t1.text = first ? v.r1.text : v.r2.text;
            if (roomNote && r.IsRoom()) v.t1.text += U("(游戏结束后将根据输赢回兑)");
            v.t1.visible = true;
            v.r1.visible = v.r2.visible = v.t2.visible = false;
        }
    }
    v.condition.visible = true;
    if (r.conditionAmount != 0) {
        v.condition.text = FeeText(r.conditionAmount, r.conditionCurrency);
        v.condition.enabled = WalletHas(wallet, r.conditionCurrency) &&
                              WalletAmount(wallet, r.conditionCurrency) >= r.conditionAmount;
    } else {
        v.condition.text = U("无");
    }
    // Action is blocked in three cases: two radios are shown and none is checked, the entry
    // condition is not met, or both radios are disabled.
    v.actionEnabled = !((v.r1.visible && v.r2.visible && !v.r1.checked && !v.r2.checked) || !v.condition.enabled ||
                        (!v.r1.enabled && !v.r2.enabled));
    return v;
}

void ApplyChosenFee(MatchRecord& r, std::int32_t choice) {
    // A record without a fee keeps its chosen fee as it was. With a single fee, the choice is
    // ignored; with both, choice 0 takes the first fee.
    if (!r.HasFee()) return;
    const bool first = r.feeAmount > 0, second = r.fee2Amount != 0;
    if (first != second) {
        r.chosenFeeCurrency = first ? r.feeCurrency : r.fee2Currency;
        r.chosenFeeAmount = first ? r.feeAmount : r.fee2Amount;
    } else if (choice == 0 && r.feeAmount > 0) {
        r.chosenFeeCurrency = r.feeCurrency;
        r.chosenFeeAmount = r.feeAmount;
    } else if (choice != 0 && r.fee2Amount != 0) {
        r.chosenFeeCurrency = r.fee2Currency;
        r.chosenFeeAmount = r.fee2Amount;
    }
}

std::u16string PageAddress(const std::u16string& url, std::int64_t nowSeconds) {
    auto startsNoCase = [&](std::u16string_view prefix) {
        if (url.size() < prefix.size()) return false;
        for (std::size_t i = 0; i < prefix.size(); ++i) {
            char16_t c = url[i];
            if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
            if (c != prefix[i]) return false;
        }
        return true;
    };
    // Only http and https addresses pass, with the scheme matched without regard to case; anything
    // else becomes about:blank.
    if (!startsNoCase(u"http://") && !startsNoCase(u"https://")) return u"about:blank";
    for (const char16_t c : url) {
        if (c <= 0x20 || c == 0x7f) return u"about:blank";  // no blanks or control characters in an address
    }
    // The changing temp value is the low 32 bits of the time, written as a signed number. It joins
    // an existing query with '&'.
    const char16_t joint = url.find(u'?') == std::u16string::npos ? u'?' : u'&';
    return url + joint + u"temp=" + Dec(static_cast<std::int32_t>(static_cast<std::uint32_t>(nowSeconds)));
}

std::u16string RankPageAddress(const IniText& read, std::int32_t rankGame, std::int32_t platformCount,
                               std::int32_t ownPlatform) {
    const std::u16string key = Dec(rankGame);
    const auto value = [&](const std::u16string& section, std::u16string_view fallback) {
        // Each ini value is cut to 256 characters and then trimmed.
        return TrimSpaces(read(section, key, fallback).substr(0, 256));
    };
    std::u16string url = value(u"RankUrl", u"about:blank");
    // An [RankUrl<n>] entry replaces the default only when n is ownPlatform and lies from 1 to
    // platformCount − 1, and only when it is not empty.
    for (std::int32_t i = 1; i < platformCount; ++i) {
        if (i != ownPlatform) continue;
        std::u16string own = value(u"RankUrl" + Dec(i), u"");
        if (!own.empty()) url = std::move(own);
    }
    // Only a web address is opened: the shell would run a program named here.
    return PageAddress(url, 0) == u"about:blank" ? std::u16string(u"about:blank") : url;
}

std::array<std::u16string, 4> PrizeLines(const std::u16string& rules) {
    std::array<std::u16string, 4> lines;
    const std::u16string all = TrimSpaces(rules);
    if (all.empty()) return lines;
    std::size_t begin = 0;
    // At most four lines are kept, each trimmed of spaces; any further lines are dropped. A '\r'
    // before a line break stays at the line's end.
    for (std::size_t i = 0; i < lines.size() && begin <= all.size(); ++i) {
        std::size_t end = all.find(u'\n', begin);
        if (end == std::u16string::npos) end = all.size();
        lines[i] = TrimSpaces(std::u16string_view(all).substr(begin, end - begin));
        if (end == all.size()) break;
        begin = end + 1;
    }
    return lines;
}

}  // namespace matchdata
