// Where the table lies in the scene: the view's visible rectangle and, by
// view position (0 at the bottom, then clockwise), the seat spots and the
// card rows. Scene coordinates of a 794 x 704 view, origin bottom left.
#pragma once

#include "rules.h"

#include <cocos2d.h>

#include <array>

// The table's seats and cards by view position. The scene layer holds the
// one layout of the table and hands it to whoever places things at a seat.
class TableLayout {
public:
    static bool validView(int v) { return v >= 0 && v < rules::kSeats; }

    // Sofa, face, seat button, labels, chips start and expressions of a
    // valid view position.
    const cocos2d::CCPoint& seatSpot(int v) const { return spots_[static_cast<std::size_t>(v)]; }
    // Cards, hand badge, chip landing, "completed" mark and score.
    const cocos2d::CCPoint& cardRow(int v) const { return rows_[static_cast<std::size_t>(v)]; }
    // While the player holds a seat (not looking on) the bottom seat's spot
    // moves aside, out of the way of the own cards.
    void placeOwnSeat(bool lookOn);

private:
    std::array<cocos2d::CCPoint, rules::kSeats> spots_{
        {{401, 170}, {95, 214}, {95, 565}, {401, 608}, {696, 565}, {696, 219}}};
    std::array<cocos2d::CCPoint, rules::kSeats> rows_{
        {{366, 280}, {156, 310}, {156, 436}, {366, 476}, {562, 436}, {562, 310}}};
};

// The view's rectangle (origin (0, 0), the view's size), cached once.
const cocos2d::CCRect& GetVisibleRect();
cocos2d::CCPoint VisibleTop();
cocos2d::CCPoint VisibleCenter();
