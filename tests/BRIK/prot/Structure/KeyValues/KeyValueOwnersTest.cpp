// The stores of tables and binary links: keys tied to existing records and linked pairs, the
// pairs that go with their records and pairs, the link's lookups, creation, dropping and schema
// rows, and one id series for the stores of every owner.
#include "../Links/BinaryLinkKit.h"
#include "KeyValueKit.h"
#include "MemorySchema.h"
#include "TableTestKit.h"

namespace brik::kvtest {

namespace {

using binlinktest::Kind;
using binlinktest::MakeLink;

// The table test database with the key delimiter and the database's id series.
class TableKvDatabase : public test::TableTestDatabase {
  public:
    using TableTestDatabase::TableTestDatabase;
    char16_t get_KeyDelimiter() const override { return u':'; }
    u32 GetNextKeyValueID(bool temporary) override { return temporary ? mNextTemp-- : mNext++; }
    u32 GetNextFileID(bool) override { return mNextFile++; }
    u32 mNextFile = 1;
    u32 mNext = 1;
    u32 mNextTemp = 0xFFFFFFFFu;
};

class TableStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        db = smart_ptr<TableKvDatabase>(new TableKvDatabase());
        table = test::MakeMemoryTable(db.get(), "T", 1);
        for (int i = 0; i < 6; ++i) test::AddThroughBuffer(*table, [] {});
    }
    void TearDown() override {
        table = nullptr;
        db = nullptr;
    }
    smart_ptr<TableKvDatabase> db;
    smart_ptr<Table> table;
};

TEST_F(TableStoreTest, KeysNameExistingRecordsAndFollowTheirDeletion) {
    smart_ptr<I_KeyValue> kv = table->CreateKeyValue(String("notes"), 0);
    ASSERT_TRUE(kv);
    EXPECT_EQ(kv->get_Kind(), 4u);
    kv->Insert(String("5:colour"), Str("red"));
    kv->Insert(String("5:size"), Long(3));
    kv->Insert(String("4:colour"), Str("blue"));
    const Failure missing = FailureOf([&] { kv->Insert(String("9:colour"), Str("x")); });
    EXPECT_EQ(missing.code, 0x70504u);
    auto* ex = QueryInterfaceAs<I_KeyValueEx>(kv.get(), iid::I_KeyValueEx);
    ASSERT_TRUE(ex);
    EXPECT_EQ(ex->GetByMask(String("5"), 0xFFFFFFFFu, 0).size(), 2u);
    EXPECT_EQ(FailureOf([&] { ex->GetByMask(String("0"), 10, 0); }).text, "\"Key mask: \"0:\"\" is not supported.");
    EXPECT_EQ(FailureOf([&] { ex->GetByMask(String("5:colour"), 10, 0); }).code, 0xA000u);
    table->DeleteRecord(5);
    EXPECT_EQ(kv->Get(String("5:colour")).get(), nullptr);
    EXPECT_EQ(kv->Get(String("5:size")).get(), nullptr);
    EXPECT_EQ(TextOf(kv->Get(String("4:colour"))), "blue");
    EXPECT_EQ(kv->get_PairCount(), 1u);
    EXPECT_EQ(ex->DeleteByMask(String("4")), 1u);
    auto* storage = QueryInterfaceAs<I_KeyValue_ForTable>(kv.get(), iid::I_KeyValue_ForTable);
    ASSERT_TRUE(storage);
    EXPECT_EQ(storage->get_Table().get(), static_cast<I_Table*>(table.get()));
    EXPECT_EQ(FailureOf([&] { ex->InitKeyStructure(StructureOf({9, 20})); }).text,
              "\"Custom key structure for KEYVALUE FOR TABLE\" is not supported.");
}

// Two tables' first stores draw distinct ids from the database: their files never meet.
TEST_F(TableStoreTest, StoresOfTwoTablesTakeDistinctIds) {
    smart_ptr<Table> other = test::MakeMemoryTable(db.get(), "U", 2);
    test::AddThroughBuffer(*other, [] {});
    smart_ptr<I_KeyValue> a = table->CreateKeyValue(String("kv"), 0);
    smart_ptr<I_KeyValue> b = other->CreateKeyValue(String("kv"), 0);
    EXPECT_NE(a->get_ID(), b->get_ID());
    a->Insert(String("1:x"), Long(1));
    b->Insert(String("1:x"), Long(2));
    EXPECT_EQ(TextOf(a->Get(String("1:x"))), "1");
    EXPECT_EQ(TextOf(b->Get(String("1:x"))), "2");
}

