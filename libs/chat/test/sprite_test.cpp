// The sprite layer against a recording engine: which areas get marked
// invalid, what is drawn from where, and the animations' timing with an
// injected clock (frame order, carried time, loops, zero-length frames, stop).
#include "vel2d_sprite.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// ---- the recording engine: pictures 1..99, clipper 100 on target 50.
struct FakePicture {
    // Frames is the handle of the picture's frame set, and 0 means it has none.
    int width = 0, height = 0;
    VEL2D_MULTIFRAME frames = 0;
};
struct FakeFrames {
    int width = 0, height = 0;
    // There is one length per frame, and the frame count is the size of this list.
    std::vector<int> lengths;
};
struct Blt {
    VEL2D_RENDERTGT dest;
    RECT destRect;
    VEL2D_RENDERTGT source;
    RECT sourceRect;
};
// These are shared by the engine functions below; SetUp resets them and loads each test's
// pictures.
std::map<VEL2D_RENDERTGT, FakePicture> g_pictures;
std::map<VEL2D_MULTIFRAME, FakeFrames> g_frames;
std::vector<RECT> g_invalid;
std::vector<Blt> g_blts;
constexpr VEL2D_RENDERTGT kTarget = 50;
constexpr VEL2D_CLIPPER kClipper = 100;

}  // namespace

extern "C" {
// Only target 50 has a clipper, and any other target gets 0, which the no-clipper test relies on
// with target 7.
VEL2D_CLIPPER vel2d_clipper(VEL2D_RENDERTGT target) { return target == kTarget ? kClipper : 0; }
int vel2d_invalidate(VEL2D_CLIPPER, const RECT* r) {
    g_invalid.push_back(*r);
    return 1;
}
int vel2d_blt(VEL2D_RENDERTGT dest, const RECT* dr, VEL2D_RENDERTGT source, const RECT* sr, const vel2d_blend* b) {
    // Every draw is expected with blend mode 0 and full alpha.
    EXPECT_EQ(b->mode, 0u);
    EXPECT_EQ(b->alpha, 255u);
    g_blts.push_back({dest, *dr, source, *sr});
    return 1;
}
// Unknown pictures report 0 by 0 with no frame set, and count is checked first so the map gains no
// entry.
int vel2d_rendertgt_width(VEL2D_RENDERTGT t) { return g_pictures.count(t) ? g_pictures[t].width : 0; }
int vel2d_rendertgt_height(VEL2D_RENDERTGT t) { return g_pictures.count(t) ? g_pictures[t].height : 0; }
VEL2D_MULTIFRAME vel2d_multi_frame(VEL2D_RENDERTGT t) { return g_pictures.count(t) ? g_pictures[t].frames : 0; }
// operator[] gives an unknown frame set an empty entry, so its count is 0, while at() makes a bad
// frame index throw instead of reading past the list.
int vel2d_frame_count(VEL2D_MULTIFRAME m) { return static_cast<int>(g_frames[m].lengths.size()); }
int vel2d_frame_width(VEL2D_MULTIFRAME m) { return g_frames[m].width; }
int vel2d_frame_height(VEL2D_MULTIFRAME m) { return g_frames[m].height; }
int vel2d_frame_length(VEL2D_MULTIFRAME m, int i) { return g_frames[m].lengths.at(static_cast<size_t>(i)); }
int vel2d_restoreSurface(VEL2D_RENDERTGT) { return 1; }
}

