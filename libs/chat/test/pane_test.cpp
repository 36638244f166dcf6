// Chat panes as the table frame makes them, through the C interface only,
// under the skin kit: what the output shows (texts, colours, link ranges),
// asks answered by clicks, the send notification, the two popups, the
// settings files, the pane lookup, COM and the engine's lifetime, and the
// output's line cap. Input is posted the way the window driver gives it and
// the test's own thread handles it until the queue is empty.
#include "chat.h"
#include "ini_file.h"
#include "dskin.h"
#include "res/resource.h"
#include "vel2d.h"
#include "testkit/window_test.h"
#include "windriver/windriver.h"

#include <gtest/gtest.h>
#include <objbase.h>
#include <richedit.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Control id given to chat_create; the send notification must carry it as idFrom.
constexpr int kPaneId = 101;
// All bits set: the colour the tests pass to get automatic colour in the output.
constexpr COLORREF kAuto = static_cast<COLORREF>(-1);

// Handles every message queued for this thread now (posted input included).
void Pump() {
    // Several rounds so that messages posted while handling earlier ones, such as a click's
    // follow-ups, are handled too.
    for (int round = 0; round < 3; ++round) testkit::PumpPending();
}

// One WM_NOTIFY as the host saw it.
struct Sent {
    WPARAM wParam;
    HWND from;
    UINT_PTR id;
    UINT code;
    std::wstring input;  // read inside the handler, as the host does
};

struct Answer {
    void* user;
    int id;
    int option;
    std::wstring text;
};

// The host window: a top-level window with one pane filling it.
class Host {
public:
    // The class is registered once per test process. The window is 360 x 420 and the pane is moved
    // to fill it, the sizes the layout test checks; the user data is set only after creation, so
    // Proc ignores messages before that.
    Host() {
        static const ATOM cls = [] {
            WNDCLASSEXW wc{};
            wc.cbSize = sizeof(wc);
            wc.lpfnWndProc = &Host::Proc;
            wc.hInstance = ::GetModuleHandleW(nullptr);
            wc.lpszClassName = L"ChatTestHost";
            return ::RegisterClassExW(&wc);
        }();
        (void)cls;
        window = ::CreateWindowExW(0, L"ChatTestHost", L"host", WS_POPUP | WS_VISIBLE, 100, 100, 360, 420, nullptr,
                                   nullptr, ::GetModuleHandleW(nullptr), this);
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        pane = chat_create(window, kPaneId);
        if (pane) ::MoveWindow(pane, 0, 0, 360, 420, TRUE);
        Pump();
    }
    // Destroying the host destroys its child pane too; the pump handles the messages that follow.
    ~Host() {
        ::DestroyWindow(window);
        Pump();
    }
    HWND Item(int id) const { return ::GetDlgItem(pane, id); }
    // The emotion button shows once the input row is shown again.
    void ShowEmotionButton() const {
        chat_hide_input(pane, true);
        chat_hide_input(pane, false);
    }
    // Clicks the emotion button; the picker window.
    HWND OpenPicker() const {
        ShowEmotionButton();
        wd::Click(Item(IDC_EMOTION));
        Pump();
        // FindWindow looks among top-level windows, where the picker popup lives.
        return ::FindWindowW(L"ChatEmotionPicker", nullptr);
    }
    HWND Output() const { return Item(IDC_OUTPUT); }
    // Clicks the quick-message button; the list of the popup that shows.
    HWND OpenQuickList() const {
        wd::Click(Item(IDC_QUICK_MSG));
        Pump();
        // The popup is the visible top-level window of this thread that has a child with the
        // list's id.
        for (HWND w = ::GetWindow(::GetDesktopWindow(), GW_CHILD); w; w = ::GetWindow(w, GW_HWNDNEXT)) {
            if (::GetWindowThreadProcessId(w, nullptr) != ::GetCurrentThreadId() || !::IsWindowVisible(w)) continue;
            if (HWND list = ::GetDlgItem(w, IDC_QUICK_LIST)) return list;
        }
        return nullptr;
    }
    HWND Input() const { return Item(IDC_INPUT); }

    HWND window = nullptr;
    HWND pane = nullptr;
    std::vector<Sent> sent;
    std::function<void()> onSend;

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<Host*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (message == WM_NOTIFY && self) {
            const auto* h = reinterpret_cast<const NMHDR*>(lParam);
            wchar_t text[1024] = L"untouched";
            // The buffer starts as "untouched" so a read that writes nothing shows up; sizeof
            // gives bytes (2048), the unit chat_get_input_raw takes.
            chat_get_input_raw(self->pane, text, sizeof(text));
            self->sent.push_back({wParam, h->hwndFrom, h->idFrom, h->code, text});
            // Runs after the record is kept, so a test may destroy the pane inside the
            // notification.
            if (self->onSend) self->onSend();
            return 0;
        }
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
};

