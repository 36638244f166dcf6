// Sound: an effect once, looped background music, stop. Files play through
// the platform (silent, and logged once, when the machine has no device).
#pragma once

namespace CocosDenshion {

class SimpleAudioEngine {
public:
    static SimpleAudioEngine* sharedEngine();
    unsigned playEffect(const char* path);
    void playBackgroundMusic(const char* path, bool loop = false);
    void stopBackgroundMusic(bool release = false);
};

}  // namespace CocosDenshion
