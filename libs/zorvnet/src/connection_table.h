// The server's table of connections: an id indexes a slot, slot 0 stays
// empty, so ids start at 1. Freed ids wait in a first-in first-out queue and
// are reused, oldest first, only while more than `reuse_after` of them wait;
// until then fresh ids grow the table. Not thread-safe: the server guards it
// with its table lock.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

template <class T>
class connection_table {
public:
    static constexpr std::size_t reuse_after = 100;

    // Gives p an id and stores it. A queued id that is out of range or whose
    // slot is taken is reported through fault(text), dropped, and the next
    // candidate is tried, so one bad entry never blocks later connections.
    template <class Fault>
    int insert(T* p, Fault&& fault) {
        while (free_ids.size() > reuse_after) {
            const int id = free_ids.front();
            free_ids.pop_front();
            if (id <= 0 || static_cast<std::size_t>(id) >= slots.size()) {
                fault("程序内部错误，空闲socket的id越界，id=" + std::to_string(id));
                continue;
            }
            if (slots[static_cast<std::size_t>(id)] != nullptr) {
                fault("程序内部错误，socket[" + std::to_string(id) + "]应该为空");
                continue;
            }
            slots[static_cast<std::size_t>(id)] = p;
            return id;
        }
        slots.push_back(p);
        return static_cast<int>(slots.size() - 1);
    }

    // Empties the slot of id when it holds p and queues the id for reuse.
    bool remove(int id, const T* p) {
        if (find(id) != p || p == nullptr) return false;
        slots[static_cast<std::size_t>(id)] = nullptr;
        free_ids.push_back(id);
        return true;
    }

    T* find(int id) const {
        if (id <= 0 || static_cast<std::size_t>(id) >= slots.size()) return nullptr;
        return slots[static_cast<std::size_t>(id)];
    }

    template <class Fn>
    void for_each(Fn&& fn) const {
        for (T* p : slots)
            if (p != nullptr) fn(p);
    }

    std::vector<T*> slots{nullptr};
    std::deque<int> free_ids;
};