// ---- reading the output

std::wstring OutputText(HWND output) {
    // GTL_PRECISE with code page 1200 (UTF-16) counts characters; the buffer has one more for the
    // zero EM_GETTEXTRANGE writes and is then cut to the count it returns.
    GETTEXTLENGTHEX query{GTL_NUMCHARS | GTL_PRECISE, 1200};
    const LONG length = static_cast<LONG>(::SendMessageW(output, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&query), 0));
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    TEXTRANGEW range{{0, length}, text.data()};
    text.resize(static_cast<size_t>(::SendMessageW(output, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range))));
    return text;
}

// Position in the whole output text, or -1 when absent.
LONG Find(HWND output, const std::wstring& what, LONG from = 0) {
    const size_t at = OutputText(output).find(what, static_cast<size_t>(from));
    return at == std::wstring::npos ? -1 : static_cast<LONG>(at);
}

struct Look {
    COLORREF colour;
    bool autoColour, link, disabled, underline, italic;
    LONG weight;
};

// Reads the format of the single character at position by selecting it, then restores the earlier
// selection.
Look LookAt(HWND output, LONG position) {
    CHARRANGE keep{};
    ::SendMessageW(output, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&keep));
    CHARRANGE one{position, position + 1};
    ::SendMessageW(output, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&one));
    CHARFORMAT2W f{};
    f.cbSize = sizeof(f);
    ::SendMessageW(output, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&f));
    ::SendMessageW(output, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&keep));
    return {f.crTextColor, (f.dwEffects & CFE_AUTOCOLOR) != 0, (f.dwEffects & CFE_LINK) != 0,
            (f.dwEffects & CFE_DISABLED) != 0, (f.dwEffects & CFE_UNDERLINE) != 0, (f.dwEffects & CFE_ITALIC) != 0,
            f.wWeight};
}

// Clicks the output on the character at position (as the driver does).
void ClickChar(HWND output, LONG position) {
    // EM_POSFROMCHAR gives the character's top-left corner; a few pixels in lands inside the
    // character.
    POINTL at{};
    ::SendMessageW(output, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&at), position);
    wd::ClickAt(output, {at.x + 3, at.y + 6});
    Pump();
}

// Every answer is appended here; SetUp clears it before each test.
std::vector<Answer> g_answers;
void __cdecl Record(void* user, int id, int option, const wchar_t* text) { g_answers.push_back({user, id, option, text}); }

class ChatPane : public ::testing::Test {
protected:
    // Settings for the whole suite, taken by each pane when it is made. The quick list's msg1 is
    // blank and is skipped, leaving 3 rows; the background value is the one
    // BackgroundColourComesFromTheSettings expects.
    static void SetUpTestSuite() {
        const std::wstring bin = testkit::ModuleDir();
        dsLoadSkin((bin + L"\\resource\\skin").c_str(), 0);
        chat_set_image_path((bin + L"\\resource\\images.velp").c_str());
        chat_init_emotion((bin + L"\\resource\\emotion.cfg").c_str());
        chat_init_quick_msg(WriteIni(L"quick", L"[quickmsg]\r\ncount=4\r\nmsg0=大家好\r\nmsg1= \r\nmsg2=快点吧\r\n"
                                               L"msg3=下次再玩，再见了！\r\n").c_str());
        chat_set_bgcolor(WriteIni(L"colour", L"[Setting]\r\nchatbgcolor=1193046\r\n").c_str());
    }
    void SetUp() override { g_answers.clear(); }
};

