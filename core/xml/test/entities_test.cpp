/*
 * Table-driven tests that pin down how entity decoding, escaping and attribute integer parsing
 * treat valid, partial and malformed input.
 */
#include "xml/xml_document.h"

#include <gtest/gtest.h>

#include <climits>

using namespace xml;

TEST(XmlEntities, Unescape) {
    struct Case { std::string_view in; std::string_view out; };
    const Case cases[] = {
        {"&amp;&lt;&gt;&quot;&apos;", "&<>\"'"},
        {"a&#65;b", "aAb"},
        {"&#x41;&#X42;&#x6a;", "ABj"},
        {"&#x4e2d;&#25991;", "中文"},
        {"&#128512;", "\xF0\x9F\x98\x80"},           // beyond one UTF-16 unit
        {"&#x1F600;", "\xF0\x9F\x98\x80"},
        {"&#0;", "\xEF\xBF\xBD"},                     // no character: U+FFFD
        {"&#xD800;", "\xEF\xBF\xBD"},                 // lone surrogate
        {"&#x110000;", "\xEF\xBF\xBD"},
        {"&#99999999999999999999;", "\xEF\xBF\xBD"},
        {"&#65", "A"},
        {"&#65a", "Aa"},                              // only a semicolon is taken
        {"&#;&#x;&#xg;", "&#;&#x;&#xg;"},
        {"a & b &foo; &amp", "a & b &foo; &amp"},
        {"&&amp;", "&&"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(xml_unescape(c.in), c.out) << c.in;
}

TEST(XmlEntities, Escape) {
    struct Case { std::string_view in; std::string_view out; };
    const Case cases[] = {
        {"a&b", "a&amp;b"},
        {"&#65;", "&#65;"},
        {"<>\"'", "&lt;&gt;&quot;&apos;"},
        {"&amp;", "&amp;amp;"},
        {"牛牛", "牛牛"},
        {"&", "&amp;"},
    };
    for (const auto& c : cases) EXPECT_EQ(xml_escape(c.in), c.out) << c.in;
    // For texts that contain no '&#', escaping and then unescaping must give back the original
    // text unchanged.
    for (std::string_view plain : {"a<b>&c\"d'e", "x & y", "&&"}) EXPECT_EQ(xml_unescape(xml_escape(plain)), plain);
}

// Covers signs, leading blanks, trailing junk, empty input, clamping to the int range, and a
// character reference that supplies a digit.
TEST(XmlEntities, AttrToInt) {
    struct Case { std::string_view value; int expected; };
    const Case cases[] = {
        {"42", 42}, {"-7", -7}, {"+5", 5}, {" 12abc", 12}, {"abc", 0}, {"", 0},
        {"99999999999", INT_MAX}, {"-99999999999", INT_MIN}, {"&#52;2", 42},
    };
    for (const auto& c : cases) {
        // A bare xml_attr is enough here, since to_int reads only its value.
        xml_attr a;
        a.value = std::string(c.value);
        EXPECT_EQ(a.to_int(), c.expected) << c.value;
    }
}
