/*
 * Tests the wish link codecs: the direction and payload kind of codes 1 to 20, byte layouts at
 * fixed offsets, round trips, and the rejection of payloads whose size disagrees with a fixed size
 * or with the header counts. Some counts are chosen so that a 32-bit size calculation would wrap
 * to the payload's real size. Le32 and Grown build the raw payloads for these checks.
 */
#include "wishlink/link_records.h"

#include <gtest/gtest.h>

namespace wishlink {
namespace {

// Packs words little-endian, the order of every count and field on the link.
Bytes Le32(std::initializer_list<std::uint32_t> words) {
    Bytes out;
    for (std::uint32_t w : words)
        for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(w >> (8 * i)));
    return out;
}

// Resizes to size, padding with zeros or cutting the tail, to make payloads a little off.
Bytes Grown(Bytes b, std::size_t size) {
    b.resize(size, 0);
    return b;
}

TEST(WishLinkCodes, DirectionAndPayloadOfEveryCode) {
    struct Case {
        std::uint32_t code;
        bool toWish;
        Payload payload;
    };
    // Codes 5, 8, 9, 11, 14, 17 and 19 go wish to lobby; only 1, 2, 6, 8 and 9 have their own
    // payload kinds.
    const Case cases[] = {
        {1, true, Payload::Money},   {2, true, Payload::TaskFinished}, {3, true, Payload::Args},
        {4, true, Payload::Args},    {5, false, Payload::Args},        {6, true, Payload::Login},
        {7, true, Payload::Args},    {8, false, Payload::Items},       {9, false, Payload::Items},
        {10, true, Payload::Args},   {11, false, Payload::Args},       {12, true, Payload::Args},
        {13, true, Payload::Args},   {14, false, Payload::Args},       {15, true, Payload::Args},
        {16, true, Payload::Args},   {17, false, Payload::Args},       {18, true, Payload::Args},
        {19, false, Payload::Args},  {20, true, Payload::Args},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsLobbyToWish(c.code), c.toWish) << c.code;
        EXPECT_EQ(PayloadOf(c.code), c.payload) << c.code;
    }
    // 0 and 21 lie outside the code range.
    EXPECT_FALSE(IsLobbyToWish(0));
    EXPECT_FALSE(IsLobbyToWish(21));
}

TEST(WishLinkArgs, ExactlySixteenBytes) {
    const Bytes good = EncodeArgs({{1, 2, 0xFFFFFFFF, 4}});
    ASSERT_EQ(good.size(), 16u);
    EXPECT_EQ(good, Le32({1, 2, 0xFFFFFFFF, 4}));
    const auto args = DecodeArgs(good);
    ASSERT_TRUE(args);
    EXPECT_EQ(args->words[2], 0xFFFFFFFFu);
    // Padding or cutting the good record must fail for every size other than 16.
    for (std::size_t size : {0u, 4u, 15u, 17u, 32u})
        EXPECT_FALSE(DecodeArgs(Grown(good, size))) << size;
}

TEST(WishLinkTaskFinished, RoundTripAndSizes) {
    const WishTaskFinished t{7, 3, 1, 5, -2};
    const Bytes b = EncodeTaskFinished(t);
    ASSERT_EQ(b.size(), 20u);
    const auto back = DecodeTaskFinished(b);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->taskId, 7);
    EXPECT_EQ(back->goalId, 3);
    EXPECT_EQ(back->finished, 1);
    EXPECT_EQ(back->progress, 5);
    EXPECT_EQ(back->finalValue, -2);
    for (std::size_t size : {0u, 16u, 19u, 21u}) EXPECT_FALSE(DecodeTaskFinished(Grown(b, size))) << size;
}

TEST(WishLinkMoney, LayoutOfOneRecord) {
    WishMoneyLists lists;
    lists.first.push_back({3, 0x0102030405060708LL, u"晶券"});
    const Bytes b = EncodeMoney(lists);
    // Two 4-byte counts plus one 144-byte record.
    ASSERT_EQ(b.size(), 8u + 144u);
    EXPECT_EQ(b[0], 1);  // first count
    EXPECT_EQ(b[4], 0);  // second count
    EXPECT_EQ(b[8], 3);  // currency
    EXPECT_EQ(b[12], 0); // four unused bytes
    EXPECT_EQ(b[16], 0x08);  // amount, little-endian
    EXPECT_EQ(b[23], 0x01);
    EXPECT_EQ(b[24], 0x76);  // 晶 U+6676
    EXPECT_EQ(b[25], 0x66);
    EXPECT_EQ(b[28], 0);  // terminating zero
}

