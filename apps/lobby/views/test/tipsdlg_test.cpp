// The tip dialog as a real window under the skin kit, driven from a second
// thread: every layout the lobby uses, the countdown (its ticks sent by the
// test), the ways it ends, and the link buttons' messages to the main window.
#include "tipsdlg.h"

#include "dskin.h"
#include "lobby_messages.h"
#include "res/resource.h"
#include "skinned_suite.h"
#include "windriver/windriver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr wchar_t kTitle[] = L"提示";
// A guard against a hang, not a measure of speed: generous, for a loaded machine.
constexpr DWORD kBound = 30000;
const std::vector<int> kAllControls = {IDOK, IDCANCEL, IDC_TIPS_LINE1, IDC_TIPS_LINE2, IDC_TIPS_COUNTDOWN,
                                       1151, 1152, 1153, 1161, 1162, 1163, 1164, 1165, 1166, 1167, 1168};

// Stands in for the lobby main window: keeps what the dialog posts to it.
class MainWindowStandIn : public afx::CWnd {
public:
    using Posted = std::pair<UINT, WPARAM>;
    bool Create() {
        return CreateEx(0, testkit::PlainWindowClass(L"LobbyMainStandIn"), L"大厅", WS_OVERLAPPEDWINDOW, RECT{0, 0, 300, 200}, nullptr, 0);
    }
    std::vector<Posted> Taken() {
        std::lock_guard<std::mutex> lock(mutex_);
        return posted_;
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        posted_.clear();
    }

    const afx::MessageMapBase& GetMessageMap() const override { return messageMap; }
    static const afx::MessageMap<MainWindowStandIn> messageMap;

private:
    LRESULT Keep(UINT message, WPARAM wParam, LPARAM lParam) {
        std::lock_guard<std::mutex> lock(mutex_);
        posted_.emplace_back(message, lParam == 0 ? wParam : 0xBAD);
        return 0;
    }
    LRESULT OnRecharge(WPARAM w, LPARAM l) { return Keep(WM_RECHARGE, w, l); }
    LRESULT OnOpenWebLink(WPARAM w, LPARAM l) { return Keep(WM_OPEN_WEB_LINK, w, l); }

    std::mutex mutex_;
    std::vector<Posted> posted_;
};

using MM = afx::MessageMap<MainWindowStandIn>;
const MM MainWindowStandIn::messageMap{&afx::CWnd::messageMap, {
    MM::On(WM_RECHARGE, &MainWindowStandIn::OnRecharge),
    MM::On(WM_OPEN_WEB_LINK, &MainWindowStandIn::OnOpenWebLink),
}};

// The tip dialog with its countdown timer in the test's hands: nothing ticks
// until the driver sends a tick.
class DrivenTips : public CTipsDlg {
public:
    std::atomic<bool> timerStarted{false};

protected:
    void StartCountdownTimer() override { timerStarted = true; }
};

// A button press the button handles in one go (BM_CLICK: down and up
// without a message between them). Posted down and up messages are handled
// one by one, and a window of another test program shown in between takes
// the focus and the button's capture, and the click is lost.
void Press(HWND button) {
    ::PostMessageW(button, BM_CLICK, 0, 0);
}

// One second of the countdown, handled by the time this returns.
void Tick(HWND dialog) {
    ::SendMessageW(dialog, WM_TIMER, 0, 0);
}

// What the driver saw of one control and of the dialog.
struct ControlSeen {
    bool shown = false;
    RECT place{};
    wd::SkinLook look;
    std::wstring text;
};
struct DialogSeen {
    bool found = false;
    SIZE size{};
    wd::SkinLook look;
    std::map<int, ControlSeen> controls;
};

DialogSeen Observe(HWND dialog) {
    DialogSeen seen;
    seen.found = dialog != nullptr;
    if (!dialog) return seen;
    const RECT r = wd::Place(dialog);
    seen.size = {r.right - r.left, r.bottom - r.top};
    seen.look = wd::SkinOf(dialog);
    for (int id : kAllControls) {
        HWND control = wd::Control(dialog, id);
        seen.controls[id] = {wd::IsSeen(control), wd::Place(control), wd::SkinOf(control), wd::SeenText(control)};
    }
    return seen;
}

