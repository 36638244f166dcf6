#include "zorv_mem.h"

#include <cstdlib>

namespace {
constexpr std::uint32_t kFront = 16;
}

pa_mgr pa_create_mgr() { return 1; }

void pa_release_mgr(pa_mgr) {}

std::uint32_t pa_choose_allocator(pa_mgr, std::uint32_t n) { return n + kFront; }

std::uint32_t pa_alloc_size(pa_mgr, std::uint32_t n) { return n - kFront; }

void* pa_alloc_packet(pa_mgr, std::uint32_t size) {
    // A block always covers the 16 bytes in front of P.
    auto* block = static_cast<unsigned char*>(std::malloc(size < kFront ? kFront : size));
    return block ? block + kFront : nullptr;
}

void pa_release_packet(pa_mgr, void* packet) {
    if (packet) std::free(static_cast<unsigned char*>(packet) - kFront);
}
