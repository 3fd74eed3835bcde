// The table object end to end on the test database: records written through the record buffer,
// flushed, reopened with the fields made again and walked back; and power cuts at seeded points
// that reopen to exactly a flushed state. ZELORA_TABLE_RECORDS sets the record count (100,000 in
// optimised builds, 20,000 in debug ones to keep them quick).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>

#include "../LogicalFile/CrashDatabase.h"
#include "CrashSeeds.h"
#include "FaultDisk.h"
#include "MeasuresDatabase.h"
#include "ScratchFolder.h"

namespace brik::test {
namespace tableobject {

u32 MeasureCount() {
    const char* text = std::getenv("ZELORA_TABLE_RECORDS");
    const long n = text ? std::atol(text) : 0;
#ifdef NDEBUG
    constexpr u32 kDefault = 100000;
#else
    constexpr u32 kDefault = 20000;
#endif
    return n > 0 ? static_cast<u32>(n) : kDefault;
}

MeasureRow MeasureFor(u32 i) {
    MeasureRow row;
    row.n = static_cast<i32>(i * 7919u % 1000003u) - 500000;
    row.x = i * 0.25 - 1000.5;
    row.kNull = i % 3 == 0;
    row.k = row.kNull ? 0 : static_cast<i32>(i) * -3;
    return row;
}

TEST(TableObjectEndToEnd, WrittenThroughTheBufferReadBackAfterReopen) {
    const u32 n = MeasureCount();
    ScratchFolder folder("ztableobject");
    const std::string path = folder.path() + "/measures.zdb";
    Measures model;
    {
        MeasuresDatabase db(path);
        db.Create(false);
        for (u32 i = 1; i <= n; ++i) {
            const MeasureRow row = MeasureFor(i);
            const REC_ID r = db.Add(row);
            ASSERT_EQ(r, i);
            model[r] = row;
        }
        // A few changed and removed, as the writes of later steps will.
        for (REC_ID r = 5; r <= n; r += 1000) {
            MeasureRow row = MeasureFor(r + 1);
            db.Change(r, row);
            model[r] = row;
        }
        for (REC_ID r = 7; r <= n; r += 10) {
            db.T().get_TableStorage()->RemoveRecord(r);
            model.erase(r);
        }
        db.Flush();
        db.Close();
    }
    MeasuresDatabase db(path);
    db.Open();
    ASSERT_TRUE(db.File());
    EXPECT_EQ(db.N().get_ID(), 3u);
    EXPECT_EQ(db.K().get_ID(), 5u);
    EXPECT_EQ(db.T().get_RecordCount(), model.size());
    EXPECT_TRUE(db.T().get_TableStorage()->Diagnose(nullptr));
    const Measures seen = db.ReadAll();
    ASSERT_EQ(seen.size(), model.size());
    EXPECT_TRUE(seen == model);
    db.Close();
}

constexpr u32 kMeasureCrashSteps = 30;
constexpr u32 kMeasureCrashLoaded = 800;

class MeasuresWorkload : public TableEditWorkload<MeasuresWorkload, Measures> {
  public:
    MeasuresWorkload(u64 seed, MeasuresDatabase& db) : TableEditWorkload(seed, kMeasureCrashLoaded), mDb(db) {}

  private:
    friend TableEditWorkload;

    MeasureRow NewRow() {
        MeasureRow row;
        row.n = static_cast<i32>(mRng());
        row.x = static_cast<double>(Below(1000000)) / 8.0;
        row.kNull = Below(4) == 0;
        row.k = row.kNull ? 0 : static_cast<i32>(Below(100000));
        return row;
    }

    void Insert() {
        const MeasureRow row = NewRow();
        mModel[mDb.Add(row)] = row;
    }

    void RemoveRecord(REC_ID r) { mDb.T().get_TableStorage()->RemoveRecord(r); }

    void Change(REC_ID r) {
        const MeasureRow row = NewRow();
        mDb.Change(r, row);
        mModel[r] = row;
    }

    void Flush() { Flushed([this] { mDb.Flush(); }, mModel); }

    MeasuresDatabase& mDb;
};

void RunMeasuresCrash(const std::string& folder, u64 seed) {
    FaultDisk disk(folder + "/", seed);
    const auto crash = RunUntilCrash<MeasuresDatabase, MeasuresWorkload>(
        disk, folder, {seed, 7, seed % 2 == 0, kMeasureCrashSteps, "measures.zdb"});
    SCOPED_TRACE(crash.where);

    MeasuresDatabase db(folder + "/measures.zdb");
    if (!ReopenAfterCrash(db)) return;
    EXPECT_TRUE(db.T().get_TableStorage()->Diagnose(nullptr));
    const Measures seen = db.ReadAll();
    EXPECT_EQ(db.T().get_RecordCount(), seen.size());
    const bool matched = std::find(crash.acceptable.begin(), crash.acceptable.end(), seen) != crash.acceptable.end();
    EXPECT_TRUE(matched) << "the reopened table holds " << seen.size() << " records, not one of the flushed states";
    db.Close();
}

TEST(TableObjectCrash, EveryCrashReopensToAFlushedState) {
    // The kernel runs for the whole program here.
    RunSeeds("ztableobjcrash", 8, [](const std::string& folder, u64 seed) { RunMeasuresCrash(folder, seed); });
}

}  // namespace tableobject
}  // namespace brik::test
