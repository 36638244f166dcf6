/*
 * Builds textures from decoded images and keeps a shared cache that holds one retained texture per
 * path. addImage returns the cached entry, or loads through the platform, checks the pixels, wraps
 * them in an autoreleased texture and retains it for the cache. removeAllTextures releases those
 * references, and purge does that before deleting the cache.
 */
#include "scene/texture.h"

namespace cocos2d {

void (*CCTexture2D::onDestroy)(CCTexture2D*) = nullptr;

CCTexture2D* CCTexture2D::textureWithImage(Image image) {
    static std::uint64_t next = 0;
    auto* t = new CCTexture2D;
    t->image_ = std::move(image);
    // One counter is shared by all textures, so the first serial is 1.
    t->serial_ = ++next;
    t->autorelease();
    return t;
}

CCTexture2D::~CCTexture2D() {
    if (handle && onDestroy) onDestroy(this);
}

namespace {
CCTextureCache* g_cache = nullptr;
}

CCTextureCache* CCTextureCache::sharedTextureCache() {
    if (!g_cache) g_cache = new CCTextureCache;
    return g_cache;
}

void CCTextureCache::purgeSharedTextureCache() {
    if (!g_cache) return;
    g_cache->removeAllTextures();
    delete g_cache;
    g_cache = nullptr;
}

CCTexture2D* CCTextureCache::addImage(const char* path) {
    if (!path || !*path) return nullptr;
    auto it = textures_.find(path);
    if (it != textures_.end()) return it->second;
    Image image;
    // A 40 by 20 picture must bring exactly 40 * 20 * 4 = 3200 bytes.
    if (!Platform().loadImage(path, image) || image.width <= 0 || image.height <= 0 ||
        image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4) {
        CCLog("cocos2d: texture file missing or unreadable: %s", path);
        return nullptr;
    }
    CCTexture2D* t = CCTexture2D::textureWithImage(std::move(image));
    // The cache's own reference keeps the texture alive after the autorelease pool drains.
    t->retain();
    textures_[path] = t;
    return t;
}

void CCTextureCache::removeAllTextures() {
    for (auto& [path, t] : textures_) t->release();
    textures_.clear();
}

}  // namespace cocos2d
