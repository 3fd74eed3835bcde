// Compound indexes of a table with their constraints, record indexing, sorting through the table
// sorter, and the twelve trigger slots.
#include <map>

#include "ConstraintKit.h"
#include "Services/Seams/TableRecordSorter.h"
#include "Sets/ArraySet.h"
#include "Sets/SortOrder.h"
#include "Structure_Storage/FieldStorage/FldStorage.h"
#include "Values/Compound/Value_Compound.h"
#include "Values/Value_Numeric.h"

namespace brik::test::constraints {
namespace {

class CompoundIndexes : public ConstraintTest {
  protected:
    void SetUp() override {
        ConstraintTest::SetUp();
        a = &Long("a");
        b = &Text("b");
        c = &Long("c");
    }
    REC_ID Row(i32 x, const char* y, i32 z) {
        return Write([&] {
            a->get_Value(kForAdd)->put_Long(x);
            b->get_Value(kForAdd)->put_String(y);
            c->get_Value(kForAdd)->put_Long(z);
        });
    }
    // The records the index holds under the whole key, each part given as text.
    std::vector<REC_ID> Holding(Index_Imp* index, std::initializer_list<const char*> values) {
        smart_ptr<I_Value> key = index->get_ValueTemplate()->Clone(false);
        auto* parts = static_cast<I_ValueCompound*>(key->QueryInterface(iid::I_ValueCompound));
        u16 i = 1;
        for (const char* v : values) {
            parts->get_SubValue(i)->put_String(v);
            parts->get_SubValue(i)->put_IsNull(false);
            ++i;
        }
        std::vector<REC_ID> ids = Ids(index->FindAsArraySet(key.get(), 0xFFFFFFFFu));
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    Field_Imp* a = nullptr;
    Field_Imp* b = nullptr;
    Field_Imp* c = nullptr;
};

TEST_F(CompoundIndexes, ANameTakenByAConstraintIsRefused) {
    Add(new Constraint_Index(String("taken"), 1, false, a));
    const size_t indexesBefore = db->mIndexes.size();
    EXPECT_EQ(ErrorOf([&] { table->CreateIndex(String("TAKEN"), {a, b}, false); }, 0x2350A),
              "The system already contains constraint with a name \"TAKEN\".");
    EXPECT_EQ(table->get_IndexCount(), 0u);
    EXPECT_EQ(table->get_TouchedCompoundIndexes(), nullptr);
    EXPECT_EQ(db->mIndexes.size(), indexesBefore);
}

TEST_F(CompoundIndexes, TheListFollowsCreationsAndDrops) {
    const REC_ID r1 = Row(1, "x", 5);
    const REC_ID r2 = Row(2, "y", 5);
    Index_Imp* first = table->CreateIndex(String("first"), {a, b}, true);
    Index_Imp* second = table->CreateIndex(String("second"), {c, a}, false);
    EXPECT_EQ(Holding(first, {"1", "x"}), std::vector<REC_ID>{r1});
    EXPECT_EQ(Holding(second, {"5", "2"}), std::vector<REC_ID>{r2});
    EXPECT_EQ(second->get_RecordCount(), 2u);
    EXPECT_EQ(Names(), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(table->FindIndexForFields(c), second);
    EXPECT_EQ(table->FindIndexForFields(b), nullptr);
    table->DropIndex(first);
    EXPECT_EQ(table->get_IndexCount(), 1u);
    EXPECT_EQ(table->get_Index(1), second);
    EXPECT_EQ(table->get_Index(2), nullptr);
    EXPECT_EQ(table->get_TouchedCompoundIndexes()->get_Bits().get_MaxValue(), 1u);
    EXPECT_EQ(Names(), std::vector<std::string>{"second"});
    EXPECT_EQ(db->mIndexes.size(), 1u);
    table->DropConstraint(String("second"));
    EXPECT_EQ(table->get_IndexCount(), 0u);
    EXPECT_EQ(table->get_TouchedCompoundIndexes(), nullptr);
}

TEST_F(CompoundIndexes, RebuildingAllKeepsNamesAndUniqueFlags) {
    Row(1, "x", 1);
    Row(2, "x", 1);
    table->CreateIndex(String("one"), {a, b}, true);
    table->CreateIndex(String("two"), {b, c}, false);
    table->CreateIndex(String("three"), {c, a}, true);
    table->ReindexCompoundIndexes();
    ASSERT_EQ(table->get_IndexCount(), 3u);
    std::map<std::string, bool> seen;
    for (u32 i = 1; i <= 3; ++i) seen[Str(table->get_Index(i)->get_Name())] = table->get_Index(i)->get_IsUnique();
    EXPECT_EQ(seen, (std::map<std::string, bool>{{"one", true}, {"three", true}, {"two", false}}));
    EXPECT_EQ(Holding(table->get_Index(3), {"1", "2"}).size(), 1u);
}

TEST_F(CompoundIndexes, AUniqueIndexOverDuplicatesIsNotMade) {
    Row(1, "x", 1);
    Row(1, "x", 2);
    ErrorOf([&] { table->CreateIndex(String("u"), {a, b}, true); }, 0x23503);
    EXPECT_EQ(table->get_IndexCount(), 0u);
    EXPECT_EQ(table->get_ConstraintCount(), 0u);
}

TEST_F(CompoundIndexes, LoadingReadsTheStoredFieldList) {
    const REC_ID r1 = Row(1, "x", 1);
    table->put_IsLoading(true);
    Index_Imp* loaded = table->LoadCompoundIndex(String("ab"), false, String("a,b,"));
    table->put_IsLoading(false);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->get_FieldCount(), 2u);
    EXPECT_EQ(Str(table->get_Constraint(u16(1))->get_Name()), "ab");
    ErrorOf([&] { table->LoadCompoundIndex(String("gone"), false, String("a,dropped,")); }, 0x99000);
    EXPECT_EQ(table->get_IndexCount(), 1u);
    // Filled by the record writes from now on.
    (void)r1;
}

// Numbers follow positions: after A and B, dropping A and creating C, B and C answer their own records.
TEST_F(CompoundIndexes, FilesFollowPositionsAfterADrop) {
    const REC_ID r1 = Row(1, "x", 7);
    const REC_ID r2 = Row(2, "y", 8);
    Index_Imp* ia = table->CreateIndex(String("A"), {a, b}, false);
    Index_Imp* ib = table->CreateIndex(String("B"), {c, a}, false);
    table->DropIndex(ia);
    Index_Imp* ic = table->CreateIndex(String("C"), {b, c}, true);
    EXPECT_EQ(table->get_Index(1), ib);
    EXPECT_EQ(table->get_Index(2), ic);
    EXPECT_EQ(Holding(ib, {"7", "1"}), std::vector<REC_ID>{r1});
    EXPECT_EQ(Holding(ib, {"8", "2"}), std::vector<REC_ID>{r2});
    EXPECT_EQ(Holding(ic, {"y", "8"}), std::vector<REC_ID>{r2});
    EXPECT_EQ(ib->get_RecordCount(), 2u);
    EXPECT_EQ(ic->get_RecordCount(), 2u);
}

TEST_F(CompoundIndexes, BulkUpdateRefusesOnlyRealDuplicates) {
    const REC_ID r1 = Row(1, "x", 1);
    const REC_ID r2 = Row(2, "x", 1);
    Row(3, "z", 1);
    table->CreateIndex(String("u"), {a, b}, true);
    smart_ptr<I_Constraint> u = table->get_Constraint(String("u"));
    BitSet& set = NewSet(8);
    set.Append(r1);
    set.Append(r2);
    // b becomes "y" in both: (1,y) and (2,y) differ.
    Load(r1);
    b->get_Value(kForUpdate)->put_String("y");
    EXPECT_NO_THROW(u->CheckBeforeBulkUpdate(&set));
    // b becomes "z": (3,z) belongs to a record outside the set... only when a matches; (1,z), (2,z) are free.
    b->get_Value(kForUpdate)->put_String("z");
    EXPECT_NO_THROW(u->CheckBeforeBulkUpdate(&set));
    // a becomes 3 in both: (3,x) twice in the set.
    Load(r1);
    a->get_Value(kForUpdate)->put_Long(3);
    ErrorOf([&] { u->CheckBeforeBulkUpdate(&set); }, 0x23503);
    // a becomes 3 for r1 alone with b "z": (3,z) is r3's.
    BitSet& single = NewSet(8);
    single.Append(r1);
    b->get_Value(kForUpdate)->put_String("z");
    EXPECT_EQ(ErrorOf([&] { u->CheckBeforeBulkUpdate(&single); }, 0x23503),
              "Unique constraint violation occurred, object \"t.u\", unique index \"u\".");
}

TEST_F(CompoundIndexes, AnUpdateMovesOnlyTheTouchedIndexes) {
    const REC_ID r1 = Row(1, "x", 1);
    Index_Imp* three = table->CreateIndex(String("three"), {a, b, c}, false);
    Field_Imp& d = Long("d");
    Index_Imp* other = table->CreateIndex(String("other"), {&d, b}, false);
    const u32 otherBefore = other->get_RecordCount();
    // An update of c: out with the stored values, in with the new ones.
    Load(r1);
    BitSet& changed = NewSet(8);
    changed.Append(3);
    table->UnindexRecord(r1, &changed, 1);
    c->get_Value(kForUpdate)->put_Long(9);
    c->StoreValue(r1);
    table->IndexRecord(r1, &changed, 0);
    EXPECT_EQ(three->get_RecordCount(), 1u);
    EXPECT_EQ(Holding(three, {"1", "x", "9"}), std::vector<REC_ID>{r1});
    EXPECT_TRUE(Holding(three, {"1", "x", "1"}).empty());
    EXPECT_EQ(other->get_RecordCount(), otherBefore);
    EXPECT_EQ(Ids(MakeNewRowSet(smart_ptr<I_Set>(table->get_TouchedCompoundIndexes()->Clone()))), std::vector<REC_ID>{1});
}

// ---------------------------------------------------------------- sorting

smart_ptr<I_Set> SortByFirstItem(I_Table*, smart_ptr<I_Set> records, SortOrder* order, TableSortFlags flags) {
    EXPECT_TRUE(flags.second);
    EXPECT_FALSE(flags.first);
    const SortItem& item = order->GetSortItem(1);
    std::vector<std::pair<i32, REC_ID>> rows;
    smart_ptr<I_SetIterator> it = records->MakeNewIterator();
    for (REC_ID r = it->FirstItem(); r != 0; r = it->NextItem()) {
        smart_ptr<I_Value> v = item.mpField->get_Value()->Clone(false);
        item.mpField->ReadValue(r, v.get());
        rows.emplace_back(v->get_Long(), r);
    }
    std::stable_sort(rows.begin(), rows.end());
    if (!item.mAscending) std::reverse(rows.begin(), rows.end());
    smart_ptr<ArraySet> sorted(new ArraySet(static_cast<u32>(rows.size())));
    for (auto& row : rows) sorted->Append(row.second);
    return smart_ptr<I_Set>(sorted.get());
}

using Sorting = ConstraintTest;

TEST_F(Sorting, SortsEveryLiveRecordOrTheGivenSet) {
    Field_Imp& a = Long("a");
    ErrorOf([&] { table->Sort(nullptr, &a, true); }, 0xA000);
    SetTableRecordSorter(&SortByFirstItem);
    const REC_ID r1 = WriteLong(a, 30);
    const REC_ID r2 = WriteLong(a, 10);
    const REC_ID r3 = WriteLong(a, 20);
    EXPECT_EQ(Ids(table->Sort(nullptr, &a, true)), (std::vector<REC_ID>{r2, r3, r1}));
    EXPECT_EQ(Ids(table->Sort(nullptr, &a, false)), (std::vector<REC_ID>{r1, r3, r2}));
    smart_ptr<I_RowSet> none = table->Sort(smart_ptr<I_Set>(new BitSet(8)), &a, true);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->get_IsEmpty());
    EXPECT_EQ(table->get_Statistics().Get(9), 3);
    SetTableRecordSorter(nullptr);
}

// ---------------------------------------------------------------- triggers

using Triggers = ConstraintTest;

TEST_F(Triggers, SlotsRefuseTakenTimesAndForeignEvents) {
    smart_ptr<TestTrigger> tr1(new TestTrigger("tr1", kOnInsert, kBefore, true));
    table->CheckTriggerFree(tr1.get());
    table->RegisterTrigger(tr1.get());
    smart_ptr<TestTrigger> tr2(new TestTrigger("tr2", kOnInsert, kBefore, true));
    EXPECT_EQ(ErrorOf([&] { table->CheckTriggerFree(tr2.get()); }, 0x91506),
              "Trigger \"tr2\": action \"Before insert\" for table \"t\" - already registered.");
    smart_ptr<TestTrigger> statement(new TestTrigger("st", kOnInsert, kBefore, false));
    table->CheckTriggerFree(statement.get());
    table->RegisterTrigger(statement.get());

    smart_ptr<TestTrigger> after(new TestTrigger("au", kOnInsert | kOnUpdate, kAfter, true));
    table->RegisterTrigger(smart_ptr<TestTrigger>(new TestTrigger("ai", kOnUpdate, kAfter, true)).get());
    smart_ptr<TestTrigger> both(new TestTrigger("both", kOnInsert | kOnUpdate, kBefore, true));
    smart_ptr<TestTrigger> upd(new TestTrigger("upd", kOnUpdate, kBefore, true));
    table->RegisterTrigger(upd.get());
    EXPECT_EQ(ErrorOf([&] { table->CheckTriggerFree(both.get()); }, 0x91506),
              "Trigger \"both\": action \"Before insert\" for table \"t\" - already registered.");
    table->UnregisterTrigger(upd.get());

    struct Refused {
        u16 events, time;
        u32 code;
        const char* message;
    };
    const Refused cases[] = {
        {kOnInsert, kInsteadOf, 0x91504, "Trigger \"x\": time \"Instead of\" is not supported in this context."},
        {kOnInsert, kTimeUnknown, 0x91504, "Trigger \"x\": time \"Unknown\" is not supported in this context."},
        {kOnDB_Logon, kAfter, 0x91505, "Trigger \"x\": action \"DB_Logon \" is not supported in this context."},
        {static_cast<u16>(kOnDelete | kOnUnLink | kOnLink), kAfter, 0x91505,
         "Trigger \"x\": action \"Link \" is not supported in this context."},
    };
    for (const Refused& r : cases) {
        smart_ptr<TestTrigger> t(new TestTrigger("x", r.events, r.time, true));
        EXPECT_EQ(ErrorOf([&] { table->CheckTriggerFree(t.get()); }, r.code), r.message);
    }
    EXPECT_EQ(table->get_TriggerCount(), 3u);
    EXPECT_EQ(table->get_Trigger(kOnInsert, kBefore, true), smart_ptr<I_Trigger>(tr1.get()));
    EXPECT_EQ(table->get_Trigger(kOnInsert, kBefore, false), smart_ptr<I_Trigger>(statement.get()));
    EXPECT_EQ(table->get_Trigger(kOnUpdate, kBefore, true), nullptr);
    EXPECT_EQ(table->get_Trigger(8, kBefore, true), nullptr);
    EXPECT_EQ(table->get_Trigger(kOnInsert, kInsteadOf, true), nullptr);
    (void)after;
}

TEST_F(Triggers, OneTriggerFillsASlotPerEvent) {
    smart_ptr<TestTrigger> t(new TestTrigger("tr", kOnInsert | kOnDelete, kAfter, true));
    table->RegisterTrigger(t.get());
    EXPECT_EQ(table->get_TriggerCount(), 2u);
    table->EnableTriggers(false);
    EXPECT_FALSE(t->enabled);
    table->UnregisterTrigger(t.get());
    EXPECT_EQ(table->get_TriggerCount(), 0u);
}

}  // namespace
}  // namespace brik::test::constraints

