// The record file of a table storage: header, bitmap, new ids, removal, navigation, self-check,
// and where the files of a table and of its fields go.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "FileBytes.h"
#include "Files/File.h"
#include "Interfaces/I_File_Embedded.h"
#include "Interfaces/I_Volume.h"
#include "ScratchFolder.h"
#include "Sets/RowSet.h"
#include "Streams/Streams.h"
#include "StoredTableKit.h"
#include "Values/Value_Numeric.h"

namespace brik::test {
namespace {

// A table in memory with one Long field, records made and removed through the storage.
class MemoryTable {
  public:
    MemoryTable() : mDb(new FakeDatabase()), mTable(new FakeTable(mDb.get(), 5, "t", 1, kTableStorage_RAM)) {
        mTable->AddField("v", smart_ptr<I_Value>(new Value_long(0)), 0);
        Storage().Create();
    }
    ~MemoryTable() { Storage().Close(); }

    TableStorage_Separate& Storage() const { return mTable->Storage(); }
    FakeTable& Table() const { return *mTable; }
    std::vector<u8> RecordFile() const { return StoredBytes(*Storage().get_RecordFile()); }

    void Add(u32 n) {
        for (u32 i = 0; i < n; ++i) {
            Value_long v(static_cast<i32>(i));
            mTable->Insert({&v});
        }
    }

