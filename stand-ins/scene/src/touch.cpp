/*
 * Routes touch sets to registered delegates in a fixed order. CCSet holds each touch once and
 * keeps its own reference to it. The dispatcher keeps handlers sorted by priority, then by
 * registration order. On each phase, targeted handlers first get the touches one at a time: they
 * claim them on began and afterwards receive only what they claimed, and a swallowing claim takes
 * the touch from everyone after. Standard handlers then get whatever is left as one set.
 */
#include "scene/touch.h"

#include <algorithm>

namespace cocos2d {

// The copy takes its own reference to every touch, because each set releases all of its touches
// when destroyed.
CCSet::CCSet(const CCSet& o) : items_(o.items_) {
    for (CCTouch* t : items_) t->retain();
}

CCSet::~CCSet() {
    for (CCTouch* t : items_) t->release();
}

void CCSet::addObject(CCTouch* t) {
    if (!t || std::find(items_.begin(), items_.end(), t) != items_.end()) return;
    t->retain();
    items_.push_back(t);
}

void CCSet::removeObject(CCTouch* t) {
    auto it = std::find(items_.begin(), items_.end(), t);
    if (it == items_.end()) return;
    items_.erase(it);
    t->release();
}

CCTouchDispatcher* CCTouchDispatcher::sharedDispatcher() {
    static CCTouchDispatcher dispatcher;
    return &dispatcher;
}

void CCTouchDispatcher::addTargetedDelegate(CCTouchDelegate* d, int priority, bool swallows) {
    if (!d) return;
    // Registering a delegate again replaces it and gives it a new order number, so it goes after
    // others of equal priority.
    removeDelegate(d);
    handlers_.push_back({d, priority, true, swallows, nextOrder_++, {}, false});
    // Lower numbers go first, so priority -1 runs before 0; equal priorities keep registration
    // order.
    std::stable_sort(handlers_.begin(), handlers_.end(), [](const Handler& a, const Handler& b) {
        return a.priority != b.priority ? a.priority < b.priority : a.order < b.order;
    });
}

void CCTouchDispatcher::addStandardDelegate(CCTouchDelegate* d, int priority) {
    if (!d) return;
    removeDelegate(d);
    handlers_.push_back({d, priority, false, false, nextOrder_++, {}, false});
    std::stable_sort(handlers_.begin(), handlers_.end(), [](const Handler& a, const Handler& b) {
        return a.priority != b.priority ? a.priority < b.priority : a.order < b.order;
    });
}

void CCTouchDispatcher::removeDelegate(CCTouchDelegate* d) {
    for (Handler& h : handlers_)
        if (h.delegate == d) h.dead = true;
    // During a dispatch, handlers are only marked dead, since erasing them would move entries
    // under the walk. The outermost dispatch erases them when it ends.
    if (!dispatching_)
        handlers_.erase(std::remove_if(handlers_.begin(), handlers_.end(), [](const Handler& h) { return h.dead; }),
                        handlers_.end());
}

void CCTouchDispatcher::removeAllDelegates() {
    for (Handler& h : handlers_) h.dead = true;
    if (!dispatching_) handlers_.clear();
}

void CCTouchDispatcher::touchesBegan(CCSet* t, CCEvent* e) { dispatch(t, e, kBegan); }
void CCTouchDispatcher::touchesMoved(CCSet* t, CCEvent* e) { dispatch(t, e, kMoved); }
void CCTouchDispatcher::touchesEnded(CCSet* t, CCEvent* e) { dispatch(t, e, kEnded); }
void CCTouchDispatcher::touchesCancelled(CCSet* t, CCEvent* e) { dispatch(t, e, kCancelled); }

void CCTouchDispatcher::dispatch(CCSet* touches, CCEvent* e, Phase phase) {
    if (!touches || touches->count() == 0) return;
    // This is a counter, so nested dispatches leave the erasing to the outermost one.
    ++dispatching_;
    // Handlers added from inside a handler are sorted in now but take part
    // only from the next dispatch: walk a snapshot of who was there.
    std::vector<unsigned> orders;
    for (const Handler& h : handlers_) orders.push_back(h.order);
    // Handlers are looked up again by order number after every delegate call, because that call
    // may add, sort or remove handlers and so move them in memory.
    auto find = [&](unsigned order) -> Handler* {
        for (Handler& h : handlers_)
            if (h.order == order) return h.dead ? nullptr : &h;
        return nullptr;
    };
    // Swallowing removes touches from this copy, never from the caller's set.
    CCSet left(*touches);
    for (unsigned order : orders) {
        Handler* h = find(order);
        if (!h || !h->targeted) continue;
        std::vector<CCTouch*> current(left.begin(), left.end());
        for (CCTouch* touch : current) {
            h = find(order);
            if (!h) break;
            CCTouchDelegate* d = h->delegate;
            bool claimed = false;
            if (phase == kBegan) {
                claimed = d->ccTouchBegan(touch, e);
                if ((h = find(order)) && claimed) h->claimed.push_back(touch);
            } else {
                auto it = std::find(h->claimed.begin(), h->claimed.end(), touch);
                claimed = it != h->claimed.end();
                // Ended and cancelled end the claim; moved keeps it.
                if (claimed && phase != kMoved) h->claimed.erase(it);
                if (claimed) {
                    if (phase == kMoved) d->ccTouchMoved(touch, e);
                    else if (phase == kEnded) d->ccTouchEnded(touch, e);
                    else d->ccTouchCancelled(touch, e);
                }
                h = find(order);
            }
            // A handler that removed itself during the call no longer swallows, even if it
            // claimed.
            if (claimed && h && h->swallows) left.removeObject(touch);
        }
    }
    // Standard handlers get all remaining touches in one call, and no call at all when every touch
    // was swallowed.
    if (left.count() > 0) {
        for (unsigned order : orders) {
            Handler* h = find(order);
            if (!h || h->targeted) continue;
            CCTouchDelegate* d = h->delegate;
            if (phase == kBegan) d->ccTouchesBegan(&left, e);
            else if (phase == kMoved) d->ccTouchesMoved(&left, e);
            else if (phase == kEnded) d->ccTouchesEnded(&left, e);
            else d->ccTouchesCancelled(&left, e);
        }
    }
    if (--dispatching_ == 0)
        handlers_.erase(std::remove_if(handlers_.begin(), handlers_.end(), [](const Handler& h) { return h.dead; }),
                        handlers_.end());
}

}  // namespace cocos2d
