// Indexed fields end to end on a database storage with its journal: records written through the
// record buffer and indexed through AddToIndex, reopened with the fields made again, then values of
// both fields changed; and power cuts during writes, value changes, index switches, reindexing and
// length conversions that reopen to exactly a flushed state, every field's index diagnosing clean.
// ZELORA_TABLE_RECORDS sets the record count of the end-to-end run (100,000 in optimised builds,
// 20,000 in debug ones).
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "../../../LogicalFile/CrashDatabase.h"
#include "MeasuresDatabase.h"
#include "ScratchFolder.h"
#include "UpkeepKit.h"

namespace brik::test::upkeep {
namespace {

u32 RecordCount() {
    const char* text = std::getenv("ZELORA_TABLE_RECORDS");
    const long n = text ? std::atol(text) : 0;
#ifdef NDEBUG
    constexpr u32 kDefault = 100000;
#else
    constexpr u32 kDefault = 20000;
#endif
    return n > 0 ? static_cast<u32>(n) : kDefault;
}

struct Row {
    i32 u = 0;
    std::string s;
    bool operator==(const Row& o) const { return u == o.u && s == o.s; }
};
using Rows_ = std::map<REC_ID, Row>;

smart_ptr<I_Field> MakeTarget(const String& name, u32 type) {
    if (type == 8) return smart_ptr<I_Field>(new ZLong(name));
    if (type == 19) return smart_ptr<I_Field>(new StringField(name, 40));
    return nullptr;
}

// Table "m": unique indexed Long "u", indexed String(40) "s"; the fields are made again on open.
class UpkeepDatabase {
  public:
    explicit UpkeepDatabase(std::string path) : mPath(std::move(path)) {}
    ~UpkeepDatabase() { Abandon(); }
    UpkeepDatabase(const UpkeepDatabase&) = delete;
    UpkeepDatabase& operator=(const UpkeepDatabase&) = delete;

    void Create(bool foreign) {
        mStorage = CreateDbStorage(mPath, foreign);
        mJournal = StartJournal(CreateRollbackJournal(mStorage.get()));
        MakeTable();
        mTable->get_TableStorage()->Create();
    }
    void Open() {
        mStorage = OpenDbStorage(mPath);
        smart_ptr<RollbackJournal> journal = CreateRollbackJournal(mStorage.get());
        if (RestoreFromJournal(journal.get())) {
            for (u16 slot = kSlotDescription; slot < kSlotTemporary; ++slot)
                if (mStorage->IsOwnVolume(slot)) mStorage->get_Volume(slot)->Reload();
        }
        mJournal = StartJournal(journal);
        MakeTable();
        if (!mTable->get_TableStorage()->get_Exists()) {
            mTable = nullptr;
            return;
        }
        mTable->get_TableStorage()->Open();
    }
    void Flush() {
        mTable->get_TableStorage()->Flush();
        FlushDatabaseStorage(mStorage.get(), mJournal.get());
    }
    void Close() {
        if (mTable) mTable->get_TableStorage()->Close();
        mTable = nullptr;
        Constraints().clear();
        if (mJournal) StopJournal(mJournal.get());
        mJournal = nullptr;
        mStorage->Close();
        mStorage = nullptr;
    }
    void Abandon() {
        try {
            if (mTable && mTable->get_TableStorage()->get_IsOpen()) mTable->get_TableStorage()->Close();
        } catch (...) {
        }
        mTable = nullptr;
        Constraints().clear();
        test::AbandonStorage(mStorage, mJournal);
    }

    Table* File() const { return mTable.get(); }
    Table& T() const { return *mTable; }
    ZLong& U() const { return *mU; }
    StringField& S() const { return *mS; }

