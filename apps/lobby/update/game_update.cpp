/*
 * Runs one game's update on a worker and tracks which staging folders are in use.
 * WinGameUpdateSystem wraps the update client's function pointer, starts renewer.exe hidden
 * through the shell and waits for it, and writes the version key into the game's profile file.
 * RunGameUpdate calls Update with UpdateProgressCallback and the shared GameUpdateState as
 * context. On -2 it goes straight to the version write; on 0 it runs the updater unless a stop was
 * asked, then writes the version. Every end goes through one lambda that sets the outcome and then
 * reports a failure. A mutex-guarded set of case-folded folder keys lets a worker claim a staging
 * folder before it starts and release it when it ends.
 */
#include "game_update.h"

#include "lobby/startup.h"

#include <shellapi.h>

#include <climits>
#include <mutex>
#include <set>

namespace {

class WinGameUpdateSystem final : public GameUpdateSystem {
public:
    explicit WinGameUpdateSystem(GameUpdateFn update) : update_(update) {}

    int Update(const std::wstring& localDir, const std::wstring& primaryUrl, const std::wstring& alternativeUrl,
               const std::wstring& stagingDir, GameUpdateProgressFn progress, void* context) override {
        // With no client function, every update returns -1, which RunGameUpdate takes as failed
        // because it is neither -2 nor 0.
        if (!update_) return -1;
        return update_(localDir.c_str(), primaryUrl.c_str(), alternativeUrl.c_str(), stagingDir.c_str(), progress,
                       context, 0);
    }

    std::optional<int> RunRenewer(const std::wstring& programDir, const std::wstring& parameters) override {
        const std::wstring file = programDir + L"\\renewer.exe";
        SHELLEXECUTEINFOW info{};
        info.cbSize = sizeof info;
        // NOCLOSEPROCESS is what fills hProcess, which the wait and the exit code need. FLAG_NO_UI
        // keeps the shell from showing error boxes.
        info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
        info.lpVerb = L"open";
        info.lpFile = file.c_str();
        info.lpParameters = parameters.c_str();
        info.lpDirectory = programDir.c_str();
        info.nShow = SW_HIDE;
        // A launch that gives back no process handle also counts as "could not start", so nothing
        // is waited on.
        if (!::ShellExecuteExW(&info) || !info.hProcess) return std::nullopt;
        ::WaitForSingleObject(info.hProcess, INFINITE);
        DWORD code = static_cast<DWORD>(-1);
        const BOOL read = ::GetExitCodeProcess(info.hProcess, &code);
        ::CloseHandle(info.hProcess);
        // The updater started but its code could not be read. -1 is neither 0 nor -2, so
        // RenewerSucceeded rejects it.
        if (!read) return -1;
        // The DWORD is reinterpreted as an int, so an exit code of 0xFFFFFFFE arrives here as -2.
        return static_cast<int>(code);
    }

    bool WriteVersion(const std::wstring& file, const std::wstring& section, const std::wstring& version) override {
        return ::WritePrivateProfileStringW(section.c_str(), L"version", version.c_str(), file.c_str()) != FALSE;
    }

private:
    GameUpdateFn update_;
};

std::mutex g_stagingMutex;
std::set<std::wstring> g_stagingDirs;

// Lowercases the whole folder path in place, then strips every trailing slash or backslash. For
// example, "C:\Stage\ddz\" and "c:\STAGE\DDZ" both give "c:\stage\ddz". Separators inside the path
// are not normalised.
std::wstring FolderKey(std::wstring dir) {
    if (!dir.empty()) ::CharLowerBuffW(dir.data(), static_cast<DWORD>(dir.size()));
    while (!dir.empty() && (dir.back() == L'\\' || dir.back() == L'/')) dir.pop_back();
    return dir;
}

constexpr int kUpdateCurrent = -2;
constexpr int kUpdateStaged = 0;

// Exit codes 0 and -2 both count as a completed move; any other code fails the update.
bool RenewerSucceeded(int code) { return code == 0 || code == -2; }

}  // namespace

