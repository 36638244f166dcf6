// The timers of one server and the one-second counter that decides which
// fall due: the counter runs from 1 up to the largest period and starts
// again, and a timer falls due whenever the counter is a multiple of its
// period. Changed only while the timer thread is not running.
#pragma once

#include <cstdint>
#include <vector>

class timer_schedule {
public:
    struct timer {
        std::int32_t id;
        std::uint32_t period;  // seconds
    };

    // Registers id with the period, or changes its period. Returns null, or
    // the refusal's description when the period is not a whole number of seconds.
    const char* set(std::int32_t id, std::uint32_t period_ms) {
        if (period_ms < 1000 || period_ms % 1000 != 0) return "elapse不是1000的整数倍";
        const std::uint32_t seconds = period_ms / 1000;
        if (seconds > m_largest) m_largest = seconds;
        for (auto& t : m_timers)
            if (t.id == id) {
                t.period = seconds;
                return nullptr;
            }
        m_timers.push_back({id, seconds});
        return nullptr;
    }

    // One second has passed: calls due(id) for every timer that falls due.
    template <class Due>
    void tick(Due&& due) {
        ++m_counter;
        for (const auto& t : m_timers)
            if (m_counter % t.period == 0) due(t.id);
        if (m_counter >= m_largest) m_counter = 0;
    }

    void restart() { m_counter = 0; }
    bool empty() const { return m_timers.empty(); }
    const std::vector<timer>& timers() const { return m_timers; }
    std::uint32_t largest() const { return m_largest; }

private:
    std::vector<timer> m_timers;
    std::uint32_t m_largest = 0;
    std::uint32_t m_counter = 0;
};
