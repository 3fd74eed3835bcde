// The database's own stores: names, kinds, rows in the schema, statistics, and the loader's side
// (stores made from their rows, the id series raised above every stored id).
#include "../Links/BinaryLinkKit.h"
#include "KeyValueKit.h"
#include "MemorySchema.h"
#include "Structure/Database/CreateDatabase.h"
#include "Structure/Database/Database.h"

namespace brik::kvtest {

namespace {

Database_imp* Imp(const smart_ptr<I_Database>& db) { return dynamic_cast<Database_imp*>(db.get()); }

class DatabaseStoresTest : public ::testing::Test {
  protected:
    // A database over a storage at the folder (created or opened) with the schema as its holder.
    smart_ptr<I_Database> MakeDatabase(bool create) {
        smart_ptr<I_Database> db = CreateDatabase(kStorage_Default, false);
        I_DatabaseStorage* storage = Imp(db)->get_Storage();
        storage->put_Location(smart_ptr<I_Location>(CreateDiskLocation((folder.path() + "/db").c_str())));
        if (create) {
            storage->put_Mode(4);
            storage->put_SegmentSize(32768);
            storage->Create();
        } else {
            storage->Open();
        }
        Imp(db)->put_Schema(held);
        return db;
    }
    void SetUp() override {
        schema = new test::MemorySchema();
        held = smart_ptr<I_Schema>(schema);
        schema->Create();
        db = MakeDatabase(true);
    }
    void TearDown() override { Shut(db); }
    static void Shut(smart_ptr<I_Database>& database) {
        if (!database) return;
        Database_imp* d = Imp(database);
        for (u32 i = d->get_KeyValueCount(); i >= 1; --i)
            if (auto* storage = QueryInterfaceAs<I_Storage>(d->get_KeyValue(i).get(), iid::I_Storage))
                if (storage->get_IsOpen()) storage->Close();
        d->get_Storage()->Close();
        database = nullptr;
    }

