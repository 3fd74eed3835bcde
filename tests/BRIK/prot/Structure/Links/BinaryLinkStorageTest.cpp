// Binary links on a database storage: where their files go and what they hold, a large pair of
// links surviving close and reopen, and the link maker.
#include <gtest/gtest.h>

#include <cstdlib>

#include "BinaryLinkKit.h"
#include "Files/File.h"
#include "IndexFactory/CreateIndex.h"
#include "Indexes/WithOrder/Index_NotUnique_WithOrder.h"
#include "Properties/Properties.h"
#include "ScratchFolder.h"
#include "Structure/Database/CreateDatabase.h"
#include "Structure/Database/Database.h"
#include "Structure/Links/BinaryLink/LinkMaker.h"

namespace brik::binlinktest {
namespace {

u32 U32At(const std::vector<u8>& bytes, size_t at, bool foreign) {
    u32 v = 0;
    for (size_t i = 0; i < 4; ++i) v = v << 8 | bytes[at + (foreign ? i : 3 - i)];
    return v;
}

bool Embedded(DbStorage& storage, u16 slot, u32 link, u16 side) {
    smart_ptr<I_Volume> volume = storage.get_Volume(slot);
    return volume && volume->CreateEmbeddedFile(MakeStorageFileName(link, kLinkFileKind, side))->get_Exists();
}

TEST(BinaryLinkStorage, ColumnsAndIndexesInTheVolumesByteOrder) {
    for (bool foreign : {false, true}) {
        SCOPED_TRACE(foreign ? "foreign byte order" : "native byte order");
        HooksInstalled hooks;
        test::ScratchFolder folder;
        smart_ptr<DbStorage> storage = test::CreateDbStorage(folder / "links.zdb", foreign);
        smart_ptr<DiskDatabase> db(new DiskDatabase(storage));
        smart_ptr<TestTable> left(new TestTable("Left", 1, 10)), right(new TestTable("Right", 2, 10));
        {
            smart_ptr<Binary_Link_Imp> link = MakeLink(Kind::k11, db.get(), 9, left.get(), right.get());
            link->Create();
            link->LinkRecords({3, 7});
            const std::vector<u8> l = test::StoredBytes(*link->get_Column(Binary_Link_Imp::kLeft));
            const std::vector<u8> r = test::StoredBytes(*link->get_Column(Binary_Link_Imp::kRight));
            ASSERT_EQ(l.size(), 12u);
            ASSERT_EQ(r.size(), 28u);
            EXPECT_EQ(U32At(l, 8, foreign), 7u);
            EXPECT_EQ(U32At(r, 24, foreign), 3u);
            EXPECT_EQ(U32At(r, 0, foreign), 0u);
            EXPECT_TRUE(Embedded(*storage, kSlotData, 9, kLinkSideCode_LeftColumn));
            EXPECT_TRUE(Embedded(*storage, kSlotData, 9, kLinkSideCode_RightColumn));
            link->Close();
        }
        struct Case {
            Kind kind;
            bool temporary;
            u32 storageKind;
            u16 slot;
        } cases[] = {{Kind::k1M, true, kLinkStorage_Ordinary, kSlotTemporary},
                     {Kind::kMM, false, kLinkStorage_System, kSlotDescription},
                     {Kind::kMM_Ordered, false, kLinkStorage_Ordinary, kSlotData}};
        u32 id = 20;
        for (const Case& c : cases) {
            SCOPED_TRACE(KindName(c.kind));
            smart_ptr<Binary_Link_Imp> link =
                MakeLink(c.kind, db.get(), ++id, left.get(), right.get(), kOnDelete_SetNull, kStorage_Default,
                         c.temporary, c.storageKind);
            link->Create();
            link->LinkRecords({1, 2});
            EXPECT_TRUE(Embedded(*storage, c.slot, id, kLinkSideCode_LeftIndex));
            EXPECT_FALSE(c.slot != kSlotData && Embedded(*storage, kSlotData, id, kLinkSideCode_LeftIndex));
            const std::u16string name = link->get_Index(Binary_Link_Imp::kLeft)->get_Name().c_str();
            EXPECT_EQ(name.rfind(u"binary_link_left_", 0), 0u);
            EXPECT_EQ(dynamic_cast<Index_NotUnique_WithOrder*>(link->get_Index(Binary_Link_Imp::kLeft)) != nullptr,
                      c.kind == Kind::kMM_Ordered);
            EXPECT_EQ(dynamic_cast<Index_NotUnique_WithOrder*>(link->get_Index(Binary_Link_Imp::kRight)), nullptr);
            link->ThrowOut();
        }
        // A link kept in memory adds no file to the storage.
        smart_ptr<Binary_Link_Imp> ram =
            MakeLink(Kind::k1M, db.get(), 30, left.get(), right.get(), kOnDelete_SetNull, kStorage_RAM);
        ram->Create();
        ram->LinkRecords({1, 2});
        EXPECT_NE(dynamic_cast<File_RAM*>(ram->get_File(Binary_Link_Imp::kLeft)), nullptr);
        EXPECT_NE(dynamic_cast<File_RAM*>(ram->get_File(Binary_Link_Imp::kRight)), nullptr);
        EXPECT_FALSE(Embedded(*storage, kSlotData, 30, kLinkSideCode_LeftIndex));
        EXPECT_FALSE(Embedded(*storage, kSlotData, 30, kLinkSideCode_RightColumn));
        smart_ptr<Binary_Link_Imp> bad =
            MakeLink(Kind::k1M, db.get(), 31, left.get(), right.get(), kOnDelete_SetNull, 5u);
        EXPECT_EQ(CodeOf([&] { bad->Create(); }), ERR_INSUFFICIENT_RESOURCES);
        storage->Close();
    }
}

using Model = std::map<REC_ID, std::vector<REC_ID>>;

// ZELORA_LINK_RECORDS sets the record count of each table (100,000 in optimised builds, 20,000 in
// debug ones to keep them quick).
u32 RecordCount() {
    const char* text = std::getenv("ZELORA_LINK_RECORDS");
    const long n = text ? std::atol(text) : 0;
#ifdef NDEBUG
    constexpr u32 kDefault = 100000;
#else
    constexpr u32 kDefault = 20000;
#endif
    return n > 0 ? static_cast<u32>(n) : kDefault;
}

TEST(BinaryLinkStorage, TablesOfManyRecordsLinkedSurviveCloseAndReopen) {
    const u32 kRecords = RecordCount();
    HooksInstalled hooks;
    test::ScratchFolder folder;
    const std::string path = folder / "big.zdb";
    smart_ptr<TestTable> left(new TestTable("Left", 1, kRecords)), right(new TestTable("Right", 2, kRecords));
    Model oneMany, manyMany;
    {
        smart_ptr<DbStorage> storage = test::CreateDbStorage(path, false);
        smart_ptr<DiskDatabase> db(new DiskDatabase(storage));
        smart_ptr<Binary_Link_Imp> a = MakeLink(Kind::k1M, db.get(), 1, left.get(), right.get());
        smart_ptr<Binary_Link_Imp> b = MakeLink(Kind::kMM, db.get(), 2, left.get(), right.get());
        a->Create();
        b->Create();
        for (REC_ID r = 1; r <= kRecords; ++r) {
            const REC_ID parent = (r * 7919u) % (kRecords / 10) + 1;
            a->LinkRecords({parent, r});
            oneMany[parent].push_back(r);
        }
        for (REC_ID l = 1; l <= kRecords; ++l) {
            const REC_ID r1 = l;
            const REC_ID r2 = (l * 104729u) % kRecords + 1;
            b->LinkRecords({l, r1});
            manyMany[l].push_back(r1);
            if (r2 != r1) {
                b->LinkRecords({l, r2});
                manyMany[l].push_back(r2);
            }
        }
        EXPECT_EQ(a->get_Count(), kRecords);
        a->Flush();
        b->Flush();
        a->Close();
        b->Close();
        storage->Close();
    }
    smart_ptr<DbStorage> storage = test::OpenDbStorage(path);
    smart_ptr<DiskDatabase> db(new DiskDatabase(storage));
    smart_ptr<Binary_Link_Imp> a = MakeLink(Kind::k1M, db.get(), 1, left.get(), right.get());
    smart_ptr<Binary_Link_Imp> b = MakeLink(Kind::kMM, db.get(), 2, left.get(), right.get());
    a->Open();
    b->Open();
    u32 wrong = 0;
    for (REC_ID l = 1; l <= kRecords && wrong < 5; ++l) {
        const auto ia = oneMany.find(l);
        const std::vector<REC_ID> expectA = ia == oneMany.end() ? std::vector<REC_ID>{} : Sorted(ia->second);
        const std::vector<REC_ID> expectB = Sorted(manyMany[l]);
        if (Sorted(Ids(a->FindLinked(l, left, right, kFromParentToChild))) != expectA) ++wrong;
        if (Sorted(Ids(b->FindLinked(l, left, right, kFromParentToChild))) != expectB) ++wrong;
    }
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(Ids(a->FindLinked(5, right, left, kFromParentToChild)),
              std::vector<REC_ID>{(5 * 7919u) % (kRecords / 10) + 1});
    EXPECT_TRUE(a->Diagnose(nullptr, kVerbose_None));
    EXPECT_TRUE(b->Diagnose(nullptr, kVerbose_None));
    a->Close();
    b->Close();
    storage->Close();
}

// ---------------------------------------------------------------- the link maker

Database_imp* Imp(const smart_ptr<I_Database>& db) { return dynamic_cast<Database_imp*>(db.get()); }

TEST(BinaryLinkMaker, NamesStorageTypesAndKinds) {
    HooksInstalled hooks;
    smart_ptr<I_Database> db = CreateDatabase(kStorage_RAM, false);
    smart_ptr<TestTable> left(new TestTable("Left", 1, 5)), right(new TestTable("Right", 2, 5));
    // A RAM database keeps the link in memory, numbered as a temporary link.
    smart_ptr<I_PropertyContainer> props = Create_Binary_Link_Properties(
        left, right, kLinkSide_One, kLinkSide_Many, kOnDelete_Cascade, kStorage_Disk, kLinkStorage_Ordinary);
    smart_ptr<I_Link> link = MakeNewLink(Imp(db), String(), kBinaryLink, props, true, false);
    ASSERT_TRUE(link);
    EXPECT_EQ(props->get_Property(u"StorageType")->get_Long(), 2);
    auto* binary = dynamic_cast<Binary_Link_Imp*>(link.get());
    ASSERT_NE(binary, nullptr);
    EXPECT_GE(binary->get_ID(), 0x80000000u);
    EXPECT_EQ(binary->get_StorageType(), u32(kStorage_RAM));
    EXPECT_EQ(binary->get_OnDelete(), kOnDelete_Cascade);
    EXPECT_NE(dynamic_cast<Binary_Link_1M*>(binary), nullptr);
    EXPECT_EQ(db->get_Link(link->get_LinkName()).get(), link.get());
    std::u16string expectedName = u"Link_";
    for (char c : std::to_string(binary->get_ID())) expectedName += static_cast<char16_t>(c);
    EXPECT_EQ(std::u16string(link->get_LinkName().c_str()), expectedName);
    binary->Create();
    binary->LinkRecords({1, 2});
    EXPECT_TRUE(binary->get_IsLinked({1, 2}));
    // A name taken by a link gets the id again.
    smart_ptr<I_PropertyContainer> taken = Create_Binary_Link_Properties(
        left, right, kLinkSide_Many, kLinkSide_Many, kOnDelete_SetNull, kStorage_Default, kLinkStorage_Ordinary);
    smart_ptr<I_Link> named = MakeNewLink(Imp(db), String("Link_12"), kBinaryLink, taken, true, false);
    ASSERT_TRUE(named);
    EXPECT_EQ(std::u16string(MakeDefaultLinkName(db.get(), 12).c_str()), u"Link_1212");
    EXPECT_EQ(std::u16string(MakeDefaultLinkName(db.get(), 13).c_str()), u"Link_13");
    // Ordered kinds, and the ordered One-One refusal.
    smart_ptr<I_Link> ordered = MakeNewLink(Imp(db), String("O"), kBinaryWithOrderLink,
                                            Create_Binary_Link_Properties(left, right, kLinkSide_Many, kLinkSide_One,
                                                                          kOnDelete_SetNull, kStorage_Default,
                                                                          kLinkStorage_Ordinary),
                                            true, false);
    EXPECT_NE(dynamic_cast<Binary_Link_M1_WithOrder*>(ordered.get()), nullptr);
    const u32 links = db->get_LinkCount();
    EXPECT_EQ(CodeOf([&] {
                  MakeNewLink(Imp(db), String("P"), kBinaryWithOrderLink,
                              Create_Binary_Link_Properties(left, right, kLinkSide_One, kLinkSide_One,
                                                            kOnDelete_SetNull, kStorage_Default, kLinkStorage_Ordinary),
                              true, false);
              }),
              ERR_LINK_WITH_ORDER_CANNOT_BE_11);
    EXPECT_EQ(db->get_LinkCount(), links);
    for (I_Link* l : {link.get(), named.get(), ordered.get()}) Imp(db)->UnregisterLink(l);
}

TEST(BinaryLinkMaker, LinksOnValuesAndKindsWithoutLink) {
    smart_ptr<I_Database> db = CreateDatabase(kStorage_RAM, false);
    const u32 links = db->get_LinkCount();
    auto fields = [](u32 n) {
        smart_ptr<FieldArray> a(new FieldArray(n));
        for (u32 i = 0; i < n; ++i) a->AddItem(nullptr);
        return a;
    };
    smart_ptr<I_PropertyContainer> uneven = Create_Link_On_Values_N_Properties(fields(2), fields(3), kOnDelete_SetNull,
                                                                              kOnUpdate_SetNull);
    EXPECT_EQ(MakeNewLink(Imp(db), String("V"), kRdbLink, uneven, true, false), nullptr);
    smart_ptr<I_PropertyContainer> even = Create_Link_On_Values_N_Properties(fields(2), fields(2), kOnDelete_SetNull,
                                                                            kOnUpdate_SetNull);
    // Arrays of equal length holding no field: the missing field is refused.
    EXPECT_EQ(CodeOf([&] { MakeNewLink(Imp(db), String("V"), kRdbLink, even, true, false); }), 0x8050Bu);
    smart_ptr<I_PropertyContainer> none = Create_Binary_Link_Properties(nullptr, nullptr, 0, 0, kOnDelete_SetNull,
                                                                        kStorage_Default, kLinkStorage_Ordinary);
    EXPECT_EQ(CodeOf([&] { MakeNewLink(Imp(db), String("V"), kRdbLink, none, true, false); }),
              ERR_CONSTRAINT_EXPECTED_REQUIRED_PROPERTY);
    EXPECT_EQ(MakeNewLink(Imp(db), String("V"), kPredicateLink, none, true, false), nullptr);
    EXPECT_EQ(MakeNewLink(Imp(db), String("V"), kObjectPtr, none, true, false), nullptr);
    EXPECT_EQ(db->get_LinkCount(), links);
}

}  // namespace
}  // namespace brik::binlinktest
