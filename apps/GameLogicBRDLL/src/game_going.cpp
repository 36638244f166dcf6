/*
 * Builds and runs the table layer of the plug-in's scene. scene creates one GameGoing, and init
 * loads the expression table and places sprites, batch-node sheets, buttons, check boxes and seat
 * card rows. The setters below then change seats, banker, clock and tips. Every button reports to
 * menuCallback, which dispatches on the item's tag; timed actions report to onActionDone, which
 * dispatches on the node's tag. Messages, log lines and chat go to the frame through RequestFrame,
 * served before it returns.
 */
#include "game_going.h"

#include "expressions.h"
#include "frame_link.h"
#include "logic.h"
#include "resources.h"
#include "rules.h"

#include "text/ansi.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <cwchar>

using namespace cocos2d;

namespace {

// Labels take UTF-8; the handlers' texts are in the ANSI code page.
std::string Utf8FromAnsi(const char* ansi) { return text::to_utf8(text::from_ansi(ansi ? ansi : "")); }

}  // namespace

// The caller's buffer must hold at least 200 wide characters, the bound passed to
// rules::FormatWideBoundedV.
void FormatWide200(wchar_t* buffer, const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    const std::wstring text = rules::FormatWideBoundedV(200, format, args);
    va_end(args);
    std::wcscpy(buffer, text.c_str());  // at most 199 characters and the zero
}

// On failure the layer is released and the scene comes back without it, so a lookup of tag
// kTagLayer finds nothing.
CCScene* GameGoing::scene() {
    CCScene* scene = CCScene::node();
    auto* layer = new GameGoing;
    if (layer->init()) {
        layer->autorelease();
        scene->addChild(layer, 0, kTagLayer);
    } else {
        layer->release();
    }
    return scene;
}

// hover_ comes from new CCArray in init and is held by the layer alone; the other nodes are
// released by their parents.
GameGoing::~GameGoing() {
    if (hover_) hover_->release();
}

// Alias parameters give nearest-neighbour filtering, so sheet cells stay sharp. A sheet that fails
// to load is not added, and the caller gets null.
CCSpriteBatchNode* GameGoing::addSheet(const char* image, int z) {
    CCSpriteBatchNode* batch = CCSpriteBatchNode::batchNodeWithFile(image);
    if (!batch) return nullptr;
    batch->getTexture()->setAliasTexParameters();
    addChild(batch, z);
    return batch;
}

