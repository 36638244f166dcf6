// One game's update on a worker thread: the update client stages the new
// files of the game, the updater (renewer.exe) moves them into the game's
// folder, and the game list's version is written into the game's .cfg.
//
// The worker shares only its task state with the dialog: the dialog may
// ask it to stop and forget its window at any time; the worker then starts
// nothing new (an updater already running is waited for, so that the
// folder and the version stay together) and posts nothing.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// Posted by a worker to its dialog.
constexpr UINT WM_GAME_UPDATE_PROGRESS = WM_APP + 0x51;  // wParam the percentage
constexpr UINT WM_GAME_UPDATE_FAILED = WM_APP + 0x52;    // the download or the updater failed

// The update client's call (blocking; 0 staged, -2 current, else failed).
using GameUpdateProgressFn = void (*)(void* context, long long done, long long total);
using GameUpdateFn = int (*)(const wchar_t* localDir, const wchar_t* primaryUrl, const wchar_t* alternativeUrl,
                             const wchar_t* stagingDir, GameUpdateProgressFn progress, void* context, int reserved);

// What a worker needs of the system; tests replace it.
class GameUpdateSystem {
public:
    virtual ~GameUpdateSystem() = default;
    virtual int Update(const std::wstring& localDir, const std::wstring& primaryUrl, const std::wstring& alternativeUrl,
                       const std::wstring& stagingDir, GameUpdateProgressFn progress, void* context) = 0;
    // Runs renewer.exe of the program folder hidden with the parameters and
    // waits for it: its exit code, or nothing when it could not start.
    virtual std::optional<int> RunRenewer(const std::wstring& programDir, const std::wstring& parameters) = 0;
    // Writes the profile string; false when it could not be written.
    virtual bool WriteVersion(const std::wstring& file, const std::wstring& section, const std::wstring& version) = 0;
};

// The real system: the given update client, the shell, the profile functions.
std::shared_ptr<GameUpdateSystem> MakeGameUpdateSystem(GameUpdateFn update);

// One game's update as the worker runs it.
struct GameUpdateJob {
    std::int32_t gameId = 0;
    std::wstring gameName;
    std::wstring engine;      // the game's folder name
    std::wstring version;     // the game list's version
    std::wstring programDir;  // P, without a trailing "\"
    std::wstring primaryUrl;  // UrlUpdate + engine + "/"
    std::wstring alternativeUrl;
    std::wstring stagingDir;
};

// What the dialog and the worker share.
struct GameUpdateState {
    enum Outcome : int { kRunning = 1, kSucceeded = 0, kFailed = -1 };
    std::atomic<HWND> window{nullptr};
    std::atomic<bool> stop{false};
    std::atomic<int> outcome{kRunning};
    std::atomic<int> lastPercent{-1};
    std::atomic<bool> failureReported{false};

    void Post(UINT message, WPARAM wParam = 0) const {
        if (HWND w = window.load()) ::PostMessageW(w, message, wParam, 0);
    }
    // Posts the failure once, to the window known by then (the worker after
    // its outcome, the dialog when it gets its window).
    void ReportFailure() {
        HWND w = window.load();
        if (w && outcome == kFailed && !failureReported.exchange(true)) ::PostMessageW(w, WM_GAME_UPDATE_FAILED, 0, 0);
    }
};

// One worker per staging folder at a time (folders compared without case):
// false while an earlier worker holds the folder. The worker releases it
// when it ends.
bool ClaimStagingDir(const std::wstring& dir);
void ReleaseStagingDir(const std::wstring& dir);

// Percent of a download: done * 100 / total, at most 100; none for a total
// of 0 or less.
std::optional<int> GameUpdatePercent(long long done, long long total);

// The progress callback handed to the update client; its context is the
// worker's GameUpdateState.
void UpdateProgressCallback(void* context, long long done, long long total);

// The worker's procedure: 0 when the game is current, -1 on failure (the
// failure is posted to the dialog). Sets the state's outcome before it ends.
int RunGameUpdate(const GameUpdateJob& job, GameUpdateSystem& system, GameUpdateState& state);
