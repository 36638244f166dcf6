/*
 * Checks the hostile peer. HostileSequence must build, per role and seed, a repeatable list of
 * random, unparsable and flood frames plus an optional ending, and its settings must change the
 * order and the ending as claimed. Role and ending names must parse. HostilePeer must start its
 * burst only after an accepted login, send the ending after a heartbeat and stop when the
 * connection closes. The peer tests keep what it sends and logs in one RecordingWire and wait for
 * log lines, with a bound of 20 seconds.
 */
#include "platform/hostile.h"

#include "protocol/session_messages.h"
#include "wirepack/frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

using namespace platform;

namespace {

// Reads the big-endian length word; a frame under 4 bytes gives 0, so it never matches its own
// size.
std::uint32_t LengthWord(const Frame& f) {
    return f.size() < 4 ? 0 : (std::uint32_t(f[0]) << 24) | (f[1] << 16) | (f[2] << 8) | f[3];
}

bool Parses(const Frame& f) {
    wirepack::MsgRef<wirepack::IMsgReader> r(wirepack::NewMsgReader());
    return wirepack::ParseFrame(r.get(), f.data(), f.size());
}

// Bytes 8 and 9 hold the message kind and bytes 10 and 11 its id, both big-endian; callers have
// already checked that the frame holds at least 16 bytes.
std::pair<std::uint16_t, std::uint16_t> KindAndId(const Frame& f) {
    return {std::uint16_t((f[8] << 8) | f[9]), std::uint16_t((f[10] << 8) | f[11])};
}

constexpr HostileRole kRoles[] = {HostileRole::Lobby, HostileRole::Table, HostileRole::Wish};

}  // namespace

TEST(Hostile, OneSeedGivesOneSequence) {
    HostileSettings s;
    for (HostileRole role : kRoles) {
        // Seed 8 only has to differ somewhere: in length or in any one step's bytes.
        const auto a = HostileSequence(role, s, 7), b = HostileSequence(role, s, 7), c = HostileSequence(role, s, 8);
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].bytes, b[i].bytes) << i;
        bool differs = a.size() != c.size();
        for (std::size_t i = 0; !differs && i < a.size(); ++i) differs = a[i].bytes != c[i].bytes;
        EXPECT_TRUE(differs) << int(role);
    }
}

// Each dispatched id gets its random messages, whole frames that parse and
// that the server library can send; the broken frames are whole frames the
// codec refuses; the flood is one valid message; the ending is last.
TEST(Hostile, StepsAreWhatTheyClaim) {
    HostileSettings s;
    s.rounds = 4;
    s.unparsable = 45;
    s.flood = 10;
    s.values = {10001};
    for (HostileRole role : kRoles) {
        for (std::uint64_t seed : {1u, 2u, 3u}) {
            const auto steps = HostileSequence(role, s, seed);
            std::map<std::pair<std::uint16_t, std::uint16_t>, int> random;
            int broken = 0, flood = 0;
            for (std::size_t i = 0; i < steps.size(); ++i) {
                const HostileStep& step = steps[i];
                // The ending may be a malformed frame, so it is only checked for being last.
                if (step.kind == HostileStep::Kind::Ending) {
                    EXPECT_EQ(i + 1, steps.size());
                    continue;
                }
                ASSERT_GE(step.bytes.size(), 16u);
                // Every other step is one whole frame: its length word plus the 4 bytes of the
                // word itself equals its size.
                EXPECT_EQ(LengthWord(step.bytes) + 4, step.bytes.size());
                EXPECT_LE(step.bytes.size(), 65535u);
                switch (step.kind) {
                case HostileStep::Kind::Random:
                    EXPECT_TRUE(Parses(step.bytes)) << step.what;
                    ++random[KindAndId(step.bytes)];
                    break;
                case HostileStep::Kind::Unparsable:
                    EXPECT_FALSE(Parses(step.bytes)) << step.what;
                    ++broken;
                    break;
                default:
                    EXPECT_TRUE(Parses(step.bytes));
                    // Every flood frame must equal the step just before the ending.
                    EXPECT_EQ(step.bytes, steps[steps.size() - 2].bytes);
                    ++flood;
                }
            }
            const auto keys = DispatchedMessages(role);
            EXPECT_EQ(random.size(), keys.size());
            // With rounds = 4, each (kind, id) the role dispatches gets exactly 4 random frames;
            // the extra parentheses keep the brace's comma out of the macro.
            for (const MessageKey& k : keys) EXPECT_EQ((random[{k.kind, k.id}]), 4) << k.id;
            EXPECT_EQ(broken, 45);
            EXPECT_EQ(flood, 10);
        }
    }
}

