// The engine's objects live in one table of handles; every call looks its
// handle up by kind, so a stale or foreign handle does nothing.
#include "vel2d.h"

#include "pictures.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace {

using Handle = VEL2D_HANDLE;

// A picture plus two optional links: the clipper that limits drawing into it, and the MultiFrame
// handle filled in when an animated file is loaded into it. Removing a Surface also erases that
// MultiFrame.
struct Surface {
    Picture picture;
    Handle clipper = 0;
    Handle frames = 0;  // its multi-frame descriptor, or 0
};

struct MultiFrame {
    FrameLayout layout;
};

// The stored region holds only what vel2d_invalidate added; the bound is applied when InvalidRects
// reads it, not when rectangles are added.
struct Clipper {
    Handle renderer = 0;
    HRGN region = nullptr;  // the invalid areas
    bool all = false;       // everything inside the bound is invalid
    bool hasBound = false;
    RECT bound{};
    UINT redrawMessage = 0;
    // Set by RequestRedraw and cleared only by vel2d_validate_all, so any number of invalidations
    // in between post at most one message.
    bool posted = false;  // a redraw request is on its way
};

// The back buffer and factory are created with the renderer and removed with it. Area is the
// screen rectangle vel2d_flip copies to, and stays unset until vel2d_set_render_area.
struct Renderer {
    HWND window = nullptr;
    Handle backBuffer = 0;
    Handle factory = 0;
    RECT area{};
    bool hasArea = false;
};

struct Factory {
    Handle renderer = 0;
};

struct ResManager {
    // vel2d_release_resmanager removes every handle here, and each resource's target surface too.
    std::vector<Handle> owned;  // packs and resources, in order of registration
};

struct Pack {
    std::wstring folder;
};

// Number groups resources for vel2d_load_resource. Target is an empty Surface from registration
// on, so its handle can be used before loading. Loaded is set before the load is tried, so a
// failed file is not tried again.
struct Resource {
    Handle manager = 0;
    Handle pack = 0;
    std::wstring name;
    int number = 0;
    Handle target = 0;
    bool loaded = false;
};

using Object = std::variant<Surface, MultiFrame, Clipper, Renderer, Factory, ResManager, Pack, Resource>;

// Every access goes through the one instance from E() under its lock. The mutex is recursive, so a
// thread that already holds it can lock it again.
class Engine {
public:
    std::recursive_mutex lock;
    std::unordered_map<Handle, Object> objects;
    // Handles count up from 1, so 0 never names an object and a released number is not handed out
    // again.
    Handle next = 1;
    // Balances vel2d_init against vel2d_uninit: pictures start with the first user and stop with
    // the last.
    int users = 0;
    // Counts resources that reached LoadPicture, whether or not the file loaded; read by
    // vel2d_test_load_count.
    int loads = 0;

    Handle Add(Object o) {
        const Handle h = next++;
        objects.emplace(h, std::move(o));
        return h;
    }
    // Null both for an unknown handle and for a handle of another kind; every entry point depends
    // on this to ignore stale or foreign handles.
    template <class T>
    T* Find(Handle h) {
        auto it = objects.find(h);
        return it == objects.end() ? nullptr : std::get_if<T>(&it->second);
    }
    void Remove(Handle h) {
        auto it = objects.find(h);
        if (it == objects.end()) return;
        // A clipper owns a GDI region, which has to be freed before the entry goes.
        if (auto* c = std::get_if<Clipper>(&it->second); c && c->region) ::DeleteObject(c->region);
        if (auto* s = std::get_if<Surface>(&it->second); s && s->frames) {
            // The frames handle is copied out first, because s points into the entry that the next
            // line erases.
            const Handle frames = s->frames;
            objects.erase(it);
            objects.erase(frames);
            return;
        }
        objects.erase(it);
    }
};

Engine& E() {
    static Engine engine;
    return engine;
}

using Guard = std::lock_guard<std::recursive_mutex>;

// Inverted rectangles count as empty too, which is what Intersect returns when two rectangles
// don't overlap.
bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