TEST(WishLinkMoney, RoundTripBothLists) {
    WishMoneyLists lists;
    lists.first = {{3, 30, u"晶券"}, {2, 2000, u""}};
    lists.second = {{1001, 5, u"碎片"}};
    const auto back = DecodeMoney(EncodeMoney(lists));
    ASSERT_TRUE(back);
    ASSERT_EQ(back->first.size(), 2u);
    ASSERT_EQ(back->second.size(), 1u);
    EXPECT_EQ(back->first[0].name, u"晶券");
    EXPECT_EQ(back->first[1].amount, 2000);
    EXPECT_EQ(back->second[0].currency, 1001);
}

TEST(WishLinkMoney, SizesMustMatchTheCounts) {
    WishMoneyLists one;
    one.second = {{7, 1, u"x"}};
    const Bytes good = EncodeMoney(one);
    struct Case {
        const char* what;
        Bytes data;
        bool ok;
    };
    // Counts of 0x80000000 each sum to 2^32, which is 0 in 32 bits and would match 8 bytes;
    // 0x1C71C72 records of 144 bytes total 2^32 + 32, so the 40-byte payload matches only a
    // wrapped product; two counts of 0xFFFFFFFF cannot match 8 bytes.
    const Case cases[] = {
        {"empty lists", Le32({0, 0}), true},
        {"seven bytes", Bytes(7, 0), false},
        {"one record", good, true},
        {"one byte short", Bytes(good.begin(), good.end() - 1), false},
        {"one byte long", Grown(good, good.size() + 1), false},
        {"counts wrap 32 bits", Grown(Le32({0x80000000u, 0x80000000u}), 8), false},
        {"count times size wraps 32 bits", Grown(Le32({0x1C71C72u, 0}), 8 + 0x1C71C72ull * 144 % 0x100000000ull), false},
        {"huge first count", Le32({0xFFFFFFFFu, 0xFFFFFFFFu}), false},
    };
    for (const Case& c : cases) EXPECT_EQ(DecodeMoney(c.data).has_value(), c.ok) << c.what;
}

TEST(WishLinkMoney, NameIsBoundedByItsRecord) {
    WishMoneyLists lists;
    lists.first = {{1, 1, u""}};
    Bytes b = EncodeMoney(lists);
    // 128 bytes of 'A' fill the 64-unit name room with 0x4141 units and no zero.
    for (std::size_t i = 0; i < 128; ++i) b[8 + 16 + i] = 'A';  // no zero in the name
    const auto back = DecodeMoney(b);
    ASSERT_TRUE(back);
    // The Reader stops at the end of the room, so all 64 units come back.
    EXPECT_EQ(back->first[0].name.size(), 64u);
    // A long name is cut to 63 units on the way out.
    lists.first[0].name = std::u16string(100, u'名');
    const auto cut = DecodeMoney(EncodeMoney(lists));
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->first[0].name.size(), 63u);
}

TEST(WishLinkItems, LayoutAndRoundTrip) {
    std::vector<WishItem> items = {{12, 10, u"玩偶", u"http://h/a.png", 0, 5}, {70000, 0, u"", u"", 2, 150}};
    const Bytes b = EncodeItems(items);
    // Four bytes of count plus two 656-byte records.
    ASSERT_EQ(b.size(), 4u + 2 * 656u);
    EXPECT_EQ(b[4 + 0], 12);
    EXPECT_EQ(b[4 + 4], 10);
    // The picture starts 136 bytes into the record.
    EXPECT_EQ(b[4 + 136], 'h');
    EXPECT_EQ(b[4 + 652], 5);
    const auto back = DecodeItems(b);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->size(), 2u);
    EXPECT_EQ((*back)[0].name, u"玩偶");
    EXPECT_EQ((*back)[0].picture, u"http://h/a.png");
    EXPECT_EQ((*back)[1].goalId, 70000u);
    EXPECT_EQ((*back)[1].state, 2u);
    EXPECT_EQ((*back)[1].done, 150u);
}

TEST(WishLinkItems, SizesMustMatchTheCount) {
    // Three default items; setting the low count byte to 4 announces a record the payload lacks.
    const Bytes three = EncodeItems(std::vector<WishItem>(3));
    Bytes fourAnnounced = three;
    fourAnnounced[0] = 4;
    struct Case {
        const char* what;
        Bytes data;
        bool ok;
    };
    // 0x63E7064 * 656 is 2^36 + 64, so with the header the wrapped size is 68 bytes, which the
    // 64-bit check rejects.
    const Case cases[] = {
        {"no count", Bytes(3, 0), false},
        {"zero items", Le32({0}), true},
        {"three items", three, true},
        {"four announced, three sent", fourAnnounced, false},
        {"one byte long", Grown(three, three.size() + 1), false},
        // 0x63E7064 * 656 + 4 wraps to a small number in 32 bits.
        {"count wraps 32 bits", Grown(Le32({0x63E7064u}), std::size_t((4 + 0x63E7064ull * 656) & 0xFFFFFFFFu)), false},
    };
    for (const Case& c : cases) EXPECT_EQ(DecodeItems(c.data).has_value(), c.ok) << c.what;
}

