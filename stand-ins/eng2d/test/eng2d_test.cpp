// The 2D engine: handles, loading pictures and GIF frames from a pack
// folder, drawing with alpha inside a clipper's invalid areas, and the
// redraw request.
#include "vel2d.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The folder of the running executable: its path up to the last backslash.
std::string BinDir() {
    char path[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string dir(path);
    return dir.substr(0, dir.find_last_of('\\'));
}

// A blend with mode 0 and full alpha; kCopy uses mode 1, which copies.
const vel2d_blend kBlend{0, 255, {0, 0, 0}};
const vel2d_blend kCopy{1, 255, {0, 0, 0}};

unsigned Alpha(unsigned pixel) { return pixel >> 24; }

// A hidden window with a renderer of 8 x 8 and a resource manager on the
// test pictures (testdata/eng2d) and the chat pane's pack.
class Engine : public ::testing::Test {
protected:
    // The handle count is taken after init, so TearDown can check that every handle made by a test
    // has been released.
    void SetUp() override {
        vel2d_init(0);
        handlesBefore_ = vel2d_test_handle_count();
        window_ = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 8, 8, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window_, nullptr);
        renderer_ = vel2d_create_dx_renderer(window_, 8, 8);
        ASSERT_NE(renderer_, 0u);
        back_ = vel2d_screen_buffer(renderer_);
        manager_ = vel2d_create_resmanager();
        testPack_ = vel2d_reg_respack(manager_, (BinDir() + "\\testdata\\eng2d").c_str());
        chatPack_ = vel2d_reg_respack(manager_, (BinDir() + "\\resource\\images.velp").c_str());
    }
    void TearDown() override {
        // The manager is released first, taking loaded pictures with it, then the renderer with
        // its back buffer and factory.
        vel2d_release_resmanager(manager_);
        vel2d_release_renderer(renderer_);
        EXPECT_EQ(vel2d_test_handle_count(), handlesBefore_) << "every handle goes with its owner";
        ::DestroyWindow(window_);
        vel2d_uninit();
    }
    // Registers one resource under number and loads that whole group. A rejected name gives
    // resource 0 and so target 0.
    VEL2D_RENDERTGT Load(VEL2D_RESPACK pack, const char* name, int number) {
        VEL2D_RESOURCE r = vel2d_reg_resource(manager_, pack, name, vel2d_image_factory(renderer_), 0, number, 0);
        vel2d_load_resource(manager_, number);
        return vel2d_res_to_rendertgt(r);
    }

    int handlesBefore_ = 0;
    HWND window_ = nullptr;
    VEL2D_RENDERER renderer_ = 0;
    VEL2D_RENDERTGT back_ = 0;
    VEL2D_RESMGR manager_ = 0;
    VEL2D_RESPACK testPack_ = 0, chatPack_ = 0;
};

// Three frames give 3 columns of 4 x 3, so the picture is 12 x 3, and x = 1, 5 and 9 fall in
// frames 0, 1 and 2.
TEST_F(Engine, GifFramesLieInAGridWithTheirDelays) {
    const VEL2D_RENDERTGT gif = Load(testPack_, "frames.gif", 7);
    const VEL2D_MULTIFRAME m = vel2d_multi_frame(gif);
    ASSERT_NE(m, 0u);
    EXPECT_EQ(vel2d_frame_count(m), 3);
    EXPECT_EQ(vel2d_frame_width(m), 4);
    EXPECT_EQ(vel2d_frame_height(m), 3);
    EXPECT_EQ(vel2d_rendertgt_width(gif), 12);
    EXPECT_EQ(vel2d_rendertgt_height(gif), 3);
    EXPECT_EQ(vel2d_frame_length(m, 0), 40);
    EXPECT_EQ(vel2d_frame_length(m, 1), 0);
    EXPECT_EQ(vel2d_frame_length(m, 2), 70);
    EXPECT_EQ(vel2d_frame_length(m, 3), 0) << "past the end";
    EXPECT_EQ(vel2d_frame_length(m, -1), 0);
    EXPECT_EQ(vel2d_test_pixel(gif, 1, 1), 0xFFFF0000u);
    EXPECT_EQ(vel2d_test_pixel(gif, 5, 1), 0xFF00FF00u);
    EXPECT_EQ(vel2d_test_pixel(gif, 9, 1), 0xFF0000FFu);
}

