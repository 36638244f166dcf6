// Bit k of a block is bit k of the block read as a little-endian 64-bit
// number, so each table entry n picks bit n-1 of the input word.
#include "crypto/login_cipher.h"

#include <algorithm>
#include <cstddef>

namespace crypto {
namespace {

// Standard DES permutation tables with 1-based entries. permute reads entry n as input bit n-1 in
// this file's little-endian bit order, so the tables need no renumbering.
constexpr std::uint8_t kIP[64] = {
    58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
    62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
    57, 49, 41, 33, 25, 17, 9, 1, 59, 51, 43, 35, 27, 19, 11, 3,
    61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};
constexpr std::uint8_t kFP[64] = {
    40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31,
    38, 6, 46, 14, 54, 22, 62, 30, 37, 5, 45, 13, 53, 21, 61, 29,
    36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,
    34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9, 49, 17, 57, 25};
constexpr std::uint8_t kE[48] = {
    32, 1, 2, 3, 4, 5, 4, 5, 6, 7, 8, 9, 8, 9, 10, 11, 12, 13,
    12, 13, 14, 15, 16, 17, 16, 17, 18, 19, 20, 21, 20, 21, 22, 23, 24, 25,
    24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1};
constexpr std::uint8_t kP[32] = {
    16, 7, 20, 21, 29, 12, 28, 17, 1, 15, 23, 26, 5, 18, 31, 10,
    2, 8, 24, 14, 32, 27, 3, 9, 19, 13, 30, 6, 22, 11, 4, 25};
constexpr std::uint8_t kPC1[56] = {
    57, 49, 41, 33, 25, 17, 9, 1, 58, 50, 42, 34, 26, 18,
    10, 2, 59, 51, 43, 35, 27, 19, 11, 3, 60, 52, 44, 36,
    63, 55, 47, 39, 31, 23, 15, 7, 62, 54, 46, 38, 30, 22,
    14, 6, 61, 53, 45, 37, 29, 21, 13, 5, 28, 20, 12, 4};
constexpr std::uint8_t kPC2[48] = {
    14, 17, 11, 24, 1, 5, 3, 28, 15, 6, 21, 10,
    23, 19, 12, 4, 26, 8, 16, 7, 27, 20, 13, 2,
    41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48,
    44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};
// Rotation counts for the two key halves in each round. They add up to 28, so after round 16 each
// half is back where it started.
constexpr std::uint8_t kShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};
// Eight substitution boxes, each with four rows of sixteen 4-bit outputs, indexed
// [box][row][column].
constexpr std::uint8_t kS[8][4][16] = {
    {{14, 4, 13, 1, 2, 15, 11, 8, 3, 10, 6, 12, 5, 9, 0, 7},
     {0, 15, 7, 4, 14, 2, 13, 1, 10, 6, 12, 11, 9, 5, 3, 8},
     {4, 1, 14, 8, 13, 6, 2, 11, 15, 12, 9, 7, 3, 10, 5, 0},
     {15, 12, 8, 2, 4, 9, 1, 7, 5, 11, 3, 14, 10, 0, 6, 13}},
    {{15, 1, 8, 14, 6, 11, 3, 4, 9, 7, 2, 13, 12, 0, 5, 10},
     {3, 13, 4, 7, 15, 2, 8, 14, 12, 0, 1, 10, 6, 9, 11, 5},
     {0, 14, 7, 11, 10, 4, 13, 1, 5, 8, 12, 6, 9, 3, 2, 15},
     {13, 8, 10, 1, 3, 15, 4, 2, 11, 6, 7, 12, 0, 5, 14, 9}},
    {{10, 0, 9, 14, 6, 3, 15, 5, 1, 13, 12, 7, 11, 4, 2, 8},
     {13, 7, 0, 9, 3, 4, 6, 10, 2, 8, 5, 14, 12, 11, 15, 1},
     {13, 6, 4, 9, 8, 15, 3, 0, 11, 1, 2, 12, 5, 10, 14, 7},
     {1, 10, 13, 0, 6, 9, 8, 7, 4, 15, 14, 3, 11, 5, 2, 12}},
    {{7, 13, 14, 3, 0, 6, 9, 10, 1, 2, 8, 5, 11, 12, 4, 15},
     {13, 8, 11, 5, 6, 15, 0, 3, 4, 7, 2, 12, 1, 10, 14, 9},
     {10, 6, 9, 0, 12, 11, 7, 13, 15, 1, 3, 14, 5, 2, 8, 4},
     {3, 15, 0, 6, 10, 1, 13, 8, 9, 4, 5, 11, 12, 7, 2, 14}},
    {{2, 12, 4, 1, 7, 10, 11, 6, 8, 5, 3, 15, 13, 0, 14, 9},
     {14, 11, 2, 12, 4, 7, 13, 1, 5, 0, 15, 10, 3, 9, 8, 6},
     {4, 2, 1, 11, 10, 13, 7, 8, 15, 9, 12, 5, 6, 3, 0, 14},
     {11, 8, 12, 7, 1, 14, 2, 13, 6, 15, 0, 9, 10, 4, 5, 3}},
    {{12, 1, 10, 15, 9, 2, 6, 8, 0, 13, 3, 4, 14, 7, 5, 11},
     {10, 15, 4, 2, 7, 12, 9, 5, 6, 1, 13, 14, 0, 11, 3, 8},
     {9, 14, 15, 5, 2, 8, 12, 3, 7, 0, 4, 10, 1, 13, 11, 6},
     {4, 3, 2, 12, 9, 5, 15, 10, 11, 14, 1, 7, 6, 0, 8, 13}},
    {{4, 11, 2, 14, 15, 0, 8, 13, 3, 12, 9, 7, 5, 10, 6, 1},
     {13, 0, 11, 7, 4, 9, 1, 10, 14, 3, 5, 12, 2, 15, 8, 6},
     {1, 4, 11, 13, 12, 3, 7, 14, 10, 15, 6, 8, 0, 5, 9, 2},
     {6, 11, 13, 8, 1, 4, 10, 7, 9, 5, 0, 15, 14, 2, 3, 12}},
    {{13, 2, 8, 4, 6, 15, 11, 1, 10, 9, 3, 14, 5, 0, 12, 7},
     {1, 15, 13, 8, 10, 3, 7, 4, 12, 5, 6, 11, 0, 14, 9, 2},
     {7, 11, 4, 1, 9, 12, 14, 2, 0, 6, 10, 13, 15, 3, 5, 8},
     {2, 1, 14, 7, 4, 10, 8, 13, 15, 12, 9, 0, 3, 5, 6, 11}}};

// Builds an N-bit value whose bit i is input bit table[i]-1; input bits the table never names are
// dropped. With kIP, output bit 0 is input bit 57 because the table's first entry is 58.
template <std::size_t N>
std::uint64_t permute(std::uint64_t in, const std::uint8_t (&table)[N]) {
    std::uint64_t out = 0;
    for (std::size_t i = 0; i < N; ++i) out |= ((in >> (table[i] - 1)) & 1u) << i;
    return out;
}

// "Rotate left" of a 28-bit sequence: the first bit (bit 0) moves to the end.
std::uint64_t rotate28(std::uint64_t half, int n) {
    // Bit 0 wraps to the top through the left shift by 28-n, and the mask drops whatever passes
    // bit 27. With n of 1 and half of 1, the result is 1<<27; kShifts only ever gives 1 or 2.
    return ((half >> n) | (half << (28 - n))) & 0x0FFFFFFFu;
}

// Expands the 32-bit half to 48 bits, mixes in the round key, and passes each 6-bit group b
// through box b. Bits 0 and 5 of a group form the row, with bit 0 as the high bit, and bits 1 to 4
// form the column, with bit 1 highest. A group of 33 (bits 0 and 5 set) therefore picks row 3,
// column 0. Box b's four bits land at bits 4b to 4b+3 before P is applied.
std::uint32_t round_function(std::uint32_t r, std::uint64_t key) {
    const std::uint64_t x = permute(r, kE) ^ key;
    std::uint32_t out = 0;
    for (int b = 0; b < 8; ++b) {
        const unsigned six = unsigned(x >> (6 * b)) & 0x3Fu;
        auto s = [six](int k) { return (six >> k) & 1u; };
        const unsigned row = 2 * s(0) + s(5);
        const unsigned column = 8 * s(1) + 4 * s(2) + 2 * s(3) + s(4);
        out |= std::uint32_t(kS[b][row][column]) << (4 * b);
    }
    return std::uint32_t(permute(out, kP));
}

}  // namespace

