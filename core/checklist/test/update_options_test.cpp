/*
 * Tests for reading the updater's command line into UpdateOptions, for cleaning option values, and
 * for judging the installation and staging folders against each other.
 */
#include "checklist/update_options.h"

#include <gtest/gtest.h>

#include <vector>

using namespace checklist;

namespace {

// Lets each test pass its arguments as a braced list of literals.
UpdateOptions Parse(std::vector<std::u16string> args) { return ParseUpdateOptions(args); }

}  // namespace

// Either / or - introduces an option, and a value follows the colon. Values are cleaned, so the
// surrounding quotes and the trailing backslash are removed.
TEST(UpdateOptions, ReadsEachOptionBehindOneSwitchCharacter) {
    const UpdateOptions o = Parse({u"/d:\"C:\\Program Files\\x\\\"", u"-s:C:\\stage\\", u"/l:\"C:\\a b\\lobby.exe\"",
                                   u"/quiet", u"-waitparentexit"});
    EXPECT_EQ(o.install, u"C:\\Program Files\\x");
    EXPECT_EQ(o.staging, u"C:\\stage");
    EXPECT_EQ(o.launch, u"C:\\a b\\lobby.exe");
    EXPECT_TRUE(o.quiet);
    EXPECT_TRUE(o.wait);
}

// Option names are case-sensitive and exact. A missing switch character, a backslash used as a
// switch, extra or trailing characters, or /d without a colon all leave every field unset.
TEST(UpdateOptions, IgnoresWhatIsNotExactlyAnOption) {
    const UpdateOptions o =
        Parse({u"d:C:\\x", u"/D:C:\\x", u"/quiet2", u"/Quiet", u"/waitparentexit ", u"\\s:C:\\x", u"", u"/", u"/d"});
    EXPECT_TRUE(o.install.empty());
    EXPECT_TRUE(o.staging.empty());
    EXPECT_FALSE(o.quiet);
    EXPECT_FALSE(o.wait);
}

TEST(UpdateOptions, LastValueWins) {
    const UpdateOptions o = Parse({u"/d:one", u"/d:two"});
    EXPECT_EQ(o.install, u"two");
}

// The rows fix the cleaning order: a leading quote is dropped, then a trailing quote if one
// remains, then one trailing backslash. A lone quote stays, and so does a trailing quote without a
// leading one.
TEST(UpdateOptions, CleansValues) {
    const struct {
        std::u16string in, out;
    } cases[] = {
        {u"\"C:\\Program Files\\x\\\"", u"C:\\Program Files\\x"},
        {u"\"\"", u""},
        {u"\"", u"\""},
        {u"\"abc", u"abc"},
        {u"abc\"", u"abc\""},
        {u"C:\\x\\\\", u"C:\\x\\"},
        {u"\\", u""},
        {u"", u""},
    };
    for (const auto& c : cases) EXPECT_EQ(CleanOptionValue(c.in), c.out) << std::string(c.in.begin(), c.in.end());
}

TEST(UpdateOptions, StagingFolderMayNotBeARootOrHoldTheInstallation) {
    const struct {
        std::u16string install, staging;
        FolderVerdict verdict;
    } cases[] = {
        {u"C:\\Games\\QN", u"C:\\Users\\p\\AppData\\Local\\QN\\Update\\Lobby", FolderVerdict::ok},
        {u"C:\\Games\\QN", u"C:\\Games\\QN\\update\\Lobby", FolderVerdict::ok},
        {u"C:\\Games\\QN", u"C:\\Games\\QNX", FolderVerdict::ok},
        {u"C:\\Games\\QN", u"C:\\", FolderVerdict::staging_is_root},
        {u"C:\\Games\\QN", u"D:", FolderVerdict::staging_is_root},
        {u"C:\\Games\\QN", u"\\\\server\\share\\", FolderVerdict::staging_is_root},
        {u"C:\\Games\\QN", u"\\\\?\\C:\\", FolderVerdict::staging_is_root},
        {u"C:\\Games\\QN", u"\\\\server\\share\\stage", FolderVerdict::ok},
        {u"C:\\Games\\QN", u"C:\\Games", FolderVerdict::staging_holds_install},
        {u"C:\\Games\\QN", u"c:\\games\\qn", FolderVerdict::staging_holds_install},
        {u"C:\\Games\\QN\\", u"C:\\Games\\QN", FolderVerdict::staging_holds_install},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckFolders(c.install, c.staging), c.verdict) << std::string(c.staging.begin(), c.staging.end());
}
