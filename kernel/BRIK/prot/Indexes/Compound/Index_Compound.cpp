#include "Indexes/Compound/Index_Compound.h"

#include <algorithm>
#include <cstring>

#include "Base/InterfaceIds.h"
#include "Base/Invariant.h"
#include "Exceptions/Exceptions.h"
#include "Indexes/Pages/Index_Page_Inventory.h"
#include "Indexes/Pages/PageBytes.h"
#include "Sets/ArraySet.h"
#include "Values/Compound/Value_Compound.h"

namespace brik {

namespace {

using page_bytes::Get16;
using page_bytes::Get32;
using page_bytes::Put16;
using page_bytes::Put32;


constexpr u32 kHeader = Index_NotUnique_Page::kHeaderSize;

}  // namespace

// ---------------------------------------------------------------- page

Index_Compound_Page::Index_Compound_Page(Index_Imp* index) : Index_NotUnique_Page(index) {
    // Fixed sizes only bound capacities; entries are addressed through the offsets.
    mValueSize = 2;
    mEntrySize = kMinEntrySize;
}

u32 Index_Compound_Page::LengthAt(const u8* image, u32 at) const {
    const u16 raw = Get16(image + kHeader + at);
    // Value bytes, the length among them, stay in the file's order.
    return Swap() ? __builtin_bswap16(raw) : raw;
}

void Index_Compound_Page::WriteLength(u8* at, u32 length) const {
    const u16 l = static_cast<u16>(length);
    Put16(at, Swap() ? __builtin_bswap16(l) : l);
}

void Index_Compound_Page::RebuildOffsets() const {
    mOffsetArray.assign(1, 0);
    if (!mBody) return;
    const u32 n = get_ValuesCount();
    const u32 rc = get_RecIDsCount();
    if (kHeader + 4 * rc > mPageSize) mIndex->ThrowCorrupted(ERR_INDEX_PAGE_CORRUPTED);
    const u32 limit = mPageSize - kHeader - 4 * rc;
    mOffsetArray.resize(n + 1u);
    u32 pos = 0;
    for (u32 i = 0; i < n; ++i) {
        mOffsetArray[i] = pos;
        if (pos + kMinEntrySize > limit) {
            mOffsetArray.assign(1, 0);
            mIndex->ThrowCorrupted(ERR_INDEX_PAGE_CORRUPTED);
        }
        pos += LengthAt(mBody, pos) + kMinEntrySize;
        if (pos > limit) {
            mOffsetArray.assign(1, 0);
            mIndex->ThrowCorrupted(ERR_INDEX_PAGE_CORRUPTED);
        }
    }
    mOffsetArray[n] = pos;
}

void Index_Compound_Page::EnsureOffsets() const {
    if (mOffsetArray.size() != u32{get_ValuesCount()} + 1u) RebuildOffsets();
}

u8* Index_Compound_Page::Entry(u32 i) const {
    EnsureOffsets();
    ZINVARIANT(i < mOffsetArray.size(), "2: compound page entry within the offset array");
    return mBody + kHeader + mOffsetArray[i];
}

u16 Index_Compound_Page::EntriesSize() const {
    if (!mBody) return 0;
    EnsureOffsets();
    return static_cast<u16>(mOffsetArray.back());
}

u32 Index_Compound_Page::ValueBytesAt(const u8* p) const {
    const u16 raw = Get16(p);
    return 2u + (Swap() ? __builtin_bswap16(raw) : raw);
}

u32 Index_Compound_Page::NewEntryBytes(const IndexLocator& locator) const {
    // The index form holds the length word; the count follows it.
    return locator.Value->get_ByteLengthForIndex() + 4;
}

void Index_Compound_Page::AttachData(u8* data, bool reparse) {
    Index_NotUnique_Page::AttachData(data, reparse);
    // A page that does not fit is refused by the load; a walk of it would raise here, while it
    // is placed only to be moved or checked.
    if (mLayoutFits)
        RebuildOffsets();
    else
        mOffsetArray.assign(1, 0);
}

u16 Index_Compound_Page::InsertSize(IndexLocator& locator) {
    if (mFound || IsBigPage()) return 4;
    return static_cast<u16>(std::min<u32>(0xFFFF, locator.Value->get_ByteLengthForIndex() + 8));
}

bool Index_Compound_Page::LocateInPage(IndexLocator& locator) {
    const u32 prefix = locator.PrefixLength;
    if (prefix == 0 || !mBody) return Index_NotUnique_Page::LocateInPage(locator);
    mCurrent = 0;
    mFound = false;
    if (locator.Page == mLogical && locator.Position == -1) return false;
    const u32 n = get_ValuesCount();
    if (n == 0) return false;
    if (IsBigPage()) {
        mFound = CompareEntry(locator, 0, prefix) == 0;
        return mFound;
    }
    if (!locator.PrefixUpper) return Index_NotUnique_Page::LocateInPage(locator);
    u32 lo = 0;
    u32 hi = n;
    while (lo < hi) {
        const u32 mid = (lo + hi) / 2;
        if (CompareEntry(locator, mid, prefix) < 0)
            hi = mid;
        else
            lo = mid + 1;
    }
    // hi: the first entry past the prefix; the one before it is the last inside, when it matches.
    if (hi > 0 && CompareEntry(locator, hi - 1, prefix) == 0) {
        mCurrent = static_cast<u16>(hi - 1);
        mFound = true;
    } else {
        mCurrent = static_cast<u16>(hi);
    }
    return mFound;
}

void Index_Compound_Page::InsertEntry(u32 i, const IndexLocator& locator) {
    const I_Value* v = locator.Value;
    const u32 length = v->get_ByteLengthForIndex() - 2;
    const u32 size = NewEntryBytes(locator);
    const u32 n = get_ValuesCount();
    u8* at = Entry(i);
    u8* end = Entry(0) + EntriesSize();
    if (end > at) std::memmove(at + size, at, static_cast<size_t>(end - at));
    v->CopyToIndex(at, Swap());
    ZINVARIANT(Get16(at) == length, "3: a compound value's index form starts with its length");
    WriteLength(at, length);
    Put32(at + 2 + length, 0);
    put_ValuesCount(static_cast<u16>(n + 1));
    EntriesChanged();
}

void Index_Compound_Page::InsertHere(IndexLocator& locator) {
    if (!locator.FreshPage && (mFound || IsBigPage())) {
        // A stored value takes one more RecID: nothing moves among the entries.
        Index_NotUnique_Page::InsertHere(locator);
        return;
    }
    Touch();
    const bool fresh = locator.FreshPage != 0;
    locator.FreshPage = 0;
    const u32 i = fresh ? 0 : mCurrent;
    const u32 rc = get_RecIDsCount();
    const u32 start = fresh ? 0 : ListOffset(i);
    InsertEntry(i, locator);
    put_ValueCountOf(i, 1);
    mCurrent = static_cast<u16>(i);
    mFound = true;
    InsertSlot(start, locator.RecID);
    put_RecIDsCount(static_cast<u16>(rc + 1));
    locator.ValuesDelta = (fresh && IsBigPage()) ? 0 : 1;
    locator.RecIDsDelta = 1;
    OnFirstValueChanged();
    ZINVARIANT(fresh || NewEntryInPlace(locator), "1: a new entry lies between its neighbours in key order");
}

u32 Index_Compound_Page::CutEntries(u32 from, u32 to) {
    const u32 n = get_ValuesCount();
    if (!mBody || n == 0 || from >= n) return 0;
    to = std::min(to, n - 1);
    if (from > to) return 0;
    Touch();
    const u32 rc = get_RecIDsCount();
    const u32 start = ListOffset(from);
    const u32 end = ListOffset(to + 1u);
    const u32 removed = end - start;
    if (rc > end) std::memmove(Slot(rc - 1 - removed), Slot(rc - 1), 4 * static_cast<size_t>(rc - end));
    if (removed > 0) std::memset(Slot(rc - 1), 0, 4 * static_cast<size_t>(removed));
    u8* at = Entry(from);
    u8* stop = Entry(to + 1u);
    u8* entriesEnd = Entry(0) + EntriesSize();
    const u32 bytes = static_cast<u32>(stop - at);
    if (stop < entriesEnd) std::memmove(at, stop, static_cast<size_t>(entriesEnd - stop));
    std::memset(entriesEnd - bytes, 0, bytes);
    put_ValuesCount(static_cast<u16>(n - (to - from + 1)));
    put_RecIDsCount(static_cast<u16>(rc - removed));
    EntriesChanged();
    mCurrent = static_cast<u16>(from);
    OnFirstValueChanged();
    return bytes;
}

u16 Index_Compound_Page::RemoveEntries(u16 from, u16 to) {
    const u32 bytes = CutEntries(from, to);
    if (bytes == 0) return 0;
    IndexLocator none;
    AfterRemove(none);
    return static_cast<u16>(bytes);
}

u32 Index_Compound_Page::AddRangeRecIDsAndValues(I_Set* set, const IndexKeyRange& range, IndexValueArray* values) {
    const u32 firstPage = range.Left.Code == 0 ? mIndex->get_FirstDataPage() : range.Left.Page;
    const u32 lastPage = range.Right.Code == 2 ? mIndex->get_LogicalPageCount() : range.Right.Page;
    u32 distinct = 0;
    for (u32 p = firstPage; p <= lastPage; ++p) {
        mIndex->LoadOrThrow(p, false);
        const u32 n = get_ValuesCount();
        if (n == 0) continue;
        const u32 from = (p == firstPage && range.Left.Code == 1) ? range.Left.Entry : 0;
        const u32 to = (p == lastPage && range.Right.Code == 1) ? std::min<u32>(range.Right.Entry, n - 1) : n - 1;
        if (from > to) continue;
        u32 limit = 0xFFFFFFFFu;
        AddEntriesRecIDs(set, from, to + 1, limit);
        // The later pages of a big run repeat their run's value.
        if (IsBigPage() && !IsFirstBigPage()) continue;
        distinct += to - from + 1;
        if (!values) continue;
        for (u32 i = from; i <= to; ++i) {
            smart_ptr<I_Value> v = mIndex->get_ValueTemplate()->Clone(false);
            v->CopyFromIndex(Entry(i), Swap());
            values->AddItem(v.get());
        }
    }
    return distinct;
}

// ---------------------------------------------------------------- byte swapper

void Index_Compound_Page_ByteSwapper::Swap(u8* data, bool toNative) const {
    u16 vc = Get16(data);
    u16 rc = Get16(data + 2);
    if (toNative) {
        vc = __builtin_bswap16(vc);
        rc = __builtin_bswap16(rc);
    }
    Put16(data, __builtin_bswap16(Get16(data)));
    Put16(data + 2, __builtin_bswap16(Get16(data + 2)));
    // A damaged header or length must not lead the conversion outside the page.
    const u32 ids = std::min<u32>(rc, (mPageSize - kHeader) / 4);
    const u32 end = mPageSize - 4 * ids;
    u32 pos = kHeader;
    for (u32 i = 0; i < vc; ++i) {
        if (pos + Index_Compound_Page::kMinEntrySize > end) break;
        // The length is a value byte pair: in the file's order on both sides of the conversion.
        const u32 length = __builtin_bswap16(Get16(data + pos));
        if (pos + length + Index_Compound_Page::kMinEntrySize > end) break;
        u8* count = data + pos + 2 + length;
        Put32(count, __builtin_bswap32(Get32(count)));
        pos += length + Index_Compound_Page::kMinEntrySize;
    }
    for (u32 k = 0; k < ids; ++k) {
        u8* id = data + mPageSize - 4 - 4 * k;
        Put32(id, __builtin_bswap32(Get32(id)));
    }
}

void Index_Compound_Page_ByteSwapper::SwapFromNative(const LockedPage& page) {
    if (page.bytes) Swap(reinterpret_cast<u8*>(page.bytes), false);
}

void Index_Compound_Page_ByteSwapper::SwapToNative(const LockedPage& page, Cache*) {
    if (page.bytes) Swap(reinterpret_cast<u8*>(page.bytes), true);
}

// ---------------------------------------------------------------- index

Index_Compound::Index_Compound(const I_Value* value, std::vector<I_FieldEx*> fields, smart_ptr<I_File> file, u32 id,
                               const String& name, bool unique)
    : Index_NotUnique(value, std::move(fields), std::move(file), id, name), mUnique(unique) {
    const auto* compound =
        static_cast<const I_ValueCompound*>(mValueTemplate->QueryInterface(iid::I_ValueCompound));
    // Fixed-length compound values go to the plain kinds.
    if (!compound || !compound->get_IsVariableLength()) throw xIndexError(ERR_INDEX_ERROR, name.c_str());
    InstallByteSwapper(smart_ptr<I_Page_ByteSwapper>(new Index_Compound_Page_ByteSwapper(kIndexPageSize)));
}

Index_Compound_Page* Index_Compound::get_CompoundPage() const {
    return static_cast<Index_Compound_Page*>(mPage.get());
}

smart_ptr<Index_Page_imp> Index_Compound::CreatePageObject() {
    return smart_ptr<Index_Page_imp>(new Index_Compound_Page(this));
}

bool Index_Compound::InsertValue(const I_Value* value, REC_ID r) {
    // A value whose entry cannot fit an empty page would split pages for ever.
    if (value && !value->get_IsNull() &&
        u64{value->get_ByteLengthForIndex()} + 8 + Index_NotUnique_Page::kHeaderSize > kIndexPageSize)
        ThrowCorrupted(ERR_INDEX_ERROR);
    return Index_NotUnique::InsertValue(value, r);
}

void Index_Compound::AddValuesOfSet(smart_ptr<I_Set> values, REC_ID r) { Index_Imp::AddValuesOfSet(std::move(values), r); }

void Index_Compound::AddValueWithSet(const I_Value* value, smart_ptr<I_Set> records) {
    Index_Imp::AddValueWithSet(value, std::move(records));
}

void Index_Compound::LoadFromSortedPairs(MapSet*) {
    // Sort-map keys are u32 numbers: they cannot stand for compound values.
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "LoadFromSortedPairs for compound index");
}