TEST_F(ChatPane, OutputAndSystemLinesKeepTheirColours) {
    Host host;
    ASSERT_NE(host.pane, nullptr);
    const HWND out = host.Output();
    chat_output(host.pane, L"红色", false, RGB(200, 10, 10), nullptr);
    chat_output(host.pane, L"接着", true, kAuto, nullptr);
    chat_output_chat(host.pane, 1, 0, L"系统", 0, 0, 0, 0, 0, L"比赛开始");
    chat_output_chat(host.pane, 1, 1, L"小雨", 0, 0, 0, 0, 0, L"你好 /e12");
    chat_output_chat(host.pane, 0, 0, nullptr, 0, 0, 0, 0, 0, nullptr);
    chat_output_image(host.pane, 3);
    chat_output(host.pane, nullptr, true, kAuto, nullptr);
    // A line break shows as "\r". A kind 1 chat with flag 0 shows only its text, flag 1 puts the
    // name and ": " first, null name and text give just ": ", the image call adds nothing, and
    // null text with a newline adds a bare break.
    EXPECT_EQ(OutputText(out), L"红色接着\r比赛开始\r小雨: 你好 /e12\r: \r\r");

    // Positions 0, 2 and 5 are the first text, the second text, and the system line after the four
    // characters and the break.
    const Look red = LookAt(out, 0), next = LookAt(out, 2), system = LookAt(out, 5);
    EXPECT_FALSE(red.autoColour);
    EXPECT_EQ(red.colour, RGB(200, 10, 10));
    EXPECT_TRUE(next.autoColour) << "the second text of the line has its own colour";
    EXPECT_TRUE(system.autoColour);
    const Look name = LookAt(out, Find(out, L"小雨")), said = LookAt(out, Find(out, L"你好"));
    // The name and the ": " after it share one fixed colour; the spoken text keeps automatic
    // colour.
    EXPECT_EQ(name.colour, 0xC44119u);
    EXPECT_FALSE(name.autoColour);
    EXPECT_TRUE(said.autoColour);
    EXPECT_EQ(LookAt(out, Find(out, L": ")).colour, 0xC44119u);
}

TEST_F(ChatPane, FontRecordsGiveTheirAttributes) {
    Host host;
    const HWND out = host.Output();
    // A zeroed font record keeps the given colour and gives neither bold, italic nor underline.
    LOGFONTW none{};
    LOGFONTW styled{};
    styled.lfWeight = FW_BOLD;
    styled.lfItalic = TRUE;
    styled.lfUnderline = TRUE;
    wcscpy_s(styled.lfFaceName, L"WenQuanYi Micro Hei");
    chat_output(host.pane, L"plain", true, RGB(1, 2, 3), &none);
    chat_output(host.pane, L"styled", true, RGB(4, 5, 6), &styled);
    const Look plain = LookAt(out, 0), bold = LookAt(out, Find(out, L"styled"));
    EXPECT_EQ(plain.colour, RGB(1, 2, 3));
    EXPECT_FALSE(plain.italic);
    EXPECT_FALSE(plain.underline);
    EXPECT_NE(plain.weight, FW_BOLD);
    EXPECT_TRUE(bold.italic);
    EXPECT_TRUE(bold.underline);
    EXPECT_EQ(bold.weight, FW_BOLD);
}

TEST_F(ChatPane, AskLinksItsOptionsAndReportsTheClickedOneOnce) {
    Host host;
    const HWND out = host.Output();
    // A line before the ask makes its prompt start mid-output rather than at 0.
    chat_output(host.pane, L"前一行", true, kAuto, nullptr);
    const wchar_t* const options[] = {L"yes", L"no", nullptr};
    int user = 7;
    const int id = chat_ask(host.pane, L"Accept? yes / no", options, &Record, &user, RGB(220, 200, 190));
    // Ask ids of a pane start at 0.
    EXPECT_EQ(id, 0);
    const LONG yes = Find(out, L"yes"), no = Find(out, L"no", yes);
    EXPECT_TRUE(LookAt(out, yes).link);
    // no + 1 checks the second letter, so the whole option is linked, not just its start.
    EXPECT_TRUE(LookAt(out, no + 1).link);
    // The rest of the prompt keeps the ask's colour and is not linked.
    for (LONG plain : {Find(out, L"Accept"), Find(out, L"? "), Find(out, L" / ")}) {
        EXPECT_FALSE(LookAt(out, plain).link) << plain;
        EXPECT_EQ(LookAt(out, plain).colour, RGB(220, 200, 190)) << plain;
    }
    chat_output(host.pane, L"后一行", true, kAuto, nullptr);
    EXPECT_FALSE(LookAt(out, Find(out, L"后一行")).link) << "text after an ask is no link";

    ClickChar(out, no);
    ASSERT_EQ(g_answers.size(), 1u);
    EXPECT_EQ(g_answers[0].user, &user);
    EXPECT_EQ(g_answers[0].id, id);
    EXPECT_EQ(g_answers[0].option, 1);
    EXPECT_EQ(g_answers[0].text, L"no");
    // Once answered, every option loses its link and shows disabled and underlined.
    for (LONG option : {yes, no}) {
        const Look closed = LookAt(out, option);
        EXPECT_FALSE(closed.link);
        EXPECT_TRUE(closed.disabled);
        EXPECT_TRUE(closed.underline);
    }
    ClickChar(out, yes);
    ClickChar(out, no);
    EXPECT_EQ(g_answers.size(), 1u) << "an answered ask takes no further clicks";
    chat_cancel_ask(host.pane, id);  // answered already: nothing
}

