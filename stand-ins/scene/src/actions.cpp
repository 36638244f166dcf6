/*
 * Actions change a node's position, scale, rotation, opacity or displayed frame over time, and the
 * action manager and scheduler run them frame by frame. Each tick runs every live action first
 * (started once, when added), then calls each due timer. Entries removed during a pass are only
 * marked dead; they are erased when the `updating_` or `ticking_` count is back to zero, so
 * indices stay valid while callbacks add or remove entries. Sequences, repeats and animations keep
 * their own references to their parts, releasing them in their destructors.
 */
#include "scene/actions.h"

#include "scene/node.h"
#include "scene/sprite.h"

#include <algorithm>
#include <cstdarg>

namespace cocos2d {

namespace {
// Hands the creator's reference to the pool: the object lives until the next drain unless someone
// retains it.
template <class T>
T* Autoreleased(T* obj) {
    obj->autorelease();
    return obj;
}
}  // namespace

void CCActionInterval::startWithTarget(CCNode* target) {
    CCAction::startWithTarget(target);
    elapsed_ = 0;
    first_ = true;
}

// The first step after a start counts as time zero, so the opening frame shows the start value;
// later steps add dt. Example: duration 2, dt 0.5 each frame gives t = 0, 0.25, 0.5, and so on,
// clamped to 1.
void CCActionInterval::step(ccTime dt) {
    if (first_) {
        first_ = false;
        elapsed_ = 0;
    } else {
        elapsed_ += dt;
    }
    // A duration of zero or less jumps straight to the end (t = 1).
    update(duration_ > 0 ? std::min(1.0f, elapsed_ / duration_) : 1.0f);
}

CCMoveTo* CCMoveTo::actionWithDuration(ccTime d, const CCPoint& to) {
    auto* a = new CCMoveTo;
    a->initWithDuration(d);
    a->to_ = to;
    return Autoreleased(a);
}
void CCMoveTo::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    // The start point is read when the action starts, not when it is created, so a reused action
    // moves from wherever the node then is.
    from_ = target->getPosition();
}
void CCMoveTo::update(ccTime t) {
    if (target_) target_->setPosition(CCPoint(from_.x + (to_.x - from_.x) * t, from_.y + (to_.y - from_.y) * t));
}

CCScaleTo* CCScaleTo::actionWithDuration(ccTime d, float scale) { return actionWithDuration(d, scale, scale); }
CCScaleTo* CCScaleTo::actionWithDuration(ccTime d, float sx, float sy) {
    auto* a = new CCScaleTo;
    a->initWithDuration(d);
    a->toX_ = sx;
    a->toY_ = sy;
    return Autoreleased(a);
}
void CCScaleTo::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    fromX_ = target->getScaleX();
    fromY_ = target->getScaleY();
}
void CCScaleTo::update(ccTime t) {
    if (!target_) return;
    target_->setScaleX(fromX_ + (toX_ - fromX_) * t);
    target_->setScaleY(fromY_ + (toY_ - fromY_) * t);
}

CCRotateTo* CCRotateTo::actionWithDuration(ccTime d, float degrees) {
    auto* a = new CCRotateTo;
    a->initWithDuration(d);
    a->to_ = degrees;
    return Autoreleased(a);
}
void CCRotateTo::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    from_ = target->getRotation();
}
void CCRotateTo::update(ccTime t) {
    if (target_) target_->setRotation(from_ + (to_ - from_) * t);
}

CCFadeOut* CCFadeOut::actionWithDuration(ccTime d) {
    auto* a = new CCFadeOut;
    a->initWithDuration(d);
    return Autoreleased(a);
}
void CCFadeOut::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    // Only nodes with colour and opacity have a starting opacity read; for others update does
    // nothing.
    if (auto* rgba = dynamic_cast<CCRGBAProtocol*>(target)) from_ = rgba->getOpacity();
}
void CCFadeOut::update(ccTime t) {
    // Rounds to nearest: from 255 at t = 0.5 gives 127.5 + 0.5, stored as 128.
    if (auto* rgba = dynamic_cast<CCRGBAProtocol*>(target_))
        rgba->setOpacity(static_cast<std::uint8_t>(from_ * (1 - t) + 0.5f));
}

