// Texts of the framework: every text is a std::wstring (UTF-16 on Windows).
// Formatting uses the Windows printf rules: %s takes a wide text, %I64d a
// 64-bit integer, as the programs' own format strings expect.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace afx {

// printf-style formatting into a new text; a bad format gives an empty text.
std::wstring Format(const wchar_t* format, ...);
std::wstring FormatV(const wchar_t* format, va_list args);

// A text of the string table of the resource module; empty when missing.
std::wstring LoadStr(UINT id);

// Blanks (space, tab, CR, LF) removed at both ends.
std::wstring Trim(std::wstring_view s);

// Case-insensitive comparison of two texts (the system's rules).
bool EqualsNoCase(std::wstring_view a, std::wstring_view b);

}  // namespace afx
