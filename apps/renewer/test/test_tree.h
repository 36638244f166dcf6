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
    TestTree();
    ~TestTree();
    TestTree(const TestTree&) = delete;
    TestTree& operator=(const TestTree&) = delete;

    const std::wstring& Root() const { return root_; }
    std::wstring Install() const { return root_ + L"\\安装 目录"; }
    std::wstring Staging() const { return root_ + L"\\Update\\Lobby"; }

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
// starter reads it, or none when it did not end (it is then ended).
std::optional<int> ExitCodeOf(HANDLE process);

}  // namespace renewer::testing
