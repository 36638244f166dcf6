/*
 * Checks send_queue with frames built by peer::frame: describe and consume must hand back every
 * byte exactly once and in order across partial, whole and multi-frame sends, release must see
 * each frame once in push order, and one describe must gather no more than max_gather buffers.
 */
#include "frames.h"
#include "peer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zorvclt;

TEST(SendQueue, DescribesAndConsumesInOrder) {
    std::vector<std::string> frames;
    for (std::uint32_t i = 0; i < 300; ++i) frames.push_back(peer::frame(16 + i, i));
    send_queue q;
    for (auto& f : frames) q.push({static_cast<std::uint32_t>(f.size()), reinterpret_cast<unsigned char*>(f.data())});

    std::vector<unsigned char*> released;
    auto release = [&](unsigned char* p) { released.push_back(p); };
    WSABUF bufs[max_gather];
    std::string out;
    // Sends that take whole frames, parts of frames, and several at once.
    for (std::uint64_t take : {5ull, 11ull, 1ull, 40ull, 100000ull, 3ull, 1000000ull}) {
        if (q.empty()) break;
        const std::uint32_t n = q.describe(bufs, max_gather);
        ASSERT_LE(n, max_gather);
        std::string described;
        for (std::uint32_t i = 0; i < n; ++i) described.append(bufs[i].buf, bufs[i].len);
        const std::size_t took = static_cast<std::size_t>(std::min<std::uint64_t>(take, described.size()));
        out += described.substr(0, took);
        q.consume(took, release);
    }
    EXPECT_TRUE(q.empty());
    std::string all;
    for (auto& f : frames) all += f;
    EXPECT_EQ(out, all);
    ASSERT_EQ(released.size(), frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i)
        EXPECT_EQ(released[i], reinterpret_cast<unsigned char*>(frames[i].data()));
}

TEST(SendQueue, GathersAtMost256) {
    std::string f = peer::frame(16, 0);
    send_queue q;
    // All 300 entries point at one string, which is fine because release only counts.
    for (int i = 0; i < 300; ++i) q.push({16, reinterpret_cast<unsigned char*>(f.data())});
    WSABUF bufs[max_gather];
    EXPECT_EQ(q.describe(bufs, max_gather), 256u);
    // 3205 bytes remove 200 whole 16-byte entries and 5 bytes of the next, leaving 100 entries and
    // a front buffer of 16 - 5 = 11.
    q.consume(16 * 200 + 5, [](unsigned char*) {});
    EXPECT_EQ(q.size(), 100u);
    EXPECT_EQ(q.front_offset(), 5u);
    EXPECT_EQ(q.describe(bufs, max_gather), 100u);
    EXPECT_EQ(bufs[0].len, 11u);
    int freed = 0;
    q.clear([&](unsigned char*) { ++freed; });
    EXPECT_EQ(freed, 100);
    EXPECT_EQ(q.front_offset(), 0u);
}