CCDelayTime* CCDelayTime::actionWithDuration(ccTime d) {
    auto* a = new CCDelayTime;
    a->initWithDuration(d);
    return Autoreleased(a);
}

CCSequence* CCSequence::actionOneTwo(CCFiniteTimeAction* one, CCFiniteTimeAction* two) {
    return actions(one, two, nullptr);
}

CCSequence* CCSequence::actions(CCFiniteTimeAction* first, ...) {
    auto* s = new CCSequence;
    va_list args;
    va_start(args, first);
    // The list ends at the first null; each part is retained, and the durations add up (1 s and
    // 0.5 s make 1.5 s).
    for (CCFiniteTimeAction* a = first; a; a = va_arg(args, CCFiniteTimeAction*)) {
        a->retain();
        s->parts_.push_back(a);
        s->duration_ += a->getDuration();
    }
    va_end(args);
    return Autoreleased(s);
}

CCSequence::~CCSequence() {
    for (CCFiniteTimeAction* a : parts_) a->release();
}

void CCSequence::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    current_ = 0;
    // Only the first part starts here; each later part starts when the one before it is done.
    if (!parts_.empty()) parts_[0]->startWithTarget(target);
}

void CCSequence::stop() {
    // Only the part still running is stopped; once current_ reaches the end, every part has
    // already been stopped.
    if (current_ < parts_.size()) parts_[current_]->stop();
    CCActionInterval::stop();
}

// Parts that end start the next one in the same frame, so callbacks and
// zero-length parts run without waiting a frame.
void CCSequence::step(ccTime dt) {
    // Kept locally because target_ becomes null when a callback stops this sequence; the loop
    // checks target_ to notice that.
    CCNode* target = target_;
    retain();  // a callback part may stop this sequence
    while (current_ < parts_.size() && target_) {
        CCFiniteTimeAction* part = parts_[current_];
        part->step(dt);
        // Stops when the part still has time to run or when the sequence has been stopped
        // meanwhile.
        if (!target_ || !part->isDone()) break;
        part->stop();
        if (++current_ < parts_.size()) parts_[current_]->startWithTarget(target);
        // The next part steps with zero time, so it begins at its own t = 0; leftover time from
        // the ended part is not carried over.
        dt = 0;
    }
    release();
}

CCRepeat* CCRepeat::actionWithAction(CCFiniteTimeAction* action, unsigned times) {
    auto* r = new CCRepeat;
    r->inner_ = action;
    action->retain();
    r->times_ = times;
    // A count of zero gives a zero duration and step does nothing.
    r->duration_ = action->getDuration() * times;
    return Autoreleased(r);
}

CCRepeat::~CCRepeat() {
    if (inner_) inner_->release();
}

void CCRepeat::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    done_ = 0;
    if (times_ > 0) inner_->startWithTarget(target);
}

void CCRepeat::stop() {
    if (done_ < times_) inner_->stop();
    CCActionInterval::stop();
}

void CCRepeat::step(ccTime dt) {
    if (done_ >= times_ || !target_) return;
    inner_->step(dt);
    if (!target_ || !inner_->isDone()) return;
    inner_->stop();
    // Each round restarts the inner action, so it takes fresh start values from the node as the
    // last round left it.
    if (++done_ < times_) inner_->startWithTarget(target_);
}

CCCallFuncND* CCCallFuncND::actionWithTarget(CCObject* target, SEL_CallFuncND selector, void* data) {
    auto* a = new CCCallFuncND;
    a->callee_ = target;
    a->selector_ = selector;
    a->data_ = data;
    return Autoreleased(a);
}

void CCCallFuncND::update(ccTime) {
    // called_ makes the callback run at most once for this action object.
    if (called_ || !callee_ || !selector_) return;
    called_ = true;
    (callee_->*selector_)(target_, data_);
}

