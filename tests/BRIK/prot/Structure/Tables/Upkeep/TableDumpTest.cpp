// A table's dump, dump load, import and export: what passes to the database and to the importer
// and exporter (recording stand-ins), the triggers off while records arrive and on again after a
// failure, and the import result.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "Files/Location.h"
#include "Interfaces/I_Trigger.h"
#include "Interfaces/I_View.h"
#include "Properties/Properties.h"
#include "Records/ResultRecords.h"
#include "ScratchFolder.h"
#include "Services/Logs/KernelLogs.h"
#include "Services/Seams/TextImportExport.h"
#include "Structure/Fields/Field_Imp.h"
#include "TableTestKit.h"
#include "Values/I_Value.h"

namespace brik::test {
namespace {

struct DumpCall {
    I_Table* table;
    std::string path;
    u32 kind, data;
    bool formatted;
    u32 lines;
    std::string encoding;
};

class DumpingDatabase : public TableTestDatabase {
  public:
    void DumpTable(I_Table* table, I_Location* location, u32 kind, u32 data, bool formatted, u32 lineStyle,
                   const char* encoding) override {
        dumps.push_back({table, Utf8(location->get_Path()), kind, data, formatted, lineStyle, encoding});
    }
    void LoadTableDump(I_Table* table, I_Location* location, u32 kind, const char* encoding) override {
        loads.push_back({table, Utf8(location->get_Path()), kind, 0, false, 0, encoding});
        if (during) during();
        if (failLoad) throw xFeatureError(0xA000, "load failed");
    }
    std::vector<DumpCall> dumps, loads;
    std::function<void()> during;
    bool failLoad = false;
};

// A BEFORE INSERT row trigger that counts what it fires while enabled.
class CountingTrigger : public I_Trigger {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(CountingTrigger)
    BRIK_INTERFACE(I_Trigger, iid::I_Trigger)
    BRIK_INTERFACE_TABLE_END()
  public:
    const String& get_Name() const override { return mName; }
    u16 get_Events() const override { return 1; }
    u16 get_ActionTime() const override { return 1; }
    bool get_ForEachRow() const override { return true; }
    u16 get_SubjectKind() const override { return kTriggerOnTable; }
    smart_ptr<I_Table> get_SubjectTable() const override { return nullptr; }
    smart_ptr<I_View> get_SubjectView() const override { return nullptr; }
    smart_ptr<I_Database> get_SubjectDatabase() const override { return nullptr; }
    smart_ptr<I_Link> get_SubjectLink() const override { return nullptr; }
    void Prepare() override {}
    void put_IsEnabled(bool enabled) override { mEnabled = enabled; }
    void Fire(REC_ID, i32) override {
        if (mEnabled) ++fired;
    }
    bool mEnabled = true;
    int fired = 0;

