#include <gtest/gtest.h>

#include <cstring>

#include "Platform/GlobalMemory/GlobalMemory.h"

using namespace brik;

TEST(GlobalMemory, Lifecycle) {
    GlobalHandle h = GlobalMemAlloc(kGMemMoveable | kGMemZeroInit, 64);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(GlobalMemIsValid(h));
    EXPECT_EQ(GlobalMemSize(h), 64u);
    EXPECT_EQ(GlobalMemLockCount(h), 0u);
    auto* p = static_cast<u8*>(GlobalMemLock(h));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(p[i], 0);
    std::memset(p, 0x5A, 64);
    auto* again = static_cast<u8*>(GlobalMemLock(h));
    EXPECT_EQ(again, p);  // the same address while it lives
    EXPECT_EQ(GlobalMemLockCount(h), 2u);
    EXPECT_TRUE(GlobalMemUnlock(h));   // still locked once
    EXPECT_FALSE(GlobalMemUnlock(h));  // now unlocked
    EXPECT_FALSE(GlobalMemUnlock(h));  // not locked at all
    p = static_cast<u8*>(GlobalMemLock(h));
    EXPECT_EQ(p[63], 0x5A);
    GlobalMemUnlock(h);
    EXPECT_EQ(GlobalMemFree(h), nullptr);
}

TEST(GlobalMemory, DeadAndForeignHandlesAreRefused) {
    GlobalHandle h = GlobalMemAlloc(0, 16);
    ASSERT_EQ(GlobalMemFree(h), nullptr);
    EXPECT_FALSE(GlobalMemIsValid(h));
    EXPECT_EQ(GlobalMemLock(h), nullptr);
    EXPECT_EQ(GlobalMemSize(h), 0u);
    EXPECT_EQ(GlobalMemFree(h), h);  // a second free fails, it does not free twice
    int local = 0;
    EXPECT_EQ(GlobalMemLock(&local), nullptr);
    EXPECT_EQ(GlobalMemFree(&local), static_cast<GlobalHandle>(&local));
    EXPECT_EQ(GlobalMemLock(nullptr), nullptr);
    EXPECT_EQ(GlobalMemFree(nullptr), nullptr);
}

TEST(GlobalMemory, EmptyBlockAndLockerScope) {
    GlobalHandle h = GlobalMemAlloc(0, 0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalMemSize(h), 0u);
    {
        GlobalMemLocker lock(h);
        EXPECT_NE(lock.get(), nullptr);
        EXPECT_EQ(lock.size(), 0u);
        EXPECT_EQ(GlobalMemLockCount(h), 1u);
    }
    EXPECT_EQ(GlobalMemLockCount(h), 0u);
    GlobalMemFree(h);
    GlobalMemLocker dead(h);
    EXPECT_EQ(dead.get(), nullptr);
    EXPECT_EQ(dead.size(), 0u);
}
