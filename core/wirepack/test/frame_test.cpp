// A received frame is parsed only when its length word counts exactly the
// bytes the network handed over.
#include "wirepack/frame.h"
#include "wirepack/qwirepack.h"

#include "bytes.h"

#include <gtest/gtest.h>

using namespace wirepack;

// Each row hands ParseFrame a byte count, and only counts that agree with the frame's length word
// parse. The word counts the bytes after its own four: header_only carries 0x0C = 12, so 16 = 4 +
// 12 bytes parse and 15 are refused.
TEST(ParseFrame, TheLengthWordMustAgreeWithTheLengthGiven) {
    MsgRef<IMsgWriter> w(NewMsgWriter());
    w->SetKind(MSG_KIND_PLATFORM);
    w->SetId(7);
    w->AddInt32(1, 42);
    w->Serialize();
    const Bytes frame = bytes_of(w->GetBuffer(), w->GetLength());
    Bytes lying = frame;
    // Adds 100 to the low byte of the big-endian length word, so the word now claims more bytes
    // than the vector holds.
    lying[3] = static_cast<std::uint8_t>(lying[3] + 100);  // announces 100 bytes that are not there
    const Bytes header_only = hex("00 00 00 0C 63 68 00 00 01 01 00 07 00 00 00 00");
    struct {
        const char* what;
        const Bytes* bytes;
        std::size_t length;
        bool parsed;
    } rows[] = {
        {"whole", &frame, frame.size(), true},
        {"a byte short of the word", &frame, frame.size() - 1, false},
        {"word beyond the bytes", &lying, lying.size(), false},
        {"header only", &header_only, 16, true},
        {"shorter than a header", &header_only, 15, false},
    };
    for (const auto& r : rows) {
        MsgRef<IMsgReader> reader(NewMsgReader());
        EXPECT_EQ(ParseFrame(reader.get(), r.bytes->data(), r.length), r.parsed) << r.what;
        if (!r.parsed) {
            // A refused frame leaves the reader as a fresh one, with packet length 0.
            EXPECT_EQ(reader->GetPacketLength(), 0u) << r.what;  // untouched
        }
    }
    MsgRef<IMsgReader> reader(NewMsgReader());
    // A null data pointer and a null reader are both refused.
    EXPECT_FALSE(ParseFrame(reader.get(), nullptr, 16));
    EXPECT_FALSE(ParseFrame(nullptr, frame.data(), frame.size()));
    // The same reader still parses a whole frame after a refusal.
    ASSERT_TRUE(ParseFrame(reader.get(), frame.data(), frame.size()));
    EXPECT_EQ(reader->GetInt32(1), 42);
}