TEST(Hostile, BrokenFirstPutsTheRandomMessagesLast) {
    HostileSettings s;
    s.brokenFirst = true;
    s.flood = 3;
    const auto steps = HostileSequence(HostileRole::Wish, s, 5);
    const auto firstRandom = std::find_if(steps.begin(), steps.end(),
                                          [](const HostileStep& h) { return h.kind == HostileStep::Kind::Random; });
    // With brokenFirst the unparsable and flood steps come first, so the first random step sits at
    // index unparsable + flood.
    ASSERT_EQ(firstRandom - steps.begin(), s.unparsable + s.flood);
    // From there up to the ending only random steps remain.
    EXPECT_TRUE(std::all_of(firstRandom, steps.end() - 1,
                            [](const HostileStep& h) { return h.kind == HostileStep::Kind::Random; }));
    EXPECT_EQ(steps.back().kind, HostileStep::Kind::Ending);
}

TEST(Hostile, EndingsBreakTheClientLibrarysLimits) {
    struct Case {
        HostileEnding ending;
        std::uint32_t announced;  // the frame size its length word gives
        bool whole;               // the bytes hold the announced frame
    };
    const Case cases[] = {
        {HostileEnding::Overlong, 262144, false},
        {HostileEnding::Short, 15, true},
    };
    for (const Case& c : cases) {
        HostileSettings s;
        s.ending = c.ending;
        const Frame end = HostileSequence(HostileRole::Lobby, s, 1).back().bytes;
        // Overlong announces a frame larger than the bytes it carries; Short announces a 15-byte
        // frame and carries all of it.
        EXPECT_EQ(LengthWord(end) + 4, c.announced);
        EXPECT_EQ(end.size() >= c.announced, c.whole);
    }
    HostileSettings s;
    s.ending = HostileEnding::Cut;
    const Frame cut = HostileSequence(HostileRole::Lobby, s, 1).back().bytes;
    // A cut frame carries more than 16 bytes, yet fewer than it announces.
    EXPECT_GT(LengthWord(cut) + 4, cut.size());
    EXPECT_GT(cut.size(), 16u);
    s.ending = HostileEnding::None;
    // With no ending, the last step is an ordinary frame.
    EXPECT_NE(HostileSequence(HostileRole::Lobby, s, 1).back().kind, HostileStep::Kind::Ending);
}

TEST(Hostile, NamesOfRolesAndEndings) {
    HostileRole role;
    EXPECT_TRUE(ParseHostileRole("table", &role));
    EXPECT_EQ(role, HostileRole::Table);
    // Names are matched case-sensitively.
    EXPECT_FALSE(ParseHostileRole("Table", &role));
    HostileEnding ending;
    for (HostileEnding e : {HostileEnding::None, HostileEnding::Overlong, HostileEnding::Short, HostileEnding::Cut}) {
        // Each ending's name reads back as the same ending.
        ASSERT_TRUE(ParseHostileEnding(HostileEndingName(e), &ending));
        EXPECT_EQ(ending, e);
    }
    EXPECT_FALSE(ParseHostileEnding("long", &ending));
}

namespace {

// A connection as the peer meets it: what it sends, kept.
class RecordingWire final : public HostilePeer::Wire, public LogSink {
public:
    // Each change wakes WaitLog, which rechecks its text under the same mutex.
    bool SendBytes(ConnId conn, const Frame& bytes) override {
        std::lock_guard<std::mutex> lock(mutex_);
        sent_[conn].push_back(bytes);
        changed_.notify_all();
        return true;
    }
    void Line(const std::string& text) override {
        std::lock_guard<std::mutex> lock(mutex_);
        log_ += text + "\n";
        changed_.notify_all();
    }
    // Waits until the log has the text; false past the bound.
    bool WaitLog(const std::string& text) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return log_.find(text) != std::string::npos; });
    }
    std::vector<Frame> Sent(ConnId conn) {
        std::lock_guard<std::mutex> lock(mutex_);
        // Returns a copy so the caller can read it outside the lock; an unknown connection gets an
        // empty entry.
        return sent_[conn];
    }
    std::string Log() {
        std::lock_guard<std::mutex> lock(mutex_);
        return log_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<ConnId, std::vector<Frame>> sent_;
    std::string log_;
};

