// Event counters of one kind of object, bumped without locks and read by SHOW STATISTICS.
#pragma once

#include <atomic>
#include <memory>

#include "Base/Types.h"

namespace brik {

using Statistic_Kind = u32;

// One counter's level and name in a kind's dictionary.
struct StatisticsDictItem {
    u16 level;
    const char* name;
};

class Statistics {
  public:
    explicit Statistics(unsigned int count = 0);
    Statistics(const Statistics& other);
    Statistics& operator=(const Statistics& other);
    virtual ~Statistics();

    // A new value of the same kind with as many counters, all 0.
    virtual Statistics CloneInit() const;
    virtual Statistic_Kind GetKind() const { return mKind; }

    unsigned int get_Count() const { return mCount; }
    long long Get(unsigned int i) const;
    void Increment(unsigned int i);
    void Decrement(unsigned int i);
    // n at once: for counts gathered elsewhere (per thread) and handed over in batches.
    void Add(unsigned int i, long long n);
    void Set(unsigned int i, long long v);
    // This minus earlier, counter by counter (counters earlier lacks count as 0).
    Statistics GetDifference(const Statistics& earlier) const;

  protected:
    Statistics(Statistic_Kind kind, unsigned int count);

  private:
    void Check(unsigned int i) const;

    std::unique_ptr<std::atomic<long long>[]> mCounters;
    unsigned int mCount = 0;
    Statistic_Kind mKind = 0;
};

#define BRIK_STATISTICS_CLASS(Name, Kind, Count)                      \
    class Name : public Statistics {                                  \
      public:                                                         \
        static constexpr Statistic_Kind kKind = Kind;                 \
        static constexpr unsigned int sElementCount = Count;          \
        Name() : Statistics(kKind, Count) {}                          \
        Statistics CloneInit() const override { return Name(); }      \
    };

BRIK_STATISTICS_CLASS(Db_Statistics, 1, 26)
BRIK_STATISTICS_CLASS(Table_Statistics, 2, 16)
BRIK_STATISTICS_CLASS(Link_Statistics, 3, 9)
BRIK_STATISTICS_CLASS(Field_Statistics, 4, 5)
BRIK_STATISTICS_CLASS(Index_Statistics, 5, 7)
BRIK_STATISTICS_CLASS(Trigger_Statistics, 6, 1)
BRIK_STATISTICS_CLASS(SP_Statistics, 7, 1)
BRIK_STATISTICS_CLASS(View_Statistics, 8, 1)
BRIK_STATISTICS_CLASS(Server_Statistics, 9, 2)
BRIK_STATISTICS_CLASS(Kernel_Statistics, 10, 16)
BRIK_STATISTICS_CLASS(UDF_Aggr_Statistics, 11, 1)

#undef BRIK_STATISTICS_CLASS

// Counter indexes of the kernel statistics.
namespace kstat {
inline constexpr unsigned int kCacheLockedPages = 3;
inline constexpr unsigned int kWarnings = 9;
inline constexpr unsigned int kSegmentMapNodes = 11;
}  // namespace kstat

// Level and name of each counter by kind; null for kinds without a dictionary.
const StatisticsDictItem* GetStatisticsDict(Statistic_Kind kind, unsigned int* count);

extern Server_Statistics gServerStatistics;
extern Kernel_Statistics gKernelStatistics;

}  // namespace brik
