/*
 * Builds scenes, layers, solid-color layers and touch menus on top of CCNode. Layers join the
 * shared touch dispatcher only while they are part of a running tree, registering in onEnter and
 * leaving in onExit. Menu items call a target's member selector with themselves; sprite items show
 * one of up to three child images, and toggles cycle through a retained list, keeping only the
 * chosen item as a child. CCMenu selects and retains the visible, enabled item under a starting
 * touch, follows it as the touch moves, and activates it only if the touch ends over the same
 * item.
 */
#include "scene/layer.h"

#include "scene/director.h"

#include <cstdarg>

namespace cocos2d {

CCScene* CCScene::node() {
    auto* s = new CCScene;
    // The scene takes the window size at creation; with no view this is 0x0.
    s->setContentSize(CCDirector::sharedDirector()->getWinSize());
    s->autorelease();
    return s;
}

CCLayer* CCLayer::node() {
    auto* l = new CCLayer;
    // Nothing else refers to the new layer yet, so a failed init deletes it directly instead of
    // releasing it.
    if (!l->init()) {
        delete l;
        return nullptr;
    }
    l->autorelease();
    return l;
}

bool CCLayer::init() {
    setContentSize(CCDirector::sharedDirector()->getWinSize());
    return true;
}

void CCLayer::registerWithTouchDispatcher() { CCTouchDispatcher::sharedDispatcher()->addStandardDelegate(this, 0); }

void CCLayer::setIsTouchEnabled(bool enabled) {
    if (touchEnabled_ == enabled) return;
    touchEnabled_ = enabled;
    // Off a running tree only the flag changes; onEnter registers the layer later.
    if (!running_) return;
    if (enabled) registerWithTouchDispatcher();
    else CCTouchDispatcher::sharedDispatcher()->removeDelegate(this);
}

void CCLayer::onEnter() {
    if (touchEnabled_) registerWithTouchDispatcher();
    CCNode::onEnter();
}

void CCLayer::onExit() {
    if (touchEnabled_) CCTouchDispatcher::sharedDispatcher()->removeDelegate(this);
    CCNode::onExit();
}

CCLayerColor* CCLayerColor::layerWithColor(const ccColor4B& color) {
    auto* l = new CCLayerColor;
    if (!l->initWithColor(color)) {
        delete l;
        return nullptr;
    }
    l->autorelease();
    return l;
}

bool CCLayerColor::initWithColor(const ccColor4B& color) {
    if (!CCLayer::init()) return false;
    color_ = ccc3(color.r, color.g, color.b);
    opacity_ = color.a;
    return true;
}

void CCLayerColor::draw(Renderer& r, const Affine& world) {
    // A fully transparent layer issues no draw at all.
    if (opacity_ == 0) return;
    Quad q;
    q.corner[0] = world.apply({0, 0});
    q.corner[1] = world.apply({size_.width, 0});
    q.corner[2] = world.apply({size_.width, size_.height});
    q.corner[3] = world.apply({0, size_.height});
    q.r = color_.r, q.g = color_.g, q.b = color_.b, q.a = opacity_;
    // The quad is drawn with no texture, filled with the layer color and opacity.
    r.drawQuad(nullptr, q);
}

// ---- menu items ------------------------------------------------------------

void CCMenuItem::activate() {
    // The handler runs only when the item is enabled and both target and selector are set; it
    // receives this item.
    if (enabled_ && target_ && selector_) (target_->*selector_)(this);
}

// Example: position (100, 50), size 40x20 and anchor (0.5, 0.5) give the rect (80, 40, 40, 20).
CCRect CCMenuItem::rect() const {
    return CCRect(position_.x - size_.width * anchor_.x, position_.y - size_.height * anchor_.y, size_.width,
                  size_.height);
}

CCMenuItemSprite* CCMenuItemSprite::itemFromNormalSprite(CCNode* normal, CCNode* selected, CCNode* disabled,
                                                         CCObject* target, SEL_MenuHandler selector) {
    if (!normal) return nullptr;
    auto* item = new CCMenuItemSprite;
    item->anchor_ = CCPoint(0.5f, 0.5f);
    item->setTarget(target, selector);
    item->normal_ = normal;
    // All images become children of the item and are pinned to its origin, so they overlap exactly
    // and only visibility picks one.
    item->addChild(normal);
    if (selected) item->addChild(selected);
    if (disabled) item->addChild(disabled);
    item->selected_img_ = selected;
    item->disabled_ = disabled;
    normal->setAnchorPoint(CCPoint(0, 0));
    normal->setPosition(CCPoint(0, 0));
    for (CCNode* n : {selected, disabled})
        if (n) {
            n->setAnchorPoint(CCPoint(0, 0));
            n->setPosition(CCPoint(0, 0));
        }
    // The item takes its size from the normal image.
    item->setContentSize(normal->getContentSize());
    item->show();
    item->autorelease();
    return item;
}

void CCMenuItemSprite::show() {
    // Example: a disabled item with no disabled image falls back to the normal image, and a
    // pressed item with no selected image also stays normal.
    bool pressed = enabled_ && selected_ && selected_img_;
    bool off = !enabled_ && disabled_;
    normal_->setIsVisible(!pressed && !off);
    if (selected_img_) selected_img_->setIsVisible(pressed);
    if (disabled_) disabled_->setIsVisible(off);
}

void CCMenuItemSprite::selected() {
    CCMenuItem::selected();
    show();
}
void CCMenuItemSprite::unselected() {
    CCMenuItem::unselected();
    show();
}
void CCMenuItemSprite::setIsEnabled(bool enabled) {
    CCMenuItem::setIsEnabled(enabled);
    show();
}

CCMenuItemToggle* CCMenuItemToggle::itemWithTarget(CCObject* target, SEL_MenuHandler selector, CCMenuItem* item,
                                                   ...) {
    auto* t = new CCMenuItemToggle;
    t->anchor_ = CCPoint(0.5f, 0.5f);
    t->setTarget(target, selector);
    t->items_ = new CCArray;
    va_list args;
    va_start(args, item);
    // The variable list must end with a null pointer; each item is retained by items_.
    for (CCMenuItem* i = item; i; i = va_arg(args, CCMenuItem*)) t->items_->addObject(i);
    va_end(args);
    // Setting index_ to ~0u makes setSelectedIndex(0) differ from the current index, so the first
    // item is actually installed.
    t->index_ = ~0u;
    t->setSelectedIndex(0);
    t->autorelease();
    return t;
}

CCMenuItemToggle::~CCMenuItemToggle() { items_->release(); }

CCMenuItem* CCMenuItemToggle::selectedItem() const {
    return static_cast<CCMenuItem*>(items_->objectAtIndex(index_));
}

void CCMenuItemToggle::setSelectedIndex(unsigned i) {
    // An out-of-range index or the current one leaves the toggle unchanged.
    if (i == index_ || i >= items_->count()) return;
    // The old item is detached without cleanup, so its actions and schedules survive while items_
    // keeps it alive.
    if (CCMenuItem* old = selectedItem()) removeChild(old, false);
    index_ = i;
    CCMenuItem* item = selectedItem();
    addChild(item);
    item->setAnchorPoint(CCPoint(0, 0));
    item->setPosition(CCPoint(0, 0));
    // The toggle takes the size of the item it now shows.
    setContentSize(item->getContentSize());
}

void CCMenuItemToggle::activate() {
    if (!enabled_) return;
    // Example: with 3 items, index 2 wraps to 0; the selection moves before the handler runs, so
    // the handler sees the new item.
    setSelectedIndex((index_ + 1) % items_->count());
    CCMenuItem::activate();
}

void CCMenuItemToggle::selected() {
    CCMenuItem::selected();
    if (CCMenuItem* i = selectedItem()) i->selected();
}
void CCMenuItemToggle::unselected() {
    CCMenuItem::unselected();
    if (CCMenuItem* i = selectedItem()) i->unselected();
}
void CCMenuItemToggle::setIsEnabled(bool enabled) {
    CCMenuItem::setIsEnabled(enabled);
    // Enabling or disabling the toggle applies to every item, shown or not.
    for (unsigned i = 0; i < items_->count(); ++i) static_cast<CCMenuItem*>(items_->objectAtIndex(i))->setIsEnabled(enabled);
}

// ---- menu ------------------------------------------------------------------

CCMenu* CCMenu::menuWithItem(CCMenuItem* item) { return menuWithItems(item, nullptr); }

CCMenu* CCMenu::menuWithItems(CCMenuItem* item, ...) {
    // The temporary array is autoreleased; the menu's own hold on each item comes from addChild.
    CCArray* items = CCArray::array();
    va_list args;
    va_start(args, item);
    for (CCMenuItem* i = item; i; i = va_arg(args, CCMenuItem*)) items->addObject(i);
    va_end(args);
    return menuWithArray(items);
}

CCMenu* CCMenu::menuWithArray(CCArray* items) {
    auto* m = new CCMenu;
    m->init();
    // The flag is set directly so registration happens only when the menu enters a running tree.
    m->touchEnabled_ = true;
    if (items)
        for (unsigned i = 0; i < items->count(); ++i) m->addChild(static_cast<CCNode*>(items->objectAtIndex(i)));
    m->autorelease();
    return m;
}

void CCMenu::registerWithTouchDispatcher() {
    CCTouchDispatcher::sharedDispatcher()->addTargetedDelegate(this, kCCMenuTouchPriority, true);
}

CCMenuItem* CCMenu::itemForTouch(CCTouch* touch) {
    // The touch is flipped into GL coordinates, then into each item's own space; example: in a
    // 480-high window a touch at y 100 becomes y 380.
    CCPoint p = CCDirector::sharedDirector()->convertToGL(touch->locationInView());
    const auto& kids = getChildren();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {  // the topmost first
        auto* item = dynamic_cast<CCMenuItem*>(*it);
        if (!item || !item->getIsVisible() || !item->getIsEnabled()) continue;
        CCPoint local = item->convertToNodeSpace(p);
        CCSize s = item->getContentSize();
        if (CCRect(0, 0, s.width, s.height).containsPoint(local)) return item;
    }
    return nullptr;
}

bool CCMenu::ccTouchBegan(CCTouch* touch, CCEvent*) {
    // No new touch is taken while one is held, or while this menu or any ancestor is hidden.
    if (!visible_ || selected_) return false;
    for (CCNode* p = parent_; p; p = p->getParent())
        if (!p->getIsVisible()) return false;
    selected_ = itemForTouch(touch);
    if (!selected_) return false;
    // The retain keeps the item alive even if it is removed from the menu during the touch.
    selected_->retain();
    selected_->selected();
    return true;
}

void CCMenu::ccTouchMoved(CCTouch* touch, CCEvent*) {
    CCMenuItem* now = itemForTouch(touch);
    // Sliding onto the same item, or from nothing onto nothing, changes nothing.
    if (now == selected_) return;
    if (selected_) {
        selected_->unselected();
        selected_->release();
    }
    selected_ = now;
    if (selected_) {
        selected_->retain();
        selected_->selected();
    }
}

void CCMenu::ccTouchEnded(CCTouch* touch, CCEvent*) {
    CCMenuItem* item = selected_;
    // selected_ is cleared first so removals triggered by the handler do not release the item a
    // second time.
    selected_ = nullptr;
    if (!item) return;
    item->unselected();
    // The item fires only if it is still this menu's child and the touch ends over it.
    if (item->getParent() == this && itemForTouch(touch) == item) {
        // The menu is retained across the handler so it outlives a handler that removes it.
        retain();
        item->activate();  // may remove the item or the menu
        release();
    }
    item->release();
}

void CCMenu::ccTouchCancelled(CCTouch*, CCEvent*) {
    if (!selected_) return;
    selected_->unselected();
    selected_->release();
    selected_ = nullptr;
}

void CCMenu::removeChild(CCNode* child, bool cleanup) {
    // Dropping the held selection first keeps selected_ from pointing at an item that no longer
    // belongs to the menu.
    if (child && child == selected_) {
        selected_->release();
        selected_ = nullptr;
    }
    CCLayer::removeChild(child, cleanup);
}

void CCMenu::removeAllChildrenWithCleanup(bool cleanup) {
    if (selected_) {
        selected_->release();
        selected_ = nullptr;
    }
    CCLayer::removeAllChildrenWithCleanup(cleanup);
}

}  // namespace cocos2d
