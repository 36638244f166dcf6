// One Niu-Niu hand replayed into the plug-in as binary wire frames (built
// with the codec from the message classes, parsed back as the frame would
// parse them): seating, banker, bets, the deal, picking three cards, the
// showdown and the scores, the restore after a reconnect; and what the
// plug-in sends, decoded from the frames the frame would put on the wire.
#include "table_fixture.h"

#include "expressions.h"
#include "hand_frames.h"
#include "rules.h"
#include "protocol/session_messages.h"
#include "protocol/table_messages.h"
#include "wirepack/frame.h"

#include <algorithm>

using namespace protocol;

namespace {

// Player ids: the own player, and the players at seat 1 and seat 5. With the own seat at 3, seat 3
// is drawn at view 0, seat 4 at view 1, seat 5 at view 2 and seat 1 at view 4.
constexpr std::int64_t kMe = 5003, kLeft = 5001, kRight = 5005;

PlayerData Player(std::int64_t id, int seat, std::int64_t health, const char16_t* name, int head) {
    return HandPlayer(id, seat, health, name, head);
}

// Unused slots stay 0: Cards({1, 27, 13}) gives 1, 27, 13 followed by zeros.
CardBytes Cards(std::initializer_list<int> values) {
    CardBytes c{};
    std::size_t i = 0;
    for (int v : values) c[i++] = static_cast<std::uint8_t>(v);
    return c;
}

// The name line the round end is expected to send for a nickname, converted to UTF-8 to match the
// recorded chat text.
std::string NameLine(const char16_t* name) { return text::to_utf8(rules::RoundEndNameLine(name)); }

}  // namespace

// Drives the plug-in (logic) with wire frames, then reads the scene (table) and the recorded
// outgoing sends, chats and logs (g_requests) from the Table fixture.
class Hand : public Table {
protected:
    // Hands a frame to the plug-in as the frame does: parsed into a reader.
    void Deliver(const std::vector<std::uint8_t>& frame) {
        // The message is serialized and then parsed into a fresh reader, so the plug-in only sees
        // fields that survive the wire format.
        wirepack::MsgRef<wirepack::IMsgReader> r(wirepack::NewMsgReader());
        ASSERT_TRUE(wirepack::ParseFrame(r.get(), frame.data(), frame.size()));
        logic.OnMessage(r.get());
    }
    // WireFrame encodes the message the same way the server side would.
    void Deliver(const CMD_base& m) { Deliver(WireFrame(m)); }

    template <class M>
    M Sent(std::size_t i) {
        M m;
        EXPECT_LT(i, g_requests.sent.size());
        if (i >= g_requests.sent.size()) return m;
        wirepack::MsgRef<wirepack::IMsgReader> r(wirepack::NewMsgReader());
        EXPECT_TRUE(wirepack::ParseFrame(r.get(), g_requests.sent[i].data(), g_requests.sent[i].size()));
        EXPECT_TRUE(m.FromReader(r.get())) << "sent message " << i << " is a " << typeid(M).name();
        return m;
    }

    // Three players at seats 1, 3 (the own) and 5, all playing.
    void SitThree() {
        // The login answer comes first so the own id is known when the seat list arrives. The seat
        // list holds one id per seat, index 0 to 5 for seats 1 to 6, so kMe at index 2 is seat 3.
        const bool playing = true;
        CMD_Login_Rsp login;
        login.info.userId = kMe;
        Deliver(login);
        CMD_UpdatePlayerData data;
        data.playerData = {Player(kLeft, 1, 1200, u"令狐冲", 3), Player(kMe, 3, 800, u"任盈盈", 7),
                           Player(kRight, 5, 2400, u"东方不败", 12)};
        data.nCount = 3;
        Deliver(data);
        CMDMS_TakeSeatInfo seats;
        seats.seat_count = 6;
        seats.uid_in_seats = {kLeft, 0, kMe, 0, kRight, 0};
        seats.playing_in_seats = {playing, false, playing, false, playing, false};
        Deliver(seats);
    }

    // A free game's match information: the lowest blood to sit, a fifth of
    // the highest blood, and the exchange rate.
    void FreeMatch(int lowestToSit, int value18, int exchangeRate) {
        CMD_MatchInfo info;
        info.strMatchName = u"自由场";
        info.nMatchMode = CMD_MatchInfo::kModeFree;
        info.nOutHealth = lowestToSit;
        info.nValue18 = value18;
        info.nValue23 = exchangeRate;
        Deliver(info);
    }

    // A hand opens with the game-begin message, then the banker, then the start of betting.
    void BeginHand(int banker, int minBet, int maxBet) {
        Deliver(pro_game_begin{});
        pro_set_banker set;
        set.bankerSeat = banker;
        set.reason = 5;
        Deliver(set);
        BeginBet(minBet, maxBet);
    }
    void BeginBet(int minBet, int maxBet) {
        pro_begin_bet bet;
        bet.minBet = minBet;
        bet.maxBet = maxBet;
        bet.countdown = 10;
        Deliver(bet);
    }

    // For five cards the loop runs 6 x 5 x 3 + 10 = 100 frames of 0.02 s, two seconds in all, so
    // every dealing animation has finished before the cards are counted.
    void Deal(const CardBytes& own, int count = 5) {
        pro_send_card deal;
        deal.count = count;
        deal.cards = own;
        Deliver(deal);
        for (int i = 0; i < 6 * count * 3 + 10; ++i) Frame(0.02);  // a frame for every deal step
    }

    // Bet buttons are the menu's children tagged kTagBet. Sorting them by x puts the smallest bet
    // first, and each button's z-order holds its amount.
    std::vector<CCMenuItem*> BetItems() {
        std::vector<CCMenuItem*> items;
        for (CCNode* child : table->menu()->getChildren())
            if (child->getTag() == kTagBet) items.push_back(static_cast<CCMenuItem*>(child));
        std::sort(items.begin(), items.end(),
                  [](CCMenuItem* a, CCMenuItem* b) { return a->getPosition().x < b->getPosition().x; });
        return items;
    }

    // The position of the i-th own card sprite, used as a click point for pickCardAt.
    CCPoint OwnCardAt(int i) { return table->ownCards().entries()[static_cast<std::size_t>(i)].sprite->getPosition(); }
};

