// Conversions between UTF-16 and the narrow texts of the system: the ANSI
// code page (code page 936 on the players' machines) and UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace text {

// UTF-16 to the ANSI code page; characters it lacks become its default character.
std::string to_ansi(std::u16string_view s);
// ANSI code page to UTF-16.
std::u16string from_ansi(std::string_view s);

// UTF-8 <-> UTF-16; malformed input becomes U+FFFD.
std::string to_utf8(std::u16string_view s);
std::u16string from_utf8(std::string_view s);

}  // namespace text
