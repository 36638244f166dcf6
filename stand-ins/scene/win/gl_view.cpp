/*
 * Draws the Windows view with OpenGL into an off-screen framebuffer object, owned by the context
 * of a hidden 16x16 popup window. Each finished frame is read back into memory and copied into the
 * top-level view window with GDI. The scene draws each frame into the FrameRecord that beginFrame
 * returns. present compares it with the previous frame's record, and only when they differ, or the
 * stored frame is stale, does it replay the quads through GLRenderer and read the pixels back. The
 * single view lives in g_view, set by Create and cleared by release, and left-button presses in it
 * become one touch at a time for the touch dispatcher.
 */
#include "scene/win_view.h"

#include "scene/texture.h"

#include <GL/gl.h>

#include <algorithm>

namespace cocos2d {

namespace {

// Framebuffer objects (OpenGL 3.0 or ARB_framebuffer_object), by address.
constexpr GLenum kFramebuffer = 0x8D40, kRenderbuffer = 0x8D41, kColorAttachment0 = 0x8CE0,
                 kFramebufferComplete = 0x8CD5, kBGRA = 0x80E1;
using GenFn = void(APIENTRY*)(GLsizei, GLuint*);
using BindFn = void(APIENTRY*)(GLenum, GLuint);
using StorageFn = void(APIENTRY*)(GLenum, GLenum, GLsizei, GLsizei);
using AttachFn = void(APIENTRY*)(GLenum, GLenum, GLenum, GLuint);
using StatusFn = GLenum(APIENTRY*)(GLenum);
// Entry points for framebuffer objects, resolved at run time because they are not exported by the
// base OpenGL library; load needs a current context, since wglGetProcAddress resolves against it.
struct Fbo {
    GenFn genFramebuffers = nullptr, genRenderbuffers = nullptr;
    // Typed as GenFn because the two signatures differ only in the constness of the names pointer.
    GenFn deleteFramebuffers = nullptr, deleteRenderbuffers = nullptr;  // same shape (count, const names)
    BindFn bindFramebuffer = nullptr, bindRenderbuffer = nullptr;
    StorageFn renderbufferStorage = nullptr;
    AttachFn framebufferRenderbuffer = nullptr;
    StatusFn checkFramebufferStatus = nullptr;
    bool load() {
        auto get = [](const char* name) { return reinterpret_cast<void*>(wglGetProcAddress(name)); };
        genFramebuffers = reinterpret_cast<GenFn>(get("glGenFramebuffers"));
        genRenderbuffers = reinterpret_cast<GenFn>(get("glGenRenderbuffers"));
        deleteFramebuffers = reinterpret_cast<GenFn>(get("glDeleteFramebuffers"));
        deleteRenderbuffers = reinterpret_cast<GenFn>(get("glDeleteRenderbuffers"));
        bindFramebuffer = reinterpret_cast<BindFn>(get("glBindFramebuffer"));
        bindRenderbuffer = reinterpret_cast<BindFn>(get("glBindRenderbuffer"));
        renderbufferStorage = reinterpret_cast<StorageFn>(get("glRenderbufferStorage"));
        framebufferRenderbuffer = reinterpret_cast<AttachFn>(get("glFramebufferRenderbuffer"));
        checkFramebufferStatus = reinterpret_cast<StatusFn>(get("glCheckFramebufferStatus"));
        // Every one of the nine must resolve; a single null makes init fail before any framebuffer
        // call is made.
        return genFramebuffers && genRenderbuffers && deleteFramebuffers && deleteRenderbuffers && bindFramebuffer &&
               bindRenderbuffer && renderbufferStorage && framebufferRenderbuffer && checkFramebufferStatus;
    }
} g_fbo;

// Set only by Create after init succeeds, and cleared by release.
CCEGLView* g_view = nullptr;
// kViewClass uses WndProc; kContextClass uses DefWindowProcW and only backs the hidden window that
// holds the context.
const wchar_t kViewClass[] = L"SceneEngineView";
const wchar_t kContextClass[] = L"SceneEngineContext";

// Installed as CCTexture2D::onDestroy; handle holds the GL texture name, and 0 means none was
// made. The name is deleted only while some context is current, because glDeleteTextures needs
// one; the handle is reset either way.
void DeleteTexture(CCTexture2D* t) {
    GLuint name = static_cast<GLuint>(t->handle);
    if (name && wglGetCurrentContext()) glDeleteTextures(1, &name);
    t->handle = 0;
}

}  // namespace

// A frame's quads as the scene drew them. The view draws with OpenGL only
// when they differ from the last frame's: an idle table costs a walk of the
// scene, not a render and a read-back.
class FrameRecord : public Renderer {
public:
    // One recorded quad. Two items match when their serial and quad match, and the texture pointer
    // is not compared; an untextured quad records serial 0.
    struct Item {
        CCTexture2D* texture;
        std::uint64_t serial;
        Quad quad;
        bool operator==(const Item& o) const { return serial == o.serial && quad == o.quad; }
    };
    // Records only; nothing reaches OpenGL until present replays the items.
    void drawQuad(CCTexture2D* texture, const Quad& quad) override {
        items.push_back({texture, texture ? texture->serial() : 0, quad});
    }
    std::vector<Item> items;
};

// Quads with the fixed-function pipeline: one textured quad per sprite,
// straight alpha blending, texture coordinates from pixel rectangles.
class GLRenderer : public Renderer {
public:
    // Coordinates are immediate mode, in the pixel space that present sets up with glOrtho.
    void drawQuad(CCTexture2D* texture, const Quad& q) override {
        if (texture) {
            bind(texture);
            float w = static_cast<float>(texture->getPixelsWide()), h = static_cast<float>(texture->getPixelsHigh());
            // Pixel rectangles become normalised coordinates: in a 64-pixel-wide texture, u0 = 16
            // and u1 = 32 give 0.25 and 0.5.
            float u0 = q.u0 / w, u1 = q.u1 / w, v0 = q.v0 / h, v1 = q.v1 / h;
            glEnable(GL_TEXTURE_2D);
            glColor4ub(q.r, q.g, q.b, q.a);
            glBegin(GL_QUADS);
            // Corners 0 and 1 take v1 and corners 2 and 3 take v0, so the corner order in Quad
            // decides which edge of the rectangle lands where.
            glTexCoord2f(u0, v1), glVertex2f(q.corner[0].x, q.corner[0].y);
            glTexCoord2f(u1, v1), glVertex2f(q.corner[1].x, q.corner[1].y);
            glTexCoord2f(u1, v0), glVertex2f(q.corner[2].x, q.corner[2].y);
            glTexCoord2f(u0, v0), glVertex2f(q.corner[3].x, q.corner[3].y);
            glEnd();
        } else {
            // An untextured quad is a flat colour; texturing is switched off because the previous
            // quad may have left it on.
            glDisable(GL_TEXTURE_2D);
            glColor4ub(q.r, q.g, q.b, q.a);
            glBegin(GL_QUADS);
            for (const CCPoint& p : q.corner) glVertex2f(p.x, p.y);
            glEnd();
        }
    }

private:
    // Creates the GL texture on first use from the texture's RGBA image, and afterwards only binds
    // it.
    void bind(CCTexture2D* t) {
        GLuint name = static_cast<GLuint>(t->handle);
        if (!name) {
            glGenTextures(1, &name);
            glBindTexture(GL_TEXTURE_2D, name);
            // The image rows are read tightly packed.
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            const Image& img = t->image();
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, img.width, img.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         img.rgba.data());
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, 0x812F);  // clamp to edge
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, 0x812F);
            t->handle = name;
            // From now on, destroying a texture frees its GL name through DeleteTexture.
            CCTexture2D::onDestroy = DeleteTexture;
        } else {
            glBindTexture(GL_TEXTURE_2D, name);
        }
        // Filtering is set on every bind, not only at creation, so a change of isAlias takes
        // effect on the next draw.
        GLint filter = t->isAlias() ? GL_NEAREST : GL_LINEAR;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    }
};

