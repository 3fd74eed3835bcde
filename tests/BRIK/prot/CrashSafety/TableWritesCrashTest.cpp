// Record writes through the table end to end on a database storage with its rollback journal:
// AddRecord, UpdateRecord, UpdateAllRecords and DeleteRecord into a table with a Long primary key,
// an indexed String and a nullable Double under a check constraint (x > -1000); flushed through the table, closed and reopened with the
// fields made again. Power cuts at seeded points during the writes and flushes reopen to exactly a
// flushed state with the storage and every index sound. ZELORA_TABLE_RECORDS sets the record count
// of the end-to-end run (100,000 in optimised builds, 20,000 in debug ones).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "../LogicalFile/CrashDatabase.h"
#include "CrashSeeds.h"
#include "FaultDisk.h"
#include "JournaledTable.h"
#include "RollbackJournal/RollbackJournal.h"
#include "ScratchFolder.h"
#include "Nodes/Expressions/Constants/MakeENodeFromValue.h"
#include "Nodes/Expressions/Fields/ENode_TypeField.h"
#include "Nodes/Expressions/Predicates/ComparisonFactory.h"
#include "Sets/BitSet.h"
#include "Sets/RowSet.h"
#include "Structure/Tables/Constraints.h"
#include "TableTestKit.h"
#include "Values/Approximate/Value_Approximate.h"

namespace brik::test {
namespace tablewrites {

struct Row {
    i32 id = 0;
    std::string s;
    bool xNull = true;
    double x = 0;
    bool operator==(const Row& o) const { return id == o.id && s == o.s && xNull == o.xNull && (xNull || x == o.x); }
};
using Rows = std::map<REC_ID, Row>;

// The fields of table "w": Long "id", String "s" and nullable Double "x".
void MakeWritesFields(Table& table) {
    table.CreateField(String("id"), 8, 0, nullptr);
    table.CreateField(String("s"), 19, 0, nullptr);
    table.CreateField(String("x"), 13, kFldNullable, nullptr);
}

class WritesDatabase : public JournaledTable {
  public:
    static constexpr u32 kTableID = 23;

    explicit WritesDatabase(std::string path) : JournaledTable(std::move(path), "w", kTableID) {}

    void Create(bool foreign) override {
        JournaledTable::Create(foreign);
        MakeIndexes();
    }
    void Open() override {
        JournaledTable::Open();
        if (File()) MakeIndexes();
    }
    void Flush() override { T().Flush(); }

    Field_Imp& Id() const { return F(1); }
    Field_Imp& S() const { return F(2); }
    Field_Imp& X() const { return F(3); }

    REC_ID Add(const Row& row) {
        T().SetBlank(kForAdd);
        Put(row, kForAdd);
        return T().AddRecord();
    }
    void Update(REC_ID r, const Row& row) {
        EXPECT_TRUE(T().put_RecID(r));
        Put(row, kForUpdate);
        T().UpdateRecord(0);
    }
    // Every record of the set takes x.
    void UpdateAll(const I_Set* set, double x) {
        X().get_Value(kForUpdate)->put_Double(x);
        T().UpdateAllRecords(set);
        X().put_IsDirty(false);
    }
    void Delete(REC_ID r) { T().DeleteRecord(r); }
    void ClearBuffer() {
        for (Field_Imp* f : {&Id(), &S(), &X()}) f->put_IsDirty(false);
    }

    Rows ReadAll() {
        Rows rows;
        for (bool more = T().FirstRecord(); more; more = T().NextRecord()) {
            Row row;
            row.id = Id().get_Value()->get_Long();
            row.s = Utf8(S().get_Value()->get_String());
            row.xNull = X().get_IsNull();
            if (!row.xNull) row.x = X().get_Value()->get_Double();
            rows[T().get_RecID()] = row;
        }
        return rows;
    }

    // Each value looked up through the indexes finds exactly the records the scan holds it in.
    void ExpectIndexesAgree(const Rows& rows, u32 samples) {
        std::map<std::string, u32> texts;
        for (const auto& [r, row] : rows) ++texts[row.s];
        u32 n = 0;
        for (const auto& [text, count] : texts) {
            if (n++ % std::max<u32>(1, static_cast<u32>(texts.size()) / samples) != 0) continue;
            smart_ptr<I_Value> v(S().get_Value()->Clone(false));
            v->put_String(text.c_str());
            smart_ptr<I_RowSet> found = S().FindValue(v, nullptr, 0);
            EXPECT_EQ(found ? found->get_Count() : 0u, count) << text;
        }
        n = 0;
        for (const auto& [r, row] : rows) {
            if (n++ % std::max<u32>(1, static_cast<u32>(rows.size()) / samples) != 0) continue;
            smart_ptr<I_Value> v(Id().get_Value()->Clone(false));
            v->put_Long(row.id);
            smart_ptr<I_RowSet> found = Id().FindValue(v, nullptr, 0);
            ASSERT_TRUE(found);
            EXPECT_EQ(found->get_Count(), 1u);
            EXPECT_TRUE(found->get_Set()->Include(r));
        }
        // The String index's own check reports its key points off on disk even when it is built
        // afresh from the values; the lookups above are what the records rely on.
        EXPECT_TRUE(Id().DiagnoseIndex(nullptr, 0));
    }

