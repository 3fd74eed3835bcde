// The faces a table shows beside I_Table: its schema part, its language part under the database,
// the plug-in slot, the last record per client, the key override; and the buffers of selection
// and joined tables, and what a refused field drop leaves.
#include <gtest/gtest.h>

#include "BlockEncryptor/Encryptor.h"
#include "Interfaces/I_Method.h"
#include "Properties/Properties.h"
#include "Records/I_ForeignPlugin.h"
#include "FileLocks/FileLocks.h"
#include "Services/Client/ClientContext.h"
#include "Sets/ArraySet.h"
#include "Structure/Fields/Dependencies.h"
#include "Structure/Tables/Record_Imp.h"
#include "Structure_Storage/FieldStorage/FldStorage.h"
#include "TableStorage/TableStorage_Indirect.h"
#include "TableStorage/TableStorage_Join.h"
#include "CrashSeeds.h"
#include "MeasuresDatabase.h"
#include "ScratchFolder.h"
#include "SchemaTestNodes.h"
#include "TableSchemaKit.h"

namespace brik::test {
namespace {

u32 CodeOf(const std::function<void()>& action) {
    try {
        action();
    } catch (xException& e) {
        return e.get_ErrorCode();
    }
    return 0;
}

smart_ptr<EncryptionKey> KeyOf(const char* text) {
    return smart_ptr<EncryptionKey>(new EncryptionKey(reinterpret_cast<const u8*>(text), static_cast<u32>(strlen(text))));
}

// The calling thread's client for one scope.
class AsClient {
  public:
    explicit AsClient(u64 id) : mSaved(GetClientContext()->clientId) { GetClientContext()->clientId = id; }
    ~AsClient() { GetClientContext()->clientId = mSaved; }
    AsClient(const AsClient&) = delete;
    AsClient& operator=(const AsClient&) = delete;

  private:
    u64 mSaved;
};

class TableFaces : public ::testing::Test {
  protected:
    void SetUp() override {
        schema = smart_ptr<MemorySchema>(new MemorySchema());
        schema->Create();
        db = smart_ptr<SchemaTableDatabase>(new SchemaTableDatabase(smart_ptr<I_Schema>(schema.get())));
    }
    void TearDown() override { db = nullptr; }

    smart_ptr<Table> MakeTable(const char* name, u32 id, u32 kind) {
        smart_ptr<Table> t(new Table(db.get(), String(name), id, kind, kTableStorage_RAM, kStorageSeparate));
        t->get_TableStorage()->Create();
        return t;
    }

