// The node tree: every drawn thing is a node with a position, anchor,
// scale, rotation, visibility, tag, z order and children.
#pragma once

#include "scene/base.h"
#include "scene/renderer.h"

#include <vector>

namespace cocos2d {

class CCAction;

constexpr int kCCNodeTagInvalid = -1;

class CCNode : public CCObject {
public:
    static CCNode* node();  // autoreleased
    CCNode();
    ~CCNode() override;
    virtual bool init() { return true; }

    virtual void setPosition(const CCPoint& p) { position_ = p; }
    const CCPoint& getPosition() const { return position_; }
    void setPositionX(float x) { position_.x = x; }
    void setPositionY(float y) { position_.y = y; }
    virtual void setAnchorPoint(const CCPoint& p) { anchor_ = p; }
    const CCPoint& getAnchorPoint() const { return anchor_; }
    virtual void setScale(float s) { scaleX_ = scaleY_ = s; }
    float getScale() const { return scaleX_; }
    void setScaleX(float s) { scaleX_ = s; }
    float getScaleX() const { return scaleX_; }
    void setScaleY(float s) { scaleY_ = s; }
    float getScaleY() const { return scaleY_; }
    void setRotation(float degrees) { rotation_ = degrees; }
    float getRotation() const { return rotation_; }
    virtual void setIsVisible(bool v) { visible_ = v; }
    bool getIsVisible() const { return visible_; }
    void setTag(int tag) { tag_ = tag; }
    int getTag() const { return tag_; }
    int getZOrder() const { return z_; }
    virtual void setContentSize(const CCSize& s) { size_ = s; }
    const CCSize& getContentSize() const { return size_; }
    bool getIsRunning() const { return running_; }
    CCNode* getParent() const { return parent_; }
    const std::vector<CCNode*>& getChildren() const { return children_; }
    unsigned getChildrenCount() const { return static_cast<unsigned>(children_.size()); }

    // The node's rectangle in its parent's coordinates (axis-aligned).
    CCRect boundingBox() const;

    virtual void addChild(CCNode* child) { addChild(child, child ? child->z_ : 0, child ? child->tag_ : kCCNodeTagInvalid); }
    virtual void addChild(CCNode* child, int z) { addChild(child, z, child ? child->tag_ : kCCNodeTagInvalid); }
    virtual void addChild(CCNode* child, int z, int tag);
    virtual void removeChild(CCNode* child, bool cleanup);
    void removeChildByTag(int tag, bool cleanup);
    void removeFromParentAndCleanup(bool cleanup);
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    CCNode* getChildByTag(int tag) const;
    // Moves the child within its siblings' drawing order.
    virtual void reorderChild(CCNode* child, int z);

    // Stops the node's actions and schedules, and its children's.
    virtual void cleanup();
    virtual void onEnter();
    virtual void onExit();

    CCAction* runAction(CCAction* action);
    void stopAllActions();
    void stopAction(CCAction* action);
    unsigned numberOfRunningActions() const;

    void schedule(SEL_SCHEDULE selector, ccTime interval = 0);
    void unschedule(SEL_SCHEDULE selector);
    void unscheduleAllSelectors();

    // Parent transform (position, rotation, scale around the anchor).
    Affine nodeToParentTransform() const;
    Affine nodeToWorldTransform() const;
    CCPoint convertToNodeSpace(const CCPoint& world) const;
    CCPoint convertToWorldSpace(const CCPoint& local) const;

    // Draws the node and its children (children with z < 0 first).
    virtual void visit(Renderer& r, const Affine& parent);
    virtual void draw(Renderer& r, const Affine& world) { (void)r, (void)world; }

protected:
    CCPoint position_;
    CCPoint anchor_;
    float scaleX_ = 1, scaleY_ = 1, rotation_ = 0;
    bool visible_ = true;
    int tag_ = kCCNodeTagInvalid;
    int z_ = 0;
    CCSize size_;
    bool running_ = false;
    CCNode* parent_ = nullptr;
    std::vector<CCNode*> children_;  // by z order, then by arrival

private:
    void insertChild(CCNode* child, int z);
};

// Colour and opacity of what a node draws.
class CCRGBAProtocol {
public:
    virtual ~CCRGBAProtocol() = default;
    virtual void setColor(const ccColor3B& c) { color_ = c; }
    const ccColor3B& getColor() const { return color_; }
    virtual void setOpacity(std::uint8_t o) { opacity_ = o; }
    std::uint8_t getOpacity() const { return opacity_; }

protected:
    ccColor3B color_;
    std::uint8_t opacity_ = 255;
};

}  // namespace cocos2d
