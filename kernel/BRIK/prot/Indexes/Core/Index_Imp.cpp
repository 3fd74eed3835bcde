#include "Indexes/Core/Index_Imp.h"

#include <algorithm>
#include <string>
#include <vector>

#include "Aspects/I_AspectHost.h"
#include "Cache/File_Aspect_Cached.h"
#include "Base/Invariant.h"
#include "Exceptions/Exceptions.h"
#include "Indexes/Core/Index_File_Aspect_ByteSwapped.h"
#include "Interfaces/I_IndexIterator.h"
#include "Indexes/Iterators/IndexIterator_Imp.h"
#include "Indexes/SortMaps/MapSet.h"
#include "Interfaces/Predicate_Field.h"
#include "Indexes/SortMaps/SM_Imp.h"
#include "Indexes/Pages/Index_Page_Inventory.h"
#include "Indexes/Pages/Index_Page_imp.h"
#include "Interfaces/I_File_Embedded.h"
#include "Locks/NamedLocks.h"
#include "Locks/TLS_SimpleType_Var.h"
#include "Sets/ArraySet.h"
#include "Sets/BitSet.h"
#include "Streams/I_Stream.h"
#include "Services/Diagnose/DiagnoseSection.h"

namespace brik {

namespace {

void Say(I_OStream* stream, const char* text) {
    if (stream) stream->put(text, -1);
}

}  // namespace

// ---------------------------------------------------------------- diagnose lock

DiagnoseMTGuard::DiagnoseMTGuard() : mTaken(gIsThisDiagnoseMTThread.get()) {
    if (mTaken) GetDiagnoseMTLock().lock();
}

DiagnoseMTGuard::~DiagnoseMTGuard() {
    if (mTaken) GetDiagnoseMTLock().unlock();
}

// ---------------------------------------------------------------- construction

Index_Imp::Index_Imp(const I_Value* value, I_FieldEx* field, smart_ptr<I_File> file, u32 id, const String& name,
                     I_Converter* converter)
    : PageFile(std::move(file), kIndexPageSize),
      mID(id),
      mName(name),
      mField(field),
      mValueTemplate(value ? value->Clone(true) : nullptr),
      mConverter(converter) {
    if (!mValueTemplate) throw xIndexError(ERR_INDEX_ERROR);
    ForgetKeyPoints();
}

Index_Imp::Index_Imp(const I_Value* value, std::vector<I_FieldEx*> fields, smart_ptr<I_File> file, u32 id,
                     const String& name, I_Converter* converter)
    : Index_Imp(value, nullptr, std::move(file), id, name, converter) {
    mFields = std::move(fields);
}

I_FieldEx* Index_Imp::get_Field(u16 i) const {
    if (i == 0) return nullptr;
    if (mField) return mField;
    return i <= mFields.size() ? mFields[i - 1u] : nullptr;
}

u16 Index_Imp::get_FieldCount() const {
    if (!mFields.empty()) return static_cast<u16>(mFields.size());
    return mField ? 1 : 0;
}

bool Index_Imp::HasField(const I_FieldEx* field) const {
    if (!field) return false;
    return field == mField || std::find(mFields.begin(), mFields.end(), field) != mFields.end();
}

void Index_Imp::ForgetKeyPoints() {
    // Key points describe the pages as last read: a new, reopened or closed file starts without.
    mKeyPoints = mField ? CreateKeyPoints(mValueTemplate->get_Type()) : nullptr;
}

Index_Imp::~Index_Imp() {
    if (mSwapAspect) mSwapAspect->ForgetIndex(get_InventoryPageCount());
    // Page objects first: they pin pages of the file the logical file releases.
    mPage = nullptr;
    mCatalog = nullptr;
    mInventory = nullptr;
}

void* Index_Imp::QueryInterface(u32 id) const {
    switch (id) {
        case iid::I_Unknown:
        case iid::I_Index: return const_cast<I_Index*>(static_cast<const I_Index*>(this));
        case iid::I_Storage:
            return const_cast<I_Storage*>(static_cast<const I_Storage*>(static_cast<const I_Index*>(this)));
        case iid::I_PageFile: return const_cast<I_PageFile*>(static_cast<const I_PageFile*>(this));
        case iid::I_LogicalFile: return const_cast<I_LogicalFile*>(static_cast<const I_LogicalFile*>(this));
        default: return nullptr;
    }
}

void Index_Imp::InstallByteSwapper(smart_ptr<I_Page_ByteSwapper> swapper) {
    auto* embedded = QueryInterfaceAs<I_File_Embedded>(mFile.get(), iid::I_File_Embedded);
    if (!embedded || !embedded->get_NeedByteSwap() || !swapper) return;
    mPageByteSwapper = swapper;
    if (Index_File_Aspect_ByteSwapped* existing = Index_File_Aspect_ByteSwapped::Of(mFile.get())) {
        existing->AttachIndex(this, swapper);
        mSwapAspect = existing;
        return;
    }
    auto* host = QueryInterfaceAs<I_AspectHost>(mFile.get(), iid::I_AspectHost);
    if (!host) return;
    mSwapAspect = new Index_File_Aspect_ByteSwapped(host, this, swapper);
}

// ---------------------------------------------------------------- header

u64 Index_Imp::ReadHeader() {
    PageFile::ReadHeader();
    mCatalogPageCount = Read_ulong(8);
    mRecordCount = Read_ulong(12);
    mValueCount = Read_ulong(16);
    mReserved1 = Read_ullong(20);
    mReserved2 = Read_ulong(28);
    return kKindHeaderOffset;
}

u64 Index_Imp::WriteHeader() {
    PageFile::WriteHeader();
    Write_ulong(8, mCatalogPageCount);
    Write_ulong(12, mRecordCount);
    Write_ulong(16, mValueCount);
    Write_ullong(20, mReserved1);
    Write_ulong(28, mReserved2);
    return kKindHeaderOffset;
}

// ---------------------------------------------------------------- life cycle

void Index_Imp::put_IsReadOnly(bool) {
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Read-only access for particular index");
}

u64 Index_Imp::get_Size() const {
    u64 size = LogicalFile_Imp::get_Size();
    if (mSortMap) size += mSortMap->get_Size();
    return size;
}

void Index_Imp::MakeNewPages() {
    if (mInventoryPage) return;
    auto* inventory = new Index_Page_Inventory(this, this);
    put_InventoryPage(inventory);
    mInventory = inventory;
    mCatalog = new Index_Page_Catalog(this);
    mPage = CreatePageObject();
    put_FilePage(mPage.get());
    mPageStillLoaded = true;
}

void Index_Imp::DestroyPages() {
    PageFile::DestroyPages();
    mCatalog = nullptr;
    mPage = nullptr;
    mInventory = nullptr;
}

void Index_Imp::Create() {
    DiagnoseMTGuard guard;
    mCatalogPageCount = 0;
    mRecordCount = 0;
    mValueCount = 0;
    mReserved1 = 0;
    mReserved2 = 0;
    if (mSortMap) mSortMap->Create();
    RefuseUnswappedPages();
    ForgetKeyPoints();
    PageFile::Create();
    InitNewFile();
}

void Index_Imp::RefuseUnswappedPages() {
    // Pages of the other byte order are converted by the page cache only.
    auto* embedded = QueryInterfaceAs<I_File_Embedded>(mFile.get(), iid::I_File_Embedded);
    if (embedded && embedded->get_NeedByteSwap() && !File_Aspect_Cached::Of(mFile.get()))
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Index on an uncached file of the other byte order");
}

void Index_Imp::Open() {
    RefuseUnswappedPages();
    ForgetKeyPoints();
    PageFile::Open();
    // A fresh start: the counters and the inventory are read on first use.
    put_InventoryPageCount(0);
}

void Index_Imp::InitOnOpen() {
    PageFile::InitOnOpen();
    mPageStillLoaded = true;
}

void Index_Imp::EnsureStarted() {
    if (get_InventoryPageCount() == 0) InitOnOpen();
}

void Index_Imp::Close() {
    if (mSortMap && mSortMap->get_IsOpen()) mSortMap->Close();
    PageFile::Close();
    put_InventoryPageCount(0);
    ForgetKeyPoints();
}

void Index_Imp::Flush() {
    DiagnoseMTGuard guard;
    PageFile::Flush();
    if (mSortMap) mSortMap->Flush();
}

void Index_Imp::ThrowOut() {
    ForgetKeyPoints();
    DestroyPages();
    put_InventoryPageCount(0);
    LogicalFile_Imp::ThrowOut();
}

// ---------------------------------------------------------------- counters

u32 Index_Imp::get_DataPageCount() {
    EnsureStarted();
    const u32 logical = get_LogicalPageCount();
    return logical > mCatalogPageCount ? logical - mCatalogPageCount : 0;
}

u32 Index_Imp::get_ValueCount() {
    EnsureStarted();
    return mValueCount;
}

u32 Index_Imp::get_RecordCount() {
    EnsureStarted();
    return mRecordCount;
}

bool Index_Imp::get_IsEmpty() const {
    const_cast<Index_Imp*>(this)->EnsureStarted();
    return mRecordCount == 0;
}

bool Index_Imp::get_IsCompound() const { return mValueTemplate->get_Category() == vcCompound; }

void Index_Imp::AddValueCount(i32 delta) {
    if (delta == 0) return;
    mValueCount = static_cast<u32>(static_cast<i64>(mValueCount) + delta);
    put_HeaderChanged();
}

void Index_Imp::AddRecordCountRaw(i64 delta) {
    if (delta == 0) return;
    mRecordCount = static_cast<u32>(static_cast<i64>(mRecordCount) + delta);
    put_HeaderChanged();
}

void Index_Imp::AddToRecordCount(i32 delta) {
    DiagnoseMTGuard guard;
    EnsureStarted();
    mRecordCount = static_cast<u32>(static_cast<i64>(mRecordCount) + delta);
    put_HeaderChanged();
}

void Index_Imp::ThrowCorrupted(u32 code) const { throw xIndexError(code, mName.c_str()); }

// ---------------------------------------------------------------- inserts and removes

void Index_Imp::AddRecord(const I_Value* value, REC_ID r) {
    if (r == 0) throw xIndexError(ERR_INDEX_ERROR);
    DiagnoseMTGuard guard;
    EnsureStarted();
    if (InsertValue(value, r)) AddRecordCountRaw(1);
}

bool Index_Imp::InsertValue(const I_Value* value, REC_ID r) {
    if (!value || value->get_IsNull()) return true;
    EnsureStarted();
    IndexLocator locator(value, r, true);
    Locate(locator, true);
    mPage->Insert(locator);
    ZINVARIANT(locator.RecIDsDelta >= 0 && locator.RecIDsDelta <= 1 && locator.ValuesDelta >= 0 &&
                   locator.ValuesDelta <= locator.RecIDsDelta,
               "1: an insert stores one pair at most, and a new value only with its first record");
    AddValueCount(locator.ValuesDelta);
    mStatistics.Increment(idxstat::kAddPair);
    // Nothing stored: the pair was there already.
    if (locator.RecIDsDelta == 0) return false;
    if (mSortMap && !mSortMap->CopyKey(r, locator.ValuesDelta != 0, 0)) DropSortMap(nullptr);
    return true;
}

void Index_Imp::DeleteRecord(const I_Value* value, REC_ID r) {
    EnsureStarted();
    if (r == 0 || mRecordCount == 0) throw xIndexError(ERR_INDEX_ERROR);
    DiagnoseMTGuard guard;
    if (!value || value->get_IsNull()) {
        AddRecordCountRaw(-1);
        return;
    }
    if (RemoveValue(value, r)) AddRecordCountRaw(-1);
}

bool Index_Imp::RemoveValue(const I_Value* value, REC_ID r) {
    EnsureStarted();
    if (get_DataPageCount() == 0) return false;
    IndexLocator locator(value, r, false);
    Locate(locator, false);
    mStatistics.Increment(idxstat::kDeletePair);
    if (mPage->get_ValuesCount() == 0) return false;
    mPage->Remove(locator);
    ZINVARIANT(locator.RecIDsDelta == -1 && locator.ValuesDelta >= -1 && locator.ValuesDelta <= 0,
               "1: a remove takes out exactly one pair, and its value with its last record");
    if (locator.ValuesDelta == -1) AddValueCount(-1);
    return true;
}

void Index_Imp::AddValuesOfSet(smart_ptr<I_Set> values, REC_ID r) {
    if (!values || values->get_IsEmpty()) return;
    smart_ptr<I_SetIterator> it = values->MakeNewIterator();
    smart_ptr<I_Value> v = mValueTemplate->Clone(false);
    for (REC_ID n = it->FirstItem(); n != 0; n = it->NextItem()) {
        v->put_ULong(n);
        AddRecord(v.get(), r);
    }
}

void Index_Imp::AddValueWithSet(const I_Value* value, smart_ptr<I_Set> records) {
    if (!records || records->get_IsEmpty()) return;
    smart_ptr<I_SetIterator> it = records->MakeNewIterator();
    for (REC_ID r = it->FirstItem(); r != 0; r = it->NextItem()) AddRecord(value, r);
}

// ---------------------------------------------------------------- locate

void Index_Imp::LoadOrThrow(u32 n, bool learn) {
    if (!mPage->Load(n, learn)) ThrowCorrupted(ERR_INDEX_CORRUPTED);
}

void Index_Imp::InsertPage(IndexLocator& locator, u32 n) {
    mPage->InsertNewPage(n, false);
    locator.FreshPage = 1;
}

void Index_Imp::NarrowByKeyPoints(IndexLocator& locator) {
    if (mKeyPoints) mKeyPoints->Narrow(locator);
}

bool Index_Imp::LocateByKeyPoints(IndexLocator& locator) {
    if (locator.LowPage == 0) locator.LowPage = get_FirstDataPage();
    locator.HighPage = get_LogicalPageCount();
    if (locator.HighPage < locator.LowPage) {
        if (!locator.ForInsert) return false;
        InsertPage(locator, locator.LowPage);
        locator.HighPage = locator.LowPage;
        return true;
    }
    if (gIndex_Opt1_Allowed && locator.PrefixLength == 0 && mPage->IsLoaded() && IsDataPage(mPage->get_Logical())) {
        mPage->ComparePosition(locator);
        if (locator.Position == 0) {
            locator.LowPage = locator.HighPage = locator.Page;
            return true;
        }
        NarrowBounds(locator);
    }
    if (gIndex_Opt2_Allowed && mKeyPoints && locator.PrefixLength == 0) NarrowByKeyPoints(locator);
    return false;
}

void Index_Imp::Locate(IndexLocator& locator, bool learn) {
    if (LocateByKeyPoints(locator)) {
        LoadOrThrow(locator.LowPage, learn);
        return;
    }
    LocatePage(locator, learn);
}

void Index_Imp::LocatePage(IndexLocator& locator, bool learn) {
    if (locator.LowPage > locator.HighPage) return;
    while (locator.LowPage < locator.HighPage) {
        const u32 mid = (locator.LowPage + locator.HighPage) / 2;
        LoadOrThrow(mid + 1, learn);
        mPage->ComparePosition(locator);
        if (locator.Position == 0) {
            locator.LowPage = locator.HighPage = mid + 1;
            break;
        }
        if (locator.Position < 0)
            locator.HighPage = mid;
        else
            locator.LowPage = mid + 1;
    }
    LoadOrThrow(locator.LowPage, learn);
}

// ---------------------------------------------------------------- value searches

bool Index_Imp::FindCount(const I_Value* value, u32* count) {
    if (count) *count = 0;
    EnsureStarted();
    mStatistics.Increment(idxstat::kValueExists);
    if (!value || value->get_IsNull() || get_DataPageCount() == 0) return false;
    u32 n = 0;
    const bool found = mPage->FindValue(value, &n);
    if (count) *count = n;
    return found;
}

smart_ptr<I_RowSet> Index_Imp::FindAsBitSet(const I_Value* value, u32 maxRecID) {
    if (!FindCount(value, nullptr)) return nullptr;
    smart_ptr<BitSet> set(new BitSet(maxRecID));
    mPage->AddValueRecIDs(set.get(), value, 0xFFFFFFFFu);
    mStatistics.Increment(idxstat::kFindValue);
    return MakeNewRowSet(smart_ptr<I_Set>(set.get()));
}

smart_ptr<I_RowSet> Index_Imp::FindAsArraySet(const I_Value* value, u32 limit) {
    u32 count = 0;
    if (!FindCount(value, &count)) return nullptr;
    smart_ptr<ArraySet> set(new ArraySet(std::min(count, limit)));
    mPage->AddValueRecIDs(set.get(), value, limit);
    mStatistics.Increment(idxstat::kFindValue);
    return MakeNewRowSet(smart_ptr<I_Set>(set.get()));
}

void Index_Imp::AddValueToBitSet(BitSet* set, const I_Value* value) {
    if (!value || value->get_IsNull() || get_DataPageCount() == 0) return;
    if (!mPage->FindValue(value, nullptr)) return;
    mPage->AddValueRecIDs(set, value, 0xFFFFFFFFu);
}

smart_ptr<I_RowSet> Index_Imp::FindAsBitSet(smart_ptr<IndexValueArray> values, u32 maxRecID) {
    EnsureStarted();
    if (!values || values->get_IsEmpty() || get_DataPageCount() == 0) return nullptr;
    smart_ptr<BitSet> set(new BitSet(maxRecID));
    for (I_Value* v : *values) AddValueToBitSet(set.get(), v);
    mStatistics.Increment(idxstat::kFindValue);
    if (set->get_IsEmpty()) return nullptr;
    return MakeNewRowSet(smart_ptr<I_Set>(set.get()));
}

REC_ID Index_Imp::FindSingleValue(const I_Value* value) {
    smart_ptr<I_RowSet> rows = FindAsArraySet(value, 0xFFFFFFFFu);
    if (!rows || rows->get_IsEmpty()) return 0;
    return rows->MakeNewIterator()->FirstItem();
}

smart_ptr<I_RowSet> Index_Imp::FindFirstN(u32 count, u32 flag) {
    EnsureStarted();
    if (get_DataPageCount() == 0 || flag != 0) return nullptr;
    smart_ptr<Range> all(MakeNewRange(true, nullptr, nullptr, true));
    return FindAsArraySet(all.get(), count);
}

// ---------------------------------------------------------------- range searches

IndexKeyRange Index_Imp::MakeKeyRange(const Range* range) {
    IndexKeyRange keys;
    smart_ptr<I_Value const> left = range ? range->get_LeftValue() : nullptr;
    smart_ptr<I_Value const> right = range ? range->get_RightValue() : nullptr;
    if (left && !left->get_IsNull()) keys.Left = mPage->LowerBound(left.get(), range->get_IsLeftIncluded(), 0);
    if (right && !right->get_IsNull()) keys.Right = mPage->UpperBound(right.get(), range->get_IsRightIncluded(), 0);
    if (keys.Right.Code == 0 || keys.Left.Code == 2) {
        keys.Estimate = 0;
        return keys;
    }
    mPage->EstimateRange(keys);
    if (keys.Estimate > mRecordCount) keys.Estimate = mRecordCount;
    return keys;
}

void Index_Imp::AddRangeToBitSet(BitSet* set, const Range* range) {
    const IndexKeyRange keys = MakeKeyRange(range);
    mStatistics.Increment(idxstat::kFindRange);
    if (keys.Estimate == 0) return;
    mPage->AddRangeRecIDs(set, keys, 0xFFFFFFFFu, nullptr);
}

smart_ptr<I_RowSet> Index_Imp::FindAsBitSet(const Range* range, u32 maxRecID) {
    EnsureStarted();
    if (get_DataPageCount() == 0) return nullptr;
    const IndexKeyRange keys = MakeKeyRange(range);
    if (keys.Estimate == 0) return nullptr;
    smart_ptr<BitSet> set(new BitSet(maxRecID));
    mPage->AddRangeRecIDs(set.get(), keys, 0xFFFFFFFFu, nullptr);
    mStatistics.Increment(idxstat::kFindRange);
    return MakeNewRowSet(smart_ptr<I_Set>(set.get()));
}

smart_ptr<I_RowSet> Index_Imp::FindAsArraySet(const Range* range, u32 limit) {
    EnsureStarted();
    if (get_DataPageCount() == 0) return nullptr;
    if (limit == 0xFFFFFFFFu) limit = mRecordCount;
    const IndexKeyRange keys = MakeKeyRange(range);
    if (keys.Estimate == 0 || limit == 0) return nullptr;
    smart_ptr<ArraySet> set(new ArraySet(std::min(limit, keys.Estimate)));
    mPage->AddRangeRecIDs(set.get(), keys, limit, nullptr);
    mStatistics.Increment(idxstat::kFindRange);
    // Key order is record order only within one value: a set in another order must say so.
    if (!std::is_sorted(set->begin(), set->end())) {
        smart_ptr<ArraySet> keyOrder(new ArraySet(set->get_Count()));
        for (REC_ID r : *set) keyOrder->Append(r);
        set = keyOrder;
    }
    return MakeNewRowSet(smart_ptr<I_Set>(set.get()));
}

smart_ptr<I_RowSet> Index_Imp::FindAsBitSet(smart_ptr<RangeList> ranges, u32 maxRecID) {
    EnsureStarted();
    if (!ranges || ranges->get_IsEmpty() || get_DataPageCount() == 0) return nullptr;
    smart_ptr<BitSet> set(new BitSet(maxRecID));
    for (Range* r : *ranges) AddRangeToBitSet(set.get(), r);
    if (set->get_IsEmpty()) return nullptr;
    return MakeNewRowSet(smart_ptr<I_Set>(set.get()));
}

smart_ptr<I_RowSet> Index_Imp::FindAsBitSet(smart_ptr<IndexValueArray> values, smart_ptr<RangeList> ranges,
                                            u32 maxRecID) {
    if (!values || values->get_IsEmpty()) return FindAsBitSet(ranges, maxRecID);
    if (!ranges || ranges->get_IsEmpty()) return FindAsBitSet(values, maxRecID);
    EnsureStarted();
    if (get_DataPageCount() == 0) return nullptr;
    smart_ptr<BitSet> set(new BitSet(maxRecID));
    u32 v = 0;
    u32 r = 0;
    const u32 nv = values->get_Count();
    const u32 nr = ranges->get_Count();
    while (v < nv || r < nr) {
        bool rangeFirst;
        if (v >= nv) {
            rangeFirst = true;
        } else if (r >= nr) {
            rangeFirst = false;
        } else {
            smart_ptr<I_Value const> left = (*ranges)[r]->get_LeftValue();
            const I_Value* value = (*values)[v];
            rangeFirst = !left || left->get_IsNull() || (value && value->Compare(*left) > 0);
        }
        if (rangeFirst)
            AddRangeToBitSet(set.get(), (*ranges)[r++]);
        else
            AddValueToBitSet(set.get(), (*values)[v++]);
    }
    mStatistics.Increment(idxstat::kFindValue);
    if (set->get_IsEmpty()) return nullptr;
    return MakeNewRowSet(smart_ptr<I_Set>(set.get()));
}

bool Index_Imp::KeysAreUnsigned() const {
    switch (mValueTemplate->get_Type()) {
        case kTypeByte:
        case kTypeUShort:
        case kTypeUMedium:
        case kTypeULong:
        case kTypeULLong:
        case kTypeTime: return true;
        default: return false;
    }
}

void Index_Imp::PutKeyValue(I_Value* value, u32 key) const {
    // Sort maps keep a signed value v as v + 2^31.
    if (KeysAreUnsigned())
        value->put_ULong(key);
    else
        value->put_Long(static_cast<i32>(key ^ 0x80000000u));
}

void Index_Imp::CheckSortedPairs(const MapSet& pairs) const {
    // Checked before anything is written: a refused load leaves the index as it was.
    const MapSetPair* p = pairs.get_Pairs();
    const u32 n = pairs.get_Count();
    for (u32 i = 0; i < n; ++i) {
        if (p[i].recID == 0) throw xIndexError(ERR_INDEX_ERROR);
        if (i == 0) continue;
        if (p[i].key < p[i - 1].key) throw xIndexError(ERR_INDEX_ERROR);
        if (p[i].key == p[i - 1].key && get_IsUnique()) ThrowCorrupted(ERR_INDEX_UNIQUE_VIOLATION);
    }
}

void Index_Imp::LoadFromSortedPairs(MapSet* pairs) {
    if (!pairs) return;
    DiagnoseMTGuard guard;
    EnsureStarted();
    // The pages are written in key order from the end: only an empty index can take them.
    if (mRecordCount != 0 || get_DataPageCount() != 0) throw xIndexError(ERR_INDEX_ERROR);
    CheckSortedPairs(*pairs);
    const u32 n = pairs->get_Count();
    if (n == 0) return;
    smart_ptr<I_IndexIterator> iterator = CreateIterator();
    auto* appender = dynamic_cast<IndexIterator_Imp*>(iterator.get());
    if (!appender) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "LoadFromSortedPairs of this index");
    const MapSetPair* p = pairs->get_Pairs();
    std::vector<REC_ID> run;
    u32 stored = 0;
    for (u32 q = 0; q < n;) {
        u32 r = q + 1;
        while (r < n && p[r].key == p[q].key) ++r;
        // A value's records ascend on the pages, and a pair is stored once; the sort leaves equal
        // keys in no particular order.
        run.clear();
        for (u32 i = q; i < r; ++i) run.push_back(p[i].recID);
        std::sort(run.begin(), run.end());
        run.erase(std::unique(run.begin(), run.end()), run.end());
        PutKeyValue(mValueTemplate.get(), p[q].key);
        appender->AppendValue(mValueTemplate.get(), static_cast<u32>(run.size()));
        for (REC_ID rec : run) appender->AppendRecID(rec);
        AddValueCount(1);
        stored += static_cast<u32>(run.size());
        q = r;
    }
    mRecordCount = stored;
    put_HeaderChanged();
}