// Each option is searched after the previous one's match: "no" is found at the end, and "yes" lies
// before it, so only "no" is linked; answers still use the array index.
TEST_F(ChatPane, OptionsAreSearchedInOrder) {
    Host host;
    const HWND out = host.Output();
    const wchar_t* const options[] = {L"no", L"yes", nullptr};
    const int id = chat_ask(host.pane, L"Accept? yes / no", options, &Record, nullptr, kAuto);
    EXPECT_FALSE(LookAt(out, Find(out, L"yes")).link) << "it occurs only before the previous option";
    EXPECT_TRUE(LookAt(out, Find(out, L"no")).link);
    ClickChar(out, Find(out, L"no"));
    ASSERT_EQ(g_answers.size(), 1u);
    EXPECT_EQ(g_answers[0].id, id);
    EXPECT_EQ(g_answers[0].option, 0);
}

// An empty option links nothing and keeps its place: the options after it
// are linked and answer with their own index.
TEST_F(ChatPane, AnEmptyOptionLinksNothingAndTheNextOnesGoOn) {
    Host host;
    const HWND out = host.Output();
    const wchar_t* const options[] = {L"", L"no", nullptr};
    const int id = chat_ask(host.pane, L"Accept? yes / no", options, &Record, nullptr, kAuto);
    EXPECT_FALSE(LookAt(out, Find(out, L"Accept")).link);
    EXPECT_TRUE(LookAt(out, Find(out, L"no")).link);
    ClickChar(out, Find(out, L"no"));
    ASSERT_EQ(g_answers.size(), 1u);
    EXPECT_EQ(g_answers[0].id, id);
    EXPECT_EQ(g_answers[0].option, 1);
    EXPECT_EQ(g_answers[0].text, L"no");
}

// Cancelling leaves the options disabled and unlinked, and an unknown id such as 99 is ignored.
// Ids keep counting for empty and null prompts and across clearing.
TEST_F(ChatPane, CancelledAskCannotBeClickedAndIdsKeepCounting) {
    Host host;
    const HWND out = host.Output();
    const wchar_t* const options[] = {L"好", nullptr};
    const int first = chat_ask(host.pane, L"再来一局？ 好", options, &Record, nullptr, kAuto);
    chat_cancel_ask(host.pane, first);
    chat_cancel_ask(host.pane, 99);
    const LONG good = Find(out, L"好");
    EXPECT_FALSE(LookAt(out, good).link);
    EXPECT_TRUE(LookAt(out, good).disabled);
    ClickChar(out, good);
    EXPECT_TRUE(g_answers.empty());

    const int empty = chat_ask(host.pane, L"", options, &Record, nullptr, kAuto);
    EXPECT_EQ(empty, first + 1);
    const int none = chat_ask(host.pane, nullptr, nullptr, &Record, nullptr, kAuto);
    EXPECT_EQ(none, first + 2);
    chat_clear_output(host.pane);
    EXPECT_EQ(OutputText(out), L"");
    EXPECT_EQ(chat_ask(host.pane, L"Q", nullptr, &Record, nullptr, kAuto), first + 3) << "clearing keeps counting";
    // With a null options list the prompt is still written with its line break.
    EXPECT_EQ(OutputText(out), L"Q\r");
}

TEST_F(ChatPane, ClearFromTheMenuClosesOpenAsksWithoutAnswers) {
    Host host;
    const HWND out = host.Output();
    const wchar_t* const options[] = {L"yes", nullptr};
    chat_ask(host.pane, L"ok? yes", options, &Record, nullptr, kAuto);
    ::SendMessageW(host.pane, WM_COMMAND, ID_CLEAR_CONTENT, 0);
    EXPECT_EQ(OutputText(out), L"");
    chat_output(host.pane, L"yes", true, kAuto, nullptr);
    // New text at position 0 is no link: clearing forgot the ask.
    ClickChar(out, 0);
    EXPECT_TRUE(g_answers.empty());
    // The first item of the menu's first submenu must be the clear command.
    HMENU menu = ::LoadMenuW(::GetModuleHandleW(L"chat.dll"), MAKEINTRESOURCEW(IDR_OUTPUT_MENU));
    ASSERT_NE(menu, nullptr) << "the menu comes from the library's own resources";
    EXPECT_EQ(::GetMenuItemID(::GetSubMenu(menu, 0), 0), static_cast<UINT>(ID_CLEAR_CONTENT));
    ::DestroyMenu(menu);
}

