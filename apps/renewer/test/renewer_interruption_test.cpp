// renewer.exe ended abruptly right after each file change it makes, in turn
// (the test build renewer_stoppable.exe), and then run again. At every stop
// each installed file is its old or its new version; between the two
// renames that replace a program in use it exists only set aside, where the
// next start puts it back. The next run completes the update.
#include "renewer.h"
#include "stop_hook.h"
#include "test_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>

using namespace renewer;
using namespace renewer::testing;

namespace {

// More file changes than any of the runs below makes.
constexpr int kChangeBound = 80;

struct Update {
    Files installed;  // update.cl included
    Files staged;     // update.cl.cache included
    Files after;      // update.cl included
    std::vector<std::wstring> inUse;     // programs mapped while the updater runs
    std::vector<std::wstring> readOnly;  // installed files marked read-only
};

// Where an installed file may stand at a stop, and what it then holds.
enum class Place { old_or_new, set_aside, record, leftover, part, unknown };

struct Found {
    Place place = Place::unknown;
    std::wstring original;
};

Found PlaceOf(const std::wstring& path, const std::string& bytes, const Files& before, const Files& after) {
    const auto holds = [](const Files& files, const std::wstring& path, std::string_view bytes) {
        return files.count(path) && files.at(path) == bytes;
    };
    if (holds(before, path, bytes) || holds(after, path, bytes)) return {Place::old_or_new, path};
    if (path == L"update.aside") return {Place::record, path};
    const auto cut = [&](std::wstring_view suffix) {
        return path.size() > suffix.size() && path.ends_with(suffix) ? path.substr(0, path.size() - suffix.size())
                                                                     : std::wstring();
    };
    if (const std::wstring original = cut(L".aside"); holds(before, original, bytes))
        return {Place::set_aside, original};
    if (const std::wstring original = cut(L".part");
        after.count(original) && after.at(original).starts_with(bytes))
        return {Place::part, original};
    if (path.size() > 5 && path.compare(path.size() - 5, 4, L".del") == 0 &&
        holds(before, path.substr(0, path.size() - 5), bytes))
        return {Place::leftover, path.substr(0, path.size() - 5)};
    return {};
}

// Another volume for the staging folder, where a move into the
// installation has to copy; empty when there is none.
std::wstring OtherVolume() {
    const std::wstring shm = L"Z:\\dev\\shm";
    if (GetFileAttributesW(shm.c_str()) == INVALID_FILE_ATTRIBUTES) return {};
    TestTree probe(shm);
    const std::wstring from = probe.Staging() + L"\\probe.txt";
    TestTree::Write(from, "probe");
    const bool copies = !MoveFileExW(from.c_str(), (probe.Install() + L"\\probe.txt").c_str(), 0) &&
                        GetLastError() == ERROR_NOT_SAME_DEVICE;
    return copies ? shm : std::wstring();
}

class Interrupted {
public:
    Interrupted(const Update& update, const std::wstring& stagingParent)
        : update_(update), stagingParent_(stagingParent) {}

    // Stops the updater after each change in turn and runs it again.
    void Run() {
        for (int stopAfter = 1; stopAfter < kChangeBound; ++stopAfter) {
            SCOPED_TRACE("stopped after change " + std::to_string(stopAfter));
            if (!RunStoppedAfter(stopAfter)) return;
        }
        ADD_FAILURE() << "the updater never got to its end";
    }

    int stops = 0;
    bool sawSetAside = false;
    bool sawPart = false;

private:
    // False once the stoppable run got to its end by itself.
    bool RunStoppedAfter(int stopAfter) {
        TestTree tree(stagingParent_);
        tree.Install(update_.installed);
        tree.Stage(update_.staged);
        for (const auto& file : update_.readOnly)
            SetFileAttributesW((tree.Install() + L"\\" + file).c_str(), FILE_ATTRIBUTE_READONLY);
        std::vector<HMODULE> mapped;
        for (const auto& file : update_.inUse) {
            const std::wstring path = tree.Install() + L"\\" + file;
            mapped.push_back(LoadLibraryExW(path.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES));
            EXPECT_TRUE(mapped.back()) << Utf8(file);
        }

        std::optional<int> code;
        {
            const ScopedEnvironment stop(L"RENEWER_STOP_AFTER", std::to_wstring(stopAfter));
            code = ExitCodeOf(Start(Program(L"renewer_stoppable.exe"), FolderOptions(tree) + L" /quiet"));
        }
        const bool stopped = code == int(kStoppedExitCode);
        if (stopped) {
            ++stops;
            ExpectOldOrNew(TestTree::Below(tree.Install()));
            code = ExitCodeOf(Start(Program(L"renewer.exe"), FolderOptions(tree) + L" /quiet"));
        }
        EXPECT_TRUE(code == UPDATE_OK || code == UPDATE_REBOOT_PENDING) << (code ? *code : 1234);
        ExpectUpdated(TestTree::Below(tree.Install()));
        EXPECT_FALSE(TestTree::Exists(tree.Staging()));
        for (const HMODULE module : mapped)
            if (module) FreeLibrary(module);
        return stopped;
    }

