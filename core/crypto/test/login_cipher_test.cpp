// Golden values come from des_vectors.py beside this file, a separate
// implementation that also reproduces textbook DES answers.
#include "crypto/login_cipher.h"
#include "text/ansi.h"

#include "hex.h"

#include <gtest/gtest.h>

#include <string>

using namespace crypto;

namespace {

// n printable characters, none repeated within a block (as des_vectors.py).
std::u16string sample_text(std::size_t n) {
    std::u16string s;
    // Since 7 and 94 share no factor, the first 94 characters are all different and stay within
    // '!'..'~'; for example, i = 1 gives 0x21 + 7 = 0x28.
    for (std::size_t i = 0; i < n; ++i) s += char16_t(0x21 + (i * 7) % 94);
    return s;
}

// Widens each byte to one char16_t, which is right only for ASCII text such as the hex vectors.
std::u16string u16(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

}  // namespace

// For each key and block, both directions are checked against the vectors, and each direction's
// output is fed to the other to show that they undo each other under one key schedule.
TEST(LoginCipher, BlockMatchesReferenceInBothDirections) {
    struct Case { const char* key; const char* plain; const char* forward; const char* reverse; };
    const Case cases[] = {
        {"5277336b517a376d", "0000000000000000", "f55c67519712e51c", "f42e1464ed5cb9ac"},
        {"5277336b517a376d", "0123456789abcdef", "c2c9ce9295015197", "6f096412bfadc6e2"},
        {"5277336b517a376d", "ffffffffffffffff", "f3d39d9e03c87e8b", "f751a5b03d14c802"},
        {"133457799bbcdff1", "0123456789abcdef", "d172a2135bdccb97", "f413b81e856a38f0"},
        {"0000000000000000", "0000000000000000", "acec93d9a7c03c98", "5cdc63e65bc03c64"},
    };
    for (const auto& c : cases) {
        const auto key_bytes = from_hex(c.key);
        // DesSetKey takes the raw key bytes as a std::string; its empty result would end this test
        // before the blocks are touched.
        const auto keys = DesSetKey(std::string(key_bytes.begin(), key_bytes.end()));
        ASSERT_TRUE(keys);
        const auto plain = from_hex(c.plain);
        std::uint8_t fwd[8], rev[8], back[8];
        // The fixed-extent span needs 8 bytes, which the 16 digits of each plain vector give.
        DesCryptBlock(*keys, DesDirection::forward, std::span<const std::uint8_t, 8>(plain.data(), 8), fwd);
        DesCryptBlock(*keys, DesDirection::reverse, std::span<const std::uint8_t, 8>(plain.data(), 8), rev);
        EXPECT_EQ(to_hex(fwd), c.forward) << c.key << " " << c.plain;
        EXPECT_EQ(to_hex(rev), c.reverse) << c.key << " " << c.plain;
        DesCryptBlock(*keys, DesDirection::reverse, fwd, back);
        EXPECT_EQ(to_hex(back), c.plain);
        DesCryptBlock(*keys, DesDirection::forward, rev, back);
        EXPECT_EQ(to_hex(back), c.plain);
    }
}

// The lengths sit at block edges: 0, 1, 8 and 9 bytes, and 56, 57, 63 and 127, whose first seven
// blocks are the same.
TEST(LoginCipher, EncryptToHexVectorsAndRoundTrip) {
    struct Case { std::size_t length; const char* hex; };
    const Case cases[] = {
        {0, ""},
        {1, "6f4cc0097bb6475e"},
        {8, "a02ac4417369713a"},
        {9, "a02ac4417369713a5a09cd15976bf830"},
        {56, "a02ac4417369713a3fbafb7549ee0adef80d3a17c3c76ea0ae816db250e752381cd6a7d082ba25bea44bd087e751dad29fe0bd0aae03aeeb"},
        {57, "a02ac4417369713a3fbafb7549ee0adef80d3a17c3c76ea0ae816db250e752381cd6a7d082ba25bea44bd087e751dad29fe0bd0aae03aeeb669addfe6f42d9d1"},
        {63, "a02ac4417369713a3fbafb7549ee0adef80d3a17c3c76ea0ae816db250e752381cd6a7d082ba25bea44bd087e751dad29fe0bd0aae03aeeb9ead1b7f1be45091"},
        {127, "a02ac4417369713a3fbafb7549ee0adef80d3a17c3c76ea0ae816db250e752381cd6a7d082ba25bea44bd087e751dad29fe0bd0aae03aeeb0e346502093efc57a293a74a42075c7f9cb7615f5a42da83000f7999e6aa60e9b4164f8f2927c8a3b80bcb590047313d01eb3bf279716a7364e18b64447746925df94294ae29b14d"},
    };
    for (const auto& c : cases) {
        const std::u16string password = sample_text(c.length);
        const auto hex = EncryptToHex(password);
        ASSERT_TRUE(hex) << c.length;
        EXPECT_EQ(*hex, u16(c.hex)) << c.length;
        // Each started 8-byte block gives 16 digits: length 9 gives 2 blocks and 32 digits, and
        // length 0 gives none.
        EXPECT_EQ(hex->size(), (c.length + 7) / 8 * 16);
        // Deciphering gives the narrow ANSI bytes, not UTF-16, so it is compared with to_ansi.
        EXPECT_EQ(DecryptFromHex(*hex), text::to_ansi(password)) << c.length;
        // Saved cipher texts may come back in upper case.
        std::string upper(hex->begin(), hex->end());
        // The cast to unsigned char keeps bytes above 0x7F from reaching toupper as negative
        // values.
        for (auto& ch : upper) ch = char(std::toupper(static_cast<unsigned char>(ch)));
        EXPECT_EQ(DecryptFromHex(upper), text::to_ansi(password)) << c.length;
    }
}

// The narrow bytes are enciphered, two per character in code page 936.
TEST(LoginCipher, ChinesePasswordUsesItsAnsiBytes) {
    struct Case { const char* encoding; std::string narrow; const char* hex; };
    const Case cases[] = {
        {"code page 936", "\xD6\xD0\xCE\xC4\xC3\xDC\xC2\xEB", "590a111b1b3b7a84"},
        {"UTF-8", "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAF\x86\xE7\xA0\x81", "fb9b1cf9b991ef55fa432b7c364e1b79"},
    };
    const std::u16string password = u"中文密码";
    int matched = 0;
    for (const auto& c : cases) {
        // The output is rounded up to whole blocks: the 8 bytes of code page 936 need 8, and the
        // 12 UTF-8 bytes need 16.
        std::vector<std::uint8_t> cipher((c.narrow.size() + 7) / 8 * 8);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(c.narrow.data());
        ASSERT_TRUE(DesCryptBuffer(std::span(bytes, c.narrow.size()), "Rw3kQz7m", DesDirection::reverse, cipher));
        EXPECT_EQ(IntsToHex(cipher), c.hex) << c.encoding;
        // Only the encoding equal to this machine's ANSI bytes is run through EncryptToHex and
        // DecryptFromHex; the other is only checked at the block level.
        if (text::to_ansi(password) != c.narrow) continue;
        ++matched;  // the code page of this machine
        EXPECT_EQ(EncryptToHex(password), u16(c.hex)) << c.encoding;
        EXPECT_EQ(DecryptFromHex(std::string_view(c.hex)), c.narrow) << c.encoding;
    }
    // A machine whose code page gives neither byte sequence fails here.
    EXPECT_EQ(matched, 1);
    // The round trip must hold whatever the code page is.
    const auto plain = DecryptFromHex(*EncryptToHex(password));
    ASSERT_TRUE(plain);
    EXPECT_EQ(text::from_ansi(*plain), password);
    for (const std::u16string& text : {password, std::u16string(u"Zürich")})
        EXPECT_EQ(DecryptTextFromHex(*EncryptToHex(text)), text);
    EXPECT_EQ(DecryptTextFromHex(u""), u"");
    // One digit more than kMaxCipherHex is refused, even for an all-zero text.
    EXPECT_FALSE(DecryptTextFromHex(std::u16string(kMaxCipherHex + 1, u'0')));
}

TEST(LoginCipher, TooLongTextsAreRefusedNotCut) {
    EXPECT_TRUE(EncryptToHex(sample_text(kMaxCipherText)));
    // One character over kMaxCipherText fails instead of being cut to the limit.
    EXPECT_FALSE(EncryptToHex(sample_text(kMaxCipherText + 1)));
    EXPECT_FALSE(EncryptToHex(std::u16string(500, u'x')));

    const std::u16string longest = *EncryptToHex(sample_text(kMaxCipherText));
    ASSERT_EQ(longest.size(), kMaxCipherHex);
    EXPECT_EQ(DecryptFromHex(longest), text::to_ansi(sample_text(kMaxCipherText)));
    // A single extra digit takes the text past kMaxCipherHex, so even an incomplete group there is
    // refused.
    EXPECT_FALSE(DecryptFromHex(longest + u"0"));
    EXPECT_FALSE(DecryptFromHex(longest + longest));
}

// A character the ANSI code page cannot hold would come back as another one.
TEST(LoginCipher, TextsTheCodePageCannotHoldAreRefused) {
    // A lone high surrogate has no ANSI form, so enciphering fails instead of storing a substitute
    // character.
    EXPECT_FALSE(EncryptToHex(u"pass\xD800word"));
    EXPECT_TRUE(EncryptToHex(u"password"));
}

TEST(LoginCipher, DecryptOfIncompleteHex) {
    EXPECT_EQ(DecryptFromHex(std::string_view("")), "");
    // Neither empty input nor a lone digit holds a whole 8-digit group, so both give empty text,
    // not failure.
    EXPECT_EQ(DecryptFromHex(std::string_view("a")), "");
    // Cut cipher text deciphers to something, never past its data.
    const std::string hex = "a02ac4417369713a5a09cd15976bf830";
    // Every prefix length from 0 to 32 digits must give a result.
    for (std::size_t n = 0; n <= hex.size(); ++n) EXPECT_TRUE(DecryptFromHex(std::string_view(hex).substr(0, n))) << n;
    // The first 16 digits are exactly the first block, which holds the 8 characters of
    // sample_text(8).
    EXPECT_EQ(DecryptFromHex(std::string_view(hex).substr(0, 16)), text::to_ansi(sample_text(8)));
}

TEST(LoginCipher, KeySetting) {
    const std::u16string password = u"secret";
    // The second field is 0 here as in the other settings used with EncryptToHex, so only the key
    // differs.
    const CipherSettings other{"Another!", 0};
    const auto mine = EncryptToHex(password);
    const auto theirs = EncryptToHex(password, other);
    ASSERT_TRUE(mine && theirs);
    EXPECT_NE(*mine, *theirs);
    EXPECT_EQ(DecryptFromHex(*theirs, other), "secret");
    // Deciphering with the default settings must not recover text enciphered with another key.
    EXPECT_NE(DecryptFromHex(*theirs), "secret");
    // Only the first 8 bytes count; fewer are refused.
    EXPECT_EQ(EncryptToHex(password, {"Rw3kQz7m and more", 0}), mine);
    EXPECT_FALSE(EncryptToHex(password, {"short", 0}));
    EXPECT_FALSE(DecryptFromHex(std::string_view("0011223344556677"), {"short", 0}));
}

TEST(LoginCipher, CryptBufferPadsWithZerosAndReadsOnlyItsInput) {
    // The 9 input bytes sit in front of non-zero bytes that must not be used.
    const std::vector<std::uint8_t> data = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const std::vector<std::uint8_t> padded = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 0, 0, 0, 0};
    for (auto dir : {DesDirection::forward, DesDirection::reverse}) {
        std::vector<std::uint8_t> out(16), expected(16);
        // first(9) hands in only 9 bytes, so the 0xFF bytes after them must not reach the padded
        // second block.
        ASSERT_TRUE(DesCryptBuffer(std::span(data).first(9), "Rw3kQz7m", dir, out));
        ASSERT_TRUE(DesCryptBuffer(padded, "Rw3kQz7m", dir, expected));
        EXPECT_EQ(out, expected);
    }
    // Only the input's own storage, at its exact size, is handed in here.
    const std::vector<std::uint8_t> exact(data.begin(), data.begin() + 9);
    std::vector<std::uint8_t> out(16);
    // 16 output bytes hold the 9 input bytes padded to two blocks.
    EXPECT_TRUE(DesCryptBuffer(exact, "Rw3kQz7m", DesDirection::forward, out));