// menu_ is cleared and hover_ created before any button is made, because addToMenu builds the menu
// on first use and the buttons register hover images in hover_. Missing images leave null
// pointers, yet init still returns true.
bool GameGoing::init() {
    if (!CCLayer::init()) return false;
    setIsTouchEnabled(true);
    LoadExpressionTable();
    menu_ = nullptr;
    hover_ = new CCArray;

    const CCPoint centre = VisibleCenter();
    background_ = CCSprite::spriteWithFile(res::kBackground);
    if (background_) {
        background_->setPosition(centre);
        addChild(background_, 0);
    }
    desk_ = CCSprite::spriteWithFile(res::kDesk);
    if (desk_) {
        desk_->setPosition(ccp(centre.x, centre.y + 26));
        addChild(desk_, 2);
    }

    sofaCells_.set(addSheet(res::kSofa, 1), 1, 6, 126, 136);
    for (int i = 0; i < rules::kSeats; ++i)
        if ((sofas_[static_cast<std::size_t>(i)] = sofaCells_.cellSprite(i, true)))
            sofas_[static_cast<std::size_t>(i)]->setPosition(layout_.seatSpot(i));

    if ((banker_ = CCSprite::spriteWithFile(res::kBanker))) {
        banker_->setIsVisible(false);
        addChild(banker_, 6);
    }
    if ((tray_ = CCSprite::spriteWithFile(res::kTray))) {
        tray_->setPosition(ccp(centre.x, 80));
        addChild(tray_, 1);
    }
    // Five tray places spaced 72 apart from x = 252: 252, 324, 396, 468, 540.
    for (int k = 0; k < 5; ++k)
        if (CCSprite* place = CCSprite::spriteWithFile(res::kTrayPlace)) {
            place->setPosition(ccp(252.0f + 72.0f * k, 75));
            addChild(place, 1);
        }

    scoreCells_.set(addSheet(res::kFaceNum, 91), 4, 10, 23, 31);
    clockCells_.set(addSheet(res::kClockNum, 90), 3, 10, 28, 38);
    chipCells_.set(addSheet(res::kBaseChip, 90), 1, 7, 20, 20);
    textCells_.set(addSheet(res::kText, 90), 3, 10, 128, 43);
    if (CCSpriteBatchNode* multiples = addSheet(res::kMultiple, 90))
        multiplierCells_.initWithBatch(multiples, 1, 5);
    cardCells_.set(addSheet(res::kCard, 3), 5, 13, 0, 0);
    if (cardCells_.batch) cardCells_.initWithBatch(cardCells_.batch, 5, 13);

    ownCards_.setup(&cardCells_, 20, 72, 252, 74);
    for (int v = 0; v < rules::kSeats; ++v)
        if (CCSprite* mark = CCSprite::spriteWithFile(res::kCompleted)) {
            mark->setPosition(ccp(layout_.cardRow(v).x + 40, layout_.cardRow(v).y));
            mark->setIsVisible(false);
            addChild(mark, 4);
            done_[static_cast<std::size_t>(v)] = mark;
        }

    const CCSize size = GetVisibleRect().size;
    // Right-hand buttons share x = width − 56; the check boxes sit 94 further left at the same
    // heights, 68 and 38.
    if (CCMenuItem* rules = addMenuButton(res::kBtnRules, ccp(size.width - 56, VisibleTop().y - 22)))
        rules->setTag(kTagRules);
    // Neither image gets a selector; the toggle carries menuCallback and the tag, so a click flips
    // the image and reports the toggle. The toggle is added only when both images load.
    CCMenuItem* addBlood = MakeSheetButton(res::kBtnAddBlood, this, nullptr, hover_);
    CCMenuItem* addBlood1 = MakeSheetButton(res::kBtnAddBlood1, this, nullptr, hover_);
    if (addBlood && addBlood1) {
        CCMenuItemToggle* toggle = CCMenuItemToggle::itemWithTarget(this, menu_selector(GameGoing::menuCallback),
                                                                    addBlood, addBlood1, nullptr);
        toggle->setPosition(ccp(size.width - 56, 0 + 68));
        toggle->setTag(kTagAddBlood);
        addToMenu(toggle);
    }
    if (CCMenuItem* expressions = addMenuButton(res::kBtnExpression, ccp(size.width - 56, 38))) {
        expressions->setTag(kTagExpressions);
        expressions->setIsEnabled(false);
    }
    // A box's first state shows cell firstNormal (firstSelected when pressed) and its second swaps
    // them: cells 3/0 for no-auto-ready and 4/1 for continue.
    checkboxCells_.set(addSheet(res::kCheckBoxes, 100), 6, 1, 67, 17);
    addCheckBox(3, 0, ccp(size.width - 150, 68), kTagNoAutoReady);
    addCheckBox(4, 1, ccp(size.width - 150, 38), kTagContinue);
    // Sit-down tags are kTagSitDown + view, so view 2 gets tag 9, which menuCallback maps back to
    // the view.
    for (int v = 0; v < rules::kSeats; ++v)
        if (CCMenuItem* item = addMenuButton(res::kSitDown, layout_.seatSpot(v))) {
            item->setTag(kTagSitDown + v);
            seatItems_[static_cast<std::size_t>(v)] = item;
        }

    for (int v = 0; v < rules::kSeats; ++v)
        seats_[static_cast<std::size_t>(v)].cards.setup(&cardCells_, 20, 20, layout_.cardRow(v).x,
                                                        layout_.cardRow(v).y, 18);

    if ((deck_ = CCSprite::spriteWithFile(res::kDeck))) {
        deck_->setPosition(centre);
        deck_->setIsVisible(false);
        addChild(deck_, 2);
    }
    clock_ = nullptr;
    betPrompt_ = arrangePrompt_ = nullptr;
    musicOn = effectsOn = false;
    sendLog(u"初始化成功！");
    return true;
}

// ---- buttons ---------------------------------------------------------------

void GameGoing::addToMenu(CCMenuItem* item) {
    // The menu sits at the origin so items keep layer coordinates; z 100 puts buttons above the
    // table sprites.
    if (!menu_) {
        menu_ = CCMenu::menuWithItem(item);
        menu_->setPosition(ccp(0, 0));
        addChild(menu_, 100);
    } else {
        menu_->addChild(item);
    }
}

