// A with-order index over storage of one kind, and readers of its stored lists in the caller's order.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "../NotUnique/IndexKit.h"
#include "Indexes/WithOrder/Index_NotUnique_WithOrder.h"

namespace brik::index_test {

// field: a stand-in makes the index keep key points (the index never reads the field).
inline smart_ptr<Index_NotUnique_WithOrder> NewOrdered(smart_ptr<I_File> file, bool keyPoints = false) {
    alignas(8) static char standIn[8];
    Value_long key(0);
    return smart_ptr<Index_NotUnique_WithOrder>(new Index_NotUnique_WithOrder(
        &key, keyPoints ? reinterpret_cast<I_FieldEx*>(standIn) : nullptr, std::move(file), 8, String("ordered")));
}

// The list of the loaded page's entry i from the lowest address up.
inline std::vector<REC_ID> ListUp(Index_NotUnique_Page* page, u32 i) {
    const u32 start = page->ListOffset(i);
    const u32 count = page->ValueCountOf(i);
    std::vector<REC_ID> out;
    for (u32 k = start + count; k-- > start;) out.push_back(*page->Slot(k));
    return out;
}

// The stored list of value v in the caller's order (a run read page after page); empty when absent.
inline std::vector<REC_ID> StoredList(Index_NotUnique_WithOrder* index, i32 v) {
    std::vector<REC_ID> out;
    index->EnsureStarted();
    Index_NotUnique_Page* page = index->get_WithOrderPage();
    Index_Page_Inventory* inventory = index->get_Inventory();
    const u32 last = index->get_LogicalPageCount();
    for (u32 p = index->get_FirstDataPage(); p <= last; ++p) {
        EXPECT_TRUE(page->Load(p, false));
        for (u32 i = 0; i < page->get_ValuesCount(); ++i) {
            Value_long value(0);
            value.CopyFromIndex(page->Entry(i), index->get_NeedsSwap());
            if (value.get_Long() != v) continue;
            const std::vector<REC_ID> part = ListUp(page, i);
            out.insert(out.end(), part.begin(), part.end());
            if (!inventory->IsBig(p)) return out;
        }
    }
    return out;
}

}  // namespace brik::index_test
