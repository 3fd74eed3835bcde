#include <gtest/gtest.h>

#include <cstring>

#include "Exceptions/Exceptions.h"
#include "Services/Statistics/Statistics.h"

namespace brik {
namespace {

TEST(Statistics, KindsAndCounterCounts) {
    struct Case {
        Statistics s;
        Statistic_Kind kind;
        unsigned int count;
    };
    const Case cases[] = {{Statistics(0u).CloneInit(), 0, 0},       {Db_Statistics().CloneInit(), 1, 26},
                          {Table_Statistics().CloneInit(), 2, 16},  {Link_Statistics().CloneInit(), 3, 9},
                          {Field_Statistics().CloneInit(), 4, 5},   {Index_Statistics().CloneInit(), 5, 7},
                          {Trigger_Statistics().CloneInit(), 6, 1}, {SP_Statistics().CloneInit(), 7, 1},
                          {View_Statistics().CloneInit(), 8, 1},    {Server_Statistics().CloneInit(), 9, 2},
                          {Kernel_Statistics().CloneInit(), 10, 16}, {UDF_Aggr_Statistics().CloneInit(), 11, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.s.GetKind(), c.kind);
        ASSERT_EQ(c.s.get_Count(), c.count) << c.kind;
        for (unsigned int i = 0; i < c.count; ++i) EXPECT_EQ(c.s.Get(i), 0);
    }
}

TEST(Statistics, CloneInitOfServerInstanceIsZeroed) {
    gServerStatistics.Increment(0);
    Statistics clone = gServerStatistics.CloneInit();
    EXPECT_EQ(clone.GetKind(), 9u);
    EXPECT_EQ(clone.get_Count(), 2u);
    EXPECT_EQ(clone.Get(0), 0);
    gServerStatistics.Decrement(0);
}

TEST(Statistics, CountingAndDifference) {
    Table_Statistics t;
    t.Increment(3);
    t.Increment(3);
    t.Decrement(3);
    EXPECT_EQ(t.Get(3), 1);
    Statistics before(t);
    EXPECT_EQ(before.GetKind(), 2u);
    for (int i = 0; i < 3; ++i) t.Increment(0);
    Statistics diff = t.GetDifference(before);
    EXPECT_EQ(diff.GetKind(), 2u);
    EXPECT_EQ(diff.Get(0), 3);
    for (unsigned int i = 1; i < 16; ++i) EXPECT_EQ(diff.Get(i), 0);
    t.Set(5, -7);
    EXPECT_EQ(t.Get(5), -7);
    Statistics assigned(0u);
    assigned = t;
    EXPECT_EQ(assigned.GetKind(), 2u);
    EXPECT_EQ(assigned.get_Count(), 16u);
    EXPECT_EQ(assigned.Get(5), -7);
}

TEST(Statistics, IndexOutsideTheCountersIsRefused) {
    Field_Statistics f;
    EXPECT_THROW(f.Increment(5), xInternalError);
    EXPECT_THROW(f.Get(99), xInternalError);
}

TEST(Statistics, Dictionaries) {
    unsigned int n = 0;
    const StatisticsDictItem* k = GetStatisticsDict(10, &n);
    ASSERT_EQ(n, 16u);
    EXPECT_STREQ(k[11].name, "SEGMENTMAP RBTree NODES");
    EXPECT_STREQ(k[9].name, "WARNINGS");
    const StatisticsDictItem* d = GetStatisticsDict(1, &n);
    ASSERT_EQ(n, 26u);
    EXPECT_EQ(d[24].level, 0);
    EXPECT_STREQ(d[24].name, "POOL_USAGE");
    EXPECT_EQ(d[25].level, 1);
    const StatisticsDictItem* s = GetStatisticsDict(9, &n);
    ASSERT_EQ(n, Server_Statistics::sElementCount);
    EXPECT_STREQ(s[1].name, "DISCONNECT");
    EXPECT_EQ(GetStatisticsDict(6, &n), nullptr);
    EXPECT_EQ(n, 0u);
}

}  // namespace
}  // namespace brik
