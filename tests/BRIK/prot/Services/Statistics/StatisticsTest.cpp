#include <gtest/gtest.h>

#include <cstring>

#include <thread>
#include <vector>

#include "Exceptions/Exceptions.h"
#include "Files/File.h"
#include "LowLevel/Volume/VolumeOnFile/VolumeOnFile.h"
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

TEST(Statistics, ConcurrentCountingLosesNothingAndCopiesSeeWholeValues) {
    Index_Statistics s;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&s] {
            for (int i = 0; i < 20000; ++i) {
                s.Increment(0);
                s.Decrement(1);
                if (i % 100 == 0) {
                    Statistics copy(s);  // a copy taken meanwhile is always a whole statistics value
                    EXPECT_EQ(copy.get_Count(), 7u);
                }
            }
        });
    for (std::thread& th : threads) th.join();
    EXPECT_EQ(s.Get(0), 80000);
    EXPECT_EQ(s.Get(1), -80000);
}

TEST(Statistics, SegmentMapEntryCountReturnsToItsStartAfterVolumeWork) {
    const long long before = gKernelStatistics.Get(kstat::kSegmentMapNodes);
    {
        smart_ptr<VolumeOnFile> v(new VolumeOnFile(4, smart_ptr<I_File>(new File_RAM())));
        v->put_SegmentSize(4096);
        v->Create();
        std::vector<smart_ptr<I_File>> files;
        for (u64 name = 1; name <= 5; ++name) {
            files.push_back(v->CreateEmbeddedFile(0x100 + name));
            files.back()->Create();
        }
        const std::vector<char> bytes(9000, 'x');
        for (int round = 0; round < 3; ++round)
            for (auto& f : files) f->Write(bytes.data(), f->get_Length(), static_cast<u32>(bytes.size()));
        files[1]->Close();
        files[1]->ThrowOut();
        files[3]->put_Length(100);
        files.clear();
        v->Close();
    }
    EXPECT_EQ(gKernelStatistics.Get(kstat::kSegmentMapNodes), before);
}

}  // namespace
}  // namespace brik
