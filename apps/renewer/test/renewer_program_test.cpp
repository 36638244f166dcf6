// renewer.exe as the lobby starts it: exit codes, message boxes answered
// through the window driver, the program started afterwards, the wait for
// the parent, program files in use.
#include "renewer.h"
#include "test_tree.h"

#include "windriver/windriver.h"

#include <gtest/gtest.h>
#include <shellapi.h>

#include <cstdlib>
#include <optional>

using namespace renewer;
using namespace renewer::testing;

namespace {

// Bound of every wait for a window or a file: generous, as Wine starts
// processes slowly on a loaded machine.
constexpr DWORD kWaitBoundMs = 30000;

// Started through the shell, hidden, as the lobby starts the updater.
HANDLE StartLikeTheLobby(const std::wstring& program, const std::wstring& parameters) {
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"open";
    info.lpFile = program.c_str();
    info.lpParameters = parameters.c_str();
    const std::wstring folder = BinFolder();
    info.lpDirectory = folder.c_str();
    info.nShow = SW_HIDE;
    if (!ShellExecuteExW(&info)) return nullptr;
    return info.hProcess;
}

// What the helper program wrote to a file: it renames the file into place
// whole, but until it lets go of it the file cannot be opened.
std::string ReadWhenWritten(const std::wstring& file) {
    std::string text;
    wd::WaitUntil([&] { return !(text = TestTree::Read(file)).empty(); }, kWaitBoundMs);
    return text;
}

BOOL CALLBACK AppendStaticText(HWND child, LPARAM out) {
    wchar_t cls[32] = {};
    GetClassNameW(child, cls, 32);
    const std::wstring text = wd::SeenText(child);
    if (_wcsicmp(cls, L"Static") == 0 && !text.empty()) *reinterpret_cast<std::wstring*>(out) += text;
    return TRUE;
}

// The text a message box shows.
std::wstring BoxText(HWND box) {
    std::wstring text;
    EnumChildWindows(box, &AppendStaticText, reinterpret_cast<LPARAM>(&text));
    return text;
}

// Waits for the updater's box and presses one of its buttons as a player
// would; the text it showed.
std::wstring Answer(HANDLE process, int button) {
    const HWND box = wd::WaitForWindow(GetProcessId(process), {L"更新", L""}, kWaitBoundMs);
    if (!box) return L"(no box)";
    const std::wstring text = BoxText(box);
    EXPECT_TRUE(wd::IsSeen(wd::Control(box, button)));
    EXPECT_TRUE(wd::RealClick(wd::Control(box, button)));
    EXPECT_TRUE(wd::WaitForClose(box, kWaitBoundMs));
    return text;
}

}  // namespace

TEST(RenewerProgram, ExitCodesAsTheLobbySeesThem) {
    TestTree tree;
    tree.Install({{L"a.txt", "old"}});
    tree.Stage({{L"a.txt.cache", "new"}});
    TestTree::Write(tree.Staging() + L"\\update.cl.cache", CheckListOf({L"a.txt"}));
    EXPECT_EQ(ExitCodeOf(StartLikeTheLobby(Program(L"renewer.exe"), FolderOptions(tree))), UPDATE_OK);
    EXPECT_EQ(TestTree::Read(tree.Install() + L"\\a.txt"), "new");
    EXPECT_FALSE(TestTree::Exists(tree.Staging()));

    // The staging is gone now: no list to load.
    EXPECT_EQ(ExitCodeOf(StartLikeTheLobby(Program(L"renewer.exe"), FolderOptions(tree) + L" /quiet")), UPDATE_FAILED);
    EXPECT_EQ(ExitCodeOf(StartLikeTheLobby(Program(L"renewer.exe"), L"/d:x /quiet")), UPDATE_BAD_ARGS);

    // Without arguments the box is shown whatever else is given.
    const HANDLE bare = StartLikeTheLobby(Program(L"renewer.exe"), L"/quiet");
    EXPECT_EQ(Answer(bare, IDOK), L"参数无效");
    EXPECT_EQ(ExitCodeOf(bare), UPDATE_BAD_ARGS);

    const HANDLE noList = StartLikeTheLobby(Program(L"renewer.exe"), FolderOptions(tree));
    EXPECT_EQ(Answer(noList, IDOK), L"载入更新清单文件失败");
    EXPECT_EQ(ExitCodeOf(noList), UPDATE_FAILED);
}

