/*
 * Tests the stream buffers. IBuffer4Write appends values without field ids: a type byte, then
 * data, with a big-endian 32-bit count before texts and binary. IBuffer4Read walks an attached
 * byte range with a cursor, returning 0 for a value read, 1 when no bytes remain and -1 when the
 * next value has another type. It copies nothing: text and binary pointers point into the attached
 * bytes, and big-endian UTF-16 is swapped inside them. Out and In each own one buffer and release
 * it.
 */
#include "wirepack/wirepack.h"

#include "bytes.h"

#include <gtest/gtest.h>

using namespace wirepack;

namespace {

struct Out {
    Out() : b(NewWriteBuffer()) {}
    ~Out() { b->Release(); }
    Bytes bytes() { return bytes_of(b->GetData(), b->GetLength()); }
    IBuffer4Write* b;
};

struct In {
    // bytes is declared before b, so it is filled before Attach takes its address, and it lives as
    // long as the buffer that points into it.
    explicit In(Bytes data) : bytes(std::move(data)), b(NewReadBuffer()) {
        b->Attach(bytes.data(), std::uint32_t(bytes.size()));
    }
    ~In() { b->Release(); }
    Bytes bytes;
    IBuffer4Read* b;
};

}  // namespace

TEST(Streams, PutsAppendTypedValues) {
    struct Case { void (*put)(IBuffer4Write*); const char* bytes; };
    // Unlike a message field, a zero-length binary is written here, as type 01 with count 0.
    const Case cases[] = {
        {[](IBuffer4Write* b) { b->PutInt32(1); }, "02 00000001"},
        {[](IBuffer4Write* b) { b->PutInt64(-1); }, "03 FFFFFFFFFFFFFFFF"},
        {[](IBuffer4Write* b) { b->PutText(""); }, "06 00000001 00"},
        {[](IBuffer4Write* b) { b->PutText("ab"); }, "06 00000003 616200"},
        {[](IBuffer4Write* b) { b->PutWText(u""); }, "04 00000002 0000"},
        {[](IBuffer4Write* b) { b->PutWText(u"A"); }, "04 00000004 4100 0000"},
        {[](IBuffer4Write* b) { b->PutBinary("\x01\x02", 2); }, "01 00000002 0102"},
        {[](IBuffer4Write* b) { b->PutBinary("", 0); }, "01 00000000"},
    };
    for (const auto& c : cases) {
        Out o;
        c.put(o.b);
        EXPECT_EQ(o.bytes(), hex(c.bytes)) << c.bytes;
    }
}

// A reader that is unattached, attached to null, or attached with size 0 reports 1, the same as
// being at the end.
TEST(Streams, UnattachedOrEmptyReaderHasNoValue) {
    std::int32_t i = 0;
    IBuffer4Read* r = NewReadBuffer();
    EXPECT_EQ(r->GetInt32(&i), 1);
    r->Attach(nullptr, 10);
    EXPECT_EQ(r->GetInt32(&i), 1);
    const std::uint8_t one[] = {2, 0, 0, 0, 1};
    r->Attach(one, 0);
    EXPECT_EQ(r->GetInt32(&i), 1);
    r->Release();
}

// A type mismatch returns -1 and leaves the cursor where it was, so the int32 can still be read;
// the next read then finds the end and returns 1.
TEST(Streams, TypeMismatchLeavesTheCursor) {
    In in(hex("02 00000007"));
    const char* s = nullptr;
    std::int64_t l = 0;
    std::int32_t i = 0;
    EXPECT_EQ(in.b->GetText(&s), -1);
    EXPECT_EQ(in.b->GetInt64(&l), -1);
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(in.b->GetInt32(&i), 0);
    EXPECT_EQ(i, 7);
    EXPECT_EQ(in.b->GetInt32(&i), 1);
}

