// The match service driven by hand: its script reader, the login with the
// password proof, the order of a match's messages and its faults.
#include "fakes.h"

#include "platform/match_service.h"
#include "protocol/game_messages.h"
#include "protocol/table_messages.h"

#include <algorithm>

namespace platform::testing {
namespace {

using namespace protocol;

TEST(MatchScriptText, ValuesAndRefusals) {
    struct Case {
        const char* text;
        bool ok;
    } cases[] = {
        {"", true},
        {"[match]\nrounds = 5\nname = 冬季赛\n[faults]\ndropAfterRound = 2\n", true},
        {"[match]\nrounds = 0\n", false},
        {"[match]\nmode = 3\n", false},
        {"[player]\nid = abc\n", false},
        {"[server]\nport = 70000\n", false},
        {"[faults]\nwrongTypes = 2\n", false},
    };
    for (const auto& c : cases) {
        MatchScript s;
        std::string problem;
        EXPECT_EQ(ParseMatchScript(c.text, &s, &problem), c.ok) << c.text << " " << problem;
    }
    MatchScript s;
    std::string problem;
    ASSERT_TRUE(ParseMatchScript("[match]\nrounds = 5\nname = 冬季赛\n[faults]\nDROPAFTERROUND = 2\n", &s, &problem));
    EXPECT_EQ(s.rounds, 5);
    EXPECT_EQ(s.matchName, u"冬季赛");
    EXPECT_EQ(s.dropAfterRound, 2);
}

class MatchFixture : public ::testing::Test {
protected:
    void Start(MatchScript script = {}) {
        script_ = script;
        service_ = std::make_unique<MatchService>(script, link_, log_);
        service_->OnConnect(1);
    }
    void Send(const CMD_base& m) {
        const Frame f = Encode(m);
        service_->OnFrame(1, f.data(), f.size());
    }
    std::vector<std::uint16_t> Ids() {
        std::vector<std::uint16_t> ids;
        for (const Frame& f : link_.sent[1]) ids.push_back(FrameId(f));
        return ids;
    }
    void LogIn(const std::u16string& password) {
        Send(CMD_TokenReq{});
        CMD_LoginReq login;
        login.nUserId = script_.me.id;
        crypto::CipherSettings cipher;
        cipher.proof_constant = script_.proofConstant;
        login.strPassword = crypto::MakePasswordProof(password, std::uint32_t(script_.token), cipher);
        Send(login);
    }
    CMD_Login_Rsp LastLogin() {
        CMD_Login_Rsp rsp;
        for (const Frame& f : link_.sent[1]) {
            if (FrameId(f) == CMD_Login_Rsp::kId) {
                EXPECT_TRUE(Decode(f, rsp));
            }
        }
        return rsp;
    }

    MatchScript script_;
    RecordingLink link_;
    CaptureLog log_;
    std::unique_ptr<MatchService> service_;
};

TEST_F(MatchFixture, LoginChecksTheProof) {
    Start();
    LogIn(u"wrong");
    EXPECT_EQ(LastLogin().nResult, 1);
    LogIn(u"secret");
    EXPECT_EQ(LastLogin().nResult, 0);
    EXPECT_EQ(LastLogin().info.userId, script_.me.id);
    EXPECT_EQ(service_->Observed().badProofs, 1);
}

TEST_F(MatchFixture, AMatchInTheFramesOrder) {
    MatchScript s;
    s.rounds = 2;
    Start(s);
    LogIn(u"secret");
    link_.sent.clear();
    Send(CMD_MatchActionReq{});
    const std::vector<std::uint16_t> start{1116, 1094, 1128, 1122, 1126, 1146, 1098, 1124, 1147, 1112, 1003};
    EXPECT_EQ(Ids(), start);  // player data (1126) before the seats (1146)
    for (int round = 1; round <= 2; ++round) {
        pro_bet_money bet;
        Send(bet);
    }
    const auto ids = Ids();
    EXPECT_EQ(std::count(ids.begin(), ids.end(), CMD_TurnRoundEnd::kId), 2);
    EXPECT_EQ(ids.back(), CMD_Prize::kId);
    EXPECT_TRUE(service_->Observed().prizeSent);
    // In-game messages count their serials from 1.
    std::vector<std::uint32_t> serials;
    for (const Frame& f : link_.sent[1])
        if (FrameId(f) == pro_begin_bet::kId)
            serials.push_back((std::uint32_t(f[12]) << 24) | (std::uint32_t(f[13]) << 16) | (std::uint32_t(f[14]) << 8) | f[15]);
    EXPECT_EQ(serials, (std::vector<std::uint32_t>{1, 2}));
}

TEST_F(MatchFixture, DropAndHoldFaults) {
    MatchScript s;
    s.dropAfterRound = 1;
    s.holdBeforeRound = 3;
    Start(s);
    LogIn(u"secret");
    Send(CMD_MatchActionReq{});
    Send(pro_bet_money{});
    EXPECT_TRUE(link_.closed.count(1));
    service_->OnDisconnect(1);
    service_->OnConnect(1);
    LogIn(u"secret");
    link_.sent.clear();
    Send(CMD_MatchActionReq{});
    EXPECT_EQ(Ids().back(), pro_begin_bet::kId);  // round 2 goes on
    link_.sent.clear();
    Send(pro_bet_money{});
    EXPECT_EQ(Ids().back(), CMDMS_Rank::kId);  // held before round 3
    service_->Resume();
    EXPECT_EQ(Ids().back(), pro_begin_bet::kId);
}

}  // namespace
}  // namespace platform::testing