CCEGLView* CCEGLView::sharedOpenGLView() { return g_view; }

// Installs the platform services before init, which they must precede; on failure the partly built
// view is deleted, and its destructor undoes whatever init had made.
bool CCEGLView::Create(const wchar_t* title, int width, int height) {
    // A second call keeps the existing view and ignores the new title and size.
    if (g_view) return true;
    InstallWindowsPlatform();
    auto* view = new CCEGLView;
    if (!view->init(title, width, height)) {
        delete view;
        return false;
    }
    g_view = view;
    return true;
}

bool CCEGLView::init(const wchar_t* title, int width, int height) {
    HINSTANCE module = GetModuleHandleW(nullptr);
    WNDCLASSW wc{};
    // CS_OWNDC keeps one device context for the window, so glDc_ keeps the pixel format that the
    // context was made for.
    wc.style = CS_OWNDC;
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = module;
    wc.lpszClassName = kContextClass;
    RegisterClassW(&wc);  // a second registration fails harmlessly
    wc.style = 0;
    // The same structure is reused for the view class, with style reset, a real window procedure
    // and an arrow cursor.
    wc.lpfnWndProc = WndProc;
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.lpszClassName = kViewClass;
    RegisterClassW(&wc);

    // Never shown; it exists only to carry the pixel format and the context, so the visible window
    // needs no OpenGL surface.
    glWindow_ = CreateWindowExW(0, kContextClass, L"", WS_POPUP, 0, 0, 16, 16, nullptr, nullptr, module, nullptr);
    if (!glWindow_) return false;
    glDc_ = GetDC(glWindow_);
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 32;
    pfd.cAlphaBits = 8;
    int format = ChoosePixelFormat(glDc_, &pfd);
    // A pixel format can be set once per window, so failure here leaves the hidden window unusable
    // and init gives up.
    if (!format || !SetPixelFormat(glDc_, format, &pfd)) return false;
    context_ = wglCreateContext(glDc_);
    if (!context_ || !wglMakeCurrent(glDc_, context_)) return false;
    // Requires the context made current on the line above.
    if (!g_fbo.load()) return false;
    // The target is built at the view's size before the window exists, so the first WM_PAINT
    // already has a frame_ buffer of the right size.
    if (!makeTarget(width, height)) return false;
    renderer_ = new GLRenderer;
    record_ = new FrameRecord;
    last_ = new FrameRecord;

    // The drawing has a fixed size: a caption but no sizing border.
    constexpr DWORD kStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    // AdjustWindowRectEx grows the client rectangle by the caption and borders, so the drawing
    // area is exactly width x height pixels.
    RECT r{0, 0, width, height};
    AdjustWindowRectEx(&r, kStyle, FALSE, 0);
    hwnd_ = CreateWindowExW(0, kViewClass, title, kStyle | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT,
                            r.right - r.left, r.bottom - r.top, nullptr, nullptr, module, this);
    // this travels as lpCreateParams and is stored by WndProc at WM_NCCREATE; no WS_VISIBLE is
    // given, so the window starts hidden.
    return hwnd_ != nullptr;
}