smart_ptr<I_RowSet> Index_Imp::FindByMatcher(I_ValueMatcher* matcher, u32 maxRecID, const char* operation) {
    if (!matcher) BRIK_THROW_INTERNAL(xInternalError::kDefaultCode, (std::string(operation) + " without a matcher").c_str());
    EnsureStarted();
    if (get_DataPageCount() == 0) return nullptr;
    smart_ptr<BitSet> set(new BitSet(maxRecID));
    smart_ptr<I_IndexIterator> it = CreateIterator();
    smart_ptr<I_Value> value = mValueTemplate->Clone(false);
    REC_ID rec = it->First();
    while (rec != 0) {
        it->GetValue(value.get());
        if (!matcher->Match(*value)) {
            rec = it->NextValue();
            continue;
        }
        // Every record of the value, over page ends too (a big value spans several pages).
        bool valueStarts = false;
        do {
            set->Append(rec);
            rec = it->Next(&valueStarts);
        } while (rec != 0 && !valueStarts);
    }
    if (set->get_IsEmpty()) return nullptr;
    return MakeNewRowSet(smart_ptr<I_Set>(set.get()));
}

smart_ptr<I_RowSet> Index_Imp::FindLike(I_ValueMatcher* matcher, u32 maxRecID) {
    return FindByMatcher(matcher, maxRecID, "FindLike");
}

