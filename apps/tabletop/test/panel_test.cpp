// The match panel under the frame's skin: what its digit displays, value
// display and chat pane show, read through the skin kit's queries.
#include "chat.h"
#include "dskin.h"
#include "rightframe.h"
#include "tabletop_app.h"
#include "tabletopdlg.h"
#include "testkit/window_test.h"
#include "windriver/windriver.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <array>
#include <functional>
#include <vector>

namespace tabletop {
namespace {
CTabletopApp g_app;
}
CTabletopApp& theApp() { return g_app; }

namespace {

using testkit::PumpPending;

// The height of a font at a size in points on the screen.
LONG PointHeight(int points) {
    HDC screen = ::GetDC(nullptr);
    const LONG h = -::MulDiv(points, ::GetDeviceCaps(screen, LOGPIXELSY), 72);
    ::ReleaseDC(nullptr, screen);
    return h;
}

LONG HeaderFontHeight(HWND list) {
    HWND header = reinterpret_cast<HWND>(::SendMessageW(list, LVM_GETHEADER, 0, 0));
    LOGFONTW font{};
    HFONT f = reinterpret_cast<HFONT>(::SendMessageW(header, WM_GETFONT, 0, 0));
    if (!f || !::GetObjectW(f, sizeof font, &font)) return 0;
    return font.lfHeight;
}

// Runs `drive` on a thread of its own while this thread dispatches its
// messages as the frame's loop does (each one offered to the windows'
// pre-translation first).
void RunDriver(const std::function<void()>& drive) {
    testkit::DriveWhilePumping(drive, [](MSG& msg) { return afx::PreTranslate(msg); });
}

class PanelTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(dsLoadSkin((testkit::ModuleDir() + L"\\tabletop-resources\\bullrush\\tabletopskin").c_str(), 0), 1);
    }
    void SetUp() override {
        host_ = ::CreateWindowExW(0, L"STATIC", L"host", WS_POPUP | WS_VISIBLE, 0, 0, 231, 700, nullptr, nullptr,
                                  nullptr, nullptr);
        ASSERT_TRUE(panel_.Create(host_));
        panel_.Move(0, 0, 231, 700);
        PumpPending();
    }
    void TearDown() override {
        panel_.Destroy();
        ::DestroyWindow(host_);
    }
    // The one digit item 100..111 shown by a static, or 0 when none is.
    int Shown(int id) {
        int shown = 0;
        for (int n = 100; n <= 111; ++n) {
            const wd::DrawItem d = wd::NumberedDrawItem(panel_.Item(id), n);
            if (d.known && d.visible) shown = shown ? -1 : n;
        }
        return shown;
    }

    HWND host_ = nullptr;
    CRightFrame panel_;
};

TEST_F(PanelTest, ClockShowsOneDigitPerStatic) {
    panel_.clockSeconds = 3725;
    panel_.ShowClock(true);
    const std::array<int, 6> expected{100, 101, 100, 102, 100, 105};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Shown(1011 + i), expected[i]) << i;
    panel_.ShowClock(false);
    EXPECT_EQ(Shown(1011), 0);
}

TEST_F(PanelTest, OwnRankAndTotalMarksForZero) {
    struct Case {
        std::uint32_t rank, total;
        std::array<int, 4> rankItems, totalItems;
    } cases[] = {
        {0, 0, {110, 110, 110, 110}, {111, 111, 111, 111}},
        {7, 120, {100, 100, 100, 107}, {100, 101, 102, 100}},
        {12345, 3, {109, 109, 109, 109}, {100, 100, 100, 103}},  // past the four digits: clamped
    };
    for (const auto& c : cases) {
        panel_.ownRank = c.rank;
        panel_.total = c.total;
        panel_.ShowOwnRank(true);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(Shown(1019 + i), c.rankItems[i]) << c.rank << " digit " << i;
            EXPECT_EQ(Shown(1023 + i), c.totalItems[i]) << c.total << " digit " << i;
        }
    }
}

TEST_F(PanelTest, ValueDisplayShiftsByDigits) {
    g_app.matchMode = 0;
    panel_.elimination = 200;
    panel_.SetInfoPos(0, 12345);
    EXPECT_EQ(wd::Text(panel_.Item(1040)), L"12345");  // placed to reach past the panel's edge, left-aligned
    EXPECT_EQ(wd::Place(panel_.Item(1040)).left, 20 + 118);
    EXPECT_TRUE(wd::ShowsText(panel_.Item(1039), L"当前血量:"));
    EXPECT_TRUE(wd::ShowsText(panel_.Item(1043), L"200"));
    EXPECT_TRUE(wd::ShowsText(panel_.Item(1042), L"血量出局"));
    g_app.matchMode = 1;
    panel_.outScorePercent = 50;
    panel_.SetInfoPos(0, -12345);
    EXPECT_EQ(wd::Place(panel_.Item(1040)).left, 30 + 118);
    EXPECT_TRUE(wd::ShowsText(panel_.Item(1043), L"-6172"));
    EXPECT_EQ(wd::SkinOf(panel_.Item(1040)).item, L"gameTxtStaticBig2AlignLeft");
}

