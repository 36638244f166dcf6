// The Niu-Niu table: the one layer of the plug-in's scene.
#pragma once

#include "sheets.h"
#include "table_layout.h"
#include "widgets.h"

#include "gamelogic/game_logic.h"
#include "protocol/game_messages.h"

#include <cocos2d.h>

#include <array>
#include <string>
#include <vector>

class IGameLogicBR;

// Tags of the layer's children and of the scene's buttons.
enum SceneTag {
    kTagLayer = 0,
    kTagRules = 1,
    kTagAddBlood = 2,
    kTagTableTip = 3,
    kTagMultiplier = 4,
    kTagExpression = 5,
    kTagSitDown = 7,  // 7 + view position
    kTagExpressions = 13,
    kTagNoAutoReady = 14,
    kTagContinue = 15,
    kTagBet = 17,
    kTagArranged = 18,
    kTagAddBloodDialog = 19,
    kTagRulesDialog = 20,
    kTagExpressionDialog = 21,
    kTagWaitingTip = 28,
    kTagExitDialog = 29,
};

// Text cells of "Images/text.png".
constexpr int kTextWaiting = 24;

struct SeatView {
    int state = 0;  // 0 empty, 1 waiting, 2 playing
    cocos2d::CCSprite* faceFrame = nullptr;
    cocos2d::CCSprite* head = nullptr;
    CCSpriteforNum* score = nullptr;
    cocos2d::CCLabelTTF* name = nullptr;
    cocos2d::CCLabelTTF* blood = nullptr;
    cocos2d::CCSprite* waiting = nullptr;
    CCardlist cards;
    cocos2d::CCSprite* handType = nullptr;
    cocos2d::CCSprite* handBadge = nullptr;
    CCSpriteforchip* chips = nullptr;
};

class GameGoing : public cocos2d::CCLayer {
public:
    // A scene holding one GameGoing with tag 0 (an empty scene when it fails).
    static cocos2d::CCScene* scene();
    ~GameGoing() override;

    bool init() override;
    virtual cocos2d::CCSprite* getBackground() const { return background_; }
    virtual void setBackground(cocos2d::CCSprite* s) { background_ = s; }
    virtual cocos2d::CCSprite* getDesk() const { return desk_; }
    virtual void setDesk(cocos2d::CCSprite* s) { desk_ = s; }
    virtual IGameLogicBR* getLogic() const { return logic_; }
    virtual void setLogic(IGameLogicBR* logic) { logic_ = logic; }

    // Seats by view position; negative positions are ignored.
    void setSeatState(int v, int state);
    void setSeatHead(int v, int face);
    void setSeatName(const char* ansiText, int v);
    void setSeatBlood(int v, int blood);
    void setBanker(int v, bool animate);
    void showSeatDone(int v);
    void enableEmptySeats(bool enabled);
    // The waiting tip while fewer than two players sit (the logic's count).
    void updateWaitingTip();
    // Where the bottom seat is drawn: aside while the player holds a seat.
    void placeOwnSeat(bool lookOn) { layout_.placeOwnSeat(lookOn); }
    const TableLayout& layout() const { return layout_; }

    // Clock.
    void startCountdown(int seconds);
    void stopCountdown();
    void countdownTick(cocos2d::ccTime dt);

    // Table.
    void showTableTip(const char* ansiText);
    void resetTable();
    void onActionDone(cocos2d::CCNode* node, void* value);
    void showArrangePrompt();
    void clearArrangePrompt();
    void hideDoneMarks();

    // Cards (cards.cpp).
    void startDeal(int count, const protocol::CardBytes& cards);
    void dealStep(cocos2d::ccTime dt);
    void showSeatCards(int v, const protocol::CardBytes& cards, int count);
    void showHand(int handType, int v, const protocol::CardBytes& cards);
    void raiseSeatCard(int v, int value);

    // Chips, bets and scores (chips.cpp).
    void showBetButtons();
    void clearBetButtons();
    void throwChips(int v, int amount);
    void removeSeatChips(int v);
    void showSeatScore(int v, int score);

    // Card picking while arranging (a touch in scene coordinates).
    void ccTouchesEnded(cocos2d::CCSet* touches, cocos2d::CCEvent* event) override;
    void pickCardAt(const cocos2d::CCPoint& p);

    // Dialogs and expressions (dialogs.cpp).
    void showTip(const wchar_t* text);
    void showModalTip(const wchar_t* text);
    void showExitDialog();
    void openAddBloodDialog();
    void refreshAddBloodDialog();
    void sendAddBlood(int amount);
    void playExpression(int v, int n);
    void sendExpression(int n);
    // Opens a dialog over the table: owner, hover images, z 200, tag.
    void openDialog(class DialogLayer2* dialog, int tag);

