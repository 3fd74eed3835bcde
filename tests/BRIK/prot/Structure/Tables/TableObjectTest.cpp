// The table object: system fields, its record buffer, navigation over live records, field
// lookups, creation and drops, and record locks.
#include <gtest/gtest.h>

#include "BlockEncryptor/Encryptor.h"
#include "FileLocks/FileLocks.h"
#include "Sets/ArraySet.h"
#include "Sets/BitSet.h"
#include "Sets/RowSet.h"
#include "Services/Client/ClientContext.h"
#include "Structure/Database/CreateDatabase.h"
#include "Structure/Database/Database.h"
#include "Structure/Fields/ZRecID_ZOID.h"
#include "Structure/Tables/Record_Imp.h"
#include "CrashSeeds.h"
#include "MemorySchema.h"
#include "TableTestKit.h"
#include "Values/Value_Registry.h"

namespace brik::test {
namespace {

// A field whose record 2 cannot be read.
class UnreadableField : public Field_Imp {
    BRIK_FIELD_CLASS(UnreadableField)
  public:
    UnreadableField() : Field_Imp(String("u")) {}
    u32 LoadValue(REC_ID r) override {
        if (r == 2) throw xOSFileError(0x59000);
        mValue->put_Long(1);
        return 4;
    }
};

// A field whose value cannot be written.
class UnwritableField : public Field_Imp {
    BRIK_FIELD_CLASS(UnwritableField)
  public:
    UnwritableField() : Field_Imp(String("w")) {}
    void StoreValue(REC_ID) override { throw xOSFileError(0x59000); }
};

class TableObject : public ::testing::Test {
  protected:
    void SetUp() override {
        db = smart_ptr<TableTestDatabase>(new TableTestDatabase());
        table = MakeMemoryTable(db.get(), "t", 3);
    }
    void TearDown() override { table = nullptr; }

    // n records with one Long field "a" = 10 x RecID; the ids not in live are deleted afterwards.
    Field_Imp& Records(u32 n, const std::vector<REC_ID>& live = {}) {
        smart_ptr<I_Field> a = table->CreateField(String("a"), 8, 0, nullptr);
        Field_Imp& f = *FieldImp(a);
        for (u32 i = 1; i <= n; ++i) {
            AddThroughBuffer(*table, [&] { f.get_Value(kForAdd)->put_Long(static_cast<i32>(10 * i)); });
        }
        if (!live.empty()) {
            for (REC_ID r = 1; r <= n; ++r)
                if (std::find(live.begin(), live.end(), r) == live.end()) table->get_TableStorage()->RemoveRecord(r);
        }
        return f;
    }