namespace {

bool Same(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
::testing::AssertionResult Marked(std::vector<RECT> expected) {
    if (g_invalid.size() != expected.size())
        return ::testing::AssertionFailure() << g_invalid.size() << " areas marked, expected " << expected.size();
    for (size_t i = 0; i < expected.size(); ++i)
        if (!Same(g_invalid[i], expected[i])) return ::testing::AssertionFailure() << "area " << i << " differs";
    return ::testing::AssertionSuccess();
}

class SpriteLayer : public ::testing::Test {
protected:
    // Picture 1 is a plain 200 by 100 image, picture 2 carries the frames of set 11, and picture 3
    // a frame set whose frame width is 0.
    void SetUp() override {
        g_pictures.clear();
        g_frames.clear();
        g_invalid.clear();
        g_blts.clear();
        g_pictures[1] = {200, 100, 0};
        g_frames[11] = {20, 10, {100, 50, 0, 30}};  // 4 frames in a grid of 2 x 2 cells
        g_pictures[2] = {40, 20, 11};
        g_frames[12] = {0, 10, {100}};
        g_pictures[3] = {40, 20, 12};
    }
};

// A sprite at (10, 20) sized 5 by 6 covers x 10 through 15 and y 20 through 26, with both ends
// included.
TEST_F(SpriteLayer, HitTestIncludesTheFarEdges) {
    vel2d::sprite s;
    s.set_position({10, 20});
    s.set_size(5, 6);
    EXPECT_TRUE(s.hit_test({10, 20}));
    EXPECT_TRUE(s.hit_test({15, 26}));
    EXPECT_FALSE(s.hit_test({16, 26}));
    EXPECT_FALSE(s.hit_test({15, 27}));
    EXPECT_FALSE(s.hit_test({9, 20}));
}

// Adding marks the sprite's area, a move marks the old area and then the new one, and setting the
// same values again marks nothing.
TEST_F(SpriteLayer, ChangesMarkTheOldAndNewAreasOnlyWhenSomethingChanges) {
    vel2d::layer layer;
    layer.set_target(kTarget);
    vel2d::sprite s;
    s.set_size(10, 10);
    layer.add(&s);
    EXPECT_TRUE(Marked({{0, 0, 10, 10}})) << "added";

    g_invalid.clear();
    s.set_position({5, 5});
    EXPECT_TRUE(Marked({{0, 0, 10, 10}, {5, 5, 15, 15}})) << "moved";
    g_invalid.clear();
    s.set_position({5, 5});
    s.set_size(10, 10);
    EXPECT_TRUE(Marked({})) << "unchanged";

    s.set_visible(false);
    EXPECT_TRUE(Marked({{5, 5, 15, 15}})) << "hidden: its area is drawn again without it";
    g_invalid.clear();
    s.set_visible(false);
    s.set_position({0, 0});
    s.set_size(3, 3);
    EXPECT_TRUE(Marked({})) << "a hidden sprite marks nothing";
}

// The sprite is in no layer and its target has no clipper, so nothing can be marked.
TEST_F(SpriteLayer, NoTargetOrNoClipperMarksNothing) {
    vel2d::sprite s;
    s.set_size(4, 4);
    s.set_target(7);  // a target without a clipper
    s.set_position({1, 1});
    EXPECT_TRUE(Marked({}));
}

TEST_F(SpriteLayer, SetImageComputesTheGridAndRefusesBadOnes) {
    vel2d::image_sprite s;
    // A column count of 0 is derived: 7 frames in 2 rows need 4 columns, so each cell is 200 / 4 =
    // 50 wide and 100 / 2 = 50 tall.
    EXPECT_TRUE(s.set_image(1, 7, 2, 0));
    EXPECT_EQ(s.columns(), 4);
    EXPECT_EQ(s.width(), 50);
    EXPECT_EQ(s.height(), 50);
    struct Bad {
        VEL2D_RENDERTGT image;
        int frames, rows, columns;
    };
    // Image 0, zero frames, zero rows and a negative column count are each refused and leave the
    // earlier image and size in place.
    for (Bad b : {Bad{0, 7, 2, 0}, Bad{1, 0, 2, 0}, Bad{1, 7, 0, 0}, Bad{1, 7, 2, -1}}) {
        EXPECT_FALSE(s.set_image(b.image, b.frames, b.rows, b.columns));
        EXPECT_EQ(s.image(), 1u);
        EXPECT_EQ(s.width(), 50);
    }
    EXPECT_FALSE(s.set_multi_frame_image(1)) << "no frames";
    EXPECT_FALSE(s.set_multi_frame_image(3)) << "a frame width of 0 is refused, not divided by";
    EXPECT_EQ(s.image(), 1u);
    EXPECT_TRUE(s.set_multi_frame_image(2));
    EXPECT_EQ(s.columns(), 2);
    EXPECT_EQ(s.rows(), 2);
    EXPECT_EQ(s.frame_count(), 4);
    EXPECT_EQ(s.width(), 20);
}

TEST_F(SpriteLayer, LayerDrawsVisibleSpritesInOrderFromTheirCell) {
    vel2d::layer layer;
    layer.set_target(kTarget);
    vel2d::image_sprite a, b, hidden;
    a.set_image(1, 1, 1, 1);
    b.set_multi_frame_image(2);
    b.set_position({30, 40});
    b.set_cell(1, 1);
    hidden.set_image(1, 1, 1, 1);
    hidden.set_visible(false);
    layer.add(&a);
    layer.add(&hidden);
    layer.add(&b);
    layer.draw();
    // The hidden sprite is skipped, so two draws remain, in the order the sprites were added.
    ASSERT_EQ(g_blts.size(), 2u);
    EXPECT_EQ(g_blts[0].source, 1u);
    EXPECT_TRUE(Same(g_blts[0].destRect, {0, 0, 200, 100}));
    EXPECT_EQ(g_blts[1].dest, kTarget);
    // Cell (1, 1) of 20 by 10 frames starts at (20, 10), and it lands at the sprite's position
    // (30, 40).
    EXPECT_TRUE(Same(g_blts[1].sourceRect, {20, 10, 40, 20}));
    EXPECT_TRUE(Same(g_blts[1].destRect, {30, 40, 50, 50}));
}

// ---- animations

class Recorder : public vel2d::animation {
public:
    // The clock reads now by reference, so each test moves time by changing that variable, which
    // has to outlive the recorder.
    explicit Recorder(std::uint32_t& now) { set_clock([&now] { return now; }); }
    void looped() override { ++loops; }
    void frame_shown() override {
        shown.push_back(current_frame());
        animation::frame_shown();
    }
    void on_event(const std::string& name, const std::string&) override { events.push_back(name); }
    // Flagged events are stored with a leading ! so one list shows both kinds in order.
    void on_flagged_event(const std::string& name, const std::string&) override { events.push_back("!" + name); }
    int loops = 0;
    std::vector<int> shown;
    std::vector<std::string> events;
};

TEST_F(SpriteLayer, TickCarriesTheRemainderAndLoops) {
    std::uint32_t now = 1000;
    Recorder a(now);
    a.add_frame({100, {}});
    a.add_frame({50, {}});
    a.play(0x7FFFFFFF);
    struct Step {
        std::uint32_t advance;
        int frame, carried, loops;
    };
    // With frames of 100 and 50, at 160 the 60 overflows the second frame by 10, wrapping to frame
    // 0 with 10 carried and one loop; 290 more makes 300, two full cycles of 150, so loops reaches
    // 3 with nothing carried.
    for (Step s : {Step{99, 0, 99, 0}, Step{1, 1, 0, 0}, Step{60, 0, 10, 1}, Step{0, 0, 10, 1}, Step{290, 0, 0, 3}}) {
        now += s.advance;
        a.tick();
        EXPECT_EQ(a.current_frame(), s.frame) << "after " << s.advance;
        EXPECT_EQ(a.carried_time(), s.carried) << "after " << s.advance;
        EXPECT_EQ(a.loops, s.loops) << "after " << s.advance;
    }
    EXPECT_TRUE(a.playing());
}

TEST_F(SpriteLayer, OnceStopsOnTheLastFrameWhenAllTimeHasPassed) {
    std::uint32_t now = 0;
    Recorder a(now);
    for (int d : {30, 30, 30}) a.add_frame({d, {}});
    // play(1) runs the frames once: at 89 the last frame, which began at 60, is still running, and
    // at 90 all time has passed.
    a.play(1);
    now = 89;
    a.tick();
    EXPECT_TRUE(a.playing());
    EXPECT_EQ(a.current_frame(), 2);
    now = 90;
    a.tick();
    EXPECT_FALSE(a.playing());
    EXPECT_EQ(a.current_frame(), 2);
    EXPECT_EQ(a.loops, 0);
    now = 500;
    a.tick();
    EXPECT_EQ(a.current_frame(), 2) << "stopped: no further ticks";
}

// An animation with no frames does not start, and one whose frames all last 0 must not keep
// looping to use up the 1000 that has passed.
TEST_F(SpriteLayer, PlayWithoutFramesAndAllZeroFramesDoNothing) {
    std::uint32_t now = 0;
    Recorder empty(now);
    empty.play(0);
    EXPECT_FALSE(empty.playing());
    Recorder zero(now);
    zero.add_frame({0, {}});
    zero.add_frame({0, {}});
    zero.play(0);
    now = 1000;
    zero.tick();  // must return rather than spin
    EXPECT_EQ(zero.current_frame(), 0);
}

TEST_F(SpriteLayer, FrameEventsGoToTheirHandlersInOrder) {
    std::uint32_t now = 0;
    Recorder a(now);
    a.add_frame({10, {{"a", "1", false}}});
    a.add_frame({10, {{"b", "2", true}, {"c", "3", false}}});
    a.play(0);
    now = 10;
    a.tick();
    // By this check, frame 0's event and then frame 1's two have arrived in listed order, with the
    // flagged one going through on_flagged_event.
    EXPECT_EQ(a.events, (std::vector<std::string>{"a", "!b", "c"}));
    a.stop();
    EXPECT_FALSE(a.playing());
    EXPECT_EQ(a.current_frame(), 1) << "play holds the frame it stops on";
}

TEST_F(SpriteLayer, SubImageAnimationSkipsZeroLengthFramesAndShowsEachFramesOwnCell) {
    std::uint32_t now = 0;
    vel2d::image_sprite s;
    ASSERT_TRUE(s.set_multi_frame_image(2));  // lengths 100, 50, 0, 30
    vel2d::sub_image_ani ani;
    ani.set_clock([&now] { return now; });
    ani.bind(&s);
    // The picture's frame of length 0 is left out, so 3 of its 4 frames remain.
    ASSERT_EQ(ani.frame_count(), 3);
    ani.play(0x7FFFFFFF);
    EXPECT_EQ(s.column(), 0);
    EXPECT_EQ(s.row(), 0);
    now = 100;
    ani.tick();
    EXPECT_EQ(s.column(), 1) << "frame 1: cell (1, 0)";
    EXPECT_EQ(s.row(), 0);
    now = 150;
    ani.tick();
    EXPECT_EQ(ani.current_frame(), 2);
    EXPECT_EQ(s.column(), 1) << "frame 2 is the picture's frame 3, cell (1, 1), not the left-out (0, 1)";
    EXPECT_EQ(s.row(), 1);
    now = 180;
    // 180 = 100 + 50 + 30 completes the cycle, so the sprite is back at cell (0, 0).
    ani.tick();
    EXPECT_EQ(s.column(), 0);
    EXPECT_EQ(s.row(), 0);

    // Unbinding drops the frames, and a tick with none is expected to do nothing.
    ani.bind(nullptr);
    EXPECT_EQ(ani.frame_count(), 0);
    ani.tick();
}

}  // namespace