// Replaces the framebuffer and its colour renderbuffer with ones of the new size; a context must
// already be current.
bool CCEGLView::makeTarget(int width, int height) {
    // Rejected before any GL call, so the old target stays intact.
    if (width <= 0 || height <= 0) return false;
    // The default framebuffer is bound before the old objects are deleted.
    if (fbo_) {
        GLuint f = fbo_, c = colour_;
        g_fbo.bindFramebuffer(kFramebuffer, 0);
        g_fbo.deleteRenderbuffers(1, &c);
        g_fbo.deleteFramebuffers(1, &f);
        fbo_ = colour_ = 0;
    }
    GLuint f = 0, c = 0;
    g_fbo.genFramebuffers(1, &f);
    g_fbo.genRenderbuffers(1, &c);
    g_fbo.bindRenderbuffer(kRenderbuffer, c);
    g_fbo.renderbufferStorage(kRenderbuffer, GL_RGBA8, width, height);
    g_fbo.bindFramebuffer(kFramebuffer, f);
    g_fbo.framebufferRenderbuffer(kFramebuffer, kColorAttachment0, kRenderbuffer, c);
    fbo_ = f;
    colour_ = c;
    // On an incomplete framebuffer the new names are kept but width_, height_ and frame_ are left
    // unchanged.
    if (g_fbo.checkFramebufferStatus(kFramebuffer) != kFramebufferComplete) return false;
    width_ = width;
    height_ = height;
    // Four bytes per pixel: 640 x 480 gives 1,228,800 bytes, all zero until the first present.
    frame_.assign(static_cast<std::size_t>(width) * height * 4, 0);
    return true;
}

