// The lobby's self-update check: the update client runs on a worker
// thread; its progress and its result come back to the login window as
// posted messages. Cancel detaches the thread and drops what it reports.
#pragma once

#include "lobby/views.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// The update client's call (blocking; results 0 staged, -2 current, else failed).
using UpdateProgressFn = void (*)(void* context, long long done, long long total);
using UpdateFunction = int (*)(const wchar_t* localDir, const wchar_t* primaryUrl, const wchar_t* alternativeUrl,
                               const wchar_t* stagingDir, UpdateProgressFn progress, void* context, int reserved);

// The update client the lobby links.
UpdateFunction LinkedUpdateClient();
void InitUpdateClient();
void UninitUpdateClient();

// Posted to the window (lParam unused unless said).
constexpr UINT WM_UPDATE_PROGRESS = WM_APP + 0x41;  // wParam position, lParam 1 slow / 2 finished
constexpr UINT WM_UPDATE_RESULT = WM_APP + 0x42;    // wParam the update client's result
constexpr int kUpdateNotStarted = -1;               // the result when the check's thread could not start

struct UpdateRequest {
    std::wstring localDir, primaryUrl, alternativeUrl, stagingDir;
};

// Runs a procedure on a thread of its own; throws std::system_error when
// the system cannot start one (as std::thread does).
using ThreadStart = void (*)(std::function<void()> procedure);
void StartDetachedThread(std::function<void()> procedure);

class LobbyUpdateCheck {
public:
    explicit LobbyUpdateCheck(UpdateFunction update = LinkedUpdateClient(), ThreadStart start = &StartDetachedThread)
        : update_(update), start_(start) {}
    ~LobbyUpdateCheck() { Cancel(); }

    // Starts the check unless one runs; false when it runs already.
    bool Start(HWND window, const UpdateRequest& request);
    // Forgets a running check (its reports are dropped).
    void Cancel();
    bool Running() const { return state_ && state_->running.load(); }

private:
    struct State {
        std::atomic<HWND> window{nullptr};
        std::atomic<bool> running{false};
        lobby::UpdateProgress progress;
    };
    static void OnProgress(void* context, long long done, long long total);

    UpdateFunction update_;
    ThreadStart start_;
    std::shared_ptr<State> state_;
};
