#include "Indexes/Unique/Index_Unique.h"

#include "Exceptions/Exceptions.h"
#include "Indexes/Unique/Index_Unique_Iterator.h"
#include "Indexes/Unique/Index_Unique_Page.h"

namespace brik {

Index_Unique::Index_Unique(const I_Value* value, I_FieldEx* field, smart_ptr<I_File> file, u32 id,
                           const String& name, I_Converter* converter)
    : Index_Imp(value, field, std::move(file), id, name, converter) {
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

void Index_Unique::LoadFromSortedPairs(MapSet* pairs) { Index_Imp::LoadFromSortedPairs(pairs); }

}  // namespace brik