// The view window goes first, because its class procedure belongs to this object; its WM_DESTROY
// clears hwnd_.
CCEGLView::~CCEGLView() {
    if (hwnd_) DestroyWindow(hwnd_);
    // The class's procedure is this module's: no window of it may outlive us.
    UnregisterClassW(kViewClass, GetModuleHandleW(nullptr));
    if (touch_) touch_->release();
    delete renderer_;
    delete record_;
    delete last_;
    // The context is made current again so that purging the texture cache lets DeleteTexture
    // actually free the GL names.
    if (context_) {
        wglMakeCurrent(glDc_, context_);
        CCTextureCache::purgeSharedTextureCache();
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(context_);
    }
    // Textures destroyed after this point no longer call into GL.
    CCTexture2D::onDestroy = nullptr;
    if (glDc_) ReleaseDC(glWindow_, glDc_);
    if (glWindow_) DestroyWindow(glWindow_);
}

void CCEGLView::resize(int width, int height) {
    // An equal size does nothing, so the stored frame stays valid.
    if (width == width_ && height == height_) return;
    wglMakeCurrent(glDc_, context_);
    makeTarget(width, height);
    // makeTarget zeroed frame_, so the next present must draw even if the quads have not changed.
    drawn_ = false;
}

std::uint32_t CCEGLView::pixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    // Rows are width_ * 4 bytes long: with width 640, point (2, 1) is at byte (1 * 640 + 2) * 4 =
    // 2568. Row 0 is the bottom row, as read back.
    const std::uint8_t* p = &frame_[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) * 4];
    // The bytes are stored B, G, R, A, so byte 2 supplies red and alpha is dropped.
    return static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[0];
}

CCSize CCEGLView::getSize() const { return CCSize(static_cast<float>(width_), static_cast<float>(height_)); }

// Returns null once the window is gone, which tells the caller there is nothing to draw.
Renderer* CCEGLView::beginFrame() {
    if (!hwnd_) return nullptr;
    // The previous frame's quads become last_ for present to compare against; the vector storage
    // is reused rather than reallocated.
    std::swap(record_->items, last_->items);
    record_->items.clear();
    return record_;
}

void CCEGLView::present() {
    if (!hwnd_) return;
    // Skipped only when frame_ already shows the previous picture; after resize, or after a failed
    // draw, drawn_ is false and this frame is drawn.
    if (drawn_ && record_->items == last_->items) return;  // the same picture as on screen
    // Cleared before any step that can fail, so a failed draw never leaves frame_ marked as
    // current.
    drawn_ = false;
    if (!wglMakeCurrent(glDc_, context_)) return;
    g_fbo.bindFramebuffer(kFramebuffer, fbo_);
    glViewport(0, 0, width_, height_);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, width_, 0, height_, -1024, 1024);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    for (const FrameRecord::Item& item : record_->items) renderer_->drawQuad(item.texture, item.quad);
    // Each row is width_ * 4 bytes, a multiple of four, so no padding enters frame_.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // Read back every frame, even when hidden, so that pixelAt and a later WM_PAINT show the
    // latest picture.
    glReadPixels(0, 0, width_, height_, kBGRA, GL_UNSIGNED_BYTE, frame_.data());
    drawn_ = true;
    if (!IsWindowVisible(hwnd_)) return;
    HDC dc = GetDC(hwnd_);
    paint(dc);
    ReleaseDC(hwnd_, dc);
}