// Settings of a peer that starts at once and waits for heartbeats.
HostileSettings Prompt(HostileEnding ending, int flood) {
    HostileSettings s;
    s.afterMs = 0;
    s.flood = flood;
    s.heartbeatWaitMs = 20000;
    s.ending = ending;
    return s;
}

// Result 0 is the accepted login that starts the peer; 1 is a refused one.
Frame LoginReply(std::int32_t result) {
    protocol::CMD_Login_Rsp rsp;
    rsp.nResult = result;
    return Encode(rsp);
}

}  // namespace

// Only an accepted login starts the burst, on as many connections as asked;
// the ending waits for the next heartbeat.
TEST(Hostile, PeerStartsOnAnAcceptedLoginAndEndsAfterAHeartbeat) {
    RecordingWire wire;
    HostileSettings s = Prompt(HostileEnding::Overlong, 5);
    s.seed = 42;
    HostilePeer peer(HostileRole::Lobby, s, wire, wire);
    const Frame refused = LoginReply(1), accepted = LoginReply(0);
    // Connection 1 is refused, so it never gets a burst.
    peer.OnSent(1, refused.data(), refused.size());
    peer.OnSent(2, accepted.data(), accepted.size());
    peer.OnSent(3, accepted.data(), accepted.size());  // one session only
    ASSERT_TRUE(wire.WaitLog("hostile #2: burst sent")) << wire.Log();
    EXPECT_NE(wire.Log().find("seed 42"), std::string::npos);
    const auto steps = HostileSequence(HostileRole::Lobby, s, 42);
    // The burst is every step except the ending, which waits for a heartbeat.
    EXPECT_EQ(wire.Sent(2).size(), steps.size() - 1);
    const Frame beat = Encode(protocol::CMD_HeartBeat{});
    peer.OnReceived(2, beat.data(), beat.size());
    ASSERT_TRUE(wire.WaitLog("sent the ending: overlong")) << wire.Log();
    EXPECT_EQ(wire.Sent(2).back(), steps.back().bytes);
    EXPECT_TRUE(wire.Sent(1).empty());
    EXPECT_TRUE(wire.Sent(3).empty());
}

// After a cut frame the server's own frames are held back (they would
// complete it), and the peer waits for the heartbeat that shows the
// program still runs its session.
TEST(Hostile, PeerHoldsTheConnectionAfterACutFrame) {
    RecordingWire wire;
    HostilePeer peer(HostileRole::Table, Prompt(HostileEnding::Cut, 1), wire, wire);
    const Frame accepted = LoginReply(0), beat = Encode(protocol::CMD_HeartBeat{});
    peer.OnSent(7, accepted.data(), accepted.size());
    ASSERT_TRUE(wire.WaitLog("burst sent"));
    // Before the ending, nothing is held.
    EXPECT_FALSE(peer.Holds(7));
    peer.OnReceived(7, beat.data(), beat.size());
    ASSERT_TRUE(wire.WaitLog("sent the ending: cut"));
    // Only connection 7, which got the cut frame, is held.
    EXPECT_TRUE(peer.Holds(7));
    EXPECT_FALSE(peer.Holds(8));
    peer.OnReceived(7, beat.data(), beat.size());
    EXPECT_TRUE(wire.WaitLog("heartbeat after the cut frame")) << wire.Log();
}

TEST(Hostile, PeerStopsWhenTheConnectionGoes) {
    RecordingWire wire;
    HostilePeer peer(HostileRole::Table, Prompt(HostileEnding::Overlong, 1000), wire, wire);
    const Frame accepted = LoginReply(0);
    peer.OnSent(5, accepted.data(), accepted.size());
    ASSERT_TRUE(wire.WaitLog("burst sent"));
    // The connection closes after the burst but before any heartbeat, so the ending is never sent.
    peer.OnClosed(5);
    ASSERT_TRUE(wire.WaitLog("the connection went before a heartbeat came")) << wire.Log();
    EXPECT_EQ(wire.Log().find("sent the ending"), std::string::npos);
}