RECT Intersect(const RECT& a, const RECT& b) {
    // Without overlap the result is inverted, for example {4,0,2,2} from {0,0,2,2} and {4,0,6,2};
    // callers test it with Empty.
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

// The clipper's invalid rectangles, disjoint, inside its bound.
std::vector<RECT> InvalidRects(const Clipper& c) {
    std::vector<RECT> rects;
    if (c.all) {
        if (c.hasBound) rects.push_back(c.bound);
        else rects.push_back({INT_MIN / 2, INT_MIN / 2, INT_MAX / 2, INT_MAX / 2});
        return rects;
    }
    // Asked with size 0, GetRegionData returns the bytes needed; a size no larger than the header
    // means the region holds no rectangles.
    const DWORD size = ::GetRegionData(c.region, 0, nullptr);
    if (size <= sizeof(RGNDATAHEADER)) return rects;
    std::vector<char> buffer(size);
    auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
    if (!::GetRegionData(c.region, size, data)) return rects;
    // The buffer holds nCount disjoint rectangles. Clipping each to the bound keeps them disjoint;
    // for example {6,6,10,10} with bound {0,0,8,8} becomes {6,6,8,8}.
    const RECT* r = reinterpret_cast<const RECT*>(data->Buffer);
    for (DWORD i = 0; i < data->rdh.nCount; ++i) {
        const RECT clipped = c.hasBound ? Intersect(r[i], c.bound) : r[i];
        if (!Empty(clipped)) rects.push_back(clipped);
    }
    return rects;
}

bool HasInvalid(const Clipper& c) { return !InvalidRects(c).empty(); }

// A redraw request to the renderer's window when the clipper just turned invalid.
void RequestRedraw(Engine& e, Clipper& c) {
    // A message is posted only when one is set, none is pending, and something is invalid after
    // clipping to the bound.
    if (!c.redrawMessage || c.posted || !HasInvalid(c)) return;
    Renderer* r = e.Find<Renderer>(c.renderer);
    if (!r || !r->window || !::IsWindow(r->window)) return;
    // Posted records whether PostMessageW succeeded, so a failed post is tried again on the next
    // invalidation.
    c.posted = ::PostMessageW(r->window, c.redrawMessage, 0, 0) != FALSE;
}

void ReleaseSurface(Engine& e, Handle h) { e.Remove(h); }

// f(object) for the object of kind T behind the handle, else the fallback.
template <class T, class F>
auto Query(Handle h, F f, decltype(f(std::declval<T&>())) fallback = {}) {
    // The lookup and f both run under the lock. An unknown handle or one of another kind gives
    // fallback, which defaults to a value-initialized result: 0 for the ints and handles used
    // here.
    Guard g(E().lock);
    T* o = E().Find<T>(h);
    return o ? f(*o) : fallback;
}

}  // namespace

VEL2D_API int vel2d_init(int) {
    Guard g(E().lock);
    // Only the first user starts pictures. The call always reports success.
    if (E().users++ == 0) StartPictures();
    return 1;
}

VEL2D_API void vel2d_uninit(void) {
    Guard g(E().lock);
    // Calls to uninit beyond the number of inits are ignored, so the counter never goes below 0.
    if (E().users > 0 && --E().users == 0) StopPictures();
}

// ---- renderers

VEL2D_API VEL2D_RENDERER vel2d_create_dx_renderer(HWND window, int width, int height) {
    // Bad sizes are rejected before anything is added, so a failed call leaves no handles behind.
    if (!window || width <= 0 || height <= 0 || !Picture::SizeFits(width, height)) return 0;
    Engine& e = E();
    Guard g(e.lock);
    Surface back;
    back.picture.Resize(width, height);
    const Handle backBuffer = e.Add(std::move(back));
    // The back buffer, renderer and factory are added in that order. The factory points back at
    // the renderer, and the renderer's factory field is set once that handle exists.
    const Handle renderer = e.Add(Renderer{window, backBuffer, 0, {}, false});
    const Handle factory = e.Add(Factory{renderer});
    e.Find<Renderer>(renderer)->factory = factory;
    return renderer;
}