// Only the first 8 key bytes matter, and byte i fills bits 8i to 8i+7. PC1 keeps 56 bits, split
// into C (bits 0 to 27) and D (bits 28 to 55). Each round key is PC2 of both halves after that
// round's rotation, so K1 already includes the first rotation.
std::optional<DesRoundKeys> DesSetKey(std::string_view key) {
    if (key.size() < 8) return std::nullopt;
    std::uint64_t k = 0;
    for (int i = 0; i < 8; ++i) k |= std::uint64_t(static_cast<std::uint8_t>(key[i])) << (8 * i);
    const std::uint64_t cd = permute(k, kPC1);
    std::uint64_t c = cd & 0x0FFFFFFFu, d = cd >> 28;
    DesRoundKeys keys;
    for (int i = 0; i < 16; ++i) {
        c = rotate28(c, kShifts[i]);
        d = rotate28(d, kShifts[i]);
        keys.k[i] = permute(c | (d << 28), kPC2);
    }
    return keys;
}

void DesCryptBlock(const DesRoundKeys& keys, DesDirection direction,
                   std::span<const std::uint8_t, 8> in, std::span<std::uint8_t, 8> out) {
    std::uint64_t block = 0;
    // Block bytes are read little-endian, and after IP the low 32 bits become L and the high 32
    // bits R.
    for (int i = 0; i < 8; ++i) block |= std::uint64_t(in[i]) << (8 * i);
    block = permute(block, kIP);
    std::uint32_t l = std::uint32_t(block), r = std::uint32_t(block >> 32);
    if (direction == DesDirection::forward) {
        for (int i = 0; i < 16; ++i) {
            const std::uint32_t next_r = l ^ round_function(r, keys.k[i]);
            l = r;
            r = next_r;
        }
    } else {
        // Applies K16 down to K1 to the other half, undoing one forward round per step. Reverse
        // therefore exactly inverts forward under the same keys, and forward inverts reverse.
        for (int i = 15; i >= 0; --i) {
            const std::uint32_t next_l = r ^ round_function(l, keys.k[i]);
            r = l;
            l = next_l;
        }
    }
    // L goes back in the low half and R in the high half with no exchange, so the reverse loop
    // starts from the same L and R that the forward loop ended with.
    block = permute(std::uint64_t(l) | std::uint64_t(r) << 32, kFP);
    for (int i = 0; i < 8; ++i) out[i] = std::uint8_t(block >> (8 * i));
}

bool DesCryptBuffer(std::span<const std::uint8_t> input, std::string_view key,
                    DesDirection direction, std::span<std::uint8_t> output) {
    // Input length rounded up to whole blocks: 13 bytes give 16, and 0 gives 0, which is refused.
    const std::size_t rounded = (input.size() + 7) / 8 * 8;
    if (rounded == 0 || output.size() < rounded) return false;
    // Round keys are derived once and reused for every block.
    const auto keys = DesSetKey(key);
    if (!keys) return false;
    for (std::size_t at = 0; at < rounded; at += 8) {
        std::uint8_t block[8] = {};
        // The last block copies only the bytes that remain (5 for a 13-byte input); the rest stays
        // zero from its initializer.
        const std::size_t take = std::min<std::size_t>(8, input.size() - at);
        for (std::size_t i = 0; i < take; ++i) block[i] = input[at + i];
        // Each block is processed on its own with no chaining, so equal plain blocks give equal
        // cipher blocks.
        DesCryptBlock(*keys, direction, block, output.subspan(at).first<8>());
    }
    return true;
}

}  // namespace crypto
