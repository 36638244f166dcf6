// Textures and the texture cache.
#pragma once

#include "scene/base.h"
#include "scene/platform.h"

#include <map>

namespace cocos2d {

// Pixels kept in memory; the renderer uploads them on first use and keeps
// its own name for them in `handle`.
class CCTexture2D : public CCObject {
public:
    static CCTexture2D* textureWithImage(Image image);  // autoreleased
    ~CCTexture2D() override;

    unsigned getPixelsWide() const { return static_cast<unsigned>(image_.width); }
    unsigned getPixelsHigh() const { return static_cast<unsigned>(image_.height); }
    CCSize getContentSize() const { return CCSize(static_cast<float>(image_.width), static_cast<float>(image_.height)); }
    // Nearest-pixel sampling (no smoothing), the default of every texture.
    void setAliasTexParameters() { alias_ = true; }
    void setAntiAliasTexParameters() { alias_ = false; }
    bool isAlias() const { return alias_; }
    const Image& image() const { return image_; }
    // Unique for the life of the process (a new texture never repeats an
    // old one's number, even at the same address).
    std::uint64_t serial() const { return serial_; }

    // The renderer's own record of the uploaded texture.
    std::uintptr_t handle = 0;
    static void (*onDestroy)(CCTexture2D*);

private:
    Image image_;
    bool alias_ = true;
    std::uint64_t serial_ = 0;
};

class CCTextureCache {
public:
    static CCTextureCache* sharedTextureCache();
    static void purgeSharedTextureCache();
    // The texture of a picture file, loaded once; null (and a log line)
    // when the file is missing or unreadable.
    CCTexture2D* addImage(const char* path);
    void removeAllTextures();
    std::size_t size() const { return textures_.size(); }

private:
    std::map<std::string, CCTexture2D*> textures_;
};

}  // namespace cocos2d
