#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "CompoundKit.h"
#include "Interfaces/I_IndexIterator.h"
#include "Indexes/Pages/Index_Page_Inventory.h"

namespace brik {
namespace {

using index_test::Held;
using index_test::Ids;
using index_test::IndexStorage;
using index_test::Key;
using index_test::NewCompound;
using index_test::Parts;
using index_test::Prefix;

std::u16string Word(u32 n, size_t width = 2) {
    std::string s = std::to_string(n);
    s.insert(0, width > s.size() ? width - s.size() : 0, '0');
    return std::u16string(s.begin(), s.end());
}

std::vector<REC_ID> Sorted(std::vector<REC_ID> v) {
    std::sort(v.begin(), v.end());
    return v;
}

class CompoundIndex : public ::testing::TestWithParam<Held> {
  protected:
    void SetUp() override {
        storage = std::make_unique<IndexStorage>(GetParam());
        index = NewCompound(storage->file);
        index->Create();
    }
    void Reopen() {
        index->Close();
        index = NewCompound(storage->Reopened());
        index->Open();
    }
    std::unique_ptr<IndexStorage> storage;
    smart_ptr<Index_Compound> index;
};

// First sub-values 1..5, ten texts each (record 100 a + j); (3, "05") also holds a big run of 1500
// records.
TEST_P(CompoundIndex, PrefixFindsEveryRecordOfItsLeadingPartsAndEachValueOnce) {
    std::vector<REC_ID> three;
    for (i32 a = 1; a <= 5; ++a) {
        for (u32 j = 0; j < 10; ++j) {
            const REC_ID r = static_cast<REC_ID>(100 * a) + j;
            index->AddRecord(Key(a, Word(j)).get(), r);
            if (a == 3) three.push_back(r);
        }
    }
    for (REC_ID r = 10000; r < 11500; ++r) {
        index->AddRecord(Key(3, Word(5)).get(), r);
        three.push_back(r);
    }
    EXPECT_EQ(index->get_ValueCount(), 50u);
    EXPECT_EQ(Sorted(Ids(index->FindByPrefix(Prefix(3).get()))), Sorted(three));
    EXPECT_EQ(Ids(index->FindByPrefix(Key(3, Word(2)).get())), (std::vector<REC_ID>{302}));
    EXPECT_EQ(Ids(index->FindByPrefix(Prefix(9).get())), (std::vector<REC_ID>{}));
    EXPECT_EQ(Ids(index->FindByPrefix(Key(3, u"zz").get())), (std::vector<REC_ID>{}));

    smart_ptr<IndexValueArray> values(new IndexValueArray());
    smart_ptr<I_RowSet> rows = index->FindByPrefix(Prefix(3).get(), values.get());
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->get_Count(), three.size());
    ASSERT_EQ(values->get_Count(), 10u);
    for (u32 j = 0; j < 10; ++j) EXPECT_EQ(Parts((*values)[j]), std::make_pair(3, Word(j))) << j;