CCMenuItem* GameGoing::addMenuButton(const char* image, const CCPoint& position) {
    CCMenuItemSprite* item = MakeSheetButton(image, this, menu_selector(GameGoing::menuCallback), hover_);
    if (!item) return nullptr;
    item->setPosition(position);
    addToMenu(item);
    return item;
}

// The second state's normal sprite is the first's selected cell, so a missing cell in either role
// returns null and adds nothing.
CCMenuItemToggle* GameGoing::addCheckBox(int firstNormal, int firstSelected, const CCPoint& position, int tag) {
    auto item = [&](int normal, int selected) -> CCMenuItem* {
        CCSprite* n = checkboxCells_.cellSprite(normal, false);
        CCSprite* s = checkboxCells_.cellSprite(selected, false);
        return n ? CCMenuItemSprite::itemFromNormalSprite(n, s) : nullptr;
    };
    CCMenuItem* first = item(firstNormal, firstSelected);
    CCMenuItem* second = item(firstSelected, firstNormal);
    if (!first || !second) return nullptr;
    CCMenuItemToggle* toggle =
        CCMenuItemToggle::itemWithTarget(this, menu_selector(GameGoing::menuCallback), first, second, nullptr);
    toggle->setPosition(position);
    toggle->setTag(tag);
    addToMenu(toggle);
    return toggle;
}

// Buttons do nothing until setLogic supplies logic_. A sit-down tag maps back to a view (tag 10
// gives view 3), and the logic turns that view into the server seat sent.
void GameGoing::menuCallback(CCObject* sender) {
    auto* item = dynamic_cast<CCNode*>(sender);
    if (!item || !logic_) return;
    int tag = item->getTag();
    if (tag >= kTagSitDown && tag < kTagSitDown + rules::kSeats) {
        int view = tag - kTagSitDown;
        int seat = logic_->ViewToSeat(view);
        CCLog("send seat %d----clikeseat%d", seat, tag - 6);
        char line[256];
        std::snprintf(line, sizeof line, text::to_ansi(u"玩家点击位置%d 服务端位置%d").c_str(), view, seat);
        sendLog(line);
        protocol::CMD_RegularAct act;
        act.nActType = protocol::CMD_RegularAct::kSitDown;
        act.nSeat = seat;
        sendToFrame(act);
        playEffect(res::kButtonSound);
    } else if (tag == kTagRules) {
        if (!getChildByTag(kTagRulesDialog))
            if (CCRuleDialog* rules = CCRuleDialog::create()) addChild(rules, 200, kTagRulesDialog);
    } else if (tag == kTagAddBlood) {
        // A second click closes the dialog already shown under its tag instead of opening another.
        if (auto* open = dynamic_cast<DialogLayer2*>(getChildByTag(kTagAddBloodDialog))) open->close();
        else openAddBloodDialog();
    } else if (tag == kTagExpressions) {
        if (auto* open = dynamic_cast<DialogLayer2*>(getChildByTag(kTagExpressionDialog))) open->close();
        else if (CCExpressionDialog* picker = CCExpressionDialog::create()) openDialog(picker, kTagExpressionDialog);
    } else if (tag == kTagBet) {
        // The amount sent is the clicked button's z-order, so bet buttons need their amount as z.
        protocol::pro_bet_money bet;
        bet.seat = 0;
        bet.amount = item->getZOrder();
        sendToFrame(bet);
    } else if (tag == kTagArranged) {
        protocol::pro_spell_cards done;  // seat 0, no cards
        done.handType = 1;
        sendToFrame(done);
    } else if (tag == kTagNoAutoReady) {
        // Flips the local flag only; nothing is sent.
        logic_->no_auto_ready = !logic_->no_auto_ready;
    } else if (tag == kTagContinue) {
        // Asks to leave when continue_next is set and to stay otherwise; continue_next itself is
        // not changed here.
        protocol::CMD_RegularAct act;
        act.nActType = logic_->continue_next ? protocol::CMD_RegularAct::kLeaveAfterHand
                                             : protocol::CMD_RegularAct::kStayNextHand;
        act.nSeat = logic_->ViewToSeat(14);
        sendToFrame(act);
    }
}

CCMenuItem* GameGoing::menuItem(int tag) const {
    return menu_ ? dynamic_cast<CCMenuItem*>(menu_->getChildByTag(tag)) : nullptr;
}

void GameGoing::activateMenuItem(int tag) {
    if (CCMenuItem* item = menuItem(tag)) item->activate();
}

