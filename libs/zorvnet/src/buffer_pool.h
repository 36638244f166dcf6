// Receive buffers shared by the connections of one server. A connection
// holds a buffer only while it has bytes to cut, or while it keeps a
// receive with room outstanding and the server is within its budget of such
// buffers; an idle connection past the budget waits with a zero-byte
// receive and holds none. Given-back buffers are kept for reuse, up to the
// budget; any thread may take and give back.
#pragma once

#include "netbase/lock.h"

#include <atomic>
#include <cstddef>
#include <new>
#include <vector>

class buffer_pool {
public:
    buffer_pool(std::size_t buffer_size, std::size_t budget) : m_size(buffer_size), m_budget(budget) {
        m_free.reserve(budget);
    }
    ~buffer_pool() {
        for (unsigned char* b : m_free) delete[] b;
    }
    buffer_pool(const buffer_pool&) = delete;
    buffer_pool& operator=(const buffer_pool&) = delete;

    std::size_t buffer_size() const { return m_size; }
    // Before the connections use the pool.
    void set_budget(std::size_t budget) { m_budget = budget; }

    // A buffer, or null when no memory is left.
    unsigned char* take() {
        m_out.fetch_add(1, std::memory_order_relaxed);
        {
            netbase::scoped_lock g(&m_lock);
            if (!m_free.empty()) {
                unsigned char* b = m_free.back();
                m_free.pop_back();
                return b;
            }
        }
        auto* b = new (std::nothrow) unsigned char[m_size];
        if (b == nullptr) m_out.fetch_sub(1, std::memory_order_relaxed);
        return b;
    }

    void give_back(unsigned char* b) {
        if (b == nullptr) return;
        m_out.fetch_sub(1, std::memory_order_relaxed);
        {
            netbase::scoped_lock g(&m_lock);
            if (m_free.size() < m_budget) {
                m_free.push_back(b);  // reserved: never allocates
                return;
            }
        }
        delete[] b;
    }

    // Whether a connection with nothing held may keep its buffer for its
    // next receive. Asked before every receive, so it takes no lock: the
    // budget is a soft bound.
    bool may_keep() const { return m_out.load(std::memory_order_relaxed) <= m_budget; }

    std::size_t out() const { return m_out.load(std::memory_order_relaxed); }

private:
    netbase::lock m_lock;
    std::vector<unsigned char*> m_free;
    std::atomic<std::size_t> m_out{0};  // buffers held by connections
    std::size_t m_size;
    std::size_t m_budget;
};
