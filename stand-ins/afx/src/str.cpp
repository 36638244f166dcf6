/*
 * String helpers: printf-style formatting into a wide string, loading string resources from the
 * resource module, trimming blanks, and case-insensitive comparison.
 */
#include "afx/str.h"

#include "afx/wnd.h"

#include <cstdarg>
#include <cstdio>
#include <cwctype>

namespace afx {

std::wstring FormatV(const wchar_t* format, va_list args) {
    if (!format) return {};
    va_list counting;
    va_copy(counting, args);
    // The system C library's rules (%s wide, %I64d), not the C99 ones.
    const int length = _vscwprintf(format, counting);
    va_end(counting);
    // A zero length or a format error gives an empty string; L"%d" with 42 counts 2, allocates 3
    // for the terminator, and the resize drops it.
    if (length <= 0) return {};
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const int written = _vsnwprintf(text.data(), text.size(), format, args);
    text.resize(written >= 0 ? static_cast<size_t>(written) : 0);
    return text;
}

std::wstring Format(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    std::wstring text = FormatV(format, args);
    va_end(args);
    return text;
}

std::wstring LoadStr(UINT id) {
    const wchar_t* resource = nullptr;
    // A buffer size of 0 makes LoadStringW return a read-only pointer into the resource, which is
    // not null-terminated, so the length bounds the copy.
    const int length = ::LoadStringW(ResourceModule(), id, reinterpret_cast<LPWSTR>(&resource), 0);
    return length > 0 && resource ? std::wstring(resource, static_cast<size_t>(length)) : std::wstring();
}

std::wstring Trim(std::wstring_view s) {
    // Only space, tab, CR and LF count as blank.
    const auto blank = [](wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; };
    size_t begin = 0, end = s.size();
    while (begin < end && blank(s[begin])) ++begin;
    while (end > begin && blank(s[end - 1])) --end;
    return std::wstring(s.substr(begin, end - begin));
}

bool EqualsNoCase(std::wstring_view a, std::wstring_view b) {
    // Views longer than an int can hold are treated as unequal, since CompareStringOrdinal takes
    // int lengths; the comparison is ordinal, not locale-based.
    if (a.size() > 0x7fffffff || b.size() > 0x7fffffff) return false;
    return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

}  // namespace afx
