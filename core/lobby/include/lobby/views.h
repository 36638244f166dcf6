// Decisions of the lobby's windows that need no window: where the
// navigation buttons go, which play-time tip shows, what the clock and the
// self-information panel show, and the update progress text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lobby {

// ---- navigation buttons of the main window ---------------------------------
struct NavPlace {
    int id = 0;          // control id
    bool visible = false;
    int x = 0;           // valid when visible; y 12, 68 x 77
};
// The seven buttons in id order 1107, 1104, 1105, 1096, 1142, 1106, 1108,
// placed by the digits of ShowNavigateBtn for a client width. A value with
// no digits (0 or negative) hides them all.
std::vector<NavPlace> NavigationLayout(std::int32_t showNavigateBtn, int clientWidth);

// ---- play-time tip ---------------------------------------------------------------
// The string of the first tip text at these play seconds, or 0 for none.
int PlayTimeTipString(int seconds);
// (year - 18) * 10000 + month * 100 + day.
int AdultCutoff(int year, int month, int day);
enum class PlayTimeAction { None, Tip, TipWithRegisterHint, StopTimer };
// What a tick at the given seconds does for a user's flags and birth date.
PlayTimeAction PlayTimeTick(int seconds, std::int32_t flags, std::int32_t birthDate, int cutoff);
// At login (account logins): whether timer 2 runs, and whether the
// register hint shows at once.
struct PlayTimeStart {
    bool startTimer = false;
    bool showHint = false;
};
PlayTimeStart PlayTimeAtLogin(std::int32_t flags, std::int32_t birthDate, int cutoff);

// ---- clock panel ------------------------------------------------------------------
// "已在线  HH:MM" (hours with as many digits as they need).
std::u16string OnlineText(std::int64_t seconds);
// Numbered draw item of the online light: 102 below 3 h, 101 below 5 h, else 100.
int OnlineLightItem(std::int64_t seconds);
std::u16string WeekdayName(int weekday);  // 0 = Sunday

// ---- self-information panel ------------------------------------------------------
struct WalletLine {
    std::u16string text;
    int width = 0;  // 7 L + 12
};
struct WalletLayout {
    WalletLine coins[3];  // currencies 1, 2, 3
    int buttonX = 234;
    std::u16string experience;
};
struct WalletAmount {
    std::int32_t currency = 0;
    std::int64_t amount = 0;
};
WalletLayout LayoutWallet(const std::vector<WalletAmount>& wallet);
// x of the nickname's modify button: 7 n + 66, n the narrow length.
int NickButtonX(std::size_t narrowLength);
// Height of the play-time text: (n / 18 + 1) x 14.
int IndulgeTextHeight(std::size_t characters);

// ---- update progress --------------------------------------------------------------
// The progress callback's bookkeeping: position and which text shows.
class UpdateProgress {
public:
    struct Shown {
        bool finished = false;  // total 0: the download is over
        int position = 0;       // 0..100
        bool slow = false;      // string 172 instead of 128
    };
    Shown Report(std::int64_t done, std::int64_t total);

private:
    std::int64_t last_ = 0;
    int repeats_ = 0;
    bool slow_ = false;
};

}  // namespace lobby
