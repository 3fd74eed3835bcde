// The field steps other subsystems reach through their seams.
#include "Exceptions/Exceptions.h"
#include "Services/Seams/FieldCloning.h"
#include "Services/Seams/FieldObjectMaker.h"
#include "Structure/Fields/FieldFactory.h"
#include "Structure/Fields/Field_Imp.h"

namespace brik {

namespace {

void CloneField(I_FieldEx* field, I_Field* source, I_Table* table) {
    auto* target = dynamic_cast<Field_Imp*>(field);
    auto* from = dynamic_cast<Field_Imp*>(source);
    // Only kernel fields share their storage.
    if (!target || !from) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Field cloning");
    target->InitCloned(from, table);
}

smart_ptr<I_Field> MakeBareField(const String& name, u32 type) {
    smart_ptr<I_FieldEx> field = NewFieldOfType(name, type);
    return smart_ptr<I_Field>(field.get());
}

}  // namespace

void InstallFieldSteps() {
    SetFieldCloner(&CloneField);
    SetFieldObjectMaker(&MakeBareField);
}

}  // namespace brik
