/*
 * Exercises QWirepack through its writer and reader interfaces, which view one object, so a field
 * added through the writer can be read at once through the reader. The binary form is a 16-byte
 * header followed by field records. The header holds a 32-bit big-endian length word, four bytes
 * that Parse skips, then kind, id and serial. Each record is an id byte, a type byte, a big-endian
 * 32-bit data length and the data. Parse fills the same field store that Serialize writes out, and
 * most cases are tables checked in a loop, each on a fresh Msg.
 */
#include "wirepack/qwirepack.h"

#include "bytes.h"

#include <gtest/gtest.h>

using namespace wirepack;

namespace {

// Owns one QWirepack for one test; the destructor's Release through the writer drops the single
// reference a new object starts with.
struct Msg {
    Msg() : p(new QWirepack) {}
    ~Msg() { p->GetWriter()->Release(); }
    IMsgWriter* w() { return p->GetWriter(); }
    IMsgReader* r() { return p->GetReader(); }
    // GetBuffer and GetLength stay null and 0 until Serialize runs, so they are read only after
    // it.
    Bytes serialized() {
        w()->Serialize();
        return bytes_of(w()->GetBuffer(), w()->GetLength());
    }
    QWirepack* p;
};

}  // namespace

TEST(Message, EmptyWriterSerializesToTheBareHeader) {
    Msg m;
    EXPECT_EQ(m.w()->GetLength(), 0u);
    EXPECT_EQ(m.w()->GetBuffer(), nullptr);
    EXPECT_EQ(m.r()->GetPacketLength(), 0u);
    EXPECT_EQ(m.r()->GetPacketData(), nullptr);
    m.w()->SetKind(0x0101);
    m.w()->SetId(0x0104);
    // The length word 0x0C = 12 counts the header bytes after itself; kind 0x0101 and id 0x0104
    // follow, and serial 0 fills the rest.
    EXPECT_EQ(m.serialized(), hex("00 00 00 0C 63 68 00 00 01 01 01 04 00 00 00 00"));
}

TEST(Message, EachFieldTypeHasItsWireForm) {
    struct Case { const char* name; void (*add)(IMsgWriter*); const char* body; };
    // Type bytes are 01 binary, 02 int32, 03 int64, 04 little-endian UTF-16 and 06 text; text
    // lengths include the terminator, so "ab" takes 3 bytes and u"牛" takes 5B72 plus a zero unit,
    // 4 bytes.
    const Case cases[] = {
        {"int32", [](IMsgWriter* w) { w->AddInt32(3, -5); }, "03 02 00000004 FFFFFFFB"},
        {"int64", [](IMsgWriter* w) { w->AddInt64(4, 0x0102030405060708LL); }, "04 03 00000008 0102030405060708"},
        {"text", [](IMsgWriter* w) { w->AddText(5, "ab"); }, "05 06 00000003 616200"},
        {"empty text", [](IMsgWriter* w) { w->AddText(5, ""); }, "05 06 00000001 00"},
        {"wtext", [](IMsgWriter* w) { w->AddWText(6, u"牛"); }, "06 04 00000004 5B72 0000"},
        {"empty wtext", [](IMsgWriter* w) { w->AddWText(6, u""); }, "06 04 00000002 0000"},
        {"binary", [](IMsgWriter* w) { const char d[] = {1, 2, 3}; w->AddBinary(7, 3, d); }, "07 01 00000003 010203"},
        {"long binary", [](IMsgWriter* w) { const char d[10] = {9}; w->AddBinary(7, 10, d); }, "07 01 0000000A 09000000000000000000"},
        {"zero-length binary is not written", [](IMsgWriter* w) { w->AddBinary(7, 0, ""); }, ""},
    };
    for (const auto& c : cases) {
        Msg m;
        c.add(m.w());
        // packet() sets the length word to 12 plus the body size, so a case whose body is empty
        // expects the bare header.
        EXPECT_EQ(m.serialized(), packet(0, 0, 0, hex(c.body))) << c.name;
    }
}

