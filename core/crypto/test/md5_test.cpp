/*
 * Checks the MD5 functions against the RFC 1321 test suite and a million 'a' characters, and
 * checks that Md5Init, then any number of Md5Update calls, then Md5Final give the same digest as
 * one-shot Md5.
 */
#include "crypto/md5.h"

#include "hex.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

using namespace crypto;

namespace {

// Views the string's own bytes, so the span is valid only while that storage lives.
std::span<const std::uint8_t> bytes(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

}  // namespace

TEST(Md5, Rfc1321TestSuite) {
    struct Case { const char* input; const char* digest; };
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases) EXPECT_EQ(to_hex(Md5(bytes(c.input))), c.digest) << '"' << c.input << '"';
}

// Padding crosses a block boundary at 56 bytes; updates split anywhere must
// give the one-shot digest.
TEST(Md5, PiecewiseUpdatesMatchOneShot) {
    std::string data;
    // Uses a 53-character cycle from 'A', so the data does not repeat at the 64-byte block length.
    for (int i = 0; i < 300; ++i) data += char('A' + i % 53);
    // 55 bytes leave room for the padding in one block, 56 need a second block, and the others sit
    // around one and two block lengths.
    for (std::size_t length : {55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u, 128u, 300u}) {
        const std::string_view whole(data.data(), length);
        const Md5Digest expected = Md5(bytes(whole));
        for (std::size_t chunk : {1u, 3u, 7u, 63u, 64u, 65u}) {
            Md5Context ctx;
            Md5Init(ctx);
            // substr clamps the last piece to what remains, so a length that is not a multiple of
            // the chunk still gets all its bytes.
            for (std::size_t at = 0; at < length; at += chunk) Md5Update(ctx, bytes(whole.substr(at, chunk)));
            EXPECT_EQ(Md5Final(ctx), expected) << "length " << length << " chunk " << chunk;
        }
    }
}

TEST(Md5, MillionAs) {
    const std::string data(1000000, 'a');
    EXPECT_EQ(to_hex(Md5(bytes(data))), "7707d6ae4e027c70eea2a935c2296f21");
}
