// The two buffers of a connection: the receive buffer that frames are cut
// from in place, and the queue of outgoing frames sent gathered.
#pragma once

#include <winsock2.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>

namespace zorvclt {

constexpr std::uint32_t min_frame = 16;
constexpr std::uint32_t max_frame = 0x3FFFF;       // 262143: one byte less than the buffer
constexpr std::uint32_t receive_buffer_size = 0x40000;
constexpr std::uint32_t min_room = 1024;           // held bytes move to the front below this
constexpr std::uint32_t max_gather = 256;          // buffers in one WSASend

// Frame size from the length word at p: the word + 4, without overflow.
inline std::uint64_t frame_size(const unsigned char* p) {
    return ((std::uint64_t{p[0]} << 24) | (std::uint64_t{p[1]} << 16) | (std::uint64_t{p[2]} << 8) | p[3]) + 4;
}

// Bytes received and not yet cut into frames, and the room behind them.
class frame_reader {
public:
    frame_reader() : m_buffer(new unsigned char[receive_buffer_size]) {}

    enum class status { frame, need_more, too_short, too_long };
    struct cut {
        status what;
        const unsigned char* frame;  // for status::frame
        std::uint64_t size;          // frame size, also for the refusals
    };

    void reset() { m_start = m_held = 0; }
    unsigned char* room() { return m_buffer.get() + m_start + m_held; }
    std::uint32_t room_size() const { return receive_buffer_size - m_start - m_held; }
    void commit(std::uint32_t n) { m_held += n; }
    std::uint32_t held() const { return m_held; }

    // The next whole frame, consumed; or why there is none.
    cut next() {
        if (m_held < 4) return {status::need_more, nullptr, 0};
        const unsigned char* p = m_buffer.get() + m_start;
        const std::uint64_t size = frame_size(p);
        if (size < min_frame) return {status::too_short, nullptr, size};
        if (size > max_frame) return {status::too_long, nullptr, size};
        if (size > m_held) return {status::need_more, nullptr, size};
        m_start += static_cast<std::uint32_t>(size);
        m_held -= static_cast<std::uint32_t>(size);
        return {status::frame, p, size};
    }

    // After cutting: nothing held starts over at the front; held bytes with
    // less than min_room behind them move to the front.
    void compact() {
        if (m_held == 0) {
            m_start = 0;
        } else if (m_start > 0 && room_size() < min_room) {
            std::memmove(m_buffer.get(), m_buffer.get() + m_start, m_held);
            m_start = 0;
        }
    }

private:
    std::unique_ptr<unsigned char[]> m_buffer;
    std::uint32_t m_start = 0;
    std::uint32_t m_held = 0;
};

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