  private:
    smart_ptr<FakeDatabase> mDb;
    smart_ptr<FakeTable> mTable;
};

TEST(TableStorage, NewTableHasAHeaderOfZerosAndGrowsOneBitPerRecord) {
    MemoryTable t;
    EXPECT_EQ(t.RecordFile(), std::vector<u8>(16, 0));
    EXPECT_EQ(t.Storage().NewRecID(), 1u);
    t.Storage().MarkRecord(1);
    EXPECT_EQ(t.Storage().get_RecordCount(), 1u);
    EXPECT_EQ(t.Storage().get_PhysicalRecordCount(), 1u);
    const std::vector<u8> bytes = t.RecordFile();
    ASSERT_EQ(bytes.size(), 17u);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[4], 1);
    EXPECT_EQ(bytes[16], 0x01);
}

TEST(TableStorage, RemovedIdIsReusedLowestFirst) {
    MemoryTable t;
    t.Add(10);
    EXPECT_EQ(t.Storage().RemoveRecord(4), 5u);
    EXPECT_EQ(t.Storage().RemoveRecord(7), 8u);
    EXPECT_EQ(t.Storage().get_RecordCount(), 8u);
    EXPECT_EQ(t.Storage().get_PhysicalRecordCount(), 10u);
    EXPECT_EQ(t.Table().Field(1).mRemoved, (std::vector<REC_ID>{4, 7}));
    EXPECT_EQ(t.Storage().NewRecID(), 4u);
    t.Storage().MarkRecord(4);
    EXPECT_EQ(t.Storage().get_PhysicalRecordCount(), 10u);
    EXPECT_EQ(t.Storage().NewRecID(), 7u);
}

struct RemoveCase {
    const char* what;
    u32 records;
    std::vector<REC_ID> removedBefore;
    REC_ID remove;
    REC_ID result;
    u32 count;
    u32 physical;
    size_t fileBytes;
    bool told;  // the fields heard of the removal
};

TEST(TableStorage, RemoveRecordCases) {
    const RemoveCase cases[] = {
        {"the last record", 10, {}, 10, 9, 9, 9, 18, true},
        {"the last after a gap", 10, {6, 7, 8, 9}, 10, 5, 5, 5, 17, true},
        {"the only record", 1, {}, 1, 0, 0, 0, 16, true},
        {"from an empty table", 0, {}, 1, 0, 0, 0, 16, false},
        // A record that does not exist changes nothing.
        {"a removed record", 10, {4}, 4, 0, 9, 10, 18, false},
        {"record 0", 10, {}, 0, 0, 10, 10, 18, false},
        {"above the physical count", 10, {}, 11, 0, 10, 10, 18, false},
        {"far above", 3, {}, 1000, 0, 3, 3, 17, false},
    };
    for (const RemoveCase& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryTable t;
        t.Add(c.records);
        for (REC_ID r : c.removedBefore) t.Storage().RemoveRecord(r);
        FakeField& field = t.Table().Field(1);
        const size_t told = field.mRemoved.size();
        EXPECT_EQ(t.Storage().RemoveRecord(c.remove), c.result);
        EXPECT_EQ(t.Storage().get_RecordCount(), c.count);
        EXPECT_EQ(t.Storage().get_PhysicalRecordCount(), c.physical);
        EXPECT_EQ(t.RecordFile().size(), c.fileBytes);
        // The fields' files follow the physical count; a refused removal tells no field.
        EXPECT_EQ(field.Storage().get_ValueFile()->get_Length(), u64(4) * c.physical);
        EXPECT_EQ(field.mRemoved.size() - told, c.told ? 1u : 0u);
        EXPECT_TRUE(t.Storage().Diagnose(nullptr));
    }
}

TEST(TableStorage, FailedInsertLeavesThePhysicalCountAlone) {
    MemoryTable t;
    t.Add(5);
    // An insert at the end that never marks its record.
    EXPECT_EQ(t.Storage().NewRecID(), 6u);
    t.Storage().RemoveRecord(2);
    EXPECT_EQ(t.Storage().NewRecID(), 2u);
    t.Storage().MarkRecord(2);
    EXPECT_EQ(t.Storage().get_PhysicalRecordCount(), 5u);
    EXPECT_EQ(t.Storage().get_RecordCount(), 5u);
    // Marking a record far above sets the physical count to it.
    t.Storage().MarkRecord(12);
    EXPECT_EQ(t.Storage().get_PhysicalRecordCount(), 12u);
    EXPECT_EQ(t.Storage().get_RecordCount(), 6u);
    // Marking an existing record again counts nothing.
    t.Storage().MarkRecord(3);
    EXPECT_EQ(t.Storage().get_RecordCount(), 6u);
    EXPECT_TRUE(t.Storage().Diagnose(nullptr));
}

TEST(TableStorage, FillAllAndTruncate) {
    struct Case {
        u32 n;
        std::vector<u8> bitmap;
    } cases[] = {{8, {0xFF}}, {9, {0xFF, 0x01}}, {0, {}}, {20, {0xFF, 0xFF, 0x0F}}};
    MemoryTable t;
    t.Add(30);
    for (const Case& c : cases) {
        t.Storage().FillAll(c.n);
        std::vector<u8> bytes = t.RecordFile();
        EXPECT_EQ(std::vector<u8>(bytes.begin() + 16, bytes.end()), c.bitmap) << c.n;
        EXPECT_EQ(t.Storage().get_RecordCount(), c.n);
        EXPECT_EQ(t.Storage().get_PhysicalRecordCount(), c.n);
    }
    t.Storage().RemoveRecord(18);
    t.Storage().Truncate(10);
    EXPECT_EQ(t.Storage().get_RecordCount(), 10u);
    EXPECT_EQ(t.Storage().get_PhysicalRecordCount(), 10u);
    EXPECT_EQ(t.RecordFile().size(), 18u);
    EXPECT_EQ(t.Table().Field(1).Storage().get_ValueFile()->get_Length(), 40u);
    t.Storage().Truncate(0);
    EXPECT_EQ(t.RecordFile(), std::vector<u8>(16, 0));
    EXPECT_EQ(t.Table().Field(1).Storage().get_ValueFile()->get_Length(), 0u);
}

TEST(TableStorage, DiagnoseReportsABitmapOfTheWrongSize) {
    MemoryTable t;
    t.Storage().FillAll(16);
    String text;
    smart_ptr<I_OStream> stream(static_cast<I_OStream*>(new String_Stream(&text)));
    EXPECT_TRUE(t.Storage().Diagnose(stream.get()));
    t.Storage().get_RecordFile()->put_Length(19);
    EXPECT_FALSE(t.Storage().Diagnose(stream.get()));
    EXPECT_STREQ(text.getBufferUtf8(),
                 "Error. BitMap should have bytes corresponding to TableHeader.physicalRecCount.\n"
                 " We have TableHeader.physicalRecCount = 16\n Bytes needed 16 + 2 = 18\n but we have 19\n\n");
}

TEST(TableStorage, NavigationWalksExistingRecords) {
    MemoryTable t;
    t.Add(8);
    for (REC_ID r : {1u, 4u, 5u, 6u, 8u}) t.Storage().RemoveRecord(r);
    TableStorage_Separate& s = t.Storage();
    EXPECT_EQ(s.FirstRecID(), 2u);
    EXPECT_EQ(s.NextRecID(), 3u);
    EXPECT_EQ(s.NextRecID(), 7u);
    EXPECT_EQ(s.NextRecID(), 0u);
    EXPECT_EQ(s.LastRecID(), 7u);
    EXPECT_EQ(s.PrevRecID(), 3u);
    EXPECT_EQ(s.GoToRecID(4), 0u);
    EXPECT_EQ(s.GoToRecID(0), 0u);
    EXPECT_EQ(s.GoToRecID(3), 3u);
    EXPECT_EQ(s.NextRecID(), 7u);
    EXPECT_TRUE(s.get_RecordExists(2));
    EXPECT_FALSE(s.get_RecordExists(4));
    smart_ptr<I_RowSet> rows = s.get_Selection();
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->get_Count(), 3u);
    EXPECT_TRUE(rows->Include(7));
    EXPECT_FALSE(rows->Include(8));
}