void CCEGLView::paint(HDC dc) {
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof bmi.bmiHeader;
    bmi.bmiHeader.biWidth = width_;
    bmi.bmiHeader.biHeight = height_;  // bottom row first, as OpenGL reads it
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    SetDIBitsToDevice(dc, 0, 0, width_, height_, 0, 0, 0, height_, frame_.data(), &bmi, DIB_RGB_COLORS);
}

void CCEGLView::release() {
    // The global is cleared first, so that sharedOpenGLView returns null once the view is deleted.
    if (g_view == this) g_view = nullptr;
    delete this;
}

void CCEGLView::touch(UINT msg, LPARAM lParam) {
    // The coordinates are signed 16-bit, because under mouse capture a point outside the window
    // can be negative. They are client coordinates.
    CCPoint p(static_cast<float>(static_cast<short>(LOWORD(lParam))),
              static_cast<float>(static_cast<short>(HIWORD(lParam))));
    CCTouchDispatcher* d = CCTouchDispatcher::sharedDispatcher();
    if (msg == WM_LBUTTONDOWN) {
        // Only one touch exists at a time; a press while one is active is ignored.
        if (touch_) return;
        SetCapture(hwnd_);
        touch_ = new CCTouch(p);
        CCSet set;
        set.addObject(touch_);
        d->touchesBegan(&set);
    } else if (touch_) {
        touch_->setLocation(p);
        CCSet set;
        set.addObject(touch_);
        if (msg == WM_MOUSEMOVE) {
            d->touchesMoved(&set);
            return;
        }
        // touch_ is cleared before ReleaseCapture, because ReleaseCapture sends WM_CAPTURECHANGED.
        // With touch_ still set, WndProc would treat that message as a loss of capture and cancel
        // the touch a second time.
        CCTouch* t = touch_;
        touch_ = nullptr;
        // A cancel coming from WM_CAPTURECHANGED arrives after capture has already moved, so the
        // capture is released only if this window still holds it.
        if (GetCapture() == hwnd_) ReleaseCapture();
        if (msg == WM_LBUTTONUP) d->touchesEnded(&set);
        else d->touchesCancelled(&set);
        t->release();
    }
}

LRESULT CALLBACK CCEGLView::WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Zero for the messages that come before WM_NCCREATE, so every use below checks view.
    auto* view = reinterpret_cast<CCEGLView*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    switch (msg) {
    // Stores the view pointer that init passed to CreateWindowExW; the message still goes on to
    // DefWindowProcW.
    case WM_NCCREATE:
        SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_MOUSEMOVE:
        if (view) view->touch(msg, lParam);
        return 0;
    case WM_CAPTURECHANGED:
        // Capture moving to another window cancels the active touch; the cancel reaches touch as
        // WM_CANCELMODE and reports the point (0, 0).
        if (view && view->touch_ && reinterpret_cast<HWND>(lParam) != hwnd) view->touch(WM_CANCELMODE, 0);
        return 0;
    case WM_ERASEBKGND:
        // Claims the background as erased, so it is not cleared before paint copies the frame over
        // it.
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        if (view) view->paint(dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_DESTROY:
        if (view) view->hwnd_ = nullptr;  // the game loop ends when the view is gone
        // Later messages to this window no longer reach the view object.
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        break;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace cocos2d
