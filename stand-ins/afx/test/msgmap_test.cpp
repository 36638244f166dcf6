// Message maps: which line takes which message, base maps, reflection to
// controls, default processing, and the end of a window's life.
#include "afx/afx.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using afx::MessageMap;

// A test window whose handlers each append one entry to log, so the single entry left by one Send
// shows which map line took the message.
class Recorder : public afx::CWnd {
public:
    bool Create(HWND parent = nullptr) {
        const RECT r{0, 0, 200, 100};
        // With a parent it becomes a child window with control id 55; without one it is a
        // top-level overlapped window with id 0.
        return CreateEx(0, afx_test::TestWindowClass(), L"recorder", parent ? WS_CHILD : WS_OVERLAPPEDWINDOW, r, parent,
                        parent ? 55 : 0);
    }
    std::vector<std::wstring> log;
    // Incremented by PostNcDestroy; the WindowLife tests expect exactly 1 after the window is
    // destroyed.
    int ncDestroyed = 0;

    // Routing looks up the map returned here, so each class that declares its own map also
    // overrides this method.
    const afx::MessageMapBase& GetMessageMap() const override { return messageMap; }
    static const MessageMap<Recorder> messageMap;

protected:
    void Note(const std::wstring& s) { log.push_back(s); }
    LRESULT OnCreate(WPARAM, LPARAM) {
        Note(L"create");
        return 0;
    }
    LRESULT OnApp(WPARAM w, LPARAM) {
        Note(L"app");
        // Returns twice wParam: the "message" case sends 21 and expects 42, which proves the
        // handler's result comes back from Send.
        return static_cast<LRESULT>(w * 2);
    }
    LRESULT OnSetText(WPARAM, LPARAM) {
        Note(L"settext");
        // Default hands WM_SETTEXT on to the window's own processing, which is what actually
        // stores the new title.
        return Default();
    }
    void OnSave(UINT id) { Note(L"save:" + std::to_wstring(id)); }
    void OnTool(UINT id) { Note(L"tool:" + std::to_wstring(id)); }
    void OnEdited(UINT id) { Note(L"edited:" + std::to_wstring(id)); }
    LRESULT OnClick(NMHDR& h) {
        Note(L"click:" + std::to_wstring(h.idFrom));
        // NotificationsMatchCodeAndId expects 5 from Send, which shows the WM_NOTIFY result comes
        // from this handler.
        return 5;
    }
    void OnTick(UINT_PTR id) { Note(L"tick:" + std::to_wstring(id)); }
    LRESULT OnCopy(HWND, const COPYDATASTRUCT& cd) {
        // cbData counts bytes, so dividing it by sizeof(wchar_t) gives the character count; the
        // text is read by length, not up to a terminator.
        Note(L"copy:" + std::to_wstring(cd.dwData) + L":" +
             std::wstring(static_cast<const wchar_t*>(cd.lpData), cd.cbData / sizeof(wchar_t)));
        return TRUE;
    }
    // This only counts the call and deletes nothing, since the tests keep their Recorder objects
    // on the stack.
    void PostNcDestroy() override { ++ncDestroyed; }
};

using RM = MessageMap<Recorder>;
// Chains to CWnd's map. Per the cases below, Command(100) takes codes 0 and 1 and BN_CLICKED but
// not other button notices. CommandRange includes both ends, 200 and 210. Control and Notify match
// only when both the code and the id match. Timer matches the id in wParam.
const RM Recorder::messageMap{&afx::CWnd::messageMap, {
    RM::On(WM_CREATE, &Recorder::OnCreate),
    RM::On(WM_APP + 1, &Recorder::OnApp),
    RM::On(WM_SETTEXT, &Recorder::OnSetText),
    RM::Command(100, &Recorder::OnSave),
    RM::CommandRange(200, 210, &Recorder::OnTool),
    RM::Control(EN_CHANGE, 300, &Recorder::OnEdited),
    RM::Notify(NM_CLICK, 400, &Recorder::OnClick),
    RM::Timer(7, &Recorder::OnTick),
    RM::CopyData(&Recorder::OnCopy),
}};

