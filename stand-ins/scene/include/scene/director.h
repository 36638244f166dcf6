// The director: the running scene, the frame (actions, timers, drawing and
// the autorelease pool), the projection and the end of the engine.
#pragma once

#include "scene/layer.h"

namespace cocos2d {

// What the director draws into: the Windows OpenGL view, or a test's.
class CCGLViewBase {
public:
    virtual ~CCGLViewBase() = default;
    virtual CCSize getSize() const = 0;
    // Draws one frame: beginFrame, the scene's quads, present.
    virtual Renderer* beginFrame() = 0;
    virtual void present() = 0;
    // Ends the view (the window closes).
    virtual void release() = 0;
};

enum ccDirectorProjection { kCCDirectorProjection2D = 0, kCCDirectorProjection3D = 1 };

class CCDirector {
public:
    static CCDirector* sharedDirector();

    void setOpenGLView(CCGLViewBase* view) { view_ = view; }
    CCGLViewBase* getOpenGLView() const { return view_; }
    // Only the 2D drawing of the scene's plane is used; both modes give it.
    void setProjection(ccDirectorProjection p) { projection_ = p; }
    ccDirectorProjection getProjection() const { return projection_; }
    void setAnimationInterval(double seconds);
    double getAnimationInterval() const { return interval_; }
    CCSize getWinSize() const;
    CCPoint convertToGL(const CCPoint& viewPoint) const;

    void runWithScene(CCScene* scene);
    void replaceScene(CCScene* scene);
    CCScene* getRunningScene() const { return running_; }

    // One frame: after a call to end, the purge; otherwise timers and
    // actions for the time since the last frame (platform clock), drawing,
    // and the pool.
    void mainLoop();
    // Ends the engine at the next frame (or at purgeIfEnded): the scene is
    // let go, the view closed. Safe from inside any callback.
    void end() { purgePending_ = true; }
    bool isEnded() const { return purgePending_ || purged_; }
    // Runs a pending purge now; true when the engine has ended.
    bool purgeIfEnded();
    unsigned frames() const { return frames_; }
    // While stopped, frames draw but time stands still for timers and actions.
    void stopAnimation() { stopped_ = true; }
    void startAnimation() { stopped_ = false; }
    // For tests: forget everything and start afresh.
    void reset();

private:
    void purge();
    void setNextScene();
    CCGLViewBase* view_ = nullptr;
    ccDirectorProjection projection_ = kCCDirectorProjection2D;
    double interval_ = 1.0 / 60;
    CCScene* running_ = nullptr;
    CCScene* next_ = nullptr;
    double last_ = -1;
    bool purgePending_ = false;
    bool purged_ = false;
    unsigned frames_ = 0;
    bool stopped_ = false;
};

}  // namespace cocos2d