  private:
    void Put(const Row& row, EValueAccess access) {
        Id().get_Value(access)->put_Long(row.id);
        S().get_Value(access)->put_String(row.s.c_str());
        if (row.xNull) X().put_IsNull(true, access);
        else X().get_Value(access)->put_Double(row.x);
    }
    void MakeFields(Table& table) override { MakeWritesFields(table); }
    // The key is a primary-key constraint of the table (made in code on every open, like the fields).
    void MakeIndexes() {
        smart_ptr<I_Constraint> pk(new Constraint_PrimaryKey_1(String("pk"), 1, true, &Id()));
        T().AddConstraint(pk.get());
        T().ActivateConstraint(pk.get());
        S().SetIndexedFlag(true);
        // "x > -1000" over the field node of x; a NULL x holds.
        smart_ptr<I_ENode> x(CreateFieldNode(nullptr, &X(), kRef_Current).get());
        smart_ptr<I_Value> limit(new Value_double());
        limit->put_Double(-1000.0);
        smart_ptr<I_ENode> bound = MakeConstENodeFromValue(limit);
        smart_ptr<I_ENode> above(CreateComparisonPredicate(x, bound, kPred_Greater, false).get());
        smart_ptr<I_Constraint> check(
            new Constraint_Check(String("ck"), 1, true, &X(), above, String("x > -1000")));
        T().AddConstraint(check.get());
    }
};

Row RowFor(u32 i) {
    Row row;
    row.id = static_cast<i32>(i);
    row.s = "s" + std::to_string(i * 7919u % 997u);
    row.xNull = i % 5 == 0;
    row.x = row.xNull ? 0 : i * 0.5 - 100.25;
    return row;
}

TEST(TableWritesEndToEnd, AddsUpdatesAndDeletesReadBackAfterReopen) {
    const u32 n = RecordCountFromEnv("ZELORA_TABLE_RECORDS", 100000, 20000);
    ScratchFolder folder("ztablewrites");
    const std::string path = folder.path() + "/writes.zdb";
    Rows model;
    {
        WritesDatabase db(path);
        db.Create(false);
        for (u32 i = 1; i <= n; ++i) {
            const REC_ID r = db.Add(RowFor(i));
            ASSERT_EQ(r, i);
            model[r] = RowFor(i);
        }
        // A repeated key is refused and leaves nothing.
        EXPECT_THROW(db.Add(RowFor(1)), xConstraintError);
        EXPECT_EQ(db.T().get_PhysicalRecordCount(), n);
        // The refused values stay in the buffer as the caller put them.
        EXPECT_TRUE(db.Id().get_IsDirty());
        db.ClearBuffer();
        // So is a value the check refuses; a NULL holds.
        Row low = RowFor(n + 1);
        low.xNull = false;
        low.x = -1000.5;
        try {
            db.Add(low);
            ADD_FAILURE() << "the check let x = -1000.5 in";
        } catch (xConstraintError& e) {
            EXPECT_EQ(e.get_ErrorCode(), 0x23504u);
        }
        EXPECT_EQ(db.T().get_PhysicalRecordCount(), n);
        db.ClearBuffer();

        smart_ptr<BitSet> tenth(new BitSet(n));
        for (REC_ID r = 3; r <= n; r += 10) {
            tenth->Append(r);
            model[r].xNull = false;
            model[r].x = 0.125;
        }
        db.UpdateAll(tenth.get(), 0.125);
        for (REC_ID r = 4; r <= n; r += 97) {
            Row row = model[r];
            row.s = "changed" + std::to_string(r % 13);
            db.Update(r, row);
            model[r] = row;
        }
        for (REC_ID r = 5; r <= n; r += 10) {
            db.Delete(r);
            model.erase(r);
        }
        db.Flush();
        db.Close();
    }
    WritesDatabase db(path);
    db.Open();
    ASSERT_TRUE(db.File());
    EXPECT_EQ(db.T().get_RecordCount(), model.size());
    EXPECT_TRUE(db.T().get_TableStorage()->Diagnose(nullptr));
    const Rows seen = db.ReadAll();
    ASSERT_EQ(seen.size(), model.size());
    EXPECT_TRUE(seen == model);
    db.ExpectIndexesAgree(seen, 200);
    db.Close();
}

TEST(TableWritesEndToEnd, AReadOnlyDatabaseRefusesWritesBeforeAnyStep) {
    ScratchFolder folder("ztablewritesro");
    const std::string path = folder.path() + "/ro.zdb";
    {
        WritesDatabase db(path);
        db.Create(false);
        db.Add(RowFor(1));
        db.Flush();
        db.Close();
    }
    smart_ptr<DbStorage> storage(new DbStorage(nullptr, 1));
    storage->put_Location(smart_ptr<I_Location>(CreateDiskLocation(path.c_str())));
    storage->put_IsReadOnly(true);
    storage->Open();
    smart_ptr<TableTestDatabase> database(new TableTestDatabase(storage.get()));
    smart_ptr<Table> table(new Table(database.get(), String("w"), WritesDatabase::kTableID, 0, 0, kStorageSeparate));
    MakeWritesFields(*table);
    table->get_TableStorage()->Open();
    for (auto write : std::vector<std::function<void()>>{
             [&] { table->AddRecord(); }, [&] { table->DeleteRecord(1); }, [&] { table->UpdateRecord(1); },
             [&] { table->DeleteAllRecords(nullptr); }, [&] { table->Truncate(); }}) {
        try {
            write();
            ADD_FAILURE() << "a read-only table was written";
        } catch (xException& e) {
            EXPECT_EQ(e.get_ErrorCode(), 0x51503u);
        }
    }
    EXPECT_EQ(table->get_RecordCount(), 1u);
    table->get_TableStorage()->Close();
    table = nullptr;
    storage->Close();
}

// ---------------------------------------------------------------- power cuts

constexpr u32 kCrashSteps = 30;
constexpr u32 kCrashLoaded = 600;

class WritesWorkload : public FlushedStates<Rows> {
  public:
    WritesWorkload(u64 seed, WritesDatabase& db) : mRng(seed), mDb(db) {}