CCSpriteFrame* CCSpriteFrame::frameWithTexture(CCTexture2D* texture, const CCRect& rect) {
    auto* f = new CCSpriteFrame;
    f->texture_ = texture;
    // The frame holds a reference to its texture until it is destroyed.
    if (texture) texture->retain();
    f->rect_ = rect;
    return Autoreleased(f);
}

CCSpriteFrame::~CCSpriteFrame() {
    if (texture_) texture_->release();
}

CCAnimation* CCAnimation::animationWithFrames(CCArray* frames, float delay) {
    auto* a = new CCAnimation;
    // The animation keeps its own array, so later changes to the caller's array do not alter it.
    a->frames_ = new CCArray;
    a->frames_->addObjectsFromArray(frames);
    a->delay_ = delay;
    return Autoreleased(a);
}

CCAnimation::~CCAnimation() { frames_->release(); }

CCAnimate* CCAnimate::actionWithAnimation(CCAnimation* animation, bool) {
    auto* a = new CCAnimate;
    a->animation_ = animation;
    animation->retain();
    // Total time is delay times frame count: 4 frames at 0.1 s last 0.4 s.
    a->initWithDuration(animation->getDelay() * animation->getFrames()->count());
    return Autoreleased(a);
}

CCAnimate::~CCAnimate() { animation_->release(); }

void CCAnimate::startWithTarget(CCNode* target) { CCActionInterval::startWithTarget(target); }

void CCAnimate::update(ccTime t) {
    auto* sprite = dynamic_cast<CCSprite*>(target_);
    unsigned n = animation_->getFrames()->count();
    if (!sprite || n == 0) return;
    // Frame index is floor(t times n), held at the last frame: n = 4, t = 0.6 gives 2; t = 1 gives
    // 4, held to 3.
    unsigned i = std::min(n - 1, static_cast<unsigned>(t * n));
    sprite->setDisplayFrame(static_cast<CCSpriteFrame*>(animation_->getFrames()->objectAtIndex(i)));
}

// ---- action manager ---------------------------------------------------------

CCActionManager* CCActionManager::sharedManager() {
    // One manager for the whole process, created on first use.
    static CCActionManager manager;
    return &manager;
}

// Null actions or targets are ignored; the action is retained and started at once, so it reads its
// start values now.
void CCActionManager::addAction(CCAction* action, CCNode* target, bool paused) {
    if (!action || !target) return;
    action->retain();
    entries_.push_back({target, action, paused, false});
    action->startWithTarget(target);
}

// A removed action is stopped at once (it forgets its target), so an action
// being stepped notices when a callback removes it or its node.
void CCActionManager::removeAction(CCAction* action) {
    // Stopping at once makes the action forget its target; compact defers the erase and release
    // while update runs.
    for (Entry& e : entries_)
        if (e.action == action && !e.dead) {
            e.dead = true;
            e.action->stop();
        }
    compact();
}

void CCActionManager::removeAllActionsFromTarget(CCNode* target) {
    for (Entry& e : entries_)
        if (e.target == target && !e.dead) {
            e.dead = true;
            e.action->stop();
        }
    compact();
}

unsigned CCActionManager::numberOfRunningActionsInTarget(const CCNode* target) const {
    return static_cast<unsigned>(
        std::count_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.target == target && !e.dead; }));
}

void CCActionManager::pauseTarget(CCNode* target) {
    for (Entry& e : entries_)
        if (e.target == target) e.paused = true;
}

void CCActionManager::resumeTarget(CCNode* target) {
    for (Entry& e : entries_)
        if (e.target == target) e.paused = false;
}

void CCActionManager::update(ccTime dt) {
    ++updating_;
    std::size_t n = entries_.size();  // actions added while stepping wait for the next frame
    for (std::size_t i = 0; i < n; ++i) {
        if (entries_[i].dead || entries_[i].paused) continue;
        CCAction* action = entries_[i].action;
        // The extra reference keeps the action alive through its step and the isDone check even if
        // a callback removes it.
        action->retain();
        action->step(dt);
        // entries_ is indexed again rather than held by reference, because a callback may add
        // actions and reallocate the vector.
        if (!entries_[i].dead && action->isDone()) {
            entries_[i].dead = true;
            action->stop();
        }
        action->release();
    }
    --updating_;
    compact();
}

