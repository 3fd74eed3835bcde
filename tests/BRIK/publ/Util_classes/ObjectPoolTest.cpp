#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Base/I_Unknown.h"
#include "Base/smart_ptr.h"
#include "Util_classes/ObjectPool.h"

using namespace brik;

namespace {
std::atomic<int> gAlive{0};
struct Item : I_Unknown {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(Item)
  public:
    Item() { ++gAlive; }
    ~Item() override { --gAlive; }
};
}  // namespace

TEST(ObjectPool, LendsFreeObjectsFirstAndGrows) {
    {
        ObjectPool<Item> pool([] { return new Item(); });
        Item* a = pool.Take();
        Item* b = pool.Take();
        EXPECT_NE(a, b);
        EXPECT_EQ(pool.get_Count(), 2u);
        EXPECT_EQ(pool.get_InUseCount(), 2u);
        pool.GiveBack(a);
        EXPECT_EQ(pool.get_InUseCount(), 1u);
        EXPECT_EQ(pool.Take(), a);
        EXPECT_EQ(pool.get_Count(), 2u);
        pool.GiveBack(b);
        pool.ReleaseFree();
        EXPECT_EQ(pool.get_Count(), 1u);  // a is still lent
        EXPECT_EQ(gAlive.load(), 1);
    }
    EXPECT_EQ(gAlive.load(), 0);
}

TEST(ObjectPool, AtTheLimitATakerWaitsForAGiveBack) {
    ObjectPool<Item> pool([] { return new Item(); }, 1);
    Item* first = pool.Take();
    std::atomic<Item*> second{nullptr};
    std::thread waiter([&] { second = pool.Take(); });
    // The waiter cannot finish before the object comes back.
    pool.GiveBack(first);
    waiter.join();
    EXPECT_EQ(second.load(), first);
    EXPECT_EQ(pool.get_Count(), 1u);
}

TEST(ObjectPool, MakerRunsOutsideThePoolsLock) {
    ObjectPool<Item>* self = nullptr;
    std::size_t seenByMaker = 99;
    ObjectPool<Item> pool([&] {
        seenByMaker = self->get_Count();  // would deadlock if the maker ran under the pool's mutex
        return new Item();
    });
    self = &pool;
    ASSERT_NE(pool.Take(), nullptr);
    EXPECT_EQ(seenByMaker, 0u);
    EXPECT_EQ(pool.get_Count(), 1u);
}

TEST(ObjectPool, FailingMakerLeavesThePoolUnchanged) {
    bool fail = true;
    ObjectPool<Item> pool(
        [&]() -> Item* {
            if (fail) throw 7;
            return new Item();
        },
        1);
    EXPECT_THROW(pool.Take(), int);
    EXPECT_EQ(pool.get_Count(), 0u);
    fail = false;
    EXPECT_NE(pool.Take(), nullptr);  // the limit of 1 was not used up by the failure
}