// Runs the dialog modally here while drive(dialog window) runs on a driver
// thread; a dialog still open after the script gets OK, so a missing close
// shows as IDOK instead of a hang.
INT_PTR RunTips(CTipsDlg& dialog, const std::function<void(HWND)>& drive) {
    std::thread driver([&] {
        HWND window = wd::WaitForWindow(::GetCurrentProcessId(), {kTitle, L"#32770"}, kBound);
        if (window) drive(window);
        if (window && !wd::WaitForClose(window, kBound)) {
            ::PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        }
    });
    const INT_PTR result = dialog.DoModal();
    driver.join();
    return result;
}

class TipsDialogTest : public SkinnedSuite<MainWindowStandIn> {
protected:
    void SetUp() override { main_->Clear(); }

    // Every control as the layout of the dialog's settings says, and the texts.
    static void ExpectShownAsLaidOut(const CTipsDlg& dialog, const DialogSeen& seen, const std::wstring& line1,
                                     const std::wstring& line2) {
        ASSERT_TRUE(seen.found);
        const TipsLayout layout = LayoutTips(dialog);
        EXPECT_EQ(seen.size.cx, layout.width);
        EXPECT_EQ(seen.size.cy, layout.height);
        EXPECT_TRUE(seen.look.skinned);
        EXPECT_EQ(seen.look.kind, 100);
        EXPECT_EQ(seen.look.item, layout.dialogSkin);
        for (const TipsControl& c : layout.controls) {
            SCOPED_TRACE(testing::Message() << "control " << c.id);
            const ControlSeen& s = seen.controls.at(c.id);
            EXPECT_EQ(s.shown, c.visible);
            if (c.placed) {
                EXPECT_EQ(s.place.left, c.x);
                EXPECT_EQ(s.place.top, c.y);
                EXPECT_EQ(s.place.right - s.place.left, c.width);
                EXPECT_EQ(s.place.bottom - s.place.top, c.height);
            }
            if (c.skinKind != 0) {
                EXPECT_EQ(s.look.kind, c.skinKind);
                EXPECT_EQ(s.look.item, c.skinItem);
            }
        }
        EXPECT_EQ(seen.controls.at(IDC_TIPS_LINE1).text, line1);
        EXPECT_EQ(seen.controls.at(IDC_TIPS_LINE2).text, line2);
        const std::wstring caption = layout.okCaption.empty() ? L"确定" : layout.okCaption;
        EXPECT_EQ(seen.controls.at(IDOK).text, layout.Find(IDOK)->visible ? caption : L"");
        EXPECT_EQ(seen.controls.at(IDC_TIPS_COUNTDOWN).text, layout.countdownText);
    }

};

enum class End { Ok, Cancel, Escape, CloseBox };

void EndBy(HWND window, End end) {
    switch (end) {
    case End::Ok:
        Press(wd::Control(window, IDOK));
        break;
    case End::Cancel:
        Press(wd::Control(window, IDCANCEL));
        break;
    case End::Escape:
        wd::PressKey(window, VK_ESCAPE);
        break;
    case End::CloseBox:
        ::PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    }
}

