// The page control's cursor: it sets one only where it draws the page
// itself (the text view); where the browser control shows the page, a
// cursor question its windows pass up keeps their own answer.
#include "htmlctrl.h"
#include "testkit/window_test.h"

#include <gtest/gtest.h>

namespace {

// The class cursor of a window's class for the length of a test.
class ClassCursor {
public:
    ClassCursor(HWND window, HCURSOR cursor)
        : window_(window),
          before_(reinterpret_cast<HCURSOR>(
              ::SetClassLongPtrW(window, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(cursor)))) {}
    ~ClassCursor() { ::SetClassLongPtrW(window_, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(before_)); }

private:
    HWND window_;
    HCURSOR before_;
};

// The deepest window under the client point of `window`.
HWND DeepestAt(HWND window, POINT p) {
    for (;;) {
        HWND child = ::ChildWindowFromPointEx(window, p, CWP_SKIPINVISIBLE);
        if (!child || child == window) return window;
        ::MapWindowPoints(window, child, &p, 1);
        window = child;
    }
}

}  // namespace

TEST(PageControl, CursorOnlyForTheTextView) {
    HWND top = ::CreateWindowExW(0, testkit::PlainWindowClass(L"PageCursorTest"), L"", WS_POPUP | WS_VISIBLE, 0, 0,
                                 420, 320, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(top);
    const HCURSOR arrow = ::LoadCursorW(nullptr, IDC_ARROW);
    const HCURSOR pageOwn = ::LoadCursorW(nullptr, IDC_CROSS);
    const struct {
        CHtmlCtrl::View view;
        HCURSOR shown;  // after the question for the window under the point
    } cases[] = {
        {CHtmlCtrl::View::Text, arrow},
        {CHtmlCtrl::View::Browser, pageOwn},  // hosted where it has no engine: its windows stand
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.view));
        CHtmlCtrl page;
        page.view = c.view;
        ASSERT_TRUE(page.Create(top, RECT{10, 10, 410, 310}));
        ASSERT_EQ(page.ShowsBrowser(), c.view == CHtmlCtrl::View::Browser);
        HWND under = DeepestAt(page, POINT{200, 150});
        ASSERT_EQ(under == page.m_hWnd, c.view == CHtmlCtrl::View::Text);
        const ClassCursor own(under, pageOwn);
        ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
        // What the system asks the window under the pointer when it moves
        // (a window's default answer asks its parent first).
        ::SendMessageW(under, WM_SETCURSOR, reinterpret_cast<WPARAM>(under), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        EXPECT_EQ(::GetCursor(), c.shown);
        page.Destroy();
    }
    ::DestroyWindow(top);
}