TEST_F(ChatPane, RightClickMenuClearsTheOutput) {
    Host host;
    const HWND out = host.Output();
    const wchar_t* const options[] = {L"yes", nullptr};
    chat_ask(host.pane, L"ok? yes", options, &Record, nullptr, kAuto);
    // The menu runs its own loop on this thread; a driver picks its one item.
    std::thread driver([] {
        // Waits up to 10 seconds for a menu window of this process, then picks its item by
        // keyboard; without a menu the thread just ends and the expectations below fail.
        const HWND menu = wd::WaitForWindow(::GetCurrentProcessId(), {L"", L"#32768"}, 10000);
        if (!menu) return;
        wd::PressKey(menu, VK_DOWN);
        wd::PressKey(menu, VK_RETURN);
    });
    ::PostMessageW(out, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(20, 10));
    ::PostMessageW(out, WM_RBUTTONUP, 0, MAKELPARAM(20, 10));
    // The right click is handled in this pump, and the menu's own loop runs inside it until the
    // driver picks the item.
    Pump();
    driver.join();
    Pump();
    EXPECT_EQ(OutputText(out), L"");
    EXPECT_TRUE(g_answers.empty());
}

TEST_F(ChatPane, AnAnswerMayAskTheNextQuestion) {
    Host host;
    // Static so the captureless lambda, which becomes a plain callback, can reach the pane.
    static HWND pane;
    pane = host.pane;
    const auto next = [](void*, int, int, const wchar_t*) {
        static const wchar_t* const more[] = {L"B", nullptr};
        // Option -1 and empty text mark this record as made inside the answer; its id is that of
        // the new ask.
        g_answers.push_back({nullptr, chat_ask(pane, L"second: B", more, &Record, nullptr, kAuto), -1, L""});
    };
    const wchar_t* const options[] = {L"A", nullptr};
    const int first = chat_ask(host.pane, L"first: A", options, next, nullptr, kAuto);
    const HWND out = host.Output();
    ClickChar(out, Find(out, L"A"));
    ASSERT_EQ(g_answers.size(), 1u);
    EXPECT_EQ(g_answers[0].id, first + 1);
    ClickChar(out, Find(out, L"B"));
    ASSERT_EQ(g_answers.size(), 2u);
    EXPECT_EQ(g_answers[1].text, L"B");
}

// The notification's wParam and hwndFrom are the pane handle and idFrom its control id; the input
// is still there while the host reads it.
TEST_F(ChatPane, EnterAndSendNotifyTheParentWithThePaneId) {
    Host host;
    const HWND input = host.Input();
    chat_set_input(host.pane, L"大家好");
    ::SetFocus(input);
    wd::PressKey(input, VK_RETURN);
    Pump();
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.sent[0].wParam, reinterpret_cast<WPARAM>(host.pane));
    EXPECT_EQ(host.sent[0].from, host.pane);
    EXPECT_EQ(host.sent[0].id, static_cast<UINT_PTR>(kPaneId));
    EXPECT_EQ(host.sent[0].code, static_cast<UINT>(CHATN_SEND));
    EXPECT_EQ(host.sent[0].input, L"大家好");
    EXPECT_EQ(wd::Text(input), L"") << "emptied after the notification";
    EXPECT_EQ(::GetFocus(), input);

    wd::Click(host.Item(IDC_SEND));
    Pump();
    ASSERT_EQ(host.sent.size(), 2u) << "sent also with an empty input";
    EXPECT_EQ(host.sent[1].input, L"");
    wd::PressKey(input, VK_ESCAPE);
    Pump();
    EXPECT_TRUE(::IsWindow(host.pane)) << "Escape does not close the pane";

    // A host that ends the pane inside its handler.
    host.onSend = [&] { ::DestroyWindow(host.pane); };
    wd::PressKey(input, VK_RETURN);
    Pump();
    EXPECT_FALSE(::IsWindow(host.pane));
}

