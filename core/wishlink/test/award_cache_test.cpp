/*
 * Tests how AwardCacheName turns a download address into a cache file name: a plain name from the
 * address is used as it is, and every other address becomes 32 lowercase hex digits plus, in some
 * cases, an extension. It also pins down which names IsPlainFileName accepts.
 */
#include "wishlink/award_cache.h"

#include <gtest/gtest.h>

namespace wishlink {
namespace {

// True only for exactly 32 lowercase hex digits followed by the given extension, which may be
// empty.
bool IsDigestName(const std::u16string& name, std::u16string_view extension) {
    if (name.size() != 32 + extension.size()) return false;
    for (std::size_t i = 0; i < 32; ++i)
        if (!((name[i] >= u'0' && name[i] <= u'9') || (name[i] >= u'a' && name[i] <= u'f'))) return false;
    return name.substr(32) == extension;
}

TEST(AwardCacheName, PlainNamesAreUsedAsTheyAre) {
    EXPECT_EQ(AwardCacheName(u"http://127.0.0.1:9180/award/pic1.png"), u"pic1.png");
    EXPECT_EQ(AwardCacheName(u"pic_2-big.JPG"), u"pic_2-big.JPG");
}

TEST(AwardCacheName, EverythingElseBecomesADigest) {
    struct Case {
        std::u16string address;
        std::u16string_view extension;
    };
    // Each address holds a separator, dot segment, query, escape, drive colon, non-ASCII unit,
    // leading dot, 65-unit name or odd extension character; an extension is expected only where a
    // case lists one.
    const Case cases[] = {
        {u"http://h/a/..\\..\\evil.png", u".png"},
        {u"http://h/..", u""},
        {u"http://h/", u""},
        {u"", u""},
        {u"http://h/pic.png?size=2", u".png"},
        {u"http://h/%2e%2e%5cx.png", u".png"},
        {u"http://h/C:evil.exe", u".exe"},
        {u"http://h/图片.png", u".png"},
        {u"http://h/.hidden", u""},
        {u"http://h/" + std::u16string(65, u'a') + u".png", u".png"},
        {u"http://h/x.a$b", u""},
    };
    for (const Case& c : cases) {
        const std::u16string name = AwardCacheName(c.address);
        EXPECT_TRUE(IsDigestName(name, c.extension)) << std::string(name.begin(), name.end());
        // No result may contain a slash, backslash or colon, whether digest or not.
        EXPECT_EQ(name.find_first_of(u"/\\:"), std::u16string::npos);
    }
}

TEST(AwardCacheName, DigestsTellAddressesApart) {
    // Addresses that differ only in the query get different digests, and equal addresses the same
    // one.
    EXPECT_NE(AwardCacheName(u"http://h/p.png?1"), AwardCacheName(u"http://h/p.png?2"));
    EXPECT_EQ(AwardCacheName(u"http://h/p.png?1"), AwardCacheName(u"http://h/p.png?1"));
}

TEST(AwardCacheName, PlainFileNameRule) {
    EXPECT_TRUE(IsPlainFileName(u"a"));
    // 64 units is the longest plain name; 65 is rejected.
    EXPECT_TRUE(IsPlainFileName(std::u16string(64, u'a')));
    EXPECT_FALSE(IsPlainFileName(std::u16string(65, u'a')));
    EXPECT_FALSE(IsPlainFileName(u""));
    EXPECT_FALSE(IsPlainFileName(u".png"));
    EXPECT_FALSE(IsPlainFileName(u"a b"));
    EXPECT_FALSE(IsPlainFileName(u"a/b"));
}

}  // namespace
}  // namespace wishlink
