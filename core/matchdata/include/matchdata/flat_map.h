// A hash map from an integer key to a small value, open-addressed in one
// array: no allocation per entry, one cache line per lookup. Linear probing;
// an erase shifts the following entries back, so there are no tombstones.
// The lowest key marks a free slot; that key itself, when used, is kept
// beside the array. Any insert may move the values (pointers to them then
// go stale).
//
// Keys from outside are spread over the array by Fibonacci hashing. Keys
// that the program hands out in sequence (kInSequence) sit at their own
// number instead, so a run of new keys fills the array front to back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>
#include <vector>

namespace matchdata {

template <class Key, class Value, bool kInSequence = false>
class FlatMap {
    static_assert(std::is_integral_v<Key>);

public:
    Value* Find(Key key) { return const_cast<Value*>(std::as_const(*this).Find(key)); }
    const Value* Find(Key key) const {
        if (key == kFree) return hasFreeKey_ ? &freeKeyValue_ : nullptr;
        if (slots_.empty()) return nullptr;
        for (std::size_t i = Home(key);; i = (i + 1) & mask_) {
            const Slot& s = slots_[i];
            if (s.key == key) return &s.value;
            if (s.key == kFree) return nullptr;
        }
    }

    // The key's value, value-initialised when the key is new; the flag
    // tells whether it is.
    std::pair<Value*, bool> Insert(Key key) {
        if (key == kFree) {
            const bool fresh = !hasFreeKey_;
            if (fresh) {
                hasFreeKey_ = true;
                freeKeyValue_ = Value{};
            }
            return {&freeKeyValue_, fresh};
        }
        if ((inArray_ + 1) * 2 > slots_.size()) Grow(slots_.empty() ? 16 : slots_.size() * 2);
        std::size_t i = Home(key);
        for (; slots_[i].key != kFree; i = (i + 1) & mask_) {
            if (slots_[i].key == key) return {&slots_[i].value, false};
        }
        slots_[i] = Slot{key, Value{}};
        ++inArray_;
        return {&slots_[i].value, true};
    }

    // Starts loading the key's slot, for a lookup soon after.
    void Prefetch(Key key) const {
#if defined(__GNUC__)
        if (!slots_.empty()) __builtin_prefetch(&slots_[Home(key)]);
#else
        (void)key;
#endif
    }

    bool Erase(Key key) {
        if (key == kFree) return std::exchange(hasFreeKey_, false);
        if (slots_.empty()) return false;
        std::size_t hole = Home(key);
        for (; slots_[hole].key != key; hole = (hole + 1) & mask_) {
            if (slots_[hole].key == kFree) return false;
        }
        // Move back every later entry of the run that may sit in the hole.
        for (std::size_t i = (hole + 1) & mask_; slots_[i].key != kFree; i = (i + 1) & mask_) {
            const std::size_t home = Home(slots_[i].key);
            if (((i - home) & mask_) >= ((i - hole) & mask_)) {
                slots_[hole] = slots_[i];
                hole = i;
            }
        }
        slots_[hole] = Slot{};
        --inArray_;
        return true;
    }

    void Clear() {
        slots_.clear();
        inArray_ = 0;
        mask_ = 0;
        shift_ = 63;
        hasFreeKey_ = false;
    }
    std::size_t Size() const { return inArray_ + (hasFreeKey_ ? 1 : 0); }
    bool Empty() const { return Size() == 0; }

private:
    static constexpr Key kFree = std::numeric_limits<Key>::min();
    struct Slot {
        Key key = kFree;
        Value value{};
    };
    static_assert(std::is_trivially_copyable_v<Slot>);

    // Fibonacci hashing: the high bits of the product spread ids that
    // arrive in steps or strides.
    std::size_t Home(Key key) const {
        const auto k = static_cast<std::uint64_t>(key);
        if constexpr (kInSequence) return static_cast<std::size_t>(k) & mask_;
        return static_cast<std::size_t>((k * 0x9E3779B97F4A7C15ull) >> shift_);
    }

    void Grow(std::size_t capacity) {
        std::vector<Slot> old(capacity);
        old.swap(slots_);
        mask_ = capacity - 1;
        shift_ = 64;
        for (std::size_t c = capacity; c > 1; c >>= 1) --shift_;
        for (const Slot& s : old) {
            if (s.key == kFree) continue;
            std::size_t i = Home(s.key);
            while (slots_[i].key != kFree) i = (i + 1) & mask_;
            slots_[i] = s;
        }
    }

    std::vector<Slot> slots_;  // a power of two long, at most half full
    std::size_t inArray_ = 0;
    std::size_t mask_ = 0;
    unsigned shift_ = 63;
    bool hasFreeKey_ = false;
    Value freeKeyValue_{};
};

}  // namespace matchdata
