// Power cuts at seeded points while compound indexes are made, dropped and kept up by the record
// writes: the database reopens to a flushed state whose indexes, loaded again by position, hold
// exactly the table's records and pass their own self-check.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "../../LogicalFile/CrashDatabase.h"
#include "CrashSeeds.h"
#include "FaultDisk.h"
#include "MeasuresDatabase.h"
#include "ScratchFolder.h"
#include "Values/Compound/Value_Compound.h"

namespace brik::test {
namespace compoundcrash {

// The rows and the compound indexes in list order (name, which pair of fields).
struct State {
    Measures rows;
    std::vector<std::pair<std::string, int>> indexes;
    bool operator==(const State& o) const { return rows == o.rows && indexes == o.indexes; }
};

const char* const kFieldLists[] = {"n,k,", "k,n,"};

std::vector<I_Field*> FieldsOf(MeasuresDatabase& db, int which) {
    if (which == 0) return {&db.N(), &db.K()};
    return {&db.K(), &db.N()};
}

class IndexWorkload : public FlushedStates<State> {
  public:
    IndexWorkload(u64 seed, MeasuresDatabase& db) : mRng(seed), mDb(db) {}

    void Populate() {
        for (u32 i = 0; i < 300; ++i) Insert();
        Create();
        Flush();
    }
    void Step() {
        const u32 op = Below(10);
        if (op == 0) return Flush();
        if (op == 1 && mState.indexes.size() < 3) return Create();
        if (op == 2 && !mState.indexes.empty()) return Drop();
        const u32 batch = 1 + Below(20);
        for (u32 i = 0; i < batch; ++i) {
            if (op < 6 || mState.rows.empty()) Insert();
            else if (op < 8) Remove();
            else Change();
        }
    }

  private:
    u32 Below(u32 n) { return static_cast<u32>(mRng() % n); }
    MeasureRow NewRow() {
        MeasureRow row;
        row.n = static_cast<i32>(Below(50));
        row.x = Below(1000) / 4.0;
        row.kNull = Below(5) == 0;
        row.k = row.kNull ? 0 : static_cast<i32>(Below(100000));
        return row;
    }
    REC_ID Pick() {
        auto it = mState.rows.lower_bound(1 + Below(mState.rows.rbegin()->first));
        return it == mState.rows.end() ? mState.rows.begin()->first : it->first;
    }
    void Insert() {
        const MeasureRow row = NewRow();
        const REC_ID r = mDb.Add(row);
        mDb.T().IndexRecord(r, nullptr, 0);
        mState.rows[r] = row;
    }
    void Remove() {
        const REC_ID r = Pick();
        mDb.T().UnindexRecord(r, nullptr, 1);
        mDb.T().get_TableStorage()->RemoveRecord(r);
        mState.rows.erase(r);
    }
    void Change() {
        const REC_ID r = Pick();
        const MeasureRow row = NewRow();
        mDb.T().UnindexRecord(r, nullptr, 1);
        mDb.Change(r, row);
        mDb.T().IndexRecord(r, nullptr, 0);
        mState.rows[r] = row;
    }
    void Create() {
        const int which = static_cast<int>(Below(2));
        const std::string name = "C" + std::to_string(++mMade);
        mDb.T().CreateIndex(String(name.c_str()), FieldsOf(mDb, which), false);
        mState.indexes.emplace_back(name, which);
    }
    void Drop() {
        const u32 position = Below(static_cast<u32>(mState.indexes.size()));
        mDb.T().DropIndex(mDb.T().get_Index(position + 1));
        mState.indexes.erase(mState.indexes.begin() + position);
    }
    void Flush() { Flushed([this] { mDb.Flush(); }, mState); }

    std::mt19937_64 mRng;
    MeasuresDatabase& mDb;
    State mState;
    u32 mMade = 0;
};

// Whether the index holds record r under the key of its stored values.
bool Holds(Index_Imp* index, REC_ID r) {
    smart_ptr<I_Value> key = index->get_ValueTemplate()->Clone(false);
    auto* parts = static_cast<I_ValueCompound*>(key->QueryInterface(iid::I_ValueCompound));
    for (u16 i = 1; i <= index->get_FieldCount(); ++i) index->get_Field(i)->ReadValue(r, parts->get_SubValue(i));
    smart_ptr<I_RowSet> rows = index->FindAsArraySet(key.get(), 0xFFFFFFFFu);
    return rows && rows->Include(r);
}

void RunIndexCrash(const std::string& folder, u64 seed) {
    FaultDisk disk(folder + "/", seed);
    const auto crash =
        RunUntilCrash<MeasuresDatabase, IndexWorkload>(disk, folder, {seed, 11, false, 25, "measures.zdb"});
    SCOPED_TRACE(crash.where);

    MeasuresDatabase db(folder + "/measures.zdb");
    if (!ReopenAfterCrash(db)) return;
    const Measures seen = db.ReadAll();
    auto state = std::find_if(crash.acceptable.begin(), crash.acceptable.end(),
                              [&](const State& s) { return s.rows == seen; });
    ASSERT_NE(state, crash.acceptable.end()) << "the reopened table holds " << seen.size()
                                              << " records, not one of the flushed states";
    Table& t = db.T();
    t.put_IsLoading(true);
    for (const auto& [name, which] : state->indexes) t.LoadCompoundIndex(String(name.c_str()), false, String(kFieldLists[which]));
    t.put_IsLoading(false);
    for (u32 i = 1; i <= t.get_IndexCount(); ++i) {
        Index_Imp* index = t.get_Index(i);
        EXPECT_EQ(index->get_RecordCount(), seen.size()) << Utf8(index->get_Name());
        EXPECT_TRUE(index->Diagnose(nullptr, 4));
        // Keys with a NULL part are not searched by value.
        for (const auto& [r, row] : seen) {
            if (row.kNull) continue;
            if (!Holds(index, r)) {
                ADD_FAILURE() << Utf8(index->get_Name()) << " lacks record " << r;
                break;
            }
        }
    }
    db.Close();
}

TEST(CompoundIndexCrash, EveryCrashReopensToAFlushedState) {
    CrashKernel kernel;
    RunSeeds("zcompoundcrash", 6, [](const std::string& folder, u64 seed) { RunIndexCrash(folder, seed); });
}

}  // namespace compoundcrash
}  // namespace brik::test
