// The file operations of the updater over Win32. Results are Win32 error
// codes (0: done). Tests derive from it to inject failures.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace renewer {

// What a copy across volumes writes beside its target before it renames it
// into place.
inline constexpr wchar_t kPartSuffix[] = L".part";

class FileOps {
public:
    virtual ~FileOps() = default;

    // Moves a file over `to`, replacing it (a read-only `to` too) in one
    // rename, so `to` is always the old file or the new one. Across volumes
    // the bytes are copied to `to` + ".part" first and then renamed over it.
    virtual DWORD Move(const std::wstring& from, const std::wstring& to);
    // Deletes a file; a read-only one loses that attribute first.
    virtual DWORD Delete(const std::wstring& path);
    virtual DWORD CreateFolder(const std::wstring& path);
    virtual bool Exists(const std::wstring& path);
    // Deletion at the next restart; the result is not needed.
    virtual void DeleteAtReboot(const std::wstring& path);
    // Appends every file below the folder: the folder, "\" and the name in
    // lower case. Links and junctions are skipped, not followed.
    virtual void ListFiles(const std::wstring& folder, std::vector<std::wstring>& out);
    // Writes a small file whole (replacing it) and flushes it, so that it is
    // on the disk before the next change.
    virtual DWORD WriteSmallFile(const std::wstring& path, const std::string& bytes);
    // Reads a small file whole; false when it is missing, unreadable or
    // longer than `limit` bytes.
    virtual bool ReadSmallFile(const std::wstring& path, std::string& bytes, DWORD limit);
    // Removes the folder and everything in it (links themselves, never what
    // they point to); failures are ignored.
    virtual void RemoveTree(const std::wstring& folder);
    // Whether the folder exists and holds nothing but folders (a file or a
    // link is something).
    virtual bool HoldsOnlyFolders(const std::wstring& folder);
    // Removes the folder and the folders below it, deepest first; one that
    // is not empty stays.
    virtual void RemoveEmptyFolders(const std::wstring& folder);

protected:
    // Called after each file changed on disk: a rename, a copy, a deletion.
    virtual void Changed() {}

private:
    DWORD Rename(const std::wstring& from, const std::wstring& to);
};

}  // namespace renewer
