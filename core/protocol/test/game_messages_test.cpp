/*
 * Checks the game-table messages: a catalogue of field rows that CheckClass runs against each
 * class, the values of new objects, whole packets taken or refused, card fields shorter or longer
 * than five bytes, and how cards are written. EndRecord and DataRecord each lay out one list
 * record in the order the end-of-game and snapshot records read them. TwoEndRecords and
 * TwoDataRecords join two such records into the binary list that a catalogue row carries. Rows
 * passed through KindChecked mark classes that check their kind, such as pro_set_banker, which
 * TakesOrRefuses sees refuse the platform kind.
 */
#include "class_table.h"
#include "read_cases.h"

#include "protocol/game_messages.h"

using namespace protocol;
using namespace wiretest;

namespace {

// Kind of the game messages; a new pro_bet_money carries it, while CMD_CastMagic_Req carries
// 0x0101, the kind the cases below call the platform kind.
constexpr std::uint16_t kGame = 0x1009;

// Seat, score, cards, a hand type of 7, a 0, then the first card, or 0 when there are none. The
// first record of TwoEndRecords therefore ends in 1, which the catalogue expects as its
// raiseValue.
Stream& EndRecord(Stream& s, std::int32_t seat, std::int32_t score, const Bytes& cards) {
    return s.i32(seat).i32(score).bin(cards).i32(7).i32(0).i32(cards.empty() ? 0 : cards[0]);
}

// Seat, a done flag of 1, a bet of 50, the card count, the cards, then 0. The count travels apart
// from the card bytes; the second record of TwoDataRecords pairs a count of 0 with five zero
// bytes.
Stream& DataRecord(Stream& s, std::int32_t seat, std::int32_t count, const Bytes& cards) {
    return s.i32(seat).i32(1).i32(50).i32(count).bin(cards).i32(0);
}

Bytes TwoEndRecords() {
    Stream s;
    EndRecord(s, 1, 40, {1, 2, 3, 4, 5});
    return EndRecord(s, 2, -40, {14, 15, 16, 17, 52});
}

Bytes TwoDataRecords() {
    Stream s;
    DataRecord(s, 3, 5, {9, 10, 11, 12, 13});
    return DataRecord(s, 4, 0, {0, 0, 0, 0, 0});
}

// Copies the row with kind_checked set; rows without it, such as pro_begin_bet, are taken under
// another kind in TakesOrRefuses.
ClassRow KindChecked(ClassRow c) {
    c.kind_checked = true;
    return c;
}

}  // namespace