namespace brik::test::constraints {
namespace {

using Indexing = ConstraintTest;

smart_ptr<I_Value> LongValue(i32 n) {
    smart_ptr<I_Value> v(new Value_long_null());
    v->put_Long(n);
    v->put_IsNull(false);
    return v;
}

// The index of a field with its file's pages overwritten by garbage (closed and opened again, so no
// cached page hides it).
void Garble(Field_Imp& f, u64 from) {
    auto* storage = dynamic_cast<FldStorage*>(f.get_FldStorage());
    auto* index = dynamic_cast<Index_Imp*>(storage->get_Index());
    ASSERT_TRUE(index);
    index->Close();
    smart_ptr<I_File> file = index->get_FileStorage();
    const bool open = file->get_IsOpen();
    if (!open) file->Open();
    ASSERT_GT(file->get_Length(), from);
    std::string junk(static_cast<size_t>(file->get_Length() - from), '\xA5');
    file->Write(junk.data(), from, static_cast<u32>(junk.size()));
    if (!open) file->Close();
    index->Open();
}

// A broken header or page inventory fails the add with another error than a unique violation: the
// non-unique index is dropped (made again on its next use) and the write stays. (Garbage inside the
// data pages is not used here: the not-unique pages read their entries without checking the count.)
TEST_F(Indexing, AFailingNonUniqueIndexIsThrownAwayAndTheWriteStays) {
    struct Case {
        u64 from;
        const char* warning;
    };
    const Case cases[] = {
        {0, "Eat throw from AddRecordToIndex() : ."},
        {4096, "Eat throw from AddRecordToIndex() : ."},
    };
    i32 round = 0;
    std::vector<smart_ptr<LinkDatabase>> spareDbs;
    std::vector<smart_ptr<Table>> spare;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        // A table of its own over a database of its own: the indexes registered so far stay valid.
        if (round > 0) {
            spare.push_back(table);
            spareDbs.push_back(db);
            db = smart_ptr<LinkDatabase>(new LinkDatabase());
            table = MakeMemoryTable(db.get(), "t", 3);
        }
        const std::string place = "t.plain" + std::to_string(round);
        Field_Imp& plain = Long(("plain" + std::to_string(round)).c_str());
        Field_Imp& unique = Long(("unique" + std::to_string(round)).c_str());
        ++round;
        std::vector<REC_ID> threes;
        for (i32 n = 1; n <= 400; ++n) {
            const REC_ID r = Write([&] {
                plain.get_Value(kForAdd)->put_Long(n % 7);
                unique.get_Value(kForAdd)->put_Long(n);
            });
            if (n % 7 == 3) threes.push_back(r);
        }
        plain.SetIndexedFlag(true);
        unique.SetUniqueFlag(true);
        Garble(plain, c.from);
        WarningsCapture warnings;
        const REC_ID r = Write([&] {
            plain.get_Value(kForAdd)->put_Long(3);
            unique.get_Value(kForAdd)->put_Long(9999);
        });
        threes.push_back(r);
        EXPECT_TRUE(table->get_RecordExists(r));
        EXPECT_EQ(dynamic_cast<FldStorage*>(plain.get_FldStorage())->get_Index(), nullptr);
        const auto lines = warnings.Lines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0].rfind(std::string(c.warning) + place + ". RecID: " + std::to_string(r), 0), 0u) << lines[0];
        // Made again on its next use, with every record; the unique index took the record.
        std::vector<REC_ID> found = Ids(plain.FindValue(LongValue(3), nullptr, 0));
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, threes);
        EXPECT_EQ(unique.FindSingleValue(LongValue(9999), nullptr, 0), r);
    }
}

}  // namespace
}  // namespace brik::test::constraints
