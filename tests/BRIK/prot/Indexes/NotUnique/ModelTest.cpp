#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

#include "IndexKit.h"

namespace brik {
namespace {

using index_test::Held;
using index_test::Ids;
using index_test::IndexStorage;
using index_test::Long;
using index_test::NewIndex;

using Model = std::multimap<i32, REC_ID>;

bool Holds(const Model& model, i32 v, REC_ID r) {
    auto [lo, hi] = model.equal_range(v);
    return std::any_of(lo, hi, [&](const auto& p) { return p.second == r; });
}

// Pairs in index order: values ascending, a value's RecIDs ascending.
std::vector<std::pair<i32, REC_ID>> Ordered(const Model& model) {
    std::vector<std::pair<i32, REC_ID>> out(model.begin(), model.end());
    std::sort(out.begin(), out.end());
    return out;
}

struct Bound {
    bool open;
    i32 value;
    bool inclusive;
};

bool Inside(i32 v, const Bound& left, const Bound& right) {
    if (!left.open && (left.inclusive ? v < left.value : v <= left.value)) return false;
    if (!right.open && (right.inclusive ? v > right.value : v >= right.value)) return false;
    return true;
}

class IndexModel : public ::testing::TestWithParam<Held> {};

TEST_P(IndexModel, RandomInsertsAndRemovesAgreeWithAMultimap) {
    IndexStorage storage(GetParam());
    // A field makes the index keep key points (the index never reads the field).
    alignas(8) static char fieldStandIn[8];
    Value_long key(0);
    smart_ptr<Index_NotUnique> index(new Index_NotUnique(&key, reinterpret_cast<I_FieldEx*>(fieldStandIn),
                                                         storage.file, 3, String("model")));
    index->Create();
    ASSERT_TRUE(index->get_KeyPoints());
    std::mt19937 rng(20261217);
    Model model;
    bool sawBigRun = false;
    constexpr REC_ID kMaxRecID = 6000;
    auto randomValue = [&] {
        const u32 pick = static_cast<u32>(rng() % 10);
        if (pick < 4) return i32{0};  // one crowded value: it becomes a big run
        if (pick < 6) return static_cast<i32>(rng() % 40) - 20;
        return static_cast<i32>(rng() % 200000) - 100000;
    };
    auto check = [&](const char* where) {
        SCOPED_TRACE(where);
        ASSERT_EQ(index->get_RecordCount(), model.size());
        Model::size_type distinct = 0;
        for (auto it = model.begin(); it != model.end(); it = model.upper_bound(it->first)) ++distinct;
        ASSERT_EQ(index->get_ValueCount(), distinct);
        ASSERT_TRUE(index->Diagnose(nullptr, 0));
        for (u32 p = 2; p <= index->get_LogicalPageCount(); ++p) sawBigRun = sawBigRun || index->get_Inventory()->IsBig(p);
        // Values, stored or not.
        for (int i = 0; i < 20; ++i) {
            const i32 v = randomValue();
            std::vector<REC_ID> expected;
            auto [lo, hi] = model.equal_range(v);
            for (auto p = lo; p != hi; ++p) expected.push_back(p->second);
            std::sort(expected.begin(), expected.end());
            u32 count = 0;
            ASSERT_EQ(index->FindCount(Long(v).get(), &count), !expected.empty());
            ASSERT_EQ(count, expected.size());
            ASSERT_EQ(Ids(index->FindAsArraySet(Long(v).get(), 0xFFFFFFFFu)), expected) << v;
            ASSERT_EQ(Ids(index->FindAsBitSet(Long(v).get(), kMaxRecID)), expected) << v;
        }
        // Ranges with open, inclusive and exclusive ends.
        const auto ordered = Ordered(model);
        for (int i = 0; i < 20; ++i) {
            Bound left{rng() % 5 == 0, randomValue(), rng() % 2 == 0};
            Bound right{rng() % 5 == 0, randomValue(), rng() % 2 == 0};
            if (!left.open && !right.open && left.value > right.value) std::swap(left.value, right.value);
            std::vector<REC_ID> inKeyOrder;
            for (const auto& p : ordered)
                if (Inside(p.first, left, right)) inKeyOrder.push_back(p.second);
            std::vector<REC_ID> sorted = inKeyOrder;
            std::sort(sorted.begin(), sorted.end());
            sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());  // a record under two values
            smart_ptr<Range> range(MakeNewRange(left.inclusive, left.open ? nullptr : Long(left.value),
                                                right.open ? nullptr : Long(right.value), right.inclusive));
            smart_ptr<I_RowSet> rows = index->FindAsArraySet(range.get(), 0xFFFFFFFFu);
            ASSERT_EQ(Ids(rows), inKeyOrder)
                << left.value << (left.open ? " open" : "") << " .. " << right.value << (right.open ? " open" : "");
            if (rows) {
                ASSERT_EQ(rows->get_IsSorted(), std::is_sorted(inKeyOrder.begin(), inKeyOrder.end()));
            }
            ASSERT_EQ(Ids(index->FindAsBitSet(range.get(), kMaxRecID)), sorted);
        }
        // Walks both ways.
        smart_ptr<I_IndexIterator> it = index->CreateIterator();
        std::vector<std::pair<i32, REC_ID>> walked;
        smart_ptr<I_Value> v = it->get_ValueTemplate();
        for (REC_ID r = it->First(); r != 0; r = it->Next(nullptr)) {
            it->GetValue(v.get());
            walked.emplace_back(v->get_Long(), r);
        }
        ASSERT_EQ(walked, ordered);
        std::vector<REC_ID> back;
        for (REC_ID r = it->Last(); r != 0; r = it->Prev(nullptr)) back.push_back(r);
        ASSERT_EQ(back.size(), ordered.size());
        for (size_t i = 0; i < back.size(); ++i) ASSERT_EQ(back[i], ordered[ordered.size() - 1 - i].second);
    };
    for (int step = 1; step <= 8000; ++step) {
        if (model.empty() || rng() % 10 < 7) {
            const i32 v = randomValue();
            const REC_ID r = 1 + static_cast<REC_ID>(rng() % kMaxRecID);
            index->AddRecord(Long(v).get(), r);
            if (!Holds(model, v, r)) model.emplace(v, r);
        } else {
            auto it = model.begin();
            std::advance(it, static_cast<long>(rng() % model.size()));
            index->DeleteRecord(Long(it->first).get(), it->second);
            model.erase(it);
        }
        if (step % 1000 == 0) check("during");
        if (::testing::Test::HasFatalFailure()) return;
    }
    // Empty it again: every data page goes.
    while (!model.empty()) {
        auto it = model.begin();
        std::advance(it, static_cast<long>(rng() % model.size()));
        index->DeleteRecord(Long(it->first).get(), it->second);
        model.erase(it);
        if (model.size() % 1000 == 0) check("emptying");
        if (::testing::Test::HasFatalFailure()) return;
    }
    EXPECT_EQ(index->get_DataPageCount(), 0u);
    EXPECT_TRUE(sawBigRun);
    index->Close();
}

INSTANTIATE_TEST_SUITE_P(Storages, IndexModel, ::testing::Values(Held::Ram, Held::Embedded, Held::Cached, Held::CachedForeign),
                         [](const ::testing::TestParamInfo<Held>& info) { return test::Name(info.param); });

}  // namespace
}  // namespace brik
