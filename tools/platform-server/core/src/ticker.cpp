/*
 * Drives a service's due work from one background thread. Each pass calls runDue, which returns
 * the milliseconds until the next due item or a negative value when none is due. The thread then
 * sleeps that long, or until Wake or the destructor signals it.
 */
#include "platform/ticker.h"

#include <chrono>

namespace platform {

Ticker::Ticker(Platform& platform)
    : Ticker([&platform] { return platform.RunDue(); },
             [&platform](std::function<void()> wake) { platform.SetWakeup(std::move(wake)); }) {}

Ticker::Ticker(RunDueFn runDue, SetWakeupFn setWakeup)
    : runDue_(std::move(runDue)), setWakeup_(std::move(setWakeup)) {
    setWakeup_([this] { Wake(); });
    thread_ = std::thread([this] { Run(); });
}

Ticker::~Ticker() {
    setWakeup_(nullptr);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
        wake_.notify_one();
    }
    thread_.join();
}

void Ticker::Wake() {
    std::lock_guard<std::mutex> lock(mutex_);
    woken_ = true;
    wake_.notify_one();
}

void Ticker::Run() {
    for (;;) {
        // Never hold our own lock while the service holds its one.
        const std::int64_t next = runDue_();
        std::unique_lock<std::mutex> lock(mutex_);
        const auto woken = [this] { return woken_ || stop_; };
        if (next < 0) wake_.wait(lock, woken);
        else wake_.wait_for(lock, std::chrono::milliseconds(next), woken);
        if (stop_) return;
        // Cleared only after the wait, so a Wake that arrives while runDue is running makes the
        // next wait return at once instead of being lost.
        woken_ = false;
    }
}

}  // namespace platform
