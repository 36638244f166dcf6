// A small retained drawing layer over the 2D engine: sprites that draw
// themselves into a render target and mark their area invalid whenever they
// change, image sprites that show one cell of a picture cut into a grid,
// timed frame sequences, and layers that draw sprites in order. Everything
// runs on the UI thread of the window that draws them.
#pragma once

#include "vel2d.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vel2d {

class sprite {
public:
    sprite() = default;
    virtual ~sprite() = default;
    sprite(const sprite&) = delete;
    sprite& operator=(const sprite&) = delete;

    // The right and bottom edges count as inside.
    virtual bool hit_test(POINT point) const;
    virtual void moved(int /*dx*/, int /*dy*/) {}
    virtual void resized(int /*dw*/, int /*dh*/) {}
    virtual void visibility_changed() {}
    virtual void draw(VEL2D_RENDERTGT /*target*/) {}

    void set_position(POINT point);
    void set_size(int width, int height);
    void set_visible(bool visible);
    // Marks the sprite's rectangle invalid in the clipper of its target.
    void invalidate();

    int x() const { return x_; }
    int y() const { return y_; }
    int width() const { return width_; }
    int height() const { return height_; }
    bool visible() const { return visible_; }
    VEL2D_RENDERTGT target() const { return target_; }
    void set_target(VEL2D_RENDERTGT target) { target_ = target; }
    RECT rect() const { return {x_, y_, x_ + width_, y_ + height_}; }

protected:
    const vel2d_blend& blend() const { return blend_; }

private:
    void mark_invalid() const;

    int x_ = 0, y_ = 0;
    int width_ = 0, height_ = 0;
    bool visible_ = true;
    vel2d_blend blend_{0, 255, {0, 0, 0}};
    VEL2D_RENDERTGT target_ = 0;
};

class image_sprite : public sprite {
public:
    void draw(VEL2D_RENDERTGT target) override;
    virtual void restore();

    // Shows the picture cut into rows x columns cells (columns 0: enough for
    // the frames); false, and nothing changes, for a bad picture or grid.
    bool set_image(VEL2D_RENDERTGT image, int frames, int rows, int columns);
    // The same with the grid of the picture's frames; false when it has none
    // or its frame size is not positive.
    bool set_multi_frame_image(VEL2D_RENDERTGT image);
    void set_cell(int column, int row);

    VEL2D_RENDERTGT image() const { return image_; }
    int frame_count() const { return frames_; }
    int columns() const { return columns_; }
    int rows() const { return rows_; }
    int column() const { return column_; }
    int row() const { return row_; }

private:
    VEL2D_RENDERTGT image_ = 0;
    RECT cell_{};
    int frames_ = 0;
    int columns_ = 0, rows_ = 0;
    int column_ = 0, row_ = 0;
};

// The millisecond tick count animations measure time with.
using clock_fn = std::function<std::uint32_t()>;

class animation {
public:
    struct event {
        std::string name;
        std::string value;
        bool flag = false;
    };
    struct frame {
        int duration = 0;
        std::vector<event> events;
    };

    animation();
    virtual ~animation();
    animation(const animation&) = delete;
    animation& operator=(const animation&) = delete;

    virtual void started() {}
    virtual void stop();
    virtual void looped() {}
    virtual void frame_shown();
    virtual void on_event(const std::string& /*name*/, const std::string& /*value*/) {}
    virtual void on_flagged_event(const std::string& /*name*/, const std::string& /*value*/) {}

    // Plays from the current frame; loops 0 or negative: endless.
    void play(int loops);
    void set_frame(int index);
    // Advances by the time passed since the last tick.
    void tick();

    void add_frame(frame f) { frames_.push_back(std::move(f)); }
    void clear_frames() { frames_.clear(); }
    int frame_count() const { return static_cast<int>(frames_.size()); }
    int current_frame() const { return current_; }
    bool playing() const { return playing_; }
    int carried_time() const { return carried_; }
    int loops_left() const { return loops_; }
    // For tests: the clock in place of GetTickCount.
    void set_clock(clock_fn clock) { clock_ = std::move(clock); }

protected:
    void reset_current() { current_ = 0; }

private:
    int duration(int index) const;

    std::vector<frame> frames_;
    int current_ = 0;
    bool hold_ = false;
    bool reverse_ = false;
    int loops_ = 0;
    std::uint32_t last_tick_ = 0;
    bool playing_ = false;
    bool paused_ = false;
    int start_frame_ = 0;
    int carried_ = 0;
    clock_fn clock_;
};

// An animation whose frames are the cells of an image sprite's picture,
// timed by the picture's frame lengths; frames of length 0 are left out, and
// each frame shows its own cell.
class sub_image_ani : public animation {
public:
    ~sub_image_ani() override;
    void frame_shown() override;
    void bind(image_sprite* sprite);
    image_sprite* bound() const { return sprite_; }

private:
    image_sprite* sprite_ = nullptr;
    std::vector<int> cells_;  // the picture's cell of each frame
};

// Sprites in drawing order, drawn into one target; it does not own them.
class layer {
public:
    layer() = default;
    ~layer() { sprites_.clear(); }
    layer(const layer&) = delete;
    layer& operator=(const layer&) = delete;

    void set_target(VEL2D_RENDERTGT target);
    VEL2D_RENDERTGT target() const { return target_; }
    void add(sprite* s);
    void draw();
    size_t size() const { return sprites_.size(); }

private:
    std::vector<sprite*> sprites_;
    VEL2D_RENDERTGT target_ = 0;
};

}  // namespace vel2d
