#include "Indexes/Sorters/TableSorter.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "Exceptions/Exceptions.h"
#include "Exceptions/IgnoredErrors.h"
#include "Indexes/Core/I_Index.h"
#include "Interfaces/I_IndexIterator.h"
#include "Indexes/SortMaps/I_SM.h"
#include "Indexes/SortMaps/MapSet.h"
#include "Indexes/SortMaps/MapSet_OnJoin.h"
#include "Indexes/SortMaps/SM_Imp.h"
#include "Indexes/Sorters/I_ValueSorter.h"
#include "Indexes/Sorters/ValueSorter.h"
#include "Interfaces/I_Table.h"
#include "Services/Seams/TableSorter.h"
#include "Sets/RowSet.h"
#include "Interfaces/I_FieldEx.h"
#include "Interfaces/I_FldStorage.h"
#include "System/SystemUtils.h"
#include "Interfaces/I_TableStorage.h"
#include "Interfaces/I_TableStorage_Join.h"
#include "Values/I_Value.h"

namespace brik {

namespace {

// How many times the first item's key fill is tried before its failure passes on.
constexpr int kFillAttempts = 3;

I_FieldEx* FieldEx(I_Field* field) { return QueryInterfaceAs<I_FieldEx>(field, iid::I_FieldEx); }

I_FieldEx* OwnerOf(I_FieldEx* field) {
    I_FieldEx* owner = field ? field->get_StorageOwner() : nullptr;
    return owner ? owner : field;
}

smart_ptr<BitSet> AsBitSet(const smart_ptr<I_Set>& set, u32 maximum) {
    if (auto* bits = dynamic_cast<BitSet*>(set.get())) return smart_ptr<BitSet>(bits);
    smart_ptr<BitSet> made(new BitSet(maximum));
    smart_ptr<I_SetIterator> it = set->MakeNewIterator();
    for (REC_ID r = it->FirstItem(); r != 0; r = it->NextItem())
        if (r <= maximum) made->Append(r);
    return made;
}

}  // namespace

// ---------------------------------------------------------------- Sorter_OnTable

Sorter_OnTable::Sorter_OnTable(smart_ptr<I_Table> table, smart_ptr<I_Set> set, smart_ptr<SortOrder> order,
                               TableSorterOptions options)
    : mTable(std::move(table)),
      mSet(std::move(set)),
      mOrder(std::move(order)),
      mKeepLevelGroups(options.keepLevelGroups ? 1 : 0),
      mUseCompoundIndexes(options.useCompoundIndexes ? 1 : 0),
      mNoFastPath(options.noFastPath ? 1 : 0) {
    if (mOrder) {
        if (mTable) mOrder->ResolveFieldsByIndex(mTable.get());
        mItemCount = static_cast<u16>(mOrder->GetSortItemCount());
    }
    if (mKeepLevelGroups) mLevelGroups = smart_ptr<ArrayOfSmartPtrs<BitSet>>(new ArrayOfSmartPtrs<BitSet>(10));
}

Sorter_OnTable::~Sorter_OnTable() = default;

u32 Sorter_OnTable::PhysicalCount() const {
    I_TableStorage* storage = mTable ? mTable->get_TableStorage() : nullptr;
    return storage ? storage->get_PhysicalRecordCount() : 0;
}

void Sorter_OnTable::ClearResults() {
    mMapSet = nullptr;
    mFilter = nullptr;
    mSortedSet = nullptr;
    mGroupStarts = nullptr;
    if (mLevelGroups) mLevelGroups = smart_ptr<ArrayOfSmartPtrs<BitSet>>(new ArrayOfSmartPtrs<BitSet>(10));
}

void Sorter_OnTable::Sort() {
    ClearResults();
    if (!mOrder || mItemCount == 0 || !mSet || mSet->get_IsEmpty()) return;
    if (mItemCount == 1 && !mKeepLevelGroups && !mNoFastPath) {
        const SortItem& item = mOrder->GetSortItem(1);
        if (I_FieldEx* field = FieldEx(item.mpField)) {
            const bool indexed = field->get_IsIndexed();
            if (indexed ? SortByIndex(field, item.mAscending) : SortByValues(field, item.mAscending)) return;
        }
    }
    SortGeneral();
}

bool Sorter_OnTable::SortByIndex(I_FieldEx* field, i32 direction) {
    I_FldStorage* storage = field->get_FldStorage();
    if (!storage || (storage->get_Flags() & kFldIndexByWords)) return false;
    I_Index* index = nullptr;
    smart_ptr<I_IndexIterator> it;
    try {
        index = storage->EnsureIndex(true);
        // Hashed keys do not come in value order.
        if (!index || index->get_IsHashed()) return false;
        it = index->CreateIterator();
    } catch (const xException&) {
        return false;
    }
    if (!it) return false;

    const u32 count = mSet->get_Count();
    const u32 physical = PhysicalCount();
    mFilter = count == index->get_RecordCount() ? nullptr : AsBitSet(mSet, physical);
    smart_ptr<ArraySet> sorted(new ArraySet(count));
    smart_ptr<BitSet> starts(new BitSet(count));
    u32 position = 1;

    // NULL records are not in the index: one group of them, ascending.
    std::vector<REC_ID> nulls;
    if (field->get_Nullable()) {
        // The field's own answer within the set: a Text keeps its NULLs as empty references, and the
        // stored NULL bits of deleted records stay behind.
        if (smart_ptr<I_RowSet> found = field->FindNulls(MakeNewRowSet(mSet), 0)) {
            smart_ptr<I_SetIterator> nit = found->MakeNewIterator();
            for (REC_ID r = nit->FirstItem(); r != 0; r = nit->NextItem()) nulls.push_back(r);
        }
    }
    if (!nulls.empty()) {
        sorted->AppendItems(nulls.data(), static_cast<u32>(nulls.size()));
        starts->Append(position);
        position += static_cast<u32>(nulls.size());
    }

    const u32 remaining = count >= nulls.size() ? count - static_cast<u32>(nulls.size()) : 0;
    u32 got = 0;
    if (remaining != 0) {
        const u64 words = (static_cast<u64>(remaining) + 31) / 32;
        std::unique_ptr<u32[]> bitmap;
        if (words * 4 < getTotalSystemMemory() / 100) bitmap.reset(new u32[words]());
        if (bitmap) {
            got = it->BulkReadAllPairs(sorted->end(), bitmap.get(), remaining, mFilter.get());
            if (got > remaining) got = remaining;
            sorted->CommitAfterAppend(got);
            for (u32 i = 0; i < got; ++i)
                if (bitmap[i / 32] & (1u << (i % 32))) starts->Append(position + i);
        }
        if (got == 0) {
            bool valueStarts = true;
            bool pending = true;
            for (REC_ID r = it->First(); r != 0 && got < remaining; r = it->Next(&valueStarts)) {
                if (valueStarts) pending = true;
                if (mFilter && !mFilter->Include(r)) continue;
                sorted->Append(r);
                if (pending) starts->Append(position + got);
                pending = false;
                ++got;
            }
        }
    }

    if (direction != 1) {
        // Groups of values in reverse order, each keeping its inner order; NULLs last.
        const u32 nullCount = static_cast<u32>(nulls.size());
        const REC_ID* ids = sorted->begin();
        std::vector<std::pair<u32, u32>> groups;  // [begin, end) in ids
        for (u32 i = 0; i < got; ++i) {
            if (starts->Include(nullCount + 1 + i) || groups.empty()) groups.emplace_back(nullCount + i, nullCount + i);
            groups.back().second = nullCount + i + 1;
        }
        smart_ptr<ArraySet> reversed(new ArraySet(count));
        smart_ptr<BitSet> reversedStarts(new BitSet(count));
        u32 at = 1;
        for (auto g = groups.rbegin(); g != groups.rend(); ++g) {
            reversedStarts->Append(at);
            reversed->AppendItems(ids + g->first, g->second - g->first);
            at += g->second - g->first;
        }
        if (nullCount) {
            reversedStarts->Append(at);
            reversed->AppendItems(ids, nullCount);
        }
        sorted = reversed;
        starts = reversedStarts;
    }
    mSortedSet = sorted;
    mGroupStarts = starts;
    return true;
}

bool Sorter_OnTable::SortByValues(I_FieldEx* field, i32 direction) {
    smart_ptr<I_Value> value = field->get_Value();
    I_TableStorage* storage = mTable ? mTable->get_TableStorage() : nullptr;
    if (!value || !storage) return false;
    value = value->Clone(true);
    const u32 n = storage->get_RecordCount();
    if (n == 0) return false;
    // A set beyond the sorter's buffer (half of physical memory) takes the general path.
    const u64 entry = static_cast<u64>(value->get_Allocated()) + 8;
    if (static_cast<u64>(mSet->get_Count()) * entry > getTotalSystemMemory() / 2) return false;
    smart_ptr<I_ValueSorter> sorter;
    try {
        sorter = CreateValueSorter(nullptr, value.get());
        if (!sorter) return false;
        sorter->Prepare(n);
    } catch (const xException&) {
        return false;
    }
    smart_ptr<I_SetIterator> it = mSet->MakeNewIterator();
    for (REC_ID r = it->FirstItem(); r != 0; r = it->NextItem()) {
        field->ReadValue(r, value.get());
        sorter->Add(value.get(), r);
    }
    sorter->BuildItems();
    sorter->SortItems();
    const u32 count = mSet->get_Count();
    mSortedSet = smart_ptr<ArraySet>(new ArraySet(count));
    mGroupStarts = smart_ptr<BitSet>(new BitSet(count));
    sorter->Produce(mSortedSet.get(), mGroupStarts.get(), direction == 1 ? 1 : 0);
    return true;
}

void Sorter_OnTable::MergeCompoundItems() {
    if (!mUseCompoundIndexes || mItemCount < 2) return;
    for (u32 i = 1; i < mItemCount; ++i) {
        const SortItem item = mOrder->GetSortItem(i);
        I_FieldEx* owner = OwnerOf(FieldEx(item.mpField));
        I_Table* table = owner ? owner->get_Table() : nullptr;
        if (!owner || !table) continue;
        const u32 indexes = table->get_CompoundIndexCount();
        for (u32 c = 0; c < indexes; ++c) {
            auto* index = dynamic_cast<I_Index*>(table->get_CompoundIndex(c));
            if (!index) continue;
            const u32 k = index->get_FieldCount();
            if (k < 2 || i + k - 1 > mItemCount || index->get_Field(1) != owner) continue;
            bool covers = true;
            for (u32 j = 2; j <= k && covers; ++j) {
                const SortItem& next = mOrder->GetSortItem(i + j - 1);
                covers = next.mAscending == item.mAscending &&
                         OwnerOf(FieldEx(next.mpField)) == index->get_Field(static_cast<u16>(j));
            }
            if (!covers) continue;
            SortItem merged;
            merged.mpCompoundIndex = index;
            merged.mpTable = table;
            merged.mAscending = item.mAscending;
            mOrder->GetSortItem(i) = merged;
            for (u32 j = 1; j < k; ++j) mOrder->RemoveSortItem(i + 1);
            mItemCount = static_cast<u16>(mOrder->GetSortItemCount());
            break;
        }
    }
}

smart_ptr<I_SM> Sorter_OnTable::MapOfItem(const SortItem& item) {
    if (item.mpCompoundIndex) return GetSortMapForIndex(item.mpCompoundIndex, item.mpTable ? item.mpTable : mTable.get());
    return GetSortMapForField(OwnerOf(FieldEx(item.mpField)));
}

void Sorter_OnTable::DiscardMapAndReindex(const SortItem& item, const smart_ptr<I_SM>& map) {
    if (map) {
        try {
            if (map->get_IsOpen() && !map->get_IsReadOnly()) {
                map->Close();
                map->ThrowOut();
            }
        } catch (const xException&) {
            LogIgnored("discarding a sort map");
        }
    }
    if (item.mpCompoundIndex) {
        if (item.mpCompoundIndex->get_SortMap().get() == map.get()) item.mpCompoundIndex->put_SortMap(nullptr);
        return;
    }
    if (I_FieldEx* imp = OwnerOf(FieldEx(item.mpField))) {
        if (I_FldStorage* storage = imp->get_FldStorage())
            if (I_Index* index = storage->EnsureIndex(false))
                if (index->get_SortMap().get() == map.get()) index->put_SortMap(nullptr);
        imp->Reindex();
    }
}

void Sorter_OnTable::SortGeneral() {
    mMapSet = smart_ptr<MapSet>(new MapSet(mSet->get_Count()));
    mMapSet->FillRecIDs(mSet.get());
    MergeCompoundItems();
    const SortItem first = mOrder->GetSortItem(1);
    for (int attempt = 1;; ++attempt) {
        smart_ptr<I_SM> map;
        try {
            map = MapOfItem(first);
            // No map: the records stay in record id order.
            if (!map) return;
            mMapSet->FillKeys(map.get(), 0);
            if (mMapSet->get_Count() != 0) {
                MapSetPair* p = mMapSet->get_Pairs();
                SortPairsByKey(p, p + mMapSet->get_Count(), first.mAscending == 1 ? 1 : 0);
            }
            break;
        } catch (const xException&) {
            if (attempt >= kFillAttempts) throw;
            DiscardMapAndReindex(first, map);
        }
    }
    if (mItemCount >= 2) {
        mMapSet->CheckTies();
        SortFromLevel(2);
    }
}

void Sorter_OnTable::SortFromLevel(u32 level) {
    if (!mMapSet) return;
    for (; level <= mItemCount; ++level) {
        if (mLevelGroups) {
            smart_ptr<I_Set> starts = get_GroupStarts();
            if (auto* bits = dynamic_cast<BitSet*>(starts.get())) mLevelGroups->AddItem(bits);
        }
        if (mMapSet->get_Sorted() && !mMapSet->get_HasTies()) return;
        if (!SortByItem(mOrder->GetSortItem(level))) return;
    }
}

bool Sorter_OnTable::SortByItem(const SortItem& item) {
    smart_ptr<I_SM> map = MapOfItem(item);
    if (!map) return false;
    mMapSet->Refine(map.get(), item.mAscending == 1 ? 1 : 0, 0);
    return true;
}

void Sorter_OnTable::AddSortItems(smart_ptr<SortOrder> order) {
    if (!order || !mOrder) return;
    const u32 c = mItemCount;
    for (const SortItem& item : *order) mOrder->AddSortItem(item);
    if (mTable) mOrder->ResolveFieldsByIndex(mTable.get());
    mItemCount = static_cast<u16>(mOrder->GetSortItemCount());
    if (!mMapSet) {
        // A fast path left no map set: sort again by every item.
        Sort();
        return;
    }
    SortFromLevel(c + 1);
}

smart_ptr<I_Set> Sorter_OnTable::get_SortedSet() {
    if (mSortedSet) return smart_ptr<I_Set>(mSortedSet.get());
    if (!mMapSet) return nullptr;
    return smart_ptr<I_Set>(mMapSet->MakeArraySet().get());
}

smart_ptr<I_Set> Sorter_OnTable::get_GroupStarts() {
    if (mGroupStarts) return smart_ptr<I_Set>(mGroupStarts.get());
    if (!mMapSet) return nullptr;
    return smart_ptr<I_Set>(mMapSet->MakeGroupStarts().get());
}

// ---------------------------------------------------------------- Sorter_OnJoin

Sorter_OnJoin::Sorter_OnJoin(smart_ptr<I_Table> joinTable, smart_ptr<I_Set> rows, smart_ptr<SortOrder> order,
                             bool keepLevelGroups)
    : Sorter_OnTable(std::move(joinTable), std::move(rows), std::move(order), {keepLevelGroups, false, true}) {}

namespace {

// The rows of a join table storage seen as I_JoinRows: the storage answers its own face under the
// same interface id, so it is read through its row accessors.
class JoinStorageRows : public I_JoinRows {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(JoinStorageRows)
  public:
    explicit JoinStorageRows(I_TableStorage_Join* storage) : mStorage(storage) {}
    JoinStorageRows(const JoinStorageRows&) = delete;
    JoinStorageRows& operator=(const JoinStorageRows&) = delete;

