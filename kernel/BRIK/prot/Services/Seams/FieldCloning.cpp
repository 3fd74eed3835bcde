#include "Services/Seams/FieldCloning.h"

#include <atomic>

#include "Exceptions/Exceptions.h"

namespace brik {

namespace {
std::atomic<FieldCloner> gCloner{nullptr};
}  // namespace

void SetFieldCloner(FieldCloner cloner) { gCloner.store(cloner); }

void InitClonedField(I_FieldEx* field, I_Field* source, I_Table* table) {
    FieldCloner cloner = gCloner.load();
    if (!cloner) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Field cloning");
    cloner(field, source, table);
}

}  // namespace brik