TEST(GameMessages, Catalogue) {
    // Each row gives a class its fields by number, type and rule. A row also holds a fixed value
    // where the check needs one, such as a list count of 2 next to a two-record list, and a check
    // run on the object read.
    const ClassRow classes[] = {
        KindChecked(Class<pro_game_begin>("pro_game_begin", {})),
        KindChecked(Class<pro_set_banker>("pro_set_banker", {I32(0), I32(1, Rule::Req, 3)},
                                          [](const pro_set_banker& m) {
                                              EXPECT_EQ(m.bankerSeat, v32(0));
                                              EXPECT_EQ(m.reason, 3);
                                          })),
        Class<pro_begin_bet>("pro_begin_bet", {I32(0), I32(1), I32(2)},
                             [](const pro_begin_bet& m) {
                                 EXPECT_EQ(m.minBet, v32(0));
                                 EXPECT_EQ(m.maxBet, v32(1));
                                 EXPECT_EQ(m.countdown, v32(2));
                             }),
        KindChecked(Class<pro_begin_spell>("pro_begin_spell", {I32(0)},
                                           [](const pro_begin_spell& m) { EXPECT_EQ(m.countdown, v32(0)); })),
        KindChecked(Class<pro_game_end>("pro_game_end", {I32(0, Rule::Req, 2), BIN(1, Rule::Req, TwoEndRecords())},
                                        [](const pro_game_end& m) {
                                            // Field 0 says 2 and the binary in field 1 holds
                                            // exactly two end records, so count and list agree.
                                            ASSERT_EQ(m.records.size(), 2u);
                                            EXPECT_EQ(m.records[0].seat, 1);
                                            EXPECT_EQ(m.records[0].score, 40);
                                            EXPECT_EQ(m.records[0].cards, (CardBytes{1, 2, 3, 4, 5}));
                                            EXPECT_EQ(m.records[0].handType, 7);
                                            EXPECT_EQ(m.records[0].raiseValue, 1);
                                            EXPECT_EQ(m.records[1].score, -40);
                                            EXPECT_EQ(m.records[1].cards, (CardBytes{14, 15, 16, 17, 52}));
                                        })),
        Class<pro_player_state>("pro_player_state", {I32(0), I32(1, Rule::Req, 3)},
                                [](const pro_player_state& m) { EXPECT_EQ(m.state, pro_player_state::kReady); }),
        Class<pro_bet_money>("pro_bet_money", {I32(0), I32(1)},
                             [](const pro_bet_money& m) {
                                 EXPECT_EQ(m.seat, v32(0));
                                 EXPECT_EQ(m.amount, v32(1));
                             }),
        Class<pro_spell_cards>("pro_spell_cards",
                               {I32(0), {1, wirepack::FT_TEXT, Rule::Opt, {1, 2, 3, 4, 5, 0}}, I32(2)},
                               [](const pro_spell_cards& m) {
                                   EXPECT_EQ(m.seat, v32(0));
                                   // Field 1 is a text holding bytes 1 to 5 and then a zero; the
                                   // five bytes before the zero become the cards.
                                   EXPECT_EQ(m.cards, (CardBytes{1, 2, 3, 4, 5}));
                                   EXPECT_EQ(m.handType, v32(2));
                               }),
        KindChecked(Class<pro_game_data_reply>(
            "pro_game_data_reply",
            {I32(0, Rule::Req, kPhaseBetting), I32(1), I32(2), I32(3), I32(4, Rule::Req, 2), I32(5), I32(6),
             BIN(7, Rule::Req, TwoDataRecords())},
            [](const pro_game_data_reply& m) {
                EXPECT_EQ(m.phase, kPhaseBetting);
                EXPECT_EQ(m.countdown, v32(1));
                EXPECT_EQ(m.bankerSeat, v32(2));
                EXPECT_EQ(m.reason, v32(3));
                EXPECT_EQ(m.minBet, v32(5));
                EXPECT_EQ(m.maxBet, v32(6));
                ASSERT_EQ(m.records.size(), 2u);
                EXPECT_EQ(m.records[0].seat, 3);
                EXPECT_EQ(m.records[0].done, 1);
                EXPECT_EQ(m.records[0].bet, 50);
                EXPECT_EQ(m.records[0].cardCount, 5);
                EXPECT_EQ(m.records[0].cards, (CardBytes{9, 10, 11, 12, 13}));
                EXPECT_EQ(m.records[1].cardCount, 0);
            })),
        KindChecked(Class<pro_send_card>("pro_send_card", {I32(0, Rule::Req, 5), BIN(1, Rule::Opt, {1, 0, 27, 40, 52})},
                                         [](const pro_send_card& m) {
                                             EXPECT_EQ(m.count, 5);
                                             // The binary deal keeps the 0 in second place, unlike
                                             // the text field of pro_spell_cards.
                                             EXPECT_EQ(m.cards, (CardBytes{1, 0, 27, 40, 52}));
                                         })),
        KindChecked(Class<pro_expression>("pro_expression", {I32(0), I32(1)},
                                          [](const pro_expression& m) { EXPECT_EQ(m.expression, v32(1)); })),
        Class<CMD_RegularAct>("CMD_RegularAct", {I32(0, Rule::Req, CMD_RegularAct::kSitDown), I32(2, Rule::Opt)},
                              [](const CMD_RegularAct& m) {
                                  // The row lists no field 1. The act type comes from a fixed
                                  // kSitDown, and the seat comes from field 2, which is optional.
                                  EXPECT_EQ(m.nActType, CMD_RegularAct::kSitDown);
                                  EXPECT_EQ(m.nSeat, v32(2));
                              }),
        Class<CMD_CastMagic_Req>("CMD_CastMagic_Req", {I32(0), I32(1), I32(2)},
                                 [](const CMD_CastMagic_Req& m) { EXPECT_EQ(m.nCost, v32(2)); }),
    };
    for (const ClassRow& c : classes) CheckClass(c);
}