TEST_F(TipsDialogTest, EveryVariantShowsItsLayoutAndEndsAsChosen) {
    struct Variant {
        const char* what;
        const wchar_t* skin;
        int width, height, mode, countdown;
        const wchar_t* line1;
        const wchar_t* line2;
        const wchar_t* okCaption;
        End end;
        INT_PTR result;
    };
    const Variant variants[] = {
        {"notice", L"tipsdialog", 397, 201, 0, 0, L"", L"您已成功退赛", L"", End::Ok, IDOK},
        {"notice closed by its box", L"tipsdialog", 397, 201, 0, 0, L"", L"网络连接已断开", L"", End::CloseBox, IDCANCEL},
        {"two lines with countdown", L"tipsdialog", 397, 201, 1, 5, L"报名成功！", L"比赛开始前请不要离开", L"", End::Ok, IDOK},
        {"own OK text", L"tipsdialog", 397, 201, 0, 0, L"", L"游客不能参加此比赛", L"注册", End::Ok, IDOK},
        {"question answered yes", L"tipsdialog", 397, 201, 2, 0, L"确定要退出比赛吗？", L"退赛后报名费不退还", L"", End::Ok, IDOK},
        {"question answered no", L"tipsdialog", 397, 201, 2, 0, L"确定要退出比赛吗？", L"", L"", End::Cancel, IDCANCEL},
        {"question escaped", L"tipsdialog", 397, 201, 2, 0, L"确定要退出比赛吗？", L"", L"", End::Escape, IDCANCEL},
        {"not enough money", L"nomoneytipsdialog", 469, 323, 0, 0, L"", L"", L"", End::Escape, IDCANCEL},
        {"account menu", L"myqndialog", 469, 300, 3, 0, L"", L"", L"", End::Escape, IDCANCEL},
        {"account menu closed by its box", L"myqndialog", 469, 300, 3, 0, L"", L"", L"", End::CloseBox, IDCANCEL},
        {"bigger two-line notice", L"tipsdialog", 520, 260, 1, 0, L"第一行", L"第二行", L"", End::Ok, IDOK},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.what);
        DrivenTips dialog;
        dialog.SetSkin(v.skin);
        dialog.width = v.width;
        dialog.height = v.height;
        dialog.mode = v.mode;
        dialog.countdown = v.countdown;
        dialog.okCaption = v.okCaption;
        dialog.SetLine1(v.line1);
        dialog.SetLine2(v.line2);
        DialogSeen seen;
        const INT_PTR result = RunTips(dialog, [&](HWND window) {
            seen = Observe(window);
            EndBy(window, v.end);
        });
        EXPECT_EQ(result, v.result);
        EXPECT_EQ(dialog.timerStarted, v.countdown > 0);
        ExpectShownAsLaidOut(dialog, seen, v.line1, v.line2);
    }
    EXPECT_TRUE(main_->Taken().empty());
}

// The countdown shows the seconds left and cancels the dialog at its last tick.
TEST_F(TipsDialogTest, CountdownCancelsAtItsLastTick) {
    for (int countdown : {1, 3}) {
        SCOPED_TRACE(countdown);
        DrivenTips dialog;
        dialog.SetLine2(L"您已成功退赛");
        dialog.countdown = countdown;
        DialogSeen first;
        std::vector<std::wstring> shown;  // the countdown's text after each tick but the last
        bool openBeforeLastTick = false, closedByLastTick = false;
        const INT_PTR result = RunTips(dialog, [&](HWND window) {
            first = Observe(window);
            for (int tick = 1; tick < countdown; ++tick) {
                Tick(window);
                shown.push_back(wd::SeenText(wd::Control(window, IDC_TIPS_COUNTDOWN)));
            }
            openBeforeLastTick = ::IsWindow(window) && ::IsWindowVisible(window);
            Tick(window);
            closedByLastTick = wd::WaitForClose(window, kBound);
        });
        EXPECT_TRUE(dialog.timerStarted);
        EXPECT_TRUE(openBeforeLastTick);
        EXPECT_TRUE(closedByLastTick);
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_TRUE(first.controls[IDC_TIPS_COUNTDOWN].shown);
        EXPECT_EQ(first.controls[IDC_TIPS_COUNTDOWN].text, std::to_wstring(countdown));
        std::vector<std::wstring> expected;
        for (int left = countdown - 1; left >= 1; --left) expected.push_back(std::to_wstring(left));
        EXPECT_EQ(shown, expected);
    }
}

TEST_F(TipsDialogTest, NoCountdownStaysOpen) {
    for (int countdown : {0, -1}) {
        SCOPED_TRACE(countdown);
        DrivenTips dialog;
        dialog.SetLine2(L"提示内容");
        dialog.countdown = countdown;
        DialogSeen seen;
        const INT_PTR result = RunTips(dialog, [&](HWND window) {
            seen = Observe(window);
            EndBy(window, End::Ok);
        });
        EXPECT_FALSE(dialog.timerStarted);
        EXPECT_EQ(result, IDOK);
        EXPECT_FALSE(seen.controls[IDC_TIPS_COUNTDOWN].shown);
    }
}