// The input holds at most 80 characters, so "cut" is dropped.
TEST_F(ChatPane, InputCopiesAreBoundedBySize) {
    Host host;
    const std::wstring eighty(80, L'字');
    chat_set_input(host.pane, (eighty + L"cut").c_str());
    wchar_t big[1024];
    chat_get_input_raw(host.pane, big, 2048);
    EXPECT_EQ(std::wstring(big), eighty) << "the input keeps 80 characters";

    chat_set_input(host.pane, L"abc");
    wchar_t small[8] = {L'x', L'x', L'x', L'x', L'x', L'x', L'x', L'x'};
    // 6 bytes hold only 3 characters, too few for "abc" and its zero, so only a zero is written; 8
    // bytes are enough, and below 2 bytes nothing is written.
    chat_get_input_raw(host.pane, small, 6);
    EXPECT_EQ(small[0], L'\0') << "3 characters and the zero need 8 bytes";
    chat_get_input_raw(host.pane, small, 8);
    EXPECT_EQ(std::wstring(small), L"abc");
    small[0] = L'x';
    chat_get_input_raw(host.pane, small, 1);
    EXPECT_EQ(small[0], L'x') << "nothing below 2 bytes";

    wchar_t line[8] = {};
    // chat_get_input counts in characters and returns how many it copied.
    EXPECT_EQ(chat_get_input(host.pane, line, 2), 2);
    EXPECT_EQ(std::wstring(line, 2), L"ab");
}

TEST_F(ChatPane, LookupTakesOnlyPanesOfThisThread) {
    Host host;
    const HWND picker = host.OpenPicker();
    ASSERT_NE(picker, nullptr);
    const wchar_t* const options[] = {L"a", nullptr};
    // Not panes: the picker, the host, the pane's own controls and null; each call returns its
    // default and writes nothing.
    for (HWND notPane : {picker, host.window, host.Output(), host.Input(), static_cast<HWND>(nullptr)}) {
        EXPECT_EQ(chat_ask(notPane, L"a", options, &Record, nullptr, kAuto), -1);
        wchar_t buffer[4] = {L'x', L'x', L'x', L'x'};
        EXPECT_EQ(chat_get_input(notPane, buffer, 4), 0);
        EXPECT_EQ(buffer[0], L'x');
        chat_get_input_raw(notPane, buffer, 8);
        EXPECT_EQ(buffer[0], L'x');
        chat_output(notPane, L"x", true, kAuto, nullptr);
    }
    int fromOtherThread = 0;
    // A pane of another thread is refused too, so nothing reaches the output.
    std::thread([&] { fromOtherThread = chat_ask(host.pane, L"a", options, &Record, nullptr, kAuto); }).join();
    EXPECT_EQ(fromOtherThread, -1);
    EXPECT_EQ(OutputText(host.Output()), L"");
}

TEST_F(ChatPane, HidingTheInputRowGivesTheOutputThePane) {
    Host host;
    const auto place = [](HWND w) { return wd::Place(w); };
    EXPECT_FALSE(wd::IsShown(host.Item(IDC_EMOTION))) << "hidden by the template";
    chat_hide_input(host.pane, true);
    // Hidden, the output fills the 360 x 420 pane; shown, it is inset to (6, 10)-(354, 390), and
    // Send's corner lies 65 from the right and 30 from the bottom.
    RECT r = place(host.Output());
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 360);
    EXPECT_EQ(r.bottom, 420);
    for (int id : {IDC_INPUT, IDC_SEND, IDC_QUICK_MSG, IDC_EMOTION}) EXPECT_FALSE(wd::IsShown(host.Item(id))) << id;
    chat_hide_input(host.pane, false);
    r = place(host.Output());
    EXPECT_EQ(r.left, 6);
    EXPECT_EQ(r.top, 10);
    EXPECT_EQ(r.right, 354);
    EXPECT_EQ(r.bottom, 390);
    for (int id : {IDC_INPUT, IDC_SEND, IDC_QUICK_MSG, IDC_EMOTION}) EXPECT_TRUE(wd::IsShown(host.Item(id))) << id;
    const RECT send = place(host.Item(IDC_SEND));
    EXPECT_EQ(send.left, 360 - 65);
    EXPECT_EQ(send.top, 420 - 30);
    EXPECT_EQ(wd::SkinOf(host.pane).item, L"chatdlg");
    EXPECT_EQ(wd::SkinOf(host.Output()).item, L"richedit");
    EXPECT_EQ(wd::SkinOf(host.Input()).item, L"editImageBk");
}

