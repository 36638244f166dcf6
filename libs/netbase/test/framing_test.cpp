// The shared frame rule: cutting a stream into frames whatever the chunks,
// refusing lengths outside the limits, and the send checks, under both
// libraries' limits.
#include "netbase/framing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace netbase;

namespace {

// The two libraries' rules: largest frame, buffer size, room kept behind held bytes.
struct rule {
    // Used only to tag failure messages.
    const char* name;
    std::uint32_t max;
    std::size_t capacity;
    std::size_t min_room;
};
// 0x3FFFF is 262143 and the buffer is 0x40000, one byte more. A largest frame therefore fits only
// when its first byte sits near the storage's start.
const rule client_rule{"client", 0x3FFFF, 0x40000, 1024};
// Like the client, the server's buffer of 65536 is one byte larger than its largest frame of
// 65535.
const rule server_rule{"server", 65535, 65536, 2048};

// Most significant byte first, as announced_size reads it, so word(12) announces a 16-byte frame.
std::string word(std::uint32_t w) {
    return {static_cast<char>(w >> 24), static_cast<char>(w >> 16), static_cast<char>(w >> 8), static_cast<char>(w)};
}

// A frame of `size` bytes: the length word, a tag, then a pattern from the tag.
std::string frame(std::uint32_t size, std::uint32_t tag) {
    // The word counts only the bytes after itself, hence size - 4. size must be at least 4.
    std::string f = word(size - 4);
    f.resize(size);
    // Bytes depend on both tag and position. A frame cut at a wrong offset, or mixed with a
    // neighbour, therefore fails the comparison.
    for (std::uint32_t i = 4; i < size; ++i) f[i] = static_cast<char>((tag * 31 + i) & 0xFF);
    return f;
}

struct fed {
    std::vector<std::string> frames;
    // Still need_more at the end means the stream ran out with no refusal. Any other value is the
    // refusal that stopped feeding.
    cut_status stop = cut_status::need_more;
    std::uint64_t refused_size = 0;
};

// Feeds `stream` in chunks of `chunk` bytes (as receives would) and cuts frames.
fed feed(const rule& r, const std::string& stream, std::size_t chunk) {
    std::unique_ptr<unsigned char[]> storage(new unsigned char[r.capacity]);
    frame_buffer b(r.max, r.min_room);
    b.attach(storage.get(), r.capacity);
    fed out;
    std::size_t at = 0;
    while (at < stream.size()) {
        // Each receive is capped by the chunk, the stream that is left and room_size. An n of 0
        // would mean compact left no room, and the expectation reports it.
        const std::size_t n = std::min({chunk, stream.size() - at, b.room_size()});
        EXPECT_GT(n, 0u);
        std::memcpy(b.room(), stream.data() + at, n);
        b.commit(n);
        at += n;
        // Every whole frame is cut before compact runs. A refusal returns at once, together with
        // the frames cut so far.
        for (;;) {
            const unsigned char* f = nullptr;
            const cut_result c = b.next(&f);
            if (c.status == cut_status::need_more) break;
            if (c.status != cut_status::frame) {
                out.stop = c.status;
                out.refused_size = c.size;
                return out;
            }
            // The frame is copied out, because f points into storage that compact may move.
            out.frames.emplace_back(reinterpret_cast<const char*>(f), static_cast<std::size_t>(c.size));
        }
        b.compact();
    }
    return out;
}

}  // namespace

TEST(FrameBuffer, CutsFramesWhateverTheChunks) {
    for (const rule& r : {client_rule, server_rule}) {
        std::vector<std::string> sent;
        std::string stream;
        // Small and large frames, the smallest and the largest, mixed so that
        // frames straddle the end of the buffer and held bytes must move.
        const std::vector<std::uint32_t> sizes =
            r.max == client_rule.max
                ? std::vector<std::uint32_t>{16, 17, 100, 262143, 16, 70000, 262143, 1000, 200000, 16}
                : std::vector<std::uint32_t>{16, 17, 100, 65535, 16, 40000, 65535, 1000, 50000, 16};
        for (std::uint32_t size : sizes) {
            sent.push_back(frame(size, static_cast<std::uint32_t>(sent.size())));
            stream += sent.back();
        }
        // Each chunk size is tried. For the server with the whole stream, the first receive is
        // capped at 65536 bytes. The 16, 17 and 100-byte frames are cut, leaving 65403 bytes held
        // from offset 133 with no room behind them. Since 0 is below 2048, compact moves them to
        // the front for the rest of the 65535-byte frame.
        for (std::size_t chunk : {std::size_t{1}, std::size_t{3}, std::size_t{1023}, std::size_t{4096},
                                  std::size_t{65536}, std::size_t{262144}, stream.size()}) {
            const fed out = feed(r, stream, chunk);
            // Every frame cut and no refusal: the last frame ends the stream exactly, so the final
            // cut reports need_more.
            EXPECT_EQ(out.stop, cut_status::need_more) << r.name << " " << chunk;
            ASSERT_EQ(out.frames.size(), sent.size()) << r.name << " " << chunk;
            for (std::size_t i = 0; i < sent.size(); ++i)
                EXPECT_EQ(out.frames[i], sent[i]) << r.name << " " << chunk << " #" << i;
        }
    }
}