    CrashKernel kernel;
    smart_ptr<MemorySchema> schema;
    smart_ptr<SchemaTableDatabase> db;
};

TEST_F(TableFaces, SchemaLanguageAndPluginParts) {
    smart_ptr<Table> permanent = MakeTable("p", 3, kTblPermanent);
    smart_ptr<Table> temporary = MakeTable("q", 4, kTblTemporary);

    auto* storable = QueryInterfaceAs<I_SchemaStorable>(static_cast<I_Table*>(permanent.get()), iid::I_SchemaStorable);
    ASSERT_TRUE(storable);
    EXPECT_EQ(storable->get_ItemKind(), schema_kind::kTable);
    EXPECT_EQ(storable->get_ParentStorable(), static_cast<I_SchemaStorable*>(db.get()));
    EXPECT_EQ(storable->get_Schema().get(), static_cast<I_Schema*>(schema.get()));
    EXPECT_TRUE(storable->get_IsPersistent());
    EXPECT_FALSE(QueryInterfaceAs<I_SchemaStorable>(static_cast<I_Table*>(temporary.get()), iid::I_SchemaStorable)->get_IsPersistent());
    // Made while the database is open: not inherited from a load.
    EXPECT_FALSE(storable->get_InheritedState());
    db->mOpen = false;
    EXPECT_TRUE(MakeTable("r", 5, kTblPermanent)->get_InheritedState());
    db->mOpen = true;

    // The database is the language parent: the table follows its settings until it has its own.
    auto* language = QueryInterfaceAs<I_Localizable>(static_cast<I_Table*>(permanent.get()), iid::I_Localizable);
    ASSERT_TRUE(language);
    EXPECT_EQ(language->get_Parent().get(), static_cast<I_Localizable*>(db.get()));
    db->put_LocaleName("de_DE");
    EXPECT_STREQ(language->get_LocaleName(), "de_DE");
    EXPECT_FALSE(language->get_HasOwnLocale());
    EXPECT_FALSE(language->get_NeedSwap());
    db->needSwap = true;
    EXPECT_TRUE(language->get_NeedSwap());

    auto* plugin = QueryInterfaceAs<I_ForeignPlugin>(static_cast<I_Table*>(permanent.get()), iid::I_ForeignPlugin);
    ASSERT_TRUE(plugin);
    int data = 0;
    plugin->put_Xtra(&data);
    EXPECT_EQ(permanent->get_Xtra(), &data);
    plugin->put_Xtra(nullptr);

    // A table that goes first leaves its parent without a dangling child.
    temporary = nullptr;
    db->put_LocaleName("fr_FR");
    EXPECT_STREQ(language->get_LocaleName(), "fr_FR");

    EXPECT_FALSE(permanent->get_HasFtsManager());
    EXPECT_EQ(CodeOf([&] { permanent->get_FtsManager(); }), 0xA000u);
}

TEST_F(TableFaces, FieldsOfTemporaryTablesOnlyCountSchemaChanges) {
    smart_ptr<Table> temporary = MakeTable("q", 4, kTblTemporary);
    smart_ptr<Table> permanent = MakeTable("p", 3, kTblPermanent);
    const u64 before = schema->get_ChangeCount();
    smart_ptr<I_Field> a = temporary->CreateField(String("a"), 8, 0, nullptr);
    EXPECT_EQ(schema->get_ChangeCount(), before + 1);
    temporary->DropField(a);
    EXPECT_EQ(schema->get_ChangeCount(), before + 2);

    // Fields of a stored table write their own rows, which the drop removes.
    smart_ptr<I_Field> b = permanent->CreateField(String("b"), 8, 0, nullptr);
    auto* row = QueryInterfaceAs<I_SchemaStorable>(b.get(), iid::I_SchemaStorable);
    ASSERT_NE(row, nullptr);
    const u32 item = row->get_ItemID();
    ASSERT_NE(item, 0u);
    bool found = false;
    EXPECT_EQ(Utf8(schema->GetStringProperty(item, 68, &found)), "b");
    permanent->DropField(b);
    EXPECT_EQ(row->get_ItemID(), 0u);
    EXPECT_TRUE(schema->GetStringProperty(item, 68, &found).isEmpty());
}

TEST_F(TableFaces, LastInsertedRecordPerClient) {
    smart_ptr<Table> t = MakeTable("t", 3, kTblPermanent);
    REC_ID_Value* five = nullptr;
    {
        AsClient client(5);
        five = t->SelectClientLastRecord();
        EXPECT_EQ(five->get_ULong(), 0u);
        five->put_ULong(7);
    }
    {
        AsClient client(6);
        REC_ID_Value* six = t->SelectClientLastRecord();
        EXPECT_NE(six, five);
        EXPECT_EQ(six->get_ULong(), 0u);
        six->put_ULong(9);
    }
    {
        AsClient client(5);
        EXPECT_EQ(t->SelectClientLastRecord(), five);
        EXPECT_EQ(five->get_ULong(), 7u);
    }
    {
        // No client: the entry in use stays.
        AsClient client(0);
        EXPECT_EQ(t->SelectClientLastRecord()->get_ULong(), 7u);
    }
    t->ForgetClient(6);
    {
        AsClient client(6);
        EXPECT_EQ(t->SelectClientLastRecord()->get_ULong(), 0u);
    }
    // Forgetting the client in use makes the next selection look again.
    t->ForgetClient(5);
    t->ForgetClient(6);
    {
        AsClient client(5);
        EXPECT_EQ(t->SelectClientLastRecord()->get_ULong(), 0u);
    }
}

TEST_F(TableFaces, AKeyIsAppliedWithTheStorageClosedAndOpenedAgain) {
    // A table in memory with records: a refused key leaves the storage open and the values there.
    smart_ptr<Table> t = MakeTable("t", 3, kTblPermanent);
    smart_ptr<I_Field> a = t->CreateField(String("a"), 8, 0, nullptr);
    for (i32 i = 1; i <= 3; ++i) AddThroughBuffer(*t, [&] { FieldEx(a)->get_Value(kForAdd)->put_Long(i * 11); });
    EXPECT_EQ(CodeOf([&] { t->UseEncryptionKey(KeyOf("k")); }), 0x61504u);
    EXPECT_TRUE(t->get_TableStorage()->get_IsOpen());
    ASSERT_TRUE(t->put_RecID(3));
    EXPECT_EQ(a->get_Value()->get_Long(), 33);

    // On disk the storage is closed for the key and opened again, also when the key is refused.
    {
        ScratchFolder folder("ztablekey");
        MeasuresDatabase measures(folder.path() + "/m.zdb");
        measures.Create(false);
        MeasureRow row;
        row.n = 12;
        row.x = 0.5;
        row.k = 4;
        row.kNull = false;
        measures.Add(row);
        measures.Add(row);
        EXPECT_EQ(CodeOf([&] { measures.T().UseEncryptionKey(KeyOf("k")); }), 0x61504u);
        EXPECT_TRUE(measures.T().get_TableStorage()->get_IsOpen());
        EXPECT_EQ(measures.T().get_RecordCount(), 2u);
        ASSERT_TRUE(measures.T().put_RecID(2));
        EXPECT_EQ(measures.N().get_Value()->get_Long(), 12);
        measures.Close();
    }

    // An encrypted stored table: the wrong key is refused, the right one reaches every field.
    smart_ptr<Table> d(new Table(db.get(), String("d"), 6, kTblPermanent, kTableStorage_Disk, kStorageSeparate));
    smart_ptr<I_Field> b = d->CreateField(String("b"), 8, 0, nullptr);
    d->Store(false, false);
    d->Encrypt(KeyOf("right"));
    ASSERT_TRUE(b->get_IsEncrypted());
    EXPECT_EQ(CodeOf([&] { d->UseEncryptionKey(KeyOf("wrong")); }), 0x61502u);
    EXPECT_FALSE(d->get_Encryptor());
    d->UseEncryptionKey(KeyOf("right"));
    EXPECT_TRUE(b->get_IsEncrypted());
    EXPECT_EQ(FieldImp(b)->get_Encryptor(), d->get_Encryptor());
    EXPECT_TRUE(d->get_Field(String("RecID"))->get_IsEncrypted());
}

// Every write path checks the key first: a client that sent none is refused before anything changes.
TEST_F(TableFaces, AnEncryptedTableWithoutItsKeyRefusesEveryWrite) {
    smart_ptr<Table> t = MakeTable("t", 3, kTblPermanent);
    smart_ptr<I_Field> a = t->CreateField(String("a"), 8, 0, nullptr);
    t->Store(false, false);
    smart_ptr<EncryptionKey> key = KeyOf("right");
    t->Encrypt(key);
    auto add = [&](i32 v) {
        t->SetBlank(kForAdd);
        FieldEx(a)->get_Value(kForAdd)->put_Long(v);
        return t->AddRecord();
    };
    add(1);
    // A wrong key leaves the table without its pair.
    EXPECT_EQ(CodeOf([&] { t->UseEncryptionKey(KeyOf("wrong")); }), 0x61502u);
    ASSERT_FALSE(t->get_IsEncrypted());

    smart_ptr<test::FakeClientHandler> handler(new test::FakeClientHandler());
    test::ServingClient serving(handler.get());
    for (auto write : std::vector<std::function<void()>>{[&] { add(2); }, [&] { t->DeleteRecord(1); },
                                                         [&] { t->UpdateRecord(1); },
                                                         [&] { t->DeleteAllRecords(nullptr); }})
        EXPECT_EQ(CodeOf(write), 0x61502u);
    EXPECT_EQ(t->get_RecordCount(), 1u);

    // With the key sent the write goes through.
    handler->sentKey = key;
    add(2);
    EXPECT_EQ(t->get_RecordCount(), 2u);
}

// The table stays as it was when any check refuses a drop: consumers are not told, the field keeps
// its place and its files.
TEST_F(TableFaces, ARefusedDropChangesNothing) {
    smart_ptr<Table> t = MakeTable("t", 3, kTblPermanent);
    smart_ptr<I_Field> a = t->CreateField(String("a"), 8, 0, nullptr);
    smart_ptr<I_Field> b = t->CreateField(String("b"), 8, 0, nullptr);
    smart_ptr<I_Field> c = t->CreateField(String("c"), 8, 0, nullptr);
    EXPECT_EQ(t->get_FieldConstraintSetCount(), 3u);
    AddThroughBuffer(*t, [&] { FieldEx(b)->get_Value(kForAdd)->put_Long(5); });

    // A view of the table hears of the drop only once the drop is sure.
    class Viewer : public Consumer_Imp {
        BRIK_REFCOUNTED()
        BRIK_INTERFACE_TABLE_BEGIN(Viewer)
        BRIK_INTERFACE(I_Consumer, iid::I_Consumer)
        BRIK_INTERFACE_TABLE_END()
      public:
        ~Viewer() override { RemoveAllGoods(); }
        ESchemaObjectKind get_Kind() const override { return ESchemaObjectKind::kView; }
        String get_Description() const override { return String("view 'v'"); }
        void OnGoodsAffected() override { ++told; }
        int told = 0;
    };
    smart_ptr<Viewer> viewer(new Viewer());
    viewer->AddGoods(t.get());
    EXPECT_EQ(CodeOf([&] { t->DropField(t->get_Field(String("OID"))); }), 0x80513u);
    EXPECT_EQ(viewer->told, 0);
    EXPECT_EQ(t->get_ConsumerCount(), 1u);

    t->DropField(b);
    EXPECT_EQ(viewer->told, 1);
    EXPECT_EQ(t->get_FieldConstraintSetCount(), 2u);
    EXPECT_EQ(FieldEx(c)->get_Position(), 4u);
    EXPECT_EQ(t->get_Field(u16(2)), c);
}

// A formula that reads one field: 8 x the record number, counted.
class ProbeMethod : public I_Method {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(ProbeMethod)
  public:
    explicit ProbeMethod(I_Field* reads) : mReads(reads) {}
    const String& get_Text() const override { return mText; }
    void put_Text(const String&) override {}
    void put_Text(const char16_t*) override {}
    bool get_IsCompiled() override { return true; }
    i32 get_Level() override { return kVolatile; }
    u32 get_Kind() const override { return kKindSQL; }
    void put_Kind(u32) override {}
    void Invalidate() override { ++invalidated; }
    void ResetValues() override {}
    bool Compile() override { return true; }
    void CalcValue(u32 recordId, I_Value* value) override { value->put_Long(static_cast<i32>(recordId) * 8); }
    bool get_IsDirty() const override { return dirty; }
    bool UsesField(smart_ptr<I_Field> field) const override { return field.get() == mReads; }
    void put_Field(smart_ptr<I_Field>) override {}
    void put_ReadMode(bool) override {}
    String get_Description(i32) override { return mText; }

