// The faces of a binary link beyond its pairs: the consumer and plug-in parts, the index iterators
// that order or join a table's records by the link, and the upgrade of an older storage whose sides
// were all indexes.
#include <gtest/gtest.h>

#include "BinaryLinkKit.h"
#include "IndexFactory/CreateIndex.h"
#include "Interfaces/I_Dependencies.h"
#include "Interfaces/I_Trigger.h"
#include "Interfaces/I_View.h"
#include "Records/I_ForeignPlugin.h"
#include "ScratchFolder.h"

namespace brik::binlinktest {
namespace {

TEST(BinaryLinkFaces, ConsumerAndPluginPartsAreTheLinkItself) {
    HooksInstalled hooks;
    smart_ptr<DiskDatabase> db(new DiskDatabase());
    smart_ptr<TestTable> left(new TestTable("Left", 1, 4)), right(new TestTable("Right", 2, 4));
    for (Kind kind : {Kind::k11, Kind::k1M, Kind::kM1, Kind::kMM, Kind::k1M_Ordered, Kind::kMM_Ordered}) {
        SCOPED_TRACE(KindName(kind));
        smart_ptr<Binary_Link_Imp> link = MakeLink(kind, db.get(), 7, left.get(), right.get());
        const I_Link* asLink = link.get();
        auto* consumer = QueryInterfaceAs<I_Consumer>(asLink, iid::I_Consumer);
        ASSERT_NE(consumer, nullptr);
        EXPECT_EQ(consumer->get_Kind(), ESchemaObjectKind::kLink);
        EXPECT_EQ(asLink->get_Kind(), kBinaryLink);
        EXPECT_EQ(std::u16string(consumer->get_Description().c_str()), u"Binary link 'L7'");
        // One count for every part: a reference taken through the consumer holds the link.
        const u32 before = link->get_RefsCount();
        consumer->AddRef();
        EXPECT_EQ(link->get_RefsCount(), before + 1);
        consumer->Release();
        EXPECT_EQ(consumer->QueryInterface(iid::I_Link), static_cast<const void*>(asLink));

        auto* plugin = QueryInterfaceAs<I_ForeignPlugin>(asLink, iid::I_ForeignPlugin);
        ASSERT_NE(plugin, nullptr);
        int data = 0;
        plugin->put_Xtra(&data);
        smart_ptr<I_ForeignPlugin> slot = link->get_ForeignPlugin();
        EXPECT_EQ(slot.get(), plugin);
        EXPECT_EQ(slot->get_Xtra(), &data);
        EXPECT_EQ(link->get_RefsCount(), before + 1);
        EXPECT_EQ(QueryInterfaceAs<I_Unknown>(asLink, iid::I_Link2_WithOrder) != nullptr,
                  kind == Kind::k1M_Ordered || kind == Kind::kMM_Ordered);
    }
}

// A trigger on a link that other objects' dependency lists can hold.
class GoodsTrigger : public I_Trigger, public Goods_Imp {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(GoodsTrigger)
    BRIK_INTERFACE(I_Trigger, iid::I_Trigger)
    BRIK_INTERFACE(I_Goods, iid::I_Goods)
    BRIK_INTERFACE_TABLE_END()

