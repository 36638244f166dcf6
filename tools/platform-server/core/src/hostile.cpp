#include "platform/hostile.h"

#include "protocol/registry.h"
#include "protocol/session_messages.h"
#include "wirepack/frame.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <random>

namespace platform {
namespace {

using wirepack::MsgRef;

constexpr std::uint16_t kPlatform = wirepack::MSG_KIND_PLATFORM;
constexpr std::uint16_t kTask = wirepack::MSG_KIND_TASK;
constexpr std::uint16_t kGoal = wirepack::MSG_KIND_GOAL;
constexpr std::uint16_t kLoginReply = protocol::CMD_Login_Rsp::kId;
constexpr std::uint16_t kHeartBeat = protocol::CMD_HeartBeat::kId;

// The client library's limits of a frame's size (its length word + 4).
constexpr std::uint32_t kClientMaxFrame = 262143;
constexpr std::uint32_t kClientMinFrame = 16;
// Hostile frames stay within what the server library sends.
constexpr std::size_t kMaxHostileFrame = 60000;

// The lobby's dispatcher table.
constexpr std::uint16_t kLobbyIds[] = {258,  260,  266,  272,  273,  1140, 1149, 1282, 1284, 1288, 1289,
                                       1294, 1295, 1302, 1308, 2052, 2055, 2069, 2071, 2112, 34944};
// The table frame's dispatcher table; the in-game messages come from the registry.
constexpr std::uint16_t kTableIds[] = {258,  260,  265,  266,  270,  272,  277,  1090, 1094, 1096, 1098,
                                       1102, 1106, 1108, 1110, 1112, 1114, 1116, 1118, 1122, 1124, 1125,
                                       1126, 1128, 1130, 1132, 1134, 1135, 1146, 1147, 1282};
// The wish program's reply routing.
constexpr MessageKey kWishKeys[] = {{kPlatform, 260}, {kGoal, 2},    {kGoal, 4},    {kGoal, 6},    {kGoal, 10},
                                    {kTask, 4098},    {kTask, 4100}, {kTask, 4102}, {kGoal, 12},   {kGoal, 14}};

class Random {
public:
    explicit Random(std::uint64_t seed) : engine_(seed) {}
    // 0 .. n-1 (n > 0); the engine's raw output, so a seed means the same on every platform.
    std::uint32_t Below(std::uint32_t n) { return std::uint32_t(engine_() % n); }
    bool Chance(int percent) { return Below(100) < std::uint32_t(percent); }
    std::uint64_t Word() { return engine_(); }
    template <class T>
    void Shuffle(std::vector<T>& v) {
        for (std::size_t i = v.size(); i > 1; --i) std::swap(v[i - 1], v[Below(std::uint32_t(i))]);
    }

private:
    std::mt19937_64 engine_;
};

void PutBig(Frame& out, std::uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(std::uint8_t(value >> (8 * i)));
}

// A message built byte by byte, so that any field may carry any type and length.
class RawMessage {
public:
    RawMessage(std::uint16_t kind, std::uint16_t id, std::uint32_t serial) {
        PutBig(bytes_, 0, 4);  // the length word, set by Finish
        bytes_.insert(bytes_.end(), {0x63, 0x68, 0x00, 0x00});
        PutBig(bytes_, kind, 2);
        PutBig(bytes_, id, 2);
        PutBig(bytes_, serial, 4);
    }
    // A field record whose length word says `declared` (the data's own size unless given).
    void Field(std::uint8_t id, std::uint8_t type, const Frame& data, std::int64_t declared = -1) {
        bytes_.push_back(id);
        bytes_.push_back(type);
        PutBig(bytes_, declared < 0 ? data.size() : std::uint64_t(declared), 4);
        bytes_.insert(bytes_.end(), data.begin(), data.end());
    }
    void Tail(const Frame& raw) { bytes_.insert(bytes_.end(), raw.begin(), raw.end()); }
    std::size_t Size() const { return bytes_.size(); }
    Frame Finish() {
        const std::uint32_t word = std::uint32_t(bytes_.size() - 4);
        for (int i = 0; i < 4; ++i) bytes_[i] = std::uint8_t(word >> (8 * (3 - i)));
        return bytes_;
    }

private:
    Frame bytes_;
};

// The fields (id and type) of a class's message as its writer makes it.
std::vector<std::pair<std::uint8_t, std::uint8_t>> FieldsOf(MessageKey key) {
    const protocol::MessageEntry* entry = nullptr;
    protocol::ForEachMessageWithId(key.id, [&](const protocol::MessageEntry& e) {
        if (!entry || (e.kind == key.kind && entry->kind != key.kind)) entry = &e;
    });
    std::vector<std::pair<std::uint8_t, std::uint8_t>> fields;
    if (!entry) return fields;
    MsgRef<wirepack::IMsgWriter> w(wirepack::NewMsgWriter());
    if (!w) return fields;
    entry->make()->ToWriter(w.get());
    wirepack::IMsgReader* r = w->GetReader();
    for (int i = 0; i < 256; ++i)
        if (r->HasField(std::uint8_t(i))) fields.emplace_back(std::uint8_t(i), r->GetFieldType(std::uint8_t(i)));
    return fields;
}

class Generator {
public:
    Generator(HostileRole role, const HostileSettings& settings, std::uint64_t seed)
        : role_(role), settings_(settings), random_(seed) {}