    int invalidated = 0;
    bool dirty = false;

  private:
    I_Field* mReads;
    String mText;
};

TEST_F(TableFaces, CalculatedFieldsFollowTheLocaleAndKeepWhatTheyRead) {
    smart_ptr<Table> t = MakeTable("t", 3, kTblPermanent);
    smart_ptr<I_Field> a = t->CreateField(String("a"), 8, 0, nullptr);
    AddThroughBuffer(*t, [&] { FieldEx(a)->get_Value(kForAdd)->put_Long(4); });
    smart_ptr<ArraySet> one(new ArraySet(1));
    one->Append(1);
    // Without formulas, locking the records they read locks nothing more.
    EXPECT_FALSE(t->LockRecords(one.get(), kLockExclusive, 3, true));
    EXPECT_TRUE(t->UnlockRecords(one.get(), 3, true));
    smart_ptr<PropertyContainer> properties(new PropertyContainer());
    properties->Add(smart_ptr<I_Property>(new Prop_MethodSql(String("a * 2"))));
    smart_ptr<I_Field> m = t->CreateField(String("m"), 8, 0, smart_ptr<I_PropertyContainer>(properties.get()));
    ASSERT_TRUE(m->get_IsMethod());
    EXPECT_EQ(t->get_MethodFieldCount(), 1u);
    smart_ptr<ProbeMethod> method(new ProbeMethod(a.get()));
    auto* storage = dynamic_cast<FldStorage*>(m->get_FldStorage());
    ASSERT_TRUE(storage);
    storage->put_Method(smart_ptr<I_Method>(method.get()));

    db->put_LocaleName("de_DE");
    EXPECT_EQ(method->invalidated, 1);
    // The formula answers the old value and the dirty state.
    EXPECT_EQ(FieldEx(m)->get_OldValue(1)->get_Long(), 8);
    EXPECT_FALSE(FieldEx(m)->get_IsDirty());
    method->dirty = true;
    EXPECT_TRUE(FieldEx(m)->get_IsDirty());

    // A field the formula reads cannot go, and nothing is told of the attempt.
    class Watcher : public Consumer_Imp {
        BRIK_REFCOUNTED()
        BRIK_INTERFACE_TABLE_BEGIN(Watcher)
        BRIK_INTERFACE(I_Consumer, iid::I_Consumer)
        BRIK_INTERFACE_TABLE_END()
      public:
        ~Watcher() override { RemoveAllGoods(); }
        ESchemaObjectKind get_Kind() const override { return ESchemaObjectKind::kView; }
        String get_Description() const override { return String("view 'w'"); }
    };
    smart_ptr<Watcher> watcher(new Watcher());
    watcher->AddGoods(t.get());
    try {
        t->DropField(a);
        FAIL() << "no error";
    } catch (xFieldError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x8050Cu);
        EXPECT_EQ(MessageOf(e), "Field \"a\" is used by some method(s).");
    }
    EXPECT_EQ(t->get_ConsumerCount(), 1u);
    EXPECT_EQ(t->get_Field(String("a")), a);
    ASSERT_TRUE(t->put_RecID(1));
    EXPECT_EQ(a->get_Value()->get_Long(), 4);

