/*
 * Supplies the hand-written read and write hooks of game messages whose cards or card counts need
 * more than a plain field, plus the list of game message classes that AllMessages joins with the
 * other groups. Card fields are fitted into a fixed CardBytes array and zero-padded, whatever
 * their wire type. pro_spell_cards writes cards back as text ending at the first zero byte, while
 * pro_send_card writes the full array as binary. Hooks that check a count read members that must
 * already be filled when the hook runs.
 */
#include "protocol/game_messages.h"
#include "protocol/registry.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace protocol {

namespace {

// Both ends are inclusive: 0 and kHandCards pass, while -1 and kHandCards + 1 fail.
bool IsCardCount(std::int32_t n) { return n >= 0 && n <= static_cast<std::int32_t>(kHandCards); }

// The first bytes of `data` (at most five), the rest 0.
void CopyCards(const void* data, std::size_t length, CardBytes& cards) {
    // Zeroing first means a short or null source leaves no bytes from an earlier value.
    cards.fill(0);
    // With a 3-byte source, three bytes are filled and the rest stay 0; a longer source is cut to
    // the array size.
    if (data) std::memcpy(cards.data(), data, std::min(length, cards.size()));
}

// A card field's bytes, whatever its type: the bytes of a binary field, or
// a text with its zero.
void ReadCardField(IMsgReader* r, std::uint8_t id, CardBytes& cards) {
    const void* data = r->GetBinary(id);
    // A null pointer counts as length 0, so the field length is asked for only when there is data.
    CopyCards(data, data ? r->GetFieldLen(id) : 0, cards);
}

}  // namespace

// One binary stream value is fitted into the card array; on a non-zero result v is left as it was.
int StreamCodec<CardBytes>::Get(IBuffer4Read* in, CardBytes& v) {
    const void* data = nullptr;
    std::uint32_t n = 0;
    const int rc = in->GetBinary(&data, &n);
    if (rc == 0) CopyCards(data, n, v);
    return rc;
}

// Always accepts; field 1 only decides which bytes the card array holds.
bool pro_spell_cards::ReadCards(pro_spell_cards& m, IMsgReader* r) {
    ReadCardField(r, 1, m.cards);
    return true;
}

void pro_spell_cards::WriteCards(const pro_spell_cards& m, IMsgWriter* w) {
    // Cards {3, 7, 0, 0, 0} go out as a two-byte text; any zero byte ends the text there.
    const auto end = std::find(m.cards.begin(), m.cards.end(), std::uint8_t{0});
    w->AddText(1, std::string(m.cards.begin(), end).c_str());
}

// Refuses the whole message if any record's cardCount lies outside 0..kHandCards; an empty record
// list passes.
bool pro_game_data_reply::CheckCounts(pro_game_data_reply& m, IMsgReader*) {
    return std::all_of(m.records.begin(), m.records.end(),
                       [](const GameDataRecord& rec) { return IsCardCount(rec.cardCount); });
}

bool pro_send_card::ReadCards(pro_send_card& m, IMsgReader* r) {
    // m.count must already be read; a bad count refuses the message before the cards are touched.
    if (!IsCardCount(m.count)) return false;
    ReadCardField(r, 1, m.cards);
    return true;
}

void pro_send_card::WriteCards(const pro_send_card& m, IMsgWriter* w) {
    // The full array width is always sent, trailing zeros included.
    w->AddBinary(1, static_cast<std::uint32_t>(m.cards.size()), m.cards.data());
}

std::span<const MessageEntry> GameMessageEntries() {
    // As a function-local static, the array is built once, and the returned span stays valid after
    // the call.
    static const MessageEntry entries[] = {
        PROTOCOL_ENTRY(pro_game_begin),
        PROTOCOL_ENTRY(pro_set_banker),
        PROTOCOL_ENTRY(pro_begin_bet),
        PROTOCOL_ENTRY(pro_begin_spell),
        PROTOCOL_ENTRY(pro_game_end),
        PROTOCOL_ENTRY(pro_player_state),
        PROTOCOL_ENTRY(pro_bet_money),
        PROTOCOL_ENTRY(pro_spell_cards),
        PROTOCOL_ENTRY(pro_game_data_reply),
        PROTOCOL_ENTRY(pro_send_card),
        PROTOCOL_ENTRY(pro_expression),
        PROTOCOL_ENTRY(CMD_RegularAct),
        PROTOCOL_ENTRY(CMD_CastMagic_Req),
    };
    return entries;
}

}  // namespace protocol
