/*
 * Turns lobby state into screen values: navigation button places from a digit code, play-time tips
 * from seconds online and real-name data, online-time text, wallet lines and text sizes in pixels.
 * All functions are stateless except UpdateProgress, which keeps the last reported amount between
 * Report calls to spot a stalled download.
 */
#include "lobby/views.h"

#include "lobby/config.h"

#include <algorithm>

namespace lobby {

// Each decimal digit of showNavigateBtn, first to last, names a button by its 1-based index into
// kIds; 0, 8 and 9 name none, and a repeated digit moves the same button again, so its later place
// wins. With 12 and width 876: gap = 400 / 2 - 68 = 132, so button 1 goes to x 351 and button 2 to
// 351 + 200 = 551.
std::vector<NavPlace> NavigationLayout(std::int32_t showNavigateBtn, int clientWidth) {
    static constexpr int kIds[] = {1107, 1104, 1105, 1096, 1142, 1106, 1108};
    std::vector<NavPlace> out;
    for (int id : kIds) out.push_back({id, false, 0});
    if (showNavigateBtn <= 0) return out;  // no digits: nothing to place
    std::vector<int> digits;
    for (std::int32_t v = showNavigateBtn; v > 0; v /= 10) digits.insert(digits.begin(), v % 10);
    const int gap = (clientWidth - 476) / static_cast<int>(digits.size()) - 68;
    // The first digit holds place 0 whatever it names; after it only a
    // digit that names a button takes the next place.
    int place = 0;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        const int d = digits[i];
        const bool names = d >= 1 && d <= 7;
        if (i > 0 && names) ++place;
        if (!names) continue;
        out[d - 1].visible = true;
        out[d - 1].x = 351 + place * (gap + 68);
    }
    return out;
}

int PlayTimeTipString(int s) {
    if (s == 3600) return 164;
    if (s == 7200) return 165;
    if (s == 10800 || s == 12600 || s == 14400 || s == 16200) return 166;
    if (s >= 18000 && (s - 18000) % 1200 == 0) return 167;
    return 0;
}

// Encodes the same day 18 years back as yyyymmdd, so a birth date in that form is adult when it is
// not larger.
int AdultCutoff(int year, int month, int day) { return (year - 18) * 10000 + month * 100 + day; }

namespace {
constexpr std::int32_t kRealName = 4;
bool IsAdult(std::int32_t birthDate, int cutoff) { return birthDate != 0 && birthDate <= cutoff; }
}  // namespace

PlayTimeAction PlayTimeTick(int seconds, std::int32_t flags, std::int32_t birthDate, int cutoff) {
    if (PlayTimeTipString(seconds) == 0) return PlayTimeAction::None;
    if (!(flags & kRealName)) return PlayTimeAction::TipWithRegisterHint;
    return IsAdult(birthDate, cutoff) ? PlayTimeAction::StopTimer : PlayTimeAction::Tip;
}

// With the real-name flag the first member is true only for a non-adult and the second is false;
// without the flag both are true.
PlayTimeStart PlayTimeAtLogin(std::int32_t flags, std::int32_t birthDate, int cutoff) {
    if (flags & kRealName) return {!IsAdult(birthDate, cutoff), false};
    return {true, true};
}

// Negative input shows as zero and both fields pad to two digits, while hours may grow past two:
// 3725 gives 01:02.
std::u16string OnlineText(std::int64_t seconds) {
    if (seconds < 0) seconds = 0;
    const std::int64_t hours = seconds / 3600, minutes = seconds % 3600 / 60;
    std::u16string h = Int64ToText(hours), m = Int64ToText(minutes);
    if (h.size() < 2) h.insert(h.begin(), u'0');
    if (m.size() < 2) m.insert(m.begin(), u'0');
    return u"已在线  " + h + u":" + m;
}

int OnlineLightItem(std::int64_t seconds) {
    if (seconds < 10800) return 102;
    if (seconds < 18000) return 101;
    return 100;
}

std::u16string WeekdayName(int weekday) {
    static const char16_t* kNames[] = {u"日", u"一", u"二", u"三", u"四", u"五", u"六"};
    return kNames[((weekday % 7) + 7) % 7];
}

// Lines for currencies 1 to 3 take the first matching entry, or 0; widths count UTF-16 units at 7
// pixels, so a three-unit label with 1500 has length 7, width 61 and, being present, pushes
// buttonX to at least 261. Absent currencies never move buttonX.
WalletLayout LayoutWallet(const std::vector<WalletAmount>& wallet) {
    static const char16_t* kLabels[] = {u"晶币:", u"晶豆:", u"晶券:"};
    WalletLayout out;
    for (int c = 0; c < 3; ++c) {
        const auto it = std::find_if(wallet.begin(), wallet.end(), [&](const WalletAmount& w) { return w.currency == c + 1; });
        WalletLine& line = out.coins[c];
        line.text = kLabels[c] + (it == wallet.end() ? std::u16string(u"0") : Int64ToText(it->amount));
        const int length = static_cast<int>(line.text.size());
        if (it != wallet.end()) out.buttonX = std::max(out.buttonX, 7 * length + 212);
        line.width = 7 * length + 12;
    }
    const auto exp = std::find_if(wallet.begin(), wallet.end(), [](const WalletAmount& w) { return w.currency == 4; });
    out.experience = u"总经验:" + (exp == wallet.end() ? std::u16string(u"0") : Int64ToText(exp->amount));
    return out;
}

int NickButtonX(std::size_t narrowLength) { return 7 * static_cast<int>(std::min<std::size_t>(narrowLength, 1000)) + 66; }

int IndulgeTextHeight(std::size_t characters) {
    return (static_cast<int>(std::min<std::size_t>(characters, 100000)) / 18 + 1) * 14;
}

// A total of 0 reports finished and resets the stall state; otherwise position is the percent
// capped at 100, and 0 when either amount is not positive. The fourth repeat of the same done sets
// slow_, which later changes of done do not clear; only a zero total does.
UpdateProgress::Shown UpdateProgress::Report(std::int64_t done, std::int64_t total) {
    Shown out;
    if (total == 0) {
        out.finished = true;
        out.position = 100;
        last_ = 0;
        repeats_ = 0;
        slow_ = false;
        return out;
    }
    // In long double, so that no amount overflows.
    const long double ratio = total > 0 && done > 0 ? static_cast<long double>(done) * 100 / total : 0;
    const std::int64_t percent = ratio >= 100 ? 100 : static_cast<std::int64_t>(ratio);
    out.position = static_cast<int>(std::clamp<std::int64_t>(percent, 0, 100));
    if (done == last_) {
        if (++repeats_ > 3) slow_ = true;
    } else {
        last_ = done;
        repeats_ = 0;
    }
    out.slow = slow_;
    return out;
}

}  // namespace lobby
