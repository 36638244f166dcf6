// The match service driven by hand: its script reader, the login with the
// password proof, the order of a match's messages, its faults, and the
// hands it deals (bets, time-outs on a clock the test moves, picks as the
// plug-in sends them, bots, settlement and the reconnect snapshot).
#include "fakes.h"

#include "niuniu/dealer.h"
#include "platform/match_service.h"
#include "protocol/game_messages.h"
#include "protocol/match_messages.h"
#include "protocol/notice_messages.h"
#include "protocol/session_messages.h"
#include "protocol/table_messages.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <functional>
#include <set>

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
        {"[hand]\nseed = 77\nminBet = 100\nmaxBet = 500\nbotDelay = 1500\nresultPause = 4000\n", true},
        {"[hand]\nminBet = 0\n", false},
        {"[hand]\nminBet = 500\nmaxBet = 100\n", false},
        {"[hand]\nbetSeconds = 0\n", false},
        {"[hand]\narrangeSeconds = 100\n", false},
        {"[hand]\nbotDelay = -1\n", false},
        {"[match]\nmode = 0\noutHealth = 300\n", true},
        {"[match]\noutHealth = -1\n", false},
        {"[match]\nwaitPolls = 3\nneedPlayers = 6\nsignedUp = 2\nplayerCountResult = 0\nprizeInfoResult = 0\nhasRight = 0\n", true},
        {"[match]\nwaitPolls = 100\n", false},
        {"[match]\nhasRight = 2\n", false},
        {"[match]\nactionResult = 5\n", true},
        {"[match]\nevents = freeStep:330, lowHealth, castMagic:99, noReconnect, webToken:1, webTokenOther, "
         "anotherLogin, speedProbe, speedEcho\n", true},
        {"[match]\nevents = \n", true},
        {"[match]\nevents = fireworks\n", false},
        {"[match]\nevents = freeStep\n", false},
        {"[match]\nevents = lowHealth:1\n", false},
        {"[match]\nevents = freeStep:-5\n", false},
        {"[match]\nevents = castMagic:x\n", false},
    };
    for (const auto& c : cases) {
        MatchScript s;
        std::string problem;
        EXPECT_EQ(ParseMatchScript(c.text, &s, &problem), c.ok) << c.text << " " << problem;
    }
    MatchScript s;
    std::string problem;
    ASSERT_TRUE(ParseMatchScript("[match]\nrounds = 5\nname = 冬季赛\n[faults]\nDROPAFTERROUND = 2\ndropAfterPoll = 3\n", &s,
                                 &problem));
    EXPECT_EQ(s.rounds, 5);
    EXPECT_EQ(s.matchName, u"冬季赛");
    EXPECT_EQ(s.dropAfterRound, 2);
    EXPECT_EQ(s.dropAfterPoll, 3);
    ASSERT_TRUE(ParseMatchScript("[match]\nevents = freeStep:330, SpeedProbe ,webToken:1\n", &s, &problem)) << problem;
    ASSERT_EQ(s.events.size(), 3u);
    EXPECT_EQ(s.events[0].kind, MatchEvent::Kind::FreeStep);
    EXPECT_EQ(s.events[0].value, 330);
    EXPECT_EQ(s.events[1].kind, MatchEvent::Kind::SpeedProbe);
    EXPECT_EQ(s.events[2].kind, MatchEvent::Kind::WebToken);
    EXPECT_EQ(s.events[2].value, 1);
}

TEST(MatchScriptText, TheInstalledScripts) {
    struct Case {
        const char* file;
        std::int32_t waitPolls;
    } cases[] = {{"scenario/match.ini", 0}, {"scenario/match-full.ini", 3}};
    for (const Case& c : cases) {
        std::ifstream in(c.file, std::ios::binary);
        ASSERT_TRUE(in) << c.file;
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        MatchScript s;
        std::string problem;
        ASSERT_TRUE(ParseMatchScript(text, &s, &problem)) << c.file << ": " << problem;
        EXPECT_EQ(s.minBet, 100) << c.file;
        EXPECT_EQ(s.maxBet, 500) << c.file;
        EXPECT_GT(s.resultPauseMs, 0) << c.file << ": a person sees the result";
        EXPECT_EQ(s.waitPolls, c.waitPolls) << c.file;
    }
}