    CrashKernel kernel;
    smart_ptr<TableTestDatabase> db;
    smart_ptr<Table> table;
};

TEST_F(TableObject, SystemFieldsAndInterfaces) {
    EXPECT_EQ(table->get_SystemFieldCount(), 2u);
    EXPECT_EQ(table->get_FieldCount(), 0u);
    EXPECT_EQ(table->get_RecordPtr()->get_FieldCount(), 2u);
    table->CreateField(String("a"), 8, 0, nullptr);
    EXPECT_EQ(table->get_FieldCount(), table->get_RecordPtr()->get_FieldCount() - 2);
    EXPECT_EQ(table->get_Field(String("RecID"))->get_Type(), 28u);
    EXPECT_EQ(table->get_Field(String("OID"))->get_Type(), 29u);
    EXPECT_EQ(table->get_Field(String("RecID"))->get_ID(), 1u);
    EXPECT_EQ(table->get_Field(String("a"))->get_ID(), 3u);
    EXPECT_EQ(table->QueryInterface(iid::I_Table), table->QueryInterface(iid::I_TableEx));
    EXPECT_EQ(table->QueryInterface(iid::I_Table), static_cast<I_Table*>(table.get()));
    EXPECT_EQ(table->get_MaxRecordCount(), 0xFFFFFFFFu);
    EXPECT_EQ(table->get_RecordBufferSize(), 0u);
    EXPECT_EQ(table->get_RefsCount(), 1u);

    smart_ptr<Table> result(new Table(db.get(), String("r"), 4, kTblResultTable, kTableStorage_RAM, kStorageSeparate));
    EXPECT_EQ(result->get_SystemFieldCount(), 0u);
    result->CreateField(String("x"), 8, 0, nullptr);
    EXPECT_EQ(result->get_FieldCount(), result->get_RecordPtr()->get_FieldCount());
    EXPECT_FALSE(result->get_Field(String("RecID")));

    smart_ptr<Table> joinArray(new Table(db.get(), String("j"), 5, kTblResultTable, kTableStorage_RAM, kStorageJoinArray));
    EXPECT_FALSE(joinArray->get_TableStorage());
    EXPECT_FALSE(joinArray->get_RecordPtr());
    EXPECT_EQ(joinArray->get_FieldCount(), 0u);
}

TEST_F(TableObject, MissingRecordIsNamed) {
    Records(3);
    EXPECT_NO_THROW(table->CheckRecordExists(2));
    try {
        table->CheckRecordExists(9);
        FAIL() << "no error";
    } catch (xTableError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x70504u);
        EXPECT_EQ(MessageOf(e), "Record \"9\" does not exist in table \"t\".");
    }
}

TEST_F(TableObject, RecordBufferRenumbersAndArranges) {
    for (const char* name : {"a", "b", "c", "d"}) table->CreateField(String(name), 8, 0, nullptr);
    I_Record* record = table->get_RecordPtr();
    // Positions count in the buffer; the user fields are 3 to 6 there.
    ASSERT_EQ(record->RemoveFieldAt(4), 4u);
    EXPECT_EQ(Utf8(record->get_Field(4)->get_Name()), "c");
    EXPECT_EQ(FieldEx(smart_ptr<I_Field>(record->get_Field(4)))->get_Position(), 4u);
    EXPECT_EQ(FieldEx(smart_ptr<I_Field>(record->get_Field(5)))->get_Position(), 5u);
    EXPECT_FALSE(record->get_FieldByName(String("b")));
    EXPECT_FALSE(record->get_Field(0));
    EXPECT_FALSE(record->get_Field(6));

    // A position above the count keeps the order; a full permutation is applied.
    I_FieldEx* c = FieldEx(smart_ptr<I_Field>(record->get_Field(4)));
    I_FieldEx* d = FieldEx(smart_ptr<I_Field>(record->get_Field(5)));
    c->put_Position(9);
    record->ArrangeFields();
    EXPECT_EQ(record->get_Field(4), static_cast<I_Field*>(c));
    c->put_Position(5);
    d->put_Position(4);
    record->ArrangeFields();
    EXPECT_EQ(record->get_Field(4), static_cast<I_Field*>(d));
    EXPECT_EQ(record->get_Field(5), static_cast<I_Field*>(c));

    // Names compare without case in this database, also after a rename.
    ASSERT_TRUE(record->RenameField(c, String("Cee")));
    EXPECT_EQ(record->get_FieldByName(String("cEE")), static_cast<I_Field*>(c));
    try {
        record->CheckFieldName(String("CEE"));
        FAIL() << "no error";
    } catch (xFieldError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x80501u);
    }
}

TEST_F(TableObject, ForceReadBlanksAnUnreadableField) {
    Field_Imp& a = Records(2);
    smart_ptr<UnreadableField> b(new UnreadableField());
    b->FinishCreate(table.get(), 8, kFldNullable, nullptr);
    ASSERT_TRUE(table->put_RecID(1));
    b->get_Value(kForUpdate)->put_Long(5);
    ASSERT_THROW(table->put_RecID(2), xOSFileError);
    EXPECT_TRUE(b->get_IsDirty());  // the load stopped before it
    table->put_ForceRead(true);
    ASSERT_TRUE(table->put_RecID(1));
    b->get_Value(kForUpdate)->put_Long(5);
    ASSERT_TRUE(table->put_RecID(2));
    EXPECT_EQ(a.get_Value()->get_Long(), 20);
    EXPECT_TRUE(b->get_IsNull());
    EXPECT_FALSE(b->get_IsDirty());
}