TEST(Message, FieldsGoOutInAscendingIdAndTheLastAddWins) {
    Msg m;
    m.w()->AddInt32(9, 1);
    m.w()->AddInt32(3, 1);
    m.w()->AddText(3, "this long value replaces the first");
    m.w()->AddInt32(3, 2);
    m.w()->AddInt32(0, 0);
    m.w()->SetSerial(0x01020304);
    // Records go out sorted by id (0, 3, 9). Id 3 was written three times, and only the last add,
    // an int32 of 2, remains, with its type replacing the text type.
    EXPECT_EQ(m.serialized(), packet(0, 0, 0x01020304,
                                     hex("00 02 00000004 00000000  03 02 00000004 00000002  09 02 00000004 00000001")));
}

// A zero-length binary is stored and answers as FT_BINARY with length 0, but Serialize skips it,
// leaving an empty body.
TEST(Message, ZeroLengthBinaryExistsButIsNotSerialized) {
    Msg m;
    m.w()->AddBinary(7, 0, "x");
    EXPECT_TRUE(m.r()->HasField(7));
    EXPECT_EQ(m.r()->GetFieldLen(7), 0u);
    EXPECT_EQ(m.r()->GetFieldType(7), FT_BINARY);
    EXPECT_EQ(m.serialized(), packet(0, 0, 0, {}));
}

TEST(Message, SerializeReusesItsBufferUntilThePacketGrows) {
    Msg m;
    m.w()->AddInt32(1, 1);
    m.w()->Serialize();
    const void* first = m.w()->GetBuffer();
    m.w()->Serialize();
    EXPECT_EQ(m.w()->GetBuffer(), first);
    m.w()->AddInt32(2, 2);
    m.w()->Serialize();
    // 36 = 16 header bytes + 2 records × (6-byte record head + 4 data bytes); the second field
    // outgrows the 26-byte buffer, so a new one is taken.
    EXPECT_EQ(m.w()->GetLength(), 36u);
    EXPECT_NE(m.w()->GetBuffer(), first);
}

TEST(Message, ParsesWhatItSerializes) {
    Msg out;
    out.w()->SetKind(0x1009);
    out.w()->SetId(7);
    out.w()->SetSerial(99);
    out.w()->AddInt32(1, -7);
    out.w()->AddInt64(2, -1234567890123LL);
    out.w()->AddText(3, "narrow text longer than eight");
    out.w()->AddWText(4, u"宽字符文本 wide");
    const char bin[] = "\x01\x00\x02";
    out.w()->AddBinary(5, 3, bin);
    const Bytes wire = out.serialized();

    Msg in;
    // Parse receives only a pointer; the packet's size comes from its own length word.
    ASSERT_TRUE(in.r()->Parse(wire.data()));
    EXPECT_EQ(in.r()->GetKind(), 0x1009);
    EXPECT_EQ(in.r()->GetId(), 7);
    EXPECT_EQ(in.r()->MessageSerial(), 99u);
    EXPECT_EQ(in.r()->GetInt32(1), -7);
    EXPECT_EQ(in.r()->GetInt64(2), -1234567890123LL);
    EXPECT_STREQ(in.r()->GetText(3), "narrow text longer than eight");
    EXPECT_EQ(std::u16string(in.r()->GetWText(4)), u"宽字符文本 wide");
    EXPECT_EQ(bytes_of(in.r()->GetBinary(5), in.r()->GetFieldLen(5)), hex("01 00 02"));
    EXPECT_EQ(in.r()->GetPacketLength(), wire.size());
    EXPECT_EQ(bytes_of(in.r()->GetPacketData(), wire.size()), wire);
    // The copy is followed by two zero bytes.
    EXPECT_EQ(static_cast<const std::uint8_t*>(in.r()->GetPacketData())[wire.size() + 1], 0);
    // Parsed and rebuilt, the packet is the same.
    EXPECT_EQ(in.serialized(), wire);
}