std::shared_ptr<GameUpdateSystem> MakeGameUpdateSystem(GameUpdateFn update) {
    return std::make_shared<WinGameUpdateSystem>(update);
}

// set::insert reports false in .second when the key is already present. That means an earlier
// worker still holds the folder.
bool ClaimStagingDir(const std::wstring& dir) {
    std::lock_guard<std::mutex> lock(g_stagingMutex);
    return g_stagingDirs.insert(FolderKey(dir)).second;
}

void ReleaseStagingDir(const std::wstring& dir) {
    std::lock_guard<std::mutex> lock(g_stagingMutex);
    g_stagingDirs.erase(FolderKey(dir));
}

// The result is truncated, not rounded: 1 of 3 gives 33. A negative done gives 0, and done at or
// above total gives 100.
std::optional<int> GameUpdatePercent(long long done, long long total) {
    if (total <= 0) return std::nullopt;
    if (done <= 0) return 0;
    if (done >= total) return 100;
    // done * 100 cannot overflow here, so the integer result is exact.
    if (done <= LLONG_MAX / 100) return static_cast<int>(done * 100 / total);
    // Beyond the exact range: nearly exact, and below 100 while unfinished.
    const long double percent = static_cast<long double>(done) * 100 / static_cast<long double>(total);
    // Clamped so a download that is not finished never shows 100. For example, LLONG_MAX-1 of
    // LLONG_MAX gives 99, and LLONG_MAX/2 of LLONG_MAX gives 49.
    return percent >= 99 ? 99 : static_cast<int>(percent);
}

// Runs on the worker thread. A null context or a missing total drops the report. Otherwise
// lastPercent is stored, then the percent is posted to the window, if any.
void UpdateProgressCallback(void* context, long long done, long long total) {
    auto* state = static_cast<GameUpdateState*>(context);
    const std::optional<int> percent = GameUpdatePercent(done, total);
    if (!state || !percent) return;
    state->lastPercent = *percent;
    state->Post(WM_GAME_UPDATE_PROGRESS, static_cast<WPARAM>(*percent));
}

int RunGameUpdate(const GameUpdateJob& job, GameUpdateSystem& system, GameUpdateState& state) {
    // With the test job this is "C:\Game Dir\ddz".
    const std::wstring gameDir = job.programDir + L"\\" + job.engine;
    // The outcome must be stored before ReportFailure, which posts only when the outcome is
    // kFailed. It posts at most once, and never on success.
    auto finish = [&](int outcome) {
        state.outcome = outcome;
        state.ReportFailure();
        return outcome;
    };
    const int result =
        system.Update(gameDir, job.primaryUrl, job.alternativeUrl, job.stagingDir, &UpdateProgressCallback, &state);
    // -2 means the game is already current: no updater runs, only the version is written.
    if (result != kUpdateCurrent) {
        if (result != kUpdateStaged) return finish(GameUpdateState::kFailed);
        // Stopped: the staged files stay for the next run, which stages afresh.
        if (state.stop) return finish(GameUpdateState::kFailed);
        // Both paths are widened element by element into UTF-16 and back. The tests expect
        // /d:"""<game dir>""" /s:"""<staging dir>""".
        const std::u16string parameters = lobby::RenewerParameters(
            std::u16string(gameDir.begin(), gameDir.end()), std::u16string(job.stagingDir.begin(), job.stagingDir.end()));
        const std::optional<int> code = system.RunRenewer(job.programDir, std::wstring(parameters.begin(), parameters.end()));
        if (!code || !RenewerSucceeded(*code)) return finish(GameUpdateState::kFailed);
    }
    // For example "C:\Game Dir\ddz\ddz.cfg", with section "ddz" and key "version".
    const std::wstring cfg = gameDir + L"\\" + job.engine + L".cfg";
    if (!system.WriteVersion(cfg, job.engine, job.version)) return finish(GameUpdateState::kFailed);
    return finish(GameUpdateState::kSucceeded);
}