TEST(GameMessages, NewObjects) {
    const CMD_CastMagic_Req magic;
    EXPECT_EQ(magic.nValue0, 1);
    EXPECT_EQ(magic.nValue1, 1);
    EXPECT_EQ(magic.nCost, 2);
    EXPECT_EQ(magic.kind, 0x0101);
    EXPECT_EQ(CMD_RegularAct{}.nActType, 0);
    EXPECT_EQ(pro_spell_cards{}.cards, (CardBytes{}));
    EXPECT_EQ(pro_bet_money{}.kind, kGame);
}

// Whole messages: list rules, card fields and counts.
TEST(GameMessages, TakesOrRefuses) {
    // Two whole records, then a third that stops after its seat and score. With a count of 3 the
    // reader keeps the two complete records and takes the message.
    Stream cut_in_third;
    EndRecord(cut_in_third, 1, 1, {1, 2, 3, 4, 5});
    EndRecord(cut_in_third, 2, 2, {1, 2, 3, 4, 5});
    cut_in_third.i32(3).i32(3);
    // Each refused row also expects no records. A wrong type inside a record refuses the whole
    // message: a text where the score goes, or a number where the cards go. A stream ending
    // mid-record only drops that record.
    const struct {
        const char* what;
        Bytes packet;
        bool taken;
        std::size_t records;
    } ends[] = {
        {"count 0 without a list", Packet(kGame, 1005).i32(0, 0), true, 0},
        {"count 2 without a list", Packet(kGame, 1005).i32(0, 2), false, 0},
        {"count 2 with a text list", Packet(kGame, 1005).i32(0, 2).wtext(1, u"x"), false, 0},
        {"stream ending inside the third record", Packet(kGame, 1005).i32(0, 3).bin(1, cut_in_third), true, 2},
        {"a text where the score goes", Packet(kGame, 1005).i32(0, 1).bin(1, Stream().i32(1).wtext(u"x")), false, 0},
        {"a card value of another type", Packet(kGame, 1005).i32(0, 1).bin(1, Stream().i32(1).i32(2).i32(3)), false,
         0},
    };
    for (const auto& c : ends) {
        pro_game_end m;
        EXPECT_EQ(Read(m, c.packet), c.taken) << c.what;
        EXPECT_EQ(m.records.size(), c.records) << c.what;
    }

    // Snapshot header with field 4 as the record count and no field 7; cases append the list when
    // they need one.
    const auto snapshot = [](std::int32_t count) {
        return Packet(kGame, 1010).i32(0, kPhaseArranging).i32(1, 9).i32(2, 1).i32(3, 0).i32(4, count).i32(5, 1)
            .i32(6, 9);
    };
    const auto deal = [](std::int32_t count) { return Packet(kGame, 1011).i32(0, count).bin(1, {1, 2, 3, 4, 5}); };
    // One snapshot record whose card count is the parameter, while its binary always holds five
    // bytes.
    const auto one_data = [](std::int32_t count) {
        Stream s;
        return Bytes(DataRecord(s, 1, count, {1, 2, 3, 4, 5}));
    };
    // A snapshot record's card count and a deal's count are taken at 5 and refused at 6 or -1, and
    // a deal also at 0x7FFFFFFF; a deal of 0 is taken. A nonzero snapshot count without field 7 is
    // refused. pro_begin_bet is taken under kind 0x0101 while the kind-checked pro_set_banker is
    // not, and pro_spell_cards is taken without its card field.
    const ReadCase cases[] = {
        {"snapshot with count 0 and no list", MakeMessage<pro_game_data_reply>, snapshot(0), true},
        {"snapshot with count 1 and no list", MakeMessage<pro_game_data_reply>, snapshot(1), false},
        {"snapshot record holding 5 cards", MakeMessage<pro_game_data_reply>, snapshot(1).bin(7, one_data(5)), true},
        {"snapshot record holding 6 cards", MakeMessage<pro_game_data_reply>, snapshot(1).bin(7, one_data(6)), false},
        {"snapshot record holding -1 cards", MakeMessage<pro_game_data_reply>, snapshot(1).bin(7, one_data(-1)),
         false},
        {"deal of 0 cards", MakeMessage<pro_send_card>, deal(0), true},
        {"deal of 5 cards", MakeMessage<pro_send_card>, deal(5), true},
        {"deal of 6 cards", MakeMessage<pro_send_card>, deal(6), false},
        {"deal of -1 cards", MakeMessage<pro_send_card>, deal(-1), false},
        {"deal of a huge count", MakeMessage<pro_send_card>, deal(0x7FFFFFFF), false},
        {"bets opened under the platform kind", MakeMessage<pro_begin_bet>,
         Packet(0x0101, 1003).i32(0, 1).i32(1, 2).i32(2, 3), true},
        {"banker under the platform kind", MakeMessage<pro_set_banker>, Packet(0x0101, 1002).i32(0, 1).i32(1, 2),
         false},
        {"arranged cards without the card field", MakeMessage<pro_spell_cards>,
         Packet(kGame, 1008).i32(0, 1).i32(2, 1), true},
    };
    CheckReads(cases);
}