    test::ScratchFolder folder{"kvdb"};
    test::MemorySchema* schema = nullptr;
    smart_ptr<I_Schema> held;
    smart_ptr<I_Database> db;
};

TEST_F(DatabaseStoresTest, NamesAreCheckedAndUnique) {
    Database_imp* d = Imp(db);
    const std::string long128 = "a" + std::string(127, 'b');
    struct Case {
        std::string name;
        u32 code;
    } cases[] = {{long128, 0}, {long128 + "c", 0x69501}, {"-x", 0x69501}, {"", 0x69501},
                 {"_u", 0},    {"9lives", 0},           {"_U", 0x69506}};
    for (const Case& c : cases)
        EXPECT_EQ(FailureOf([&] { d->CreateKeyValue(String(c.name.c_str()), 0u); }).code, c.code) << c.name;
    EXPECT_EQ(d->get_KeyValueCount(), 3u);
    EXPECT_EQ(d->get_KeyValue(String("_U")).get(), d->get_KeyValue(String("_u")).get());
    EXPECT_EQ(FailureOf([&] { d->CreateKeyValue(String("k"), String(""), 0u); }).text,
              "\"Empty key structure\" is not supported.");
}

TEST_F(DatabaseStoresTest, KindsRowsAndStatistics) {
    Database_imp* d = Imp(db);
    const u32 rowsBefore = schema->get_RowCount();
    const long long created = d->get_Statistics().Get(dbstat::kKeyValueCreated);
    smart_ptr<I_KeyValue> temporary = d->CreateKeyValue(String("tmp"), 4u);
    smart_ptr<I_KeyValue> ram = d->CreateKeyValue(String("ram"), 8u);
    EXPECT_EQ(schema->get_RowCount(), rowsBefore);
    EXPECT_TRUE(temporary->get_IsTemporary());
    EXPECT_EQ(temporary->get_ID(), 0xFFFFFFFFu);
    smart_ptr<I_KeyValue> plain = d->CreateKeyValue(String("plain"), 0u);
    smart_ptr<I_KeyValue> keyed = d->CreateKeyValue(String("keyed"), String("9, 20"), 2u);
    EXPECT_EQ(plain->get_Kind(), 1u);
    EXPECT_EQ(keyed->get_Kind(), 2u);
    EXPECT_TRUE(keyed->get_Compressed());
    EXPECT_EQ(d->get_Statistics().Get(dbstat::kKeyValueCreated), created + 4);
    auto* storable = QueryInterfaceAs<I_SchemaStorable>(keyed.get(), iid::I_SchemaStorable);
    ASSERT_TRUE(storable);
    const u32 item = storable->get_ItemID();
    ASSERT_NE(item, 0u);
    EXPECT_EQ(storable->get_ItemKind(), 20);
    for (i32 property : {184, 185, 186, 187, 188}) EXPECT_EQ(schema->CountPropertyRows(item, property), 1u) << property;
    EXPECT_EQ(Utf8(schema->GetStringProperty(item, 187, nullptr)), "9,20");
    const u32 plainItem = QueryInterfaceAs<I_SchemaStorable>(plain.get(), iid::I_SchemaStorable)->get_ItemID();
    EXPECT_EQ(schema->CountPropertyRows(plainItem, 187), 0u);
    keyed->Insert(String("4.x"), Long(4));
    plain->Insert(String("p"), Str("plain value"));
    EXPECT_EQ(TextOf(keyed->Get(String("4.x"))), "4");
    d->DropKeyValue(plain);
    EXPECT_EQ(d->get_KeyValue(String("plain")).get(), nullptr);
    EXPECT_EQ(schema->CountPropertyRows(plainItem, 184), 0u);
}

// The loader makes kinds 1 to 3 from their rows and refuses the stores of tables and links; after
// the load the id series continues above every stored id.
TEST_F(DatabaseStoresTest, StoresComeBackFromTheirRows) {
    Database_imp* d = Imp(db);
    d->CreateKeyValue(String("one"), 0u)->Insert(String("a"), Str("alpha"));
    d->CreateKeyValue(String("two"), String("9,20"), 0u)->Insert(String("1.b"), Str("beta"));
    smart_ptr<I_KeyValue> three(static_cast<I_KeyValue*>(new KeyValue_ForTables(db, d->GetNextKeyValueID(false), String("three"), false)));
    QueryInterfaceAs<I_KeyValueEx>(three.get(), iid::I_KeyValueEx)->InitKeyStructure(nullptr);
    three->Create();
    auto* threeRow = QueryInterfaceAs<I_SchemaStorable>(three.get(), iid::I_SchemaStorable);
    threeRow->put_ParentStorable(QueryInterfaceAs<I_SchemaStorable>(db.get(), iid::I_SchemaStorable));
    threeRow->Store(true, false);
    three->Insert(String("1.2.c"), Str("gamma"));
    QueryInterfaceAs<I_Storage>(three.get(), iid::I_Storage)->Close();
    three = nullptr;
    // A row of a table's store under the database is refused by the loader.
    smart_ptr<I_KeyValue> stray = d->CreateKeyValue(String("stray"), 0u);
    schema->PutIntProperty(QueryInterfaceAs<I_SchemaStorable>(stray.get(), iid::I_SchemaStorable), kv_prop::kKind, 4u);
    stray = nullptr;
    Shut(db);

    smart_ptr<I_Database> again = MakeDatabase(false);
    Database_imp* a = Imp(again);
    smart_ptr<ArraySet> items = schema->FindChildItems(0, kKeyValueSchemaKind);
    ASSERT_TRUE(items);
    u32 refused = 0;
    for (REC_ID item : *items) {
        smart_ptr<I_SchemaStorable> child;
        const Failure f = FailureOf([&] { child = a->MakeKeyValueFromItem(item); });
        if (f.code) {
            EXPECT_EQ(f.code, 0xA000u);
            ++refused;
            continue;
        }
        child->put_ParentStorable(QueryInterfaceAs<I_SchemaStorable>(again.get(), iid::I_SchemaStorable));
        child->put_ItemID(item);
        child->Load();
    }
    EXPECT_EQ(refused, 1u);
    ASSERT_EQ(a->get_KeyValueCount(), 3u);
    EXPECT_EQ(TextOf(a->get_KeyValue(String("one"))->Get(String("a"))), "alpha");
    EXPECT_EQ(a->get_KeyValue(String("two"))->get_Kind(), 2u);
    EXPECT_EQ(TextOf(a->get_KeyValue(String("two"))->Get(String("1.b"))), "beta");
    EXPECT_EQ(a->get_KeyValue(String("three"))->get_Kind(), 3u);
    EXPECT_EQ(TextOf(a->get_KeyValue(String("three"))->Get(String("1.2.c"))), "gamma");
    u32 highest = 0;
    for (u32 i = 1; i <= a->get_KeyValueCount(); ++i) highest = std::max(highest, a->get_KeyValue(i)->get_ID());
    a->RaiseKeyValueCounterAfterLoad();
    EXPECT_GT(a->CreateKeyValue(String("four"), 0u)->get_ID(), highest);
    Shut(again);
}

// Two links' stores and the database's own, closed and loaded again: the new store of each owner
// takes an id no stored store has, and every value is intact.
TEST_F(DatabaseStoresTest, StoresOfEveryOwnerKeepDistinctIdsAcrossAReload) {
    binlinktest::HooksInstalled hooks;
    smart_ptr<linktest::TestTable> left(new linktest::TestTable("Left", 1, 10));
    smart_ptr<linktest::TestTable> right(new linktest::TestTable("Right", 2, 10));
    auto* dbRow = QueryInterfaceAs<I_SchemaStorable>(db.get(), iid::I_SchemaStorable);
    std::vector<smart_ptr<Binary_Link_Imp>> links;
    std::vector<u32> linkItems;
    std::vector<u32> ids;
    for (u32 n = 1; n <= 2; ++n) {
        smart_ptr<Binary_Link_Imp> link = binlinktest::MakeLink(binlinktest::Kind::kMM, db.get(), n, left.get(), right.get());
        link->put_ParentStorable(dbRow);
        link->Create();
        link->Store(true, false);
        link->LinkRecords({n, n});
        smart_ptr<I_KeyValue> kv = link->CreateKeyValue(String("notes"), 0);
        kv->Insert(String((std::to_string(n) + "." + std::to_string(n) + ".x").c_str()), Long(static_cast<i32>(n)));
        ids.push_back(kv->get_ID());
        linkItems.push_back(link->get_ItemID());
        links.push_back(link);
    }
    smart_ptr<I_KeyValue> own = Imp(db)->CreateKeyValue(String("own"), 0u);
    own->Insert(String("a"), Long(7));
    ids.push_back(own->get_ID());
    for (auto& link : links) link->Close();
    links.clear();
    Shut(db);

    smart_ptr<I_Database> again = MakeDatabase(false);
    Database_imp* a = Imp(again);
    a->ResetIDCounters();
    auto* againRow = QueryInterfaceAs<I_SchemaStorable>(again.get(), iid::I_SchemaStorable);
    for (u32 n = 1; n <= 2; ++n) {
        smart_ptr<Binary_Link_Imp> link = binlinktest::MakeLink(binlinktest::Kind::kMM, again.get(), n, left.get(), right.get());
        link->put_ParentStorable(againRow);
        link->put_ItemID(linkItems[n - 1]);
        // The tables are test stand-ins the database does not hold: the stored description is not compared.
        link->put_InheritedState(false);
        link->Load();
        a->RegisterLink(link.get());
        links.push_back(link);
    }
    smart_ptr<ArraySet> items = schema->FindChildItems(0, kKeyValueSchemaKind);
    ASSERT_TRUE(items);
    for (REC_ID item : *items) {
        smart_ptr<I_SchemaStorable> child = a->MakeKeyValueFromItem(item);
        child->put_ParentStorable(againRow);
        child->put_ItemID(item);
        child->Load();
    }
    a->RaiseKeyValueCounterAfterLoad();
    for (u32 n = 1; n <= 2; ++n) {
        smart_ptr<I_KeyValue> kept = links[n - 1]->get_KeyValue(String("notes"));
        ASSERT_TRUE(kept);
        EXPECT_EQ(TextOf(kept->Get(String((std::to_string(n) + "." + std::to_string(n) + ".x").c_str()))), std::to_string(n));
        ids.push_back(links[n - 1]->CreateKeyValue(String("more"), 0)->get_ID());
    }
    ASSERT_EQ(a->get_KeyValueCount(), 1u);
    ASSERT_TRUE(a->get_KeyValue(String("own")));
    EXPECT_EQ(TextOf(a->get_KeyValue(String("own"))->Get(String("a"))), "7");
    ids.push_back(a->CreateKeyValue(String("more"), 0u)->get_ID());
    std::set<u32> distinct(ids.begin(), ids.end());
    EXPECT_EQ(distinct.size(), ids.size());
    for (auto& link : links) {
        a->UnregisterLink(link.get());
        link->Close();
    }
    links.clear();
    Shut(again);
}

}  // namespace

}  // namespace brik::kvtest
