// Touches (mouse presses) and their dispatch.
#pragma once

#include "scene/base.h"

#include <vector>

namespace cocos2d {

class CCEvent {};

// One touch: its point in view coordinates (origin top left, y down).
class CCTouch : public CCObject {
public:
    CCTouch() = default;
    explicit CCTouch(const CCPoint& viewPoint) : point_(viewPoint) {}
    CCPoint locationInView() const { return point_; }
    void setLocation(const CCPoint& p) { point_ = p; }

private:
    CCPoint point_;
};

// A set of touches (holds a reference to each).
class CCSet {
public:
    CCSet() = default;
    CCSet(const CCSet& o);
    CCSet& operator=(const CCSet&) = delete;
    ~CCSet();
    void addObject(CCTouch* t);
    void removeObject(CCTouch* t);
    unsigned count() const { return static_cast<unsigned>(items_.size()); }
    CCTouch* anyObject() const { return items_.empty() ? nullptr : items_.front(); }
    std::vector<CCTouch*>::const_iterator begin() const { return items_.begin(); }
    std::vector<CCTouch*>::const_iterator end() const { return items_.end(); }

private:
    std::vector<CCTouch*> items_;
};
typedef std::vector<CCTouch*>::const_iterator CCSetIterator;

// A handler of touches. Targeted handlers take one touch at a time and
// claim it in touch-began; standard handlers take the set.
class CCTouchDelegate {
public:
    virtual ~CCTouchDelegate() = default;
    virtual bool ccTouchBegan(CCTouch*, CCEvent*) { return false; }
    virtual void ccTouchMoved(CCTouch*, CCEvent*) {}
    virtual void ccTouchEnded(CCTouch*, CCEvent*) {}
    virtual void ccTouchCancelled(CCTouch*, CCEvent*) {}
    virtual void ccTouchesBegan(CCSet*, CCEvent*) {}
    virtual void ccTouchesMoved(CCSet*, CCEvent*) {}
    virtual void ccTouchesEnded(CCSet*, CCEvent*) {}
    virtual void ccTouchesCancelled(CCSet*, CCEvent*) {}
};

constexpr int kCCMenuTouchPriority = -128;

// Targeted handlers first, by priority (lowest number first, then the
// order of registration); one that claims a touch gets its later phases,
// and when it swallows, nobody after it sees that touch. Standard handlers
// then get the touches left. Handlers may be added and removed while a
// touch is dispatched; changes take effect on the next dispatch.
class CCTouchDispatcher {
public:
    static CCTouchDispatcher* sharedDispatcher();
    void addTargetedDelegate(CCTouchDelegate* d, int priority, bool swallows);
    void addStandardDelegate(CCTouchDelegate* d, int priority);
    void removeDelegate(CCTouchDelegate* d);
    void removeAllDelegates();
    std::size_t size() const { return handlers_.size(); }

    void touchesBegan(CCSet* touches, CCEvent* e = nullptr);
    void touchesMoved(CCSet* touches, CCEvent* e = nullptr);
    void touchesEnded(CCSet* touches, CCEvent* e = nullptr);
    void touchesCancelled(CCSet* touches, CCEvent* e = nullptr);

private:
    enum Phase { kBegan, kMoved, kEnded, kCancelled };
    struct Handler {
        CCTouchDelegate* delegate;
        int priority;
        bool targeted;
        bool swallows;
        unsigned order;
        std::vector<CCTouch*> claimed;
        bool dead;
    };
    void dispatch(CCSet* touches, CCEvent* e, Phase phase);
    std::vector<Handler> handlers_;
    unsigned nextOrder_ = 0;
    int dispatching_ = 0;
};

}  // namespace cocos2d