class MatchFixture : public ::testing::Test {
protected:
    void Start(MatchScript script = {}) {
        script_ = script;
        link_.sent.clear();
        service_ = std::make_unique<MatchService>(script, link_, log_, clock_);
        service_->OnConnect(1);
    }
    void Send(const CMD_base& m) {
        const Frame f = Encode(m);
        service_->OnFrame(1, f.data(), f.size());
    }
    // Starts a match and its first hand with the player betting (not
    // banking): the first seed from the script's on that draws another banker.
    void BeginBetting(MatchScript script) {
        for (;; ++script.seed) {
            Start(script);
            LogIn(u"secret");
            Send(CMD_MatchActionReq{});
            if (Last<pro_set_banker>().bankerSeat != 1) return;
        }
    }
    // A whole match as the test plug-in plays it: bets of 10, arranged at once.
    void PlayMatch(const MatchScript& script) {
        Start(script);
        LogIn(u"secret");
        Send(CMD_MatchActionReq{});
        for (int round = 1; round <= script.rounds; ++round) {
            Bet(10);
            Spell({});
        }
    }
    // Every frame of a message class sent so far, read.
    template <class Msg>
    std::vector<Msg> All() {
        std::vector<Msg> all;
        for (const Frame& f : link_.sent[1]) {
            Msg m;
            if (FrameId(f) == Msg::kId && Decode(f, m)) all.push_back(m);
        }
        return all;
    }
    template <class Msg>
    Msg Last() {
        const auto all = All<Msg>();
        return all.empty() ? Msg{} : all.back();
    }
    // The bets echoed for a seat.
    std::vector<std::int32_t> BetsOf(int seat) {
        std::vector<std::int32_t> bets;
        for (const auto& b : All<pro_bet_money>())
            if (b.seat == seat) bets.push_back(b.amount);
        return bets;
    }
    void Bet(std::int32_t amount) {
        pro_bet_money bet;  // as the plug-in sends it: seat 0
        bet.amount = amount;
        Send(bet);
    }
    // The picks as the plug-in sends them: seat 0, hand type 0, the cards
    // in the order picked; no cards and type 1 is the arranged notice.
    void Spell(std::vector<std::uint8_t> cards) {
        pro_spell_cards spell;
        spell.handType = cards.empty() ? 1 : 0;
        for (std::size_t i = 0; i < cards.size() && i < spell.cards.size(); ++i) spell.cards[i] = cards[i];
        Send(spell);
    }
    // The player comes back on a new connection and asks for the table again.
    void Reconnect() {
        service_->OnDisconnect(1);
        service_->OnConnect(1);
        LogIn(u"secret");
        link_.sent.clear();
        Send(CMD_MatchActionReq{});
    }
    void SitDown(int seat) {
        CMD_RegularAct act;
        act.nActType = CMD_RegularAct::kSitDown;
        act.nSeat = seat;
        Send(act);
    }
    // The ids seated by the latest seat list, 0 for an empty seat.
    std::vector<std::int64_t> Seated() {
        const CMDMS_TakeSeatInfo seats = Last<CMDMS_TakeSeatInfo>();
        std::vector<std::int64_t> ids;
        for (std::size_t k = 0; k < seats.uid_in_seats.size(); ++k)
            ids.push_back(k < seats.playing_in_seats.size() && seats.playing_in_seats[k] ? seats.uid_in_seats[k] : 0);
        return ids;
    }
    std::vector<std::int64_t> PlayerIds(const MatchScript& s) {
        std::vector<std::int64_t> ids{s.me.id};
        for (const auto& p : s.others) ids.push_back(p.id);
        return ids;
    }
    void Advance(std::int64_t ms) {
        clock_.Advance(ms);
        service_->RunDue();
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
    testkit::SteppedClock clock_{testkit::SteppedClock::Held{}};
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
    const std::vector<std::uint16_t> start{1116, 1094, 1128, 1122, 1126, 1146, 1098, 1124, 1147, 1112, 1001, 1002, 1003};
    const auto first = Ids();
    ASSERT_GE(first.size(), start.size());
    EXPECT_EQ(std::vector<std::uint16_t>(first.begin(), first.begin() + std::ptrdiff_t(start.size())), start);
    for (int round = 1; round <= 2; ++round) {
        Send(pro_bet_money{});
        Send(pro_spell_cards{});  // arranged
    }
    const auto ids = Ids();
    EXPECT_EQ(std::count(ids.begin(), ids.end(), CMD_TurnRoundEnd::kId), 2);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), pro_game_end::kId), 2);
    EXPECT_EQ(ids.back(), CMD_Prize::kId);
    EXPECT_TRUE(service_->Observed().prizeSent);
    // In-game messages count their serials from 1, the others carry none.
    std::uint32_t expected = 0;
    for (const Frame& f : link_.sent[1]) {
        const std::uint32_t serial = (std::uint32_t(f[12]) << 24) | (std::uint32_t(f[13]) << 16) |
                                     (std::uint32_t(f[14]) << 8) | f[15];
        const bool game = ((f[8] << 8) | f[9]) == MSG_KIND_GAME;
        EXPECT_EQ(serial, game ? ++expected : 0u) << FrameId(f);
    }
    EXPECT_GT(expected, 20u);
}

// A start-when-full script: the sign-up, then the waiting room's replies to
// the frame's queries, the match start after the polls, then the match.
TEST_F(MatchFixture, TheWaitingRoomOfAStartWhenFullMatch) {
    MatchScript s;
    s.waitPolls = 2;
    s.signedUp = 4;
    Start(s);
    LogIn(u"secret");
    link_.sent.clear();
    CMD_SignUpReq signUp;
    signUp.nWho = s.me.id;
    Send(signUp);
    EXPECT_EQ(Ids(), (std::vector<std::uint16_t>{CMD_SignUpRsp::kId}));  // no match yet
    CMDMS_MatchInfoReq query;
    query.nQuery = CMDMS_MatchInfoReq::kAfterSignUp;
    Send(query);
    const auto room = Last<CMDMS_MatchInfoRsp>();
    EXPECT_EQ(room.nResult, kDataFollow);
    EXPECT_EQ(room.strMatchName, s.matchName);
    EXPECT_EQ(room.need_player_count, 6);
    EXPECT_EQ(room.current_player_count, 4);
    query.nQuery = CMDMS_MatchInfoReq::kAfterReply;
    Send(query);
    EXPECT_EQ(Last<CMDMS_PlayerCountRsp>().nResult, kDataFollow);
    EXPECT_EQ(Last<CMDMS_PrizeInfo>().nResult, kDataFollow);
    EXPECT_EQ(Last<CMDMS_PrizeInfo>().prize_arr.size(), 3u);
    query.nQuery = CMDMS_MatchInfoReq::kPoll;
    Send(query);
    EXPECT_TRUE(All<CMDMS_MatchStart>().empty());
    EXPECT_TRUE(All<CMD_MatchInfo>().empty());
    Send(query);
    ASSERT_EQ(All<CMDMS_MatchStart>().size(), 1u);
    EXPECT_TRUE(Last<CMDMS_MatchStart>().has_right);
    EXPECT_EQ(Last<CMDMS_MatchStart>().match_id, s.matchId);
    EXPECT_EQ(All<CMD_MatchInfo>().size(), 1u);  // the match itself
    EXPECT_EQ(service_->Observed().matchQueries, (std::vector<std::int32_t>{1, 2, 0, 0}));
    Send(query);  // a late poll changes nothing
    EXPECT_EQ(All<CMDMS_MatchStart>().size(), 1u);
}

