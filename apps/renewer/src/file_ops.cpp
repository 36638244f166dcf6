#include "file_ops.h"

namespace renewer {
namespace {

bool IsPlainFolder(DWORD attributes) {
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool IsDots(const wchar_t* name) { return name[0] == L'.' && (!name[1] || (name[1] == L'.' && !name[2])); }

// Calls `each` for every entry of the folder but "." and "..".
template <typename Each>
void ForEachEntry(const std::wstring& folder, Each each) {
    WIN32_FIND_DATAW data;
    const HANDLE find = FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                         nullptr, 0);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        if (!IsDots(data.cFileName)) each(data);
    } while (FindNextFileW(find, &data));
    FindClose(find);
}

}  // namespace

DWORD FileOps::Move(const std::wstring& from, const std::wstring& to) {
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return 0;
    const DWORD error = GetLastError();
    if (error != ERROR_NOT_SAME_DEVICE) return error;
    const std::wstring part = to + L".part";
    if (!CopyFileW(from.c_str(), part.c_str(), FALSE)) return GetLastError();
    if (!MoveFileExW(part.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        const DWORD renameError = GetLastError();
        DeleteFileW(part.c_str());
        return renameError;
    }
    DeleteFileW(from.c_str());
    return 0;
}

DWORD FileOps::Delete(const std::wstring& path) {
    if (DeleteFileW(path.c_str())) return 0;
    DWORD error = GetLastError();
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_READONLY) && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        if (SetFileAttributesW(path.c_str(), attributes & ~DWORD(FILE_ATTRIBUTE_READONLY))) {
            if (DeleteFileW(path.c_str())) return 0;
            error = GetLastError();
            SetFileAttributesW(path.c_str(), attributes);
        }
    }
    return error;
}

DWORD FileOps::CreateFolder(const std::wstring& path) {
    return CreateDirectoryW(path.c_str(), nullptr) ? 0 : GetLastError();
}

bool FileOps::Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void FileOps::DeleteAtReboot(const std::wstring& path) {
    MoveFileExW(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

void FileOps::ListFiles(const std::wstring& folder, std::vector<std::wstring>& out) {
    ForEachEntry(folder, [&](const WIN32_FIND_DATAW& data) {
        if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            ListFiles(folder + L"\\" + data.cFileName, out);
            return;
        }
        std::wstring name = data.cFileName;
        CharLowerBuffW(name.data(), DWORD(name.size()));
        out.push_back(folder + L"\\" + name);
    });
}

void FileOps::RemoveTree(const std::wstring& folder) {
    ForEachEntry(folder, [&](const WIN32_FIND_DATAW& data) {
        const std::wstring path = folder + L"\\" + data.cFileName;
        if (IsPlainFolder(data.dwFileAttributes)) RemoveTree(path);
        else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RemoveDirectoryW(path.c_str());
        else Delete(path);
    });
    RemoveDirectoryW(folder.c_str());
}

bool FileOps::HoldsOnlyFolders(const std::wstring& folder) {
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !IsPlainFolder(attributes)) return false;
    bool only = true;
    ForEachEntry(folder, [&](const WIN32_FIND_DATAW& data) {
        only = only && IsPlainFolder(data.dwFileAttributes) && HoldsOnlyFolders(folder + L"\\" + data.cFileName);
    });
    return only;
}

void FileOps::RemoveEmptyFolders(const std::wstring& folder) {
    ForEachEntry(folder, [&](const WIN32_FIND_DATAW& data) {
        if (IsPlainFolder(data.dwFileAttributes)) RemoveEmptyFolders(folder + L"\\" + data.cFileName);
    });
    RemoveDirectoryW(folder.c_str());
}

}  // namespace renewer
