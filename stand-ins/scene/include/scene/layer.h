// Scenes, layers, colour layers and menus.
#pragma once

#include "scene/sprite.h"
#include "scene/touch.h"

namespace cocos2d {

class CCScene : public CCNode {
public:
    static CCScene* node();  // autoreleased
};

// A node that can take touches: while it runs with touches enabled it is a
// standard handler of the dispatcher (registerWithTouchDispatcher may make
// it a targeted one instead).
class CCLayer : public CCNode, public CCTouchDelegate {
public:
    static CCLayer* node();
    bool init() override;
    void onEnter() override;
    void onExit() override;
    virtual void registerWithTouchDispatcher();
    void setIsTouchEnabled(bool enabled);
    bool getIsTouchEnabled() const { return touchEnabled_; }

protected:
    bool touchEnabled_ = false;
};

// A layer covering its content size with a colour.
class CCLayerColor : public CCLayer, public CCRGBAProtocol {
public:
    static CCLayerColor* layerWithColor(const ccColor4B& color);
    virtual bool initWithColor(const ccColor4B& color);
    void draw(Renderer& r, const Affine& world) override;
};

// A button: calls target->selector(this) when activated.
class CCMenuItem : public CCNode {
public:
    void setTarget(CCObject* target, SEL_MenuHandler selector) { target_ = target, selector_ = selector; }
    virtual void activate();
    virtual void selected() { selected_ = true; }
    virtual void unselected() { selected_ = false; }
    virtual void setIsEnabled(bool enabled) { enabled_ = enabled; }
    bool getIsEnabled() const { return enabled_; }
    bool getIsSelected() const { return selected_; }
    CCRect rect() const;  // in the parent's coordinates

protected:
    CCObject* target_ = nullptr;
    SEL_MenuHandler selector_ = nullptr;
    bool enabled_ = true;
    bool selected_ = false;
};

// A button of three images: normal, selected (pressed) and disabled.
class CCMenuItemSprite : public CCMenuItem {
public:
    static CCMenuItemSprite* itemFromNormalSprite(CCNode* normal, CCNode* selected, CCNode* disabled = nullptr,
                                                  CCObject* target = nullptr, SEL_MenuHandler selector = nullptr);
    static CCMenuItemSprite* itemFromNormalSprite(CCNode* normal, CCNode* selected, CCObject* target,
                                                  SEL_MenuHandler selector) {
        return itemFromNormalSprite(normal, selected, nullptr, target, selector);
    }
    CCNode* getNormalImage() const { return normal_; }
    CCNode* getSelectedImage() const { return selected_img_; }
    CCNode* getDisabledImage() const { return disabled_; }
    void selected() override;
    void unselected() override;
    void setIsEnabled(bool enabled) override;

private:
    void show();
    CCNode* normal_ = nullptr;
    CCNode* selected_img_ = nullptr;
    CCNode* disabled_ = nullptr;
};

// Items shown one at a time; activating shows the next, then calls back.
class CCMenuItemToggle : public CCMenuItem {
public:
    // Null-terminated list of items.
    static CCMenuItemToggle* itemWithTarget(CCObject* target, SEL_MenuHandler selector, CCMenuItem* item, ...);
    ~CCMenuItemToggle() override;
    void activate() override;
    void selected() override;
    void unselected() override;
    void setIsEnabled(bool enabled) override;
    unsigned getSelectedIndex() const { return index_; }
    void setSelectedIndex(unsigned i);
    CCMenuItem* selectedItem() const;

private:
    CCArray* items_ = nullptr;
    unsigned index_ = 0;
};

// A layer of buttons: a targeted handler of priority kCCMenuTouchPriority
// that swallows the touches it claims (those that begin on an enabled,
// visible item); the item is activated when the touch ends on it.
class CCMenu : public CCLayer {
public:
    static CCMenu* menuWithItem(CCMenuItem* item);
    // Null-terminated list.
    static CCMenu* menuWithItems(CCMenuItem* item, ...);
    static CCMenu* menuWithArray(CCArray* items);
    void registerWithTouchDispatcher() override;
    bool ccTouchBegan(CCTouch* touch, CCEvent* e) override;
    void ccTouchMoved(CCTouch* touch, CCEvent* e) override;
    void ccTouchEnded(CCTouch* touch, CCEvent* e) override;
    void ccTouchCancelled(CCTouch* touch, CCEvent* e) override;
    void removeChild(CCNode* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

private:
    CCMenuItem* itemForTouch(CCTouch* touch);
    CCMenuItem* selected_ = nullptr;
};

}  // namespace cocos2d