    // The entries walk in key order through the not-unique iterator.
    smart_ptr<I_IndexIterator> it = index->CreateIterator();
    smart_ptr<I_Value> seen = Key(0, u"");
    u32 pairs = 0;
    std::pair<i32, std::u16string> last{0, u""};
    bool starts = true;
    for (REC_ID r = it->First(); r != 0; r = it->Next(&starts)) {
        it->GetValue(seen.get());
        EXPECT_LE(last, Parts(seen.get()));
        last = Parts(seen.get());
        ++pairs;
    }
    EXPECT_EQ(pairs, 50u + 1500u);
    EXPECT_TRUE(index->Diagnose(nullptr, 0));
    Reopen();
    EXPECT_EQ(Sorted(Ids(index->FindByPrefix(Prefix(3).get()))), Sorted(three));
    EXPECT_TRUE(index->Diagnose(nullptr, 0));
}

// A random life of inserts and deletes with texts of many lengths, against a model.
TEST_P(CompoundIndex, RandomInsertsAndDeletesFollowAModel) {
    std::mt19937 rng(7);
    std::multimap<std::pair<i32, std::u16string>, REC_ID> model;
    REC_ID next = 1;
    for (u32 step = 0; step < 4000; ++step) {
        if (model.empty() || rng() % 3 != 0) {
            const i32 a = static_cast<i32>(rng() % 20);
            const std::u16string b(rng() % 90, static_cast<char16_t>(u'a' + rng() % 3));
            index->AddRecord(Key(a, b).get(), next);
            model.emplace(std::make_pair(a, b), next++);
        } else {
            auto it = model.begin();
            std::advance(it, static_cast<long>(rng() % model.size()));
            index->DeleteRecord(Key(it->first.first, it->first.second).get(), it->second);
            model.erase(it);
        }
    }
    ASSERT_TRUE(index->Diagnose(nullptr, 0));
    Reopen();
    EXPECT_EQ(index->get_RecordCount(), model.size());
    for (i32 a = 0; a < 20; ++a) {
        std::vector<REC_ID> expected;
        for (auto it = model.lower_bound({a, u""}); it != model.end() && it->first.first == a; ++it)
            expected.push_back(it->second);
        EXPECT_EQ(Sorted(Ids(index->FindByPrefix(Prefix(a).get()))), Sorted(expected)) << a;
    }
    EXPECT_TRUE(index->Diagnose(nullptr, 0));
}

INSTANTIATE_TEST_SUITE_P(Storage, CompoundIndex, ::testing::Values(Held::Ram, Held::Cached, Held::CachedForeign),
                         [](const auto& info) { return std::string(test::Name(info.param)); });

// Prefix 2 spans pages 3 to lastPage; texts of 100 characters make 19 entries a page.
struct SpanCase {
    u32 lastPage;
    u32 middlePages;
};

class CompoundRemove : public ::testing::TestWithParam<SpanCase> {};

TEST_P(CompoundRemove, RemoveByPrefixDropsTheInnerPagesAndOnlyTheRange) {
    const SpanCase c = GetParam();
    IndexStorage storage(Held::Cached);
    smart_ptr<Index_Compound> index = NewCompound(storage.file);
    index->Create();
    // Ascending inserts fill each page before the next: page 2 and 11 entries of page 3 hold prefix 1.
    const u32 counts[3] = {30, 8 + 19 * (c.lastPage - 4) + 5, 40};
    std::map<REC_ID, std::pair<i32, std::u16string>> stored;
    REC_ID r = 1;
    for (i32 a = 1; a <= 3; ++a) {
        for (u32 j = 0; j < counts[a - 1]; ++j) {
            const std::u16string text = Word(j, 100);
            index->AddRecord(Key(a, text).get(), r);
            stored[r++] = {a, text};
        }
    }
    Index_NotUnique_Page* page = index->get_NotUniquePage();
    const IndexKeyPosition left = page->LowerBound(Prefix(2).get(), true, 1);
    const IndexKeyPosition right = page->UpperBound(Prefix(2).get(), true, 1);
    ASSERT_EQ(left.Page, 3u);
    ASSERT_GT(left.Entry, 0u);
    ASSERT_EQ(right.Page, c.lastPage);
    index->LoadOrThrow(c.lastPage, false);
    ASSERT_LT(right.Entry + 1u, page->get_ValuesCount());
    const u32 pages = index->get_LogicalPageCount();
    const u32 records = index->get_RecordCount();

    std::vector<REC_ID> removed;
    for (const auto& [id, key] : stored)
        if (key.first == 2) removed.push_back(id);
    EXPECT_EQ(Sorted(Ids(index->RemoveByPrefix(Prefix(2).get()))), removed);
    EXPECT_EQ(index->get_LogicalPageCount(), pages - c.middlePages);
    // The old last page of the range follows page 3 now, with the records behind the range.
    EXPECT_EQ(page->LowerBound(Prefix(3).get(), true, 1).Page, 4u);
    EXPECT_EQ(Ids(index->FindByPrefix(Prefix(2).get())), (std::vector<REC_ID>{}));
    EXPECT_EQ(index->get_RecordCount(), records - removed.size());
    EXPECT_EQ(index->get_ValueCount(), counts[0] + counts[2]);
    for (const auto& [id, key] : stored) {
        if (key.first == 2) continue;
        EXPECT_EQ(Ids(index->FindAsArraySet(Key(key.first, key.second).get(), 9)), (std::vector<REC_ID>{id}));
    }
    EXPECT_TRUE(index->Diagnose(nullptr, 0));
}

INSTANTIATE_TEST_SUITE_P(Spans, CompoundRemove, ::testing::Values(SpanCase{6, 2}, SpanCase{5, 1}));

TEST(CompoundPage, TenValueBytesTakeSixteen) {
    internal::RegisterStandardValues();
    smart_ptr<ValueParts> parts(new ValueParts());
    smart_ptr<I_Value> b(new Value_byte(7));
    smart_ptr<I_Value> s(new Value_string(10, nullptr));
    parts->AddItem(b.get());
    parts->AddItem(s.get());
    smart_ptr<I_Value> key(CreateValueCompound(parts));
    // The compound takes fresh parts: the content goes in through them.
    static_cast<I_ValueCompound*>(key->QueryInterface(iid::I_ValueCompound))->get_SubValue(2)->put_String(u"abcd");
    ASSERT_EQ(key->get_ByteLengthForIndex(), 12u);
    IndexStorage storage(Held::Ram);
    smart_ptr<Index_Compound> index(
        new Index_Compound(key.get(), std::vector<I_FieldEx*>{}, storage.file, 9, String("c"), false));
    index->Create();
    index->AddRecord(key.get(), 1);
    Index_NotUnique_Page* page = index->get_NotUniquePage();
    ASSERT_TRUE(page->Load(index->get_FirstDataPage(), false));
    EXPECT_EQ(page->EntriesSize(), 16u);
    EXPECT_EQ(page->FreeSpace(), 4096u - 4 - 16 - 4);
    EXPECT_EQ(page->ValueCountOf(0), 1u);
}

// A length word that leads past the entries is a damaged page: the self-check says so and a search
// raises 0x83502 instead of reading outside the page.
TEST(CompoundDamage, ALengthPastTheEntriesIsReported) {
    IndexStorage storage(Held::Ram);
    smart_ptr<Index_Compound> index = NewCompound(storage.file);
    index->Create();
    for (u32 j = 0; j < 5; ++j) index->AddRecord(Key(1, Word(j)).get(), j + 1);
    Index_NotUnique_Page* page = index->get_NotUniquePage();
    ASSERT_TRUE(page->Load(index->get_FirstDataPage(), false));
    page->SetDirty();
    const u16 damaged = 0x4000;
    std::memcpy(page->Entry(1), &damaged, 2);
    index->Close();
    index = NewCompound(storage.Reopened());
    index->Open();
    EXPECT_FALSE(index->Diagnose(nullptr, 0));
    try {
        index->FindByPrefix(Prefix(1).get());
        ADD_FAILURE() << "a damaged page was read";
    } catch (xIndexError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x83502u);
    }
}

