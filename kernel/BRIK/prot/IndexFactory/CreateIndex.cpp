#include "IndexFactory/CreateIndex.h"

#include "Base/InterfaceIds.h"
#include "Indexes/Byte/Index_Byte.h"
#include "Indexes/Hash/Index_Hash.h"
#include "Indexes/NotUnique/Index_NotUnique.h"
#include "Indexes/String/Index_String.h"
#include "Indexes/Unique/Index_Unique.h"
#include "Indexes/WithOrder/Index_NotUnique_WithOrder.h"
#include "Interfaces/I_Field.h"

namespace brik {

I_Index* CreateIndex(u32 kind, smart_ptr<I_Field> field, smart_ptr<I_Value> value, smart_ptr<I_File> file, u32 id,
                     const String& name, const I_PropertyContainer* style, I_Converter* converter) {
    // The index kinds keep the field's extended face, borrowed.
    I_FieldEx* fieldEx = field ? static_cast<I_FieldEx*>(field->QueryInterface(iid::I_FieldEx)) : nullptr;
    const I_Value* key = value.get();
    // Each kind installs its own page byte swapper when the file has the other byte order.
    switch (kind) {
        case kIndexKind_Byte:
            return new Index_Byte(key, fieldEx, file, id, name);
        case kIndexKind_Unique:
            return new Index_Unique(key, fieldEx, file, id, name, converter);
        case kIndexKind_NotUnique:
            return new Index_NotUnique(key, fieldEx, file, id, name, converter);
        case kIndexKind_String:
            return new Index_String(key, fieldEx, file, id, name, false, style, converter);
        case kIndexKind_StringUnique:
            return new Index_String(key, fieldEx, file, id, name, true, style, converter);
        case kIndexKind_Hash:
            return new Index_Hash(key, field.get(), file, id, name, false);
        case kIndexKind_HashUnique:
            return new Index_Hash(key, field.get(), file, id, name, true);
        case kIndexKind_WithOrder:
            return new Index_NotUnique_WithOrder(key, fieldEx, file, id, name, converter);
        default:
            return nullptr;
    }
}

}  // namespace brik