// Sprites are asked in list order, and the loop stops at the first whose checkHover returns true.
void GameGoing::onMouseMove(const CCPoint& p) {
    if (!hover_) return;
    for (unsigned i = 0; i < hover_->count(); ++i)
        if (auto* s = dynamic_cast<CCSpriteforMouseMove*>(hover_->objectAtIndex(i)); s && s->checkHover(p)) return;
}

// ---- seats -------------------------------------------------------------------

void GameGoing::setSeatState(int v, int state) {
    // State 0 removes the occupant's sprites and labels and shows the sofa and sit-down button
    // again. States 1 and 2 hide both, with 1 adding the waiting text once and 2 removing it.
    if (!validView(v)) return;
    SeatView& seat = seats_[static_cast<std::size_t>(v)];
    CCSprite* sofa = sofas_[static_cast<std::size_t>(v)];
    CCMenuItem* item = seatItems_[static_cast<std::size_t>(v)];
    if (state == 0) {
        RemoveNode(seat.head, true);
        RemoveNode(seat.faceFrame, true);
        RemoveNode(seat.name, true);
        RemoveNode(seat.blood, true);
        RemoveNode(seat.waiting, true);
        seat.state = 0;
        if (sofa) sofa->setIsVisible(true);
        if (item) item->setIsVisible(true);
        return;
    }
    if (state == 1) {
        if (!seat.waiting && (seat.waiting = textCells_.cellSprite(kTextWaiting, true)))
            seat.waiting->setPosition(ccp(layout_.seatSpot(v).x - 1, layout_.seatSpot(v).y));
    } else {
        RemoveNode(seat.waiting, true);
    }
    if (sofa) sofa->setIsVisible(false);
    if (item) item->setIsVisible(false);
    seat.state = state;
}

void GameGoing::setSeatHead(int v, int face) {
    // Empty seats get no head. The face frame is replaced on each call, and a state-1 player's
    // head is dimmed to grey 100,100,100.
    if (!validView(v) || seats_[static_cast<std::size_t>(v)].state == 0) return;
    SeatView& seat = seats_[static_cast<std::size_t>(v)];
    const CCPoint& spot = layout_.seatSpot(v);
    char line[256];
    std::snprintf(line, sizeof line, text::to_ansi(u"设置座位号为%d玩家头像%d").c_str(), v, face);
    sendLog(line);
    RemoveNode(seat.faceFrame, false);
    if ((seat.faceFrame = CCSprite::spriteWithFile(res::kFaceFrame))) {
        seat.faceFrame->setPosition(ccp(spot.x + 42, spot.y));
        addChild(seat.faceFrame, 4);
    }
    RemoveNode(seat.head, true);
    if ((seat.head = CCSprite::spriteWithFile(res::HeadImage(face).c_str()))) {
        seat.head->setPosition(ccp(spot.x - 0.3f, spot.y));
        seat.head->setScale(0.9f);
        if (seat.state == 1) seat.head->setColor(ccc3(100, 100, 100));
        addChild(seat.head, 5);
    }
}

// There is no state check, so a name can be set on an empty seat. An existing label only changes
// its text, and setSeatState(v, 0) drops it so the next call makes a new one.
void GameGoing::setSeatName(const char* ansiText, int v) {
    if (!validView(v)) return;
    SeatView& seat = seats_[static_cast<std::size_t>(v)];
    std::string name = Utf8FromAnsi(ansiText);
    if (seat.name) {
        seat.name->setString(name.c_str());
        return;
    }
    seat.name = CCLabelTTF::labelWithString(name.c_str(), res::kFontLabel, 12);
    const CCPoint& spot = layout_.seatSpot(v);
    seat.name->setPosition(ccp(spot.x + 60, spot.y + 10));
    addChild(seat.name, 100);
}

// The label is rebuilt on every call, with its top-left 10 below the spot, while the name is
// centred 10 above; both sit 60 to the right.
void GameGoing::setSeatBlood(int v, int blood) {
    if (!validView(v)) return;
    SeatView& seat = seats_[static_cast<std::size_t>(v)];
    if (seat.state == 0) {
        sendLog(u"给座位上没有人的玩家设置血量，出错 seatid");
        return;
    }
    RemoveNode(seat.blood, true);
    char figure[16];
    std::snprintf(figure, sizeof figure, "%d", blood);
    seat.blood = CCLabelTTF::labelWithString(figure, res::kFontLabel, 12);
    seat.blood->setAnchorPoint(ccp(0, 1));
    const CCPoint& spot = layout_.seatSpot(v);
    seat.blood->setPosition(ccp(spot.x + 60, spot.y - 10));
    addChild(seat.blood, 90);
}