TEST(WishLinkItems, LongTextsAreCutToTheirRoom) {
    WishItem item;
    item.name = std::u16string(80, u'n');
    item.picture = std::u16string(300, u'p');
    const auto back = DecodeItems(EncodeItems({item}));
    ASSERT_TRUE(back);
    // Rooms of 64 and 256 units keep 63 and 255 units plus the zero.
    EXPECT_EQ((*back)[0].name.size(), 63u);
    EXPECT_EQ((*back)[0].picture.size(), 255u);
}

TEST(WishLinkText, TerminatedInsideThePayload) {
    EXPECT_EQ(DecodeText(EncodeText(u"uid:1")), u"uid:1");
    EXPECT_EQ(DecodeText(EncodeText(u"")), u"");
    Bytes unterminated = EncodeText(u"ab");
    // Cutting "ab" to four bytes removes its terminating zero unit.
    unterminated.resize(4);
    EXPECT_FALSE(DecodeText(unterminated));
    EXPECT_FALSE(DecodeText(Bytes{}));
    EXPECT_FALSE(DecodeText(Bytes{'a', 0, 0}));  // odd size
}

TEST(WishLinkLogin, FormatsAndParsesTheSevenKeys) {
    WishLogin in{10001, u"0a1b2c3d", 65536, u"test", 1, 3, 0};
    const std::u16string text = FormatLoginText(in);
    EXPECT_EQ(text, u"uid:10001/pwd:0a1b2c3d/mytoken:65536/myaccount:test/nettype:1/platform:3/logintype:0");
    WishLogin out;
    int found = 0;
    ASSERT_TRUE(ParseLoginText(text, out, &found));
    EXPECT_EQ(found, 7);
    EXPECT_EQ(out.userId, 10001);
    EXPECT_EQ(out.password, u"0a1b2c3d");
    EXPECT_EQ(out.token, 65536);
    EXPECT_EQ(out.account, u"test");
    EXPECT_EQ(out.netType, 1);
    EXPECT_EQ(out.platform, 3);
}

TEST(WishLinkLogin, KeysInAnyCaseAndPartialStrings) {
    struct Case {
        std::u16string text;
        bool ok;
        int found;
    };
    // The second text skips nettype, so matching stops after myaccount with four keys; the third
    // starts with pwd, so none match; empty or non-numeric values are accepted and read as 0 or
    // empty text.
    const Case cases[] = {
        {u"UID:1/PWD:ab/MYTOKEN:2/MYACCOUNT:x/NETTYPE:0/PLATFORM:0/LOGINTYPE:1", true, 7},
        {u"uid:1/pwd:ab/mytoken:2/myaccount:x/platform:0/logintype:1", false, 4},
        {u"pwd:ab/uid:1", false, 0},
        {u"", false, 0},
        {u"uid:-5/pwd:/mytoken:x/myaccount:/nettype:/platform:/logintype:", true, 7},
    };
    for (const Case& c : cases) {
        WishLogin out;
        int found = -1;
        EXPECT_EQ(ParseLoginText(c.text, out, &found), c.ok);
        EXPECT_EQ(found, c.found);
    }
    WishLogin partial;
    // found may be null; fields read before the missing key are kept and later ones keep their
    // defaults.
    ParseLoginText(u"uid:9/pwd:cc/mytoken:4/myaccount:z/platform:1", partial);
    EXPECT_EQ(partial.userId, 9);
    EXPECT_EQ(partial.account, u"z");
    EXPECT_EQ(partial.platform, 0);
}

TEST(WishLinkHandles, WordsSignExtend) {
    EXPECT_EQ(HandleWord(0x00010FA2u), 0x00010FA2u);
    EXPECT_EQ(WordHandle(0x00010FA2u), std::uintptr_t(0x00010FA2u));
    // The high bit of the word is extended into the upper half of the pointer.
    EXPECT_EQ(WordHandle(0xFFFFFFFEu), std::uintptr_t(std::intptr_t(-2)));
}

}  // namespace
}  // namespace wishlink
