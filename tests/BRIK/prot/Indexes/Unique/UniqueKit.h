// A unique index over storage of one kind, and readers of its pages.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "../NotUnique/IndexKit.h"
#include "Indexes/SortMaps/MapSet.h"
#include "Indexes/Unique/Index_Unique.h"
#include "Indexes/Unique/Index_Unique_Iterator.h"
#include "Indexes/Unique/Index_Unique_Page.h"

namespace brik::index_test {

// A field stand-in makes the index keep key points (the index never reads the field).
inline I_FieldEx* FieldStandIn() {
    alignas(8) static char standIn[8];
    return reinterpret_cast<I_FieldEx*>(standIn);
}

inline smart_ptr<Index_Unique> NewUnique(smart_ptr<I_File> file, const I_Value& key = Value_long(0),
                                         I_FieldEx* field = nullptr) {
    return smart_ptr<Index_Unique>(new Index_Unique(&key, field, std::move(file), 2, String("uniq")));
}

// The entry counts of the data pages in logical order.
inline std::vector<u32> PageCounts(Index_Unique* index) {
    index->EnsureStarted();
    std::vector<u32> counts;
    Index_Unique_Page* page = index->get_UniquePage();
    for (u32 p = index->get_FirstDataPage(); p <= index->get_LogicalPageCount(); ++p) {
        EXPECT_TRUE(page->Load(p, false));
        counts.push_back(page->get_Count32());
    }
    return counts;
}

inline smart_ptr<MapSet> PairsOf(const std::vector<MapSetPair>& pairs) {
    smart_ptr<MapSet> set(new MapSet(static_cast<u32>(pairs.size())));
    std::copy(pairs.begin(), pairs.end(), set->get_Pairs());
    return set;
}

}  // namespace brik::index_test
