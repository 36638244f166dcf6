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

// The normal image of a menu item: the rectangle is centred on the item.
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
    cocos2d::CCArray* hoverList() const { return hover_; }
    cocos2d::CCLabelTTF* text() const { return text_; }
    void close();

protected:
    GameGoing* owner_ = nullptr;
    cocos2d::CCMenu* menu_ = nullptr;
    cocos2d::CCArray* items_ = nullptr;
    cocos2d::CCArray* hover_ = nullptr;
    cocos2d::CCLabelTTF* text_ = nullptr;
};

// A tip without buttons ("Images/tips_bgs.png").
class CCTipDlgNobtn : public DialogLayer2 {
public:
    static CCTipDlgNobtn* create();
    void createContent() override;
};
