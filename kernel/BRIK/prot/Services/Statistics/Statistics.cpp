#include "Services/Statistics/Statistics.h"

#include <string>

#include "Exceptions/Exceptions.h"

namespace brik {

Server_Statistics gServerStatistics;
Kernel_Statistics gKernelStatistics;

Statistics::Statistics(unsigned int count) : Statistics(0, count) {}

Statistics::Statistics(Statistic_Kind kind, unsigned int count)
    : mCounters(new std::atomic<long long>[count]), mCount(count), mKind(kind) {
    for (unsigned int i = 0; i < count; ++i) mCounters[i].store(0);
}

Statistics::Statistics(const Statistics& other) : Statistics(other.GetKind(), other.mCount) {
    for (unsigned int i = 0; i < mCount; ++i) mCounters[i].store(other.mCounters[i].load());
}

Statistics& Statistics::operator=(const Statistics& other) {
    if (this == &other) return *this;
    if (mCount != other.mCount) {
        mCounters.reset(new std::atomic<long long>[other.mCount]);
        mCount = other.mCount;
    }
    for (unsigned int i = 0; i < mCount; ++i) mCounters[i].store(other.mCounters[i].load());
    mKind = other.GetKind();
    return *this;
}

Statistics::~Statistics() = default;

Statistics Statistics::CloneInit() const { return Statistics(0u); }

// An index past the kind's counters would write foreign memory.
void Statistics::Check(unsigned int i) const {
    if (i >= mCount)
        ThrowInternalError(ERR_INTERNAL_ERROR, __FILE__, "brik::Statistics", __LINE__,
                           ("counter " + std::to_string(i) + " of " + std::to_string(mCount)).c_str());
}

long long Statistics::Get(unsigned int i) const {
    Check(i);
    return mCounters[i].load(std::memory_order_relaxed);
}

void Statistics::Increment(unsigned int i) {
    Check(i);
    mCounters[i].fetch_add(1);
}

void Statistics::Add(unsigned int i, long long n) {
    Check(i);
    mCounters[i].fetch_add(n);
}

void Statistics::Decrement(unsigned int i) {
    Check(i);
    mCounters[i].fetch_sub(1);
}

void Statistics::Set(unsigned int i, long long v) {
    Check(i);
    mCounters[i].exchange(v);
}

Statistics Statistics::GetDifference(const Statistics& earlier) const {
    Statistics result = CloneInit();
    const unsigned int n = std::min(result.mCount, mCount);
    for (unsigned int i = 0; i < n; ++i) {
        const long long before = i < earlier.mCount ? earlier.mCounters[i].load() : 0;
        result.mCounters[i].store(mCounters[i].load() - before);
    }
    return result;
}

namespace {

const StatisticsDictItem kKernelDict[] = {
    {0, "CACHE DIRTY PAGES"}, {0, "CACHE FLUSH"}, {0, "CACHE FOUND PAGES"}, {0, "CACHE LOCKED PAGES"},
    {0, "CACHE NEW PAGES"}, {0, "CACHE READ PAGES"}, {0, "CACHE REQUEST READ"}, {0, "CACHE REQUEST WRITE"},
    {0, "CACHE WRITE PAGES"}, {0, "WARNINGS"}, {0, "CACHE VERSION PAGES"}, {0, "SEGMENTMAP RBTree NODES"},
    {0, "CACHE RBTree NODES (ALL PAGES)"}, {0, "STARTED TRANSACTIONS"}, {0, "COMMITTED TRANSACTIONS"},
    {0, "ROLLBACKED TRANSACTIONS"}};

const StatisticsDictItem kServerDict[] = {{0, "CONNECT"}, {0, "DISCONNECT"}};

const StatisticsDictItem kDbDict[] = {
    {1, "CREATE INDEX STYLE"}, {1, "CREATE KEYVALUE"}, {1, "CREATE LINK"}, {1, "CREATE STORED PROCEDURE"},
    {1, "CREATE TABLE"}, {1, "CREATE TABLE SYSTEM"}, {1, "CREATE TABLE TMP"}, {1, "CREATE TRIGGER"},
    {1, "CREATE VIEW"}, {1, "CREATE TYPE"}, {1, "CREATE UDF_Aggr FUNCTION"}, {1, "DROP INDEX STYLE"},
    {1, "DROP KEYVALUE"}, {1, "DROP LINK"}, {1, "DROP STORED PROCEDURE"}, {1, "DROP TABLE"},
    {1, "DROP TABLE SYSTEM"}, {1, "DROP TABLE TMP"}, {1, "DROP TRIGGER"}, {1, "DROP VIEW"},
    {1, "DROP TYPE"}, {1, "DROP UDF_Aggr FUNCTION"}, {1, "EXECUTE"}, {1, "FLUSH"}, {0, "POOL_USAGE"},
    {1, "SELECT"}};

const StatisticsDictItem kTableDict[] = {
    {0, "ADD RECORD"}, {1, "CREATE CONSTRAINT"}, {1, "CREATE FIELD"}, {0, "DELETE RECORD"},
    {1, "DROP CONSTRAINT"}, {1, "DROP FIELD"}, {1, "FLUSH"}, {1, "LOCK RECORD"}, {1, "LOCK SET"},
    {1, "SORT"}, {1, "UNLOCK RECORD"}, {1, "UNLOCK SET"}, {0, "UPDATE RECORD"}, {1, "CREATE KEYVALUE"},
    {1, "DROP KEYVALUE"}, {1, "FIND COMPOUND INDEXED"}};

const StatisticsDictItem kLinkDict[] = {
    {1, "COUNT LINKED"}, {1, "FIND ALL LINKED"}, {1, "FIND EXCLUSIVELY LINKED"}, {1, "FIND LINKED"},
    {1, "FLUSH"}, {0, "LINK RECORDS"}, {0, "UNLINK RECORDS"}, {1, "CREATE KEYVALUE"}, {1, "DROP KEYVALUE"}};

const StatisticsDictItem kIndexDict[] = {{0, "ADD PAIR"}, {0, "DELETE PAIR"}, {1, "FIND RANGE"},
                                         {1, "FIND VALUE"}, {1, "VALUE EXISTS"}, {1, "LOAD PAGE"},
                                         {1, "LOAD PAGE SAME"}};

const StatisticsDictItem kFieldDict[] = {{1, "FIND INDEXED"}, {1, "FIND NOT INDEXED"}, {1, "FIND NULLS"},
                                         {0, "READ VALUE"}, {0, "WRITE VALUE"}};

template <size_t N>
const StatisticsDictItem* Dict(const StatisticsDictItem (&items)[N], unsigned int* count) {
    if (count) *count = static_cast<unsigned int>(N);
    return items;
}

}  // namespace

const StatisticsDictItem* GetStatisticsDict(Statistic_Kind kind, unsigned int* count) {
    switch (kind) {
        case Db_Statistics::kKind: return Dict(kDbDict, count);
        case Table_Statistics::kKind: return Dict(kTableDict, count);
        case Link_Statistics::kKind: return Dict(kLinkDict, count);
        case Field_Statistics::kKind: return Dict(kFieldDict, count);
        case Index_Statistics::kKind: return Dict(kIndexDict, count);
        case Server_Statistics::kKind: return Dict(kServerDict, count);
        case Kernel_Statistics::kKind: return Dict(kKernelDict, count);
        default:
            if (count) *count = 0;
            return nullptr;
    }
}

}  // namespace brik
