// Simulated power cuts while a stored table changes (records added, removed and changed, the
// unique index following): after every crash the table reopens to exactly a flushed state, its
// record file passes its self-check and its index agrees with its values.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "../LogicalFile/CrashDatabase.h"
#include "CrashSeeds.h"
#include "FaultDisk.h"
#include "PeopleTable.h"

namespace brik::test {
namespace {

constexpr u32 kCrashSteps = 30;
constexpr u32 kCrashLoaded = 1500;

class PeopleWorkload : public FlushedStates<People> {
  public:
    PeopleWorkload(u64 seed, PeopleDatabase& db) : mRng(seed), mDb(db) {}

    void Populate() {
        for (u32 i = 0; i < kCrashLoaded; ++i) Insert();
        Flush();
    }

    void Step() {
        const u32 op = Below(10);
        if (op == 0) {
            Flush();
            return;
        }
        const u32 batch = 1 + Below(40);
        for (u32 i = 0; i < batch; ++i) {
            if (op < 5 || mModel.empty()) Insert();
            else if (op < 8) Remove();
            else Change();
        }
    }

  private:
    u32 Below(u32 n) { return static_cast<u32>(mRng() % n); }

    PersonRow NewRow() {
        PersonRow row;
        row.a = static_cast<i32>(mRng());
        row.sNull = Below(4) == 0;
        if (!row.sNull) row.s = "p" + std::to_string(Below(100000));
        row.u = mNextUnique++;
        return row;
    }

    REC_ID Pick() {
        auto it = mModel.lower_bound(1 + Below(mModel.rbegin()->first));
        return it == mModel.end() ? mModel.begin()->first : it->first;
    }

    void Insert() {
        const PersonRow row = NewRow();
        mModel[InsertPerson(mDb.Table(), row)] = row;
    }

    void Remove() {
        const REC_ID r = Pick();
        mDb.Table().Storage().RemoveRecord(r);
        mModel.erase(r);
    }

    void Change() {
        const REC_ID r = Pick();
        PersonRow& row = mModel[r];
        row.u = mNextUnique++;
        Value_long u(row.u);
        mDb.Table().Update(r, 3, &u);
    }

    void Flush() { Flushed([this] { mDb.Flush(); }, mModel); }

    std::mt19937_64 mRng;
    PeopleDatabase& mDb;
    People mModel;
    i32 mNextUnique = 1;
};

void RunPeopleCrash(const std::string& folder, u64 seed) {
    FaultDisk disk(folder + "/", seed);
    const auto crash = RunUntilCrash<PeopleDatabase, PeopleWorkload>(
        disk, folder, {seed, 5, seed % 2 == 0, kCrashSteps, "people.zdb"});
    SCOPED_TRACE(crash.where);

    PeopleDatabase db(folder + "/people.zdb");
    if (!ReopenAfterCrash(db)) return;
    FakeTable& t = db.Table();
    EXPECT_TRUE(t.Storage().Diagnose(nullptr));
    const People seen = ReadPeople(t);
    EXPECT_EQ(t.Storage().get_RecordCount(), seen.size());
    EXPECT_EQ(t.Storage().get_PhysicalRecordCount(), seen.empty() ? 0u : seen.rbegin()->first);
    const bool matched = std::find(crash.acceptable.begin(), crash.acceptable.end(), seen) != crash.acceptable.end();
    EXPECT_TRUE(matched) << "the reopened table holds " << seen.size() << " records, not one of the flushed states";
    ExpectIndexAgrees(t, seen);
    db.Close();
}

TEST(TableStorageCrash, EveryCrashLeavesAFlushedTable) {
    RunCrashSeeds("ztablecrash", 8, [](const std::string& folder, u64 seed) { RunPeopleCrash(folder, seed); });
}

}  // namespace
}  // namespace brik::test
