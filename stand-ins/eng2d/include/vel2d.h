// The 2D engine (veleng2d.dll): pictures and back buffers in memory, drawn
// with alpha and shown in a window through GDI. Every object is named by a
// small integer handle (0 is none) that the engine never gives out twice, so
// a released handle stays harmless: a call with it does nothing and returns
// 0. Objects: renderers (a window with a back buffer), render targets (a
// picture or a back buffer, premultiplied 32-bit pixels), clippers (the
// invalid areas of a target or of a window), resource managers with their
// packs (a pack is a folder) and resources, and multi-frame descriptors of
// animated pictures. Every call comes from the UI thread.
#pragma once

#include <windows.h>

#ifdef VEL2D_BUILD_DLL
#define VEL2D_API extern "C" __declspec(dllexport)
#else
#define VEL2D_API extern "C"
#endif

typedef unsigned int VEL2D_HANDLE;
typedef VEL2D_HANDLE VEL2D_RENDERER;
typedef VEL2D_HANDLE VEL2D_RENDERTGT;
typedef VEL2D_HANDLE VEL2D_CLIPPER;
typedef VEL2D_HANDLE VEL2D_RESMGR;
typedef VEL2D_HANDLE VEL2D_RESPACK;
typedef VEL2D_HANDLE VEL2D_RESOURCE;
typedef VEL2D_HANDLE VEL2D_FACTORY;
typedef VEL2D_HANDLE VEL2D_MULTIFRAME;

// How vel2d_blt draws: five words. mode 0 blends the source over the
// destination by its own alpha times `alpha` / 255; mode 1 copies.
typedef struct vel2d_blend {
    unsigned int mode;
    unsigned int alpha;
    unsigned int reserved[3];
} vel2d_blend;

// Counted: the engine is up from the first init to the matching uninit.
VEL2D_API int vel2d_init(int flags);
VEL2D_API void vel2d_uninit(void);

// ---- renderers
// A renderer presenting into `window`, with a back buffer of width x height.
VEL2D_API VEL2D_RENDERER vel2d_create_dx_renderer(HWND window, int width, int height);
VEL2D_API void vel2d_release_renderer(VEL2D_RENDERER renderer);
VEL2D_API VEL2D_RENDERTGT vel2d_screen_buffer(VEL2D_RENDERER renderer);
VEL2D_API VEL2D_FACTORY vel2d_image_factory(VEL2D_RENDERER renderer);
// Where on the screen the back buffer shows (screen coordinates).
VEL2D_API int vel2d_set_render_area(VEL2D_RENDERER renderer, const RECT* screen, int flags);
// Shows the back buffer's areas that are invalid in `clipper` (screen
// coordinates, within the render area) in the renderer's window.
VEL2D_API int vel2d_flip(VEL2D_RENDERER renderer, VEL2D_CLIPPER clipper);

// ---- render targets
VEL2D_API int vel2d_rendertgt_width(VEL2D_RENDERTGT target);
VEL2D_API int vel2d_rendertgt_height(VEL2D_RENDERTGT target);
// Memory pictures are never lost: always 0.
VEL2D_API int vel2d_is_target_lost(VEL2D_RENDERTGT target);
VEL2D_API int vel2d_restoreSurface(VEL2D_RENDERTGT target);
// Draws the source rectangle of `source` into the destination rectangle of
// `dest` (scaled when the sizes differ), only inside the invalid areas of
// the destination's clipper when it has one.
VEL2D_API int vel2d_blt(VEL2D_RENDERTGT dest, const RECT* destRect, VEL2D_RENDERTGT source, const RECT* sourceRect,
                        const vel2d_blend* blend);

// ---- multi-frame pictures: frame k lies in the cell (k mod columns, k div
// columns) of a grid of equal cells, columns = width / frame width.
VEL2D_API VEL2D_MULTIFRAME vel2d_multi_frame(VEL2D_RENDERTGT target);
VEL2D_API int vel2d_frame_count(VEL2D_MULTIFRAME frames);
VEL2D_API int vel2d_frame_width(VEL2D_MULTIFRAME frames);
VEL2D_API int vel2d_frame_height(VEL2D_MULTIFRAME frames);
// The frame's duration in milliseconds; 0 for a bad index.
VEL2D_API int vel2d_frame_length(VEL2D_MULTIFRAME frames, int index);

// ---- clippers
VEL2D_API VEL2D_CLIPPER vel2d_create_clipper(VEL2D_RENDERER renderer);
VEL2D_API void vel2d_release_clipper(VEL2D_CLIPPER clipper);
// Attaches the clipper to the target (0 detaches).
VEL2D_API int vel2d_set_clipper(VEL2D_RENDERTGT target, VEL2D_CLIPPER clipper);
VEL2D_API VEL2D_CLIPPER vel2d_clipper(VEL2D_RENDERTGT target);
// When the clipper turns from valid to invalid, the engine posts `message`
// to the renderer's window (once, until the clipper is validated).
VEL2D_API int vel2d_set_redraw_msg(VEL2D_CLIPPER clipper, UINT message);
VEL2D_API int vel2d_invalidate(VEL2D_CLIPPER clipper, const RECT* rect);
VEL2D_API int vel2d_invalidate_all(VEL2D_CLIPPER clipper);
VEL2D_API int vel2d_validate_all(VEL2D_CLIPPER clipper);
// Invalid areas are kept inside the bound; "all" means the bound.
VEL2D_API int vel2d_set_clipper_bound(VEL2D_CLIPPER clipper, const RECT* bound);

// ---- resources
VEL2D_API VEL2D_RESMGR vel2d_create_resmanager(void);
// Releases the manager with its packs, resources and their pictures.
VEL2D_API void vel2d_release_resmanager(VEL2D_RESMGR manager);
// A pack: the folder at `path` (narrow text, ANSI code page).
VEL2D_API VEL2D_RESPACK vel2d_reg_respack(VEL2D_RESMGR manager, const char* path);
// Registers the picture `name` (a relative path inside the pack) under
// `number`; it is loaded by vel2d_load_resource or vel2d_load_all_resource.
VEL2D_API VEL2D_RESOURCE vel2d_reg_resource(VEL2D_RESMGR manager, VEL2D_RESPACK pack, const char* name,
                                            VEL2D_FACTORY factory, int reserved1, int number, int reserved2);
// The render target that holds the resource's picture once loaded (0 x 0 before).
VEL2D_API VEL2D_RENDERTGT vel2d_res_to_rendertgt(VEL2D_RESOURCE resource);
// Load the registered resources (all, or those with the number) that are
// not loaded yet; return how many loaded. A missing or bad file leaves its
// target empty.
VEL2D_API int vel2d_load_all_resource(VEL2D_RESMGR manager);
VEL2D_API int vel2d_load_resource(VEL2D_RESMGR manager, int number);

// ---- for tests
// The premultiplied pixel (0xAARRGGBB) at (x, y); 0 outside.
VEL2D_API unsigned int vel2d_test_pixel(VEL2D_RENDERTGT target, int x, int y);
// The bounding box of the clipper's invalid areas; 0 when it has none.
VEL2D_API int vel2d_test_invalid_box(VEL2D_CLIPPER clipper, RECT* box);
// The number of live handles; how many files were loaded so far.
VEL2D_API int vel2d_test_handle_count(void);
VEL2D_API int vel2d_test_load_count(void);