VEL2D_API void vel2d_release_renderer(VEL2D_RENDERER renderer) {
    Engine& e = E();
    Guard g(e.lock);
    Renderer* r = e.Find<Renderer>(renderer);
    if (!r) return;
    // The handles are copied before Remove, because r stops being valid once the renderer is
    // erased.
    const Handle back = r->backBuffer, factory = r->factory;
    e.Remove(renderer);
    ReleaseSurface(e, back);
    e.Remove(factory);
}

VEL2D_API VEL2D_RENDERTGT vel2d_screen_buffer(VEL2D_RENDERER renderer) {
    return Query<Renderer>(renderer, [](Renderer& r) { return r.backBuffer; });
}

VEL2D_API VEL2D_FACTORY vel2d_image_factory(VEL2D_RENDERER renderer) {
    return Query<Renderer>(renderer, [](Renderer& r) { return r.factory; });
}

// The rectangle is in screen coordinates; the third argument is ignored.
VEL2D_API int vel2d_set_render_area(VEL2D_RENDERER renderer, const RECT* screen, int) {
    Guard g(E().lock);
    Renderer* r = E().Find<Renderer>(renderer);
    if (!r || !screen) return 0;
    r->area = *screen;
    r->hasArea = true;
    return 1;
}

// Copies the back buffer to the window under each invalid rectangle, read as screen coordinates.
// For example, with area {100,50,108,58}, invalid {102,52,110,60} becomes {102,52,108,58}, then
// buffer part {2,2,8,8}, drawn at the client point of (100,50) plus (2,2). The clipper stays
// invalid afterwards.
VEL2D_API int vel2d_flip(VEL2D_RENDERER renderer, VEL2D_CLIPPER clipper) {
    Engine& e = E();
    Guard g(e.lock);
    Renderer* r = e.Find<Renderer>(renderer);
    Clipper* c = e.Find<Clipper>(clipper);
    Surface* back = r ? e.Find<Surface>(r->backBuffer) : nullptr;
    if (!r || !c || !back || !r->hasArea || !::IsWindow(r->window)) return 0;
    POINT origin{r->area.left, r->area.top};
    ::ScreenToClient(r->window, &origin);
    const RECT area = r->area;
    // GetDC is paired with the ReleaseDC below; the early return happens only when no DC was
    // obtained.
    HDC dc = ::GetDC(r->window);
    if (!dc) return 0;
    for (const RECT& screen : InvalidRects(*c)) {
        RECT part = Intersect(screen, area);
        if (Empty(part)) continue;
        // From screen to back buffer coordinates, then inside the buffer.
        ::OffsetRect(&part, -area.left, -area.top);
        part = Intersect(part, {0, 0, back->picture.Width(), back->picture.Height()});
        if (Empty(part)) continue;
        back->picture.Present(dc, part, origin.x + part.left, origin.y + part.top);
    }
    ::ReleaseDC(r->window, dc);
    return 1;
}

// ---- render targets

VEL2D_API int vel2d_rendertgt_width(VEL2D_RENDERTGT target) {
    return Query<Surface>(target, [](Surface& s) { return s.picture.Width(); });
}

VEL2D_API int vel2d_rendertgt_height(VEL2D_RENDERTGT target) {
    return Query<Surface>(target, [](Surface& s) { return s.picture.Height(); });
}

VEL2D_API int vel2d_is_target_lost(VEL2D_RENDERTGT) { return 0; }

// Pictures are held in memory, so any live surface counts as restored.
VEL2D_API int vel2d_restoreSurface(VEL2D_RENDERTGT target) {
    Guard g(E().lock);
    return E().Find<Surface>(target) ? 1 : 0;
}

