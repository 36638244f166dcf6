/*
 * Runs the clock panel. OnInitDialog clears, places and skins the controls, seeds clock_ from the
 * system time, and starts a 1000 ms clock timer and a 500 ms colon timer. Both timers reach
 * OnTimer, which either blinks the colon or calls Tick. Tick advances clock_ by one second,
 * refreshes the tooltip, date and weekday texts, and redraws only the digits that changed; while
 * loggedIn_ says so, it also counts online_ up and swaps the light. Which row shows (date or
 * online) changes only when SetLoginTime runs, not on each tick.
 */
#include "timedlg.h"

#include "dskin.h"
#include "lobby/views.h"
#include "res/resource.h"

namespace {

constexpr UINT_PTR kClockTimer = 0;
constexpr UINT_PTR kColonTimer = 1;
constexpr int kDigitIds[4] = {IDC_TIME_H1, IDC_TIME_H2, IDC_TIME_M1, IDC_TIME_M2};

struct Placed {
    int id, x, y, w, h;
    const wchar_t* item;
};
// The light and online text share the date row's place, and SetLoginTime shows one pair while
// hiding the other.
constexpr Placed kControls[] = {
    {IDC_TIME_H1, 0, 0, 27, 40, L"timestatic2"},     {IDC_TIME_H2, 28, 0, 27, 40, L"timestatic2"},
    {IDC_TIME_COLON, 57, 15, 4, 13, L"timestatic3"}, {IDC_TIME_M1, 62, 0, 27, 40, L"timestatic2"},
    {IDC_TIME_M2, 90, 0, 27, 40, L"timestatic2"},    {IDC_TIME_DATE, 0, 42, 75, 18, L"timestatic1"},
    {IDC_TIME_WEEKDAY, 75, 42, 40, 18, L"timestatic1"}, {IDC_TIME_LIGHT, 0, 42, 18, 18, L"lightstatic"},
    {IDC_TIME_ONLINE, 20, 42, 85, 18, L"timestatic1"},
};

// Copies each UTF-16 unit into a wchar_t, with no conversion.
std::wstring Wide(const std::u16string& s) { return std::wstring(s.begin(), s.end()); }

}  // namespace

using Map = afx::MessageMap<CTimeDlg>;
const Map CTimeDlg::messageMap{&afx::CDialog::messageMap, {
    Map::Timer(kClockTimer, &CTimeDlg::OnTimer),
    Map::Timer(kColonTimer, &CTimeDlg::OnTimer),
}};

CTimeDlg::CTimeDlg(std::function<bool()> loggedIn) : CDialog(IDD_TIME), loggedIn_(std::move(loggedIn)) {}

BOOL CTimeDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    for (int id : {IDC_TIME_BLANK, IDC_TIME_DATE, IDC_TIME_WEEKDAY, IDC_TIME_H1, IDC_TIME_H2, IDC_TIME_M1,
                   IDC_TIME_M2, IDC_TIME_COLON})
        Item(id).SetText(L"");
    dsSkinWindow(m_hWnd, DS_KIND_CHILD_DIALOG, L"timedialog", 1);
    for (const Placed& c : kControls) {
        Item(c.id).Move(c.x, c.y, c.w, c.h);
        dsSkinWindow(Item(c.id), DS_KIND_STATIC, c.item, 0);
    }
    clock_ = static_cast<std::int64_t>(std::time(nullptr));
    SetTimer(kClockTimer, 1000);
    SetTimer(kColonTimer, 500);
    SetLoginTime(0);
    tip_.Create(m_hWnd, TTS_ALWAYSTIP);
    for (int id : {IDC_TIME_H1, IDC_TIME_H2, IDC_TIME_COLON, IDC_TIME_M1, IDC_TIME_M2}) tip_.AddTool(Item(id), L"");
    Tick();
    // Tick moved clock_ one second ahead only to fill the panel at once; stepping back lets the
    // first timer tick, a second later, reach that same value instead of skipping one.
    clock_ -= 1;  // the first tick above only showed the time
    return TRUE;
}

void CTimeDlg::SetLoginTime(std::int32_t seconds) {
    online_ = seconds;
    // Shown while logged in (the light and the text sit where the date is).
    const bool on = loggedIn_ && loggedIn_();
    Item(IDC_TIME_LIGHT).Show(on);
    Item(IDC_TIME_ONLINE).Show(on);
    Item(IDC_TIME_DATE).Show(!on);
    Item(IDC_TIME_WEEKDAY).Show(!on);
}

bool CTimeDlg::PreTranslateMessage(MSG& msg) {
    if (tip_.IsWindow() && (msg.message == WM_MOUSEMOVE || msg.message == WM_LBUTTONDOWN || msg.message == WM_LBUTTONUP))
        tip_.RelayEvent(msg);
    return CDialog::PreTranslateMessage(msg);
}

void CTimeDlg::SetClock(std::int64_t seconds) {
    clock_ = seconds;
    // Restarting the timer puts the next tick a whole second after this call; before the window
    // exists only clock_ is set, and OnInitDialog later overwrites it with the system time.
    if (IsWindow()) SetTimer(kClockTimer, 1000);
}

void CTimeDlg::OnTimer(UINT_PTR id) {
    if (id == kColonTimer) {
        colon_ = !colon_;
        dsSetDrawItemVisible(Item(IDC_TIME_COLON), 20, 20, colon_ ? 1 : 0, 1);
        return;
    }
    Tick();
}

void CTimeDlg::Tick() {
    ++clock_;
    const std::time_t t = static_cast<std::time_t>(clock_);
    std::tm local{};
    localtime_s(&local, &t);
    wchar_t text[64];
    const std::wstring weekday = Wide(lobby::WeekdayName(local.tm_wday));
    swprintf(text, 64, L"%d月%d日 星期%ls", local.tm_mon + 1, local.tm_mday, weekday.c_str());
    for (int id : {IDC_TIME_H1, IDC_TIME_H2, IDC_TIME_COLON, IDC_TIME_M1, IDC_TIME_M2}) tip_.UpdateTipText(Item(id), text);
    swprintf(text, 64, L"%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    Item(IDC_TIME_DATE).SetText(text);
    Item(IDC_TIME_WEEKDAY).SetText(L"星期" + weekday);

    const int digits[4] = {local.tm_hour / 10, local.tm_hour % 10, local.tm_min / 10, local.tm_min % 10};
    for (int i = 0; i < 4; ++i) {
        // shown_ starts at -1, so the first Tick draws all four digits and hides nothing; after
        // that only changed digits are redrawn. Example: going from 09:45 to 09:46 changes only
        // index 3, hiding item 105 and showing 106.
        if (digits[i] == shown_[i]) continue;
        HWND control = Item(kDigitIds[i]);
        if (shown_[i] >= 0) dsSetDrawItemVisible(control, 100 + shown_[i], 100 + shown_[i], 0, 0);
        dsSetDrawItemVisible(control, 100 + digits[i], 100 + digits[i], 1, 1);
        shown_[i] = digits[i];
    }

    if (loggedIn_ && loggedIn_()) {
        ++online_;
        Item(IDC_TIME_ONLINE).SetText(Wide(lobby::OnlineText(online_)));
        const int light = lobby::OnlineLightItem(online_);
        dsSetDrawItemVisible(Item(IDC_TIME_LIGHT), 100, 102, 0, 0);
        dsSetDrawItemVisible(Item(IDC_TIME_LIGHT), light, light, 1, 1);
    }
}
