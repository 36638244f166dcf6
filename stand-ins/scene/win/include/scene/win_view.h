// The engine's Windows layer: the OpenGL view (a window another program may
// re-parent), the application base class, and the platform services
// (pictures through WIC, text through GDI, sound through the Windows audio
// functions, message boxes, the performance counter).
#pragma once

#include "scene/director.h"

#include <windows.h>

#include <cstdint>
#include <vector>

namespace cocos2d {

// The view: a plain window showing frames that OpenGL draws off screen
// (a hidden window's context renders into a framebuffer object; each frame
// is read back and copied into the view with SetDIBitsToDevice; a frame
// whose quads equal the last frame's is not drawn again). A GL
// surface inside another program's window shows black under Wine on a
// virtual X server; this way it shows everywhere. Mouse presses in the
// view are touches.
class CCEGLView : public CCGLViewBase {
public:
    // The one view of the process (null before Create succeeds).
    static CCEGLView* sharedOpenGLView();
    // Makes the view: a hidden top-level window titled `title`, width x
    // height. False (and nothing made) without a usable OpenGL context.
    static bool Create(const wchar_t* title, int width, int height);

    HWND getHWnd() const { return hwnd_; }
    bool isOpen() const { return hwnd_ != nullptr; }
    void resize(int width, int height);

    // What the last drawn frame shows at a view point (origin bottom left),
    // as 0xRRGGBB; 0 outside the view.
    std::uint32_t pixelAt(int x, int y) const;

    CCSize getSize() const override;
    Renderer* beginFrame() override;
    void present() override;
    void release() override;

private:
    CCEGLView() = default;
    ~CCEGLView() override;
    bool init(const wchar_t* title, int width, int height);
    bool makeTarget(int width, int height);
    void paint(HDC dc);
    void touch(UINT msg, LPARAM lParam);
    static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

    HWND hwnd_ = nullptr;
    HWND glWindow_ = nullptr;
    HDC glDc_ = nullptr;
    HGLRC context_ = nullptr;
    unsigned fbo_ = 0, colour_ = 0;
    int width_ = 0, height_ = 0;
    std::vector<std::uint8_t> frame_;  // the last frame, BGRA, bottom row first
    class GLRenderer* renderer_ = nullptr;
    class FrameRecord* record_ = nullptr;  // this frame's quads
    class FrameRecord* last_ = nullptr;    // the last frame's
    bool drawn_ = false;                   // frame_ shows last_
    CCTouch* touch_ = nullptr;
};

// The application: its frame interval in performance-counter ticks and its
// accelerator table (none).
class CCApplication {
public:
    CCApplication();
    virtual ~CCApplication();
    static CCApplication* sharedApplication();
    virtual bool initInstance() = 0;
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;
    void setAnimationInterval(double seconds);
    LONGLONG getAnimationInterval() const { return interval_; }
    HACCEL getAccelerator() const { return nullptr; }

private:
    LONGLONG interval_ = 0;
};

// Installs the Windows platform services (idempotent).
void InstallWindowsPlatform();

}  // namespace cocos2d
