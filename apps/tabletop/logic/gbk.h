// Chat texts and nicknames travel in the simplified-Chinese code page (936)
// whatever the machine's own code page is.
#pragma once

#include <windows.h>

#include <string>

namespace tabletop {

constexpr UINT kChatCodePage = 936;

inline std::string ToGbk(const std::wstring& w) {
    const int n = ::WideCharToMultiByte(kChatCodePage, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? n : 0, '\0');
    if (n > 0) ::WideCharToMultiByte(kChatCodePage, 0, w.data(), static_cast<int>(w.size()), out.data(), n, nullptr, nullptr);
    return out;
}

inline std::wstring FromGbk(const std::string& s) {
    const int n = ::MultiByteToWideChar(kChatCodePage, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring out(n > 0 ? n : 0, L'\0');
    if (n > 0) ::MultiByteToWideChar(kChatCodePage, 0, s.data(), static_cast<int>(s.size()), out.data(), n);
    return out;
}

}  // namespace tabletop