VEL2D_API int vel2d_blt(VEL2D_RENDERTGT dest, const RECT* destRect, VEL2D_RENDERTGT source, const RECT* sourceRect,
                        const vel2d_blend* blend) {
    Engine& e = E();
    Guard g(e.lock);
    Surface* to = e.Find<Surface>(dest);
    Surface* from = e.Find<Surface>(source);
    // A surface cannot be drawn into itself, because Draw would read pixels it is changing.
    if (!to || !from || !destRect || !sourceRect || to == from) return 0;
    // A null blend means an alpha blend at full strength; mode 1 copies. Alpha is capped at 255.
    const bool copy = blend && blend->mode == 1;
    const unsigned alpha = blend ? std::min(blend->alpha, 255u) : 255u;
    std::vector<RECT> clips;
    // With a clipper, drawing happens only inside its invalid rectangles, and nothing is drawn
    // when there are none. Without one, the whole picture can be drawn.
    if (Clipper* c = e.Find<Clipper>(to->clipper)) clips = InvalidRects(*c);
    else clips.push_back({0, 0, to->picture.Width(), to->picture.Height()});
    // The rectangles are disjoint, so Draw touches each pixel at most once even when blending.
    for (const RECT& clip : clips) to->picture.Draw(*destRect, from->picture, *sourceRect, clip, copy, alpha);
    return 1;
}

// ---- multi-frame pictures

VEL2D_API VEL2D_MULTIFRAME vel2d_multi_frame(VEL2D_RENDERTGT target) {
    // 0 for a still picture or one not loaded yet.
    return Query<Surface>(target, [](Surface& s) { return s.frames; });
}

VEL2D_API int vel2d_frame_count(VEL2D_MULTIFRAME frames) {
    return Query<MultiFrame>(frames, [](MultiFrame& m) { return static_cast<int>(m.layout.lengths.size()); });
}

VEL2D_API int vel2d_frame_width(VEL2D_MULTIFRAME frames) {
    return Query<MultiFrame>(frames, [](MultiFrame& m) { return m.layout.width; });
}

VEL2D_API int vel2d_frame_height(VEL2D_MULTIFRAME frames) {
    return Query<MultiFrame>(frames, [](MultiFrame& m) { return m.layout.height; });
}

VEL2D_API int vel2d_frame_length(VEL2D_MULTIFRAME frames, int index) {
    Guard g(E().lock);
    MultiFrame* m = E().Find<MultiFrame>(frames);
    // Indexes outside the frame list give 0, the same value as a frame with no delay.
    if (!m || index < 0 || static_cast<size_t>(index) >= m->layout.lengths.size()) return 0;
    return m->layout.lengths[static_cast<size_t>(index)];
}

// ---- clippers

VEL2D_API VEL2D_CLIPPER vel2d_create_clipper(VEL2D_RENDERER renderer) {
    Engine& e = E();
    Guard g(e.lock);
    // A clipper needs a live renderer, the one whose window receives its redraw requests.
    if (!e.Find<Renderer>(renderer)) return 0;
    Clipper c;
    c.renderer = renderer;
    // The region starts empty, so a new clipper allows no drawing until something is invalidated.
    c.region = ::CreateRectRgn(0, 0, 0, 0);
    if (!c.region) return 0;
    return e.Add(std::move(c));
}

VEL2D_API void vel2d_release_clipper(VEL2D_CLIPPER clipper) {
    Engine& e = E();
    Guard g(e.lock);
    if (!e.Find<Clipper>(clipper)) return;
    // The clipper is detached from every surface first, so vel2d_clipper and vel2d_blt never see
    // its handle after release.
    for (auto& [h, o] : e.objects)
        if (auto* s = std::get_if<Surface>(&o); s && s->clipper == clipper) s->clipper = 0;
    e.Remove(clipper);
}

VEL2D_API int vel2d_set_clipper(VEL2D_RENDERTGT target, VEL2D_CLIPPER clipper) {
    Engine& e = E();
    Guard g(e.lock);
    Surface* s = e.Find<Surface>(target);
    // 0 detaches the clipper; any other value has to be a live clipper.
    if (!s || (clipper && !e.Find<Clipper>(clipper))) return 0;
    s->clipper = clipper;
    return 1;
}

