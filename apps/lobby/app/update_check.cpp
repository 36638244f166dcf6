/*
 * Runs the update check on a thread given by the injected starter and reports back by posting to
 * the login window. Each Start makes a new shared State and keeps it in state_. The worker holds
 * its own reference to that State, plus a heap copy that serves as the progress context. Cancel
 * clears the State's window and drops state_, so a worker still running posts nothing more.
 * Running only reads the current State, so a new Start may begin while a cancelled worker
 * finishes.
 */
#include "update_check.h"

#include <system_error>
#include <thread>

void StartDetachedThread(std::function<void()> procedure) { std::thread(std::move(procedure)).detach(); }

bool LobbyUpdateCheck::Start(HWND window, const UpdateRequest& request) {
    if (Running()) return false;
    auto state = std::make_shared<State>();
    state->window = window;
    state->running = true;
    state_ = state;
    const UpdateFunction update = update_;
    auto check = [state, request, update] {
        // The context the client hands back keeps the state alive for the call.
        auto* context = new std::shared_ptr<State>(state);
        const int result = update ? update(request.localDir.c_str(), request.primaryUrl.c_str(),
                                           request.alternativeUrl.c_str(), request.stagingDir.c_str(), &OnProgress,
                                           context, 0)
                                  : -1;
        delete context;
        state->running = false;
        if (HWND w = state->window.load()) ::PostMessageW(w, WM_UPDATE_RESULT, static_cast<WPARAM>(result), 0);
    };
    try {
        start_(std::move(check));
    } catch (const std::system_error&) {
        // No thread for it: the check failed, as a failing update client's does.
        state->running = false;
        ::PostMessageW(window, WM_UPDATE_RESULT, static_cast<WPARAM>(kUpdateNotStarted), 0);
    }
    // True even when no thread could start, because that failure arrives as a posted result.
    return true;
}

void LobbyUpdateCheck::Cancel() {
    if (state_) state_->window = nullptr;
    state_.reset();
}

void LobbyUpdateCheck::OnProgress(void* context, long long done, long long total) {
    auto& state = *static_cast<std::shared_ptr<State>*>(context);
    const lobby::UpdateProgress::Shown shown = state->progress.Report(done, total);
    if (HWND w = state->window.load())
        ::PostMessageW(w, WM_UPDATE_PROGRESS, static_cast<WPARAM>(shown.position),
                       shown.finished ? 2 : shown.slow ? 1 : 0);
}