IndexKeyRange Index_Compound::PrefixRange(const I_Value* value) {
    IndexKeyRange keys;
    keys.Estimate = 0;
    const auto* compound = static_cast<const I_ValueCompound*>(value->QueryInterface(iid::I_ValueCompound));
    if (!compound) ThrowCorrupted(ERR_INDEX_ERROR);
    u32 k = 0;
    while (k < compound->get_SubValueCount() && !compound->get_SubValue(static_cast<u16>(k + 1))->get_IsNull()) ++k;
    // No leading known part: NULL values are never stored.
    if (k == 0) return keys;
    Index_NotUnique_Page* page = get_NotUniquePage();
    keys.Left = page->LowerBound(value, true, k);
    keys.Right = page->UpperBound(value, true, k);
    if (keys.Right.Code == 0 || keys.Left.Code == 2) return keys;
    page->EstimateRange(keys);
    keys.Estimate = std::min(keys.Estimate, mRecordCount);
    return keys;
}

namespace {

// Key order is record order only within one value: a set in another order must say so.
smart_ptr<I_RowSet> KeyOrderRows(smart_ptr<ArraySet> set) {
    if (!std::is_sorted(set->begin(), set->end())) {
        smart_ptr<ArraySet> keyOrder(new ArraySet(set->get_Count()));
        for (REC_ID r : *set) keyOrder->Append(r);
        set = keyOrder;
    }
    return MakeNewRowSet(smart_ptr<I_Set>(set.get()));
}

}  // namespace

