#include "zorv_mem.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(PacketMemory, SizesAccountForTheFrontBytes) {
    const pa_mgr h = pa_create_mgr();
    EXPECT_EQ(h, 1u);
    EXPECT_EQ(pa_choose_allocator(h, 100), 116u);
    EXPECT_EQ(pa_alloc_size(h, 116), 100u);
    pa_release_mgr(h);
}

TEST(PacketMemory, SizesNeverWrap) {
    // Below 16 bytes a block has nothing behind P; near 2^32 no block can
    // hold n more bytes, so the largest size is the answer (its allocation fails).
    const struct {
        std::uint32_t n, choose, usable;
    } cases[] = {
        {0u, 16u, 0u},
        {15u, 31u, 0u},
        {16u, 32u, 0u},
        {0xFFFFFFEFu, 0xFFFFFFFFu, 0xFFFFFFDFu},
        {0xFFFFFFF0u, 0xFFFFFFFFu, 0xFFFFFFE0u},
        {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFEFu},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pa_choose_allocator(1, c.n), c.choose) << c.n;
        EXPECT_EQ(pa_alloc_size(1, c.n), c.usable) << c.n;
    }
}

TEST(PacketMemory, FrameIsWrittenInFrontOfThePacket) {
    // Any handle is accepted, even one never handed out.
    for (pa_mgr h : {pa_mgr(1), pa_mgr(0), pa_mgr(0xDEADBEEF)}) {
        for (std::uint32_t size : {16u, 17u, 4096u, 262143u}) {
            auto* p = static_cast<unsigned char*>(pa_alloc_packet(h, size));
            ASSERT_NE(p, nullptr);
            std::memset(p - 16, 0xAB, size);  // the whole frame, header at P - 16
            pa_release_packet(h, p);
        }
    }
    pa_release_packet(1, nullptr);
}