// Before any match data the clock and the ranks show no digits.
TEST_F(PanelTest, NoDigitsBeforeAnyData) {
    for (int id = 1011; id <= 1018; ++id) EXPECT_EQ(Shown(id), 0) << id;
    for (int id = 1019; id <= 1027; ++id) EXPECT_EQ(Shown(id), 0) << id;
}

// The layout gives the value display its big skins at its big places: in a
// waiting room, before any value, and again after the stage plan made them
// small.
TEST_F(PanelTest, LayoutGivesTheValueDisplayItsBigSkins) {
    const auto expectBig = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(wd::SkinOf(panel_.Item(1039)).item, L"gameTxtStaticBig");
        EXPECT_EQ(wd::SkinOf(panel_.Item(1040)).item, L"gameTxtStaticBig2AlignLeft");
        EXPECT_EQ(wd::Place(panel_.Item(1039)).top, 100);
        EXPECT_EQ(wd::Place(panel_.Item(1040)).top, 102);
    };
    expectBig("laid out before any value");
    panel_.SetInfoPos(1, 7);
    ASSERT_EQ(wd::SkinOf(panel_.Item(1040)).item, L"numStaticWhiteAlignLeft");
    panel_.Move(0, 0, 231, 690);
    PumpPending();
    expectBig("laid out again after the stage plan");
}

TEST_F(PanelTest, FloodControlAnswersInThePane) {
    HWND pane = panel_.ChatPane();
    ASSERT_TRUE(pane);
    const auto enter = [&](const wchar_t* line) {
        chat_set_input(pane, line);
        NMHDR header{pane, 101, CHATN_SEND};
        ::SendMessageW(panel_, WM_NOTIFY, 101, reinterpret_cast<LPARAM>(&header));
    };
    enter(L"你好");
    enter(L"再见");
    enter(L"   ");
    const std::wstring out = wd::SeenText(::GetDlgItem(pane, 3001));
    EXPECT_NE(out.find(L"您说话太快，请稍做休息!"), std::wstring::npos);
    EXPECT_EQ(out.find(L"友情提醒"), std::wstring::npos);
}

TEST_F(PanelTest, PlayerRowsAre50PixelsHighUnderA16PointHeader) {
    afx::CListCtrl& list = panel_.List();
    for (int i = 0; i < 3; ++i) list.InsertItem(i, std::to_wstring(i + 1));
    for (int i = 0; i < 3; ++i) {
        RECT row{};
        row.left = LVIR_BOUNDS;
        ASSERT_TRUE(list.Send(LVM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&row)));
        EXPECT_EQ(row.bottom - row.top, 50) << i;
    }
    EXPECT_EQ(HeaderFontHeight(list), PointHeight(16));
}

// The real pointer over the two links: the popup shows the text of the one
// under it, and goes when the pointer leaves them.
TEST_F(PanelTest, HoverTextsFollowThePointer) {
    panel_.prizeScheme = L"冠军: 500 晶豆\n亚军: 200 晶豆";
    panel_.matchDetail = L"六人一桌，三局定胜负";
    const wchar_t* const names[] = {L"牛仔小王", L"东方不败", L"赌神高进", L"小李飞刀"};
    for (int i = 0; i < 4; ++i) {  // the popup covers the player list
        panel_.List().InsertItem(i, std::to_wstring(i + 1));
        panel_.List().SetItemText(i, 1, names[i]);
    }
    HWND popup = panel_.Item(1037);
    struct Seen {
        bool popupAt[3] = {};
        wd::DrawItem text[2], title[2], otherTitle[2];
    } seen;
    RunDriver([&] {
        const struct {
            HWND over;
            POINT at;
            const std::wstring* shows;  // none: the popup is gone
        } stops[] = {{panel_.Item(1028), {20, 7}, &panel_.prizeScheme},
                     {panel_.Item(1029), {20, 7}, &panel_.matchDetail},
                     {panel_.Item(1003), {5, 5}, nullptr}};
        for (int i = 0; i < 3; ++i) {
            // The popup of the stop before shows until this stop's move arrives.
            seen.popupAt[i] = wd::HoverUntil(stops[i].over, stops[i].at, [&] {
                if (!stops[i].shows) return !wd::IsSeen(popup);
                return wd::IsSeen(popup) && wd::NamedDrawItem(popup, L"showDetail").value == *stops[i].shows;
            });
            if (i == 2) break;
            ::Sleep(200);  // the popup paints what it was just given (for the picture only)
            testkit::SaveShotIfAsked("TABLETOP_SHOTS", host_, i == 0 ? "hover-prize" : "hover-detail");
            seen.text[i] = wd::NamedDrawItem(popup, L"showDetail");
            seen.title[i] = wd::NumberedDrawItem(popup, i == 0 ? 200 : 201);
            seen.otherTitle[i] = wd::NumberedDrawItem(popup, i == 0 ? 201 : 200);
        }
    });
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(seen.popupAt[i]) << "stop " << i << (i < 2 ? ": the popup with the link's text" : ": no popup");
    }
    EXPECT_EQ(seen.text[0].value, panel_.prizeScheme);
    EXPECT_EQ(seen.text[1].value, panel_.matchDetail);
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(seen.title[i].visible) << i;
        EXPECT_FALSE(seen.otherTitle[i].visible) << i;
    }
}

