#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "../Cache/CacheTestSupport.h"
#include "Deadline.h"
#include "Exceptions/Exceptions.h"
#include "FakeRecords.h"
#include "FileIterators/FileIterator_Cached.h"
#include "Interfaces/Formula.h"
#include "Interfaces/Predicate_Field.h"
#include "Sets/ArraySet.h"
#include "Sets/I_Set.h"
#include "Threads/ThreadPool.h"
#include "Values/Value_Numeric.h"

namespace brik {
namespace {

using namespace cachetest;

constexpr u32 kPage = 4096;

struct KindCase {
    u32 kind;
    bool canRead;
    bool canWrite;
};

class CachedKinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(CachedKinds, FactoryGivesTheCachedIteratorOfTheKind) {
    const KindCase c = GetParam();
    Cache cache(65536, 4096, 1);
    smart_ptr<RecordingFile> f = PatternFile(cache, 100);
    smart_ptr<I_FileIterator> it = MakeFileIterator(smart_ptr<I_File>(f.get()), c.kind);
    ASSERT_TRUE(it);
    auto* cached = dynamic_cast<FileIterator_Cached_Base*>(it.get());
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(cached->get_Cache(), &cache);
    EXPECT_EQ(it->get_CanRead(), c.canRead);
    EXPECT_EQ(it->get_CanWrite(), c.canWrite);
    char b[4] = {};
    if (c.canRead) {
        EXPECT_EQ(it->Read(b, 4), 4u);
        EXPECT_EQ(b[0], PatternByte(0));
    } else {
        EXPECT_THROW(it->Read(b, 4), xInternalError);
    }
    it->put_Position(0);
    if (c.canWrite) {
        EXPECT_EQ(it->Write("wxyz", 4), 4u);
    } else {
        EXPECT_THROW(it->Write("wxyz", 4), xInternalError);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, CachedKinds,
                         ::testing::Values(KindCase{1, true, true}, KindCase{2, true, true}, KindCase{3, true, false},
                                           KindCase{4, true, false}, KindCase{5, false, true},
                                           KindCase{6, false, true}));

TEST(CachedIterator, NoIteratorForAKindOutsideOneToSix) {
    Cache cache(65536, 4096, 1);
    smart_ptr<RecordingFile> f = PatternFile(cache, 100);
    for (u32 kind : {0u, 7u, 100u}) EXPECT_FALSE(MakeFileIterator(smart_ptr<I_File>(f.get()), kind)) << kind;
}

TEST(CachedIterator, ReadAcrossAPageBoundaryTakesBothPages) {
    Cache cache(65536, 4096, 1);
    smart_ptr<RecordingFile> f = PatternFile(cache, 3 * kPage);
    smart_ptr<I_FileIterator> it = MakeFileIterator(smart_ptr<I_File>(f.get()), 1);
    it->put_Position(4090);
    char b[10];
    EXPECT_EQ(it->Read(b, 10), 10u);
    for (u32 i = 0; i < 10; ++i) EXPECT_EQ(b[i], PatternByte(4090 + i)) << i;
    EXPECT_EQ(it->get_Position(), 4100u);
    EXPECT_EQ(f->reads, 2u);
    // Reading past the end gives zeros and still the whole count.
    it->put_Position(3 * kPage - 2);
    EXPECT_EQ(it->Read(b, 6), 6u);
    EXPECT_EQ(b[1], PatternByte(3 * kPage - 1));
    EXPECT_EQ(std::string(b + 2, 4), std::string(4, '\0'));
}

TEST(CachedIterator, WritingIntoAnEmptyFileSetsLengthAndValidLengths) {
    Cache cache(65536, 4096, 1);
    smart_ptr<RecordingFile> f = PatternFile(cache, 0);
    File_Aspect_Cached* a = AspectOf(f.get());
    smart_ptr<I_FileIterator> it = MakeFileIterator(smart_ptr<I_File>(f.get()), 1);
    std::vector<char> data(5000);
    for (u32 i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 13);
    EXPECT_EQ(it->Write(data.data(), 5000), 5000u);
    EXPECT_EQ(f->get_Length(), 5000u);
    EXPECT_EQ(cache.GetPage(a, 0, kAccessRead)->validLength, 4096u);
    EXPECT_EQ(cache.GetPage(a, 4096, kAccessRead)->validLength, 904u);
    it->Flush();
    ASSERT_EQ(f->writeRanges.size(), 2u);
    EXPECT_EQ(f->writeRanges[1], std::make_pair(u64(4096), 904u));
    std::vector<char> back(5000);
    f->Read(back.data(), 0, 5000);
    EXPECT_EQ(back, data);
}

TEST(CachedIterator, TypedWriteAcrossAPageBoundaryIsSplit) {
    Cache cache(65536, 4096, 1);
    smart_ptr<RecordingFile> f = PatternFile(cache, 0);
    smart_ptr<I_FileIterator> it = MakeFileIterator(smart_ptr<I_File>(f.get()), 1);
    it->put_Position(4094);
    it->Write_ulong(0xAABBCCDDu);
    it->Write_ushort(0x1122);
    EXPECT_EQ(it->get_Position(), 4100u);
    EXPECT_EQ(f->get_Length(), 4100u);
    it->Flush();
    u32 v = 0;
    u16 w = 0;
    f->Read(reinterpret_cast<char*>(&v), 4094, 4);
    f->Read(reinterpret_cast<char*>(&w), 4098, 2);
    EXPECT_EQ(v, 0xAABBCCDDu);
    EXPECT_EQ(w, 0x1122u);
}

TEST(CachedIterator, PositioningAloneLoadsNothing) {
    Cache cache(65536, 4096, 1);
    smart_ptr<RecordingFile> f = PatternFile(cache, 4 * kPage);
    smart_ptr<I_FileIterator> it = MakeFileIterator(smart_ptr<I_File>(f.get()), 1);
    char b;
    it->Read(&b, 1);
    LockedPage before = it->LockPage(1);
    it->UnlockPage();
    it->put_Position(100);  // same page: kept
    LockedPage same = it->LockPage(1);
    it->UnlockPage();
    EXPECT_EQ(same.page.get(), before.page.get());
    it->put_Position(3 * kPage);
    it->MoveForward(10);
    EXPECT_EQ(f->reads, 1u);
    it->Read(&b, 1);
    EXPECT_EQ(b, PatternByte(3 * kPage + 10));
    EXPECT_EQ(f->reads, 2u);
}

TEST(CachedIterator, LockedPageIsPinnedAndCounted) {
    Cache cache(65536, 4096, 1);
    smart_ptr<RecordingFile> f = PatternFile(cache, 2 * kPage);
    smart_ptr<I_FileIterator> it = MakeFileIterator(smart_ptr<I_File>(f.get()), 1);
    it->put_Position(kPage + 5);
    {
        LockedPage p = it->LockPage(1);
        EXPECT_EQ(p.cache, &cache);
        ASSERT_TRUE(p.page);
        EXPECT_EQ(p.page->offset, u64(kPage));
        EXPECT_EQ(p.bytes, cache.PtrOf(p.page.get()));
        EXPECT_EQ(p.bytes[5], PatternByte(kPage + 5));
        EXPECT_EQ(cache.get_LockedPageCount(), 1u);
        // The record's pin and the iterator's slot.
        EXPECT_EQ(p.page->pins.load(), 2u);
        it->UnlockPage();
    }
    EXPECT_EQ(cache.get_LockedPageCount(), 0u);
}

TEST(CachedIterator, EvictedCurrentPageIsFetchedAgain) {
    Cache cache(65536, 4096, 1);
    smart_ptr<RecordingFile> f = PatternFile(cache, 40 * kPage);
    smart_ptr<I_FileIterator> first = MakeFileIterator(smart_ptr<I_File>(f.get()), 1);
    smart_ptr<I_FileIterator> second = MakeFileIterator(smart_ptr<I_File>(f.get()), 1);
    char b;
    first->Read(&b, 1);
    std::vector<char> all(40 * kPage);
    second->Read(all.data(), static_cast<u32>(all.size()));
    EXPECT_EQ(all[39 * kPage], PatternByte(39 * kPage));
    EXPECT_EQ(first->Read(&b, 1), 1u);
    EXPECT_EQ(b, PatternByte(1));
    EXPECT_TRUE(cache.Diagnoze());
}

TEST(CachedIterator, ShorterLengthDropsPagesPastIt) {
    Cache cache(65536, 4096, 1);
    smart_ptr<RecordingFile> f = PatternFile(cache, 3 * kPage);
    File_Aspect_Cached* a = AspectOf(f.get());
    smart_ptr<I_FileIterator> it = MakeFileIterator(smart_ptr<I_File>(f.get()), 1);
    std::vector<char> all(3 * kPage);
    it->Read(all.data(), static_cast<u32>(all.size()));
    EXPECT_EQ(a->get_CachedPageCount(), 3u);
    it->put_Length(5000);
    EXPECT_EQ(a->get_CachedPageCount(), 2u);
    EXPECT_EQ(cache.GetPage(a, kPage, kAccessRead)->validLength, 904u);
}

TEST(CachedIterator, PageLimitKeepsTheFileSmallInTheCache) {
    Cache cache(65536, 4096, 1);
    smart_ptr<RecordingFile> f = PatternFile(cache, 8 * kPage);
    File_Aspect_Cached* a = AspectOf(f.get());
    smart_ptr<I_FileIterator> it = MakeFileIterator(smart_ptr<I_File>(f.get()), 2);
    static_cast<FileIterator_Cached_Base*>(it.get())->put_PageLimit(2);
    for (u32 i = 0; i < 8; ++i) {
        char b;
        it->put_Position(u64(i) * kPage);
        it->Read(&b, 1);
        EXPECT_EQ(b, PatternByte(u64(i) * kPage));
        EXPECT_LE(a->get_CachedPageCount(), 2u) << i;
    }
}

TEST(CachedIterator, CloneStartsAtTheSamePositionWithoutAPage) {
    Cache cache(65536, 4096, 1);
    smart_ptr<RecordingFile> f = PatternFile(cache, 2 * kPage);
    smart_ptr<I_FileIterator> it = MakeFileIterator(smart_ptr<I_File>(f.get()), 1);
    it->put_Position(kPage + 1);
    char b;
    it->Read(&b, 1);
    smart_ptr<I_FileIterator> copy = it->Clone();
    EXPECT_EQ(copy->get_Position(), kPage + 2u);
    EXPECT_TRUE(copy->IsAt(*it));
    EXPECT_FALSE(copy->IsBefore(*it));
    EXPECT_TRUE(copy->IsAtOrBefore(*it));
    copy->Read(&b, 1);
    EXPECT_EQ(b, PatternByte(kPage + 2));
}

// ---------------------------------------------------------------- scans

struct IdsFormula : public FormulaWithPredicate {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(IdsFormula)

