// A library's own application object: started when the library loads, its
// strings and child dialogs from the library's instance, its windows routed
// by the library's framework and not the program's.
#include "afx/afx.h"
#include "library_app.h"

#include <gtest/gtest.h>

namespace {

TEST(LibraryApp, ResourcesAndWindowsBelongToTheLibrary) {
    HMODULE library = ::GetModuleHandleW(L"afx_library_probe.dll");
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(probe_init_count(), 1) << "InitInstance ran once, at load";

    wchar_t text[32] = {};
    EXPECT_EQ(probe_load_string(text, 32), 5);
    EXPECT_STREQ(text, L"库里的文字");
    EXPECT_EQ(afx::LoadStr(IDS_LIBRARY_TEXT), L"") << "the program's own table lacks it";

    HWND host = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
    HWND panel = probe_create_panel(host);
    ASSERT_NE(panel, nullptr) << "the template comes from the library";
    EXPECT_EQ(::GetParent(panel), host);
    EXPECT_EQ(::GetWindowLongPtrW(panel, GWL_STYLE) & WS_CHILD, static_cast<LONG_PTR>(WS_CHILD));
    EXPECT_TRUE(probe_routes(panel));
    EXPECT_EQ(afx::CWnd::FromHandle(panel), nullptr) << "the program's framework does not take the library's window";
    ::DestroyWindow(host);
    EXPECT_FALSE(::IsWindow(panel));
}

}  // namespace