// The rules the table pins down: int32 needs exactly 4 bytes and int64 exactly 8; binary and the
// texts need at least one byte; a text must end in a zero byte; UTF-16 needs an even length ending
// in a zero unit; type bytes outside 1 to 6 are refused; and a record whose header or data passes
// the length word is refused, including a length of 0xFFFFFFFF.
TEST(Message, ParserAcceptanceTable) {
    struct Case { const char* name; Bytes body; bool ok; };
    const Case cases[] = {
        {"no fields", {}, true},
        {"int32 of 4", hex("01 02 00000004 00000001"), true},
        {"int32 of 3", hex("01 02 00000003 000001"), false},
        {"int64 of 8", hex("01 03 00000008 0000000000000001"), true},
        {"int64 of 4", hex("01 03 00000004 00000001"), false},
        {"binary of 1", hex("01 01 00000001 FF"), true},
        {"binary of 0", hex("01 01 00000000"), false},
        {"text with its zero", hex("01 06 00000002 4100"), true},
        {"text of 0", hex("01 06 00000000"), false},
        {"text without zero", hex("01 06 00000002 4141"), false},
        {"utf16le terminated", hex("01 04 00000004 4100 0000"), true},
        {"utf16be terminated", hex("01 05 00000004 0041 0000"), true},
        {"utf16 odd length", hex("01 04 00000003 410000"), false},
        {"utf16 without zero unit", hex("01 04 00000004 4100 4100"), false},
        {"utf16 of 0", hex("01 05 00000000"), false},
        {"type 0", hex("01 00 00000001 00"), false},
        {"type 7", hex("01 07 00000001 00"), false},
        {"type 255", hex("01 FF 00000001 00"), false},
        {"record header cut", hex("01 02 0000"), false},
        {"data past the end", hex("01 01 00000005 FFFF"), false},
        {"huge length", hex("01 01 FFFFFFFF FF"), false},
    };
    for (const auto& c : cases) {
        Msg m;
        EXPECT_EQ(m.r()->Parse(packet(0x0101, 1, 0, c.body).data()), c.ok) << c.name;
    }
}

TEST(Message, ShortLengthWordsAreRefused) {
    // Length words of 0, 4 and 11 are refused even though 16 bytes are present, since each is
    // below the 12 a header needs.
    for (std::uint32_t length : {0u, 4u, 11u}) {
        Bytes p(16, 0);
        p[3] = std::uint8_t(length);
        Msg m;
        EXPECT_FALSE(m.r()->Parse(p.data())) << length;
    }
    Msg m;
    EXPECT_TRUE(m.r()->Parse(hex("00 00 00 0C FF FF FF FF 00 01 00 02 00 00 00 03").data()));  // magic is ignored
    EXPECT_EQ(m.r()->MessageSerial(), 3u);
}

TEST(Message, DuplicateIdInAPacketKeepsTheLater) {
    Msg m;
    // The second record for id 7 replaces the int32; its length 0x0A = 10 is nine digits plus the
    // zero.
    ASSERT_TRUE(m.r()->Parse(packet(0, 0, 0, hex("07 02 00000004 00000001  07 06 0000000A 31323334353637383900")).data()));
    EXPECT_EQ(m.r()->GetFieldType(7), FT_TEXT);
    EXPECT_STREQ(m.r()->GetText(7), "123456789");
}

TEST(Message, BigEndianTextIsReadInHostOrderAndKeepsItsType) {
    Msg m;
    // Type 05 stores units big-endian (725B); GetWText returns them in host order, and because the
    // field keeps type 5, Serialize writes them big-endian again.
    ASSERT_TRUE(m.r()->Parse(packet(0, 0, 0, hex("02 05 0000000A 725B 725B 0061 0062 0000")).data()));
    EXPECT_EQ(m.r()->GetFieldType(2), FT_UTF16BE);
    EXPECT_EQ(std::u16string(m.r()->GetWText(2)), u"牛牛ab");
    // Written back out in the order its type names.
    EXPECT_EQ(m.serialized(), packet(0, 0, 0, hex("02 05 0000000A 725B 725B 0061 0062 0000")));
}

