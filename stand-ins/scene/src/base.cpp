/*
 * Reference counting with deferred release for scene objects, plus logging, message boxes and the
 * choice of platform. autorelease hands an object to the shared pool, which counts each pooling in
 * pooled_ and releases every pooled object once per entry on pop. CCArray retains each object it
 * holds and releases it when it is removed or the array is destroyed. All output goes through
 * Platform(), which falls back to a silent platform that draws nothing and whose clock advances by
 * one sixtieth of a second per call.
 */
#include "scene/base.h"
#include "scene/platform.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace cocos2d {

CCObject::~CCObject() = default;

void CCObject::release() {
    if (refs_ == 0) return;  // a stray release of a dead count changes nothing
    if (--refs_ == 0) delete this;
}

CCObject* CCObject::autorelease() {
    CCPoolManager::sharedPoolManager()->addObject(this);
    return this;
}

CCPoolManager* CCPoolManager::sharedPoolManager() {
    static CCPoolManager pool;
    return &pool;
}

void CCPoolManager::addObject(CCObject* obj) {
    if (!obj) return;
    // An object autoreleased twice is listed twice, so the next pop releases it twice.
    ++obj->pooled_;
    objects_.push_back(obj);
}

void CCPoolManager::pop() {
    std::vector<CCObject*> drained;
    // Swapping the list out first means objects autoreleased while these releases run wait for the
    // next pop instead of changing the vector being iterated.
    drained.swap(objects_);
    for (CCObject* obj : drained) {
        --obj->pooled_;
        obj->release();
    }
}

CCArray* CCArray::array() {
    auto* a = new CCArray;
    a->autorelease();
    return a;
}

CCArray::~CCArray() { removeAllObjects(); }

void CCArray::addObject(CCObject* obj) {
    if (!obj) return;
    obj->retain();
    items_.push_back(obj);
}

void CCArray::addObjectsFromArray(CCArray* other) {
    // Adding an array to itself is skipped because push_back on items_ during the loop over items_
    // would invalidate the iteration.
    if (!other || other == this) return;
    for (CCObject* obj : other->items_) addObject(obj);
}

void CCArray::removeObject(CCObject* obj) {
    auto it = std::find(items_.begin(), items_.end(), obj);
    if (it == items_.end()) return;
    items_.erase(it);
    obj->release();
}

void CCArray::removeObjectsInArray(CCArray* other) {
    if (!other) return;
    // Removing an array from itself clears it, rather than erasing from items_ while looping over
    // it.
    if (other == this) return removeAllObjects();
    for (CCObject* obj : other->items_) removeObject(obj);
}

void CCArray::removeAllObjects() {
    std::vector<CCObject*> old;
    // The array is already empty when the releases run, so a destructor that touches this array
    // sees no stale pointers.
    old.swap(items_);
    for (CCObject* obj : old) obj->release();
}

bool CCArray::containsObject(CCObject* obj) const {
    return std::find(items_.begin(), items_.end(), obj) != items_.end();
}

void CCLog(const char* format, ...) {
    char line[1024];
    va_list args;
    va_start(args, format);
    // Text longer than 1023 characters is cut off to fit the buffer.
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    Platform().log(line);
}

void CCMessageBox(const char* text, const char* title) { Platform().messageBox(text ? text : "", title ? title : ""); }

namespace {

class SilentPlatform : public ScenePlatform {
public:
    bool loadImage(const std::string&, Image&) override { return false; }
    bool renderText(const std::string&, const std::string&, float, Image&) override { return false; }
    void log(const char*) override {}
    void messageBox(const char*, const char*) override {}
    void playEffect(const std::string&) override {}
    void playMusic(const std::string&, bool) override {}
    void stopMusic() override {}
    // Each call moves the clock on by 1/60 s, so 60 calls count as one second.
    double now() override { return clock_ += 1.0 / 60; }

private:
    double clock_ = 0;
};

SilentPlatform g_silent;
ScenePlatform* g_platform = &g_silent;

}  // namespace

ScenePlatform& Platform() { return *g_platform; }
// A null argument restores the silent platform, so Platform() has an object to return again.
void SetPlatform(ScenePlatform* p) { g_platform = p ? p : &g_silent; }

}  // namespace cocos2d
