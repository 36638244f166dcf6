// The lobby's connection decisions as plain state machines: the line speed
// test over the two server lines, and the attempts to connect for a login;
// and which connection may send which message. The main window carries out
// the steps they answer.
#pragma once

#include <cstdint>

namespace lobby {

// Round trips of one line, in milliseconds.
struct SpeedSample {
    double sum = 0;
    double minimum = 100000.0;
    double maximum = 0;
    double mean = 0;   // trimmed mean once measured
    int count = 0;
    bool measured = false;  // all probes answered
};

// Phases: 0 none, 1 measuring line 1, 2 measuring line 2. Every probe has
// its time-out (the window's timer 3), which ends the whole test with the
// line choice unchanged; a line 1 that could not be connected is never
// chosen over a measured line 2.
class SpeedTest {
public:
    static constexpr int kProbes = 5;
    static constexpr int kConnectTimeoutSeconds = 3;
    static constexpr unsigned kProbeTimeoutMs = 3000;

    enum class Step {
        None,          // nothing to do
        ConnectLine1,  // close, connect to line 1
        ConnectLine2,  // close, connect to line 2
        SendProbe,     // send a probe and arm its time-out
        Finished,      // close; the choice is made: start the update check
        Unreachable,   // line 2 could not be connected: the test ends without a check
    };

    Step Start();
    Step OnConnected(int result);
    // An answer with its round trip; ignored outside a phase.
    Step OnAnswer(double milliseconds);
    // The armed probe did not answer in time: the test ends.
    Step OnTimeout();

    int phase() const { return phase_; }
    int probes() const { return probes_; }
    // 0 line 1, 1 line 2.
    int choice() const { return choice_; }
    // The test ended by choosing after line 2's answers (not by a time-out).
    bool decided() const { return decided_; }
    const SpeedSample& line(int index) const { return lines_[index == 0 ? 0 : 1]; }

private:
    Step NextLine();
    Step Finish();

    int phase_ = 0;
    int probes_ = 0;
    int choice_ = 0;
    bool decided_ = false;
    SpeedSample lines_[2];
};

// Milliseconds between a sent and an echoed counter value (unsigned
// difference, so a value that went round gives a sane result).
double RoundTripMs(std::uint64_t sent, std::uint64_t now, std::uint64_t frequency);

// Attempts to connect for a login: retried every 500 ms up to the sixth
// failure. Once connected, a later failure is not retried but reported, so
// the login window is usable again.
class ConnectAttempts {
public:
    static constexpr int kMaxRetries = 5;
    static constexpr unsigned kRetryMs = 500;
    static constexpr int kTimeoutSeconds = 10;

    enum class Failure { Retry, GiveUp };

    // One more attempt; answers its number.
    int Begin() { return ++count_; }
    void OnConnected() { connectedOnce_ = true; }
    Failure OnFailed();
    void Reset() { count_ = 0; }

    int count() const { return count_; }
    bool connectedOnce() const { return connectedOnce_; }

private:
    int count_ = 0;
    bool connectedOnce_ = false;
};

// The lobby's three server connections. A received message travels to the
// main window tagged with the connection it came on.
enum class Connection : std::uint32_t { Lobby = 0, Wealth = 1, Match = 2 };
// The one connection a message id may come from: the table list from the
// second (a match's own server), the return right from the third (a match
// server), every other message from the lobby server.
Connection SenderOf(std::uint16_t messageId);
const char* ConnectionName(Connection connection);

}  // namespace lobby
