#include "Services/Seams/FieldNodeType.h"

#include <atomic>

#include "Exceptions/Exceptions.h"

namespace brik {

namespace {

std::atomic<FieldNodeTypeReader> gReader{nullptr};

}  // namespace

void SetFieldNodeTypeReader(FieldNodeTypeReader reader) { gReader.store(reader); }

u32 FieldNodeValueType(I_ENode& node) {
    const FieldNodeTypeReader reader = gReader.load();
    if (!reader) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Field node");
    return reader(node);
}

}  // namespace brik
