#include "frames.h"
#include "peer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zorvclt;

namespace {

// Feeds `stream` in chunks of `chunk` bytes (as receives would) and cuts frames.
struct fed {
    std::vector<std::string> frames;
    frame_reader::status stop = frame_reader::status::need_more;
    std::uint64_t refused_size = 0;
};

fed feed(const std::string& stream, std::size_t chunk) {
    frame_reader r;
    fed out;
    std::size_t at = 0;
    while (at < stream.size()) {
        const std::size_t n = std::min<std::size_t>({chunk, stream.size() - at, r.room_size()});
        EXPECT_GT(n, 0u);
        std::memcpy(r.room(), stream.data() + at, n);
        r.commit(static_cast<std::uint32_t>(n));
        at += n;
        for (;;) {
            const auto c = r.next();
            if (c.what == frame_reader::status::need_more) break;
            if (c.what != frame_reader::status::frame) {
                out.stop = c.what;
                out.refused_size = c.size;
                return out;
            }
            out.frames.emplace_back(reinterpret_cast<const char*>(c.frame), c.size);
        }
        r.compact();
    }
    return out;
}

}  // namespace

TEST(FrameReader, CutsFramesWhateverTheChunks) {
    std::vector<std::string> sent;
    std::string stream;
    // Small and large frames, the smallest and the largest, mixed so that
    // frames straddle the end of the buffer and held bytes must move.
    for (std::uint32_t size : {16u, 17u, 100u, 262143u, 16u, 70000u, 262143u, 1000u, 200000u, 16u}) {
        sent.push_back(peer::frame(size, static_cast<std::uint32_t>(sent.size())));
        stream += sent.back();
    }
    for (std::size_t chunk : std::vector<std::size_t>{1, 3, 1023, 4096, 65536, 262144, stream.size()}) {
        const fed out = feed(stream, chunk);
        EXPECT_EQ(out.stop, frame_reader::status::need_more) << chunk;
        ASSERT_EQ(out.frames.size(), sent.size()) << chunk;
        for (std::size_t i = 0; i < sent.size(); ++i) EXPECT_EQ(out.frames[i], sent[i]) << chunk << " #" << i;
    }
}

TEST(FrameReader, RefusesLengthsOutsideTheLimits) {
    struct { std::uint32_t word; frame_reader::status want; std::uint64_t size; } cases[] = {
        {0, frame_reader::status::too_short, 4},
        {11, frame_reader::status::too_short, 15},
        {262140, frame_reader::status::too_long, 262144},
        {0xFFFFFFFF, frame_reader::status::too_long, 0x100000003ull},  // no wrap to a small size
    };
    for (const auto& c : cases) {
        std::string stream = peer::frame(16, 1);
        for (int i = 0; i < 4; ++i) stream += static_cast<char>(c.word >> (24 - 8 * i));
        for (std::size_t chunk : {std::size_t{1}, std::size_t{64}}) {
            const fed out = feed(stream, chunk);
            EXPECT_EQ(out.frames.size(), 1u) << c.word;  // the frame before it still comes
            EXPECT_EQ(out.stop, c.want) << c.word;
            EXPECT_EQ(out.refused_size, c.size) << c.word;
        }
    }
}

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
    for (int i = 0; i < 300; ++i) q.push({16, reinterpret_cast<unsigned char*>(f.data())});
    WSABUF bufs[max_gather];
    EXPECT_EQ(q.describe(bufs, max_gather), 256u);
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
