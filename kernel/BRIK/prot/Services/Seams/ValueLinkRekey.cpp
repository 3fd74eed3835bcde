#include "Services/Seams/ValueLinkRekey.h"

#include "Exceptions/Exceptions.h"

namespace brik {

namespace {
ValueLinkRekeyer gRekeyer = nullptr;
}  // namespace

void SetValueLinkRekeyer(ValueLinkRekeyer rekeyer) { gRekeyer = rekeyer; }

bool get_CanRekeyValueLinks() { return gRekeyer != nullptr; }

void RekeyValueLink(I_Link* link, I_Field* oldField, I_Field* newField) {
    if (!gRekeyer) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Value link key field");
    gRekeyer(link, oldField, newField);
}

}  // namespace brik
