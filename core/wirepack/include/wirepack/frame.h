// Parsing a frame received from the network: the message object's Parse
// trusts the frame's own length word, so every boundary checks that word
// against the length it was handed first.
#pragma once

#include "wirepack/wirepack.h"

#include <cstddef>
#include <cstdint>

namespace wirepack {

// True when frame holds a whole message: at least the header, and a length
// word that counts exactly the bytes after it.
inline bool FrameLengthAgrees(const void* frame, std::size_t length) noexcept {
    if (frame == nullptr || length < kHeaderSize) return false;
    const auto* p = static_cast<const std::uint8_t*>(frame);
    const std::uint64_t word = (std::uint64_t{p[0]} << 24) | (std::uint64_t{p[1]} << 16) |
                               (std::uint64_t{p[2]} << 8) | std::uint64_t{p[3]};
    return word + 4 == length;
}

// Parses a received frame of `length` bytes into reader; false, with the
// reader untouched, when the length word disagrees, else Parse's result.
inline bool ParseFrame(IMsgReader* reader, const void* frame, std::size_t length) {
    return reader != nullptr && FrameLengthAgrees(frame, length) && reader->Parse(frame);
}

}  // namespace wirepack
