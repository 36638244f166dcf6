// Seats, players, match information, rounds, prompts and chat acts: the
// table-service messages the plug-in follows beside the frame.
#include "expressions.h"
#include "game_going.h"
#include "logic.h"
#include "rules.h"

#include "text/ansi.h"

#include <algorithm>

using namespace cocos2d;
using namespace protocol;

namespace {

// COLORREF values, laid out 0x00BBGGRR, for notice lines, sender names and message text in the
// chat log.
constexpr COLORREF kNoticeColour = 0xBEC8DC;
constexpr COLORREF kNameColour = 0x4E7AA0;
constexpr COLORREF kTextColour = 0xA0B9D4;

// The pointer lives only as long as s. Used on a temporary, it must be consumed within the same
// full-expression.
const wchar_t* W(const std::u16string& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }

}  // namespace

void IGameLogicBR::OnTakeSeatInfo(wirepack::IMsgReader* r) {
    CCLog("get CMDMS_TakeSeatInfo");
    // A message that fails to parse changes nothing; a parsed one rebuilds the seats, which
    // recomputes the own seat and the looking-on state.
    if (!seat_info.FromReader(r)) return;
    RefreshSeats(true);
    game_layer->logf(u"收到入座信息");
}

void IGameLogicBR::OnUpdatePlayerData(wirepack::IMsgReader* r) {
    CCLog("get CMD_UpdatePlayerData");
    CMD_UpdatePlayerData m;
    if (!m.FromReader(r)) return;
    // Records are merged by player id: a known id is overwritten in place and refreshes the
    // add-blood dialog, and a new one is appended. The seats are then redrawn without recomputing
    // the own seat.
    for (const PlayerData& rec : m.playerData) {
        auto known = std::find_if(players.begin(), players.end(),
                                  [&](const PlayerData& p) { return p.nPlayerId == rec.nPlayerId; });
        if (known != players.end()) {
            *known = rec;
            game_layer->refreshAddBloodDialog();
        } else {
            players.push_back(rec);
            game_layer->logf(u"玩家id%lld来到", static_cast<long long>(rec.nPlayerId));
        }
    }
    game_layer->logf(u"得到玩家数据更新");
    RefreshSeats(false);
}

// With rebuild, the own seat, looking-on state and seated count are derived from seat_info before
// drawing, so SeatToView sees the new seat. At the first occupied seat with no players record, the
// function sets the banker to -1 and returns, without drawing later seats or the waiting tip.
void IGameLogicBR::RefreshSeats(bool rebuild) {
    const auto& ids = seat_info.uid_in_seats;
    const std::size_t seats = SeatsOnTable();
    // playing_in_seats may be shorter than the seat list; a missing entry counts as not playing.
    const auto playingAt = [&](std::size_t i) {
        return i < seat_info.playing_in_seats.size() && seat_info.playing_in_seats[i];
    };
    if (rebuild) {
        // Everything is reset to looking on with no seat and expressions disabled; only finding
        // the own id re-enables them.
        look_on = 1;
        my_seat = 0;
        seated_count = 0;
        if (CCMenuItem* item = game_layer->menuItem(kTagExpressions)) item->setIsEnabled(false);
        int playing = 0;
        for (std::size_t i = 0; i < seats; ++i)
            if (ids[i] != 0) {
                ++seated_count;
                playing += playingAt(i);
            }
        for (std::size_t i = 0; i < seats; ++i)
            if (ids[i] != 0 && ids[i] == my_info.userId) {
                my_seat = static_cast<std::int32_t>(i + 1);
                if (CCMenuItem* item = game_layer->menuItem(kTagExpressions)) item->setIsEnabled(true);
                // The own player is not looking on when its seat is playing, or when two or more
                // are seated and none plays yet. Sitting alone therefore still counts as looking
                // on.
                look_on = playingAt(i) || (seated_count >= 2 && playing == 0) ? 0 : 1;
                break;
            }
    }
    game_layer->placeOwnSeat(look_on != 0);
    CCLog("my_seat===%d", my_seat);

    for (std::size_t i = 0; i < seats; ++i) {
        const int seat = static_cast<int>(i + 1);
        const int v = SeatToView(seat);
        // Each seat is first cleared to state 0, so an empty seat ends up cleared.
        game_layer->setSeatState(v, 0);
        if (ids[i] == 0) continue;
        auto record = std::find_if(players.begin(), players.end(),
                                   [&](const PlayerData& p) { return p.nPlayerId == ids[i]; });
        if (playingAt(i)) {
            game_layer->setSeatState(v, 2);
            game_layer->logf(u"设定玩家%d状态为playing", v);
        } else {
            game_layer->setSeatState(v, 1);
            game_layer->logf(u"设定玩家%d状态为s_waiting", v);
        }
        if (record == players.end()) {
            game_layer->setBanker(-1, false);
            game_layer->logf(u"找不到玩家信息，设置庄家为-1 庄家为%d 玩家id为%lld，玩家座位号为%d", banker_seat,
                             static_cast<long long>(ids[i]), v);
            return;
        }
        game_layer->setSeatHead(v, record->headImage);
        game_layer->setSeatBlood(v, static_cast<std::int32_t>(record->nHealth));
        game_layer->setSeatName(text::to_ansi(record->nickname).c_str(), v);
    }
    game_layer->setBanker(SeatToView(banker_seat), false);
    game_layer->updateWaitingTip();
}