TEST_F(MatchFixture, AWaitingRoomThatRefuses) {
    MatchScript s;
    s.waitPolls = 1;
    s.playerCountResult = 0;
    s.prizeInfoResult = 0;
    s.hasRight = false;
    Start(s);
    LogIn(u"secret");
    Send(CMD_SignUpReq{});
    CMDMS_MatchInfoReq query;
    query.nQuery = CMDMS_MatchInfoReq::kAfterReply;
    Send(query);
    EXPECT_EQ(Last<CMDMS_PlayerCountRsp>().nResult, 0);
    EXPECT_EQ(Last<CMDMS_PrizeInfo>().nResult, 0);
    EXPECT_TRUE(Last<CMDMS_PrizeInfo>().prize_arr.empty());
    query.nQuery = CMDMS_MatchInfoReq::kPoll;
    Send(query);
    ASSERT_EQ(All<CMDMS_MatchStart>().size(), 1u);
    EXPECT_FALSE(Last<CMDMS_MatchStart>().has_right);
    EXPECT_TRUE(All<CMD_MatchInfo>().empty());
}

// Without a waiting room the queries get no answer: the sign-up starts the match.
TEST_F(MatchFixture, NoWaitingRoomNoReplies) {
    Start();
    LogIn(u"secret");
    Send(CMD_SignUpReq{});
    CMDMS_MatchInfoReq query;
    query.nQuery = CMDMS_MatchInfoReq::kAfterSignUp;
    Send(query);
    EXPECT_TRUE(All<CMDMS_MatchInfoRsp>().empty());
    EXPECT_EQ(All<CMD_MatchInfo>().size(), 1u);
}

TEST_F(MatchFixture, ARefusedMatchActionStartsNothing) {
    MatchScript s;
    s.actionResult = 3;
    Start(s);
    LogIn(u"secret");
    Send(CMD_MatchActionReq{});
    EXPECT_EQ(Last<CMD_MatchActionRsp>().u32ActResult, 3);
    EXPECT_TRUE(All<CMD_MatchInfo>().empty());
}

// The script's notices come once, after the seating and before the first
// round, in the script's order; the frame's speed answers are counted.
TEST_F(MatchFixture, NoticesOnceAfterTheSeating) {
    MatchScript s;
    std::string problem;
    ASSERT_TRUE(ParseMatchScript("[match]\nevents = freeStep:330, lowHealth, castMagic:99, noReconnect, webToken:1, "
                                 "webTokenOther, anotherLogin, speedProbe, speedEcho\n[faults]\ndropAfterRound = 1\n",
                                 &s, &problem))
        << problem;
    Start(s);
    LogIn(u"secret");
    link_.sent.clear();
    Send(CMD_MatchActionReq{});
    const std::vector<std::uint16_t> notices{1102, 1090, 270, 1118, 272, 272, 277, 265, 266, 1112};
    auto ids = Ids();
    const auto at = std::find(ids.begin(), ids.end(), CMDMS_ChatAct::kId);  // the greeting after the seating
    ASSERT_NE(at, ids.end());
    EXPECT_EQ(std::vector<std::uint16_t>(at + 1, at + 1 + std::ptrdiff_t(notices.size())), notices);
    EXPECT_EQ(Last<CMD_FreeGameStep>().nSecondsForEnd, 330);
    EXPECT_EQ(Last<CMD_CastMagic_Rsp>().u32Result, 99);
    EXPECT_TRUE(Last<CMDMS_PromptNotify>().bNoReconnect);
    const auto tokens = All<CMD_OSSTokenRsp>();
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(tokens[0].nUserId, s.me.id);
    EXPECT_EQ(tokens[0].nRet, 1);
    EXPECT_NE(tokens[1].nUserId, s.me.id);
    Send(CMD_SpeedRsp{});
    Send(CMD_SpeedReq{});
    Send(CMD_SpeedReq{});
    EXPECT_EQ(service_->Observed().speedEchoes, 1);
    EXPECT_EQ(service_->Observed().speedProbes, 2);
    // Back after a lost connection: no notice again.
    Send(pro_bet_money{});
    Send(pro_spell_cards{});
    service_->OnDisconnect(1);
    service_->OnConnect(1);
    LogIn(u"secret");
    link_.sent.clear();
    Send(CMD_MatchActionReq{});
    ids = Ids();
    EXPECT_EQ(std::count(ids.begin(), ids.end(), CMD_FreeGameStep::kId), 0);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), CMD_OSSTokenRsp::kId), 0);
}

TEST_F(MatchFixture, DropAndHoldFaults) {
    MatchScript s;
    s.dropAfterRound = 1;
    s.holdBeforeRound = 3;
    Start(s);
    LogIn(u"secret");
    Send(CMD_MatchActionReq{});
    Send(pro_bet_money{});
    Send(pro_spell_cards{});
    EXPECT_TRUE(link_.closed.count(1));
    service_->OnDisconnect(1);
    service_->OnConnect(1);
    LogIn(u"secret");
    link_.sent.clear();
    Send(CMD_MatchActionReq{});
    EXPECT_EQ(Last<CMD_TurnRoundStart>().nRoundNo, 2);  // round 2 goes on
    EXPECT_EQ(All<pro_begin_bet>().size(), 1u);
    link_.sent.clear();
    Send(pro_bet_money{});
    Send(pro_spell_cards{});
    EXPECT_EQ(Ids().back(), CMDMS_Rank::kId);  // held before round 3
    service_->Resume();
    EXPECT_EQ(Last<CMD_TurnRoundStart>().nRoundNo, 3);
    EXPECT_EQ(All<pro_begin_bet>().size(), 1u);
}

