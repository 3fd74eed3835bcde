// Simulated power cuts while a table of a BLOB column and a var-char column changes: after every
// crash the values reopen to exactly a flushed state and the segment and var-char files pass their
// self-checks, with no segment lost or taken twice.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "../../LogicalFile/CrashDatabase.h"
#include "CrashSeeds.h"
#include "FaultDisk.h"
#include "LongTableDatabase.h"

namespace brik::test {
namespace long_value_crash {

constexpr u32 kSteps = 16;
constexpr u32 kLoaded = 200;

class LongWorkload : public FlushedStates<Rows> {
  public:
    LongWorkload(u64 seed, LongDatabase& db) : mRng(seed), mDb(db) {}

    void Populate() {
        for (u32 i = 0; i < kLoaded; ++i) Insert();
        Flush();
    }
    void Step() {
        const u32 op = Below(8);
        if (op == 0) {
            Flush();
            return;
        }
        for (u32 i = 0, n = 1 + Below(20); i < n; ++i) {
            if (op < 4 || mModel.empty()) Insert();
            else if (op < 6) Remove();
            else Rewrite();
        }
    }

  private:
    u32 Below(u32 n) { return static_cast<u32>(mRng() % n); }
    Row NewRow() {
        Row row;
        if (Below(5) != 0) row.blob.assign(Below(5000) + 1, static_cast<char>('a' + Below(26)));
        row.text.assign(Below(101), static_cast<char>('A' + Below(26)));
        row.items.assign(Below(3) == 0 ? Below(3000) : Below(kInlineItem), static_cast<char>('0' + Below(10)));
        return row;
    }
    REC_ID Pick() {
        auto it = mModel.lower_bound(1 + Below(mModel.rbegin()->first));
        return it == mModel.end() ? mModel.begin()->first : it->first;
    }
    void Insert() {
        const REC_ID r = mDb.Records().NewRecID();
        if (r > mDb.Records().get_PhysicalRecordCount()) {
            mDb.Blob().SetRecordCount(r);
            mDb.Text().SetRecordCount(r);
            mDb.Items().SetRecordCount(r);
        }
        const Row row = NewRow();
        mDb.Write(r, row);
        mDb.Records().MarkRecord(r);
        mModel[r] = row;
    }
    void Remove() {
        const REC_ID r = Pick();
        mDb.Write(r, Row{});  // the fields let go of the record's values
        mDb.Records().RemoveRecord(r);
        mDb.SizeColumns();
        mModel.erase(r);
    }
    void Rewrite() {
        const REC_ID r = Pick();
        mModel[r] = NewRow();
        mDb.Write(r, mModel[r]);
    }
    void Flush() { Flushed([this] { mDb.Flush(); }, mModel); }

    std::mt19937_64 mRng;
    LongDatabase& mDb;
    Rows mModel;
};

void RunLongCrash(const std::string& folder, u64 seed) {
    FaultDisk disk(folder + "/", seed);
    const auto crash =
        RunUntilCrash<LongDatabase, LongWorkload>(disk, folder, {seed, 7, seed % 2 == 1, kSteps, "docs.zdb"});
    SCOPED_TRACE(crash.where);

    LongDatabase db(folder + "/docs.zdb");
    if (!ReopenAfterCrash(db)) return;
    EXPECT_TRUE(db.Records().Diagnose(nullptr));
    const Rows seen = db.ReadAll();
    const bool matched = std::find(crash.acceptable.begin(), crash.acceptable.end(), seen) != crash.acceptable.end();
    EXPECT_TRUE(matched) << "the reopened table holds " << seen.size() << " records, not one of the flushed states";

    db.ExpectSegmentsOwned();
    db.Close();
}

TEST(LongValueCrash, EveryCrashLeavesFlushedValues) {
    RunCrashSeeds("zlongcrash", 6, [](const std::string& folder, u64 seed) { RunLongCrash(folder, seed); });
}

}  // namespace long_value_crash
}  // namespace brik::test
