/*
 * Sprite setters invalidate the old and the new rectangle in the target's clipper, with the
 * subclass hook called between the two. Image sprites blit one grid cell of their picture.
 * Animations move forward by the clock time passed since the last tick and carry the unused
 * milliseconds to the next one. sub_image_ani turns each animation frame into a cell of a bound
 * image sprite. Layers give every sprite they hold their target and draw the visible ones in the
 * order they were added.
 */
#include "vel2d_sprite.h"

namespace vel2d {

// ---- sprite

bool sprite::hit_test(POINT p) const { return x_ <= p.x && p.x <= x_ + width_ && y_ <= p.y && p.y <= y_ + height_; }

// Does nothing without a target or when the target has no clipper; it invalidates the rectangle as
// it is at the time of the call.
void sprite::mark_invalid() const {
    if (!target_) return;
    if (VEL2D_CLIPPER clipper = vel2d_clipper(target_)) {
        const RECT r = rect();
        vel2d_invalidate(clipper, &r);
    }
}

void sprite::invalidate() {
    if (visible_) mark_invalid();
}

// Invalidating before and after the move repaints both the old and the new area; for example,
// going from (10,5) to (13,2) passes dx 3 and dy -3 to moved().
void sprite::set_position(POINT p) {
    if (p.x == x_ && p.y == y_) return;
    invalidate();
    const int dx = p.x - x_, dy = p.y - y_;
    x_ = p.x;
    y_ = p.y;
    moved(dx, dy);
    invalidate();
}

void sprite::set_size(int width, int height) {
    if (width == width_ && height == height_) return;
    // Same pattern as set_position: the old size's area and the new one both get repainted.
    if (visible_) mark_invalid();
    const int dw = width - width_, dh = height - height_;
    width_ = width;
    height_ = height;
    resized(dw, dh);
    if (visible_) mark_invalid();
}

void sprite::set_visible(bool visible) {
    if (visible == visible_) return;
    // The flag changes before the hook runs, so visibility_changed() sees the new state.
    visible_ = visible;
    visibility_changed();
    mark_invalid();  // also when hidden: the area is drawn again without it
}

// ---- image_sprite

bool image_sprite::set_image(VEL2D_RENDERTGT image, int frames, int rows, int columns) {
    if (!image || frames <= 0 || rows <= 0 || columns < 0) return false;
    // Enough columns to hold every frame: 7 frames in 2 rows give (7-1)/2+1 = 4 columns.
    if (columns == 0) columns = (frames - 1) / rows + 1;
    image_ = image;
    frames_ = frames;
    columns_ = columns;
    rows_ = rows;
    // A cell is the picture size divided by the grid, with any remainder dropped: a 130-pixel-wide
    // picture in 4 columns gives cells 32 wide.
    cell_ = {0, 0, vel2d_rendertgt_width(image) / columns, vel2d_rendertgt_height(image) / rows};
    set_size(cell_.right, cell_.bottom);
    // Keeps the shown cell when it still lies inside the new grid and falls back to the top-left
    // cell otherwise.
    if (column_ >= columns_ || row_ >= rows_) column_ = row_ = 0;
    invalidate();
    return true;
}

bool image_sprite::set_multi_frame_image(VEL2D_RENDERTGT image) {
    const VEL2D_MULTIFRAME m = vel2d_multi_frame(image);
    if (!m) return false;
    const int frameWidth = vel2d_frame_width(m), frameHeight = vel2d_frame_height(m);
    if (frameWidth <= 0 || frameHeight <= 0) return false;
    // The grid comes from the picture size divided by the frame size: a 96x64 picture of 32x32
    // frames gives 2 rows and 3 columns.
    return set_image(image, vel2d_frame_count(m), vel2d_rendertgt_height(image) / frameHeight,
                     vel2d_rendertgt_width(image) / frameWidth);
}

void image_sprite::set_cell(int column, int row) {
    if (column == column_ && row == row_) return;
    column_ = column;
    row_ = row;
    invalidate();
}

void image_sprite::draw(VEL2D_RENDERTGT target) {
    if (!image_ || columns_ <= 0 || rows_ <= 0) return;
    // cell_ always starts at (0,0), so shifting it by column*cw and row*ch picks the cell: column
    // 2, row 1 with 32x32 cells reads (64,32)-(96,64).
    const int cw = vel2d_rendertgt_width(image_) / columns_;
    const int ch = vel2d_rendertgt_height(image_) / rows_;
    RECT source = cell_;
    ::OffsetRect(&source, column_ * cw, row_ * ch);
    const RECT dest = rect();
    vel2d_blt(target, &dest, image_, &source, &blend());
}

void image_sprite::restore() { vel2d_restoreSurface(image_); }

// ---- animation

animation::animation() : clock_([] { return static_cast<std::uint32_t>(::GetTickCount()); }) {}

animation::~animation() {
    // The base stop is named explicitly because a derived class's override no longer runs inside
    // this destructor.
    if (playing_) animation::stop();
}

int animation::duration(int index) const {
    // Returns -1 for an index outside the frames.
    return index >= 0 && index < frame_count() ? frames_[static_cast<size_t>(index)].duration : -1;
}

void animation::stop() {
    playing_ = false;
    // Unless hold_ is set, stop goes back to the frame play() started from and fires that frame's
    // events once more.
    if (!hold_ && start_frame_ >= 0 && start_frame_ < frame_count() && start_frame_ != current_) {
        current_ = start_frame_;
        frame_shown();
    }
}

void animation::frame_shown() {
    if (current_ < 0 || current_ >= frame_count()) return;
    // A handler may change the frames: walk a copy.
    const std::vector<event> events = frames_[static_cast<size_t>(current_)].events;
    for (const event& e : events) {
        if (e.flag) on_flagged_event(e.name, e.value);
        else on_event(e.name, e.value);
    }
}

void animation::play(int loops) {
    if (frames_.empty()) return;
    loops_ = loops;
    hold_ = true;
    reverse_ = false;
    start_frame_ = current_;
    playing_ = true;
    paused_ = false;
    // Timing starts over, so the first tick measures from this call with nothing carried.
    last_tick_ = clock_();
    carried_ = 0;
    started();
    frame_shown();
}

void animation::set_frame(int index) {
    if (index < 0 || index >= frame_count() || index == current_) return;
    current_ = index;
    frame_shown();
}

// Forward only: play() is the one place that sets the direction, always forward.
void animation::tick() {
    if (!playing_ || paused_) return;
    const std::uint32_t now = clock_();
    long long total = 0;
    for (const frame& f : frames_) total += f.duration > 0 ? f.duration : 0;
    // Without this guard, frames that all have zero duration would never consume time and the loop
    // below would never end.
    if (total <= 0) return;  // no frame takes time: nothing ever advances
    // The difference is taken as uint32 first, so it stays correct when the tick count wraps past
    // its maximum.
    long long t = static_cast<long long>(static_cast<std::uint32_t>(now - last_tick_)) + carried_;
    int i = current_;
    // Example: frames 100, 50 and 100 ms, current 0, carried 20, 140 ms passed: t = 160; frame 0
    // leaves 60, frame 1 leaves 10, frame 2 needs 100, so frame 2 shows with 10 carried.
    for (;;) {
        const int d = duration(i);
        // A frame with zero or negative duration never stops the walk and uses no time.
        if (d > t) break;
        t -= d > 0 ? d : 0;
        if (++i < frame_count()) continue;
        // A positive loops_ counts down once per pass past the last frame: with 2, the first wrap
        // leaves 1 and restarts at frame 0, and the second wrap stops playback.
        if (loops_ > 0 && --loops_ == 0) {  // loops used up
            if (hold_ && !frames_.empty()) set_frame(frame_count() - 1);
            if (playing_) stop();
            return;
        }
        looped();
        i = 0;
        if (!playing_) return;  // stopped by a handler
    }
    if (i >= 0) set_frame(i);
    // Keeping the remainder stops frame timing from drifting by what each tick rounds away.
    carried_ = static_cast<int>(t);
    last_tick_ = now;
}

// ---- sub_image_ani

sub_image_ani::~sub_image_ani() {
    if (playing()) animation::stop();
}

// Rebuilds every frame from the bound picture, starting at frame 0: with frame lengths 100, 0 and
// 80, the animation gets two frames that show cells 0 and 2.
void sub_image_ani::bind(image_sprite* sprite) {
    sprite_ = sprite;
    clear_frames();
    cells_.clear();
    reset_current();
    if (!sprite) return;
    const VEL2D_MULTIFRAME m = vel2d_multi_frame(sprite->image());
    if (!m) return;
    const int count = vel2d_frame_count(m);
    for (int i = 0; i < count; ++i) {
        const int d = vel2d_frame_length(m, i);
        if (d <= 0) continue;
        add_frame({d, {}});
        cells_.push_back(i);
    }
}

void sub_image_ani::frame_shown() {
    const int k = current_frame();
    if (!sprite_ || k < 0 || static_cast<size_t>(k) >= cells_.size()) return;
    const int cell = cells_[static_cast<size_t>(k)];
    if (cell >= sprite_->frame_count() || sprite_->columns() <= 0) return;
    // Cells are numbered row by row: cell 5 with 4 columns is column 1, row 1.
    sprite_->set_cell(cell % sprite_->columns(), cell / sprite_->columns());
}

// ---- layer

void layer::set_target(VEL2D_RENDERTGT target) {
    target_ = target;
    for (sprite* s : sprites_) s->set_target(target);
}

void layer::add(sprite* s) {
    // A null sprite is ignored; otherwise it takes the layer's target and invalidates so it shows
    // at the next repaint.
    if (!s) return;
    s->set_target(target_);
    sprites_.push_back(s);
    s->invalidate();
}

void layer::draw() {
    for (sprite* s : sprites_)
        if (s->visible() && s->target()) s->draw(s->target());
}

}  // namespace vel2d
