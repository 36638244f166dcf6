// The updater's command line: "d:" (installation folder), "s:" (staging
// folder), "l:" (program to start afterwards), "quiet" and
// "waitparentexit", each behind one switch character, "/" or "-".
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace checklist {

struct UpdateOptions {
    std::u16string install;  // "d:"
    std::u16string staging;  // "s:"
    std::u16string launch;   // "l:"
    bool wait = false;       // "waitparentexit"
    bool quiet = false;      // "quiet"
};

// Reads the arguments (without the program's own name). Other arguments
// are ignored; an option given twice keeps its last value.
UpdateOptions ParseUpdateOptions(std::span<const std::u16string> args);

// A value as the option carried it: one pair of enclosing double quotes and
// then one trailing backslash removed.
std::u16string CleanOptionValue(std::u16string_view value);

// Whether a full folder path is a drive or share root ("C:", "C:\",
// "\\server\share", "\").
bool IsRootFolder(std::u16string_view full);
// Whether `inner` is `outer` or lies below it (full paths, case ignored).
bool FolderContains(std::u16string_view outer, std::u16string_view inner);

enum class FolderVerdict {
    ok,
    staging_is_root,          // deleting it would empty a drive
    staging_holds_install,    // deleting it would delete the installation
};
// Checks the two folders as full paths before anything is touched.
FolderVerdict CheckFolders(std::u16string_view installFull, std::u16string_view stagingFull);

}  // namespace checklist
