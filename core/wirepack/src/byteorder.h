#pragma once

#include <cstdint>
#include <cstring>

namespace wirepack::detail {

inline std::uint32_t load_be32(const std::uint8_t* p) noexcept {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}
inline std::uint16_t load_be16(const std::uint8_t* p) noexcept {
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}
inline std::uint64_t load_be64(const std::uint8_t* p) noexcept {
    return (std::uint64_t(load_be32(p)) << 32) | load_be32(p + 4);
}
inline void store_be32(std::uint8_t* p, std::uint32_t v) noexcept {
    p[0] = std::uint8_t(v >> 24); p[1] = std::uint8_t(v >> 16); p[2] = std::uint8_t(v >> 8); p[3] = std::uint8_t(v);
}
inline void store_be16(std::uint8_t* p, std::uint16_t v) noexcept {
    p[0] = std::uint8_t(v >> 8); p[1] = std::uint8_t(v);
}
inline void store_be64(std::uint8_t* p, std::uint64_t v) noexcept {
    store_be32(p, std::uint32_t(v >> 32)); store_be32(p + 4, std::uint32_t(v));
}

// Copies n bytes of UTF-16 units, swapping the two bytes of each unit.
inline void copy_swapped16(std::uint8_t* dst, const std::uint8_t* src, std::uint32_t n) noexcept {
    for (std::uint32_t i = 0; i + 1 < n; i += 2) {
        const std::uint8_t a = src[i], b = src[i + 1];
        dst[i] = b;
        dst[i + 1] = a;
    }
}

// The UTF-16 type code that names the host's byte order.
std::uint8_t host_utf16_type() noexcept;
// True when a UTF-16 value tagged `type` must be swapped to reach host order.
bool utf16_needs_swap(std::uint8_t type) noexcept;

}  // namespace wirepack::detail