// A derived window: its own lines first, the base map's after.
class Special : public Recorder {
public:
    // Special's map chains to Recorder's, so its two lines are tried first and anything else falls
    // through to Recorder's lines and then CWnd's.
    const afx::MessageMapBase& GetMessageMap() const override { return messageMap; }
    static const MessageMap<Special> messageMap;

private:
    LRESULT OnAppSpecial(WPARAM, LPARAM) {
        Note(L"special");
        return 1000;
    }
    void OnOneTool(UINT id) { Note(L"one:" + std::to_wstring(id)); }
};

using SM = MessageMap<Special>;
// Command(201) is narrower than the base range 200 to 210 and takes only 201, so 202 still reaches
// OnTool; WM_APP+1 now returns 1000 instead of twice wParam.
const SM Special::messageMap{&Recorder::messageMap, {
    SM::On(WM_APP + 1, &Special::OnAppSpecial),
    SM::Command(201, &Special::OnOneTool),
}};

// A control that handles its own click and notification through reflection.
class ReflectingButton : public afx::CButton {
public:
    // Kept apart from the parent's log, so a test can tell whether the control or the parent took
    // a notice.
    std::vector<std::wstring> log;
    const afx::MessageMapBase& GetMessageMap() const override { return messageMap; }
    static const MessageMap<ReflectingButton> messageMap;

private:
    void OnClicked(UINT id) { log.push_back(L"reflected:" + std::to_wstring(id)); }
    LRESULT OnClick(NMHDR&) {
        log.push_back(L"reflected-notify");
        return 9;
    }
};

using BM = MessageMap<ReflectingButton>;
// These lines match WM_COMMAND and WM_NOTIFY that the parent receives from this control. The
// control's handler runs in place of the parent's, and its result is what the parent's Send
// returns.
const BM ReflectingButton::messageMap{&afx::CButton::messageMap, {
    BM::ReflectedCommand(BN_CLICKED, &ReflectingButton::OnClicked),
    BM::ReflectedNotify(NM_CLICK, &ReflectingButton::OnClick),
}};

// One row of a table test, sent by Check.
struct Case {
    const char* what;
    UINT message;
    WPARAM wParam;
    bool fromControl;  // lParam: a control of the window, else 0
    const wchar_t* taken;  // the line's log, or nullptr when no line takes it
    // Checked only when taken is non-null; an untaken message returns whatever default processing
    // gives.
    LRESULT result;
};

// Each test gets a fresh top-level Recorder plus a child STATIC control, whose handle becomes
// lParam for cases marked fromControl.
class MessageMapTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(window.Create());
        control = ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 10, 10, window, nullptr, nullptr, nullptr);
        ASSERT_NE(control, nullptr);
        // Creation already logged "create", so the log is cleared before any case runs.
        window.log.clear();
    }
    // For each case, clears the log, sends synchronously, then expects either exactly one entry
    // with the expected text and result, or no entry at all.
    void Check(afx::CWnd& target, std::vector<std::wstring>& log, const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            log.clear();
            const LPARAM lParam = c.fromControl ? reinterpret_cast<LPARAM>(control) : 0;
            // Send returns only after the handler has run, so the log is complete when it is
            // checked.
            const LRESULT result = target.Send(c.message, c.wParam, lParam);
            if (c.taken) {
                ASSERT_EQ(log.size(), 1u);
                EXPECT_EQ(log[0], c.taken);
                EXPECT_EQ(result, c.result);
            } else {
                EXPECT_TRUE(log.empty());
            }
        }
    }
    Recorder window;
    HWND control = nullptr;
};

TEST_F(MessageMapTest, EachLineTakesItsOwnMessages) {
    // MAKEWPARAM(id, code) puts the id in the low word and the notice code in the high word;
    // MAKEWPARAM(100, 1), for example, is command 100 coming from an accelerator.
    Check(window, window.log, {
        {"message", WM_APP + 1, 21, false, L"app", 42},
        {"unmapped message", WM_APP + 2, 0, false, nullptr, 0},
        {"menu command", WM_COMMAND, MAKEWPARAM(100, 0), false, L"save:100", 0},
        {"accelerator", WM_COMMAND, MAKEWPARAM(100, 1), false, L"save:100", 0},
        {"button click", WM_COMMAND, MAKEWPARAM(100, BN_CLICKED), true, L"save:100", 0},
        {"other button notice", WM_COMMAND, MAKEWPARAM(100, BN_DOUBLECLICKED), true, nullptr, 0},
        {"range start", WM_COMMAND, MAKEWPARAM(200, 0), true, L"tool:200", 0},
        {"range end", WM_COMMAND, MAKEWPARAM(210, 0), true, L"tool:210", 0},
        {"past the range", WM_COMMAND, MAKEWPARAM(211, 0), true, nullptr, 0},
        {"control notice", WM_COMMAND, MAKEWPARAM(300, EN_CHANGE), true, L"edited:300", 0},
        {"other control notice", WM_COMMAND, MAKEWPARAM(300, EN_SETFOCUS), true, nullptr, 0},
        {"timer", WM_TIMER, 7, false, L"tick:7", 0},
        {"other timer", WM_TIMER, 8, false, nullptr, 0},
    });
}