    // The records a formula reads cannot be locked with the record yet: refused before any lock.
    EXPECT_EQ(CodeOf([&] { t->LockRecords(one.get(), kLockExclusive, 3, true); }), 0xA000u);
    EXPECT_EQ(t->get_RecordLockState(1), 0u);
    EXPECT_FALSE(t->LockRecords(one.get(), kLockExclusive, 3, false));
    EXPECT_EQ(CodeOf([&] { t->UnlockRecords(one.get(), 3, true); }), 0xA000u);
    EXPECT_TRUE(t->UnlockRecords(one.get(), 3, false));

    // The formula does not hold its own field; once it goes, so can the field it read.
    t->DropField(m);
    EXPECT_EQ(t->get_MethodFieldCount(), 0u);
    t->DropField(a);
    EXPECT_EQ(t->get_FieldCount(), 0u);
}

TEST_F(TableFaces, SelectionTablesKeepTheirRecordsInSets) {
    smart_ptr<Table> bits(new Table(db.get(), String("s"), 7, kTblResultTable, kTableStorage_RAM, kStorageIndirectBitSet));
    EXPECT_TRUE(dynamic_cast<TableStorage_BitSet*>(bits->get_TableStorage()));
    EXPECT_TRUE(dynamic_cast<Record_Separate*>(bits->get_RecordPtr()));
    smart_ptr<Table> array(new Table(db.get(), String("s2"), 8, kTblResultTable, kTableStorage_RAM, kStorageIndirectArraySet));
    EXPECT_TRUE(dynamic_cast<TableStorage_ArraySet*>(array->get_TableStorage()));
    EXPECT_TRUE(dynamic_cast<Record_Separate*>(array->get_RecordPtr()));
    EXPECT_EQ(array->get_SystemFieldCount(), 0u);
}

// A join field loads the record of its source table that the current join row names.
class JoinProbe : public Field_Imp {
    BRIK_FIELD_CLASS(JoinProbe)
  public:
    JoinProbe(const char* name, u32 column, bool calculated)
        : Field_Imp(String(name)), mCalculated(calculated) {
        put_JoinColumnIndex(column);
    }
    u16 get_FlagsAlwaysON() const override { return mCalculated ? 0x0020 : 0; }
    u32 LoadValue(REC_ID r) override {
        mValue->put_Long(static_cast<i32>(r));
        loads.push_back(r);
        return 4;
    }
    std::vector<REC_ID> loads;
    bool mCalculated;
};

TEST_F(TableFaces, JoinedRowsLoadTheirSourceRecords) {
    smart_ptr<Table> join(new Table(db.get(), String("j"), 9, kTblResultTable, kTableStorage_RAM, kStorageJoin));
    EXPECT_FALSE(join->get_TableStorage());
    auto* record = dynamic_cast<Record_Join*>(join->get_RecordPtr());
    ASSERT_TRUE(record);
    smart_ptr<JoinProbe> left(new JoinProbe("l", 1, false));
    smart_ptr<JoinProbe> right(new JoinProbe("r", 2, false));
    smart_ptr<JoinProbe> own(new JoinProbe("o", 0, false));
    for (JoinProbe* f : {left.get(), right.get(), own.get()}) f->FinishCreate(join.get(), 8, kFldNullable, nullptr);

    smart_ptr<TableStorage_Join_Array> rows(new TableStorage_Join_Array(smart_ptr<I_Table>(join.get())));
    const u32 first[] = {3, 7};
    const u32 outer[] = {4, 0};
    rows->AppendRow(first);
    rows->AppendRow(outer);
    record->put_JoinStorage(smart_ptr<I_TableStorage_Join>(rows.get()));

    record->put_RecID(2);
    EXPECT_EQ(rows->get_CurrentRow(), 2u);
    right->get_Value(kForUpdate)->put_Long(99);
    record->LoadValues(nullptr);
    EXPECT_EQ(left->get_Value()->get_Long(), 4);
    // No match in the second table: NULL and clean.
    EXPECT_TRUE(right->get_IsNull());
    EXPECT_FALSE(right->get_IsDirty());
    EXPECT_TRUE(own->loads.empty());

    record->put_RecID(1);
    ArrayOfFields only(1);
    only.AddItem(right.get());
    record->LoadValues(&only);
    EXPECT_EQ(right->get_Value()->get_Long(), 7);
    EXPECT_EQ(left->loads, (std::vector<REC_ID>{4}));

    // A formula over the joined records is not available yet.
    smart_ptr<JoinProbe> formula(new JoinProbe("f", 0, true));
    formula->FinishCreate(join.get(), 8, kFldNullable, nullptr);
    EXPECT_EQ(CodeOf([&] { record->LoadValues(nullptr); }), 0xA000u);

    // The storage holds its table: let go of it so both can go.
    record->put_JoinStorage(nullptr);
}

}  // namespace
}  // namespace brik::test