TEST_F(Hand, SeatingDrawsTheOwnSeatAtTheBottomAndTheOthersAroundIt) {
    SitThree();
    // Seated and with others playing, the own player does not look on.
    EXPECT_EQ(logic.my_seat, 3);
    EXPECT_EQ(logic.look_on, 0);
    EXPECT_EQ(logic.seated_count, 3);
    const int states[rules::kSeats] = {2, 0, 2, 0, 2, 0};  // seat 3 -> 0, seat 5 -> 2, seat 1 -> 4
    for (int v = 0; v < rules::kSeats; ++v) EXPECT_EQ(table->seat(v).state, states[v]) << v;
    ASSERT_NE(table->seat(2).name, nullptr);
    EXPECT_STREQ(table->seat(2).name->getString(), "东方不败");
    // While the player holds a seat, placeOwnSeat moves view 0's spot from its laid-out (401, 170)
    // to (60, 60).
    EXPECT_EQ(table->layout().seatSpot(0), ccp(60, 60));
    EXPECT_TRUE(table->menuItem(kTagExpressions)->getIsEnabled());
    // With three players seated, no waiting tip is shown.
    EXPECT_EQ(table->getChildByTag(kTagWaitingTip), nullptr);
}

TEST_F(Hand, SeatListStates) {
    struct Case {
        std::vector<std::int64_t> ids;
        std::vector<bool> playing;
        int mySeat;
        int lookOn;
        std::int64_t me = kMe;
    };
    // Case by case: the own player alone is drawn at his absolute seat and looks on; with one
    // other and nobody playing he takes part; when only the other plays he looks on; without his
    // id in the list, my_seat is 0 and he looks on.
    const Case cases[] = {
        {{0, 0, kMe, 0, 0, 0}, {false, false, false, false, false, false}, 3, 1},  // alone: drawn absolutely
        {{kLeft, 0, kMe, 0, 0, 0}, {false, false, false, false, false, false}, 3, 0},  // two, nobody playing
        {{kLeft, 0, kMe, 0, 0, 0}, {true, false, false, false, false, false}, 3, 1},   // the other plays
        {{kLeft, 0, 0, 0, kRight, 0}, {true, false, false, false, true, false}, 0, 1}, // not seated
        // No own id yet (no login answer): an empty seat is not the own.
        {{kLeft, 0, 0, 0, kRight, 0}, {false, false, false, false, false, false}, 0, 1, 0},
    };
    // Each case resends the login and the seat list on the same fixture, so every case overwrites
    // the state left by the one before.
    for (const Case& c : cases) {
        CMD_Login_Rsp login;
        login.info.userId = c.me;
        Deliver(login);
        CMDMS_TakeSeatInfo seats;
        seats.seat_count = 6;
        seats.uid_in_seats = c.ids;
        seats.playing_in_seats = c.playing;
        Deliver(seats);
        EXPECT_EQ(logic.my_seat, c.mySeat);
        EXPECT_EQ(logic.look_on, c.lookOn);
    }
}

TEST_F(Hand, OneHandFromBankerToScores) {
    SitThree();
    BeginHand(5, 100, 500);
    // Banker at seat 5 = view 2.
    EXPECT_TRUE(table->bankerMark()->getIsVisible());
    EXPECT_EQ(logic.game_state, 3);
    std::vector<CCMenuItem*> bets = BetItems();
    ASSERT_EQ(bets.size(), 4u);
    // Four buttons span the bet range in equal steps: (500 - 100) / 3 is about 133.3, which gives
    // 100, 233, 366 and 500 after truncation. They stand 90 apart from x 258 on the bottom seat's
    // line, y 170.
    const int values[] = {100, 233, 366, 500};
    const float xs[] = {258, 348, 438, 528};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(bets[i]->getZOrder(), values[i]);
        EXPECT_EQ(bets[i]->getPosition(), ccp(xs[i], 170));
    }
    ASSERT_NE(table->betPrompt(), nullptr);

    // The player bets 233; the server echoes it and the left player's bet.
    bets[1]->activate();
    ASSERT_EQ(g_requests.sent.size(), 1u);
    pro_bet_money mine = Sent<pro_bet_money>(0);
    EXPECT_EQ(mine.seat, 0);
    EXPECT_EQ(mine.amount, 233);
    pro_bet_money echo;
    echo.seat = 3;
    echo.amount = 233;
    // The server's echo of the own seat's bet removes the buttons and the clock.
    Deliver(echo);
    EXPECT_TRUE(BetItems().empty());
    EXPECT_EQ(table->clock(), nullptr);
    echo.seat = 1;
    echo.amount = 100;
    Deliver(echo);
    // Two echoes of 100 for seat 1 add up to one pile of 200 at view 4.
    Deliver(echo);  // a second bet of the same seat joins its pile
    // The wait lets the chip flights land before the piles are read.
    Seconds(0.3);
    ASSERT_NE(table->seat(0).chips, nullptr);
    EXPECT_EQ(table->seat(0).chips->getChipValue(), 233);
    ASSERT_NE(table->seat(4).chips, nullptr);
    EXPECT_EQ(table->seat(4).chips->getChipValue(), 200);

    // The deal: five cards to each of the three playing seats.
    Deal(Cards({1, 14, 27, 40, 13}));
    ASSERT_EQ(table->ownCards().count(), 5);
    EXPECT_EQ(table->ownCards().entries()[4].value, 13);
    EXPECT_EQ(table->seat(2).cards.count(), 5);
    EXPECT_EQ(table->seat(4).cards.count(), 5);
    EXPECT_EQ(table->seat(1).cards.count(), 0);
    EXPECT_FALSE(table->deck()->getIsVisible());
    Deal(Cards({1, 14, 27, 40, 13}));  // repeated: nothing more
    EXPECT_EQ(table->ownCards().count(), 5);

    // Arranging: three picks send the arrangement; a fourth is refused.
    pro_begin_spell spell;
    spell.countdown = 15;
    Deliver(spell);
    EXPECT_EQ(logic.game_state, 4);
    g_requests.sent.clear();
    // The picks at indices 0, 2 and 4 select 1, 27 and 13, and the third pick sends the
    // arrangement. The fourth pick, the card 40, is refused because three are already chosen.
    for (int i : {0, 2, 4, 3}) table->pickCardAt(OwnCardAt(i));
    EXPECT_EQ(table->selectedCards(), (std::vector<int>{1, 27, 13}));
    ASSERT_EQ(g_requests.sent.size(), 1u);
    pro_spell_cards picked = Sent<pro_spell_cards>(0);
    EXPECT_EQ(picked.seat, 0);
    EXPECT_EQ(picked.handType, 0);
    EXPECT_EQ(picked.cards, Cards({1, 27, 13}));
    // Unpicking 27 leaves 1 and 13; picking the card at index 1, which is 14, makes three again,
    // so 1, 13, 14 is sent.
    table->pickCardAt(OwnCardAt(2));  // unpick, then pick another: sent again
    table->pickCardAt(OwnCardAt(1));
    ASSERT_EQ(g_requests.sent.size(), 2u);
    EXPECT_EQ(Sent<pro_spell_cards>(1).cards, Cards({1, 13, 14}));

    // The server's answer for the own seat shows the hand; another seat's a mark.
    pro_spell_cards done;
    done.seat = 3;
    done.handType = 8;
    done.cards = Cards({1, 13, 14, 27, 40});
    Deliver(done);
    EXPECT_EQ(logic.arranged, 1);
    EXPECT_EQ(table->arrangePrompt(), nullptr);
    ASSERT_NE(table->seat(0).handBadge, nullptr);
    done.seat = 1;
    Deliver(done);
    EXPECT_TRUE(table->doneMark(4)->getIsVisible());

    // Showdown: hands, scores, the piles go.
    pro_game_end end;
    // Seat 5's record ends in 9, and the card 9, at index 2 of that seat's row, is the one drawn
    // raised.
    end.records = {{3, 233, Cards({1, 13, 14, 27, 40}), 8, 0, 0},
                   {1, -100, Cards({2, 3, 4, 5, 6}), 0, 0, 0},
                   {5, -133, Cards({7, 8, 9, 10, 11}), 10, 0, 9}};
    end.count = 3;
    Deliver(end);
    // The game end moves the game to state 5 and replaces every chip pile with a score and a hand
    // badge.
    EXPECT_EQ(logic.game_state, 5);
    for (int v : {0, 2, 4}) {
        ASSERT_NE(table->seat(v).score, nullptr) << v;
        EXPECT_EQ(table->seat(v).chips, nullptr) << v;
        ASSERT_NE(table->seat(v).handBadge, nullptr) << v;
    }
    EXPECT_EQ(table->seat(0).score->getNumber(), 233);
    EXPECT_EQ(table->seat(4).score->getNumber(), -100);
    EXPECT_EQ(table->seat(2).cards.count(), 5);
    EXPECT_TRUE(table->seat(2).cards.entries()[2].raised);  // card 9 raised out of the row

    // Round end: a score line per player with a score record.
    CMD_TurnRoundEnd round;
    // nValue2 gives the round number in the heading line. Each listed player with a result adds a
    // name line and a score line; a positive score is padded with a leading space, as " 233", and
    // the lines end with an empty one. Seat 1's lines come first here although he is listed
    // second.
    round.nValue2 = 1;
    round.arrTablePlayers = {Player(kMe, 3, 1033, u"任盈盈", 7), Player(kLeft, 1, 1100, u"令狐冲", 3)};
    round.arrResults = {{kMe, 233, 0}, {kLeft, -100, 0}};
    round.nCount = 2;
    g_requests.chats.clear();
    Deliver(round);
    std::vector<std::string> lines;
    for (auto& c : g_requests.chats) lines.push_back(c.first);
    EXPECT_EQ(lines, (std::vector<std::string>{"第1局得分:", NameLine(u"令狐冲"), "-100", NameLine(u"任盈盈"), " 233", ""}));
    EXPECT_EQ(table->seat(0).score, nullptr);  // the table is reset
    // The own blood is taken from the round end's player data, 1033.
    EXPECT_EQ(logic.GetMyBlood(), 1033);
}