TEST_F(Engine, PngHasNoFramesAndLoadsOnce) {
    const int loadsBefore = vel2d_test_load_count();
    const VEL2D_RENDERTGT png = Load(chatPack_, "chat\\emotion_select_bg.png", 3);
    EXPECT_EQ(vel2d_rendertgt_width(png), 46);
    EXPECT_EQ(vel2d_rendertgt_height(png), 43);
    EXPECT_EQ(vel2d_multi_frame(png), 0u);
    // The resource is already marked loaded, so neither call loads it again and the load counter
    // moves once.
    EXPECT_EQ(vel2d_load_resource(manager_, 3), 0) << "loaded already";
    EXPECT_EQ(vel2d_load_all_resource(manager_), 0);
    EXPECT_EQ(vel2d_test_load_count(), loadsBefore + 1);
}

TEST_F(Engine, NamesLeavingThePackAndMissingFilesGiveNoPicture) {
    const VEL2D_FACTORY f = vel2d_image_factory(renderer_);
    for (const char* name : {"..\\resource\\images.velp\\chat\\emotion_select_bg.png", "C:\\windows\\x.png",
                             "\\chat\\emotion_select_bg.png", "chat\\..\\..\\x.png", ""}) {
        // Each name fails IsConfinedName, and an empty name converts to an empty string, which is
        // rejected too.
        EXPECT_EQ(vel2d_reg_resource(manager_, chatPack_, name, f, 0, 1, 0), 0u) << name;
    }
    const VEL2D_RENDERTGT missing = Load(chatPack_, "chat\\no_such.png", 2);
    EXPECT_NE(missing, 0u);
    // A missing file still leaves a live target, which stays 0 x 0.
    EXPECT_EQ(vel2d_rendertgt_width(missing), 0);
    EXPECT_EQ(vel2d_multi_frame(missing), 0u);
}

TEST_F(Engine, BltBlendsByAlphaCopiesAndScales) {
    const VEL2D_RENDERTGT gif = Load(testPack_, "frames.gif", 1);
    const VEL2D_RENDERTGT select = Load(chatPack_, "chat\\emotion_select_bg.png", 2);
    const RECT all{0, 0, 8, 8}, red{0, 0, 4, 3};
    ASSERT_TRUE(vel2d_blt(back_, &all, gif, &red, &kBlend));  // red scaled to the whole buffer
    // Pixel (7,7) reads source (3,2), which is still inside the red frame.
    EXPECT_EQ(vel2d_test_pixel(back_, 7, 7), 0xFFFF0000u);

    const RECT middle{20, 20, 28, 28};  // the highlight's translucent inside
    // The 8 x 8 source is drawn at scale 1, so back pixel (3,3) comes from (23,23).
    const unsigned source = vel2d_test_pixel(select, 23, 23);
    ASSERT_GT(Alpha(source), 0u);
    ASSERT_LT(Alpha(source), 255u);
    vel2d_blt(back_, &all, select, &middle, &kBlend);
    const unsigned blended = vel2d_test_pixel(back_, 3, 3);
    EXPECT_EQ(Alpha(blended), 255u) << "over an opaque picture";
    EXPECT_NE(blended, 0xFFFF0000u);
    EXPECT_GT((blended >> 8) & 255, 0u) << "the highlight's green shows";

    vel2d_blt(back_, &all, select, &middle, &kCopy);
    // Copy ignores what lies underneath, so the source pixel comes through exactly.
    EXPECT_EQ(vel2d_test_pixel(back_, 3, 3), source);

    EXPECT_EQ(vel2d_blt(back_, &all, back_, &all, &kBlend), 0) << "into itself";
    EXPECT_EQ(vel2d_blt(back_, &all, 99999, &all, &kBlend), 0) << "no such picture";
}