    std::vector<std::uint8_t> small(15);
    // 15 bytes cannot hold two blocks, so the call fails; the next two calls show that empty input
    // and a 7-byte key also fail.
    EXPECT_FALSE(DesCryptBuffer(exact, "Rw3kQz7m", DesDirection::forward, small));
    EXPECT_FALSE(DesCryptBuffer({}, "Rw3kQz7m", DesDirection::forward, out));
    EXPECT_FALSE(DesCryptBuffer(exact, "1234567", DesDirection::forward, out));
}

// IntsToHex reads each whole 4-byte group as a little-endian 32-bit value and writes its 8 digits
// most significant first, so {01, 02, 03, 04} gives "04030201"; any bytes left over, such as the
// ninth byte 0x77, are dropped.
TEST(LoginCipher, HexForm) {
    struct Case { std::vector<std::uint8_t> bytes; const char* hex; };
    const Case cases[] = {
        {{}, ""},
        {{1, 2, 3}, ""},
        {{0x01, 0x02, 0x03, 0x04}, "04030201"},
        {{0xAB, 0x00, 0x00, 0x00, 0x10, 0x20, 0x30, 0xF0, 0x77}, "000000abf0302010"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IntsToHex(c.bytes), c.hex);
        // HexToInts can only give back whole groups, so the expected bytes are cut to a multiple
        // of 4.
        std::vector<std::uint8_t> whole(c.bytes.begin(), c.bytes.begin() + c.bytes.size() / 4 * 4);
        EXPECT_EQ(HexToInts(c.hex), whole) << c.hex;
    }
    struct Read { const char* hex; std::vector<std::uint8_t> bytes; };
    const Read reads[] = {
        {"F0302010", {0x10, 0x20, 0x30, 0xF0}},
        {"0403020", {}},                                      // no whole group
        {"040302010", {1, 2, 3, 4}},                          // remainder ignored
        {"12zz5678", {0x12, 0, 0, 0}},                        // leading digits only
        {"zz345678ffffffff", {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},  // no leading digit: 0
    };
    for (const auto& r : reads) EXPECT_EQ(HexToInts(r.hex), r.bytes) << r.hex;
}

TEST(PasswordProof, Vectors) {
    struct Case { std::u16string password; std::uint32_t token; const char* proof; };
    const Case cases[] = {
        {u"", 0u, "fe70b76d6d499f9d"},
        {u"secret", 0u, "dc55d60bfb9e285a"},
        {u"secret", 1u, "5b7d54bfba8bfd6e"},
        {u"secret", 4294967295u, "2529ae9ec17226c3"},
        {u"牛牛123", 20130308u, "f78c19565bc7b0c5"},
        {std::u16string(100, u'w'), 305419896u, "dfe333bf2d7bd407"},  // 208 bytes of input
    };
    // Each proof is 16 hex digits, compared as UTF-16; the tokens cover 0, 1 and the largest
    // 32-bit value.
    for (const auto& c : cases) EXPECT_EQ(MakePasswordProof(c.password, c.token), u16(c.proof)) << c.token;
}

TEST(PasswordProof, ConstantSetting) {
    // Changing only the second settings field from the default changes the proof.
    EXPECT_NE(MakePasswordProof(u"secret", 7), MakePasswordProof(u"secret", 7, {"Rw3kQz7m", 1}));
}