// The index owns the array of its fields and keeps no key points.
TEST(CompoundFields, EachFieldAnsweredInOrder) {
    alignas(8) static char standIns[2][8];
    auto* first = reinterpret_cast<I_FieldEx*>(standIns[0]);
    auto* second = reinterpret_cast<I_FieldEx*>(standIns[1]);
    IndexStorage storage(Held::Ram);
    smart_ptr<I_Value> key = Key(0, u"");
    smart_ptr<Index_Compound> index(
        new Index_Compound(key.get(), std::vector<I_FieldEx*>{first, second}, storage.file, 9, String("c"), false));
    EXPECT_EQ(index->get_FieldCount(), 2u);
    EXPECT_EQ(index->get_Field(0), nullptr);
    EXPECT_EQ(index->get_Field(1), first);
    EXPECT_EQ(index->get_Field(2), second);
    EXPECT_EQ(index->get_Field(3), nullptr);
    EXPECT_TRUE(index->HasField(second));
    EXPECT_FALSE(index->HasField(nullptr));
    EXPECT_EQ(index->get_KeyPoints(), nullptr);
    EXPECT_TRUE(index->get_IsCompound());
}

TEST(CompoundUnique, AnEqualValueIsRefusedAnotherTaken) {
    IndexStorage storage(Held::Ram);
    smart_ptr<Index_Compound> index = NewCompound(storage.file, true);
    index->Create();
    EXPECT_TRUE(index->get_IsUnique());
    index->AddRecord(Key(1, u"a").get(), 1);
    try {
        index->AddRecord(Key(1, u"a").get(), 2);
        ADD_FAILURE() << "an equal value was taken";
    } catch (xIndexError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x83504u);
    }
    index->AddRecord(Key(1, u"b").get(), 2);
    EXPECT_EQ(index->get_RecordCount(), 2u);
    EXPECT_EQ(Ids(index->FindByPrefix(Prefix(1).get())), (std::vector<REC_ID>{1, 2}));
}

TEST(CompoundRefusals, FixedKeysAndOverlongValues) {
    IndexStorage storage(Held::Ram);
    // A compound of fixed length belongs to the plain kinds.
    smart_ptr<ValueParts> parts(new ValueParts());
    smart_ptr<I_Value> l(new Value_long(1));
    parts->AddItem(l.get());
    smart_ptr<I_Value> fixed(CreateValueCompound(parts));
    EXPECT_THROW(Index_Compound(fixed.get(), {}, storage.file, 9, String("c"), false), xIndexError);
    // A value whose entry cannot fit a page is refused instead of splitting for ever.
    // A text part's index form is at most 256 bytes: seventeen of them outgrow a page.
    smart_ptr<ValueParts> wide(new ValueParts());
    smart_ptr<I_Value> text(new Value_string(200, nullptr));
    for (int i = 0; i < 17; ++i) wide->AddItem(text.get());
    smart_ptr<I_Value> key(CreateValueCompound(wide));
    smart_ptr<Index_Compound> index(
        new Index_Compound(key.get(), std::vector<I_FieldEx*>{}, storage.file, 9, String("c"), false));
    index->Create();
    auto* c = static_cast<I_ValueCompound*>(key->QueryInterface(iid::I_ValueCompound));
    for (u16 i = 1; i <= 17; ++i) c->get_SubValue(i)->put_String(std::u16string(200, u'x').c_str());
    ASSERT_GT(key->get_ByteLengthForIndex(), 4096u);
    EXPECT_THROW(index->AddRecord(key.get(), 1), xIndexError);
    EXPECT_EQ(index->get_DataPageCount(), 0u);
}

}  // namespace
}  // namespace brik