smart_ptr<I_RowSet> Index_Compound::FindByPrefix(const I_Value* value, IndexValueArray* values) {
    if (!value) return nullptr;
    EnsureStarted();
    if (get_DataPageCount() == 0) return nullptr;
    const IndexKeyRange keys = PrefixRange(value);
    mStatistics.Increment(idxstat::kFindRange);
    if (keys.Estimate == 0) return nullptr;
    smart_ptr<ArraySet> set(new ArraySet(keys.Estimate));
    get_CompoundPage()->AddRangeRecIDsAndValues(set.get(), keys, values);
    if (set->get_IsEmpty()) return nullptr;
    return KeyOrderRows(set);
}

smart_ptr<I_RowSet> Index_Compound::RemoveByPrefix(const I_Value* value) {
    if (!value) return nullptr;
    DiagnoseMTGuard guard;
    EnsureStarted();
    if (get_DataPageCount() == 0) return nullptr;
    const IndexKeyRange keys = PrefixRange(value);
    if (keys.Estimate == 0) return nullptr;
    smart_ptr<ArraySet> set(new ArraySet(keys.Estimate));
    const u32 distinct = get_CompoundPage()->AddRangeRecIDsAndValues(set.get(), keys, nullptr);
    if (set->get_IsEmpty()) return nullptr;
    RemoveBetween(keys.Left, keys.Right);
    // The removed records leave the index's counts as a delete of each would.
    AddRecordCountRaw(-static_cast<i64>(set->get_Count()));
    AddValueCount(-static_cast<i32>(distinct));
    for (u32 i = 0; i < set->get_Count(); ++i) mStatistics.Increment(idxstat::kDeletePair);
    return KeyOrderRows(set);
}

