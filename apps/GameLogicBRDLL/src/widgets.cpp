/*
 * Gives sprites a hover image that is shown while a scene point lies inside the sprite's
 * content-size rectangle, builds menu buttons from four-cell sheets, and does the setup and
 * teardown shared by the dialog layers. A plain sprite tests around its own position and a menu
 * sprite around its world-space centre; both go through hoverAt, which shows or hides the hover
 * image. MakeSheetButton cuts a sheet into normal, hover, pressed and disabled cells and enrols
 * the normal sprite in the caller's hover list. A dialog fills itself in createContent during
 * initDialog, then wraps any collected items in one menu, and close takes its hover sprites out of
 * the owner's list before it leaves the scene.
 */
#include "widgets.h"

#include "game_going.h"
#include "resources.h"
#include "sheets.h"
#include "table_layout.h"

#include "text/ansi.h"

using namespace cocos2d;

// Without a hover image this returns false and changes nothing. Otherwise the hover image's
// visibility follows the result: a 40 x 20 sprite centred at (100, 50) tests the rectangle x
// 80..120, y 40..60.
bool CCSpriteforMouseMove::hoverAt(const CCPoint& c, const CCPoint& p) {
    if (!hoverImage) return false;
    const CCSize& s = getContentSize();
    bool inside = CCRect(c.x - s.width / 2, c.y - s.height / 2, s.width, s.height).containsPoint(p);
    hoverImage->setIsVisible(inside);
    return inside;
}

// The sprite's own position, in its parent's coordinates, is taken as the centre of the tested
// rectangle.
bool CCSpriteforMouseMove::checkHover(const CCPoint& p) { return hoverAt(getPosition(), p); }

bool CCSpriteforMenu::checkHover(const CCPoint& p) {
    // An item off the table (a toggle's other item) lights nothing.
    if (!getIsRunning()) {
        // Hides a hover image that was left shown while the item was still running.
        if (hoverImage) hoverImage->setIsVisible(false);
        return false;
    }
    // The item's place in the scene: a plain item lies in the menu at (0, 0),
    // a toggle holds its items at its own origin.
    const CCSize& s = getContentSize();
    // Converting the content centre to world space gives the item's centre in scene coordinates,
    // whether it sits in a menu or inside a toggle.
    return hoverAt(convertToWorldSpace(ccp(s.width / 2, s.height / 2)), p);
}

// Returns null for a null sprite or one without a texture. The new sprite uses the source's
// texture and texture rectangle and is autoreleased, so whoever keeps it must add it to a parent
// or retain it.
CCSpriteforMenu* CCSpriteforMenu::createWithSprite(CCSprite* sprite) {
    if (!sprite || !sprite->getTexture()) return nullptr;
    auto* s = new CCSpriteforMenu;
    s->initWithTexture(sprite->getTexture(), sprite->getTextureRect());
    s->autorelease();
    return s;
}

// Null arguments do nothing. The hover image starts hidden and becomes a child at the sprite's
// local centre, so it moves with the sprite.
void SetHoverImage(CCSpriteforMouseMove* sprite, CCSprite* hover) {
    if (!sprite || !hover) return;
    sprite->hoverImage = hover;
    hover->setIsVisible(false);
    const CCSize& s = sprite->getContentSize();
    hover->setPosition(ccp(s.width / 2, s.height / 2));  // centred on the sprite
    sprite->addChild(hover);
}

// Returns null when the sheet cannot be batched or the normal cell gives no sprite. Each cell is a
// quarter of the texture's width: a 400-pixel sheet gives four 100-pixel cells, 0 normal, 1 hover,
// 2 pressed and 3 disabled.
CCMenuItemSprite* MakeSheetButton(const char* image, CCObject* target, SEL_MenuHandler selector, CCArray* hoverList) {
    CCSpriteBatchNode* batch = CCSpriteBatchNode::batchNodeWithFile(image);
    if (!batch) return nullptr;
    batch->getTexture()->setAliasTexParameters();
    CHelperbase cells;
    cells.set(batch, 1, 4, static_cast<int>(batch->getTexture()->getPixelsWide() * 0.25),
              static_cast<int>(batch->getTexture()->getPixelsHigh()));
    CCSpriteforMenu* normal = CCSpriteforMenu::createWithSprite(cells.cellSprite(0, false));
    if (!normal) return nullptr;
    SetHoverImage(normal, cells.cellSprite(1, false));
    // The normal sprite joins a list only if it has none yet, so it is never entered in two lists.
    if (hoverList && !normal->hoverList) {
        normal->hoverList = hoverList;
        hoverList->addObject(normal);
    }
    return CCMenuItemSprite::itemFromNormalSprite(normal, cells.cellSprite(2, false), cells.cellSprite(3, false),
                                                  target, selector);
}

// The items and hover arrays are retained by the dialog and released here; the menu and label are
// children of the layer.
DialogLayer2::~DialogLayer2() {
    if (items_) items_->release();
    if (hover_) hover_->release();
}

// An alpha of 125 of 255 dims the view to about half. createContent runs first so it can fill
// items_; the menu is built only when there are items and no menu exists yet.
bool DialogLayer2::initDialog() {
    if (!initWithColor(ccc4(0, 0, 0, 125))) return false;
    createContent();
    if (items_ && items_->count() && !menu_) {
        menu_ = CCMenu::menuWithArray(items_);
        menu_->setPosition(ccp(0, 0));
        addChild(menu_);
    }
    return true;
}

// Any earlier label is removed and replaced. The wide text is read as UTF-16, which matches
// wchar_t where it is 16 bits wide; a null text gives an empty label, centred in the view.
void DialogLayer2::setText(const wchar_t* text) {
    if (text_) text_->removeFromParentAndCleanup(true);
    std::string utf8 = text::to_utf8(reinterpret_cast<const char16_t*>(text ? text : L""));
    text_ = CCLabelTTF::labelWithString(utf8.c_str(), res::kFontTip, 16);
    text_->setPosition(VisibleCenter());
    addChild(text_, 1);
}

// Takes this dialog's hover sprites out of the owner's list before releasing its own array, then
// clears hover_ so the array is not released again.
void DialogLayer2::close() {
    if (hover_) {
        if (owner_ && owner_->hoverList()) owner_->hoverList()->removeObjectsInArray(hover_);
        hover_->release();
        hover_ = nullptr;
    }
    removeFromParentAndCleanup(true);
}

CCTipDlgNobtn* CCTipDlgNobtn::create() { return MakeDialog<CCTipDlgNobtn>(); }

// The background is added only if its image loads; opacity 0 leaves the colour layer fully clear,
// so this tip does not dim the table.
void CCTipDlgNobtn::createContent() {
    if (CCSprite* bg = CCSprite::spriteWithFile(res::kTipsBgs)) {
        bg->setPosition(VisibleCenter());
        addChild(bg);
    }
    setOpacity(0);
}