VEL2D_API VEL2D_CLIPPER vel2d_clipper(VEL2D_RENDERTGT target) {
    Engine& e = E();
    Guard g(e.lock);
    Surface* s = e.Find<Surface>(target);
    // A clipper released elsewhere reads as 0 even if the surface still holds its number.
    return s && e.Find<Clipper>(s->clipper) ? s->clipper : 0;
}

VEL2D_API int vel2d_set_redraw_msg(VEL2D_CLIPPER clipper, UINT message) {
    Guard g(E().lock);
    Clipper* c = E().Find<Clipper>(clipper);
    if (!c) return 0;
    // 0 turns redraw requests off, since RequestRedraw posts nothing without a message.
    c->redrawMessage = message;
    return 1;
}

VEL2D_API int vel2d_invalidate(VEL2D_CLIPPER clipper, const RECT* rect) {
    Engine& e = E();
    Guard g(e.lock);
    Clipper* c = e.Find<Clipper>(clipper);
    // A live clipper returns 1 even when nothing is added: a null or empty rectangle, or a clipper
    // that is already all invalid.
    if (!c || !rect || Empty(*rect) || c->all) return c ? 1 : 0;
    HRGN add = ::CreateRectRgnIndirect(rect);
    if (!add) return 0;
    ::CombineRgn(c->region, c->region, add, RGN_OR);
    ::DeleteObject(add);
    RequestRedraw(e, *c);
    return 1;
}

VEL2D_API int vel2d_invalidate_all(VEL2D_CLIPPER clipper) {
    Engine& e = E();
    Guard g(e.lock);
    Clipper* c = e.Find<Clipper>(clipper);
    if (!c) return 0;
    // The region is left as it is; "all" overrides it until vel2d_validate_all clears both.
    c->all = true;
    RequestRedraw(e, *c);
    return 1;
}

VEL2D_API int vel2d_validate_all(VEL2D_CLIPPER clipper) {
    Guard g(E().lock);
    Clipper* c = E().Find<Clipper>(clipper);
    if (!c) return 0;
    c->all = false;
    ::SetRectRgn(c->region, 0, 0, 0, 0);
    // Clearing posted lets the next invalidation post a new redraw request.
    c->posted = false;
    return 1;
}

VEL2D_API int vel2d_set_clipper_bound(VEL2D_CLIPPER clipper, const RECT* bound) {
    Guard g(E().lock);
    Clipper* c = E().Find<Clipper>(clipper);
    if (!c || !bound) return 0;
    // The bound only limits what InvalidRects returns; rectangles already stored are kept whole.
    c->bound = *bound;
    c->hasBound = true;
    return 1;
}

// ---- resources

VEL2D_API VEL2D_RESMGR vel2d_create_resmanager(void) {
    Guard g(E().lock);
    return E().Add(ResManager{});
}

VEL2D_API void vel2d_release_resmanager(VEL2D_RESMGR manager) {
    Engine& e = E();
    Guard g(e.lock);
    ResManager* m = e.Find<ResManager>(manager);
    if (!m) return;
    // The list is moved out before Remove, because m stops being valid once the manager is erased.
    const std::vector<Handle> owned = std::move(m->owned);
    e.Remove(manager);
    for (Handle h : owned) {
        // A resource's target surface goes with it, along with any MultiFrame. Packs are simply
        // removed.
        if (Resource* r = e.Find<Resource>(h)) ReleaseSurface(e, r->target);
        e.Remove(h);
    }
}

VEL2D_API VEL2D_RESPACK vel2d_reg_respack(VEL2D_RESMGR manager, const char* path) {
    Engine& e = E();
    Guard g(e.lock);
    ResManager* m = e.Find<ResManager>(manager);
    if (!m || !path) return 0;
    // The path is converted from the ANSI code page and is not checked; a missing folder only
    // shows up as failed loads.
    const Handle pack = e.Add(Pack{AnsiToWide(path)});
    e.Find<ResManager>(manager)->owned.push_back(pack);
    return pack;
}

