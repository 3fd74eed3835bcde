#include "Structure/Fields/FieldFactory.h"

#include "Exceptions/Exceptions.h"
#include "Strings/String.h"
#include "Structure/Fields/ZField_Approx.h"
#include "Structure/Fields/ZField_Numeric.h"
#include "Structure/Fields/ZRecID_ZOID.h"
#include "Structure/Tables/I_TableEx.h"

namespace brik {

smart_ptr<I_FieldEx> CreateFieldByType(I_Table* table, const String& name, u32 type, u16 flags,
                                       smart_ptr<I_PropertyContainer> properties) {
    smart_ptr<I_FieldEx> field;
    switch (type) {
        case 8: field = smart_ptr<I_FieldEx>(new ZLong(name)); break;
        case 13: field = smart_ptr<I_FieldEx>(new ZDouble(name)); break;
        case 28: field = smart_ptr<I_FieldEx>(new ZRecID(name)); break;
        case 29: field = smart_ptr<I_FieldEx>(new ZOID(name)); break;
        default: throw xFeatureError(0xA000, "Field type");
    }
    if (auto* ex = QueryInterfaceAs<I_TableEx>(table, iid::I_TableEx)) ex->AdoptFieldEncryption(field.get());
    field->FinishCreate(table, type, flags, properties);
    return field;
}

}  // namespace brik
