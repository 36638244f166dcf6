// A one-shot or repeating timer of the calling UI thread that needs no
// window: it fires from that thread's message loop (modal loops too).
#pragma once

#include <windows.h>

#include <functional>

class ThreadTimer {
public:
    ThreadTimer() = default;
    ~ThreadTimer() { Stop(); }
    ThreadTimer(const ThreadTimer&) = delete;
    ThreadTimer& operator=(const ThreadTimer&) = delete;

    // (Re)starts it: `tick` runs every `ms` until Stop.
    void Start(UINT ms, std::function<void()> tick);
    void Stop();
    bool Running() const { return id_ != 0; }

private:
    static void CALLBACK OnTimer(HWND, UINT, UINT_PTR id, DWORD);
    UINT_PTR id_ = 0;
    std::function<void()> tick_;
};
