#include "Tools/Clone/TmpFields.h"

#include "Base/InterfaceIds.h"
#include "Base/Invariant.h"
#include "Interfaces/I_FldObjectPtr.h"
#include "Interfaces/I_Table.h"
#include "Services/Logs/KernelLogs.h"
#include "Structure/Fields/Field_Imp.h"
#include "Interfaces/I_TableEx.h"

namespace brik {

namespace {

smart_ptr<I_FieldEx> AsFieldEx(I_Field* field) {
    return smart_ptr<I_FieldEx>(QueryInterfaceAs<I_FieldEx>(field, iid::I_FieldEx));
}

// The table's own non-raising lookup; a table without the kernel face is walked by position.
smart_ptr<I_FieldEx> LookUpField(I_Table* table, const String& name) {
    if (auto* ex = QueryInterfaceAs<I_TableEx>(table, iid::I_TableEx)) return AsFieldEx(ex->FindFieldByName(name));
    const u16 count = table->get_FieldCount();
    for (u16 i = 1; i <= count; ++i) {
        smart_ptr<I_Field> field = table->get_Field(i);
        if (field && field->get_Name() == name) return AsFieldEx(field.get());
    }
    return nullptr;
}

}  // namespace

smart_ptr<I_FieldEx> GetOrCreateTmpKeyField(smart_ptr<I_Table> table) {
    if (!table) return nullptr;
    WarningsModeSaver quiet(0);
    const String name(kTmpKeyFieldName);
    smart_ptr<I_FieldEx> field = LookUpField(table.get(), name);
    if (field) return field;
    field = AsFieldEx(table->CreateField(name, kTmpFieldType, kTmpFieldFlags, nullptr).get());
    ZINVARIANT(field, "5: a new field answers the kernel field face");
    field->put_UserPointer(TmpKeyFieldMarker());
    return field;
}

smart_ptr<I_FieldEx> FindTmpKeyField(smart_ptr<I_Table> table) {
    if (!table) return nullptr;
    WarningsModeSaver quiet(0);
    return LookUpField(table.get(), String(kTmpKeyFieldName));
}

String TmpPtrFieldName(const I_Field* field) {
    String name(kTmpPtrFieldPrefix);
    I_Table* table = field->get_Table();
    name.addInt(table ? static_cast<i32>(table->get_ID()) : 0);
    name.append(u'_');
    name.addUInt(field->get_ID());
    return name;
}

smart_ptr<I_FieldEx> CreateTmpPtrField(smart_ptr<I_FieldEx> pointerField, smart_ptr<I_FieldEx> keyField) {
    if (!pointerField || !keyField) return nullptr;
    auto* imp = dynamic_cast<Field_Imp*>(pointerField.get());
    const bool unique = imp && imp->get_Unique();
    const bool nullable = pointerField->get_Nullable();
    I_Table* table = pointerField->get_Table();
    if (!table) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "CreateTmpPtrField: a field without table");
    const u16 flags = static_cast<u16>(kTmpFieldFlags | (unique ? 0x0004 : 0) | (nullable ? 0x0001 : 0));
    smart_ptr<I_FieldEx> field =
        AsFieldEx(table->CreateField(TmpPtrFieldName(pointerField.get()), kTmpFieldType, flags, nullptr).get());
    ZINVARIANT(field, "5: a new field answers the kernel field face");
    // The rewrite makes the pointer field unique again when the temporary one is. A field made unique
    // by its flags has no Unique constraint to drop: its flag is cleared directly.
    if (unique) {
        imp->put_Unique(false);
        if (imp->get_Unique()) imp->SetUniqueFlag(false);
    }
    field->put_UserPointer(keyField.get());
    return field;
}

smart_ptr<I_FieldEx> CreateTmpFieldsForObjectPtr(smart_ptr<I_FieldEx> objectPtrField) {
    if (!objectPtrField) return nullptr;
    auto* pointer = QueryInterfaceAs<I_FldObjectPtr>(objectPtrField.get(), iid::I_FldObjectPtr);
    if (!pointer) return nullptr;
    smart_ptr<I_FieldEx> key = GetOrCreateTmpKeyField(pointer->get_Target());
    return CreateTmpPtrField(objectPtrField, key);
}

}  // namespace brik
