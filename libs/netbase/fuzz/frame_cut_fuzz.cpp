// Cutting a byte stream into frames: fed in chunks through a frame buffer,
// it gives the same frames and the same refusal as cut from the whole, and
// every frame handed out agrees with its length word and the limits.
#include "netbase/framing.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// end starts as need_more with size 0, the answer for an empty stream.
struct outcome {
    std::vector<std::string> frames;
    netbase::cut_result end{netbase::cut_status::need_more, 0};
};

// Reference cut: frames are taken from the front of the whole stream until cut_frame answers
// something other than frame.
outcome whole(const unsigned char* data, std::size_t size, std::uint32_t max) {
    outcome out;
    std::size_t at = 0;
    for (;;) {
        const netbase::cut_result c = netbase::cut_frame(data + at, size - at, max);
        if (c.status != netbase::cut_status::frame) {
            out.end = c;
            return out;
        }
        out.frames.emplace_back(reinterpret_cast<const char*>(data + at), static_cast<std::size_t>(c.size));
        at += static_cast<std::size_t>(c.size);
    }
}

outcome chunked(const unsigned char* data, std::size_t size, std::uint32_t max, std::size_t capacity,
                std::size_t min_room, const unsigned char* chunks, std::size_t chunk_count) {
    std::unique_ptr<unsigned char[]> storage(new unsigned char[capacity]);
    netbase::frame_buffer b(max, min_room);
    b.attach(storage.get(), capacity);
    outcome out;
    std::size_t at = 0, k = 0;
    while (at < size) {
        // Chunk byte k gives 1 + 37 × byte bytes, so a byte of 2 gives 75; with no chunk bytes,
        // the whole rest is offered at once, bounded by the room.
        const std::size_t want = chunk_count > 0 ? 1 + chunks[k++ % chunk_count] * 37u : size;
        const std::size_t n = std::min({want, size - at, b.room_size()});
        if (n == 0) __builtin_trap();  // a frame within the limits always fits
        std::memcpy(b.room(), data + at, n);
        b.commit(n);
        at += n;
        for (;;) {
            const unsigned char* f = nullptr;
            const netbase::cut_result c = b.next(&f);
            // need_more ends the inner loop so the next chunk can arrive; any refusal ends the
            // whole run, as it does in whole.
            if (c.status == netbase::cut_status::need_more) break;
            if (c.status != netbase::cut_status::frame) {
                out.end = c;
                return out;
            }
            out.frames.emplace_back(reinterpret_cast<const char*>(f), static_cast<std::size_t>(c.size));
        }
        // compact keeps the partial frame and frees space before the next copy.
        b.compact();
    }
    // After the last chunk the held bytes end where the room begins, so cutting them once more
    // gives the final status to compare with whole.
    out.end = netbase::cut_frame(b.room() - b.held(), b.held(), max);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    if (size < 5) return 0;
    // Small limits too, so short inputs reach the large-frame paths.
    static const std::uint32_t maxes[] = {16, 64, 4096, 65535, 0x3FFFF};
    // The input starts with a header: data[0] picks the limit, data[1] adds 0 to 63 bytes of slack
    // to the capacity, data[2] picks min_room, and data[3] the number of chunk bytes that follow.
    // For example, data[0] = 7 gives max 4096 and a capacity of 4097 to 4160.
    const std::uint32_t max = maxes[data[0] % 5];
    const std::size_t capacity = std::size_t{max} + 1 + data[1] % 64;
    const std::size_t min_room = data[2] % 2 == 0 ? 1024 : 2048;
    const std::size_t chunk_count = data[3] % 8;
    const unsigned char* chunks = data + 4;
    if (size < 4 + chunk_count) return 0;
    const unsigned char* stream = data + 4 + chunk_count;
    const std::size_t stream_size = size - 4 - chunk_count;

    const outcome a = whole(stream, stream_size, max);
    const outcome b = chunked(stream, stream_size, max, capacity, min_room, chunks, chunk_count);
    if (a.frames != b.frames) __builtin_trap();
    if (a.end.status != b.end.status) __builtin_trap();
    // For need_more the sizes are left uncompared; a refusal must report the same size both ways.
    if (a.end.status != netbase::cut_status::need_more && a.end.size != b.end.size) __builtin_trap();
    for (const std::string& f : a.frames) {
        // Each frame must also pass the send-side check under the same limit, so a frame the
        // receiver accepts is one a sender may send.
        if (f.size() < netbase::min_frame || f.size() > max) __builtin_trap();
        if (netbase::announced_size(f.data()) != f.size()) __builtin_trap();
        if (netbase::check_send(f.data(), f.size(), max) != netbase::send_refusal::none) __builtin_trap();
    }
    return 0;
}
