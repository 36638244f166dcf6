/*
 * Cuts batch textures into row-major cells and builds sprites from them, each sharing the batch's
 * texture. A helper holds the origin and cell size, set by initWithBatch or set before any
 * cellSprite call. The card helper maps card values onto those cells, a card list positions the
 * sprites it gets back, and the number sprite turns an integer into digit cells drawn as its
 * children.
 */
#include "sheets.h"

#include <climits>

using namespace cocos2d;

bool CHelperbase::initWithBatch(CCSpriteBatchNode* b, int r, int c) {
    // Rows or columns of 0 or less fail. The cell size is the texture size divided by the counts
    // and truncated: 1024 pixels in 13 columns gives 78.
    if (!b || r < 0 || c <= 0 || r == 0) return false;
    batch = b;
    rows = r;
    columns = c;
    cellWidth = static_cast<int>(b->getTexture()->getPixelsWide() / static_cast<unsigned>(c));
    cellHeight = static_cast<int>(b->getTexture()->getPixelsHigh() / static_cast<unsigned>(r));
    return true;
}

void CHelperbase::set(CCSpriteBatchNode* b, int r, int c, int w, int h) {
    batch = b;
    rows = r;
    columns = c;
    cellWidth = w;
    cellHeight = h;
}

CCSprite* CHelperbase::cellSprite(int index, bool add) {
    if (!batch || columns <= 0) return nullptr;
    // With 13 columns, cell 14 is row 1, column 1; the rectangle is offset from the origin by
    // whole cells.
    int row = index / columns, column = index % columns;
    CCSprite* s = CCSprite::spriteWithBatchNode(
        batch, CCRect(originX + static_cast<float>(column * cellWidth), originY + static_cast<float>(row * cellHeight),
                      static_cast<float>(cellWidth), static_cast<float>(cellHeight)));
    if (s && add) batch->addChild(s);
    return s;
}

CCSprite* CCardHelper::cellSprite(int value, bool add) {
    // Value 0 draws the back; any other value v is cell v - 1, with no range check.
    return CHelperbase::cellSprite(value == 0 ? kBackCell : value - 1, add);
}

void CCardlist::setup(CCardHelper* h, int r, float s, float px, float py, float g) {
    helper = h;
    raise = r;
    spacing = s;
    x = px;
    y = py;
    gap = g;
}

bool CCardlist::addCard(int value, bool highlighted) {
    if (!helper) return false;
    CCSprite* s = helper->cellSprite(value, true);
    if (!s) return false;
    if (highlighted) {
        // The base lookup is used so that 56 is a raw cell rather than a card value. The mark
        // becomes a child placed at the card's corner.
        if (CCSprite* mark = helper->CHelperbase::cellSprite(CCardHelper::kHighlightCell, false)) {
            mark->setAnchorPoint(ccp(0, 0));
            mark->setPosition(ccp(0, 0));
            s->addChild(mark, 0);
        }
    }
    entries_.push_back({s, value, false});
    layoutCard(count() - 1);
    return true;
}

CCPoint CCardlist::cardPosition(int i) const {
    const Entry& e = entries_[static_cast<std::size_t>(i)];
    // Vertical rows run downward and raise to the left; horizontal rows run rightward and raise
    // upward.
    if (vertical) return ccp(e.raised ? x - static_cast<float>(raise) : x, y - spacing * static_cast<float>(i));
    return ccp(x + spacing * static_cast<float>(i), e.raised ? y + static_cast<float>(raise) : y);
}

void CCardlist::layoutCard(int i) {
    if (i < 0 || i >= count()) return;
    Entry& e = entries_[static_cast<std::size_t>(i)];
    CCPoint p = cardPosition(i);
    // In horizontal rows, gap shifts every face card from the fourth on, setting three cards apart
    // from the rest; backs are not shifted.
    if (!vertical && i > 2 && e.value != 0) p.x += gap;
    e.sprite->setPosition(p);
    e.sprite->setRotation(rotation);
    e.sprite->setScale(scale);
}

// Only the first card with that value is raised.
void CCardlist::raiseCard(int value) {
    for (int i = 0; i < count(); ++i)
        if (entries_[static_cast<std::size_t>(i)].value == value) {
            entries_[static_cast<std::size_t>(i)].raised = true;
            layoutCard(i);
            return;
        }
}

void CCardlist::clear() {
    for (Entry& e : entries_) e.sprite->removeFromParentAndCleanup(true);
    entries_.clear();
}

// The new sprite is autoreleased and added to the helper's batch, which then holds it as a child.
CCSpriteforNum* CCSpriteforNum::create(CHelperbase* helper, bool isSigned, int minDigits) {
    if (!helper || !helper->batch) return nullptr;
    auto* n = new CCSpriteforNum;
    if (!n->initWithTexture(helper->batch->getTexture(), CCRect(0, 0, 0, 0))) {
        delete n;
        return nullptr;
    }
    n->helper_ = helper;
    n->signed_ = isSigned;
    n->minDigits_ = minDigits;
    n->autorelease();
    helper->batch->addChild(n);
    return n;
}

void CCSpriteforNum::setNumber(int n) {
    removeAllChildrenWithCleanup(true);
    cells_.clear();
    value_ = n;
    // Values below 1 use cells 10 to 19 by magnitude, least significant first: -305 gives 15, 10,
    // 13.
    int base = n < 1 ? 10 : 0;
    if (n != INT_MIN) {
        unsigned magnitude = n < 1 ? static_cast<unsigned>(-static_cast<long long>(n)) : static_cast<unsigned>(n);
        do {
            cells_.push_back(base + static_cast<int>(magnitude % 10));
            magnitude /= 10;
        } while (magnitude);
    }
    while (static_cast<int>(cells_.size()) < minDigits_) cells_.push_back(base);
    // The sign cell is appended last, so after the reversal below it is drawn leftmost.
    if (signed_) cells_.push_back(n >= 1 ? 20 : 21);
    int count = static_cast<int>(cells_.size());
    float step = static_cast<float>(spacing_ + (helper_ ? helper_->cellWidth : 0));
    for (int i = 0; i < count; ++i) {
        CCSprite* cell = helper_ ? helper_->cellSprite(cells_[static_cast<std::size_t>(count - 1 - i)], false) : nullptr;
        if (!cell) continue;
        // Cells are drawn in reverse and centred on x 0. At step 10, three cells sit at -10, 0,
        // 10, and four at -15, -5, 5, 15.
        float x = count % 2 ? static_cast<float>(i - count / 2) * step
                            : ((1.0f - static_cast<float>(count)) / 2.0f + static_cast<float>(i)) * step;
        cell->setPosition(ccp(x, 0));
        addChild(cell);
    }
}
