// Sprite sheets cut into row-major cells, the card sheet and card rows.
#pragma once

#include <cocos2d.h>

#include <vector>

class CHelperbase {
public:
    virtual ~CHelperbase() = default;
    // False for a null batch or negative rows; cells = texture / rows, columns.
    bool initWithBatch(cocos2d::CCSpriteBatchNode* batch, int rows, int columns);
    // Fixed cell sizes (the scene's sheets).
    void set(cocos2d::CCSpriteBatchNode* batch, int rows, int columns, int cellWidth, int cellHeight);
    // The sprite of cell i (row i / columns, column i % columns; not checked
    // against the sheet); a child of the batch when `add`. Null without a batch.
    virtual cocos2d::CCSprite* cellSprite(int index, bool add);
    virtual cocos2d::CCPoint getOrigin() const { return cocos2d::ccp(originX, originY); }
    virtual void setOrigin(float x, float y) { originX = x, originY = y; }

    cocos2d::CCSpriteBatchNode* batch = nullptr;
    float originX = 0, originY = 0;
    int rows = 0, columns = 0;
    int cellWidth = 0, cellHeight = 0;
};

// The card sheet: value v (1 to 52) is cell v - 1, a back (0) cell 54.
class CCardHelper : public CHelperbase {
public:
    static constexpr int kBackCell = 54;
    static constexpr int kHighlightCell = 56;
    cocos2d::CCSprite* cellSprite(int value, bool add) override;
};

// One row of cards.
class CCardlist {
public:
    struct Entry {
        cocos2d::CCSprite* sprite;
        int value;
        bool raised;
    };
    virtual ~CCardlist() = default;
    void setup(CCardHelper* helper, int raise, float spacing, float x, float y, float gap = 0);
    bool addCard(int value, bool highlighted);
    void layoutCard(int i);
    virtual cocos2d::CCPoint cardPosition(int i) const;
    void raiseCard(int value);
    void clear();
    const std::vector<Entry>& entries() const { return entries_; }
    int count() const { return static_cast<int>(entries_.size()); }

    CCardHelper* helper = nullptr;
    int raise = 20;
    float spacing = 20;
    float x = 0, y = 0;
    int vertical = 0;
    float rotation = 0, scale = 1;
    float gap = 0;

private:
    std::vector<Entry> entries_;
};

// A number drawn from digit cells: row 0 for values of 1 and above, row 1
// for 0 and below, sign cells 20 (positive) and 21.
class CCSpriteforNum : public cocos2d::CCSprite {
public:
    static CCSpriteforNum* create(CHelperbase* helper, bool isSigned, int minDigits);
    virtual CHelperbase* getHelper() const { return helper_; }
    virtual void setHelper(CHelperbase* h) { helper_ = h; }
    virtual bool getSigned() const { return signed_; }
    virtual void setSigned(bool s) { signed_ = s; }
    void setNumber(int n);
    int getNumber() const { return value_; }
    const std::vector<int>& cells() const { return cells_; }

private:
    int spacing_ = 0;
    int value_ = 0;
    int minDigits_ = 0;
    std::vector<int> cells_;
    CHelperbase* helper_ = nullptr;
    bool signed_ = false;
};
