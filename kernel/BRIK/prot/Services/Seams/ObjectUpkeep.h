// The upkeep of single tables and key-values that the database's own upkeep walks over: their
// self-check, compaction, defragmentation, index rebuild and repair. Until the table and
// key-value classes install theirs (SetObjectUpkeep) each raises xFeatureError 0xA000 naming
// what is missing. The link entries and the key-value diagnose are null by default: those objects
// answer them themselves (Link_Imp, I_KeyValue::Diagnose).
#pragma once

#include "Base/Types.h"

namespace brik {

struct I_Table;
struct I_KeyValue;
struct I_Link;
struct I_OStream;
class Node_Explain;

struct ObjectUpkeep {
    // True when no problem was found; the stream may be null (stop at the first problem).
    bool (*diagnoseTable)(I_Table* table, I_OStream* stream, u32 level, Node_Explain* explain);
    void (*compactTable)(I_Table* table);
    void (*defragmentTable)(I_Table* table);
    void (*reindexTable)(I_Table* table);
    // Without the storage check (the database has made it).
    void (*repairTable)(I_Table* table);
    bool (*diagnoseKeyValue)(I_KeyValue* keyValue, I_OStream* stream, u32 level);
    void (*compactKeyValue)(I_KeyValue* keyValue);
    bool (*diagnoseLink)(I_Link* link, I_OStream* stream, u32 level);
    void (*compactLink)(I_Link* link);
    void (*defragmentLink)(I_Link* link);
};

// Null puts back the defaults; the upkeep must outlive its use.
void SetObjectUpkeep(const ObjectUpkeep* upkeep);
const ObjectUpkeep& GetObjectUpkeep();

}  // namespace brik
