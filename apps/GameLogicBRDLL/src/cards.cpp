// The scene's cards: the deal, cards put on a seat at once (reconnect),
// a seat's hand with its badge, multiplier and voice, and card picking.
#include "frame_link.h"
#include "game_going.h"
#include "logic.h"
#include "resources.h"
#include "rules.h"

#include <algorithm>

using namespace cocos2d;

namespace {
constexpr float kDealInterval = 0.06f, kCardFlight = 0.12f;
}

// A count equal to the cards already in the own row starts nothing, so a repeated deal is ignored.
// Otherwise the whole card array is copied, the counters restart, and dealStep runs every 0.06 s.
// A count of 0 resets the counters but schedules nothing.
void GameGoing::startDeal(int count, const protocol::CardBytes& cards) {
    if (count < 0 || count > static_cast<int>(protocol::kHandCards)) return;  // the reader refuses these too
    if (ownCards_.count() == count) return;
    std::copy(cards.begin(), cards.end(), dealt_);
    dealCount_ = count;
    dealStep_ = 0;
    if (count == 0) return;
    if (deck_) deck_->setIsVisible(true);
    schedule(schedule_selector(GameGoing::dealStep), kDealInterval);
}

// rules::DealStepAt maps the step counter to a seat view and card index. The last step hides the
// deck and unschedules itself, yet still places its own card. The counter advances even for a seat
// that is not in state 2, so that seat's step is used up without a card.
void GameGoing::dealStep(ccTime) {
    const rules::DealStep step = rules::DealStepAt(dealStep_, dealCount_);
    if (step.last) {
        if (deck_) deck_->setIsVisible(false);
        unschedule(schedule_selector(GameGoing::dealStep));
    }
    ++dealStep_;
    if (seats_[static_cast<std::size_t>(step.view)].state != 2) return;
    const bool own = step.view == 0;
    // Only view 0 gets the dealt value; the other seats get 0.
    const int value = own ? dealt_[step.card] : 0;
    // A look-on's view 0 cards go to the seat's row, not ownCards_.
    CCardlist& row = own && logic_ && !logic_->look_on ? ownCards_ : seats_[static_cast<std::size_t>(step.view)].cards;
    row.addCardAnimated(value, 90, 1, kCardFlight, VisibleCenter());
    playEffect(res::kCardSound);
}

void GameGoing::showSeatCards(int v, const protocol::CardBytes& cards, int count) {
    if (!validView(v) || count <= 0) return;
    // The count is capped at the array size: a count of 9 with a 5-card array places 5 cards.
    count = std::min(count, static_cast<int>(cards.size()));
    CCardlist& row = v == 0 && logic_ && !logic_->look_on && !logic_->arranged
                         ? ownCards_
                         : seats_[static_cast<std::size_t>(v)].cards;
    for (int i = 0; i < count; ++i) row.addCard(cards[static_cast<std::size_t>(i)], false);
}

void GameGoing::showHand(int handType, int v, const protocol::CardBytes& cards) {
    if (!validView(v)) return;
    if (!rules::HasHandTypeName(handType)) {  // its name would be cut from outside the sheet
        logf(u"牌型%d超出范围，不显示", handType);
        return;
    }
    // A running deal is stopped before the seat-state check, so it stops even when the hand is
    // refused.
    if (deck_) deck_->setIsVisible(false);
    unschedule(schedule_selector(GameGoing::dealStep));
    SeatView& seat = seats_[static_cast<std::size_t>(v)];
    if (seat.state != 2) {
        sendLog(u"玩家状态不是s_playing");
        return;
    }
    if (seat.handBadge) return;  // once a hand
    seat.cards.clear();
    // The voice plays when game_state is 4, or for the player's own unarranged hand.
    if (logic_ && (logic_->game_state == 4 || (!logic_->arranged && v == 0)))
        playEffect(res::HandTypeVoice(handType).c_str());
    const bool bull = rules::HighlightsBull(handType);
    // When HighlightsBull is true, only the first three cards are marked.
    for (std::size_t i = 0; i < cards.size(); ++i) seat.cards.addCard(cards[i], bull && i < 3);

    const rules::HandBadge badge = rules::BadgeOf(handType);
    const CCPoint row = layout_.cardRow(v);
    if ((seat.handBadge = textCells_.cellSprite(badge.cell, true))) seat.handBadge->setPosition(ccp(row.x + 32, row.y - 12));
    if ((seat.handType = textCells_.cellSprite(handType, true))) seat.handType->setPosition(ccp(row.x + 32, row.y - 12));
    // The multiplier shows only above 1, as the "times" cell 0 followed by cell multiplier-1.
    // Multiplier 3 uses cell 2.
    if (badge.multiplier <= 1) return;
    CCSprite* times = multiplierCells_.cellSprite(0, true);
    CCSprite* figure = multiplierCells_.cellSprite(badge.multiplier - 1, true);
    if (!times || !figure) return;
    times->setPosition(ccp(row.x + 78, row.y - 10));
    figure->setPosition(ccp(row.x + 78 + times->getContentSize().width / 2, row.y - 10));
    for (CCSprite* s : {times, figure}) {
        s->setScale(0);
        s->runAction(CCScaleTo::actionWithDuration(0.4f, 1));
    }
    times->setTag(kTagMultiplier);
    // After one second, onActionDone is called with no data for this tagged sprite.
    times->runAction(CCSequence::actionOneTwo(
        CCDelayTime::actionWithDuration(1),
        CCCallFuncND::actionWithTarget(this, callfuncND_selector(GameGoing::onActionDone), nullptr)));
}

void GameGoing::raiseSeatCard(int v, int value) {
    if (validView(v)) seats_[static_cast<std::size_t>(v)].cards.raiseCard(value);
}

void GameGoing::ccTouchesEnded(CCSet* touches, CCEvent*) {
    if (!touches) return;
    for (CCTouch* touch : *touches) {
        // Each touch first activates the host's main window, when there is one, and then tries a
        // pick.
        if (HWND frame = HostMainWindow()) SetActiveWindow(frame);
        pickCardAt(CCDirector::sharedDirector()->convertToGL(touch->locationInView()));
    }
}

// Picking works only in game_state 4. Every card whose box holds the point is handled, not just
// the first. A raised card is lowered and leaves the selection; an unraised one joins it unless
// three are already chosen.
void GameGoing::pickCardAt(const CCPoint& p) {
    if (!logic_ || logic_->game_state != 4) return;
    for (int i = 0; i < ownCards_.count(); ++i) {
        const CCardlist::Entry& card = ownCards_.entries()[static_cast<std::size_t>(i)];
        if (!card.sprite->boundingBox().containsPoint(p)) continue;
        if (card.raised) {
            auto picked = std::find(selected_.begin(), selected_.end(), card.value);
            if (picked != selected_.end()) selected_.erase(picked);
        } else {
            // A fourth pick returns before toggling or sounding.
            if (selected_.size() >= 3) return;
            selected_.push_back(card.value);
        }
        ownCards_.toggleRaised(i);
        // The count reaches 3 only just after a push, so the three values are sent in the order
        // they were picked.
        if (selected_.size() == 3) {
            protocol::pro_spell_cards picked;
            picked.seat = 0;
            picked.handType = 0;
            for (std::size_t k = 0; k < 3; ++k) picked.cards[k] = static_cast<std::uint8_t>(selected_[k]);
            sendToFrame(picked);
        }
        playEffect(res::kButtonSound);
    }
}