TEST_F(Hand, RoundEndSkipsAPlayerWithoutAScoreRecord) {
    SitThree();
    CMD_TurnRoundEnd round;
    round.arrTablePlayers = {Player(kMe, 3, 900, u"任盈盈", 7), Player(kLeft, 1, 1100, u"令狐冲", 3)};
    // The left player has no result, so only the own lines are sent; the round number was never
    // set, so the heading reads round 0.
    round.arrResults = {{kMe, 100, 0}};
    round.nCount = 1;
    g_requests.chats.clear();
    Deliver(round);
    std::vector<std::string> lines;
    for (auto& c : g_requests.chats) lines.push_back(c.first);
    EXPECT_EQ(lines, (std::vector<std::string>{"第0局得分:", NameLine(u"任盈盈"), " 100", ""}));
}

TEST_F(Hand, RestoreInTheBettingPhase) {
    SitThree();
    pro_game_data_reply snap;
    snap.phase = 3;
    snap.countdown = 8;
    snap.bankerSeat = 5;
    snap.minBet = 100;
    snap.maxBet = 120;
    // Each record gives seat, done flag, bet, card count, cards and a last field. Seat 1 has
    // already bet 120, so its done mark and a pile of 120 come back.
    snap.records = {{1, 1, 120, 0, {}, 0}, {3, 0, 0, 0, {}, 0}, {5, 0, 0, 0, {}, 0}};
    snap.count = 3;
    Deliver(snap);
    EXPECT_EQ(logic.game_state, 3);
    EXPECT_TRUE(table->bankerMark()->getIsVisible());
    EXPECT_TRUE(table->doneMark(4)->getIsVisible());
    std::vector<CCMenuItem*> bets = BetItems();
    // A bet range of 100 to 120 gives only two buttons, one at each end.
    ASSERT_EQ(bets.size(), 2u);
    EXPECT_EQ(bets[0]->getZOrder(), 100);
    EXPECT_EQ(bets[1]->getZOrder(), 120);
    ASSERT_NE(table->clock(), nullptr);
    Seconds(0.3);
    ASSERT_NE(table->seat(4).chips, nullptr);
    EXPECT_EQ(table->seat(4).chips->getChipValue(), 120);
}

TEST_F(Hand, RestoreInThePickingPhase) {
    SitThree();
    pro_game_data_reply snap;
    snap.phase = 4;
    snap.countdown = 8;
    snap.bankerSeat = 1;
    // Only the own record carries faces; the other playing seats get five backs each.
    snap.records = {{1, 1, 0, 5, {}, 0}, {3, 0, 0, 5, Cards({5, 6, 7, 8, 9}), 0}, {5, 0, 0, 5, {}, 0}};
    snap.count = 3;
    Deliver(snap);
    EXPECT_EQ(logic.game_state, 4);
    EXPECT_EQ(logic.arranged, 0);
    EXPECT_EQ(table->ownCards().count(), 5);
    EXPECT_EQ(table->seat(4).cards.count(), 5);
    EXPECT_TRUE(table->doneMark(4)->getIsVisible());
    EXPECT_NE(table->arrangePrompt(), nullptr);
    EXPECT_NE(table->menuItem(kTagArranged), nullptr);
    table->pickCardAt(OwnCardAt(0));
    EXPECT_EQ(table->selectedCards(), std::vector<int>{5});

    // The own seat already arranged: its cards go to its row, no button.
    snap.records[1].done = 1;
    Deliver(snap);
    EXPECT_EQ(logic.arranged, 1);
    EXPECT_EQ(table->menuItem(kTagArranged), nullptr);
    EXPECT_EQ(table->seat(0).cards.count(), 5);
}

