// The game list, engine names, rank files.
#include "matchdata/game_list.h"
#include "matchdata/launch.h"
#include "text/ansi.h"
#include "xml/xml_document.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace matchdata {
namespace {

// Only <game> elements under <gamelist> are read, in document order; <other> is skipped. The
// character references in gamename are decoded. A game without a version gets an empty version
// attribute written into the document, which sets modified and shows up in serialize().
TEST(GameList, ReadsGamesInOrderAndAddsMissingAttributes) {
    xml::xml_document doc;
    doc.load_from_memory(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gamelist>"
        "<game gameid=\"4105\" gamename=\"&#29275;&#29275;\" engname=\"niuniu\" version=\"1.0.0.9\"/>"
        "<other gameid=\"1\"/>"
        "<game gameid=\"2301\" gamename=\"斗地主\" engname=\"ddz\"/>"
        "</gamelist>");
    const auto games = ReadGameList(doc);
    ASSERT_EQ(games.size(), 2u);
    EXPECT_EQ(games[0].gameId, 4105);
    EXPECT_EQ(games[0].gameName, u"牛牛");
    EXPECT_EQ(games[0].version, u"1.0.0.9");
    EXPECT_EQ(games[1].engName, u"ddz");
    EXPECT_EQ(games[1].version, u"");
    EXPECT_TRUE(doc.modified);  // version was added to the second game
    EXPECT_NE(doc.serialize().find("version=\"\""), std::string::npos);
}

// A root named other than gamelist yields no games. An engname with path separators is cleared to
// "", but its game is still listed. Nothing was added, so modified stays false.
TEST(GameList, OtherRootsAndUnsafeEngineNames) {
    xml::xml_document doc;
    doc.load_from_memory("<games><game gameid=\"1\" engname=\"a\"/></games>");
    EXPECT_TRUE(ReadGameList(doc).empty());
    doc.load_from_memory(
        "<gamelist><game gameid=\"1\" engname=\"..\\..\\Windows\" gamename=\"x\" version=\"1\"/></gamelist>");
    const auto games = ReadGameList(doc);
    ASSERT_EQ(games.size(), 1u);
    EXPECT_EQ(games[0].engName, u"");
    EXPECT_FALSE(doc.modified);
}

// Rejected: empty names, dot names, separators, a drive colon, wildcards, a trailing dot or space,
// tabs, and reserved device names even with an extension. COM10 is allowed. The last name is 70
// characters long and is rejected for its length.
TEST(GameList, PlainFolderNames) {
    struct Case { const char16_t* name; bool plain; } cases[] = {
        {u"ddz", true}, {u"斗地主", true}, {u"game v2", true}, {u"", false}, {u".", false}, {u"..", false},
        {u"a\\b", false}, {u"a/b", false}, {u"c:", false}, {u"a*", false}, {u"a.", false}, {u"a ", false},
        {u"CON", false}, {u"nul.txt", false}, {u"COM1", false}, {u"COM10", true}, {u"a\tb", false},
        {u"0123456789012345678901234567890123456789012345678901234567890123456789", false}};
    for (const Case& c : cases) EXPECT_EQ(IsPlainFolderName(c.name), c.plain) << text::to_utf8(c.name);
}

// A file that cannot be opened gives an empty list, not an error.
TEST(GameList, MissingFileGivesNoGames) {
    EXPECT_TRUE(LoadGameList(std::filesystem::temp_directory_path() / "no-such-folder" / "gamelist.xml").empty());
}

// Six steps come out of six lines; the blank line yields an empty title, and the final newline
// adds no seventh. "B 100" parses to 100. " C  =  500" and "D=x" both get threshold 0, and a line
// with no value gets 0 as well.
TEST(RankFile, TitlesAndThresholds) {
    const auto steps = ParseRankFile("A=0\r\nB 100\n C  =  500\n\nD=x\nE\n");
    ASSERT_EQ(steps.size(), 6u);
    struct Case { const char16_t* title; std::int32_t threshold; } want[] = {
        {u"A", 0}, {u"B", 100}, {u"C", 0}, {u"", 0}, {u"D", 0}, {u"E", 0}};
    for (std::size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(steps[i].title, want[i].title) << i;
        EXPECT_EQ(steps[i].threshold, want[i].threshold) << i;
    }
    // The third line's number exceeds 32 bits and is clamped to INT32_MAX.
    const auto more = ParseRankFile("A=10\n=\nB=99999999999");
    ASSERT_EQ(more.size(), 3u);
    EXPECT_EQ(more[1].threshold, 10);  // an empty title takes the line before's threshold
    EXPECT_EQ(more[2].threshold, INT32_MAX);
}

// A missing rank file gives no steps.
TEST(RankFile, MissingFileGivesNothing) {
    EXPECT_TRUE(LoadRankFile(std::filesystem::temp_directory_path() / "no-such-rank.ini").empty());
}

// Reads the real LobbyDate folder relative to the working directory, so the test only passes when
// run from the folder holding the installed files. The cfg is read as raw bytes and parsed from
// text.
TEST(GameList, TheInstalledFilesNameBothGamesAndTheLinePairs) {
    const auto games = LoadGameList(std::filesystem::path("LobbyDate") / "gamelist.xml");
    ASSERT_EQ(games.size(), 2u);
    EXPECT_EQ(games[0].gameId, 4105);
    EXPECT_EQ(games[1].gameId, 2301);
    EXPECT_EQ(games[1].engName, u"ddz");
    EXPECT_EQ(games[1].gameName, u"斗地主");
    std::ifstream in(std::filesystem::path("LobbyDate") / "gamesvrlist.cfg", std::ios::binary);
    const std::string cfg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto pairs = ParseGameServerPairs(cfg);
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0].line2, "127.0.0.2");
}

}  // namespace
}  // namespace matchdata