TEST(TableStorage, ReadOnlyCannotBeSwitchedPerTable) {
    MemoryTable t;
    for (bool value : {true, false}) {
        try {
            t.Storage().put_IsReadOnly(value);
            ADD_FAILURE() << "put_IsReadOnly(" << value << ") succeeded";
        } catch (xFeatureError& e) {
            EXPECT_EQ(e.get_ErrorCode(), 0xA000u);
            EXPECT_STREQ(e.get_Param(1).getBufferUtf8(), "Read-only access for particular table");
        }
    }
    smart_ptr<FakeDatabase> db(new FakeDatabase());
    TableStorage_Separate bare(nullptr, 1, kTableStorage_Disk);
    try {
        (void)bare.get_IsReadOnly();
        ADD_FAILURE() << "no error";
    } catch (xFeatureError& e) {
        EXPECT_STREQ(e.get_Param(1).getBufferUtf8(), "get_IsReadOnly() for not-inited table");
    }
}

TEST(TableStorage, RecordChangesNeedAnOpenStorage) {
    MemoryTable t;
    t.Add(3);
    t.Storage().Close();
    for (auto change : std::vector<std::function<void()>>{[&] { t.Storage().NewRecID(); },
                                                          [&] { t.Storage().MarkRecord(4); },
                                                          [&] { t.Storage().RemoveRecord(1); },
                                                          [&] { t.Storage().FillAll(2); }}) {
        try {
            change();
            ADD_FAILURE() << "a change of a closed storage went through";
        } catch (xOSFileError& e) {
            EXPECT_EQ(e.get_ErrorCode(), 0x59505u);
        }
    }
}

TEST(TableStorage, FactoryMakesTheKindOfTheSchema) {
    smart_ptr<FakeDatabase> db(new FakeDatabase());
    smart_ptr<FakeTable> table(new FakeTable(db.get(), 3, "t", 1, kTableStorage_RAM));
    EXPECT_NE(dynamic_cast<TableStorage_Separate*>(table->get_TableStorage()), nullptr);
    smart_ptr<I_TableStorage> solid(CreateTableStorage(table.get(), 1, 1, 2));
    ASSERT_NE(dynamic_cast<TableStorage_Solid*>(solid.get()), nullptr);
    EXPECT_EQ(solid->get_TableKind(), 0u);
    EXPECT_EQ(solid->NewRecID(), 1u);
    EXPECT_EQ(solid->RemoveRecord(1), 0u);
    EXPECT_FALSE(solid->get_Exists());
    EXPECT_TRUE(solid->Diagnose(nullptr));
    EXPECT_EQ(CreateTableStorage(table.get(), 1, 1, 0), nullptr);
    EXPECT_EQ(CreateTableStorage(table.get(), 1, 1, 5), nullptr);
}

