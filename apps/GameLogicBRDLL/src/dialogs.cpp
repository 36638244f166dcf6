// The scene's dialogs (tips, exit, rules, add blood, expression picker),
// the expression animation at a seat and the requests the dialogs send.
#include "expressions.h"
#include "frame_link.h"
#include "game_going.h"
#include "logic.h"
#include "resources.h"
#include "rules.h"
#include "widgets.h"

#include "text/ansi.h"

#include <algorithm>
#include <string>
#include <utility>

using namespace cocos2d;

namespace {

// When the picture cannot be made, this adds nothing and returns null.
CCSprite* AddPicture(CCNode* parent, const char* file, const CCPoint& at) {
    CCSprite* s = CCSprite::spriteWithFile(file);
    if (s) {
        s->setPosition(at);
        parent->addChild(s);
    }
    return s;
}

std::string Figure(int value) { return std::to_string(value); }

// Any one touch is converted to GL coordinates. With no touch the result is (-1, -1), which
// callers test like any other point.
CCPoint TouchPoint(CCSet* touches) {
    CCTouch* t = touches ? touches->anyObject() : nullptr;
    return t ? CCDirector::sharedDirector()->convertToGL(t->locationInView()) : ccp(-1, -1);
}

}  // namespace

// ---- base and buttons ------------------------------------------------------------

CCMenuItem* DialogLayer2::addButton(const char* image, SEL_MenuHandler callback, const CCPoint& position) {
    // The hover list and item array are made on the first button. Every button shares the dialog's
    // hover list.
    if (!hover_) hover_ = new CCArray;
    CCMenuItemSprite* item = MakeSheetButton(image, this, callback, hover_);
    if (!item) return nullptr;
    item->setPosition(position);
    if (!items_) items_ = new CCArray;
    items_->addObject(item);
    return item;
}

// ---- tips ------------------------------------------------------------------------

CCTipDialog* CCTipDialog::create() { return MakeDialog<CCTipDialog>(); }

void CCTipDialog::createContent() {
    const CCPoint centre = VisibleCenter();
    AddPicture(this, res::kTipsBox, centre);
    addButton(res::kBtnSure, menu_selector(CCTipDialog::onOk), ccp(centre.x, centre.y - 50));
    // The plain tip is fully transparent behind its box and does not enable touches.
    setOpacity(0);
}

void CCTipDialog::onOk(CCObject*) { close(); }

CCTipModelDlg* CCTipModelDlg::create() { return MakeDialog<CCTipModelDlg>(); }

void CCTipModelDlg::createContent() {
    const CCPoint centre = VisibleCenter();
    AddPicture(this, res::kTipsBox, centre);
    addButton(res::kBtnSure, menu_selector(CCTipModelDlg::onOk), ccp(centre.x, centre.y - 50));
    // The modal tip dims what lies under it and takes touches.
    setOpacity(125);
    setIsTouchEnabled(true);
}

void CCTipModelDlg::onOk(CCObject*) { close(); }
void CCTipModelDlg::onClose(CCObject*) { close(); }

void CCTipModelDlg::registerWithTouchDispatcher() {
    // Priority one below the menus' puts this dialog ahead of them, and it swallows every touch it
    // begins.
    CCTouchDispatcher::sharedDispatcher()->addTargetedDelegate(this, kCCMenuTouchPriority - 1, true);
}

bool CCTipModelDlg::ccTouchBegan(CCTouch* touch, CCEvent* event) {
    // This remembers whether the dialog's own menu claimed the touch, so the later phases forward
    // only in that case.
    menuHasTouch_ = menu_ && menu_->ccTouchBegan(touch, event);
    return true;  // everything under the dialog is shut out
}

void CCTipModelDlg::ccTouchMoved(CCTouch* touch, CCEvent* event) {
    if (menuHasTouch_) menu_->ccTouchMoved(touch, event);
}

// The flag clears before the menu acts: its button may close (free) this
// dialog.
void CCTipModelDlg::ccTouchEnded(CCTouch* touch, CCEvent* event) {
    if (std::exchange(menuHasTouch_, false)) menu_->ccTouchEnded(touch, event);
}

void CCTipModelDlg::ccTouchCancelled(CCTouch* touch, CCEvent* event) {
    if (std::exchange(menuHasTouch_, false)) menu_->ccTouchCancelled(touch, event);
}

CEixtDlg* CEixtDlg::create() { return MakeDialog<CEixtDlg>(); }

