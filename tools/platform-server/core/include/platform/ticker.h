// Runs a Platform's timed tasks on a thread of its own: it sleeps until the
// next task is due, or until the Platform schedules an earlier one.
#pragma once

#include "platform/platform.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace platform {

class Ticker {
public:
    explicit Ticker(Platform& platform);
    ~Ticker();  // stops the thread and waits for it
    Ticker(const Ticker&) = delete;
    Ticker& operator=(const Ticker&) = delete;

    // Runs what is due now instead of waiting for the next task's time.
    void Wake();

private:
    void Run();

    Platform& platform_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool woken_ = false;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace platform