// ---------------------------------------------------------------- files in volumes

struct KindCase {
    u16 kind;
    int system;     // slot for a system table, -1 no file
    int other;      // slot for another table
    int temporary;  // slot for a negative id or the temporary flag
};

TEST(TableStorage, MakeFilePicksTheVolumeByKind) {
    const KindCase cases[] = {
        {8, 4, 4, 4},   {7, 0, 2, 4},   {5, 3, 3, 4},   {6, 3, 3, 4},   {17, 3, 3, 4},  {21, 3, 3, 4},
        {3, 0, 1, 4},   {10, 0, 1, 4},  {12, 0, 1, 4},  {1, 0, 1, 4},   {4, 0, 1, 4},   {9, 0, 1, 4},
        {15, 0, 1, 4},  {18, 0, 1, 4},  {19, 0, 1, 4},  {20, 0, 1, 4},  {0, -1, -1, -1}, {2, -1, -1, -1},
        {11, -1, -1, -1}, {13, -1, -1, -1}, {14, -1, -1, -1}, {16, -1, -1, -1}, {22, -1, -1, -1},
    };
    ScratchFolder folder("ztablefiles");
    smart_ptr<DbStorage> storage = CreateDbStorage(folder.path() + "/files.zdb", false);
    smart_ptr<FakeDatabase> db(new FakeDatabase(storage.get()));
    smart_ptr<FakeTable> system(new FakeTable(db.get(), 7, "sys", kTblSystem, 0));
    smart_ptr<FakeTable> other(new FakeTable(db.get(), 8, "other", 1, 0));
    smart_ptr<FakeTable> negative(new FakeTable(db.get(), static_cast<u32>(-3), "neg", 1, 0));
    EXPECT_EQ(other->get_TableStorage()->get_StorageType(), kTableStorage_Disk);

    auto slotOf = [](smart_ptr<I_File> file) -> int {
        if (!file) return -1;
        auto* embedded = QueryInterfaceAs<I_File_Embedded>(file.get(), iid::I_File_Embedded);
        return embedded ? embedded->get_Volume()->get_VolumeIndex() : -2;
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(slotOf(system->get_TableStorage()->MakeFile(c.kind, 2, 0, true, false)), c.system);
        EXPECT_EQ(slotOf(other->get_TableStorage()->MakeFile(c.kind, 2, 0, true, false)), c.other);
        EXPECT_EQ(slotOf(negative->get_TableStorage()->MakeFile(c.kind, 2, 0, true, false)), c.temporary);
        EXPECT_EQ(slotOf(other->get_TableStorage()->MakeFile(c.kind, 2, 0, true, true)), c.kind == 8 ? 4 : c.temporary);
        // Storage type 2: an empty memory file whatever the kind.
        smart_ptr<I_File> ram = other->get_TableStorage()->MakeFile(c.kind, 2, kTableStorage_RAM, false, false);
        ASSERT_TRUE(ram);
        EXPECT_NE(dynamic_cast<File_RAM*>(ram.get()), nullptr);
        EXPECT_EQ(ram->get_Length(), 0u);
    }
    // The name {table id, kind, field id}.
    smart_ptr<I_File> named = other->get_TableStorage()->MakeFile(10, 6, 0, false, false);
    EXPECT_EQ(QueryInterfaceAs<I_File_Embedded>(named.get(), iid::I_File_Embedded)->get_InternalName(),
              0x0006000A00000008ull);
    system = other = negative = nullptr;
    storage->Close();
}

