#include "Services/Seams/FieldReference.h"

#include <atomic>

#include "Exceptions/Exceptions.h"
#include "Interfaces/I_ENode.h"

namespace brik {

namespace {

std::atomic<FieldReferenceMaker> gFieldReferenceMaker{nullptr};

}  // namespace

void SetFieldReferenceMaker(FieldReferenceMaker maker) { gFieldReferenceMaker.store(maker); }

smart_ptr<I_ENode> MakeFieldReferenceNode(const FieldReferenceRequest& request) {
    FieldReferenceMaker maker = gFieldReferenceMaker.load();
    smart_ptr<I_ENode> node = maker ? maker(request) : nullptr;
    if (!node) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Field reference");
    return node;
}

}  // namespace brik
