// Value sorters: the factory's choice, sorting by value then record id, group starts, flushes into an
// index, and a full sorter without an index.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "../NotUnique/IndexKit.h"
#include "Exceptions/Exceptions.h"
#include "Indexes/KeyPoints/I_KeyPoints.h"
#include "Indexes/Sorters/ValueSorter.h"
#include "Values/Approximate/Value_Approximate.h"
#include "Values/Money/Value_money.h"
#include "Values/Value_string.h"

namespace brik {
namespace {

using index_test::Held;
using index_test::Ids;
using index_test::IndexStorage;
using index_test::Long;
using index_test::NewIndex;

struct Produced {
    std::vector<REC_ID> ids;
    std::vector<REC_ID> starts;
};

Produced ProduceOf(I_ValueSorter* sorter, i32 direction, u32 startBits) {
    smart_ptr<ArraySet> out(new ArraySet(0));
    smart_ptr<BitSet> starts(new BitSet(startBits));
    sorter->Produce(out.get(), starts.get(), direction);
    Produced p{std::vector<REC_ID>(out->begin(), out->end()), {}};
    for (REC_ID k = 1; k <= startBits; ++k)
        if (starts->Include(k)) p.starts.push_back(k);
    return p;
}

smart_ptr<I_Value> Str(const char* text) {
    smart_ptr<I_Value> v(new Value_string(40, nullptr));
    v->put_String(text);
    return v;
}

TEST(ValueSorter, FactoryChoosesBySwitchAndType) {
    EXPECT_FALSE(CreateValueSorter(nullptr, Long(1).get()));
    EXPECT_FALSE(CreateValueSorter(nullptr, nullptr));
    const smart_ptr<I_Value> indirect[] = {smart_ptr<I_Value>(new Value_llong(1)),
                                           smart_ptr<I_Value>(new Value_ullong(1)),
                                           smart_ptr<I_Value>(new Value_float()),
                                           smart_ptr<I_Value>(new Value_double()),
                                           smart_ptr<I_Value>(new Value_money())};
    for (const smart_ptr<I_Value>& v : indirect) {
        smart_ptr<I_ValueSorter> sorter = CreateValueSorter(nullptr, v.get());
        ASSERT_TRUE(sorter) << v->get_Type();
        EXPECT_TRUE(dynamic_cast<ValueSorter_Indirect*>(sorter.get()));
        EXPECT_FALSE(dynamic_cast<ValueSorter_Indirect_Str*>(sorter.get()));
        EXPECT_FALSE(sorter->get_IsByWords());
    }
    smart_ptr<I_ValueSorter> text = CreateValueSorter(nullptr, Str("a").get());
    EXPECT_TRUE(dynamic_cast<ValueSorter_Indirect_Str*>(text.get()));
    gIndex_Opt3_Allowed = false;
    EXPECT_FALSE(CreateValueSorter(nullptr, indirect[0].get()));
    EXPECT_FALSE(CreateValueSorter(nullptr, Str("a").get()));
    gIndex_Opt3_Allowed = true;
}

// Each kind: equal values ascending by record id for direction 1 and descending otherwise; group starts
// at 1 and at each change, none beyond the set's size.
TEST(ValueSorter, ProduceOrdersByValueThenRecordId) {
    struct Kind {
        const char* name;
        std::function<smart_ptr<I_ValueSorter>()> make;
        std::function<smart_ptr<I_Value>(i32)> value;
    };
    const Kind kinds[] = {
        {"in place", [] { return smart_ptr<I_ValueSorter>(new ValueSorter_InPlace(nullptr, Long(0).get())); },
         [](i32 v) { return Long(v); }},
        {"indirect", [] { return CreateValueSorter(nullptr, Value_llong(0).Clone(true).get()); },
         [](i32 v) { return smart_ptr<I_Value>(new Value_llong(v * 1000000000ll)); }},
        {"string", [] { return CreateValueSorter(nullptr, Str("").get()); },
         [](i32 v) { return Str(std::string(1, static_cast<char>('a' + v)).c_str()); }},
    };
    // (value, record): two 2s, three 5s, one 0.
    const std::vector<std::pair<i32, REC_ID>> input{{5, 9}, {2, 4}, {5, 1}, {0, 7}, {2, 3}, {5, 6}};
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        smart_ptr<I_ValueSorter> sorter = kind.make();
        sorter->Prepare(input.size());
        for (const auto& [v, r] : input) sorter->Add(kind.value(v).get(), r);
        sorter->BuildItems();
        sorter->SortItems();
        const Produced up = ProduceOf(sorter.get(), 1, 3);
        EXPECT_EQ(up.ids, (std::vector<REC_ID>{7, 3, 4, 1, 6, 9}));
        EXPECT_EQ(up.starts, (std::vector<REC_ID>{1, 2}));  // the start at 4 lies beyond the set
        const Produced down = ProduceOf(sorter.get(), 0, 10);
        EXPECT_EQ(down.ids, (std::vector<REC_ID>{9, 6, 1, 4, 3, 7}));
        EXPECT_EQ(down.starts, (std::vector<REC_ID>{1, 4, 6}));
        sorter->ReleaseItems();
    }
}

TEST(ValueSorter, HeapSortMatchesAModel) {
    smart_ptr<ValueSorter_InPlace> sorter(new ValueSorter_InPlace(nullptr, Long(0).get()));
    const u32 n = 5000;
    sorter->Prepare(n);
    EXPECT_TRUE(sorter->Check());
    std::vector<std::pair<i32, REC_ID>> model;
    std::mt19937 rng(3);
    for (REC_ID r = 1; r <= n; ++r) {
        const i32 v = static_cast<i32>(rng() % 300) - 150;
        model.emplace_back(v, r);
        sorter->Add(Long(v).get(), r);
    }
    std::sort(model.begin(), model.end());
    sorter->SortItems();
    std::vector<REC_ID> expected;
    for (const auto& e : model) expected.push_back(e.second);
    EXPECT_EQ(ProduceOf(sorter.get(), 1, 0).ids, expected);
}

TEST(ValueSorter, SizesFollowTheBuffer) {
    smart_ptr<ValueSorter_InPlace> inPlace(new ValueSorter_InPlace(nullptr, Long(0).get()));
    inPlace->Prepare(1000);
    EXPECT_EQ(inPlace->get_BufferSize(), 8000u);
    EXPECT_EQ(inPlace->get_FlushThreshold(), 8000u / 10 * 9);
    EXPECT_EQ(inPlace->get_MaxEntries(), 1001u);
    Value_llong key(0);
    smart_ptr<ValueSorter_Indirect> indirect(new ValueSorter_Indirect(nullptr, &key));
    indirect->Prepare(1000);
    EXPECT_EQ(indirect->get_BufferSize(), 12000u);
    EXPECT_EQ(indirect->get_FlushThreshold(), 10800u);
    EXPECT_EQ(indirect->get_MaxEntries(), 12000u / 20 + 1);
    EXPECT_TRUE(indirect->Check());
}

// A sorter without an index that reaches its capacity raises instead of writing past its buffer; so
// does one never prepared.
TEST(ValueSorter, AFullSorterWithoutAnIndexRaises) {
    Value_llong key(0);
    const std::pair<smart_ptr<ValueSorter_InPlace>, smart_ptr<I_Value>> cases[] = {
        {smart_ptr<ValueSorter_InPlace>(new ValueSorter_InPlace(nullptr, Long(0).get())), Long(1)},
        {smart_ptr<ValueSorter_InPlace>(new ValueSorter_Indirect(nullptr, &key)),
         smart_ptr<I_Value>(new Value_llong(1))},
        {smart_ptr<ValueSorter_InPlace>(new ValueSorter_Indirect_Str(nullptr, Str("").get())), Str("xyz")}};
    for (const auto& [sorter, v] : cases) {
        sorter->Prepare(3);
        for (REC_ID r = 1; r <= 3; ++r) sorter->Add(v.get(), r);
        try {
            sorter->Add(v.get(), 4);
            ADD_FAILURE();
        } catch (xInternalError& e) {
            EXPECT_EQ(e.get_ErrorCode(), 0x99000u);
        }
        EXPECT_EQ(sorter->get_EntryCount(), 3u);
        EXPECT_TRUE(sorter->Check());
    }
    smart_ptr<ValueSorter_InPlace> unprepared(new ValueSorter_InPlace(nullptr, Long(0).get()));
    EXPECT_THROW(unprepared->Add(Long(1).get(), 1), xInternalError);
}

// A full buffer flushes itself into the index in sorted runs; the final flush inserts the rest.
TEST(ValueSorter, FullBuffersFlushIntoTheIndex) {
    for (const bool indirect : {false, true}) {
        IndexStorage storage(Held::Cached);
        const Value_llong key(0);
        smart_ptr<Index_NotUnique> index = indirect ? NewIndex(storage.file, key) : NewIndex(storage.file);
        index->Create();
        smart_ptr<ValueSorter_InPlace> sorter =
            indirect ? smart_ptr<ValueSorter_InPlace>(new ValueSorter_Indirect(index.get(), &key))
                     : smart_ptr<ValueSorter_InPlace>(new ValueSorter_InPlace(index.get(), Long(0).get()));
        sorter->Prepare(100);  // 1000 records: ten flushes
        std::mt19937 rng(5);
        std::map<i64, std::vector<REC_ID>> model;
        for (REC_ID r = 1; r <= 1000; ++r) {
            const i64 v = static_cast<i64>(rng() % 97);
            model[v].push_back(r);
            if (indirect)
                sorter->Add(smart_ptr<I_Value>(new Value_llong(v)).get(), r);
            else
                sorter->Add(Long(static_cast<i32>(v)).get(), r);
            ASSERT_LE(sorter->get_EntryCount(), 100u);
        }
        sorter->FlushToIndex();
        EXPECT_EQ(sorter->get_EntryCount(), 0u);
        EXPECT_EQ(index->get_RecordCount(), 1000u);
        EXPECT_EQ(index->get_ValueCount(), model.size());
        EXPECT_TRUE(index->Diagnose(nullptr, 0));
        for (const auto& [v, ids] : model) {
            const smart_ptr<I_Value> probe =
                indirect ? smart_ptr<I_Value>(new Value_llong(v)) : Long(static_cast<i32>(v));
            ASSERT_EQ(Ids(index->FindAsArraySet(probe.get(), 0xFFFFFFFF)), ids);
        }
    }
}

// An insert that fails during a flush: the sorter empties itself, then passes the error on.
TEST(ValueSorter, AFailedFlushEmptiesTheSorter) {
    IndexStorage storage(Held::Ram);
    const Value_llong key(0);
    smart_ptr<Index_NotUnique> index = NewIndex(storage.file, key);
    index->Create();
    smart_ptr<ValueSorter_Indirect> sorter(new ValueSorter_Indirect(index.get(), &key));
    sorter->Prepare(10);
    for (const REC_ID r : {3u, 0u, 5u}) sorter->Add(smart_ptr<I_Value>(new Value_llong(r)).get(), r);
    try {
        sorter->FlushToIndex();
        ADD_FAILURE();
    } catch (xIndexError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x83000u);  // record id 0
    }
    EXPECT_EQ(sorter->get_EntryCount(), 0u);
    // Usable again.
    sorter->Add(smart_ptr<I_Value>(new Value_llong(8)).get(), 8);
    sorter->FlushToIndex();
    EXPECT_EQ(index->FindSingleValue(smart_ptr<I_Value>(new Value_llong(8)).get()), 8u);
}

TEST(ValueSorter, ProduceBeforeTheStringItemsAreBuiltRaises) {
    smart_ptr<I_ValueSorter> sorter = CreateValueSorter(nullptr, Str("").get());
    sorter->Prepare(2);
    sorter->Add(Str("b").get(), 1);
    sorter->Add(Str("a").get(), 2);
    EXPECT_THROW(ProduceOf(sorter.get(), 1, 2), xInternalError);
    sorter->BuildItems();
    sorter->SortItems();
    EXPECT_EQ(ProduceOf(sorter.get(), 1, 2).ids, (std::vector<REC_ID>{2, 1}));
}

}  // namespace
}  // namespace brik