TEST_F(MessageMapTest, DerivedLinesComeBeforeTheBaseMap) {
    Special special;
    ASSERT_TRUE(special.Create());
    // Every case goes to the derived object, so each result shows whether Special's line or an
    // inherited one took the message.
    Check(special, special.log, {
        {"replaced message", WM_APP + 1, 21, false, L"special", 1000},
        {"narrower command first", WM_COMMAND, MAKEWPARAM(201, 0), false, L"one:201", 0},
        {"base range", WM_COMMAND, MAKEWPARAM(202, 0), false, L"tool:202", 0},
        {"base timer", WM_TIMER, 7, false, L"tick:7", 0},
    });
}

TEST_F(MessageMapTest, NotificationsMatchCodeAndId) {
    struct NotifyCase {
        UINT id;
        UINT code;
        const wchar_t* taken;
    };
    for (const NotifyCase& c : {NotifyCase{400, NM_CLICK, L"click:400"}, NotifyCase{401, NM_CLICK, nullptr},
                                NotifyCase{400, NM_DBLCLK, nullptr}}) {
        window.log.clear();
        // NMHDR is {hwndFrom, idFrom, code}; only id 400 together with NM_CLICK matches, so id 401
        // or NM_DBLCLK take no line.
        NMHDR header{control, c.id, c.code};
        const LRESULT result = window.Send(WM_NOTIFY, c.id, reinterpret_cast<LPARAM>(&header));
        if (c.taken) {
            ASSERT_EQ(window.log.size(), 1u);
            EXPECT_EQ(window.log[0], c.taken);
            EXPECT_EQ(result, 5);
        } else {
            EXPECT_TRUE(window.log.empty());
        }
    }
}

TEST_F(MessageMapTest, CopyDataReachesItsHandler) {
    const std::wstring payload = L"数据";
    // cbData is two characters times sizeof(wchar_t) bytes, and dwData 12 shows up in the logged
    // text.
    COPYDATASTRUCT cd{12, static_cast<DWORD>(payload.size() * sizeof(wchar_t)), const_cast<wchar_t*>(payload.data())};
    EXPECT_EQ(window.Send(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cd)), TRUE);
    ASSERT_EQ(window.log.size(), 1u);
    EXPECT_EQ(window.log[0], L"copy:12:数据");
}

TEST_F(MessageMapTest, ReflectedNoticesGoToTheControlFirst) {
    ReflectingButton button;
    // Id 205 lies inside Recorder's range 200 to 210, so a click that was not reflected would log
    // "tool:205" with the parent instead.
    HWND hwnd = ::CreateWindowExW(0, L"BUTTON", L"b", WS_CHILD | BS_PUSHBUTTON, 0, 0, 20, 20, window,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(205)), nullptr, nullptr);
    // Attaching the object lets its map receive the notices reflected from the parent.
    ASSERT_TRUE(button.SubclassWindow(hwnd));

    window.Send(WM_COMMAND, MAKEWPARAM(205, BN_CLICKED), reinterpret_cast<LPARAM>(hwnd));
    EXPECT_EQ(button.log, std::vector<std::wstring>{L"reflected:205"});
    EXPECT_TRUE(window.log.empty());

    NMHDR header{hwnd, 205, NM_CLICK};
    // The returned 9 comes from the control's OnClick, not from the parent's NM_CLICK line for id
    // 400.
    EXPECT_EQ(window.Send(WM_NOTIFY, 205, reinterpret_cast<LPARAM>(&header)), 9);

    // A notice the control has no line for stays with the parent.
    button.log.clear();
    window.Send(WM_COMMAND, MAKEWPARAM(205, BN_DOUBLECLICKED), reinterpret_cast<LPARAM>(hwnd));
    window.Send(WM_COMMAND, MAKEWPARAM(205, 0), 0);  // same id from a menu: not the control's
    EXPECT_TRUE(button.log.empty());
    // The parent's log was not cleared after the reflected click, so exactly one "tool:205" across
    // all the sends shows the reflected ones never reached the parent.
    EXPECT_EQ(window.log, std::vector<std::wstring>{L"tool:205"});
}

