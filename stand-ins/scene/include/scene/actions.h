// Actions (moves, scales, turns, fades, delays, sequences, repeats,
// callbacks, frame animations), the action manager and the scheduler.
#pragma once

#include "scene/base.h"

#include <vector>

namespace cocos2d {

// Declares the actions that change a node over time, and the two drivers that run every frame. An
// action is bound to a node with startWithTarget, advanced with step(dt) until isDone, and unbound
// with stop. Timed actions turn elapsed time into a fraction passed to update. Sequences and
// repeats drive other actions through these same calls. CCActionManager keeps target and action
// entries and steps them once per frame. CCScheduler keeps target and selector timers, and one of
// its ticks steps the actions first, then the timers.
class CCNode;
class CCTexture2D;

class CCAction : public CCObject {
public:
    virtual void startWithTarget(CCNode* target) { target_ = target; }
    virtual void stop() { target_ = nullptr; }
    // The base action counts as done at once; the timed subclasses override this.
    virtual bool isDone() const { return true; }
    virtual void step(ccTime dt) { (void)dt; }
    CCNode* getTarget() const { return target_; }
    int getTag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

protected:
    CCNode* target_ = nullptr;
    // -1 is the tag of an action that was never tagged.
    int tag_ = -1;
};

class CCFiniteTimeAction : public CCAction {
public:
    ccTime getDuration() const { return duration_; }

protected:
    ccTime duration_ = 0;
};

// Runs over its duration; update(t) gets the fraction done, 0 to 1.
class CCActionInterval : public CCFiniteTimeAction {
public:
    void startWithTarget(CCNode* target) override;
    // With duration 0, the action is done before any step.
    bool isDone() const override { return elapsed_ >= duration_; }
    void step(ccTime dt) override;
    virtual void update(ccTime t) = 0;
    ccTime getElapsed() const { return elapsed_; }

protected:
    // A negative duration is clamped to 0.
    void initWithDuration(ccTime d) { duration_ = d > 0 ? d : 0; }
    ccTime elapsed_ = 0;
    bool first_ = true;
};

class CCMoveTo : public CCActionInterval {
public:
    static CCMoveTo* actionWithDuration(ccTime d, const CCPoint& to);
    void startWithTarget(CCNode* target) override;
    void update(ccTime t) override;

private:
    CCPoint from_, to_;
};

class CCScaleTo : public CCActionInterval {
public:
    static CCScaleTo* actionWithDuration(ccTime d, float scale);
    // The one-value form gives a single scale; this form gives the x and y scales separately.
    static CCScaleTo* actionWithDuration(ccTime d, float sx, float sy);
    void startWithTarget(CCNode* target) override;
    void update(ccTime t) override;

private:
    // Start and end both default to 1, the unscaled size.
    float fromX_ = 1, fromY_ = 1, toX_ = 1, toY_ = 1;
};

class CCRotateTo : public CCActionInterval {
public:
    static CCRotateTo* actionWithDuration(ccTime d, float degrees);
    void startWithTarget(CCNode* target) override;
    void update(ccTime t) override;

private:
    float from_ = 0, to_ = 0;
};

// Opacity to 0 (the target must draw with colour and opacity).
class CCFadeOut : public CCActionInterval {
public:
    static CCFadeOut* actionWithDuration(ccTime d);
    void startWithTarget(CCNode* target) override;
    void update(ccTime t) override;

private:
    // 255 is full opacity, the default starting value.
    float from_ = 255;
};

class CCDelayTime : public CCActionInterval {
public:
    static CCDelayTime* actionWithDuration(ccTime d);
    // Does nothing over its time, so it only spaces out the actions of a sequence.
    void update(ccTime) override {}
};

// Actions one after the other.
class CCSequence : public CCActionInterval {
public:
    static CCSequence* actionOneTwo(CCFiniteTimeAction* one, CCFiniteTimeAction* two);
    // Null-terminated list.
    static CCSequence* actions(CCFiniteTimeAction* first, ...);
    ~CCSequence() override;
    void startWithTarget(CCNode* target) override;
    void stop() override;
    void step(ccTime dt) override;
    // Done once current_ passes the last part, so a sequence with no parts is done from the start.
    bool isDone() const override { return current_ >= parts_.size(); }
    // Empty because step is overridden to drive the parts instead of using a fraction.
    void update(ccTime) override {}

private:
    std::vector<CCFiniteTimeAction*> parts_;
    // Index into parts_ of the part now running.
    std::size_t current_ = 0;
};

// An action `times` times.
class CCRepeat : public CCActionInterval {
public:
    static CCRepeat* actionWithAction(CCFiniteTimeAction* action, unsigned times);
    ~CCRepeat() override;
    void startWithTarget(CCNode* target) override;
    void stop() override;
    void step(ccTime dt) override;
    // Done after times_ finished runs, so times 0 is done from the start.
    bool isDone() const override { return done_ >= times_; }
    void update(ccTime) override {}

private:
    CCFiniteTimeAction* inner_ = nullptr;
    // done_ counts the runs of inner_ finished so far.
    unsigned times_ = 0, done_ = 0;
};

// Calls target->selector(node, data) once, as soon as it runs.
class CCCallFuncND : public CCActionInterval {
public:
    static CCCallFuncND* actionWithTarget(CCObject* target, SEL_CallFuncND selector, void* data);
    void startWithTarget(CCNode* target) override {
        CCActionInterval::startWithTarget(target);
        // Reset on each start, so a restarted action, such as one inside a repeat, makes its call
        // again.
        called_ = false;
    }
    void update(ccTime t) override;

private:
    CCObject* callee_ = nullptr;
    SEL_CallFuncND selector_ = nullptr;
    void* data_ = nullptr;
    // Keeps the call to a single one within each run.
    bool called_ = false;
};

// A rectangle of a texture.
class CCSpriteFrame : public CCObject {
public:
    static CCSpriteFrame* frameWithTexture(CCTexture2D* texture, const CCRect& rect);
    ~CCSpriteFrame() override;
    CCTexture2D* getTexture() const { return texture_; }
    const CCRect& getRect() const { return rect_; }

private:
    CCTexture2D* texture_ = nullptr;
    // The part of texture_ that this frame shows.
    CCRect rect_;
};

class CCAnimation : public CCObject {
public:
    static CCAnimation* animationWithFrames(CCArray* frames, float delay);
    ~CCAnimation() override;
    CCArray* getFrames() const { return frames_; }
    float getDelay() const { return delay_; }

private:
    CCArray* frames_ = nullptr;
    // The time each frame stays shown before the next.
    float delay_ = 0;
};

// Shows the animation's frames on a sprite, delay by delay.
class CCAnimate : public CCActionInterval {
public:
    static CCAnimate* actionWithAnimation(CCAnimation* animation, bool restoreOriginalFrame = false);
    ~CCAnimate() override;
    void startWithTarget(CCNode* target) override;
    void update(ccTime t) override;

private:
    CCAnimation* animation_ = nullptr;
};

// Steps every running action once per frame; an action is released when
// done or when its target stops it. Safe against changes made by actions
// and callbacks while stepping.
class CCActionManager {
public:
    static CCActionManager* sharedManager();
    void addAction(CCAction* action, CCNode* target, bool paused);
    void removeAction(CCAction* action);
    void removeAllActionsFromTarget(CCNode* target);
    // Counts the target's running actions without changing the list.
    unsigned numberOfRunningActionsInTarget(const CCNode* target) const;
    void pauseTarget(CCNode* target);
    void resumeTarget(CCNode* target);
    void update(ccTime dt);
    std::size_t size() const;

private:
    struct Entry {
        CCNode* target;
        CCAction* action;
        bool paused;
        bool dead;
    };
    void compact();
    std::vector<Entry> entries_;
    int updating_ = 0;
};

// Timers: target->selector(elapsed) every `interval` seconds (0: every
// frame). One tick of the scheduler steps the actions, then the timers.
class CCScheduler {
public:
    static CCScheduler* sharedScheduler();
    // An interval of 0 fires every frame; paused sets whether the timer starts out paused.
    void scheduleSelector(SEL_SCHEDULE selector, CCObject* target, ccTime interval, bool paused);
    void unscheduleSelector(SEL_SCHEDULE selector, CCObject* target);
    void unscheduleAllSelectorsForTarget(CCObject* target);
    void pauseTarget(CCObject* target);
    void resumeTarget(CCObject* target);
    // A timer is found by its selector and target together.
    bool isScheduled(SEL_SCHEDULE selector, CCObject* target) const;
    void tick(ccTime dt);
    std::size_t size() const;

private:
    struct Timer {
        CCObject* target;
        SEL_SCHEDULE selector;
        ccTime interval;
        ccTime elapsed;
        bool paused;
        bool dead;
    };
    void compact();
    std::vector<Timer> timers_;
    int ticking_ = 0;
};

}  // namespace cocos2d
