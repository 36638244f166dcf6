// Sprites, sprite batches and labels.
#pragma once

#include "scene/node.h"
#include "scene/texture.h"

#include <string>

namespace cocos2d {

class CCSpriteBatchNode;

// A rectangle of a texture (content size = the rectangle's size), drawn
// with its colour and opacity. All creators return autoreleased sprites,
// or null when the texture is missing.
class CCSprite : public CCNode, public CCRGBAProtocol {
public:
    static CCSprite* spriteWithFile(const char* path);
    static CCSprite* spriteWithFile(const char* path, const CCRect& rect);
    static CCSprite* spriteWithTexture(CCTexture2D* texture);
    static CCSprite* spriteWithTexture(CCTexture2D* texture, const CCRect& rect);
    static CCSprite* spriteWithBatchNode(CCSpriteBatchNode* batch, const CCRect& rect);
    CCSprite();
    ~CCSprite() override;

    virtual bool initWithTexture(CCTexture2D* texture, const CCRect& rect);
    virtual bool initWithFile(const char* path);
    CCTexture2D* getTexture() const { return texture_; }
    void setTexture(CCTexture2D* texture);
    void setTextureRect(const CCRect& rect);
    const CCRect& getTextureRect() const { return rect_; }
    void setDisplayFrame(class CCSpriteFrame* frame);
    void setFlipX(bool f) { flipX_ = f; }

    void draw(Renderer& r, const Affine& world) override;

protected:
    CCTexture2D* texture_ = nullptr;
    CCRect rect_;
    bool flipX_ = false;
};

// A node whose children share one texture (the sheet); the children are
// drawn as ordinary sprites.
class CCSpriteBatchNode : public CCNode {
public:
    static CCSpriteBatchNode* batchNodeWithFile(const char* path, unsigned capacity = 29);
    static CCSpriteBatchNode* batchNodeWithTexture(CCTexture2D* texture, unsigned capacity = 29);
    ~CCSpriteBatchNode() override;
    CCTexture2D* getTexture() const { return texture_; }

private:
    CCTexture2D* texture_ = nullptr;
};

// Text drawn by the platform into a texture, one or more centred lines.
// Texts are UTF-8.
class CCLabelTTF : public CCSprite {
public:
    static CCLabelTTF* labelWithString(const char* text, const char* font, float size);
    void setString(const char* text);
    const char* getString() const { return text_.c_str(); }
    const std::string& fontName() const { return font_; }

private:
    std::string text_, font_;
    float fontSize_ = 12;
};

// Text from a character sheet: cells of width x height, one row, the first
// cell showing `startChar`.
class CCLabelAtlas : public CCNode, public CCRGBAProtocol {
public:
    static CCLabelAtlas* labelWithString(const char* text, const char* charMapFile, unsigned width, unsigned height,
                                         char startChar);
    ~CCLabelAtlas() override;
    void setString(const char* text);
    const char* getString() const { return text_.c_str(); }
    void draw(Renderer& r, const Affine& world) override;

private:
    CCTexture2D* texture_ = nullptr;
    std::string text_;
    unsigned cellW_ = 0, cellH_ = 0;
    char start_ = '0';
};

}  // namespace cocos2d
