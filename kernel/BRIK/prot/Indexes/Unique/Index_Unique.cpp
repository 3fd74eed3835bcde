#include "Indexes/Unique/Index_Unique.h"

#include "Exceptions/Exceptions.h"
#include "Indexes/Unique/Index_Unique_Iterator.h"
#include "Indexes/SortMaps/MapSet.h"
#include "Indexes/Unique/Index_Unique_Page.h"

namespace brik {

Index_Unique::Index_Unique(const I_Value* value, I_FieldEx* field, smart_ptr<I_File> file, u32 id,
                           const String& name, I_Converter* converter)
    : Index_Imp(value, field, std::move(file), id, name, converter) {
    InstallByteSwapper(
        smart_ptr<I_Page_ByteSwapper>(new Index_Unique_Page_ByteSwapper(mValueTemplate.get(), kIndexPageSize)));
}

Index_Unique::Index_Unique(const I_Value* value, std::vector<I_FieldEx*> fields, smart_ptr<I_File> file, u32 id,
                           const String& name)
    : Index_Imp(value, std::move(fields), std::move(file), id, name, nullptr) {
    InstallByteSwapper(
        smart_ptr<I_Page_ByteSwapper>(new Index_Unique_Page_ByteSwapper(mValueTemplate.get(), kIndexPageSize)));
}

Index_Unique_Page* Index_Unique::get_UniquePage() const { return static_cast<Index_Unique_Page*>(mPage.get()); }

smart_ptr<Index_Page_imp> Index_Unique::CreatePageObject() {
    return smart_ptr<Index_Page_imp>(new Index_Unique_Page(this));
}

void Index_Unique::InitNewFile() {
    MakeNewLogicalPage(1);
    ++mCatalogPageCount;
    put_HeaderChanged();
}

smart_ptr<I_IndexIterator> Index_Unique::CreateIterator() {
    EnsureStarted();
    return smart_ptr<I_IndexIterator>(new Index_Unique_Iterator(this));
}

REC_ID Index_Unique::FindSingleValue(const I_Value* value) {
    EnsureStarted();
    mStatistics.Increment(idxstat::kFindValue);
    if (!value || value->get_IsNull() || get_DataPageCount() == 0 || mValueCount == 0) return 0;
    IndexLocator locator(value, 0, false);
    Locate(locator, true);
    Index_Unique_Page* page = get_UniquePage();
    return page->LocateInPage(locator) ? page->RecIDOf(page->get_Current()) : 0;
}

void Index_Unique::LoadFromSortedPairs(MapSet* pairs) {
    if (!pairs) return;
    DiagnoseMTGuard guard;
    EnsureStarted();
    // No pair: nothing to load and nothing violated.
    const u32 n = pairs->get_Count();
    if (n == 0) return;
    pairs->CheckTies();
    if (!pairs->get_Sorted() || pairs->get_HasTies()) ThrowCorrupted(ERR_INDEX_UNIQUE_VIOLATION);
    // Pages are written from the index's end in key order: an empty index and ascending keys only,
    // checked before anything is written.
    if (mRecordCount != 0 || get_DataPageCount() != 0) throw xIndexError(ERR_INDEX_ERROR);
    CheckSortedPairs(*pairs);
    smart_ptr<I_IndexIterator> iterator = CreateIterator();
    auto* appender = static_cast<Index_Unique_Iterator*>(iterator.get());
    smart_ptr<I_Value> value = mValueTemplate->Clone(false);
    const MapSetPair* p = pairs->get_Pairs();
    for (u32 i = 0; i < n; ++i) {
        PutKeyValue(value.get(), p[i].key);
        appender->AppendValue(value.get(), 1);
        appender->AppendRecID(p[i].recID);
    }
    AddValueCount(static_cast<i32>(n));
    mRecordCount = n;
    MarkHeaderChanged();
}

}  // namespace brik
