// The scene engine's base: reference-counted objects with an autorelease
// pool, engine arrays, geometry and colours, and the engine log.
// One thread (the UI thread) uses the engine; nothing here is locked.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cocos2d {

typedef float ccTime;

// Reference counting: a new object holds one reference; autorelease hands
// that reference to the pool, which gives it back when it is drained (once
// per frame by the director).
class CCObject {
public:
    CCObject() = default;
    CCObject(const CCObject&) = delete;
    CCObject& operator=(const CCObject&) = delete;
    virtual ~CCObject();

    void retain() { ++refs_; }
    void release();
    CCObject* autorelease();
    unsigned retainCount() const { return refs_; }

private:
    unsigned refs_ = 1;
    unsigned pooled_ = 0;
    friend class CCPoolManager;
};

class CCPoolManager {
public:
    static CCPoolManager* sharedPoolManager();
    void addObject(CCObject* obj);
    // Releases every pooled reference (objects pooled while draining wait
    // for the next drain).
    void pop();
    std::size_t pending() const { return objects_.size(); }

private:
    std::vector<CCObject*> objects_;
};

class CCNode;

typedef void (CCObject::*SEL_SCHEDULE)(ccTime);
typedef void (CCObject::*SEL_MenuHandler)(CCObject*);
typedef void (CCObject::*SEL_CallFuncND)(CCNode*, void*);
#define schedule_selector(_SEL) static_cast<cocos2d::SEL_SCHEDULE>(&_SEL)
#define menu_selector(_SEL) static_cast<cocos2d::SEL_MenuHandler>(&_SEL)
#define callfuncND_selector(_SEL) static_cast<cocos2d::SEL_CallFuncND>(&_SEL)

// An engine array: holds one reference to each element.
class CCArray : public CCObject {
public:
    static CCArray* array();  // autoreleased
    ~CCArray() override;
    void addObject(CCObject* obj);
    void addObjectsFromArray(CCArray* other);
    void removeObject(CCObject* obj);  // the first occurrence
    void removeObjectsInArray(CCArray* other);
    void removeAllObjects();
    bool containsObject(CCObject* obj) const;
    unsigned count() const { return static_cast<unsigned>(items_.size()); }
    CCObject* objectAtIndex(unsigned i) const { return i < items_.size() ? items_[i] : nullptr; }

private:
    std::vector<CCObject*> items_;
};

struct CCPoint {
    float x = 0, y = 0;
    CCPoint() = default;
    CCPoint(float x_, float y_) : x(x_), y(y_) {}
    bool operator==(const CCPoint& o) const { return x == o.x && y == o.y; }
};
struct CCSize {
    float width = 0, height = 0;
    CCSize() = default;
    CCSize(float w, float h) : width(w), height(h) {}
    bool operator==(const CCSize& o) const { return width == o.width && height == o.height; }
};
struct CCRect {
    CCPoint origin;
    CCSize size;
    CCRect() = default;
    CCRect(float x, float y, float w, float h) : origin(x, y), size(w, h) {}
    bool containsPoint(const CCPoint& p) const {
        return p.x >= origin.x && p.x <= origin.x + size.width && p.y >= origin.y && p.y <= origin.y + size.height;
    }
    static bool CCRectContainsPoint(const CCRect& r, const CCPoint& p) { return r.containsPoint(p); }
};
inline CCPoint ccp(float x, float y) { return CCPoint(x, y); }
inline CCPoint CCPointMake(float x, float y) { return CCPoint(x, y); }
inline CCSize CCSizeMake(float w, float h) { return CCSize(w, h); }
inline CCRect CCRectMake(float x, float y, float w, float h) { return CCRect(x, y, w, h); }
inline bool CCRectContainsPoint(const CCRect& r, const CCPoint& p) { return r.containsPoint(p); }

struct ccColor3B {
    std::uint8_t r = 255, g = 255, b = 255;
    bool operator==(const ccColor3B& o) const { return r == o.r && g == o.g && b == o.b; }
};
struct ccColor4B {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
};
inline ccColor3B ccc3(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return {r, g, b}; }
inline ccColor4B ccc4(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) { return {r, g, b, a}; }
constexpr ccColor3B ccWHITE{255, 255, 255};
constexpr ccColor3B ccBLACK{0, 0, 0};

// The engine log: one formatted line (at most 1024 bytes) to the platform's log.
void CCLog(const char* format, ...);
// A message box with UTF-8 texts (the platform's; nothing without one).
void CCMessageBox(const char* text, const char* title);

}  // namespace cocos2d
