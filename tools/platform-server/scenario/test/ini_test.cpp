/*
 * Checks ParseIni on hand-written texts. Well-formed input with comments and mixed line endings
 * must give the right sections, entries and line numbers. Each malformed line must give exactly
 * one diagnostic with its line and a known message fragment. An oversized text must be refused as
 * a whole.
 */
#include "scenario/ini.h"

#include <gtest/gtest.h>

using scenario::Diagnostic;
using scenario::ParseIni;

TEST(Ini, ReadsSectionsEntriesAndLines) {
    const std::string text =
        "\xEF\xBB\xBF# comment\r\n"
        "[Server]\r\n"
        "line1 = 127.0.0.1:0\r\n"
        "\r\n"
        "; another comment\n"
        "[account  张三 ]\n"
        "password=  p = q  \n"
        "empty =\n"
        "[zone 1]";
    std::vector<Diagnostic> errors;
    const auto sections = ParseIni(text, errors);
    ASSERT_TRUE(errors.empty()) << scenario::FormatDiagnostic(errors[0]);
    ASSERT_EQ(sections.size(), 3u);
    EXPECT_EQ(sections[0].kind, "server");
    EXPECT_EQ(sections[0].name, "");
    EXPECT_EQ(sections[0].line, 2);
    ASSERT_EQ(sections[0].entries.size(), 1u);
    EXPECT_EQ(sections[0].entries[0].key, "line1");
    EXPECT_EQ(sections[0].entries[0].value, "127.0.0.1:0");
    EXPECT_EQ(sections[0].entries[0].line, 3);
    EXPECT_EQ(sections[1].kind, "account");
    EXPECT_EQ(sections[1].name, "张三");
    ASSERT_EQ(sections[1].entries.size(), 2u);
    EXPECT_EQ(sections[1].entries[0].value, "p = q");  // only the first '=' splits
    EXPECT_EQ(sections[1].entries[1].value, "");
    EXPECT_EQ(sections[2].kind, "zone");
    EXPECT_EQ(sections[2].name, "1");
    EXPECT_EQ(sections[2].line, 9);
}

TEST(Ini, RefusesMalformedLinesWithTheirNumbers) {
    struct Case {
        std::string text;
        int line;
        std::string message;
    };
    const Case cases[] = {
        {"key = value\n", 1, "before any section"},
        {"[server\n", 1, "without closing"},
        {"[]\n", 1, "bad section header"},
        {"[se rver]\n[a.b]\n", 2, "bad section header"},
        {"[server]\njust words\n", 2, "expected 'key = value'"},
        {"[server]\n = 5\n", 2, "empty key"},
        {"[server]\n" + std::string(scenario::kMaxIniLine + 1, 'x') + "\n", 2, "longer than"},
        {std::string("[server]\nkey = a\0b\n", 18), 2, "zero byte"},
    };
    for (const auto& c : cases) {
        std::vector<Diagnostic> errors;
        ParseIni(c.text, errors);
        ASSERT_EQ(errors.size(), 1u) << c.text;
        EXPECT_EQ(errors[0].line, c.line) << c.text;
        EXPECT_NE(errors[0].message.find(c.message), std::string::npos) << errors[0].message;
    }
}

TEST(Ini, RefusesOversizedText) {
    std::vector<Diagnostic> errors;
    // One byte over kMaxIniText is refused before any line is read, so no sections come back and
    // the diagnostic has no line to format.
    const auto sections = ParseIni(std::string(scenario::kMaxIniText + 1, '#'), errors);
    EXPECT_TRUE(sections.empty());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(scenario::FormatDiagnostic(errors[0]), errors[0].message);  // no line
}
