#include "Services/Seams/FullText.h"

#include "Exceptions/Exceptions.h"

namespace brik {

void ReleaseTableFtsManager(I_Table*) {}

FtsManager* MakeTableFtsManager(I_Table*) { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Full-text search"); }

void NotifyFtsRecordChange(I_Table*, REC_ID, u32) {}

void RemoveFieldFromFtsIndexes(I_Table*, u16) {}

void MarkIndexesDirty(I_Table*) {}

void ClearTableFtsIndexes(I_Table*) {}

}  // namespace brik
