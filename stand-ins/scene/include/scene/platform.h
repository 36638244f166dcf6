// What the engine asks of the machine it runs on: pictures, text, sound,
// message boxes, the log and the time. The Windows layer installs its own;
// tests install fakes. Without one, files are missing and everything else
// is silent.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cocos2d {

// Straight (not premultiplied) RGBA, rows from the top.
struct Image {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
};

class ScenePlatform {
public:
    virtual ~ScenePlatform() = default;
    // False when the file is missing or not a picture.
    virtual bool loadImage(const std::string& path, Image& out) = 0;
    // UTF-8 text in white with coverage as alpha; each line break starts a
    // new line, and the lines are centred on one another.
    virtual bool renderText(const std::string& text, const std::string& font, float size, Image& out) = 0;
    virtual void log(const char* line) = 0;
    virtual void messageBox(const char* text, const char* title) = 0;
    virtual void playEffect(const std::string& path) = 0;
    virtual void playMusic(const std::string& path, bool loop) = 0;
    virtual void stopMusic() = 0;
    // Seconds from any fixed start, never going back.
    virtual double now() = 0;
};

// The installed platform (never null: a silent one until one is set).
ScenePlatform& Platform();
// Installs `p` (not owned; null restores the silent one).
void SetPlatform(ScenePlatform* p);

}  // namespace cocos2d
