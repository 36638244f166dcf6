// The updater's run: moves the staged files of an update into the
// installation folder as the new and old check lists say, deletes the files
// the new list drops, makes the new list the installed one and removes the
// staging folder. One thread; files are handled one at a time so that an
// interrupted run leaves each installed file old or new (a program in use
// being replaced: set aside, where the next start puts it back first), and
// a second run finishes the update.
#pragma once

#include "checklist/checklist.h"
#include "checklist/update_options.h"
#include "file_ops.h"
#include "prompt.h"

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace renewer {

// Exit codes, as the lobby reads them.
enum ExitCode : int {
    UPDATE_OK = 0,
    UPDATE_BAD_ARGS = -1,
    UPDATE_REBOOT_PENDING = -2,
    UPDATE_FAILED = -3,
};

// Tries of a move after the first has failed.
inline constexpr int kMoveTries = 3;
// Digits of the ".delN" names of files left for deletion at the next restart.
inline constexpr int kLeftoverSlots = 10;
// The record of what is set aside names one file: a few hundred bytes.
inline constexpr unsigned long kRecordLimit = 65536;

// The decimal text of a code, for messages.
std::wstring IntToWString(int n);

class Renewer {
public:
    Renewer(const checklist::UpdateOptions& options, FileOps& files, Prompt& prompt);

    // Loads the lists, deletes dropped files, moves the staged ones in and
    // removes the staging folder. The exit code; `Finished` tells whether the
    // run got to its end (the program to start afterwards is started then).
    int Apply();
    bool Finished() const { return finished_; }

    // A file that is no longer listed: deleted now, or when it is in use
    // moved aside to "<path>.delN" and deleted at the next restart.
    bool DeleteOrSchedule(const std::wstring& path);

private:
    enum class MoveResult { moved, skipped, failed };

    // The file that a killed run set aside, as its record names it, goes back
    // where its place is empty (false when it cannot, after a message); an
    // old copy beside its new file is discarded.
    bool PutBackSetAside();
    std::wstring RecordPath() const;
    // The first aside name of the file that no file has; empty when all are taken.
    std::wstring FreeAsideName(const std::wstring& target);
    // Half-done copies that a killed run left beside the staged files' targets.
    void RemovePartialCopies(const std::vector<std::wstring>& staged, const checklist::CheckList& newList);
    std::wstring TargetOf(const std::wstring& source) const;
    MoveResult MoveIn(const std::wstring& source, const std::wstring& target);
    MoveResult ReplaceInUse(const std::wstring& source, const std::wstring& target, DWORD error);
    MoveResult AskToSkip(const std::wstring& target, DWORD error);
    bool CreateFolders(const std::wstring& source, const std::wstring& target);
    // Moves a file to the first usable "<original>.delN"; that name, or none.
    std::optional<std::wstring> MoveToLeftover(const std::wstring& file, const std::wstring& original);
    // An old copy of an installed file that a new one replaced: deleted now,
    // or moved to "<original>.delN" and deleted at the next restart.
    void Discard(const std::wstring& old, const std::wstring& original);
    void Error(const std::wstring& text);
    void ReportRefusals(const std::wstring& list, const std::vector<checklist::Refusal>& refused);

    checklist::UpdateOptions options_;
    FileOps& files_;
    Prompt& prompt_;
    bool rebootPending_ = false;
    bool finished_ = false;
};

// The whole program on its arguments (without the program's own name):
// checks them, waits for the parent when asked, applies the update and
// starts the "l:" program. Returns the exit code.
int RunRenewer(const std::vector<std::u16string>& args, FileOps& files, Prompt& prompt);

}  // namespace renewer