// A file that another process holds open cannot be replaced, deleted or
// renamed: the updater asks, and the answer decides.
TEST(RenewerProgram, FileHeldOpenIsAnsweredThroughTheMessageBox) {
    for (const int button : {IDNO, IDYES}) {
        SCOPED_TRACE(button == IDYES ? "Yes" : "No");
        TestTree tree;
        tree.Install({{L"locked.txt", "old locked"}});
        tree.Stage({{L"locked.txt.cache", "new locked"}});
        TestTree::Write(tree.Staging() + L"\\update.cl.cache", CheckListOf({L"locked.txt"}));
        const std::wstring locked = tree.Install() + L"\\locked.txt";
        const HANDLE held = CreateFileW(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);

        const HANDLE run = StartLikeTheLobby(Program(L"renewer.exe"), FolderOptions(tree));
        const std::wstring text = Answer(run, button);
        EXPECT_EQ(text.substr(0, 6), L"无法删除文件");
        EXPECT_NE(text.find(locked + L", 错误代码="), std::wstring::npos) << Utf8(text);
        EXPECT_EQ(ExitCodeOf(run), UPDATE_FAILED);
        CloseHandle(held);
        EXPECT_EQ(TestTree::Read(locked), "old locked");
        EXPECT_TRUE(TestTree::Exists(tree.Staging() + L"\\locked.txt.cache"));
        EXPECT_TRUE(TestTree::Exists(tree.Staging() + L"\\update.cl.cache"));

        // Once the file is free the next start finishes the update.
        EXPECT_EQ(ExitCodeOf(StartLikeTheLobby(Program(L"renewer.exe"), FolderOptions(tree))), UPDATE_OK);
        EXPECT_EQ(TestTree::Read(locked), "new locked");
        EXPECT_EQ(TestTree::Below(tree.Install()).size(), 2u);
    }
}

TEST(RenewerProgram, StartsTheLobbyAfterwardsQuotedAndShown) {
    TestTree tree;
    const std::wstring lobby = tree.Root() + L"\\大厅 程序\\lobby.exe";
    TestTree::Write(lobby, "");
    ASSERT_TRUE(CopyFileW(Program(L"renewer_test_helper.exe").c_str(), lobby.c_str(), FALSE));
    const std::wstring record = tree.Root() + L"\\started.txt";
    const ScopedEnvironment recordTo(L"RENEWER_HELPER_RECORD", record);

    // A failed update (a staged file but no list) starts nothing.
    tree.Stage({{L"x.txt.cache", "x"}});
    const std::wstring options = FolderOptions(tree) + L" " + QuotedOption(L"l", lobby);
    const HANDLE failed = StartLikeTheLobby(Program(L"renewer.exe"), options + L" /quiet");
    EXPECT_EQ(ExitCodeOf(failed), UPDATE_FAILED);

    TestTree::Write(tree.Staging() + L"\\update.cl.cache", CheckListOf({L"x.txt"}));
    EXPECT_FALSE(TestTree::Exists(record));
    const HANDLE done = StartLikeTheLobby(Program(L"renewer.exe"), options);
    EXPECT_EQ(ExitCodeOf(done), UPDATE_OK);
    EXPECT_EQ(ReadWhenWritten(record), Utf8(L"\"" + lobby + L"\"\nshown"));
}