smart_ptr<I_RowSet> Index_Imp::FindRegEx(I_ValueMatcher* matcher, u32 maxRecID) {
    return FindByMatcher(matcher, maxRecID, "FindRegEx");
}

// ---------------------------------------------------------------- sort map

void Index_Imp::OpenSortMap(I_FieldEx* field) {
    if (!mSortMap && field) mSortMap = CreateSortMapForField(field);
    if (!mSortMap) return;
    if (mSortMap->get_Exists()) {
        if (!mSortMap->get_IsOpen()) mSortMap->Open();
    } else {
        mSortMap = nullptr;
    }
}

void Index_Imp::DropSortMap(I_FieldEx* field) {
    if (!mSortMap && field) mSortMap = CreateSortMapForField(field);
    if (!mSortMap) return;
    smart_ptr<I_SM> map = std::move(mSortMap);
    if (map->get_Exists()) {
        if (map->get_IsOpen()) map->Close();
        map->ThrowOut();
    }
}

// ---------------------------------------------------------------- whole-index work

void Index_Imp::LoadAllPages() {
    EnsureStarted();
    const u32 count = get_LogicalPageCount();
    for (u32 n = 1; n <= count; ++n) {
        if (IsCatalogPage(n))
            mCatalog->Load(n, false);
        else
            mPage->Load(n, false);
    }
}

