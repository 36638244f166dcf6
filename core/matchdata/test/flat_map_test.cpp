// The open-addressed map against std::map under random inserts and erases,
// with keys that crowd into few slots and the key that marks a free slot.
#include "matchdata/flat_map.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <random>

namespace matchdata {
namespace {

// kInSequence is passed straight to FlatMap; the last two checks use it with uint32 keys.
template <class Key, bool kInSequence = false>
void CheckAgainstMap(const std::vector<Key>& pool, std::uint32_t seed) {
    FlatMap<Key, std::uint32_t, kInSequence> flat;
    std::map<Key, std::uint32_t> model;
    std::mt19937 random(seed);
    for (std::uint32_t step = 0; step < 20000; ++step) {
        const Key key = pool[random() % pool.size()];
        // About one step in three erases; both containers must agree on whether the key was there.
        if (random() % 3 == 0) {
            ASSERT_EQ(flat.Erase(key), model.erase(key) == 1) << step;
        } else {
            // Both sides must agree on freshness and on the old value, which starts at 0; then
            // both store the step number.
            const auto [value, fresh] = flat.Insert(key);
            const auto [it, added] = model.try_emplace(key, 0);
            ASSERT_EQ(fresh, added) << step;
            ASSERT_EQ(*value, it->second) << step;
            *value = it->second = step;
        }
        ASSERT_EQ(flat.Size(), model.size());
        // Every 97 steps each pool key is looked up, to also check keys absent from both.
        if (step % 97 == 0) {
            for (const Key k : pool) {
                const auto it = model.find(k);
                const std::uint32_t* found = flat.Find(k);
                ASSERT_EQ(found != nullptr, it != model.end()) << step;
                if (found) ASSERT_EQ(*found, it->second) << step;
            }
        }
    }
}

TEST(FlatMap, AgreesWithAnOrderedMap) {
    constexpr std::int64_t kLowest = std::numeric_limits<std::int64_t>::min();
    std::vector<std::int64_t> strided, mixed;
    // Shifting by 32 leaves the low 32 bits zero for all 300 keys.
    for (std::int64_t i = 0; i < 300; ++i) strided.push_back(i << 32);  // one low word for all
    for (std::int64_t i = 0; i < 200; ++i) mixed.push_back(1000000 + i);
    for (const std::int64_t k : {kLowest, kLowest + 1, std::int64_t{-1}, std::int64_t{0}, std::int64_t{0x80000001}})
        mixed.push_back(k);
    CheckAgainstMap(strided, 1);
    CheckAgainstMap(mixed, 2);
    std::vector<std::uint32_t> keys{0, 1, 0xffffffffu};
    // Multiples of 64 from 128 upward, alongside 0, 1 and the largest uint32.
    for (std::uint32_t i = 2; i < 150; ++i) keys.push_back(i * 64);
    CheckAgainstMap(keys, 3);
    CheckAgainstMap<std::uint32_t, true>(keys, 4);
    std::vector<std::uint32_t> run;
    // Starts 16 below the uint32 limit and stops at 400 after wrapping, so 416 consecutive keys
    // cross zero.
    for (std::uint32_t i = 0xfffffff0u; i != 400; ++i) run.push_back(i);  // wraps past zero
    CheckAgainstMap<std::uint32_t, true>(run, 5);
}

TEST(FlatMap, ClearForgetsEverything) {
    FlatMap<std::int64_t, int> m;
    *m.Insert(std::numeric_limits<std::int64_t>::min()).first = 1;
    *m.Insert(5).first = 2;
    // Both the lowest int64 and an ordinary key must be gone after Clear, and 5 must insert as
    // fresh again.
    m.Clear();
    EXPECT_TRUE(m.Empty());
    EXPECT_EQ(m.Find(5), nullptr);
    EXPECT_EQ(m.Find(std::numeric_limits<std::int64_t>::min()), nullptr);
    EXPECT_FALSE(m.Erase(5));
    EXPECT_TRUE(m.Insert(5).second);
}

}  // namespace
}  // namespace matchdata
