/*
 * Checks the lobby's configuration readers and start-up helpers against in-memory profiles: the
 * installer name and source id from the custom file, the platform mapping, the lobby settings with
 * their defaults and per-platform override sections, number parsing, command switches, the
 * updater's parameters and the handling of its leftover files.
 */
#include "lobby/config.h"
#include "lobby/startup.h"

#include <gtest/gtest.h>

namespace lobby {
namespace {

// The name loses leading and trailing blanks and everything from the first dot; the source id is
// the number between an S and a following D in any case, 0 when that text is no number and 1 when
// no such pair encloses anything.
TEST(CustomIni, InstallerNameAndSourceId) {
    struct Case {
        const char16_t* setup;
        const char16_t* name;
        std::int32_t source;
    } cases[] = {
        {u"game_S23D.exe", u"game_S23D", 23},
        {u"setup_s7d.exe", u"setup_s7d", 7},
        {u"Setup_s7d.exe", u"Setup_s7d", 0},  // the upper-case S of "Setup" wins
        {u"setup.exe", u"setup", 1},
        {u"game.beta.exe", u"game", 1},
        {u"  S-4D.EXE  ", u"S-4D", -4},
        {u"sd.exe", u"sd", 1},                // nothing between S and D
        {u"", u"", 1},
        {u"noext_s9d", u"noext_s9d", 9},      // not an .exe: kept whole
    };
    for (const auto& c : cases) {
        MemoryProfile ini(u"[main]\nsetupfilename=" + std::u16string(c.setup) + u"\n");
        const std::u16string name = ReadCustomIni(ini);
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(SourceIdFrom(name), c.source) << std::string(name.begin(), name.end());
    }
}

TEST(PlatformIni, SourcesPlatformsAndOwnFlag) {
    // Entries read as source,platform; sources lists each source once in first-seen order, the
    // platform keeps only its leading number (3x gives 3), and an entry without a comma is stored
    // whole under source 0.
    MemoryProfile ini(u"[platform]\nPlatCnt=4\nSrcToPlat0=23,2\nSrcToPlat1=5,3x\nSrcToPlat2=23,4\nSrcToPlat3=nocomma\n");
    PlatformInfo p;
    ReadPlatformIni(ini, 23, p);
    EXPECT_EQ(p.platCnt, 4);
    EXPECT_EQ(p.sources, (std::vector<std::int32_t>{23, 5, 0}));
    EXPECT_EQ(p.PlatformOf(23), 4);  // a later entry replaces the earlier
    EXPECT_EQ(p.PlatformOf(5), 3);
    EXPECT_EQ(p.platformOf[0], u"nocomma");
    EXPECT_EQ(p.PlatformOf(99), 0);
    // ownSource tells whether the given source appears among the entries.
    EXPECT_TRUE(p.ownSource);

    PlatformInfo other;
    ReadPlatformIni(ini, 7, other);
    EXPECT_FALSE(other.ownSource);
}

TEST(PlatformIni, HugeCountIsBounded) {
    MemoryProfile ini(u"[platform]\nPlatCnt=2147483647\n");
    PlatformInfo p;
    ReadPlatformIni(ini, 1, p);
    // A count near INT32_MAX must not produce that many sources.
    EXPECT_EQ(p.sources.size(), 1u);  // all missing entries give source 0
}

TEST(LobbyCfg, DefaultsAndBlankRules) {
    // Blank values count as absent, so UrlHome takes its default.
    MemoryProfile ini(u"[Lobby]\nUrlHome=   \nUrlRegister=http://r/\nNetNameShow=\n");
    LobbyCfg cfg;
    std::string logged;
    ReadLobbyCfg(ini, PlatformInfo{}, 1, cfg, [&](const std::string& line) { logged = line; });
    EXPECT_EQ(cfg.portalId, 2000);
    EXPECT_EQ(cfg.urlHome, u"about:blank");
    EXPECT_EQ(cfg.urlRegister, u"http://r/");
    EXPECT_EQ(cfg.webLoginName[0], u"--");
    EXPECT_EQ(cfg.webLogin[0], u"about:blank");
    EXPECT_EQ(cfg.mainFrameName, u"Corvalo竞技");
    // The default code 1234567 shows all seven navigation buttons, in order, through
    // NavigationLayout.
    EXPECT_EQ(cfg.showNavigateBtn, 1234567);
    EXPECT_EQ(cfg.urlCltLgn, u"http://www.corvalo.cn/member/LogClientLogin.html");
    EXPECT_TRUE(cfg.urlUpdate.empty());
    EXPECT_FALSE(logged.empty());  // fewer than two platforms is logged
}

TEST(LobbyCfg, OverrideSectionOfTheOwnPlatform) {
    MemoryProfile platform(u"[platform]\nPlatCnt=3\nSrcToPlat0=23,2\n");
    PlatformInfo p;
    ReadPlatformIni(platform, 23, p);
    // The [LobbyN] section with N the own platform, here 2 from SrcToPlat0, overrides the base;
    // every section below PlatCnt adds its login address and name, and groups gather from both the
    // base and the override.
    MemoryProfile ini(
        u"[Lobby]\nPortalId=3000\nUrlHome=http://base/\nShowNavigateBtn=12\nGroupImgStr=5,,7,\n"
        u"[Lobby1]\nUrlNetLogin=http://one/\nNetNameShow=One\nUrlHome=http://not-mine/\n"
        u"[Lobby2]\nUrlHome=  \nMainFrameName=Mine\nShowNavigateBtn=0\nLogoIdx=2\nGroupImgStr=9\n"
        u"[Lobby3]\nUrlNetLogin=http://three/\n");
    LobbyCfg cfg;
    ReadLobbyCfg(ini, p, 23, cfg);
    EXPECT_EQ(cfg.portalId, 2000);            // the override without PortalId resets it
    EXPECT_EQ(cfg.urlHome, u"http://base/");  // blank override keeps the base
    EXPECT_EQ(cfg.mainFrameName, u"Mine");
    EXPECT_EQ(cfg.showNavigateBtn, 12);       // 0 does not replace
    EXPECT_EQ(cfg.logoIdx, 2);
    EXPECT_EQ(cfg.webLogin[1], u"http://one/");
    EXPECT_EQ(cfg.webLoginName[1], u"One");
    EXPECT_EQ(cfg.webLogin.count(3), 0u);     // Lobby3 is beyond PlatCnt
    // Empty items of GroupImgStr read as 0 and a trailing comma adds none.
    EXPECT_EQ(cfg.groups, (std::vector<std::int32_t>{5, 0, 7, 9}));

    ReadLobbyCfg(ini, p, 23, cfg);  // a second reading appends again
    EXPECT_EQ(cfg.groups.size(), 8u);
}

TEST(Numbers, DecimalTexts) {
    EXPECT_EQ(Int64ToText(0), u"0");
    EXPECT_EQ(Int64ToText(-42), u"-42");
    EXPECT_EQ(Int64ToText(INT64_MIN), u"-9223372036854775808");
    EXPECT_EQ(IntToText(2147483647), u"2147483647");
    // LeadingInt skips leading blanks, takes a sign, stops at the first non-digit, gives 0 without
    // digits and saturates at INT32_MAX.
    EXPECT_EQ(LeadingInt(u"  -12ab"), -12);
    EXPECT_EQ(LeadingInt(u"x1"), 0);
    EXPECT_EQ(LeadingInt(u"99999999999"), 2147483647);
}

TEST(Startup, SwitchesRenewerAndLeftovers) {
    EXPECT_EQ(ParseLobbySwitch(u"restart"), LobbySwitch::Restart);
    EXPECT_EQ(ParseLobbySwitch(u"RESTART"), LobbySwitch::Restart);
    // Switches match only whole words, in any case.
    EXPECT_EQ(ParseLobbySwitch(u"Restart2"), LobbySwitch::None);
    EXPECT_EQ(ParseLobbySwitch(u"renewnow"), LobbySwitch::RenewNow);
    // Each path is wrapped in tripled double quotes; a third argument adds /l with that path and
    // /waitparentexit.
    EXPECT_EQ(RenewerParameters(u"C:\\A B", u"C:\\S"), u"/d:\"\"\"C:\\A B\"\"\" /s:\"\"\"C:\\S\"\"\"");
    EXPECT_EQ(RenewerParameters(u"D", u"S", u"D\\lobby.exe"),
              u"/d:\"\"\"D\"\"\" /s:\"\"\"S\"\"\" /l:\"\"\"D\\lobby.exe\"\"\" /waitparentexit");
    struct {
        const char16_t* name;
        bool leftover;
    } names[] = {{u"a.dll.del3", true}, {u"a.del", false}, {u"a.DEL3", false}, {u"a.del12", false}, {u".del0", true}};
    // A leftover name ends in .del and exactly one digit, in lower case.
    for (const auto& n : names) EXPECT_EQ(IsLeftoverName(n.name), n.leftover);
}

// The updater's files that the start-up clean-up finds: a leftover is
// deleted only beside its file (else it may be that file's only copy); a
// file named like one set aside is not the updater's (its record names
// those) and stays.
TEST(Startup, LeftoversOfTheUpdater) {
    const struct {
        const char16_t* name;
        const char16_t* original;
        bool originalExists;
        LeftoverStep step;
    } cases[] = {
        {u"a.dll.del3", u"a.dll", true, LeftoverStep::remove},
        {u"a.dll.del3", u"a.dll", false, LeftoverStep::keep},
        {u"lobby.exe.del0", u"lobby.exe", false, LeftoverStep::keep},
        {u"a.dll.aside", u"", false, LeftoverStep::keep},
        {u"a.dll.aside", u"", true, LeftoverStep::keep},
        {u"a.del", u"", true, LeftoverStep::keep},
        {u"a.DEL3", u"", true, LeftoverStep::keep},
        {u"a.del12", u"", true, LeftoverStep::keep},
        {u"a.ASIDE", u"", false, LeftoverStep::keep},
        {u".aside", u"", false, LeftoverStep::keep},
        {u".del0", u"", false, LeftoverStep::keep},
        {u"a.dll", u"", false, LeftoverStep::keep},
    };
    for (const auto& c : cases) {
        // LeftoverOriginal strips .delN and gives empty for names of any other form.
        SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
        EXPECT_EQ(LeftoverOriginal(c.name), std::u16string_view(c.original));
        EXPECT_EQ(StepForLeftover(c.name, c.originalExists), c.step);
    }
}

// The original's name outlives the name it was taken from, as when the
// clean-up reads it from a converted file name.
TEST(Startup, LeftoverOriginalOwnsItsName) {
    // Comparing after the temporary is gone would read freed memory unless the result owns its
    // text.
    const auto original = LeftoverOriginal(std::u16string(u"a long file name of the program.exe.del3"));
    EXPECT_EQ(original, u"a long file name of the program.exe");
}

}  // namespace
}  // namespace lobby
