// Finding, making and building the sort map of a field or of a compound index.
#include <algorithm>
#include <utility>
#include <vector>

#include "Exceptions/Exceptions.h"
#include "Exceptions/IgnoredErrors.h"
#include "Indexes/Core/I_Index.h"
#include "Indexes/SortMaps/SM_Imp.h"
#include "Indexes/SortMaps/SM_OnFieldFile.h"
#include "Interfaces/I_Table.h"
#include "Sets/RowSet.h"
#include "Interfaces/I_FieldEx.h"
#include "Interfaces/I_FldStorage.h"
#include "Interfaces/I_TableStorage.h"
#include "Values/I_Value.h"

namespace brik {

namespace {

// Above this many records a map of a table that cannot keep files of its own still goes to a file.
constexpr u32 kArrayMapLimit = 99999;

I_TableStorage* StorageOfTable(I_Table* table) { return table ? table->get_TableStorage() : nullptr; }

I_TableStorage* StorageOfField(I_FieldEx* field) { return field ? StorageOfTable(field->get_Table()) : nullptr; }

u32 PhysicalCount(I_TableStorage* storage) { return storage ? storage->get_PhysicalRecordCount() : 0; }

// The field's index, loaded when the field is marked indexed and has none yet.
I_Index* IndexOfField(I_FieldEx* field) {
    I_FldStorage* storage = field ? field->get_FldStorage() : nullptr;
    return storage ? storage->EnsureIndex(true) : nullptr;
}

bool IsTemporaryTable(I_Table* table) {
    try {
        return table->get_IsTemporary();
    } catch (const xFeatureError&) {
        return false;
    }
}

smart_ptr<I_SM> MakeArrayMap(u32 n, u32 itemSize) {
    switch (itemSize) {
        case 1: return smart_ptr<I_SM>(new SM_OnArray_T<u8>(n));
        case 2: return smart_ptr<I_SM>(new SM_OnArray_T<u16>(n));
        default: return smart_ptr<I_SM>(new SM_OnArray_T<u32>(n));
    }
}

smart_ptr<I_SM> MakeFileMap(smart_ptr<I_File> file, u32 n, u32 itemSize) {
    if (!file) return nullptr;
    switch (itemSize) {
        case 1: return smart_ptr<I_SM>(new SM_OnFile_1(std::move(file), n));
        case 2: return smart_ptr<I_SM>(new SM_OnFile_2(std::move(file), n));
        default: return smart_ptr<I_SM>(new SM_OnFile_4(std::move(file), n));
    }
}

// Whether the storage keeps a map in a file (else in memory), by its type, the table and the count.
bool WantsFileMap(I_TableStorage* storage, I_Table* table, u32 n) {
    // A table of the default storage type lives on the database's disk volumes.
    const u32 type = storage->get_StorageType();
    if (type != kTableStorage_Disk && type != kTableStorage_Default) return false;
    bool readOnly = false;
    try {
        readOnly = storage->get_IsReadOnly();
    } catch (const xFeatureError&) {
        LogIgnored("asking a table storage whether it is read-only");
    }
    if (!IsTemporaryTable(table) && !readOnly) return true;
    return n > kArrayMapLimit;
}

// A cached map is used while it exists and covers n records; any other map is let go.
smart_ptr<I_SM> Validate(smart_ptr<I_SM> map, u32 n) {
    if (!map) return nullptr;
    try {
        if (!map->get_Exists()) return nullptr;
        if (!map->get_IsOpen()) map->Open();
        if (map->get_Count() == n) return map;
    } catch (const xException&) {
        LogIgnored("checking a cached sort map");
    }
    try {
        if (map->get_IsOpen()) map->Close();
    } catch (const xException&) {
        LogIgnored("closing a stale sort map");
    }
    try {
        map->ThrowOut();
    } catch (const xException&) {
        LogIgnored("throwing out a stale sort map");
    }
    return nullptr;
}

// Creates the map, fills it with the index's ordinals and flushes it; a feature error passes on, any
// other failure gives no map.
smart_ptr<I_SM> FillFromIndex(smart_ptr<I_SM> map, I_Index* index) {
    try {
        map->Create();
        FillSortMapFromIndex(index, map.get());
        map->Flush();
        return map;
    } catch (const xException& e) {
        try {
            if (map->get_IsOpen()) map->Close();
            map->ThrowOut();
        } catch (const xException&) {
            LogIgnored("throwing out a sort map that could not be filled");
        }
        if (index && index->get_SortMap().get() == map.get()) index->put_SortMap(nullptr);
        if (dynamic_cast<const xFeatureError*>(&e)) throw;
        return nullptr;
    }
}

// Ordinals from the field's values themselves, for an index whose walk is not in value order (hashed).
smart_ptr<I_SM> FillFromValues(smart_ptr<I_SM> map, I_FieldEx* field) {
    I_TableStorage* storage = StorageOfField(field);
    smart_ptr<I_RowSet> rows = storage ? storage->get_Selection() : nullptr;
    std::vector<std::pair<smart_ptr<I_Value>, REC_ID>> values;
    if (rows) {
        smart_ptr<I_SetIterator> it = rows->MakeNewIterator();
        for (REC_ID r = it->FirstItem(); r != 0; r = it->NextItem()) {
            smart_ptr<I_Value> v = field->get_Value()->Clone(false);
            field->ReadValue(r, v.get());
            if (!v->get_IsNull()) values.emplace_back(std::move(v), r);
        }
    }
    std::stable_sort(values.begin(), values.end(),
                     [](const auto& a, const auto& b) { return a.first->Compare(*b.first) < 0; });
    const u32 n = map->get_Count();
    std::vector<u32> keys(n, 0);
    u32 ordinal = 0;
    for (size_t i = 0; i < values.size(); ++i) {
        if (i == 0 || values[i].first->Compare(*values[i - 1].first) != 0) ++ordinal;
        if (values[i].second <= n) keys[values[i].second - 1] = ordinal;
    }
    try {
        map->Create();
        map->WriteAllKeys(keys.data(), n);
        map->Flush();
        return map;
    } catch (const xException& e) {
        try {
            if (map->get_IsOpen()) map->Close();
            map->ThrowOut();
        } catch (const xException&) {
            LogIgnored("throwing out a sort map that could not be filled");
        }
        if (dynamic_cast<const xFeatureError*>(&e)) throw;
        return nullptr;
    }
}

}  // namespace

smart_ptr<I_SM> CreateSortMapForField(I_FieldEx* field) {
    if (!field) return nullptr;
    smart_ptr<I_Value> v = field->get_Value();
    I_Table* table = field->get_Table();
    I_TableStorage* storage = StorageOfTable(table);
    if (!v || !storage) return nullptr;
    const u32 n = PhysicalCount(storage);
    I_FldStorage* fieldStorage = field->get_FldStorage();
    I_Index* index = fieldStorage ? fieldStorage->EnsureIndex(false) : nullptr;
    smart_ptr<I_SM> map;
    const VALUE_CATEGORY category = v->get_Category();
    if (v->get_Allocated() <= 4 &&
        (category == vcInteger || category == vcUInteger || category == vcDate || category == vcTime)) {
        map = smart_ptr<I_SM>(new SM_OnFieldFile(field, n));
    } else {
        const u32 allocated = v->get_Allocated();
        const u32 itemSize = allocated == 1 ? 1 : allocated == 2 ? 2 : 4;
        if (!WantsFileMap(storage, table, n)) {
            map = MakeArrayMap(n, itemSize);
        } else {
            if (!index) return nullptr;
            // Named by the field, so the maps of two fields never share a file.
            map = MakeFileMap(storage->MakeFile(kFileKindSortMap, field->get_ID(), 0, true, IsTemporaryTable(table)), n,
                              itemSize);
            // A storage that cannot make the file keeps the map in memory.
            if (!map) map = MakeArrayMap(n, itemSize);
        }
    }
    if (map && index) index->put_SortMap(map);
    return map;
}

smart_ptr<I_SM> BuildSortMapForField(I_FieldEx* field) {
    if (!field) return nullptr;
    smart_ptr<I_Value> v = field->get_Value();
    const bool ownValues = v && v->get_Allocated() <= 4 &&
                           (v->get_Category() == vcInteger || v->get_Category() == vcUInteger ||
                            v->get_Category() == vcDate || v->get_Category() == vcTime);
    if (!ownValues) {
        I_FieldEx* owner = field->get_StorageOwner();
        (owner ? owner : field)->ForceIndexed();
    }
    smart_ptr<I_SM> map = CreateSortMapForField(field);
    if (!map || !map->get_HoldsOrdinals()) return map;
    I_Index* index = IndexOfField(field);
    if (!index) return nullptr;
    if (index->get_IsHashed()) return FillFromValues(map, field);
    return FillFromIndex(map, index);
}

smart_ptr<I_SM> GetSortMapForField(I_FieldEx* field) {
    if (!field) return nullptr;
    const u32 n = PhysicalCount(StorageOfField(field));
    smart_ptr<I_SM> map;
    if (I_Index* index = IndexOfField(field)) map = index->get_SortMap();
    if (!map) map = CreateSortMapForField(field);
    map = Validate(std::move(map), n);
    if (map) return map;
    return BuildSortMapForField(field);
}

smart_ptr<I_SM> CreateSortMapForIndex(I_Index* index, I_Table* table) {
    I_TableStorage* storage = StorageOfTable(table);
    if (!index || !storage) return nullptr;
    // Kept in memory: a compound index gives no id that names a file of its own among the field maps.
    smart_ptr<I_SM> map = MakeArrayMap(PhysicalCount(storage), 4);
    index->put_SortMap(map);
    return map;
}

smart_ptr<I_SM> BuildSortMapForIndex(I_Index* index, I_Table* table) {
    smart_ptr<I_SM> map = CreateSortMapForIndex(index, table);
    if (!map) return nullptr;
    return FillFromIndex(map, index);
}

smart_ptr<I_SM> GetSortMapForIndex(I_Index* index, I_Table* table) {
    if (!index || !table) return nullptr;
    const u32 n = PhysicalCount(StorageOfTable(table));
    smart_ptr<I_SM> map = Validate(index->get_SortMap(), n);
    if (map) return map;
    return BuildSortMapForIndex(index, table);
}

}  // namespace brik