// With /waitparentexit nothing is touched while the starting process runs.
TEST(RenewerProgram, WaitsForItsParentToEnd) {
    TestTree tree;
    tree.Stage({{L"a.txt.cache", "new"}});
    TestTree::Write(tree.Staging() + L"\\update.cl.cache", CheckListOf({L"a.txt"}));
    const std::wstring pidFile = tree.Root() + L"\\pid.txt";
    const std::wstring event = L"renewer-test-parent-" + std::to_wstring(GetCurrentProcessId());
    const ScopedEnvironment child(L"RENEWER_HELPER_CHILD",
                                  L"\"" + Program(L"renewer.exe") + L"\" " + FolderOptions(tree) + L" /waitparentexit");
    const ScopedEnvironment pid(L"RENEWER_HELPER_PID", pidFile);
    const HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, event.c_str());
    const HANDLE parent = Start(Program(L"renewer_test_helper.exe"), L"spawn " + event);
    ASSERT_TRUE(parent);
    const HANDLE updater = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                                       std::strtoul(ReadWhenWritten(pidFile).c_str(), nullptr, 10));
    if (!updater) SetEvent(stop);  // the helper and its child end
    ASSERT_TRUE(updater);

    EXPECT_EQ(WaitForSingleObject(updater, 0), WAIT_TIMEOUT);
    EXPECT_FALSE(TestTree::Exists(tree.Install() + L"\\a.txt"));
    SetEvent(stop);
    EXPECT_EQ(ExitCodeOf(parent), 0);
    EXPECT_EQ(ExitCodeOf(updater), UPDATE_OK);
    EXPECT_EQ(TestTree::Read(tree.Install() + L"\\a.txt"), "new");
    CloseHandle(stop);
}

// Program files in use (mapped as images, as a running lobby's are) can be
// renamed but not deleted: they go aside to ".del0" and wait for the next
// restart, and the exit code says so. One is dropped, one replaced.
TEST(RenewerProgram, ProgramFilesInUseLeaveDeletionsForTheRestart) {
    TestTree tree;
    const std::wstring dropped = tree.Install() + L"\\old.dll";
    const std::wstring replaced = tree.Install() + L"\\lobby.exe";
    for (const auto& file : {dropped, replaced}) {
        TestTree::Write(file, "");
        ASSERT_TRUE(CopyFileW(Program(L"renewer_test_helper.exe").c_str(), file.c_str(), FALSE));
    }
    TestTree::Write(tree.Install() + L"\\update.cl", CheckListOf({L"old.dll", L"lobby.exe"}));
    tree.Stage({{L"lobby.exe.cache", "new lobby"}});
    TestTree::Write(tree.Staging() + L"\\update.cl.cache", CheckListOf({L"lobby.exe"}));
    const HMODULE droppedImage = LoadLibraryExW(dropped.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
    const HMODULE replacedImage = LoadLibraryExW(replaced.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_TRUE(droppedImage && replacedImage);

    EXPECT_EQ(ExitCodeOf(StartLikeTheLobby(Program(L"renewer.exe"), FolderOptions(tree))), UPDATE_REBOOT_PENDING);
    FreeLibrary(droppedImage);
    FreeLibrary(replacedImage);
    EXPECT_FALSE(TestTree::Exists(dropped));
    EXPECT_TRUE(TestTree::Exists(dropped + L".del0"));
    EXPECT_EQ(TestTree::Read(replaced), "new lobby");
    EXPECT_TRUE(TestTree::Exists(replaced + L".del0"));
    EXPECT_FALSE(TestTree::Exists(tree.Staging()));
}

// The manifest asks for no elevation: whoever starts the updater decides.
TEST(RenewerProgram, ManifestRequestsNoElevation) {
    const HMODULE file = LoadLibraryExW(Program(L"renewer.exe").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_TRUE(file);
    const HRSRC found = FindResourceW(file, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
    ASSERT_TRUE(found);
    const char* text = static_cast<const char*>(LockResource(LoadResource(file, found)));
    const std::string manifest(text, SizeofResource(file, found));
    EXPECT_NE(manifest.find("level=\"asInvoker\""), std::string::npos) << manifest;
    FreeLibrary(file);
}