TEST_F(ChatPane, QuickMessageFillsTheInputFromItsOwnRows) {
    Host host;
    chat_set_input(host.pane, L"旧的");
    const HWND list = host.OpenQuickList();
    ASSERT_NE(list, nullptr) << "the popup shows";
    const SIZE size = wd::ClientSize(::GetParent(list));
    // The popup's client area is 220 x 155.
    EXPECT_EQ(size.cx, 220);
    EXPECT_EQ(size.cy, 155);
    EXPECT_EQ(::SendMessageW(list, LB_GETCOUNT, 0, 0), 3) << "the blank entry is skipped";
    // With the blank entry skipped, row 1 holds the file's third message.
    EXPECT_EQ(wd::NamedDrawItem(list, L"textdefault", 1).value, L"快点吧");
    EXPECT_EQ(wd::NamedDrawItem(list, L"textdefault", 2).value, L"下次再玩，再见了！");

    // y = 2*20 + 10 is the middle of row 2.
    wd::ClickAt(list, {20, 2 * 20 + 10});
    Pump();
    EXPECT_EQ(wd::Text(host.Input()), L"下次再玩，再见了！") << "row 2 replaces the whole input";
    EXPECT_FALSE(::IsWindowVisible(::GetParent(list)));
    EXPECT_EQ(::SendMessageW(list, LB_GETCURSEL, 0, 0), LB_ERR) << "no row stays selected";
}

TEST_F(ChatPane, QuickMessagesReloadedLaterLeaveAPaneItsOwnRows) {
    Host host;
    // Settings read after the pane exists do not change its list.
    chat_init_quick_msg(WriteIni(L"quick_one", L"[quickmsg]\r\ncount=1\r\nmsg0=只有一句\r\n").c_str());
    const HWND list = host.OpenQuickList();
    ASSERT_NE(list, nullptr);
    wd::ClickAt(list, {20, 2 * 20 + 10});
    Pump();
    EXPECT_EQ(wd::Text(host.Input()), L"下次再玩，再见了！") << "row 2 of the list the pane was made with";
    SetUpTestSuite();  // the suite's settings again
}

TEST_F(ChatPane, EmotionPickerInsertsTheCodeAtTheCaret) {
    Host host;
    chat_set_input(host.pane, L"ab");
    ::SendMessageW(host.Input(), EM_SETSEL, 1, 1);
    const HWND picker = host.OpenPicker();
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(::IsWindowVisible(picker));
    EXPECT_EQ(wd::ClientSize(picker).cx, 322);
    EXPECT_EQ(wd::ClientSize(picker).cy, 259);
    const RECT button = wd::Place(host.Item(IDC_EMOTION)), place = wd::Place(picker);
    POINT buttonTop{button.left, button.top};
    ::ClientToScreen(host.pane, &buttonTop);
    // The picker's bottom lies at its button's top, in screen coordinates.
    EXPECT_EQ(place.bottom, buttonTop.y) << "just above its button";

    // x 320 gives column (320-3)/45 = 7, past the 7 columns, so nothing is picked.
    wd::ClickAt(picker, {318 + 2, 10});
    Pump();
    EXPECT_TRUE(::IsWindowVisible(picker)) << "column 7 holds no emotion";
    EXPECT_EQ(wd::Text(host.Input()), L"ab");

    // x 248 gives column 245/45 = 5 and y 65 gives row 62/42 = 1: emotion 7+5 = 12.
    wd::ClickAt(picker, {5 * 45 + 3 + 20, 42 + 3 + 20});  // emotion 12
    Pump();
    EXPECT_EQ(wd::Text(host.Input()), L"a/e12b");
    EXPECT_FALSE(::IsWindowVisible(picker));
}

TEST_F(ChatPane, PickerTimerRunsOnlyWhileItShows) {
    Host host;
    host.ShowEmotionButton();
    const HWND picker = ::FindWindowW(L"ChatEmotionPicker", nullptr);
    ASSERT_NE(picker, nullptr);
    // KillTimer reports whether the timer existed; the probe kills it, so it is set again before
    // hiding to check that hiding kills it.
    EXPECT_FALSE(::KillTimer(picker, 1)) << "hidden: no timer";
    wd::Click(host.Item(IDC_EMOTION));
    Pump();
    EXPECT_TRUE(::KillTimer(picker, 1)) << "shown: the animation timer runs";
    ::SetTimer(picker, 1, 10, nullptr);
    chat_hide_input(host.pane, true);  // hides the picker too
    EXPECT_FALSE(::IsWindowVisible(picker));
    EXPECT_FALSE(::KillTimer(picker, 1));
}