TEST_F(TableObject, AFailedStoreLeavesTheRestDirtyForRecovery) {
    smart_ptr<I_Field> a = table->CreateField(String("a"), 8, 0, nullptr);
    smart_ptr<UnwritableField> w(new UnwritableField());
    w->FinishCreate(table.get(), 8, 0, nullptr);
    smart_ptr<I_Field> c = table->CreateField(String("c"), 8, 0, nullptr);
    I_Record* record = table->get_RecordPtr();
    record->put_RecID(table->get_TableStorage()->NewRecID());
    for (I_Field* f : {a.get(), static_cast<I_Field*>(w.get()), c.get()}) FieldEx(smart_ptr<I_Field>(f))->get_Value(kForAdd)->put_Long(1);
    EXPECT_THROW(record->StoreValues(), xOSFileError);
    EXPECT_FALSE(FieldEx(a)->get_IsDirty());
    EXPECT_TRUE(w->get_IsDirty());
    EXPECT_TRUE(FieldEx(c)->get_IsDirty());
    record->RecoverFailedStore();
    EXPECT_EQ(FieldEx(a)->get_ChangeState(), 0u);
    EXPECT_EQ(w->get_ChangeState(), 1u);
    EXPECT_EQ(FieldEx(c)->get_ChangeState(), 1u);
    EXPECT_TRUE(FieldEx(c)->get_IsDirty());
}

TEST_F(TableObject, NavigationWalksLiveRecords) {
    Field_Imp& a = Records(9, {2, 5, 9});
    EXPECT_EQ(table->get_PhysicalRecordCount(), 9u);
    ASSERT_TRUE(table->FirstRecord());
    EXPECT_EQ(table->get_RecID(), 2u);
    EXPECT_EQ(a.get_Value()->get_Long(), 20);
    EXPECT_TRUE(table->get_BOF());
    std::vector<REC_ID> seen;
    while (table->NextRecord()) seen.push_back(table->get_RecID());
    EXPECT_EQ(seen, (std::vector<REC_ID>{5, 9}));
    EXPECT_EQ(a.get_Value()->get_Long(), 90);
    EXPECT_TRUE(table->get_EOF());

    ASSERT_TRUE(table->LastRecord());
    ASSERT_TRUE(table->PrevRecord());
    EXPECT_EQ(table->get_RecID(), 5u);
    ASSERT_TRUE(table->PrevRecord());
    EXPECT_FALSE(table->PrevRecord());
    EXPECT_EQ(table->get_RecID(), 2u);

    EXPECT_FALSE(table->put_RecID(4));  // deleted: the current record stays
    EXPECT_EQ(table->get_RecID(), 2u);
    EXPECT_TRUE(table->put_RecID(9));
    EXPECT_EQ(table->get_OID(), (u64(3) << 32) | 9u);
    EXPECT_FALSE(table->put_RecID(0));
    EXPECT_EQ(table->get_RecID(), 0u);
    EXPECT_FALSE(table->get_BOF());
    EXPECT_FALSE(table->get_EOF());
    EXPECT_FALSE(table->NextRecord());

    // By object id: this table's id positions, another's leaves no record.
    EXPECT_TRUE(table->put_OID((u64(3) << 32) | 5u));
    EXPECT_EQ(table->get_RecID(), 5u);
    EXPECT_FALSE(table->put_OID((u64(4) << 32) | 5u));
    EXPECT_EQ(table->get_RecID(), 0u);
}

