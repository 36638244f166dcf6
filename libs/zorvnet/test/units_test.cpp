// The engine's plain parts: the object pool, the connection table, the
// timer schedule (the frame rule is netbase's).
#include "connection_table.h"
#include "object_pool.h"
#include "timer_schedule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Counts live instances in a static shared by every test, so a test can check that take constructs
// and give_back destroys; each test must therefore end with the count back at zero.
struct tracked {
    static int alive;
    explicit tracked(int v) : value(v) { ++alive; }
    ~tracked() { --alive; }
    int value;
    char payload[100];
};
int tracked::alive = 0;

}  // namespace

TEST(ObjectPool, TakesTheLowestFreeSlot) {
    object_pool<tracked> pool(8);
    std::vector<tracked*> taken;
    for (int i = 0; i < 8; ++i) taken.push_back(pool.take(i));
    // Eight takes fill the first block, and rising addresses show that slots in a block are handed
    // out lowest first.
    for (int i = 1; i < 8; ++i) EXPECT_LT(taken[i - 1], taken[i]);
    // Freed slots come back lowest first, whatever order they were freed in.
    pool.give_back(taken[5]);
    pool.give_back(taken[2]);
    EXPECT_EQ(pool.take(10), taken[2]);
    EXPECT_EQ(pool.take(11), taken[5]);
    EXPECT_EQ(pool.capacity(), 8u);
    EXPECT_EQ(pool.in_use(), 8u);
    EXPECT_EQ(tracked::alive, 8);
    // Returning every object brings tracked::alive back to zero for the tests that follow.
    for (auto* p : taken) pool.give_back(p);
}

TEST(ObjectPool, GrowsInBlocksOfDoublingSize) {
    object_pool<tracked> pool(4);
    // Traced: the first block holds 4; the fifth take adds a block of 8 (capacity 12); the
    // thirteenth adds a block of 16 (capacity 28).
    const std::size_t expected[] = {4, 4, 4, 4, 12, 12, 12, 12, 12, 12, 12, 12, 28};
    std::vector<tracked*> taken;
    for (std::size_t want : expected) {
        taken.push_back(pool.take(0));
        EXPECT_EQ(pool.capacity(), want);
    }
    for (auto* p : taken) pool.give_back(p);
    EXPECT_EQ(pool.in_use(), 0u);
    EXPECT_EQ(tracked::alive, 0);
}

TEST(ObjectPool, DestroyingThePoolDestroysObjectsInUse) {
    {
        object_pool<tracked> pool(2);
        // Five takes grow the pool from 2 to 2 + 4 = 6 slots; the sixth object, taken and at once
        // given back, is destroyed at give_back, so alive reads 5.
        for (int i = 0; i < 5; ++i) pool.take(i);
        pool.give_back(pool.take(9));
        EXPECT_EQ(tracked::alive, 5);
    }
    EXPECT_EQ(tracked::alive, 0);
}

namespace {

struct conn {};

struct table_fixture {
    connection_table<conn> table;
    // The objects only supply distinct addresses: index i is the object for id i, and index 0
    // serves as one extra object.
    std::vector<conn> objects = std::vector<conn>(300);
    std::vector<std::string> faults;

    int add(std::size_t i) {
        return table.insert(&objects[i], [this](const std::string& f) { faults.push_back(f); });
    }
};

}  // namespace

// Freed ids queue in freeing order, and insert reuses the oldest only when more than 100 are
// queued; otherwise it hands out the next never-used id, counting from 1.
TEST(ConnectionTable, FreedIdsWaitUntilMoreThanAHundredAreQueued) {
    struct scenario {
        int connected;
        int freed;  // ids 1..freed go, in order
        int next_id;
    };
    const scenario cases[] = {
        {150, 101, 1},    // 101 waiting: the oldest comes back
        {150, 100, 151},  // only 100 waiting: a fresh id
        {150, 0, 151},
        {3, 0, 4},
    };
    for (const auto& c : cases) {
        table_fixture f;
        for (int i = 1; i <= c.connected; ++i) ASSERT_EQ(f.add(static_cast<std::size_t>(i)), i);
        for (int i = 1; i <= c.freed; ++i) ASSERT_TRUE(f.table.remove(i, &f.objects[static_cast<std::size_t>(i)]));
        EXPECT_EQ(f.add(0), c.next_id) << c.connected << " connected, " << c.freed << " freed";
        EXPECT_TRUE(f.faults.empty());
    }
}

TEST(ConnectionTable, ReusesInFreeingOrder) {
    table_fixture f;
    for (int i = 1; i <= 120; ++i) f.add(static_cast<std::size_t>(i));
    const int order[] = {7, 3, 99};
    for (int id : order) f.table.remove(id, &f.objects[static_cast<std::size_t>(id)]);
    // Id 99 lies in this range, but its second remove fails, so it is not queued twice: 3 + 98 =
    // 101 waiting.
    for (int id = 10; id < 109; ++id) f.table.remove(id, &f.objects[static_cast<std::size_t>(id)]);
    // 101 waiting: 7, 3, then 99 once one more waits.
    EXPECT_EQ(f.add(200), 7);
    EXPECT_EQ(f.add(201), 121);  // 100 waiting again
    f.table.remove(1, &f.objects[1]);
    EXPECT_EQ(f.add(202), 3);
}

