#include "zorv_mem.h"

#include <cstdlib>
#include <limits>

namespace {
constexpr std::uint32_t kFront = 16;
}

pa_mgr pa_create_mgr() { return 1; }

void pa_release_mgr(pa_mgr) {}

// Near 2^32 no block can hold n bytes behind P: the largest size answers,
// and allocating it fails rather than a wrapped small block being handed out.
std::uint32_t pa_choose_allocator(pa_mgr, std::uint32_t n) {
    return n > std::numeric_limits<std::uint32_t>::max() - kFront ? std::numeric_limits<std::uint32_t>::max()
                                                                   : n + kFront;
}

// A block below 16 bytes has nothing behind P.
std::uint32_t pa_alloc_size(pa_mgr, std::uint32_t n) { return n < kFront ? 0 : n - kFront; }

void* pa_alloc_packet(pa_mgr, std::uint32_t size) {
    // A block always covers the 16 bytes in front of P.
    auto* block = static_cast<unsigned char*>(std::malloc(size < kFront ? kFront : size));
    return block ? block + kFront : nullptr;
}

void pa_release_packet(pa_mgr, void* packet) {
    if (packet) std::free(static_cast<unsigned char*>(packet) - kFront);
}
