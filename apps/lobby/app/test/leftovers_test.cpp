// The lobby's start-up clean-up of what the updater left, on real files:
// the one file its record names goes back or goes, a leftover beside its
// file goes, and a player's files of such names stay.
#include "system.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;
using Files = std::map<std::wstring, std::string>;

// Maps each regular file's path, relative to the folder, to its full bytes, so a case compares
// names and contents together. Folders are not listed, so a folder left empty does not count.
Files Below(const fs::path& folder) {
    Files files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        files[fs::relative(entry.path(), folder).wstring()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

}  // namespace

TEST(StartUpCleanUp, ActsOnWhatTheUpdaterRecordedAlone) {
    // The record holds "original|aside", relative to the folder. In the first case, only the named
    // aside goes back, and "Data\lobby.dll.aside" stays because the record does not name it.
    const std::string record = "Data\\lobby.dll|Data\\lobby.dll.aside1\n";
    const struct {
        const char* name;
        Files before, after;
    } cases[] = {
        {"recorded, its place empty",
         {{L"Data\\lobby.dll.aside1", "old"}, {L"Data\\lobby.dll.aside", "mine"}, {L"update.aside", record}},
         {{L"Data\\lobby.dll", "old"}, {L"Data\\lobby.dll.aside", "mine"}}},
        {"recorded, beside its new file",
         {{L"Data\\lobby.dll", "new"}, {L"Data\\lobby.dll.aside1", "old"}, {L"update.aside", record}},
         {{L"Data\\lobby.dll", "new"}}},
        {"a player's files", {{L"notes.txt", "mine"}, {L"notes.txt.aside", "copy"}, {L"x.aside", "alone"}},
         {{L"notes.txt", "mine"}, {L"notes.txt.aside", "copy"}, {L"x.aside", "alone"}}},
        {"a leftover beside its file", {{L"a.dll", "new"}, {L"a.dll.del0", "old"}}, {{L"a.dll", "new"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder is unique to this process and is wiped before and after each case, so no case
        // sees another's files.
        const fs::path folder = fs::temp_directory_path() / ("lobby_cleanup_" + std::to_string(::GetCurrentProcessId()));
        fs::remove_all(folder);
        for (const auto& [path, bytes] : c.before) {
            fs::create_directories((folder / path).parent_path());
            std::ofstream(folder / path, std::ios::binary) << bytes;
        }
        DeleteLeftoverFiles(folder.wstring());
        // The expected maps check what remains as well as what was removed, so an extra file left
        // behind fails the case too.
        EXPECT_EQ(Below(folder), c.after);
        fs::remove_all(folder);
    }
}
