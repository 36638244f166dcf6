// The field-table steps that no lobby class exercises, and the registry.
#include "wire.h"

#include "protocol/cmd_base.h"
#include "protocol/registry.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

using namespace protocol;
using namespace wiretest;

namespace {

// Element of the lenient list at field 3. The tuple in Values gives the order its values are read
// from the list stream, so each record below is laid out as a 32-bit number, a text and a binary.
struct Rec {
    std::int32_t a = 0;
    std::string text;
    Bytes raw;
    static auto Values() { return std::tuple{&Rec::a, &Rec::text, &Rec::raw}; }
};

// A class of another kind that checks its kind, keeps a list that may hold
// values of another type, and has one hand-written step.
struct Sample : Message<Sample, 7, MSG_KIND_GAME> {
    std::int32_t n = 0;
    std::string narrow;
    Bytes blob;
    std::vector<Rec> recs;
    std::int32_t doubled = 0;
    // The steps run in table order: the kind check, fields 0 and 1, an optional binary at 2, the
    // lenient list at 3, then the custom pair on field 4. The custom reader doubles field 4 and
    // refuses a negative result; the writer halves it back, so 21 reads as 42 and 42 writes as 21.
    static auto Fields() {
        using M = Sample;
        return fields(require_kind(), field(0, &M::n), field(1, &M::narrow), field(2, &M::blob).optional(),
                      list(3, &M::recs).lenient(),
                      custom<M>([](M& m, IMsgReader* r) {
                                    m.doubled = r->GetInt32(4) * 2;
                                    return m.doubled >= 0;
                                },
                                [](const M& m, IMsgWriter* w) { w->AddInt32(4, m.doubled / 2); }));
    }
};

// Id 7 matches Sample; the default of 21 in field 4 gives the custom step 42.
Packet SamplePacket(std::uint16_t kind, const Bytes& recs, std::int32_t four = 21) {
    return Packet(kind, 7).i32(0, 1).text(1, "ab").bin(2, {9, 8}).bin(3, recs).i32(4, four);
}

}  // namespace

TEST(FieldTable, StepsForOtherServices) {
    const Bytes two = Stream().i32(1).text("x").bin({1}).i32(2).text("").bin({});
    // After one good record, the second has a 64-bit value where its text belongs; the lenient
    // list keeps the first record and the message is still taken.
    const Bytes second_bad = Stream().i32(1).text("x").bin({1}).i64(2);
    struct Case {
        const char* name;
        Bytes packet;
        bool accepted;
        std::size_t recs;
    };
    const Case cases[] = {
        {"all steps", SamplePacket(MSG_KIND_GAME, two), true, 2},
        {"another kind", SamplePacket(MSG_KIND_PLATFORM, two), false, 0},
        {"a lenient list stops at another type", SamplePacket(MSG_KIND_GAME, second_bad), true, 1},
        {"the custom step refuses", SamplePacket(MSG_KIND_GAME, two, -1), false, 2},
    };
    for (const Case& c : cases) {
        Sample m;
        // Refused cases leave their record count unchecked. "another kind" fails at the kind step,
        // and -1 doubles to -2, which the custom step refuses.
        EXPECT_EQ(Read(m, c.packet), c.accepted) << c.name;
        if (c.accepted) EXPECT_EQ(m.recs.size(), c.recs) << c.name;
    }

    Sample m;
    ASSERT_TRUE(Read(m, SamplePacket(MSG_KIND_GAME, two)));
    EXPECT_EQ(m.narrow, "ab");
    EXPECT_EQ(m.blob, (Bytes{9, 8}));
    EXPECT_EQ(m.doubled, 42);
    EXPECT_EQ(m.recs[0].text, "x");
    EXPECT_EQ(m.recs[0].raw, Bytes{1});
    EXPECT_EQ(ToHex(Written(m)), ToHex(SamplePacket(MSG_KIND_GAME, two)));
}

TEST(FieldTable, BaseReadsAndWritesNothing) {
    CMD_base base;
    EXPECT_EQ(base.kind, 0);
    EXPECT_EQ(base.id, 0);
    // The base takes a packet whose kind and id differ from its own 0 and 0.
    EXPECT_TRUE(Read(base, Packet(0x0101, 0x0104).i32(0, 1)));
    wirepack::MsgRef<wirepack::IMsgWriter> w(wirepack::NewMsgWriter());
    w->SetKind(9);
    base.ToWriter(w.get());
    w->Serialize();
    // With no fields written, the serialized packet is 16 bytes, the minimum the registry test
    // asks of every class.
    EXPECT_EQ(w->GetLength(), 16u);
    EXPECT_EQ(w->GetReader()->GetKind(), 9);
    // A null reader is refused by the base here and by a field-table class below.
    EXPECT_FALSE(base.FromReader(nullptr));

    Sample s;
    EXPECT_FALSE(s.FromReader(nullptr));
    s.ToWriter(nullptr);  // nothing to write into
}

TEST(Registry, EveryClassOnceWithItsOwnKindAndId) {
    std::set<std::pair<std::string, int>> seen;
    for (const MessageEntry& e : AllMessages()) {
        SCOPED_TRACE(e.name);
        EXPECT_TRUE(seen.insert({e.name, e.id}).second) << "listed twice";
        const auto obj = e.make();
        EXPECT_EQ(obj->kind, e.kind);
        EXPECT_EQ(obj->id, e.id);
        // A default object writes a packet that names its class.
        const Bytes p = Written(*obj);
        // Bytes 8 and 9 hold the kind and bytes 10 and 11 the id, high byte first.
        ASSERT_GE(p.size(), 16u);
        EXPECT_EQ((p[8] << 8) | p[9], e.kind);
        EXPECT_EQ((p[10] << 8) | p[11], e.id);
    }
    int lobby_ids = 0;
    // Among the entries with id 0x0104, exactly one is named CMD_Login_Rsp.
    ForEachMessageWithId(0x0104, [&](const MessageEntry& e) { lobby_ids += std::string(e.name) == "CMD_Login_Rsp"; });
    EXPECT_EQ(lobby_ids, 1);
}
