// Pool of connection objects: memory in blocks that double in size (the
// first holds `first_block` objects), free slots handed out lowest address
// first. Not thread-safe: the owner takes and gives back under its pool lock.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <new>
#include <utility>
#include <vector>

template <class T>
class object_pool {
public:
    explicit object_pool(std::size_t first_block = 32) : m_next_block(first_block) {}
    ~object_pool() {
        // Objects still in use are destroyed with the pool.
        for (auto& b : m_blocks)
            for (std::size_t i = 0; i < b.count; ++i)
                if (b.used[i]) slot(b, i)->~T();
    }
    object_pool(const object_pool&) = delete;
    object_pool& operator=(const object_pool&) = delete;

    // Constructs an object in the lowest free slot; null when no memory is
    // left or the constructor throws.
    template <class... Args>
    T* take(Args&&... args) {
        if (m_free.empty() && !grow()) return nullptr;
        std::pop_heap(m_free.begin(), m_free.end(), std::greater<>());
        T* p = m_free.back();
        try {
            ::new (static_cast<void*>(p)) T(std::forward<Args>(args)...);
        } catch (...) {
            std::push_heap(m_free.begin(), m_free.end(), std::greater<>());
            return nullptr;
        }
        m_free.pop_back();
        mark(p, true);
        ++m_in_use;
        return p;
    }

    // Destroys an object taken from this pool and frees its slot.
    void give_back(T* p) {
        p->~T();
        mark(p, false);
        --m_in_use;
        m_free.push_back(p);
        std::push_heap(m_free.begin(), m_free.end(), std::greater<>());
    }

    std::size_t in_use() const { return m_in_use; }
    std::size_t capacity() const {
        std::size_t n = 0;
        for (const auto& b : m_blocks) n += b.count;
        return n;
    }

private:
    struct block {
        std::unique_ptr<unsigned char[]> memory;  // uninitialised; pages are touched only when used
        std::unique_ptr<bool[]> used;
        std::size_t count;
    };

    static T* slot(const block& b, std::size_t i) {
        return reinterpret_cast<T*>(b.memory.get() + i * sizeof(T));
    }

    bool grow() {
        const std::size_t n = m_next_block;
        block b;
        b.memory.reset(new (std::nothrow) unsigned char[n * sizeof(T)]);
        b.used.reset(new (std::nothrow) bool[n]());
        if (!b.memory || !b.used) return false;
        b.count = n;
        try {
            m_free.reserve(capacity() + n);  // every slot fits, so giving back never allocates
            m_blocks.push_back(std::move(b));
        } catch (const std::bad_alloc&) {
            return false;
        }
        const block& added = m_blocks.back();
        for (std::size_t i = 0; i < n; ++i) m_free.push_back(slot(added, i));
        std::make_heap(m_free.begin(), m_free.end(), std::greater<>());
        m_next_block = n * 2;
        return true;
    }

    void mark(T* p, bool used) {
        const auto* at = reinterpret_cast<const unsigned char*>(p);
        for (auto& b : m_blocks) {
            const unsigned char* begin = b.memory.get();
            if (at >= begin && at < begin + b.count * sizeof(T)) {
                b.used[static_cast<std::size_t>(at - begin) / sizeof(T)] = used;
                return;
            }
        }
    }

    static_assert(alignof(T) <= alignof(std::max_align_t), "blocks give max_align_t alignment");

    std::vector<block> m_blocks;
    std::vector<T*> m_free;  // a min-heap of free slots: the lowest address first
    std::size_t m_next_block;
    std::size_t m_in_use = 0;
};
