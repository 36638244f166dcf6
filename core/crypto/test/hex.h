// Hex helpers for the cipher tests.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Writes two lower-case digits per byte, high nibble first, so {0xAB, 0x01} gives "ab01"; an empty
// span gives an empty string.
inline std::string to_hex(std::span<const std::uint8_t> bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (auto b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Reads two digits at a time, so an odd last digit is dropped; a pair std::stoi cannot read
// throws.
inline std::vector<std::uint8_t> from_hex(std::string_view s) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i + 1 < s.size(); i += 2) out.push_back(std::uint8_t(std::stoi(std::string(s.substr(i, 2)), nullptr, 16)));
    return out;
}