// A window that hands the popups it opens to a sound menu, as the main
// window does, and notes the marks each popup then shows (items 0 to 3).
struct MenuHost {
    static SoundMenu* menu;
    static SoundState sound;
    static std::vector<std::array<bool, 4>> marks;

    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_INITMENUPOPUP) {
            HMENU popup = reinterpret_cast<HMENU>(wParam);
            menu->Check(popup, sound);
            std::array<bool, 4> checked{};
            for (int i = 0; i < 4 && i < ::GetMenuItemCount(popup); ++i)
                checked[i] = (::GetMenuState(popup, i, MF_BYPOSITION) & MF_CHECKED) != 0;
            marks.push_back(checked);
            ::EndMenu();
            return 0;
        }
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
};
SoundMenu* MenuHost::menu = nullptr;
SoundState MenuHost::sound;
std::vector<std::array<bool, 4>> MenuHost::marks;

TEST(SoundMenuMarks, OnlyTheSoundMenuGetsThem) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &MenuHost::Proc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"SoundMenuHost";
    ::RegisterClassW(&wc);
    HWND host = ::CreateWindowExW(0, wc.lpszClassName, L"菜单", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                                  nullptr, wc.hInstance, nullptr);
    ASSERT_TRUE(host);
    ::SetForegroundWindow(host);
    SoundMenu menu;
    MenuHost::menu = &menu;
    MenuHost::sound = {false, true, false};  // music on, effects off

    // The window menu is no sound menu: it keeps its own look.
    ::TrackPopupMenu(::GetSystemMenu(host, FALSE), TPM_RETURNCMD, 20, 20, 0, host, nullptr);
    menu.Track(host, {20, 20});
    ASSERT_EQ(MenuHost::marks.size(), 2u);
    EXPECT_EQ(MenuHost::marks[0], (std::array<bool, 4>{false, false, false, false}));
    EXPECT_EQ(MenuHost::marks[1], (std::array<bool, 4>{false, false, true, false}));
    ::DestroyWindow(host);
}

TEST(MatchDetail, RowsCellsAndTheirIds) {
    CMatchDetail detail;
    detail.AddRow({1, 1, 10, u"a", u"", false});  // no window yet: nothing
    EXPECT_TRUE(detail.RowIds().empty());
    ASSERT_TRUE(detail.Create(nullptr));
    EXPECT_EQ(HeaderFontHeight(detail.List()), PointHeight(30));
    const CMatchDetail::Row rows[] = {
        {501, 0, 30, u"", u"", false},
        {502, 7, -5, u"东方不败", u"晋级", true},
        {503, 2, 0, u"风清扬", u"待定 (比赛中)", false},
    };
    for (const auto& r : rows) detail.AddRow(r);
    EXPECT_EQ(detail.RowIds(), (std::map<int, std::int64_t>{{0, 501}, {1, 502}, {2, 503}}));
    auto& list = detail.List();
    // An owner-data list: its texts come from the dialog.
    EXPECT_TRUE(::GetWindowLongW(list, GWL_STYLE) & LVS_OWNERDATA);
    EXPECT_EQ(list.GetItemText(0, 1), L"-");
    EXPECT_EQ(list.GetItemText(0, 2), L" ");
    EXPECT_EQ(list.GetItemText(0, 4), L"未知状态");
    EXPECT_EQ(list.GetItemText(1, 1), L"7");
    EXPECT_EQ(list.GetItemText(1, 5), L"旁观");
    EXPECT_EQ(wd::NamedDrawItem(list, L"textdefault", 1, 5).style, L"linkstatic");
    EXPECT_EQ(list.GetItemText(2, 5), L"");
    EXPECT_EQ(wd::NamedDrawItem(list, L"textdefault1", 1, 1).value, L"7");
    // 3007 reaches the dialog first as 0x464, which changes nothing.
    EXPECT_EQ(list.Send(3007, 4, 0), 0);
    EXPECT_EQ(list.GetItemCount(), 3);
    detail.Clear();
    EXPECT_EQ(list.GetItemCount(), 0);
    EXPECT_TRUE(detail.RowIds().empty());
    detail.Destroy();
}

}  // namespace
}  // namespace tabletop