    std::vector<HostileStep> Sequence() {
        std::vector<HostileStep> steps;
        const auto keys = DispatchedMessages(role_);
        for (const MessageKey& key : keys) {
            const auto fields = FieldsOf(key);
            for (int round = 0; round < settings_.rounds; ++round)
                steps.push_back({HostileStep::Kind::Random, RandomMessage(key, fields),
                                 "random fields in " + MessageName(key.id)});
        }
        for (int i = 0; i < settings_.unparsable && !keys.empty(); ++i) {
            const MessageKey& key = keys[random_.Below(std::uint32_t(keys.size()))];
            std::string what;
            Frame f = Unparsable(key, i, &what);
            steps.push_back({HostileStep::Kind::Unparsable, std::move(f), what});
        }
        random_.Shuffle(steps);
        const Frame valid = FloodMessage();
        for (int i = 0; i < settings_.flood; ++i) steps.push_back({HostileStep::Kind::Flood, valid, "flood"});
        if (settings_.brokenFirst)
            std::stable_partition(steps.begin(), steps.end(),
                                  [](const HostileStep& s) { return s.kind != HostileStep::Kind::Random; });
        if (settings_.ending != HostileEnding::None)
            steps.push_back({HostileStep::Kind::Ending, Ending(), HostileEndingName(settings_.ending)});
        return steps;
    }

private:
    std::int32_t Int32() {
        static constexpr std::int32_t kEdges[] = {0, 1, -1, 2, 3, 5, 6, 7, 100, 255, 65535, -65536, INT_MAX, INT_MIN};
        if (!settings_.values.empty() && random_.Chance(15))
            return std::int32_t(settings_.values[random_.Below(std::uint32_t(settings_.values.size()))]);
        if (random_.Chance(60)) return kEdges[random_.Below(std::size(kEdges))];
        return std::int32_t(random_.Word());
    }
    std::int64_t Int64() {
        static constexpr std::int64_t kEdges[] = {0, 1, -1, 2, 7, 4294967296LL, LLONG_MAX, LLONG_MIN};
        if (!settings_.values.empty() && random_.Chance(25))
            return settings_.values[random_.Below(std::uint32_t(settings_.values.size()))];
        if (random_.Chance(50)) return kEdges[random_.Below(std::size(kEdges))];
        return std::int64_t(random_.Word());
    }
    std::size_t TextLength() {
        if (random_.Chance(2)) return 300 + random_.Below(1200);
        return random_.Below(48);
    }
    // UTF-16 units: format directives, Chinese, lone surrogates, controls.
    std::u16string WText() {
        static constexpr char16_t kUnits[] = {u'%', u's', u'n', u'd', u'x', u'\\', u'/', u'\r', u'\n', u'\t',
                                              0xD800, 0xDC00, 0xFFFF, 0xFEFF, 0x202E, u'牛', u'赛', u'A'};
        std::u16string t(TextLength(), u'A');
        for (auto& u : t)
            u = random_.Chance(60) ? kUnits[random_.Below(std::size(kUnits))] : char16_t(1 + random_.Below(0xFFFE));
        return t;
    }
    std::string Text() {
        static constexpr char kBytes[] = {'%', 's', 'n', 'x', '\\', '.', '/', '\r', '\n', char(0x81), char(0xFE),
                                          char(0xFF)};
        std::string t(TextLength(), 'a');
        for (auto& c : t) c = random_.Chance(60) ? kBytes[random_.Below(std::size(kBytes))] : char(1 + random_.Below(255));
        return t;
    }
    // A typed value stream of random values (a list the readers walk), or plain bytes.
    Frame Binary() {
        Frame data;
        if (random_.Chance(60)) {
            MsgRef<wirepack::IBuffer4Write> b(wirepack::NewWriteBuffer());
            const std::uint32_t values = random_.Below(random_.Chance(10) ? 400 : 30);
            for (std::uint32_t i = 0; b && i < values; ++i) {
                switch (random_.Below(5)) {
                case 0: b->PutInt32(Int32()); break;
                case 1: b->PutInt64(Int64()); break;
                case 2: b->PutWText(WText().c_str()); break;
                case 3: b->PutText(Text().c_str()); break;
                default: {
                    const Frame raw = RandomBytes(random_.Below(16));
                    b->PutBinary(raw.data(), std::uint32_t(raw.size()));
                }
                }
            }
            if (b) {
                const auto* p = static_cast<const std::uint8_t*>(b->GetData());
                data.assign(p, p + b->GetLength());
            }
        } else {
            data = RandomBytes(random_.Below(512));
        }
        if (data.empty()) data.push_back(std::uint8_t(random_.Below(256)));
        return data;
    }
    Frame RandomBytes(std::size_t n) {
        Frame f(n);
        for (auto& b : f) b = std::uint8_t(random_.Below(256));
        return f;
    }
    // The data of a well-formed field of that type.
    Frame Data(std::uint8_t type) {
        Frame d;
        switch (type) {
        case wirepack::FT_INT32: PutBig(d, std::uint32_t(Int32()), 4); break;
        case wirepack::FT_INT64: PutBig(d, std::uint64_t(Int64()), 8); break;
        case wirepack::FT_UTF16LE:
        case wirepack::FT_UTF16BE:
            for (char16_t u : WText() + u'\0') {
                if (type == wirepack::FT_UTF16LE) d.insert(d.end(), {std::uint8_t(u), std::uint8_t(u >> 8)});
                else d.insert(d.end(), {std::uint8_t(u >> 8), std::uint8_t(u)});
            }
            break;
        case wirepack::FT_TEXT: {
            const std::string t = Text();
            d.assign(t.begin(), t.end());
            d.push_back(0);
            break;
        }
        default: d = Binary(); break;
        }
        return d;
    }
    std::uint8_t AnyType() { return std::uint8_t(1 + random_.Below(6)); }

