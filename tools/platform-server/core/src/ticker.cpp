#include "platform/ticker.h"

#include <chrono>

namespace platform {

Ticker::Ticker(Platform& platform) : platform_(platform) {
    platform_.SetWakeup([this] { Wake(); });
    thread_ = std::thread([this] { Run(); });
}

Ticker::~Ticker() {
    platform_.SetWakeup(nullptr);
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
        // Never hold our own lock while the Platform holds its one.
        const std::int64_t next = platform_.RunDue();
        std::unique_lock<std::mutex> lock(mutex_);
        const auto woken = [this] { return woken_ || stop_; };
        if (next < 0) wake_.wait(lock, woken);
        else wake_.wait_for(lock, std::chrono::milliseconds(next), woken);
        if (stop_) return;
        woken_ = false;
    }
}

}  // namespace platform
