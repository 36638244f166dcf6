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
