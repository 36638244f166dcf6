// Builds and reads back a login reply (~20 fields) and a 200-record value
// stream, with wirepack and with protobuf-lite, and prints both rates.
#include "login_reply.pb.h"
#include "wirepack/qwirepack.h"

#include <chrono>
#include <cstdio>
#include <string>

namespace {

// Records per round in the value stream and in the protobuf list; main also prints it.
constexpr int kRows = 200;
const std::u16string kAccount = u"player_account";
const std::u16string kNick = u"牛牛高手玩家";
const std::u16string kRowName = u"每日晶币争霸赛";
// Each round stores its checksum here, so the compiler cannot drop the reads as having no effect.
volatile std::int64_t sink;

// Copies the UTF-16 units plus the terminating zero as raw bytes: (size + 1) * 2, so "guestpw"
// gives 16 bytes. The view must therefore be backed by zero-terminated storage.
std::string bytes16(std::u16string_view s) {
    return std::string(reinterpret_cast<const char*>(s.data()), (s.size() + 1) * 2);
}
// Gives the first UTF-16 unit of such a byte string, or 0 when it holds fewer than two bytes.
char16_t first16(const std::string& b) {
    return b.size() >= 2 ? *reinterpret_cast<const char16_t*>(b.data()) : 0;
}

// One round builds the packet, serializes it, parses it into a second instance and reads every
// field back into a checksum.
void wirepack_round() {
    using namespace wirepack;
    auto* out = new QWirepack;
    IMsgWriter* w = out->GetWriter();
    w->SetKind(0x0101);
    w->SetId(260);
    w->AddInt32(1, 0);
    w->AddInt64(2, 0x1234567890LL);
    w->AddInt64(12, 100200300);
    w->AddWText(13, kAccount.c_str());
    w->AddWText(14, kNick.c_str());
    w->AddWText(21, u"guestpw");
    // Fields 15 to 18 get 45, 48, 51 and 54; the protobuf round sets the same four values.
    for (int f = 15; f <= 18; ++f) w->AddInt32(std::uint8_t(f), f * 3);
    w->AddInt64(19, 77);
    w->AddInt32(20, 5);
    w->AddWText(43, u"note text");
    w->AddInt32(46, 4);
    w->AddInt32(26, 19900101);
    w->AddInt32(22, 0);
    w->AddInt32(23, 1);
    w->AddText(50, "127.0.0.1");
    w->AddInt32(51, 40001);
    w->AddInt64(52, 1000000);
    // Each record is five values, an i64 id, a wide name and three i32s, and the whole stream
    // travels as binary field 60.
    IBuffer4Write* rows = NewWriteBuffer();
    for (int i = 0; i < kRows; ++i) {
        rows->PutInt64(1000 + i);
        rows->PutWText(kRowName.c_str());
        rows->PutInt32(4105);
        rows->PutInt32(i & 3);
        rows->PutInt32(i);
    }
    w->AddBinary(60, rows->GetLength(), rows->GetData());
    rows->Release();
    w->Serialize();

    auto* in = new QWirepack;
    IMsgReader* r = in->GetReader();
    std::int64_t acc = 0;
    // The reader parses the writer's own buffer, so each round times serialize and parse with no
    // copy between them.
    if (r->Parse(w->GetBuffer())) {
        acc += r->GetInt32(1) + r->GetInt64(2) + r->GetInt64(12) + r->GetWText(13)[0] + r->GetWText(14)[0];
        for (int f = 15; f <= 20; ++f) acc += r->GetInt32(std::uint8_t(f));
        acc += r->GetInt64(19) + r->GetInt32(46) + r->GetInt32(26) + r->GetText(50)[0] + r->GetInt64(52);
        IBuffer4Read* rd = NewReadBuffer();
        // The read buffer walks field 60's bytes using the length the reader reports for that
        // field.
        rd->Attach(r->GetBinary(60), r->GetFieldLen(60));
        for (;;) {
            std::int64_t id;
            wchar16* name;
            std::int32_t a, b, c;
            // A nonzero return from any getter ends the loop, which after 200 whole records means
            // the data has run out.
            if (rd->GetInt64(&id) != 0 || rd->GetWText(&name) != 0 || rd->GetInt32(&a) != 0 ||
                rd->GetInt32(&b) != 0 || rd->GetInt32(&c) != 0)
                break;
            acc += id + name[0] + a + b + c;
        }
        rd->Release();
    }
    sink = acc;
    // Both codec objects were created with new and are freed through Release.
    in->Release();
    out->Release();
}

// Mirrors the wirepack round with the same values, storing texts as UTF-16 bytes through bytes16.
void protobuf_round() {
    // Texts travel as UTF-16 bytes, as in wirepack, so neither side converts.
    bench::LoginReply m;
    m.set_result(0);
    m.set_token(0x1234567890LL);
    m.set_user_id(100200300);
    m.set_account(bytes16(kAccount));
    m.set_nickname(bytes16(kNick));
    m.set_guest_password(bytes16(u"guestpw"));
    m.set_v16(45);
    m.set_head(48);
    m.set_v18(51);
    m.set_v15(54);
    m.set_v20(5);
    m.set_v19(77);
    m.set_note(bytes16(u"note text"));
    m.set_flags(4);
    m.set_birth(19900101);
    m.set_v22(0);
    m.set_v23(1);
    m.set_server_ip("127.0.0.1");
    m.set_port(40001);
    m.set_money(1000000);
    for (int i = 0; i < kRows; ++i) {
        auto* row = m.add_rows();
        row->set_match_id(1000 + i);
        row->set_name(bytes16(kRowName));
        row->set_game_id(4105);
        row->set_state(i & 3);
        row->set_players(i);
    }
    std::string wire;
    m.SerializeToString(&wire);

    bench::LoginReply r;
    std::int64_t acc = 0;
    if (r.ParseFromString(wire)) {
        acc += r.result() + r.token() + r.user_id() + first16(r.account()) + first16(r.nickname());
        acc += r.v16() + r.head() + r.v18() + r.v15() + r.v20() + r.v19() + r.flags() + r.birth() + r.server_ip()[0] + r.money();
        for (const auto& row : r.rows()) acc += row.match_id() + first16(row.name()) + row.game_id() + row.state() + row.players();
    }
    sink = acc;
}

// Runs five trials and keeps the best. Each trial calls fn in batches of 50 until at least 400 ms
// have passed, so the clock is read once per batch. For example, 12,000 calls in 0.4 s gives
// 30,000 per second.
template <class Fn>
double rounds_per_second(Fn fn) {
    using clock = std::chrono::steady_clock;
    double best = 0;
    for (int trial = 0; trial < 5; ++trial) {
        int n = 0;
        const auto start = clock::now();
        auto now = start;
        do {
            for (int k = 0; k < 50; ++k) fn();
            n += 50;
            now = clock::now();
        } while (now - start < std::chrono::milliseconds(400));
        const double rate = n / std::chrono::duration<double>(now - start).count();
        if (rate > best) best = rate;
    }
    return best;
}

}  // namespace

// Wirepack is timed first, then protobuf; a printed ratio above 1 means wirepack completed more
// rounds per second.
int main() {
    const double wp = rounds_per_second(wirepack_round);
    const double pb = rounds_per_second(protobuf_round);
    std::printf("login reply + %d-record stream, build + serialize + parse + read:\n", kRows);
    std::printf("  wirepack        %10.0f messages/s\n", wp);
    std::printf("  protobuf-lite   %10.0f messages/s\n", pb);
    std::printf("  ratio wirepack/protobuf-lite: %.2f\n", wp / pb);
}
