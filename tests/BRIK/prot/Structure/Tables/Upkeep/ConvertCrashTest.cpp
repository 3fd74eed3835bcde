// Power cuts while a Long field becomes VarChar(20) and the result is flushed: every reopen finds
// the old field or the new one whole, with every value, and the table diagnoses clean. The fields
// are made in code on open, in the layout of the state the disk holds (the schema rows that would
// tell are not read by this test database). ZELORA_CONVERT_RECORDS sets the record count.
#include <gtest/gtest.h>

#include <string>

#include "CrashSeeds.h"
#include "FaultDisk.h"
#include "JournaledTable.h"
#include "Properties/Properties.h"
#include "Values/I_Value.h"

namespace brik::test {
namespace {

constexpr u32 kConvertTableID = 31;

// Table "c": "n" Long (or VarChar(20) once converted) and Long "k".
class ConvertDatabase : public JournaledTable {
  public:
    ConvertDatabase(std::string path, bool converted)
        : JournaledTable(std::move(path), "c", kConvertTableID), mConverted(converted) {}

    static smart_ptr<I_PropertyContainer> Length20() {
        smart_ptr<I_PropertyContainer> options(new PropertyContainer());
        options->Add(smart_ptr<I_Property>(new Prop_MaxLen(20)));
        return options;
    }

  private:
    void MakeFields(Table& table) override {
        if (mConverted) table.CreateField(String("n"), kTypeVarChar, 0, Length20());
        else table.CreateField(String("n"), kTypeLong, 0, nullptr);
        table.CreateField(String("k"), kTypeLong, 0, nullptr);
    }
    bool mConverted;
};

u32 ConvertRecords() { return RecordCountFromEnv("ZELORA_CONVERT_RECORDS", 100000, 3000); }

void Fill(ConvertDatabase& db, u32 records) {
    Table& t = db.T();
    Field_Imp& n = db.F(1);
    Field_Imp& k = db.F(2);
    for (u32 i = 1; i <= records; ++i)
        AddThroughBuffer(t, [&] {
            n.get_Value(kForAdd)->put_Long(static_cast<i32>(i * 7));
            k.get_Value(kForAdd)->put_Long(static_cast<i32>(i));
        });
}

void Convert(ConvertDatabase& db) {
    smart_ptr<I_Field> converted = db.T().ConvertField(db.T().get_Field(String("n")), kTypeVarChar, 0,
                                                       ConvertDatabase::Length20());
    ASSERT_TRUE(converted);
    db.Flush();
}

// Opens the database in one layout: true when every record reads back whole and it diagnoses clean.
bool ReadsBackAs(const std::string& path, bool converted, u32 records) {
    ConvertDatabase db(path, converted);
    try {
        db.Open();
        if (!db.File() || db.T().get_RecordCount() != records) return false;
        Field_Imp& n = db.F(1);
        Field_Imp& k = db.F(2);
        smart_ptr<I_Value> nv = n.get_Value()->Clone(false);
        smart_ptr<I_Value> kv = k.get_Value()->Clone(false);
        for (REC_ID r = 1; r <= records; ++r) {
            n.ReadValue(r, nv.get());
            k.ReadValue(r, kv.get());
            if (kv->get_Long() != static_cast<i32>(r)) return false;
            const std::string text = Utf8(nv->get_String());
            if (text != std::to_string(r * 7)) return false;
        }
        const bool clean = db.T().Diagnose(static_cast<I_OStream*>(nullptr), 4);
        db.Close();
        return clean;
    } catch (xException&) {
        return false;
    }
}

// Disk mutations of the conversion and its flush, without a crash.
u64 ConversionSpan(const std::string& folder, u32 records) {
    FaultDisk disk(folder + "/", 1);
    disk.Install();
    ConvertDatabase db(folder + "/span.zdb", false);
    db.Create(false);
    Fill(db, records);
    db.Flush();
    const u64 before = disk.get_MutationCount();
    Convert(db);
    const u64 span = disk.get_MutationCount() - before;
    db.Close();
    EXPECT_TRUE(ReadsBackAs(folder + "/span.zdb", true, records));
    return span;
}

TEST(ConvertCrash, EveryPowerCutReopensToTheOldOrTheNewFieldWhole) {
    const u32 records = ConvertRecords();
    u64 span = 0;
    {
        ScratchFolder folder("zconvertspan");
        try {
            span = ConversionSpan(folder.path(), records);
        } catch (xException& e) {
            FAIL() << "error " << std::hex << e.get_ErrorCode() << " " << Utf8(e.get_ErrorString());
        }
    }
    ASSERT_GT(span, 0u);
    RunSeeds("zconvertcrash", 12, [&](const std::string& folder, u64 seed) {
        FaultDisk disk(folder + "/", seed);
        disk.Install();
        const std::string path = folder + "/c.zdb";
        {
            ConvertDatabase db(path, false);
            db.Create(false);
            Fill(db, records);
            db.Flush();
            disk.CrashAtOperation(disk.get_MutationCount() + 1 + (seed * 2654435761u) % span);
            try {
                Convert(db);
            } catch (xException&) {
            }
            if (!disk.get_Crashed()) {
                // The cache wrote less this time: the conversion and its flush finished.
                db.Close();
                EXPECT_TRUE(ReadsBackAs(path, true, records)) << "seed " << seed;
                return;
            }
            db.Abandon();
        }
        disk.Restart();
        const bool old = ReadsBackAs(path, false, records);
        const bool converted = !old && ReadsBackAs(path, true, records);
        EXPECT_TRUE(old || converted) << "seed " << seed << ": neither layout reads back whole";
    });
}

}  // namespace
}  // namespace brik::test
