// What the player sees of Granter.exe beside a fake lobby, driven with the
// real pointer: the floating icon over the lobby (its soft picture, a click
// against a drag), the wish dialog's hover frame and change-wish overlay,
// and what the lobby's records do to the windows and the data.
#include "granter_e2e_kit.h"
#include "windriver/windriver.h"

#include <algorithm>
#include <functional>

using namespace granter_e2e;

namespace {

constexpr int kIconSize = 111;

// One pixel of the screen (what the X screen shows), as 0xRRGGBB.
COLORREF ScreenPixel(POINT at) {
    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    HBITMAP one = ::CreateCompatibleBitmap(screen, 1, 1);
    HGDIOBJ old = ::SelectObject(memory, one);
    ::BitBlt(memory, 0, 0, 1, 1, screen, at.x, at.y, SRCCOPY);
    const COLORREF c = ::GetPixel(memory, 0, 0);
    ::SelectObject(memory, old);
    ::DeleteObject(one);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
    return c;
}

// The left button through the input queue at a screen point (a press, or a release).
bool Button(POINT screen, bool down) {
    if (!::SetCursorPos(screen.x, screen.y)) return false;
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
    return ::SendInput(1, &in, sizeof in) == 1;
}

// The first window that `wanted` accepts: a child window anywhere below
// `parent`, or a top-level window when there is no parent.
HWND FindWindowWhere(HWND parent, const std::function<bool(HWND)>& wanted) {
    struct Search {
        const std::function<bool(HWND)>* wanted;
        HWND found;
    } s{&wanted, nullptr};
    const WNDENUMPROC visit = [](HWND w, LPARAM p) -> BOOL {
        auto& s = *reinterpret_cast<Search*>(p);
        if (!(*s.wanted)(w)) return TRUE;
        s.found = w;
        return FALSE;
    };
    if (parent)
        ::EnumChildWindows(parent, visit, reinterpret_cast<LPARAM>(&s));
    else
        ::EnumWindows(visit, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

bool SizeIs(HWND w, int width, int height) {
    RECT r{};
    ::GetWindowRect(w, &r);
    return r.right - r.left == width && r.bottom - r.top == height;
}

// The wish program's visible dialog of this size (not the picture window
// that shows an image dialog), or null.
HWND VisibleDialog(const FakeLobby& lobby, int width, int height) {
    const DWORD process = ::GetProcessId(lobby.Process());
    return FindWindowWhere(nullptr, [&](HWND w) {
        DWORD pid = 0;
        ::GetWindowThreadProcessId(w, &pid);
        wchar_t name[16] = {};
        ::GetClassNameW(w, name, 16);
        return pid == process && ::IsWindowVisible(w) && std::wstring(name) == L"#32770" && SizeIs(w, width, height);
    });
}

POINT Centre(HWND window) {
    RECT r{};
    ::GetWindowRect(window, &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// With GRANTER_SHOTS naming a folder (as Windows sees it), the test stops at
// each named moment: it writes "ready-NAME" there and goes on once "go-NAME"
// appears (or after a minute), so a person can take the X screen meanwhile.
void PauseForScreenshot(const char* name) {
    char folder[MAX_PATH] = {};
    if (!::GetEnvironmentVariableA("GRANTER_SHOTS", folder, MAX_PATH)) return;
    std::ofstream(std::string(folder) + "\\ready-" + name).put('1');
    const fs::path go = std::string(folder) + "\\go-" + name;
    wd::WaitUntil([&] { return fs::exists(go); }, 60000);
}

class GranterScreen : public GranterFixture {
protected:
    // Logged in, its start-up chain ended.
    void StartLoaded(Server& server, Install& install) {
        StartDocked(server, install);
        ASSERT_TRUE(WaitLog(install, "chain 1, status 1"));
    }
    HWND WaitWindow(int width, int height, DWORD ms = 10000) {
        HWND found = nullptr;
        lobby.WaitFor([&] { return (found = VisibleDialog(lobby, width, height)) != nullptr; }, ms);
        return found;
    }
    // The wish dialog, as the lobby's award tip opens it.
    HWND ShowWishDialog() {
        EXPECT_TRUE(lobby.SendArgs(WISH_CD_SHOW_AWARD));
        return WaitWindow(527, 527);
    }
    // The pointer held over a point until it shows, the fake lobby pumped.
    bool Hover(HWND window, POINT at, const std::function<bool()>& shown) {
        return wd::HoverUntil(window, at, shown, 5000, [&](const std::function<bool()>& c, DWORD ms) { return lobby.WaitFor(c, ms); });
    }
    // Pumps the fake lobby's messages for a while (the program's drawing settles).
    void Settle(DWORD ms) { lobby.WaitFor([] { return false; }, ms); }
};

TEST_F(GranterScreen, FloatingIconIsASoftPictureOverTheLobbyAndAClickIsNoDrag) {
    Server server;
    Install install(server.WishPort(), "award1=0\n", true);
    StartLoaded(server, install);
    HWND icon = WaitWindow(kIconSize, kIconSize);
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(wd::IsSeen(icon));
    // It never takes the activation or the focus (Wine without a window
    // manager then holds its window for seconds each time it is hidden).
    GUITHREADINFO ui{};
    ui.cbSize = sizeof ui;
    ASSERT_TRUE(::GetGUIThreadInfo(::GetWindowThreadProcessId(icon, nullptr), &ui));
    EXPECT_NE(ui.hwndActive, icon);
    EXPECT_NE(ui.hwndFocus, icon);
    // Its picture shows in a window of its own above it, at its place.
    HWND picture = lobby.VisibleWishWindow(kIconSize, kIconSize);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(::GetWindow(picture, GW_OWNER), icon);
    EXPECT_TRUE(wd::IsSeen(picture));
    EXPECT_EQ(wd::Place(picture).left, wd::Place(icon).left);
    Settle(500);
    PauseForScreenshot("icon");
    // Faded in: the badge shows in the middle, the lobby through the corners.
    const RECT r = wd::Place(icon);
    const POINT middle{r.left + 30, r.top + 55}, corner{r.left + 2, r.top + 2};
    ASSERT_TRUE(lobby.WaitFor([&] { return GetRValue(ScreenPixel(middle)) > 200; }, 5000))
        << std::hex << ScreenPixel(middle);
    const COLORREF orange = ScreenPixel(middle);
    EXPECT_GT(GetRValue(orange), GetBValue(orange) + 100) << std::hex << orange;
    EXPECT_EQ(ScreenPixel(corner), RGB(0x16, 0x42, 0x7f)) << std::hex << ScreenPixel(corner);

    // A press and a release at one point: the task panel opens in its place.
    ASSERT_TRUE(wd::RealClick(icon, POINT{55, 55}));
    HWND panel = WaitWindow(272, 391);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(wd::IsSeen(panel));
    EXPECT_TRUE(lobby.WaitFor([&] { return !::IsWindowVisible(icon); }, 5000));

    // The panel's close button brings the icon back; a drag moves it and opens nothing.
    wd::RealClick(wd::Control(panel, 1150));
    ASSERT_TRUE(lobby.WaitFor([&] { return ::IsWindowVisible(icon) && !::IsWindowVisible(panel); }, 5000));
    Settle(300);  // the X server maps the icon again
    const POINT from = Centre(icon);
    ASSERT_TRUE(wd::MovePointer(icon, POINT{55, 55}));
    ASSERT_TRUE(Button(from, true));
    Settle(200);
    // The hand goes on until the icon has followed it (the icon moves from
    // the second move on; a loaded program merges moves it had no time for).
    POINT at = from;
    for (int step = 1; step <= 12 && (step <= 4 || Centre(icon).x >= from.x - 60); ++step) {
        at = {from.x - 30 * step, from.y + 20 * step};
        ::SetCursorPos(at.x, at.y);
        Settle(80);
    }
    ASSERT_TRUE(Button(at, false));
    ASSERT_TRUE(lobby.WaitFor([&] { return Centre(icon).x < from.x - 60; }, 5000))
        << Centre(icon).x << " " << from.x;
    Settle(500);
    EXPECT_FALSE(::IsWindowVisible(panel));
    EXPECT_TRUE(wd::IsSeen(icon));
}

// The child window of this size anywhere below `top` that is shown (its
// own and its parents' visible style; `whole`: and seen whole), or null.
HWND VisibleChildOfSize(HWND top, int width, int height, bool whole = true) {
    return FindWindowWhere(top, [&](HWND w) {
        return (whole ? wd::IsSeen(w) : ::IsWindowVisible(w) != FALSE) && SizeIs(w, width, height);
    });
}

RECT ScreenRect(HWND w) {
    RECT r{};
    ::GetWindowRect(w, &r);
    return r;
}

RECT Inflated(RECT r, int by) {
    ::InflateRect(&r, by, by);
    return r;
}

bool SameRect(const RECT& a, const RECT& b) { return ::EqualRect(&a, &b) != FALSE; }

// The pointer over a slot picture shows the red frame around it and the
// change-wish mark on it; the mark takes the click that opens the award centre.
TEST_F(GranterScreen, HoverFrameAndChangeWishMarkFollowThePointer) {
    Server server;
    Install install(server.WishPort(), "award1=0\n", true);
    StartLoaded(server, install);
    HWND wish = ShowWishDialog();
    ASSERT_NE(wish, nullptr);
    HWND frame = wd::Control(wish, 1213), mark = wd::Control(wish, 1212);
    HWND first = wd::Control(wish, 1209), second = wd::Control(wish, 1210);
    ASSERT_TRUE(lobby.WaitFor([&] { return wd::IsSeen(first) && wd::IsSeen(second); }, 5000));
    EXPECT_FALSE(wd::IsSeen(frame));

    for (HWND slot : {first, second}) {
        EXPECT_TRUE(Hover(slot, POINT{48, 30}, [&] { return wd::IsSeen(frame) && wd::IsSeen(mark); }));
        EXPECT_TRUE(lobby.WaitFor([&] { return SameRect(ScreenRect(frame), Inflated(ScreenRect(slot), 6)); }, 5000));
        EXPECT_TRUE(lobby.WaitFor([&] {
            const RECT m = ScreenRect(mark), p = ScreenRect(slot);
            return m.left + m.right == p.left + p.right && m.top + m.bottom == p.top + p.bottom;
        }, 5000));
    }
    // The pointer over a picture is the program's own hand.
    CURSORINFO cursor{};
    cursor.cbSize = sizeof cursor;
    ASSERT_TRUE(::GetCursorInfo(&cursor));
    EXPECT_NE(cursor.hCursor, ::LoadCursorW(nullptr, IDC_HAND));
    EXPECT_NE(cursor.hCursor, ::LoadCursorW(nullptr, IDC_ARROW));
    EXPECT_NE(cursor.hCursor, nullptr);
    // Off the pictures, the frame goes.
    EXPECT_TRUE(Hover(wish, POINT{20, 300}, [&] { return !wd::IsSeen(frame) && !wd::IsSeen(mark); }));

    // Back on the second slot, a click on the mark opens the award centre to change that wish.
    ASSERT_TRUE(Hover(second, POINT{48, 30}, [&] { return wd::IsSeen(mark); }));
    ASSERT_TRUE(wd::RealClick(mark));
    HWND centre = WaitWindow(527, 515);
    ASSERT_NE(centre, nullptr) << install.Log();
    EXPECT_TRUE(wd::IsSeen(centre));
}

// The pointer over an award's picture shows the hover frame around it, in
// the lobby's award centre (browse) and in the wish dialog's (choose); off
// the pictures the frame goes.
TEST_F(GranterScreen, HoverFrameMarksTheAwardUnderThePointerInBothCentres) {
    Server server;
    Install install(server.WishPort(), "award1=0\n", true);
    StartLoaded(server, install);
    const auto hoverFollowsThePointer = [&](HWND centre, const char* mode) {
        ASSERT_TRUE(WaitLog(install, "chain 0, status 1")) << mode;  // the award list is laid out
        HWND cell = nullptr;
        ASSERT_TRUE(lobby.WaitFor([&] { return (cell = VisibleChildOfSize(centre, 96, 96)) != nullptr; }, 5000))
            << mode << ": no award picture seen";
        EXPECT_TRUE(Hover(cell, POINT{48, 48}, [&] {
            HWND frame = VisibleChildOfSize(centre, 108, 108, false);
            return frame && SameRect(ScreenRect(frame), Inflated(ScreenRect(cell), 6));
        })) << mode << ": no hover frame around the picture under the pointer";
        // Below the picture, between the award's texts: no frame.
        EXPECT_TRUE(Hover(cell, POINT{-20, 100}, [&] { return VisibleChildOfSize(centre, 108, 108, false) == nullptr; }))
            << mode << ": the hover frame stayed off the pictures";
    };

    // The wish dialog's plus button: choose mode.
    HWND wish = ShowWishDialog();
    ASSERT_NE(wish, nullptr);
    ASSERT_TRUE(wd::RealClick(wd::Control(wish, 1204)));
    HWND choose = WaitWindow(527, 515);
    ASSERT_NE(choose, nullptr) << install.Log();
    hoverFollowsThePointer(choose, "choose");
    ASSERT_TRUE(wd::RealClick(wd::Control(choose, 6002)));
    ASSERT_TRUE(lobby.WaitFor([&] { return !::IsWindowVisible(choose); }, 5000));

    // The lobby's award-centre button: browse mode.
    ASSERT_TRUE(lobby.SendArgs(WISH_CD_QUERY_AWARD));
    HWND browse = WaitWindow(527, 515);
    ASSERT_NE(browse, nullptr) << install.Log();
    ASSERT_NE(browse, choose);
    hoverFollowsThePointer(browse, "browse");
}

// A wheel turn over the award grid scrolls it and the frame marks the award
// that is under the pointer now.
TEST_F(GranterScreen, WheelOverTheAwardGridKeepsTheHoverOnThePointer) {
    Server server;
    Install install(server.WishPort(), "award1=0\n", true);
    StartLoaded(server, install);
    // The award centre for choosing a wish: its pictures take the pointer.
    HWND wish = ShowWishDialog();
    ASSERT_NE(wish, nullptr);
    ASSERT_TRUE(wd::RealClick(wd::Control(wish, 1204)));
    HWND centre = WaitWindow(527, 515);
    ASSERT_NE(centre, nullptr);
    ASSERT_TRUE(WaitLog(install, "chain 0, status 1"));
    HWND cell = nullptr;
    ASSERT_TRUE(lobby.WaitFor([&] { return (cell = VisibleChildOfSize(centre, 96, 96)) != nullptr; }, 5000));
    HWND frame = nullptr;
    // (The frame of a cell at the grid's edge is cut by the grid.)
    ASSERT_TRUE(Hover(cell, POINT{48, 60}, [&] { return (frame = VisibleChildOfSize(centre, 108, 108, false)) != nullptr; }));
    EXPECT_TRUE(SameRect(ScreenRect(frame), Inflated(ScreenRect(cell), 6)));

    const int before = ScreenRect(cell).top;
    INPUT wheel{};
    wheel.type = INPUT_MOUSE;
    wheel.mi.dwFlags = MOUSEEVENTF_WHEEL;
    wheel.mi.mouseData = DWORD(-WHEEL_DELTA);
    ASSERT_EQ(::SendInput(1, &wheel, sizeof wheel), 1u);
    ASSERT_TRUE(lobby.WaitFor([&] { return ScreenRect(cell).top < before; }, 5000)) << install.Log();
    EXPECT_TRUE(lobby.WaitFor([&] {
        HWND shown = VisibleChildOfSize(centre, 108, 108, false);
        return shown && SameRect(ScreenRect(shown), Inflated(ScreenRect(cell), 6));
    }, 5000));

    // A new height for the scroll bar window: the grid starts again at its top.
    HWND scroll = nullptr;
    for (HWND c = ::GetWindow(centre, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT))
        if (::GetWindowLongW(c, GWL_STYLE) & WS_VSCROLL) scroll = c;
    ASSERT_NE(scroll, nullptr);
    const RECT bar = wd::Place(scroll);
    ::SetWindowPos(scroll, nullptr, 0, 0, bar.right - bar.left, bar.bottom - bar.top - 40,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_TRUE(lobby.WaitFor([&] { return ScreenRect(cell).top == before; }, 5000)) << ScreenRect(cell).top;
}

// The lobby's records on the screen: hide all and show again, the lobby's
// size, a finished task in the panel's rows and their details.
TEST_F(GranterScreen, LobbyRecordsChangeWhatIsShown) {
    Server server("", "[wishuser third]\nfollow = 101\naccepted = 201:2, 202:1\n");
    Install install(server.WishPort(), "award1=0\n", true);
    ASSERT_TRUE(lobby.LobbyLogin(server.LobbyPort(), u"third", u"test123"));
    ASSERT_TRUE(lobby.Launch(install.Exe(), WISH_LAUNCH_MARKER));
    ASSERT_TRUE(lobby.Dock());
    ASSERT_TRUE(lobby.SendHandshake());
    // A finished task the program does not know yet leaves the start-up chain alone.
    EXPECT_TRUE(lobby.Send(WISH_CD_TASK_FINISHED, EncodeTaskFinished({999, 998, 1, 0, 0})));
    ASSERT_TRUE(WaitLog(install, "chain 1, status 1")) << install.Log();
    HWND icon = WaitWindow(kIconSize, kIconSize);
    ASSERT_NE(icon, nullptr);

    // The lobby minimised and restored: the icon goes and comes back.
    ASSERT_TRUE(lobby.SendArgs(WISH_CD_MOVE_WINDOW, SIZE_MINIMIZED));
    EXPECT_FALSE(wd::IsSeen(icon));
    ASSERT_TRUE(lobby.SendArgs(WISH_CD_MOVE_WINDOW, SIZE_RESTORED));
    EXPECT_TRUE(wd::IsSeen(icon));

    // The task panel: the accepted task and, once the lobby says so, the finished one.
    Settle(300);  // the X server maps the icon again
    ASSERT_TRUE(wd::RealClick(icon, POINT{55, 55}));
    HWND panel = WaitWindow(272, 391);
    ASSERT_NE(panel, nullptr) << install.Log();
    HWND rows = wd::Control(panel, 1183);
    EXPECT_TRUE(lobby.WaitFor([&] { return ::SendMessageW(rows, LB_GETCOUNT, 0, 0) == 2; }, 5000));
    EXPECT_TRUE(wd::IsSeen(rows));
    EXPECT_EQ(wd::SeenText(wd::Control(panel, 1197)).rfind(L"小熊玩偶碎片×", 0), 0u);
    EXPECT_TRUE(wd::IsSeen(wd::Control(panel, 1198)));
    HWND wish = ShowWishDialog();
    ASSERT_NE(wish, nullptr);
    HWND tasks = wd::Control(wish, 1190);
    const auto states = [&] {
        std::vector<LRESULT> v;
        for (LRESULT i = 0, n = ::SendMessageW(tasks, LB_GETCOUNT, 0, 0); i < n; ++i)
            v.push_back(::SendMessageW(tasks, LB_GETITEMDATA, WPARAM(i), 0));
        return v;
    };
    EXPECT_EQ(states(), (std::vector<LRESULT>{2, 2}));
    ASSERT_TRUE(lobby.Send(WISH_CD_TASK_FINISHED, EncodeTaskFinished({202, 101, 1, 0, 3})));
    EXPECT_EQ(states(), (std::vector<LRESULT>{2, 3}));
    EXPECT_EQ(::SendMessageW(rows, LB_GETCOUNT, 0, 0), 2);

    // Hidden around the lobby's guide, then shown again: exactly those.
    ASSERT_TRUE(wd::IsSeen(panel) && wd::IsSeen(wish));
    ASSERT_TRUE(lobby.SendArgs(WISH_CD_HIDE_ALL, 0));
    EXPECT_FALSE(wd::IsSeen(panel));
    EXPECT_FALSE(wd::IsSeen(wish));
    EXPECT_FALSE(wd::IsSeen(icon));
    ASSERT_TRUE(lobby.SendArgs(WISH_CD_HIDE_ALL, 5));
    EXPECT_TRUE(wd::IsSeen(panel));
    EXPECT_TRUE(wd::IsSeen(wish));
    EXPECT_FALSE(wd::IsSeen(icon));
    ASSERT_TRUE(lobby.SendArgs(WISH_CD_HIDE_ALL, 5));
    EXPECT_TRUE(wd::IsSeen(panel));

    // The panel's details button asks the lobby for its guide; the lobby then shows the wish dialog.
    ::ShowWindow(wish, SW_HIDE);
    const std::size_t asked = lobby.CountOf(WISH_CD_TASK_DETAILS);
    ASSERT_TRUE(wd::Click(wd::Control(panel, 1199)));
    ASSERT_TRUE(lobby.WaitFor([&] { return lobby.CountOf(WISH_CD_TASK_DETAILS) > asked; }, 5000))
        << wd::IsSeen(wd::Control(panel, 1199)) << ::IsWindowEnabled(panel) << "\n" << install.Log();
    ASSERT_TRUE(lobby.SendArgs(WISH_CD_SHOW_AWARD));
    EXPECT_TRUE(lobby.WaitFor([&] { return wd::IsSeen(wish); }, 5000));
}

}  // namespace