TEST_F(ChatPane, HoverLoadsEachEmotionOnce) {
    Host host;
    const HWND picker = host.OpenPicker();
    const int before = vel2d_test_load_count();
    ::SendMessageW(picker, WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
    ::SendMessageW(picker, WM_MOUSEMOVE, 0, MAKELPARAM(12, 12));
    ::SendMessageW(picker, WM_MOUSEMOVE, 0, MAKELPARAM(60, 10));
    ::SendMessageW(picker, WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
    // (10, 10) and (12, 12) are both in cell 0 and (60, 10) in cell 1; returning to cell 0 loads
    // nothing again.
    EXPECT_EQ(vel2d_test_load_count(), before + 2) << "emotions 0 and 1, each once";
}

TEST_F(ChatPane, BackgroundColourComesFromTheSettings) {
    Host host;
    // EM_SETBKGNDCOLOR returns the previous colour, here the value from the suite's settings file.
    const COLORREF previous = static_cast<COLORREF>(::SendMessageW(host.Output(), EM_SETBKGNDCOLOR, 0, RGB(0, 0, 0)));
    EXPECT_EQ(previous, 1193046u);
}

TEST_F(ChatPane, ComAndTheEngineFollowThePanes) {
    // S_OK proves COM was not yet initialised on this thread; while any pane lives, a further call
    // gets S_FALSE.
    ASSERT_EQ(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK) << "no COM on this thread yet";
    ::CoUninitialize();
    const int handles = vel2d_test_handle_count();
    auto first = std::make_unique<Host>();
    auto second = std::make_unique<Host>();
    EXPECT_GT(vel2d_test_handle_count(), handles);
    first.reset();
    EXPECT_EQ(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE) << "one pane keeps COM";
    ::CoUninitialize();
    second.reset();
    // The engine's handle count returns to its start once all pickers are gone.
    EXPECT_EQ(vel2d_test_handle_count(), handles) << "the pickers released their engine objects";
    {
        Host host;
        ::DestroyWindow(host.pane);  // the pane alone, its host stays
        EXPECT_EQ(::FindWindowW(L"ChatEmotionPicker", nullptr), nullptr);
        EXPECT_EQ(vel2d_test_handle_count(), handles);
    }
    EXPECT_EQ(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK) << "the last pane ended COM";
    ::CoUninitialize();

    // A thread in the other apartment kind: the library's call fails and it must not uninitialise.
    ASSERT_EQ(::CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    { Host host; }
    // S_FALSE shows the test's own multithreaded COM is still in place; the two CoUninitialize
    // calls balance the test's two successful calls.
    EXPECT_EQ(::CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE) << "our own COM is still there";
    ::CoUninitialize();
    ::CoUninitialize();
}

TEST_F(ChatPane, LongMatchesDropOldLinesAndAsksMoveWithTheirText) {
    Host host;
    const HWND out = host.Output();
    const wchar_t* const options[] = {L"yes", nullptr};
    const int early = chat_ask(host.pane, L"early? yes", options, &Record, nullptr, kAuto);
    const std::wstring line(999, L'x');
    // 65 lines of about 1001 characters and a break pass the 60,000 cap, so the oldest whole
    // lines, the early ask's among them, are dropped down to 45,000.
    for (int i = 0; i < 65; ++i) chat_output(host.pane, (std::to_wstring(i) + line).c_str(), true, kAuto, nullptr);
    const int late = chat_ask(host.pane, L"late? yes", options, &Record, nullptr, kAuto);
    const std::wstring text = OutputText(out);
    EXPECT_LE(text.size(), 60000u);
    EXPECT_EQ(text.find(L"early"), std::wstring::npos) << "the oldest lines are gone";
    EXPECT_NE(text.find(L"64" + line), std::wstring::npos) << "the newest are kept";
    const std::wstring first = text.substr(0, text.find(L'\r'));
    ASSERT_GT(first.size(), line.size());
    EXPECT_EQ(first.substr(first.size() - line.size()), line) << "whole lines dropped";
    // The first kept line must be whole: its number, then exactly the 999 x's.
    EXPECT_EQ(first.find_first_not_of(L"0123456789"), first.size() - line.size());

    ::SendMessageW(out, WM_VSCROLL, SB_BOTTOM, 0);
    Pump();
    ClickChar(out, Find(out, L"yes", Find(out, L"late")));
    ASSERT_EQ(g_answers.size(), 1u);
    // The late ask still answers with its id although trimming moved its text.
    EXPECT_EQ(g_answers[0].id, late) << "the ask moved with its text";
    chat_cancel_ask(host.pane, early);  // forgotten with its text: nothing
}

}  // namespace