TEST_F(MatchFixture, AHandInThePlugInsOrder) {
    MatchScript s;
    s.rounds = 2;
    BeginBetting(s);
    std::vector<std::uint16_t> ids = Ids();
    ids.erase(ids.begin(), std::find(ids.begin(), ids.end(), CMD_TurnRoundStart::kId));
    // Game start, banker, bet range, then the bots' bets (every seat but the banker's and the player's).
    EXPECT_EQ(ids, (std::vector<std::uint16_t>{1112, 1001, 1002, 1003, 1007, 1007, 1007, 1007}));
    const pro_begin_bet range = Last<pro_begin_bet>();
    EXPECT_EQ(range.minBet, 1);
    EXPECT_EQ(range.maxBet, 50);
    EXPECT_EQ(range.countdown, 10);
    const int banker = Last<pro_set_banker>().bankerSeat;
    EXPECT_EQ(Last<pro_set_banker>().reason, 5);  // drawn for the first hand
    EXPECT_TRUE(BetsOf(banker).empty());

    link_.sent.clear();
    Bet(30);
    // The player's bet closes the betting: the deal, the arranging, the bots' notices (no cards).
    EXPECT_EQ(Ids(), (std::vector<std::uint16_t>{1007, 1011, 1004, 1008, 1008, 1008, 1008, 1008}));
    EXPECT_EQ(BetsOf(1), std::vector<std::int32_t>{30});
    const pro_send_card deal = Last<pro_send_card>();
    EXPECT_EQ(deal.count, 5);
    EXPECT_EQ(deal.cards, service_->Observed().myCards);
    EXPECT_EQ(Last<pro_begin_spell>().countdown, 15);
    for (const auto& other : All<pro_spell_cards>()) {
        EXPECT_NE(other.seat, 1);
        EXPECT_EQ(other.cards, CardBytes{}) << "the others' cards stay hidden until the result";
    }

    link_.sent.clear();
    Spell({});
    // The own hand, the result, the round's end and ranking, the next round.
    const auto after = Ids();
    ASSERT_GE(after.size(), 8u);
    EXPECT_EQ(std::vector<std::uint16_t>(after.begin(), after.begin() + 8),
              (std::vector<std::uint16_t>{1008, 1005, 1108, 1124, 1112, 1001, 1002, 1003}));
    const pro_spell_cards mine = All<pro_spell_cards>().front();
    niuniu::Shown shown;
    ASSERT_TRUE(niuniu::Evaluate(deal.cards, shown));
    EXPECT_EQ(mine.seat, 1);
    EXPECT_EQ(mine.handType, shown.type);
    EXPECT_EQ(mine.cards, shown.cards);

    // The result: every seat's hand, the banker paying what the players lose.
    const pro_game_end end = Last<pro_game_end>();
    ASSERT_EQ(end.count, 6);
    std::int64_t sum = 0;
    for (const auto& r : end.records) {
        sum += r.score;
        niuniu::Shown s;
        ASSERT_TRUE(niuniu::Evaluate(r.cards, s));
        EXPECT_EQ(r.handType, s.type);
    }
    EXPECT_EQ(sum, 0);
    niuniu::Shown bankerHand;
    for (const auto& r : end.records)
        if (r.seat == banker) niuniu::Evaluate(r.cards, bankerHand);
    EXPECT_EQ(end.records[0].score, niuniu::Settle(shown, bankerHand, 30));
    EXPECT_EQ(service_->Observed().myScores, std::vector<std::int64_t>{end.records[0].score});

    // The round's end carries each hand's score and the totals; the ranking follows the totals.
    const CMD_TurnRoundEnd roundEnd = Last<CMD_TurnRoundEnd>();
    ASSERT_EQ(roundEnd.arrResults.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(roundEnd.arrResults[i].value1, end.records[i].score);
        EXPECT_EQ(roundEnd.arrResults[i].value2, end.records[i].score);
        EXPECT_EQ(roundEnd.arrTablePlayers[i].nScore, end.records[i].score);
    }
    const CMDMS_Rank rank = Last<CMDMS_Rank>();
    EXPECT_TRUE(std::is_sorted(rank.arrScore.begin(), rank.arrScore.end(), std::greater<>()));
    // The next hand's banker follows the result.
    const niuniu::NextBanker next = niuniu::ChooseNextBanker(service_->Observed().lastResults, banker);
    EXPECT_EQ(Last<pro_set_banker>().bankerSeat, next.seat);
    EXPECT_EQ(Last<pro_set_banker>().reason, next.reason);
}

// The final place follows the points; the table frame's end-to-end test
// relies on the default script's player (bets of 10, arranged at once, as
// its test plug-in plays) winning the three rounds.
TEST_F(MatchFixture, TheFinalRankFollowsThePoints) {
    for (std::uint64_t seed : {MatchScript{}.seed, std::uint64_t{2}, std::uint64_t{3}, std::uint64_t{4}}) {
        MatchScript s;
        s.seed = seed;
        PlayMatch(s);
        ASSERT_TRUE(service_->Observed().prizeSent);
        const CMDMS_Rank rank = Last<CMDMS_Rank>();
        const auto at = std::find(rank.arrPalyerId.begin(), rank.arrPalyerId.end(), s.me.id);
        ASSERT_NE(at, rank.arrPalyerId.end());
        const std::int64_t mine = rank.arrScore[std::size_t(at - rank.arrPalyerId.begin())];
        const int expected = 1 + int(std::count_if(rank.arrScore.begin(), rank.arrScore.end(), [&](std::int64_t p) { return p > mine; }));
        const CMD_Prize prize = Last<CMD_Prize>();
        EXPECT_EQ(prize.nRank, expected) << seed;
        EXPECT_EQ(Last<CMD_EndingStage>().nRank, expected);
        EXPECT_EQ(prize.arrPrizes.empty(), expected > 3);
        if (seed == MatchScript{}.seed) {
            EXPECT_EQ(expected, 1) << "the default script's player wins";
        }
        std::printf("seed %llu: rank %d\n", static_cast<unsigned long long>(seed), expected);
    }
}

