// The driver against a dialog of this process run modally on the main
// thread, driven from a second thread as a test would drive a program.
#include "windriver/windriver.h"

#include "afx/afx.h"
#include "dskin.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace {

constexpr UINT kDriven = 300;
// Title the driver searches for; it must equal the dialog template's caption, since
// TypesClicksAndCloses expects wd::Text of the found window to read back exactly this string.
constexpr wchar_t kTitle[] = L"被驱动的窗口";

class DrivenDialog : public afx::CDialog {
public:
    DrivenDialog() : CDialog(kDriven) {}
    int clicks = 0;
    std::wstring typed;
    // Static and atomic because the static HoverProc bumps it on the main thread while
    // driver-thread lambdas poll it; it outlives each dialog, so a test that counts must reset it
    // first.
    static inline std::atomic<int> hovers{0};

    const afx::MessageMapBase& GetMessageMap() const override { return messageMap; }
    static const afx::MessageMap<DrivenDialog> messageMap;

protected:
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        // These skin calls set the state that ReadsTheSkinState reads back: the kind and item name
        // of the dialog and of button 101, the caption draw item's value, and numbered item 11
        // reading as visible.
        dsSkinWindow(m_hWnd, DS_KIND_DIALOG, L"tipsdialog", 1);
        dsSkinWindow(Item(101), DS_KIND_BUTTON, L"commonbutton", 0);
        dsSetDrawItemValue(m_hWnd, L"caption", L"标题", 0);
        dsSetDrawItemVisible(m_hWnd, 10, 12, 1, 0);
        // Subclasses control 105 and keeps its previous procedure in hovered, so HoverProc can
        // count mouse moves and still pass every message on.
        hovered = reinterpret_cast<WNDPROC>(
            ::SetWindowLongPtrW(Item(105), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&HoverProc)));
        return TRUE;
    }
    // Ties edit 100 to typed; the test checks typed only after the dialog has ended with IDOK, by
    // which time the driver's SetText has reached it.
    void DoDataExchange(afx::DataExchange& dx) override { dx.Text(100, typed); }

private:
    // Runs on the main thread; the driver thread reads clicks only through WaitUntil polling,
    // never directly after a click.
    void OnButton(UINT) { ++clicks; }
    static inline WNDPROC hovered = nullptr;
    static LRESULT CALLBACK HoverProc(HWND window, UINT message, WPARAM w, LPARAM l) {
        if (message == WM_MOUSEMOVE) ++hovers;
        return ::CallWindowProcW(hovered, window, message, w, l);
    }
};

using DM = afx::MessageMap<DrivenDialog>;
// The base dialog's map is passed along with the one Command entry, so the dialog's own OK and
// Cancel handling stays in place.
const DM DrivenDialog::messageMap{&afx::CDialog::messageMap, {
    DM::Command(101, &DrivenDialog::OnButton),
}};

// Runs the driver on its own thread while the dialog runs here.
INT_PTR RunDriven(DrivenDialog& dialog, const std::function<void(HWND)>& drive) {
    // The lambda captures by reference; the join below keeps dialog and drive alive for as long as
    // the thread uses them.
    std::thread driver([&] {
        // "#32770" is the system dialog class; if no match appears, the thread returns without
        // driving and the modal loop keeps running.
        HWND window = wd::WaitForWindow(::GetCurrentProcessId(), {kTitle, L"#32770"});
        if (!window) return;
        drive(window);
        // Whatever the script did, the dialog ends within the bound.
        if (!wd::WaitForClose(window, 5000)) ::PostMessageW(window, WM_CLOSE, 0, 0);
    });
    // Blocks in the modal loop, which is what serves the messages the driver thread sends or
    // posts; the driver must therefore never run on this thread.
    const INT_PTR result = dialog.DoModal();
    driver.join();
    return result;
}

