// Simulated power cuts while a compound index of a database changes (inserts, deletes, prefix
// removals): after every crash the reopened index holds exactly a flushed state and passes its
// self-check.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "../../LogicalFile/CrashDatabase.h"
#include "CompoundKit.h"
#include "CrashSeeds.h"
#include "Exceptions/Exceptions.h"
#include "FaultDisk.h"
#include "Interfaces/I_IndexIterator.h"
#include "ScratchFolder.h"
#include "Start/KernelStart.h"

namespace brik::test {
namespace {

constexpr u64 kCompoundIndexName = 0x0007000900000083ull;

using CompoundPair = std::tuple<i32, std::u16string, REC_ID>;
using CompoundState = std::vector<CompoundPair>;

class CompoundDatabase : public CrashDatabase<Index_Compound> {
  public:
    explicit CompoundDatabase(std::string path)
        : CrashDatabase(std::move(path), kCompoundIndexName,
                        [](smart_ptr<I_File> file) { return index_test::NewCompound(std::move(file)); }) {}

    Index_Compound* Index() const { return File(); }
};

CompoundState WalkCompound(Index_Compound& index) {
    CompoundState pairs;
    smart_ptr<I_IndexIterator> it = index.CreateIterator();
    smart_ptr<I_Value> value = index_test::Key(0, u"");
    bool starts = true;
    for (REC_ID id = it->First(); id != 0; id = it->Next(&starts)) {
        it->GetValue(value.get());
        const auto parts = index_test::Parts(value.get());
        pairs.emplace_back(parts.first, parts.second, id);
    }
    return pairs;
}

std::u16string CrashText(u32 n) {
    const std::string s = "k" + std::to_string(n);
    return std::u16string(s.begin(), s.end());
}

constexpr u32 kCompoundSteps = 40;
// A start of a few hundred pages, so a flush writes many of them and a cut falls inside one.
constexpr u32 kCompoundLoaded = 25000;
constexpr i32 kCompoundPrefixes = 300;

class CompoundWorkload : public FlushedStates<CompoundState> {
  public:
    CompoundWorkload(u64 seed, CompoundDatabase& db) : mRng(seed), mDb(db) {}

    void Populate() {
        for (u32 i = 0; i < kCompoundLoaded; ++i) Insert();
        Flush();
    }

    void Step() {
        const u32 op = Below(10);
        if (op == 0) {
            Flush();
            return;
        }
        if (op == 1) {
            RemovePrefix();
            return;
        }
        const u32 batch = 1 + Below(60);
        for (u32 i = 0; i < batch; ++i) {
            if (op < 7 || mModel.empty())
                Insert();
            else
                Remove();
        }
    }

  private:
    u32 Below(u32 n) { return static_cast<u32>(mRng() % n); }

    void Insert() {
        const i32 a = static_cast<i32>(Below(kCompoundPrefixes));
        const std::u16string b = CrashText(Below(1000));
        mDb.Index()->AddRecord(index_test::Key(a, b).get(), mNext);
        mModel.emplace(a, b, mNext++);
    }

    void Remove() {
        auto it = mModel.lower_bound(CompoundPair{static_cast<i32>(Below(kCompoundPrefixes)), u"", 0});
        if (it == mModel.end()) it = mModel.begin();
        mDb.Index()->DeleteRecord(index_test::Key(std::get<0>(*it), std::get<1>(*it)).get(), std::get<2>(*it));
        mModel.erase(it);
    }

    void RemovePrefix() {
        const i32 a = static_cast<i32>(Below(kCompoundPrefixes));
        mDb.Index()->RemoveByPrefix(index_test::Prefix(a).get());
        mModel.erase(mModel.lower_bound(CompoundPair{a, u"", 0}), mModel.lower_bound(CompoundPair{a + 1, u"", 0}));
    }

    void Flush() { Flushed([this] { mDb.Flush(); }, CompoundState(mModel.begin(), mModel.end())); }

    std::mt19937_64 mRng;
    CompoundDatabase& mDb;
    std::set<CompoundPair> mModel;
    REC_ID mNext = 1;
};

void RunCompoundCrash(const std::string& folder, u64 seed) {
    FaultDisk disk(folder + "/", seed);
    const auto crash = RunUntilCrash<CompoundDatabase, CompoundWorkload>(
        disk, folder, {seed, 23, seed % 2 == 0, kCompoundSteps, "compound.zdb"});
    SCOPED_TRACE(crash.where);

    CompoundDatabase db(folder + "/compound.zdb");
    if (!ReopenAfterCrash(db)) return;
    const CompoundState seen = WalkCompound(*db.Index());
    const bool matched = std::find(crash.acceptable.begin(), crash.acceptable.end(), seen) != crash.acceptable.end();
    EXPECT_TRUE(matched) << "the reopened index holds " << seen.size() << " pairs, not one of the flushed states";
    EXPECT_EQ(db.Index()->get_RecordCount(), seen.size());
    // Prefix searches over the reopened pages.
    for (i32 a = 0; a < kCompoundPrefixes; a += 37) {
        const auto n = std::count_if(seen.begin(), seen.end(), [a](const CompoundPair& p) { return std::get<0>(p) == a; });
        smart_ptr<I_RowSet> rows = db.Index()->FindByPrefix(index_test::Prefix(a).get());
        EXPECT_EQ(rows ? rows->get_Count() : 0u, static_cast<u32>(n)) << a;
    }
    EXPECT_TRUE(db.Index()->Diagnose(nullptr, 0));
    db.Close();
}

TEST(CompoundCrash, EveryCrashLeavesAFlushedIndex) {
    RunCrashSeeds("zcompoundcrash", 6, [](const std::string& folder, u64 seed) { RunCompoundCrash(folder, seed); });
}

}  // namespace
}  // namespace brik::test