TEST_F(MatchFixture, OnlyTheLatestConnectionPlays) {
    BeginBetting({});
    service_->OnConnect(2);  // the player came back on a new connection
    Bet(100);                // sent on the old one
    EXPECT_TRUE(service_->Observed().betsTaken.empty());
    EXPECT_TRUE(service_->Observed().gameSerials.empty());
    EXPECT_NE(log_.All().find("old connection"), std::string::npos);
}

TEST_F(MatchFixture, TableActionsAreAnswered) {
    BeginBetting({});
    for (auto [act, result] : {std::pair{CMD_RegularAct::kStayNextHand, 0}, std::pair{CMD_RegularAct::kLeaveAfterHand, 0},
                               std::pair{CMD_RegularAct::kSitDown, 1}}) {  // every seat is taken
        CMD_RegularAct req;
        req.nActType = act;
        req.nSeat = 3;
        Send(req);
        const CMD_RegularActRsp rsp = Last<CMD_RegularActRsp>();
        EXPECT_EQ(rsp.nActType, act);
        EXPECT_EQ(rsp.nValue2, 3);
        EXPECT_EQ(rsp.act_result, result);
    }
}

TEST_F(MatchFixture, BetsWithinTheRange) {
    struct Case {
        std::vector<std::int32_t> sent;  // the player's bets, in order
        std::vector<std::int32_t> taken;
        int refused;
    } cases[] = {
        {{100}, {100}, 0},
        {{500}, {500}, 0},
        {{233}, {233}, 0},
        {{0}, {100}, 0},  // no choice: the minimum
        {{99, 501, -5, 300}, {300}, 3},
        {{300, 400}, {300}, 1},  // after the player's bet the betting is over
    };
    MatchScript s;
    s.minBet = 100;
    s.maxBet = 500;
    for (const Case& c : cases) {
        BeginBetting(s);
        EXPECT_EQ(Last<pro_begin_bet>().minBet, 100);
        EXPECT_EQ(Last<pro_begin_bet>().maxBet, 500);
        for (std::int32_t amount : c.sent) Bet(amount);
        EXPECT_EQ(BetsOf(1), c.taken) << c.sent.front();
        EXPECT_EQ(service_->Observed().betsTaken, c.taken);
        EXPECT_EQ(service_->Observed().refusedBets, c.refused) << c.sent.front();
        for (const auto& b : All<pro_bet_money>()) {
            EXPECT_GE(b.amount, 100);
            EXPECT_LE(b.amount, 500);
        }
    }
}

TEST_F(MatchFixture, TheMinimumOnTimeOut) {
    MatchScript s;
    s.minBet = 100;
    s.maxBet = 500;
    BeginBetting(s);
    Bet(7);  // refused: the countdown goes on
    Advance(9999);
    EXPECT_TRUE(BetsOf(1).empty());
    EXPECT_EQ(service_->Observed().phase, 3);
    Advance(1);
    EXPECT_EQ(BetsOf(1), std::vector<std::int32_t>{100});
    EXPECT_EQ(service_->Observed().phase, 4);
    EXPECT_EQ(All<pro_send_card>().size(), 1u);
    Bet(200);  // too late
    EXPECT_EQ(BetsOf(1), std::vector<std::int32_t>{100});
    EXPECT_EQ(service_->Observed().refusedBets, 2);
}

TEST_F(MatchFixture, PicksAsThePlugInSendsThem) {
    MatchScript s;
    for (s.seed = 1;; s.seed += 100) {  // a hand with a bull for the player
        BeginBetting(s);
        Bet(10);
        niuniu::Shown best;
        ASSERT_TRUE(niuniu::Evaluate(Last<pro_send_card>().cards, best));
        if (best.type >= 1 && best.type <= niuniu::kBullBull) break;
    }
    const CardBytes hand = Last<pro_send_card>().cards;
    niuniu::Shown best;
    niuniu::Evaluate(hand, best);
    const std::vector<std::uint8_t> picks{best.cards[2], best.cards[0], best.cards[1]};  // in the order picked
    std::uint8_t stranger = 1;
    while (std::find(hand.begin(), hand.end(), stranger) != hand.end()) ++stranger;
    struct Case {
        std::vector<std::uint8_t> cards;
        bool taken;
    } cases[] = {
        {{hand[0], hand[1], hand[2]}, true},
        {{hand[0], hand[0], hand[1]}, false},
        {{hand[0], hand[1], stranger}, false},
        {{hand[0], hand[1]}, false},
        {{hand[0], hand[1], hand[2], hand[3]}, false},
        {picks, true},  // picked again: the latest counts
    };
    int refused = 0;
    for (const Case& c : cases) {
        const auto before = service_->Observed().picks.size();
        Spell(c.cards);
        refused += c.taken ? 0 : 1;
        EXPECT_EQ(service_->Observed().picks.size(), before + (c.taken ? 1 : 0));
        EXPECT_EQ(service_->Observed().refusedPicks, refused);
    }
    EXPECT_EQ(service_->Observed().picks.back(), picks);
    EXPECT_EQ(All<pro_spell_cards>().size(), 5u) << "picks are not answered";
    Spell({});
    EXPECT_EQ(service_->Observed().arrangements, 1);
    const pro_spell_cards mine = All<pro_spell_cards>()[5];
    EXPECT_EQ(mine.seat, 1);
    EXPECT_EQ(mine.handType, best.type);
    EXPECT_EQ(std::vector<std::uint8_t>(mine.cards.begin(), mine.cards.begin() + 3), picks);
    EXPECT_EQ(Last<pro_game_end>().records[0].cards, mine.cards);
    Spell({});  // the hand is over
    EXPECT_EQ(service_->Observed().arrangements, 1);
    // Every in-game message from the plug-in was counted with its serial.
    EXPECT_EQ(service_->Observed().spellSerials.size(), 8u);
}