// An invalid view or a seat not in state 2 hides the mark. A playing banker gets the banker face
// frame and the mark at spot + (25, 25), flying from the screen centre in 0.5 s when animated.
// stopAllActions first cancels a flight still running.
void GameGoing::setBanker(int v, bool animate) {
    CCLog("get bank %d", v);
    if (!banker_) return;
    if (!validView(v)) {
        banker_->setIsVisible(false);
        return;
    }
    char line[256];
    std::snprintf(line, sizeof line, text::to_ansi(u"设立庄家%d").c_str(), v);
    sendLog(line);
    SeatView& seat = seats_[static_cast<std::size_t>(v)];
    const CCPoint& spot = layout_.seatSpot(v);
    if (seat.state != 2) {
        sendLog(u"庄家不是playing庄家，隐藏庄家标识");
        banker_->setIsVisible(false);
        return;
    }
    banker_->setIsVisible(true);
    RemoveNode(seat.faceFrame, false);
    if ((seat.faceFrame = CCSprite::spriteWithFile(res::kFaceFrameBanker))) {
        seat.faceFrame->setPosition(ccp(spot.x + 42, spot.y));
        addChild(seat.faceFrame, 4);
    }
    const CCPoint mark(spot.x + 25, spot.y + 25);
    banker_->stopAllActions();
    if (animate) {
        banker_->setPosition(VisibleCenter());
        banker_->runAction(CCMoveTo::actionWithDuration(0.5f, mark));
    } else {
        banker_->setPosition(mark);
    }
}

void GameGoing::showSeatDone(int v) {
    if (!validView(v) || !done_[static_cast<std::size_t>(v)]) return;
    // Views above 0 always show the mark; view 0 shows it only while logic_ reports look_on.
    if (v > 0 || (logic_ && logic_->look_on)) done_[static_cast<std::size_t>(v)]->setIsVisible(true);
}

void GameGoing::enableEmptySeats(bool enabled) {
    for (int v = 0; v < rules::kSeats; ++v)
        if (seats_[static_cast<std::size_t>(v)].state == 0 && seatItems_[static_cast<std::size_t>(v)])
            seatItems_[static_cast<std::size_t>(v)]->setIsEnabled(enabled);
}

// Without logic the count is 0. At two or more seated the tip goes; below that the banker mark is
// hidden, the tip is added once (the tag check stops duplicates) and empty seats are enabled.
void GameGoing::updateWaitingTip() {
    int seated = logic_ ? logic_->seated_count : 0;
    if (seated >= 2) {
        removeChildByTag(kTagWaitingTip, true);
        return;
    }
    if (banker_) banker_->setIsVisible(false);
    if (!getChildByTag(kTagWaitingTip))
        if (CCTipDlgNobtn* tip = CCTipDlgNobtn::create()) {
            tip->setText(L"等待其他玩家加入，请稍候……");
            tip->setPosition(ccp(0, 50));
            addChild(tip, 199, kTagWaitingTip);
        }
    enableEmptySeats(true);
}

// ---- clock -----------------------------------------------------------------

void GameGoing::startCountdown(int seconds) {
    // Does nothing while a clock exists, so a new countdown needs the old one stopped or ended
    // first. The clock starts hidden while the deck is visible.
    if (clock_) return;
    const CCPoint centre = VisibleCenter();
    if (!(clock_ = CCSprite::spriteWithFile(res::kClock))) return;
    clock_->setPosition(ccp(centre.x, centre.y + 50));
    addChild(clock_, 89);
    if ((clockNumber_ = CCSpriteforNum::create(&clockCells_, true, 2))) {
        clockNumber_->setNumber(seconds);
        clockNumber_->setPosition(ccp(centre.x + 2, centre.y + 50));
    }
    bool show = !deck_ || !deck_->getIsVisible();
    clock_->setIsVisible(show);
    if (clockNumber_) clockNumber_->setIsVisible(show);
    schedule(schedule_selector(GameGoing::countdownTick), 1.0f);
}