void IGameLogicBR::OnMatchInfo(wirepack::IMsgReader* r) {
    CCLog("get on_pro_CMD_MatchInfo");
    CMD_MatchInfo m;
    if (!m.FromReader(r)) return;
    // Every parsed message resets the table and shows a welcome tip cut to 255 units. The sitting
    // limit, blood cap and exchange rate are taken only in free mode, so other modes keep the
    // previous values.
    game_layer->resetTable();
    const std::u16string tip = m.nMatchMode == CMD_MatchInfo::kModeFree
                                   ? u"欢迎进入" + m.strMatchName + u"预祝您取得好成绩"
                                   : u"欢迎来到[" + m.strMatchName + u"]比赛场";
    game_layer->showTableTip(text::to_ansi(rules::Bounded(tip, 256)).c_str());
    if (m.nMatchMode == CMD_MatchInfo::kModeFree) {
        min_sit_blood = m.nOutHealth;
        max_blood = static_cast<std::int32_t>(5LL * m.nValue18);
        exchange_rate = m.nValue23;
    }
}

void IGameLogicBR::OnTurnRoundStart() {
    // arranged is cleared at each round start; OnTurnRoundEnd reads it to decide on the timeout
    // tip for a seated player.
    arranged = 0;
    game_layer->sendChatLine(rules::FormatWideBounded(200, L"第%d局开始", turn_start.nRoundNo).c_str(), kNoticeColour,
                             true);
    game_layer->sendChatLine(L"", kNoticeColour, true);
    // Empty seats can be taken only while looking on.
    game_layer->enableEmptySeats(look_on != 0);
}

void IGameLogicBR::OnTurnRoundEnd(wirepack::IMsgReader* r) {
    CCLog("get turnroundend");
    CMD_TurnRoundEnd m;
    if (!m.FromReader(r)) return;
    game_layer->sendChatLine(rules::FormatWideBounded(200, L"第%d局得分:", m.nValue2).c_str(), kNoticeColour, true);
    // For each occupied seat, the arrTablePlayers entry with its id updates the stored record and
    // the blood drawn at the entry's own nSeatIndex. The score at the same index j of arrResults
    // is printed under the name.
    for (std::size_t s = 0; s < SeatsOnTable(); ++s) {
        const std::int64_t id = seat_info.uid_in_seats[s];
        if (id == 0) continue;
        for (std::size_t j = 0; j < m.arrTablePlayers.size(); ++j) {
            const PlayerData& rec = m.arrTablePlayers[j];
            if (rec.nPlayerId != id) continue;
            game_layer->setSeatBlood(SeatToView(rec.nSeatIndex), static_cast<std::int32_t>(rec.nHealth));
            auto known = std::find_if(players.begin(), players.end(),
                                      [&](const PlayerData& p) { return p.nPlayerId == id; });
            // An occupied id with no record ends the whole handler after every known and seated id
            // is logged. The table is then not reset and the empty seats are not re-enabled.
            if (known == players.end()) {
                game_layer->logf(u"出大错了找不到玩家详细信息的玩家id%lld", static_cast<long long>(id));
                for (const PlayerData& p : players)
                    game_layer->logf(u"有玩家详细信息的玩家id%lld", static_cast<long long>(p.nPlayerId));
                for (std::size_t t = 0; t < SeatsOnTable(); ++t) {
                    if (seat_info.uid_in_seats[t] == 0) continue;
                    game_layer->logf(u"在桌玩家id%lld", static_cast<long long>(seat_info.uid_in_seats[t]));
                    if (t < seat_info.playing_in_seats.size() && seat_info.playing_in_seats[t])
                        game_layer->logf(u"在玩玩家id%lld", static_cast<long long>(seat_info.uid_in_seats[t]));
                }
                return;
            }
            known->nHealth = rec.nHealth;
            game_layer->refreshAddBloodDialog();
            // The score list is its own list: a player without a score entry
            // gets no score line.
            if (j >= m.arrResults.size()) continue;
            game_layer->sendChatLine(W(rules::RoundEndNameLine(known->nickname)), kNameColour, false);
            game_layer->sendChatLine(W(rules::ScoreLine(m.arrResults[j].value1)), kTextColour, true);
        }
    }
    // Once every score is listed, empty seats are opened to all and the table is reset.
    game_layer->enableEmptySeats(true);
    game_layer->resetTable();
    game_layer->sendChatLine(L"", kNoticeColour, true);
    // A seated player whose arranged flag is still clear gets the timeout tip.
    if (!look_on && !arranged) game_layer->showTableTip(text::to_ansi(u"您拼牌超时操作，自动站起").c_str());
}

