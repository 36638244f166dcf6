/*
 * Reads, writes and removes INI entries with the system's private profile functions on the file
 * path WinProfile holds. At each call the UTF-16 views are widened to wchar_t strings, and values
 * read are narrowed back.
 */
#include "win_profile.h"

#include <windows.h>

#include <vector>

std::u16string WinProfile::String(std::u16string_view section, std::u16string_view key,
                                  std::u16string_view fallback, std::size_t maxChars) const {
    // Holds maxChars characters plus the terminator; a longer value is cut to fit by the system
    // call.
    std::vector<wchar_t> buffer(maxChars + 1, L'\0');
    ::GetPrivateProfileStringW(W(section).c_str(), W(key).c_str(), W(fallback).c_str(), buffer.data(),
                               static_cast<DWORD>(buffer.size()), path_.c_str());
    return lobby::TrimBlanks(U(buffer.data()));
}

void WinProfile::Write(std::u16string_view section, std::u16string_view key, std::u16string_view value) {
    ::WritePrivateProfileStringW(W(section).c_str(), W(key).c_str(), W(value).c_str(), path_.c_str());
}

// A null value makes the system delete the key from the section.
void WinProfile::Remove(std::u16string_view section, std::u16string_view key) {
    ::WritePrivateProfileStringW(W(section).c_str(), W(key).c_str(), nullptr, path_.c_str());
}
