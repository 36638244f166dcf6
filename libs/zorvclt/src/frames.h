// The client's frame limits and its queue of outgoing frames, sent gathered.
// Frames are cut from the receive buffer by netbase's frame_buffer.
#pragma once

#include "netbase/framing.h"

#include <winsock2.h>

#include <cstdint>
#include <deque>

namespace zorvclt {

constexpr std::uint32_t min_frame = netbase::min_frame;
constexpr std::uint32_t max_frame = 0x3FFFF;       // 262143: one byte less than the buffer
constexpr std::uint32_t receive_buffer_size = 0x40000;
constexpr std::uint32_t min_room = 1024;           // held bytes move to the front below this
constexpr std::uint32_t max_gather = 256;          // buffers in one WSASend

// Outgoing frames in order; the front one may be partly sent.
class send_queue {
public:
    struct entry {
        std::uint32_t length;
        unsigned char* frame;  // the frame's first byte, 16 bytes in front of its packet
    };

    bool empty() const { return m_entries.empty(); }
    std::size_t size() const { return m_entries.size(); }
    std::uint32_t front_offset() const { return m_front_offset; }
    void push(entry e) { m_entries.push_back(e); }

    // Describes the unsent bytes, front entry first, in at most `max` buffers.
    std::uint32_t describe(WSABUF* bufs, std::uint32_t max) const {
        std::uint32_t n = 0;
        for (const entry& e : m_entries) {
            if (n == max) break;
            const std::uint32_t skip = n == 0 ? m_front_offset : 0;
            bufs[n].buf = reinterpret_cast<char*>(e.frame + skip);
            bufs[n].len = e.length - skip;
            ++n;
        }
        return n;
    }

    // Takes away what `sent` bytes covered: whole entries go to release(frame),
    // the rest advances the front offset.
    template <class Release>
    void consume(std::uint64_t sent, Release release) {
        while (sent > 0 && !m_entries.empty()) {
            const entry e = m_entries.front();
            const std::uint32_t left = e.length - m_front_offset;
            if (sent < left) {
                m_front_offset += static_cast<std::uint32_t>(sent);
                return;
            }
            sent -= left;
            m_entries.pop_front();
            m_front_offset = 0;
            release(e.frame);
        }
    }

    template <class Release>
    void clear(Release release) {
        for (const entry& e : m_entries) release(e.frame);
        m_entries.clear();
        m_front_offset = 0;
    }

private:
    std::deque<entry> m_entries;
    std::uint32_t m_front_offset = 0;
};

}  // namespace zorvclt