TEST_F(Engine, ClipperLimitsDrawingAndAsksForOneRedraw) {
    const VEL2D_RENDERTGT gif = Load(testPack_, "frames.gif", 1);
    const VEL2D_CLIPPER clipper = vel2d_create_clipper(renderer_);
    ASSERT_TRUE(vel2d_set_clipper(back_, clipper));
    EXPECT_EQ(vel2d_clipper(back_), clipper);
    constexpr UINT kRedraw = 0x053B;
    vel2d_set_redraw_msg(clipper, kRedraw);
    const RECT bound{0, 0, 8, 8};
    vel2d_set_clipper_bound(clipper, &bound);

    const RECT all{0, 0, 8, 8}, red{0, 0, 4, 3}, blue{8, 0, 12, 3};
    vel2d_blt(back_, &all, gif, &red, &kBlend);
    // With a clipper and nothing invalid, InvalidRects is empty and blt draws nothing.
    EXPECT_EQ(vel2d_test_pixel(back_, 2, 2), 0u) << "nothing is invalid: nothing drawn";

    const RECT a{0, 0, 2, 2}, b{6, 6, 10, 10};
    vel2d_invalidate(clipper, &a);
    vel2d_invalidate(clipper, &b);
    RECT box{};
    ASSERT_TRUE(vel2d_test_invalid_box(clipper, &box));
    EXPECT_EQ(box.left, 0);
    // b is clipped to the bound, giving {6,6,8,8}.
    EXPECT_EQ(box.right, 8) << "kept inside the bound";
    vel2d_blt(back_, &all, gif, &blue, &kBlend);
    EXPECT_EQ(vel2d_test_pixel(back_, 1, 1), 0xFF0000FFu);
    EXPECT_EQ(vel2d_test_pixel(back_, 7, 7), 0xFF0000FFu);
    // (4,4) lies outside both invalid rectangles and stays transparent.
    EXPECT_EQ(vel2d_test_pixel(back_, 4, 4), 0u);

    MSG msg;
    int requests = 0;
    while (::PeekMessageW(&msg, window_, kRedraw, kRedraw, PM_REMOVE)) ++requests;
    // The second invalidation finds posted still set and posts nothing.
    EXPECT_EQ(requests, 1) << "one request until validated";
    vel2d_validate_all(clipper);
    EXPECT_FALSE(vel2d_test_invalid_box(clipper, &box));
    vel2d_invalidate_all(clipper);
    ASSERT_TRUE(vel2d_test_invalid_box(clipper, &box));
    EXPECT_EQ(box.right, 8);
    // Validation cleared posted, so invalidate_all posts again.
    EXPECT_TRUE(::PeekMessageW(&msg, window_, kRedraw, kRedraw, PM_REMOVE));

    vel2d_release_clipper(clipper);
    EXPECT_EQ(vel2d_clipper(back_), 0u);
    vel2d_blt(back_, &all, gif, &red, &kBlend);
    EXPECT_EQ(vel2d_test_pixel(back_, 4, 4), 0xFFFF0000u) << "without a clipper everything is drawn";
}

TEST_F(Engine, ReleasedHandlesStayHarmless) {
    const VEL2D_CLIPPER clipper = vel2d_create_clipper(renderer_);
    vel2d_release_clipper(clipper);
    const RECT r{0, 0, 1, 1};
    EXPECT_EQ(vel2d_invalidate(clipper, &r), 0);
    // A clipper handle is not a surface, so the query gives its fallback of 0.
    EXPECT_EQ(vel2d_rendertgt_width(clipper), 0) << "a handle of another kind";
    EXPECT_EQ(vel2d_frame_count(back_), 0);
    const VEL2D_CLIPPER again = vel2d_create_clipper(renderer_);
    // The handle counter only grows, so a released number is not reused.
    EXPECT_NE(again, clipper) << "never given out twice";
    vel2d_release_clipper(again);
    EXPECT_EQ(vel2d_create_dx_renderer(window_, 0, 8), 0u);
    EXPECT_EQ(vel2d_create_dx_renderer(nullptr, 8, 8), 0u);
}

}  // namespace