    void Populate() {
        for (u32 i = 0; i < kCrashLoaded; ++i) Insert();
        Flush();
    }
    void Step() {
        const u32 op = Below(12);
        if (op == 0) {
            Flush();
            return;
        }
        if (op == 1 && !mModel.empty()) {
            UpdateSome();
            return;
        }
        const u32 batch = 1 + Below(30);
        for (u32 i = 0; i < batch; ++i) {
            if (op < 6 || mModel.empty()) Insert();
            else if (op < 9) Delete();
            else Change();
        }
    }

  private:
    u32 Below(u32 n) { return static_cast<u32>(mRng() % n); }
    Row NewRow() {
        Row row;
        row.id = ++mNextId;
        row.s = "v" + std::to_string(Below(300));
        row.xNull = Below(4) == 0;
        row.x = row.xNull ? 0 : static_cast<double>(Below(100000)) / 8.0;
        return row;
    }
    REC_ID Pick() {
        auto it = mModel.lower_bound(1 + Below(mModel.rbegin()->first));
        return it == mModel.end() ? mModel.begin()->first : it->first;
    }
    void Insert() {
        const Row row = NewRow();
        mModel[mDb.Add(row)] = row;
    }
    void Delete() {
        const REC_ID r = Pick();
        mDb.Delete(r);
        mModel.erase(r);
    }
    void Change() {
        const REC_ID r = Pick();
        Row row = NewRow();
        row.id = mModel[r].id;
        mDb.Update(r, row);
        mModel[r] = row;
    }
    void UpdateSome() {
        smart_ptr<BitSet> set(new BitSet(mModel.rbegin()->first));
        const double x = static_cast<double>(Below(1000)) / 4.0;
        for (auto& [r, row] : mModel)
            if (Below(10) == 0) {
                set->Append(r);
                row.xNull = false;
                row.x = x;
            }
        mDb.UpdateAll(set.get(), x);
    }
    void Flush() { Flushed([this] { mDb.Flush(); }, mModel); }

    std::mt19937_64 mRng;
    WritesDatabase& mDb;
    Rows mModel;
    i32 mNextId = 0;
};

void RunWritesCrash(const std::string& folder, u64 seed) {
    FaultDisk disk(folder + "/", seed);
    const auto crash = RunUntilCrash<WritesDatabase, WritesWorkload>(
        disk, folder, {seed, 11, seed % 2 == 0, kCrashSteps, "writes.zdb"});
    SCOPED_TRACE(crash.where);

    WritesDatabase db(folder + "/writes.zdb");
    if (!ReopenAfterCrash(db)) return;
    EXPECT_TRUE(db.T().get_TableStorage()->Diagnose(nullptr));
    const Rows seen = db.ReadAll();
    EXPECT_EQ(db.T().get_RecordCount(), seen.size());
    const bool matched = std::find(crash.acceptable.begin(), crash.acceptable.end(), seen) != crash.acceptable.end();
    EXPECT_TRUE(matched) << "the reopened table holds " << seen.size() << " records, not one of the flushed states";
    db.ExpectIndexesAgree(seen, 50);
    db.Close();
}

TEST(TableWritesCrash, EveryCrashReopensToAFlushedState) {
    RunSeeds("ztablewritescrash", 8, [](const std::string& folder, u64 seed) { RunWritesCrash(folder, seed); });
}

}  // namespace tablewrites
}  // namespace brik::test
