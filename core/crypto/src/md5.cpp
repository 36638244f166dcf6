/*
 * Computes MD5 incrementally. The context holds the four chaining words, the total length in bits
 * and up to 63 bytes not yet hashed. Md5Update feeds whole 64-byte blocks to Md5Transform and
 * keeps the remainder, and Md5Final appends the padding and length through Md5Update before
 * reading the state out. Calls go Md5Init, then any number of Md5Update calls, then one Md5Final;
 * Md5 does all three for one buffer.
 */
#include "crypto/md5.h"

#include <algorithm>
#include <cstring>

namespace crypto {
namespace {

constexpr std::uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// Left-rotation amounts, four per round.
constexpr int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

std::uint32_t rotl(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// Reads the block as 16 little-endian words and runs 64 steps in four rounds of 16. Each round has
// its own mixing function, word order g and rotation set, and the result is added into the state.
void Md5Transform(std::uint32_t state[4], const std::uint8_t block[64]) {
    std::uint32_t x[16];
    for (int i = 0; i < 16; ++i) {
        x[i] = std::uint32_t(block[4 * i]) | std::uint32_t(block[4 * i + 1]) << 8 |
               std::uint32_t(block[4 * i + 2]) << 16 | std::uint32_t(block[4 * i + 3]) << 24;
    }
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i) {
        const int round = i / 16;
        std::uint32_t f;
        int g;
        switch (round) {
            case 0: f = (b & c) | (~b & d); g = i; break;
            case 1: f = (d & b) | (~d & c); g = (5 * i + 1) % 16; break;
            case 2: f = b ^ c ^ d; g = (3 * i + 5) % 16; break;
            default: f = c ^ (b | ~d); g = (7 * i) % 16; break;
        }
        const std::uint32_t next = b + rotl(a + f + kSine[i] + x[g], kShift[round][i % 4]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

}  // namespace

void Md5Init(Md5Context& ctx) {
    ctx.state[0] = 0x67452301;
    ctx.state[1] = 0xefcdab89;
    ctx.state[2] = 0x98badcfe;
    ctx.state[3] = 0x10325476;
    ctx.bit_count = 0;
    std::memset(ctx.buffer, 0, sizeof ctx.buffer);
}

void Md5Update(Md5Context& ctx, std::span<const std::uint8_t> data) {
    // Bytes already waiting in the buffer: the byte count modulo 64, read before the count grows.
    std::size_t used = std::size_t(ctx.bit_count / 8 % 64);
    ctx.bit_count += std::uint64_t(data.size()) * 8;
    std::size_t i = 0;
    if (used > 0) {
        const std::size_t take = std::min(data.size(), 64 - used);
        std::memcpy(ctx.buffer + used, data.data(), take);
        i = take;
        // The buffer is still short of a full block, so nothing is hashed yet.
        if (used + take < 64) return;
        Md5Transform(ctx.state, ctx.buffer);
    }
    for (; i + 64 <= data.size(); i += 64) Md5Transform(ctx.state, data.data() + i);
    // The leftover goes to the start of the buffer, which is free because it was either just
    // hashed or held nothing.
    if (i < data.size()) std::memcpy(ctx.buffer, data.data() + i, data.size() - i);
}

Md5Digest Md5Final(Md5Context& ctx) {
    const std::uint64_t bits = ctx.bit_count;
    std::uint8_t tail[72] = {0x80};
    const std::size_t used = std::size_t(bits / 8 % 64);
    // Padding brings the length to 56 modulo 64 before the 8 length bytes. With 10 bytes used, pad
    // is 46 and the total ends at 64; with 60 used, pad is 60 and the total ends at 128. pad is at
    // least 1, so the 0x80 byte is never overwritten, and the 72-byte tail covers the largest case
    // of 64 plus 8.
    const std::size_t pad = used < 56 ? 56 - used : 120 - used;
    for (int k = 0; k < 8; ++k) tail[pad + k] = std::uint8_t(bits >> (8 * k));
    Md5Update(ctx, std::span(tail, pad + 8));
    Md5Digest digest;
    // Each state word is written least significant byte first.
    for (int i = 0; i < 16; ++i) digest[i] = std::uint8_t(ctx.state[i / 4] >> (8 * (i % 4)));
    return digest;
}

Md5Digest Md5(std::span<const std::uint8_t> data) {
    Md5Context ctx;
    Md5Init(ctx);
    Md5Update(ctx, data);
    return Md5Final(ctx);
}

}  // namespace crypto
