// Power cuts at seeded points while the schema changes (fields made and dropped, an index
// constraint added, the table renamed, compound indexes made) between records: the database
// reopens, with no definition in code, to exactly a flushed schema and its records, both system
// tables pass their self-check and the schema-change counter is the flushed one.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>

#include "../../../LogicalFile/CrashDatabase.h"
#include "CrashSeeds.h"
#include "FaultDisk.h"
#include "ScratchFolder.h"
#include "SysTablesKit.h"

namespace brik::test {
namespace schemacrash {

// What a reopen must give back: the schema as text, the records of the table and the counter.
struct State {
    std::string schema;
    std::vector<i32> values;
    u64 counter = 0;
    bool operator==(const State& o) const { return schema == o.schema && values == o.values && counter == o.counter; }
};

// The database of the crash loop: made on create, made again from its system tables on open.
class SchemaDb {
  public:
    explicit SchemaDb(std::string path) : mPath(std::move(path)) {}
    ~SchemaDb() { Abandon(); }
    SchemaDb(const SchemaDb&) = delete;
    SchemaDb& operator=(const SchemaDb&) = delete;

    void Create(bool foreign) {
        mDb = smart_ptr<SysTablesDatabase>(new SysTablesDatabase());
        mDb->CreateOnDisk(mPath, foreign);
    }
    void Open() {
        mDb = smart_ptr<SysTablesDatabase>(new SysTablesDatabase());
        mDb->OpenOnDisk(mPath);
    }
    void Flush() { mDb->Flush(); }
    void Close() {
        if (mDb) mDb->Close();
        mDb = nullptr;
    }
    void Abandon() {
        if (mDb) mDb->Abandon();
        mDb = nullptr;
    }
    SysTablesDatabase* File() const { return mDb.get(); }

  private:
    std::string mPath;
    smart_ptr<SysTablesDatabase> mDb;
};

u64 CounterOf(SysTablesDatabase& db) {
    return static_cast<u64>(db.schema->GetLLongProperty(1u, schema_prop::kDbSchemaChangesCounter, nullptr));
}

State Snapshot(SysTablesDatabase& db) {
    State state;
    std::ostringstream text;
    for (const smart_ptr<Table>& t : db.tables) {
        text << Utf8(t->get_Name()) << " #" << t->get_ID() << ":";
        for (u16 i = 1; i <= t->get_FieldCount(); ++i) {
            Field_Imp* f = FieldImp(t->get_Field(i));
            text << " " << Utf8(f->get_Name()) << "/" << f->get_Type() << "/" << f->get_Nullable() << f->get_Indexed();
        }
        // The constraints as a set: those of the compound indexes join the list after the stored ones.
        std::vector<std::string> constraints;
        for (u16 i = 1; i <= t->get_ConstraintCount(); ++i) constraints.push_back(Utf8(t->get_Constraint(i)->get_Name()));
        std::sort(constraints.begin(), constraints.end());
        text << " |";
        for (const std::string& name : constraints) text << " " << name;
        text << " |";
        for (u32 i = 1; i <= t->get_IndexCount(); ++i) text << " " << Utf8(t->get_Index(i)->get_Name());
        text << "\n";
    }
    state.schema = text.str();
    if (!db.tables.empty()) {
        Table& t = *db.tables.front();
        I_TableStorage* storage = t.get_TableStorage();
        smart_ptr<I_Value> v(new Value_long());
        for (REC_ID r = storage->FirstRecID(); r != 0; r = storage->NextRecID()) {
            t.get_Field(1)->ReadValue(r, v.get());
            state.values.push_back(v->get_Long());
        }
    }
    state.counter = CounterOf(db);
    return state;
}

class SchemaWorkload : public FlushedStates<State> {
  public:
    SchemaWorkload(u64 seed, SchemaDb& db) : mRng(seed), mDb(db) {}

    void Populate() {
        smart_ptr<Table> t = Db().CreateTable("t");
        t->CreateField(String("a"), kTypeLong, 0, nullptr);
        for (u32 i = 0; i < 60; ++i) Insert();
        Flush();
    }
    void Step() {
        switch (Below(9)) {
            case 0: return Flush();
            case 1: return MakeField();
            case 2: return DropField();
            case 3: return IndexField();
            case 4: return Rename();
            case 5: return MakeIndex();
            default:
                for (u32 i = 1 + Below(10); i > 0; --i) Insert();
        }
    }

