// Query statistics: the system table switched on and off, a foreign table of its name left alone,
// and one row per statement text with its run count and times.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Services/Seams/ConstraintFactory.h"
#include "Structure/Tables/Constraints.h"
#include "Structure/Tables/QueryStatistics.h"
#include "TableTestKit.h"

namespace brik::test {
namespace {

// A database whose tables live in memory, made and dropped through it.
class StatisticsDatabase : public TableTestDatabase {
  public:
    smart_ptr<I_Table> CreateTable(const String& name, u32 kind, u32, u32) override {
        smart_ptr<Table> t(new Table(this, name, ++mNextID, kind, kTableStorage_RAM, kStorageSeparate));
        t->get_TableStorage()->Create();
        tables.push_back(t);
        return smart_ptr<I_Table>(t.get());
    }
    void DropTable(smart_ptr<I_Table> table) override {
        // Its files go, and their indexes leave the registry.
        if (I_TableStorage* storage = table->get_TableStorage()) storage->ThrowOut();
        tables.erase(std::remove_if(tables.begin(), tables.end(), [&](const smart_ptr<Table>& t) { return t.get() == table.get(); }),
                     tables.end());
        ++drops;
    }
    smart_ptr<I_Table> get_Table(const String& name) const override {
        for (const smart_ptr<Table>& t : tables)
            if (t->get_Name().caseCompare(name) == 0) return smart_ptr<I_Table>(t.get());
        return nullptr;
    }

    std::vector<smart_ptr<Table>> tables;
    u32 drops = 0;

  private:
    u32 mNextID = 100;
};

smart_ptr<I_Constraint> MakeIndexConstraint(I_Table* table, const String& name, u32 kind, i32 level, bool temporary,
                                            smart_ptr<I_PropertyContainer> properties) {
    smart_ptr<I_Property> p = properties ? properties->get_Property(1) : nullptr;
    I_Field* f = p ? dynamic_cast<I_Field*>(p->get_I_Unknown().get()) : nullptr;
    if (kind != 4) throw xFeatureError(0xA000, "only indexes here");
    smart_ptr<I_Constraint> c(new Constraint_Index(name, level, temporary, f));
    dynamic_cast<Table*>(table)->AddConstraint(c.get());
    return c;
}

class QueryStatistics : public ::testing::Test {
  protected:
    void SetUp() override { SetConstraintMaker(&MakeIndexConstraint); }
    void TearDown() override {
        db = nullptr;
        SetConstraintMaker(nullptr);
    }

    Table* Statistics() const {
        smart_ptr<I_Table> t = db->get_Table(String(gSysStatisticTableName));
        return dynamic_cast<Table*>(t.get());
    }
    // The row of a text as stored: (count, min, max, sum).
    struct Row {
        i32 count;
        u64 min, max, sum;
        bool operator==(const Row&) const = default;
    };
    Row RowOf(const char* storedText) {
        Table* t = Statistics();
        for (bool on = t->FirstRecord(); on; on = t->NextRecord()) {
            if (Utf8(t->get_Field(String("fld_QueryText"))->get_Value()->get_String()) != storedText) continue;
            auto read = [&](const char* name) { return t->get_Field(String(name))->get_Value(); };
            return Row{read("fld_Count")->get_Long(), read("fld_Min_Time")->get_ULLong(),
                       read("fld_Max_Time")->get_ULLong(), read("fld_Sum_Time")->get_ULLong()};
        }
        return Row{0, 0, 0, 0};
    }

