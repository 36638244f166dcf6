/*
 * Reads and writes a PlayerData record as a flat run of stream values through StreamCodec, with
 * three booleans packed into one int32 flags value after the seat index. The read order and the
 * write order must mirror each other exactly, including tail3 travelling before tail2.
 */
#include "protocol/player_records.h"

namespace protocol {

namespace {

// Reads values in order; the first non-zero stream result ends the reading.
template <class... T>
int ReadValues(IBuffer4Read* in, T&... values) {
    int rc = 0;
    (void)(((rc = StreamCodec<T>::Get(in, values)) == 0) && ...);
    return rc;
}

template <class... T>
void WriteValues(IBuffer4Write* out, const T&... values) {
    (StreamCodec<T>::Put(out, values), ...);
}

}  // namespace

// Tail 2 and tail 3 travel in swapped order.
int ReadPlayerData(IBuffer4Read* in, PlayerData& rec) {
    std::int32_t flags = 0;
    if (const int rc = ReadValues(in, rec.value1, rec.nSeatIndex, flags); rc != 0) return rc;
    // Bits of flags outside the three named ones are dropped.
    rec.seated = (flags & PlayerData::kSeatedBit) != 0;
    rec.flag2 = (flags & PlayerData::kFlag2Bit) != 0;
    rec.flag3 = (flags & PlayerData::kFlag3Bit) != 0;
    // A failing value stops the read, so later members keep whatever they held before.
    return ReadValues(in, rec.nPlayerId, rec.nScore, rec.nHealth, rec.rank, rec.value2, rec.value3, rec.headImage,
                      rec.text1, rec.nickname, rec.tail1, rec.tail3, rec.tail2, rec.tail4, rec.value4);
}

void WritePlayerData(IBuffer4Write* out, const PlayerData& rec) {
    // An unset flag adds 0, so seated plus flag3 alone gives kSeatedBit | kFlag3Bit.
    const std::int32_t flags = (rec.seated ? PlayerData::kSeatedBit : 0) | (rec.flag2 ? PlayerData::kFlag2Bit : 0) |
                               (rec.flag3 ? PlayerData::kFlag3Bit : 0);
    WriteValues(out, rec.value1, rec.nSeatIndex, flags, rec.nPlayerId, rec.nScore, rec.nHealth, rec.rank, rec.value2,
                rec.value3, rec.headImage, rec.text1, rec.nickname, rec.tail1, rec.tail3, rec.tail2, rec.tail4,
                rec.value4);
}

}  // namespace protocol
