#include "Structure/Tables/SysTables/SysTableFields.h"

#include "Properties/Properties.h"
#include "Structure/Fields/Field_Imp.h"
#include "Interfaces/I_FldStorage.h"
#include "Structure/Tables/Table.h"

namespace brik::systables {

Field_Imp* FindField(Table* table, const char* name) {
    I_Field* field = table ? table->FindFieldByName(String(name)) : nullptr;
    return dynamic_cast<Field_Imp*>(field);
}

Field_Imp* AddField(Table* table, const char* name, u32 type, u16 flags, u32 maxLength, u32 segment,
                    smart_ptr<I_PropertyContainer> properties) {
    if ((maxLength || segment) && !properties) properties = smart_ptr<I_PropertyContainer>(new PropertyContainer());
    if (maxLength) properties->Add(smart_ptr<I_Property>(new Prop_MaxLen(maxLength)));
    if (segment) properties->Add(smart_ptr<I_Property>(new Prop_SegmentSize(segment)));
    smart_ptr<I_Field> field = table->CreateField(String(name), type, flags, properties);
    return dynamic_cast<Field_Imp*>(field.get());
}

Field_Imp* AddPointerField(Table* table, const char* name, Table* target, EOnDeletion onDelete) {
    smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
    properties->Add(smart_ptr<I_Property>(new Prop_Target(smart_ptr<I_Table>(target))));
    properties->Add(smart_ptr<I_Property>(new Prop_OnDeletion(onDelete)));
    return AddField(table, name, kTypeObjectPtr, kFldIndexed, 0, 0, properties);
}

}  // namespace brik::systables