void CEixtDlg::createContent() {
    const CCPoint centre = VisibleCenter();
    AddPicture(this, res::kTipsBox, centre);
    // OK sits 50 px right of centre and Cancel 50 px left.
    addButton(res::kBtnSure, menu_selector(CEixtDlg::onOk), ccp(centre.x + 50, centre.y - 50));
    addButton(res::kBtnCancel, menu_selector(CEixtDlg::onCancel), ccp(centre.x - 50, centre.y - 50));
    setOpacity(200);
    setIsTouchEnabled(true);
}

void CEixtDlg::setText(const wchar_t* text) {
    // The base sets the text first. Only when it made a label is that label swapped for a 14 pt
    // tip-font label 10 px above centre.
    DialogLayer2::setText(text);
    if (!text_) return;
    text_->removeFromParentAndCleanup(true);
    // wchar_t is read as char16_t, and a null text becomes empty.
    const std::string utf8 = text::to_utf8(reinterpret_cast<const char16_t*>(text ? text : L""));
    text_ = CCLabelTTF::labelWithString(utf8.c_str(), res::kFontTip, 14);
    text_->setPosition(ccp(VisibleCenter().x, VisibleCenter().y + 10));
    addChild(text_, 1);
}

void CEixtDlg::onOk(CCObject*) {
    // The exit request is sent to the frame before the dialog closes.
    RequestFrame(LOGIC_REQ_EXIT, 0);
    close();
}

void CEixtDlg::onCancel(CCObject*) { close(); }

// The dialog gets this scene as owner, and its hover list is merged into the scene's. It is added
// at z 200, with the tag only when the tag is 0 or above.
void GameGoing::openDialog(DialogLayer2* dialog, int tag) {
    if (!dialog) return;
    dialog->setOwner(this);
    if (hover_ && dialog->hoverList()) hover_->addObjectsFromArray(dialog->hoverList());
    if (tag >= 0) addChild(dialog, 200, tag);
    else addChild(dialog, 200);
}

void GameGoing::showTip(const wchar_t* text) {
    if (CCTipDialog* tip = CCTipDialog::create()) {
        openDialog(tip, -1);
        // The text is set after the dialog has been added to the scene.
        tip->setText(text);
    }
}

void GameGoing::showModalTip(const wchar_t* text) {
    if (CCTipModelDlg* tip = CCTipModelDlg::create()) {
        openDialog(tip, -1);
        tip->setText(text);
    }
}

void GameGoing::showExitDialog() {
    // Only one exit dialog exists at a time, found by its tag.
    if (getChildByTag(kTagExitDialog) || !logic_) return;
    CEixtDlg* dialog = CEixtDlg::create();
    if (!dialog) return;
    openDialog(dialog, kTagExitDialog);
    wchar_t text[200];
    if (logic_->look_on) {
        // A look-on is shown its blood and the exchange value AddBloodCost gives for it. Anyone
        // else gets a fixed text.
        const int blood = logic_->GetMyBlood();
        FormatWide200(text, L"当前血量为%d,可以兑换晶豆%d,\n\n是否确认退出", blood,
                      rules::AddBloodCost(blood, logic_->exchange_rate));
    } else {
        FormatWide200(text, L"您的血量在本局结束后回兑为晶豆,\n\n是否确认退出");
    }
    dialog->setText(text);
}

// ---- rules -----------------------------------------------------------------------

CCRuleDialog* CCRuleDialog::create() { return MakeDialog<CCRuleDialog>(); }

void CCRuleDialog::createContent() {
    CCSprite* picture = AddPicture(this, res::kRule, VisibleCenter());
    // The close button sits 40 px in from the picture's right edge and 30 px down from its top, or
    // at the centre when the picture is missing.
    const CCPoint at = picture ? ccp(picture->getPosition().x + picture->getContentSize().width / 2 - 40,
                                     picture->getPosition().y + picture->getContentSize().height / 2 - 30)
                               : VisibleCenter();
    addButton(res::kBtnClose, menu_selector(CCRuleDialog::onClose), at);
    setOpacity(1);
}

void CCRuleDialog::onClose(CCObject*) { close(); }

// ---- add blood -----------------------------------------------------------------------

CCAddbloodDialog* CCAddbloodDialog::create() { return MakeDialog<CCAddbloodDialog>(); }