  public:
    using FormulaWithPredicate::FormulaWithPredicate;
    bool OnRecord(u32, const I_Value&) override { return false; }
    void AcceptRecord(u32 id) override { ids.push_back(id); }
    std::vector<u32> ids;
};

class DivisiblePredicate : public Predicate_Field {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(DivisiblePredicate)

  public:
    explicit DivisiblePredicate(u32 by) : mBy(by) {}
    bool get_ExcludesNulls() const override { return false; }
    bool MatchRaw(const void* value) override {
        u32 v;
        std::memcpy(&v, value, 4);
        return v % mBy == 0;
    }
    bool Match(const I_Value&) override { return false; }

  private:
    u32 mBy;
};

struct ScanCase {
    u32 values;
    u32 first;
    bool pool;
    bool restricted = false;  // only the ids that are multiples of 5
};

// Scans a file of u32 values i * 7 + 1 for multiples of 3 from record first; gives what the scan
// found and what a value-by-value check expects.
struct ScanOutcome {
    std::vector<u32> found;
    std::vector<u32> expected;
};

ScanOutcome ScanMultiplesOfThree(u32 count, u32 first, bool restricted = false) {
    Cache cache(65536, 4096, 1);
    smart_ptr<RecordingFile> f(new RecordingFile());
    f->Create();
    new File_Aspect_Cached(static_cast<I_File*>(f.get()), &cache);
    std::vector<u32> values(count);
    for (u32 i = 0; i < count; ++i) values[i] = i * 7 + 1;
    {
        smart_ptr<I_FileIterator> w = MakeFileIterator(smart_ptr<I_File>(f.get()), 1);
        w->Write(reinterpret_cast<const char*>(values.data()), count * 4);
    }
    smart_ptr<IdsFormula> formula(new IdsFormula(smart_ptr<Predicate_Field>(new DivisiblePredicate(3))));
    ArraySet fives;
    for (u32 id = 5; id <= count; id += 5) fives.Append(id);
    smart_ptr<FakeRecords> records(new FakeRecords(first, restricted ? &fives : nullptr));
    smart_ptr<I_Value> value(new Value_ulong());
    smart_ptr<I_FileIterator> it = MakeFileIterator(smart_ptr<I_File>(f.get()), 1);
    it->ScanForward(formula.get(), records.get(), value.get());
    ScanOutcome outcome;
    outcome.found = formula->ids;
    for (u32 id = first; id <= count; ++id)
        if (values[id - 1] % 3 == 0 && (!restricted || id % 5 == 0)) outcome.expected.push_back(id);
    return outcome;
}

class CachedScan : public ::testing::TestWithParam<ScanCase> {};

TEST_P(CachedScan, FindsTheSameRecordsAsAValueByValueScan) {
    const ScanCase c = GetParam();
    ThreadPool* saved = GetGlobalThreadPool();
    std::unique_ptr<ThreadPool> pool;
    if (c.pool && !saved) {
        pool = std::make_unique<ThreadPool>(3);
        SetGlobalThreadPool(pool.get());
    }
    if (!c.pool) SetGlobalThreadPool(nullptr);
    const ScanOutcome outcome = ScanMultiplesOfThree(c.values, c.first, c.restricted);
    EXPECT_EQ(outcome.found, outcome.expected);
    SetGlobalThreadPool(saved);
}

INSTANTIATE_TEST_SUITE_P(Cases, CachedScan,
                         ::testing::Values(ScanCase{2048, 1, false}, ScanCase{2048, 1, true},
                                           ScanCase{70000, 5, true}, ScanCase{70000, 1030, false},
                                           ScanCase{3, 1, true}, ScanCase{70000, 7, true, true},
                                           ScanCase{70000, 7, false, true}));

// Scans that run inside pool tasks, as many as there are workers and one more: each scan's chunks
// go to the same pool, so a scan waiting for them must not leave them to the busy workers.
class ScanInsidePoolTasks : public ::testing::TestWithParam<unsigned> {};

TEST_P(ScanInsidePoolTasks, EveryScanFinishesWithItsRecords) {
    const unsigned workers = GetParam();
    ThreadPool pool(workers);
    ThreadPool* saved = GetGlobalThreadPool();
    SetGlobalThreadPool(&pool);
    // 300,000 values fill three scan chunks of 128 pages.
    testing::RunWithDeadline("scans inside pool tasks", [&] {
        std::vector<std::future<ScanOutcome>> scans;
        for (unsigned i = 0; i <= workers; ++i)
            scans.push_back(zasync([i] { return ScanMultiplesOfThree(300000, 1 + i * 1000); }));
        for (unsigned i = 0; i <= workers; ++i) {
            const ScanOutcome outcome = scans[i].get();
            EXPECT_EQ(outcome.found, outcome.expected) << "scan " << i;
            EXPECT_FALSE(outcome.found.empty());
        }
    });
    SetGlobalThreadPool(saved);
}

INSTANTIATE_TEST_SUITE_P(Workers, ScanInsidePoolTasks, ::testing::Values(1u, 2u, 8u));

}  // namespace
}  // namespace brik
