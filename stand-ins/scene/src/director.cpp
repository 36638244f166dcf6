/*
 * Drives frames for the shared director. Each mainLoop call measures elapsed time, installs any
 * pending scene, ticks the shared scheduler, draws the running scene through the view and drains
 * the autorelease pool. Scene changes are deferred: replaceScene only retains the scene as next_,
 * and setNextScene swaps it in at fixed points of the loop, calling onExit and cleanup on the old
 * scene and onEnter on the new one. Once purgePending_ is set, the next check tears everything
 * down a single time and later loops return at once.
 */
#include "scene/director.h"

#include "scene/actions.h"
#include "scene/audio.h"

#include <algorithm>

namespace cocos2d {

CCDirector* CCDirector::sharedDirector() {
    static CCDirector director;
    return &director;
}

void CCDirector::setAnimationInterval(double seconds) {
    if (seconds > 0) interval_ = seconds;
}

CCSize CCDirector::getWinSize() const { return view_ ? view_->getSize() : CCSize(0, 0); }

CCPoint CCDirector::convertToGL(const CCPoint& p) const { return CCPoint(p.x, getWinSize().height - p.y); }

void CCDirector::runWithScene(CCScene* scene) {
    // Only the first scene goes through here; once a scene is running, replaceScene must be used.
    if (!scene || running_ || isEnded()) return;
    replaceScene(scene);
}

void CCDirector::replaceScene(CCScene* scene) {
    if (!scene || isEnded()) return;
    // Retaining before releasing the old pending scene keeps a scene passed twice in a row from
    // being freed.
    scene->retain();
    if (next_) next_->release();
    next_ = scene;
}

void CCDirector::setNextScene() {
    if (!next_) return;
    if (running_) {
        running_->onExit();
        running_->cleanup();
        running_->release();
    }
    running_ = next_;
    next_ = nullptr;
    running_->onEnter();
}

void CCDirector::mainLoop() {
    if (purgeIfEnded()) return;
    double now = Platform().now();
    // Example: calls 2 s apart give dt 0.5; the first call, while last_ is still negative, gives
    // dt 0.
    double dt = last_ < 0 ? 0 : std::clamp(now - last_, 0.0, 0.5);  // a long stall does not fast-forward the table
    last_ = now;
    setNextScene();
    // While stopped_, scheduled callbacks still run, but with a zero delta.
    CCScheduler::sharedScheduler()->tick(stopped_ ? 0.0f : static_cast<ccTime>(dt));
    // A callback during the tick may request a purge or a new scene, so both are checked again
    // before drawing.
    if (purgeIfEnded()) return;
    setNextScene();
    if (view_) {
        if (Renderer* r = view_->beginFrame()) {
            if (running_) running_->visit(*r, Affine{});
            view_->present();
        }
    }
    ++frames_;
    // Draining after the draw keeps objects autoreleased during this frame alive until it is
    // finished.
    CCPoolManager::sharedPoolManager()->pop();
}

bool CCDirector::purgeIfEnded() {
    if (purgePending_ && !purged_) purge();
    return purged_;
}

void CCDirector::purge() {
    // Flags are set first so purgeIfEnded does not start a second purge from code run during
    // teardown.
    purged_ = true;
    purgePending_ = false;
    if (next_) {
        next_->release();
        next_ = nullptr;
    }
    if (running_) {
        running_->onExit();
        running_->cleanup();
        running_->release();
        running_ = nullptr;
    }
    CCTouchDispatcher::sharedDispatcher()->removeAllDelegates();
    CocosDenshion::SimpleAudioEngine::sharedEngine()->stopBackgroundMusic();
    CCPoolManager::sharedPoolManager()->pop();
    CCTextureCache::purgeSharedTextureCache();
    if (CCGLViewBase* view = view_) {
        view_ = nullptr;
        view->release();  // closes the window: the game loop sees it and ends
    }
}

void CCDirector::reset() {
    purge();
    *this = CCDirector();
}

}  // namespace cocos2d
