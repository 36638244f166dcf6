// Test INI files: UTF-16 with its mark, as the suite's files are, written
// into the temp folder.
#pragma once

#include <windows.h>

#include <string>

inline std::wstring WriteIni(const std::wstring& name, const std::wstring& text) {
    wchar_t temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    const std::wstring path = std::wstring(temp) + L"chat_" + name + L".ini";
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    const std::wstring content = L"\xFEFF" + text;
    DWORD written = 0;
    ::WriteFile(file, content.data(), static_cast<DWORD>(content.size() * sizeof(wchar_t)), &written, nullptr);
    ::CloseHandle(file);
    return path;
}