TEST_F(MessageMapTest, DefaultRunsTheWindowsOwnProcessing) {
    // SetText sends WM_SETTEXT; Text() matching the new title afterwards shows that Default let
    // the window store it.
    window.SetText(L"新标题");
    EXPECT_EQ(window.log, std::vector<std::wstring>{L"settext"});
    EXPECT_EQ(window.Text(), L"新标题");
}

TEST_F(MessageMapTest, CreationMessagesAreRouted) {
    Recorder fresh;
    ASSERT_TRUE(fresh.Create());
    ASSERT_FALSE(fresh.log.empty());
    // "create" being the first entry shows the object was attached before WM_CREATE arrived, and
    // FromHandle maps the handle back to this object.
    EXPECT_EQ(fresh.log[0], L"create");
    EXPECT_EQ(afx::CWnd::FromHandle(fresh), &fresh);
}

TEST_F(MessageMapTest, RealTimerArrivesById) {
    // A 10 ms timer: PumpUntil dispatches messages until the first tick is logged, and KillTimer
    // stops any further ticks.
    window.SetTimer(7, 10);
    EXPECT_TRUE(afx_test::PumpUntil([&] { return !window.log.empty(); }));
    window.KillTimer(7);
    ASSERT_FALSE(window.log.empty());
    EXPECT_EQ(window.log[0], L"tick:7");
}

// Destroying by handle alone must run PostNcDestroy once, clear Handle() and remove the handle's
// mapping to the object.
TEST(WindowLife, DestroyedWindowIsForgottenAndNotified) {
    Recorder window;
    ASSERT_TRUE(window.Create());
    HWND hwnd = window;
    ::DestroyWindow(hwnd);
    EXPECT_EQ(window.ncDestroyed, 1);
    EXPECT_EQ(window.Handle(), nullptr);
    EXPECT_EQ(afx::CWnd::FromHandle(hwnd), nullptr);
}

TEST(WindowLife, DroppingTheObjectDestroysItsWindow) {
    HWND hwnd;
    {
        Recorder window;
        ASSERT_TRUE(window.Create());
        hwnd = window;
    }
    // Leaving the scope ran the object's destructor, which destroyed the window along with it.
    EXPECT_FALSE(::IsWindow(hwnd));
}

TEST(WindowLife, MainWindowsEndEndsTheLoop) {
    Recorder window;
    ASSERT_TRUE(window.Create());
    afx::SetMainWnd(&window);
    EXPECT_EQ(afx::MainWindow(), window.Handle());
    window.Destroy();
    EXPECT_EQ(afx::MainWnd(), nullptr);
    MSG msg;
    // The main window's end posts WM_QUIT; PM_REMOVE takes it off this thread's queue as the check
    // runs.
    EXPECT_TRUE(::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST(WindowLife, SubclassedControlGetsItsProcedureBack) {
    Recorder parent;
    ASSERT_TRUE(parent.Create());
    HWND edit = ::CreateWindowExW(0, L"EDIT", L"", WS_CHILD, 0, 0, 50, 20, parent, nullptr, nullptr, nullptr);
    // Saved so the test can show that unsubclassing restores the edit control's original
    // procedure.
    const LONG_PTR own = ::GetWindowLongPtrW(edit, GWLP_WNDPROC);
    afx::CEdit wrapper;
    ASSERT_TRUE(wrapper.SubclassWindow(edit));
    EXPECT_FALSE(wrapper.SubclassWindow(edit));  // one object per window
    afx::CEdit second;
    EXPECT_FALSE(second.SubclassWindow(edit));
    EXPECT_EQ(wrapper.UnsubclassWindow(), edit);
    EXPECT_EQ(::GetWindowLongPtrW(edit, GWLP_WNDPROC), own);
    EXPECT_EQ(wrapper.Handle(), nullptr);
    // After unsubclassing, the handle is free again, so the object that was refused before can now
    // attach.
    EXPECT_TRUE(second.SubclassWindow(edit));
}

}  // namespace