TEST_F(TipsDialogTest, LinkButtonsPostTheirMessagesAndLeaveTheDialogOpen) {
    struct Menu {
        const wchar_t* skin;
        int width, height, mode;
        std::vector<int> buttons;
        std::vector<MainWindowStandIn::Posted> expected;
    };
    const Menu menus[] = {
        {L"nomoneytipsdialog", 469, 323, 0, {1151, 1152, 1153},
         {{WM_RECHARGE, 0}, {WM_OPEN_WEB_LINK, 14}, {WM_OPEN_WEB_LINK, 10}}},
        {L"myqndialog", 469, 300, 3, {1161, 1162, 1163, 1164, 1165, 1166, 1167, 1168},
         {{WM_OPEN_WEB_LINK, 5}, {WM_OPEN_WEB_LINK, 3}, {WM_OPEN_WEB_LINK, 9}, {WM_OPEN_WEB_LINK, 15},
          {WM_OPEN_WEB_LINK, 14}, {WM_OPEN_WEB_LINK, 16}, {WM_OPEN_WEB_LINK, 17}, {WM_OPEN_WEB_LINK, 4}}},
    };
    for (const Menu& m : menus) {
        SCOPED_TRACE(testing::Message() << m.buttons.size());
        main_->Clear();
        CTipsDlg dialog;
        dialog.SetSkin(m.skin);
        dialog.width = m.width;
        dialog.height = m.height;
        dialog.mode = m.mode;
        bool allArrived = false;
        bool openAfterClicks = false;
        const INT_PTR result = RunTips(dialog, [&](HWND window) {
            for (int id : m.buttons) {
                const size_t before = main_->Taken().size();
                Press(wd::Control(window, id));
                // One at a time, so the order is the clicks' order.
                allArrived = wd::WaitUntil([&] { return main_->Taken().size() > before; }, kBound);
                if (!allArrived) break;
            }
            openAfterClicks = ::IsWindow(window) && ::IsWindowVisible(window);
            EndBy(window, End::Escape);
        });
        EXPECT_TRUE(allArrived);
        EXPECT_TRUE(openAfterClicks);
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_EQ(main_->Taken(), m.expected);
    }
}

// Link messages handled on this thread: with no main window a post would
// go to the thread itself, so both the messages the modal loop takes and
// those still queued when it ends are looked at.
std::vector<UINT> g_linkMessagesSeen;

bool IsLinkMessage(UINT message) {
    return message == WM_RECHARGE || message == WM_OPEN_WEB_LINK;
}

LRESULT CALLBACK SeeLinkMessages(int code, WPARAM remove, LPARAM lp) {
    const MSG* msg = reinterpret_cast<const MSG*>(lp);
    if (code == HC_ACTION && remove == PM_REMOVE && IsLinkMessage(msg->message))
        g_linkMessagesSeen.push_back(msg->message);
    return ::CallNextHookEx(nullptr, code, remove, lp);
}

TEST_F(TipsDialogTest, LinkWithoutMainWindowPostsNothing) {
    afx::SetMainWnd(nullptr);
    g_linkMessagesSeen.clear();
    HHOOK hook = ::SetWindowsHookExW(WH_GETMESSAGE, SeeLinkMessages, nullptr, ::GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    DrivenTips dialog;
    dialog.SetSkin(L"nomoneytipsdialog");
    dialog.width = 469;
    dialog.height = 323;
    const INT_PTR result = RunTips(dialog, [&](HWND window) {
        for (int id : {1151, 1152, 1153}) Press(wd::Control(window, id));
        EndBy(window, End::Escape);
    });
    // The clicks were handled before the Escape that ended the dialog.
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, WM_USER, 0xBFFF, PM_REMOVE))
        if (IsLinkMessage(msg.message)) g_linkMessagesSeen.push_back(msg.message);
    ::UnhookWindowsHookEx(hook);
    afx::SetMainWnd(main_);
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_TRUE(g_linkMessagesSeen.empty());
    EXPECT_TRUE(main_->Taken().empty());
}

}  // namespace
