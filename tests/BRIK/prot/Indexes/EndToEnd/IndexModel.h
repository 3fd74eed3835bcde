// A std::multimap model of a not-unique index of Long values, and the comparisons of an index
// with it: every value searched, ranges, and a walk over the whole index.
#pragma once

#include <algorithm>
#include <climits>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Indexes/Core/I_Index.h"
#include "Interfaces/I_IndexIterator.h"
#include "Sets/I_Set.h"
#include "Sets/Range.h"
#include "Sets/RowSet.h"
#include "Values/Value_Registry.h"

namespace brik::test {

using IndexPairs = std::multimap<i32, REC_ID>;

inline smart_ptr<I_Value> LongValue(i32 v) {
    smart_ptr<I_Value> value(internal::CreateValue(kTypeLong));
    value->put_Long(v);
    return value;
}

// The ids of a search result in set order; none for a null result.
inline std::vector<REC_ID> IdsOf(const smart_ptr<I_RowSet>& rows) {
    std::vector<REC_ID> ids;
    if (!rows) return ids;
    ids.reserve(rows->get_Count());
    smart_ptr<I_SetIterator> it = rows->MakeNewIterator();
    if (!it) return ids;
    for (REC_ID id = it->FirstItem(); id != 0; id = it->NextItem()) ids.push_back(id);
    return ids;
}

// The records of the model's pairs from..to, sorted.
inline std::vector<REC_ID> ModelIds(IndexPairs::const_iterator from, IndexPairs::const_iterator to) {
    std::vector<REC_ID> ids;
    for (auto it = from; it != to; ++it) ids.push_back(it->second);
    std::sort(ids.begin(), ids.end());
    return ids;
}

inline std::string ShowIds(const std::vector<REC_ID>& ids) {
    std::ostringstream out;
    out << ids.size() << " ids";
    for (std::size_t i = 0; i < ids.size() && i < 8; ++i) out << (i ? ", " : ": ") << ids[i];
    return out.str();
}

// Every distinct value of the model and some absent ones, each by FindAsArraySet. Empty when
// the index agrees.
inline std::string CompareValues(I_Index& index, const IndexPairs& model) {
    for (auto it = model.begin(); it != model.end();) {
        const auto end = model.upper_bound(it->first);
        smart_ptr<I_Value> v = LongValue(it->first);
        const std::vector<REC_ID> want = ModelIds(it, end);
        const std::vector<REC_ID> got = IdsOf(index.FindAsArraySet(v.get(), 0xFFFFFFFFu));
        if (got != want) {
            std::ostringstream out;
            out << "value " << it->first << ": index has " << ShowIds(got) << ", model " << ShowIds(want);
            return out.str();
        }
        it = end;
    }
    // Values between and around the stored ones.
    std::vector<i32> absent = {INT_MIN, INT_MAX, 0};
    if (!model.empty()) {
        if (model.begin()->first > INT_MIN) absent.push_back(model.begin()->first - 1);
        if (model.rbegin()->first < INT_MAX) absent.push_back(model.rbegin()->first + 1);
    }
    for (i32 a : absent) {
        if (model.count(a)) continue;
        smart_ptr<I_Value> v = LongValue(a);
        smart_ptr<I_RowSet> rows = index.FindAsArraySet(v.get(), 0xFFFFFFFFu);
        if (rows && rows->get_Count() != 0) return "absent value " + std::to_string(a) + " found";
    }
    return {};
}

// The records of the model's pairs from..to in index order: values ascending, a value's records
// ascending.
inline std::vector<REC_ID> KeyOrderIds(IndexPairs::const_iterator from, IndexPairs::const_iterator to) {
    std::vector<REC_ID> ids;
    while (from != to) {
        const std::size_t start = ids.size();
        const i32 value = from->first;
        for (; from != to && from->first == value; ++from) ids.push_back(from->second);
        std::sort(ids.begin() + static_cast<std::ptrdiff_t>(start), ids.end());
    }
    return ids;
}

// count random ranges (ends open or closed, included or not) by FindAsArraySet: the answer holds
// the model's records of the range in index order, and says it is sorted only when it is.
inline std::string CompareRanges(I_Index& index, const IndexPairs& model, u64 seed, u32 count) {
    std::mt19937_64 rng(seed);
    if (model.empty()) return {};
    const i64 lowest = model.begin()->first;
    const i64 highest = model.rbegin()->first;
    auto pick = [&] {
        const u64 span = static_cast<u64>(highest - lowest) + 3;
        return static_cast<i32>(std::clamp<i64>(lowest - 1 + static_cast<i64>(rng() % span), INT_MIN, INT_MAX));
    };
    for (u32 i = 0; i < count; ++i) {
        i32 a = pick();
        i32 b = pick();
        // Mostly narrow ranges, sometimes wide ones.
        if (i % 10 != 0) b = static_cast<i32>(std::min<i64>(INT_MAX, i64(a) + static_cast<i64>(rng() % 64)));
        if (a > b) std::swap(a, b);
        const bool leftOpen = i % 37 == 3;
        const bool rightOpen = i % 41 == 5;
        const bool leftIn = rng() & 1;
        const bool rightIn = rng() & 1;
        auto from = leftOpen ? model.begin() : leftIn ? model.lower_bound(a) : model.upper_bound(a);
        auto to = rightOpen ? model.end() : rightIn ? model.upper_bound(b) : model.lower_bound(b);
        if (!(leftOpen || rightOpen || a < b || (leftIn && rightIn))) from = to = model.end();
        const std::vector<REC_ID> want = KeyOrderIds(from, to);
        smart_ptr<Range> range(MakeNewRange(leftIn, leftOpen ? nullptr : smart_ptr<I_Value const>(LongValue(a)),
                                            rightOpen ? nullptr : smart_ptr<I_Value const>(LongValue(b)), rightIn));
        const smart_ptr<I_RowSet> rows = index.FindAsArraySet(range.get(), 0xFFFFFFFFu);
        const std::vector<REC_ID> got = IdsOf(rows);
        const bool claimsSorted = rows && rows->get_IsSorted();
        const bool sortedWhenClaimed = !claimsSorted || std::is_sorted(got.begin(), got.end());
        if (got != want || !sortedWhenClaimed) {
            std::ostringstream out;
            out << "range " << (leftOpen ? std::string("(-inf") : (leftIn ? "[" : "(") + std::to_string(a)) << ", "
                << (rightOpen ? std::string("+inf)") : std::to_string(b) + (rightIn ? "]" : ")"))
                << ": index has " << ShowIds(got) << (sortedWhenClaimed ? "" : " (flagged sorted)") << ", model "
                << ShowIds(want);
            return out.str();
        }
    }
    return {};
}

// The whole index in index order against the model sorted by (value, record).
inline std::string CompareWalk(I_Index& index, const IndexPairs& model) {
    std::vector<std::pair<i32, REC_ID>> want(model.begin(), model.end());
    std::sort(want.begin(), want.end());
    smart_ptr<I_IndexIterator> it = index.CreateIterator();
    if (!it) return "no iterator";
    smart_ptr<I_Value> value = index.get_ValueTemplate()->Clone(false);
    std::size_t n = 0;
    bool starts = true;
    for (REC_ID id = it->First(); id != 0; id = it->Next(&starts), ++n) {
        if (n >= want.size()) return "the walk goes on past " + std::to_string(want.size()) + " pairs";
        it->GetValue(value.get());
        const std::pair<i32, REC_ID> got(value->get_Long(), id);
        const bool newValue = n == 0 || want[n - 1].first != want[n].first;
        if (got != want[n] || (n > 0 && starts != newValue)) {
            std::ostringstream out;
            out << "pair " << n << ": index (" << got.first << ", " << got.second << ") starts " << starts
                << ", model (" << want[n].first << ", " << want[n].second << ") starts " << newValue;
            return out.str();
        }
    }
    if (n != want.size()) return "the walk ends after " + std::to_string(n) + " of " + std::to_string(want.size());
    return {};
}

inline std::string CompareCounts(I_Index& index, const IndexPairs& model) {
    std::set<i32> values;
    for (const auto& p : model) values.insert(p.first);
    std::ostringstream out;
    if (index.get_RecordCount() != model.size())
        out << "record count " << index.get_RecordCount() << ", model " << model.size() << "; ";
    if (index.get_ValueCount() != values.size())
        out << "value count " << index.get_ValueCount() << ", model " << values.size() << "; ";
    return out.str();
}

}  // namespace brik::test