    void ExpectOldOrNew(const Files& now) {
        for (const auto& [path, bytes] : now) {
            const Found found = PlaceOf(path, bytes, update_.installed, update_.after);
            EXPECT_NE(found.place, Place::unknown) << Utf8(path) << " holds " << bytes.substr(0, 40);
            sawSetAside = sawSetAside || found.place == Place::set_aside;
            sawPart = sawPart || found.place == Place::part;
        }
        // A file of both versions is never missing, but for the moment it is
        // set aside.
        for (const auto& [path, bytes] : update_.installed) {
            if (!update_.after.count(path)) continue;
            const bool aside = now.count(path + L".aside") && now.at(path + L".aside") == bytes;
            EXPECT_TRUE(now.count(path) || aside) << Utf8(path) << " is missing";
        }
    }

    // The new version of everything; old copies of programs in use wait as
    // leftovers for the next restart.
    void ExpectUpdated(const Files& now) {
        Files updated;
        for (const auto& [path, bytes] : now) {
            const Found found = PlaceOf(path, bytes, update_.installed, update_.after);
            if (found.place == Place::leftover) {
                EXPECT_TRUE(std::count(update_.inUse.begin(), update_.inUse.end(), found.original)) << Utf8(path);
            } else {
                updated[path] = bytes;
            }
        }
        EXPECT_EQ(updated, update_.after);
    }

    const Update& update_;
    std::wstring stagingParent_;
};

// A program file (a copy of a test helper, so that it can be mapped).
std::string ProgramBytes() { return TestTree::Read(Program(L"renewer_test_helper.exe")); }

}  // namespace

// Files dropped, replaced, added in new folders; one read-only, one a
// program in use.
TEST(RenewerInterrupted, EveryFileIsOldOrNewAndTheNextRunFinishes) {
    const std::vector<std::wstring> oldList{L"keep.txt", L"old1.txt", L"Sub\\old2.txt", L"a.txt",
                                            L"Data\\b.txt", L"c.txt", L"ro.txt", L"lobby.exe"};
    const std::vector<std::wstring> newList{L"keep.txt", L"a.txt", L"Data\\b.txt", L"c.txt",
                                            L"New\\Deep\\d.txt", L"e.txt", L"ro.txt", L"lobby.exe"};
    Update update;
    update.installed = {{L"keep.txt", "K"},       {L"old1.txt", "old 1"}, {L"Sub\\old2.txt", "old 2"},
                        {L"a.txt", "old a"},      {L"Data\\b.txt", "old b"}, {L"c.txt", "old c"},
                        {L"ro.txt", "old ro"},    {L"lobby.exe", ProgramBytes()},
                        {L"update.cl", CheckListOf(oldList)}};
    update.staged = {{L"a.txt.cache", "new a"},     {L"Data\\b.txt.cache", "new b"},
                     {L"c.txt.cache", "new c"},     {L"New\\Deep\\d.txt.cache", "new d"},
                     {L"e.txt.cache", "new e"},     {L"ro.txt.cache", "new ro"},
                     {L"lobby.exe.cache", "new lobby"}, {L"update.cl.cache", CheckListOf(newList)}};
    update.after = {{L"keep.txt", "K"},          {L"a.txt", "new a"},         {L"Data\\b.txt", "new b"},
                    {L"c.txt", "new c"},         {L"New\\Deep\\d.txt", "new d"}, {L"e.txt", "new e"},
                    {L"ro.txt", "new ro"},       {L"lobby.exe", "new lobby"}, {L"update.cl", CheckListOf(newList)}};
    update.inUse = {L"lobby.exe"};
    update.readOnly = {L"ro.txt"};

    Interrupted run(update, L"");
    run.Run();
    EXPECT_GE(run.stops, 12);
    EXPECT_TRUE(run.sawSetAside);
}

// With the staging folder on another volume every move is a copy beside the
// target and a rename: a copy that a stop leaves is removed by the next run.
TEST(RenewerInterrupted, CopiesAcrossVolumes) {
    const std::wstring otherVolume = OtherVolume();
    if (otherVolume.empty()) GTEST_SKIP() << "no second volume to stage on";
    const std::vector<std::wstring> list{L"a.txt", L"New\\d.txt", L"lobby.exe"};
    Update update;
    update.installed = {{L"a.txt", "old a"}, {L"lobby.exe", ProgramBytes()}, {L"update.cl", CheckListOf({L"a.txt"})}};
    update.staged = {{L"a.txt.cache", "new a"}, {L"New\\d.txt.cache", "new d"}, {L"lobby.exe.cache", "new lobby"},
                     {L"update.cl.cache", CheckListOf(list)}};
    update.after = {{L"a.txt", "new a"}, {L"New\\d.txt", "new d"}, {L"lobby.exe", "new lobby"},
                    {L"update.cl", CheckListOf(list)}};
    update.inUse = {L"lobby.exe"};

    Interrupted run(update, otherVolume);
    run.Run();
    EXPECT_GE(run.stops, 12);
    EXPECT_TRUE(run.sawSetAside);
    EXPECT_TRUE(run.sawPart);
}
