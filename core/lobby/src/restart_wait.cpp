#include "lobby/restart_wait.h"

namespace lobby {

namespace {

// Reads the exit code until it no longer says "still active" or cannot be read.
void PollUntilEnded(IParentProcess& parent) {
    for (auto code = parent.ExitCode(); code && *code == kStillActive; code = parent.ExitCode())
        parent.Sleep(kParentPollMs);
}

}  // namespace

void WaitForParent(IParentProcess& parent) {
    if (parent.OpenToWait()) {
        if (parent.StartedBeforeUs() && !parent.Wait()) PollUntilEnded(parent);
        parent.Close();
        return;
    }
    if (parent.OpenToQuery()) {
        if (parent.StartedBeforeUs()) PollUntilEnded(parent);
        parent.Close();
        return;
    }
    parent.Sleep(kParentMissingSleepMs);
}

}  // namespace lobby
