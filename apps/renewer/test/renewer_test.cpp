// The updater's run on temporary trees, in the test's own process, with the
// message boxes answered by a scripted prompt and failures injected into
// the file operations where a real file system cannot be made to fail.
#include "parent_wait.h"
#include "renewer.h"
#include "test_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <optional>

using namespace renewer;
using namespace renewer::testing;

namespace {

// Runs the Renewer from start to finish on TestTree folders, with checks on the installed tree,
// the staging folder and the recorded prompts afterwards. UpdateRun owns the tree, a
// ScriptedPrompt and a FaultyFileOps. It writes the old and new check lists, fills UpdateOptions
// from the tree's paths and calls Renewer::Apply. FaultyFileOps forwards each operation to the
// base FileOps unless its fail callback returns a nonzero code, and only records reboot deletions.
// ScriptedPrompt keeps every message and answers questions from a queue, so an unscripted question
// gets no. Argument parsing, the parent-wait time check and IntToWString are called directly.
class ScriptedPrompt final : public Prompt {
public:
    void ShowError(const std::wstring& text) override { errors.push_back(text); }
    // Each question is recorded before it is answered, so a test can count them even when the
    // queue is empty and every extra question is answered no.
    bool AskYesNo(const std::wstring& text) override {
        questions.push_back(text);
        if (answers.empty()) return false;
        const bool yes = answers.front();
        answers.pop_front();
        return yes;
    }
    std::vector<std::wstring> errors, questions;
    std::deque<bool> answers;
};

// Real file operations, with a failure injected where `fail` returns a code.
class FaultyFileOps final : public FileOps {
public:
    // Tells the fail callback which operation is about to run; remove stands for Delete.
    enum class Op { move, remove, create };
    // The default returns 0 for every call, so everything reaches the real file system. Tests swap
    // in lambdas that capture by reference and may change their own state on each call. Moves pass
    // from and to; remove and create pass an empty to.
    std::function<DWORD(Op, const std::wstring& path, const std::wstring& to)> fail = [](Op, auto&, auto&) { return 0u; };
    // DeleteAtReboot only appends here, so nothing is really scheduled and tests compare this list
    // instead.
    std::vector<std::wstring> scheduled;
    // Counts every Move call, including the ones fail refuses. Tests use it to bound retries or to
    // fail only one particular attempt.
    int moves = 0;

    DWORD Move(const std::wstring& from, const std::wstring& to) override {
        // Counted before fail is asked, so a lambda that checks moves == 1 sees the number of the
        // call in progress.
        ++moves;
        if (const DWORD e = fail(Op::move, from, to)) return e;
        return FileOps::Move(from, to);
    }
    DWORD Delete(const std::wstring& path) override {
        if (const DWORD e = fail(Op::remove, path, L"")) return e;
        return FileOps::Delete(path);
    }
    DWORD CreateFolder(const std::wstring& path) override {
        if (const DWORD e = fail(Op::create, path, L"")) return e;
        return FileOps::CreateFolder(path);
    }
    void DeleteAtReboot(const std::wstring& path) override { scheduled.push_back(path); }
};

using Paths = std::vector<std::wstring>;

// One update setup. Each instance makes its own TestTree, so cases run in a loop share no files.
struct UpdateRun {
    TestTree tree;
    ScriptedPrompt prompt;
    FaultyFileOps files;
    // Passed into the options. The tests show that quiet suppresses error boxes but still lets the
    // ignore question through.
    bool quiet = false;

    // A nullopt list writes no file. Without the old list nothing counts as dropped, and without
    // the new list the run has no update.cl.cache to load.
    void Lists(const std::optional<Paths>& oldList, const std::optional<Paths>& newList) {
        if (oldList) TestTree::Write(tree.Install() + L"\\update.cl", CheckListOf(*oldList));
        if (newList) TestTree::Write(tree.Staging() + L"\\update.cl.cache", CheckListOf(*newList));
    }
    // A fresh Renewer is built for each call, so a second Apply on the same run knows only what
    // the first one left on disk.
    int Apply() {
        checklist::UpdateOptions options;
        const std::wstring install = tree.Install(), staging = tree.Staging();
        options.install.assign(install.begin(), install.end());
        options.staging.assign(staging.begin(), staging.end());
        options.quiet = quiet;
        Renewer renewer(options, files, prompt);
        return renewer.Apply();
    }
    // Leaves out update.cl so expectations name only payload files; update.aside and .delN files
    // stay visible.
    Files Installed() const {
        Files f = TestTree::Below(tree.Install());
        f.erase(L"update.cl");
        return f;
    }
};

}  // namespace

