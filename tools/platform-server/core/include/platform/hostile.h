// A hostile peer for tests of the client programs: once a connection has
// been logged in, it sends every message id the program dispatches with
// fields of random types and values, frames that fail to parse and a flood
// of valid messages, then (after the program's next heartbeat, where it has
// one) an ending: a length word above the client library's maximum or below
// its minimum, which it must refuse, or a frame cut off and never finished,
// after which the program's heartbeats must go on.
// Everything comes from one seed, logged, so a run can be replayed.
//
// Thread-safety: the On* operations may be called from any thread, also
// with the network layer's lock held; the peer sends from a thread of its
// own per hostile connection, never holding its own lock.
#pragma once

#include "platform/platform.h"
#include "platform/wire.h"

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform {

// Whose messages the peer plays: the program on the other end dispatches
// that role's message ids.
enum class HostileRole {
    Lobby,  // the lobby server, for lobby.exe
    Table,  // the match service, for Tabletop.exe and its plug-in
    Wish,   // the wish service, for Granter.exe
};

enum class HostileEnding {
    None,
    Overlong,  // a length word announcing a frame of 262144 bytes
    Short,     // a length word announcing a frame of 15 bytes
    Cut,       // half of a valid frame, the rest never sent
};

struct HostileSettings {
    std::uint64_t seed = 1;
    int rounds = 3;        // random messages per dispatched id
    int unparsable = 40;   // frames that fail to parse
    int flood = 1000;      // valid messages in a row
    HostileEnding ending = HostileEnding::Overlong;
    std::int64_t afterMs = 500;           // from the accepted login to the burst
    std::int64_t heartbeatWaitMs = 0;     // 0: the ending follows the burst at once
    int sessions = 1;                     // logged-in connections that meet it
    bool brokenFirst = false;             // the frames that fail to parse and the flood before the random messages
    std::vector<std::int64_t> values;     // numbers mixed into the random ones (a user id)
};

// "lobby", "table", "wish"; false for anything else.
bool ParseHostileRole(const std::string& text, HostileRole* role);
// "overlong", "short", "cut", "none"; false for anything else.
bool ParseHostileEnding(const std::string& text, HostileEnding* ending);
const char* HostileEndingName(HostileEnding ending);

// The message ids (with their kinds) that the role's program dispatches.
struct MessageKey {
    std::uint16_t kind;
    std::uint16_t id;
};
std::vector<MessageKey> DispatchedMessages(HostileRole role);

struct HostileStep {
    enum class Kind { Random, Unparsable, Flood, Ending };
    Kind kind = Kind::Random;
    Frame bytes;       // sent as they are
    std::string what;  // for the log
};

// The whole hostile sequence of one connection, from the seed: the random
// messages and the frames that fail to parse shuffled together, the flood,
// then the ending (when there is one); with brokenFirst the frames that fail
// to parse, the flood, the random messages, the ending.
std::vector<HostileStep> HostileSequence(HostileRole role, const HostileSettings& settings, std::uint64_t seed);

class HostilePeer {
public:
    // How the peer reaches the connection: the bytes go out whole and in
    // order after everything sent before; false when they cannot.
    struct Wire {
        virtual ~Wire() = default;
        virtual bool SendBytes(ConnId conn, const Frame& bytes) = 0;
    };

    HostilePeer(HostileRole role, HostileSettings settings, Wire& wire, LogSink& log);
    ~HostilePeer();
    HostilePeer(const HostilePeer&) = delete;
    HostilePeer& operator=(const HostilePeer&) = delete;

    // Stops the senders and waits for them; the On* operations do nothing
    // from then on, so the network layer may stop after this.
    void Stop();

    // A frame the server sent: a login reply that accepts starts the burst.
    void OnSent(ConnId conn, const void* frame, std::size_t length);
    // A frame the server received: heartbeats are counted.
    void OnReceived(ConnId conn, const void* frame, std::size_t length);
    void OnClosed(ConnId conn);
    // True once the connection has been sent a cut frame: the server's own
    // frames would complete it, so they are dropped from then on.
    bool Holds(ConnId conn);

private:
    struct Target {
        std::uint64_t seed = 0;
        bool gone = false;
        bool cut = false;
        int heartbeats = 0;
    };

    int Heartbeats(ConnId conn);
    // Waits for a heartbeat past the `before`th; false when the connection
    // went or the wait ended first.
    bool NextHeartbeat(ConnId conn, const std::string& label, const char* after, int before);

    void Run(ConnId conn);
    bool Gone(ConnId conn);

    HostileRole role_;
    HostileSettings settings_;
    Wire& wire_;
    LogSink& log_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stop_ = false;
    int started_ = 0;
    std::map<ConnId, Target> targets_;
    std::vector<std::thread> senders_;
};

}  // namespace platform
