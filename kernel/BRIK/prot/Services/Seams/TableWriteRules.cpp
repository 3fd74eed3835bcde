#include "Services/Seams/TableWriteRules.h"

#include <atomic>

#include "Exceptions/Exceptions.h"
#include "Services/Seams/FullText.h"
#include "Interfaces/I_KeyValue.h"
#include "Strings/String.h"

namespace brik {

namespace {

TableWriteRules gDefaultRules;
TableWriteRules* gRules = nullptr;
std::atomic<KeyValueForTableMaker> gKeyValueMaker{nullptr};

}  // namespace

smart_ptr<I_KeyValue> TableWriteRules::MakeKeyValueForTable(I_Table* table, u32 id, const String& name,
                                                            bool inMemory) {
    KeyValueForTableMaker maker = gKeyValueMaker.load();
    if (!maker) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "KeyValue_ForTable");
    return maker(table, id, name, inMemory);
}

bool TableWriteRules::ApplyFormula(I_Field*, smart_ptr<I_Value>, I_Set*) { return false; }
void TableWriteRules::NoteLastInsertedRecID(I_Database*, REC_ID) {}
void TableWriteRules::NotifyFts(I_Table* table, REC_ID r, u32 kind) { NotifyFtsRecordChange(table, r, kind); }
void TableWriteRules::MarkFtsDirty(I_Table* table) { MarkIndexesDirty(table); }
void TableWriteRules::ClearFts(I_Table* table) { ClearTableFtsIndexes(table); }

TableWriteRules& GetTableWriteRules() { return gRules ? *gRules : gDefaultRules; }

void SetTableWriteRules(TableWriteRules* rules) { gRules = rules; }

void SetKeyValueForTableMaker(KeyValueForTableMaker maker) { gKeyValueMaker.store(maker); }

}  // namespace brik