// Each second the number steps toward zero: 3 shows 2, 1, 0, and 6 jumps to -5 and then climbs to
// 0. The tick that finds 0, a value beyond ±100 or no number sprite ends the countdown, so 0 stays
// up for one second.
void GameGoing::countdownTick(ccTime) {
    int n = clockNumber_ ? clockNumber_->getNumber() : 0;
    if (n != 0 && n >= -100 && n <= 100) {
        bool dealing = deck_ && deck_->getIsVisible();
        // A clock hidden at start appears, together with the arrange prompt, once the deck is
        // hidden and the logic's game_state is 4.
        if (clock_ && !clock_->getIsVisible() && !dealing && logic_ && logic_->game_state == 4) {
            clock_->setIsVisible(true);
            clockNumber_->setIsVisible(true);
            showArrangePrompt();
        }
        clockNumber_->setNumber(n == 6 ? -5 : n >= 1 ? n - 1 : n + 1);
        return;
    }
    unschedule(schedule_selector(GameGoing::countdownTick));
    RemoveNode(clockNumber_, true);
    RemoveNode(clock_, true);
}

void GameGoing::stopCountdown() {
    unschedule(schedule_selector(GameGoing::countdownTick));
    RemoveNode(clockNumber_, true);
    RemoveNode(clock_, true);
}

// ---- table -----------------------------------------------------------------

void GameGoing::showTableTip(const char* ansiText) {
    // A null text or a single space shows nothing.
    if (!ansiText || std::strcmp(ansiText, " ") == 0) return;
    // The added bar makes the last part a line too: "A|B" becomes "A|B|", giving lines A and B.
    std::string all = Utf8FromAnsi(ansiText) + "|";
    const CCPoint centre = VisibleCenter();
    // A new tip starts below the lines of the tips still shown.
    while (!tipLines_.empty() && !tipLines_.back()) tipLines_.pop_back();
    // Only trailing gone entries are dropped, while a gone line between shown ones keeps its slot,
    // so k starts after the last shown line.
    int k = static_cast<int>(tipLines_.size());
    for (std::size_t start = 0, bar; (bar = all.find('|', start)) != std::string::npos; start = bar + 1, ++k) {
        std::string line = all.substr(start, bar - start);
        CCLabelTTF* label = CCLabelTTF::labelWithString(line.c_str(), res::kFontTableTip, 26);
        // Each line starts tiny at (401, 190) and in 2 s grows to full size and moves to height·k
        // below centre.y + 86; it fades out from 3 s to 5 s.
        label->setPosition(ccp(401, 190));
        label->setScale(0.01f);
        label->setColor(ccc3(255, 255, 240));
        addChild(label, 200, kTagTableTip);
        tipLines_.push_back(true);
        float height = label->getContentSize().height;
        label->runAction(CCMoveTo::actionWithDuration(2, ccp(centre.x, centre.y + 86 - height * k)));
        // After 5 s, onActionDone receives k through the void pointer, and the kTagTableTip tag
        // routes it to clearing tipLines_[k] and removing the label.
        label->runAction(CCSequence::actionOneTwo(
            CCDelayTime::actionWithDuration(5),
            CCCallFuncND::actionWithTarget(this, callfuncND_selector(GameGoing::onActionDone),
                                           reinterpret_cast<void*>(static_cast<std::intptr_t>(k)))));
        label->runAction(CCSequence::actions(CCScaleTo::actionWithDuration(2, 1), CCDelayTime::actionWithDuration(1),
                                             CCFadeOut::actionWithDuration(2), nullptr));
    }
}

void GameGoing::onActionDone(CCNode* node, void* value) {
    if (!node) return;
    // value carries an integer cast through a pointer: the view or tip line the node belongs to.
    // Any node tagged 0 is taken as a landed chip stack.
    const int v = static_cast<int>(reinterpret_cast<std::intptr_t>(value));
    switch (node->getTag()) {
    case 0:
        landChips(node, v);
        break;
    case kTagExpression:
        if (validView(v)) {
            RemoveNode(bubbles_[static_cast<std::size_t>(v)], true);
            RemoveNode(animations_[static_cast<std::size_t>(v)], true);
        }
        break;
    case kTagTableTip:
        // The slot is cleared only while the index is still within tipLines_.
        if (v >= 0 && static_cast<std::size_t>(v) < tipLines_.size()) tipLines_[static_cast<std::size_t>(v)] = false;
        node->removeFromParentAndCleanup(true);
        break;
    case kTagMultiplier:
        // One finished multiplier clears the whole multiplier sheet.
        if (multiplierCells_.batch) multiplierCells_.batch->removeAllChildrenWithCleanup(true);
        break;
    default:
        break;
    }
}

