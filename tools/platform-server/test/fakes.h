// A Platform driven by hand: a clock that moves when told, a link that
// keeps what was sent, a log that keeps its lines.
#pragma once

#include "testkit/stepped_clock.h"

#include "crypto/login_cipher.h"
#include "platform/platform.h"
#include "platform/wire.h"
#include "scenario/scenario.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace platform::testing {

class RecordingLink final : public Link {
public:
    void Send(ConnId conn, const Frame& frame) override { sent[conn].push_back(frame); }
    void Close(ConnId conn) override { closed.insert(conn); }
    std::map<ConnId, std::vector<Frame>> sent;
    std::set<ConnId> closed;
};

class CaptureLog final : public LogSink {
public:
    void Line(const std::string& text) override { lines.push_back(text); }
    std::string All() const {
        std::string all;
        for (const auto& l : lines) all += l + "\n";
        return all;
    }
    std::vector<std::string> lines;
};

// Reads a frame into a message object; false when it does not read.
template <class Msg>
bool Decode(const Frame& frame, Msg& msg) {
    wirepack::MsgRef<wirepack::IMsgReader> r(wirepack::NewMsgReader());
    return r && !frame.empty() && r->Parse(frame.data()) && msg.FromReader(r.get());
}

// One platform on a scenario text, with helpers to talk to it.
class Harness {
public:
    explicit Harness(const std::string& scenarioText) {
        auto loaded = scenario::LoadScenario(scenarioText);
        for (const auto& e : loaded.errors) ADD_FAILURE() << scenario::FormatDiagnostic(e);
        platform = std::make_unique<Platform>(std::move(loaded.scenario), clock, link, log);
        for (const auto& e : platform->Problems()) ADD_FAILURE() << scenario::FormatDiagnostic(e);
        for (std::size_t i = 0; i < platform->Listeners().size(); ++i)
            platform->SetListenerPort(i, std::uint16_t(41000 + i));
        platform->Start();
    }

    std::size_t ListenerIndex(const std::string& name) const {
        const auto& ls = platform->Listeners();
        for (std::size_t i = 0; i < ls.size(); ++i)
            if (ls[i].name == name) return i;
        ADD_FAILURE() << "no listener " << name;
        return 0;
    }

    // Opens a connection on a listener; 0 when the platform refused it.
    ConnId Connect(const std::string& listener = "line1", std::uint32_t peer = 0x0100007F) {
        const ConnId conn = nextConn_++;
        return platform->OnConnect(conn, ListenerIndex(listener), "127.0.0.1:5000", peer) ? conn : 0;
    }

    void Request(ConnId conn, const protocol::CMD_base& msg) {
        const Frame f = Encode(msg);
        platform->OnFrame(conn, f.data(), f.size());
    }

    // The frames sent to a connection and not yet taken by Next or Clear.
    std::vector<Frame>& Inbox(ConnId conn) {
        auto& all = link.sent[conn];
        auto& in = inbox_[conn];
        in.insert(in.end(), all.begin() + std::ptrdiff_t(seen_[conn]), all.end());
        seen_[conn] = all.size();
        return in;
    }

    // The ids of the waiting frames, in order.
    std::vector<std::uint16_t> Ids(ConnId conn) {
        std::vector<std::uint16_t> ids;
        for (const Frame& f : Inbox(conn)) ids.push_back(FrameId(f));
        return ids;
    }

    void Clear(ConnId conn) { Inbox(conn).clear(); }

    // Takes the first waiting frame with the message's id and reads it.
    template <class Msg>
    bool Next(ConnId conn, Msg& msg) {
        auto& in = Inbox(conn);
        for (auto it = in.begin(); it != in.end(); ++it) {
            if (FrameId(*it) != Msg::kId) continue;
            const Frame f = *it;
            in.erase(it);
            return Decode(f, msg);
        }
        return false;
    }

    void Advance(std::int64_t ms) {
        clock.Advance(ms);
        platform->RunDue();
    }

    // Asks for a token and logs in; answers the login reply's result.
    std::int32_t Login(ConnId conn, const std::u16string& account, const std::u16string& password,
                       std::uint32_t proofConstant = crypto::CipherSettings{}.proof_constant);
    std::int32_t LoginGuest(ConnId conn);

    testkit::SteppedClock clock{testkit::SteppedClock::Held{}};
    RecordingLink link;
    CaptureLog log;
    std::unique_ptr<Platform> platform;

private:
    std::int32_t SendLogin(ConnId conn, const protocol::CMD_LoginReq& req);

    ConnId nextConn_ = 1;
    std::map<ConnId, std::size_t> seen_;
    std::map<ConnId, std::vector<Frame>> inbox_;
};

inline std::int32_t Harness::Login(ConnId conn, const std::u16string& account, const std::u16string& password,
                                   std::uint32_t proofConstant) {
    Request(conn, protocol::CMD_TokenReq{});
    protocol::CMD_TokenRsp token;
    if (!Next(conn, token)) {
        ADD_FAILURE() << "no token reply";
        return -1;
    }
    crypto::CipherSettings settings;
    settings.proof_constant = proofConstant;
    protocol::CMD_LoginReq req;
    req.strAccount = account;
    req.strPassword = crypto::MakePasswordProof(password, std::uint32_t(token.nServerToken), settings);
    req.nToken = token.nServerToken;
    return SendLogin(conn, req);
}

inline std::int32_t Harness::LoginGuest(ConnId conn) {
    protocol::CMD_LoginReq req;
    req.nLoginType = protocol::CMD_LoginReq::kGuest;
    return SendLogin(conn, req);
}

inline std::int32_t Harness::SendLogin(ConnId conn, const protocol::CMD_LoginReq& req) {
    Request(conn, req);
    protocol::CMD_Login_Rsp rsp;
    if (!Next(conn, rsp)) {
        ADD_FAILURE() << "no login reply";
        return -1;
    }
    return rsp.nResult;
}

}  // namespace platform::testing