// A database of links with the delimiter, the id series and a storage on disk.
class LinkKvDatabase : public binlinktest::DiskDatabase {
  public:
    using DiskDatabase::DiskDatabase;
    bool get_IsOpen() const override { return true; }
    String get_Name() const override { return String("linkdb"); }
    char16_t get_KeyDelimiter() const override { return u':'; }
    u32 GetNextKeyValueID(bool temporary) override { return temporary ? mNextTempKv-- : mNextKv++; }
    u32 mNextKv = 1;
    u32 mNextTempKv = 0xFFFFFFFFu;
};

class LinkStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = std::make_unique<test::ScratchFolder>("kvlink");
        storage = test::CreateDbStorage(folder->path() + "/db", false);
        db = smart_ptr<LinkKvDatabase>(new LinkKvDatabase(storage));
        left = smart_ptr<linktest::TestTable>(new linktest::TestTable("Left", 1, 10));
        right = smart_ptr<linktest::TestTable>(new linktest::TestTable("Right", 2, 10));
        db->mTables[1] = left.get();
        db->mTables[2] = right.get();
    }
    void TearDown() override {
        for (auto& link : links) link->Close();
        links.clear();
        db = nullptr;
        storage->Close();
    }
    Binary_Link_Imp* Made(Kind kind, bool temporary = false) {
        smart_ptr<Binary_Link_Imp> link = MakeLink(kind, db.get(), ++nextID, left.get(), right.get(), kOnDelete_SetNull,
                                                   kStorage_Default, temporary);
        link->Create();
        links.push_back(link);
        return link.get();
    }
    binlinktest::HooksInstalled hooks;
    std::unique_ptr<test::ScratchFolder> folder;
    smart_ptr<DbStorage> storage;
    smart_ptr<LinkKvDatabase> db;
    smart_ptr<linktest::TestTable> left, right;
    std::vector<smart_ptr<Binary_Link_Imp>> links;
    u32 nextID = 0;
};