// The old label is removed and a new one is added at z 2. Callers keep the returned pointer for
// the next replacement.
CCLabelTTF* CCAddbloodDialog::replaceLabel(CCLabelTTF* old, int value, const CCPoint& anchor, const ccColor3B& colour,
                                           const CCPoint& at) {
    if (old) old->removeFromParentAndCleanup(true);
    CCLabelTTF* label = CCLabelTTF::labelWithString(Figure(value).c_str(), res::kFontLabel, 14);
    label->setAnchorPoint(anchor);
    label->setColor(colour);
    label->setPosition(at);
    addChild(label, 2);
    return label;
}

void CCAddbloodDialog::createContent() {
    // Every label pointer and value is reset before the parts are built. base_ starts at 0.
    current_ = chosenLabel_ = zero_ = largestLabel_ = nullptr;
    largest_ = chosen_ = base_ = 0;
    AddPicture(this, res::kAddBloodBg, ccp(660, 176));
    zero_ = replaceLabel(nullptr, 0, ccp(1, 0.5f), ccc3(255, 255, 255), ccp(566, 178));
    track_ = AddPicture(this, res::kSliderTrack, ccp(652, 178));
    if ((progress_ = CCSprite::spriteWithFile(res::kSliderProgress))) {
        // Anchored at its left, the progress bar grows rightward from the track's left edge as its
        // x scale rises. It starts at 0, with the thumb at its left end.
        progress_->setAnchorPoint(ccp(0, 0.54f));
        progress_->setPosition(ccp(652 - progress_->getContentSize().width / 2, 178));
        progress_->setScaleX(0);
        addChild(progress_);
        thumb_ = AddPicture(this, res::kSliderThumb, progress_->getPosition());
    }
    addButton(res::kBtnSure, menu_selector(CCAddbloodDialog::onOk), ccp(610, 130));
    addButton(res::kBtnCancel, menu_selector(CCAddbloodDialog::onCancel), ccp(710, 130));
    setOpacity(1);
    setIsTouchEnabled(true);
}

void CCAddbloodDialog::setCurrentBlood(int value) {
    current_ = replaceLabel(current_, value, ccp(0, -1), ccc3(0, 255, 0), ccp(620, 192));
}

void CCAddbloodDialog::setMaxBlood(int value) {
    largest_ = value;
    largestLabel_ = replaceLabel(largestLabel_, value, ccp(0, 0.5f), ccc3(255, 255, 255), ccp(740, 178));
}

void CCAddbloodDialog::setRatio(float r) {
    // The ratio is clamped first, so 1.3 acts as 1. The thumb then sits ratio times the bar's
    // width to the right of the bar's left end.
    r = std::clamp(r, 0.0f, 1.0f);
    if (progress_) {
        progress_->setScaleX(r);
        if (thumb_)
            thumb_->setPosition(ccp(progress_->getPosition().x + r * progress_->getContentSize().width,
                                    progress_->getPosition().y));
    }
    // The chosen amount comes from rules::ChosenBlood and is shown in black above the slider.
    chosen_ = rules::ChosenBlood(largest_, base_, r);
    chosenLabel_ = replaceLabel(chosenLabel_, chosen_, ccp(0.5f, -1), ccc3(0, 0, 0), ccp(722, 192));
}

bool CCAddbloodDialog::touchBegan(const CCPoint& p) {
    if (!track_) return false;
    const CCRect box = track_->boundingBox();
    // The hit box reaches 3 px further left, 5 px right, 5 px lower and 11 px higher than the
    // track. A drag starts only when the touch begins inside it.
    const CCRect widened(box.origin.x - 3, box.origin.y - 5, box.size.width + 8, box.size.height + 16);
    dragging_ = widened.containsPoint(p);
    return dragging_;
}

void CCAddbloodDialog::touchMoved(const CCPoint& p) {
    if (!dragging_ || !track_) return;
    const float width = track_->getContentSize().width;
    if (width <= 0) return;
    // The left edge is the track's centre minus half its width minus 4, cut to a whole number.
    // With centre 652 and width 200 the edge is 548, and a touch at x 648 gives ratio 0.5.
    const float left = static_cast<float>(static_cast<int>(track_->getPosition().x - width / 2 - 4));
    setRatio((p.x - left) / width);
}

void CCAddbloodDialog::ccTouchesBegan(CCSet* touches, CCEvent*) { touchBegan(TouchPoint(touches)); }
void CCAddbloodDialog::ccTouchesMoved(CCSet* touches, CCEvent*) { touchMoved(TouchPoint(touches)); }

void CCAddbloodDialog::ccTouchesEnded(CCSet* touches, CCEvent*) {
    // The last point is applied before dragging stops.
    touchMoved(TouchPoint(touches));
    dragging_ = false;
}

