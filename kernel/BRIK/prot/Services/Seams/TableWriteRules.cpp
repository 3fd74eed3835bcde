#include "Services/Seams/TableWriteRules.h"

#include "Exceptions/Exceptions.h"
#include "Services/Seams/FullText.h"

namespace brik {

namespace {

TableWriteRules gDefaultRules;
TableWriteRules* gRules = nullptr;

}  // namespace

I_Trigger* TableWriteRules::TriggerOf(I_Table*, u16, u16, bool) { return nullptr; }
void TableWriteRules::CheckInsert(I_Table*) {}
void TableWriteRules::CheckDelete(I_Table*, REC_ID) {}
PositionList TableWriteRules::AffectedConstraints(I_Table*, const PositionList&) { return {}; }
PositionList TableWriteRules::ConstraintFields(I_Table*, const PositionList&) { return {}; }
bool TableWriteRules::IsUniqueConstraint(I_Table*, u32) { return false; }
void TableWriteRules::CheckBeforeUpdate(I_Table*, u32, REC_ID) {}
void TableWriteRules::CheckBeforeBulkUpdate(I_Table*, u32, I_Set*) {}
void TableWriteRules::AfterUpdate(I_Table*, u32, REC_ID) {}
void TableWriteRules::RemoveConstraintNamed(I_Table*, const String&) {}

smart_ptr<I_KeyValue> TableWriteRules::MakeKeyValueForTable(I_Table*, u32, const String&, bool) {
    throw xFeatureError(0xA000, "KeyValue_ForTable");
}

void TableWriteRules::DropLink(I_Database*, I_Link*) {}
bool TableWriteRules::ApplyFormula(I_Field*, smart_ptr<I_Value>, I_Set*) { return false; }
void TableWriteRules::NoteLastInsertedRecID(I_Database*, REC_ID) {}
void TableWriteRules::NotifyFts(I_Table* table, REC_ID r, u32 kind) { NotifyFtsRecordChange(table, r, kind); }
void TableWriteRules::MarkFtsDirty(I_Table* table) { MarkIndexesDirty(table); }
void TableWriteRules::ClearFts(I_Table* table) { ClearTableFtsIndexes(table); }

TableWriteRules& GetTableWriteRules() { return gRules ? *gRules : gDefaultRules; }

void SetTableWriteRules(TableWriteRules* rules) { gRules = rules; }

}  // namespace brik
