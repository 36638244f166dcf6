/*
 * Holds the table and match message hooks that read and write repeated or packed fields by hand,
 * plus the list of table message classes for the registry. CMD_TableSetup and CMDMS_PrizeInfo read
 * a count field and then one field per entry at computed ids, and refuse counts outside their
 * limits. CMDMS_Rank and CMDMS_Rank_Table read an optional ranking list from field 6. CMDMS_Rank
 * packs per-player states into the bytes of field 7, and CMDMS_TakeSeatInfo packs seat flags into
 * the bits of an int32. Each writer caps its count at the limit beyond which its reader refuses.
 */
#include "protocol/table_messages.h"
#include "protocol/registry.h"

#include <algorithm>
#include <limits>

namespace protocol {

namespace {

using TextCodec = FieldCodec<std::u16string>;
using Int32Codec = FieldCodec<std::int32_t>;

// A required field of the codec's type and width.
template <class Codec>
bool Required(IMsgReader* r, std::uint8_t id) {
    bool take;
    // The value stored in take is not used here; only whether the field passes as required
    // matters.
    return CheckField<Codec>(r, id, ReadRule::Required, false, true, &take);
}

// A count from the wire bounded to 0..most.
std::size_t Bounded(std::int32_t count, std::int32_t most) {
    // Bounded(-3, 8) gives 0 and Bounded(12, 8) gives 8.
    return static_cast<std::size_t>(std::clamp(count, 0, most));
}

// A ranking list (field 6) is read when its count is not 0; a missing
// field, a field of another type or a value of another type ends it
// without refusing the message.
void ReadRanking(IMsgReader* r, std::int32_t count, std::vector<RankEntry>& out) {
    constexpr std::uint8_t kField = 6;
    // A zero count skips field 6 even when it is present, and a non-binary field is skipped rather
    // than refused.
    if (count == 0 || r->GetFieldType(kField) != wirepack::FT_BINARY) return;
    (void)ReadRecordList(r, kField, out);
}

}  // namespace

bool CMD_TableSetup::ReadEntries(CMD_TableSetup& m, IMsgReader* r) {
    // nCount comes through the class's own field description for field 1, so that field's rule
    // applies before the range check.
    if (!field(1, &CMD_TableSetup::nCount).Read(m, r)) return false;
    // A count outside 0..kMaxEntries refuses the message before any entry is read.
    if (m.nCount < 0 || m.nCount > kMaxEntries) return false;
    for (std::int32_t k = 0; k < m.nCount; ++k) {
        // Entry k uses id 2 + 2k for the record and 3 + 2k for its text: k = 0 gives 2 and 3, and
        // k = 2 gives 6 and 7.
        const auto id = static_cast<std::uint8_t>(2 + 2 * k);
        // A missing or non-binary record field refuses the whole message.
        if (!r->HasField(id) || r->GetFieldType(id) != wirepack::FT_BINARY) return false;
        wirepack::MsgRef<IBuffer4Read> in(wirepack::NewReadBuffer());
        // Each record gets a fresh read buffer; if none can be made, the message is refused.
        if (!in) return false;
        // Only this field's bytes are attached, so ReadPlayerData parses one record.
        in->Attach(r->GetBinary(id), r->GetFieldLen(id));
        PlayerData rec;
        if (ReadPlayerData(in.get(), rec) != 0) return false;  // bytes after the record are ignored
        // Records and texts are pushed in step, so arrPlayers[k] and arrTexts[k] belong to the
        // same entry; entries pushed before a refusal stay in the arrays.
        m.arrPlayers.push_back(std::move(rec));
        std::u16string text;
        // The text at id + 1 is read without a presence or type check.
        TextCodec::Get(r, static_cast<std::uint8_t>(id + 1), text);
        m.arrTexts.push_back(std::move(text));
    }
    return true;
}

void CMD_TableSetup::WriteEntries(const CMD_TableSetup& m, IMsgWriter* w) {
    // Players beyond kMaxEntries are not written, and field 1 carries the capped count.
    const std::size_t n = std::min(m.arrPlayers.size(), static_cast<std::size_t>(kMaxEntries));
    w->AddInt32(1, static_cast<std::int32_t>(n));
    for (std::size_t k = 0; k < n; ++k) {
        const auto id = static_cast<std::uint8_t>(2 + 2 * k);
        wirepack::MsgRef<IBuffer4Write> out(wirepack::NewWriteBuffer());
        // If a write buffer cannot be made, writing stops at this entry.
        if (!out) return;
        WritePlayerData(out.get(), m.arrPlayers[k]);
        w->AddBinary(id, out->GetLength(), out->GetData());
        // A player without a matching text still gets an empty text field at id + 1.
        w->AddWText(static_cast<std::uint8_t>(id + 1), k < m.arrTexts.size() ? m.arrTexts[k].c_str() : u"");
    }
}

std::size_t CMDMS_Rank::Rows() const {
    // A count of 10 with 8 ids, 8 scores and 6 blood values gives 6 rows; a negative count gives
    // 0.
    return std::min({Bounded(u32PalyerNum, std::numeric_limits<std::int32_t>::max()), arrPalyerId.size(),
                     arrScore.size(), arrBlood.size()});
}

bool CMDMS_Rank::ReadBlood(CMDMS_Rank& m, IMsgReader* r) {
    // The copy needs arrScore already read; without it, an absent field 4 would leave arrBlood
    // empty and Rows would be 0.
    if (!r->HasField(4)) m.arrBlood = m.arrScore;
    return true;
}

bool CMDMS_Rank::ReadRanks(CMDMS_Rank& m, IMsgReader* r) {
    // Reading the ranking never refuses the message.
    ReadRanking(r, m.nRankCount, m.arrRanks);
    return true;
}

// Field 6 is written whatever nRankCount holds; the reader looks at it only when that count is not
// 0.
void CMDMS_Rank::WriteRanks(const CMDMS_Rank& m, IMsgWriter* w) { WriteRecordList(w, 6, m.arrRanks); }

// Field 7: one byte per player, read for its whole length.
bool CMDMS_Rank::ReadStates(CMDMS_Rank& m, IMsgReader* r) {
    // An absent field 7 is accepted and leaves both arrays as they were.
    if (!r->HasField(7)) return true;
    // A field 7 that is present but not binary refuses the message.
    if (r->GetFieldType(7) != wirepack::FT_BINARY) return false;
    const auto* bytes = static_cast<const std::uint8_t*>(r->GetBinary(7));
    const std::uint32_t n = r->GetFieldLen(7);
    for (std::uint32_t i = 0; i < n; ++i) {
        // Each byte splits into a low 7-bit state and the kPlayingBit flag, so byte 0x85 gives
        // state 5; the arrays are appended to, not cleared.
        m.arrPromoptStat.push_back(bytes[i] & 0x7F);
        m.arrPlaying.push_back((bytes[i] & kPlayingBit) != 0);
    }
    return true;
}

void CMDMS_Rank::WriteStates(const CMDMS_Rank& m, IMsgWriter* w) {
    // No states means no field 7 at all, which the reader accepts.
    if (m.arrPromoptStat.empty()) return;
    Bytes bytes(m.arrPromoptStat.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // A missing arrPlaying entry counts as not playing.
        const bool playing = i < m.arrPlaying.size() && m.arrPlaying[i];
        // States keep only their low 7 bits, matching the mask the reader applies.
        bytes[i] = static_cast<std::uint8_t>((m.arrPromoptStat[i] & 0x7F) | (playing ? kPlayingBit : 0));
    }
    FieldCodec<Bytes>::Put(w, 7, bytes);
}

bool CMDMS_Rank_Table::ReadRanks(CMDMS_Rank_Table& m, IMsgReader* r) {
    // Same ranking rules as CMDMS_Rank: field 6 is skipped when nRankCount is 0.
    ReadRanking(r, m.nRankCount, m.arrRanks);
    return true;
}

void CMDMS_Rank_Table::WriteRanks(const CMDMS_Rank_Table& m, IMsgWriter* w) { WriteRecordList(w, 6, m.arrRanks); }

bool CMDMS_PrizeInfo::ReadLines(CMDMS_PrizeInfo& m, IMsgReader* r) {
    // Field 3 carries the line count through the class's own field description.
    if (!field(3, &CMDMS_PrizeInfo::nPrizeCount).Read(m, r)) return false;
    // A count outside 0..kMaxLines refuses the message before any line is read.
    if (m.nPrizeCount < 0 || m.nPrizeCount > kMaxLines) return false;
    for (std::int32_t k = 0; k < m.nPrizeCount; ++k) {
        // Line k sits at id 4 + k, so three lines use ids 4, 5 and 6.
        const auto id = static_cast<std::uint8_t>(4 + k);
        // Unlike the texts in CMD_TableSetup, each line must pass as a required text.
        if (!Required<TextCodec>(r, id)) return false;
        std::u16string line;
        TextCodec::Get(r, id, line);
        m.prize_arr.push_back(std::move(line));
    }
    return true;
}

void CMDMS_PrizeInfo::WriteLines(const CMDMS_PrizeInfo& m, IMsgWriter* w) {
    // Lines beyond kMaxLines are not written, and field 3 carries the capped count.
    const std::size_t n = std::min(m.prize_arr.size(), static_cast<std::size_t>(kMaxLines));
    w->AddInt32(3, static_cast<std::int32_t>(n));
    for (std::size_t k = 0; k < n; ++k) TextCodec::Put(w, static_cast<std::uint8_t>(4 + k), m.prize_arr[k]);
}

bool CMDMS_TakeSeatInfo::ReadSeats(CMDMS_TakeSeatInfo& m, IMsgReader* r) {
    // Both arrays are cleared first, so a reused object keeps no earlier seats.
    m.uid_in_seats.clear();
    m.playing_in_seats.clear();
    // The uid list from field 2 is read with gated_by on seat_count, and its result decides
    // whether the message is accepted.
    if (!list(2, &CMDMS_TakeSeatInfo::uid_in_seats).gated_by(&CMDMS_TakeSeatInfo::seat_count).Read(m, r)) {
        return false;
    }
    // Field 3 must pass as a required int32; it holds the playing mask.
    if (!Required<Int32Codec>(r, 3)) return false;
    const auto mask = static_cast<std::uint32_t>(r->GetInt32(3));
    // The seat count is clamped to 0..kMaxSeats, so a negative count yields no flags.
    const std::size_t n = Bounded(m.seat_count, kMaxSeats);
    // Seat k reads bit k + 1, so bit 0 is unused: mask 0b1010 with three seats gives {true, false,
    // true}.
    for (std::size_t k = 0; k < n; ++k) m.playing_in_seats.push_back(((mask >> (k + 1)) & 1u) != 0);
    return true;
}

void CMDMS_TakeSeatInfo::WriteSeats(const CMDMS_TakeSeatInfo& m, IMsgWriter* w) {
    WriteRecordList(w, 2, m.uid_in_seats);
    std::uint32_t mask = 0;
    // At most kMaxSeats flags are packed, matching the reader's clamp.
    const std::size_t n = std::min(m.playing_in_seats.size(), static_cast<std::size_t>(kMaxSeats));
    for (std::size_t k = 0; k < n; ++k) {
        // Seat k sets bit k + 1, mirroring the reader.
        if (m.playing_in_seats[k]) mask |= 1u << (k + 1);
    }
    // The mask always goes out, even when no seat is playing, because the reader requires field 3.
    w->AddInt32(3, static_cast<std::int32_t>(mask));
}

std::span<const MessageEntry> TableMessageEntries() {
    // These are the table message classes, in the order AllMessages appends them after the lobby
    // group.
    static const MessageEntry entries[] = {
        PROTOCOL_ENTRY(CMD_CastMagic_Rsp),
        PROTOCOL_ENTRY(CMD_AnontherLogin),
        PROTOCOL_ENTRY(CMD_RegularActRsp),
        PROTOCOL_ENTRY(CMD_MatchInfo),
        PROTOCOL_ENTRY(CMD_BaseChanged),
        PROTOCOL_ENTRY(CMD_TableSetup),
        PROTOCOL_ENTRY(CMD_FreeGameStep),
        PROTOCOL_ENTRY(CMD_Prize),
        PROTOCOL_ENTRY(CMD_TurnRoundEnd),
        PROTOCOL_ENTRY(CMD_EndingStage),
        PROTOCOL_ENTRY(CMD_TurnRoundStart),
        PROTOCOL_ENTRY(CMD_OnTurnEnd),
        PROTOCOL_ENTRY(CMD_MatchActionReq),
        PROTOCOL_ENTRY(CMD_MatchActionRsp),
        PROTOCOL_ENTRY(CMDMS_PromptNotify),
        PROTOCOL_ENTRY(CMDMS_NewPlayer),
        PROTOCOL_ENTRY(CMDMS_Rank),
        PROTOCOL_ENTRY(CMDMS_Rank_Table),
        PROTOCOL_ENTRY(CMD_UpdatePlayerData),
        PROTOCOL_ENTRY(CMD_StageStart),
        PROTOCOL_ENTRY(CMDMS_MatchInfoReq),
        PROTOCOL_ENTRY(CMDMS_MatchInfoRsp),
        PROTOCOL_ENTRY(CMDMS_PlayerCountRsp),
        PROTOCOL_ENTRY(CMDMS_PrizeInfo),
        PROTOCOL_ENTRY(CMDMS_MatchStart),
        PROTOCOL_ENTRY(CMDMS_TakeSeatInfo),
        PROTOCOL_ENTRY(CMDMS_ChatAct),
    };
    return entries;
}

}  // namespace protocol
