#include "Services/Seams/FieldCloning.h"

#include <atomic>

#include "Exceptions/Exceptions.h"

namespace brik {

namespace {
std::atomic<FieldCloner> gFieldCloner{nullptr};
}  // namespace

void SetFieldCloner(FieldCloner cloner) { gFieldCloner.store(cloner); }

void InitClonedField(I_FieldEx* field, I_Field* source, I_Table* table) {
    FieldCloner cloner = gFieldCloner.load();
    if (!cloner) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Field cloning");
    cloner(field, source, table);
}

}  // namespace brik