TEST_F(Hand, SeatsOutsideOneToSixAreIgnored) {
    SitThree();
    BeginHand(5, 100, 500);
    // Seats 0, 7, -1 and 1000 are outside 1 to 6, so none of these bets, expressions or
    // arrangements changes the table and the four bet buttons remain.
    for (int seat : {0, 7, -1, 1000}) {
        pro_bet_money bet;
        bet.seat = seat;
        bet.amount = 50;
        Deliver(bet);
        pro_expression e;
        e.seat = seat;
        Deliver(e);
        pro_spell_cards s;
        s.seat = seat;
        Deliver(s);
    }
    EXPECT_EQ(BetItems().size(), 4u);
    pro_game_end end;
    // A result for seat 9 puts neither chips nor a badge on any view.
    end.records = {{9, 50, Cards({1, 2, 3, 4, 5}), 3, 0, 1}};
    end.count = 1;
    Deliver(end);
    for (int v = 0; v < rules::kSeats; ++v) {
        EXPECT_EQ(table->seat(v).chips, nullptr);
        EXPECT_EQ(table->seat(v).handBadge, nullptr);
    }
    CMDMS_TakeSeatInfo seats;  // a list of eight seats: seats 7 and 8 are no seats of this table
    seats.seat_count = 8;
    seats.uid_in_seats = {kLeft, 0, kMe, 0, 0, 0, kRight, 99};
    seats.playing_in_seats = std::vector<bool>(8, true);
    Deliver(seats);
    // The seat-7 player and the id 99 at seat 8 are not counted, and seat 5 is empty in this list,
    // so only seats 1 and 3 count.
    EXPECT_EQ(logic.seated_count, 2);  // only seats 1 and 3 hold players
}

