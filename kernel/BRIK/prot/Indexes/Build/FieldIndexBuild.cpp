#include "Indexes/Build/FieldIndexBuild.h"

#include <algorithm>
#include <vector>

#include "Exceptions/Exceptions.h"
#include "Indexes/Core/I_Index.h"
#include "Indexes/Core/Index_Imp.h"
#include "Indexes/KeyPoints/I_KeyPoints.h"
#include "Indexes/SortMaps/MapSet.h"
#include "Indexes/SortMaps/MapSet_OnJoin.h"
#include "Indexes/SortMaps/SM_OnFieldFile.h"
#include "Indexes/Sorters/I_ValueSorter.h"
#include "Indexes/Sorters/ValueSorter.h"
#include "Interfaces/I_Table.h"
#include "Services/Seams/JoinRowEvaluation.h"
#include "Sets/BitSet.h"
#include "Sets/RowSet.h"
#include "Interfaces/I_FieldEx.h"
#include "Interfaces/I_FldStorage.h"
#include "System/SystemUtils.h"
#include "Interfaces/I_TableStorage.h"
#include "Values/I_Value.h"

namespace brik {

namespace {

bool TakesBulkRoad(u32 type) {
    switch (type) {
        case kTypeByte:
        case kTypeShort:
        case kTypeUShort:
        case kTypeMedium:
        case kTypeUMedium:
        case kTypeLong:
        case kTypeULong:
        case kTypeDate:
        case kTypeTime: return true;
        default: return false;
    }
}

smart_ptr<I_Set> AllRecords(I_TableStorage* storage) {
    smart_ptr<I_RowSet> rows = storage ? storage->get_Selection() : nullptr;
    return rows ? rows->get_Set() : nullptr;
}

// The records of set whose value is NULL; null when there are none.
smart_ptr<I_Set> NullsWithin(I_FieldEx* field, const smart_ptr<I_Set>& set) {
    // The field's own answer (a Text keeps its NULLs as empty references); a scan, not the index
    // being built.
    smart_ptr<I_RowSet> found = field && set ? field->FindNulls(MakeNewRowSet(set), 1) : nullptr;
    smart_ptr<I_Set> within = found ? found->get_Set() : nullptr;
    if (!within || within->get_IsEmpty()) return nullptr;
    return within;
}

// One insert per record, in the set's order.
void AddEachRecord(I_FieldEx* field, I_Index* index, I_Set* set) {
    smart_ptr<I_Value> v = field->get_Value()->Clone(false);
    smart_ptr<I_SetIterator> it = set->MakeNewIterator();
    for (REC_ID r = it->FirstItem(); r != 0; r = it->NextItem()) {
        field->ReadValue(r, v.get());
        index->AddRecord(v.get(), r);
    }
}

void BulkRoad(I_FieldEx* field, I_Index* index, I_Set* set, u32 n) {
    auto* imp = dynamic_cast<Index_Imp*>(index);
    // Past a quarter of physical memory the pairs would not fit: one insert per record still
    // leaves a complete index.
    // A hashed index keeps hashes, not the values the pairs' keys stand for.
    if (!imp || index->get_IsHashed() || static_cast<u64>(n) * 8 >= getTotalSystemMemory() / 4) {
        AddEachRecord(field, index, set);
        return;
    }
    smart_ptr<MapSet> pairs(new MapSet(n));
    pairs->FillRecIDs(set);
    // The map covers every record id the set may hold.
    I_Table* table = field->get_Table();
    I_TableStorage* storage = table ? table->get_TableStorage() : nullptr;
    smart_ptr<I_SM> map(new SM_OnFieldFile(field, storage ? storage->get_PhysicalRecordCount() : 0));
    pairs->FillKeys(map.get(), 0);
    MapSetPair* p = pairs->get_Pairs();
    SortPairsForLoad(p, p + pairs->get_Count(), !index->get_IsUnique());
    imp->LoadFromSortedPairs(pairs.get());
}

void BatchRoad(I_FieldEx* field, I_Index* index, I_Set* set) {
    smart_ptr<I_Value> v = field->get_Value()->Clone(true);
    I_Table* table = field->get_Table();
    I_TableStorage* storage = table ? table->get_TableStorage() : nullptr;
    const u32 m = storage ? storage->get_RecordCount() : 0;
    smart_ptr<I_ValueSorter> sorter;
    if (m != 0) sorter = CreateValueSorter(index, field->get_Value().get());
    if (!sorter) {
        AddEachRecord(field, index, set);
        return;
    }
    sorter->Prepare(m);
    smart_ptr<I_SetIterator> it = set->MakeNewIterator();
    u32 k = 0;
    for (REC_ID r = it->FirstItem(); r != 0; r = it->NextItem()) {
        field->ReadValue(r, v.get());
        sorter->Add(v.get(), r);
        ++k;
    }
    sorter->FlushToIndex();
    // The by-words sorter inserts words, which counts no record.
    if (gIndex_Opt4_Allowed && sorter->get_IsByWords()) index->AddToRecordCount(static_cast<i32>(k));
}

void JoinFill(I_FieldEx* field, I_Index* index, I_Set* set, I_JoinRows* rows) {
    if (set->get_Count() == 0) return;
    smart_ptr<I_Value> v = field->get_Value()->Clone(true);
    const u32 tables = rows->get_JoinedTableCount();
    std::vector<REC_ID> ids(tables ? tables : 1, 0);
    const u32 t = rows->get_TableNumberOf(field);
    if (t > tables) throw xInternalError(ERR_INTERNAL_ERROR, "Joined table number outside the join");
    smart_ptr<I_SetIterator> it = set->MakeNewIterator();
    for (REC_ID w = it->FirstItem(); w != 0; w = it->NextItem()) {
        std::fill(ids.begin(), ids.end(), 0);
        rows->ReadRow(w, ids.data());
        if (t != 0) {
            const REC_ID r = ids[t - 1];
            if (r != 0)
                field->ReadValue(r, v.get());
            else
                v->put_IsNull(true);
        } else {
            EvaluateOnJoinRow(field, ids.data(), tables, v.get());
        }
        index->AddRecord(v.get(), w);
    }
}

}  // namespace

void SortPairsForLoad(MapSetPair* first, MapSetPair* last, bool byRecID) {
    SortPairsByKey(first, last, 1);
    if (!byRecID) return;
    for (MapSetPair* q = first; q != last;) {
        MapSetPair* r = q + 1;
        while (r != last && r->key == q->key) ++r;
        if (r - q > 1) std::sort(q, r, [](const MapSetPair& a, const MapSetPair& b) { return a.recID < b.recID; });
        q = r;
    }
}

void FillIndexFromField(I_FieldEx* field, smart_ptr<I_Index> index, smart_ptr<I_Set> set) {
    if (!field || !index) return;
    u32 nulls = 0;
    if (set && field->get_Nullable()) {
        if (smart_ptr<I_Set> n = NullsWithin(field, set)) {
            set = set->SymmetricDifference(smart_ptr<I_Set const>(n.get()));
            nulls = n->get_Count();
        }
    }
    if (set && set->get_Count() != 0) {
        const u32 n = set->get_Count();
        if (TakesBulkRoad(field->get_Value()->get_Type()))
            BulkRoad(field, index.get(), set.get(), n);
        else
            BatchRoad(field, index.get(), set.get());
    }
    if (nulls != 0) index->AddToRecordCount(static_cast<i32>(nulls));
}

void BuildFieldIndex(I_FieldEx* field, smart_ptr<I_Index> index, smart_ptr<I_Set> set) {
    if (!field || !index) return;
    I_Table* table = field->get_Table();
    if (!table) return;
    // An open index is made anew too: its file cannot be created while open.
    if (index->get_IsOpen()) index->Close();
    index->Create();
    I_TableStorage* storage = table->get_TableStorage();
    if (!storage || storage->get_RecordCount() == 0) return;
    if (!set) set = AllRecords(storage);
    if (!set) return;
    if (auto* rows = QueryInterfaceAs<I_JoinRows>(storage, iid::I_TableStorage_Join))
        JoinFill(field, index.get(), set.get(), rows);
    else
        FillIndexFromField(field, index, set);
    index->Flush();
}

}  // namespace brik
