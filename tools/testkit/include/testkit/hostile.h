// What the end-to-end tests against a hostile peer share: the seed (fixed,
// or HOSTILE_SEED to replay another one, printed either way), the settings
// of a peer whose burst ends in a frame cut off mid-way, and whether a
// program's window still answers.
#pragma once

#include "platform/hostile.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace testkit::hostile {

inline std::uint64_t Seed() {
    const char* text = std::getenv("HOSTILE_SEED");
    const std::uint64_t seed = text ? std::strtoull(text, nullptr, 10) : 20261215;
    std::printf("hostile seed %llu\n", static_cast<unsigned long long>(seed));
    std::fflush(stdout);
    return seed;
}

// Broken frames and a short flood, then half a frame never finished; the
// peer then waits up to `heartbeatWaitMs` for each heartbeat.
inline platform::HostileSettings CutFrame(std::int64_t heartbeatWaitMs) {
    platform::HostileSettings s;
    s.seed = Seed();
    s.rounds = 0;
    s.unparsable = 10;
    s.flood = 20;
    s.heartbeatWaitMs = heartbeatWaitMs;
    s.ending = platform::HostileEnding::Cut;
    return s;
}

// The window's thread still handles its messages.
inline bool Answers(HWND window) {
    DWORD_PTR result = 0;
    return ::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &result) != 0;
}

}  // namespace testkit::hostile
