// Links made through the database's CreateLink: a binary link and a foreign-key link are stored in
// the system tables and come back at open with their pairs, rules and key-value stores; temporary
// and dropped links do not; refused requests name their cause.
#include <gtest/gtest.h>

#include "OnDiskKit.h"
#include "Properties/Properties.h"
#include "ScratchFolder.h"
#include "Structure/Links/BinaryLink/Binary_Link_Imp.h"
#include "Structure/Links/Link2Ex_Imp/Link2Ex_Imp.h"
#include "Interfaces/I_FldStorage.h"
#include "Interfaces/I_TableStorage.h"
#include "TestValues.h"
#include "Values/Value_Numeric.h"

namespace brik::dbdisk {
namespace {

using test::IdsIn;

u32 CodeOf(const std::function<void()>& f) {
    try {
        f();
    } catch (xException& e) {
        return e.get_ErrorCode();
    }
    return 0;
}

// Two tables of a Long each, three records in each.
struct TwoTables {
    Table* left = nullptr;
    Table* right = nullptr;
};

TwoTables MakeTables(const smart_ptr<I_Database>& db) {
    TwoTables t;
    for (const char* name : {"owner", "item"}) {
        smart_ptr<I_Table> table = db->CreateTable(String(name), kTblPermanent, kStorage_Default, 0);
        table->CreateField(String("v"), 8, 0, nullptr);
        for (i32 v = 1; v <= 3; ++v) AddLongs(AsTable(table), {v});
    }
    t.left = AsTable(db->get_Table(String("owner")));
    t.right = AsTable(db->get_Table(String("item")));
    return t;
}

smart_ptr<I_PropertyContainer> OneToMany(const TwoTables& t, EOnDeletion onDelete) {
    return Create_Binary_Link_Properties(smart_ptr<I_Table>(t.left), smart_ptr<I_Table>(t.right), kLinkSide_One,
                                         kLinkSide_Many, onDelete, kStorage_Default, kLinkStorage_Ordinary);
}

Binary_Link_Imp* Binary(const smart_ptr<I_Database>& db, const char* name) {
    return dynamic_cast<Binary_Link_Imp*>(db->get_Link(String(name)).get());
}

TEST(PersistentLinks, BinaryLinkComesBackWithPairsRulesAndStores) {
    test::ScratchFolder folder{"zlinks"};
    const std::string path = folder.path() + "/l.zdb";
    u32 linkID = 0;
    {
        smart_ptr<I_Database> db = DatabaseAt(path);
        db->Create();
        TwoTables t = MakeTables(db);
        smart_ptr<I_Link> made = Imp(db)->CreateLink(String("owns"), kBinaryLink,
                                                     OneToMany(t, kOnDelete_Cascade).get(), false, 1);
        ASSERT_TRUE(made);
        Binary_Link_Imp* link = Binary(db, "owns");
        ASSERT_TRUE(link);
        linkID = link->get_ID();
        link->LinkRecords({1, 1});
        link->LinkRecords({1, 2});
        link->LinkRecords({2, 3});
        smart_ptr<I_KeyValue> notes = link->CreateKeyValue(String("notes"), 0);
        notes->Insert(String("1.2.x"), smart_ptr<I_Value>(new Value_long(42)));
        db->Close();
    }
    smart_ptr<I_Database> db = DatabaseAt(path);
    db->Open();
    Binary_Link_Imp* link = Binary(db, "owns");
    ASSERT_TRUE(link);
    EXPECT_EQ(link->get_ID(), linkID);
    EXPECT_EQ(link->get_LeftType(), kLinkSide_One);
    EXPECT_EQ(link->get_RightType(), kLinkSide_Many);
    EXPECT_EQ(link->get_OnDelete(), kOnDelete_Cascade);
    EXPECT_EQ(IdsIn(link->FindLinkedFrom1ToMany(1)), (std::vector<REC_ID>{1, 2}));
    EXPECT_EQ(IdsIn(link->FindLinkedFrom1ToMany(2)), (std::vector<REC_ID>{3}));
    EXPECT_TRUE(link->Diagnose(nullptr, kVerbose_None));
    smart_ptr<I_KeyValue> notes = link->get_KeyValue(String("notes"));
    ASSERT_TRUE(notes);
    smart_ptr<I_Value> kept = notes->Get(String("1.2.x"));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->get_Long(), 42);
    // The rule acts after the reopen: deleting owner 2 takes item 3 with it.
    Table* owner = AsTable(db->get_Table(String("owner")));
    Table* item = AsTable(db->get_Table(String("item")));
    owner->DeleteRecord(2);
    EXPECT_FALSE(item->get_TableStorage()->get_RecordExists(3));
    // A new link gets an id of its own, so it never opens the stored link's files.
    TwoTables t{owner, item};
    smart_ptr<I_Link> next = Imp(db)->CreateLink(String("more"), kBinaryLink,
                                                 OneToMany(t, kOnDelete_Restrict).get(), false, 1);
    ASSERT_TRUE(Binary(db, "more"));
    EXPECT_NE(Binary(db, "more")->get_ID(), linkID);
    EXPECT_TRUE(IdsIn(Binary(db, "more")->FindLinkedFrom1ToMany(1)).empty());
    db->Close();
}

TEST(PersistentLinks, ForeignKeyLinkMadeByCreateLinkComesBack) {
    test::ScratchFolder folder{"zlinks"};
    const std::string path = folder.path() + "/f.zdb";
    {
        smart_ptr<I_Database> db = DatabaseAt(path);
        db->Create();
        smart_ptr<I_Table> parent = db->CreateTable(String("parent"), kTblPermanent, kStorage_Default, 0);
        smart_ptr<I_Field> key = parent->CreateField(String("id"), 8, kFldIndexed | kFldUnique, nullptr);
        smart_ptr<I_Table> child = db->CreateTable(String("child"), kTblPermanent, kStorage_Default, 0);
        smart_ptr<I_Field> ptr = child->CreateField(String("pid"), 8, kFldIndexed | kFldNullable, nullptr);
        smart_ptr<I_Link> made = Imp(db)->CreateLink(
            String("child_parent"), kRdbLink,
            Create_Link_On_Value_Properties(key, ptr, kOnDelete_Cascade, kOnUpdate_Cascade).get(), false, 1);
        ASSERT_TRUE(made);
        db->Close();
    }
    smart_ptr<I_Database> db = DatabaseAt(path);
    db->Open();
    smart_ptr<I_Link> link = db->get_Link(String("child_parent"));
    ASSERT_TRUE(link);
    EXPECT_EQ(link->get_Kind(), kRdbLink);
    db->Close();
}

TEST(PersistentLinks, TemporaryAndDroppedLinksDoNotComeBack) {
    test::ScratchFolder folder{"zlinks"};
    const std::string path = folder.path() + "/t.zdb";
    {
        smart_ptr<I_Database> db = DatabaseAt(path);
        db->Create();
        TwoTables t = MakeTables(db);
        Imp(db)->CreateLink(String("passing"), kBinaryLink, OneToMany(t, kOnDelete_Restrict).get(), true, 1);
        Imp(db)->CreateLink(String("gone"), kBinaryLink, OneToMany(t, kOnDelete_Restrict).get(), false, 1);
        Imp(db)->CreateLink(String("kept"), kBinaryLink, OneToMany(t, kOnDelete_Restrict).get(), false, 1);
        ASSERT_TRUE(Binary(db, "passing"));
        Binary(db, "kept")->LinkRecords({3, 3});
        db->Flush();
        db->DropLink(db->get_Link(String("gone")).get());
        db->Close();
    }
    smart_ptr<I_Database> db = DatabaseAt(path);
    db->Open();
    EXPECT_FALSE(db->get_Link(String("passing")));
    EXPECT_FALSE(db->get_Link(String("gone")));
    ASSERT_TRUE(Binary(db, "kept"));
    EXPECT_EQ(IdsIn(Binary(db, "kept")->FindLinkedFrom1ToMany(3)), (std::vector<REC_ID>{3}));
    db->Close();
}

TEST(PersistentLinks, RefusedRequestsNameTheirCause) {
    test::ScratchFolder folder{"zlinks"};
    const std::string path = folder.path() + "/e.zdb";
    smart_ptr<I_Database> db = DatabaseAt(path);
    db->Create();
    TwoTables t = MakeTables(db);
    smart_ptr<I_PropertyContainer> properties = OneToMany(t, kOnDelete_Restrict);
    Imp(db)->CreateLink(String("taken"), kBinaryLink, properties.get(), false, 1);
    struct Case {
        const char* what;
        const char* name;
        I_PropertyContainer* properties;
        u32 code;
    };
    const Case cases[] = {
        {"bad first character", "-x", properties.get(), 0x81507},
        {"empty name", "", properties.get(), 0x81507},
        {"no properties", "fine", nullptr, 0x99513},
        {"name of a table", "owner", properties.get(), 0x81501},
        {"name of a link", "taken", properties.get(), 0x81501},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CodeOf([&] { Imp(db)->CreateLink(String(c.name), kBinaryLink, c.properties, false, 1); }), c.code)
            << c.what;
    // A refused request leaves no link behind.
    EXPECT_EQ(db->get_LinkCount(), 1u);
    db->Close();
    smart_ptr<I_Database> reader = DatabaseAt(path);
    reader->put_IsReadOnly(true);
    reader->Open();
    EXPECT_EQ(CodeOf([&] {
                  Imp(reader)->CreateLink(String("late"), kBinaryLink, OneToMany(
                      TwoTables{AsTable(reader->get_Table(String("owner"))), AsTable(reader->get_Table(String("item")))},
                      kOnDelete_Restrict).get(), false, 1);
              }),
              ERR_DB_READ_ONLY);
    reader->Close();
}

}  // namespace
}  // namespace brik::dbdisk

