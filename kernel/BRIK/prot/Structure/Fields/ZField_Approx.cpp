#include "Structure/Fields/ZField_Approx.h"

#include "Locks/GlobalEngineLocker.h"
#include "Properties/Properties.h"
#include "Structure/Fields/FieldSchemaRule.h"
#include "Interfaces/I_FldStorage.h"
#include "Values/Approximate/I_ValueApproximate.h"
#include "Values/Value_Registry.h"

namespace brik {

namespace {

u16 NumberProperty(I_PropertyContainer* properties, const char16_t* name, u16 fallback) {
    if (!properties) return fallback;
    smart_ptr<I_Property> p = properties->get_Property(name);
    return p ? static_cast<u16>(p->get_Long()) : fallback;
}

}  // namespace

u16 FldApproximate_Imp::get_Precision() const {
    GlobalEngineLocker lock;
    return mApprox ? mApprox->get_Precision() : get_DefaultPrecision();
}

u16 FldApproximate_Imp::get_Scale() const {
    GlobalEngineLocker lock;
    return mApprox ? mApprox->get_Scale() : get_DefaultScale();
}

void FldApproximate_Imp::put_Precision(u16 precision) { PutAttribute(precision, true); }

void FldApproximate_Imp::put_Scale(u16 scale) { PutAttribute(scale, false); }

// Writes the number whenever it changes, back to the default too: a default left unwritten would
// let an earlier stored number come back at the next load.
void FldApproximate_Imp::PutAttribute(u16 number, bool precision) {
    GlobalEngineLocker lock;
    CheckFieldSchemaWritable(this);
    if (!mApprox) return;
    const u16 current = precision ? mApprox->get_Precision() : mApprox->get_Scale();
    if (number == current) return;
    if (precision) mApprox->put_Precision(number);
    else mApprox->put_Scale(number);
    if (auto* old = QueryInterfaceAs<I_ValueApproximate>(mOldValue.get(), iid::I_ValueApproximate)) {
        if (precision) old->put_Precision(number);
        else old->put_Scale(number);
    }
    WriteFieldIntAttribute(this, precision ? kFieldAttrPrecision : kFieldAttrScale, number);
}

smart_ptr<I_PropertyContainer> FldApproximate_Imp::get_Properties() const {
    GlobalEngineLocker lock;
    smart_ptr<I_PropertyContainer> properties = Field_Imp::get_Properties();
    if (!properties) properties = smart_ptr<I_PropertyContainer>(new PropertyContainer());
    properties->Add(smart_ptr<I_Property>(new PropertyLong(u"Precision", get_Precision())));
    properties->Add(smart_ptr<I_Property>(new PropertyLong(u"Scale", get_Scale())));
    return properties;
}

void FldApproximate_Imp::CreateValues(u32 type, u16 flags, I_PropertyContainer* properties) {
    // Values made again (a change of nullability) keep the numbers the field has.
    const u16 currentPrecision = mApprox ? mApprox->get_Precision() : get_DefaultPrecision();
    const u16 currentScale = mApprox ? mApprox->get_Scale() : get_DefaultScale();
    u16 precision = NumberProperty(properties, u"Precision", currentPrecision);
    u16 scale = NumberProperty(properties, u"Scale", currentScale);
    I_Value* value = internal::CreateValue(type, static_cast<u16>(flags & kFldNullable), &precision, &scale);
    if (!value) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Field value");
    mValue = smart_ptr<I_Value>(value);
    mOldValue = mValue->Clone(false);
    mApprox = QueryInterfaceAs<I_ValueApproximate>(mValue.get(), iid::I_ValueApproximate);
}

void FldApproximate_Imp::InitClonedValues(Field_Imp* source, I_Table* table) {
    Field_Imp::InitClonedValues(source, table);
    mApprox = QueryInterfaceAs<I_ValueApproximate>(mValue.get(), iid::I_ValueApproximate);
}

void FldApproximate_Imp::ReadSchemaFlags(u16& flags, I_PropertyContainer* properties) const {
    ZField_Numeric_imp::ReadSchemaFlags(flags, properties);
    u32 number = 0;
    if (!properties) return;
    if (ReadFieldIntAttribute(this, kFieldAttrPrecision, &number))
        properties->Add(smart_ptr<I_Property>(new Prop_Precision(static_cast<u16>(number))));
    if (ReadFieldIntAttribute(this, kFieldAttrScale, &number))
        properties->Add(smart_ptr<I_Property>(new Prop_Scale(static_cast<u16>(number))));
}

void FldApproximate_Imp::VerifySchemaAttributes() const {
    ZField_Numeric_imp::VerifySchemaAttributes();
    u32 precision = get_DefaultPrecision(), scale = get_DefaultScale();
    ReadFieldIntAttribute(this, kFieldAttrPrecision, &precision);
    ReadFieldIntAttribute(this, kFieldAttrScale, &scale);
    if (precision != get_Precision()) throw xFieldError(ERR_FIELD_WRONG_ATTRIBUTE, mName.c_str(), u"Precision");
    if (scale != get_Scale()) throw xFieldError(ERR_FIELD_WRONG_ATTRIBUTE, mName.c_str(), u"Scale");
}

void FldApproximate_Imp::StoreSchemaFlags() const {
    // The base counts the change of a temporary table's field.
    ZField_Numeric_imp::StoreSchemaFlags();
    const SchemaStorageState state = FieldStorageState(this);
    if (!state.schema || get_IsTemporary()) return;
    I_SchemaStorable* side = FieldSchemaSide(this);
    if (get_Precision() != get_DefaultPrecision())
        state.schema->PutIntProperty(side, kFieldAttrPrecision, get_Precision(), true);
    if (get_Scale() != get_DefaultScale()) state.schema->PutIntProperty(side, kFieldAttrScale, get_Scale(), true);
}

}  // namespace brik
