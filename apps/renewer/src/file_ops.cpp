/*
 * Win32 file operations for the updater, each returning 0 or a Win32 error code. Rename and Delete
 * go through ChangeWritable, which tries once more after clearing a read-only attribute. Move
 * falls back to copying into a ".part" file and renaming it when the source and target are on
 * different volumes. The folder walks use FindFirstFileExW and never follow a reparse point. Each
 * completed change calls the virtual Changed hook.
 */
#include "file_ops.h"

namespace renewer {
namespace {

// A folder that is neither a link nor a junction.
bool IsPlainFolder(DWORD attributes) {
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Runs `change` (a call that returns BOOL) on a file; when it is refused
// because the file is read-only, the attribute is cleared for a second try
// and set again should that fail too. 0 or the error code.
template <typename Change>
DWORD ChangeWritable(const std::wstring& path, Change change) {
    if (change()) return 0;
    const DWORD error = GetLastError();
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // Only an access-denied result on an existing read-only non-folder gets a second try; if the
    // attribute cannot be cleared, the first error is returned.
    if (error != ERROR_ACCESS_DENIED || attributes == INVALID_FILE_ATTRIBUTES ||
        !(attributes & FILE_ATTRIBUTE_READONLY) || (attributes & FILE_ATTRIBUTE_DIRECTORY) ||
        !SetFileAttributesW(path.c_str(), attributes & ~DWORD(FILE_ATTRIBUTE_READONLY)))
        return error;
    if (change()) return 0;
    const DWORD again = GetLastError();
    // Puts the original attributes back after the second failure.
    SetFileAttributesW(path.c_str(), attributes);
    return again;
}

// Exactly "." or ".."; a name like ".x" is kept.
bool IsDots(const wchar_t* name) { return name[0] == L'.' && (!name[1] || (name[1] == L'.' && !name[2])); }

// Calls `each` for every entry of the folder but "." and "..".
template <typename Each>
void ForEachEntry(const std::wstring& folder, Each each) {
    WIN32_FIND_DATAW data;
    // FindExInfoBasic leaves out short names; a missing or unreadable folder yields no calls.
    const HANDLE find = FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                         nullptr, 0);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        if (!IsDots(data.cFileName)) each(data);
    } while (FindNextFileW(find, &data));
    FindClose(find);
}

// Calls `each`(folder, name) for every file below the folder; links and
// junctions are skipped, not followed.
template <typename Each>
void ForEachFileBelow(const std::wstring& folder, Each each) {
    ForEachEntry(folder, [&](const WIN32_FIND_DATAW& data) {
        // Reparse points are skipped whether they are files or folders.
        if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ForEachFileBelow(folder + L"\\" + data.cFileName, each);
        else each(folder, std::wstring(data.cFileName));
    });
}

}  // namespace

DWORD FileOps::Rename(const std::wstring& from, const std::wstring& to) {
    const DWORD error =
        ChangeWritable(to, [&] { return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING); });
    if (error == 0) Changed();
    return error;
}

DWORD FileOps::Move(const std::wstring& from, const std::wstring& to) {
    const DWORD error = Rename(from, to);
    // Only a cross-volume refusal falls back to copying; every other result is returned as it is.
    if (error != ERROR_NOT_SAME_DEVICE) return error;
    const std::wstring part = to + kPartSuffix;
    // FALSE lets the copy overwrite a leftover ".part".
    if (!CopyFileW(from.c_str(), part.c_str(), FALSE)) return GetLastError();
    Changed();
    // On a failed rename the part file goes and the source stays.
    if (const DWORD renameError = Rename(part, to)) {
        Delete(part);
        return renameError;
    }
    // The source is deleted only once the target is in place; that deletion's error is ignored.
    Delete(from);
    return 0;
}

DWORD FileOps::Delete(const std::wstring& path) {
    const DWORD error = ChangeWritable(path, [&] { return DeleteFileW(path.c_str()); });
    if (error == 0) Changed();
    return error;
}

DWORD FileOps::CreateFolder(const std::wstring& path) {
    // An existing folder gives ERROR_ALREADY_EXISTS.
    return CreateDirectoryW(path.c_str(), nullptr) ? 0 : GetLastError();
}

// True for folders as well as files.
bool FileOps::Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void FileOps::DeleteAtReboot(const std::wstring& path) {
    MoveFileExW(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

void FileOps::ListFiles(const std::wstring& folder, std::vector<std::wstring>& out) {
    ForEachFileBelow(folder, [&](const std::wstring& in, std::wstring name) {
        // Only the name is lowered; the folder prefix keeps the case it was given.
        CharLowerBuffW(name.data(), DWORD(name.size()));
        out.push_back(in + L"\\" + name);
    });
}

DWORD FileOps::WriteSmallFile(const std::wstring& path, const std::string& bytes) {
    // No sharing while writing; CREATE_ALWAYS truncates an existing file.
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                    nullptr);
    if (file == INVALID_HANDLE_VALUE) return GetLastError();
    DWORD written = 0;
    const bool done = WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr) &&
                      written == bytes.size() && FlushFileBuffers(file);
    const DWORD error = done ? 0 : GetLastError();
    CloseHandle(file);
    // Called on failure too, since the file may already be created or truncated.
    Changed();
    return error;
}

bool FileOps::ReadSmallFile(const std::wstring& path, std::string& bytes, DWORD limit) {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size{};
    // A file longer than the limit is refused without reading; an empty file gives empty bytes.
    bool done = GetFileSizeEx(file, &size) && size.QuadPart <= LONGLONG(limit);
    if (done) {
        bytes.assign(size_t(size.QuadPart), '\0');
        DWORD read = 0;
        done = ReadFile(file, bytes.data(), DWORD(bytes.size()), &read, nullptr) && read == bytes.size();
    }
    CloseHandle(file);
    return done;
}

void FileOps::RemoveTree(const std::wstring& folder) {
    ForEachEntry(folder, [&](const WIN32_FIND_DATAW& data) {
        const std::wstring path = folder + L"\\" + data.cFileName;
        // Plain folders recurse; a folder link is removed as a link, never entered; files and file
        // links go through Delete.
        if (IsPlainFolder(data.dwFileAttributes)) RemoveTree(path);
        else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RemoveDirectoryW(path.c_str());
        else Delete(path);
    });
    // Fails quietly when something in the folder could not be removed.
    RemoveDirectoryW(folder.c_str());
}

bool FileOps::HoldsOnlyFolders(const std::wstring& folder) {
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !IsPlainFolder(attributes)) return false;
    bool only = true;
    ForEachEntry(folder, [&](const WIN32_FIND_DATAW& data) {
        // Once false, later entries are not examined; an empty folder counts as true.
        only = only && IsPlainFolder(data.dwFileAttributes) && HoldsOnlyFolders(folder + L"\\" + data.cFileName);
    });
    return only;
}

void FileOps::RemoveEmptyFolders(const std::wstring& folder) {
    ForEachEntry(folder, [&](const WIN32_FIND_DATAW& data) {
        // Children first, so a folder emptied below can then go; RemoveDirectoryW refuses a folder
        // that is not empty.
        if (IsPlainFolder(data.dwFileAttributes)) RemoveEmptyFolders(folder + L"\\" + data.cFileName);
    });
    RemoveDirectoryW(folder.c_str());
}

}  // namespace renewer
