/*
 * Textured nodes: sprites, a batch node that only holds a texture, system-font labels and
 * fixed-cell atlas labels. Each retains the texture it draws and releases it when replaced or
 * destroyed. Drawing builds one quad per sprite, or per atlas character, from the world transform,
 * texture rectangle, color and opacity, and passes it to the renderer. Factory functions return
 * autoreleased objects, or delete the object and return null when setup fails.
 */
#include "scene/sprite.h"

#include "scene/actions.h"

namespace cocos2d {

namespace {

Quad MakeQuad(const Affine& world, float w, float h, const CCRect& tex, const ccColor3B& c, std::uint8_t opacity,
              bool flipX) {
    Quad q;
    q.corner[0] = world.apply({0, 0});
    q.corner[1] = world.apply({w, 0});
    q.corner[2] = world.apply({w, h});
    q.corner[3] = world.apply({0, h});
    // The texture coordinates take the texture rectangle's edges directly, in the same units as
    // the rect.
    q.u0 = tex.origin.x;
    q.v0 = tex.origin.y;
    q.u1 = tex.origin.x + tex.size.width;
    q.v1 = tex.origin.y + tex.size.height;
    // Swapping u0 and u1 mirrors the image horizontally.
    if (flipX) std::swap(q.u0, q.u1);
    q.r = c.r, q.g = c.g, q.b = c.b, q.a = opacity;
    return q;
}

template <class T>
T* Made(T* obj, bool ok) {
    // On failure the object has no other owner yet, so it is deleted instead of released.
    if (!ok) {
        delete obj;
        return nullptr;
    }
    obj->autorelease();
    return obj;
}

}  // namespace

// Sprites are centered on their position by default.
CCSprite::CCSprite() { anchor_ = CCPoint(0.5f, 0.5f); }

CCSprite::~CCSprite() {
    if (texture_) texture_->release();
}

CCSprite* CCSprite::spriteWithFile(const char* path) {
    auto* s = new CCSprite;
    return Made(s, s->initWithFile(path));
}

CCSprite* CCSprite::spriteWithFile(const char* path, const CCRect& rect) {
    auto* s = new CCSprite;
    // If the image cannot be loaded, addImage's null makes initWithTexture fail and the sprite is
    // deleted.
    return Made(s, s->initWithTexture(CCTextureCache::sharedTextureCache()->addImage(path), rect));
}

CCSprite* CCSprite::spriteWithTexture(CCTexture2D* texture) {
    auto* s = new CCSprite;
    bool ok = texture && s->initWithTexture(texture, CCRect(0, 0, texture->getContentSize().width,
                                                             texture->getContentSize().height));
    return Made(s, ok);
}

CCSprite* CCSprite::spriteWithTexture(CCTexture2D* texture, const CCRect& rect) {
    auto* s = new CCSprite;
    return Made(s, s->initWithTexture(texture, rect));
}

CCSprite* CCSprite::spriteWithBatchNode(CCSpriteBatchNode* batch, const CCRect& rect) {
    // The sprite only shares the batch's texture; it is not added to the batch node.
    return batch ? spriteWithTexture(batch->getTexture(), rect) : nullptr;
}

bool CCSprite::initWithTexture(CCTexture2D* texture, const CCRect& rect) {
    if (!texture) return false;
    setTexture(texture);
    // The content size always follows the texture rectangle's size.
    setTextureRect(rect);
    return true;
}

bool CCSprite::initWithFile(const char* path) {
    CCTexture2D* t = CCTextureCache::sharedTextureCache()->addImage(path);
    return t && initWithTexture(t, CCRect(0, 0, t->getContentSize().width, t->getContentSize().height));
}

void CCSprite::setTexture(CCTexture2D* texture) {
    if (texture == texture_) return;
    // The new texture is retained before the old one is released.
    if (texture) texture->retain();
    if (texture_) texture_->release();
    texture_ = texture;
}

void CCSprite::setTextureRect(const CCRect& rect) {
    rect_ = rect;
    setContentSize(rect.size);
}

void CCSprite::setDisplayFrame(CCSpriteFrame* frame) {
    if (!frame) return;
    setTexture(frame->getTexture());
    setTextureRect(frame->getRect());
}

void CCSprite::draw(Renderer& r, const Affine& world) {
    // Nothing is drawn without a texture, with an empty size, or at zero opacity.
    if (!texture_ || size_.width <= 0 || size_.height <= 0 || opacity_ == 0) return;
    r.drawQuad(texture_, MakeQuad(world, size_.width, size_.height, rect_, color_, opacity_, flipX_));
}

CCSpriteBatchNode* CCSpriteBatchNode::batchNodeWithFile(const char* path, unsigned capacity) {
    return batchNodeWithTexture(CCTextureCache::sharedTextureCache()->addImage(path), capacity);
}

CCSpriteBatchNode* CCSpriteBatchNode::batchNodeWithTexture(CCTexture2D* texture, unsigned) {
    if (!texture) return nullptr;
    auto* b = new CCSpriteBatchNode;
    b->texture_ = texture;
    texture->retain();
    b->autorelease();
    return b;
}

CCSpriteBatchNode::~CCSpriteBatchNode() {
    if (texture_) texture_->release();
}

CCLabelTTF* CCLabelTTF::labelWithString(const char* text, const char* font, float size) {
    auto* l = new CCLabelTTF;
    l->font_ = font ? font : "";
    l->fontSize_ = size;
    l->setString(text);
    l->autorelease();
    return l;
}

void CCLabelTTF::setString(const char* text) {
    text_ = text ? text : "";
    Image image;
    // Empty text, a failed render or an empty image leaves the label with no texture and a 0x0
    // size.
    if (text_.empty() || !Platform().renderText(text_, font_, fontSize_, image) || image.width <= 0 ||
        image.height <= 0) {
        setTexture(nullptr);
        setTextureRect(CCRect(0, 0, 0, 0));
        return;
    }
    CCTexture2D* t = CCTexture2D::textureWithImage(std::move(image));
    t->setAliasTexParameters();
    setTexture(t);
    setTextureRect(CCRect(0, 0, t->getContentSize().width, t->getContentSize().height));
}

CCLabelAtlas* CCLabelAtlas::labelWithString(const char* text, const char* charMapFile, unsigned width,
                                            unsigned height, char startChar) {
    CCTexture2D* t = CCTextureCache::sharedTextureCache()->addImage(charMapFile);
    // Zero cell sizes are rejected, which also keeps draw's division by cellW_ valid.
    if (!t || width == 0 || height == 0) return nullptr;
    auto* l = new CCLabelAtlas;
    l->texture_ = t;
    t->retain();
    l->cellW_ = width;
    l->cellH_ = height;
    l->start_ = startChar;
    l->setString(text);
    l->autorelease();
    return l;
}

CCLabelAtlas::~CCLabelAtlas() {
    if (texture_) texture_->release();
}

void CCLabelAtlas::setString(const char* text) {
    text_ = text ? text : "";
    // Example: "123" with 16x24 cells gives a 48x24 label.
    setContentSize(CCSize(static_cast<float>(text_.size() * cellW_), static_cast<float>(cellH_)));
}

void CCLabelAtlas::draw(Renderer& r, const Affine& world) {
    // A texture narrower than one cell gives 0 columns and nothing is drawn.
    unsigned columns = texture_->getPixelsWide() / cellW_;
    if (columns == 0) return;
    for (std::size_t i = 0; i < text_.size(); ++i) {
        // Characters below startChar are skipped; example: start '0', 16x24 cells and a 160-wide
        // texture give 10 columns, so '7' reads u 112, v 0 and index 12 reads u 32, v 24.
        int index = static_cast<unsigned char>(text_[i]) - static_cast<unsigned char>(start_);
        if (index < 0) continue;
        float u = static_cast<float>((index % columns) * cellW_), v = static_cast<float>((index / columns) * cellH_);
        // Each character is shifted right by i cell widths within the label.
        Affine at = world.concat(Affine{1, 0, 0, 1, static_cast<float>(i * cellW_), 0});
        r.drawQuad(texture_, MakeQuad(at, static_cast<float>(cellW_), static_cast<float>(cellH_),
                                      CCRect(u, v, static_cast<float>(cellW_), static_cast<float>(cellH_)), color_,
                                      opacity_, false));
    }
}

}  // namespace cocos2d