TEST_F(TableObject, AskingForBofOrEofNeverMovesTheWalk) {
    Records(6, {1, 3, 4, 6});
    std::vector<REC_ID> seen;
    ASSERT_TRUE(table->FirstRecord());
    while (!table->get_EOF()) {
        seen.push_back(table->get_RecID());
        EXPECT_FALSE(table->get_BOF() && seen.size() > 1);
        ASSERT_TRUE(table->NextRecord());
    }
    seen.push_back(table->get_RecID());
    EXPECT_EQ(seen, (std::vector<REC_ID>{1, 3, 4, 6}));

    // Backwards likewise.
    seen.clear();
    ASSERT_TRUE(table->LastRecord());
    while (!table->get_BOF()) {
        seen.push_back(table->get_RecID());
        ASSERT_TRUE(table->PrevRecord());
    }
    seen.push_back(table->get_RecID());
    EXPECT_EQ(seen, (std::vector<REC_ID>{6, 4, 3, 1}));

    // A record deleted under the walk: the next step goes on after it.
    ASSERT_TRUE(table->put_RecID(3));
    table->get_TableStorage()->RemoveRecord(3);
    ASSERT_TRUE(table->NextRecord());
    EXPECT_EQ(table->get_RecID(), 4u);
}

TEST_F(TableObject, EmptyTableHasNoCurrentRecord) {
    Records(2, {});
    table->get_TableStorage()->RemoveRecord(1);
    table->get_TableStorage()->RemoveRecord(2);
    EXPECT_FALSE(table->FirstRecord());
    EXPECT_EQ(table->get_RecID(), 0u);
    EXPECT_TRUE(table->get_BOF());
    EXPECT_TRUE(table->get_EOF());
    EXPECT_FALSE(table->LastRecord());
}

TEST_F(TableObject, OneRecordIsBothFirstAndLast) {
    Records(1);
    ASSERT_TRUE(table->FirstRecord());
    EXPECT_TRUE(table->get_BOF());
    EXPECT_TRUE(table->get_EOF());
}

TEST_F(TableObject, RecIDAndOIDReadTheRecordNumber) {
    Records(5);
    smart_ptr<I_Field> recID = table->get_Field(String("RecID"));
    smart_ptr<I_Field> oid = table->get_Field(String("OID"));
    ASSERT_TRUE(table->put_RecID(5));
    EXPECT_EQ(recID->get_Value()->get_ULong(), 5u);
    EXPECT_EQ(oid->get_Value()->get_LLong(), 12884901893);
    EXPECT_EQ(FieldImp(recID)->get_FlagsAlwaysOFF(), 0x0343u);
    // Their values are plain numbers: the type text is the value's.
    EXPECT_EQ(Utf8(FieldImp(recID)->get_TypeString()), "Unsigned Long");
    EXPECT_EQ(Utf8(FieldImp(oid)->get_TypeString()), "Long Long");
    EXPECT_TRUE(recID->get_IsMethod());
    EXPECT_FALSE(recID->get_Nullable());
    FieldEx(recID)->SetIndexedFlag(true);
    EXPECT_FALSE(FieldImp(recID)->get_Indexed());
    EXPECT_EQ(FieldEx(oid)->get_OldValue(3)->get_LLong(), (i64(3) << 32) | 3);
}

TEST_F(TableObject, RecIDFindsValuesAndRanges) {
    Records(5000, {});
    table->get_TableStorage()->RemoveRecord(77);
    auto* recID = dynamic_cast<ZRecID*>(table->get_Field(String("RecID")).get());
    ASSERT_TRUE(recID);
    smart_ptr<I_Value> v(internal::CreateValue(9, 0));
    for (u32 missing : {0u, 5001u, 77u}) {
        v->put_ULong(missing);
        EXPECT_FALSE(recID->FindValue(v.get(), nullptr)) << missing;
    }
    v->put_ULong(78);
    smart_ptr<I_RowSet> one = recID->FindValue(v.get(), nullptr);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->get_Count(), 1u);
    EXPECT_TRUE(one->Include(78));

    smart_ptr<I_Value> lo(internal::CreateValue(9, 0));
    smart_ptr<I_Value> hi(internal::CreateValue(9, 0));
    struct Row {
        u32 low, high;
        bool lowIn, highIn;
        u32 count;
    };
    const Row rows[] = {
        {1000, 1999, true, true, 1000}, {1000, 1998, true, true, 999}, {10, 11, false, false, 0},
        {10, 11, true, false, 1},       {70, 80, true, true, 10},     {4990, 9999, true, true, 11},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.low << ".." << row.high);
        lo->put_ULong(row.low);
        hi->put_ULong(row.high);
        smart_ptr<I_RowSet> found = recID->FindRange(lo.get(), row.lowIn, hi.get(), row.highIn, nullptr);
        if (row.count == 0) {
            EXPECT_FALSE(found);
            continue;
        }
        ASSERT_TRUE(found);
        EXPECT_EQ(found->get_Count(), row.count);
        EXPECT_FALSE(found->Include(77));
    }
}

