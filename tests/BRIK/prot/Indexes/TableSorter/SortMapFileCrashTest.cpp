// Power cuts on a stored table whose String field's ordinal sort map lives in a kind-6 file and whose
// Long field's index is rebuilt in one run: every crash reopens to a flushed state, the Long index
// diagnoses clean, and the String field's map (kept or rebuilt) orders the records by their values.
#include <gtest/gtest.h>

#include <map>

#include "../../LogicalFile/CrashDatabase.h"
#include "JournaledTable.h"
#include "ScratchFolder.h"
#include "SorterKit.h"

namespace brik::test::sortmapcrash {
namespace {

using upkeep::Constraints;
using upkeep::StringField;

struct Row {
    i32 u = 0;
    std::string s;
    bool operator==(const Row& o) const { return u == o.u && s == o.s; }
};
using Rows = std::map<REC_ID, Row>;

// Table "m": indexed Long "u", indexed String(40) "s"; the fields are made again on open.
class MapDatabase : public JournaledTable {
  public:
    explicit MapDatabase(std::string path) : JournaledTable(std::move(path), "m", 23) {}
    ~MapDatabase() override { Abandon(); }

    // The map goes before the table; the stub constraints go with it.
    void Close() override {
        mMap = nullptr;
        JournaledTable::Close();
        Constraints().clear();
    }
    void Abandon() override {
        mMap = nullptr;
        JournaledTable::Abandon();
        Constraints().clear();
    }

    ZLong& U() const { return *mU; }
    StringField& S() const { return *mS; }

    REC_ID Add(const Row& row) {
        const REC_ID r = AddThroughBuffer(T(), [&] {
            mU->get_Value(kForAdd)->put_Long(row.u);
            mS->get_Value(kForAdd)->put_String(row.s.c_str());
        });
        mU->AddToIndex(r, false);
        mS->AddToIndex(r, false);
        return r;
    }
    // The String field's map, kept by its index or built; it must cover every record.
    void SortMap() {
        mMap = GetSortMapForField(mS);
        ASSERT_TRUE(mMap);
        // A stored table keeps the map in its kind-6 file.
        ASSERT_TRUE(dynamic_cast<SM_OnFile*>(mMap.get()));
    }
    Rows ReadAll() {
        Rows rows;
        for (bool more = T().FirstRecord(); more; more = T().NextRecord())
            rows[T().get_RecID()] = {mU->get_Value()->get_Long(), Utf8(mS->get_Value()->get_String())};
        return rows;
    }
    void Check(const Rows& rows) {
        EXPECT_TRUE(mU->Diagnose(static_cast<I_OStream*>(nullptr), 4));
        SortMap();
        ASSERT_EQ(mMap->get_Count(), rows.size());
        // Keys follow the values: equal values share a key, a greater value has a greater key.
        std::map<std::string, u32> keyOf;
        for (const auto& [r, row] : rows) {
            const u32 key = mMap->GetKey(r);
            auto [it, fresh] = keyOf.emplace(row.s, key);
            EXPECT_EQ(it->second, key) << "record " << r;
        }
        u32 previous = 0;
        for (const auto& [value, key] : keyOf) {
            EXPECT_GT(key, previous) << value;
            previous = key;
        }
    }

  private:
    void MakeFields(Table& table) override {
        Constraints().clear();
        smart_ptr<ZLong> u(new ZLong(String("u")));
        u->FinishCreate(&table, 8, kFldIndexed, nullptr);
        smart_ptr<StringField> s(new StringField(String("s"), 40));
        s->FinishCreate(&table, 19, kFldIndexed, nullptr);
        mU = u.get();
        mS = s.get();
    }

    ZLong* mU = nullptr;
    StringField* mS = nullptr;
    smart_ptr<I_SM> mMap;
};

class Hooks {
  public:
    Hooks() {
        FieldConstraintHooks hooks;
        hooks.add = &upkeep::StubAdd;
        hooks.find = &upkeep::StubFind;
        hooks.remove = &upkeep::StubRemove;
        SetFieldConstraintHooks(&hooks);
    }
    ~Hooks() { SetFieldConstraintHooks(nullptr); }
};

constexpr u32 kSteps = 20;
constexpr u32 kLoaded = 300;

class MapWorkload : public FlushedStates<Rows> {
  public:
    MapWorkload(u64 seed, MapDatabase& db) : mRng(seed), mDb(db) {}

    void Populate() {
        for (u32 i = 0; i < kLoaded; ++i) Insert();
        mDb.SortMap();
        Flush();
    }
    void Step() {
        const u32 op = Below(8);
        if (op == 0) return Flush();
        if (op == 1) return mDb.SortMap();
        if (op == 2) return mDb.U().Reindex();
        // Only existing texts, so the map can follow the new records.
        const u32 batch = 1 + Below(20);
        for (u32 i = 0; i < batch; ++i) Insert();
    }

  private:
    u32 Below(u32 n) { return static_cast<u32>(mRng() % n); }
    void Insert() {
        const Row row{static_cast<i32>(Below(100000)) - 50000, "t" + std::to_string(Below(60))};
        mModel[mDb.Add(row)] = row;
    }
    void Flush() { Flushed([this] { mDb.Flush(); }, mModel); }

    std::mt19937_64 mRng;
    MapDatabase& mDb;
    Rows mModel;
};

void RunMapCrash(const std::string& folder, u64 seed) {
    FaultDisk disk(folder + "/", seed);
    const auto crash =
        RunUntilCrash<MapDatabase, MapWorkload>(disk, folder, {seed, 13, seed % 2 == 0, kSteps, "maps.zdb"});
    SCOPED_TRACE(crash.where);
    MapDatabase db(folder + "/maps.zdb");
    if (!ReopenAfterCrash(db)) return;
    const Rows seen = db.ReadAll();
    const bool matched = std::find(crash.acceptable.begin(), crash.acceptable.end(), seen) != crash.acceptable.end();
    EXPECT_TRUE(matched) << "the reopened table holds " << seen.size() << " records, not one of the flushed states";
    db.Check(seen);
    db.Close();
}

TEST(SortMapFileCrash, EveryCrashReopensWithACleanIndexAndAMapInValueOrder) {
    CrashKernel kernel;
    Hooks hooks;
    RunSeeds("zsortmapcrash", 6, [](const std::string& folder, u64 seed) { RunMapCrash(folder, seed); });
}

}  // namespace
}  // namespace brik::test::sortmapcrash
