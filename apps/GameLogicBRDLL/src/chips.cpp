// Bet buttons, flying chips, the seats' chip piles and hand scores.
#include "game_going.h"
#include "logic.h"
#include "resources.h"
#include "rules.h"

#include <string>

using namespace cocos2d;

// A repeated call replaces the earlier buttons. The prompt picture depends on whether the player
// is a seated non-banker. The banker and look-ons get only the prompt, without amount buttons.
void GameGoing::showBetButtons() {
    if (!logic_) return;
    const bool banker = logic_->banker_seat == logic_->my_seat;
    removeBetButtons();  // a repeated betting start replaces them
    if ((betPrompt_ = CCSprite::spriteWithFile(!logic_->look_on && !banker ? res::kChipIn : res::kChipIn1))) {
        betPrompt_->setPosition(VisibleCenter());
        addChild(betPrompt_, 101);
    }
    if (banker || logic_->look_on) return;
    for (const rules::BetButton& b : rules::BetButtons(logic_->min_bet, logic_->max_bet)) {
        CCMenuItem* item = addMenuButton(res::kBtnBet, ccp(b.x, 170));
        if (!item) continue;
        menu()->reorderChild(item, b.value);  // the click reads the amount back from it
        item->setTag(kTagBet);
        const std::string figure = std::to_string(b.value);
        if (CCLabelAtlas* label = CCLabelAtlas::labelWithString(figure.c_str(), res::kChipNumFont, 10, 11, '0')) {
            // The label is centred at x 42 on the button, 17 px up.
            label->setPosition(ccp(42 - label->getContentSize().width / 2, 17));
            item->addChild(label, 200);
        }
    }
}

void GameGoing::removeBetButtons() {
    // Each call removes one item tagged kTagBet, and the loop repeats until none is found.
    while (removeMenuItem(kTagBet)) {
    }
    RemoveNode(betPrompt_, true);
}

void GameGoing::clearBetButtons() {
    removeBetButtons();
    hideDoneMarks();
}

// The chips start at the seat spot and fly for 0.1 s. They land 50 px below the card row for views
// 0, 1 and 5, and 50 px above it otherwise. The view is passed to onActionDone as the callback's
// data.
void GameGoing::throwChips(int v, int amount) {
    if (!validView(v) || amount == 0) return;
    CCSpriteforchip* chips = CCSpriteforchip::create(&chipCells_);
    if (!chips) return;
    chips->setChipValue(amount);
    chips->setPosition(layout_.seatSpot(v));
    const CCPoint row = layout_.cardRow(v);
    const CCPoint landing = v == 0 || v == 1 || v == 5 ? ccp(row.x, row.y - 50) : ccp(row.x, row.y + 50);
    chips->setTag(0);
    chips->runAction(CCSequence::actionOneTwo(
        CCMoveTo::actionWithDuration(0.1f, landing),
        CCCallFuncND::actionWithTarget(this, callfuncND_selector(GameGoing::onActionDone),
                                       reinterpret_cast<void*>(static_cast<std::intptr_t>(v)))));
    playEffect(res::kChipSound);
}

// A seat's first landed chips become its pile. Later chips are added into the pile through
// PileSum, and the flying sprite is always removed. When the sum is refused, the pile keeps its
// old value.
void GameGoing::landChips(CCNode* node, int v) {
    auto* landed = dynamic_cast<CCSpriteforchip*>(node);
    if (!landed || !validView(v)) return;
    SeatView& seat = seats_[static_cast<std::size_t>(v)];
    if (!seat.chips) {
        seat.chips = landed;
        return;
    }
    int sum = 0;
    if (rules::PileSum(seat.chips->getChipValue(), landed->getChipValue(), sum)) seat.chips->setChipValue(sum);
    else logf(u"座位%d的筹码总数超出范围，不计入", v);
    landed->removeFromParentAndCleanup(true);
}

void GameGoing::removeSeatChips(int v) {
    if (!validView(v)) return;
    RemoveNode(seats_[static_cast<std::size_t>(v)].chips, true);
}

void GameGoing::showSeatScore(int v, int score) {
    if (!validView(v)) return;
    SeatView& seat = seats_[static_cast<std::size_t>(v)];
    if (seat.state != 2) {
        sendLog(u"设置积分错误，玩家状态出问题");
        return;
    }
    logf(u"玩家积分%d", score);
    // The score sprite is made once per seat and reused. If making it fails, nothing is shown.
    if (!seat.score && !(seat.score = CCSpriteforNum::create(&scoreCells_, true, 1))) return;
    seat.score->setNumber(score);
    const CCPoint& row = layout_.cardRow(v);
    seat.score->setPosition(ccp(row.x + 100, row.y - 10));
    seat.score->setScale(0);
    // The score waits one second, then grows from nothing to full size over 0.5 s.
    seat.score->runAction(
        CCSequence::actionOneTwo(CCDelayTime::actionWithDuration(1), CCScaleTo::actionWithDuration(0.5f, 1)));
}