// Any getter on an absent id yields type 0, length 0, numbers 0, an empty text and a null binary
// pointer.
TEST(Message, AbsentFieldsReadAsZeroAndEmpty) {
    Msg m;
    EXPECT_FALSE(m.r()->HasField(1));
    EXPECT_EQ(m.r()->GetFieldType(1), 0);
    EXPECT_EQ(m.r()->GetFieldLen(1), 0u);
    EXPECT_EQ(m.r()->GetInt32(1), 0);
    EXPECT_EQ(m.r()->GetInt64(1), 0);
    EXPECT_STREQ(m.r()->GetText(1), "");
    EXPECT_EQ(m.r()->GetWText(1)[0], 0);
    EXPECT_EQ(m.r()->GetBinary(1), nullptr);
}

// Getters check the stored type and length. A binary without a zero byte reads as "" through
// GetText, while "ab" stored as 3 bytes with its zero reads back as text. An int32 asked for as
// int64 gives 0, and so does a text asked for as int32.
TEST(Message, GettersOfAnotherTypeNeverReadPastTheField) {
    Msg m;
    const char no_zero[3] = {'a', 'b', 'c'};
    m.w()->AddBinary(1, 3, no_zero);
    m.w()->AddBinary(2, 3, "ab");  // holds its zero
    m.w()->AddInt32(3, 0x41424344);
    m.w()->AddText(4, "12345678901");
    EXPECT_STREQ(m.r()->GetText(1), "");
    EXPECT_STREQ(m.r()->GetText(2), "ab");
    EXPECT_EQ(m.r()->GetInt32(1), 0);
    EXPECT_EQ(m.r()->GetInt64(3), 0);   // int32 field asked as int64
    EXPECT_EQ(m.r()->GetInt32(4), 0);
    EXPECT_EQ(m.r()->GetWText(3)[0], 0);
    EXPECT_EQ(m.r()->GetWText(4)[0], 0);
}

TEST(Message, PointersStayValidWhileMoreFieldsArrive) {
    Msg m;
    m.w()->AddText(0, "kept");
    const char* kept = m.r()->GetText(0);
    for (int id = 1; id < 256; ++id) m.w()->AddInt32(std::uint8_t(id), id);
    EXPECT_STREQ(kept, "kept");
    EXPECT_EQ(m.r()->GetInt32(255), 255);
    // 16 header bytes + 6-byte record head + 5 bytes for "kept" and its zero + 255 int32 records
    // of 10 bytes each.
    EXPECT_EQ(m.serialized().size(), 16u + 6 + 5 + 255u * 10);
}

// Reader and writer share one count: it starts at 1, AddRef through either raises it to 2 and 3,
// and reaching 0 destroys the object.
TEST(Message, ReferenceCountIsSharedByBothInterfaces) {
    auto* p = new QWirepack;
    IMsgReader* r = p->GetReader();
    EXPECT_EQ(r->AddRef(), 2);
    EXPECT_EQ(r->GetWriter()->AddRef(), 3);
    EXPECT_EQ(r->Release(), 2);
    EXPECT_EQ(p->GetWriter()->Release(), 1);
    EXPECT_EQ(r->Release(), 0);  // destroyed
}

TEST(Message, FieldsTakenBeforeAParseFailureStay) {
    Msg m;
    // Parsing stops at the type-7 record, but the header id and field 1, taken before it, remain.
    EXPECT_FALSE(m.r()->Parse(packet(0, 5, 0, hex("01 02 00000004 00000009  02 07 00000001 00")).data()));
    EXPECT_EQ(m.r()->GetInt32(1), 9);
    EXPECT_EQ(m.r()->GetId(), 5);
}