void IGameLogicBR::OnRegularActRsp(wirepack::IMsgReader* r) {
    CMD_RegularActRsp m;
    if (!m.FromReader(r)) return;
    // A sit-down result of 0 confirms in chat and, when continue_next is clear, triggers the
    // continue item. Result 103 reports the minimum sitting blood in tip and chat and offers the
    // add-blood dialog; other results are ignored.
    switch (m.nActType) {
    case CMD_RegularAct::kSitDown:
        CCLog("get seat %d", m.nValue2);
        if (m.act_result == 0) {
            game_layer->sendChatLine(L"你已经成功入座！", kNoticeColour, true);
            game_layer->sendChatLine(L"", kNoticeColour, true);
            if (!continue_next) {
                game_layer->activateMenuItem(kTagContinue);
                game_layer->logf(u"坐下后继续下局");
            }
        } else if (m.act_result == 103) {
            const std::wstring line =
                rules::FormatWideBounded(200, L"最低入座血量为%ld，请适当补充后继续", static_cast<long>(min_sit_blood));
            game_layer->showTableTip(text::to_ansi(reinterpret_cast<const char16_t*>(line.c_str())).c_str());
            game_layer->sendChatLine(line.c_str(), kNoticeColour, true);
            OfferAddBlood();
        }
        break;
    case CMD_RegularAct::kLeaveAfterHand:
        game_layer->logf(u"不继续下局");
        // continue_next follows the leave and stay answers and is read by the sit-down branch
        // above.
        continue_next = 0;
        break;
    case CMD_RegularAct::kStayNextHand:
        game_layer->logf(u"继续下局");
        continue_next = 1;
        break;
    default:
        break;
    }
}

void IGameLogicBR::OnPromptNotify(wirepack::IMsgReader* r) {
    CMDMS_PromptNotify m;
    if (!m.FromReader(r)) return;
    // nKinds is a bit set, so several outputs can fire: 6, for example, shows both the tip and the
    // table tip. The prompt is first cut to 1023 units.
    const std::u16string text = rules::Bounded(m.strPrompt, 1024);
    if (m.nKinds & 1) game_layer->showModalTip(W(text));
    if (m.nKinds & 2) game_layer->showTip(W(text));
    if (m.nKinds & 4) game_layer->showTableTip(text::to_ansi(text).c_str());
    if (m.nKinds & 8) {
        game_layer->sendChatLine(W(text), kNoticeColour, true);
        game_layer->sendChatLine(L"  ", kNoticeColour, true);
    }
    const PlayerData* me = MyRecord();
    // Whatever the bits, the dialog is offered while the own blood is below the sitting minimum; a
    // missing own record counts as 0.
    if ((me ? me->nHealth : 0) < min_sit_blood) OfferAddBlood();
}

void IGameLogicBR::OfferAddBlood() {
    // The item toggles the dialog: a second offer would close it.
    if (!game_layer->getChildByTag(kTagAddBloodDialog)) game_layer->activateMenuItem(kTagAddBlood);
}

void IGameLogicBR::OnChatAct(wirepack::IMsgReader* r) {
    CMDMS_ChatAct m;
    if (!m.FromReader(r)) return;
    auto sender = std::find_if(players.begin(), players.end(),
                               [&](const PlayerData& p) { return p.nPlayerId == m.nPlayerId; });
    const bool found = sender != players.end();
    // A directed act (nValue2 not 0) from a known sender is dropped unless the sender or the
    // target is the own user. An unknown sender's act still plays.
    if (found && m.nValue2 != 0 && m.nPlayerId != my_info.userId && m.nValue2 != my_info.userId) return;
    const auto& table = ExpressionTable();
    // nValue3 is a 1-based index into the expression table, so 0 or a value past the end is
    // ignored.
    if (m.nValue3 <= 0 || static_cast<std::size_t>(m.nValue3) > table.size()) return;
    game_layer->playExpression(SeatToView(m.nValue0), m.nValue3 - 1);
    // Only undirected acts from known senders are written to chat.
    if (m.nValue2 == 0 && found) {
        game_layer->sendChatLine(rules::FormatWideBounded(200, L"[%ls]", W(sender->nickname)).c_str(), kNameColour,
                                 false);
        game_layer->sendChatLine(
            rules::FormatWideBounded(200, L"表示了%ls", table[static_cast<std::size_t>(m.nValue3 - 1)].name.c_str())
                .c_str(),
            kTextColour, true);
    }
}