void Index_Imp::Dump(I_OStream* stream) {
    if (!stream) return;
    EnsureStarted();
    smart_ptr<I_IndexIterator> it = CreateIterator();
    smart_ptr<I_Value> scratch = mValueTemplate->Clone(false);
    const u32 count = get_LogicalPageCount();
    for (u32 n = get_FirstDataPage(); n <= count; ++n) {
        if (!it->LoadPage(n, false)) break;
        mPage->Dump(stream, it.get(), scratch.get());
    }
}

bool Index_Imp::Diagnose(I_OStream* stream, u32 level) {
    try {
        EnsureStarted();
    } catch (...) {
        Say(stream, "(!) Page file is not open (corrupted).\n");
        return false;
    }
    DiagnoseSection section(stream, static_cast<i32>(level), 3, String("IndexFile"));
    const bool ok = PageFile::Diagnose(stream, level);
    if (ok && stream && level > 2) stream->put("OK.", -1);
    section.put_Verdict(ok ? 1 : 0);
    return ok;
}

bool Index_Imp::Diagnose_Pages(I_OStream* stream, u32 level) {
    bool ok = true;
    const u32 count = get_LogicalPageCount();
    for (u32 n = get_FirstDataPage(); n <= count; ++n) {
        bool loaded = false;
        try {
            loaded = mPage->Load(n, false);
        } catch (const xException&) {
            loaded = false;
        }
        if (!loaded) {
            // A page refused for counts that run past it still says what is wrong with it.
            if (mPage->get_LogicalPageNumber() == n && mPage->get_Body() && !mPage->get_LayoutFits())
                mPage->Diagnose(stream, level);
            return false;
        }
        bool pageOk = mPage->Diagnose(stream, level);
        if (mKeyPoints && mInventory) {
            const bool big = mInventory->IsBig(n);
            const bool first = mInventory->IsFirstBig(n);
            // The page may have moved: the key points read it again.
            mPage->Load(n, false);
            if (!mKeyPoints->Check(stream, level, n, mPage->FirstValue(), first, big)) pageOk = false;
        }
        if (!pageOk) {
            ok = false;
            if (level == 0) break;
        }
    }
    return ok;
}

}  // namespace brik