    Frame RandomMessage(MessageKey key, const std::vector<std::pair<std::uint8_t, std::uint8_t>>& fields) {
        RawMessage m(key.kind, key.id, random_.Chance(50) ? 0 : std::uint32_t(random_.Word()));
        std::map<std::uint8_t, std::uint8_t> chosen;
        for (const auto& [id, type] : fields) {
            const std::uint32_t roll = random_.Below(100);
            if (roll < 45) chosen[id] = type;
            else if (roll < 85) chosen[id] = AnyType();
        }
        for (std::uint32_t extra = random_.Below(4); extra > 0; --extra) chosen[std::uint8_t(random_.Below(40))] = AnyType();
        for (const auto& [id, type] : chosen) {
            Frame data = Data(type);
            if (m.Size() + 6 + data.size() > kMaxHostileFrame) continue;
            m.Field(id, type, data);
        }
        return m.Finish();
    }

    // A frame whose length word is right but whose body the codec refuses.
    Frame Unparsable(MessageKey key, int n, std::string* what) {
        RawMessage m(key.kind, key.id, 0);
        const std::uint8_t id = std::uint8_t(random_.Below(32));
        if (random_.Chance(50)) m.Field(std::uint8_t(id + 40), wirepack::FT_INT32, Data(wirepack::FT_INT32));
        switch (n % 9) {
        case 0: *what = "a field of type 0"; m.Field(id, 0, Data(wirepack::FT_INT32)); break;
        case 1: *what = "a field of an unknown type"; m.Field(id, std::uint8_t(7 + random_.Below(249)), RandomBytes(4)); break;
        case 2: *what = "an i32 of 3 bytes"; m.Field(id, wirepack::FT_INT32, RandomBytes(3)); break;
        case 3: *what = "an i64 of 4 bytes"; m.Field(id, wirepack::FT_INT64, RandomBytes(4)); break;
        case 4: *what = "a text without its zero"; m.Field(id, wirepack::FT_TEXT, Frame{'a', 'b', 'c'}); break;
        case 5: *what = "a UTF-16 text of odd length"; m.Field(id, wirepack::FT_UTF16LE, Frame{'a', 0, 0}); break;
        case 6: *what = "a field longer than its frame"; m.Field(id, wirepack::FT_BINARY, RandomBytes(8), 0xFFFFFFF0LL); break;
        case 7: *what = "a record cut short"; m.Tail(RandomBytes(1 + random_.Below(5))); break;
        default: *what = "an empty binary field"; m.Field(id, wirepack::FT_BINARY, Frame{}); break;
        }
        return m.Finish();
    }