VEL2D_API VEL2D_RESOURCE vel2d_reg_resource(VEL2D_RESMGR manager, VEL2D_RESPACK pack, const char* name,
                                            VEL2D_FACTORY factory, int, int number, int) {
    Engine& e = E();
    Guard g(e.lock);
    // The factory must be live but is not stored. The unnamed ints are ignored.
    if (!e.Find<ResManager>(manager) || !e.Find<Pack>(pack) || !e.Find<Factory>(factory) || !name) return 0;
    std::wstring relative = AnsiToWide(name);
    // The name must stay inside the pack folder, because LoadWhere joins the two.
    if (!IsConfinedName(relative)) return 0;
    // The target exists before loading and reads as width 0 until a load succeeds.
    const Handle target = e.Add(Surface{});
    const Handle resource = e.Add(Resource{manager, pack, std::move(relative), number, target, false});
    e.Find<ResManager>(manager)->owned.push_back(resource);
    return resource;
}

VEL2D_API VEL2D_RENDERTGT vel2d_res_to_rendertgt(VEL2D_RESOURCE resource) {
    return Query<Resource>(resource, [](Resource& r) { return r.target; });
}

namespace {

// Loads every resource not yet loaded, or only those with the given number. Returns how many
// pictures were actually loaded.
int LoadWhere(VEL2D_RESMGR manager, bool all, int number) {
    Engine& e = E();
    Guard g(e.lock);
    ResManager* m = e.Find<ResManager>(manager);
    if (!m) return 0;
    int loaded = 0;
    // Loops over a copy of the list.
    const std::vector<Handle> owned = m->owned;
    for (Handle h : owned) {
        Resource* r = e.Find<Resource>(h);
        if (!r || r->loaded || (!all && r->number != number)) continue;
        // Marked as loaded before anything can fail, so a missing pack, target or file is not
        // retried and counts as one load at most.
        r->loaded = true;
        Pack* pack = e.Find<Pack>(r->pack);
        Surface* target = e.Find<Surface>(r->target);
        if (!pack || !target) continue;
        ++e.loads;
        LoadedPicture picture;
        // Joins the pack folder and the confined name with a backslash.
        if (!LoadPicture(pack->folder + L"\\" + r->name, picture)) continue;
        target->picture = std::move(picture.picture);
        if (picture.animated) {
            // Only animated pictures get a MultiFrame; its handle is stored on the surface, which
            // removes it when the surface goes.
            const Handle frames = e.Add(MultiFrame{std::move(picture.layout)});
            e.Find<Surface>(r->target)->frames = frames;
        }
        ++loaded;
    }
    return loaded;
}

}  // namespace

VEL2D_API int vel2d_load_all_resource(VEL2D_RESMGR manager) { return LoadWhere(manager, true, 0); }

VEL2D_API int vel2d_load_resource(VEL2D_RESMGR manager, int number) { return LoadWhere(manager, false, number); }

// ---- for tests

VEL2D_API unsigned int vel2d_test_pixel(VEL2D_RENDERTGT target, int x, int y) {
    Guard g(E().lock);
    Surface* s = E().Find<Surface>(target);
    // 0 for an unknown surface, and from At for points outside the picture.
    return s ? s->picture.At(x, y) : 0;
}

VEL2D_API int vel2d_test_invalid_box(VEL2D_CLIPPER clipper, RECT* box) {
    Guard g(E().lock);
    Clipper* c = E().Find<Clipper>(clipper);
    if (!c || !box) return 0;
    const std::vector<RECT> rects = InvalidRects(*c);
    if (rects.empty()) return 0;
    *box = rects.front();
    // The union of all invalid rectangles; for example {0,0,2,2} and {6,6,8,8} give {0,0,8,8}.
    for (const RECT& r : rects) ::UnionRect(box, box, &r);
    return 1;
}

VEL2D_API int vel2d_test_handle_count(void) {
    Guard g(E().lock);
    // Counts objects of every kind, so one leaked handle shows up in the test teardown.
    return static_cast<int>(E().objects.size());
}

VEL2D_API int vel2d_test_load_count(void) {
    Guard g(E().lock);
    return E().loads;
}