namespace brik::dbdisk {
namespace {

// A link that keeps its pairs in the caller's order keeps that order, and its kind, across a reopen.
TEST(PersistentLinks, OrderedBinaryLinkKeepsItsOrder) {
    test::ScratchFolder folder{"zlinks"};
    const std::string path = folder.path() + "/o.zdb";
    {
        smart_ptr<I_Database> db = DatabaseAt(path);
        db->Create();
        TwoTables t = MakeTables(db);
        Imp(db)->CreateLink(String("ranked"), kBinaryWithOrderLink, OneToMany(t, kOnDelete_Restrict).get(), false, 1);
        auto* ordered = QueryInterfaceAs<I_Link2_WithOrder>(db->get_Link(String("ranked")).get(), iid::I_Link2_WithOrder);
        ASSERT_TRUE(ordered);
        smart_ptr<ArraySet> order(new ArraySet(4));
        for (REC_ID r : {REC_ID(3), REC_ID(1), REC_ID(2)}) order->Append(r);
        ordered->LinkRecordsInOrder(1, order);
        db->Close();
    }
    smart_ptr<I_Database> db = DatabaseAt(path);
    db->Open();
    Binary_Link_Imp* link = Binary(db, "ranked");
    ASSERT_TRUE(link);
    EXPECT_TRUE(QueryInterfaceAs<I_Link2_WithOrder>(db->get_Link(String("ranked")).get(), iid::I_Link2_WithOrder));
    std::vector<REC_ID> inOrder;
    smart_ptr<I_SetIterator> it = link->FindLinkedFrom1ToMany(1)->MakeNewIterator();
    for (REC_ID r = it->FirstItem(); r != 0; r = it->NextItem()) inOrder.push_back(r);
    EXPECT_EQ(inOrder, (std::vector<REC_ID>{3, 1, 2}));
    EXPECT_TRUE(link->Diagnose(nullptr, kVerbose_None));
    db->Close();
}

}  // namespace
}  // namespace brik::dbdisk
