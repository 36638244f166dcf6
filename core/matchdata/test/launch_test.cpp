// Server pairs, the table frame's program and command line, versions.
#include "matchdata/launch.h"
#include "text/ansi.h"

#include <gtest/gtest.h>

namespace matchdata {
namespace {

// Pairs are comma-separated and trimmed. Blank lines and ';' comments are skipped. A single
// address fills both lines.
TEST(Launch, ServerPairs) {
    const auto pairs = ParseGameServerPairs(" 10.0.0.1 , 20.0.0.1 \r\n\n; comment\n30.0.0.1\n");
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0].line1, "10.0.0.1");
    EXPECT_EQ(pairs[0].line2, "20.0.0.1");
    EXPECT_EQ(pairs[1].line1, "30.0.0.1");
    EXPECT_EQ(pairs[1].line2, "30.0.0.1");

    // MapServerAddress finds the pair containing the address and returns that pair's line1 for
    // choice 0 or line2 for choice 1. An address in no pair comes back unchanged, as does a pair
    // whose two lines are equal.
    const std::uint32_t line1 = *AddressWord("10.0.0.1"), line2 = *AddressWord("20.0.0.1");
    EXPECT_EQ(MapServerAddress(line2, pairs, 0), line1);
    EXPECT_EQ(MapServerAddress(line1, pairs, 1), line2);
    EXPECT_EQ(MapServerAddress(line1, pairs, 0), line1);
    const std::uint32_t other = *AddressWord("40.0.0.1");
    EXPECT_EQ(MapServerAddress(other, pairs, 1), other);
    EXPECT_EQ(MapServerAddress(*AddressWord("30.0.0.1"), pairs, 1), *AddressWord("30.0.0.1"));
}

TEST(Launch, AddressWords) {
    EXPECT_EQ(AddressWord("127.0.0.1"), 0x0100007fu);
    EXPECT_EQ(AddressText(0x0100007fu), "127.0.0.1");
    for (const char* bad : {"", "1.2.3", "1.2.3.4.5", "256.1.1.1", "a.b.c.d", "1.2.3.4 ", "0001.2.3.4"})
        EXPECT_FALSE(AddressWord(bad)) << bad;
}

// Game 4105 always maps to Tabletop.exe in the root, whatever its engname. Other games map to
// root/engname/engname.exe. An unsafe or empty engname yields no program.
TEST(Launch, ProgramOfAGame) {
    const std::filesystem::path root = "C:/lobby";
    EXPECT_EQ(*GameProgram(root, GameInfo{4105, u"", u"ignored", u""}), root / "Tabletop.exe");
    EXPECT_EQ(*GameProgram(root, GameInfo{2301, u"", u"ddz", u""}), root / "ddz" / "ddz.exe");
    EXPECT_FALSE(GameProgram(root, GameInfo{2301, u"", u"..", u""}));
    EXPECT_FALSE(GameProgram(root, GameInfo{2301, u"", u"", u""}));
}

TEST(Launch, CommandLineInItsExactOrder) {
    LaunchArgs a;
    a.program = u"C:\\my games\\ddz\\ddz.exe";
    a.userId = 10001;
    a.passwordHex = u"0a1b";
    a.address = static_cast<std::int32_t>(*AddressWord("127.0.0.200"));
    a.port = 9101;
    a.lineChoice = 1;
    a.planId = 0x1FFFFFFFFLL;  // low 32 bits: -1
    a.feeType = 2;
    a.feeCount = 100;
    EXPECT_EQ(text::to_utf8(LaunchCommandLine(a)),
              "\"C:\\my games\\ddz\\ddz.exe\" /uid:10001/pwd:0a1b/ip:-939523969/port:9101/nettype:1/matchid:-1"
              "/feetype:2/feecnt:100");
    // Setting fullMatch and localStart inserts /matchtype:1/signup:1 right after matchid. feetype
    // is printed unsigned, so -1 appears as 4294967295.
    a.fullMatch = a.localStart = true;
    a.feeType = -1;
    EXPECT_NE(text::to_utf8(LaunchCommandLine(a)).find("/matchid:-1/matchtype:1/signup:1/feetype:4294967295/feecnt:100"),
              std::string::npos);
}

TEST(Launch, Versions) {
    EXPECT_EQ(ParseVersion("1.2.3.4"), 0x0001000200030004ull);
    EXPECT_GT(ParseVersion("1.0.0.10"), ParseVersion("1.0.0.9"));
    EXPECT_EQ(ParseVersion("0"), 0u);
    EXPECT_EQ(ParseVersion("1.2"), 0x0001000200000000ull);
    EXPECT_EQ(ParseVersion("70000.1.x.1"), 0xffff000100000001ull);
    EXPECT_EQ(ParseVersion("2.0"), 0x0002000000000000ull);
    EXPECT_EQ(ParseVersion("1.2.3.4.5"), ParseVersion("1.2.3.4"));
    EXPECT_GT(ParseVersion("1.2.3.4"), ParseVersion("1.2.3.3"));
    EXPECT_GT(ParseVersion("1.10"), ParseVersion("1.9"));
    EXPECT_EQ(ParseVersion("1..3"), 0x0001000000030000ull);
    EXPECT_EQ(ParseVersion("x.1"), 0x0000000100000000ull);
    // The section [DDZ] matches "ddz", so section names are compared without case. The key and
    // value are trimmed. A section with no version key gives "0".
    EXPECT_EQ(ReadInstalledVersion("[other]\nversion=9\n[DDZ]\r\n version = 1.0.0.3 \r\n", "ddz"), "1.0.0.3");
    EXPECT_EQ(ReadInstalledVersion("[ddz]\nname=x\n", "ddz"), "0");
}

}  // namespace
}  // namespace matchdata
