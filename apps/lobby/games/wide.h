// UTF-16 texts of the portable core as the wide texts of Windows (both are
// 16-bit here).
#pragma once

#include <string>
#include <string_view>

inline std::wstring Wide(std::u16string_view s) { return std::wstring(s.begin(), s.end()); }
inline std::u16string U16(std::wstring_view s) { return std::u16string(s.begin(), s.end()); }