void CCAddbloodDialog::ccTouchesCancelled(CCSet*, CCEvent*) { dragging_ = false; }

void CCAddbloodDialog::onOk(CCObject*) {
    // The chosen amount goes to the owner. sendAddBlood ignores 0.
    if (owner_) owner_->sendAddBlood(chosen_);
    close();
}

void CCAddbloodDialog::onCancel(CCObject*) { close(); }

void GameGoing::openAddBloodDialog() {
    if (!logic_) return;
    const int blood = logic_->GetMyBlood();
    // A player with no blood gets no dialog.
    if (blood == 0) return;
    CCAddbloodDialog* dialog = CCAddbloodDialog::create();
    if (!dialog) return;
    openDialog(dialog, kTagAddBloodDialog);
    refreshAddBloodDialog();
}

void GameGoing::refreshAddBloodDialog() {
    auto* dialog = dynamic_cast<CCAddbloodDialog*>(getChildByTag(kTagAddBloodDialog));
    if (!dialog || !logic_) return;
    const int blood = logic_->GetMyBlood();
    dialog->setCurrentBlood(blood);
    // The slider's top is max_blood minus the current blood, floored at 0, and it starts full.
    // With max_blood 100 and blood 30 it offers 70.
    dialog->setMaxBlood(std::max(0, logic_->max_blood - blood));
    dialog->setRatio(1.0f);
}

void GameGoing::sendAddBlood(int amount) {
    if (amount == 0 || !logic_) return;
    sendLog(u"发送补血请求");
    protocol::CMD_CastMagic_Req request;
    request.nValue0 = 1;
    request.nValue1 = 2;
    // The cost is the amount passed through AddBloodCost with the table's exchange rate.
    request.nCost = rules::AddBloodCost(amount, logic_->exchange_rate);
    sendToFrame(request);
}

// ---- expressions -----------------------------------------------------------------------

CCExpressionDialog* CCExpressionDialog::create() { return MakeDialog<CCExpressionDialog>(); }

void CCExpressionDialog::createContent() {
    CCSprite* bg = AddPicture(this, res::kExpressionPickerBg, ccp(660, 200));
    const CCSize size = bg ? bg->getContentSize() : CCSize(0, 0);
    const auto& table = ExpressionTable();
    if (!hover_) hover_ = new CCArray;
    if (!items_) items_ = new CCArray;
    // Nine icons form a 3 by 3 grid from the backing's top left, 66 px apart across and 76 px
    // down. Icon 4 sits in column 1, row 1.
    for (int i = 0; i < 9; ++i) {
        // Each icon uses the 64 by 64 square at the top left of its file.
        CCSprite* icon = CCSprite::spriteWithFile(res::ExpressionIcon(i).c_str(), CCRect(0, 0, 64, 64));
        CCSpriteforMenu* normal = CCSpriteforMenu::createWithSprite(icon);
        if (!normal) continue;
        if (CCSprite* frame = CCSprite::spriteWithFile(res::kExpressionPickerSel)) {
            // An index beyond the table gets an empty name. The name is bounded by rules::Bounded
            // before conversion.
            const std::u16string name =
                static_cast<std::size_t>(i) < table.size()
                    ? std::u16string(table[static_cast<std::size_t>(i)].name.begin(), table[static_cast<std::size_t>(i)].name.end())
                    : std::u16string();
            CCLabelTTF* label = CCLabelTTF::labelWithString(text::to_utf8(rules::Bounded(name, 257)).c_str(), "", 12);
            label->setPosition(ccp(32, -9));
            frame->addChild(label);
            SetHoverImage(normal, frame);
        }
        normal->hoverList = hover_;
        hover_->addObject(normal);
        CCMenuItemSprite* item =
            CCMenuItemSprite::itemFromNormalSprite(normal, nullptr, this, menu_selector(CCExpressionDialog::onExpressionSelected));
        // The tag is the icon's index, which onExpressionSelected reads back.
        item->setTag(i);
        item->setPosition(ccp(static_cast<float>(static_cast<int>(660 - size.width / 2 + 50 + (i % 3) * 66)),
                              static_cast<float>(static_cast<int>(200 + size.height / 2 - 70 - (i / 3) * 76))));
        items_->addObject(item);
    }
    setOpacity(0);
}

void CCExpressionDialog::onExpressionSelected(CCObject* sender) {
    auto* item = dynamic_cast<CCNode*>(sender);
    if (owner_ && item) owner_->sendExpression(item->getTag());
    close();
}

