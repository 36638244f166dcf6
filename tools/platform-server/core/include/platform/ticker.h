// Runs timed tasks on a thread of its own (a Platform's, or any service's
// with the same two operations): it sleeps until the next task is due, or
// until the service schedules an earlier one.
#pragma once

#include "platform/platform.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace platform {

class Ticker {
public:
    explicit Ticker(Platform& platform);
    // `runDue` runs what is due and answers the milliseconds until the next
    // task (-1: none); `setWakeup` installs the call that wakes the ticker
    // (and removes it, given null, before the thread stops).
    using RunDueFn = std::function<std::int64_t()>;
    using SetWakeupFn = std::function<void(std::function<void()>)>;
    Ticker(RunDueFn runDue, SetWakeupFn setWakeup);
    ~Ticker();  // stops the thread and waits for it
    Ticker(const Ticker&) = delete;
    Ticker& operator=(const Ticker&) = delete;

    // Runs what is due now instead of waiting for the next task's time.
    void Wake();

private:
    void Run();

    RunDueFn runDue_;
    SetWakeupFn setWakeup_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool woken_ = false;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace platform
