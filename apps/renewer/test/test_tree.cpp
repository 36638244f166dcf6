/*
 * Builds temporary installation and staging trees for the updater's tests, fills and reads them,
 * and starts the programs under test. Each TestTree takes a root under the temp folder named by
 * process id and a counter, wipes anything left there, creates its install and staging folders,
 * and removes them again when destroyed. Below walks a folder into a Files map, so a test can
 * compare a whole tree in one step. Start and ExitCodeOf are used as a pair: Start hands out the
 * process handle that ExitCodeOf waits on and closes.
 */
#include "test_tree.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace renewer::testing {
namespace {

// Raised once per tree, so two trees in one process get different roots.
int g_next = 0;

// Deletes depth first, children before the folder itself; every failure is ignored, and a missing
// folder just makes both the search and the final RemoveDirectoryW fail.
void RemoveAll(const std::wstring& folder) {
    WIN32_FIND_DATAW data;
    const HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = data.cFileName;
            if (name == L"." || name == L"..") continue;
            const std::wstring path = folder + L"\\" + name;
            // A directory that is a reparse point is removed as a link without descending, so the
            // folder it points to is left untouched.
            if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
                RemoveAll(path);
            } else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveDirectoryW(path.c_str());
            } else {
                // DeleteFileW fails on a read-only file, so its attributes are cleared first.
                SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(path.c_str());
            }
        } while (FindNextFileW(find, &data));
        FindClose(find);
    }
    RemoveDirectoryW(folder.c_str());
}

// Creates each prefix in turn; the search starts at index 3 to step over a drive root such as
// "C:\". For "C:\a\b" it creates "C:\a", then the whole path once find returns npos; folders that
// already exist simply fail.
void CreateFolders(const std::wstring& folder) {
    for (size_t slash = folder.find(L'\\', 3); ; slash = folder.find(L'\\', slash + 1)) {
        CreateDirectoryW(folder.substr(0, slash).c_str(), nullptr);
        if (slash == std::wstring::npos) break;
    }
}

void Collect(const std::wstring& folder, const std::wstring& prefix, Files& out) {
    WIN32_FIND_DATAW data;
    const HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..") continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) Collect(folder + L"\\" + name, prefix + name + L"\\", out);
        else out[prefix + name] = TestTree::Read(folder + L"\\" + name);
    } while (FindNextFileW(find, &data));
    FindClose(find);
}

}  // namespace

// Two passes, first for the size and then for the bytes; an empty string gives n == 0 and an empty
// result.
std::string Utf8(const std::wstring& s) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, s.data(), int(s.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, s.data(), int(s.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// GetTempPathW returns a path ending in a backslash, so the name is appended directly.
TestTree::TestTree(const std::wstring& stagingParent) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring name =
        L"renewer-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(g_next++);
    root_ = std::wstring(temp) + name;
    // A root with the same process id and counter may survive an earlier run, so it is cleared
    // before use.
    RemoveAll(root_);
    if (stagingParent.empty()) {
        staging_ = root_ + L"\\Update\\Lobby";
    } else {
        // Staging placed elsewhere gets its own folder named like the root, which the destructor
        // then removes separately.
        stagingRoot_ = stagingParent + L"\\" + name;
        RemoveAll(stagingRoot_);
        staging_ = stagingRoot_ + L"\\Lobby";
    }
    CreateFolders(Install());
    CreateFolders(Staging());
}

TestTree::~TestTree() {
    RemoveAll(root_);
    if (!stagingRoot_.empty()) RemoveAll(stagingRoot_);
}

void TestTree::Write(const std::wstring& file, const std::string& bytes) {
    // The folders are taken up to the last backslash; clearing the attributes lets a read-only
    // file be overwritten.
    CreateFolders(file.substr(0, file.rfind(L'\\')));
    SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
    // The temporary stream is flushed and closed at the end of the statement.
    std::ofstream(file.c_str(), std::ios::binary | std::ios::trunc) << bytes;
}

std::string TestTree::Read(const std::wstring& file) {
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(file.c_str(), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// True for folders as well as files.
bool TestTree::Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

Files TestTree::Below(const std::wstring& folder) {
    Files out;
    Collect(folder, L"", out);
    return out;
}

void TestTree::Install(const Files& files) const {
    for (const auto& [path, bytes] : files) Write(Install() + L"\\" + path, bytes);
}

void TestTree::Stage(const Files& files) const {
    for (const auto& [path, bytes] : files) Write(Staging() + L"\\" + path, bytes);
}

std::string CheckListOf(const std::vector<std::wstring>& paths) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\r\n<checklist>\r\n";
    // Sizes and times are fixed at 1; each path is written as UTF-8 to match the declared
    // encoding.
    for (const auto& p : paths) out += "\t<file path=\"" + Utf8(p) + "\" size=\"1\" ftime=\"1\" />\r\n";
    return out + "</checklist>\r\n";
}

std::wstring QuotedOption(const wchar_t* name, const std::wstring& value) {
    // With name "d" and value "C:\x" this gives /d:"""C:\x""".
    return std::wstring(L"/") + name + L":\"\"\"" + value + L"\"\"\"";
}

std::wstring FolderOptions(const TestTree& tree) {
    return QuotedOption(L"d", tree.Install()) + L" " + QuotedOption(L"s", tree.Staging());
}

ScopedEnvironment::ScopedEnvironment(const wchar_t* name, const std::wstring& value) : name_(name) {
    // Only the pointer to the name is kept, so the name must outlive the object.
    SetEnvironmentVariableW(name, value.c_str());
}

// Passing null deletes the variable; an earlier value is not restored.
ScopedEnvironment::~ScopedEnvironment() { SetEnvironmentVariableW(name_, nullptr); }

std::wstring BinFolder() {
    wchar_t path[MAX_PATH];
    // With a null module the path is that of the running program; the returned length sizes the
    // string.
    const std::wstring self(path, GetModuleFileNameW(nullptr, path, MAX_PATH));
    return self.substr(0, self.rfind(L'\\'));
}

std::wstring Program(const wchar_t* name) { return BinFolder() + L"\\" + name; }

HANDLE Start(const std::wstring& program, const std::wstring& arguments) {
    // CreateProcessW may write to the command-line buffer, so it gets the mutable data() of a
    // local copy; the program is quoted as the first argument.
    std::wstring commandLine = L"\"" + program + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        // A non-fatal failure; the null handle that follows makes ExitCodeOf return none.
        ADD_FAILURE() << "could not start " << Utf8(program) << ": system error " << GetLastError();
        return nullptr;
    }
    // Only the process handle is needed to wait for the exit code.
    CloseHandle(process.hThread);
    return process.hProcess;
}

std::optional<int> ExitCodeOf(HANDLE process) {
    constexpr DWORD kBoundMs = 60000;
    if (!process) return std::nullopt;
    std::optional<int> code;
    DWORD exitCode = 0;
    const DWORD waited = WaitForSingleObject(process, kBoundMs);
    if (waited == WAIT_OBJECT_0 && GetExitCodeProcess(process, &exitCode)) {
        code = int(exitCode);
    } else {
        if (waited == WAIT_TIMEOUT)
            ADD_FAILURE() << "the program did not end within " << kBoundMs << " ms";
        else
            ADD_FAILURE() << "waiting for the program failed: system error " << GetLastError();
        // A process still running after the bound is ended with code 1 so it cannot outlive the
        // test; no code is returned.
        TerminateProcess(process, 1);
    }
    CloseHandle(process);
    return code;
}

}  // namespace renewer::testing
