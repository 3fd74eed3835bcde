#include "Indexes/Byte/Index_Byte.h"

#include <algorithm>

#include "Exceptions/Exceptions.h"
#include "Indexes/Byte/Index_Byte_Iterator.h"
#include "Indexes/Byte/Index_Byte_Page.h"
#include "Indexes/KeyPoints/I_KeyPoints.h"
#include "Indexes/Pages/Index_Page_Inventory.h"
#include "Services/Diagnose/DiagnoseSection.h"
#include "Sets/ArraySet.h"
#include "Sets/BitSet.h"
#include "Streams/I_Stream.h"

namespace brik {

Index_Byte::Index_Byte(const I_Value* value, I_FieldEx* field, smart_ptr<I_File> file, u32 id, const String& name,
                       I_Converter* converter)
    : Index_Imp(value, field, std::move(file), id, name, converter) {
    // Until it moves, the groups page is the first page after the one inventory page.
    smart_ptr<Index_Byte_Page_ByteSwapper> swapper(
        new Index_Byte_Page_ByteSwapper(kIndexPageSize, u64(PageFile::kHeaderSize) + kIndexPageSize));
    InstallByteSwapper(smart_ptr<I_Page_ByteSwapper>(swapper.get()));
    if (get_NeedsSwap()) mByteSwapper = swapper;
    // Pages carry no values: there is nothing for key points to learn.
    mKeyPoints = nullptr;
}

Index_Byte::~Index_Byte() {
    // Before the file goes: they may hold pins or copies of its pages.
    mGroups = nullptr;
    mByteCatalog = nullptr;
}

u8 Index_Byte::ByteOf(const I_Value* value) {
    if (!value || !value->begin()) return 0;
    return static_cast<u8>(*value->begin());
}

Index_Byte_Page* Index_Byte::get_BytePage() const { return static_cast<Index_Byte_Page*>(mPage.get()); }

// ---------------------------------------------------------------- pages of the file

smart_ptr<Index_Page_imp> Index_Byte::CreatePageObject() {
    mGroups = new Index_Byte_Page_Groups(this);
    mByteCatalog = new Index_Byte_Page_Catalog(this);
    return smart_ptr<Index_Page_imp>(new Index_Byte_Page(this));
}

void Index_Byte::NoteGroupsOffset(u32 physical) {
    if (mByteSwapper) mByteSwapper->put_GroupsOffset(get_PageOffset(physical));
}

void Index_Byte::LoadGroupObjects() {
    if (!mGroups || !mByteCatalog || get_LogicalPageCount() < 2) ThrowCorrupted(ERR_INDEX_CORRUPTED);
    NoteGroupsOffset(mInventory->LogicalToPhysical(1));
    mInventory->LogicalToPhysical(2);
    if (!mGroups->GoToLogicalPage(1) || !mByteCatalog->GoToLogicalPage(2)) ThrowCorrupted(ERR_INDEX_CORRUPTED);
}

void Index_Byte::ParkGroupObjects() {
    if (mGroups) mGroups->Reset();
    if (mByteCatalog) mByteCatalog->Reset();
}

Index_Byte_Page_Groups* Index_Byte::Groups() {
    EnsureStarted();
    if (!mGroups || !mInventory) throw xIndexError(ERR_INDEX_ERROR);
    const u32 physical = mInventory->LogicalToPhysical(1);
    if (!mGroups->get_Body() || mGroups->get_PhysicalPageNumber() != physical) {
        NoteGroupsOffset(physical);
        if (!mGroups->GoToLogicalPage(1)) ThrowCorrupted(ERR_INDEX_CORRUPTED);
    }
    return mGroups.get();
}

Page* Index_Byte::get_Page(u32 n) {
    if (n == 1) return Groups();
    if (n >= 2 && n <= mCatalogPageCount) {
        if (!mByteCatalog->get_Body() && !mByteCatalog->GoToLogicalPage(n)) ThrowCorrupted(ERR_INDEX_CORRUPTED);
        return mByteCatalog.get();
    }
    return mPage.get();
}

void Index_Byte::InitNewFile() {
    MakeNewLogicalPage(1);
    MakeNewLogicalPage(2);
    mCatalogPageCount += 2;
    put_HeaderChanged();
    mKeyPoints = nullptr;
    LoadGroupObjects();
}

void Index_Byte::InitOnOpen() {
    Index_Imp::InitOnOpen();
    mKeyPoints = nullptr;
    LoadGroupObjects();
}

void Index_Byte::Close() {
    ParkGroupObjects();
    Index_Imp::Close();
}

void Index_Byte::Flush() {
    // Copies of pages are written back only when given up; the objects load again on next use.
    ParkGroupObjects();
    Index_Imp::Flush();
}

void Index_Byte::DestroyPages() {
    ParkGroupObjects();
    mGroups = nullptr;
    mByteCatalog = nullptr;
    Index_Imp::DestroyPages();
}

void Index_Byte::ReleasePlaceForInvPage() {
    // The first page after the inventory moves to the end: when that is the groups page, the
    // swapper learns its new place before the page gets there.
    if (mByteSwapper && mInventory &&
        mInventory->EntryToPhysical(mInventory->get_Entry(1)) == get_InventoryPageCount() + 1)
        mByteSwapper->put_GroupsOffset(u64(PageFile::kHeaderSize) + u64(get_PhysicalPageCount()) * get_PageSize());
    ParkGroupObjects();
    Index_Imp::ReleasePlaceForInvPage();
}

void Index_Byte::DeleteLogicalPage(u32 index) {
    // The last physical page moves onto the freed one.
    if (mByteSwapper && mInventory && index != 0 && index <= get_LogicalPageCount()) {
        const u32 freed = mInventory->EntryToPhysical(mInventory->get_Entry(index));
        const u32 groups = mInventory->EntryToPhysical(mInventory->get_Entry(1));
        if (groups == get_PhysicalPageCount() && freed != groups && freed != 0)
            mByteSwapper->put_GroupsOffset(get_PageOffset(freed));
    }
    ParkGroupObjects();
    Index_Imp::DeleteLogicalPage(index);
}

void Index_Byte::OnDeleteLogicalPage(u32 logical, u32 physical) {
    // The last inventory page may go, and the last physical page with it moves onto its place.
    if (mByteSwapper && mInventory) {
        const u32 inventory = get_InventoryPageCount();
        const u64 count = get_LogicalPageCount();
        const u32 groups = mInventory->EntryToPhysical(mInventory->get_Entry(1));
        if (inventory > 1 && count + 1 <= u64(inventory - 1) * (get_PageSize() / 4) && groups == get_PhysicalPageCount())
            mByteSwapper->put_GroupsOffset(get_PageOffset(inventory));
    }
    Index_Imp::OnDeleteLogicalPage(logical, physical);
    Index_Byte_Page_Groups* groups = Groups();
    const u8 g = groups->GroupOfPage(logical);
    groups->MarkDirty();
    if (groups->FirstPage(g) == logical && groups->RecsCount(g) == 0) groups->put_FirstPage(g, 0);
    groups->ShiftAfter(g, -1);
}

// ---------------------------------------------------------------- locate

bool Index_Byte::LocateByKeyPoints(IndexLocator& locator) {
    Index_Byte_Page_Groups* groups = Groups();
    const u8 v = ByteOf(locator.Value);
    const u32 first = groups->FirstPage(v);
    if (first != 0) {
        locator.LowPage = first;
        locator.HighPage = groups->LastPageOf(v);
        if (locator.HighPage < locator.LowPage) ThrowCorrupted(ERR_INDEX_CORRUPTED);
        const u32 loaded = mPage->get_Logical();
        if (gIndex_Opt1_Allowed && mPage->IsLoaded() && loaded >= locator.LowPage && loaded <= locator.HighPage) {
            mPage->ComparePosition(locator);
            if (locator.Position == 0) {
                locator.LowPage = locator.HighPage = loaded;
                return true;
            }
            if (locator.Position < 0)
                locator.HighPage = std::max(locator.LowPage, loaded - 1);
            else
                locator.LowPage = std::min(locator.HighPage, loaded + 1);
        }
        return false;
    }
    if (!locator.ForInsert) {
        // No group: nothing to find, no page to search.
        locator.LowPage = 1;
        locator.HighPage = 0;
        return false;
    }
    // The value's first record: its group starts where the next group began.
    locator.ValuesDelta = 1;
    u32 at = 0;
    if (!groups->NextGroupFrom(u32(v) + 1, nullptr, &at)) at = get_LogicalPageCount() + 1;
    InsertPage(locator, at);
    groups = Groups();
    groups->PageInserted(v, at);
    locator.LowPage = locator.HighPage = at;
    put_PageStillLoaded(false);
    return true;
}

// ---------------------------------------------------------------- searches

smart_ptr<I_RowSet> Index_Byte::FindAsBitSet(const I_Value* value, u32 maxRecID) {
    EnsureStarted();
    if (!value || value->get_IsNull() || get_DataPageCount() == 0) return nullptr;
    const u8 v = ByteOf(value);
    Index_Byte_Page_Groups* groups = Groups();
    const u32 first = groups->FirstPage(v);
    if (first == 0) return nullptr;
    const u32 last = groups->LastPageOf(v);
    smart_ptr<BitSet> set(new BitSet(maxRecID));
    get_BytePage()->ReadRun(set.get(), first, last, maxRecID);
    mStatistics.Increment(idxstat::kFindValue);
    return MakeNewRowSet(smart_ptr<I_Set>(set.get()));
}

smart_ptr<I_RowSet> Index_Byte::FindAsArraySet(const I_Value* value, u32 limit) {
    EnsureStarted();
    if (!value || value->get_IsNull() || get_DataPageCount() == 0) return nullptr;
    const u8 v = ByteOf(value);
    Index_Byte_Page_Groups* groups = Groups();
    const u32 first = groups->FirstPage(v);
    if (first == 0) return nullptr;
    const u32 records = groups->RecsCount(v);
    const u32 last = groups->LastPageOf(v);
    if (limit == 0xFFFFFFFFu) limit = records;
    smart_ptr<ArraySet> set(new ArraySet(records));
    get_BytePage()->ReadRun(set.get(), first, last, limit);
    mStatistics.Increment(idxstat::kFindValue);
    return MakeNewRowSet(smart_ptr<I_Set>(set.get()));
}

smart_ptr<I_IndexIterator> Index_Byte::CreateIterator() {
    EnsureStarted();
    return smart_ptr<I_IndexIterator>(new Index_Byte_Iterator(this));
}

// ---------------------------------------------------------------- self-check

bool Index_Byte::Diagnose_CatalogPages(I_OStream* stream, u32 level) {
    const bool inventoryOk = Index_Imp::Diagnose_CatalogPages(stream, level);
    Index_Byte_Page_Groups* groups = nullptr;
    try {
        groups = Groups();
    } catch (const xException&) {
        return false;
    }
    DiagnoseSection section(stream, static_cast<i32>(level), 2, String());
    if (stream && section.get_IsShown()) {
        stream->put("PAGE (", -1);
        stream->put(groups->get_PhysicalPageNumber());
        stream->put(", ", -1);
        stream->put(groups->get_LogicalPageNumber());
        stream->put(") ", -1);
    }
    const bool groupsOk = groups->DiagnoseSelf(stream, 2);
    section.put_Verdict(groupsOk ? 1 : 0);
    return inventoryOk && groupsOk;
}

}  // namespace brik