TEST(TableStorage, HeaderFollowsTheVolumesByteOrder) {
    for (bool foreign : {false, true}) {
        SCOPED_TRACE(foreign);
        ScratchFolder folder("ztableorder");
        smart_ptr<DbStorage> storage = CreateDbStorage(folder.path() + "/order.zdb", foreign);
        smart_ptr<FakeDatabase> db(new FakeDatabase(storage.get()));
        smart_ptr<FakeTable> table(new FakeTable(db.get(), 9, "t"));
        table->AddField("v", smart_ptr<I_Value>(new Value_long(0)), 0);
        table->Storage().Create();
        for (i32 i = 0; i < 10; ++i) {
            Value_long v(i);
            table->Insert({&v});
        }
        table->Storage().RemoveRecord(10);
        table->Storage().put_RecordCount(0x01020304);
        std::vector<u8> bytes = StoredBytes(*table->Storage().get_RecordFile());
        ASSERT_EQ(bytes.size(), 18u);
        const std::vector<u8> count = foreign ? std::vector<u8>{1, 2, 3, 4} : std::vector<u8>{4, 3, 2, 1};
        const std::vector<u8> physical = foreign ? std::vector<u8>{0, 0, 0, 9} : std::vector<u8>{9, 0, 0, 0};
        EXPECT_EQ(std::vector<u8>(bytes.begin(), bytes.begin() + 4), count);
        EXPECT_EQ(std::vector<u8>(bytes.begin() + 4, bytes.begin() + 8), physical);
        EXPECT_EQ(bytes[16], 0xFF);
        EXPECT_EQ(bytes[17], 0x01);
        table->Storage().Close();
        table = nullptr;
        storage->Close();
    }
}

TEST(TableStorage, LifecycleKeepsRecordsAndDropsLocks) {
    ScratchFolder folder("ztablelife");
    const std::string path = folder.path() + "/life.zdb";
    {
        smart_ptr<DbStorage> storage = CreateDbStorage(path, false);
        smart_ptr<FakeDatabase> db(new FakeDatabase(storage.get()));
        smart_ptr<FakeTable> table(new FakeTable(db.get(), 9, "t"));
        table->AddField("v", smart_ptr<I_Value>(new Value_long(0)), 0);
        EXPECT_FALSE(table->Storage().get_Exists());
        table->Storage().Create();
        EXPECT_TRUE(table->Storage().get_Exists());
        for (i32 i = 0; i < 20; ++i) {
            Value_long v(i * 3);
            table->Insert({&v});
        }
        table->Storage().RemoveRecord(5);
        smart_ptr<Lock_File> locks = table->Storage().get_LockFile(true);
        locks->Create();
        EXPECT_EQ(table->Storage().get_LockFile(false).get(), locks.get());
        table->Storage().Flush();
        table->Storage().Close();
        EXPECT_FALSE(locks->get_Exists());
        EXPECT_FALSE(table->Storage().get_IsOpen());
        table = nullptr;
        storage->Close();
    }
    smart_ptr<DbStorage> storage = OpenDbStorage(path);
    smart_ptr<FakeDatabase> db(new FakeDatabase(storage.get()));
    smart_ptr<FakeTable> table(new FakeTable(db.get(), 9, "t"));
    FakeField* field = table->AddField("v", smart_ptr<I_Value>(new Value_long(0)), 0);
    table->Storage().Open();
    EXPECT_EQ(table->Storage().get_RecordCount(), 19u);
    EXPECT_EQ(table->Storage().get_PhysicalRecordCount(), 20u);
    EXPECT_FALSE(table->Storage().get_RecordExists(5));
    Value_long v(0);
    field->Master().Read(17, &v);
    EXPECT_EQ(v.get_Long(), 48);
    EXPECT_EQ(table->Storage().NewRecID(), 5u);
    EXPECT_EQ(table->Storage().get_Size(), 19u + 80u);  // record file and value file
    table->Storage().ThrowOut();
    EXPECT_FALSE(table->Storage().get_Exists());
    table = nullptr;
    storage->Close();
}

// A table on disk with fields "a" and "b" and 20 records (record 5 removed), closed; change(table)
// runs on the open storage just before the close.
template <class Change>
void MakeClosedTable(const std::string& path, Change change) {
    smart_ptr<DbStorage> storage = CreateDbStorage(path, false);
    smart_ptr<FakeDatabase> db(new FakeDatabase(storage.get()));
    smart_ptr<FakeTable> table(new FakeTable(db.get(), 9, "t"));
    table->AddField("a", smart_ptr<I_Value>(new Value_long(0)), 0);
    table->AddField("b", smart_ptr<I_Value>(new Value_long(0)), 0);
    table->Storage().Create();
    for (i32 i = 0; i < 20; ++i) {
        Value_long a(i), b(i * 2);
        table->Insert({&a, &b});
    }
    table->Storage().RemoveRecord(5);
    table->Storage().Flush();
    change(*table);
    table->Storage().Close();
    table = nullptr;
    storage->Close();
}

