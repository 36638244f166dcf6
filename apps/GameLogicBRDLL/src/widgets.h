// Sprites with a hover image, and the scene's dialogs.
#pragma once

#include <cocos2d.h>

#include <string>

// A sprite that shows its hover image while the mouse is over it.
class CCSpriteforMouseMove : public cocos2d::CCSprite {
public:
    // Shows the hover image when `p` (scene coordinates) is inside the
    // rectangle of the content size centred on the sprite; false outside
    // or without a hover image.
    virtual bool checkHover(const cocos2d::CCPoint& p);
    virtual bool isMenuSprite() const { return false; }

    cocos2d::CCArray* hoverList = nullptr;  // the list it belongs to (not retained)
    cocos2d::CCSprite* hoverImage = nullptr;

protected:
    bool hoverAt(const cocos2d::CCPoint& centre, const cocos2d::CCPoint& p);
};

// The normal image of a menu item: the rectangle is centred on the item's
// place in the scene.
class CCSpriteforMenu : public CCSpriteforMouseMove {
public:
    static CCSpriteforMenu* createWithSprite(cocos2d::CCSprite* sprite);
    bool checkHover(const cocos2d::CCPoint& p) override;
};

void SetHoverImage(CCSpriteforMouseMove* sprite, cocos2d::CCSprite* hover);

// A button from a 1 x 4 sheet (normal, hover, pressed, disabled) whose
// normal image joins `hoverList`.
cocos2d::CCMenuItemSprite* MakeSheetButton(const char* image, cocos2d::CCObject* target,
                                           cocos2d::SEL_MenuHandler selector, cocos2d::CCArray* hoverList);

class GameGoing;

// A colour layer over the view with its own buttons and text.
class DialogLayer2 : public cocos2d::CCLayerColor {
public:
    ~DialogLayer2() override;
    virtual bool initDialog();
    virtual void createContent() = 0;
    virtual void setText(const wchar_t* text);
    virtual GameGoing* getOwner() const { return owner_; }
    virtual void setOwner(GameGoing* owner) { owner_ = owner; }
    void closeButton(cocos2d::CCObject*) { close(); }
    cocos2d::CCArray* hoverList() const { return hover_; }
    cocos2d::CCLabelTTF* text() const { return text_; }
    cocos2d::CCMenu* menu() const { return menu_; }
    // A 1 x 4 sheet button of this dialog (its hover image joins the
    // dialog's hover list).
    cocos2d::CCMenuItem* addButton(const char* image, cocos2d::SEL_MenuHandler callback,
                                   const cocos2d::CCPoint& position);
    void close();

protected:
    GameGoing* owner_ = nullptr;
    cocos2d::CCMenu* menu_ = nullptr;
    cocos2d::CCArray* items_ = nullptr;
    cocos2d::CCArray* hover_ = nullptr;
    cocos2d::CCLabelTTF* text_ = nullptr;
};

// Creates and initialises a dialog (autoreleased), or null.
template <class D>
D* MakeDialog() {
    auto* d = new D;
    if (!d->initDialog()) {
        delete d;
        return nullptr;
    }
    d->autorelease();
    return d;
}

// A tip without buttons ("Images/tips_bgs.png").
class CCTipDlgNobtn : public DialogLayer2 {
public:
    static CCTipDlgNobtn* create();
    void createContent() override;
};

// A tip with an OK button that closes it.
class CCTipDialog : public DialogLayer2 {
public:
    static CCTipDialog* create();
    void createContent() override;
    virtual void onOk(cocos2d::CCObject* sender);
};

// A modal tip: nothing under it takes touches while it is shown.
class CCTipModelDlg : public DialogLayer2 {
public:
    static CCTipModelDlg* create();
    void createContent() override;
    virtual void onOk(cocos2d::CCObject* sender);
    virtual void onClose(cocos2d::CCObject* sender);
    void registerWithTouchDispatcher() override;
    bool ccTouchBegan(cocos2d::CCTouch* touch, cocos2d::CCEvent* event) override;
    void ccTouchMoved(cocos2d::CCTouch* touch, cocos2d::CCEvent* event) override;
    void ccTouchEnded(cocos2d::CCTouch* touch, cocos2d::CCEvent* event) override;
    void ccTouchCancelled(cocos2d::CCTouch* touch, cocos2d::CCEvent* event) override;

protected:
    bool menuHasTouch_ = false;
};

// The exit confirmation: OK asks the frame to end the game.
class CEixtDlg : public CCTipModelDlg {
public:
    static CEixtDlg* create();
    void createContent() override;
    void onOk(cocos2d::CCObject* sender) override;
    virtual void onCancel(cocos2d::CCObject* sender);
    void setText(const wchar_t* text) override;
};

// The rules picture with a close button.
class CCRuleDialog : public DialogLayer2 {
public:
    static CCRuleDialog* create();
    void createContent() override;
    void onClose(cocos2d::CCObject* sender);
};

// The add-blood slider: from 0 to the largest amount a player may add.
class CCAddbloodDialog : public DialogLayer2 {
public:
    static CCAddbloodDialog* create();
    void createContent() override;
    void setCurrentBlood(int value);
    void setMaxBlood(int value);
    void setRatio(float r);
    int chosen() const { return chosen_; }
    int largest() const { return largest_; }
    void onOk(cocos2d::CCObject* sender);
    void onCancel(cocos2d::CCObject* sender);
    // Dragging on the track (scene points).
    bool touchBegan(const cocos2d::CCPoint& p);
    void touchMoved(const cocos2d::CCPoint& p);
    void ccTouchesBegan(cocos2d::CCSet* touches, cocos2d::CCEvent* event) override;
    void ccTouchesMoved(cocos2d::CCSet* touches, cocos2d::CCEvent* event) override;
    void ccTouchesEnded(cocos2d::CCSet* touches, cocos2d::CCEvent* event) override;
    void ccTouchesCancelled(cocos2d::CCSet* touches, cocos2d::CCEvent* event) override;

private:
    cocos2d::CCLabelTTF* replaceLabel(cocos2d::CCLabelTTF* old, int value, const cocos2d::CCPoint& anchor,
                                      const cocos2d::ccColor3B& colour, const cocos2d::CCPoint& at);
    cocos2d::CCLabelTTF *current_ = nullptr, *chosenLabel_ = nullptr, *zero_ = nullptr, *largestLabel_ = nullptr;
    cocos2d::CCSprite *progress_ = nullptr, *thumb_ = nullptr, *track_ = nullptr;
    bool dragging_ = false;
    int largest_ = 0, chosen_ = 0, base_ = 0;
};

// The picker of nine expressions.
class CCExpressionDialog : public DialogLayer2 {
public:
    static CCExpressionDialog* create();
    void createContent() override;
    void onExpressionSelected(cocos2d::CCObject* sender);
};