TEST_F(MatchFixture, TheDealerArrangesOnTimeOut) {
    MatchScript s;
    s.arrangeSeconds = 20;
    s.resultPauseMs = 1000;  // the bots alone play the next hands at once
    BeginBetting(s);
    Bet(10);
    Advance(19999);
    EXPECT_TRUE(All<pro_game_end>().empty());
    Advance(1);
    ASSERT_EQ(All<pro_game_end>().size(), 1u);
    for (const auto& spell : All<pro_spell_cards>()) EXPECT_NE(spell.seat, 1) << "no arranged notice for the player";
    niuniu::Shown shown;
    ASSERT_TRUE(niuniu::Evaluate(Last<pro_send_card>().cards, shown));
    EXPECT_EQ(Last<pro_game_end>().records[0].handType, shown.type);
    EXPECT_EQ(Last<pro_game_end>().records[0].cards, shown.cards);
}

TEST_F(MatchFixture, BotsAndTheResultFollowTheClock) {
    MatchScript s;
    s.botDelayMs = 1000;
    s.resultPauseMs = 3000;
    BeginBetting(s);
    const int banker = Last<pro_set_banker>().bankerSeat;
    std::vector<int> order;
    for (int step = 1; step <= 4; ++step) {
        EXPECT_EQ(All<pro_bet_money>().size(), std::size_t(step - 1));
        Advance(1000);
        ASSERT_EQ(All<pro_bet_money>().size(), std::size_t(step));
        order.push_back(Last<pro_bet_money>().seat);
    }
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    EXPECT_EQ(std::count(order.begin(), order.end(), banker), 0);
    EXPECT_TRUE(All<pro_send_card>().empty()) << "the player has not bet";
    Bet(10);
    EXPECT_EQ(All<pro_spell_cards>().size(), 0u);
    Spell({});
    EXPECT_EQ(All<pro_spell_cards>().size(), 1u);
    Advance(5 * 1000);
    EXPECT_EQ(All<pro_spell_cards>().size(), 6u);
    EXPECT_EQ(All<pro_game_end>().size(), 1u);
    EXPECT_TRUE(All<CMD_TurnRoundEnd>().empty());
    Advance(2999);
    EXPECT_TRUE(All<CMD_TurnRoundEnd>().empty());
    Advance(1);
    EXPECT_EQ(All<CMD_TurnRoundEnd>().size(), 1u);
    EXPECT_EQ(All<pro_game_begin>().size(), 2u);
}

TEST_F(MatchFixture, BackInTheMiddleOfAHand) {
    BeginBetting({});
    Bet(20);
    ASSERT_EQ(service_->Observed().phase, 4);
    const CardBytes cards = Last<pro_send_card>().cards;
    service_->OnDisconnect(1);
    Advance(5000);  // the countdown goes on
    service_->OnConnect(1);
    LogIn(u"secret");
    link_.sent.clear();
    Send(CMD_MatchActionReq{});
    EXPECT_TRUE(All<pro_game_begin>().empty()) << "no second hand";
    const pro_game_data_reply snap = Last<pro_game_data_reply>();
    EXPECT_EQ(snap.phase, 4);
    EXPECT_EQ(snap.countdown, 10);
    EXPECT_EQ(snap.count, 6);
    ASSERT_EQ(snap.records.size(), 6u);
    EXPECT_EQ(snap.records[0].cards, cards);
    EXPECT_EQ(snap.records[0].bet, 20);
    EXPECT_EQ(snap.records[0].done, 0);
    EXPECT_EQ(snap.records[1].done, 1);
    EXPECT_EQ(snap.records[1].cards, CardBytes{});
    Spell({});
    EXPECT_EQ(All<pro_game_end>().size(), 1u);
}

// A finished match stays finished: a dropped connection after the last
// round comes after the prize, and coming back deals no further hand.
TEST_F(MatchFixture, AFinishedMatchDealsNoMore) {
    for (int dropAfter : {0, 3}) {
        MatchScript s;
        s.dropAfterRound = dropAfter;
        PlayMatch(s);
        EXPECT_TRUE(service_->Observed().prizeSent) << dropAfter;
        EXPECT_EQ(link_.closed.count(1), dropAfter ? 1u : 0u);
        Reconnect();
        Advance(60000);
        EXPECT_TRUE(All<CMD_TurnRoundStart>().empty()) << dropAfter;
        EXPECT_TRUE(All<pro_game_begin>().empty()) << dropAfter;
        EXPECT_EQ(service_->Observed().handsBegun, s.rounds);
    }
}

