#include "Services/Seams/FieldObjectMaker.h"

#include <atomic>

#include "Exceptions/Exceptions.h"
#include "Interfaces/I_Field.h"

namespace brik {

namespace {
std::atomic<FieldObjectMaker> gFieldObjectMaker{nullptr};
}

void SetFieldObjectMaker(FieldObjectMaker maker) { gFieldObjectMaker.store(maker); }

smart_ptr<I_Field> MakeFieldObject(const String& name, u32 type) {
    FieldObjectMaker maker = gFieldObjectMaker.load();
    smart_ptr<I_Field> field = maker ? maker(name, type) : nullptr;
    if (!field) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Field factory");
    return field;
}

}  // namespace brik