TEST_F(TableObject, FieldNamesAndLookups) {
    struct Row {
        std::string name;
        bool good;
    };
    const Row rows[] = {
        {std::string(129, 'x'), false}, {"", false},  {"-x", false}, {" x", false},
        {std::string(128, 'x'), true},  {"_x", true}, {"9x", true},  {"\xC3\xA9t\xC3\xA9", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        try {
            table->CreateField(String(row.name.c_str()), 8, 0, nullptr);
            EXPECT_TRUE(row.good);
        } catch (xFieldError& e) {
            EXPECT_FALSE(row.good);
            EXPECT_EQ(e.get_ErrorCode(), 0x80502u);
        }
    }
    EXPECT_EQ(table->get_FieldCount(), 4u);
    EXPECT_THROW(table->CreateField(String("_X"), 8, 0, nullptr), xFieldError);  // names without case
    EXPECT_THROW(table->CreateField(String("s"), 30, 0, nullptr), xFeatureError);  // ObjectPtr: the test database keeps no links
    EXPECT_EQ(table->get_FieldCount(), 4u);

    EXPECT_EQ(Utf8(table->GetFieldByID(1)->get_Name()), "RecID");
    EXPECT_EQ(Utf8(table->GetFieldByID(2)->get_Name()), "OID");
    EXPECT_EQ(Utf8(table->GetFieldByID(4)->get_Name()), "_x");

    WarningsCapture warnings;
    EXPECT_FALSE(table->get_Field(u16(0)));
    EXPECT_FALSE(table->get_Field(u16(5)));
    EXPECT_FALSE(table->GetFieldByID(99));
    EXPECT_FALSE(table->get_Field(String("nope")));
    EXPECT_EQ(warnings.Lines(), (std::vector<std::string>{"get_Field() : No field with index 0 in table t",
                                                         "get_Field() : No field with index 5 in table t",
                                                         "Get Field : No field with ID 99 in table t",
                                                         "get_Field() : No field with name nope in table t"}));
}

TEST_F(TableObject, DroppingFields) {
    Records(3);
    try {
        table->DropField(table->get_Field(String("RecID")));
        FAIL() << "no error";
    } catch (xFieldError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x80513u);
        EXPECT_EQ(MessageOf(e), "Can't drop field \"RecID\".");
    }
    smart_ptr<I_Field> b = table->CreateField(String("b"), 13, kFldNullable, nullptr);
    // Another table's field is not this table's to drop: its values stay.
    smart_ptr<Table> other = MakeMemoryTable(db.get(), "o", 4);
    smart_ptr<I_Field> c = other->CreateField(String("c"), 8, 0, nullptr);
    AddThroughBuffer(*other, [&] { FieldEx(c)->get_Value(kForAdd)->put_Long(44); });
    table->DropField(c);
    ASSERT_TRUE(other->put_RecID(1));
    EXPECT_EQ(c->get_Value()->get_Long(), 44);
    EXPECT_EQ(other->get_FieldCount(), 1u);
    table->DropField(b);
    EXPECT_EQ(table->get_FieldCount(), 1u);
    EXPECT_EQ(table->get_RecordCount(), 3u);
    EXPECT_FALSE(table->get_Field(String("b")));
    table->DropField(table->get_Field(String("a")));
    EXPECT_EQ(table->get_FieldCount(), 0u);
    EXPECT_EQ(table->get_RecordCount(), 0u);
    EXPECT_EQ(table->get_PhysicalRecordCount(), 0u);
    EXPECT_EQ(table->get_Statistics().Get(5), 2);
}

