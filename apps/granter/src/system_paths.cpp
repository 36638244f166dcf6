/*
 * Finds the running program's folder and builds the per-user profile folder under local
 * application data. GetUserProfileDir creates each folder level in turn, and returns empty when
 * the user id is 0 or less or when the base folder cannot be found.
 */
#include "system_paths.h"

#include <windows.h>
#include <shlobj.h>

std::wstring GetModuleDir() {
    wchar_t path[MAX_PATH] = {};
    const DWORD n = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring s(path, n);
    // Both slash kinds count as separators. A path with neither gives an empty result.
    const std::size_t slash = s.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : s.substr(0, slash);
}

std::wstring GetUserProfileDir(std::int64_t userId) {
    if (userId <= 0) return {};
    wchar_t local[MAX_PATH] = {};
    if (FAILED(::SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, local))) return {};
    std::wstring dir = local;
    // CreateDirectoryW makes only the last folder of a path, so each level is created in turn.
    // Results are not checked, so a level that already exists does not stop the chain.
    for (const wchar_t* part : {L"\\QNTech", L"\\QNGame", L"\\Profile"}) {
        dir += part;
        ::CreateDirectoryW(dir.c_str(), nullptr);
    }
    dir += L"\\" + std::to_wstring(userId);
    ::CreateDirectoryW(dir.c_str(), nullptr);
    return dir;
}
