/*
 * Tests the text form of a message. ToText writes a six-digit length line, then kind, id and
 * f_count lines, then four lines per field: fieldid, type, length and data. FromText reads that
 * form back into the same object through the reader, adding fields without clearing the others.
 * Numbers are decimal, and binary fields print length 0 with no data. The serial is not among the
 * lines, and binary does not come back.
 */
#include "wirepack/qwirepack.h"

#include "bytes.h"

#include <gtest/gtest.h>

#include <string>

using namespace wirepack;

namespace {

struct Msg {
    Msg() : p(new QWirepack) {}
    ~Msg() { p->GetWriter()->Release(); }
    IMsgWriter* w() { return p->GetWriter(); }
    IMsgReader* r() { return p->GetReader(); }
    bool from_text(std::string text) { return r()->FromText(text.data()); }
    QWirepack* p;
};

}  // namespace

TEST(TextForm, HeaderLinesCountTheRest) {
    Msg m;
    m.w()->SetKind(257);
    m.w()->SetId(260);
    // 27 counts everything after the six digits: the line feed (1), "kind=257\n" (9), "id=260\n"
    // (7) and "f_count=0\n" (10).
    EXPECT_STREQ(m.w()->ToText(), "000027\nkind=257\nid=260\nf_count=0\n");
}

TEST(TextForm, EachTypePrintsFourLines) {
    struct Case { void (*add)(IMsgWriter*); const char* lines; };
    // For a number, f_len is the character count of its decimal form: "-5" gives 2 and
    // "-9000000000" gives 11. For a text it is the character count, 3 for "abc", and for a wide
    // text it is the unit count, 2 for u"hi".
    const Case cases[] = {
        {[](IMsgWriter* w) { w->AddInt32(3, -5); }, "fieldid=3\nftype_3=2\nf_len_3=2\nfdata_3=-5\n"},
        {[](IMsgWriter* w) { w->AddInt64(200, -9000000000LL); }, "fieldid=200\nftype_200=3\nf_len_200=11\nfdata_200=-9000000000\n"},
        {[](IMsgWriter* w) { w->AddText(1, "abc"); }, "fieldid=1\nftype_1=6\nf_len_1=3\nfdata_1=abc\n"},
        {[](IMsgWriter* w) { w->AddWText(1, u"hi"); }, "fieldid=1\nftype_1=4\nf_len_1=2\nfdata_1=hi\n"},
        {[](IMsgWriter* w) { w->AddBinary(9, 2, "xy"); }, "fieldid=9\nftype_9=1\nf_len_9=0\nfdata_9=\n"},
    };
    for (const auto& c : cases) {
        Msg m;
        c.add(m.w());
        const std::string rest = std::string("kind=0\nid=0\nf_count=1\n") + c.lines;
        char head[16];
        // rest omits the line feed that ends the digit line, hence the + 1.
        std::snprintf(head, sizeof head, "%06zu\n", rest.size() + 1);
        EXPECT_EQ(std::string(m.w()->ToText()), head + rest);
    }
}

// A message filled by Parse prints the same text as the writer that serialized it.
TEST(TextForm, ParsedMessagePrintsLikeItsWriter) {
    Msg out;
    out.w()->AddInt32(1, -1);
    out.w()->AddInt64(2, 1LL << 40);
    out.w()->AddWText(3, u"wide");
    out.w()->Serialize();
    const std::string written = out.w()->ToText();
    Msg in;
    ASSERT_TRUE(in.r()->Parse(out.w()->GetBuffer()));
    EXPECT_EQ(std::string(in.w()->ToText()), written);
}

TEST(TextForm, RoundTripsExceptBinaryAndSerial) {
    Msg out;
    out.w()->SetKind(0x0101);
    out.w()->SetId(259);
    out.w()->SetSerial(77);
    out.w()->AddInt32(1, 123);
    out.w()->AddInt64(2, -99);
    out.w()->AddText(3, "account");
    out.w()->AddWText(4, u"晶币");
    out.w()->AddBinary(5, 1, "z");
    Msg in;
    ASSERT_TRUE(in.from_text(out.w()->ToText()));
    EXPECT_EQ(in.r()->GetKind(), 0x0101);
    EXPECT_EQ(in.r()->GetId(), 259);
    EXPECT_EQ(in.r()->MessageSerial(), 0u);
    EXPECT_EQ(in.r()->GetInt32(1), 123);
    EXPECT_EQ(in.r()->GetInt64(2), -99);
    EXPECT_STREQ(in.r()->GetText(3), "account");
    EXPECT_EQ(std::u16string(in.r()->GetWText(4)), u"晶币");
    EXPECT_FALSE(in.r()->HasField(5));
}

