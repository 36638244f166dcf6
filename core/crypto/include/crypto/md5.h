// MD5 message digest (RFC 1321).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace crypto {

struct Md5Context {
    std::uint32_t state[4];
    std::uint64_t bit_count;
    std::uint8_t buffer[64];
};

using Md5Digest = std::array<std::uint8_t, 16>;

void Md5Init(Md5Context& ctx);
void Md5Update(Md5Context& ctx, std::span<const std::uint8_t> data);
Md5Digest Md5Final(Md5Context& ctx);

// The digest of one byte string.
Md5Digest Md5(std::span<const std::uint8_t> data);

}  // namespace crypto
