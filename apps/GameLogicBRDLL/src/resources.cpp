/*
 * Builds the numbered resource paths by formatting a prefix and a number into a 256-byte buffer,
 * and snprintf cuts anything longer to 255 characters.
 */
#include "resources.h"

#include <cstdio>

namespace res {

namespace {
std::string Format256(const char* format, const char* prefix, int n) {
    char text[256];
    std::snprintf(text, sizeof text, format, prefix, n);
    return text;
}
}  // namespace

std::string HandTypeVoice(int handType) { return Format256("%ssound/%d.wav", "bullrush/", handType); }
std::string HeadImage(int face) { return Format256("%s/K%03d.png", kHeadFolder, face); }
std::string ExpressionIcon(int n) { return Format256("%ss_%d.png", kExpressionFolder, n); }
std::string ExpressionSheet(int n) { return Format256("%s%d.png", kExpressionFolder, n); }

}  // namespace res