// Each row's after is the whole installed tree. A row whose new list holds only skipped entries
// ends empty, because its installed files then count as dropped and are deleted.
TEST(RenewerRun, AppliesTheUpdateAsTheListsSay) {
    // 300 characters, beyond the 260 of MAX_PATH. In its row a.txt is on the old list but not the
    // new one, so it is deleted while the long entry is skipped.
    const std::wstring longName(300, L'x');
    const struct {
        const char* name;
        Files installed;
        std::optional<Paths> oldList, newList;
        Files staged;
        Files after;
    } cases[] = {
        {"add", {}, std::nullopt, Paths{L"a.txt"}, {{L"a.txt.cache", "new a"}}, {{L"a.txt", "new a"}}},
        {"replace", {{L"a.txt", "old a"}}, Paths{L"a.txt"}, Paths{L"a.txt"}, {{L"a.txt.cache", "new a"}},
         {{L"a.txt", "new a"}}},
        {"delete a dropped file", {{L"a.txt", "A"}, {L"b.txt", "B"}}, Paths{L"a.txt", L"b.txt"}, Paths{L"a.txt"}, {},
         {{L"a.txt", "A"}}},
        {"a name that only changed case is kept", {{L"Readme.TXT", "R"}}, Paths{L"Readme.TXT"}, Paths{L"readme.txt"},
         {}, {{L"Readme.TXT", "R"}}},
        {"nested folders are created, file names lower case", {}, std::nullopt, Paths{L"Data\\Sub\\New.TXT"},
         {{L"Data\\Sub\\New.TXT.cache", "N"}}, {{L"Data\\Sub\\new.txt", "N"}}},
        {"a staged file without .cache stays behind", {}, std::nullopt, Paths{L"a.txt"},
         {{L"a.txt.cache", "a"}, {L"notes.txt", "x"}}, {{L"a.txt", "a"}}},
        {"no old list: nothing is deleted", {{L"keep.txt", "K"}}, std::nullopt, Paths{}, {}, {{L"keep.txt", "K"}}},
        {"a dropped file already gone", {{L"a.txt", "A"}}, Paths{L"a.txt", L"gone.txt"}, Paths{L"a.txt"}, {},
         {{L"a.txt", "A"}}},
        {"a dropped file whose folder is gone", {{L"a.txt", "A"}}, Paths{L"a.txt", L"gone\\x.txt"}, Paths{L"a.txt"}, {},
         {{L"a.txt", "A"}}},
        {"entries leaving the folder are skipped", {{L"a.txt", "A"}},
         Paths{L"..\\outside.txt", L"\\outside.txt", L"C:outside.txt", L"a.txt"}, Paths{L"..\\evil.txt"}, {}, {}},
        {"names that Windows strips are skipped", {{L"a.txt", "A"}, {L"b", "B"}},
         Paths{L"a.txt.", L"a.txt ", L"b. .", L"a.txt", L"b"}, Paths{L"a.txt", L"b"}, {},
         {{L"a.txt", "A"}, {L"b", "B"}}},
        {"over-long names are skipped", {{L"a.txt", "A"}}, Paths{longName, L"a.txt"}, Paths{longName}, {}, {}},
        {"Chinese names", {{L"牛牛\\设置.ini", "old"}}, Paths{L"牛牛\\设置.ini", L"旧.txt"}, Paths{L"牛牛\\设置.ini"},
         {{L"牛牛\\设置.ini.cache", "new"}}, {{L"牛牛\\设置.ini", "new"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UpdateRun run;
        run.tree.Install(c.installed);
        run.tree.Stage(c.staged);
        run.Lists(c.oldList, c.newList);
        // A file in the root beside both folders. The row with ..\outside.txt, \outside.txt and
        // C:outside.txt would reach it if such entries were followed, so it must read the same
        // afterwards.
        TestTree::Write(run.tree.Root() + L"\\outside.txt", "outside");
        EXPECT_EQ(run.Apply(), UPDATE_OK);
        EXPECT_EQ(run.Installed(), c.after);
        // The new list becomes the installed update.cl, even when some of its entries were
        // skipped. Every row has a new list, so the dereference holds.
        EXPECT_EQ(TestTree::Read(run.tree.Install() + L"\\update.cl"), CheckListOf(*c.newList));
        // A successful run removes the staging folder entirely.
        EXPECT_FALSE(TestTree::Exists(run.tree.Staging()));
        EXPECT_EQ(TestTree::Read(run.tree.Root() + L"\\outside.txt"), "outside");
        EXPECT_TRUE(run.prompt.errors.empty());
        EXPECT_TRUE(run.prompt.questions.empty());
    }
}

// Only the count and the content are checked, not the final name's case: one file holding the new
// bytes proves the old one was not kept beside it.
TEST(RenewerRun, ReplacesAFileWhoseNameChangedCase) {
    UpdateRun run;
    run.tree.Install({{L"Data\\Foo.DLL", "old"}});
    run.tree.Stage({{L"data\\foo.dll.cache", "new"}});
    run.Lists(Paths{L"Data\\Foo.DLL"}, Paths{L"data\\foo.dll"});
    EXPECT_EQ(run.Apply(), UPDATE_OK);
    const Files after = run.Installed();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after.begin()->second, "new");
}

// Read-only files are replaced and deleted in this run. An empty scheduled list shows neither was
// left to a restart.
TEST(RenewerRun, ReadOnlyFilesAreReplacedAndDeleted) {
    UpdateRun run;
    run.tree.Install({{L"ro.txt", "old"}, {L"dropped.txt", "D"}});
    SetFileAttributesW((run.tree.Install() + L"\\ro.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    SetFileAttributesW((run.tree.Install() + L"\\dropped.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    run.tree.Stage({{L"ro.txt.cache", "new"}});
    run.Lists(Paths{L"ro.txt", L"dropped.txt"}, Paths{L"ro.txt"});
    EXPECT_EQ(run.Apply(), UPDATE_OK);
    EXPECT_EQ(run.Installed(), (Files{{L"ro.txt", "new"}}));
    EXPECT_TRUE(run.files.scheduled.empty());
}

TEST(RenewerRun, MissingNewListFailsAndTouchesNothing) {
    // Quiet only suppresses the box; the result, the untouched install and the kept staging file
    // are the same both ways.
    for (const bool quiet : {false, true}) {
        UpdateRun run;
        run.quiet = quiet;
        run.tree.Install({{L"a.txt", "A"}});
        run.tree.Stage({{L"a.txt.cache", "new"}});
        run.Lists(Paths{L"a.txt"}, std::nullopt);
        EXPECT_EQ(run.Apply(), UPDATE_FAILED);
        EXPECT_EQ(run.prompt.errors, quiet ? std::vector<std::wstring>{} : std::vector<std::wstring>{L"载入更新清单文件失败"});
        EXPECT_EQ(run.Installed(), (Files{{L"a.txt", "A"}}));
        EXPECT_TRUE(TestTree::Exists(run.tree.Staging() + L"\\a.txt.cache"));
    }
    // A new list file whose text is not in CheckListOf's form also fails to load.
    UpdateRun notAList;
    TestTree::Write(notAList.tree.Staging() + L"\\update.cl.cache", "<root><file path=\"a.txt\" /></root>");
    EXPECT_EQ(notAList.Apply(), UPDATE_FAILED);
}

// Without a list, the staging folder is removed only when it holds nothing
// but empty folders, as an earlier run that moved everything leaves it.
// Anything else there may be the player's: nothing is touched.
TEST(RenewerRun, WithoutAListOnlyEmptyFoldersAreRemoved) {
    const struct {
        const char* name;
        std::vector<std::wstring> folders;
        Files files;
        int code;
    } cases[] = {
        {"empty staging folder", {}, {}, UPDATE_OK},
        {"empty folders below it", {L"Data", L"Data\\Sub", L"res"}, {}, UPDATE_OK},
        {"a player's file", {}, {{L"简历.doc", "mine"}}, UPDATE_FAILED},
        {"a player's file deep down", {L"Empty"}, {{L"我的文档\\照片\\1.jpg", "photo"}}, UPDATE_FAILED},
        {"a staged file without .cache", {}, {{L"notes.txt", "x"}}, UPDATE_FAILED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UpdateRun run;
        // CreateDirectoryW makes one level at a time, so each row lists parent folders before
        // their children.
        for (const auto& folder : c.folders) CreateDirectoryW((run.tree.Staging() + L"\\" + folder).c_str(), nullptr);
        run.tree.Stage(c.files);
        EXPECT_EQ(run.Apply(), c.code);
        if (c.code == UPDATE_OK) {
            EXPECT_FALSE(TestTree::Exists(run.tree.Staging()));
            EXPECT_TRUE(run.prompt.errors.empty());
        } else {
            // On failure every staged file and every folder is still there, exactly as created.
            EXPECT_EQ(TestTree::Below(run.tree.Staging()), c.files);
            for (const auto& folder : c.folders) EXPECT_TRUE(TestTree::Exists(run.tree.Staging() + L"\\" + folder));
            EXPECT_EQ(run.prompt.errors, std::vector<std::wstring>{L"载入更新清单文件失败"});
        }
        // The root holding both folders survives in every row.
        EXPECT_TRUE(TestTree::Exists(run.tree.Root()));
    }
}

// A replacement that cannot be moved in (here: the target folder refuses
// it) puts the installed file back, asks once after a bounded number of
// tries (quiet or not), and keeps the staging for the next run.
TEST(RenewerRun, ReplacementThatCannotMoveInKeepsTheInstalledFile) {
    // ignore serves both as the quiet flag and as the scripted answer, so the question is checked
    // in quiet mode too.
    for (const bool ignore : {false, true}) {
        SCOPED_TRACE(ignore ? "Yes: go on (quiet)" : "No: stop");
        UpdateRun run;
        run.quiet = ignore;
        run.tree.Install({{L"a.txt", "old a"}, {L"b.txt", "old b"}});
        run.tree.Stage({{L"a.txt.cache", "new a"}, {L"b.txt.cache", "new b"}});
        run.Lists(Paths{L"a.txt", L"b.txt"}, Paths{L"a.txt", L"b.txt"});
        const std::wstring stagedA = run.tree.Staging() + L"\\a.txt.cache";
        // Only moves of the staged a.txt.cache fail, and they fail every time, so no retry can
        // succeed.
        run.files.fail = [&](FaultyFileOps::Op op, const std::wstring& from, const std::wstring&) -> DWORD {
            return op == FaultyFileOps::Op::move && from == stagedA ? ERROR_ACCESS_DENIED : 0;
        };
        // One answer is queued; a second question would get no, and the size check below would
        // catch it.
        run.prompt.answers = {ignore};
        EXPECT_EQ(run.Apply(), UPDATE_FAILED);
        ASSERT_EQ(run.prompt.questions.size(), 1u);
        EXPECT_EQ(run.prompt.questions[0],
                  L"无法删除文件" + run.tree.Install() + L"\\a.txt, 错误代码=5\n\n 是否忽略?");
        // Bounds the total number of moves by kMoveTries, so the failing move is retried a limited
        // number of times rather than forever.
        EXPECT_LE(run.files.moves, 2 + kMoveTries + 1 + 2);
        EXPECT_EQ(TestTree::Read(run.tree.Install() + L"\\a.txt"), "old a");
        if (ignore) {
            // Only after a yes does the run go on to b.txt.
            EXPECT_EQ(TestTree::Read(run.tree.Install() + L"\\b.txt"), "new b");
        }
        // Old and new lists are equal here, so this shows that update.cl is still present and
        // whole after the failed run.
        EXPECT_EQ(TestTree::Read(run.tree.Install() + L"\\update.cl"), CheckListOf({L"a.txt", L"b.txt"}));
        EXPECT_TRUE(TestTree::Exists(stagedA));
        // The new list stays in staging so the next run can finish the update.
        EXPECT_TRUE(TestTree::Exists(run.tree.Staging() + L"\\update.cl.cache"));
        // a.txt was put back rather than left aside, so no name containing .del remains.
        for (const auto& [path, bytes] : run.Installed()) EXPECT_EQ(path.find(L".del"), std::wstring::npos);

        // The next run, without the fault, finishes the update.
        run.files.fail = [](FaultyFileOps::Op, auto&, auto&) { return 0u; };
        // Same run and same disk, with the fault removed, so this exercises the recovery path.
        EXPECT_EQ(run.Apply(), UPDATE_OK);
        EXPECT_EQ(run.Installed(), (Files{{L"a.txt", "new a"}, {L"b.txt", "new b"}}));
        EXPECT_FALSE(TestTree::Exists(run.tree.Staging()));
    }
}

// An installed file in use cannot be replaced or deleted, only renamed: it
// goes aside to the first ".delN" (old leftovers removed first) and is
// deleted at the next restart.
TEST(RenewerRun, FileInUseIsMovedAsideAndDeletedAtRestart) {
    UpdateRun run;
    run.tree.Install({{L"lobby.exe", "old"}});
    // Fills every one of the kLeftoverSlots leftover names with a stale file before the run.
    for (int n = 0; n < kLeftoverSlots; ++n) run.tree.Install({{L"lobby.exe.del" + std::to_wstring(n), "stale"}});
    run.tree.Stage({{L"lobby.exe.cache", "new"}});
    run.Lists(Paths{L"lobby.exe"}, Paths{L"lobby.exe"});
    const std::wstring target = run.tree.Install() + L"\\lobby.exe";
    const std::wstring staged = run.tree.Staging() + L"\\lobby.exe.cache";
    // The old file stays in use under whatever name it is renamed to.
    std::wstring inUse = target;
    // inUse follows the old file through each rename. Moving the staged file onto its current name
    // fails, and so does deleting it, so the only way forward is to rename it and move the new
    // file in.
    run.files.fail = [&](FaultyFileOps::Op op, const std::wstring& path, const std::wstring& to) -> DWORD {
        if (op == FaultyFileOps::Op::move && path == staged && to == inUse) return ERROR_SHARING_VIOLATION;
        if (op == FaultyFileOps::Op::move && path == inUse) inUse = to;
        if (op == FaultyFileOps::Op::remove && path == inUse) return ERROR_ACCESS_DENIED;
        return 0;
    };
    EXPECT_EQ(run.Apply(), UPDATE_REBOOT_PENDING);
    // The old file replaces the first leftover that can go; the others are
    // left to the restart that deletes them.
    Files expected{{L"lobby.exe", "new"}, {L"lobby.exe.del0", "old"}};
    for (int n = 1; n < kLeftoverSlots; ++n) expected[L"lobby.exe.del" + std::to_wstring(n)] = "stale";
    EXPECT_EQ(run.Installed(), expected);
    // Only the slot the old file took is scheduled for deletion at restart.
    EXPECT_EQ(run.files.scheduled, std::vector<std::wstring>{target + L".del0"});
    EXPECT_TRUE(run.prompt.questions.empty());
}

// What a run that was killed in the middle of a file leaves, and how the
// next run finishes it: the file its record says it set aside goes back to
// its place before anything else (even when the run then fails), an old
// copy beside a new file and a half-done copy are removed. A player's file
// named like one set aside is not the updater's and stays.
TEST(RenewerRun, FinishesWhatAKilledRunLeft) {
    // A record line holds the installed path, a bar and the set-aside path, ending in a newline.
    const std::string recordA = "a.txt|a.txt.aside\n";
    const struct {
        const char* name;
        Files installed;
        std::optional<Paths> newList;
        Files staged;
        // The failing row has no new list; its set-aside file is still put back first.
        int code;
        Files after;
    } cases[] = {
        {"set aside, its place empty", {{L"a.txt.aside", "old a"}, {L"b.txt", "old b"}, {L"update.aside", recordA}},
         Paths{L"a.txt", L"b.txt"}, {{L"a.txt.cache", "new a"}, {L"b.txt.cache", "new b"}}, UPDATE_OK,
         {{L"a.txt", "new a"}, {L"b.txt", "new b"}}},
        {"set aside, and no list to go on with",
         {{L"Data\\牛.dll.aside", "old"}, {L"update.aside", "Data\\\xe7\x89\x9b.dll|Data\\\xe7\x89\x9b.dll.aside\n"}},
         std::nullopt, {{L"data\\牛.dll.cache", "new"}}, UPDATE_FAILED, {{L"Data\\牛.dll", "old"}}},
        {"set aside, the new file in place", {{L"a.txt", "new a"}, {L"a.txt.aside", "old a"}, {L"update.aside", recordA}},
         Paths{L"a.txt"}, {}, UPDATE_OK, {{L"a.txt", "new a"}}},
        {"set aside under its second name",
         {{L"a.txt.aside", "mine"}, {L"a.txt.aside1", "old a"}, {L"update.aside", "a.txt|a.txt.aside1\n"}},
         Paths{L"a.txt"}, {}, UPDATE_OK, {{L"a.txt", "old a"}, {L"a.txt.aside", "mine"}}},
        {"the record names nothing set aside", {{L"a.txt", "old a"}, {L"update.aside", recordA}}, Paths{L"a.txt"},
         {{L"a.txt.cache", "new a"}}, UPDATE_OK, {{L"a.txt", "new a"}}},
        {"a record cut short", {{L"a.txt", "old a"}, {L"a.txt.aside", "mine"}, {L"update.aside", "a.txt|a.txt.as"}},
         Paths{L"a.txt"}, {}, UPDATE_OK, {{L"a.txt", "old a"}, {L"a.txt.aside", "mine"}}},
        {"a player's file beside its namesake", {{L"notes.txt", "mine"}, {L"notes.txt.aside", "my copy"}}, Paths{},
         {}, UPDATE_OK, {{L"notes.txt", "mine"}, {L"notes.txt.aside", "my copy"}}},
        {"a player's file alone", {{L"Data\\x.aside", "mine"}}, Paths{}, {}, UPDATE_OK, {{L"Data\\x.aside", "mine"}}},
        {"a file named .aside alone is not one", {{L".aside", "mine"}}, Paths{}, {}, UPDATE_OK, {{L".aside", "mine"}}},
        {"half a copy", {{L"a.txt", "old a"}, {L"a.txt.part", "ne"}}, Paths{L"a.txt"}, {{L"a.txt.cache", "new a"}},
         UPDATE_OK, {{L"a.txt", "new a"}}},
        {"a listed file whose name ends in .part", {{L"a.txt", "old a"}, {L"a.txt.part", "mine"}},
         Paths{L"a.txt", L"a.txt.part"}, {{L"a.txt.cache", "new a"}}, UPDATE_OK,
         {{L"a.txt", "new a"}, {L"a.txt.part", "mine"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UpdateRun run;
        // Quiet, so the failing row raises no box; no row may ask a question either.
        run.quiet = true;
        run.tree.Install(c.installed);
        run.tree.Stage(c.staged);
        // No old list, so nothing counts as dropped. The .aside and .part files are judged only by
        // the record and by whether the list names them.
        run.Lists(std::nullopt, c.newList);
        EXPECT_EQ(run.Apply(), c.code);
        EXPECT_EQ(run.Installed(), c.after);
        EXPECT_TRUE(run.prompt.questions.empty());
    }
}

// A program in use is set aside under a name no file has, so a player's
// file of the first such name is neither replaced nor taken for ours.
TEST(RenewerRun, SettingAsideLeavesAPlayersFileAlone) {
    UpdateRun run;
    run.tree.Install({{L"lobby.exe", "old"}, {L"lobby.exe.aside", "mine"}});
    run.tree.Stage({{L"lobby.exe.cache", "new"}});
    run.Lists(Paths{L"lobby.exe"}, Paths{L"lobby.exe"});
    const std::wstring target = run.tree.Install() + L"\\lobby.exe";
    // Only the first Move call fails, so the first attempt to move the program in finds it in use
    // and every later move succeeds. The player's lobby.exe.aside must come out unchanged.
    run.files.fail = [&](FaultyFileOps::Op op, const std::wstring& from, const std::wstring& to) -> DWORD {
        // The first move in finds the program in use.
        return op == FaultyFileOps::Op::move && to == target && run.files.moves == 1 ? ERROR_SHARING_VIOLATION : 0;
    };
    EXPECT_EQ(run.Apply(), UPDATE_OK);
    EXPECT_EQ(run.Installed(), (Files{{L"lobby.exe", "new"}, {L"lobby.exe.aside", "mine"}}));
}

// When the new file cannot be moved in, the installed file goes back; when
// even that fails, the run stops at once and says where the file is, and
// the next run puts it back first.
TEST(RenewerRun, FileThatCannotGoBackStopsTheRun) {
    UpdateRun run;
    run.tree.Install({{L"lobby.exe", "old"}, {L"z.txt", "old z"}});
    run.tree.Stage({{L"lobby.exe.cache", "new"}, {L"z.txt.cache", "new z"}});
    run.Lists(Paths{L"lobby.exe", L"z.txt"}, Paths{L"lobby.exe", L"z.txt"});
    const std::wstring target = run.tree.Install() + L"\\lobby.exe";
    const std::wstring staged = run.tree.Staging() + L"\\lobby.exe.cache";
    // Every move of the staged file fails, and so does moving lobby.exe.aside back onto lobby.exe,
    // so the old file is stranded under its set-aside name.
    run.files.fail = [&](FaultyFileOps::Op op, const std::wstring& from, const std::wstring& to) -> DWORD {
        if (op != FaultyFileOps::Op::move) return 0;
        if (from == staged) return ERROR_SHARING_VIOLATION;
        return from == target + L".aside" && to == target ? ERROR_ACCESS_DENIED : 0;
    };
    EXPECT_EQ(run.Apply(), UPDATE_FAILED);
    // Not quiet, so one box names both the stranded file and its place, and no question is asked.
    EXPECT_EQ(run.prompt.errors, std::vector<std::wstring>{L"无法移动文件" + target + L".aside至" + target});
    EXPECT_TRUE(run.prompt.questions.empty());
    // The record still names the stranded file, and z.txt is untouched because the run stopped
    // before reaching it.
    EXPECT_EQ(run.Installed(), (Files{{L"lobby.exe.aside", "old"},
                                      {L"update.aside", "lobby.exe|lobby.exe.aside\n"},
                                      {L"z.txt", "old z"}}));
    EXPECT_TRUE(TestTree::Exists(staged));

    run.files.fail = [](FaultyFileOps::Op, auto&, auto&) { return 0u; };
    // The next run first puts lobby.exe back from the record, then applies both files.
    EXPECT_EQ(run.Apply(), UPDATE_OK);
    EXPECT_EQ(run.Installed(), (Files{{L"lobby.exe", "new"}, {L"z.txt", "new z"}}));
}

TEST(RenewerRun, DroppedFileInUse) {
    const struct {
        const char* name;
        bool canRename;
        int code;
        Files after;
    } cases[] = {
        {"renamed aside", true, UPDATE_REBOOT_PENDING, {{L"old.dll.del0", "O"}}},
        {"cannot even be renamed", false, UPDATE_FAILED, {{L"old.dll", "O"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UpdateRun run;
        run.tree.Install({{L"old.dll", "O"}});
        run.tree.Stage({{L"new.dll.cache", "N"}});
        run.Lists(Paths{L"old.dll"}, Paths{L"new.dll"});
        const std::wstring dropped = run.tree.Install() + L"\\old.dll";
        // Deleting the dropped file always fails; renaming it fails too when canRename is false.
        run.files.fail = [&](FaultyFileOps::Op op, const std::wstring& path, const std::wstring&) -> DWORD {
            if (path != dropped) return 0;
            if (op == FaultyFileOps::Op::remove) return ERROR_SHARING_VIOLATION;
            return c.canRename ? 0 : ERROR_SHARING_VIOLATION;
        };
        EXPECT_EQ(run.Apply(), c.code);
        Files after = run.Installed();
        if (c.code != UPDATE_FAILED) {
            EXPECT_EQ(after.at(L"new.dll"), "N");
        }
        // Erasing a key that is absent, as when the run failed, does nothing.
        after.erase(L"new.dll");
        EXPECT_EQ(after, c.after);
        EXPECT_TRUE(run.prompt.errors.empty());  // no message for a dropped file
        // The staging folder is kept only when the run failed.
        EXPECT_EQ(TestTree::Exists(run.tree.Staging()), c.code == UPDATE_FAILED);
    }
}

// A dropped file in use goes to the first ".delN" name it can take,
// replacing a file there; the names after it are not touched.
TEST(RenewerRun, DroppedFileInUseTakesTheFirstLeftoverNameItCan) {
    UpdateRun run;
    run.tree.Install({{L"old.dll", "O"}, {L"old.dll.del0", "held"}, {L"old.dll.del1", "stale"}, {L"old.dll.del2", "mine"}});
    run.Lists(Paths{L"old.dll"}, Paths{});
    const std::wstring dropped = run.tree.Install() + L"\\old.dll";
    // del0 can be neither deleted nor replaced, so the old file takes del1, replacing its stale
    // content; del2 is never reached.
    run.files.fail = [&](FaultyFileOps::Op op, const std::wstring& path, const std::wstring& to) -> DWORD {
        if (op == FaultyFileOps::Op::remove && (path == dropped || path == dropped + L".del0")) return ERROR_SHARING_VIOLATION;
        if (op == FaultyFileOps::Op::move && to == dropped + L".del0") return ERROR_ACCESS_DENIED;
        return 0;
    };
    EXPECT_EQ(run.Apply(), UPDATE_REBOOT_PENDING);
    EXPECT_EQ(run.Installed(), (Files{{L"old.dll.del0", "held"}, {L"old.dll.del1", "O"}, {L"old.dll.del2", "mine"}}));
    // Only the slot that was taken is scheduled for deletion at restart.
    EXPECT_EQ(run.files.scheduled, std::vector<std::wstring>{dropped + L".del1"});
}

TEST(RenewerRun, FolderThatCannotBeCreated) {
    for (const bool quiet : {false, true}) {
        UpdateRun run;
        run.quiet = quiet;
        run.tree.Stage({{L"Data\\a.txt.cache", "A"}});
        run.Lists(std::nullopt, Paths{L"Data\\a.txt"});
        // Creating any folder fails, so the staged file cannot be placed and stays.
        run.files.fail = [](FaultyFileOps::Op op, const std::wstring&, const std::wstring&) -> DWORD {
            return op == FaultyFileOps::Op::create ? ERROR_ACCESS_DENIED : 0;
        };
        EXPECT_EQ(run.Apply(), UPDATE_FAILED);
        const std::wstring expected = L"无法新建文件夹" + run.tree.Install() + L"\\Data, 错误代码=5";
        EXPECT_EQ(run.prompt.errors, quiet ? std::vector<std::wstring>{} : std::vector<std::wstring>{expected});
        // Either case of the folder name is accepted for the staged file that remains.
        EXPECT_TRUE(TestTree::Exists(run.tree.Staging() + L"\\data\\a.txt.cache") ||
                    TestTree::Exists(run.tree.Staging() + L"\\Data\\a.txt.cache"));
    }
}

TEST(RenewerArguments, RefusesWhatCannotBeAnUpdate) {
    TestTree tree;
    const std::wstring installW = tree.Install(), stagingW = tree.Staging();
    // Each wchar_t is copied into a char16_t, which keeps the temporary paths as they are.
    const std::u16string install(installW.begin(), installW.end());
    const std::u16string staging(stagingW.begin(), stagingW.end());
    // An empty new list lets the good pair succeed with nothing to copy.
    TestTree::Write(tree.Staging() + L"\\update.cl.cache", CheckListOf({}));
    const struct {
        const char* name;
        std::vector<std::u16string> args;
        int code;
        size_t boxes;
    } cases[] = {
        {"no argument", {}, UPDATE_BAD_ARGS, 1},
        {"one argument", {u"/d:x"}, UPDATE_BAD_ARGS, 1},
        {"one argument, quiet", {u"/quiet"}, UPDATE_BAD_ARGS, 1},
        {"no staging folder", {u"/d:x", u"/l:y"}, UPDATE_BAD_ARGS, 1},
        {"no staging folder, quiet", {u"/d:x", u"/quiet"}, UPDATE_BAD_ARGS, 0},
        {"empty installation folder", {u"/d:\"\"", u"/s:x"}, UPDATE_BAD_ARGS, 1},
        {"staging folder is a root", {u"/d:" + install, u"/s:C:\\"}, UPDATE_BAD_ARGS, 1},
        {"staging folder holds the installation", {u"/d:" + install, u"/s:" + install + u"\\..", u"/quiet"},
         UPDATE_BAD_ARGS, 0},
        {"staging folder is the installation", {u"/d:" + install, u"/s:" + install}, UPDATE_BAD_ARGS, 1},
        {"options with upper case are ignored", {u"/D:" + install, u"/S:" + staging}, UPDATE_BAD_ARGS, 1},
        {"a good pair", {u"-d:\"" + install + u"\\\"", u"/s:" + staging + u"\\"}, UPDATE_OK, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPrompt prompt;
        // The plain FileOps, with no faults injected.
        FileOps files;
        EXPECT_EQ(RunRenewer(c.args, files, prompt), c.code);
        EXPECT_EQ(prompt.errors.size(), c.boxes);
        for (const auto& e : prompt.errors) EXPECT_EQ(e, L"参数无效");
    }
}

TEST(RenewerParentWait, OnlyAProcessCreatedBeforeTheUpdaterIsItsParent) {
    // FILETIME holds the low part first and the high part second. later has high 6 against 5, so
    // it is later despite a low part of 0.
    const FILETIME early{100, 5}, late{200, 5}, later{0, 6};
    EXPECT_TRUE(CreatedBefore(early, late));
    // Equal times count as created before.
    EXPECT_TRUE(CreatedBefore(early, early));
    EXPECT_FALSE(CreatedBefore(late, early));
    EXPECT_FALSE(CreatedBefore(later, late));
    EXPECT_TRUE(CreatedBefore(late, later));
}

TEST(RenewerMessages, IntToWString) {
    EXPECT_EQ(IntToWString(0), L"0");
    EXPECT_EQ(IntToWString(-3), L"-3");
    // 2147483647 is the largest 32-bit int, so its full width is printed.
    EXPECT_EQ(IntToWString(2147483647), L"2147483647");
}

// A link inside the staging folder is not followed: what it points to is
// neither moved in nor removed with the staging folder.
TEST(RenewerRun, LinksInTheStagingFolderAreNotFollowed) {
    UpdateRun run;
    const std::wstring elsewhere = run.tree.Root() + L"\\elsewhere";
    TestTree::Write(elsewhere + L"\\evil.dll.cache", "evil");
    const std::wstring link = run.tree.Staging() + L"\\link";
    // Creation is attempted unprivileged; if no directory link results, the test is skipped.
    const DWORD flags = SYMBOLIC_LINK_FLAG_DIRECTORY | 0x2;  // unprivileged creation
    if (!CreateSymbolicLinkW(link.c_str(), elsewhere.c_str(), flags) ||
        !(GetFileAttributesW(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT) ||
        GetFileAttributesW(link.c_str()) == INVALID_FILE_ATTRIBUTES)
        GTEST_SKIP() << "this system makes no directory links";
    // An empty new list leaves nothing to install, so only the removal of the staging folder can
    // reach the link.
    run.Lists(std::nullopt, Paths{});
    EXPECT_EQ(run.Apply(), UPDATE_OK);
    EXPECT_TRUE(run.Installed().empty());
    // The target outside staging still holds its file after the staging folder and its link are
    // removed.
    EXPECT_EQ(TestTree::Read(elsewhere + L"\\evil.dll.cache"), "evil");
}
