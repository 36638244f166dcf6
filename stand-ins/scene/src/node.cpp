/*
 * Scene-graph nodes and the 2D affine math they use. Each node retains its children, keeps them
 * sorted by z, and builds its local transform from position, rotation, scale and anchor; world
 * transforms chain the transforms of all ancestors. onEnter and onExit mark a subtree as running
 * and resume or pause its actions and scheduled selectors in the shared managers, and addChild and
 * removeChild call them when the parent is running. visit draws children with negative z, then the
 * node itself, then the remaining children.
 */
#include "scene/node.h"

#include "scene/actions.h"

#include <algorithm>
#include <cmath>

namespace cocos2d {

Affine Affine::concat(const Affine& f) const {
    // (this o f)(p) = this(f(p))
    Affine r;
    // The products treat (a, b) and (c, d) as the images of the x and y axes and (tx, ty) as the
    // translation.
    r.a = a * f.a + c * f.b;
    r.b = b * f.a + d * f.b;
    r.c = a * f.c + c * f.d;
    r.d = b * f.c + d * f.d;
    r.tx = a * f.tx + c * f.ty + tx;
    r.ty = b * f.tx + d * f.ty + ty;
    return r;
}

Affine Affine::inverse() const {
    float det = a * d - b * c;
    // A singular matrix, such as a node scaled to 0, yields an all-zero transform, so every
    // converted point lands on the origin.
    if (det == 0) return Affine{0, 0, 0, 0, 0, 0};
    Affine r;
    r.a = d / det;
    r.b = -b / det;
    r.c = -c / det;
    r.d = a / det;
    // The new translation is the inverted linear part applied to (-tx, -ty).
    r.tx = (c * ty - d * tx) / det;
    r.ty = (b * tx - a * ty) / det;
    return r;
}

CCNode* CCNode::node() {
    auto* n = new CCNode;
    n->autorelease();
    return n;
}

CCNode::CCNode() = default;

CCNode::~CCNode() {
    // Whatever still refers to this node lets go of it.
    CCActionManager::sharedManager()->removeAllActionsFromTarget(this);
    CCScheduler::sharedScheduler()->unscheduleAllSelectorsForTarget(this);
    for (CCNode* child : children_) {
        // parent_ is cleared before the release so a child that survives does not point at a
        // destroyed node.
        child->parent_ = nullptr;
        child->release();
    }
}

CCRect CCNode::boundingBox() const {
    Affine t = nodeToParentTransform();
    CCPoint p[4] = {t.apply({0, 0}), t.apply({size_.width, 0}), t.apply({size_.width, size_.height}),
                    t.apply({0, size_.height})};
    // The box covers all four transformed corners; example: a 10x20 node rotated 90 degrees gives
    // a box 20 wide and 10 high.
    float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (const CCPoint& q : p) {
        x0 = std::min(x0, q.x), x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
    }
    return CCRect(x0, y0, x1 - x0, y1 - y0);
}

void CCNode::insertChild(CCNode* child, int z) {
    child->z_ = z;
    // upper_bound puts the new child after existing children of equal z, so equal z keeps
    // insertion order.
    auto at = std::upper_bound(children_.begin(), children_.end(), z,
                               [](int zz, const CCNode* n) { return zz < n->z_; });
    children_.insert(at, child);
}

void CCNode::addChild(CCNode* child, int z, int tag) {
    // A null child, a child that already has a parent, or the node itself is ignored.
    if (!child || child->parent_ || child == this) return;
    child->retain();
    child->tag_ = tag;
    insertChild(child, z);
    child->parent_ = this;
    // A child added to a running node enters at once, so its paused actions and schedules resume.
    if (running_) child->onEnter();
}

void CCNode::reorderChild(CCNode* child, int z) {
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end()) return;
    children_.erase(it);
    // Only the z order changes; tag, parent and running state stay the same.
    insertChild(child, z);
}

void CCNode::removeChild(CCNode* child, bool cleanup) {
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end()) return;
    children_.erase(it);
    // The child exits and is cleaned up before the release, which may destroy it.
    if (child->running_) child->onExit();
    if (cleanup) child->cleanup();
    child->parent_ = nullptr;
    child->release();
}

void CCNode::removeChildByTag(int tag, bool cleanup) {
    if (CCNode* child = getChildByTag(tag)) removeChild(child, cleanup);
}

void CCNode::removeFromParentAndCleanup(bool cleanup) {
    if (parent_) parent_->removeChild(this, cleanup);
}

