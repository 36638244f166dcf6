/*
 * Converts UTF-16 to and from the active ANSI code page in two passes: a first call with no buffer
 * returns the needed length, and a second fills a string of exactly that size. Lengths are passed
 * explicitly, so no terminating zero is counted. Empty, over-INT_MAX or unconvertible input gives
 * an empty string.
 */
#include "text/ansi.h"

#include <climits>
#include <windows.h>

namespace text {

std::string to_ansi(std::u16string_view s) {
    if (s.empty() || s.size() > INT_MAX) return {};
    const auto* w = reinterpret_cast<const wchar_t*>(s.data());
    const int n = WideCharToMultiByte(CP_ACP, 0, w, static_cast<int>(s.size()), nullptr, 0, nullptr, nullptr);
    if (n <= 0) return {};
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, w, static_cast<int>(s.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::u16string from_ansi(std::string_view s) {
    if (s.empty() || s.size() > INT_MAX) return {};
    const int n = MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    if (n <= 0) return {};
    std::u16string out(static_cast<size_t>(n), u'\0');
    MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()), reinterpret_cast<wchar_t*>(out.data()), n);
    return out;
}

}  // namespace text