// Card fields and values shorter than five bytes are read as far as they go.
TEST(GameMessages, ShortCardFields) {
    // A three-byte binary fills the first three cards and leaves the rest 0; a seven-byte one is
    // cut to its first five.
    EXPECT_EQ(Taken<pro_send_card>(Packet(kGame, 1011).i32(0, 3).bin(1, {7, 8, 9})).cards, (CardBytes{7, 8, 9, 0, 0}));
    EXPECT_EQ(Taken<pro_send_card>(Packet(kGame, 1011).i32(0, 3).bin(1, {1, 2, 3, 4, 5, 6, 7})).cards,
              (CardBytes{1, 2, 3, 4, 5}));
    // With no card field the cards stay as a new object has them.
    EXPECT_EQ(Taken<pro_send_card>(Packet(kGame, 1011).i32(0, 3)).cards, (CardBytes{}));
    // The text path pads the same way: one byte 7 gives 7 and then four zeros.
    EXPECT_EQ(Taken<pro_spell_cards>(Packet(kGame, 1008).i32(0, 1).text(1, "\x07").i32(2, 1)).cards,
              (CardBytes{7, 0, 0, 0, 0}));

    // List records pad too: one card gives 33 and four zeros, while a record with an empty card
    // binary leaves its cards as new.
    Stream s;
    EndRecord(s, 1, 1, {33});
    EndRecord(s, 2, 2, {});
    const auto end = Taken<pro_game_end>(Packet(kGame, 1005).i32(0, 2).bin(1, s));
    ASSERT_EQ(end.records.size(), 2u);
    EXPECT_EQ(end.records[0].cards, (CardBytes{33, 0, 0, 0, 0}));
    EXPECT_EQ(end.records[1].cards, (CardBytes{}));
}

TEST(GameMessages, CardWriters) {
    pro_spell_cards arranged;  // as the plug-in sends it: no cards, hand type 1
    arranged.handType = 1;
    // A new pro_spell_cards writes a seat of 0, an empty text and the hand type.
    EXPECT_EQ(ToHex(Written(arranged)), ToHex(Packet(kGame, 1008).i32(0, 0).text(1, "").i32(2, 1)));
    arranged.cards = {3, 4, 0, 6, 7};  // the text ends at the first zero byte
    // The 6 and 7 after the zero never reach the wire, so the message written here would read back
    // as 3, 4 and three zeros.
    EXPECT_EQ(ToHex(Written(arranged)), ToHex(Packet(kGame, 1008).i32(0, 0).text(1, "\x03\x04").i32(2, 1)));

    pro_send_card deal;
    deal.count = 5;
    deal.cards = {0, 1, 2, 0, 3};  // binary: all five bytes, zeros included
    EXPECT_EQ(ToHex(Written(deal)), ToHex(Packet(kGame, 1011).i32(0, 5).bin(1, {0, 1, 2, 0, 3})));
    // Binary cards read back unchanged, zeros in place.
    EXPECT_EQ(Taken<pro_send_card>(Written(deal)).cards, deal.cards);
}