TEST(FrameBuffer, RefusesLengthsOutsideTheLimits) {
    struct {
        const rule& r;
        std::uint32_t word;
        cut_status want;
        std::uint64_t size;
    } cases[] = {
        {client_rule, 0, cut_status::too_short, 4},
        {client_rule, 11, cut_status::too_short, 15},
        {client_rule, 262140, cut_status::too_long, 262144},
        {client_rule, 0xFFFFFFFF, cut_status::too_long, 0x100000003ull},  // no wrap to a small size
        {server_rule, 11, cut_status::too_short, 15},
        {server_rule, 65532, cut_status::too_long, 65536},
        {server_rule, 0xFFFFFFFD, cut_status::too_long, 0x100000001ull},
    };
    // Each row's size is its word plus 4. For example, 262140 gives 262144, one over the client's
    // limit.
    for (const auto& c : cases) {
        const std::string stream = frame(16, 1) + word(c.word);
        // With 1-byte chunks the bad word arrives over four receives. With 64-byte chunks it
        // arrives in the same receive as the frame before it.
        for (std::size_t chunk : {std::size_t{1}, std::size_t{64}}) {
            const fed out = feed(c.r, stream, chunk);
            EXPECT_EQ(out.frames.size(), 1u) << c.word;  // the frame before it still comes
            EXPECT_EQ(out.stop, c.want) << c.word;
            EXPECT_EQ(out.refused_size, c.size) << c.word;
        }
    }
}

TEST(CutFrame, LengthsAtAndAroundTheBounds) {
    struct {
        std::string bytes;
        cut_status status;
        std::uint64_t size;
    } rows[] = {
        {"", cut_status::need_more, 0},
        {std::string(3, '\0'), cut_status::need_more, 0},
        {word(12), cut_status::need_more, 16},
        {word(12) + std::string(12, 'a'), cut_status::frame, 16},
        {word(12) + std::string(20, 'a'), cut_status::frame, 16},
        {word(65531), cut_status::need_more, 65535},
        {word(65532), cut_status::too_long, 65536},
    };
    for (const auto& r : rows) {
        // Under the server limit, word(65531) announces exactly 65535, which is allowed but still
        // waiting for bytes. word(65532) announces 65536, one byte over.
        const cut_result got = cut_frame(r.bytes.data(), r.bytes.size(), server_rule.max);
        EXPECT_EQ(got.status, r.status) << r.bytes.size();
        EXPECT_EQ(got.size, r.size) << r.bytes.size();
    }
    EXPECT_EQ(cut_refusal_text({cut_status::too_short, 15}, 65535), "数据包长度小于最小值, pack_len=15, min_pack_len=16");
    EXPECT_EQ(cut_refusal_text({cut_status::too_long, 262144}, 262143),
              "数据包长度大于最大值, pack_len=262144, max_pack_len=262143");
}

TEST(SendChecks, RefusalsInOrderWithEachLibrarysLine) {
    std::string wrong = frame(24, 0);
    wrong[3] = 16;  // announces 20 bytes
    // The 65536-byte frame is too long under the server limit but allowed under the client's
    // 0x3FFFF.
    const std::string big = frame(65536, 0);
    const std::string ok = frame(16, 0);
    struct {
        const char* frame;
        std::uint64_t length;
        std::uint32_t max;
        send_refusal want;
        const char* client_line;
        const char* server_line;
    } rows[] = {
        {nullptr, 16, 65535, send_refusal::null_frame, "发送包为NULL,  len=16", "发送包为NULL,  len=16"},
        {ok.data(), 15, 65535, send_refusal::too_short, "要发送的数据超过协议最小长度, len=15, min_len=16",
         "要发送的数据超过协议最小长度, len=15, min_len=16"},
        {wrong.data(), 24, 65535, send_refusal::wrong_length, "要发送的数据长度不对, pack_len=24, len =20",
         "要发送的数据长度不对, pack_len=20, len =24"},
        {big.data(), 65536, 65535, send_refusal::too_long, "要发送的数据超过协议最大长度, len=65536, max_len=65535",
         "要发送的数据超过协议最大长度, len=65536, max_len=65535"},
        {big.data(), 65536, 0x3FFFF, send_refusal::none, "", ""},
        {ok.data(), 16, 65535, send_refusal::none, "", ""},
    };
    for (const auto& r : rows) {
        // Each row is checked in both styles. Only the wrong_length row prints differently, with
        // its two numbers swapped.
        const send_refusal got = check_send(r.frame, r.length, r.max);
        EXPECT_EQ(got, r.want) << r.client_line;
        EXPECT_EQ(send_refusal_text(got, r.frame, r.length, r.max, pack_len_is::given), r.client_line);
        EXPECT_EQ(send_refusal_text(got, r.frame, r.length, r.max, pack_len_is::announced), r.server_line);
    }
}
