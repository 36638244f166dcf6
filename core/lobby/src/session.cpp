/*
 * Drives a two-line speed test as a state machine: Start and the On* callbacks each return a Step
 * for the caller to carry out, until Finished or Unreachable. phase_ is 0 when idle, and 1 or 2
 * for the line being probed. The file also holds the connection retry rule and maps message ids to
 * the connection that sends them.
 */
#include "lobby/session.h"

#include "protocol/match_messages.h"

#include <algorithm>

namespace lobby {

SpeedTest::Step SpeedTest::Start() {
    phase_ = 1;
    probes_ = 0;
    decided_ = false;
    lines_[0] = lines_[1] = SpeedSample{};
    return Step::ConnectLine1;
}

SpeedTest::Step SpeedTest::OnConnected(int result) {
    if (phase_ == 0) return Step::None;
    if (result == 0) return Step::SendProbe;
    if (phase_ == 1) return NextLine();
    phase_ = 0;
    return Step::Unreachable;
}

SpeedTest::Step SpeedTest::OnAnswer(double ms) {
    if (phase_ == 0) return Step::None;
    SpeedSample& s = lines_[phase_ - 1];
    ++probes_;
    s.count = probes_;
    s.sum += ms;
    s.minimum = std::min(s.minimum, ms);
    s.maximum = std::max(s.maximum, ms);
    if (probes_ < kProbes) return Step::SendProbe;
    // The fastest and slowest answers are dropped. For example, 10, 20, 30, 40 and 100 give
    // (200-10-100)/3 = 30. This needs kProbes of at least 3.
    s.mean = (s.sum - s.minimum - s.maximum) / (s.count - 2);
    s.measured = true;
    return phase_ == 1 ? NextLine() : Finish();
}

SpeedTest::Step SpeedTest::OnTimeout() {
    if (phase_ == 0) return Step::None;
    // Ends the whole test, in either phase: the line choice stays as it is.
    phase_ = 0;
    return Step::Finished;
}

SpeedTest::Step SpeedTest::NextLine() {
    phase_ = 2;
    probes_ = 0;
    return Step::ConnectLine2;
}

SpeedTest::Step SpeedTest::Finish() {
    phase_ = 0;
    decided_ = true;
    const SpeedSample& one = lines_[0];
    const SpeedSample& two = lines_[1];
    // Line 1 is unmeasured here only when it could not be connected.
    choice_ = two.measured && (!one.measured || two.mean < one.mean) ? 1 : 0;
    return Step::Finished;
}

// Converts counter ticks to ms, so 3000 ticks at a frequency of 1000000 gives 3 ms. A zero
// frequency returns 0.
double RoundTripMs(std::uint64_t sent, std::uint64_t now, std::uint64_t frequency) {
    if (frequency == 0) return 0;
    return static_cast<double>(now - sent) / static_cast<double>(frequency) * 1000.0;
}

ConnectAttempts::Failure ConnectAttempts::OnFailed() {
    // Retries only while no connection has ever succeeded. This method reads count_ but does not
    // advance it, and giving up resets it to 0.
    if (!connectedOnce_ && count_ <= kMaxRetries) return Failure::Retry;
    count_ = 0;
    return Failure::GiveUp;
}

Connection SenderOf(std::uint16_t messageId) {
    // Only these two ids come from other connections. Every other id is treated as lobby traffic.
    switch (messageId) {
    case protocol::CMD_MatchListRsp::kId: return Connection::Wealth;
    case protocol::CMDMS_HasRight::kId: return Connection::Match;
    default: return Connection::Lobby;
    }
}

const char* ConnectionName(Connection connection) {
    switch (connection) {
    case Connection::Lobby: return "lobby";
    case Connection::Wealth: return "wealth";
    case Connection::Match: return "match";
    }
    // Reached only for values outside the enum.
    return "unknown";
}

}  // namespace lobby
