/*
 * Implements the shared frame rule: reading the big-endian length word, judging the bytes at a
 * stream's head, cutting frames out of caller storage, and checking frames before sending.
 * frame_buffer keeps a held window that starts at m_start and is m_held bytes long. Receives write
 * at room(), and commit widens the window. next consumes whole frames from the window's front, and
 * compact then reclaims the space in front of it.
 */
#include "netbase/framing.h"

#include <cstring>

namespace netbase {

std::uint64_t announced_size(const void* p) {
    const auto* b = static_cast<const unsigned char*>(p);
    const std::uint32_t word = (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) |
                               (std::uint32_t{b[2]} << 8) | std::uint32_t{b[3]};
    // Widening before adding 4 keeps the sum exact: a word of 0xFFFFFFFF gives 0x100000003 rather
    // than wrapping to 3.
    return std::uint64_t{word} + 4;
}

cut_result cut_frame(const void* data, std::size_t available, std::uint32_t max_frame) {
    // With fewer than 4 bytes the length word itself is incomplete, so the size is reported as 0.
    if (available < 4) return {cut_status::need_more, 0};
    const std::uint64_t size = announced_size(data);
    // The limits are checked before completeness, so a bad length is refused as soon as its 4
    // bytes arrive. For example, word 11 gives 15, which is below 16, so too_short.
    if (size < min_frame) return {cut_status::too_short, size};
    if (size > max_frame) return {cut_status::too_long, size};
    return {size <= available ? cut_status::frame : cut_status::need_more, size};
}

std::string cut_refusal_text(const cut_result& refused, std::uint32_t max_frame) {
    if (refused.status == cut_status::too_short)
        return "数据包长度小于最小值, pack_len=" + std::to_string(refused.size) +
               ", min_pack_len=" + std::to_string(min_frame);
    return "数据包长度大于最大值, pack_len=" + std::to_string(refused.size) +
           ", max_pack_len=" + std::to_string(max_frame);
}

void frame_buffer::attach(unsigned char* storage, std::size_t capacity) {
    m_storage = storage;
    m_capacity = storage != nullptr ? capacity : 0;
    reset();
}

unsigned char* frame_buffer::detach() {
    unsigned char* s = m_storage;
    m_storage = nullptr;
    m_capacity = 0;
    reset();
    return s;
}

cut_result frame_buffer::next(const unsigned char** frame) {
    const unsigned char* p = m_storage + m_start;
    const cut_result r = cut_frame(p, m_held, m_max);
    if (r.status == cut_status::frame) {
        *frame = p;
        // The frame is only stepped over, not copied. *frame keeps pointing into storage until
        // compact or attach moves or drops those bytes.
        m_start += static_cast<std::size_t>(r.size);
        m_held -= static_cast<std::size_t>(r.size);
    }
    return r;
}

void frame_buffer::compact() {
    if (m_held == 0) {
        m_start = 0;
    } else if (m_start > 0 && room_size() < m_min_room) {
        std::memmove(m_storage, m_storage + m_start, m_held);
        m_start = 0;
    }
}

send_refusal check_send(const void* frame, std::int64_t length, std::uint32_t max_frame) {
    if (frame == nullptr) return send_refusal::null_frame;
    if (length < std::int64_t{min_frame}) return send_refusal::too_short;
    // Any length below 16 has already returned, so the cast to unsigned cannot see a negative
    // value.
    if (announced_size(frame) != static_cast<std::uint64_t>(length)) return send_refusal::wrong_length;
    if (length > std::int64_t{max_frame}) return send_refusal::too_long;
    return send_refusal::none;
}

std::string send_refusal_text(send_refusal r, const void* frame, std::int64_t length, std::uint32_t max_frame,
                              pack_len_is wrong_length_style) {
    switch (r) {
    case send_refusal::none:
        return {};
    case send_refusal::null_frame:
        return "发送包为NULL,  len=" + std::to_string(length);
    case send_refusal::too_short:
        return "要发送的数据超过协议最小长度, len=" + std::to_string(length) + ", min_len=" + std::to_string(min_frame);
    case send_refusal::wrong_length: {
        const std::string given = std::to_string(length);
        const std::string announced = std::to_string(announced_size(frame));
        // For a 24-byte frame whose word announces 20, the given style prints pack_len=24, len =20
        // and the announced style prints pack_len=20, len =24.
        const bool given_first = wrong_length_style == pack_len_is::given;
        return "要发送的数据长度不对, pack_len=" + (given_first ? given : announced) +
               ", len =" + (given_first ? announced : given);
    }
    case send_refusal::too_long:
        return "要发送的数据超过协议最大长度, len=" + std::to_string(length) + ", max_len=" + std::to_string(max_frame);
    }
    return {};
}

}  // namespace netbase
