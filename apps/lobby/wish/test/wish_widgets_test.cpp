// The lobby's wish widgets as real windows under the skin kit: the award
// tip's rows, progress and clicks; the blinking button in its three modes,
// ticked by hand and by its own timer; the wish guide stepped through from a
// driver thread while it runs modally.
#include "award_tip.h"
#include "flicker_btn.h"
#include "link_test_support.h"
#include "res/wish_resource.h"
#include "wish_guide.h"
#include "windriver/windriver.h"

#include "dskin.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;
using wishtest::ModuleDir;
using wishtest::PumpUntil;

namespace {

// Shares one skinned 1024 by 738 host window among the fixture's tests; the skin is loaded before
// the host exists and unloaded only after the host is deleted.
class WidgetsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dsLoadSkin((ModuleDir() + L"\\resource\\skin").c_str(), 0);
        host_ = new wishtest::RecordingWindow(L"大厅");
        ::SetWindowPos(host_->hwnd, nullptr, 0, 0, 1024, 738, SWP_NOZORDER | SWP_SHOWWINDOW);
    }
    static void TearDownTestSuite() {
        delete host_;
        host_ = nullptr;
        dsExitSkin();
    }
    static HWND Host() { return host_->hwnd; }
    static inline wishtest::RecordingWindow* host_ = nullptr;
};

AwardItem Award(const wchar_t* name, std::int32_t done, std::int32_t total, std::wstring picture = L"") {
    AwardItem a;
    a.name = name;
    a.done = done;
    a.total = total;
    a.picture = std::move(picture);
    return a;
}

TEST(AwardProgress, PercentOfTheWish) {
    // Over-full counts cap at 100, and a zero or negative total gives 0; 1 of 3 gives 33, so the
    // result is rounded down; the max-by-max case must give 100 even though done times 100 would
    // not fit in 32 bits.
    const struct {
        std::int32_t done, total, percent;
    } cases[] = {{0, 10, 0}, {3, 10, 30}, {10, 10, 100}, {15, 10, 100}, {5, 0, 0}, {5, -3, 0},
                 {2147483647, 2147483647, 100}, {1, 3, 33}, {-4, 10, 0}};
    for (const auto& c : cases) EXPECT_EQ(AwardProgressPercent(c.done, c.total), c.percent) << c.done << "/" << c.total;
}

