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

class PeopleWorkload : public TableEditWorkload<PeopleWorkload, People> {
  public:
    PeopleWorkload(u64 seed, PeopleDatabase& db) : TableEditWorkload(seed, kCrashLoaded), mDb(db) {}

  private:
    friend TableEditWorkload;

    PersonRow NewRow() {
        PersonRow row;
        row.a = static_cast<i32>(mRng());
        row.sNull = Below(4) == 0;
        if (!row.sNull) row.s = "p" + std::to_string(Below(100000));
        row.u = mNextUnique++;
        return row;
    }

    void Insert() {
        const PersonRow row = NewRow();
        mModel[InsertPerson(mDb.Table(), row)] = row;
    }

    void RemoveRecord(REC_ID r) { mDb.Table().Storage().RemoveRecord(r); }

    void Change(REC_ID r) {
        PersonRow& row = mModel[r];
        row.u = mNextUnique++;
        Value_long u(row.u);
        mDb.Table().Update(r, 3, &u);
    }

    void Flush() { Flushed([this] { mDb.Flush(); }, mModel); }

    PeopleDatabase& mDb;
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