void Index_Compound::RemoveBetween(IndexKeyPosition from, IndexKeyPosition to) {
    EnsureStarted();
    if (get_DataPageCount() == 0 || from.Code == 2 || to.Code == 0) return;
    if (from.Code == 0) from = IndexKeyPosition{1, get_FirstDataPage(), 0};
    if (to.Code == 2) to = IndexKeyPosition{1, get_LogicalPageCount(), 0xFFFF};
    if (to.Page < from.Page || !IsDataPage(from.Page) || !IsDataPage(to.Page)) return;
    Index_Compound_Page* page = get_CompoundPage();
    IndexLocator none;
    if (from.Page == to.Page) {
        LoadOrThrow(from.Page, false);
        if (page->CutEntries(from.Entry, to.Entry) != 0) page->AfterRemove(none);
        return;
    }
    // The pages in between hold the range only.
    for (u32 m = from.Page + 1; m < to.Page; ++m) {
        LoadOrThrow(from.Page + 1, false);
        page->OnPageDeleted(from.Page + 1);
        DeleteLogicalPage(from.Page + 1);
    }
    const u32 toPage = from.Page + 1;
    LoadOrThrow(toPage, false);
    page->CutEntries(0, to.Entry);
    LoadOrThrow(from.Page, false);
    page->CutEntries(from.Entry, 0xFFFF);
    // Both cuts before either page is merged or deleted: entries that a merge moves into from's page lie
    // behind its cut and stay. The later page first, so from's page number holds.
    LoadOrThrow(toPage, false);
    page->AfterRemove(none);
    LoadOrThrow(from.Page, false);
    page->AfterRemove(none);
}

}  // namespace brik