// A stored header the bitmap cannot back (a physical count past the file's bitmap, more records
// than ids) is refused with ERR_INTERNAL_DATA_CORRUPTED when first read: new ids would otherwise
// be drawn from it and written far past the file. The self-check still reports the size mismatch.
TEST(TableStorage, AHeaderTheBitmapCannotBackIsRefused) {
    struct Case {
        const char* what;
        u32 count;
        u32 physical;
        bool refused;
        bool sound;  // what the self-check answers
    } cases[] = {
        {"as written", 19, 20, false, true},
        {"last bitmap byte full", 19, 24, false, true},
        {"physical past the bitmap", 19, 25, true, false},
        {"garbage physical", 19, 0x5CEA1F56, true, false},
        {"more records than ids", 21, 20, true, true},
        {"physical all ones", 0xFFFFFFFF, 0xFFFFFFFF, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder("ztablehdr");
        const std::string path = folder.path() + "/h.zdb";
        MakeClosedTable(path, [&](FakeTable& table) {
            FileOfBits* file = table.Storage().get_RecordFile();
            file->Write_ulong(0, c.count);
            file->Write_ulong(4, c.physical);
            file->get_FileIterator()->Flush();
        });
        smart_ptr<DbStorage> storage = OpenDbStorage(path);
        smart_ptr<FakeDatabase> db(new FakeDatabase(storage.get()));
        smart_ptr<FakeTable> table(new FakeTable(db.get(), 9, "t"));
        table->AddField("a", smart_ptr<I_Value>(new Value_long(0)), 0);
        table->AddField("b", smart_ptr<I_Value>(new Value_long(0)), 0);
        table->Storage().Open();
        EXPECT_EQ(table->Storage().Diagnose(nullptr), c.sound) << "the self-check reads the header as stored";
        EXPECT_EQ(ErrorCodeOf([&] { (void)table->Storage().get_PhysicalRecordCount(); }), c.refused ? 0x99501u : 0u);
        EXPECT_EQ(ErrorCodeOf([&] { (void)table->Storage().NewRecID(); }), c.refused ? 0x99501u : 0u);
        if (c.refused) {
            try {
                table->Storage().MarkRecord(21);
                ADD_FAILURE() << "a record was marked under a refused header";
            } catch (const xException& x) {
                EXPECT_EQ(x.get_ErrorCode(), 0x99501u);
            }
            EXPECT_EQ(table->Storage().get_RecordFile()->get_Length(), 16u + 3u) << "nothing was written";
        }
        table->Storage().Close();
        table = nullptr;
        storage->Close();
    }
}

// A field storage that cannot open leaves the whole table storage closed, not half open with the
// fields after it unopened (their reads would find no file).
TEST(TableStorage, AFieldThatCannotOpenLeavesTheTableClosed) {
    ScratchFolder folder("ztablehalf");
    const std::string path = folder.path() + "/f.zdb";
    MakeClosedTable(path, [](FakeTable& table) { table.Field(2).Storage().ThrowOut(); });
    smart_ptr<DbStorage> storage = OpenDbStorage(path);
    smart_ptr<FakeDatabase> db(new FakeDatabase(storage.get()));
    smart_ptr<FakeTable> table(new FakeTable(db.get(), 9, "t"));
    FakeField* a = table->AddField("a", smart_ptr<I_Value>(new Value_long(0)), 0);
    table->AddField("b", smart_ptr<I_Value>(new Value_long(0)), 0);
    EXPECT_NE(ErrorCodeOf([&] { table->Storage().Open(); }), 0u);
    EXPECT_FALSE(table->Storage().get_IsOpen());
    EXPECT_FALSE(a->Storage().get_Exists()) << "the field opened before the failing one is closed again";
    table = nullptr;
    storage->Close();
}

}  // namespace
}  // namespace brik::test