void CCActionManager::compact() {
    // While stepping, dead entries stay in place so the indices in update remain valid; the next
    // compact removes them.
    if (updating_) return;
    std::vector<Entry> dead;
    auto it = std::stable_partition(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.dead; });
    dead.assign(it, entries_.end());
    entries_.erase(it, entries_.end());
    // References are released only after the vector is trimmed, so a destructor that reaches the
    // manager sees no dead entries.
    for (Entry& e : dead) e.action->release();
}

std::size_t CCActionManager::size() const { return entries_.size(); }

// ---- scheduler --------------------------------------------------------------

CCScheduler* CCScheduler::sharedScheduler() {
    static CCScheduler scheduler;
    return &scheduler;
}

void CCScheduler::scheduleSelector(SEL_SCHEDULE selector, CCObject* target, ccTime interval, bool paused) {
    // A null selector or target is ignored.
    if (!selector || !target) return;
    for (Timer& t : timers_)
        if (t.target == target && t.selector == selector && !t.dead) {
            t.interval = interval;  // already scheduled: only the interval changes
            return;
        }
    // A new timer starts with no elapsed time, so its first call comes after a full interval.
    timers_.push_back({target, selector, interval, 0, paused, false});
}

void CCScheduler::unscheduleSelector(SEL_SCHEDULE selector, CCObject* target) {
    // Marking instead of erasing lets this run from inside a timer callback; compact waits until
    // tick finishes.
    for (Timer& t : timers_)
        if (t.target == target && t.selector == selector) t.dead = true;
    compact();
}

void CCScheduler::unscheduleAllSelectorsForTarget(CCObject* target) {
    for (Timer& t : timers_)
        if (t.target == target) t.dead = true;
    compact();
}

void CCScheduler::pauseTarget(CCObject* target) {
    for (Timer& t : timers_)
        if (t.target == target) t.paused = true;
}

void CCScheduler::resumeTarget(CCObject* target) {
    for (Timer& t : timers_)
        if (t.target == target) t.paused = false;
}

bool CCScheduler::isScheduled(SEL_SCHEDULE selector, CCObject* target) const {
    return std::any_of(timers_.begin(), timers_.end(),
                       [&](const Timer& t) { return t.target == target && t.selector == selector && !t.dead; });
}

void CCScheduler::tick(ccTime dt) {
    // A negative dt is treated as zero.
    if (dt < 0) dt = 0;
    // Actions are stepped before timers in each tick.
    CCActionManager::sharedManager()->update(dt);
    ++ticking_;
    std::size_t n = timers_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Timer& t = timers_[i];
        if (t.dead || t.paused) continue;
        t.elapsed += dt;
        // The tolerance lets float sums count: sixty steps of 1/60 may fall just short of an
        // interval of 1.
        if (t.elapsed + 1e-6f < t.interval) continue;
        // One call per frame; the remainder carries over so the rate holds.
        ccTime elapsed = t.elapsed;
        // Example: interval 0.5 and elapsed 0.55 carry 0.05; elapsed 1.7 carries min(1.2, 0.5) =
        // 0.5, so missed calls never pile up. An interval of zero fires each frame with nothing
        // carried. The callback receives the whole elapsed time.
        t.elapsed = t.interval > 0 ? std::min(t.elapsed - t.interval, t.interval) : 0;
        if (t.elapsed < 0) t.elapsed = 0;
        CCObject* target = t.target;
        SEL_SCHEDULE selector = t.selector;
        (target->*selector)(elapsed);  // may add or remove timers: `t` is not used after this
    }
    --ticking_;
    compact();
}

void CCScheduler::compact() {
    if (ticking_) return;
    // Drops every timer marked dead once no tick is running.
    timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [](const Timer& t) { return t.dead; }), timers_.end());
}

std::size_t CCScheduler::size() const { return timers_.size(); }

}  // namespace cocos2d