// A reconnect snapshot names the banker's reason of the hand it shows,
// also while the result shows and the next hand's banker is chosen already.
TEST_F(MatchFixture, TheSnapshotCarriesTheHandsBankerReason) {
    MatchScript s;
    s.resultPauseMs = 3000;
    for (s.seed = 20;; s.seed = script_.seed + 1) {  // a second hand whose banker changed
        BeginBetting(s);
        const struct {
            std::function<void()> go;  // from the last snapshot to the next one
            std::int32_t phase;
        } steps[] = {
            {[] {}, kPhaseBetting},
            {[&] { Bet(10); }, kPhaseArranging},
            {[&] { Spell({}); }, kPhaseEnded},  // the next hand's banker is known now
            {[&] { Advance(3000); }, kPhaseBetting},
        };
        std::int32_t reason = Last<pro_set_banker>().reason;
        EXPECT_EQ(reason, niuniu::kBankerDrawn);
        bool changed = false;
        for (const auto& step : steps) {
            step.go();
            if (!All<pro_set_banker>().empty()) reason = Last<pro_set_banker>().reason;
            changed = changed || reason != niuniu::kBankerDrawn;
            Reconnect();
            const pro_game_data_reply snap = Last<pro_game_data_reply>();
            EXPECT_EQ(snap.phase, step.phase);
            EXPECT_EQ(snap.reason, reason) << "phase " << step.phase;
        }
        if (changed && reason != niuniu::kBankerStays) break;
    }
}

// Who lets the arranging time run out stands up after the hand: the round's
// end first (the plug-in's tip needs the seat), then a seat list without
// the player. Arranging in time, or only the betting running out, keeps the seat.
TEST_F(MatchFixture, StandsUpWhoLetsTheArrangingTimeRunOut) {
    struct Case {
        bool bets, picks, arranges;
        bool standsUp;
    } cases[] = {
        {true, false, true, false},
        {false, false, true, false},  // the minimum bet on time-out
        {true, true, false, true},    // picks are no arranged notice
        {true, false, false, true},
        {false, false, false, true},
    };
    MatchScript s;
    s.rounds = 5;
    s.resultPauseMs = 1000;
    for (const Case& c : cases) {
        BeginBetting(s);
        link_.sent.clear();
        if (c.bets) Bet(10);
        else Advance(s.betSeconds * 1000);
        const CardBytes cards = Last<pro_send_card>().cards;
        if (c.picks) Spell({cards[0], cards[1], cards[2]});
        if (c.arranges) Spell({});
        Advance(s.arrangeSeconds * 1000);
        Advance(s.resultPauseMs);
        ASSERT_GE(All<CMD_TurnRoundEnd>().size(), 1u);
        EXPECT_EQ(service_->Observed().standing, c.standsUp) << c.bets << c.picks << c.arranges;
        auto ids = Ids();
        ids.erase(ids.begin(), std::find(ids.begin(), ids.end(), CMD_TurnRoundEnd::kId));
        ASSERT_GE(ids.size(), 3u);
        if (c.standsUp) {
            EXPECT_EQ(std::vector<std::uint16_t>(ids.begin(), ids.begin() + 3), (std::vector<std::uint16_t>{1108, 1146, 1124}));
            EXPECT_EQ(Seated(), (std::vector<std::int64_t>{0, 20001, 20002, 20003, 20004, 20005}));
        } else {
            EXPECT_EQ(std::count(ids.begin(), ids.end(), CMDMS_TakeSeatInfo::kId), 0);
        }
    }

    // The last case stood up: the hand after it was the bots' alone.
    ASSERT_EQ(All<pro_game_begin>().size(), 1u);
    EXPECT_NE(Last<pro_set_banker>().bankerSeat, 1);
    EXPECT_EQ(BetsOf(1).size(), 1u) << "the first hand's only";
    EXPECT_EQ(Last<pro_send_card>().cards, CardBytes{}) << "a watcher sees backs";
    ASSERT_EQ(All<pro_game_end>().size(), 2u);
    for (const auto& r : Last<pro_game_end>().records) EXPECT_NE(r.seat, 1);

    // Only the seat left may be taken again; the player is seated after the
    // running hand's round end and plays from the next hand.
    ASSERT_EQ(service_->Observed().phase, 5);
    link_.sent.clear();
    const struct {
        int seat;
        std::int32_t result;
    } sits[] = {{3, 1}, {1, 0}, {1, 1}};
    for (const auto& sit : sits) {
        SitDown(sit.seat);
        EXPECT_EQ(Last<CMD_RegularActRsp>().nActType, CMD_RegularAct::kSitDown);
        EXPECT_EQ(Last<CMD_RegularActRsp>().act_result, sit.result) << sit.seat;
    }
    EXPECT_TRUE(service_->Observed().standing);
    EXPECT_TRUE(All<CMDMS_TakeSeatInfo>().empty());
    Advance(s.resultPauseMs);
    auto ids = Ids();
    ids.erase(ids.begin(), std::find(ids.begin(), ids.end(), CMD_TurnRoundEnd::kId));
    ASSERT_GE(ids.size(), 4u);
    EXPECT_EQ(std::vector<std::uint16_t>(ids.begin(), ids.begin() + 4), (std::vector<std::uint16_t>{1108, 1146, 1124, 1112}));
    EXPECT_EQ(Seated(), (std::vector<std::int64_t>{10001, 20001, 20002, 20003, 20004, 20005}));
    EXPECT_FALSE(service_->Observed().standing);
    ASSERT_EQ(All<pro_game_begin>().size(), 1u);
    if (Last<pro_set_banker>().bankerSeat != 1) {
        Bet(10);
        EXPECT_EQ(BetsOf(1), std::vector<std::int32_t>{10});
    }
    EXPECT_EQ(Last<pro_send_card>().cards, service_->Observed().myCards);
}