    u32 get_JoinedTableCount() const override { return mStorage->get_TableCount(); }
    bool ReadRow(REC_ID row, REC_ID* ids) override {
        if (row == 0 || row > mStorage->get_RecordCount()) return false;
        for (u32 c = 0; c < mStorage->get_TableCount(); ++c) ids[c] = mStorage->get_RecID(row - 1, c);
        return true;
    }
    // A join table's field copies carry their joined table's number.
    u32 get_TableNumberOf(const I_Field* field) const override {
        auto* ex = dynamic_cast<const I_FieldEx*>(field);
        return ex ? ex->get_JoinColumnIndex() : 0;
    }

  private:
    smart_ptr<I_TableStorage_Join> mStorage;
};

}  // namespace

I_JoinRows* Sorter_OnJoin::Rows() const {
    I_TableStorage* storage = mTable ? mTable->get_TableStorage() : nullptr;
    if (!storage) return nullptr;
    if (auto* rows = dynamic_cast<I_JoinRows*>(storage)) return rows;
    if (auto* join = dynamic_cast<I_TableStorage_Join*>(storage)) {
        if (!mJoinRows) mJoinRows = smart_ptr<I_JoinRows>(new JoinStorageRows(join));
        return mJoinRows.get();
    }
    // A storage that answers the rows face itself under the join id.
    return QueryInterfaceAs<I_JoinRows>(storage, iid::I_TableStorage_Join);
}

u32 Sorter_OnJoin::TableNumberOf(const SortItem& item, I_FieldEx* field, I_FieldEx* owner) const {
    if (field == owner) return 0;
    I_JoinRows* rows = Rows();
    const u32 t = rows ? rows->get_TableNumberOf(field) : 0;
    return t != 0 ? t : item.mJoinTableNumber;
}

void Sorter_OnJoin::Sort() {
    ClearResults();
    I_TableStorage* storage = mTable ? mTable->get_TableStorage() : nullptr;
    I_JoinRows* rows = Rows();
    if (!storage || !rows || storage->get_RecordCount() == 0 || !mOrder || mItemCount == 0 || !mSet) return;
    // Kept: the join's own fields are sorted by their values, not through an index.
    for (SortItem& item : *mOrder) {
        I_FieldEx* field = FieldEx(item.mpField);
        if (field && OwnerOf(field) == field)
            field->put_Indexed(false);
    }
    const SortItem first = mOrder->GetSortItem(1);
    I_FieldEx* field = FieldEx(first.mpField);
    I_FieldEx* owner = OwnerOf(field);
    smart_ptr<I_SM> map = GetSortMapForField(owner);
    if (!map) return;
    smart_ptr<MapSet_OnJoin> pairs(new MapSet_OnJoin(mSet->get_Count(), smart_ptr<I_JoinRows>(rows)));
    pairs->FillRecIDs(mSet.get());
    pairs->FillKeys(map.get(), TableNumberOf(first, field, owner));
    if (pairs->get_Count() != 0) {
        MapSetPair* p = pairs->get_Pairs();
        SortPairsByKey(p, p + pairs->get_Count(), first.mAscending == 1 ? 1 : 0);
    }
    mMapSet = smart_ptr<MapSet>(pairs.get());
    if (mItemCount >= 2) {
        mMapSet->CheckTies();
        SortFromLevel(2);
    }
}

bool Sorter_OnJoin::SortByItem(const SortItem& item) {
    I_FieldEx* field = FieldEx(item.mpField);
    I_FieldEx* owner = OwnerOf(field);
    smart_ptr<I_SM> map = GetSortMapForField(owner);
    if (!map) return false;
    mMapSet->Refine(map.get(), item.mAscending == 1 ? 1 : 0, TableNumberOf(item, field, owner));
    return true;
}

// ---------------------------------------------------------------- factories

I_TableSorter* CreateTableSorter(smart_ptr<I_Table> table, smart_ptr<I_Set> set, smart_ptr<SortOrder> order,
                                 TableSorterOptions options) {
    return new Sorter_OnTable(std::move(table), std::move(set), std::move(order), options);
}

I_TableSorter* CreateJoinSorter(smart_ptr<I_Table> joinTable, smart_ptr<SortOrder> order, bool keepLevelGroups) {
    smart_ptr<I_Set> rows;
    if (I_TableStorage* storage = joinTable ? joinTable->get_TableStorage() : nullptr)
        if (smart_ptr<I_RowSet> selection = storage->get_Selection()) rows = selection->get_Set();
    return new Sorter_OnJoin(std::move(joinTable), std::move(rows), std::move(order), keepLevelGroups);
}

namespace {

// A field's distinct search: one ascending item, compound indexes allowed, never a fast path.
SortedRecords SortForDistinct(I_Field* field, smart_ptr<I_Set> records, u32, u32) {
    SortedRecords result;
    if (!field || !records) return result;
    smart_ptr<SortOrder> order = makeNewSortOrder();
    SortItem item;
    item.mpField = field;
    order->AddSortItem(item);
    smart_ptr<I_TableSorter> sorter(
        CreateTableSorter(smart_ptr<I_Table>(field->get_Table()), records, order, {false, true, true}));
    sorter->Sort();
    smart_ptr<I_Set> sorted = sorter->get_SortedSet();
    smart_ptr<I_Set> starts = sorter->get_GroupStarts();
    if (!sorted) return result;
    smart_ptr<I_SetIterator> it = sorted->MakeNewIterator();
    u32 position = 1;
    for (REC_ID r = it->FirstItem(); r != 0; r = it->NextItem(), ++position) {
        result.ids.push_back(r);
        result.newValue.push_back(starts ? starts->Include(position) : position == 1);
    }
    return result;
}

}  // namespace

void InstallTableSorter() { SetTableSorter(&SortForDistinct); }

}  // namespace brik