TEST_F(LinkStoreTest, NamesIdsAndAttributesOfANewStore) {
    Binary_Link_Imp* link = Made(Kind::kMM);
    const std::string underscore128 = "_" + std::string(127, 'n');
    const std::string long129(129, 'n');
    struct Case {
        std::string name;
        u32 attributes;
        u32 code;
    } cases[] = {
        {underscore128, 0, 0},  {long129, 0, 0x69501}, {"-x", 0, 0x69501}, {"Notes", 0, 0},
        {"NOTES", 0, 0x69506},  {"tmp", 4, 0xA000},    {"7up", 2, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FailureOf([&] { link->CreateKeyValue(String(c.name.c_str()), c.attributes); }).code, c.code) << c.name;
    EXPECT_EQ(link->get_KeyValueCount(), 3u);
    EXPECT_EQ(link->get_KeyValue(1)->get_ID(), 1u);
    EXPECT_EQ(link->get_KeyValue(2)->get_ID(), 2u);
    EXPECT_TRUE(link->get_KeyValue(String("7UP"))->get_Compressed());
    EXPECT_EQ(link->GetKeyValueByID(2)->get_Name().compare(String("Notes")), 0);
    {
        test::WarningsCapture warnings;
        EXPECT_EQ(link->get_KeyValue(0u).get(), nullptr);
        ASSERT_EQ(warnings.Lines().size(), 1u);
        EXPECT_NE(warnings.Lines()[0].find("No KeyValue at 0 in link L1"), std::string::npos) << warnings.Lines()[0];
    }
    // A second link's first store does not take the first link's id.
    Binary_Link_Imp* other = Made(Kind::k1M);
    EXPECT_EQ(other->CreateKeyValue(String("Notes"), 0)->get_ID(), 4u);
    Binary_Link_Imp* temporary = Made(Kind::kMM, true);
    EXPECT_EQ(FailureOf([&] { temporary->CreateKeyValue(String("p"), 0); }).text,
              "\"Create persistent KeyValue for tmp link\" is not supported.");
    EXPECT_EQ(temporary->CreateKeyValue(String("t"), 4)->get_ID(), 0xFFFFFFFFu);
}

TEST_F(LinkStoreTest, KeysNameLinkedPairsAndGoWithThem) {
    Binary_Link_Imp* link = Made(Kind::kMM);
    smart_ptr<I_KeyValue> kv = link->CreateKeyValue(String("notes"), 0);
    link->LinkRecords({3, 7});
    link->LinkRecords({3, 5});
    kv->Insert(String("3:7:note"), Str("a"));
    kv->Insert(String("3:7:other"), Str("b"));
    kv->Insert(String("3:5:note"), Str("c"));
    const Failure f = FailureOf([&] { kv->Insert(String("4:7:note"), Str("x")); });
    EXPECT_EQ(f.code, 0x81517u);
    link->UnlinkRecords(LinkedPair{3, 7});
    EXPECT_EQ(kv->Get(String("3:7:note")).get(), nullptr);
    EXPECT_EQ(kv->get_PairCount(), 1u);
    EXPECT_EQ(TextOf(kv->Get(String("3:5:note"))), "c");
    // Emptying the link empties its stores; the stores stay.
    link->DeleteAllLinkedRecords(left.get(), false);
    EXPECT_EQ(kv->get_PairCount(), 0u);
    EXPECT_EQ(link->get_KeyValueCount(), 1u);
    link->LinkRecords({1, 1});
    kv->Insert(String("1:1:n"), Long(1));
    EXPECT_EQ(TextOf(kv->Get(String("1:1:n"))), "1");
}

TEST_F(LinkStoreTest, OnlyPlainBinaryLinksHoldStores) {
    for (Kind kind : {Kind::k1M_Ordered, Kind::kM1_Ordered, Kind::kMM_Ordered}) {
        Binary_Link_Imp* link = Made(kind);
        EXPECT_EQ(link->get_Kind(), kBinaryLink);
        EXPECT_EQ(FailureOf([&] { link->CreateKeyValue(String("kv"), 0); }).text,
                  "\"KeyValue for not BinaryLink\" is not supported.");
        EXPECT_EQ(link->get_KeyValueCount(), 0u);
    }
}

TEST_F(LinkStoreTest, DroppingTakesOnlyTheLinksOwnStores) {
    Binary_Link_Imp* link = Made(Kind::kMM);
    Binary_Link_Imp* other = Made(Kind::kMM);
    smart_ptr<I_KeyValue> mine = link->CreateKeyValue(String("a"), 0);
    smart_ptr<I_KeyValue> theirs = other->CreateKeyValue(String("b"), 0);
    link->DropKeyValue(theirs);
    EXPECT_EQ(other->get_KeyValueCount(), 1u);
    EXPECT_TRUE(theirs->get_IsTemporary() == false);
    link->CreateKeyValue(String("c"), 0);
    link->DropAllKeyValues();
    EXPECT_EQ(link->get_KeyValueCount(), 0u);
    EXPECT_EQ(other->get_KeyValueCount(), 1u);
    EXPECT_EQ(link->get_Statistics().Get(8), 2);
}

// Stored as children of the link's row, the stores come back with their ids and pairs; the
// next id the database hands out is above them.
TEST_F(LinkStoreTest, StoresComeBackFromTheLinksSchemaRows) {
    test::MemorySchema* schema = new test::MemorySchema();
    smart_ptr<I_Schema> held(schema);
    schema->Create();
    Binary_Link_Imp* link = Made(Kind::kMM);
    link->put_Schema(held);
    link->Store(true, false);
    link->LinkRecords({2, 3});
    smart_ptr<I_KeyValue> kv = link->CreateKeyValue(String("notes"), 0);
    link->CreateKeyValue(String("more"), 2);
    link->CreateKeyValue(String("scratch"), 8);
    kv->Insert(String("2:3:n"), Str("kept"));
    link->Flush();
    const u32 itemId = link->get_ItemID();
    const u32 id = link->get_ID();
    link->Close();
    links.clear();

    smart_ptr<Binary_Link_Imp> again = MakeLink(Kind::kMM, db.get(), id, left.get(), right.get());
    again->put_Schema(held);
    again->put_ItemID(itemId);
    again->Load();
    links.push_back(again);
    ASSERT_EQ(again->get_KeyValueCount(), 2u);
    EXPECT_EQ(again->get_KeyValue(String("notes"))->get_ID(), kv->get_ID());
    EXPECT_TRUE(again->get_KeyValue(String("more"))->get_Compressed());
    EXPECT_EQ(TextOf(again->get_KeyValue(String("notes"))->Get(String("2:3:n"))), "kept");
    EXPECT_TRUE(AsKeyValueImp(again->get_KeyValue(String("notes")).get())->Diagnose(static_cast<I_OStream*>(nullptr), 4));
}

}  // namespace

}  // namespace brik::kvtest
