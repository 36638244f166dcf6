// Temporary installation and staging trees for the updater's tests.
#pragma once

#include <windows.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace renewer::testing {

// Files by relative path ("\" between folders) and their bytes.
using Files = std::map<std::wstring, std::string>;

class TestTree {
public:
    // The staging folder lies below `stagingParent` when one is given (on
    // another volume, say), else beside the installation.
    explicit TestTree(const std::wstring& stagingParent = {});
    ~TestTree();
    TestTree(const TestTree&) = delete;
    TestTree& operator=(const TestTree&) = delete;

    const std::wstring& Root() const { return root_; }
    std::wstring Install() const { return root_ + L"\\安装 目录"; }
    const std::wstring& Staging() const { return staging_; }

    // Writes a file below a folder, creating the folders on its way.
    static void Write(const std::wstring& file, const std::string& bytes);
    static std::string Read(const std::wstring& file);
    static bool Exists(const std::wstring& path);
    // Every file below a folder, by relative path.
    static Files Below(const std::wstring& folder);

    void Install(const Files& files) const;
    void Stage(const Files& files) const;

private:
    std::wstring root_;
    std::wstring staging_;
    std::wstring stagingRoot_;  // removed with the tree when it lies elsewhere
};

// An option of the updater with its value between three double quotes, as
// the lobby writes it; the "d:" and "s:" options of a tree.
std::wstring QuotedOption(const wchar_t* name, const std::wstring& value);
std::wstring FolderOptions(const TestTree& tree);

// An environment variable of this process (and of what it starts) for the
// scope of the object.
class ScopedEnvironment {
public:
    ScopedEnvironment(const wchar_t* name, const std::wstring& value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const wchar_t* name_;
};

// A check list naming these paths.
std::string CheckListOf(const std::vector<std::wstring>& paths);

std::string Utf8(const std::wstring& s);

// The folder of the test programs, and a program in it.
std::wstring BinFolder();
std::wstring Program(const wchar_t* name);
// Starts a program with its arguments; the process handle, or null.
HANDLE Start(const std::wstring& program, const std::wstring& arguments);
// Waits (bounded) for the process and closes the handle: its exit code as a
// starter reads it, or none when it did not end (it is then ended); a start
// or a wait that fails is a test failure that says why.
std::optional<int> ExitCodeOf(HANDLE process);

}  // namespace renewer::testing