TEST_F(TableObject, FieldIdsRunOutWithoutAZero) {
    // Ids 1 and 2 are the system fields'; hand out all but the last few.
    for (u32 i = 3; i < 0xFFFD; ++i) table->GetNextFieldID();
    smart_ptr<I_Field> last1 = table->CreateField(String("y"), 8, 0, nullptr);
    smart_ptr<I_Field> last2 = table->CreateField(String("z"), 8, 0, nullptr);
    EXPECT_EQ(last1->get_ID(), 0xFFFDu);
    EXPECT_EQ(last2->get_ID(), 0xFFFEu);
    try {
        table->CreateField(String("w"), 8, 0, nullptr);
        FAIL() << "no error";
    } catch (xFeatureError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0xA000u);
    }
    EXPECT_EQ(table->get_FieldCount(), 2u);
    EXPECT_EQ(table->GetNextFieldID(), 0u);
    EXPECT_EQ(table->GetNextFieldID(), 0u);
}

TEST_F(TableObject, EncryptorsReachTheFieldsOfStoredTablesOnly) {
    const u8 bytes[] = {'k', 'e', 'y', '1'};
    smart_ptr<EncryptionKey> key(new EncryptionKey(bytes, 4));
    smart_ptr<I_Encryptor> enc(CreateEncryptor(kEncryptorBlowfish, key, I_Encryptor::kEncrypt));
    smart_ptr<I_Encryptor> dec(CreateEncryptor(kEncryptorBlowfish, key, I_Encryptor::kDecrypt));
    smart_ptr<I_Field> a = table->CreateField(String("a"), 8, 0, nullptr);
    table->UseEncryptors(enc, dec);
    EXPECT_FALSE(table->get_Encryptor());
    EXPECT_FALSE(a->get_IsEncrypted());

    smart_ptr<Table> disk(new Table(db.get(), String("d"), 6, kTblPermanent, kTableStorage_Disk, kStorageSeparate));
    smart_ptr<I_Field> b = disk->CreateField(String("b"), 8, 0, nullptr);
    disk->UseEncryptors(enc, dec);
    EXPECT_EQ(disk->get_Encryptor(), enc);
    EXPECT_TRUE(b->get_IsEncrypted());
    // A field made afterwards takes the pair as it is made.
    EXPECT_TRUE(disk->CreateField(String("c"), 13, 0, nullptr)->get_IsEncrypted());
    disk->DropField(b);
    EXPECT_EQ(disk->get_ChildObjects()->get_Count(), 3u);  // RecID, OID, c
}

smart_ptr<ArraySet> SetOf(std::initializer_list<REC_ID> ids) {
    smart_ptr<ArraySet> set(new ArraySet(static_cast<u32>(ids.size())));
    for (REC_ID r : ids) set->Append(r);
    return set;
}

