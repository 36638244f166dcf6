// The command-line parser hands each argument to ParseParam.
#include "afx/app.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One recorded ParseParam call, compared field by field through the defaulted ==.
struct Seen {
    std::wstring param;
    bool isSwitch;
    bool isLast;
    bool operator==(const Seen&) const = default;
};

class Collector : public afx::CCommandLineInfo {
public:
    std::vector<Seen> seen;
    void ParseParam(const wchar_t* param, bool isSwitch, bool isLast) override {
        CCommandLineInfo::ParseParam(param, isSwitch, isLast);
        // The base runs first, so its own handling of each argument still takes place.
        seen.push_back({param, isSwitch, isLast});
    }
};

TEST(CommandLine, ArgumentsReachTheParser) {
    struct Case {
        const wchar_t* line;
        std::vector<Seen> expected;
    };
    // The program name is never handed on, and a leading / or - is removed to mark a switch.
    // isLast is true only on the final argument. Only the leading character counts, so
    // "/uid:5/pwd:ab" stays one switch, and a lone "/" or "-" gives a switch with an empty name.
    const Case cases[] = {
        {L"lobby.exe", {}},
        {L"", {}},
        {L"lobby.exe /Restart", {{L"Restart", true, true}}},
        {L"lobby.exe -RenewNow file.txt", {{L"RenewNow", true, false}, {L"file.txt", false, true}}},
        {L"\"C:\\Program Files\\lobby.exe\" /uid:5/pwd:ab", {{L"uid:5/pwd:ab", true, true}}},
        {L"granter.exe \"two words\" / -", {{L"two words", false, false}, {L"", true, false}, {L"", true, true}}},
        {L"x.exe /d:\"\"\"C:\\a b\"\"\"", {{L"d:\"C:\\a b\"", true, true}}},
        {L"x.exe 参数 /开关", {{L"参数", false, false}, {L"开关", true, true}}},
    };
    for (const Case& c : cases) {
        // Several cases share a count, so the trace only narrows down which case failed.
        SCOPED_TRACE(testing::Message() << c.expected.size());
        Collector info;
        afx::ParseCommandLine(c.line, info);
        EXPECT_EQ(info.seen, c.expected);
    }
}

// Backslashes are literal unless a quote follows. Before a quote, 2n backslashes give n
// backslashes and the quote toggles grouping, while 2n+1 give n backslashes and a literal quote.
// For example, a\"b in the line becomes a"b.
TEST(CommandLine, SplitsByTheRuntimeRules) {
    struct Case {
        const wchar_t* line;
        std::vector<std::wstring> args;
    };
    const Case cases[] = {
        {L"a.exe", {L"a.exe"}},
        {L"\"C:\\Program Files\\a.exe\"  x", {L"C:\\Program Files\\a.exe", L"x"}},
        {L"a.exe \t one\ttwo  ", {L"a.exe", L"one", L"two"}},
        {L"a.exe \"a b\"c d", {L"a.exe", L"a bc", L"d"}},
        {L"a.exe C:\\dir\\ x", {L"a.exe", L"C:\\dir\\", L"x"}},
        {L"a.exe a\\\"b", {L"a.exe", L"a\"b"}},             // odd backslashes: escaped quote
        {L"a.exe a\\\\\"b c\"", {L"a.exe", L"a\\b c"}},    // even: quote groups
        {L"a.exe \"\"", {L"a.exe", L""}},
        {L"a.exe \"x\"\"y\"", {L"a.exe", L"x\"y"}},
        {L"a.exe \"unterminated arg", {L"a.exe", L"unterminated arg"}},
        {L"\"a.exe", {L"a.exe"}},
        {L"", {L""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.args.size());
        EXPECT_EQ(afx::SplitCommandLine(c.line), c.args);
    }
    // An empty line still gives one empty argument, but a null pointer gives none.
    EXPECT_TRUE(afx::SplitCommandLine(nullptr).empty());
}

}  // namespace
