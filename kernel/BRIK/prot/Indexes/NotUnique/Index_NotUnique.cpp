#include "Indexes/NotUnique/Index_NotUnique.h"

#include <algorithm>
#include <vector>

#include "Exceptions/Exceptions.h"
#include "Indexes/NotUnique/Index_NotUnique_Iterator.h"
#include "Indexes/NotUnique/Index_NotUnique_Page.h"
#include "Indexes/Pages/Index_Page_Inventory.h"
#include "Values/Compound/Value_Compound.h"

namespace brik {

namespace {
}

Index_NotUnique::Index_NotUnique(const I_Value* value, I_FieldEx* field, smart_ptr<I_File> file, u32 id,
                                 const String& name, I_Converter* converter)
    : Index_Imp(value, field, std::move(file), id, name, converter) {
    InstallByteSwapper(smart_ptr<I_Page_ByteSwapper>(new Index_NotUnique_Page_ByteSwapper(mValueTemplate.get(),
                                                                                          kIndexPageSize)));
}

Index_NotUnique::Index_NotUnique(const I_Value* value, std::vector<I_FieldEx*> fields, smart_ptr<I_File> file,
                                 u32 id, const String& name)
    : Index_Imp(value, std::move(fields), std::move(file), id, name, nullptr) {
    // A fixed-length compound key has the plain pages; the compound kind installs its own swapper.
    const auto* compound =
        static_cast<const I_ValueCompound*>(mValueTemplate->QueryInterface(iid::I_ValueCompound));
    if (compound && compound->get_IsVariableLength()) return;
    InstallByteSwapper(smart_ptr<I_Page_ByteSwapper>(new Index_NotUnique_Page_ByteSwapper(mValueTemplate.get(),
                                                                                          kIndexPageSize)));
}

Index_NotUnique_Page* Index_NotUnique::get_NotUniquePage() const {
    return static_cast<Index_NotUnique_Page*>(mPage.get());
}

smart_ptr<Index_Page_imp> Index_NotUnique::CreatePageObject() {
    return smart_ptr<Index_Page_imp>(new Index_NotUnique_Page(this));
}

void Index_NotUnique::InitNewFile() {
    MakeNewLogicalPage(1);
    ++mCatalogPageCount;
    put_HeaderChanged();
}

smart_ptr<I_IndexIterator> Index_NotUnique::CreateIterator() {
    EnsureStarted();
    return smart_ptr<I_IndexIterator>(new Index_NotUnique_Iterator(this));
}

void Index_NotUnique::LocatePage(IndexLocator& locator, bool learn) {
    if (locator.HighPage < locator.LowPage) return;
    Index_Page_imp* page = mPage.get();
    if (locator.LowPage == locator.HighPage && locator.Position == kIndexNoPosition) {
        LoadOrThrow(locator.LowPage, learn);
        page->ComparePosition(locator);
    }
    while (locator.LowPage < locator.HighPage) {
        const u32 mid = (locator.LowPage + locator.HighPage) / 2;
        LoadOrThrow(mid + 1, learn);
        page->ComparePosition(locator);
        if (locator.Position == 0) {
            locator.LowPage = locator.HighPage = mid + 1;
            break;
        }
        if (locator.RecID == 0 && mInventory->IsBig(mid + 1)) {
            // By value only, a big run is passed over whole; the bounds never cross.
            if (locator.Position < 0) {
                const u32 first = mInventory->FirstOfRun(mid + 1);
                locator.HighPage = first > locator.LowPage ? first - 1 : locator.LowPage;
            } else {
                const u32 after = mInventory->LastOfRun(mid + 1) + 1;
                locator.LowPage = std::min(after, locator.HighPage);
            }
        } else if (locator.Position < 0) {
            locator.HighPage = mid;
        } else {
            locator.LowPage = mid + 1;
        }
    }
    if (locator.ForInsert) {
        if (locator.Page != locator.LowPage || locator.Position == kIndexNoPosition) {
            LoadOrThrow(locator.LowPage, learn);
            page->ComparePosition(locator);
        }
        auto* nu = get_NotUniquePage();
        if (locator.Position == 1 && nu->get_ValuesCount() == 1 && !nu->IsBigPage()) {
            nu->LocateInPage(locator);
            if (nu->FreeSpace() < nu->InsertSize(locator)) locator.Position = 4;
        }
        if (locator.Position == -4) {
            InsertPage(locator, locator.LowPage);
        } else if (locator.Position == 4) {
            InsertPage(locator, locator.LowPage + 1);
            locator.LowPage = locator.HighPage = locator.LowPage + 1;
        }
    }
    LoadOrThrow(locator.LowPage, learn);
}

void Index_NotUnique::NarrowBounds(IndexLocator& locator) {
    const u32 c = locator.Page;
    if (!(locator.LowPage < locator.HighPage && locator.LowPage <= c && c <= locator.HighPage)) return;
    switch (locator.Position) {
        case 1:
        case 4: locator.LowPage = std::min(locator.HighPage, c + 1); break;
        case 2: locator.LowPage = c; break;
        case -1:
        case -4: locator.HighPage = std::max(locator.LowPage, c - 1); break;
        case -2: locator.HighPage = c; break;
        default: break;
    }
}

void Index_NotUnique::AddValueWithSet(const I_Value* value, smart_ptr<I_Set> records) {
    if (!records || records->get_IsEmpty()) throw xIndexError(ERR_INDEX_ERROR);
    std::vector<REC_ID> ids;
    ids.reserve(records->get_Count());
    smart_ptr<I_SetIterator> it = records->MakeNewIterator();
    for (REC_ID r = it->FirstItem(); r != 0; r = it->NextItem()) ids.push_back(r);
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    EnsureStarted();
    DiagnoseMTGuard guard;
    // The page writer needs a value not stored yet and an empty page where it goes; otherwise the
    // pairs go in one by one and the pages split as they fill.
    const bool bulk = value && !value->get_IsNull() && ids.size() > get_PageSize() / 4 && !FindCount(value, nullptr);
    if (bulk) {
        IndexLocator locator(value, ids.front(), true);
        Locate(locator, true);
        auto* page = get_NotUniquePage();
        if (page->get_HasFixedEntries() && page->get_ValuesCount() == 0 && !mInventory->IsBig(page->get_Logical())) {
            page->WriteBigRun(value, ids);
            AddValueCount(1);
            AddRecordCountRaw(static_cast<i64>(ids.size()));
            return;
        }
    }
    for (REC_ID r : ids) AddRecord(value, r);
}

void Index_NotUnique::AddValuesOfSet(smart_ptr<I_Set> values, REC_ID r) {
    if (!values || values->get_IsEmpty()) return;
    if (r == 0) throw xIndexError(ERR_INDEX_ERROR);
    EnsureStarted();
    DiagnoseMTGuard guard;
    std::vector<smart_ptr<I_Value>> keys;
    keys.reserve(values->get_Count());
    smart_ptr<I_SetIterator> it = values->MakeNewIterator();
    for (REC_ID n = it->FirstItem(); n != 0; n = it->NextItem()) {
        smart_ptr<I_Value> v = mValueTemplate->Clone(false);
        v->put_ULong(n);
        keys.push_back(v);
    }
    // The page writer fills pages of 4-byte keys of an empty index in ascending key order.
    bool bulk = mValueTemplate->get_Allocated() == 4 && get_DataPageCount() == 0 &&
                get_NotUniquePage()->get_HasFixedEntries();
    for (size_t i = 1; bulk && i < keys.size(); ++i) bulk = keys[i - 1]->Compare(*keys[i]) < 0;
    if (!bulk) {
        for (const smart_ptr<I_Value>& v : keys) AddRecord(v.get(), r);
        return;
    }
    IndexLocator locator(keys.front().get(), r, true);
    Locate(locator, true);
    get_NotUniquePage()->WriteSingleEntries(keys, r);
    AddValueCount(static_cast<i32>(keys.size()));
    AddRecordCountRaw(static_cast<i64>(keys.size()));
}

}  // namespace brik
