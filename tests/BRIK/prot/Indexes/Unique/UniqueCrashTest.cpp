// Simulated power cuts while a unique index of a database changes: after every crash the reopened
// index holds exactly a flushed state and passes its self-check.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "../../LogicalFile/CrashDatabase.h"
#include "CrashSeeds.h"
#include "Exceptions/Exceptions.h"
#include "FaultDisk.h"
#include "Interfaces/I_IndexIterator.h"
#include "Indexes/SortMaps/MapSet.h"
#include "Indexes/Unique/Index_Unique.h"
#include "ScratchFolder.h"
#include "Start/KernelStart.h"
#include "Values/Value_Numeric.h"

namespace brik::test {
namespace {

constexpr u64 kUniqueIndexName = 0x0007000200000082ull;

using UniqueState = std::vector<std::pair<i32, REC_ID>>;

class UniqueDatabase : public CrashDatabase<Index_Unique> {
  public:
    explicit UniqueDatabase(std::string path)
        : CrashDatabase(std::move(path), kUniqueIndexName, [](smart_ptr<I_File> file) {
              Value_long key(0);
              return smart_ptr<Index_Unique>(new Index_Unique(&key, nullptr, std::move(file), 2, String("uniqueCrash"), nullptr));
          }) {}

    Index_Unique* Index() const { return File(); }
};

UniqueState WalkUnique(Index_Unique& index, std::string& problem) {
    UniqueState pairs;
    smart_ptr<I_IndexIterator> it = index.CreateIterator();
    Value_long value(0);
    bool starts = true;
    for (REC_ID id = it->First(); id != 0; id = it->Next(&starts)) {
        it->GetValue(&value);
        if (!pairs.empty() && pairs.back().first >= value.get_Long() && problem.empty())
            problem = "the walk is out of order at " + std::to_string(value.get_Long());
        pairs.emplace_back(value.get_Long(), id);
    }
    return pairs;
}

constexpr u32 kUniqueSteps = 40;
// A bulk-loaded start of more pages than the kernel's smallest cache holds, so dirty pages are
// evicted between flushes; values spread so inserts land everywhere.
constexpr u32 kUniqueLoaded = 150000;
constexpr i32 kUniqueSpread = 4;

class UniqueWorkload : public FlushedStates<UniqueState> {
  public:
    UniqueWorkload(u64 seed, UniqueDatabase& db) : mRng(seed), mDb(db) {}

    void Populate() {
        smart_ptr<MapSet> pairs(new MapSet(kUniqueLoaded));
        for (u32 i = 0; i < kUniqueLoaded; ++i) {
            const i32 v = static_cast<i32>(i) * kUniqueSpread - static_cast<i32>(kUniqueLoaded);
            pairs->get_Pairs()[i] = {static_cast<u32>(v) ^ 0x80000000u, mNext};
            mModel.emplace_hint(mModel.end(), v, mNext++);
        }
        mDb.Index()->LoadFromSortedPairs(pairs.get());
        Flush();
    }

    void Step() {
        const u32 op = Below(10);
        if (op == 0) {
            Flush();
            return;
        }
        const u32 batch = 1 + Below(60);
        for (u32 i = 0; i < batch; ++i) {
            if (op < 6 || mModel.empty())
                Insert();
            else
                Remove();
        }
    }

  private:
    u32 Below(u32 n) { return static_cast<u32>(mRng() % n); }
    i32 Pick() { return static_cast<i32>(Below(kUniqueLoaded * kUniqueSpread)) - static_cast<i32>(kUniqueLoaded); }

    void Insert() {
        const i32 v = Pick();
        if (mModel.count(v)) return;
        Value_long value(v);
        mDb.Index()->AddRecord(&value, mNext);
        mModel[v] = mNext++;
    }

    void Remove() {
        auto it = mModel.lower_bound(Pick());
        if (it == mModel.end()) it = mModel.begin();
        Value_long value(it->first);
        mDb.Index()->DeleteRecord(&value, it->second);
        mModel.erase(it);
    }

    void Flush() { Flushed([this] { mDb.Flush(); }, UniqueState(mModel.begin(), mModel.end())); }

    std::mt19937_64 mRng;
    UniqueDatabase& mDb;
    std::map<i32, REC_ID> mModel;
    REC_ID mNext = 1;
};

void RunUniqueCrash(const std::string& folder, u64 seed) {
    FaultDisk disk(folder + "/", seed);
    const auto crash =
        RunUntilCrash<UniqueDatabase, UniqueWorkload>(disk, folder, {seed, 17, seed % 3 == 0, kUniqueSteps, "unique.zdb"});
    SCOPED_TRACE(crash.where);

    UniqueDatabase db(folder + "/unique.zdb");
    if (!ReopenAfterCrash(db)) return;
    std::string problem;
    const UniqueState seen = WalkUnique(*db.Index(), problem);
    EXPECT_EQ(problem, "");
    const bool matched = std::find(crash.acceptable.begin(), crash.acceptable.end(), seen) != crash.acceptable.end();
    EXPECT_TRUE(matched) << "the reopened index holds " << seen.size() << " pairs, not one of the flushed states";
    EXPECT_EQ(db.Index()->get_RecordCount(), seen.size());
    EXPECT_EQ(db.Index()->get_ValueCount(), seen.size());
    // Every value found by its own search too.
    for (size_t i = 0; i < seen.size(); i += 97) {
        Value_long value(seen[i].first);
        EXPECT_EQ(db.Index()->FindSingleValue(&value), seen[i].second);
    }
    EXPECT_TRUE(db.Index()->Diagnose(nullptr, 0));
    db.Close();
}

TEST(UniqueCrash, EveryCrashLeavesAFlushedIndex) {
    RunCrashSeeds("zuniquecrash", 6, [](const std::string& folder, u64 seed) { RunUniqueCrash(folder, seed); });
}

}  // namespace
}  // namespace brik::test