  public:
    const String& get_Name() const override { return mName; }
    u16 get_Events() const override { return kOnLink; }
    u16 get_ActionTime() const override { return kAfter; }
    bool get_ForEachRow() const override { return true; }
    u16 get_SubjectKind() const override { return kTriggerOnLink; }
    smart_ptr<I_Table> get_SubjectTable() const override { return nullptr; }
    smart_ptr<I_View> get_SubjectView() const override { return nullptr; }
    smart_ptr<I_Database> get_SubjectDatabase() const override { return nullptr; }
    smart_ptr<I_Link> get_SubjectLink() const override { return nullptr; }
    ESchemaObjectKind get_Kind() const override { return ESchemaObjectKind::kTrigger; }
    String get_Description() const override { return String("trigger 't'"); }
    String mName{"t"};
};

TEST(BinaryLinkFaces, TriggersAreTheGoodsOfTheLinksConsumerPart) {
    HooksInstalled hooks;
    smart_ptr<DiskDatabase> db(new DiskDatabase());
    smart_ptr<TestTable> left(new TestTable("Left", 1, 4)), right(new TestTable("Right", 2, 4));
    smart_ptr<GoodsTrigger> trigger(new GoodsTrigger());
    {
        smart_ptr<Binary_Link_Imp> link = MakeLink(Kind::k1M, db.get(), 8, left.get(), right.get());
        auto* consumer = QueryInterfaceAs<I_Consumer>(static_cast<I_Link*>(link.get()), iid::I_Consumer);
        link->RegisterTrigger(trigger.get());
        link->RegisterTrigger(trigger.get());
        ASSERT_EQ(link->get_GoodsCount(), 1u);
        EXPECT_EQ(link->get_Goods(1), static_cast<I_Goods*>(trigger.get()));
        ASSERT_EQ(trigger->get_ConsumerCount(), 1u);
        EXPECT_EQ(trigger->get_Consumer(1), consumer);
        EXPECT_EQ(std::u16string(trigger->get_Consumer(1)->get_Description().c_str()), u"Binary link 'L8'");
        link->RemoveTrigger(trigger.get());
        EXPECT_EQ(link->get_GoodsCount(), 0u);
        EXPECT_EQ(trigger->get_ConsumerCount(), 0u);
        // A link that goes while it still uses the trigger leaves no pointer to itself behind.
        link->RegisterTrigger(trigger.get());
        EXPECT_EQ(trigger->get_ConsumerCount(), 1u);
    }
    EXPECT_EQ(trigger->get_ConsumerCount(), 0u);
}

using IdPairs = std::vector<std::pair<REC_ID, REC_ID>>;

// (record, value) of every step of the iterator, First to the end; values must not fall.
IdPairs Walked(I_IndexIterator* it) {
    IdPairs out;
    if (!it) return out;
    smart_ptr<I_Value> value = it->get_ValueTemplate();
    u32 last = 0;
    for (REC_ID r = it->First(); r != 0; r = it->Next(nullptr)) {
        it->GetValue(value.get());
        EXPECT_GE(value->get_ULong(), last) << "values fall at record " << r;
        last = value->get_ULong();
        out.emplace_back(r, last);
    }
    return out;
}

IdPairs SortedPairs(IdPairs pairs) {
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

TEST(BinaryLinkFaces, IndexIteratorsGiveEachTableItsRecordsWithTheirPartnersAsValues) {
    HooksInstalled hooks;
    smart_ptr<DiskDatabase> db(new DiskDatabase());
    smart_ptr<TestTable> left(new TestTable("Left", 1, 6)), right(new TestTable("Right", 2, 9));
    struct Case {
        Kind kind;
        IdPairs pairs;  // (left, right)
        bool leftOwn;   // the left table is keyed by its own records
        bool rightOwn;
    } cases[] = {
        {Kind::k11, {{1, 5}, {3, 2}, {4, 7}}, true, false},
        {Kind::k1M, {{1, 5}, {1, 6}, {3, 2}}, true, false},
        {Kind::kM1, {{5, 1}, {6, 1}, {2, 3}}, false, true},
        {Kind::kMM, {{1, 2}, {1, 3}, {4, 2}}, false, false},
        {Kind::k1M_Ordered, {{2, 9}, {2, 4}}, true, false},
    };
    u32 id = 50;
    for (const Case& c : cases) {
        SCOPED_TRACE(KindName(c.kind));
        smart_ptr<Binary_Link_Imp> link = MakeLink(c.kind, db.get(), ++id, left.get(), right.get());
        link->Create();
        for (auto [l, r] : c.pairs) link->LinkRecords({l, r});
        IdPairs leftExpected, rightExpected;
        for (auto [l, r] : c.pairs) {
            leftExpected.emplace_back(l, r);
            rightExpected.emplace_back(r, l);
        }
        auto own = [](u32 n) {
            IdPairs all;
            for (REC_ID r = 1; r <= n; ++r) all.emplace_back(r, r);
            return all;
        };
        const IdPairs leftWalk = Walked(link->get_IndexIterator(left.get(), 1).get());
        const IdPairs rightWalk = Walked(link->get_IndexIterator(right.get(), 2).get());
        EXPECT_EQ(c.leftOwn ? leftWalk : SortedPairs(leftWalk), c.leftOwn ? own(6) : SortedPairs(leftExpected));
        EXPECT_EQ(c.rightOwn ? rightWalk : SortedPairs(rightWalk), c.rightOwn ? own(9) : SortedPairs(rightExpected));
        smart_ptr<TestTable> stranger(new TestTable("Other", 3, 2));
        EXPECT_EQ(link->get_IndexIterator(stranger.get(), 1), nullptr);
        EXPECT_EQ(link->get_IndexIterator(nullptr, 1), nullptr);
        link->ThrowOut();
    }
}

TEST(BinaryLinkFaces, OneOneColumnIteratorSeeksAndWalksBack) {
    HooksInstalled hooks;
    smart_ptr<DiskDatabase> db(new DiskDatabase());
    smart_ptr<TestTable> left(new TestTable("Left", 1, 6)), right(new TestTable("Right", 2, 9));
    smart_ptr<Binary_Link_Imp> link = MakeLink(Kind::k11, db.get(), 60, left.get(), right.get());
    link->Create();
    for (LinkedPair p : {LinkedPair{1, 5}, LinkedPair{3, 2}, LinkedPair{4, 7}}) link->LinkRecords(p);
    smart_ptr<I_IndexIterator> it = link->get_IndexIterator(right.get(), 2);
    ASSERT_TRUE(it);
    EXPECT_TRUE(it->get_IsUnique());
    smart_ptr<I_Value> target = it->get_ValueTemplate();
    target->put_ULong(2);
    bool pastEnd = true;
    it->First();
    EXPECT_EQ(it->Seek(target.get(), &pastEnd), 0u);  // stands on value 3, the first greater
    EXPECT_FALSE(pastEnd);
    EXPECT_EQ(it->get_RecID(), 2u);
    smart_ptr<I_IndexIterator> copy = it->Clone();
    EXPECT_EQ(copy->Next(nullptr), 7u);
    EXPECT_EQ(it->get_RecID(), 2u);
    EXPECT_EQ(it->Last(), 7u);
    EXPECT_EQ(it->Prev(nullptr), 2u);
    EXPECT_EQ(it->Prev(nullptr), 5u);
    EXPECT_EQ(it->Prev(nullptr), 0u);
    // A recursive link: branch 1 is the left side, any other the right one.
    smart_ptr<Binary_Link_Imp> tree = MakeLink(Kind::k1M, db.get(), 61, left.get(), left.get());
    tree->Create();
    tree->LinkRecords({1, 4});
    EXPECT_EQ(Walked(tree->get_IndexIterator(left.get(), 1).get()).size(), 6u);
    EXPECT_EQ(Walked(tree->get_IndexIterator(left.get(), 2).get()), (IdPairs{{4, 1}}));
    link->ThrowOut();
    tree->ThrowOut();
}

// ---------------------------------------------------------------- the older storage

bool FileThere(DbStorage& storage, u32 link, u16 sideCode) {
    return storage.get_Volume(kSlotData)->CreateEmbeddedFile(MakeStorageFileName(link, kLinkFileKind, sideCode))
        ->get_Exists();
}

// Writes an index file of the older format: key the side's record, entry its partner.
void WriteOldIndex(DbStorage& storage, u32 link, u16 sideCode, u32 kind, const IdPairs& entries) {
    smart_ptr<I_File> file =
        storage.get_Volume(kSlotData)->CreateEmbeddedFile(MakeStorageFileName(link, kLinkFileKind, sideCode));
    smart_ptr<I_Index> index(CreateIndex(kind, nullptr, smart_ptr<I_Value>(new Value_ulong()), file, 900 + sideCode,
                                         String("old"), nullptr, nullptr));
    index->Create();
    smart_ptr<I_Value> key(new Value_ulong());
    for (auto [k, v] : entries) {
        key->put_ULong(k);
        index->AddRecord(key.get(), v);
    }
    index->Flush();
    index->Close();
}

std::vector<REC_ID> ColumnOf(Binary_Link_Imp& link, Binary_Link_Imp::Side side) {
    std::vector<REC_ID> entries;
    LogicalFile_Imp* column = link.get_Column(side);
    const u32 n = column ? static_cast<u32>(column->get_Length() / 4) : 0;
    for (REC_ID r = 1; r <= n; ++r) entries.push_back(link.ColumnEntry(side, r));
    return entries;
}

TEST(BinaryLinkFaces, OlderStorageMovesIntoTheColumnsAndItsIndexesGo) {
    HooksInstalled hooks;
    test::ScratchFolder folder;
    const std::string path = folder / "old.zdb";
    smart_ptr<TestTable> left(new TestTable("Left", 1, 9)), right(new TestTable("Right", 2, 9));
    using S = Binary_Link_Imp;
    const u16 L = kLinkSideCode_LeftIndex, R = kLinkSideCode_RightIndex;
    struct Case {
        const char* what;
        Kind kind;
        u32 id;
        std::vector<std::tuple<u16, u32, IdPairs>> old;  // side code, index kind, entries
        std::vector<REC_ID> leftColumn, rightColumn;
        std::vector<u16> remaining, gone;  // index files after the upgrade
    } cases[] = {
        {"1M: the right side", Kind::k1M, 40,
         {{L, kIndexKind_NotUnique, {{1, 5}, {1, 6}, {3, 9}}}, {R, kIndexKind_Unique, {{5, 1}, {6, 1}, {9, 3}}}},
         {}, {0, 0, 0, 0, 1, 1, 0, 0, 3}, {L}, {R}},
        {"11: both sides", Kind::k11, 41,
         {{L, kIndexKind_Unique, {{3, 7}, {4, 2}}}, {R, kIndexKind_Unique, {{7, 3}, {2, 4}}}},
         {0, 0, 7, 2}, {0, 4, 0, 0, 0, 0, 3}, {}, {L, R}},
        {"11: the right side waits for the left one", Kind::k11, 42,
         {{R, kIndexKind_Unique, {{7, 3}}}}, {}, {}, {R}, {}},
        {"M1: the left side; a key of 0 names no record", Kind::kM1, 43,
         {{L, kIndexKind_Unique, {{0, 4}, {2, 8}}}, {R, kIndexKind_NotUnique, {{8, 2}}}},
         {0, 8}, {}, {R}, {L}},
        {"MM: nothing is older", Kind::kMM, 44,
         {{L, kIndexKind_NotUnique, {{1, 2}}}, {R, kIndexKind_NotUnique, {{2, 1}}}}, {}, {}, {L, R}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            smart_ptr<DbStorage> storage = test::CreateDbStorage(path, false);
            for (const auto& [code, kind, entries] : c.old) WriteOldIndex(*storage, c.id, code, kind, entries);
            smart_ptr<DiskDatabase> db(new DiskDatabase(storage));
            smart_ptr<Binary_Link_Imp> link = MakeLink(c.kind, db.get(), c.id, left.get(), right.get());
            link->Open();
            link->ConvertOldStorage();
            EXPECT_EQ(ColumnOf(*link, S::kLeft), c.leftColumn);
            EXPECT_EQ(ColumnOf(*link, S::kRight), c.rightColumn);
            for (u16 code : c.remaining) EXPECT_TRUE(FileThere(*storage, c.id, code)) << "side code " << code;
            for (u16 code : c.gone) EXPECT_FALSE(FileThere(*storage, c.id, code)) << "side code " << code;
            // A second run finds nothing more to move.
            link->ConvertOldStorage();
            EXPECT_EQ(ColumnOf(*link, S::kRight), c.rightColumn);
            link->Close();
            storage->Close();
        }
        // The upgraded link reopens from its columns and both sides agree.
        smart_ptr<DbStorage> storage = test::OpenDbStorage(path);
        smart_ptr<DiskDatabase> db(new DiskDatabase(storage));
        smart_ptr<Binary_Link_Imp> link = MakeLink(c.kind, db.get(), c.id, left.get(), right.get());
        link->Open();
        EXPECT_EQ(ColumnOf(*link, S::kLeft), c.leftColumn);
        EXPECT_EQ(ColumnOf(*link, S::kRight), c.rightColumn);
        if (c.gone.size() != 0 || c.kind == Kind::kMM) {
            EXPECT_TRUE(link->Diagnose(nullptr, kVerbose_None));
        }
        link->Close();
        storage->Close();
        std::remove(path.c_str());
    }
}

}  // namespace
}  // namespace brik::binlinktest
