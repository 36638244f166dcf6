// The restart wait: the lobby started with "Restart" waits until the
// process that started it has ended. The steps are decided here; the
// system's side (open, wait, exit code, sleep) is the caller's.
#pragma once

#include <cstdint>
#include <optional>

namespace lobby {

// The parent process as the wait sees it. At most one handle is open at a
// time; Close releases it.
class IParentProcess {
public:
    // Opens the parent with the right to wait for it (and to query it).
    virtual bool OpenToWait() = 0;
    // Opens it with the right to query it only.
    virtual bool OpenToQuery() = 0;
    // False when the open process is not our parent: it was created after
    // us, so its id has been reused.
    virtual bool StartedBeforeUs() = 0;
    // Waits without a time-out; false when the wait itself failed.
    virtual bool Wait() = 0;
    // The exit code, or nothing when it cannot be read.
    virtual std::optional<std::uint32_t> ExitCode() = 0;
    virtual void Close() = 0;
    virtual void Sleep(unsigned milliseconds) = 0;

protected:
    ~IParentProcess() = default;
};

constexpr std::uint32_t kStillActive = 259;
constexpr unsigned kParentPollMs = 100;
constexpr unsigned kParentMissingSleepMs = 1000;

// Waits for the parent: on the process when it can be opened for that,
// else by polling its exit code every 100 ms when it can be opened to
// query it (also when the wait itself fails), else a pause of 1000 ms.
void WaitForParent(IParentProcess& parent);

}  // namespace lobby