// The prompt sprite is made once. The done button is added only for a player who is not looking on
// and has not yet arranged.
void GameGoing::showArrangePrompt() {
    if (!arrangePrompt_ && (arrangePrompt_ = CCSprite::spriteWithFile(res::kArrangePrompt))) {
        arrangePrompt_->setPosition(VisibleCenter());
        addChild(arrangePrompt_, 101);
    }
    if (logic_ && !logic_->look_on && !logic_->arranged)
        if (CCMenuItem* item = addMenuButton(res::kBtnHint, ccp(397, 170))) item->setTag(kTagArranged);
}

void GameGoing::clearArrangePrompt() {
    RemoveNode(arrangePrompt_, true);
    removeMenuItem(kTagArranged);
    ownCards_.clear();
    selected_.clear();
}

// Only CCMenuItemSprite items are found, so other kinds under the tag return false. Dropping the
// hover entry stops onMouseMove asking it.
bool GameGoing::removeMenuItem(int tag) {
    auto* item = menu_ ? dynamic_cast<CCMenuItemSprite*>(menu_->getChildByTag(tag)) : nullptr;
    if (!item) return false;
    item->setIsVisible(false);
    item->setIsEnabled(false);
    if (hover_) hover_->removeObject(item->getNormalImage());
    menu_->removeChild(item, true);
    return true;
}

// Clearing these sheets removes the sprites drawn from them, so the seat pointers are then only
// nulled; waiting, for one, is a text-sheet cell that is already gone.
void GameGoing::resetTable() {
    for (CHelperbase* cells : {&multiplierCells_, &textCells_, &chipCells_, &scoreCells_})
        if (cells->batch) cells->batch->removeAllChildrenWithCleanup(true);
    for (SeatView& seat : seats_) {
        seat.cards.clear();
        seat.score = nullptr;
        seat.waiting = nullptr;
        seat.handType = seat.handBadge = nullptr;
        seat.chips = nullptr;
    }
    ownCards_.clear();
    selected_.clear();
    if (cardCells_.batch) cardCells_.batch->removeAllChildrenWithCleanup(true);
    clearBetButtons();
    clearArrangePrompt();
    if (deck_) deck_->setIsVisible(false);
    // Stops a running deal so dealStep adds no cards after the reset.
    unschedule(schedule_selector(GameGoing::dealStep));
    stopCountdown();
    hideDoneMarks();
}

void GameGoing::hideDoneMarks() {
    for (CCSprite* mark : done_)
        if (mark) mark->setIsVisible(false);
}

// ---- requests to the frame ---------------------------------------------------

void GameGoing::sendToFrame(protocol::CMD_base& message) {
    // The frame serves the request before RequestFrame returns, so the caller's message may be a
    // local; without a host window nothing is sent.
    RequestFrame(LOGIC_REQ_SEND, reinterpret_cast<LPARAM>(&message));
}

void GameGoing::sendLog(const char* ansiText) {
    RequestFrame(LOGIC_REQ_LOG, reinterpret_cast<LPARAM>(ansiText));
}

void GameGoing::sendLog(const char16_t* text) { sendLog(text::to_ansi(text ? text : u"").c_str()); }

// The format is converted to ANSI before use, so string arguments must already be ANSI char
// strings, and the line is cut at 256.
void GameGoing::logf(const char16_t* format, ...) {
    const std::string ansiFormat = text::to_ansi(format ? format : u"");
    va_list args;
    va_start(args, format);
    const std::string line = rules::FormatBoundedV(256, ansiFormat.c_str(), args);
    va_end(args);
    sendLog(line.c_str());
}

void GameGoing::sendChatLine(const wchar_t* text, COLORREF colour, bool newLine) {
    // The ChatLine is a local and lives only for the synchronous request.
    ChatLine line{colour, static_cast<std::uint8_t>(newLine ? 1 : 0), text};
    RequestFrame(LOGIC_REQ_CHAT, reinterpret_cast<LPARAM>(&line));
}

void GameGoing::playEffect(const char* path) {
    // init leaves effectsOn false, so effects stay silent until a caller sets it.
    if (effectsOn) CocosDenshion::SimpleAudioEngine::sharedEngine()->playEffect(path);
}
