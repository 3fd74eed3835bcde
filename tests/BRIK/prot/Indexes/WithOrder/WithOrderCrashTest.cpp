// Simulated power cuts while a with-order index of a database changes: after every crash the
// reopened index holds exactly a flushed state (lists in their stored order) and passes its self-check.
#include <gtest/gtest.h>

#include <algorithm>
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
#include "Interfaces/I_IndexIterator.h"
#include "Indexes/WithOrder/Index_NotUnique_WithOrder.h"
#include "ScratchFolder.h"
#include "Start/KernelStart.h"
#include "Sets/ArraySet.h"
#include "Values/Value_Numeric.h"

namespace brik::test {
namespace {

constexpr u64 kOrderedIndexName = 0x0007000200000081ull;

// The pairs in the order the index walk reads them.
using OrderedPairs = std::vector<std::pair<i32, REC_ID>>;

class OrderedDatabase : public CrashDatabase<Index_NotUnique_WithOrder> {
  public:
    explicit OrderedDatabase(std::string path)
        : CrashDatabase(std::move(path), kOrderedIndexName, [](smart_ptr<I_File> file) {
              Value_long key(0);
              return smart_ptr<Index_NotUnique_WithOrder>(
                  new Index_NotUnique_WithOrder(&key, nullptr, std::move(file), 8, String("orderedCrash"), nullptr));
          }) {}

    Index_NotUnique_WithOrder* Index() const { return File(); }
};

OrderedPairs WalkOrdered(Index_NotUnique_WithOrder& index) {
    OrderedPairs pairs;
    smart_ptr<I_IndexIterator> it = index.CreateIterator();
    Value_long value(0);
    bool starts = true;
    for (REC_ID id = it->First(); id != 0; id = it->Next(&starts)) {
        it->GetValue(&value);
        pairs.emplace_back(value.get_Long(), id);
    }
    return pairs;
}

smart_ptr<I_Set> OrderedSet(const std::vector<REC_ID>& ids) {
    smart_ptr<ArraySet> set(new ArraySet(static_cast<u32>(ids.size())));
    for (REC_ID r : ids) set->Append(r);
    return smart_ptr<I_Set>(set.get());
}

constexpr u32 kOrderedSteps = 40;
// Runs of big pages and short lists beside them: the index outgrows the kernel's smallest cache,
// so dirty pages are evicted between flushes.
constexpr u32 kOrderedRuns = 120;
constexpr u32 kOrderedRunLength = 2100;
constexpr u32 kOrderedValues = 4000;

// Whole lists replaced and single records removed in batches, with a flush now and then.
class OrderedWorkload : public FlushedStates<OrderedPairs> {
  public:
    OrderedWorkload(u64 seed, OrderedDatabase& db) : mRng(seed), mDb(db) {}

    void Populate() {
        for (u32 k = 0; k < kOrderedRuns; ++k) Replace(static_cast<i32>(k * (kOrderedValues / kOrderedRuns)), kOrderedRunLength);
        for (u32 i = 0; i < 300; ++i) Replace(Pick(), 1 + Below(30));
        Flush();
    }

    void Step() {
        const u32 op = Below(10);
        if (op == 0) {
            Flush();
            return;
        }
        const u32 batch = 1 + Below(20);
        for (u32 i = 0; i < batch; ++i) {
            if (op < 6 || mLists.empty()) {
                const u32 kind = Below(20);
                Replace(Pick(), kind == 0 ? 1100 + Below(2500) : kind < 3 ? 0 : 1 + Below(40));
            } else {
                Remove();
            }
        }
    }

  private:
    u32 Below(u32 n) { return static_cast<u32>(mRng() % n); }
    i32 Pick() { return static_cast<i32>(Below(kOrderedValues)); }

    void Replace(i32 v, u32 length) {
        std::vector<REC_ID> list(length);
        for (REC_ID& r : list) r = mNext++;
        std::shuffle(list.begin(), list.end(), mRng);
        Value_long value(v);
        mDb.Index()->SetRecIDsOrdered(&value, OrderedSet(list));
        if (list.empty())
            mLists.erase(v);
        else
            mLists[v] = list;
    }

    void Remove() {
        auto it = mLists.lower_bound(Pick());
        if (it == mLists.end()) it = mLists.begin();
        std::vector<REC_ID>& list = it->second;
        const size_t at = Below(static_cast<u32>(list.size()));
        Value_long value(it->first);
        mDb.Index()->DeleteRecord(&value, list[at]);
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(at));
        if (list.empty()) mLists.erase(it);
    }

    void Flush() {
        const OrderedPairs state = WalkOrdered(*mDb.Index());
        Flushed([this] { mDb.Flush(); }, state);
    }

    std::mt19937_64 mRng;
    OrderedDatabase& mDb;
    std::map<i32, std::vector<REC_ID>> mLists;
    REC_ID mNext = 1;
};

void RunOrderedCrash(const std::string& folder, u64 seed) {
    FaultDisk disk(folder + "/", seed);
    const auto crash = RunUntilCrash<OrderedDatabase, OrderedWorkload>(
        disk, folder, {seed, 13, seed % 3 == 0, kOrderedSteps, "ordered.zdb"});
    SCOPED_TRACE(crash.where);

    OrderedDatabase db(folder + "/ordered.zdb");
    if (!ReopenAfterCrash(db)) return;
    const OrderedPairs seen = WalkOrdered(*db.Index());
    const bool matched = std::find(crash.acceptable.begin(), crash.acceptable.end(), seen) != crash.acceptable.end();
    EXPECT_TRUE(matched) << "the reopened index holds " << seen.size() << " pairs, not one of the flushed states";
    std::set<i32> values;
    for (const auto& p : seen) values.insert(p.first);
    EXPECT_EQ(db.Index()->get_RecordCount(), seen.size());
    EXPECT_EQ(db.Index()->get_ValueCount(), values.size());
    EXPECT_TRUE(db.Index()->Diagnose(nullptr, 0));
    db.Close();
}

TEST(WithOrderCrash, EveryCrashLeavesAFlushedIndex) {
    RunCrashSeeds("zorderedcrash", 6, [](const std::string& folder, u64 seed) { RunOrderedCrash(folder, seed); });
}

}  // namespace
}  // namespace brik::test