// A seat list longer than the table: what sits past seat 6 is not drawn,
// counted or taken as the own seat, and does not stop the refresh.
TEST_F(Hand, ASeatListPastSixSeatsDrawsTheTableAsItsFirstSix) {
    struct Case {
        const char* what;
        std::vector<std::int64_t> ids;
        int mySeat;
        int lookOn;
        int states[rules::kSeats];
        bool bankerShown;  // the banker sits at seat 5
        bool waitingTip;
    };
    // In the first case the own id sits only past seat 6, so the own player is not seated and
    // looks on. In the last case he is the only player among the first six, so the waiting tip
    // shows, and the banker mark is hidden because seat 5 is empty.
    const Case cases[] = {
        {"own id at seat 7", {kLeft, 0, 0, 0, kRight, 0, kMe, 0}, 0, 1, {2, 0, 0, 0, 2, 0}, true, false},
        {"unknown player at seat 7", {kLeft, 0, kMe, 0, kRight, 0, 4242}, 3, 0, {2, 0, 2, 0, 2, 0}, true, false},
        {"alone among the first six", {0, 0, kMe, 0, 0, 0, kLeft, kRight}, 3, 0, {2, 0, 0, 0, 0, 0}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp runs again so each case starts from a fresh table.
        SetUp();
        SitThree();
        pro_set_banker banker;
        banker.bankerSeat = 5;
        // Reason 0 sets the banker without a tip or an animation.
        banker.reason = 0;
        Deliver(banker);
        CMDMS_TakeSeatInfo seats;
        seats.seat_count = static_cast<std::int32_t>(c.ids.size());
        seats.uid_in_seats = c.ids;
        seats.playing_in_seats = std::vector<bool>(c.ids.size(), true);
        Deliver(seats);
        EXPECT_EQ(logic.my_seat, c.mySeat);
        EXPECT_EQ(logic.look_on, c.lookOn);
        for (int v = 0; v < rules::kSeats; ++v) {
            EXPECT_EQ(table->seat(v).state, c.states[v]) << "view " << v;
            EXPECT_EQ(table->seat(v).name != nullptr, c.states[v] != 0) << "view " << v;
        }
        EXPECT_EQ(table->bankerMark()->getIsVisible(), c.bankerShown);
        EXPECT_EQ(table->getChildByTag(kTagWaitingTip) != nullptr, c.waitingTip);
    }
}

TEST_F(Hand, ARoundEndReadsOnlyTheFirstSixSeats) {
    SitThree();
    CMDMS_TakeSeatInfo seats;  // an unknown player listed at seat 7
    seats.seat_count = 7;
    seats.uid_in_seats = {kLeft, 0, kMe, 0, kRight, 0, 4242};
    seats.playing_in_seats = std::vector<bool>(7, true);
    Deliver(seats);
    BeginHand(5, 100, 500);
    ASSERT_NE(table->betPrompt(), nullptr);
    CMD_TurnRoundEnd round;
    round.nValue2 = 2;
    round.arrTablePlayers = {Player(kLeft, 1, 1300, u"令狐冲", 3), Player(4242, 7, 10, u"无名", 1)};
    round.arrResults = {{kLeft, 100, 0}, {4242, -100, 0}};
    round.nCount = 2;
    // Clears every recorded send, chat and log, so only what the round end produces is checked.
    g_requests = {};
    Deliver(round);
    // One player's lines, then the table is cleared for the next hand.
    std::vector<std::string> chats;
    for (const auto& line : g_requests.chats) chats.push_back(line.first);
    EXPECT_EQ(chats, (std::vector<std::string>{"第2局得分:", NameLine(u"令狐冲"), " 100", ""}));
    EXPECT_EQ(table->betPrompt(), nullptr);
    // No log line may carry the error text that a bad seat index would produce.
    for (const std::string& line : g_requests.logs) EXPECT_EQ(line.find("出大错了"), std::string::npos) << line;
}

TEST_F(Hand, DealCountsOutsideZeroToFiveAreRefusedAndShortCardsAreZeroFilled) {
    SitThree();
    // A deal count of 7 is refused, so no card is drawn.
    Deal(Cards({1, 2, 3, 4, 5}), 7);
    EXPECT_EQ(table->ownCards().count(), 0);
    // A card field of two bytes: the rest are backs.
    wirepack::MsgRef<wirepack::IMsgWriter> w(wirepack::NewMsgWriter());
    // A hand-built deal frame with the same kind and id as pro_send_card: field 0 holds the count
    // 3 and field 1 only two card bytes.
    w->SetKind(MSG_KIND_GAME);
    w->SetId(pro_send_card::kId);
    w->AddInt32(0, 3);
    const std::uint8_t two[] = {20, 21};
    w->AddBinary(1, 2, two);
    w->Serialize();
    auto* bytes = static_cast<const std::uint8_t*>(w->GetBuffer());
    Deliver(std::vector<std::uint8_t>(bytes, bytes + w->GetLength()));
    // The wait lets the three-card deal finish before the cards are read.
    Seconds(1.5);
    ASSERT_EQ(table->ownCards().count(), 3);
    EXPECT_EQ(table->ownCards().entries()[0].value, 20);
    // The third card has no byte in the frame, so its value is 0 and it is drawn as a back.
    EXPECT_EQ(table->ownCards().entries()[2].value, 0);
}

TEST_F(Hand, ABettingStartRepeatedShowsOnePromptAndOneRowOfButtons) {
    SitThree();
    BeginHand(5, 100, 500);
    BeginBet(100, 120);  // again
    int prompts = 0;
    // The bet prompt is counted by its z-order of 101.
    for (CCNode* child : table->getChildren()) prompts += child->getZOrder() == 101;
    EXPECT_EQ(prompts, 1);
    ASSERT_EQ(BetItems().size(), 2u);
    // The second betting start replaces the first row of buttons: 100 to 120 gives two buttons,
    // the second at 120.
    EXPECT_EQ(BetItems()[1]->getZOrder(), 120);
    pro_bet_money echo;  // the own bet clears them all
    echo.seat = 3;
    echo.amount = 100;
    Deliver(echo);
    EXPECT_TRUE(BetItems().empty());
    EXPECT_EQ(table->betPrompt(), nullptr);
}

TEST_F(Hand, BankerAndWatcherSeeNoBetButtons) {
    SitThree();
    // The own seat is the banker, so no buttons are made and min_bet stays 0.
    BeginHand(3, 100, 500);  // the own seat is the banker
    EXPECT_TRUE(BetItems().empty());
    EXPECT_EQ(logic.min_bet, 0);
    CMDMS_TakeSeatInfo seats;  // only looking on
    seats.seat_count = 6;
    seats.uid_in_seats = {kLeft, 0, 0, 0, kRight, 0};
    seats.playing_in_seats = {true, false, false, false, true, false};
    Deliver(seats);
    ASSERT_EQ(logic.look_on, 1);
    // A player who is looking on gets the bet prompt but no buttons.
    BeginHand(5, 100, 500);
    EXPECT_TRUE(BetItems().empty());
    EXPECT_NE(table->betPrompt(), nullptr);
}

TEST_F(Hand, SendsOfTheTableButtonsAndDialogs) {
    SitThree();
    CMD_MatchInfo info;
    info.strMatchName = u"自由场";
    info.nMatchMode = CMD_MatchInfo::kModeFree;
    info.nOutHealth = 500;
    // With the highest blood at 1000 and the own blood at 800, at most 200 can be added, and the
    // slider opens at that largest amount.
    info.nValue18 = 200;  // highest blood 1000
    info.nValue23 = 50;
    Deliver(info);
    EXPECT_EQ(logic.max_blood, 1000);
    g_requests.sent.clear();

    // Add blood: own blood 800, so at most 200; half of it costs 50.
    table->activateMenuItem(kTagAddBlood);
    auto* blood = dynamic_cast<CCAddbloodDialog*>(table->getChildByTag(kTagAddBloodDialog));
    ASSERT_NE(blood, nullptr);
    EXPECT_EQ(blood->chosen(), 200);
    // A ratio of 0.5 chooses 100 of the 200. OK sends the request, whose cost the test expects to
    // be 50 at the rate of 50, and closes the dialog.
    blood->setRatio(0.5f);
    blood->onOk(nullptr);
    EXPECT_EQ(table->getChildByTag(kTagAddBloodDialog), nullptr);
    ASSERT_EQ(g_requests.sent.size(), 1u);
    CMD_CastMagic_Req cast = Sent<CMD_CastMagic_Req>(0);
    EXPECT_EQ(cast.nValue0, 1);
    EXPECT_EQ(cast.nValue1, 2);
    EXPECT_EQ(cast.nCost, 50);

    // Sit down at the empty seat drawn at view 1 (seat 4).
    table->activateMenuItem(kTagSitDown + 1);
    CMD_RegularAct sit = Sent<CMD_RegularAct>(1);
    EXPECT_EQ(sit.nActType, 6);
    EXPECT_EQ(sit.nSeat, 4);

    // Continue toggle: leave after this hand.
    table->activateMenuItem(kTagContinue);
    // Act type 8 asks to leave after this hand; sitting down was type 6.
    EXPECT_EQ(Sent<CMD_RegularAct>(2).nActType, 8);

    // An expression from the picker.
    table->sendExpression(2);
    CMDMS_ChatAct act = Sent<CMDMS_ChatAct>(3);
    EXPECT_EQ(act.nPlayerId, kMe);
    EXPECT_EQ(act.nValue3, 3);

    // Exit: the dialog once, OK asks the frame to end.
    CMD_GameExit exitEvent;
    // A second exit event while the dialog is open does not open another one.
    logic.OnFrameEvent(&exitEvent);
    logic.OnFrameEvent(&exitEvent);
    auto* exitDialog = dynamic_cast<CEixtDlg*>(table->getChildByTag(kTagExitDialog));
    ASSERT_NE(exitDialog, nullptr);
    EXPECT_STREQ(exitDialog->text()->getString(), "您的血量在本局结束后回兑为晶豆,\n\n是否确认退出");
    exitDialog->onOk(nullptr);
    EXPECT_EQ(g_requests.exits, 1);
    EXPECT_EQ(table->getChildByTag(kTagExitDialog), nullptr);
}

// Leaving while looking on shows the own blood and what it exchanges for.
TEST_F(Hand, ExitWhileLookingOnShowsBloodAndItsExchange) {
    SitThree();
    logic.look_on = 1;
    for (PlayerData& p : logic.players)
        if (p.nPlayerId == kMe) p.nHealth = 250;
    // The text shows blood 250 exchanging for 100 at a rate of 40.
    logic.exchange_rate = 40;
    CMD_GameExit exitEvent;
    logic.OnFrameEvent(&exitEvent);
    auto* exitDialog = dynamic_cast<CEixtDlg*>(table->getChildByTag(kTagExitDialog));
    ASSERT_NE(exitDialog, nullptr);
    EXPECT_STREQ(exitDialog->text()->getString(), "当前血量为250,可以兑换晶豆100,\n\n是否确认退出");
}

// A hand whose arranging ran out for the player ends with the tip that
// the player was stood up; an arranged hand, or a watcher's, without it.
TEST_F(Hand, RoundEndAfterTheArrangingRanOutTellsThePlayerHeStood) {
    struct Case {
        const char* what;
        bool arranged, lookingOn, tip;
    } cases[] = {
        {"ran out", false, false, true},
        {"arranged", true, false, false},
        {"looking on", false, true, false},
    };
    const std::string stood = "您拼牌超时操作，自动站起";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        SitThree();
        BeginHand(5, 100, 500);
        Deal(Cards({1, 14, 27, 40, 13}));
        pro_begin_spell spell;
        spell.countdown = 15;
        Deliver(spell);
        if (c.arranged) {
            pro_spell_cards done;
            done.seat = 3;
            done.handType = 8;
            done.cards = Cards({1, 13, 14, 27, 40});
            Deliver(done);
        }
        logic.look_on = c.lookingOn ? 1 : 0;
        // Tips already on the table are removed, over a copy of the children because removal
        // changes the list, so only tips from the round end are counted.
        for (CCNode* n : std::vector<CCNode*>(table->getChildren()))
            if (n->getTag() == kTagTableTip) n->removeFromParentAndCleanup(true);
        CMD_TurnRoundEnd round;
        round.nValue2 = 1;
        round.arrTablePlayers = {Player(kMe, 3, 1033, u"任盈盈", 7)};
        round.arrResults = {{kMe, 233, 0}};
        round.nCount = 1;
        Deliver(round);
        std::vector<std::string> tips;
        for (CCNode* n : table->getChildren())
            if (n->getTag() == kTagTableTip)
                if (auto* label = dynamic_cast<CCLabelTTF*>(n)) tips.push_back(label->getString());
        EXPECT_EQ(std::count(tips.begin(), tips.end(), stood), c.tip ? 1 : 0);
    }
}