TEST_F(WidgetsTest, AwardTipRowsProgressAndClicks) {
    // A cache folder named by process id keeps parallel runs apart; it is removed at the end with
    // an error_code, so a failed removal does not throw.
    const fs::path cache = fs::temp_directory_path() / ("award-tip-" + std::to_string(::GetCurrentProcessId()));
    AwardPicLoader::Settings settings;
    settings.cacheFolder = cache.wstring();
    settings.placeholder = ModuleDir() + L"\\resource\\skin\\main\\MyWish\\award_default_s.png";
    AwardPicLoader loader(settings);
    int opened = 0;
    CAwardTipDlg tip([&] { ++opened; }, &loader);
    loader.AddOwner(&tip);
    ASSERT_TRUE(tip.Create(Host()));
    tip.Move(7, 329, 140, 174);
    tip.Show(true);
    EXPECT_EQ(wd::SkinOf(tip).item, L"awardtipdlg");
    EXPECT_EQ(wd::SkinOf(tip.Row(0).progress).item, L"mywishprogress_small");
    EXPECT_EQ(wd::Place(tip.Row(1).icon).top, 45 + 44 - 1);
    EXPECT_EQ(wd::Place(tip.Row(2).plus).top, 43 + 86);

    // No awards: three plus buttons and no row frames.
    tip.ShowAwards({});
    for (int r = 0; r < 3; ++r) {
        EXPECT_TRUE(wd::IsShown(tip.Row(r).plus)) << r;
        EXPECT_FALSE(wd::IsShown(tip.Row(r).icon)) << r;
        EXPECT_FALSE(wd::NumberedDrawItem(tip, 10 + r).visible) << r;
    }

    // Two awards: their rows, then a plus button; the placeholder until the picture comes.
    tip.ShowAwards({Award(L"小熊玩偶", 3, 10, L"http://127.0.0.1:9/award/bear_s.png"), Award(L"马克杯", 15, 10)});
    // ShownCount 2, with a plus only in row 2, shows that each award takes a row in order and the
    // first free row gets the plus; row 1's 15 of 10 shows as 100.
    EXPECT_EQ(tip.ShownCount(), 2);
    EXPECT_EQ(wd::Text(tip.Row(0).name), L"小熊玩偶");
    EXPECT_EQ(tip.Row(0).progress.GetPos(), 30);
    EXPECT_EQ(tip.Row(1).progress.GetPos(), 100);
    EXPECT_TRUE(wd::IsShown(tip.Row(1).icon));
    EXPECT_FALSE(wd::IsShown(tip.Row(1).plus));
    EXPECT_TRUE(wd::IsShown(tip.Row(2).plus));
    EXPECT_TRUE(wd::NumberedDrawItem(tip, 11).visible);
    EXPECT_FALSE(wd::NumberedDrawItem(tip, 12).visible);
    // The first award has a picture address, yet its icon must already hold a bitmap, checked at
    // once, before any download could finish.
    EXPECT_NE(tip.Row(0).icon.GetBitmap(), nullptr);
    EXPECT_EQ(wd::Place(tip.Row(0).icon).right - wd::Place(tip.Row(0).icon).left, 35);
    // IsPicWnd accepts the icon of a row that holds an award and rejects row 2's, which holds
    // none.
    EXPECT_TRUE(tip.IsPicWnd(tip.Row(1).icon));
    EXPECT_FALSE(tip.IsPicWnd(tip.Row(2).icon));

    // Four awards change nothing; a progress list longer than the rows neither.
    tip.ShowAwards({Award(L"a", 1, 1), Award(L"b", 1, 1), Award(L"c", 1, 1), Award(L"d", 1, 1)});
    // A count of 2, not 3, shows the four-award list was not taken at all rather than cut down to
    // the rows.
    EXPECT_EQ(tip.ShownCount(), 2);
    // Three progress entries for two rows leave row 0 at 30; a single entry then sets row 0 to 5
    // of 10, that is 50, matched by position, since its name differs.
    tip.UpdateAwardProgress({Award(L"a", 1, 1), Award(L"b", 1, 1), Award(L"c", 1, 1)});
    EXPECT_EQ(tip.Row(0).progress.GetPos(), 30);
    tip.UpdateAwardProgress({Award(L"x", 5, 10)});
    EXPECT_EQ(tip.Row(0).progress.GetPos(), 50);
    EXPECT_EQ(wd::Text(tip.Row(0).name), L"小熊玩偶");  // names stay

    // Clicks: a plus button, a name, the background while rows show; not while hidden.
    ::SendMessageW(tip, WM_COMMAND, MAKEWPARAM(IDC_AWARD_PLUS0 + 2, BN_CLICKED), LPARAM(HWND(tip.Row(2).plus)));
    ::SendMessageW(tip.Row(0).name, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    ::SendMessageW(tip.Row(0).name, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    ::SendMessageW(tip, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(130, 10));
    // One open each from the row 2 plus command, the click on row 0's name and the press on the
    // background.
    EXPECT_EQ(opened, 3);
    tip.ShowAwardRows(false);
    EXPECT_FALSE(tip.RowsShown());
    for (int r = 0; r < 3; ++r) EXPECT_FALSE(wd::IsShown(tip.Row(r).plus) || wd::IsShown(tip.Row(r).name));
    ::SendMessageW(tip, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(130, 10));
    // With the rows hidden the same background press no longer opens anything, so the count stays
    // 3.
    EXPECT_EQ(opened, 3);

    // The hover background, and back.
    ::SendMessageW(tip, WM_MOUSEMOVE, 0, MAKELPARAM(20, 20));
    // A move over the tip must switch the dlg_bg item to the over background, and ResetHover must
    // take it back.
    EXPECT_EQ(wd::NamedDrawItem(tip, L"dlg_bg").value.find(L"mywish.awardtip_over.bg") != std::wstring::npos, true);
    tip.ResetHover();
    EXPECT_EQ(wd::NamedDrawItem(tip, L"dlg_bg").value.find(L"over"), std::wstring::npos);

    // Esc and Enter do not close it.
    MSG esc{tip.m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
    // Both keys must be reported as handled, whether sent to the tip or to a child of it.
    EXPECT_TRUE(tip.PreTranslateMessage(esc));
    MSG enter{tip.Row(0).name.m_hWnd, WM_KEYDOWN, VK_RETURN, 0, 0, {}};
    EXPECT_TRUE(tip.PreTranslateMessage(enter));
    // Downloads are closed before the tip they report to is destroyed, and the tip is destroyed
    // before the loader leaves scope.
    loader.CloseDownloads();
    tip.Destroy();
    std::error_code ec;
    fs::remove_all(cache, ec);
}

// One button per mode, ticked by hand.
TEST_F(WidgetsTest, FlickerButtonModes) {
    struct Mode {
        const char* name;
        bool drawItem, showHide;
    } modes[] = {{"value", false, false}, {"draw item", true, false}, {"show-hide", false, true}};
    for (const Mode& m : modes) {
        SCOPED_TRACE(m.name);
        CWishFlickerBtn b;
        // USER_TIMER_MAXIMUM keeps the button's own timer from firing during the test, so only the
        // WM_TIMER messages sent below move the phase.
        b.SetBlinkInterval(USER_TIMER_MAXIMUM);
        ASSERT_TRUE(b.CreateEx(0, L"BUTTON", L"工资", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, {10, 10, 44, 24}, Host(), 1032));
        dsSkinWindow(b, DS_KIND_BUTTON, L"selfinfobtn_salary", 0);
        b.SetValues(L"#a.normal", L"#a.over");
        b.SetDrawItemMode(m.drawItem);
        b.SetShowHideMode(m.showHide);
        b.StartBlink();
        ASSERT_TRUE(b.Blinking());
        // Odd ticks enter the on phase: value mode shows the over value, draw item mode shows item
        // 10 instead of 11, and show-hide mode hides the button.
        for (int tick = 1; tick <= 4; ++tick) {
            ::SendMessageW(b, WM_TIMER, CWishFlickerBtn::kBlinkTimer, 0);
            const bool on = tick % 2 == 1;
            if (m.showHide) {
                EXPECT_EQ(wd::IsShown(b), !on) << tick;
            } else if (m.drawItem) {
                EXPECT_EQ(wd::NumberedDrawItem(b, 10).visible, on) << tick;
                EXPECT_EQ(wd::NumberedDrawItem(b, 11).visible, !on) << tick;
            } else {
                EXPECT_EQ(wd::NamedDrawItem(b, L"normal_state").value, on ? L"#a.over" : L"#a.normal") << tick;
            }
        }
        ::SendMessageW(b, WM_TIMER, CWishFlickerBtn::kBlinkTimer, 0);  // caught in the "on" phase
        ::SendMessageW(b, WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));  // the pointer rests on it: the blink stops
        // The fifth tick left it on, so the mouse move must both stop the blink and bring back the
        // off look: shown, item 11 over 10, and the normal value.
        EXPECT_FALSE(b.Blinking());
        EXPECT_TRUE(wd::IsShown(b));
        if (m.drawItem) {
            EXPECT_FALSE(wd::NumberedDrawItem(b, 10).visible);
            EXPECT_TRUE(wd::NumberedDrawItem(b, 11).visible);
        }
        if (!m.drawItem && !m.showHide) {
            EXPECT_EQ(wd::NamedDrawItem(b, L"normal_state").value, L"#a.normal");
        }
        // Blinking is started again just before Destroy to check that destroying the window also
        // ends the blink.
        b.StartBlink();
        b.Destroy();  // the timer goes with the window
        EXPECT_FALSE(b.Blinking());
    }
}

TEST_F(WidgetsTest, FlickerButtonTimerAndHideOnClick) {
    CWishFlickerBtn b;
    // A 10 ms interval lets PumpUntil see the phase go to 1 and back to 0 driven only by the
    // button's own timer.
    b.SetBlinkInterval(10);
    ASSERT_TRUE(b.CreateEx(0, L"BUTTON", L"", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, {10, 40, 50, 80}, Host(), 4));
    b.SetDrawItemMode(true);
    b.StartBlink();
    EXPECT_TRUE(PumpUntil([&] { return b.Phase() == 1; }));  // its own timer drives it
    EXPECT_TRUE(PumpUntil([&] { return b.Phase() == 0; }));
    b.StopBlink();
    // With hide-on-click set and the blink stopped, a full press and release must hide the button.
    b.SetHideOnClick(true);
    ::SendMessageW(b, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    ::SendMessageW(b, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_FALSE(wd::IsShown(b));
    b.Destroy();
}

HCURSOR PointerCursor() {
    CURSORINFO info{};
    info.cbSize = sizeof info;
    // Gives null when GetCursorInfo fails, so a comparison against the link cursor then fails.
    return ::GetCursorInfo(&info) ? info.hCursor : nullptr;
}

// Where the pointer is and what lies under it, for a failure's message.
std::string PointerState() {
    POINT p{};
    ::GetCursorPos(&p);
    wchar_t cls[64] = L"";
    HWND under = ::WindowFromPoint(p);
    ::GetClassNameW(under, cls, 64);
    char out[200];
    std::snprintf(out, sizeof out, "pointer at (%ld, %ld) over %p (%ls, id %d), cursor %p", p.x, p.y,
                  static_cast<void*>(under), cls, under ? ::GetDlgCtrlID(under) : 0, static_cast<void*>(PointerCursor()));
    return out;
}

// Over the award tip's pictures, the guide's flag button and the flag's hot
// spot beside it, the pointer is the lobby's link cursor, not the system's
// hand; elsewhere it is not.
TEST_F(WidgetsTest, ClickablePicturesShowTheLinkCursor) {
    // Loaded from the running program's own resources; the checks compare the pointer's cursor to
    // this exact handle, not to any hand cursor.
    const HCURSOR link = ::LoadCursorW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(146));  // the lobby's own
    ASSERT_NE(link, nullptr);
    const auto isLink = [&] { return PointerCursor() == link; };
    const auto notLink = [&] { return PointerCursor() != link; };

    const fs::path cache = fs::temp_directory_path() / ("award-cursor-" + std::to_string(::GetCurrentProcessId()));
    AwardPicLoader::Settings settings;
    settings.cacheFolder = cache.wstring();
    settings.placeholder = ModuleDir() + L"\\resource\\skin\\main\\MyWish\\award_default_s.png";
    AwardPicLoader loader(settings);
    CAwardTipDlg tip([] {}, &loader);
    loader.AddOwner(&tip);
    ASSERT_TRUE(tip.Create(Host()));
    tip.Move(7, 329, 140, 174);
    tip.Show(true);
    tip.ShowAwards({Award(L"小熊玩偶", 3, 10)});
    bool offIcon = false, overIcon = false;
    std::string iconState;
    std::atomic<bool> moved{false};
    // The pointer is moved from another thread while this thread pumps messages, so the tip can
    // handle the moves and set the cursor; PumpUntil gives up after 20 seconds, and join waits for
    // the mover either way.
    std::thread mover([&] {
        offIcon = wd::HoverUntil(tip, {130, 10}, notLink);
        overIcon = wd::HoverUntil(tip.Row(0).icon.m_hWnd, {10, 10}, isLink);
        if (!overIcon) iconState = PointerState();
        moved = true;
    });
    PumpUntil([&] { return moved.load(); }, 20000);
    mover.join();
    EXPECT_TRUE(offIcon) << "the pointer beside the picture";
    EXPECT_TRUE(overIcon) << "the link cursor over the award's picture (icon " << tip.Row(0).icon.m_hWnd << "): " << iconState;
    loader.CloseDownloads();
    tip.Destroy();
    std::error_code ec;
    fs::remove_all(cache, ec);

    // The guide part works the same way, except that DoModal runs the pump and the driver thread
    // ends the dialog by posting IDC_GUIDE_CLOSE.
    CWishNewManDlg guide(Host(), ModuleDir());
    guide.SetBlinkInterval(USER_TIMER_MAXIMUM);
    bool offSpot = false, overSpot = false, overFlag = false;
    std::string spotState, flagState;
    std::thread driver([&] {
        HWND g = wd::WaitForWindow(::GetCurrentProcessId(), {L"心愿引导", L""}, 20000);
        if (!g) return;
        // Clicking the change button moves the guide to step 2, where the flag button and the
        // second hot spot apply.
        wd::Click(wd::Control(g, IDC_GUIDE_CHANGE));  // step 2: the flag
        if (wd::WaitUntil([&] { return wd::IsShown(wd::Control(g, IDC_GUIDE_FLAG)); }, 10000)) {
            offSpot = wd::HoverUntil(g, {300, 300}, notLink);
            if (!offSpot) spotState = PointerState();
            // The hot spot beside the button: a move marks it, the moves after it show it.
            overSpot = wd::HoverUntil(g, {557, 353}, isLink);
            if (!overSpot) spotState = PointerState();
            overFlag = wd::HoverUntil(wd::Control(g, IDC_GUIDE_FLAG), {48, 48}, isLink);
            if (!overFlag) flagState = PointerState();
        }
        ::PostMessageW(g, WM_COMMAND, IDC_GUIDE_CLOSE, 0);
    });
    guide.DoModal();
    driver.join();
    EXPECT_TRUE(offSpot) << "the pointer on the guide's picture: " << spotState;
    EXPECT_TRUE(overSpot) << "the link cursor over the flag's hot spot: " << spotState;
    EXPECT_TRUE(overFlag) << "the link cursor over the flag button: " << flagState;
}

TEST(WishGuideSetting, PerUserFlag) {
    const fs::path ini = fs::temp_directory_path() / ("wish-setting-" + std::to_string(::GetCurrentProcessId()) + ".ini");
    // A leftover file from an earlier run would otherwise make the first check true.
    fs::remove(ini);
    EXPECT_FALSE(IsWishGuideShown(ini.wstring()));
    SetWishGuideShown(ini.wstring());
    EXPECT_TRUE(IsWishGuideShown(ini.wstring()));
    // An empty path means no user, and IsWishGuideShown gives false without reading any file.
    EXPECT_FALSE(IsWishGuideShown(L""));
    SetWishGuideShown(L"");  // no user: nothing written, nothing fails
    fs::remove(ini);
}

// The guide runs modally on this thread; a driver thread steps through it
// as a player would, including the flag's hot spot beside the button.
TEST_F(WidgetsTest, WishGuideSteps) {
    CWishNewManDlg guide(Host(), ModuleDir());
    guide.SetBlinkInterval(USER_TIMER_MAXIMUM);
    struct Seen {
        bool changeFirst = false, flagAfterChange = false, okAfterFlag = false, refresh = false, receive = false, exit = false;
        bool escapeKept = false, picture = false;
    } seen;
    std::thread driver([&] {
        HWND g = wd::WaitForWindow(::GetCurrentProcessId(), {L"心愿引导", L""}, 20000);
        if (!g) return;
        // Waits up to 10 seconds until, among controls 2 through 7, the one given is visible and
        // every other one is hidden.
        auto shownOnly = [&](int id) {
            return wd::WaitUntil([&] {
                for (int b = 2; b <= 7; ++b)
                    if (wd::IsShown(wd::Control(g, b)) != (b == id)) return false;
                return true;
            }, 10000);
        };
        seen.changeFirst = shownOnly(IDC_GUIDE_CHANGE);
        // The step 1 background must already be set on the picture control.
        seen.picture = ::SendMessageW(wd::Control(g, IDC_GUIDE_PICTURE), STM_GETIMAGE, IMAGE_BITMAP, 0) != 0;
        wd::PressKey(g, VK_ESCAPE);
        wd::Click(wd::Control(g, IDC_GUIDE_CHANGE));
        seen.flagAfterChange = shownOnly(IDC_GUIDE_FLAG);
        // The Escape pressed earlier must have left the guide window alive.
        seen.escapeKept = ::IsWindow(g) != FALSE;
        // A click in step 2's hot spot advances the guide just as the flag button would, to step 3
        // with OK.
        wd::ClickAt(g, {557, 353});  // the hot spot, outside the flag button itself
        seen.okAfterFlag = shownOnly(IDC_GUIDE_OK);
        wd::Click(wd::Control(g, IDC_GUIDE_OK));
        seen.refresh = shownOnly(IDC_GUIDE_REFRESH);
        wd::Click(wd::Control(g, IDC_GUIDE_REFRESH));
        seen.receive = shownOnly(IDC_GUIDE_RECEIVE);
        wd::Click(wd::Control(g, IDC_GUIDE_RECEIVE));
        seen.exit = shownOnly(IDC_GUIDE_EXIT);
        wd::Click(wd::Control(g, IDC_GUIDE_EXIT));
        // If the exit click did not close the guide within 10 seconds, the close command is posted
        // so that DoModal still returns.
        if (!wd::WaitForClose(g, 10000)) ::PostMessageW(g, WM_COMMAND, IDC_GUIDE_CLOSE, 0);
    });
    // OnFinish ends the dialog with IDOK for both the exit and the close commands.
    EXPECT_EQ(guide.DoModal(), IDOK);
    driver.join();
    EXPECT_TRUE(seen.changeFirst);
    EXPECT_TRUE(seen.picture);
    EXPECT_TRUE(seen.flagAfterChange);
    EXPECT_TRUE(seen.escapeKept);
    EXPECT_TRUE(seen.okAfterFlag);
    EXPECT_TRUE(seen.refresh);
    EXPECT_TRUE(seen.receive);
    EXPECT_TRUE(seen.exit);
    // Change, flag spot, OK, refresh and receive each advanced one step from 1; exit ends the
    // dialog without advancing, so the step is 6.
    EXPECT_EQ(guide.Step(), 6);
}

}  // namespace
