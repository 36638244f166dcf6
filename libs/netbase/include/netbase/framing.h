// The frame rule both networking libraries share: a frame is a 4-byte
// big-endian count of the bytes that follow, then those bytes; at least 16
// bytes in all, at most a maximum each library sets. Portable: no windows.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace netbase {

constexpr std::uint32_t min_frame = 16;

// The frame size the length word at p announces (the word + 4), without overflow.
std::uint64_t announced_size(const void* p);

enum class cut_status { frame, need_more, too_short, too_long };

struct cut_result {
    cut_status status;
    std::uint64_t size;  // the announced size; 0 while fewer than 4 bytes are there
};

// Looks at the bytes at the start of a stream: a whole frame, too few bytes
// yet, or a length outside min_frame..max_frame.
cut_result cut_frame(const void* data, std::size_t available, std::uint32_t max_frame);

// "数据包长度小于最小值, pack_len=15, min_pack_len=16" or the line for a
// frame above the maximum; the caller puts its peer tag in front.
std::string cut_refusal_text(const cut_result& refused, std::uint32_t max_frame);

// Received bytes not yet cut into frames, in storage the owner provides.
// Cut frames point into the storage and stay valid until the next commit,
// compact or attach. One thread at a time.
class frame_buffer {
public:
    // min_room: held bytes move to the storage's start when less room than
    // this would remain behind them.
    frame_buffer(std::uint32_t max_frame, std::size_t min_room) : m_max(max_frame), m_min_room(min_room) {}

    // Takes storage of capacity bytes (at least max_frame); anything held is dropped.
    void attach(unsigned char* storage, std::size_t capacity);
    // Gives the storage up; nothing is held afterwards.
    unsigned char* detach();
    unsigned char* storage() const { return m_storage; }

    void reset() { m_start = m_held = 0; }
    unsigned char* room() { return m_storage + m_start + m_held; }
    std::size_t room_size() const { return m_capacity - m_start - m_held; }
    void commit(std::size_t n) { m_held += n; }
    std::size_t held() const { return m_held; }

    // The next whole frame, consumed (*frame points at it), or why there is none.
    cut_result next(const unsigned char** frame);
    // After cutting: nothing held starts over at the front; held bytes with
    // less than min_room behind them move to the front.
    void compact();

private:
    unsigned char* m_storage = nullptr;
    std::size_t m_capacity = 0;
    std::size_t m_start = 0;
    std::size_t m_held = 0;
    std::uint32_t m_max;
    std::size_t m_min_room;
};

// Why a frame handed to a library for sending is refused.
enum class send_refusal { none, null_frame, too_short, wrong_length, too_long };

// The send checks, in this order (length as the caller gave it, so a
// negative one from a C caller is refused as too short): a null frame, shorter than min_frame, a
// length word that disagrees with the length, longer than max_frame.
send_refusal check_send(const void* frame, std::int64_t length, std::uint32_t max_frame);

// Which number the wrong-length line calls pack_len: the client names the
// length given, the server the length the word announces.
enum class pack_len_is { given, announced };

// The log line of a refusal (empty for none).
std::string send_refusal_text(send_refusal r, const void* frame, std::int64_t length,
                              std::uint32_t max_frame, pack_len_is wrong_length_style);

}  // namespace netbase