TEST_F(Hand, AddBloodAnswerUpdatesTheOwnBlood) {
    SitThree();
    logic.exchange_rate = 40;
    struct Case {
        int result;
        const char* text;
    };
    // The result picks the chat text: 0 reports success with the new blood 900 and the rate of 40
    // as its cost, 7 asks the player to top up, and 99 reports that the system is busy. In every
    // case the own blood and the blood label at view 0 become 900.
    for (const Case& c : {Case{0, "补血成功，补充后血量为900，消耗了40晶豆"}, Case{99, "补血失败，系统繁忙"},
                          Case{7, "晶豆不足，请充值后再试"}}) {
        CMD_CastMagic_Rsp rsp;
        rsp.u32Result = c.result;
        rsp.nHealth = 900;
        rsp.nAdded = 100;
        g_requests.chats.clear();
        Deliver(rsp);
        ASSERT_FALSE(g_requests.chats.empty());
        EXPECT_EQ(g_requests.chats[0].first, c.text);
        EXPECT_EQ(logic.GetMyBlood(), 900);
        EXPECT_STREQ(table->seat(0).blood->getString(), "900");
    }
}

TEST_F(Hand, ChatActPlaysAKnownExpressionAndRefusesOthers) {
    ASSERT_GE(ExpressionTable().size(), 2u) << "the installed resource\\expression.ini";
    SitThree();
    CMDMS_ChatAct act;
    // nValue0 carries the seat, and nValue3 the expression number. Number 1 is played as a bubble
    // over view 4 with two chat lines, the first the sender's name in brackets.
    act.nValue0 = 1;  // seat 1: view 4
    act.nPlayerId = kLeft;
    act.nValue3 = 1;
    g_requests.chats.clear();
    Deliver(act);
    EXPECT_NE(table->expressionBubble(4), nullptr);
    ASSERT_EQ(g_requests.chats.size(), 2u);
    EXPECT_EQ(g_requests.chats[0].first, "[令狐冲]");
    // Expression numbers 0, -3 and one past the table's size are refused, so no bubble shows over
    // view 2.
    for (int n : {0, -3, static_cast<int>(ExpressionTable().size()) + 1}) {
        act.nValue0 = 5;
        act.nValue3 = n;
        Deliver(act);
        EXPECT_EQ(table->expressionBubble(2), nullptr) << n;
    }
    // In pro_expression the number counts from 0, and 1000 is out of range.
    pro_expression e;  // counted from 0; an unknown number is refused
    e.seat = 5;
    e.expression = 1000;
    Deliver(e);
    EXPECT_EQ(table->expressionBubble(2), nullptr);
}

TEST_F(Hand, HeaderKindIsCheckedWhereTheClassAsksForIt) {
    SitThree();
    pro_begin_bet bet;  // read whatever the kind
    bet.minBet = 100;
    bet.maxBet = 100;
    // A betting start with the platform's kind is still read and sets state 3.
    bet.kind = MSG_KIND_PLATFORM;
    Deliver(bet);
    EXPECT_EQ(logic.game_state, 3);
    pro_set_banker banker;  // kind 4105 only
    banker.bankerSeat = 1;
    banker.kind = MSG_KIND_PLATFORM;
    // A banker message of the wrong kind is ignored and banker_seat stays -1; with the game kind
    // it is taken.
    Deliver(banker);
    EXPECT_EQ(logic.banker_seat, -1);
    banker.kind = MSG_KIND_GAME;
    banker.reason = 0;  // no tip, no animation
    Deliver(banker);
    EXPECT_EQ(logic.banker_seat, 1);
    // The banker mark sits 25 right of and 25 above the banker's seat spot at view 4.
    EXPECT_EQ(table->bankerMark()->getPosition(), ccp(table->layout().seatSpot(4).x + 25, table->layout().seatSpot(4).y + 25));
    EXPECT_EQ(table->getChildByTag(kTagTableTip), nullptr);
}

// The fixture starts with no_auto_ready set, so the first game begin sends nothing; once it is
// cleared, a ready state 3 is sent for seat 0.
TEST_F(Hand, GameBeginSendsReadyOnlyWithoutManualReady) {
    SitThree();
    Deliver(pro_game_begin{});
    EXPECT_TRUE(g_requests.sent.empty());
    logic.no_auto_ready = 0;
    Deliver(pro_game_begin{});
    ASSERT_EQ(g_requests.sent.size(), 1u);
    pro_player_state ready = Sent<pro_player_state>(0);
    EXPECT_EQ(ready.seat, 0);
    EXPECT_EQ(ready.state, 3);
}

