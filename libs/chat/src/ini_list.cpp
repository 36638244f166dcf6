#include "ini_list.h"

#include "afx/str.h"

#include <algorithm>

namespace {
constexpr DWORD kIniText = 260;  // 259 characters and the zero
// A count from the file beyond this is taken as this: a list is never longer.
constexpr int kMaxIniEntries = 1000;
}  // namespace

std::vector<std::wstring> ReadIniList(const wchar_t* iniFile, const wchar_t* section, const wchar_t* keyPattern) {
    std::vector<std::wstring> list;
    if (!iniFile) return list;
    const int count = std::min(static_cast<int>(::GetPrivateProfileIntW(section, L"count", 0, iniFile)), kMaxIniEntries);
    for (int i = 0; i < count; ++i) {
        const std::wstring key = afx::Format(keyPattern, i);
        wchar_t text[kIniText] = {};
        ::GetPrivateProfileStringW(section, key.c_str(), L"", text, kIniText, iniFile);
        std::wstring entry = afx::Trim(text);
        if (!entry.empty()) list.push_back(std::move(entry));
    }
    return list;
}
