#include "Services/Seams/ValueLinkChecks.h"

#include <atomic>

namespace brik {

namespace {
std::atomic<ValueLinkFieldCheckFn> gCheck{nullptr};
}

void SetValueLinkFieldCheck(ValueLinkFieldCheckFn check) { gCheck.store(check); }

void CheckValueLinkFields(I_Field* keyField, I_Field* ptrField, EOnDeletion onDelete, EOnUpdate onUpdate,
                          bool temporary) {
    if (ValueLinkFieldCheckFn check = gCheck.load()) check(keyField, ptrField, onDelete, onUpdate, temporary);
}

}  // namespace brik