  private:
    String mName{"count"};
};

// The importer stand-in: adds `add` records of n = 1, 2 ... through AddRecord, then fails when asked.
struct ImporterScript {
    u32 add = 0;
    bool fail = false;
    u32 seenFormat = 0;
    i32 seenMax = -1;
    std::string seenPath;
    I_PropertyContainer* seenOptions = nullptr;
};
ImporterScript gScript;

u32 ScriptedImport(u32 format, I_Location* location, I_Table* table, I_PropertyContainer* options) {
    gScript.seenFormat = format;
    gScript.seenPath = Utf8(location->get_Path());
    gScript.seenOptions = options;
    smart_ptr<I_Property> max = options->get_Property(u"MaxRecordsToImport");
    gScript.seenMax = max ? max->get_Long() : -1;
    auto* t = dynamic_cast<Table*>(table);
    Field_Imp* n = FieldImp(t->get_Field(String("n")));
    for (u32 i = 1; i <= gScript.add; ++i) {
        t->SetBlank(kForAdd);
        n->get_Value(kForAdd)->put_Long(static_cast<i32>(i));
        t->AddRecord();
    }
    LogWarning("Import", "a line was skipped");
    if (gScript.fail) throw xFeatureError(0xA501, "\"7\" - export format is not supported.");
    return gScript.add;
}

u32 CountingExport(u32 format, I_Table* table, I_Location*, I_PropertyContainer*) {
    return format * 1000 + dynamic_cast<Table*>(table)->get_RecordCount();
}

class TableTransfers : public ::testing::Test {
  protected:
    void SetUp() override {
        db = smart_ptr<DumpingDatabase>(new DumpingDatabase());
        table = MakeMemoryTable(db.get(), "T", 1);
        table->CreateField(String("n"), kTypeLong, 0, nullptr);
        trigger = smart_ptr<CountingTrigger>(new CountingTrigger());
        table->RegisterTrigger(trigger.get());
        std::ofstream(folder / "in.txt") << "1\n2\n";
        source = smart_ptr<I_Location>(new Location(String((folder / "in.txt").c_str()).c_str()));
        gScript = ImporterScript();
        SetTableImporter(&ScriptedImport);
        SetTableExporter(&CountingExport);
    }
    void TearDown() override {
        SetTableImporter(nullptr);
        SetTableExporter(nullptr);
        table->UnregisterTrigger(trigger.get());
    }
    REC_ID AddOne() {
        table->SetBlank(kForAdd);
        FieldImp(table->get_Field(String("n")))->get_Value(kForAdd)->put_Long(99);
        return table->AddRecord();
    }
    ScratchFolder folder;
    smart_ptr<DumpingDatabase> db;
    smart_ptr<Table> table;
    smart_ptr<CountingTrigger> trigger;
    smart_ptr<I_Location> source;
};

TEST_F(TableTransfers, DumpAndLoadPassTheirArgumentsUnchanged) {
    table->Dump(source, 2, 3, true, 2, "UTF-8");
    ASSERT_EQ(db->dumps.size(), 1u);
    const DumpCall& d = db->dumps[0];
    EXPECT_EQ(d.table, static_cast<I_Table*>(table.get()));
    EXPECT_EQ(d.path, folder / "in.txt");
    EXPECT_EQ(d.kind, 2u);
    EXPECT_EQ(d.data, 3u);
    EXPECT_TRUE(d.formatted);
    EXPECT_EQ(d.lines, 2u);
    EXPECT_EQ(d.encoding, "UTF-8");
    bool enabledDuring = true;
    db->during = [&] { enabledDuring = trigger->mEnabled; };
    table->LoadDump(source, 1, "latin1");
    ASSERT_EQ(db->loads.size(), 1u);
    EXPECT_EQ(db->loads[0].kind, 1u);
    EXPECT_EQ(db->loads[0].encoding, "latin1");
    EXPECT_FALSE(enabledDuring);
    EXPECT_TRUE(trigger->mEnabled);
}

TEST_F(TableTransfers, AFailingLoadSwitchesTheTriggersOnAgain) {
    db->failLoad = true;
    EXPECT_THROW(table->LoadDump(source, 2, "UTF-8"), xFeatureError);
    EXPECT_TRUE(trigger->mEnabled);
    AddOne();
    EXPECT_EQ(trigger->fired, 1);
}

TEST_F(TableTransfers, ImportCountsCollectsAndKeepsTriggersOffWhileRecordsArrive) {
    gScript.add = 3;
    smart_ptr<I_PropertyContainer> options(new PropertyContainer());
    smart_ptr<ImportResult> result =
        table->Import(ImportResult::kCollectWarnings, 5, source, options, 40);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->get_AsULong(), 3u);
    EXPECT_EQ(table->get_RecordCount(), 3u);
    EXPECT_EQ(trigger->fired, 0);
    EXPECT_EQ(gScript.seenFormat, 5u);
    EXPECT_EQ(gScript.seenMax, 40);
    EXPECT_EQ(gScript.seenOptions, options.get());
    ASSERT_TRUE(result->get_Warnings());
    ASSERT_EQ(result->get_Warnings()->get_Count(), 1u);
    EXPECT_NE(Utf8((*result->get_Warnings())[0]).find("a line was skipped"), std::string::npos);
    // The count form answers the same number; null options are made.
    EXPECT_EQ(table->Import(5, source, nullptr, 40), 3u);
    EXPECT_EQ(gScript.seenMax, 40);
    AddOne();
    EXPECT_EQ(trigger->fired, 1);
}

TEST_F(TableTransfers, AnImportFailingHalfWayKeepsItsRecordsAndTheTriggersFireAgain) {
    gScript.add = 2;
    gScript.fail = true;
    try {
        table->Import(5, source, nullptr, 0);
        ADD_FAILURE() << "no failure";
    } catch (xException& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0xA501u);
    }
    EXPECT_EQ(table->get_RecordCount(), 2u);
    EXPECT_EQ(trigger->fired, 0);
    AddOne();
    EXPECT_EQ(trigger->fired, 1);
}

TEST_F(TableTransfers, AMissingLocationFailsBeforeAnythingChanges) {
    smart_ptr<I_Location> missing(new Location(String((folder / "none.txt").c_str()).c_str()));
    gScript.add = 2;
    try {
        table->Import(5, missing, nullptr, 0);
        ADD_FAILURE() << "no failure";
    } catch (xException& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x59502u);
    }
    EXPECT_EQ(gScript.seenFormat, 0u);  // the importer never ran
    EXPECT_EQ(table->get_RecordCount(), 0u);
    EXPECT_TRUE(trigger->mEnabled);
}

TEST_F(TableTransfers, ExportAnswersTheExportersCount) {
    AddOne();
    EXPECT_EQ(table->Export(2, source, nullptr), 2001u);
    SetTableExporter(nullptr);
    try {
        table->Export(2, source, nullptr);
        ADD_FAILURE() << "exported";
    } catch (xException& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0xA000u);
    }
}

}  // namespace
}  // namespace brik::test