TEST_F(Hand, PromptKindsAndTheModalTipShutsOutTheTable) {
    SitThree();
    struct Case {
        int kinds;
        bool modal, tip, tableTip;
        std::size_t chats;
    };
    // nKinds works as bit flags: 1 opens the modal tip, 2 the tip dialog, 4 a table tip and 8 two
    // chat lines, while 15 does all four.
    const Case cases[] = {{1, true, false, false, 0}, {2, false, true, false, 0}, {4, false, false, true, 0},
                          {8, false, false, false, 2}, {15, true, true, true, 2}};
    for (const Case& c : cases) {
        // Each case starts from a fresh table, so one prompt's dialogs do not count for the next.
        SetUp();
        SitThree();
        CMDMS_PromptNotify prompt;
        prompt.nKinds = c.kinds;
        prompt.strPrompt = u"比赛即将开始";
        g_requests.chats.clear();
        Deliver(prompt);
        bool modal = false, tip = false;
        for (CCNode* child : table->getChildren()) {
            modal |= dynamic_cast<CCTipModelDlg*>(child) != nullptr;
            tip |= dynamic_cast<CCTipDialog*>(child) != nullptr;
        }
        EXPECT_EQ(modal, c.modal) << c.kinds;
        EXPECT_EQ(tip, c.tip) << c.kinds;
        EXPECT_EQ(table->getChildByTag(kTagTableTip) != nullptr, c.tableTip) << c.kinds;
        EXPECT_EQ(g_requests.chats.size(), c.chats) << c.kinds;
    }

    // While the modal tip shows, a click on an own card picks nothing.
    Deal(Cards({5, 6, 7, 8, 9}));
    // The state is set to picking directly so that a click on a card would pick it.
    logic.game_state = 4;
    const CCPoint card = OwnCardAt(0);
    // Touches come in window coordinates, with y counted from the top, so a scene y becomes 704 -
    // y.
    CCTouch touch(ccp(card.x, 704 - card.y));
    CCSet touches;
    touches.addObject(&touch);
    CCTouchDispatcher::sharedDispatcher()->touchesBegan(&touches);
    CCTouchDispatcher::sharedDispatcher()->touchesEnded(&touches);
    EXPECT_TRUE(table->selectedCards().empty());
    // Closing a dialog removes it from the table, so the loop runs over a copy of the children.
    for (CCNode* child : std::vector<CCNode*>(table->getChildren()))
        if (auto* d = dynamic_cast<CCTipModelDlg*>(child)) d->close();
    Frame(0.02);
    CCTouchDispatcher::sharedDispatcher()->touchesBegan(&touches);
    CCTouchDispatcher::sharedDispatcher()->touchesEnded(&touches);
    // Once the modal tip is gone, the same click picks the card 5.
    EXPECT_EQ(table->selectedCards(), std::vector<int>{5});
}

TEST_F(Hand, RoundEndNameLinesKeepWholeNicknamesToTheirWidth) {
    struct Case {
        const char16_t* nickname;
        const char* line;  // as the chat pane gets it
    };
    // A name line begins with an ideographic space, and the name is cut to a width of 20 in which
    // a Chinese character counts two and an ASCII character one. Ten Chinese characters or twenty
    // ASCII ones fit whole, twenty Chinese characters are cut to ten, and a shorter name is padded
    // with spaces up to that width.
    const Case cases[] = {
        {u"东方不败东方不败东方", "\u3000东方不败东方不败东方"},  // ten Chinese characters: all of them
        {u"东方不败东方不败东方不败东方不败东方不败", "\u3000东方不败东方不败东方"},
        {u"Linghu Chong the 2nd", "\u3000Linghu Chong the 2nd"},
        {u"令狐冲", "\u3000令狐冲              "},
    };
    for (const Case& c : cases) {
        SetUp();
        SitThree();
        // The new nickname is sent as player data first, so the table knows it before the round
        // end arrives.
        CMD_UpdatePlayerData data;  // a new nickname for the left player
        data.playerData = {Player(kLeft, 1, 1200, c.nickname, 3)};
        data.nCount = 1;
        Deliver(data);
        CMD_TurnRoundEnd round;
        round.nValue2 = 2;
        round.arrTablePlayers = {Player(kLeft, 1, 1300, c.nickname, 3)};
        round.arrResults = {{kLeft, 100, 0}};
        round.nCount = 1;
        g_requests.chats.clear();
        Deliver(round);
        ASSERT_GE(g_requests.chats.size(), 3u);
        EXPECT_EQ(g_requests.chats[1].first, c.line);
        EXPECT_EQ(g_requests.chats[1].second, 0x4E7AA0u);
    }
}