void CCNode::removeAllChildrenWithCleanup(bool cleanup) {
    std::vector<CCNode*> old;
    // Swapping first keeps reentrant changes from touching the vector being iterated.
    old.swap(children_);
    for (CCNode* child : old) {
        if (child->running_) child->onExit();
        if (cleanup) child->cleanup();
        child->parent_ = nullptr;
        child->release();
    }
}

CCNode* CCNode::getChildByTag(int tag) const {
    for (CCNode* child : children_)
        if (child->tag_ == tag) return child;
    return nullptr;
}

void CCNode::cleanup() {
    stopAllActions();
    unscheduleAllSelectors();
    for (CCNode* child : children_) child->cleanup();
}

void CCNode::onEnter() {
    running_ = true;
    CCActionManager::sharedManager()->resumeTarget(this);
    CCScheduler::sharedScheduler()->resumeTarget(this);
    // A copy is iterated because a child's onEnter may add or remove siblings.
    std::vector<CCNode*> kids = children_;
    for (CCNode* child : kids) child->onEnter();
}

void CCNode::onExit() {
    running_ = false;
    CCActionManager::sharedManager()->pauseTarget(this);
    CCScheduler::sharedScheduler()->pauseTarget(this);
    std::vector<CCNode*> kids = children_;
    for (CCNode* child : kids) child->onExit();
}

CCAction* CCNode::runAction(CCAction* action) {
    if (!action) return nullptr;
    // Actions on a node that is not running start paused and resume in onEnter.
    CCActionManager::sharedManager()->addAction(action, this, !running_);
    return action;
}

void CCNode::stopAllActions() { CCActionManager::sharedManager()->removeAllActionsFromTarget(this); }
void CCNode::stopAction(CCAction* action) { CCActionManager::sharedManager()->removeAction(action); }
unsigned CCNode::numberOfRunningActions() const {
    return CCActionManager::sharedManager()->numberOfRunningActionsInTarget(this);
}

void CCNode::schedule(SEL_SCHEDULE selector, ccTime interval) {
    CCScheduler::sharedScheduler()->scheduleSelector(selector, this, interval, !running_);
}
void CCNode::unschedule(SEL_SCHEDULE selector) { CCScheduler::sharedScheduler()->unscheduleSelector(selector, this); }
void CCNode::unscheduleAllSelectors() { CCScheduler::sharedScheduler()->unscheduleAllSelectorsForTarget(this); }

Affine CCNode::nodeToParentTransform() const {
    // translate(position) . rotate (clockwise) . scale . translate(-anchor in points)
    float rad = -rotation_ * 3.14159265358979f / 180.0f;
    float cs = std::cos(rad), sn = std::sin(rad);
    Affine t;
    t.a = cs * scaleX_;
    t.b = sn * scaleX_;
    t.c = -sn * scaleY_;
    t.d = cs * scaleY_;
    float ax = anchor_.x * size_.width, ay = anchor_.y * size_.height;
    t.tx = position_.x - (t.a * ax + t.c * ay);
    t.ty = position_.y - (t.b * ax + t.d * ay);
    return t;
}

Affine CCNode::nodeToWorldTransform() const {
    Affine t = nodeToParentTransform();
    // Each ancestor's transform is applied outside the accumulated one, ending at the root.
    for (const CCNode* p = parent_; p; p = p->parent_) t = p->nodeToParentTransform().concat(t);
    return t;
}

CCPoint CCNode::convertToNodeSpace(const CCPoint& world) const { return nodeToWorldTransform().inverse().apply(world); }
CCPoint CCNode::convertToWorldSpace(const CCPoint& local) const { return nodeToWorldTransform().apply(local); }

void CCNode::visit(Renderer& r, const Affine& parent) {
    if (!visible_) return;
    retain();  // a callback of a child's draw may let go of this node
    Affine world = parent.concat(nodeToParentTransform());
    // The children are copied and retained so a draw that changes the tree cannot free a node
    // before its turn.
    std::vector<CCNode*> kids = children_;
    for (CCNode* k : kids) k->retain();
    std::size_t i = 0;
    // Children are sorted by z, so this loop stops at the first z of 0 or more; those draw after
    // the parent.
    for (; i < kids.size() && kids[i]->z_ < 0; ++i) kids[i]->visit(r, world);
    draw(r, world);
    for (; i < kids.size(); ++i) kids[i]->visit(r, world);
    for (CCNode* k : kids) k->release();
    release();
}

}  // namespace cocos2d