TEST(ConnectionTable, FindAndRemoveCheckTheSlot) {
    table_fixture f;
    const int id = f.add(5);
    EXPECT_EQ(f.table.find(id), &f.objects[5]);
    for (int bad : {0, -1, id + 1, 1 << 30}) EXPECT_EQ(f.table.find(bad), nullptr) << bad;
    // remove needs both the id and the object stored under it, so a mismatched pair changes
    // nothing.
    EXPECT_FALSE(f.table.remove(id, &f.objects[6]));  // another object's id
    EXPECT_TRUE(f.table.remove(id, &f.objects[5]));
    EXPECT_FALSE(f.table.remove(id, &f.objects[5]));  // only once
    EXPECT_EQ(f.table.find(id), nullptr);
}

TEST(ConnectionTable, ABadQueuedIdIsReportedAndSkipped) {
    table_fixture f;
    for (int i = 1; i <= 110; ++i) f.add(static_cast<std::size_t>(i));
    // Ids 1..103 are now queued. The add below pops 105 and 5000, reports and drops each, then
    // with 101 still waiting takes 3, which leaves 4..103 queued.
    for (int i = 1; i <= 103; ++i) f.table.remove(i, &f.objects[static_cast<std::size_t>(i)]);
    // Spoil the two oldest entries: one names an occupied slot, one is out of range.
    f.table.free_ids[0] = 105;
    f.table.free_ids[1] = 5000;
    EXPECT_EQ(f.add(200), 3);
    ASSERT_EQ(f.faults.size(), 2u);
    // The fault texts are compared exactly, so any change to their wording in the table has to be
    // made here too.
    EXPECT_EQ(f.faults[0], "程序内部错误，socket[105]应该为空");
    EXPECT_EQ(f.faults[1], "程序内部错误，空闲socket的id越界，id=5000");
    EXPECT_EQ(f.table.find(105), &f.objects[105]);
    // Later connections are not blocked by what went before.
    EXPECT_EQ(f.add(201), 111);  // 100 waiting
    f.table.remove(104, &f.objects[104]);
    EXPECT_EQ(f.add(202), 4);
    EXPECT_EQ(f.faults.size(), 2u);
}

namespace {

// The seconds (1..limit) at which each timer falls due.
std::vector<std::pair<int, int>> run_schedule(timer_schedule& s, int seconds) {
    std::vector<std::pair<int, int>> due;
    // One tick per simulated second, recording (second, id) for each timer that the tick reports
    // due.
    for (int t = 1; t <= seconds; ++t) s.tick([&](int id) { due.push_back({t, id}); });
    return due;
}

std::vector<int> seconds_of(const std::vector<std::pair<int, int>>& due, int id) {
    std::vector<int> out;
    for (const auto& d : due)
        if (d.second == id) out.push_back(d.first);
    return out;
}

}  // namespace

TEST(TimerSchedule, RefusesPeriodsThatAreNotWholeSeconds) {
    timer_schedule s;
    // Periods are given in milliseconds. set returns an error text for zero or any value that is
    // not a multiple of 1000, returns null on success, and a refused period adds no timer.
    for (std::uint32_t bad : {0u, 500u, 999u, 1500u, 2001u}) EXPECT_STREQ(s.set(1, bad), "elapse不是1000的整数倍") << bad;
    EXPECT_TRUE(s.empty());
    EXPECT_EQ(s.set(1, 60000), nullptr);
    EXPECT_EQ(s.largest(), 60u);
}

TEST(TimerSchedule, CounterRestartsAtTheLargestPeriod) {
    timer_schedule s;
    s.set(2, 2000);
    s.set(3, 3000);
    // The largest period of 3 makes the counter run 1, 2, 3 and restart, so the 2-second timer is
    // due at count 2 of each round: seconds 2, 5 and 8.
    const auto due = run_schedule(s, 9);
    EXPECT_EQ(seconds_of(due, 2), (std::vector<int>{2, 5, 8}));
    EXPECT_EQ(seconds_of(due, 3), (std::vector<int>{3, 6, 9}));
}

TEST(TimerSchedule, SevenSecondsBesideTheLibrarysNineHundred) {
    timer_schedule s;
    s.set(1000, 1000);
    s.set(1001, 900000);
    s.set(7, 7000);
    // The counter restarts every 900 seconds. The last multiple of 7 in a round is 896 (7 × 128),
    // so the next due second is 900 + 7 = 907.
    const auto due = run_schedule(s, 1800);
    const auto sevens = seconds_of(due, 7);
    ASSERT_GE(sevens.size(), 129u);
    EXPECT_EQ(sevens[127], 896);
    EXPECT_EQ(sevens[128], 907);
    EXPECT_EQ(seconds_of(due, 1001), (std::vector<int>{900, 1800}));
    EXPECT_EQ(seconds_of(due, 1000).size(), 1800u);
}

TEST(TimerSchedule, SameIdTwiceKeepsOneTimerWithTheLaterPeriod) {
    timer_schedule s;
    s.set(5, 5000);
    s.set(5, 1000);
    ASSERT_EQ(s.timers().size(), 1u);
    // Periods are kept in seconds; the second set replaced 5 with 1 in the same entry.
    EXPECT_EQ(s.timers()[0].period, 1u);
    EXPECT_EQ(s.largest(), 5u);  // the largest only grows
    s.set(5, 1800000);
    EXPECT_EQ(s.largest(), 1800u);
}
