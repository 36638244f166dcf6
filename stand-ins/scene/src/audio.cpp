/*
 * Forwards sound requests from the process-wide audio engine to the current platform, skipping
 * null or empty paths; playEffect returns 0 and stopBackgroundMusic ignores its flag.
 */
#include "scene/audio.h"

#include "scene/platform.h"

namespace CocosDenshion {

SimpleAudioEngine* SimpleAudioEngine::sharedEngine() {
    static SimpleAudioEngine engine;
    return &engine;
}

unsigned SimpleAudioEngine::playEffect(const char* path) {
    if (path && *path) cocos2d::Platform().playEffect(path);
    return 0;
}

void SimpleAudioEngine::playBackgroundMusic(const char* path, bool loop) {
    if (path && *path) cocos2d::Platform().playMusic(path, loop);
}

void SimpleAudioEngine::stopBackgroundMusic(bool) { cocos2d::Platform().stopMusic(); }

}  // namespace CocosDenshion
