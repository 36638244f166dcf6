#include "renewer.h"

#include "checklist/aside.h"
#include "checklist/checklist.h"
#include "parent_wait.h"
#include "text/ansi.h"

#include <cstdio>
#include <filesystem>
#include <deque>

namespace renewer {
namespace {

constexpr wchar_t kNewListName[] = L"\\update.cl.cache";
constexpr wchar_t kOldListName[] = L"\\update.cl";
constexpr wchar_t kStagedSuffix[] = L".cache";
constexpr size_t kStagedSuffixLength = 6;

std::u16string U16(const std::wstring& s) { return std::u16string(s.begin(), s.end()); }
std::wstring W(const std::u16string& s) { return std::wstring(s.begin(), s.end()); }

bool EndsWith(const std::wstring& s, const std::wstring& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The full path (".." resolved); empty when there is none.
std::wstring FullPath(const std::wstring& path) {
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(path, ec).lexically_normal();
    return ec ? std::wstring() : full.wstring();
}

// Starts the program the lobby named, as itself (quoted, so a folder with
// blanks is not split) and with a normal window, without waiting for it.
void Launch(const std::wstring& program) {
    std::wstring commandLine = L"\"" + program + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                       &process)) {
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
}

}  // namespace

std::wstring IntToWString(int n) { return std::to_wstring(n); }

Renewer::Renewer(const checklist::UpdateOptions& options, FileOps& files, Prompt& prompt)
    : options_(options), files_(files), prompt_(prompt) {}

void Renewer::Error(const std::wstring& text) {
    if (!options_.quiet) prompt_.ShowError(text);
}

void Renewer::ReportRefusals(const std::wstring& list, const std::vector<checklist::Refusal>& refused) {
    for (const auto& r : refused) {
        const std::string line = "renewer: " + text::to_utf8(U16(list)) + ": entry \"" + r.path + "\" skipped (" +
                                 checklist::Describe(r.why) + ")\n";
        std::fputs(line.c_str(), stderr);
        OutputDebugStringW(W(text::from_utf8(line)).c_str());
    }
}

int Renewer::Apply() {
    finished_ = false;
    const std::wstring install = W(options_.install);
    const std::wstring staging = W(options_.staging);
    if (!PutBackSetAside()) return UPDATE_FAILED;

    // The new list; then the old one, which may be missing.
    const std::wstring newListFile = staging + kNewListName;
    checklist::CheckList newList, oldList;
    std::vector<checklist::Refusal> refused;
    if (!checklist::LoadCheckList(U16(newListFile), newList, &refused)) {
        // An earlier run moved everything, the list included, and ended
        // before the staging folder was gone: only its empty folders are
        // left. Anything else there is not ours to remove.
        if (files_.HoldsOnlyFolders(staging)) {
            files_.RemoveEmptyFolders(staging);
            finished_ = true;
            return UPDATE_OK;
        }
        Error(L"载入更新清单文件失败");
        return UPDATE_FAILED;
    }
    ReportRefusals(newListFile, refused);
    refused.clear();
    const std::wstring oldListFile = install + kOldListName;
    checklist::LoadCheckList(U16(oldListFile), oldList, &refused);
    ReportRefusals(oldListFile, refused);

    // Files the new list no longer names (names compared as Windows does).
    for (const auto& [path, entry] : oldList) {
        if (newList.count(path)) continue;
        if (!DeleteOrSchedule(install + L"\\" + W(path))) return UPDATE_FAILED;
    }

    // Every staged file, the new list last.
    std::vector<std::wstring> staged;
    files_.ListFiles(staging, staged);
    for (size_t i = 0; i + 1 < staged.size(); ++i) {
        if (staged[i] == newListFile) {
            std::swap(staged[i], staged.back());
            break;
        }
    }

    RemovePartialCopies(staged, newList);

    bool skipped = false;
    for (const std::wstring& source : staged) {
        if (!EndsWith(source, kStagedSuffix)) continue;
        // After a skipped file the old list stays installed and the staging
        // stays, so that the next run finds the same update and finishes it.
        if (skipped && source == newListFile) continue;
        switch (MoveIn(source, TargetOf(source))) {
        case MoveResult::moved: break;
        case MoveResult::skipped: skipped = true; break;
        case MoveResult::failed: return UPDATE_FAILED;
        }
    }

    if (!skipped) files_.RemoveTree(staging);
    finished_ = true;
    if (skipped) return UPDATE_FAILED;
    return rebootPending_ ? UPDATE_REBOOT_PENDING : UPDATE_OK;
}

bool Renewer::PutBackSetAside() {
    const std::wstring record = RecordPath();
    std::string text;
    if (!files_.ReadSmallFile(record, text, kRecordLimit)) return true;
    if (const auto entry = checklist::ParseAsideRecord(text)) {
        const std::wstring original = W(options_.install) + L"\\" + W(entry->original);
        const std::wstring aside = W(options_.install) + L"\\" + W(entry->aside);
        switch (checklist::StepForSetAside(files_.Exists(aside), files_.Exists(original))) {
        case checklist::AsideStep::none: break;
        case checklist::AsideStep::discard: Discard(aside, original); break;
        case checklist::AsideStep::put_back:
            if (files_.Move(aside, original) != 0) {
                Error(L"无法移动文件" + aside + L"至" + original);
                return false;
            }
            break;
        }
    }
    files_.Delete(record);
    return true;
}

std::wstring Renewer::RecordPath() const {
    return W(options_.install) + L"\\" + W(std::u16string(checklist::kAsideRecordName));
}

std::wstring Renewer::FreeAsideName(const std::wstring& target) {
    for (int slot = 0; slot < checklist::kAsideSlots; ++slot) {
        const std::wstring aside = W(checklist::AsideName(U16(target), slot));
        if (!files_.Exists(aside)) return aside;
    }
    return {};
}

void Renewer::RemovePartialCopies(const std::vector<std::wstring>& staged, const checklist::CheckList& newList) {
    const size_t installLength = options_.install.size() + 1;
    for (const std::wstring& source : staged) {
        if (!EndsWith(source, kStagedSuffix)) continue;
        const std::wstring part = TargetOf(source) + kPartSuffix;
        if (newList.count(U16(part.substr(installLength)))) continue;  // an installed file of that name
        if (files_.Exists(part)) files_.Delete(part);
    }
}

std::wstring Renewer::TargetOf(const std::wstring& source) const {
    const std::wstring relative = source.substr(options_.staging.size());
    return W(options_.install) + relative.substr(0, relative.size() - kStagedSuffixLength);
}

Renewer::MoveResult Renewer::MoveIn(const std::wstring& source, const std::wstring& target) {
    DWORD error = files_.Move(source, target);
    if (error == ERROR_PATH_NOT_FOUND) {
        if (!CreateFolders(source, target)) return MoveResult::failed;
        error = files_.Move(source, target);
    }
    if (error != 0 && files_.Exists(target)) return ReplaceInUse(source, target, error);
    for (int attempt = 0; error != 0 && attempt < kMoveTries; ++attempt) error = files_.Move(source, target);
    return error == 0 ? MoveResult::moved : AskToSkip(target, error);
}

// A file in use (a running program) can be renamed but not replaced: it is
// set aside and the new file takes its place. In between it exists only
// aside, where the next start puts it back should the run end there.
Renewer::MoveResult Renewer::ReplaceInUse(const std::wstring& source, const std::wstring& target, DWORD error) {
    // A name no file has yet, written to the record before the move: what
    // is set aside is known as ours, a player's file of such a name is not.
    const std::wstring aside = FreeAsideName(target);
    if (aside.empty()) return AskToSkip(target, error);
    const size_t installLength = options_.install.size() + 1;
    const checklist::SetAside entry{U16(target.substr(installLength)), U16(aside.substr(installLength))};
    if (files_.WriteSmallFile(RecordPath(), checklist::AsideRecordText(entry)) != 0) return AskToSkip(target, error);
    if (files_.Move(target, aside) != 0) {
        files_.Delete(RecordPath());
        return AskToSkip(target, error);
    }
    for (int attempt = 0; attempt < kMoveTries; ++attempt) {
        error = files_.Move(source, target);
        if (error == 0) {
            Discard(aside, target);
            files_.Delete(RecordPath());
            return MoveResult::moved;
        }
    }
    if (files_.Move(aside, target) != 0) {
        Error(L"无法移动文件" + aside + L"至" + target);
        return MoveResult::failed;
    }
    files_.Delete(RecordPath());
    return AskToSkip(target, error);
}

Renewer::MoveResult Renewer::AskToSkip(const std::wstring& target, DWORD error) {
    const bool ignore =
        prompt_.AskYesNo(L"无法删除文件" + target + L", 错误代码=" + IntToWString(int(error)) + L"\n\n 是否忽略?");
    return ignore ? MoveResult::skipped : MoveResult::failed;
}

bool Renewer::CreateFolders(const std::wstring& source, const std::wstring& target) {
    std::wstring copy = target;
    std::deque<std::wstring> folders;
    for (;;) {
        const size_t slash = copy.rfind(L'\\');
        if (slash == std::wstring::npos) {
            Error(L"无法移动文件" + source + L"至" + target);
            return false;
        }
        copy.resize(slash);
        folders.push_front(copy);
        DWORD error = 0;
        std::wstring failed;
        for (const std::wstring& folder : folders) {
            error = files_.CreateFolder(folder);
            if (error != 0) {
                failed = folder;
                break;
            }
        }
        if (error == 0) return true;
        if (error == ERROR_PATH_NOT_FOUND) continue;
        Error(L"无法新建文件夹" + failed + L", 错误代码=" + IntToWString(int(error)));
        return false;
    }
}

std::optional<std::wstring> Renewer::MoveToLeftover(const std::wstring& file, const std::wstring& original) {
    const auto slot = [&](int n) { return original + L".del" + wchar_t(L'0' + n); };
    // A move replaces a leftover there unless that one is still in use.
    for (int n = 0; n < kLeftoverSlots; ++n) {
        if (files_.Move(file, slot(n)) == 0) return slot(n);
    }
    return std::nullopt;
}

void Renewer::Discard(const std::wstring& old, const std::wstring& original) {
    if (files_.Delete(old) == 0) return;
    const auto leftover = MoveToLeftover(old, original);
    files_.DeleteAtReboot(leftover ? *leftover : old);
    rebootPending_ = true;
}

bool Renewer::DeleteOrSchedule(const std::wstring& path) {
    const DWORD error = files_.Delete(path);
    switch (error) {
    case 0:
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return true;  // its folder is gone: so is the file
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: {
        const auto leftover = MoveToLeftover(path, path);
        if (!leftover) return false;
        files_.DeleteAtReboot(*leftover);
        rebootPending_ = true;
        return true;
    }
    default: return false;
    }
}

int RunRenewer(const std::vector<std::u16string>& args, FileOps& files, Prompt& prompt) {
    if (args.size() < 2) {
        prompt.ShowError(L"参数无效");
        return UPDATE_BAD_ARGS;
    }
    checklist::UpdateOptions options = checklist::ParseUpdateOptions(args);
    const auto refuse = [&] {
        if (!options.quiet) prompt.ShowError(L"参数无效");
        return UPDATE_BAD_ARGS;
    };
    if (options.install.empty() || options.staging.empty()) return refuse();
    // A staging folder that is a root or holds the installation would take
    // the installation with it when it is removed.
    const std::wstring install = FullPath(W(options.install));
    const std::wstring staging = FullPath(W(options.staging));
    if (install.empty() || staging.empty() ||
        checklist::CheckFolders(U16(install), U16(staging)) != checklist::FolderVerdict::ok)
        return refuse();

    if (options.wait) WaitForParentExit();

    Renewer renewer(options, files, prompt);
    const int code = renewer.Apply();
    if (renewer.Finished() && !options.launch.empty()) Launch(W(options.launch));
    return code;
}

}  // namespace renewer
