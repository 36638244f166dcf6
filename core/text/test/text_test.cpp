/*
 * Checks both UTF-8 conversions on a surrogate pair and on the edges of the two- and three-byte
 * forms. The listed malformed inputs must each give one U+FFFD per rejected byte, and an unpaired
 * UTF-16 surrogate must give U+FFFD too. The ANSI round trip expects code page 936 bytes on
 * Windows and UTF-8 elsewhere.
 */
#include "text/ansi.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

TEST(Utf8, RoundTripsEveryPlane) {
    const std::u16string cases[] = {u"", u"abc", u"牛牛", u"\U0001F600x", u"\u00e9\u07ff\u0800\uffff"};
    for (const auto& s : cases) EXPECT_EQ(text::from_utf8(text::to_utf8(s)), s);
    EXPECT_EQ(text::to_utf8(u"牛"), "\xE7\x89\x9B");
}

TEST(Utf8, MalformedBecomesReplacement) {
    struct Case { std::string in; std::u16string out; };
    const Case cases[] = {
        {"\x80", u"\uFFFD"},             // lone continuation
        {"\xE7\x89", u"\uFFFD\uFFFD"},   // cut short
        {"\xC0\x80", u"\uFFFD\uFFFD"},   // overlong
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // surrogate
        {"a\xFF" "b", u"a\uFFFDb"},
    };
    for (const auto& c : cases) EXPECT_EQ(text::from_utf8(c.in), c.out) << c.in;
    EXPECT_EQ(text::to_utf8(std::u16string(1, u'\xD800')), "\xEF\xBF\xBD");
}

TEST(Ansi, RoundTripsChinese) {
    // Code page 936 under Wine (LANG=zh_CN.UTF-8), UTF-8 natively.
#ifdef _WIN32
    ASSERT_EQ(GetACP(), 936u) << "the suite's Wine locale";
    EXPECT_EQ(text::to_ansi(u"晶币 abc"), "\xBE\xA7\xB1\xD2 abc");
#else
    EXPECT_EQ(text::to_ansi(u"晶币 abc"), "\xE6\x99\xB6\xE5\xB8\x81 abc");
#endif
    EXPECT_EQ(text::from_ansi(text::to_ansi(u"晶币 abc")), u"晶币 abc");
}