    // Input.
    cocos2d::CCMenuItem* addMenuButton(const char* image, const cocos2d::CCPoint& position);
    void menuCallback(cocos2d::CCObject* sender);
    void onMouseMove(const cocos2d::CCPoint& p);
    void activateMenuItem(int tag);

    // Requests to the frame.
    void sendToFrame(protocol::CMD_base& message);
    void sendLog(const char* ansiText);
    void sendLog(const char16_t* text);  // converted to the ANSI code page
    void sendChatLine(const wchar_t* text, COLORREF colour, bool newLine);
    // A log line from a UTF-16 format (converted to the ANSI code page),
    // cut to 256 characters.
    void logf(const char16_t* format, ...);
    void playEffect(const char* path);

    cocos2d::CCArray* hoverList() const { return hover_; }
    const SeatView& seat(int v) const { return seats_[static_cast<std::size_t>(v)]; }
    cocos2d::CCSprite* bankerMark() const { return banker_; }
    cocos2d::CCSprite* clock() const { return clock_; }
    CCSpriteforNum* clockNumber() const { return clockNumber_; }
    cocos2d::CCSprite* deck() const { return deck_; }
    cocos2d::CCSprite* doneMark(int v) const { return done_[static_cast<std::size_t>(v)]; }
    cocos2d::CCMenu* menu() const { return menu_; }
    cocos2d::CCMenuItem* seatItem(int v) const { return seatItems_[static_cast<std::size_t>(v)]; }
    cocos2d::CCMenuItem* menuItem(int tag) const;
    const CCardlist& ownCards() const { return ownCards_; }
    const std::vector<int>& selectedCards() const { return selected_; }
    cocos2d::CCSprite* betPrompt() const { return betPrompt_; }
    cocos2d::CCSprite* arrangePrompt() const { return arrangePrompt_; }
    cocos2d::CCSprite* expressionAnimation(int v) const { return animations_[static_cast<std::size_t>(v)]; }
    cocos2d::CCSprite* expressionBubble(int v) const { return bubbles_[static_cast<std::size_t>(v)]; }
    CHelperbase& multiplierCells() { return multiplierCells_; }

    bool musicOn = false;
    bool effectsOn = false;

private:
    cocos2d::CCSpriteBatchNode* addSheet(const char* image, int z);
    cocos2d::CCMenuItemToggle* addCheckBox(int firstNormal, int firstSelected, const cocos2d::CCPoint& position,
                                           int tag);
    void addToMenu(cocos2d::CCMenuItem* item);
    // Hides, disables and drops the menu's item with `tag` (and its hover image).
    bool removeMenuItem(int tag);
    // Every bet button and the bet prompt.
    void removeBetButtons();
    static bool validView(int v) { return TableLayout::validView(v); }
    // A flying chip stack landed on view position v.
    void landChips(cocos2d::CCNode* node, int v);

    TableLayout layout_;
    cocos2d::CCSprite* background_ = nullptr;
    cocos2d::CCSprite* desk_ = nullptr;
    CHelperbase scoreCells_, clockCells_, textCells_, multiplierCells_, chipCells_, sofaCells_;
    std::array<cocos2d::CCSprite*, rules::kSeats> sofas_{};
    std::array<cocos2d::CCSprite*, rules::kSeats> done_{};
    std::array<cocos2d::CCMenuItem*, rules::kSeats> seatItems_{};
    CHelperbase checkboxCells_;
    CCardHelper cardCells_;
    CCardlist ownCards_;
    cocos2d::CCSprite* deck_ = nullptr;
    cocos2d::CCSprite* tray_ = nullptr;
    std::uint8_t dealt_[5] = {};
    int dealStep_ = 0, dealCount_ = 0;
    cocos2d::CCSprite* clock_ = nullptr;
    cocos2d::CCSprite* banker_ = nullptr;
    cocos2d::CCSprite* betPrompt_ = nullptr;
    cocos2d::CCSprite* arrangePrompt_ = nullptr;
    CCSpriteforNum* clockNumber_ = nullptr;
    // Whether the table tips' lines are still shown, by line; a line's label
    // clears its own when it goes.
    std::vector<bool> tipLines_;
    std::array<cocos2d::CCSprite*, rules::kSeats> bubbles_{};
    std::array<cocos2d::CCSprite*, rules::kSeats> animations_{};
    IGameLogicBR* logic_ = nullptr;
    std::vector<int> selected_;
    std::array<SeatView, rules::kSeats> seats_{};
    cocos2d::CCArray* hover_ = nullptr;
    cocos2d::CCMenu* menu_ = nullptr;
};

// Removes a node from its parent and forgets it.
template <class T>
void RemoveNode(T*& node, bool cleanup) {
    if (!node) return;
    node->removeFromParentAndCleanup(cleanup);
    node = nullptr;
}

// Formats UTF-16 text into a buffer of 200 characters.
void FormatWide200(wchar_t* buffer, const wchar_t* format, ...);
