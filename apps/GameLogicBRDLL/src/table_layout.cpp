/*
 * Fixed screen points: the own seat's spot and the visible area, measured from the director's
 * window size.
 */
#include "table_layout.h"

using namespace cocos2d;

// Looking on, position 0 sits at (401, 170); seated, it sits at (60, 60).
void TableLayout::placeOwnSeat(bool lookOn) { spots_[0] = lookOn ? ccp(401, 170) : ccp(60, 60); }

const CCRect& GetVisibleRect() {
    static CCRect rect;
    // The window size is read on the first call and kept afterwards.
    if (rect.size.width == 0 && rect.size.height == 0) rect = CCRect(0, 0, 0, 0), rect.size = CCDirector::sharedDirector()->getWinSize();
    return rect;
}

CCPoint VisibleTop() {
    const CCRect& r = GetVisibleRect();
    return ccp(r.origin.x + r.size.width / 2, r.origin.y + r.size.height);
}

CCPoint VisibleCenter() {
    const CCRect& r = GetVisibleRect();
    return ccp(r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2);
}