TEST(TextForm, FromTextRefusals) {
    struct Case { const char* name; const char* text; bool ok; int fields; };
    // A negative f_count reads no fields and succeeds. An f_count of 2 with one field present
    // fails but keeps that field. An id above 255 is refused and adds nothing. An unknown type 9
    // counts toward f_count yet adds no field.
    const Case cases[] = {
        {"no kind", "000010\nid=1\nf_count=0\n", false, 0},
        {"too short", "00", false, 0},
        {"count below one", "000000\nkind=1\nid=2\nf_count=-3\n", true, 0},
        {"count 2 holds one", "000000\nkind=1\nid=2\nf_count=2\nfieldid=4\nftype_4=2\nf_len_4=1\nfdata_4=7\n", false, 1},
        {"id 255", "000000\nkind=1\nid=2\nf_count=1\nfieldid=255\nftype_255=2\nf_len_255=1\nfdata_255=7\n", true, 1},
        {"id past 255", "000000\nkind=1\nid=2\nf_count=1\nfieldid=256\nftype_256=2\nf_len_256=1\nfdata_256=7\n", false, 0},
        {"huge id", "000000\nkind=1\nid=2\nf_count=1\nfieldid=99999999999999999999999\n", false, 0},
        {"unknown type counts", "000000\nkind=1\nid=2\nf_count=1\nfieldid=1\nftype_1=9\nf_len_1=1\nfdata_1=7\n", true, 0},
    };
    for (const auto& c : cases) {
        Msg m;
        EXPECT_EQ(m.from_text(c.text), c.ok) << c.name;
        int fields = 0;
        // Counts the fields present over every possible id, 0 to 255.
        for (int id = 0; id < 256; ++id) fields += m.r()->HasField(std::uint8_t(id));
        EXPECT_EQ(fields, c.fields) << c.name;
    }
}

TEST(TextForm, NumbersAndTextValues) {
    Msg m;
    // The digit line "000000" is accepted without matching the text, and f_len 0 does not stop a
    // value from being read. Kind 70000 keeps its low 16 bits, the id "x" reads as 0, and the
    // int32 "abc" reads as 0. The too-small int64 becomes INT64_MIN.
    ASSERT_TRUE(m.from_text("000000\nkind=70000\nid=x\nf_count=3\n"
                            "fieldid=1\nftype_1=2\nf_len_1=0\nfdata_1=abc\n"
                            "fieldid=2\nftype_2=3\nf_len_2=0\nfdata_2=-99999999999999999999\n"
                            "fieldid=3\nftype_3=6\nf_len_3=0\nfdata_3=line\n"));
    EXPECT_EQ(m.r()->GetKind(), 70000 & 0xFFFF);
    EXPECT_EQ(m.r()->GetId(), 0);
    EXPECT_EQ(m.r()->GetInt32(1), 0);
    EXPECT_EQ(m.r()->GetInt64(2), INT64_MIN);
    EXPECT_STREQ(m.r()->GetText(3), "line");
}

TEST(TextForm, ValueIsCutAtItsLineFeed) {
    Msg out;
    out.w()->AddText(1, "two\nlines");
    Msg in;
    ASSERT_TRUE(in.from_text(out.w()->ToText()));
    // The line feed inside the value ends it when read back, so only "two" arrives.
    EXPECT_STREQ(in.r()->GetText(1), "two");
}

// FromText leaves the serial and field 9 as they were; it only sets the header and adds fields.
TEST(TextForm, FromTextLeavesOtherFieldsAndSerial) {
    Msg m;
    m.w()->SetSerial(5);
    m.w()->AddInt32(9, 9);
    ASSERT_TRUE(m.from_text("000000\nkind=1\nid=2\nf_count=0\n"));
    EXPECT_EQ(m.r()->MessageSerial(), 5u);
    EXPECT_EQ(m.r()->GetInt32(9), 9);
}
