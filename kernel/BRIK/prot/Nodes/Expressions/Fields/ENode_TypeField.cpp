#include "Nodes/Expressions/Fields/ENode_TypeField.h"

#include <cstring>
#include <type_traits>

#include "Exceptions/Exceptions.h"
#include "Interfaces/I_Field.h"
#include "Interfaces/I_Type.h"
#include "Localization/I_Localizable.h"
#include "Nodes/Expressions/Base/NumberConversions.h"
#include "Nodes/Expressions/Constants/ENode_Array.h"
#include "Nodes/Expressions/Fields/ENode_Field_Desc.h"
#include "Properties/I_Property.h"
#include "Interfaces/I_FldArray.h"
#include "Util_classes/StConverters.h"
#include "Values/Array/Value_Array.h"
#include "Values/I_Value.h"
#include "Values/I_ValueArray.h"
#include "Values/Value_string.h"

namespace brik {

namespace {


// The enumeration type a field's "EnumType" property holds, or null.
smart_ptr<I_Unknown> EnumTypeOf(I_Field* field) {
    if (!field) return nullptr;
    smart_ptr<I_PropertyContainer> properties = field->get_Properties();
    if (!properties) return nullptr;
    smart_ptr<I_Property> property = properties->get_Property(u"EnumType");
    if (!property) return nullptr;
    smart_ptr<I_Unknown> object = property->get_I_Unknown();
    return smart_ptr<I_Unknown>(QueryInterfaceAs<I_Type>(object.get(), iid::I_Type));
}

}  // namespace

// ---------------------------------------------------------------- typed numeric nodes

template <class T>
ENode_TypeField<T>::ENode_TypeField(smart_ptr<ENode_Field_Desc> desc, I_Field* field, u32 mode)
    : ENode_Field(std::move(desc), field, mode) {
    mBoundObject = EnumTypeOf(field);
}

template <class T>
T ENode_TypeField<T>::Native() const {
    T value{};
    const char* data = mpValue ? mpValue->begin() : nullptr;
    if (data) std::memcpy(&value, data, sizeof(T));
    return value;
}

template <class T>
i32 ENode_TypeField<T>::get_Long(REC_ID record) {
    EnsureBound(record);
    if (mIsNull) return 0;
    const T value = Native();
    if constexpr (std::is_floating_point_v<T>) {
        return DoubleToLong(static_cast<double>(value));
    } else if constexpr (sizeof(T) <= 2 || std::is_same_v<T, int>) {
        return static_cast<i32>(value);
    } else {
        // The low 32 bits, as the i32 they spell.
        return static_cast<i32>(static_cast<u32>(static_cast<u64>(value) & 0xFFFFFFFFu));
    }
}

template <class T>
i64 ENode_TypeField<T>::get_LLong(REC_ID record) {
    EnsureBound(record);
    if (mIsNull) return 0;
    const T value = Native();
    if constexpr (std::is_floating_point_v<T>) {
        return DoubleToLLong(static_cast<double>(value));
    } else if constexpr (std::is_same_v<T, unsigned long long>) {
        return static_cast<i64>(value);
    } else {
        return static_cast<i64>(value);
    }
}

template <class T>
double ENode_TypeField<T>::get_Double(REC_ID record) {
    EnsureBound(record);
    if (mIsNull) return 0;
    return static_cast<double>(Native());
}

template class ENode_TypeField<bool>;
template class ENode_TypeField<unsigned char>;
template class ENode_TypeField<short int>;
template class ENode_TypeField<unsigned short int>;
template class ENode_TypeField<int>;
template class ENode_TypeField<unsigned int>;
template class ENode_TypeField<long long>;
template class ENode_TypeField<unsigned long long>;
template class ENode_TypeField<float>;
template class ENode_TypeField<double>;

// ---------------------------------------------------------------- string, text, money

i32 ENode_StringField::get_Long(REC_ID record) {
    EnsureBound(record);
    if (mIsNull) return 0;
    smart_ptr<I_Value> value = GetUnwrappedValue();
    return value ? value->get_Long() : 0;
}

i64 ENode_StringField::get_LLong(REC_ID record) {
    EnsureBound(record);
    if (mIsNull) return 0;
    smart_ptr<I_Value> value = GetUnwrappedValue();
    return value ? value->get_LLong() : 0;
}

double ENode_StringField::get_Double(REC_ID record) {
    EnsureBound(record);
    if (mIsNull) return 0;
    smart_ptr<I_Value> value = GetUnwrappedValue();
    return value ? value->get_Double() : 0;
}

I_Collator* ENode_StringField::get_Collator() {
    if (mCollator) return mCollator;
    if (const auto* text = dynamic_cast<const Value_string*>(mpValue.get())) {
        if (I_Localizable* localizable = text->get_Localizable()) mCollator = localizable->get_Collator();
    }
    return mCollator;
}

void ENode_TextField::CalcLengthClass() { mLengthClass = kLength_Variable; }

u32 ENode_TextField::CalcStringLength(REC_ID record) {
    if (mpField) {
        EnsureBound(record);
        smart_ptr<I_Value> value = GetUnwrappedValue();
        mLength = value ? static_cast<i32>(value->get_Length()) : 0;
    }
    return static_cast<u32>(mLength);
}

i32 ENode_MoneyField::get_Long(REC_ID record) {
    EnsureBound(record);
    if (mIsNull) return 0;
    smart_ptr<I_Value> value = GetUnwrappedValue();
    return value ? value->get_Long() : 0;
}

i64 ENode_MoneyField::get_LLong(REC_ID record) {
    EnsureBound(record);
    if (mIsNull) return 0;
    smart_ptr<I_Value> value = GetUnwrappedValue();
    return value ? value->get_LLong() : 0;
}

double ENode_MoneyField::get_Double(REC_ID record) {
    EnsureBound(record);
    if (mIsNull) return 0;
    smart_ptr<I_Value> value = GetUnwrappedValue();
    return value ? value->get_Double() : 0;
}

// ---------------------------------------------------------------- array

i32 ENode_ArrayField::get_ItemType() {
    auto* array = QueryInterfaceAs<I_FldArray>(mpField, iid::I_FldArray);
    return array ? NodeTypeOfValueType(array->get_ItemsType()) : kExpr_NULL;
}

u32 ENode_ArrayField::get_ItemCount() {
    auto* array = QueryInterfaceAs<I_FldArray>(mpField, iid::I_FldArray);
    return array ? array->get_DimSize() : 0;
}

String ENode_ArrayField::get_String(REC_ID record, i32 maxChars) {
    EnsureBound(record);
    if (mIsNull) return String();
    auto* items = QueryInterfaceAs<I_ValueArray>(mpValue.get(), iid::I_ValueArray);
    if (!items) return String();
    String text = Array2String_Bare(items);
    if (maxChars >= 0 && text.length() > maxChars) text = String(text.c_str(), maxChars);
    return text;
}

char16_t* ENode_ArrayField::get_String(REC_ID record, char16_t* buffer, u32 maxChars) {
    const String text = get_String(record, -1);
    if (mIsNull || !buffer) return nullptr;
    const u32 length = static_cast<u32>(text.length());
    const u32 n = length < maxChars ? length : maxChars;
    if (n > 0) std::memcpy(buffer, text.c_str(), n * sizeof(char16_t));
    buffer[n] = 0;
    return buffer + n;
}

smart_ptr<ENode_Array> ENode_ArrayField::get_Array(REC_ID record) {
    EnsureBound(record);
    if (mIsNull) return nullptr;
    return MakeENodeArrayFromValue(GetUnwrappedValue());
}

// ---------------------------------------------------------------- factory

smart_ptr<ENode_Field> CreateFieldNode(smart_ptr<ENode_Field_Desc> desc, I_Field* field, u32 mode) {
    if (!field) return nullptr;
    auto make = [&](auto* tag) -> smart_ptr<ENode_Field> {
        using Node = std::remove_pointer_t<decltype(tag)>;
        return smart_ptr<ENode_Field>(new Node(desc, field, mode));
    };
    switch (field->get_Type()) {
        case 2: return make(static_cast<ENode_TypeField<bool>*>(nullptr));
        case 3: case 33: return make(static_cast<ENode_TypeField<unsigned char>*>(nullptr));
        case 4: return make(static_cast<ENode_TypeField<short int>*>(nullptr));
        case 5: case 34: return make(static_cast<ENode_TypeField<unsigned short int>*>(nullptr));
        case 6: case 8: case 16: return make(static_cast<ENode_TypeField<int>*>(nullptr));
        case 7: case 9: case 17: case 28: case 30: return make(static_cast<ENode_TypeField<unsigned int>*>(nullptr));
        case 10: case 18: return make(static_cast<ENode_TypeField<long long>*>(nullptr));
        case 11: case 29: return make(static_cast<ENode_TypeField<unsigned long long>*>(nullptr));
        case 12: return make(static_cast<ENode_TypeField<float>*>(nullptr));
        case 13: case 15: return make(static_cast<ENode_TypeField<double>*>(nullptr));
        case 19: case 20: case 21: case 22: return make(static_cast<ENode_StringField*>(nullptr));
        case 24: return make(static_cast<ENode_TextField*>(nullptr));
        case 37: return make(static_cast<ENode_MoneyField*>(nullptr));
        case 39: return make(static_cast<ENode_ArrayField*>(nullptr));
        default: break;
    }
    if (mode == kRef_Old) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Using OLD alias against BLOB field");
    return make(static_cast<ENode_Field*>(nullptr));
}

String toString(const std::string& text) {
    StToUTF16 converted(text.data(), static_cast<i32>(text.size()), GetConverter_UTF8());
    return String(converted.c_str(), converted.length());
}

String* toNewString(const std::string& text) { return new String(toString(text)); }

}  // namespace brik
