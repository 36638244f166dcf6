// Records of the table service: one player in a match (PlayerData) and the
// small records of the table messages' lists.
#pragma once

#include "protocol/field_table.h"

#include <cstdint>
#include <string>
#include <tuple>

namespace protocol {

// One player in a match. A new record holds 0, false and empty members,
// except the head image number.
struct PlayerData {
    std::int32_t value1 = 0;
    std::int32_t nSeatIndex = 0;  // seat at the table, 1 to 6
    bool seated = false;          // the record occupies its seat
    bool flag2 = false;
    bool flag3 = false;
    std::int64_t nPlayerId = 0;
    std::int64_t nScore = 0;      // points
    std::int64_t nHealth = 0;     // health in free-game matches
    std::int32_t rank = 0;        // rank in the match
    std::int64_t value2 = 0;
    std::int32_t value3 = 0;
    std::int32_t headImage = 1;   // head image number
    std::u16string text1;
    std::u16string nickname;
    std::int32_t tail1 = 0;
    std::int32_t tail2 = 0;
    std::int32_t tail3 = 0;
    std::int32_t tail4 = 0;
    std::int64_t value4 = 0;

    // Bits of the flag word that carries the three flags.
    static constexpr std::int32_t kSeatedBit = 0x2;
    static constexpr std::int32_t kFlag2Bit = 0x1;
    static constexpr std::int32_t kFlag3Bit = 0x100;
};

// Reads the 17 stream values of one record into `rec`: 0 when all were
// read, else the first non-zero stream result (1 end of data or a value cut
// short, -1 a value of another type); members not reached keep their values.
int ReadPlayerData(IBuffer4Read* in, PlayerData& rec);
// Appends the 17 stream values of one record.
void WritePlayerData(IBuffer4Write* out, const PlayerData& rec);

template <>
struct RecordCodec<PlayerData> {
    static int Read(IBuffer4Read* in, PlayerData& rec) { return ReadPlayerData(in, rec); }
    static void Write(IBuffer4Write* out, const PlayerData& rec) { WritePlayerData(out, rec); }
};

struct IntPair {
    std::int32_t first = 0;
    std::int32_t second = 0;
    static auto Values() { return std::tuple{&IntPair::first, &IntPair::second}; }
};

// One prize line of a final prize.
struct PrizeItem {
    std::int32_t amount = 0;
    std::u16string name;
    static auto Values() { return std::tuple{&PrizeItem::amount, &PrizeItem::name}; }
};

// One player's result of a game.
struct Int64Triple {
    std::int64_t nPlayerId = 0;
    std::int64_t value1 = 0;
    std::int64_t value2 = 0;
    static auto Values() { return std::tuple{&Int64Triple::nPlayerId, &Int64Triple::value1, &Int64Triple::value2}; }
};

// One line of a ranking.
struct RankEntry {
    std::int32_t nRank = 0;
    std::int64_t nScore = 0;
    std::int64_t nPlayerId = 0;
    static auto Values() { return std::tuple{&RankEntry::nRank, &RankEntry::nScore, &RankEntry::nPlayerId}; }
};

// A flag that reads true for any non-zero value (most flags are true only
// for 1); written as 1 or 0.
struct AnyFlag {
    bool value = false;
    AnyFlag() = default;
    AnyFlag(bool v) : value(v) {}
    operator bool() const { return value; }
};

template <>
struct FieldCodec<AnyFlag> {
    static constexpr std::uint32_t kWidth = 4;
    static bool TypeOk(std::uint8_t type, bool) { return type == wirepack::FT_INT32; }
    static void Get(IMsgReader* r, std::uint8_t id, AnyFlag& v) { v = r->GetInt32(id) != 0; }
    static void Put(IMsgWriter* w, std::uint8_t id, AnyFlag v) { w->AddInt32(id, v ? 1 : 0); }
    static bool IsZero(AnyFlag v) { return !v; }
};

template <>
struct StreamCodec<AnyFlag> {
    static int Get(IBuffer4Read* in, AnyFlag& v) {
        std::int32_t x = 0;
        const int rc = in->GetInt32(&x);
        if (rc == 0) v = x != 0;
        return rc;
    }
    static void Put(IBuffer4Write* out, AnyFlag v) { out->PutInt32(v ? 1 : 0); }
};

}  // namespace protocol