// Two clicks must both be counted before OK is pressed, and the edit text set from outside must
// survive into typed through data exchange.
TEST(WindowDriver, TypesClicksAndCloses) {
    DrivenDialog dialog;
    struct Seen {
        std::wstring title;
        bool buttonShown = false;
        RECT buttonPlace{};
        bool clicked = false;
    } seen;
    const INT_PTR result = RunDriven(dialog, [&](HWND window) {
        seen.title = wd::Text(window);
        HWND button = wd::Control(window, 101);
        seen.buttonShown = wd::IsShown(button);
        seen.buttonPlace = wd::Place(button);
        wd::SetText(wd::Control(window, 100), L"驱动输入");
        wd::Click(button);
        wd::Click(button);
        // Clicks may land after Click returns, so the count is polled rather than read at once.
        seen.clicked = wd::WaitUntil([&] { return dialog.clicks == 2; });
        wd::Click(wd::Control(window, IDOK));
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(seen.title, kTitle);
    EXPECT_TRUE(seen.buttonShown);
    EXPECT_GT(seen.buttonPlace.right - seen.buttonPlace.left, 0);
    EXPECT_TRUE(seen.clicked);
    EXPECT_EQ(dialog.typed, L"驱动输入");
}

// Escape sent to the dialog ends the modal loop with IDCANCEL, not with IDOK.
TEST(WindowDriver, EscapeReachesTheDialog) {
    DrivenDialog dialog;
    EXPECT_EQ(RunDriven(dialog, [](HWND window) { wd::PressKey(window, VK_ESCAPE); }), IDCANCEL);
}

// SeenText gives text only for a control that is both visible and wholly inside the dialog: 103
// holds text but is hidden, 104 reaches past the edge, so both read as empty.
TEST(WindowDriver, SeesOnlyWhatIsShownWhole) {
    DrivenDialog dialog;
    struct Seen {
        std::wstring shown, hidden, cut, hiddenRaw;
        bool shows = false, showsOther = true;
    } seen;
    RunDriven(dialog, [&](HWND window) {
        seen.shown = wd::SeenText(wd::Control(window, 102));
        seen.hidden = wd::SeenText(wd::Control(window, 103));
        seen.hiddenRaw = wd::Text(wd::Control(window, 103));
        seen.cut = wd::SeenText(wd::Control(window, 104));
        seen.shows = wd::ShowsText(wd::Control(window, 102), L"看得见");
        seen.showsOther = wd::ShowsText(wd::Control(window, 102), L"看不见");
        wd::PressKey(window, VK_ESCAPE);
    });
    EXPECT_EQ(seen.shown, L"看得见");
    EXPECT_EQ(seen.hiddenRaw, L"藏起来");  // the text is there, but nobody sees it
    EXPECT_EQ(seen.hidden, L"");
    EXPECT_EQ(seen.cut, L"");  // reaches past the dialog's edge
    EXPECT_TRUE(seen.shows);
    EXPECT_FALSE(seen.showsOther);
    EXPECT_FALSE(wd::IsSeen(nullptr));
}

// Unlike Click and PressKey, the Real and pointer calls go through actual input, so hovers must
// climb from zero through HoverProc.
TEST(WindowDriver, RealInputFollowsThePlayersRoad) {
    DrivenDialog dialog;
    DrivenDialog::hovers = 0;
    struct Seen {
        bool clicked = false, hovered = false, moved = false, held = false;
    } seen;
    const INT_PTR result = RunDriven(dialog, [&](HWND window) {
        HWND hover = wd::Control(window, 105);
        const SIZE size = wd::ClientSize(hover);
        seen.moved = wd::MovePointer(hover, {size.cx / 2, size.cy / 2});
        seen.hovered = wd::WaitUntil([] { return DrivenDialog::hovers > 0; }, 5000);
        // A hand held over it goes on moving until the window has heard
        // what it waits for (here three moves).
        seen.held = wd::HoverUntil(hover, {size.cx / 2, size.cy / 2}, [] { return DrivenDialog::hovers >= 3; });
        wd::RealClick(wd::Control(window, 101));
        seen.clicked = wd::WaitUntil([&] { return dialog.clicks == 1; }, 5000);
        wd::RealKey(window, VK_ESCAPE);
    });
    EXPECT_TRUE(seen.moved);
    EXPECT_TRUE(seen.hovered);
    EXPECT_TRUE(seen.held);
    EXPECT_TRUE(seen.clicked);
    EXPECT_EQ(result, IDCANCEL);
}

// While the dialog is shown, only a match of its title, class and process finds it.
TEST(WindowDriver, FindsTheShownWindowOfTheProcessOnly) {
    DrivenDialog dialog;
    const DWORD self = ::GetCurrentProcessId();
    // Each row pairs a process and match with whether the shown dialog should be found; an empty
    // class means the title alone must match.
    struct {
        const char* what;
        DWORD process;
        wd::WindowMatch match;
        bool found;
    } cases[] = {
        {"title and class", self, {kTitle, L"#32770"}, true},
        {"title alone", self, {kTitle, L""}, true},
        {"another process", self + 4, {kTitle, L""}, false},
        {"another class", self, {kTitle, L"Edit"}, false},
        {"another title", self, {L"被驱动", L"#32770"}, false},
    };
    std::vector<HWND> found(std::size(cases));
    HWND shown = nullptr, hidden = nullptr;
    RunDriven(dialog, [&](HWND window) {
        shown = window;
        for (std::size_t i = 0; i < found.size(); ++i) found[i] = wd::FindWindowOf(cases[i].process, cases[i].match);
        ::ShowWindow(window, SW_HIDE);
        // Hidden, the same dialog is no longer found; it is shown again so the Escape that ends
        // the test reaches a visible window.
        hidden = wd::FindWindowOf(self, {kTitle, L""});
        ::ShowWindow(window, SW_SHOW);
        wd::PressKey(window, VK_ESCAPE);
    });
    for (std::size_t i = 0; i < found.size(); ++i)
        EXPECT_EQ(found[i], cases[i].found ? shown : nullptr) << cases[i].what;
    EXPECT_EQ(hidden, nullptr) << "a hidden window";
}

// Every wait returns by its bound; null handles give the answer with nothing to act on:
// WaitForClose reports closed, while Click and PressKey report failure.
TEST(WindowDriver, WaitsAreBounded) {
    EXPECT_EQ(wd::WaitForWindow(::GetCurrentProcessId(), {L"无此窗口", L""}, 50), nullptr);
    EXPECT_FALSE(wd::WaitUntil([] { return false; }, 30));
    EXPECT_TRUE(wd::WaitForClose(nullptr, 30));
    EXPECT_FALSE(wd::Click(nullptr));
    EXPECT_FALSE(wd::PressKey(nullptr, VK_ESCAPE));
}

TEST(WindowDriver, ReadsTheSkinState) {
    DrivenDialog dialog;
    struct Seen {
        wd::SkinLook dialogLook, buttonLook;
        wd::DrawItem caption, mark, unknown;
    } seen;
    RunDriven(dialog, [&](HWND window) {
        seen.dialogLook = wd::SkinOf(window);
        seen.buttonLook = wd::SkinOf(wd::Control(window, 101));
        seen.caption = wd::NamedDrawItem(window, L"caption");
        seen.mark = wd::NumberedDrawItem(window, 11);
        seen.unknown = wd::NamedDrawItem(window, L"no-such-item");
        wd::PressKey(window, VK_ESCAPE);
    });
    EXPECT_TRUE(seen.dialogLook.skinned);
    EXPECT_EQ(seen.dialogLook.kind, DS_KIND_DIALOG);
    EXPECT_EQ(seen.dialogLook.item, L"tipsdialog");
    EXPECT_EQ(seen.buttonLook.kind, DS_KIND_BUTTON);
    EXPECT_EQ(seen.buttonLook.item, L"commonbutton");
    // A null window yields a look marked unknown rather than a skinned one.
    EXPECT_FALSE(wd::SkinOf(nullptr).known);
    EXPECT_TRUE(seen.caption.known);
    EXPECT_EQ(seen.caption.value, L"标题");
    EXPECT_TRUE(seen.mark.visible);
    EXPECT_FALSE(seen.unknown.known);
}

}  // namespace
