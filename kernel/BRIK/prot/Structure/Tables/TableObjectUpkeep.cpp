#include "Services/Seams/ObjectUpkeep.h"
#include "Structure/KeyValues/I_KeyValueEx.h"
#include "Structure/Tables/Table.h"

namespace brik {

namespace {

// Tables other than the table class (stand-ins) have no upkeep of their own.
Table& UpkeepTableOf(I_Table* table) {
    auto* own = dynamic_cast<Table*>(table);
    if (!own) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Table upkeep");
    return *own;
}

bool DiagnoseTable(I_Table* table, I_OStream* stream, u32 level, Node_Explain* explain) {
    return UpkeepTableOf(table).DiagnoseToStream(stream, level, explain);
}
void CompactTable(I_Table* table) { UpkeepTableOf(table).Compact(); }
void DefragmentTable(I_Table* table) { UpkeepTableOf(table).Defragment(); }
void ReindexTable(I_Table* table) { UpkeepTableOf(table).Reindex(); }
void RepairTable(I_Table* table) { UpkeepTableOf(table).RepairContent(); }

void CompactKeyValue(I_KeyValue* keyValue) {
    auto* own = dynamic_cast<I_KeyValueEx*>(keyValue);
    if (!own) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Key-value compact");
    own->Compact();
}

// Links and the key-values' diagnose answer themselves (null entries).
const ObjectUpkeep kObjectUpkeep{&DiagnoseTable, &CompactTable, &DefragmentTable, &ReindexTable, &RepairTable,
                                 nullptr,        &CompactKeyValue, nullptr,        nullptr,       nullptr};

}  // namespace

void InstallObjectUpkeep() { SetObjectUpkeep(&kObjectUpkeep); }

}  // namespace brik