    // A message the program takes and leaves without effect.
    Frame FloodMessage() {
        switch (role_) {
        case HostileRole::Lobby: {
            protocol::CMD_SpeedRsp speed;  // outside the speed test it changes nothing
            speed.nCounter = 12345;
            return Encode(speed);
        }
        case HostileRole::Table: {
            protocol::CMD_SpeedReq probe;  // each one answered
            probe.nCounter = 12345;
            return Encode(probe);
        }
        case HostileRole::Wish: break;
        }
        return Encode(protocol::CMD_HeartBeat{});  // routed nowhere
    }

    Frame Ending() {
        switch (settings_.ending) {
        case HostileEnding::Overlong: {
            Frame f;
            PutBig(f, kClientMaxFrame + 1 - 4, 4);
            f.insert(f.end(), {0x63, 0x68, 0x00, 0x00, 0x01, 0x01, 0x88, 0x80, 0, 0, 0, 0});
            return f;
        }
        case HostileEnding::Short: {
            Frame f;
            PutBig(f, kClientMinFrame - 1 - 4, 4);
            f.insert(f.end(), {0x63, 0x68, 0x00, 0x00, 0x01, 0x01, 0x88, 0x80, 0, 0, 0});
            return f;
        }
        case HostileEnding::Cut: {
            RawMessage m(kPlatform, kHeartBeat, 0);
            m.Field(0, wirepack::FT_BINARY, RandomBytes(200));
            Frame f = m.Finish();
            f.resize(f.size() / 2);
            return f;
        }
        case HostileEnding::None: break;
        }
        return {};
    }

    HostileRole role_;
    const HostileSettings& settings_;
    Random random_;
};

bool IsAcceptedLogin(const void* frame, std::size_t length) {
    MsgRef<wirepack::IMsgReader> r(wirepack::NewMsgReader());
    return r && wirepack::ParseFrame(r.get(), frame, length) && r->GetId() == kLoginReply &&
           r->GetFieldType(0) == wirepack::FT_INT32 && r->GetInt32(0) == 0;
}

std::uint16_t IdOf(const void* frame, std::size_t length) {
    const auto* p = static_cast<const std::uint8_t*>(frame);
    return length >= wirepack::kHeaderSize ? std::uint16_t((p[10] << 8) | p[11]) : 0;
}

}  // namespace

bool ParseHostileRole(const std::string& text, HostileRole* role) {
    if (text == "lobby") *role = HostileRole::Lobby;
    else if (text == "table") *role = HostileRole::Table;
    else if (text == "wish") *role = HostileRole::Wish;
    else return false;
    return true;
}

bool ParseHostileEnding(const std::string& text, HostileEnding* ending) {
    for (HostileEnding e : {HostileEnding::None, HostileEnding::Overlong, HostileEnding::Short, HostileEnding::Cut}) {
        if (text == HostileEndingName(e)) {
            *ending = e;
            return true;
        }
    }
    return false;
}

const char* HostileEndingName(HostileEnding ending) {
    switch (ending) {
    case HostileEnding::None: return "none";
    case HostileEnding::Overlong: return "overlong";
    case HostileEnding::Short: return "short";
    case HostileEnding::Cut: return "cut";
    }
    return "?";
}

std::vector<MessageKey> DispatchedMessages(HostileRole role) {
    std::vector<MessageKey> keys;
    switch (role) {
    case HostileRole::Lobby:
        for (std::uint16_t id : kLobbyIds) keys.push_back({kPlatform, id});
        break;
    case HostileRole::Table:
        for (std::uint16_t id : kTableIds) keys.push_back({kPlatform, id});
        for (const protocol::MessageEntry& e : protocol::AllMessages()) {
            const bool listed = std::any_of(keys.begin(), keys.end(),
                                            [&](const MessageKey& k) { return k.kind == e.kind && k.id == e.id; });
            if (e.kind == wirepack::MSG_KIND_GAME && !listed) keys.push_back({e.kind, e.id});
        }
        break;
    case HostileRole::Wish:
        keys.assign(std::begin(kWishKeys), std::end(kWishKeys));
        break;
    }
    return keys;
}

std::vector<HostileStep> HostileSequence(HostileRole role, const HostileSettings& settings, std::uint64_t seed) {
    return Generator(role, settings, seed).Sequence();
}

HostilePeer::HostilePeer(HostileRole role, HostileSettings settings, Wire& wire, LogSink& log)
    : role_(role), settings_(std::move(settings)), wire_(wire), log_(log) {}

HostilePeer::~HostilePeer() { Stop(); }

void HostilePeer::Stop() {
    std::vector<std::thread> senders;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
        senders.swap(senders_);
    }
    changed_.notify_all();
    for (auto& t : senders) t.join();
}

