#include "Services/Seams/ObjectUpkeep.h"

#include <atomic>

#include "Exceptions/Exceptions.h"

namespace brik {

namespace {

bool NoTableDiagnose(I_Table*, I_OStream*, u32, Node_Explain*) { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Table diagnose"); }
void NoTableCompact(I_Table*) { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Table compact"); }
void NoTableDefragment(I_Table*) { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Table defragment"); }
void NoTableReindex(I_Table*) { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Table reindex"); }
void NoTableRepair(I_Table*) { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Table repair"); }
void NoKeyValueCompact(I_KeyValue*) { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Key-value compact"); }

const ObjectUpkeep kDefaults{&NoTableDiagnose, &NoTableCompact,     &NoTableDefragment, &NoTableReindex,
                             &NoTableRepair,   nullptr,            &NoKeyValueCompact, nullptr,
                             nullptr,          nullptr};

std::atomic<const ObjectUpkeep*> gUpkeep{&kDefaults};

}  // namespace

void SetObjectUpkeep(const ObjectUpkeep* upkeep) { gUpkeep.store(upkeep ? upkeep : &kDefaults); }

const ObjectUpkeep& GetObjectUpkeep() { return *gUpkeep.load(); }

}  // namespace brik
