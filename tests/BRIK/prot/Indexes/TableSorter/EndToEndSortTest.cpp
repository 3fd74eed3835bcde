// Built indexes and sorts of Long, Double and String fields with NULLs, against a plain stable sort
// of (value, record id) under the sorter's NULL and tie rules.
#include <gtest/gtest.h>

#include <random>

#include "Indexes/Build/FieldIndexBuild.h"
#include "SorterKit.h"
#include "Structure/Fields/ZField_Approx.h"

namespace brik::test::sorter {
namespace {

constexpr u32 kRows = 3000;

struct Row {
    std::optional<i32> n;
    std::optional<double> d;
    std::optional<std::string> s;
};

class EndToEnd : public SorterTest {
  protected:
    void SetUp() override {
        SorterTest::SetUp();
        n = &AddLong("n", kFldNullable | kFldIndexed);
        d = &Add(new ZDouble(String("d")), 13, kFldNullable | kFldIndexed);
        s = &Add(new StringField(String("s"), 40), 19, kFldNullable | kFldIndexed);
        std::mt19937 random(11);
        for (u32 i = 0; i < kRows; ++i) {
            Row row;
            if (random() % 8) row.n = static_cast<i32>(random() % 400) - 200 + (random() % 50 == 0 ? INT_MIN / 2 : 0);
            if (random() % 8) row.d = static_cast<double>(static_cast<int>(random() % 300) - 150) / 8.0;
            if (random() % 8) row.s = std::string(1 + random() % 2, static_cast<char>('a' + random() % 12));
            rows.push_back(row);
            Write([&] {
                if (row.n) n->get_Value(kForAdd)->put_Long(*row.n);
                else n->put_IsNull(true, kForAdd);
                if (row.d) d->get_Value(kForAdd)->put_Double(*row.d);
                else d->put_IsNull(true, kForAdd);
                if (row.s) s->get_Value(kForAdd)->put_String(row.s->c_str());
                else s->put_IsNull(true, kForAdd);
            });
        }
        // Every index again, in bulk, from the stored values.
        for (Field_Imp* f : {static_cast<Field_Imp*>(n), static_cast<Field_Imp*>(d), static_cast<Field_Imp*>(s)}) {
            auto* storage = dynamic_cast<FldStorage*>(f->get_FldStorage());
            ASSERT_TRUE(storage && storage->get_Index());
            BuildFieldIndex(f, smart_ptr<I_Index>(storage->get_Index()), nullptr);
            ASSERT_EQ(storage->get_Index()->get_RecordCount(), kRows);
        }
    }

    // Index order: NULLs first as one group ascending; equal values by record id ascending. Descending
    // reverses the value groups, keeps each group's order and puts the NULLs last.
    template <class Key>
    static Sorted Expected(const std::vector<std::optional<Key>>& keys, bool ascending) {
        std::vector<REC_ID> nulls;
        std::vector<std::pair<Key, REC_ID>> values;
        for (REC_ID r = 1; r <= keys.size(); ++r) {
            if (keys[r - 1]) values.emplace_back(*keys[r - 1], r);
            else nulls.push_back(r);
        }
        std::stable_sort(values.begin(), values.end(), [](auto& a, auto& b) { return a.first < b.first; });
        std::vector<std::vector<REC_ID>> groups;
        for (size_t i = 0; i < values.size(); ++i) {
            if (i == 0 || values[i].first != values[i - 1].first) groups.emplace_back();
            groups.back().push_back(values[i].second);
        }
        if (!ascending) std::reverse(groups.begin(), groups.end());
        if (!nulls.empty()) groups.insert(ascending ? groups.begin() : groups.end(), nulls);
        Sorted out;
        for (auto& g : groups) {
            out.starts.push_back(static_cast<u32>(out.ids.size() + 1));
            out.ids.insert(out.ids.end(), g.begin(), g.end());
        }
        return out;
    }
    template <class Get>
    auto Column(Get get) const {
        std::vector<decltype(get(rows[0]))> out;
        for (const Row& r : rows) out.push_back(get(r));
        return out;
    }

    ZLong* n = nullptr;
    ZDouble* d = nullptr;
    StringField* s = nullptr;
    std::vector<Row> rows;
};

TEST_F(EndToEnd, EachFieldBothWaysEqualsTheStableSort) {
    const auto ns = Column([](const Row& r) { return r.n; });
    const auto ds = Column([](const Row& r) { return r.d; });
    const auto ss = Column([](const Row& r) { return r.s; });
    for (bool ascending : {true, false}) {
        SCOPED_TRACE(ascending);
        const Sorted byN = SortBy({{n, ascending}});
        const Sorted expectN = Expected(ns, ascending);
        EXPECT_EQ(byN.ids, expectN.ids);
        EXPECT_EQ(byN.starts, expectN.starts);
        const Sorted byD = SortBy({{d, ascending}});
        const Sorted expectD = Expected(ds, ascending);
        EXPECT_EQ(byD.ids, expectD.ids);
        EXPECT_EQ(byD.starts, expectD.starts);
        const Sorted byS = SortBy({{s, ascending}});
        const Sorted expectS = Expected(ss, ascending);
        EXPECT_EQ(byS.ids, expectS.ids);
        EXPECT_EQ(byS.starts, expectS.starts);
    }
}

// Two items through sort maps: ties of both keys come in no particular order, so the keys at each
// position and the group starts are compared.
TEST_F(EndToEnd, TwoItemsEqualTheStableSortByBothKeys) {
    using Key = std::pair<std::optional<std::string>, std::optional<i32>>;
    std::vector<std::pair<Key, REC_ID>> expected;
    for (REC_ID r = 1; r <= kRows; ++r) expected.push_back({{rows[r - 1].s, rows[r - 1].n}, r});
    // s ascending (NULL first), then n descending (NULL last).
    const auto less = [](const Key& a, const Key& b) {
        if (a.first != b.first) return !a.first || (b.first && *a.first < *b.first);
        if (a.second != b.second) return !b.second || (a.second && *a.second > *b.second);
        return false;
    };
    std::stable_sort(expected.begin(), expected.end(), [&](auto& a, auto& b) { return less(a.first, b.first); });
    const Sorted sorted = SortBy({{s, true}, {n, false}});
    ASSERT_EQ(sorted.ids.size(), kRows);
    std::vector<u32> starts;
    for (u32 i = 0; i < kRows; ++i) {
        const Key got{rows[sorted.ids[i] - 1].s, rows[sorted.ids[i] - 1].n};
        ASSERT_EQ(got, expected[i].first) << "position " << i + 1;
        if (i == 0 || less(expected[i - 1].first, expected[i].first)) starts.push_back(i + 1);
    }
    EXPECT_EQ(sorted.starts, starts);
}

}  // namespace
}  // namespace brik::test::sorter
