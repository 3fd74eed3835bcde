// Simulated power cuts while a not-unique index of a database changes: after every crash the
// reopened index holds exactly a flushed state and passes its self-check.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "../../LogicalFile/CrashDatabase.h"
#include "CrashSeeds.h"
#include "Exceptions/Exceptions.h"
#include "FaultDisk.h"
#include "IndexModel.h"
#include "Indexes/NotUnique/Index_NotUnique.h"
#include "ScratchFolder.h"
#include "Start/KernelStart.h"
#include "Sets/ArraySet.h"

namespace brik::test {
namespace {

constexpr u64 kCrashIndexName = 0x0007000200000061ull;

using PairSet = std::set<std::pair<i32, REC_ID>>;
// A flushed state: the pairs in index order.
using PairList = std::vector<std::pair<i32, REC_ID>>;

class IndexDatabase : public CrashDatabase<Index_NotUnique> {
  public:
    explicit IndexDatabase(std::string path)
        : CrashDatabase(std::move(path), kCrashIndexName, [](smart_ptr<I_File> file) {
              smart_ptr<I_Value> key = LongValue(0);
              return smart_ptr<Index_NotUnique>(
                  new Index_NotUnique(key.get(), nullptr, std::move(file), 3, String("crashIndex"), nullptr));
          }) {}

    Index_NotUnique* Index() const { return File(); }
};

constexpr u32 kCrashSteps = 40;
// Values whose records fill runs of big pages, and records of small values beside them: the
// index outgrows the kernel's smallest cache, so dirty pages are evicted between flushes.
constexpr u32 kRunValues = 120;
constexpr u32 kRunRecords = 2100;
constexpr u32 kSmallRecords = 1500;

// Inserts and removes in batches, with a flush now and then.
class IndexWorkload : public FlushedStates<PairList> {
  public:
    IndexWorkload(u64 seed, IndexDatabase& db) : mRng(seed), mDb(db) {}

    void Populate() {
        for (u32 k = 0; k < kRunValues; ++k) {
            const i32 v = static_cast<i32>(k * 1000);
            smart_ptr<ArraySet> records(new ArraySet(kRunRecords));
            for (u32 i = 0; i < kRunRecords; ++i) {
                records->Append(mNext);
                mPairs.emplace_hint(mPairs.end(), v, mNext++);  // ascending
            }
            smart_ptr<I_Value> value = LongValue(v);
            mDb.Index()->AddValueWithSet(value.get(), records);
        }
        for (u32 i = 0; i < kSmallRecords; ++i) Insert();
        Flush();
    }

    void Step() {
        const u32 op = static_cast<u32>(mRng() % 10);
        if (op == 0) {
            Flush();
            return;
        }
        const u32 batch = 1 + static_cast<u32>(mRng() % 40);
        for (u32 i = 0; i < batch; ++i) {
            if (op < 6 || mPairs.empty())
                Insert();
            else
                Remove();
        }
    }

  private:
    void Insert() {
        // Either a value of a big run or a small one of its own, anywhere among them.
        const i32 v = mRng() % 4 == 0 ? static_cast<i32>((mRng() % kRunValues) * 1000)
                                      : static_cast<i32>(mRng() % (kRunValues * 1000)) - 500;
        smart_ptr<I_Value> value = LongValue(v);
        mDb.Index()->AddRecord(value.get(), mNext);
        mPairs.emplace(v, mNext++);
    }

    void Remove() {
        // A random pair: the first at or after a random point of the key space.
        const std::pair<i32, REC_ID> at(static_cast<i32>(mRng() % (kRunValues * 1000)) - 500,
                                        static_cast<REC_ID>(mRng() % mNext));
        auto it = mPairs.lower_bound(at);
        if (it == mPairs.end()) it = mPairs.begin();
        smart_ptr<I_Value> value = LongValue(it->first);
        mDb.Index()->DeleteRecord(value.get(), it->second);
        mPairs.erase(it);
    }

    void Flush() {
        Flushed([this] { mDb.Flush(); }, PairList(mPairs.begin(), mPairs.end()));
    }

    std::mt19937_64 mRng;
    IndexDatabase& mDb;
    PairSet mPairs;
    REC_ID mNext = 1;
};

// The index's pairs in index order, as the walk reads them.
PairList Walk(I_Index& index, std::string& problem) {
    PairList pairs;
    smart_ptr<I_IndexIterator> it = index.CreateIterator();
    smart_ptr<I_Value> value = index.get_ValueTemplate()->Clone(false);
    std::pair<i32, REC_ID> last(INT_MIN, 0);
    bool starts = true;
    for (REC_ID id = it->First(); id != 0; id = it->Next(&starts)) {
        it->GetValue(value.get());
        const std::pair<i32, REC_ID> pair(value->get_Long(), id);
        if (!pairs.empty() && !(last < pair) && problem.empty())
            problem = "the walk is out of order at (" + std::to_string(pair.first) + ", " + std::to_string(id) + ")";
        pairs.push_back(pair);
        last = pair;
    }
    return pairs;
}

void RunIndexCrash(const std::string& folder, u64 seed) {
    FaultDisk disk(folder + "/", seed);
    const auto crash =
        RunUntilCrash<IndexDatabase, IndexWorkload>(disk, folder, {seed, 11, seed % 3 == 0, kCrashSteps, "index.zdb"});
    SCOPED_TRACE(crash.where);

    IndexDatabase db(folder + "/index.zdb");
    if (!ReopenAfterCrash(db)) return;
    std::string problem;
    const PairList seen = Walk(*db.Index(), problem);
    EXPECT_EQ(problem, "");
    const PairList* matched = nullptr;
    for (const PairList& state : crash.acceptable)
        if (state == seen) matched = &state;
    std::string expected;
    for (const PairList& state : crash.acceptable) expected += std::to_string(state.size()) + " pairs; ";
    EXPECT_NE(matched, nullptr) << "the reopened index holds " << seen.size() << " pairs, not one of the flushed states: "
                                << expected;
    if (matched) {
        const IndexPairs model(matched->begin(), matched->end());
        EXPECT_EQ(CompareCounts(*db.Index(), model), "");
        EXPECT_EQ(CompareValues(*db.Index(), model), "");
        EXPECT_EQ(CompareRanges(*db.Index(), model, seed, 20), "");
    }
    EXPECT_TRUE(db.Index()->Diagnose(nullptr, 0));
    db.Close();
}

TEST(NotUniqueCrash, EveryCrashLeavesAFlushedIndex) {
    RunCrashSeeds("zindexcrash", 8, [](const std::string& folder, u64 seed) { RunIndexCrash(folder, seed); });
}

}  // namespace
}  // namespace brik::test
