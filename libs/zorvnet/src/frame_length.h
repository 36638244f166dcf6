// The frame rule of the server side: a 4-byte big-endian count of the bytes
// that follow, 16 to 65535 bytes per frame in all.
#pragma once

#include <cstddef>
#include <cstdint>

namespace frame {

constexpr std::uint32_t min_length = 16;
constexpr std::uint32_t max_length = 65535;

// The frame length the first word announces (the word + 4), without overflow.
inline std::uint64_t announced_length(const void* data) {
    const auto* b = static_cast<const unsigned char*>(data);
    const std::uint32_t word = (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) |
                               (std::uint32_t{b[2]} << 8) | std::uint32_t{b[3]};
    return std::uint64_t{word} + 4;
}

enum class status { need_more, complete, too_short, too_long };

struct scan_result {
    status result;
    std::uint64_t length;  // the announced length (0 while fewer than 4 bytes are there)
};

// Looks at the bytes at the start of a receive buffer.
inline scan_result scan(const void* data, std::size_t available) {
    if (available < 4) return {status::need_more, 0};
    const std::uint64_t length = announced_length(data);
    if (length < min_length) return {status::too_short, length};
    if (length > max_length) return {status::too_long, length};
    return {length <= available ? status::complete : status::need_more, length};
}

}  // namespace frame
