#include "wishlink/thread_timer.h"

#include <map>

namespace {

// Timer id -> timer, for the procedure (UI thread only).
std::map<UINT_PTR, ThreadTimer*>& Timers() {
    static std::map<UINT_PTR, ThreadTimer*> timers;
    return timers;
}

}  // namespace

void ThreadTimer::Start(UINT ms, std::function<void()> tick) {
    Stop();
    tick_ = std::move(tick);
    id_ = ::SetTimer(nullptr, 0, ms, &ThreadTimer::OnTimer);
    if (id_) Timers()[id_] = this;
}

void ThreadTimer::Stop() {
    if (!id_) return;
    ::KillTimer(nullptr, id_);
    Timers().erase(id_);
    id_ = 0;
}

void CALLBACK ThreadTimer::OnTimer(HWND, UINT, UINT_PTR id, DWORD) {
    const auto it = Timers().find(id);
    if (it == Timers().end()) return;
    // The tick may stop or restart the timer, or end its owner.
    const std::function<void()> tick = it->second->tick_;
    tick();
}