    smart_ptr<StatisticsDatabase> db{new StatisticsDatabase()};
    u32 state = kMonitoringUnknown;
};

TEST_F(QueryStatistics, SwitchingOnMakesTheSystemTable) {
    EXPECT_FALSE(QueryStatisticsMonitored(db.get()));
    SetQueryStatisticsMonitored(db.get(), true, state);
    EXPECT_EQ(state, kMonitoringUnknown);
    Table* t = Statistics();
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->get_IsSystem());
    const char* names[] = {"fld_QueryDigest", "fld_QueryText", "fld_Count", "fld_Min_Time", "fld_Max_Time", "fld_Sum_Time"};
    const u32 types[] = {kTypeULong, kTypeText, kTypeLong, kTypeULLong, kTypeULLong, kTypeULLong};
    ASSERT_EQ(t->get_FieldCount(), 6);
    for (u16 i = 0; i < 6; ++i) {
        smart_ptr<I_Field> f = t->get_Field(static_cast<u16>(i + 1));
        EXPECT_EQ(Utf8(f->get_Name()), names[i]);
        EXPECT_EQ(f->get_Type(), types[i]);
        EXPECT_EQ(FieldImp(f)->get_Indexed(), i == 0) << names[i];
    }
    EXPECT_TRUE(QueryStatisticsMonitored(db.get()));
    EXPECT_TRUE(IsMonitoredCached(db.get(), state));
    EXPECT_EQ(state, kMonitoringOn);
}

TEST_F(QueryStatistics, OneRowPerStatementTextWithItsTimes) {
    SetQueryStatisticsMonitored(db.get(), true, state);
    RecordQueryStatistic(db.get(), String("select 1"), 5);
    RecordQueryStatistic(db.get(), String(" SELECT 1 "), 3);
    RecordQueryStatistic(db.get(), String("select 2"), 5);
    RecordQueryStatistic(db.get(), String("select 2"), 7);
    RecordQueryStatistic(db.get(), String("select 3"), 4);
    EXPECT_EQ(Statistics()->get_RecordCount(), 3u);
    EXPECT_EQ(RowOf("select 1"), (Row{2, 3, 5, 8}));
    EXPECT_EQ(RowOf("select 2"), (Row{2, 5, 7, 12}));
    EXPECT_EQ(RowOf("select 3"), (Row{1, 4, 4, 4}));
}

TEST_F(QueryStatistics, AmongRowsOfOneDigestTheNormalisedTextIsChosen) {
    SetQueryStatisticsMonitored(db.get(), true, state);
    // Two rows share the digest of "select 1": the second holds the text in its normal form.
    Table* t = Statistics();
    for (const char* text : {"Select 1", "SELECT 1"}) {
        t->SetBlank(1);
        t->get_Field(String("fld_QueryDigest"))->put_Value(smart_ptr<I_Value>([&] {
            smart_ptr<I_Value> v(t->get_Field(String("fld_QueryDigest"))->get_Value()->Clone(false));
            v->put_ULong(QueryDigest(String("select 1")));
            return v;
        }()));
        FieldImp(t->get_Field(String("fld_QueryText")))->get_Value(kForAdd)->put_String(String(text));
        FieldImp(t->get_Field(String("fld_Count")))->get_Value(kForAdd)->put_Long(1);
        for (const char* time : {"fld_Min_Time", "fld_Max_Time", "fld_Sum_Time"})
            FieldImp(t->get_Field(String(time)))->get_Value(kForAdd)->put_ULLong(10);
        t->AddRecord();
    }
    RecordQueryStatistic(db.get(), String("select 1"), 2);
    EXPECT_EQ(t->get_RecordCount(), 2u);
    EXPECT_EQ(RowOf("SELECT 1"), (Row{2, 2, 10, 12}));
    EXPECT_EQ(RowOf("Select 1"), (Row{1, 10, 10, 10}));
}

TEST_F(QueryStatistics, SwitchingOffAndOnAgainEmptiesTheStatistics) {
    SetQueryStatisticsMonitored(db.get(), true, state);
    RecordQueryStatistic(db.get(), String("select 1"), 5);
    EXPECT_TRUE(IsMonitoredCached(db.get(), state));
    SetQueryStatisticsMonitored(db.get(), false, state);
    EXPECT_EQ(Statistics(), nullptr);
    EXPECT_EQ(state, kMonitoringUnknown);
    EXPECT_FALSE(IsMonitoredCached(db.get(), state));
    EXPECT_EQ(state, kMonitoringOff);
    SetQueryStatisticsMonitored(db.get(), true, state);
    ASSERT_TRUE(Statistics());
    EXPECT_EQ(Statistics()->get_RecordCount(), 0u);
    // On again over a valid table starts afresh too.
    RecordQueryStatistic(db.get(), String("select 1"), 5);
    SetQueryStatisticsMonitored(db.get(), true, state);
    EXPECT_EQ(Statistics()->get_RecordCount(), 0u);
}

TEST_F(QueryStatistics, AForeignTableOfThatNameIsNeverTouched) {
    smart_ptr<I_Table> own = db->CreateTable(String(gSysStatisticTableName), kTblPermanent, 0, 1);
    own->CreateField(String("x"), kTypeLong, 0, nullptr);
    const u16 fields = own->get_FieldCount();
    WarningsCapture warnings;
    gWarningsMode.set(kLogToList);
    SetQueryStatisticsMonitored(db.get(), true, state);
    SetQueryStatisticsMonitored(db.get(), false, state);
    EXPECT_EQ(db->tables.size(), 1u);
    EXPECT_EQ(db->drops, 0u);
    EXPECT_EQ(own->get_FieldCount(), fields);
    EXPECT_FALSE(QueryStatisticsMonitored(db.get()));
    EXPECT_FALSE(IsMonitoredCached(db.get(), state));
    const std::vector<std::string> lines = warnings.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Table __QueryStatistic__ exists, but it's type or structure is unexpected. "
                            "Monitored property is OFF."),
              std::string::npos);
    EXPECT_NE(lines[0].find("testdb"), std::string::npos);
}

TEST_F(QueryStatistics, AClosedDatabaseOnlyWarns) {
    db->mOpen = false;
    WarningsCapture warnings;
    gWarningsMode.set(kLogToList);
    SetQueryStatisticsMonitored(db.get(), true, state);
    EXPECT_TRUE(db->tables.empty());
    const std::vector<std::string> lines = warnings.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Db is closed, put_IsMonitored() call ignored."), std::string::npos);
    EXPECT_NE(lines[0].find("testdb"), std::string::npos);
}

}  // namespace
}  // namespace brik::test
