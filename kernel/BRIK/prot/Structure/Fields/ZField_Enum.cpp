#include "Structure/Fields/ZField_Enum.h"

#include "Interfaces/I_Database.h"
#include "Interfaces/I_Dependencies.h"
#include "Interfaces/I_Schema.h"
#include "Interfaces/I_Table.h"
#include "Interfaces/I_Type.h"
#include "Locks/GlobalEngineLocker.h"
#include "Properties/Properties.h"
#include "Sets/Range.h"
#include "Structure/Fields/FieldSchemaRule.h"
#include "Interfaces/I_FldStorage.h"
#include "Values/Value_Convert.h"
#include "Values/Value_Registry.h"
#include "Values/Value_enum.h"

namespace brik {

ZEnum_imp::~ZEnum_imp() {
    if (mType) {
        if (auto* goods = QueryInterfaceAs<I_Goods>(mType.get(), iid::I_Goods)) RemoveGoods(goods);
        mType = nullptr;
    }
}

void ZEnum_imp::RegisterWithType(smart_ptr<I_Type_Enumerated> type) {
    if (mType.get() == type.get()) return;
    if (mType) {
        if (auto* goods = QueryInterfaceAs<I_Goods>(mType.get(), iid::I_Goods)) RemoveGoods(goods);
    }
    mType = type;
    if (!mType) return;
    if (auto* goods = QueryInterfaceAs<I_Goods>(mType.get(), iid::I_Goods)) AddGoods(goods);
}

namespace {

smart_ptr<I_Type_Enumerated> TypeOf(I_PropertyContainer* properties) {
    smart_ptr<I_Property> property = properties ? properties->get_Property(u"EnumType") : nullptr;
    smart_ptr<I_Unknown> object = property ? property->get_I_Unknown() : nullptr;
    return smart_ptr<I_Type_Enumerated>(QueryInterfaceAs<I_Type_Enumerated>(object.get(), iid::I_Type_Enumerated));
}

}  // namespace

void ZEnum_imp::FinishCreate(I_Table* table, u32 type, u16 flags, smart_ptr<I_PropertyContainer> properties) {
    smart_ptr<I_Type_Enumerated> enumType = TypeOf(properties.get());
    if (!enumType) enumType = mType;
    if (!enumType) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Enumerated field without its type");
    smart_ptr<I_Value> probe(internal::CreateValue_Enum(enumType, 0, false));
    Field_Imp::FinishCreate(table, type, flags, properties);
}

void ZEnum_imp::CreateValues(u32, u16 flags, I_PropertyContainer* properties) {
    if (smart_ptr<I_Type_Enumerated> type = TypeOf(properties)) RegisterWithType(type);
    // Values without a type would have no identifiers to read or write.
    if (!mType) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Enumerated field without its type");
    I_Value* value = internal::CreateValue_Enum(mType, static_cast<u16>(flags & kFldNullable), false);
    if (!value) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Field value");
    mValue = smart_ptr<I_Value>(value);
    mOldValue = mValue->Clone(false);
}

void ZEnum_imp::InitCloned(Field_Imp* source, I_Table* table) {
    GlobalEngineLocker lock;
    Field_Imp::InitCloned(source, table);
    smart_ptr<I_PropertyContainer> properties = source->get_Properties();
    if (smart_ptr<I_Type_Enumerated> type = TypeOf(properties.get())) RegisterWithType(type);
}

smart_ptr<I_PropertyContainer> ZEnum_imp::get_Properties() const {
    GlobalEngineLocker lock;
    smart_ptr<I_PropertyContainer> properties = Field_Imp::get_Properties();
    if (!properties) properties = smart_ptr<I_PropertyContainer>(new PropertyContainer());
    properties->Add(smart_ptr<I_Property>(new Prop_EnumType(mType)));
    return properties;
}

smart_ptr<I_Value> ZEnum_imp::ConvertToFieldType(smart_ptr<I_Value> value) const {
    if (!value) return value;
    if (value->get_Type() == get_Type()) {
        const auto* face = dynamic_cast<const ValueEnumFace*>(value.get());
        if (face && face->get_EnumType().get() == mType.get()) return value;
    }
    if (value->get_IsNull()) {
        smart_ptr<I_Value> null = mValue->Clone(false);
        null->put_IsNull(true);
        return null;
    }
    return ConvertValue(*value, mType);
}

smart_ptr<Range> ZEnum_imp::ConvertRangeToFieldType(smart_ptr<Range> range) const {
    if (!range) return range;
    smart_ptr<I_Value const> left = range->get_LeftValue(), right = range->get_RightValue();
    smart_ptr<I_Value> newLeft = left ? ConvertToFieldType(smart_ptr<I_Value>(const_cast<I_Value*>(left.get()))) : nullptr;
    smart_ptr<I_Value> newRight =
        right ? ConvertToFieldType(smart_ptr<I_Value>(const_cast<I_Value*>(right.get()))) : nullptr;
    if (newLeft.get() == left.get() && newRight.get() == right.get()) return range;
    return smart_ptr<Range>(MakeNewRange(range->get_IsLeftIncluded(), smart_ptr<I_Value const>(newLeft.get()),
                                         smart_ptr<I_Value const>(newRight.get()), range->get_IsRightIncluded()));
}

void ZEnum_imp::SaveSchemaItem() {
    Field_Imp::SaveSchemaItem();
    if (auto* type = QueryInterfaceAs<I_Type>(mType.get(), iid::I_Type))
        StoreFieldIntAttribute(this, kFieldAttrTypeID, static_cast<i32>(type->get_ID()));
}

void ZEnum_imp::LoadSchemaItem() {
    u32 id = 0;
    if (ReadFieldIntAttribute(this, kFieldAttrTypeID, &id)) {
        // A field read from its item is bound to its table only by the base load below.
        I_Table* table = get_Table();
        if (!table) table = QueryInterfaceAs<I_Table>(get_ParentStorable(), iid::I_Table);
        I_Database* db = table ? table->get_Database() : nullptr;
        smart_ptr<I_Type> type = db ? db->GetTypeByID(id) : nullptr;
        RegisterWithType(
            smart_ptr<I_Type_Enumerated>(QueryInterfaceAs<I_Type_Enumerated>(type.get(), iid::I_Type_Enumerated)));
    }
    Field_Imp::LoadSchemaItem();
}

}  // namespace brik
