// The text helpers: Windows printf rules, string table, trimming.
#include "afx/str.h"
#include "test_resource.h"

#include <gtest/gtest.h>

namespace {

TEST(Texts, FormatFollowsTheWindowsRules) {
    EXPECT_EQ(afx::Format(L"%d月%d日 星期%s", 3, 14, L"六"), L"3月14日 星期六");
    // %I64d is the Windows size prefix for a 64-bit integer, so a value beyond 32 bits prints in
    // full.
    EXPECT_EQ(afx::Format(L"%I64d/%u", -9000000000LL, 7u), L"-9000000000/7");
    EXPECT_EQ(afx::Format(L"%04d-%02d", 2026, 5), L"2026-05");
    EXPECT_EQ(afx::Format(L"%%"), L"%");
    EXPECT_EQ(afx::Format(L""), L"");
    // A null format gives an empty string.
    EXPECT_EQ(afx::Format(nullptr), L"");
    // A 5000-character argument checks that long output comes back whole and is not cut to a small
    // fixed length.
    const std::wstring big(5000, L'字');
    EXPECT_EQ(afx::Format(L"[%s]", big.c_str()), L"[" + big + L"]");
}

TEST(Texts, StringTableTexts) {
    // The table text is itself a format string taking a string and a number.
    EXPECT_EQ(afx::Format(afx::LoadStr(IDS_GREETING).c_str(), L"世界", 2), L"你好，世界！第2次");
    // An id that is not in the table gives an empty string.
    EXPECT_EQ(afx::LoadStr(4321), L"");
}

TEST(Texts, TrimAndCaselessCompare) {
    EXPECT_EQ(afx::Trim(L" \t about:blank \r\n"), L"about:blank");
    EXPECT_EQ(afx::Trim(L"   "), L"");
    EXPECT_TRUE(afx::EqualsNoCase(L"restart", L"ReStart"));
    EXPECT_FALSE(afx::EqualsNoCase(L"Restart2", L"Restart"));
}

}  // namespace
