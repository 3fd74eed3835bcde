// What a clone cannot copy is not hidden: a best-effort copy that skipped anything ends the clone
// with xDBError 0x51000 once everything else is done; and a crash at any change of a clone leaves a
// target that reopens sound, holding a prefix of the copy, and a source as it was.
#include <gtest/gtest.h>

#include <random>

#include "CloneDatabaseKit.h"
#include "CrashSeeds.h"
#include "FaultDisk.h"
#include "Properties/Properties.h"
#include "ScratchFolder.h"
#include "Interfaces/I_Constraint.h"
#include "Tools/Clone/CloneDatabase.h"
#include "Structure/Fields/ZField_Blob.h"

namespace brik::clonetest {

namespace {

// Two tables (one pointing into the other), a database store, some holes.
void BuildSmall(I_Database* db, u32 records) {
    smart_ptr<I_Table> a = db->CreateTable(String("a"), kTblPermanent, kStorage_Default, 0);
    CreateNumericField(a, String("n"), kTypeLong, kFldIndexed, String());
    CreateVarCharField(a, String("s"), 30, kFldNullable, String());
    smart_ptr<I_Table> b = db->CreateTable(String("b"), kTblPermanent, kStorage_Default, 0);
    CreateNumericField(b, String("m"), kTypeLong, 0, String());
    CreateObjectPtr(b, String("to_a"), a, kOnDelete_SetNull, kFldNullable, String("b_a"));
    for (u32 i = 1; i <= records; ++i) {
        Table* ta = AsTableOf(a);
        ta->SetBlank(kForAdd);
        F(ta, "n")->get_Value(kForAdd)->put_Long(static_cast<i32>(i * 10));
        F(ta, "s")->get_Value(kForAdd)->put_String(String(("s" + std::to_string(i)).c_str()));
        ta->AddRecord();
        Table* tb = AsTableOf(b);
        tb->SetBlank(kForAdd);
        F(tb, "m")->get_Value(kForAdd)->put_Long(static_cast<i32>(i));
        F(tb, "to_a")->put_Value(smart_ptr<I_Value>(new Value_objectptr((i + 1) / 2)));
        tb->AddRecord();
    }
    for (REC_ID r = 3; r <= records; r += 3) AsTableOf(a)->DeleteRecord(r);
    dynamic_cast<Database_imp*>(db)->CreateKeyValue(String("kv"), 0)->Insert(String("x"), Long(1));
    db->Flush();
}

// The values of the fields a table shares with the source's (pointers aside), live records in order.
std::vector<std::vector<std::string>> PlainRows(Table* table, u16 fields) {
    std::vector<std::vector<std::string>> rows;
    const u32 physical = table->get_PhysicalRecordCount();
    for (REC_ID r = 1; r <= physical; ++r) {
        if (!table->get_RecordExists(r)) continue;
        EXPECT_TRUE(table->put_RecID(r));
        std::vector<std::string> row;
        for (u16 i = 1; i <= fields; ++i) {
            auto* f = dynamic_cast<Field_Imp*>(table->get_Field(i).get());
            if (f->get_Type() == kTypeObjectPtr) continue;
            row.push_back(f->get_IsNull() ? "NULL" : Utf8(f->get_Value()->get_String()));
        }
        rows.push_back(row);
    }
    return rows;
}

}  // namespace

// A value the clone cannot read is skipped and counted (here the source's BLOB volume fails its
// next read, as a failing disk does): the clone carries everything else, closes what it opened, and
// then ends with xDBError 0x51000 rather than pass for whole.
TEST(CloneDatabaseLoss, ASkippedValueEndsTheCloneWithADatabaseError) {
    Reporting([] {
        test::ScratchFolder folder("zclone");
        test::FaultDisk disk(folder.path() + "/", 7);
        disk.Install();
        MemoryTriggers triggers;
        smart_ptr<I_Database> source = NewDatabase(folder.path() + "/s.zdb");
        BuildSmall(source.get(), 12);
        smart_ptr<I_Table> a = source->get_Table(String("a"));
        CreateBLOBField(a, String("photo"), 512, kFldNullable);
        Table* ta = AsTableOf(a);
        for (REC_ID r = 1; r <= ta->get_PhysicalRecordCount(); ++r) {
            if (!ta->get_RecordExists(r)) continue;
            ta->put_RecID(r);
            std::string bytes(200000, static_cast<char>('a' + r));
            dynamic_cast<ZBlob*>(F(ta, "photo"))->WriteData(bytes.data(), static_cast<u32>(bytes.size()));
            ta->UpdateRecord(r);
        }
        Imp(source)->CreateTrigger(String("trg"), T(source.get(), "b"), nullptr, nullptr, true, String("SELECT 1"),
                                   true, kAfter, kOnInsert);
        source->Flush();
        smart_ptr<I_Database> target = DatabaseAt(folder.path() + "/t.zdb");
        target->Create();
        target->Close();

        // The values outgrow the page cache: the clone reads them from the volume, the first read fails.
        disk.FailOperationOn(test::DiskOp::Read, 1, 1117, "s.blb");
        u32 code = 0;
        try {
            source->CloneDB(target, true);
        } catch (xException& x) {
            code = x.get_ErrorCode();
        }
        EXPECT_EQ(disk.get_FailureCount(), 1u);
        EXPECT_EQ(code, ERR_DB_ERROR);
        EXPECT_FALSE(target->get_IsOpen()) << "the clone ran to its end and closed what it opened";
        target->Open();
        Table* copied = T(target.get(), "a");
        ASSERT_TRUE(copied);
        EXPECT_EQ(PlainRows(copied, 2), PlainRows(T(source.get(), "a"), 2)) << "every record is there";
        EXPECT_EQ(PlainRows(T(target.get(), "b"), 2), PlainRows(T(source.get(), "b"), 2));
        target->Close();
        source->Close();
        disk.Uninstall();
    });
}

// Text the target's storage encoding cannot hold is stored with the encoding's substitutes: the
// clone carries every record and then ends with xDBError 0x51000; Latin-1 text into ISO-8859-1 is
// no loss and the clone succeeds.
TEST(CloneDatabaseLoss, TextTheTargetEncodingCannotHoldEndsTheCloneWithADatabaseError) {
    struct Case {
        const char* label;
        const char* text;
        u32 code;
    } cases[] = {{"Latin-1 only", "gar\xc3\xa7on", 0}, {"a character outside Latin-1", "\xc5\x8csaka", ERR_DB_ERROR}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Reporting([&c] {
            test::ScratchFolder folder("zclonetext");
            smart_ptr<I_Database> source = NewDatabase(folder.path() + "/s.zdb");
            smart_ptr<I_Table> w = source->CreateTable(String("w"), kTblPermanent, kStorage_Default, 0);
            CreateStringField(w, String("s"), 30, kFldNullable, String());
            CreateVarCharField(w, String("vc"), 30, kFldNullable, String());
            CreateTextField(w, String("tx"), 512, kFldNullable, String());
            const char* texts[] = {"caf\xc3\xa9", c.text, "plain"};
            Table* tw = AsTableOf(w);
            for (const char* text : texts) {
                tw->SetBlank(kForAdd);
                for (const char* name : {"s", "vc", "tx"}) F(tw, name)->get_Value(kForAdd)->put_String(String(text));
                tw->AddRecord();
            }
            source->Flush();
            smart_ptr<I_Database> target = DatabaseAt(folder.path() + "/t.zdb");
            Imp(target)->put_StorageEncoding("ISO-8859-1");
            target->Create();
            target->Close();

            u32 code = 0;
            try {
                source->CloneDB(target, true);
            } catch (xException& x) {
                code = x.get_ErrorCode();
            }
            EXPECT_EQ(code, c.code);
            EXPECT_FALSE(target->get_IsOpen()) << "the clone ran to its end and closed what it opened";
            target->Open();
            const auto copied = PlainRows(T(target.get(), "w"), 3);
            const auto original = PlainRows(tw, 3);
            ASSERT_EQ(copied.size(), 3u) << "every record is there";
            EXPECT_EQ(copied[0], original[0]);
            EXPECT_EQ(copied[2], original[2]);
            if (c.code == 0) EXPECT_EQ(copied[1], original[1]);
            else EXPECT_NE(copied[1], original[1]);
            target->Close();
            source->Close();
        });
    }
}

// A crash at any state-changing call of a clone into a new database: the target reopens to a
// flushed state (a prefix of the copy: the source's fields first, the source's first records in
// order) and checks sound, or, when the crash came before its creation was complete, Open refuses
// it; the source reopens as it was.
TEST(CloneDatabaseLoss, ACrashDuringACloneReopensTheTargetSound) {
#if defined(__SANITIZE_ADDRESS__)
    constexpr u64 kSeeds = 15;
#elif defined(__SANITIZE_THREAD__)
    // ThreadSanitizer checks the diagnose of the reopened target, which runs on the pool the same way in every seed.
    constexpr u64 kSeeds = 4;
#else
    constexpr u64 kSeeds = 40;
#endif
    test::RunSeeds("zclonecrash", kSeeds, [](const std::string& folder, u64 seed) {
        const std::string sourcePath = folder + "/s.zdb";
        const std::string targetPath = folder + "/t.zdb";
        const u32 records = 10 + static_cast<u32>(seed % 20);
        u64 created = 0;
        u64 changes = 0;
        {
            test::FaultDisk dry(folder + "/", seed);
            dry.Install();
            smart_ptr<I_Database> source = NewDatabase(sourcePath);
            BuildSmall(source.get(), records);
            const u64 start = dry.get_MutationCount();
            smart_ptr<I_Database> target = NewDatabase(targetPath);
            created = dry.get_MutationCount() - start;
            source->CloneDB(target, true);
            target->Close();
            changes = dry.get_MutationCount() - start;
            source->Close();
            dry.Uninstall();
        }
        std::mt19937_64 pick(seed * 0x9E3779B97F4A7C15ull + 17);
        const u64 crashAt = 1 + pick() % changes;
        SCOPED_TRACE("seed " + std::to_string(seed) + ", crash at change " + std::to_string(crashAt) + " of " +
                     std::to_string(changes));

        test::FaultDisk disk(folder + "/", seed);
        disk.Install();
        std::vector<std::vector<std::string>> sourceA;
        std::vector<std::vector<std::string>> sourceB;
        {
            smart_ptr<I_Database> source = NewDatabase(sourcePath);
            BuildSmall(source.get(), records);
            sourceA = PlainRows(T(source.get(), "a"), 2);
            sourceB = PlainRows(T(source.get(), "b"), 2);
            smart_ptr<I_Database> target;
            disk.CrashAtOperation(crashAt);
            try {
                target = NewDatabase(targetPath);
                source->CloneDB(target, true);
                target->Close();
            } catch (xException&) {
                // After the crash nothing fails; before it, a failure would be the test's to see.
                EXPECT_TRUE(disk.get_Crashed());
            }
            if (!disk.get_Crashed()) disk.CrashNow();
            for (smart_ptr<I_Database>* db : {&target, &source}) {
                try {
                    if (*db && (*db)->get_IsOpen()) (*db)->Close();
                } catch (xException&) {
                }
            }
        }
        disk.Restart();

        smart_ptr<I_Database> source = DatabaseAt(sourcePath);
        source->Open();
        EXPECT_EQ(PlainRows(T(source.get(), "a"), 2), sourceA) << "the source is untouched";
        EXPECT_EQ(PlainRows(T(source.get(), "b"), 2), sourceB);
        source->Close();

        smart_ptr<I_Database> target = DatabaseAt(targetPath);
        try {
            target->Open();
        } catch (xException& x) {
            EXPECT_LE(crashAt, created) << "a created target refused to open: error 0x" << std::hex << x.get_ErrorCode();
            return;
        }
        EXPECT_TRUE(Imp(target)->DiagnoseToStream(nullptr, 4));
        for (const char* name : {"a", "b"}) {
            Table* t = T(target.get(), name);
            if (!t) continue;
            SCOPED_TRACE(name);
            const auto& all = std::string(name) == "a" ? sourceA : sourceB;
            ASSERT_GE(t->get_FieldCount(), 2u);
            EXPECT_EQ(Utf8(t->get_Field(1)->get_Name()), std::string(name) == "a" ? "n" : "m");
            for (u16 i = 3; i <= t->get_FieldCount(); ++i)
                EXPECT_EQ(Utf8(t->get_Field(i)->get_Name()).rfind("_TMP_", 0), 0u) << "only temporary fields follow";
            const auto rows = PlainRows(t, 2);
            ASSERT_LE(rows.size(), all.size());
            EXPECT_TRUE(std::equal(rows.begin(), rows.end(), all.begin())) << "a prefix of the source's records";
        }
        target->Close();
    });
}

}  // namespace brik::clonetest