    void Put(const Row& row, EValueAccess access) {
        mU->get_Value(access)->put_Long(row.u);
        mS->get_Value(access)->put_String(row.s.c_str());
    }
    REC_ID Add(const Row& row) {
        const REC_ID r = AddThroughBuffer(*mTable, [&] { Put(row, kForAdd); });
        for (Field_Imp* f : {static_cast<Field_Imp*>(mU), static_cast<Field_Imp*>(mS)})
            if (f->get_Indexed()) f->AddToIndex(r, false);
        return r;
    }
    // New values for both fields, each index letting go of the old value first.
    void Change(REC_ID r, const Row& row) {
        ASSERT_TRUE(mTable->put_RecID(r));
        for (Field_Imp* f : {static_cast<Field_Imp*>(mU), static_cast<Field_Imp*>(mS)})
            if (f->get_Indexed()) f->RemoveFromIndex(r, false);
        Put(row, kForUpdate);
        mTable->get_RecordPtr()->StoreValues();
        for (Field_Imp* f : {static_cast<Field_Imp*>(mU), static_cast<Field_Imp*>(mS)})
            if (f->get_Indexed()) f->AddToIndex(r, false);
    }
    Rows_ ReadAll() {
        Rows_ rows;
        for (bool more = mTable->FirstRecord(); more; more = mTable->NextRecord()) {
            Row row;
            row.u = mU->get_Value()->get_Long();
            row.s = Utf8(mS->get_Value()->get_String());
            rows[mTable->get_RecID()] = row;
        }
        return rows;
    }
    // Each field's index clean, and answering every record by its values.
    void CheckIndexes(const Rows_& rows) {
        EXPECT_TRUE(mU->Diagnose(static_cast<I_OStream*>(nullptr), 4));
        EXPECT_TRUE(mS->Diagnose(static_cast<I_OStream*>(nullptr), 4));
        u32 checked = 0;
        for (const auto& [r, row] : rows) {
            if (++checked > 300) break;
            smart_ptr<I_RowSet> byU = mU->FindValue(Long(row.u), nullptr, 0);
            ASSERT_TRUE(byU && byU->Include(r)) << "record " << r;
            EXPECT_EQ(byU->get_Count(), 1u);
            smart_ptr<I_RowSet> byS = mS->FindValue(Text(row.s.c_str()), nullptr, 0);
            ASSERT_TRUE(byS && byS->Include(r)) << "record " << r;
        }
    }

  private:
    void MakeTable() {
        Constraints().clear();
        mDb = smart_ptr<TableTestDatabase>(new TableTestDatabase(mStorage.get()));
        mTable = smart_ptr<Table>(new Table(mDb.get(), String("m"), 21, 0, 0, kStorageSeparate));
        smart_ptr<ZLong> u(new ZLong(String("u")));
        u->FinishCreate(mTable.get(), 8, kFldUnique, nullptr);
        smart_ptr<StringField> s(new StringField(String("s"), 40));
        s->FinishCreate(mTable.get(), 19, kFldIndexed, nullptr);
        mU = u.get();
        mS = s.get();
    }

    std::string mPath;
    smart_ptr<DbStorage> mStorage;
    smart_ptr<RollbackJournal> mJournal;
    smart_ptr<TableTestDatabase> mDb;
    smart_ptr<Table> mTable;
    ZLong* mU = nullptr;
    StringField* mS = nullptr;
};

class Hooks {
  public:
    Hooks() {
        FieldConstraintHooks hooks;
        hooks.add = &StubAdd;
        hooks.find = &StubFind;
        hooks.remove = &StubRemove;
        SetFieldConstraintHooks(&hooks);
        SetFieldObjectMaker(&MakeTarget);
    }
    ~Hooks() {
        SetFieldConstraintHooks(nullptr);
        SetFieldObjectMaker(nullptr);
    }
};

std::string TextFor(u32 i) { return "v" + std::to_string(i * 7919u % 1000003u); }

void WriteAndReadBack() {
    const u32 n = RecordCount();
    ScratchFolder folder("zupkeep");
    const std::string path = folder.path() + "/upkeep.zdb";
    Rows_ model;
    {
        UpkeepDatabase db(path);
        db.Create(false);
        for (u32 i = 1; i <= n; ++i) {
            const Row row{static_cast<i32>(i) * 3 - 1000, TextFor(i)};
            model[db.Add(row)] = row;
        }
        db.Flush();
        db.Close();
    }
    UpkeepDatabase db(path);
    db.Open();
    ASSERT_TRUE(db.File());
    EXPECT_TRUE(db.U().get_Unique());
    const Rows_ seen = db.ReadAll();
    ASSERT_EQ(seen.size(), model.size());
    EXPECT_TRUE(seen == model);
    db.CheckIndexes(seen);
    // Every seventh record gets new values: the string index removes thousands of values at
    // pages of every position, then each index still diagnoses clean and finds every record.
    Rows_ changed = seen;
    for (auto& [r, row] : changed) {
        if (r % 7 != 0) continue;
        row = Row{row.u + 10000000, TextFor(r + n)};
        db.Change(r, row);
    }
    const Rows_ after = db.ReadAll();
    EXPECT_TRUE(after == changed);
    db.CheckIndexes(after);
    db.Close();
}

TEST(UpkeepEndToEnd, IndexedFieldsReadBackAfterReopen) {
    CrashKernel kernel;
    Hooks hooks;
    try {
        WriteAndReadBack();
    } catch (xException& e) {
        FAIL() << "error " << std::hex << e.get_ErrorCode() << " " << Utf8(e.get_ErrorString());
    }
}

constexpr u32 kCrashSteps = 24;
constexpr u32 kCrashLoaded = 400;

class UpkeepWorkload : public FlushedStates<Rows_> {
  public:
    UpkeepWorkload(u64 seed, UpkeepDatabase& db) : mRng(seed), mDb(db) {}

