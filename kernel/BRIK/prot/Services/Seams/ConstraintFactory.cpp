#include "Services/Seams/ConstraintFactory.h"

#include <atomic>

#include "Exceptions/Exceptions.h"
#include "Interfaces/I_Constraint.h"

namespace brik {

namespace {
std::atomic<ConstraintMakerFn> gConstraintMaker{nullptr};
}

void SetConstraintMaker(ConstraintMakerFn maker) { gConstraintMaker.store(maker); }

smart_ptr<I_Constraint> MakeConstraint(I_Table* table, const String& name, u32 kind, i32 level, bool temporary,
                                       smart_ptr<I_PropertyContainer> properties) {
    ConstraintMakerFn maker = gConstraintMaker.load();
    if (!maker) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Constraint factory");
    return maker(table, name, kind, level, temporary, std::move(properties));
}

}  // namespace brik