void HostilePeer::OnSent(ConnId conn, const void* frame, std::size_t length) {
    if (IdOf(frame, length) != kLoginReply || !IsAcceptedLogin(frame, length)) return;
    std::lock_guard<std::mutex> lock(mutex_);
    if (stop_ || started_ >= settings_.sessions || targets_.count(conn)) return;
    targets_[conn].seed = settings_.seed + std::uint64_t(started_++);
    senders_.emplace_back([this, conn] { Run(conn); });
}

void HostilePeer::OnReceived(ConnId conn, const void* frame, std::size_t length) {
    if (IdOf(frame, length) != kHeartBeat) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = targets_.find(conn);
        if (it == targets_.end()) return;
        ++it->second.heartbeats;
    }
    changed_.notify_all();
}

void HostilePeer::OnClosed(ConnId conn) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = targets_.find(conn);
        if (it == targets_.end() || it->second.gone) return;
        it->second.gone = true;
    }
    log_.Line("hostile #" + std::to_string(conn) + ": the connection closed");
    changed_.notify_all();
}

bool HostilePeer::Gone(ConnId conn) {
    std::lock_guard<std::mutex> lock(mutex_);
    return stop_ || targets_[conn].gone;
}

void HostilePeer::Run(ConnId conn) {
    std::uint64_t seed = 0;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        seed = targets_[conn].seed;
        changed_.wait_for(lock, std::chrono::milliseconds(settings_.afterMs), [&] { return stop_ || targets_[conn].gone; });
        if (stop_ || targets_[conn].gone) return;
    }
    const std::string label = "hostile #" + std::to_string(conn) + ": ";
    const std::vector<HostileStep> steps = HostileSequence(role_, settings_, seed);
    int counts[4] = {};
    for (const HostileStep& s : steps) ++counts[int(s.kind)];
    log_.Line(label + "seed " + std::to_string(seed) + ": " + std::to_string(counts[0]) + " random messages, " +
              std::to_string(counts[1]) + " frames that fail to parse, " + std::to_string(counts[2]) +
              " valid messages, ending " + HostileEndingName(settings_.ending));
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const HostileStep& s = steps[i];
        if (s.kind == HostileStep::Kind::Ending) {
            const int beats = Heartbeats(conn);  // before the line a test may answer
            log_.Line(label + "burst sent");
            if (settings_.heartbeatWaitMs > 0 && !NextHeartbeat(conn, label, "the burst", beats)) return;
            if (settings_.ending == HostileEnding::Cut) {
                std::lock_guard<std::mutex> lock(mutex_);
                targets_[conn].cut = true;
            }
        }
        if (Gone(conn) || !wire_.SendBytes(conn, s.bytes)) {
            log_.Line(label + "the connection went before step " + std::to_string(i + 1) + " of " +
                      std::to_string(steps.size()) + " (" + s.what + ")");
            return;
        }
        if (s.kind == HostileStep::Kind::Random) log_.Line(label + s.what);
    }
    if (steps.empty() || steps.back().kind != HostileStep::Kind::Ending) {
        log_.Line(label + "burst sent");
        return;
    }
    const int beats = Heartbeats(conn);
    log_.Line(label + "sent the ending: " + steps.back().what);
    // A frame left unfinished holds nothing up: the program goes on beating.
    if (settings_.ending == HostileEnding::Cut && settings_.heartbeatWaitMs > 0)
        NextHeartbeat(conn, label, "the cut frame", beats);
}

int HostilePeer::Heartbeats(ConnId conn) {
    std::lock_guard<std::mutex> lock(mutex_);
    return targets_[conn].heartbeats;
}

bool HostilePeer::NextHeartbeat(ConnId conn, const std::string& label, const char* after, int before) {
    std::unique_lock<std::mutex> lock(mutex_);
    const bool beat = changed_.wait_for(lock, std::chrono::milliseconds(settings_.heartbeatWaitMs), [&] {
        return stop_ || targets_[conn].gone || targets_[conn].heartbeats > before;
    });
    if (stop_) return false;
    if (targets_[conn].gone) {
        log_.Line(label + "the connection went before a heartbeat came");
        return false;
    }
    log_.Line(label + (beat ? std::string("heartbeat after ") + after
                            : "no heartbeat within " + std::to_string(settings_.heartbeatWaitMs) + " ms"));
    return beat;
}

bool HostilePeer::Holds(ConnId conn) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = targets_.find(conn);
    return it != targets_.end() && it->second.cut;
}

}  // namespace platform