// With one other player, a player who stood up leaves too few for a hand:
// the table waits until the player sits down again.
TEST_F(MatchFixture, TooFewSeatedWaitForTheSeat) {
    MatchScript s;
    s.others.resize(1);
    BeginBetting(s);
    Bet(10);
    Advance(s.arrangeSeconds * 1000);
    ASSERT_TRUE(service_->Observed().standing);
    EXPECT_EQ(All<pro_game_begin>().size(), 1u);
    EXPECT_EQ(All<CMD_TurnRoundStart>().size(), 1u);
    Advance(60000);
    EXPECT_EQ(All<CMD_TurnRoundStart>().size(), 1u);
    SitDown(1);
    EXPECT_EQ(All<CMD_TurnRoundStart>().size(), 2u);
    EXPECT_EQ(Last<CMD_TurnRoundStart>().nRoundNo, 2);
    EXPECT_EQ(All<pro_game_begin>().size(), 2u);
}

// In a free game a player whose health falls below the line is out: the
// seat empties, the ranking marks the player eliminated, not playing and
// below everyone still in, and the next hands go on without the seat. When
// the player is out, the match ends there for the player.
TEST_F(MatchFixture, AFreeGameTakesOutWhoRunsOutOfHealth) {
    struct Case {
        std::int32_t mode, outHealth;
        int myScoreSign;  // the first hand the player wins (1) or loses (-1)
    } cases[] = {
        {0, 1000, 1},   // who loses anything is out
        {0, 1000, -1},  // the player among them
        {1, 1000, -1},  // a tournament counts points only
        {0, 0, -1},     // health is left to everyone
    };
    for (const Case& c : cases) {
        MatchScript s;
        s.matchMode = c.mode;
        s.outHealth = c.outHealth;
        s.minBet = 5;
        s.maxBet = 10;
        s.resultPauseMs = 1000;
        for (s.seed = 1;; s.seed = script_.seed + 1) {
            BeginBetting(s);
            Bet(10);
            Spell({});
            const auto scores = service_->Observed().myScores;
            if (!scores.empty() && scores.back() * c.myScoreSign > 0) break;
        }
        EXPECT_EQ(Last<CMD_MatchInfo>().nOutHealth, c.outHealth);
        const pro_game_end hand = Last<pro_game_end>();
        const int banker = Last<pro_set_banker>().bankerSeat;
        link_.sent.clear();
        Advance(s.resultPauseMs);  // the round ends; the next hand begins
        const std::vector<std::int64_t> ids = PlayerIds(s);
        std::vector<std::int64_t> out;
        std::set<int> outSeats;
        for (const auto& r : hand.records) {
            if (c.mode == 0 && (1000 + r.score <= 0 || 1000 + r.score < c.outHealth)) {
                out.push_back(ids[std::size_t(r.seat - 1)]);
                outSeats.insert(r.seat);
            }
        }
        const std::string name = std::to_string(c.mode) + "/" + std::to_string(c.outHealth) + "/" + std::to_string(c.myScoreSign);
        EXPECT_EQ(out.empty(), c.mode != 0 || c.outHealth == 0) << name;
        EXPECT_EQ(service_->Observed().eliminated, out) << name;

        const CMDMS_Rank rank = Last<CMDMS_Rank>();
        ASSERT_EQ(rank.arrPalyerId.size(), 6u);
        for (std::size_t k = 0; k < 6; ++k) {
            const bool isOut = std::find(out.begin(), out.end(), rank.arrPalyerId[k]) != out.end();
            EXPECT_EQ(rank.arrPromoptStat[k] == CMDMS_Rank::kEliminated, isOut) << name << " " << k;
            EXPECT_EQ(rank.arrPlaying[k], !isOut) << name << " " << k;
            EXPECT_EQ(isOut, k >= 6 - out.size()) << name << ": those out rank last";
        }
        if (!out.empty()) {
            std::vector<std::int64_t> seated(ids);
            for (int seat : outSeats) seated[std::size_t(seat - 1)] = 0;
            EXPECT_EQ(Seated(), seated) << name;
        }

        if (outSeats.count(1)) {  // the player is out: the stage end and prize, no more hands
            const auto place = std::find(rank.arrPalyerId.begin(), rank.arrPalyerId.end(), s.me.id) - rank.arrPalyerId.begin() + 1;
            EXPECT_TRUE(service_->Observed().prizeSent) << name;
            EXPECT_EQ(Last<CMD_EndingStage>().nRank, place) << name;
            EXPECT_TRUE(Last<CMD_EndingStage>().match_ending);
            EXPECT_EQ(Last<CMD_Prize>().nRank, place);
            EXPECT_EQ(service_->Observed().finalRank, place);
            Advance(60000);
            EXPECT_TRUE(All<pro_game_begin>().empty()) << name;
            Reconnect();  // coming back changes nothing
            EXPECT_EQ(Last<CMD_MatchActionRsp>().u32ActResult, 5);
            EXPECT_TRUE(All<CMD_MatchInfo>().empty());
            EXPECT_TRUE(All<pro_game_data_reply>().empty());
            continue;
        }
        EXPECT_FALSE(service_->Observed().prizeSent) << name;
        // The next hand deals only to the seats still in; a banker who went
        // out hands the bank on to the next seat.
        ASSERT_EQ(All<pro_game_begin>().size(), 1u) << name;
        const pro_set_banker next = Last<pro_set_banker>();
        EXPECT_FALSE(outSeats.count(next.bankerSeat)) << name;
        if (outSeats.count(banker)) {
            EXPECT_EQ(next.reason, niuniu::kBankerLeft) << name;
        }
        if (next.bankerSeat != 1) Bet(10);
        Spell({});
        ASSERT_EQ(All<pro_game_end>().size(), 1u) << name;
        for (const auto& r : Last<pro_game_end>().records) EXPECT_FALSE(outSeats.count(r.seat)) << name;
        EXPECT_EQ(Last<pro_game_end>().records.size(), 6 - outSeats.size()) << name;
    }
}

}  // namespace
}  // namespace platform::testing