TEST_F(TableObject, RecordLocks) {
    Records(5);
    EXPECT_EQ(table->get_RecordLockState(1), 0u);
    EXPECT_FALSE(table->get_HasRecordLocks());
    EXPECT_FALSE(table->get_TableStorage()->get_LockFile(false) &&
                 table->get_TableStorage()->get_LockFile(false)->get_IsOpen());

    EXPECT_FALSE(table->LockRecord(1, kLockShared, 5));
    EXPECT_FALSE(table->LockRecord(1, kLockShared, 6));
    EXPECT_EQ(table->get_RecordLockState(1), kLockShared);
    for (u16 client : {u16(5), u16(6)}) {
        auto conflict = table->LockRecord(1, kLockExclusive, client);
        ASSERT_TRUE(conflict);
        EXPECT_EQ(conflict->recID, 1u);
    }
    EXPECT_FALSE(table->get_IsRecordFreeOfReadLock(1));

    EXPECT_FALSE(table->LockRecord(2, kLockExclusive, 7));
    const u8 before = table->get_RecordLockState(2);
    EXPECT_FALSE(table->LockRecord(2, kLockShared, 7));
    EXPECT_EQ(table->get_RecordLockState(2), before);

    // Record 5 held by another client: the set 3, 4, 5 is refused at 5, 3 and 4 stay free.
    EXPECT_FALSE(table->LockRecord(5, kLockExclusive, 9));
    auto conflict = table->LockRecords(SetOf({3, 4, 5}).get(), kLockExclusive, 8, false);
    ASSERT_TRUE(conflict);
    EXPECT_EQ(conflict->recID, 5u);
    EXPECT_EQ(table->get_RecordLockState(3), 0u);
    EXPECT_EQ(table->get_RecordLockState(4), 0u);

    auto empty = table->LockRecords(SetOf({}).get(), kLockExclusive, 8, false);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->recID, 0u);

    smart_ptr<I_Set> locked = table->get_LockedRecords(nullptr, kLockExclusive, 8);
    ASSERT_TRUE(locked);
    EXPECT_EQ(locked->get_Count(), 3u);  // 1, 2 and 5
    EXPECT_TRUE(table->get_HasRecordLocks());
    EXPECT_TRUE(table->UnlockRecord(5, 9));
    EXPECT_TRUE(table->UnlockRecords(SetOf({2}).get(), 7, false));
    EXPECT_FALSE(table->UnlockRecords(SetOf({}).get(), 7, false));
    EXPECT_EQ(table->get_Statistics().Get(7), 7);
}

}  // namespace
}  // namespace brik::test

namespace brik::test {
namespace {

TEST(TableObjectOfADatabase, TheDatabaseMakesTableObjects) {
    CrashKernel kernel;
    smart_ptr<I_Database> db = CreateDatabase(kStorage_RAM, false);
    auto* imp = dynamic_cast<Database_imp*>(db.get());
    ASSERT_TRUE(imp);
    smart_ptr<I_Table> t = imp->MakeNewTable(String("a"), kTblPermanent, kStorage_Default, 0);
    auto* table = dynamic_cast<Table*>(t.get());
    ASSERT_TRUE(table);
    EXPECT_EQ(table->get_Database(), db.get());
    EXPECT_EQ(table->get_SystemFieldCount(), 2u);
    EXPECT_EQ(table->get_TableStorage()->get_StorageType(), u32(kStorage_RAM));
    EXPECT_TRUE(table->get_MadeWhileDatabaseClosed());
    EXPECT_EQ(t->CreateField(String("n"), 8, 0, nullptr)->get_ID(), 3u);
}

TEST(TableObjectOfADatabase, ADepartingClientsLastRecordIsForgotten) {
    CrashKernel kernel;
    smart_ptr<I_Database> db = CreateDatabase(kStorage_RAM, false);
    auto* imp = dynamic_cast<Database_imp*>(db.get());
    ASSERT_TRUE(imp);
    imp->put_Schema(smart_ptr<I_Schema>(new MemorySchema()));  // a user table, not a system one
    auto* table = dynamic_cast<Table*>(imp->MakeNewTable(String("a"), kTblPermanent, kStorage_Default, 0).get());
    ASSERT_TRUE(table);
    const u64 saved = GetClientContext()->clientId;
    GetClientContext()->clientId = 42;
    table->SelectClientLastRecord()->put_ULong(5);
    db->OnClientDestroy(42);
    EXPECT_EQ(table->SelectClientLastRecord()->get_ULong(), 0u);
    GetClientContext()->clientId = saved;
}

}  // namespace
}  // namespace brik::test