TEST_F(Hand, SitDownAndContinueAnswers) {
    struct Case {
        const char* what;
        int action, result;
        std::uint8_t continueBefore;
        bool dialogOpen;
        std::vector<std::string> chats, logs;
        std::vector<int> sentActs;  // CMD_RegularAct types sent
        bool tip, dialogAfter;
        std::uint8_t continueAfter;
    };
    // The low-blood text carries 500, the match's lowest blood to sit.
    const std::string lowBlood = "最低入座血量为500，请适当补充后继续";
    // Action 6 is sitting down, 8 not continuing and 9 continuing. Result 103 is too little blood:
    // it shows the text and a table tip and opens the add-blood dialog, or keeps it open. A player
    // who sits down without continuing also sends act 9, which restores continue_next to what it
    // was.
    const Case cases[] = {
        {"seated", 6, 0, 1, false, {"你已经成功入座！", ""}, {}, {}, false, false, 1},
        {"seated, not continuing", 6, 0, 0, false, {"你已经成功入座！", ""}, {"坐下后继续下局"}, {9}, false, false, 0},
        {"too little blood", 6, 103, 1, false, {lowBlood}, {}, {}, true, true, 1},
        {"too little blood, dialog open", 6, 103, 1, true, {lowBlood}, {}, {}, true, true, 1},
        {"another result", 6, 7, 1, false, {}, {}, {}, false, false, 1},
        {"not continuing", 8, 0, 1, false, {}, {"不继续下局"}, {}, false, false, 0},
        {"continuing", 9, 0, 0, false, {}, {"继续下局"}, {}, false, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        SitThree();
        CMD_MatchInfo info;  // a free game: the lowest blood to sit is 500
        info.strMatchName = u"自由场";
        info.nMatchMode = CMD_MatchInfo::kModeFree;
        info.nOutHealth = 500;
        info.nValue18 = 400;
        info.nValue23 = 50;
        Deliver(info);
        logic.continue_next = c.continueBefore;
        if (c.dialogOpen) table->activateMenuItem(kTagAddBlood);
        ASSERT_EQ(table->getChildByTag(kTagAddBloodDialog) != nullptr, c.dialogOpen);
        for (CCNode* n : std::vector<CCNode*>(table->getChildren()))
            if (n->getTag() == kTagTableTip) n->removeFromParentAndCleanup(true);
        // Clears every recorded output, so only the answer's effects are compared.
        g_requests = {};

        CMD_RegularActRsp answer;
        answer.nActType = c.action;
        answer.nValue2 = 4;
        answer.act_result = c.result;
        Deliver(answer);

        std::vector<std::string> chats;
        for (const auto& line : g_requests.chats) chats.push_back(line.first);
        EXPECT_EQ(chats, c.chats);
        EXPECT_EQ(g_requests.logs, c.logs);
        std::vector<int> acts;
        for (const auto& act : g_requests.regularActs) acts.push_back(act.first);
        EXPECT_EQ(acts, c.sentActs);
        EXPECT_EQ(table->getChildByTag(kTagTableTip) != nullptr, c.tip);
        EXPECT_EQ(table->getChildByTag(kTagAddBloodDialog) != nullptr, c.dialogAfter);
        EXPECT_EQ(logic.continue_next, c.continueAfter);
    }
}

// A prompt while the own blood is below the lowest to sit offers the
// add-blood dialog; one the player has open stays open.
TEST_F(Hand, APromptWithTooLittleBloodOpensTheAddBloodDialogAndNeverClosesIt) {
    struct Case {
        const char* what;
        int lowestToSit;
        bool openBefore, openAfter;
    };
    const Case cases[] = {
        {"enough blood", 500, false, false},
        {"enough blood, dialog open", 500, true, true},
        {"too little blood", 1000, false, true},
        {"too little blood, dialog open", 1000, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        SitThree();  // own blood 800
        // The own blood is 800, so a lowest blood to sit of 1000 is too little and one of 500 is
        // enough.
        FreeMatch(c.lowestToSit, 400, 50);
        if (c.openBefore) table->activateMenuItem(kTagAddBlood);
        ASSERT_EQ(table->getChildByTag(kTagAddBloodDialog) != nullptr, c.openBefore);
        CMDMS_PromptNotify prompt;
        prompt.nKinds = 8;
        prompt.strPrompt = u"请补充血量";
        // A second prompt neither opens a second dialog nor closes the open one.
        for (int i = 0; i < 2; ++i) {  // a second prompt changes nothing more
            Deliver(prompt);
            EXPECT_EQ(table->getChildByTag(kTagAddBloodDialog) != nullptr, c.openAfter) << "prompt " << i;
        }
    }
}

// The add-blood slider, dragged through the engine's touches: a drag starts
// only in the track's box widened 3 left, 5 right, 5 below and 11 above,
// and the chosen amount follows the touch's x along the track.
TEST_F(Hand, TheAddBloodSliderTakesDragsFromAroundItsTrack) {
    struct Case {
        const char* what;
        CCPoint begin;
        float moveX;
        int chosen;  // of at most 200
    };
    // The track (64 wide here) is centred at (652, 178): the box is x 620..684,
    // y 146..210; the ratio counts from x 616.
    const Case cases[] = {
        {"middle of the track", ccp(652, 178), 648, 100},
        {"left edge of the widened box", ccp(617, 178), 632, 50},
        {"just left of it", ccp(616, 178), 632, 200},
        {"right edge", ccp(689, 178), 664, 150},
        {"just right of it", ccp(690, 178), 664, 200},
        {"bottom edge", ccp(652, 141), 632, 50},
        {"just below", ccp(652, 140), 632, 200},
        {"top edge", ccp(652, 221), 632, 50},
        {"just above", ccp(652, 222), 632, 200},
        {"dragged past the right end", ccp(652, 178), 790, 200},
        {"dragged past the left end", ccp(652, 178), 400, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        SitThree();  // own blood 800
        FreeMatch(0, 200, 50);  // highest blood 1000
        table->activateMenuItem(kTagAddBlood);
        auto* blood = dynamic_cast<CCAddbloodDialog*>(table->getChildByTag(kTagAddBloodDialog));
        ASSERT_NE(blood, nullptr);
        Frame(0.02);
        // Touches come in window coordinates, so a scene y becomes 704 - y.
        CCTouch touch(ccp(c.begin.x, 704 - c.begin.y));
        CCSet touches;
        touches.addObject(&touch);
        CCTouchDispatcher::sharedDispatcher()->touchesBegan(&touches);
        touch.setLocation(ccp(c.moveX, 704 - c.begin.y));
        CCTouchDispatcher::sharedDispatcher()->touchesMoved(&touches);
        CCTouchDispatcher::sharedDispatcher()->touchesEnded(&touches);
        EXPECT_EQ(blood->chosen(), c.chosen);
        // What the player reads: the chosen amount above the slider's right end.
        std::string shown;
        // The chosen amount's label is found by its position, (722, 192).
        for (CCNode* child : blood->getChildren())
            if (auto* label = dynamic_cast<CCLabelTTF*>(child); label && label->getPosition() == ccp(722, 192))
                shown = label->getString();
        EXPECT_EQ(shown, std::to_string(c.chosen));
        // A move after the touch ended drags nothing.
        touch.setLocation(ccp(616, 704 - c.begin.y));
        CCTouchDispatcher::sharedDispatcher()->touchesMoved(&touches);
        EXPECT_EQ(blood->chosen(), c.chosen);
    }
}

TEST_F(Hand, AFigureOutsideThePlayRangeIsRefusedWithALogLine) {
    SitThree();
    BeginHand(5, 100, 500);
    // Two bets that together leave the range of a pile: the second is not counted.
    pro_bet_money bet;
    bet.seat = 1;
    // Two bets of 2,000,000,000 together exceed the largest 32-bit int, 2,147,483,647, so only the
    // first is counted, and the log names seat 4.
    bet.amount = 2000000000;
    Deliver(bet);
    Seconds(0.3);
    g_requests.logs.clear();
    Deliver(bet);
    Seconds(0.3);
    ASSERT_NE(table->seat(4).chips, nullptr);
    EXPECT_EQ(table->seat(4).chips->getChipValue(), 2000000000);
    EXPECT_EQ(table->seat(4).chips->figure()->getNumber(), 2000000000);
    EXPECT_EQ(g_requests.logs, std::vector<std::string>{"座位4的筹码总数超出范围，不计入"});

    // A hand type without a name: that hand is not shown, the others are.
    pro_game_end end;
    // Hand type 99 has no name, so seat 1's hand at view 4 shows neither badge nor cards and a log
    // line is written, while seat 3's hand, type 3, is shown.
    end.records = {{1, 100, Cards({2, 3, 4, 5, 6}), 99, 0, 0}, {3, -100, Cards({7, 8, 9, 10, 11}), 3, 0, 0}};
    end.count = 2;
    g_requests.logs.clear();
    Deliver(end);
    EXPECT_EQ(table->seat(4).handBadge, nullptr);
    EXPECT_EQ(table->seat(4).cards.count(), 0);
    EXPECT_NE(table->seat(0).handBadge, nullptr);
    EXPECT_NE(std::find(g_requests.logs.begin(), g_requests.logs.end(), "牌型99超出范围，不显示"), g_requests.logs.end());
}