  private:
    SysTablesDatabase& Db() { return *mDb.File(); }
    Table& T() { return *Db().tables.front(); }
    u32 Below(u32 n) { return static_cast<u32>(mRng() % n); }
    bool InCompoundIndex(I_Field* f) {
        for (u32 i = 1; i <= T().get_IndexCount(); ++i)
            for (u16 k = 1; k <= T().get_Index(i)->get_FieldCount(); ++k)
                if (T().get_Index(i)->get_Field(k) == f) return true;
        return false;
    }
    void Insert() {
        T().SetBlank(kForAdd);
        FieldImp(T().get_Field(1))->get_Value(kForAdd)->put_Long(static_cast<i32>(Below(100000)));
        T().AddRecord();
    }
    void MakeField() {
        const std::string name = "f" + std::to_string(++mMade);
        if (Below(2) == 0) {
            T().CreateField(String(name.c_str()), kTypeLong, kFldNullable, nullptr);
        } else {
            T().CreateField(String(name.c_str()), kTypeVarChar, kFldNullable,
                            systables::Properties({smart_ptr<I_Property>(new Prop_MaxLen(20))}));
        }
    }
    // A field of no compound index (the first field stays).
    void DropField() {
        for (u16 i = T().get_FieldCount(); i > 1; --i) {
            smart_ptr<I_Field> f = T().get_Field(i);
            if (InCompoundIndex(f.get()) || FieldImp(f)->get_Indexed()) continue;
            T().DropField(f);
            return;
        }
    }
    void IndexField() {
        smart_ptr<I_Field> f = T().get_Field(static_cast<u16>(1 + Below(T().get_FieldCount())));
        // A field of a compound index takes no change of its own.
        if (!FieldImp(f)->get_Indexed() && !InCompoundIndex(f.get())) FieldImp(f)->put_Indexed(true);
    }
    void Rename() { T().put_Name(String(("t" + std::to_string(++mRenames)).c_str())); }
    void MakeIndex() {
        if (T().get_FieldCount() < 2 || T().get_IndexCount() >= 2) return;
        I_Field* first = T().get_Field(1).get();
        I_Field* other = T().get_Field(static_cast<u16>(2 + Below(T().get_FieldCount() - 1u))).get();
        T().CreateIndex(String(("ix" + std::to_string(++mIndexes)).c_str()), {first, other}, false);
    }
    void Flush() {
        const State state = Snapshot(Db());
        Flushed([this] { mDb.Flush(); }, state);
    }

    std::mt19937_64 mRng;
    SchemaDb& mDb;
    u32 mMade = 0;
    u32 mRenames = 0;
    u32 mIndexes = 0;
};

void RunSchemaCrash(const std::string& folder, u64 seed) {
    FaultDisk disk(folder + "/", seed);
    const auto crash = RunUntilCrash<SchemaDb, SchemaWorkload>(disk, folder, {seed, 17, false, 30, "schema.zdb"});
    SCOPED_TRACE(crash.where);

    SchemaDb db(folder + "/schema.zdb");
    if (!ReopenAfterCrash(db)) return;
    const State seen = Snapshot(*db.File());
    const bool flushed = std::find(crash.acceptable.begin(), crash.acceptable.end(), seen) != crash.acceptable.end();
    EXPECT_TRUE(flushed) << "reopened to:\n"
                         << seen.schema << seen.values.size() << " records, counter " << seen.counter
                         << "\nlast flushed:\n"
                         << (crash.acceptable.empty() ? std::string() : crash.acceptable.back().schema);
    EXPECT_TRUE(DiagnoseSystemTable(&db.File()->Descriptions(), 4));
    EXPECT_TRUE(DiagnoseSystemTable(&db.File()->Items(), 4));
    db.Close();
}

TEST(SchemaCrash, EveryCrashReopensToAFlushedSchema) {
    CrashKernel kernel;
    systables::SchemaObjectMakers makers;
    RunSeeds("zschemacrash", 24, [](const std::string& folder, u64 seed) { RunSchemaCrash(folder, seed); });
}

}  // namespace schemacrash
}  // namespace brik::test
