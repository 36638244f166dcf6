// Byte-string helpers for the codec tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// "00 00 00 0C 63 68" -> bytes; spaces are ignored.
inline Bytes hex(const std::string& s) {
    Bytes out;
    int hi = -1;
    for (char c : s) {
        int v = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10
              : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
        if (v < 0) continue;
        if (hi < 0) hi = v;
        else { out.push_back(std::uint8_t(hi * 16 + v)); hi = -1; }
    }
    return out;
}

inline Bytes bytes_of(const void* p, std::size_t n) {
    auto* b = static_cast<const std::uint8_t*>(p);
    return Bytes(b, b + n);
}

// A packet: header with the given kind/id/serial, then the body bytes; the
// length word is computed.
inline Bytes packet(std::uint16_t kind, std::uint16_t id, std::uint32_t serial, const Bytes& body) {
    const std::uint32_t length = 12 + std::uint32_t(body.size());
    Bytes p = {std::uint8_t(length >> 24), std::uint8_t(length >> 16), std::uint8_t(length >> 8), std::uint8_t(length),
               0x63, 0x68, 0, 0,
               std::uint8_t(kind >> 8), std::uint8_t(kind), std::uint8_t(id >> 8), std::uint8_t(id),
               std::uint8_t(serial >> 24), std::uint8_t(serial >> 16), std::uint8_t(serial >> 8), std::uint8_t(serial)};
    p.insert(p.end(), body.begin(), body.end());
    return p;
}
