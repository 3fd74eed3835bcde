#include "FieldHelpers/FieldHelpers.h"

#include "Exceptions/Exceptions.h"
#include "Properties/Properties.h"

namespace brik {

namespace {

smart_ptr<I_PropertyContainer> NewContainer() { return smart_ptr<I_PropertyContainer>(new PropertyContainer()); }

void AddMethod(const smart_ptr<I_PropertyContainer>& c, const String& method) {
    if (!method.isEmpty()) c->Add(smart_ptr<I_Property>(new Prop_MethodSql(method)));
}

smart_ptr<I_Field> ApproximateField(smart_ptr<I_Table> table, const String& name, u32 type, u16 flags,
                                    const String& method, u16 precision, u16 scale) {
    auto c = NewContainer();
    if (precision != 0) c->Add(smart_ptr<I_Property>(new Prop_Precision(precision)));
    if (scale != 0) c->Add(smart_ptr<I_Property>(new Prop_Scale(scale)));
    AddMethod(c, method);
    return table->CreateField(name, type, flags, c);
}

smart_ptr<I_Field> SizedField(smart_ptr<I_Table> table, const String& name, u32 type, u32 maxLength, u16 flags,
                              const String& method) {
    auto c = NewContainer();
    c->Add(smart_ptr<I_Property>(new Prop_MaxLen(maxLength)));
    AddMethod(c, method);
    return table->CreateField(name, type, flags, c);
}

smart_ptr<I_Field> SegmentedField(smart_ptr<I_Table> table, const String& name, u32 type, u32 segmentSize,
                                  u16 flags, const String* method) {
    auto c = NewContainer();
    c->Add(smart_ptr<I_Property>(new Prop_SegmentSize(segmentSize)));
    if (method) AddMethod(c, *method);
    return table->CreateField(name, type, flags, c);
}

}  // namespace

smart_ptr<I_Field> CreateNumericField(smart_ptr<I_Table> table, const String& name, u32 type, u16 flags,
                                      const String& method) {
    smart_ptr<I_PropertyContainer> c;
    if (!method.isEmpty()) {
        c = NewContainer();
        AddMethod(c, method);
    }
    return table->CreateField(name, type, flags, c);
}

smart_ptr<I_Field> CreateFloatField(smart_ptr<I_Table> table, const String& name, u16 flags, const String& method,
                                    u16 precision, u16 scale) {
    return ApproximateField(table, name, kTypeFloat, flags, method, precision, scale);
}

smart_ptr<I_Field> CreateDoubleField(smart_ptr<I_Table> table, const String& name, u16 flags, const String& method,
                                     u16 precision, u16 scale) {
    return ApproximateField(table, name, kTypeDouble, flags, method, precision, scale);
}

smart_ptr<I_Field> CreateStringField(smart_ptr<I_Table> table, const String& name, u32 maxLength, u16 flags,
                                     const String& method) {
    return SizedField(table, name, kTypeString, maxLength, flags, method);
}

smart_ptr<I_Field> CreateVarCharField(smart_ptr<I_Table> table, const String& name, u32 maxLength, u16 flags,
                                      const String& method) {
    return SizedField(table, name, kTypeVarChar, maxLength, flags, method);
}

smart_ptr<I_Field> CreateVarBinaryField(smart_ptr<I_Table> table, const String& name, u32 maxLength, u16 flags,
                                        const String& method) {
    return SizedField(table, name, kTypeVarBinary, maxLength, flags, method);
}

smart_ptr<I_Field> CreateTextField(smart_ptr<I_Table> table, const String& name, u32 segmentSize, u16 flags,
                                   const String& method) {
    return SegmentedField(table, name, kTypeText, segmentSize, flags, &method);
}

smart_ptr<I_Field> CreateBLOBField(smart_ptr<I_Table> table, const String& name, u32 segmentSize, u16 flags) {
    return SegmentedField(table, name, kTypeBLOB, segmentSize, flags, nullptr);
}

smart_ptr<I_Field> CreatePictureField(smart_ptr<I_Table> table, const String& name, u32 segmentSize, u16 flags) {
    return SegmentedField(table, name, kTypePicture, segmentSize, flags, nullptr);
}

smart_ptr<I_Field> CreateObjectPtr(smart_ptr<I_Table> table, const String& name, smart_ptr<I_Table> target,
                                   EOnDeletion onDeletion, u16 flags, const String& linkName) {
    auto c = NewContainer();
    c->Add(smart_ptr<I_Property>(new Prop_Target(target)));
    c->Add(smart_ptr<I_Property>(new Prop_OnDeletion(onDeletion)));
    if (!linkName.isEmpty()) c->Add(smart_ptr<I_Property>(new Prop_LinkName(linkName)));
    return table->CreateField(name, kTypeObjectPtr, flags, c);
}

smart_ptr<I_Field> CreateEnumField(smart_ptr<I_Table> table, const String& name, smart_ptr<I_Type_Enumerated> type,
                                   u16 flags) {
    u16 max = type ? type->get_MaxIdentCount() : 0;
    u32 code;
    if (max == 255) code = kTypeEnum8;
    else if (max == 65535) code = kTypeEnum16;
    else throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Not enum8 or enum16");
    auto c = NewContainer();
    c->Add(smart_ptr<I_Property>(new Prop_EnumType(type)));
    return table->CreateField(name, code, flags, c);
}

smart_ptr<I_Field> CreateMoneyField(smart_ptr<I_Table> table, const String& name, u16 flags, const String& method) {
    auto c = NewContainer();
    AddMethod(c, method);
    return table->CreateField(name, kTypeMoney, flags, c);
}

smart_ptr<I_Field> CreateVariantField(smart_ptr<I_Table> table, const String& name, u16 flags) {
    return table->CreateField(name, kTypeVariant, flags, nullptr);
}

smart_ptr<I_Field> CreateArrayField(smart_ptr<I_Table> table, const String& name, u32 itemType, u32 itemCount,
                                    u16 flags) {
    auto c = NewContainer();
    c->Add(smart_ptr<I_Property>(new Prop_ArrayItemType(itemType)));
    c->Add(smart_ptr<I_Property>(new Prop_ArrayItemCount(itemCount)));
    return table->CreateField(name, kTypeArray, flags, c);
}

smart_ptr<ValueArray> GetNotBLOBValues(smart_ptr<I_Table> table) {
    if (!table) return nullptr;
    u16 n = table->get_FieldCount();
    if (n == 0) return nullptr;
    smart_ptr<ValueArray> values(new ValueArray());
    for (u16 i = 1; i <= n; ++i) {
        smart_ptr<I_Field> field = table->get_Field(i);
        if (!field || field->get_Type() == kTypeBLOB || field->get_Type() == kTypePicture) {
            values->AddItem(nullptr);
        } else {
            smart_ptr<I_Value> v = field->get_Value();
            values->AddItem(v.get());
        }
    }
    return values;
}

smart_ptr<SerializableArray> GetSerializables(smart_ptr<ValueArray> values) {
    if (!values || values->get_Count() == 0) return nullptr;
    smart_ptr<SerializableArray> out(new SerializableArray());
    for (u32 i = 0; i < values->get_Count(); ++i) {
        I_Value* v = (*values)[i];
        out->AddItem(v ? static_cast<I_Serializable*>(v->QueryInterface(iid::I_Serializable)) : nullptr);
    }
    return out;
}

}  // namespace brik
