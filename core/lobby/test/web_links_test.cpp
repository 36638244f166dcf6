/*
 * Checks the lobby's web-link decisions against one fixed configuration. The tests cover which
 * action each link kind gets for three users, the token page addresses built with the password
 * proof, and add-type parsing. They also cover the page-kind table, which app commands each page
 * kind may run, and partner numbers and names. Each table row is one call with its expected
 * result, and failures print the case's kind or source.
 */
#include "lobby/web_links.h"

#include "crypto/login_cipher.h"
#include "text/ansi.h"

#include <gtest/gtest.h>

namespace lobby {
namespace {

// Every address is distinct, so an expected address shows which field was read: player kind 11
// gives urlMyMatch with userid=10001 appended.
LobbyCfg Cfg() {
    LobbyCfg cfg;
    cfg.urlJump = u"http://w/jump";
    cfg.urlHome = u"http://w/home";
    cfg.urlGM = u"http://w/gm";
    cfg.urlAdd = u"http://w/add";
    cfg.urlMyMatch = u"http://w/record";
    cfg.urlRight = u"http://w/right";
    cfg.urlModifyInfo = u"http://w/modify";
    cfg.urlMFS = u"http://w/mfs";
    return cfg;
}

TEST(WebLinks, KindsByLoginState) {
    // A default LinkDecision, written {}, is the expected result where a kind leads nowhere, as
    // with kinds 3 and 99 for the first user or 2 and 18 for the player.
    const WebUser out{false, false, 0}, guest{true, true, 7}, player{true, false, 10001};
    struct Case {
        int kind;
        WebUser user;
        LinkDecision decision;
    } cases[] = {
        {4, out, {LinkAction::OpenAddress, u"http://w/jump?flag=0&gourl=http://w/home", 0}},
        {3, out, {}},
        {7, out, {}},
        {6, out, {LinkAction::AskLogin, {}, 0}},
        {10, out, {LinkAction::AskLogin, {}, 0}},
        {11, out, {LinkAction::AskLogin, {}, 0}},
        {99, out, {}},
        {8, guest, {LinkAction::TokenRequest, {}, 0}},
        {4, guest, {LinkAction::GuestLimit, {}, 0}},
        {99, guest, {LinkAction::GuestLimit, {}, 0}},
        {11, player, {LinkAction::PageDialog, u"http://w/record?userid=10001", kPageMyRecord}},
        {3, player, {LinkAction::TokenRequest, {}, 0}},
        {17, player, {LinkAction::TokenRequest, {}, 0}},
        {2, player, {}},
        {18, player, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(DecideWebLink(c.kind, c.user, Cfg()), c.decision) << "kind " << c.kind;
}

TEST(WebLinks, TokenPages) {
    // The proof comes from the same cipher call with token 77, so expectations hold whatever it
    // yields. Every Shell and RightFrame address starts with head, the jump address with flag=1.
    const std::u16string proof = crypto::MakePasswordProof(u"test123", 77);
    const std::u16string head = u"http://w/jump?userid=10001&token=77&pwd=" + proof + u"&flag=1&gourl=";
    struct Case {
        int kind;
        TokenPage page;
    } cases[] = {
        {3, {TokenTarget::Shell, head + u"http://w/modify", 0}},
        {11, {TokenTarget::Shell, head, 0}},  // no page of its own: an empty gourl
        {6, {TokenTarget::Shell, head + u"http://w/add?addtype=3", 0}},
        {3001, {TokenTarget::RightFrame, head + u"http://w/right", 0}},
        {2500, {TokenTarget::WishProgram, u"", 500}},
        {2000, {TokenTarget::WishProgram, u"", 0}},
        {3000, {TokenTarget::WishProgram, u"", 1000}},
    };
    // Add type 3 is why kind 6 ends in addtype=3. WishProgram kinds have no address, and their
    // number is the kind less 2000: 2500 gives 500, 3000 gives 1000, 2000 gives 0.
    for (const auto& c : cases) EXPECT_EQ(PageForToken(c.kind, 77, 10001, u"test123", 3, Cfg()), c.page) << c.kind;
    // Only the first 255 characters of a password are proven.
    const std::u16string longPassword(300, u'p');
    EXPECT_EQ(PageForToken(3, 77, 1, longPassword, 0, Cfg()).address,
              PageForToken(3, 77, 1, longPassword.substr(0, 255), 0, Cfg()).address);
}

// The digits after "add" give the number; no digits, or a non-digit first, gives 0, and an
// over-long run gives 999999999.
TEST(WebLinks, AddType) {
    EXPECT_EQ(AddTypeOf(u"add25"), 25);
    EXPECT_EQ(AddTypeOf(u"add"), 0);
    EXPECT_EQ(AddTypeOf(u"addx3"), 0);
    EXPECT_EQ(AddTypeOf(u"add99999999999"), 999999999);
}

// Only 0, 3 and 5 of these kinds have entries, so callers must check for null before reading skin
// or width.
TEST(WebLinks, PageKinds) {
    ASSERT_NE(FindPageKind(0), nullptr);
    EXPECT_EQ(std::u16string(FindPageKind(3)->skin), u"mofashedialog");
    EXPECT_EQ(FindPageKind(5)->width, 652);
    EXPECT_EQ(FindPageKind(6), nullptr);
    EXPECT_EQ(FindPageKind(-1), nullptr);
    EXPECT_EQ(FindPageKind(kPageRightFrame), nullptr);
}

// Among these rows, cancel is allowed only on the match-details dialog and login only on the
// register and partner-login pages. add5 passes on every page it is tried with, and gourl passes
// on the record page, the right frame and the login advertisement. Unknown commands and plain
// addresses pass nowhere.
TEST(WebLinks, CommandsByPageKind) {
    const auto cmd = [](const char16_t* url) { return ClassifyNavigation(url); };
    struct Case {
        int page;
        const char16_t* url;
        bool allowed;
    } cases[] = {
        {kPageMatchDetails, u"app:cancle", true},
        {kPageRightFrame, u"app:cancle", false},  // the frame is no dialog to close
        {6, u"app:cancle", false},
        {kPageRegister, u"app:login账号a", true},
        {kPagePartnerLogin, u"app:login账号a", true},
        {kPageRecharge, u"app:login账号a", false},
        {kPageRightFrame, u"app:login账号a", false},
        {kPageRecharge, u"app:add5", true},
        {kPageMagicClub, u"app:add5", true},
        {kPageMatchDetails, u"app:add5", true},
        {kPageRightFrame, u"app:add5", true},
        {kPageMatchDetails, u"app:login账号a", false},
        {kPageMyRecord, u"app:gourl:http://x/", true},
        {kPageRightFrame, u"app:gourl:http://x/", true},
        {6, u"app:gourl:http://x/", false},
        {kPageLoginAd, u"app:cancle", false},  // the login window's advertisement
        {kPageLoginAd, u"app:login账号a", false},
        {kPageLoginAd, u"app:add5", true},
        {kPageLoginAd, u"app:gourl:http://x/", true},
        {kPageRegister, u"app:format", false},
        {kPageRegister, u"http://x/", false},
    };
    for (const auto& c : cases) EXPECT_EQ(PageMayCommand(c.page, cmd(c.url)), c.allowed) << c.page;
}

}  // namespace
}  // namespace lobby

namespace lobby {
namespace {

// platCnt 4 allows partner numbers up to 3. Listed source 9 gives 3 although 甲站 (2) was chosen,
// matching the 3 that starts its platformOf text. A chosen name past the count, the own site or an
// empty name gives 0.
TEST(WebLinks, PartnerLogin) {
    LobbyCfg cfg;
    cfg.webLoginName = {{0, u"本站"}, {2, u"甲站"}, {3, u"乙站"}, {4, u"丙站"}};
    PlatformInfo listed;
    listed.platCnt = 4;
    listed.ownSource = true;
    listed.platformOf = {{9, u"3乙站"}};
    PlatformInfo unlisted = listed;
    unlisted.ownSource = false;
    struct Case {
        std::int32_t source;
        const PlatformInfo* platforms;
        const char16_t* chosen;
        std::int32_t number;
    } cases[] = {
        {9, &listed, u"甲站", 3},     // a partner's installation logs in at its own partner
        {1, &listed, u"甲站", 2},     // source 1 always takes the chosen partner
        {7, &listed, u"乙站", 3},
        {9, &unlisted, u"乙站", 3},
        {1, &listed, u"丙站", 0},     // number 4 is past the count less one
        {1, &listed, u"本站", 0},
        {1, &listed, u"", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(PartnerNumber(c.source, *c.platforms, c.chosen, cfg), c.number) << c.source;

    // A name with a number in it is chosen as it is shown.
    cfg.webLoginName[3] = u"合作站%d号";
    EXPECT_EQ(PartnerName(cfg, 3), u"合作站3号");
    EXPECT_EQ(PartnerNumber(1, listed, u"合作站3号", cfg), 3);
    EXPECT_FALSE(PartnerName(cfg, 5));
}

// The partner names are formats with their number as the one argument;
// nothing else in them is formatted.
TEST(WebLinks, FormatWithIndex) {
    // The first %d, %i or %u takes the index and %% becomes one percent sign; every other sequence
    // stays as written.
    const struct {
        const char16_t* format;
        std::int32_t index;
        const char16_t* shown;
    } cases[] = {
        {u"Partner%d", 2, u"Partner2"},
        {u"合作%i号", 3, u"合作3号"},
        {u"%u", 12, u"12"},
        {u"100%% %d", 2, u"100% 2"},
        {u"%d-%d", 2, u"2-%d"},    // only the first takes the number
        {u"%s%d", 4, u"%s4"},      // no other conversion reads anything
        {u"%n%x%", 5, u"%n%x%"},
        {u"plain", 5, u"plain"},
        {u"", 5, u""},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatWithIndex(c.format, c.index), c.shown) << text::to_utf8(c.format);
}

}  // namespace
}  // namespace lobby