TEST(Streams, ValuesThatDoNotFitAreNotRead) {
    struct Case { const char* name; const char* bytes; };
    const Case cases[] = {
        {"int32 cut to 3", "02 000001"},
        {"int64 cut", "03 00000000000001"},
        {"count past the end", "06 00000009 4100"},
        {"count header cut", "06 0000"},
        {"huge count", "01 FFFFFFFF 00"},
        {"text without its zero", "06 00000002 4142"},
        {"wtext odd count", "04 00000003 410000"},
        {"wtext without its zero unit", "04 00000002 4100"},
    };
    for (const auto& c : cases) {
        In in(hex(c.bytes));
        std::int32_t i = -9;
        std::int64_t l = -9;
        const char* s = nullptr;
        wchar16* w = nullptr;
        const void* bin = nullptr;
        std::uint32_t n = 99;
        // Bitwise & calls both getters, so the one whose type matches the first byte is tried;
        // neither may touch its output.
        const int r = in.b->GetInt32(&i) & in.b->GetInt64(&l);  // one of them names the type
        (void)r;
        EXPECT_NE(in.b->GetText(&s), 0) << c.name;
        EXPECT_NE(in.b->GetWText(&w), 0) << c.name;
        EXPECT_NE(in.b->GetBinary(&bin, &n), 0) << c.name;
        EXPECT_EQ(i, -9) << c.name;
        EXPECT_EQ(l, -9) << c.name;
        EXPECT_EQ(s, nullptr) << c.name;
        EXPECT_EQ(n, 99u) << c.name;
    }
}

// Three identical groups of five values are read back in order, and then GetInt32 reports the end
// with 1.
TEST(Streams, RecordsRoundTrip) {
    Out o;
    for (int k = 0; k < 3; ++k) {
        o.b->PutInt64(1000 + k);
        o.b->PutWText(u"比赛");
        o.b->PutText("plan");
        o.b->PutInt32(-k);
        o.b->PutBinary("\x00\x01", 2);
    }
    In in(o.bytes());
    for (int k = 0; k < 3; ++k) {
        std::int64_t id;
        wchar16* name;
        const char* s;
        std::int32_t v;
        const void* bin;
        std::uint32_t n;
        ASSERT_EQ(in.b->GetInt64(&id), 0);
        ASSERT_EQ(in.b->GetWText(&name), 0);
        ASSERT_EQ(in.b->GetText(&s), 0);
        ASSERT_EQ(in.b->GetInt32(&v), 0);
        ASSERT_EQ(in.b->GetBinary(&bin, &n), 0);
        EXPECT_EQ(id, 1000 + k);
        EXPECT_EQ(std::u16string(name), u"比赛");
        EXPECT_STREQ(s, "plan");
        EXPECT_EQ(v, -k);
        EXPECT_EQ(bytes_of(bin, n), hex("0001"));
    }
    std::int32_t v;
    EXPECT_EQ(in.b->GetInt32(&v), 1);
}

TEST(Streams, BigEndianTextIsSwappedInPlace) {
    // Count 6 covers two units plus the zero unit; after GetWText the test expects those units
    // byte-swapped in the caller's own vector.
    In in(hex("05 00000006 725B 0061 0000"));
    wchar16* w = nullptr;
    ASSERT_EQ(in.b->GetWText(&w), 0);
    EXPECT_EQ(std::u16string(w), u"牛a");
    EXPECT_EQ(in.bytes, hex("05 00000006 5B72 6100 0000"));  // the attached bytes now hold host order
}

TEST(Streams, ReaderPointsIntoTheAttachedBuffer) {
    In in(hex("06 00000002 4100 01 00000001 FF"));
    const char* s = nullptr;
    const void* bin = nullptr;
    std::uint32_t n = 0;
    ASSERT_EQ(in.b->GetText(&s), 0);
    ASSERT_EQ(in.b->GetBinary(&bin, &n), 0);
    // The text data starts at 5, after the type byte and the 4-byte count; the binary data starts
    // at 12 = 5 + 2 text bytes + 1 type byte + 4 count bytes.
    EXPECT_EQ(s, reinterpret_cast<const char*>(in.bytes.data() + 5));
    EXPECT_EQ(bin, in.bytes.data() + 12);
    EXPECT_EQ(n, 1u);
    // Attach again restarts.
    in.b->Attach(in.bytes.data(), std::uint32_t(in.bytes.size()));
    EXPECT_EQ(in.b->GetText(&s), 0);
}