void GameGoing::sendExpression(int n) {
    if (!logic_) return;
    protocol::CMDMS_ChatAct act;
    act.nValue0 = 0;
    act.nPlayerId = logic_->my_info.userId;
    act.nValue2 = 0;
    // The expression's index goes out one higher than the table index, along with the player's own
    // user id.
    act.nValue3 = n + 1;
    act.nValue4 = 0;
    sendToFrame(act);
}

void GameGoing::playExpression(int v, int n) {
    if (!validView(v)) return;
    // The seat's last expression goes first, whether this one plays or not.
    RemoveNode(bubbles_[static_cast<std::size_t>(v)], true);
    RemoveNode(animations_[static_cast<std::size_t>(v)], true);
    const auto& table = ExpressionTable();
    // Only indices inside the expression table are played.
    if (n < 0 || static_cast<std::size_t>(n) >= table.size()) {  // an unknown expression is refused
        logf(u"表情编号%d不存在", n);
        return;
    }
    // Without its cells or its sheet the expression has nothing to play, and
    // nothing would ever take its bubble down: it is refused. So is a cut
    // into cells of no pixel (more rows or columns than the sheet has).
    const ExpressionEntry& entry = table[static_cast<std::size_t>(n)];
    CCSpriteBatchNode* sheet =
        entry.hasCells ? CCSpriteBatchNode::batchNodeWithFile(res::ExpressionSheet(n).c_str()) : nullptr;
    CHelperbase cells;
    const bool cut = sheet && cells.initWithBatch(sheet, entry.rows, entry.columns) && cells.cellWidth > 0 &&
                     cells.cellHeight > 0;
    // No cell outside the sheet (the count of cells is below the sheet's pixels).
    const int frames =
        cut ? static_cast<int>(std::clamp<std::int64_t>(entry.frames, 0, std::int64_t{entry.rows} * entry.columns)) : 0;
    CCSprite* animation = frames > 0 ? CCSprite::spriteWithTexture(sheet->getTexture(),
                                                                   CCRect(0, 0, static_cast<float>(cells.cellWidth),
                                                                          static_cast<float>(cells.cellHeight)))
                                     : nullptr;
    if (!animation) {
        logf(u"表情%d没有动画，不显示", n);
        return;
    }

    const CCPoint spot = layout_.seatSpot(v);
    // The bubble's side depends on whether the seat spot lies more than 10 px left of centre. View
    // 3 places it 32 px above the spot instead of 64.
    const bool left = spot.x < VisibleCenter().x - 10;
    const float y = static_cast<float>(static_cast<int>(v == 3 ? spot.y + 32 : spot.y + 64));
    CCSprite* bubble = CCSprite::spriteWithFile(left ? res::kExpressionBubbleLeft : res::kExpressionBubbleRight);
    if (!bubble) return;
    bubble->setPosition(ccp(left ? spot.x + 60 : spot.x - 66, y));
    addChild(bubble, 198);
    bubbles_[static_cast<std::size_t>(v)] = bubble;

    CCArray* frameList = new CCArray;
    for (int i = 0; i < frames; ++i) {
        // Frames are cut row by row: with 4 columns, frame 5 is column 1 of row 1.
        const CCRect rect(static_cast<float>((i % cells.columns) * cells.cellWidth),
                          static_cast<float>((i / cells.columns) * cells.cellHeight),
                          static_cast<float>(cells.cellWidth), static_cast<float>(cells.cellHeight));
        frameList->addObject(CCSpriteFrame::frameWithTexture(sheet->getTexture(), rect));
    }
    animation->setPosition(ccp(bubble->getPosition().x, bubble->getPosition().y + 10));
    animation->setTag(kTagExpression);
    addChild(animation, 199);
    animations_[static_cast<std::size_t>(v)] = animation;
    // Each frame lasts 0.1 s. The clip repeats entry.loops times, with a negative count treated as
    // 0, and then onActionDone gets the view as data.
    CCAnimation* clip = CCAnimation::animationWithFrames(frameList, 0.1f);
    animation->runAction(CCSequence::actionOneTwo(
        CCRepeat::actionWithAction(CCAnimate::actionWithAnimation(clip), static_cast<unsigned>(std::max(entry.loops, 0))),
        CCCallFuncND::actionWithTarget(this, callfuncND_selector(GameGoing::onActionDone),
                                       reinterpret_cast<void*>(static_cast<std::intptr_t>(v)))));
    // The frame list is released once the clip has been built from it.
    frameList->release();
}