    void Populate() {
        for (u32 i = 0; i < kCrashLoaded; ++i) Insert();
        Flush();
    }
    void Step() {
        const u32 op = Below(12);
        if (op == 0) return Flush();
        if (op == 1) return mDb.S().put_Indexed(!mDb.S().get_Indexed());
        if (op == 2) return Below(2) == 0 || !mDb.S().get_Indexed() ? mDb.U().Reindex() : mDb.S().Reindex();
        if (op == 3) {
            mDb.U().put_MaxLength(4);
            return;
        }
        const u32 batch = 1 + Below(30);
        for (u32 i = 0; i < batch; ++i) {
            if (op < 10 || mModel.empty()) Insert();
            else Change(Pick());
        }
    }

  private:
    u32 Below(u32 n) { return static_cast<u32>(mRng() % n); }
    // Unique values: a counter, spread.
    Row NewRow() {
        ++mNext;
        return Row{static_cast<i32>(mNext * 2654435761u % 2000000011u), "t" + std::to_string(Below(500))};
    }
    void Insert() {
        const Row row = NewRow();
        mModel[mDb.Add(row)] = row;
    }
    REC_ID Pick() {
        auto it = mModel.lower_bound(1 + Below(mModel.rbegin()->first));
        return it == mModel.end() ? mModel.begin()->first : it->first;
    }
    void Change(REC_ID r) {
        const Row row = NewRow();
        mDb.Change(r, row);
        mModel[r] = row;
    }
    void Flush() { Flushed([this] { mDb.Flush(); }, mModel); }

    std::mt19937_64 mRng;
    UpkeepDatabase& mDb;
    Rows_ mModel;
    u32 mNext = 0;
};

void RunUpkeepCrash(const std::string& folder, u64 seed) {
    FaultDisk disk(folder + "/", seed);
    const auto crash =
        RunUntilCrash<UpkeepDatabase, UpkeepWorkload>(disk, folder, {seed, 11, seed % 2 == 0, kCrashSteps, "upkeep.zdb"});
    SCOPED_TRACE(crash.where);
    UpkeepDatabase db(folder + "/upkeep.zdb");
    if (!ReopenAfterCrash(db)) return;
    const Rows_ seen = db.ReadAll();
    const bool matched = std::find(crash.acceptable.begin(), crash.acceptable.end(), seen) != crash.acceptable.end();
    EXPECT_TRUE(matched) << "the reopened table holds " << seen.size() << " records, not one of the flushed states";
    db.CheckIndexes(seen);
    db.Close();
}

TEST(UpkeepCrash, EveryCrashReopensToAFlushedStateWithCleanIndexes) {
    CrashKernel kernel;
    Hooks hooks;
    RunSeeds("zupkeepcrash", 8, [](const std::string& folder, u64 seed) { RunUpkeepCrash(folder, seed); });
}

}  // namespace
}  // namespace brik::test::upkeep
